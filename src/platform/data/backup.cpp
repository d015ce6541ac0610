// The online backup of a database file, and the swap of a checked copy
// into its place (the restore).

#include "platform/data/backup.h"

#include "platform/data/atomic.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

// Pages copied per step when a progress callback wants to run now and
// then; without one the whole file goes in one step.
constexpr int kPaginasPorPasso = 4096;

void syncPath(const QString& path, int flags)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Both ends of a copy go through this file system, which moves pages in
// large runs rather than one system call a page. The copy, a new file
// opened for writing, is handed over in runs: the engine writes a new
// database's pages in ascending order (once the copy is done, and when its
// cache fills), so the runs are long; a write elsewhere, a read, a size
// asked, a truncation, a sync or a close first sends what is held. The
// source, opened read-only, is read ahead in runs; what was read ahead is
// dropped whenever the engine takes or releases a lock, so it never
// outlives the read transaction in which the file cannot change. The
// system's file system takes reads and writes below 128 KiB only.
constexpr int kBufferBytes = 64 << 10;

struct ArquivoEmLotes {
    sqlite3_file base;       // first: the engine sees this
    sqlite3_file* real;      // the file of the system's own file system, right after this struct
    char* buffer;            // nullptr: every call goes straight through
    bool leitura;            // reads ahead (the source) rather than holding writes (the copy)
    sqlite3_int64 inicio;    // offset of the first byte held
    int usados;              // bytes held
};

sqlite3_vfs* sistema()
{
    static sqlite3_vfs* const vfs = sqlite3_vfs_find(nullptr);
    return vfs;
}

ArquivoEmLotes* emLotes(sqlite3_file* f) { return reinterpret_cast<ArquivoEmLotes*>(f); }

int despeja(ArquivoEmLotes* f)
{
    if (!f->buffer || f->usados == 0)
        return SQLITE_OK;
    if (f->leitura) {
        f->usados = 0;
        return SQLITE_OK;
    }
    const int rc = f->real->pMethods->xWrite(f->real, f->buffer, f->usados, f->inicio);
    f->usados = 0;
    return rc;
}

int fecha(sqlite3_file* file)
{
    ArquivoEmLotes* f = emLotes(file);
    const int rc = despeja(f);
    const int rcFecha = f->real->pMethods->xClose(f->real);
    sqlite3_free(f->buffer);
    f->buffer = nullptr;
    return rc != SQLITE_OK ? rc : rcFecha;
}

