// The file system a backup's copy and the check of a whole file go
// through (batched_files.cpp), and a file opened through the one under it.
#pragma once

#include <QByteArray>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// The size of the runs the file system reads ahead and writes in.
constexpr int kBufferBytes = 64 << 10;

// The URI parameter that has a file opened for writing read ahead all the
// same, as a file opened read-only is (the check's connections, which may
// write but never do).
inline constexpr char kReadAhead[] = "read_ahead";

// The name of that file system, registered over the engine's default (null
// when it cannot be registered).
const char* batchedVfs();
// The file system under it: the engine's default when it was registered.
sqlite3_vfs* baseVfs();
// Syncs the file at `enginePath` to the disk; SQLITE_OK or the error met.
int syncEngineFile(const QByteArray& enginePath);
// The first error met while closing a file of the copy's file system: the
// engine drops it, the copy must not.
extern thread_local int closeError;

// A file opened read-only through the file system under the copy's, so
// that the engine keeps track of it: closing a descriptor of a file drops
// every lock this process holds on it (a read transaction of the backup,
// or of any handle of this process), and the engine's file system puts off
// closing one while a lock is held on its file.
class EngineFile {
public:
    explicit EngineFile(const QByteArray& enginePath) : path_(enginePath)
    {
        if (!batchedVfs())
            return;
        mapped_.resize(size_t(baseVfs()->szOsFile));
        auto* f = reinterpret_cast<sqlite3_file*>(mapped_.data());
        int output = 0;
        // The file system keeps the name it was given until the file is
        // closed (it looks at it again then): path_ holds it that long.
        if (baseVfs()->xOpen(baseVfs(), path_.constData(), f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &output)
            == SQLITE_OK)
            dbFile_ = f;
        else if (f->pMethods)
            f->pMethods->xClose(f);
    }
    ~EngineFile()
    {
        if (dbFile_)
            dbFile_->pMethods->xClose(dbFile_);
    }
    EngineFile(const EngineFile&) = delete;
    EngineFile& operator=(const EngineFile&) = delete;

    bool isOpen() const { return dbFile_ != nullptr; }
    // Reads `n` bytes at `offset`, all of them.
    bool readAt(void* dest, int n, sqlite3_int64 offset)
    {
        return dbFile_ && dbFile_->pMethods->xRead(dbFile_, dest, n, offset) == SQLITE_OK;
    }
    bool fileSize(sqlite3_int64& bytes)
    {
        return dbFile_ && dbFile_->pMethods->xFileSize(dbFile_, &bytes) == SQLITE_OK;
    }
    // The file as the file system under the copy's opened it (null when
    // not open).
    sqlite3_file* dbFile() const { return dbFile_; }
private:
    QByteArray path_;
    std::vector<char> mapped_;
    sqlite3_file* dbFile_ = nullptr;
};

} // namespace data::detail
