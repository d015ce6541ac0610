// The rules of engine_files.h, put under the engine's file system through
// the system calls it lets a program replace: every file the engine opens,
// looks at or removes, whatever the file system above it (the copy's, the
// default), passes here.

#include "platform/data/engine_files.h"

#include "platform/core/error.h"
#include "platform/core/file_error.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <set>
#include <sqlite3.h>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>

namespace data::detail {

namespace {

// The folders and files the engine reaches through descriptors, by the
// path it is given for them. A descriptor here stays open as long as the
// EngineFolder or PinnedFile that put it here lives, which is as long as
// the engine uses the path.
struct HeldFolders {
    struct Folder {
        core::HeldFolder folder;
        int users = 0;
    };
    std::mutex guard;
    std::map<std::string, Folder> folders;   // by the folder's path
    std::map<std::string, int> pinned;       // a file's descriptor, by the file's path
    std::set<std::string> temporaries;       // the engine's own temporary files made new, not yet removed
};

thread_local EngineRefusal lastRefusal;

void refuse(const QString& text, bool damage)
{
    lastRefusal = {text, damage};
    errno = EACCES;
}

QString shownPath(const char* path) { return QDir::toNativeSeparators(QFile::decodeName(path ? path : "")); }

// Refuses the engine `path`, which lies outside the held folders.
void refuseOutside(const char* path)
{
    refuse(QStringLiteral("o arquivo %1 fica fora das pastas do sistema; por segurança, ele não foi aberto nem "
                          "removido")
               .arg(shownPath(path)),
           false);
}

HeldFolders& held()
{
    static HeldFolders registry;
    return registry;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Where a path of the engine's leads.
struct Place {
    int folder = AT_FDCWD;   // the folder `name` is reached from
    const char* name = nullptr;
    int pinned = -1;         // a PinnedFile's descriptor: the file itself
    int wholeFolder = -1;    // a held folder's descriptor: the path is that folder
    bool inside = false;     // a held folder, a file of one, or a pinned file
    bool leadsToHeld = false;   // a folder on the path of a held folder
};

Place placeOf(const char* path)
{
    Place at;
    at.name = path;
    if (!path || path[0] != '/')
        return at;
    HeldFolders& r = held();
    const std::lock_guard lock(r.guard);
    if (r.folders.empty())
        return at;
    const std::string whole(path);
    at.inside = true;
    if (const auto p = r.pinned.find(whole); p != r.pinned.end()) {
        at.pinned = p->second;
        return at;
    }
    if (const auto f = r.folders.find(whole); f != r.folders.end()) {
        at.wholeFolder = f->second.folder.descriptor();
        return at;
    }
    const size_t slash = whole.rfind('/');
    const std::string folder = slash == 0 ? std::string("/") : whole.substr(0, slash);
    if (const auto f = r.folders.find(folder); f != r.folders.end()) {
        at.folder = f->second.folder.descriptor();
        at.name = path + slash + 1;
        return at;
    }
    at.inside = false;
    // A folder the path of a held folder goes through: the engine takes it
    // for what the held folder's path was, never for a link to follow.
    const std::string prefix = whole == "/" ? whole : whole + '/';
    const auto after = r.folders.lower_bound(prefix);
    at.leadsToHeld = after != r.folders.end() && after->first.compare(0, prefix.size(), prefix) == 0;
    return at;
}

// True unless the plain file open at `fd` has a second name, or its name
// `name` of `folder` no longer leads to it (`folder` -1: not looked at);
// errno EMLINK then. Other kinds of file are true.
bool isSoleName(int fd, int folder, const char* name)
{
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode))
        return true;
    // One name, and still the one opened: a link removed again between the
    // open and this look would leave the other file one name, no longer here.
    if (opened.st_nlink == 1
        && (folder == -1
            || (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(named, opened))))
        return true;
    errno = EMLINK;
    return false;
}

int duplicate(int fd) { return ::fcntl(fd, F_DUPFD_CLOEXEC, 0); }

std::string_view endOf(const char* name, size_t n)
{
    const std::string_view whole(name);
    return whole.substr(whole.size() > n ? whole.size() - n : 0);
}

quint32 bigEndian32(const unsigned char* p)
{
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

// True (errno EACCES, the refusal kept) when the file just opened at `fd`
// as `name` is a rollback journal that names another file to replay with it.
bool refusedAsJournal(int fd, const char* name)
{
    if (endOf(name, 8) != "-journal")
        return false;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const QByteArray other = superJournalNamed(fd, st.st_size);
    if (other.isEmpty())
        return false;
    refuse(QStringLiteral("o diário %1 indica outro arquivo, %2, a refazer junto com ele, coisa que este sistema "
                          "nunca grava: o diário foi tratado como dano e não foi reaplicado, e o arquivo %2 não foi "
                          "aberto nem removido")
               .arg(shownPath(name), shownPath(other.constData())),
           true);
    return true;
}

// The engine's own temporary file, outside the held folders, made new here
// and so the engine's to remove.
int openTemporary(const char* path, int flags, int mode)
{
    const int fd = ::open(path, flags | O_NOFOLLOW, mode);
    if (fd >= 0) {
        HeldFolders& r = held();
        const std::lock_guard lock(r.guard);
        r.temporaries.insert(path);
    }
    return fd;
}

// The system's source of random bytes, which the engine reads (only reads)
// to seed its own: the one file outside the held folders it opens as it is.
bool isRandomSource(const char* path, int flags)
{
    return std::string_view(path) == "/dev/urandom" && (flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT);
}

// A character device, or nothing.
int openRandomSource(const char* path, int flags)
{
    const int fd = ::openat(AT_FDCWD, path, flags | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode))) {
        ::close(fd);
        refuseOutside(path);
        return -1;
    }
    return fd;
}