int le(sqlite3_file* file, void* dados, int n, sqlite3_int64 onde)
{
    ArquivoEmLotes* f = emLotes(file);
    if (f->buffer && f->leitura && n < kBufferBytes) {
        if (onde < f->inicio || onde + n > f->inicio + f->usados) {
            f->usados = 0;
            sqlite3_int64 tamanho = 0;
            if (const int rc = f->real->pMethods->xFileSize(f->real, &tamanho); rc != SQLITE_OK)
                return rc;
            const int lote = int(std::min<sqlite3_int64>(kBufferBytes, tamanho - onde));
            if (lote >= n) {
                if (const int rc = f->real->pMethods->xRead(f->real, f->buffer, lote, onde); rc != SQLITE_OK)
                    return rc;
                f->inicio = onde;
                f->usados = lote;
            }
        }
        if (f->usados > 0) {
            std::memcpy(dados, f->buffer + (onde - f->inicio), size_t(n));
            return SQLITE_OK;
        }
    }
    if (const int rc = despeja(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xRead(f->real, dados, n, onde);
}

int grava(sqlite3_file* file, const void* dados, int n, sqlite3_int64 onde)
{
    ArquivoEmLotes* f = emLotes(file);
    if (!f->buffer || f->leitura) {
        f->usados = 0;
        return f->real->pMethods->xWrite(f->real, dados, n, onde);
    }
    if (f->usados > 0 && (onde != f->inicio + f->usados || f->usados + n > kBufferBytes))
        if (const int rc = despeja(f); rc != SQLITE_OK)
            return rc;
    if (n > kBufferBytes)
        return f->real->pMethods->xWrite(f->real, dados, n, onde);
    if (f->usados == 0)
        f->inicio = onde;
    std::memcpy(f->buffer + f->usados, dados, size_t(n));
    f->usados += n;
    return SQLITE_OK;
}

int trunca(sqlite3_file* file, sqlite3_int64 tamanho)
{
    ArquivoEmLotes* f = emLotes(file);
    if (const int rc = despeja(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xTruncate(f->real, tamanho);
}

int sincroniza(sqlite3_file* file, int flags)
{
    ArquivoEmLotes* f = emLotes(file);
    if (const int rc = despeja(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xSync(f->real, flags);
}

int tamanho(sqlite3_file* file, sqlite3_int64* tamanho)
{
    ArquivoEmLotes* f = emLotes(file);
    if (const int rc = despeja(f); rc != SQLITE_OK)
        return rc;
    return f->real->pMethods->xFileSize(f->real, tamanho);
}

int trava(sqlite3_file* file, int nivel)
{
    ArquivoEmLotes* f = emLotes(file);
    if (f->leitura)
        f->usados = 0;
    return f->real->pMethods->xLock(f->real, nivel);
}
int destrava(sqlite3_file* file, int nivel)
{
    ArquivoEmLotes* f = emLotes(file);
    if (f->leitura)
        f->usados = 0;
    return f->real->pMethods->xUnlock(f->real, nivel);
}
int reservado(sqlite3_file* f, int* sim)
{
    return emLotes(f)->real->pMethods->xCheckReservedLock(emLotes(f)->real, sim);
}
int controle(sqlite3_file* f, int op, void* arg)
{
    return emLotes(f)->real->pMethods->xFileControl(emLotes(f)->real, op, arg);
}
int setor(sqlite3_file* f) { return emLotes(f)->real->pMethods->xSectorSize(emLotes(f)->real); }
int caracteristicas(sqlite3_file* f)
{
    return emLotes(f)->real->pMethods->xDeviceCharacteristics(emLotes(f)->real);
}

const sqlite3_io_methods kMetodos = {1, fecha, le, grava, trunca, sincroniza, tamanho, trava, destrava, reservado,
                                     controle, setor, caracteristicas, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

int abre(sqlite3_vfs*, sqlite3_filename nome, sqlite3_file* file, int flags, int* saida)
{
    ArquivoEmLotes* f = emLotes(file);
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->buffer = nullptr;
    f->leitura = (flags & SQLITE_OPEN_READONLY) != 0;
    f->inicio = 0;
    f->usados = 0;
    const int rc = sistema()->xOpen(sistema(), nome, f->real, flags, saida);
    if (rc != SQLITE_OK)
        return rc;
    if (flags & SQLITE_OPEN_MAIN_DB) {
        f->buffer = static_cast<char*>(sqlite3_malloc(kBufferBytes));
        if (!f->buffer) {
            f->real->pMethods->xClose(f->real);
            return SQLITE_NOMEM;
        }
    }
    f->base.pMethods = &kMetodos;
    return SQLITE_OK;
}

int apaga(sqlite3_vfs*, const char* nome, int sincronizar) { return sistema()->xDelete(sistema(), nome, sincronizar); }
int acessa(sqlite3_vfs*, const char* nome, int flags, int* saida) { return sistema()->xAccess(sistema(), nome, flags, saida); }
int caminhoCompleto(sqlite3_vfs*, const char* nome, int n, char* saida)
{
    return sistema()->xFullPathname(sistema(), nome, n, saida);
}
int aleatorio(sqlite3_vfs*, int n, char* saida) { return sistema()->xRandomness(sistema(), n, saida); }
int dorme(sqlite3_vfs*, int micro) { return sistema()->xSleep(sistema(), micro); }
int agora(sqlite3_vfs*, double* saida) { return sistema()->xCurrentTime(sistema(), saida); }
int ultimoErro(sqlite3_vfs*, int n, char* saida) { return sistema()->xGetLastError(sistema(), n, saida); }
int agora64(sqlite3_vfs*, sqlite3_int64* saida) { return sistema()->xCurrentTimeInt64(sistema(), saida); }

sqlite3_vfs criaSistemaEmLotes()
{
    sqlite3_vfs v{};
    v.iVersion = 2;
    v.szOsFile = int(sizeof(ArquivoEmLotes)) + sistema()->szOsFile;
    v.mxPathname = sistema()->mxPathname;
    v.zName = "quelvo-copia";
    v.xOpen = abre;
    v.xDelete = apaga;
    v.xAccess = acessa;
    v.xFullPathname = caminhoCompleto;
    v.xRandomness = aleatorio;
    v.xSleep = dorme;
    v.xCurrentTime = agora;
    v.xGetLastError = ultimoErro;
    v.xCurrentTimeInt64 = agora64;
    return v;
}

// The name of that file system, registered on first use.
const char* sistemaEmLotes()
{
    static sqlite3_vfs vfs = criaSistemaEmLotes();
    static const int registrado = sqlite3_vfs_register(&vfs, 0);
    return registrado == SQLITE_OK ? vfs.zName : nullptr;
}

struct Banco {
    sqlite3* db = nullptr;
    ~Banco()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

} // namespace

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress)
{
    auto conn = detail::Connection::acquire(path);
    const QFileInfo destInfo(destination);
    const QString temp = QDir(destInfo.absolutePath()).filePath(destInfo.fileName() + QStringLiteral(".parcial"));
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    const auto falha = [&](int number, const QString& detail) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        raise(number, detail);
    };
    {
        // The source is read on a read-only connection of the copy's own, so
        // that its pages are read ahead; the handles of this process see the
        // file as it is committed, which is what is copied.
        Banco origem;
        const QByteArray o = QFile::encodeName(path);
        if (sqlite3_open_v2(o.constData(), &origem.db, SQLITE_OPEN_READONLY, sistemaEmLotes()) != SQLITE_OK)
            falha(err::DiskError, path);
        Banco destino;
        const QByteArray t = QFile::encodeName(temp);
        if (sqlite3_open_v2(t.constData(), &destino.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, sistemaEmLotes())
            != SQLITE_OK)
            falha(err::DiskError, destination);
        // The copy is a new file that nobody opens before it is renamed into
        // place: it is written with no journal and no sync (one sync below).
        sqlite3_exec(destino.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* copia = sqlite3_backup_init(destino.db, "main", origem.db, "main");
        if (!copia)
            falha(err::DiskError, QString::fromUtf8(sqlite3_errmsg(destino.db)));
        // A file held by a writer is waited for as long as any statement
        // waits, then the copy gives up with the lock error.
        QElapsedTimer esperando;
        int rc;
        while ((rc = sqlite3_backup_step(copia, progress ? kPaginasPorPasso : -1)) == SQLITE_OK || rc == SQLITE_BUSY
               || rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK) {
                if (!esperando.isValid())
                    esperando.start();
                else if (esperando.elapsed() > lockPatience().count())
                    break;
                sqlite3_sleep(20);
            } else {
                esperando.invalidate();
            }
            if (progress)
                progress();
        }
        sqlite3_backup_finish(copia);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            falha(err::LockedRead, path);
        if (rc != SQLITE_DONE)
            falha(err::DiskError, QString::fromUtf8(sqlite3_errstr(rc)));
        // The copy keeps the journal mode of the file it came from.
        sqlite3_exec(destino.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    syncPath(temp, O_RDONLY);
    // The rename replaces an older copy in one step: until then it stays.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) != 0)
        falha(err::DiskError, destination);
    syncPath(destInfo.absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool isSoundDatabase(const QString& path)
{
    if (!Database::isOurDatabase(path))
        return false;
    sqlite3* db = nullptr;
    const QByteArray f = QFile::encodeName(path);
    bool ok = false;
    if (sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The indexes on text are checked in the collation they were built with.
        detail::registerTextFunctions(db);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            ok = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return ok;
}

void replaceDatabase(const QString& path, const QString& replacement)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    if (!Database::isOurDatabase(replacement))
        raise(err::UnrecognizedFormat, replacement);
    if (!isSoundDatabase(replacement))
        raise(err::DatabaseDamaged, replacement);
    syncPath(replacement, O_RDONLY);
    if (detail::fileStepHook)
        detail::fileStepHook("checked");
    conn->replaceFileWith(replacement);
}

} // namespace data
