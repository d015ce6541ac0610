// How the engine's own file system reaches files, in a data folder that
// other users of a share write to (engine_files.cpp).
#pragma once

#include "platform/core/held_folder.h"

#include <QByteArray>
#include <QString>
#include <cstdarg>
#include <cstddef>
#include <fcntl.h>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <sys/types.h>

namespace data::detail {

// Puts this layer's rules under every file the engine opens (the shop's
// database and its journal, under the shop's own file layer of
// shop_files.h; the copies of a backup and of compaction, their journals
// and logs), once for the process, before the first is opened:
// - a file of a folder held by an EngineFolder, and that folder when the
//   engine syncs it, are reached through the folder's descriptor, relative
//   to it: the path the engine is given (the folder's path and the file's
//   name) is never looked up again, so a folder on it swapped for a link
//   meanwhile leads nowhere else; the folder and the folders leading to it
//   are never taken for links when the engine makes its paths whole;
// - the path of a PinnedFile gets that file's own descriptor, never the
//   file its name leads to by then;
// - a file the engine makes is made new (O_EXCL); where one is already at
//   its name, that one is opened instead, never through a link;
// - a plain file that has another name besides the one opened (a hard link,
//   which may lead to another user's file) is refused: the open fails with
//   EMLINK, and the engine reports that it cannot open it;
// - nothing outside the held folders and pinned files is opened, looked at
//   or removed, but the engine's own temporary files, each made new
//   (O_CREAT | O_EXCL) and removed only by it; outside, only folders are
//   looked at (where the engine puts its temporary files), a file there is
//   reported missing; any other open or removal is refused (EACCES);
// - a journal that names another file as the journal of a transaction over
//   several databases (which this system never writes: a journal that does
//   was put there by someone else) is refused as damage, never replayed:
//   the engine never opens or removes the file it names;
// - the engine makes and removes no folder, and no link inside the held
//   folders is read.
// A refusal is kept for the message of the call that fails by it
// (takeEngineRefusal()). Throws Error 75 saying so when the engine's system
// calls cannot be taken, or when it has one these rules do not account for
// (unaccountedSystemCalls()), for nothing of the above would hold.
void guardEngineFiles();

// The engine's system calls these rules do not account for (one a newer
// engine added): none, or no rule here holds.
std::vector<std::string> unaccountedSystemCalls();

// What this layer last refused the engine on this thread: a sentence in
// Portuguese naming the file and why, and whether it finds the file
// damaged. Taken once: the refusal is forgotten by this call.
struct EngineRefusal {
    QString text;
    bool damage = false;
    bool isEmpty() const { return text.isEmpty(); }
};
EngineRefusal takeEngineRefusal();
// Keeps `text` as this thread's refusal, for the message of the call the
// engine fails by it.
void noteEngineRefusal(const QString& text, bool damage);

// A held folder as the engine sees it: while this lives, the files of
// `folder` named by folder.path() and their names are reached through its
// descriptor (guardEngineFiles()). Several may stand for one folder; one
// that stands for another folder under a path already in use (the path
// now names another folder) throws Error 75 saying so.
class EngineFolder {
public:
    explicit EngineFolder(const core::HeldFolder& folder);
    ~EngineFolder();
    EngineFolder(const EngineFolder&) = delete;
    EngineFolder& operator=(const EngineFolder&) = delete;

    const core::HeldFolder& folder() const { return folder_; }
    QString filePath(const QString& name) const { return folder_.filePath(name); }

private:
    core::HeldFolder folder_;
};

// A plain file of a held folder, held open by its own descriptor (for
// reading and writing) as long as this lives: every open of its path by
// the engine gets that descriptor, so what the engine writes, checks and
// syncs is this file, whatever its name leads to meanwhile. The other
// files of its folder are reached as an EngineFolder's are.
class PinnedFile {
public:
    enum class Pin {
        MadeNew,   // made new at the name (whatever held it removed first as it is)
        AsFound,   // the plain file at the name; a link or a file with a second name is refused
    };
    PinnedFile(const core::HeldFolder& folder, const QString& name, Pin how);
    ~PinnedFile();
    PinnedFile(const PinnedFile&) = delete;
    PinnedFile& operator=(const PinnedFile&) = delete;

    // Not open when it could not be made or taken: error() tells why
    // (EMLINK for a file with a second name, ELOOP for a link, EINVAL for
    // anything but a plain file).
    bool isOpen() const { return fd_ >= 0; }
    int error() const { return error_; }
    int descriptor() const { return fd_; }
    const core::HeldFolder& folder() const { return folder_.folder(); }
    const QString& name() const { return name_; }
    // The path the engine is given for it (the folder's path and its name).
    QString path() const { return folder_.filePath(name_); }
    // True while its name still leads to it and it has no other name.
    bool isAtName() const { return isAt(folder(), name_); }
    // True when the entry `name` of `folder` is it, and it has no other name.
    bool isAt(const core::HeldFolder& folder, const QString& name) const;
    // Syncs it to the disk; false when it cannot.
    bool sync() const;
    // Lets it go: its path leads the engine to whatever file is at the
    // name from here on.
    void release();

private:
    EngineFolder folder_;
    QString name_;
    std::string key_;
    int fd_ = -1;
    int error_ = 0;
};

// What a replacement of the engine's fcntl() (variadic) does with its
// arguments: a lock command's range goes to `onLock(fd, command, range)`,
// any other command to `other` with the argument it takes.
template <class OnLock, class Other>
int forwardFcntl(int fd, int command, va_list args, OnLock onLock, Other other)
{
    switch (command) {
    case F_SETLK:
    case F_SETLKW:
    case F_GETLK:
    case F_OFD_SETLK:
    case F_OFD_SETLKW:
    case F_OFD_GETLK:
        return onLock(fd, command, va_arg(args, struct flock*));
    case F_GETFD:
    case F_GETFL:
        return other(fd, command);
    default:
        return other(fd, command, va_arg(args, int));
    }
}

// The file a rollback journal of `size` bytes, open at `fd`, names as the
// journal of a transaction over several databases, as the engine would read
// it from the journal's end (the name, its length and checksum, the
// journal's mark); empty when it names none.
QByteArray superJournalNamed(int fd, off_t size);

// True when `path` is a PinnedFile's, held now.
bool isPinned(const char* path);

// The engine's stat() and access() of `path`, for the checks made of a file
// before the engine opens it: they reach it as the engine will.
int statAsEngine(const char* path, struct stat* st);
int accessAsEngine(const char* path, int mode);

} // namespace data::detail
