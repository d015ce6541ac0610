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
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

// Pages copied per step when a progress callback wants to run now and
// then; without one the whole file goes in one step.
constexpr int kPaginasPorPasso = 4096;

// Syncs a file or a folder to the disk; false when it cannot be opened or
// the sync or the close fails.
bool syncPath(const QString& path, int flags)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), flags | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return (::close(fd) == 0) && synced;
}

// Both ends of a copy, and the check of a whole file, go through this file
// system, which moves pages in large runs rather than one system call a
// page. The copy, a new file opened for writing, is handed over in runs:
// the engine writes a new database's pages in ascending order (once the
// copy is done, and when its cache fills), so the runs are long; a write
// elsewhere, a read, a size asked, a truncation, a sync or a close first
// sends what is held. A file opened read-only (the source, or a file being
// checked) is read ahead in runs where it is read in order: the first read,
// or one that goes on from where the one before it ended, fills the run
// from where it starts; a read elsewhere (an index's page met among a
// table's) is read alone and leaves the run as it is. What was read ahead
// is dropped whenever the engine takes or releases a lock, so it never
// outlives the read transaction in which the file cannot change. The
// system's file system takes reads and writes below 128 KiB only.
constexpr int kBufferBytes = 64 << 10;

struct ArquivoEmLotes {
    sqlite3_file base;       // first: the engine sees this
    sqlite3_file* real;      // the file of the system's own file system, right after this struct
    char* buffer;            // nullptr: every call goes straight through
    bool leitura;            // reads ahead (the source, a file checked) rather than holding writes (the copy)
    sqlite3_int64 inicio;    // offset of the first byte held
    int usados;              // bytes held
    sqlite3_int64 fimDaUltima;   // offset right after the last byte read
};

// The file system under the copy's: the engine's default when the copy's
// was last registered (sistemaEmLotes()).
sqlite3_vfs*& sistemaBase()
{
    static sqlite3_vfs* vfs = nullptr;
    return vfs;
}

sqlite3_vfs* sistema() { return sistemaBase(); }

// The first error met while closing a file of the copy's file system: the
// engine drops it, the copy must not.
thread_local int erroAoFechar = SQLITE_OK;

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
    const int resultado = rc != SQLITE_OK ? rc : rcFecha;
    if (resultado != SQLITE_OK && erroAoFechar == SQLITE_OK)
        erroAoFechar = resultado;
    return resultado;
}

