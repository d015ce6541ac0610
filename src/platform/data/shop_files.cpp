// The shop's file layer: a file system of the engine's over the system's
// own (the "unix" one, whose path rules engine_files.h sets), through which
// the engine reaches the shop's database and its journal.
//
// - Names. The layer opens, looks at and removes the database file opened
//   through it (only with a place, OpeningThrough), that file's "-journal",
//   the pinned copies (engine_files.h: the copy a compaction writes) and
//   theirs, and the engine's own temporary files. A super-journal, a "-wal", a
//   "-shm" or any other name does not exist to the engine: a look at one
//   finds nothing, an open or a removal of one is refused. The engine's own
//   temporary files (no name, or made new in the temporary folder) go to
//   the system's file system as they are.
// - The gate. Every read, write, truncation, sync and lock of the database
//   file and its journal passes the place's gate first, and the opening and
//   removal of the journal; a call the gate refuses fails with an I/O error.
//   Letting go of a lock, or stepping down from one, always passes: it never
//   undoes what went before.
// - Shares. Where the folder is a share's, each write and truncation is
//   followed by a sync that passes the gate again, so that a write has
//   reached the server when its call returns: a client that holds writes
//   back (sshfs, SMB and NFS clients that cache) holds one call at the most.
//   A change of the database file first confirms the place at the share
//   itself (Lease::confirm()), so a share that stalls holds it at its look.
// - Journals. A journal the engine makes is made empty; one it reads is
//   read as far as it stood when opened or as this workstation wrote it,
//   never further: bytes another user appends to it meanwhile are no part
//   of it. A journal found that names another file to replay with it is
//   not this system's (which never writes one): it is never replayed, but
//   set aside as it is in the backup folder, dated, and the clerk told
//   (takeSetAsideJournals()); to the engine there is no journal then.
// - No maps of the mapped file (the file methods of the first version
//   only), and no shared-memory index; a header that says the file keeps a
//   write-ahead log is read as a rollback journal's (readAsRollbackFile()).

#include "platform/data/shop_files.h"

#include "platform/core/error.h"
#include "platform/core/file_error.h"
#include "platform/data/engine_files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <set>
#include <sqlite3.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

