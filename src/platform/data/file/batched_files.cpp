// The file system both ends of a backup's copy, and the check of a whole
// file, are opened through: it moves pages in large runs.

#include "platform/data/file/batched_files.h"

#include "platform/data/engine_files.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// The first error met while closing a file of the copy's file system: the
// engine drops it, the copy must not.
thread_local int closeError = SQLITE_OK;

namespace {

// Both ends of a copy, and the check of a whole file, go through this file
// system, which moves pages in large runs rather than one system call a
// page. The copy, a new file opened for writing, is handed over in runs:
// the engine writes a new database's pages in ascending order (once the
// copy is done, and when its cache fills), so the runs are long; a write
// elsewhere, a read, a size asked, a truncation, a sync or a close first
// sends what is held. A file opened read-only (the source, or a file being
// checked) is read ahead in runs where it is read in order: the first read,
// one that goes on from where the one before it ended, or one a little past
// the run's end (a tree's next page, other trees' pages between them),
// fills the run from where it starts; a read elsewhere (an index's page met
// among a table's) is read alone and leaves the run as it is. A file opened
// for writing with the URI parameter kReadAhead is read ahead so too, and
// each of its writes goes straight through. What was read ahead
// is dropped whenever the engine takes or releases a lock, so it never
// outlives the read transaction in which the file cannot change. The
// system's file system takes reads and writes below 128 KiB only.

struct BatchedFile {
    sqlite3_file base;       // first: the engine sees this
    sqlite3_file* real;      // the file of the system's own file system, right after this struct
    char* buffer;            // nullptr: every call goes straight through
    bool readsAhead;         // reads ahead (the source, a file checked) rather than holding writes (the copy)
    sqlite3_int64 startAt;   // offset of the first byte held
    int held;                // bytes held
    sqlite3_int64 lastEnd;   // offset right after the last byte read
};

// The file system under the copy's: the engine's default when the copy's
// was last registered (batchedVfs()).
sqlite3_vfs*& baseVfsSlot()
{
    static sqlite3_vfs* vfs = nullptr;
    return vfs;
}

BatchedFile* asBatched(sqlite3_file* f) { return reinterpret_cast<BatchedFile*>(f); }

int flush(BatchedFile* f)
{
    if (!f->buffer || f->held == 0)
        return SQLITE_OK;
    if (f->readsAhead) {
        f->held = 0;
        return SQLITE_OK;
    }
    const int rc = f->real->pMethods->xWrite(f->real, f->buffer, f->held, f->startAt);
    f->held = 0;
    return rc;
}

int fileClose(sqlite3_file* file)
{
    BatchedFile* f = asBatched(file);
    const int rc = flush(f);
    const int rcClose = f->real->pMethods->xClose(f->real);
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    const int result = rc != SQLITE_OK ? rc : rcClose;
    if (result != SQLITE_OK && closeError == SQLITE_OK)
        closeError = result;
    return result;
}

int fileRead(sqlite3_file* file, void* buf, int n, sqlite3_int64 offset)
{
    BatchedFile* f = asBatched(file);
    const bool inOrder = offset == f->lastEnd;
    f->lastEnd = offset + n;
    if (f->buffer && f->readsAhead && n < kBufferBytes) {
        const bool inBuffer = offset >= f->startAt && offset + n <= f->startAt + f->held;
        const sqlite3_int64 stop = f->startAt + f->held;
        const bool ahead = offset >= stop && offset - stop < kBufferBytes;
        if (!inBuffer && f->held > 0 && !inOrder && !ahead)
            return f->real->pMethods->xRead(f->real, buf, n, offset);
        if (!inBuffer) {
            f->held = 0;
            sqlite3_int64 length = 0;
            if (const int rc = f->real->pMethods->xFileSize(f->real, &length); rc != SQLITE_OK)
                return rc;
            const int batch = int(std::min<sqlite3_int64>(kBufferBytes, length - offset));
            if (batch >= n) {
                if (const int rc = f->real->pMethods->xRead(f->real, f->buffer, batch, offset); rc != SQLITE_OK)
                    return rc;
                f->startAt = offset;
                f->held = batch;
            }
        }
        if (f->held > 0) {
            std::memcpy(buf, f->buffer + (offset - f->startAt), size_t(n));
            return SQLITE_OK;
        }
    }
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xRead(f->real, buf, n, offset);
}

int fileWrite(sqlite3_file* file, const void* buf, int n, sqlite3_int64 offset)
{
    BatchedFile* f = asBatched(file);
    if (!f->buffer || f->readsAhead) {
        f->held = 0;
        return f->real->pMethods->xWrite(f->real, buf, n, offset);
    }
    if (f->held > 0 && (offset != f->startAt + f->held || f->held + n > kBufferBytes))
        if (const int rc = flush(f); rc != SQLITE_OK)
            return rc;
    if (n > kBufferBytes)
        return f->real->pMethods->xWrite(f->real, buf, n, offset);
    if (f->held == 0)
        f->startAt = offset;
    std::memcpy(f->buffer + f->held, buf, size_t(n));
    f->held += n;
    return SQLITE_OK;
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 length)
{
    BatchedFile* f = asBatched(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xTruncate(f->real, length);
}

int fileSync(sqlite3_file* file, int flags)
{
    BatchedFile* f = asBatched(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    BatchedFile* f = asBatched(file);
    if (const int rc = flush(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* file, int level)
{
    BatchedFile* f = asBatched(file);
    if (f->readsAhead)
        f->held = 0;
    return f->real->pMethods->xLock(f->real, level);
}
int fileUnlock(sqlite3_file* file, int level)
{
    BatchedFile* f = asBatched(file);
    if (f->readsAhead)
        f->held = 0;
    return f->real->pMethods->xUnlock(f->real, level);
}
int fileCheckReservedLock(sqlite3_file* f, int* yes)
{
    return asBatched(f)->real->pMethods->xCheckReservedLock(asBatched(f)->real, yes);
}
int fileControl(sqlite3_file* f, int op, void* arg)
{
    return asBatched(f)->real->pMethods->xFileControl(asBatched(f)->real, op, arg);
}
int fileSectorSize(sqlite3_file* f) { return asBatched(f)->real->pMethods->xSectorSize(asBatched(f)->real); }
int fileDeviceCharacteristics(sqlite3_file* f)
{
    return asBatched(f)->real->pMethods->xDeviceCharacteristics(asBatched(f)->real);
}

const sqlite3_io_methods kMethods = {1, fileClose, fileRead, fileWrite,
                                     fileTruncate, fileSync, fileSize, fileLock,
                                     fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize,
                                     fileDeviceCharacteristics, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr};

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* output)
{
    BatchedFile* f = asBatched(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->buffer = nullptr;
    f->readsAhead = (flags & SQLITE_OPEN_READONLY) != 0
                 || ((flags & SQLITE_OPEN_MAIN_DB) && sqlite3_uri_boolean(name, kReadAhead, 0));
    f->startAt = 0;
    f->held = 0;
    f->lastEnd = 0;
    const int rc = baseVfs()->xOpen(baseVfs(), name, f->real, flags, output);
    if (rc != SQLITE_OK)
        return rc;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        f->buffer = static_cast<char*>(sqlite3_malloc(kBufferBytes));
        if (!f->buffer) {
            f->real->pMethods->xClose(f->real);
            return SQLITE_NOMEM;
        }
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncDir) { return baseVfs()->xDelete(baseVfs(), name, syncDir); }
int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* output)
{
    return baseVfs()->xAccess(baseVfs(), name, flags, output);
}
int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* output)
{
    return baseVfs()->xFullPathname(baseVfs(), name, n, output);
}
int vfsRandomness(sqlite3_vfs*, int n, char* output) { return baseVfs()->xRandomness(baseVfs(), n, output); }
int vfsSleep(sqlite3_vfs*, int micros) { return baseVfs()->xSleep(baseVfs(), micros); }
int vfsCurrentTime(sqlite3_vfs*, double* output) { return baseVfs()->xCurrentTime(baseVfs(), output); }
int vfsGetLastError(sqlite3_vfs*, int n, char* output) { return baseVfs()->xGetLastError(baseVfs(), n, output); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* output) { return baseVfs()->xCurrentTimeInt64(baseVfs(), output); }

sqlite3_vfs makeBatchedVfs()
{
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = int(sizeof(BatchedFile)) + baseVfs()->szOsFile;
    v.mxPathname = baseVfs()->mxPathname;
    v.zName = "quelvo-copia";
    v.xOpen = vfsOpen;
    v.xDelete = vfsDelete;
    v.xAccess = vfsAccess;
    v.xFullPathname = vfsFullPathname;
    v.xRandomness = vfsRandomness;
    v.xSleep = vfsSleep;
    v.xCurrentTime = vfsCurrentTime;
    v.xGetLastError = vfsGetLastError;
    v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
    return v;
}

} // namespace

sqlite3_vfs* baseVfs() { return baseVfsSlot(); }

// The name of that file system, registered over the engine's default file
// system of the moment (registered again when the default has changed).
const char* batchedVfs()
{
    guardEngineFiles();
    static sqlite3_vfs vfs{};
    sqlite3_vfs* const current = sqlite3_vfs_find(nullptr);
    if (baseVfsSlot() != current) {
        if (baseVfsSlot())
            sqlite3_vfs_unregister(&vfs);
        baseVfsSlot() = current;
        vfs = makeBatchedVfs();
        if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
            baseVfsSlot() = nullptr;
            return nullptr;
        }
    }
    return vfs.zName;
}

// Syncs the file at `enginePath` to the disk through the file system under
// the copy's; SQLITE_OK, or the error of the open, the sync or the close.
int syncEngineFile(const QByteArray& enginePath)
{
    sqlite3_vfs* const vfs = baseVfs();
    std::vector<char> storage(size_t(vfs->szOsFile));
    auto* dbFile = reinterpret_cast<sqlite3_file*>(storage.data());
    int output = 0;
    int rc = vfs->xOpen(vfs, enginePath.constData(), dbFile, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &output);
    if (rc != SQLITE_OK)
        return rc;
    rc = dbFile->pMethods->xSync(dbFile, SQLITE_SYNC_FULL);
    const int rcClose = dbFile->pMethods->xClose(dbFile);
    return rc != SQLITE_OK ? rc : rcClose;
}

} // namespace data::detail
