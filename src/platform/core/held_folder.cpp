#include "platform/core/held_folder.h"

#include "platform/core/entries.h"
#include "platform/core/error.h"
#include "platform/core/file_error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace core {

namespace {

constexpr int kFolderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::shared_ptr<const int> holding(int fd)
{
    return std::shared_ptr<const int>(new int(fd), [](const int* p) {
        ::close(*p);
        delete p;
    });
}

QByteArray entryName(const QString& name)
{
    return QFile::encodeName(name);
}

// A name of this folder: one entry, never a path leading elsewhere.
bool isPlainName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/');
}

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Opens `name` of `folder` for reading, refusing anything but a plain file.
int openPlainFile(int folder, const QByteArray& name)
{
    const int fd = ::openat(folder, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QMutex& heldGuard()
{
    static QMutex guard;
    return guard;
}

QHash<QString, HeldFolder>& heldFolders()
{
    static QHash<QString, HeldFolder> folders;
    return folders;
}

// Throws when `path`, by which `folder` was held, names another folder now
// (or none): the folder held stays the one used, and is never taken anew by
// its path, which another user of the share may have pointed elsewhere.
void refuseIfSwapped(const HeldFolder& folder, const QString& path)
{
    struct stat heldStat;
    struct stat now;
    const bool same = ::fstat(folder.descriptor(), &heldStat) == 0
                      && ::stat(QFile::encodeName(path).constData(), &now) == 0 && heldStat.st_dev == now.st_dev
                      && heldStat.st_ino == now.st_ino;
    if (!same)
        throw Error(err::PathFileAccess,
                          QStringLiteral("A pasta %1 não é mais a pasta de dados aberta pelo programa: foi trocada "
                                         "ou removida depois de aberta. Nada foi gravado nela; feche o programa e "
                                         "verifique a pasta.")
                              .arg(QDir::toNativeSeparators(path)));
}

// The part of `path` below `base` ("" for `base` itself); null when `path`
// does not lie in `base`.
QString below(const QString& path, const QString& base)
{
    if (base.isEmpty())
        return {};
    if (path == base)
        return QStringLiteral("");
    const QString prefix = base.endsWith(u'/') ? base : base + u'/';
    return path.startsWith(prefix) ? path.mid(prefix.size()) : QString();
}

// The subfolder `name` of `from`, made when missing; not open when it is a
// link (errno ELOOP) or not a folder.
HeldFolder stepInto(const HeldFolder& from, const QString& name)
{
    const QByteArray n = entryName(name);
    if (!isPlainName(n)) {
        errno = ENOENT;
        return {};
    }
    // A folder made meanwhile by another workstation is as good as ours.
    if (from.kind(name) == HeldFolder::Kind::Nothing && ::mkdirat(from.descriptor(), n.constData(), 0777) != 0
        && errno != EEXIST)
        return {};
    HeldFolder inner = from.folder(name);
    if (!inner.isOpen()) {
        const int error = errno;
        const HeldFolder::Kind kind = from.kind(name);
        errno = kind == HeldFolder::Kind::Link ? ELOOP : kind == HeldFolder::Kind::Folder ? error : ENOTDIR;
    }
    return inner;
}

} // namespace

HeldFolder HeldFolder::forWriting(const QString& path)
{
    return reach(path, true);
}

HeldFolder HeldFolder::forOpening(const QString& path)
{
    return reach(path, false);
}

HeldFolder HeldFolder::reach(const QString& path, bool writing)
{
    const QString wanted = QDir::cleanPath(QDir(QDir::fromNativeSeparators(path)).absolutePath());
    HeldFolder from;
    QString rest;
    {
        const QMutexLocker lock(&heldGuard());
        for (auto it = heldFolders().cbegin(); it != heldFolders().cend() && rest.isNull(); ++it) {
            rest = below(wanted, QDir::cleanPath(QDir(it.key()).absolutePath()));
            if (rest.isNull())
                rest = below(wanted, it->path());
            from = *it;
            if (!rest.isNull())
                refuseIfSwapped(from, it.key());
        }
    }
    if (rest.isNull()) {
        // Elsewhere, to open a file the user named: the folder his path
        // leads to.
        if (!writing)
            return open(wanted);
        // Elsewhere, to write into: the folder itself is never a link either.
        if (isLink(wanted)) {
            errno = ELOOP;
            return {};
        }
        if (!QDir().mkpath(wanted))
            return {};
        return open(wanted);
    }
    for (const QString& name : rest.split(u'/', Qt::SkipEmptyParts)) {
        HeldFolder inner = writing ? stepInto(from, name) : from.folder(name);
        if (!inner.isOpen() && !writing && from.kind(name) == Kind::Link)
            errno = ELOOP;
        if (!inner.isOpen())
            return inner;
        from = inner;
    }
    return from;
}

HeldFolder HeldFolder::open(const QString& path)
{
    HeldFolder folder;
    const QString canonical = QFileInfo(QDir::cleanPath(QDir::fromNativeSeparators(path))).canonicalFilePath();
    if (canonical.isEmpty()) {
        errno = ENOENT;
        return folder;
    }
    const int fd = ::open(QFile::encodeName(canonical).constData(), kFolderFlags);
    if (fd < 0)
        return folder;
    folder.fd_ = holding(fd);
    folder.path_ = canonical;
    return folder;
}

HeldFolder HeldFolder::held(const QString& path)
{
    QHash<QString, HeldFolder>& folders = heldFolders();
    const QString key = QDir::cleanPath(QDir::fromNativeSeparators(path));
    const QMutexLocker lock(&heldGuard());
    if (const auto it = folders.constFind(key); it != folders.cend()) {
        refuseIfSwapped(*it, key);
        return *it;
    }
    HeldFolder folder = open(path);
    if (folder.isOpen())
        folders.insert(key, folder);
    return folder;
}

const QStringList& HeldFolder::names()
{
    static const QStringList list{
        // The database, its lock and journal, and the copies compaction,
        // repair and a restore make beside it.
        // The engine makes a write-ahead log and its index beside a file
        // put in that mode by another program, and the original keeps a name
        // of its own while a copy takes its place where the file system
        // cannot exchange two names.
        QStringLiteral("DRAVIK.MDB"), QStringLiteral("DRAVIK.MDB.lock"), QStringLiteral("DRAVIK.MDB-journal"),
        QStringLiteral("DRAVIK.MDB-wal"), QStringLiteral("DRAVIK.MDB-shm"), QStringLiteral("DRAVIK.MDB.anterior"),
        QStringLiteral("DRAVIKBACK.MDB"), QStringLiteral("DRAVIKBACK.MDB-journal"),
        // The schedules of the tips and product-line windows, and each one's
        // new text written beside it first.
        QStringLiteral("DICAVEN.TXT"), QStringLiteral("PRAVVEN.TXT"), QStringLiteral("DICAVEN.TXT.novo"),
        QStringLiteral("PRAVVEN.TXT.novo"),
        // A layout and a letter, as the backup and the restore copy them.
        QStringLiteral("VELPAR01.CFG"), QStringLiteral("CARTA.RTF"),
        // The marks of a backup and a restore, and their folders.
        QStringLiteral("backup.em-curso"), QStringLiteral("restauracao.tmp"), QStringLiteral("backup"),
        // The folders of the PDF printer (documents and receipts) and of the
        // tax files.
        QStringLiteral("PDF"), QStringLiteral("Impressos"), QStringLiteral("Fisco"),
        // In the restore's staging folder: the files staged, each one's copy
        // while written (and the file it replaces, kept meanwhile), the mark,
        // and the engine's log and index of a staged file in WAL mode.
        QStringLiteral("restauracao.tmp/DRAVIK.MDB"), QStringLiteral("restauracao.tmp/VELPAR01.CFG"),
        QStringLiteral("restauracao.tmp/DRAVIK.MDB.parcial"), QStringLiteral("restauracao.tmp/VELPAR01.CFG.parcial"),
        QStringLiteral("restauracao.tmp/restauracao.pronta"), QStringLiteral("restauracao.tmp/DRAVIK.MDB-wal"),
        QStringLiteral("restauracao.tmp/DRAVIK.MDB-shm"),
        // In the backup's folder inside the data folder: its marks, the
        // copies while written, the engine's journal of the database's, the
        // copies in place, and the lock file of the copy when it is opened.
        QStringLiteral("backup/backup.incompleto"), QStringLiteral("backup/backup.em-curso"),
        QStringLiteral("backup/DRAVIK.MDB.parcial"), QStringLiteral("backup/VELPAR01.CFG.parcial"),
        QStringLiteral("backup/DRAVIK.MDB.parcial-journal"), QStringLiteral("backup/DRAVIK.MDB"),
        QStringLiteral("backup/DRAVIK.MDB.lock"),
        QStringLiteral("backup/VELPAR01.CFG"),
        // The database's copy that takes its place when it had a second name.
        QStringLiteral("DRAVIK.MDB.unico"),
        // A damaged database kept as it was before its repair.
        QStringLiteral("backup/DRAVIK-danificado-<time>.MDB"), QStringLiteral("backup/DRAVIK-danificado-<time>-<n>.MDB"),
        // A file found at the database's name that is not the shop's, set
        // aside as it is.
        QStringLiteral("backup/DRAVIK-estranho-<time>.MDB"), QStringLiteral("backup/DRAVIK-estranho-<time>-<n>.MDB"),
        // A journal found beside the database that named another file to
        // replay with it, set aside as it is (numbered where the moment's
        // name is taken).
        QStringLiteral("backup/DRAVIK.MDB-journal-<time>"), QStringLiteral("backup/DRAVIK.MDB-journal-<time>-<n>"),
        // The tax files, each one's text before it takes its name, and the
        // room kept on the disk. Numbered names: <pid> is the process's id,
        // <n> a count from 0 kept by the process, <time> the moment as
        // yyyyMMdd-HHmmss.
        QStringLiteral("Fisco/CAT102_1108.TXT"), QStringLiteral("Fisco/RECE1108.TXT"),
        QStringLiteral("Fisco/.CAT102_1108.TXT.<pid>-<n>.tmp"), QStringLiteral("Fisco/.RECE1108.TXT.<pid>-<n>.tmp"),
        QStringLiteral("Fisco/reserva.<pid>-<n>.tmp"),
        // A document and a receipt, and each before it takes its name.
        QStringLiteral("PDF/impressao-<time>.pdf"), QStringLiteral("PDF/.impressao-<time>.pdf.<pid>.novo"),
        QStringLiteral("PDF/impressao-<time>-<n>.pdf"), QStringLiteral("PDF/.impressao-<time>-<n>.pdf.<pid>.novo"),
        QStringLiteral("Impressos/impressao-<time>.pdf"), QStringLiteral("Impressos/.impressao-<time>.pdf.<pid>.novo"),
        QStringLiteral("Impressos/impressao-<time>-<n>.pdf"),
        QStringLiteral("Impressos/.impressao-<time>-<n>.pdf.<pid>.novo"),
    };
    return list;
}

QString HeldFolder::filePath(const QString& name) const
{
    return QDir(path_).filePath(name);
}

int HeldFolder::descriptor() const
{
    return fd_ ? *fd_ : -1;
}

HeldFolder::Kind HeldFolder::kind(const QString& name) const
{
    const QByteArray n = entryName(name);
    struct stat st;
    if (!isOpen() || !isPlainName(n) || ::fstatat(*fd_, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return Kind::Nothing;
    if (S_ISLNK(st.st_mode))
        return Kind::Link;
    if (S_ISREG(st.st_mode))
        return Kind::File;
    if (S_ISDIR(st.st_mode))
        return Kind::Folder;
    return Kind::Other;
}

HeldFolder::Entry HeldFolder::entry(const QString& name) const
{
    Entry e;
    const QByteArray n = entryName(name);
    struct stat st;
    if (!isOpen() || !isPlainName(n) || ::fstatat(*fd_, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return e;
    e.kind = S_ISLNK(st.st_mode) ? Kind::Link
             : S_ISREG(st.st_mode) ? Kind::File
             : S_ISDIR(st.st_mode) ? Kind::Folder
                                   : Kind::Other;
    e.names = quint64(st.st_nlink);
    e.device = quint64(st.st_dev);
    e.inode = quint64(st.st_ino);
    return e;
}

int HeldFolder::openSole(const QString& name, int flags) const
{
    const QByteArray n = entryName(name);
    if (!isOpen() || !isPlainName(n)) {
        errno = ENOENT;
        return -1;
    }
    // Made new (never through a link), or else the file already there.
    int fd = -1;
    if (flags & O_CREAT)
        fd = ::openat(*fd_, n.constData(), flags | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (!(flags & O_CREAT) || (errno == EEXIST && !(flags & O_EXCL))))
        fd = ::openat(*fd_, n.constData(), (flags & ~(O_CREAT | O_EXCL)) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        if (errno == EISDIR || errno == ENXIO)
            errno = EINVAL;
        return -1;
    }
    struct stat st;
    int refused = 0;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        refused = EINVAL;
    else if (!isAt(fd, name))
        refused = EMLINK;
    if (refused != 0) {
        ::close(fd);
        errno = refused;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

int HeldFolder::openSoleOrAnew(const QString& name, int flags) const
{
    for (int attempt = 0; attempt < 4; ++attempt) {
        // Looked at before it is opened: a second name of a file this
        // workstation may not write goes as well as one it may.
        const Entry found = entry(name);
        int fd = -1;
        if (found.kind == Kind::Link || (found.kind == Kind::File && found.names != 1))
            errno = EMLINK;
        else
            fd = openSole(name, flags | O_CREAT);
        if (fd >= 0 || (errno != ELOOP && errno != EMLINK))
            return fd;
        // A link, or a second name of some file: the name goes as it is,
        // the file it led to keeps every byte.
        if (!remove(name))
            return -1;
    }
    errno = EMLINK;
    return -1;
}

bool HeldFolder::isAt(int fd, const QString& name) const
{
    const QByteArray n = entryName(name);
    struct stat opened;
    struct stat named;
    if (isOpen() && isPlainName(n) && ::fstat(fd, &opened) == 0 && opened.st_nlink == 1
        && ::fstatat(*fd_, n.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino)
        return true;
    errno = EMLINK;
    return false;
}

HeldFolder HeldFolder::folder(const QString& name) const
{
    HeldFolder inner;
    const QByteArray n = entryName(name);
    if (!isOpen() || !isPlainName(n))
        return inner;
    const int fd = ::openat(*fd_, n.constData(), kFolderFlags);
    if (fd < 0)
        return inner;
    inner.fd_ = holding(fd);
    inner.path_ = filePath(name);
    return inner;
}

HeldFolder HeldFolder::makeFolder(const QString& name) const
{
    const QByteArray n = entryName(name);
    if (!isOpen() || !isPlainName(n) || !remove(name) || ::mkdirat(*fd_, n.constData(), 0777) != 0)
        return {};
    return folder(name);
}

QStringList HeldFolder::files() const
{
    QStringList names;
    if (!isOpen())
        return names;
    forEachEntry(*fd_, [&](const char* name) {
        struct stat st;
        if (::fstatat(*fd_, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode))
            names << QFile::decodeName(name);
    });
    return names;
}

QString HeldFolder::fileNoCase(const QString& name) const
{
    if (isFile(name))
        return name;
    for (const QString& entry : files())
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return name;
}

bool HeldFolder::remove(const QString& name) const
{
    const QByteArray n = entryName(name);
    return isOpen() && isPlainName(n) && removeEntryAt(*fd_, n.constData());
}

bool HeldFolder::openNew(QFile& file, const QString& name) const
{
    const QByteArray n = entryName(name);
    if (!isOpen() || !isPlainName(n)) {
        errno = ENOENT;
        return false;
    }
    return openNewFileAt(*fd_, n.constData(), file, filePath(name));
}

bool HeldFolder::openRead(QFile& file, const QString& name) const
{
    const QByteArray n = entryName(name);
    if (!isOpen() || !isPlainName(n)) {
        errno = ENOENT;
        return false;
    }
    const int fd = openPlainFile(*fd_, n);
    if (fd < 0)
        return false;
    file.setFileName(filePath(name));
    if (file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        return true;
    ::close(fd);
    return false;
}

bool HeldFolder::rename(const QString& name, const HeldFolder& to, const QString& toName) const
{
    const QByteArray from = entryName(name);
    const QByteArray target = entryName(toName);
    return isOpen() && to.isOpen() && isPlainName(from) && isPlainName(target)
           && ::renameat(*fd_, from.constData(), *to.fd_, target.constData()) == 0;
}

bool HeldFolder::exchange(const QString& name, const HeldFolder& to, const QString& toName) const
{
    const QByteArray from = entryName(name);
    const QByteArray target = entryName(toName);
    if (!isOpen() || !to.isOpen() || !isPlainName(from) || !isPlainName(target)) {
        errno = ENOENT;
        return false;
    }
    // renameat2(RENAME_EXCHANGE), called by its number: not every C
    // library has the wrapper.
    constexpr unsigned kExchange = 1u << 1;
    return ::syscall(SYS_renameat2, *fd_, from.constData(), *to.fd_, target.constData(), kExchange) == 0;
}

bool HeldFolder::cannotExchange(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

bool HeldFolder::link(const QString& name, const HeldFolder& to, const QString& toName) const
{
    const QByteArray from = entryName(name);
    const QByteArray target = entryName(toName);
    return isOpen() && to.isOpen() && isPlainName(from) && isPlainName(target) && isFile(name)
           && ::linkat(*fd_, from.constData(), *to.fd_, target.constData(), 0) == 0;
}

bool HeldFolder::copyFile(const QString& name, const HeldFolder& to, const QString& toName) const
{
    QFile source;
    QFile copy;
    if (!openRead(source, name))
        return false;
    // A file with a second name may be another user's file linked into the
    // share: its bytes are not ours to copy.
    if (struct stat st; ::fstat(source.handle(), &st) != 0 || st.st_nlink != 1) {
        errno = EMLINK;
        return false;
    }
    if (!to.openNew(copy, toName))
        return false;
    bool ok = true;
    qint64 copied = 0;
    while (ok && !source.atEnd()) {
        const QByteArray block = source.read(1 << 16);
        ok = !(block.isEmpty() && source.error() != QFileDevice::NoError) && copy.write(block) == block.size();
        copied += block.size();
    }
    ok = ok && source.error() == QFileDevice::NoError && copied == source.size() && copy.flush()
         && ::fsync(copy.handle()) == 0;
    int error = ok ? 0 : errno;
    copy.close();
    if (ok && copy.error() != QFileDevice::NoError) {
        ok = false;
        error = EIO;
    }
    if (!ok) {
        to.remove(toName);
        errno = error;
    }
    return ok;
}

void HeldFolder::writeWhole(const QString& name, const QByteArray& bytes) const
{
    const QString temp = name + QStringLiteral(".novo");
    QFile file;
    bool ok = openNew(file, temp);
    if (!ok)
        fail(errno == EACCES || errno == EPERM ? err::PermissionDenied : err::PathFileAccess, filePath(name));
    ok = writeAll(file.handle(), bytes) && ::fsync(file.handle()) == 0;
    file.close();
    ok = ok && file.error() == QFileDevice::NoError && rename(temp, *this, name);
    if (!ok) {
        remove(temp);
        fail(err::PathFileAccess, filePath(name));
    }
}

QByteArray HeldFolder::readWhole(const QString& name) const
{
    QFile file;
    if (!isFile(name))
        fail(err::FileNotFound, filePath(name));
    if (!openRead(file, name))
        fail(errno == EACCES ? err::PermissionDenied : err::PathFileAccess, filePath(name));
    return file.readAll();
}

bool HeldFolder::isSameFolder(const HeldFolder& other) const
{
    struct stat mine;
    struct stat theirs;
    return isOpen() && other.isOpen() && ::fstat(*fd_, &mine) == 0 && ::fstat(*other.fd_, &theirs) == 0
           && mine.st_dev == theirs.st_dev && mine.st_ino == theirs.st_ino;
}

bool HeldFolder::sync() const
{
    return isOpen() && ::fsync(*fd_) == 0;
}

} // namespace core
