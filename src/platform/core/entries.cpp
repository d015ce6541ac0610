/*
 * Inspects, removes and creates folder entries without following a symbolic link in the last part
 * of a path. The path versions clean the name and pass it to the descriptor versions with
 * AT_FDCWD. removeEntryAt and removeInside call each other to go down a tree, holding one open
 * folder per level.
 */
#include "platform/core/entries.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <functional>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// The path as the system takes it, without a trailing separator: "link/"
// would name what the link points to, "link" names the link.
QByteArray nativePath(const QString& path)
{
    return QFile::encodeName(QDir::cleanPath(QDir::fromNativeSeparators(path)));
}

bool entryStat(const QString& path, struct stat& st)
{
    const QByteArray p = nativePath(path);
    return !p.isEmpty() && ::lstat(p.constData(), &st) == 0;
}

} // namespace

bool forEachEntry(int folder, const std::function<void(const char*)>& visit)
{
    // closedir also closes the descriptor it lists, so a duplicate is listed and `folder` stays
    // open. Both share one read position, hence the rewind before reading.
    const int listed = ::dup(folder);
    if (listed < 0)
        return false;
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return false;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        if (qstrcmp(e->d_name, ".") != 0 && qstrcmp(e->d_name, "..") != 0)
            visit(e->d_name);
    }
    ::closedir(d);
    return true;
}

bool removeInside(int folder)
{
    bool ok = true;
    // The removal stands before `&& ok` so that one failure does not keep the remaining entries
    // from being tried.
    const bool listed = forEachEntry(folder, [&](const char* name) { ok = removeEntryAt(folder, name) && ok; });
    return listed && ok;
}

bool entryExists(const QString& path)
{
    struct stat st;
    return entryStat(path, st);
}

bool isLink(const QString& path)
{
    struct stat st;
    return entryStat(path, st) && S_ISLNK(st.st_mode);
}

bool isRealFolder(const QString& path)
{
    struct stat st;
    return entryStat(path, st) && S_ISDIR(st.st_mode);
}

bool isRealFile(const QString& path)
{
    struct stat st;
    return entryStat(path, st) && S_ISREG(st.st_mode);
}

bool removeEntryAt(int folder, const char* name)
{
    if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
        return true;
    // unlinkat answers EISDIR or EPERM for a folder, depending on the system; another error ends
    // the attempt.
    if (errno != EISDIR && errno != EPERM)
        return false;
    // O_NOFOLLOW makes the opening fail if a link has taken the folder's place since the unlink.
    const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (inner < 0)
        return errno == ENOENT;
    const bool emptied = removeInside(inner);
    ::close(inner);
    return (::unlinkat(folder, name, AT_REMOVEDIR) == 0 || errno == ENOENT) && emptied;
}

bool openNewFileAt(int folder, const char* name, QFile& file, const QString& path)
{
    // A folder of that name is left alone here, and O_EXCL then makes the creation fail.
    if (::unlinkat(folder, name, 0) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
        return false;
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    file.setFileName(path);
    if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    // close may overwrite errno, which callers read for the reason of the failure.
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
}

bool removeEntry(const QString& path)
{
    const QByteArray p = nativePath(path);
    return !p.isEmpty() && removeEntryAt(AT_FDCWD, p.constData());
}

bool openNewFile(QFile& file, const QString& path)
{
    const QByteArray p = nativePath(path);
    if (p.isEmpty()) {
        errno = ENOENT;
        return false;
    }
    return openNewFileAt(AT_FDCWD, p.constData(), file, path);
}

} // namespace core