// Opens `path` as the engine asks, never taking for new a file that is there
// already, and never a file with a second name.
int openUngated(const char* path, int flags, int mode)
{
    const Place at = placeOf(path);
    if (at.wholeFolder >= 0)
        return duplicate(at.wholeFolder);
    if (at.pinned >= 0) {
        const int fd = duplicate(at.pinned);
        if (fd >= 0 && !isSoleName(fd, -1, nullptr)) {
            ::close(fd);
            errno = EMLINK;
            return -1;
        }
        return fd;
    }
    if (!at.inside) {
        if ((flags & O_CREAT) && (flags & O_EXCL))
            return openTemporary(path, flags, mode);
        if (isRandomSource(path, flags))
            return openRandomSource(path, flags);
        refuseOutside(path);
        return -1;
    }
    int fd = -1;
    if ((flags & O_CREAT) && !(flags & O_EXCL)) {
        // Made new, or else the file already at the name, opened as it is;
        // a name removed in between is made new again.
        for (int attempt = 0; attempt < 8; ++attempt) {
            fd = ::openat(at.folder, at.name, flags | O_EXCL | O_NOFOLLOW, mode);
            if (fd >= 0 || errno != EEXIST)
                return fd;
            fd = ::openat(at.folder, at.name, (flags & ~O_CREAT) | O_NOFOLLOW, mode);
            if (fd >= 0 || errno != ENOENT)
                break;
        }
    } else {
        fd = ::openat(at.folder, at.name, at.folder == AT_FDCWD ? flags : flags | O_NOFOLLOW, mode);
    }
    if (fd >= 0 && !isSoleName(fd, at.folder, at.name)) {
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    if (fd >= 0 && refusedAsJournal(fd, path)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

// Outside the held folders only a folder is looked at (the engine looks so
// for the folder of its temporary files); a file there is reported missing.
bool isOutsideFile(const Place& at, const char* path)
{
    if (at.inside || at.leadsToHeld)
        return false;
    struct stat st;
    if (::fstatat(AT_FDCWD, path, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        return false;
    errno = ENOENT;
    return true;
}

int statOf(const char* path, struct stat* st, int flags)
{
    const Place at = placeOf(path);
    if (at.pinned >= 0)
        return ::fstat(at.pinned, st);
    if (at.wholeFolder >= 0)
        return ::fstat(at.wholeFolder, st);
    if (isOutsideFile(at, path))
        return -1;
    const int rc = ::fstatat(at.folder, at.name, st, flags);
    if (rc == 0 && at.leadsToHeld && S_ISLNK(st->st_mode))
        st->st_mode = (st->st_mode & ~S_IFMT) | S_IFDIR;
    return rc;
}

int accessAt(const char* path, int mode)
{
    const Place at = placeOf(path);
    if (at.pinned >= 0)
        return 0;   // held open for reading and writing
    if (at.wholeFolder >= 0)
        return ::faccessat(at.wholeFolder, ".", mode, 0);
    if (isOutsideFile(at, path))
        return -1;
    return ::faccessat(at.folder, at.name, mode, 0);
}

int statAt(const char* path, struct stat* st) { return statOf(path, st, 0); }

int lstatAt(const char* path, struct stat* st) { return statOf(path, st, AT_SYMLINK_NOFOLLOW); }

int unlinkAt(const char* path)
{
    const Place at = placeOf(path);
    if (at.pinned >= 0 || at.wholeFolder >= 0) {
        errno = EBUSY;
        return -1;
    }
    if (!at.inside) {
        HeldFolders& r = held();
        std::unique_lock lock(r.guard);
        if (r.temporaries.erase(path) == 0) {
            lock.unlock();
            refuseOutside(path);
            return -1;
        }
    }
    return ::unlinkat(at.folder, at.name, 0);
}

// The engine never makes or removes a folder of its own (but for a locking
// style this system does not use): none is made or removed for it.
int mkdirAt(const char* path, mode_t)
{
    refuse(QStringLiteral("a pasta %1 não foi criada: o sistema não cria pastas a pedido do banco de dados")
               .arg(shownPath(path)),
           false);
    return -1;
}

int rmdirAt(const char* path)
{
    refuse(QStringLiteral("a pasta %1 não foi removida: o sistema não remove pastas a pedido do banco de dados")
               .arg(shownPath(path)),
           false);
    return -1;
}

// What a link leads to, which the engine asks where its look found one:
// never inside the held folders (nothing there is a link to it), and outside
// only for a folder on its way to the temporary files.
ssize_t readlinkAt(const char* path, char* to, size_t size)
{
    const Place at = placeOf(path);
    if (at.inside || at.leadsToHeld) {
        errno = EINVAL;   // not a link
        return -1;
    }
    return ::readlink(path, to, size);
}

// The engine's system calls, each with what keeps it to the rules above:
// replaced (it takes a path), reaching only a descriptor the engine was
// given through the replaced open (whose calls on the shop's file its own
// file layer passes through the gate first), or reaching no file.
const std::set<std::string, std::less<>>& accountedSystemCalls()
{
    static const std::set<std::string, std::less<>> calls = {
        // replaced: they take a path
        "open", "access", "stat", "lstat", "unlink", "mkdir", "rmdir", "readlink",
        // the engine's own open of a folder, through the replaced open
        "openDirectory",
        // a descriptor's
        "close", "fstat", "ftruncate", "fcntl", "read", "pread", "pread64", "write", "pwrite", "pwrite64", "fchmod",
        "fallocate", "fchown", "mmap", "munmap", "mremap", "ioctl",
        // no file's
        "getcwd", "geteuid", "getpagesize",
    };
    return calls;
}

} // namespace

QByteArray superJournalNamed(int fd, off_t size)
{
    static constexpr unsigned char kJournalMark[8] = {0xd9, 0xd5, 0x05, 0xf9, 0x20, 0xa1, 0x63, 0xd7};
    static constexpr quint32 kLongestName = 512;   // the engine's longest path
    unsigned char tail[16];
    if (size < 16 || ::pread(fd, tail, sizeof tail, size - 16) != ssize_t(sizeof tail)
        || std::memcmp(tail + 8, kJournalMark, sizeof kJournalMark) != 0)
        return {};
    const quint32 length = bigEndian32(tail);
    if (length == 0 || length > kLongestName || length > quint64(size) - 16)
        return {};
    QByteArray name(qsizetype(length), Qt::Uninitialized);
    if (::pread(fd, name.data(), length, size - 16 - off_t(length)) != ssize_t(length))
        return {};
    quint32 sum = bigEndian32(tail + 4);
    for (const char c : name)
        sum -= quint32(int(c));   // as the engine sums it, a byte taken as a char
    if (sum != 0 || name.front() == '\0')
        return {};
    const qsizetype end = name.indexOf('\0');
    return end < 0 ? name : name.left(end);
}

EngineFolder::EngineFolder(const core::HeldFolder& folder) : folder_(folder)
{
    if (!folder_.isOpen())
        return;
    guardEngineFiles();
    HeldFolders& r = held();
    const std::lock_guard lock(r.guard);
    HeldFolders::Folder& entry = r.folders[QFile::encodeName(folder_.path()).toStdString()];
    if (entry.users > 0 && !entry.folder.isSameFolder(folder_)) {
        const QString path = folder_.path();
        folder_ = {};
        throw core::Error(core::err::PathFileAccess,
                          QStringLiteral("A pasta %1 já não é a pasta aberta pelo programa com esse nome: foi trocada "
                                         "depois de aberta. Nada foi gravado nela; feche o programa e verifique a pasta.")
                              .arg(QDir::toNativeSeparators(path)));
    }
    if (entry.users++ == 0)
        entry.folder = folder_;
}

EngineFolder::~EngineFolder()
{
    if (!folder_.isOpen())
        return;
    HeldFolders& r = held();
    const std::lock_guard lock(r.guard);
    const auto it = r.folders.find(QFile::encodeName(folder_.path()).toStdString());
    if (it != r.folders.end() && --it->second.users == 0)
        r.folders.erase(it);
}

PinnedFile::PinnedFile(const core::HeldFolder& folder, const QString& name, Pin how)
    : folder_(folder), name_(name), key_(QFile::encodeName(folder.filePath(name)).toStdString())
{
    // Made new, or the plain file found, of one name: the held folder's rule.
    if (how == Pin::MadeNew && folder.isOpen() && !folder.remove(name)) {
        error_ = errno;
        return;
    }
    fd_ = folder.openSole(name, how == Pin::MadeNew ? O_RDWR | O_CREAT | O_EXCL : O_RDWR);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    HeldFolders& r = held();
    const std::lock_guard lock(r.guard);
    if (!r.pinned.emplace(key_, fd_).second) {
        ::close(fd_);
        fd_ = -1;
        error_ = EBUSY;
    }
}

PinnedFile::~PinnedFile() { release(); }

void PinnedFile::release()
{
    if (fd_ < 0)
        return;
    {
        HeldFolders& r = held();
        const std::lock_guard lock(r.guard);
        r.pinned.erase(key_);
    }
    ::close(fd_);
    fd_ = -1;
}

bool PinnedFile::isAt(const core::HeldFolder& folder, const QString& name) const
{
    return fd_ >= 0 && folder.isAt(fd_, name);
}

bool PinnedFile::sync() const { return fd_ >= 0 && ::fsync(fd_) == 0; }

bool isPinned(const char* path)
{
    if (!path)
        return false;
    HeldFolders& r = held();
    const std::lock_guard lock(r.guard);
    return r.pinned.contains(path);
}

int statAsEngine(const char* path, struct stat* st) { return statAt(path, st); }

int accessAsEngine(const char* path, int mode) { return accessAt(path, mode); }

EngineRefusal takeEngineRefusal() { return std::exchange(lastRefusal, {}); }

void noteEngineRefusal(const QString& text, bool damage) { refuse(text, damage); }

std::vector<std::string> unaccountedSystemCalls()
{
    std::vector<std::string> unknown;
    sqlite3_initialize();
    sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
    if (!vfs || vfs->iVersion < 3 || !vfs->xNextSystemCall)
        return {"(a lista de chamadas do mecanismo)"};
    for (const char* call = vfs->xNextSystemCall(vfs, nullptr); call; call = vfs->xNextSystemCall(vfs, call))
        if (!accountedSystemCalls().contains(std::string_view(call)))
            unknown.emplace_back(call);
    return unknown;
}

void guardEngineFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        const auto cannot = [] {
            throw core::Error(core::err::PathFileAccess,
                              QStringLiteral("O mecanismo de banco de dados desta instalação não deixa o sistema "
                                             "guardar os arquivos que ele abre: por segurança, nenhum banco de dados "
                                             "é aberto. Instale a versão do SQLite que acompanha o sistema."));
        };
        sqlite3_initialize();
        sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            cannot();
        const auto replace = [vfs, &cannot](const char* call, auto* with) {
            if (vfs->xSetSystemCall(vfs, call, reinterpret_cast<sqlite3_syscall_ptr>(with)) != SQLITE_OK)
                cannot();
        };
        replace("open", &openUngated);
        replace("access", &accessAt);
        replace("stat", &statAt);
        replace("lstat", &lstatAt);
        replace("unlink", &unlinkAt);
        replace("mkdir", &mkdirAt);
        replace("rmdir", &rmdirAt);
        replace("readlink", &readlinkAt);
        // A call the rules above do not account for (a newer engine's)
        // could reach a file past them: nothing is opened then.
        if (!unaccountedSystemCalls().empty())
            cannot();
    });
}

} // namespace data::detail