namespace data::detail {

namespace {

constexpr std::string_view kJournal = "-journal";

// The layer among the engine's file systems (shopVfs()).
sqlite3_vfs shopFiles{};

// Room for the file of the file system under the layer's.
constexpr int kRoomBelow = 1024;

// The file system under the layer's: the engine's default (the system's
// own, unless a test's stands in for a disk's faults), never the layer.
sqlite3_vfs* systemVfs()
{
    sqlite3_vfs* const current = sqlite3_vfs_find(nullptr);
    return current && current != &shopFiles && current->szOsFile <= kRoomBelow ? current : sqlite3_vfs_find("unix");
}

// The place of the next database file opened on this thread, and the file
// system it is reached through (the default when null).
thread_local std::shared_ptr<ShopPlace> opening;
thread_local sqlite3_vfs* openingBelow = nullptr;

struct ShopFile {
    sqlite3_file base;   // first: the engine sees this
    sqlite3_file* real;   // the system's file, right after this struct
    std::shared_ptr<ShopPlace> place;
    std::string path;   // as the engine named it
    bool journal = false;
    sqlite3_int64 length = 0;   // a journal's own length
    Written written;             // the database file's
};

ShopFile* asShop(sqlite3_file* f) { return reinterpret_cast<ShopFile*>(f); }

// The database files open through the layer: the names a journal, a look
// or a removal may take are theirs.
struct OpenFiles {
    std::mutex guard;
    std::vector<ShopFile*> databases;
    QStringList setAside;
};

OpenFiles& openFiles()
{
    static auto* files = new OpenFiles;   // never destroyed: a handle closed at the end still finds it
    return *files;
}

// The path of the database whose journal `path` is (`journal`), or `path`
// itself; false when `path` is no journal's.
bool databaseOf(std::string_view& path, bool journal)
{
    if (!journal)
        return true;
    if (path.size() <= kJournal.size() || path.substr(path.size() - kJournal.size()) != kJournal)
        return false;
    path.remove_suffix(kJournal.size());
    return true;
}

// The place of the database whose file `path` names, when it is one open
// through the layer (`journal`: the path is its journal's); the newest
// opening's where the file was opened anew.
std::shared_ptr<ShopPlace> placeOf(std::string_view path, bool journal)
{
    if (!databaseOf(path, journal))
        return nullptr;
    OpenFiles& files = openFiles();
    const std::lock_guard lock(files.guard);
    for (auto f = files.databases.rbegin(); f != files.databases.rend(); ++f)
        if ((*f)->path == path)
            return (*f)->place;
    return nullptr;
}

// True when `path` is a pinned copy's (a copy the engine writes, a file
// checked), or its journal's when `journal`: the system's file system
// takes it as it is, under the rules of engine_files.h.
bool isPinnedCopy(std::string_view path, bool journal)
{
    return databaseOf(path, journal) && isPinned(std::string(path).c_str());
}

QString shown(const QByteArray& path) { return QDir::toNativeSeparators(QFile::decodeName(path)); }

// Where a journal set aside goes: the backup folder of the data folder,
// under the journal's name and the moment, numbered where that is taken.
bool setAside(const ShopPlace& place, const QString& journal, const QByteArray& named)
{
    const core::HeldFolder& folder = place.folder();
    core::HeldFolder backup = folder.folder(QStringLiteral("backup"));
    if (!backup.isOpen())
        backup = core::HeldFolder::forWriting(folder.filePath(QStringLiteral("backup")));
    if (!backup.isOpen())
        return false;
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = journal + QLatin1Char('-') + stamp;
    for (int n = 1; backup.kind(name) != core::HeldFolder::Kind::Nothing; ++n)
        name = QStringLiteral("%1-%2-%3").arg(journal, stamp).arg(n);
    if (!folder.rename(journal, backup, name))
        return false;
    const QString text = QStringLiteral("O diário %1 indicava outro arquivo, %2, a refazer junto com ele, coisa que "
                                        "este sistema nunca grava: ele não é deste sistema e não foi reaplicado. Foi "
                                        "guardado como está em %3; o arquivo %2 não foi aberto nem removido.")
                             .arg(folder.filePath(journal), shown(named), backup.filePath(name));
    OpenFiles& files = openFiles();
    const std::lock_guard lock(files.guard);
    files.setAside << text;
    return true;
}

// Looks at the journal of `place` as it stands: one that names another file
// is set aside. False when it names one
// and could not be set aside (then it must not be opened).
bool settleFoundJournal(const ShopPlace& place)
{
    const QString journal = place.name() + QString::fromLatin1(kJournal.data(), qsizetype(kJournal.size()));
    const int fd = place.folder().openSole(journal, O_RDONLY);
    if (fd < 0)
        return true;   // none (or not a plain file of one name: the engine's open refuses it)
    struct stat st {};
    const QByteArray named = ::fstat(fd, &st) == 0 ? superJournalNamed(fd, st.st_size) : QByteArray();
    ::close(fd);
    return named.isEmpty() || setAside(place, journal, named);
}

// ------------------------------------------------------------ file methods

int fileClose(sqlite3_file* file)
{
    ShopFile* f = asShop(file);
    const int rc = f->real->pMethods ? f->real->pMethods->xClose(f->real) : SQLITE_OK;
    if (!f->journal) {
        OpenFiles& files = openFiles();
        const std::lock_guard lock(files.guard);
        std::erase(files.databases, f);
    }
    f->~ShopFile();
    return rc;
}

// The file's header says which journal its writers keep (bytes 18 and 19:
// 1 a rollback journal, 2 a write-ahead log). This system keeps a rollback
// journal only and no log exists to the engine: a header that says "log"
// (a file set to that mode elsewhere, a log since folded into it) is read
// as a rollback journal's, and the engine writes it so at its next commit.
void readAsRollbackFile(void* buf, int n, sqlite3_int64 offset)
{
    for (const sqlite3_int64 at : {18, 19})
        if (offset <= at && at < offset + n) {
            unsigned char& version = static_cast<unsigned char*>(buf)[at - offset];
            if (version == 2)
                version = 1;
        }
}

int fileRead(sqlite3_file* file, void* buf, int n, sqlite3_int64 offset)
{
    ShopFile* f = asShop(file);
    if (!f->place->pass())
        return SQLITE_IOERR_READ;
    if (!f->journal) {
        const int rc = f->real->pMethods->xRead(f->real, buf, n, offset);
        if (rc == SQLITE_OK && offset < 20)
            readAsRollbackFile(buf, n, offset);
        return rc;
    }
    if (offset + n <= f->length)
        return f->real->pMethods->xRead(f->real, buf, n, offset);
    // Past the journal's own end: what lies there is not its.
    const int within = offset >= f->length ? 0 : int(f->length - offset);
    if (within > 0)
        if (const int rc = f->real->pMethods->xRead(f->real, buf, within, offset); rc != SQLITE_OK)
            return rc;
    std::memset(static_cast<char*>(buf) + within, 0, size_t(n - within));
    return SQLITE_IOERR_SHORT_READ;
}

// The change counter, bytes 24-27 of the database file, written whole or
// not at all: a write that covers part of it leaves it unknown.
void noteWritten(Written& w, const void* bytes, int n, sqlite3_int64 at)
{
    w.any = true;
    constexpr sqlite3_int64 kCounterAt = 24;
    constexpr sqlite3_int64 kCounterEnd = kCounterAt + 4;
    const sqlite3_int64 end = at + n;
    if (end <= kCounterAt || at >= kCounterEnd)
        return;
    if (at > kCounterAt || end < kCounterEnd) {
        w.counter.reset();
        return;
    }
    const auto* p = static_cast<const unsigned char*>(bytes) + (kCounterAt - at);
    w.counter = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// Through a share: what the call handed to the share's client has reached
// the server before the call returns.
int landed(ShopFile* f, int rc, int failed)
{
    if (rc != SQLITE_OK || !f->place->throughShare())
        return rc;
    if (!f->place->pass())
        return failed;
    return f->real->pMethods->xSync(f->real, SQLITE_SYNC_NORMAL) == SQLITE_OK ? SQLITE_OK : failed;
}

// Whether a write or truncation may go ahead. Through a share, a change of
// the database file first confirms the place at the share itself (one look
// through the same client): a share that stalls holds the call there,
// before anything of it is handed over, and a place lost meanwhile is found
// once it answers. A journal's write held back by a stall lands, if ever,
// in the journal this workstation opened, which the workstation that came
// in meanwhile has replayed and removed: it reaches no file in use.
bool mayChange(ShopFile* f)
{
    return f->place->throughShare() && !f->journal ? f->place->confirm() : f->place->pass();
}

int fileWrite(sqlite3_file* file, const void* buf, int n, sqlite3_int64 offset)
{
    ShopFile* f = asShop(file);
    if (!mayChange(f))
        return SQLITE_IOERR_WRITE;
    const int rc = f->real->pMethods->xWrite(f->real, buf, n, offset);
    if (rc == SQLITE_OK) {
        if (f->journal)
            f->length = std::max(f->length, offset + n);
        else
            noteWritten(f->written, buf, n, offset);
    }
    return landed(f, rc, SQLITE_IOERR_WRITE);
}

int fileTruncate(sqlite3_file* file, sqlite3_int64 size)
{
    ShopFile* f = asShop(file);
    if (!mayChange(f))
        return SQLITE_IOERR_TRUNCATE;
    const int rc = f->real->pMethods->xTruncate(f->real, size);
    if (rc == SQLITE_OK && f->journal)
        f->length = std::min(f->length, size);
    return landed(f, rc, SQLITE_IOERR_TRUNCATE);
}

int fileSync(sqlite3_file* file, int flags)
{
    ShopFile* f = asShop(file);
    if (!f->place->pass())
        return SQLITE_IOERR_FSYNC;
    return f->real->pMethods->xSync(f->real, flags);
}

int fileSize(sqlite3_file* file, sqlite3_int64* size)
{
    ShopFile* f = asShop(file);
    if (f->journal) {
        *size = f->length;
        return SQLITE_OK;
    }
    return f->real->pMethods->xFileSize(f->real, size);
}

int fileLock(sqlite3_file* file, int level)
{
    ShopFile* f = asShop(file);
    if (!f->place->pass())
        return SQLITE_IOERR_LOCK;
    return f->real->pMethods->xLock(f->real, level);
}

int fileUnlock(sqlite3_file* file, int level)
{
    ShopFile* f = asShop(file);
    return f->real->pMethods->xUnlock(f->real, level);
}

int fileCheckReservedLock(sqlite3_file* file, int* yes)
{
    ShopFile* f = asShop(file);
    return f->real->pMethods->xCheckReservedLock(f->real, yes);
}

int fileControl(sqlite3_file* file, int op, void* arg)
{
    ShopFile* f = asShop(file);
    switch (op) {
    case SQLITE_FCNTL_MMAP_SIZE:
        return SQLITE_NOTFOUND;   // the file is never mapped
    case SQLITE_FCNTL_SIZE_HINT:   // it grows the file
        if (!f->place->pass())
            return SQLITE_IOERR_TRUNCATE;
        break;
    default:
        break;
    }
    return f->real->pMethods->xFileControl(f->real, op, arg);
}

int fileSectorSize(sqlite3_file* file) { return asShop(file)->real->pMethods->xSectorSize(asShop(file)->real); }

int fileDeviceCharacteristics(sqlite3_file* file)
{
    return asShop(file)->real->pMethods->xDeviceCharacteristics(asShop(file)->real);
}

const sqlite3_io_methods kMethods = {1, fileClose, fileRead, fileWrite,
                                     fileTruncate, fileSync, fileSize, fileLock,
                                     fileUnlock, fileCheckReservedLock, fileControl, fileSectorSize,
                                     fileDeviceCharacteristics, nullptr, nullptr, nullptr,
                                     nullptr, nullptr, nullptr};

// ------------------------------------------------------------ file system

// Records why the layer refused a call, for the message of the call.
int refused(const QString& text, int rc)
{
    noteEngineRefusal(text, false);
    return rc;
}

int openDatabase(ShopFile* f, const char* name, int flags, int* output)
{
    f->place = opening;
    if (!f->place)
        return refused(QStringLiteral("o arquivo %1 seria aberto sem a guarda das estações: por segurança, ele não "
                                      "foi aberto")
                           .arg(shown(name)),
                       SQLITE_CANTOPEN);
    if (!f->place->pass())
        return SQLITE_IOERR;
    sqlite3_vfs* const below = openingBelow ? openingBelow : systemVfs();
    if (below->szOsFile > kRoomBelow)
        return SQLITE_CANTOPEN;
    if (const int rc = below->xOpen(below, name, f->real, flags, output); rc != SQLITE_OK)
        return rc;
    f->path = name;
    OpenFiles& files = openFiles();
    const std::lock_guard lock(files.guard);
    files.databases.push_back(f);
    return SQLITE_OK;
}

int openJournal(ShopFile* f, const char* name, int flags, int* output)
{
    f->place = placeOf(name, true);
    f->journal = true;
    if (!f->place)
        return refused(QStringLiteral("o diário %1 não é o de um banco de dados aberto pelo sistema: ele não foi "
                                      "aberto")
                           .arg(shown(name)),
                       SQLITE_CANTOPEN);
    if (!f->place->pass())
        return SQLITE_IOERR;
    if (!settleFoundJournal(*f->place))
        return refused(QStringLiteral("o diário %1 indica outro arquivo a refazer junto com ele e não pôde ser "
                                      "guardado na pasta backup: ele não foi reaplicado")
                           .arg(shown(name)),
                       SQLITE_CANTOPEN);
    if (const int rc = systemVfs()->xOpen(systemVfs(), name, f->real, flags, output); rc != SQLITE_OK)
        return rc;
    sqlite3_int64 size = 0;
    int rc = f->real->pMethods->xFileSize(f->real, &size);
    // A journal made for this workstation's own transaction starts empty;
    // one found (to be replayed) is what it was when opened.
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_CREATE) && size > 0)
        rc = f->real->pMethods->xTruncate(f->real, size = 0);
    if (rc != SQLITE_OK) {
        f->real->pMethods->xClose(f->real);
        f->real->pMethods = nullptr;
        return rc;
    }
    f->length = size;
    return SQLITE_OK;
}

int vfsOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* output)
{
    const bool database = flags & SQLITE_OPEN_MAIN_DB;
    const bool journal = flags & SQLITE_OPEN_MAIN_JOURNAL;
    // A pinned copy (the copy a compaction writes, or a file checked) is
    // opened as it is; never the shop's file without its gate.
    if (name && ((database && !opening && !placeOf(name, false) && isPinnedCopy(name, false))
                 || (journal && !placeOf(name, true) && isPinnedCopy(name, true))))
        return systemVfs()->xOpen(systemVfs(), name, file, flags, output);
    if (!database && !journal) {
        // The engine's own temporary files, and nothing else.
        if (flags & (SQLITE_OPEN_SUPER_JOURNAL | SQLITE_OPEN_WAL))
            return refused(QStringLiteral("o arquivo %1 não é do sistema: ele não foi aberto").arg(shown(name)),
                           SQLITE_CANTOPEN);
        return systemVfs()->xOpen(systemVfs(), name, file, flags, output);
    }
    if (systemVfs()->szOsFile > kRoomBelow)
        return SQLITE_CANTOPEN;
    auto* f = new (file) ShopFile;
    f->base.pMethods = nullptr;
    f->real = reinterpret_cast<sqlite3_file*>(f + 1);
    f->real->pMethods = nullptr;
    const int rc = database ? openDatabase(f, name, flags, output) : openJournal(f, name, flags, output);
    if (rc != SQLITE_OK) {
        f->~ShopFile();
        file->pMethods = nullptr;
        return rc;
    }
    f->base.pMethods = &kMethods;
    return SQLITE_OK;
}