int le(sqlite3_file* file, void* dados, int n, sqlite3_int64 onde)
{
    ArquivoEmLotes* f = emLotes(file);
    const bool emOrdem = onde == f->fimDaUltima;
    f->fimDaUltima = onde + n;
    if (f->buffer && f->leitura && n < kBufferBytes) {
        const bool guardada = onde >= f->inicio && onde + n <= f->inicio + f->usados;
        if (!guardada && f->usados > 0 && !emOrdem)
            return f->real->pMethods->xRead(f->real, dados, n, onde);
        if (!guardada) {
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
    f->fimDaUltima = 0;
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

// The name of that file system, registered over the engine's default file
// system of the moment (registered again when the default has changed).
const char* sistemaEmLotes()
{
    static sqlite3_vfs vfs{};
    sqlite3_vfs* const padrao = sqlite3_vfs_find(nullptr);
    if (sistemaBase() != padrao) {
        if (sistemaBase())
            sqlite3_vfs_unregister(&vfs);
        sistemaBase() = padrao;
        vfs = criaSistemaEmLotes();
        if (sqlite3_vfs_register(&vfs, 0) != SQLITE_OK) {
            sistemaBase() = nullptr;
            return nullptr;
        }
    }
    return vfs.zName;
}

// Syncs the file at `caminho` to the disk through the file system under
// the copy's; SQLITE_OK, or the error of the open, the sync or the close.
int sincronizaArquivo(const QByteArray& caminho)
{
    sqlite3_vfs* const vfs = sistema();
    std::vector<char> memoria(size_t(vfs->szOsFile));
    auto* arquivo = reinterpret_cast<sqlite3_file*>(memoria.data());
    int saida = 0;
    int rc = vfs->xOpen(vfs, caminho.constData(), arquivo, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE, &saida);
    if (rc != SQLITE_OK)
        return rc;
    rc = arquivo->pMethods->xSync(arquivo, SQLITE_SYNC_FULL);
    const int rcFecha = arquivo->pMethods->xClose(arquivo);
    return rc != SQLITE_OK ? rc : rcFecha;
}

struct Banco {
    sqlite3* db = nullptr;
    ~Banco() { fecha(); }
    // Closes the handle; false when a file of it could not be closed whole.
    bool fecha()
    {
        if (!db)
            return true;
        erroAoFechar = SQLITE_OK;
        const int rc = sqlite3_close(db);
        if (rc != SQLITE_OK) {
            sqlite3_close_v2(db);
            erroAoFechar = rc;
        }
        db = nullptr;
        return erroAoFechar == SQLITE_OK;
    }
    bool exec(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

void step(const char* name)
{
    if (detail::fileStepHook)
        detail::fileStepHook(name);
}

quint32 bigEndian(const unsigned char* p, int bytes)
{
    quint32 v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | p[i];
    return v;
}

// The header of a database file read with plain reads: 0 when the file is
// one of ours whose size is exactly the page size times the page count the
// header records, else the error number for it.
int checkHeader(const QString& path, QString& detalhe)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        detalhe = path;
        return err::FileNotFound;
    }
    unsigned char h[100];
    ssize_t got = 0;
    while (got < ssize_t(sizeof h)) {
        const ssize_t n = ::pread(fd, h + got, sizeof h - size_t(got), got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    struct stat st {};
    const bool sized = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (got < ssize_t(sizeof h) || std::memcmp(h, "SQLite format 3", 16) != 0
        || bigEndian(h + 68, 4) != quint32(detail::kApplicationId)) {
        detalhe = path;
        return err::UnrecognizedFormat;
    }
    const quint32 pagina = bigEndian(h + 16, 2) == 1 ? 65536 : bigEndian(h + 16, 2);
    const quint32 paginas = bigEndian(h + 28, 4);
    // The page count is valid only when written by the same change as the
    // change counter.
    const bool contado = bigEndian(h + 92, 4) == bigEndian(h + 24, 4) && paginas > 0;
    if (!sized || !contado || qint64(st.st_size) != qint64(pagina) * qint64(paginas)) {
        detalhe = QStringLiteral("%1: %2 bytes, o cabeçalho pede %3").arg(path).arg(qint64(st.st_size))
                     .arg(qint64(pagina) * qint64(paginas));
        return err::DatabaseDamaged;
    }
    return 0;
}

} // namespace

QString partialCopyPath(const QString& destination)
{
    const QFileInfo info(destination);
    return QDir(info.absolutePath()).filePath(info.fileName() + QStringLiteral(".parcial"));
}

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress,
                    const QStringList& requiredTables)
{
    auto conn = detail::Connection::acquire(path);
    const QFileInfo destInfo(destination);
    const QString temp = partialCopyPath(destination);
    const QString journal = temp + QStringLiteral("-journal");
    const auto removeTemp = [&] {
        QFile::remove(temp);
        QFile::remove(journal);
    };
    removeTemp();
    if (QFileInfo::exists(temp))
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(temp));
    const auto falha = [&](int number, const QString& detail) {
        removeTemp();
        raise(number, detail);
    };
    const auto naoGravou = [&](const QString& porque) {
        falha(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination, porque));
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
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        // The copy is a new file that nobody opens before it is renamed into
        // place: it is written with no journal and synced once, below.
        if (!destino.exec("PRAGMA journal_mode=OFF") || !destino.exec("PRAGMA synchronous=OFF"))
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        sqlite3_backup* copia = sqlite3_backup_init(destino.db, "main", origem.db, "main");
        if (!copia)
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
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
            naoGravou(QString::fromUtf8(sqlite3_errstr(rc)));
        // The copy keeps the journal mode of the file it came from.
        if (!destino.exec("PRAGMA journal_mode=DELETE"))
            naoGravou(QString::fromUtf8(sqlite3_errmsg(destino.db)));
        if (!destino.fecha())
            naoGravou(QString::fromUtf8(sqlite3_errstr(erroAoFechar)));
    }
    // The copy is read back whole, as a restore would read it, before it
    // may replace anything; meanwhile another thread syncs it to the disk
    // (the check reads the same bytes before the sync ends as after it).
    // Both must pass.
    int sincronizada = SQLITE_ERROR;
    FileCheck c;
    {
        const QByteArray t = QFile::encodeName(temp);
        std::jthread sincronizando([&sincronizada, t] { sincronizada = sincronizaArquivo(t); });
        c = checkDatabaseFile(temp, requiredTables);
    }
    if (sincronizada != SQLITE_OK)
        naoGravou(QString::fromUtf8(sqlite3_errstr(sincronizada)));
    step("copied");
    if (!c.sound())
        naoGravou(QStringLiteral("a cópia não passou na verificação (%1 - %2)").arg(c.number).arg(c.detail));
    // The rename replaces an older copy in one step: until then it stays.
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) != 0)
        naoGravou(QString::fromLocal8Bit(strerror(errno)));
    if (!syncPath(destInfo.absolutePath(), O_RDONLY | O_DIRECTORY))
        raise(err::DiskError, QStringLiteral("não foi possível gravar a pasta %1").arg(destInfo.absolutePath()));
}

FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables)
{
    FileCheck c;
    if (!QFileInfo(path).isFile()) {
        c.number = err::UnrecognizedFormat;
        c.detail = path;
        return c;
    }
    c.number = checkHeader(path, c.detail);
    if (c.number != 0)
        return c;
    Banco banco;
    const QByteArray f = QFile::encodeName(path);
    bool integro = false;
    QStringList tabelas;
    // The file is read through the copy's file system, which reads the runs
    // of pages met in order in one call.
    if (sqlite3_open_v2(f.constData(), &banco.db, SQLITE_OPEN_READONLY, sistemaEmLotes()) == SQLITE_OK) {
        // The indexes on text are checked in the collation they were built with.
        detail::registerTextFunctions(banco.db);
        // The check walks each table once, looking each row up in every
        // index of its table: 16 MiB of pages keep the indexes in memory
        // while the table's pages pass through.
        sqlite3_exec(banco.db, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(banco.db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK
            && sqlite3_step(st) == SQLITE_ROW)
            integro = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
        st = nullptr;
        if (integro
            && sqlite3_prepare_v2(banco.db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &st, nullptr)
                   == SQLITE_OK) {
            int rc;
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                tabelas << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            integro = rc == SQLITE_DONE;
        }
        sqlite3_finalize(st);
    }
    if (!integro) {
        c.number = err::DatabaseDamaged;
        c.detail = path;
        return c;
    }
    for (const QString& tabela : requiredTables)
        if (!tabelas.contains(tabela, Qt::CaseInsensitive)) {
            c.number = err::TableNotFound;
            c.detail = tabela;
            return c;
        }
    return c;
}

void requireSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    if (const FileCheck c = checkDatabaseFile(path, requiredTables); !c.sound())
        raise(c.number, c.detail);
}

bool isSoundDatabase(const QString& path, const QStringList& requiredTables)
{
    return checkDatabaseFile(path, requiredTables).sound();
}

void replaceDatabase(const QString& path, const QString& replacement, const QStringList& requiredTables)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    requireSoundDatabase(replacement, requiredTables);
    if (!syncPath(replacement, O_RDONLY))
        raise(err::DiskError, replacement);
    step("checked");
    conn->replaceFileWith(replacement);
}

} // namespace data
