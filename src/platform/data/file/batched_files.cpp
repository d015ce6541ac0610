// The file system both ends of a backup's copy, and the check of a whole
// file, are opened through: it moves pages in large runs.

#include "platform/data/file/batched_files.h"

#include <QByteArray>
#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// The first error met while closing a file of the copy's file system: the
// engine drops it, the copy must not.
thread_local int erroAoFechar = SQLITE_OK;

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
// for writing with the URI parameter kLeAdiante is read ahead so too, and
// each of its writes goes straight through. What was read ahead
// is dropped whenever the engine takes or releases a lock, so it never
// outlives the read transaction in which the file cannot change. The
// system's file system takes reads and writes below 128 KiB only.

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
        const sqlite3_int64 fim = f->inicio + f->usados;
        const bool adiante = onde >= fim && onde - fim < kBufferBytes;
        if (!guardada && f->usados > 0 && !emOrdem && !adiante)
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
    f->leitura = (flags & SQLITE_OPEN_READONLY) != 0
                 || ((flags & SQLITE_OPEN_MAIN_DB) && sqlite3_uri_boolean(nome, kLeAdiante, 0));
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

} // namespace

sqlite3_vfs* sistema() { return sistemaBase(); }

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

} // namespace data::detail