int vfsDelete(sqlite3_vfs*, const char* name, int syncFolder)
{
    const std::shared_ptr<ShopPlace> place = placeOf(name, true);
    if (!place && isPinnedCopy(name, true))
        return systemVfs()->xDelete(systemVfs(), name, syncFolder);
    if (!place)
        return refused(QStringLiteral("o arquivo %1 não é do sistema: ele não foi removido").arg(shown(name)),
                       SQLITE_IOERR_DELETE);
    if (!place->pass())
        return SQLITE_IOERR_DELETE;
    return systemVfs()->xDelete(systemVfs(), name, syncFolder);
}

int vfsAccess(sqlite3_vfs*, const char* name, int flags, int* output)
{
    *output = 0;
    if (placeOf(name, false) || isPinnedCopy(name, false))
        return systemVfs()->xAccess(systemVfs(), name, flags, output);
    const std::shared_ptr<ShopPlace> place = placeOf(name, true);
    if (!place && isPinnedCopy(name, true))
        return systemVfs()->xAccess(systemVfs(), name, flags, output);
    if (!place)
        return SQLITE_OK;   // no other name exists
    if (!place->pass())
        return SQLITE_IOERR_ACCESS;
    if (const int rc = systemVfs()->xAccess(systemVfs(), name, flags, output); rc != SQLITE_OK || !*output)
        return rc;
    // Found: one that names another file is set aside, and is not there.
    if (!settleFoundJournal(*place))
        return SQLITE_IOERR_ACCESS;
    return systemVfs()->xAccess(systemVfs(), name, flags, output);
}

