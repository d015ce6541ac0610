// The rules of engine_files.h, put under the engine's file system through
// the system calls it lets a program replace: every file the engine opens,
// looks at or removes, whatever the file system above it (the copy's, the
// default), passes here.

#include "platform/data/engine_files.h"

#include "platform/data/folder_entry.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace data::detail {

namespace {

// The folder and the name a path of the engine's is reached by: a file of a
// held folder (FolderEntry::enginePath()) through the folder's descriptor
// itself, never through the system's list of descriptors (which may be
// hidden or not mounted at all); any other path as it stands.
struct Place {
    int folder;
    const char* name;
};

Place placeOf(const char* path)
{
    if (!isEntryPath(path))
        return {AT_FDCWD, path};
    const char* const name = std::strrchr(path, '/') + 1;
    const char* digits = name - 2;
    while (digits[-1] != '/')
        --digits;
    return {std::atoi(digits), name};
}

// The descriptor of the held folder `path` names itself (an enginePath()'s
// folder), or -1.
int heldFolderOf(const char* path)
{
    const char* const slash = std::strrchr(path, '/');
    if (!slash || !slash[1])
        return -1;
    // The folder's path is an entry path's less its name.
    const std::string probe = std::string(path) + "/x";
    if (!isEntryPath(probe.c_str()))
        return -1;
    return std::atoi(slash + 1);
}

// Opens `path` as the engine asks, never taking for new a file that is there
// already, and never a file with a second name.
int openGuarded(const char* path, int flags, int mode)
{
    const Place at = placeOf(path);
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
        fd = ::openat(at.folder, at.name, flags, mode);
    }
    if (fd >= 0 && !isSoleName(fd, path)) {
        ::close(fd);
        errno = EMLINK;
        return -1;
    }
    return fd;
}

int accessAt(const char* path, int mode)
{
    const Place at = placeOf(path);
    return ::faccessat(at.folder, at.name, mode, 0);
}

int statAt(const char* path, struct stat* st)
{
    const Place at = placeOf(path);
    return ::fstatat(at.folder, at.name, st, 0);
}

int lstatAt(const char* path, struct stat* st)
{
    const Place at = placeOf(path);
    return ::fstatat(at.folder, at.name, st, AT_SYMLINK_NOFOLLOW);
}

int unlinkAt(const char* path)
{
    const Place at = placeOf(path);
    return ::unlinkat(at.folder, at.name, 0);
}

using OpenDirectoryCall = int (*)(const char*, int*);

OpenDirectoryCall& systemOpenDirectory()
{
    static OpenDirectoryCall call = nullptr;
    return call;
}

// The folder of a file the engine syncs after making or removing it: a held
// folder through its own descriptor.
int openDirectoryAt(const char* path, int* fd)
{
    if (const int held = heldFolderOf(path); held >= 0) {
        *fd = ::fcntl(held, F_DUPFD_CLOEXEC, 0);
        return *fd >= 0 ? SQLITE_OK : SQLITE_CANTOPEN;
    }
    return systemOpenDirectory()(path, fd);
}

} // namespace

bool isSoleName(int fd, const char* path)
{
    struct stat opened;
    struct stat named;
    if (::fstat(fd, &opened) == 0 && !S_ISREG(opened.st_mode))
        return true;
    // One name, and still the one opened: a link removed again between the
    // open and this look would leave the other file one name, no longer here.
    const Place at = placeOf(path);
    if (::fstat(fd, &opened) == 0 && opened.st_nlink == 1
        && ::fstatat(at.folder, at.name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev
        && named.st_ino == opened.st_ino)
        return true;
    errno = EMLINK;
    return false;
}

void guardEngineFiles()
{
    static std::once_flag once;
    std::call_once(once, [] {
        sqlite3_initialize();
        sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
        if (!vfs || vfs->iVersion < 3 || !vfs->xGetSystemCall || !vfs->xSetSystemCall)
            return;
        const auto replace = [vfs](const char* call, auto* with) {
            vfs->xSetSystemCall(vfs, call, reinterpret_cast<sqlite3_syscall_ptr>(with));
        };
        systemOpenDirectory() = reinterpret_cast<OpenDirectoryCall>(vfs->xGetSystemCall(vfs, "openDirectory"));
        if (systemOpenDirectory())
            replace("openDirectory", &openDirectoryAt);
        replace("open", &openGuarded);
        replace("access", &accessAt);
        replace("stat", &statAt);
        replace("lstat", &lstatAt);
        replace("unlink", &unlinkAt);
    });
}

} // namespace data::detail
