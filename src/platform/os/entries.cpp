/*
 * Inspects, removes and creates folder entries without following a link in the last part of the
 * path. The queries rest on lstat(), which describes the link itself. Removal tries unlink() first
 * and treats the entry as a folder only when the system refuses; removeInside() then empties it
 * recursively. An entry that is already gone counts as removed.
 */
#include "platform/os/entries.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace os {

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

// Removes everything inside the open folder `folder` (which stays open),
// through the descriptor only, so that a folder replaced by a link while
// this runs is never entered.
bool removeInside(int folder)
{
    // closedir() also closes the descriptor the listing was opened on, so the listing gets a
    // duplicate and the caller's stays open.
    const int listed = ::dup(folder);
    if (listed < 0)
        return false;
    DIR* d = ::fdopendir(listed);
    if (!d) {
        ::close(listed);
        return false;
    }
    bool ok = true;
    while (const dirent* e = ::readdir(d)) {
        const char* name = e->d_name;
        if (qstrcmp(name, ".") == 0 || qstrcmp(name, "..") == 0)
            continue;
        if (::unlinkat(folder, name, 0) == 0 || errno == ENOENT)
            continue;
        // EISDIR and EPERM are how unlink() refuses a folder. Other errors are recorded and the
        // loop goes on, so one stubborn entry does not keep the rest from being removed.
        if (errno != EISDIR && errno != EPERM) {
            ok = false;
            continue;
        }
        const int inner = ::openat(folder, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (inner < 0) {
            ok = ok && errno == ENOENT;
            continue;
        }
        // The recursive call stands first, so that it runs even when ok is already false.
        ok = removeInside(inner) && ok;
        ::close(inner);
        if (::unlinkat(folder, name, AT_REMOVEDIR) != 0 && errno != ENOENT)
            ok = false;
    }
    ::closedir(d);
    return ok;
}

} // namespace

// A link whose target is missing still counts as existing.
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

bool removeEntry(const QString& path)
{
    const QByteArray p = nativePath(path);
    if (p.isEmpty())
        return false;
    if (::unlink(p.constData()) == 0 || errno == ENOENT)
        return true;
    if (errno != EISDIR && errno != EPERM)
        return false;
    const int folder = ::open(p.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return errno == ENOENT;
    const bool emptied = removeInside(folder);
    ::close(folder);
    // rmdir() works only on an empty folder.
    return (::rmdir(p.constData()) == 0 || errno == ENOENT) && emptied;
}

bool openNewFile(QFile& file, const QString& path)
{
    const QByteArray p = nativePath(path);
    if (p.isEmpty()) {
        // Set by hand because no system call has failed yet, and callers can read errno after a
        // false return.
        errno = ENOENT;
        return false;
    }
    // Removing the old entry first means that a link is replaced, not written through. A folder
    // passes this test but stays in place, and O_EXCL below then makes the open fail.
    if (::unlink(p.constData()) != 0 && errno != ENOENT && errno != EISDIR && errno != EPERM)
        return false;
    const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    file.setFileName(path);
    // From here the QFile owns the descriptor and closes it; if opening fails, it is closed below,
    // with errno kept across close().
    if (file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle))
        return true;
    const int error = errno;
    ::close(fd);
    errno = error;
    return false;
}

} // namespace os