int vfsFullPathname(sqlite3_vfs*, const char* name, int n, char* output)
{
    return systemVfs()->xFullPathname(systemVfs(), name, n, output);
}
int vfsRandomness(sqlite3_vfs*, int n, char* output) { return systemVfs()->xRandomness(systemVfs(), n, output); }
int vfsSleep(sqlite3_vfs*, int micros) { return systemVfs()->xSleep(systemVfs(), micros); }
int vfsCurrentTime(sqlite3_vfs*, double* output) { return systemVfs()->xCurrentTime(systemVfs(), output); }
int vfsGetLastError(sqlite3_vfs*, int n, char* output) { return systemVfs()->xGetLastError(systemVfs(), n, output); }
int vfsCurrentTimeInt64(sqlite3_vfs*, sqlite3_int64* output)
{
    return systemVfs()->xCurrentTimeInt64(systemVfs(), output);
}

ShopFile* shopFileOf(sqlite3* db)
{
    sqlite3_file* file = nullptr;
    if (!db || sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK || !file
        || file->pMethods != &kMethods)
        return nullptr;
    return asShop(file);
}

} // namespace

ShopPlace::ShopPlace(const core::HeldFolder& folder, const QString& name, FileGate* gate)
    : folder_(folder), name_(name), throughShare_(folder.isOpen() && isShareFolder(folder.descriptor())), gate_(gate)
{
}

