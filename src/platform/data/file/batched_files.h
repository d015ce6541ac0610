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
inline constexpr char kLeAdiante[] = "le_adiante";

// The name of that file system, registered over the engine's default (null
// when it cannot be registered).
const char* sistemaEmLotes();
// The file system under it: the engine's default when it was registered.
sqlite3_vfs* sistema();
// Syncs the file at `caminho` to the disk; SQLITE_OK or the error met.
int sincronizaArquivo(const QByteArray& caminho);
// The first error met while closing a file of the copy's file system: the
// engine drops it, the copy must not.
extern thread_local int erroAoFechar;

// A file opened read-only through the file system under the copy's, so
// that the engine keeps track of it: closing a descriptor of a file drops
// every lock this process holds on it (a read transaction of the backup,
// or of any handle of this process), and the engine's file system puts off
// closing one while a lock is held on its file.
class ArquivoDoMotor {
public:
    explicit ArquivoDoMotor(const QByteArray& caminho)
    {
        if (!sistemaEmLotes())
            return;
        memoria_.resize(size_t(sistema()->szOsFile));
        auto* f = reinterpret_cast<sqlite3_file*>(memoria_.data());
        int saida = 0;
        if (sistema()->xOpen(sistema(), caminho.constData(), f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &saida)
            == SQLITE_OK)
            arquivo_ = f;
        else if (f->pMethods)
            f->pMethods->xClose(f);
    }
    ~ArquivoDoMotor()
    {
        if (arquivo_)
            arquivo_->pMethods->xClose(arquivo_);
    }
    ArquivoDoMotor(const ArquivoDoMotor&) = delete;
    ArquivoDoMotor& operator=(const ArquivoDoMotor&) = delete;

    bool aberto() const { return arquivo_ != nullptr; }
    // Reads `n` bytes at `onde`, all of them.
    bool le(void* destino, int n, sqlite3_int64 onde)
    {
        return arquivo_ && arquivo_->pMethods->xRead(arquivo_, destino, n, onde) == SQLITE_OK;
    }
    bool tamanho(sqlite3_int64& bytes)
    {
        return arquivo_ && arquivo_->pMethods->xFileSize(arquivo_, &bytes) == SQLITE_OK;
    }
    // The file as the file system under the copy's opened it (null when
    // not open).
    sqlite3_file* arquivo() const { return arquivo_; }
private:
    std::vector<char> memoria_;
    sqlite3_file* arquivo_ = nullptr;
};

} // namespace data::detail