bool isShareFolder(int fd)
{
    struct statfs fs {};
    return fd >= 0 && ::fstatfs(fd, &fs) == 0
        && (fs.f_type == 0x65735546 || fs.f_type == 0x6969 || fs.f_type == 0x517B || fs.f_type == long(0xFF534D42)
            || fs.f_type == long(0xFE534D42));
}

const char* shopVfs()
{
    guardEngineFiles();
    static const bool registered = [] {
        sqlite3_vfs& v = shopFiles;
        v.iVersion = 2;
        v.szOsFile = int(sizeof(ShopFile)) + kRoomBelow;
        v.mxPathname = systemVfs()->mxPathname;
        v.zName = "quelvo-loja";
        v.xOpen = vfsOpen;
        v.xDelete = vfsDelete;
        v.xAccess = vfsAccess;
        v.xFullPathname = vfsFullPathname;
        v.xRandomness = vfsRandomness;
        v.xSleep = vfsSleep;
        v.xCurrentTime = vfsCurrentTime;
        v.xGetLastError = vfsGetLastError;
        v.xCurrentTimeInt64 = vfsCurrentTimeInt64;
        return systemVfs()->szOsFile <= kRoomBelow && sqlite3_vfs_register(&v, 0) == SQLITE_OK;
    }();
    if (!registered)
        throw core::Error(core::err::PathFileAccess,
                          QStringLiteral("O mecanismo de banco de dados desta instalação não aceita a camada de "
                                         "arquivos do sistema: por segurança, nenhum banco de dados é aberto."));
    return shopFiles.zName;
}

OpeningThrough::OpeningThrough(std::shared_ptr<ShopPlace> place, const char* below)
{
    opening = std::move(place);
    openingBelow = below ? sqlite3_vfs_find(below) : nullptr;
}

OpeningThrough::~OpeningThrough()
{
    opening.reset();
    openingBelow = nullptr;
}

bool isGated(sqlite3* db)
{
    const ShopFile* f = shopFileOf(db);
    return f && f->place && !f->journal;
}

Written takeWritten(sqlite3* db)
{
    ShopFile* f = shopFileOf(db);
    return f ? std::exchange(f->written, Written{}) : Written{};
}

QStringList takeSetAsideJournals()
{
    OpenFiles& files = openFiles();
    const std::lock_guard lock(files.guard);
    return std::exchange(files.setAside, {});
}

} // namespace data::detail
