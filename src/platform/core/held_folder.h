#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <QString>
#include <QStringList>
#include <memory>

class QFile;

namespace core {

// A folder held open by its descriptor, and everything the program makes,
// writes, copies, renames, links, lists or removes inside it done through
// that descriptor. The data folder is a share that others write to: a
// folder of it swapped for a link after it was opened is never entered, and
// no entry is ever followed when it is a link. New files are always made
// new (O_EXCL | O_NOFOLLOW); a link found where a file is written is
// replaced as a link, never written through; listings leave links out.
//
// Names are single entries of the folder (no separators). Copies share the
// descriptor.
class HeldFolder {
public:
    enum class Kind { Nothing, File, Folder, Link, Other };

    HeldFolder() = default;

    // Opens `path`, made canonical first (the folder the links of its path
    // lead to, once), refusing a last entry that is a link. Not open when
    // it cannot (see isOpen()).
    static HeldFolder open(const QString& path);

    // The folder at `path`, made canonical and opened on its first use and
    // held from then on. Once held it is never opened again by its path:
    // when `path` names another folder now (or none), this throws
    // Error 75 saying so, and nothing is written there.
    static HeldFolder held(const QString& path);

    // The folder `path` for writing into, made when missing. When it lies
    // in a folder held by held() (the data folder, by the path it was held
    // by or its canonical one), it is reached from there entry by entry and
    // no entry on the way is followed when it is a link: not open then,
    // errno ELOOP; it throws as held() does when that folder's path names
    // another folder now. A folder elsewhere is the user's choice and is opened by
    // its path, refused too when it is itself a link. Not open (errno set)
    // when it cannot be made or opened.
    static HeldFolder forWriting(const QString& path);
    // The folder `path`, to open a file in it: reached from a folder held
    // by held() as forWriting() reaches it (errno ELOOP for a link on the
    // way), but never made; a folder
    // elsewhere is opened as open() opens it (the folder the user's path
    // leads to). Not open (errno set) when it is missing or cannot be
    // opened.
    static HeldFolder forOpening(const QString& path);

    // Every name the program makes, writes, copies, renames or removes in
    // the data folder and in its restauracao.tmp, backup, PDF, Impressos and
    // Fisco folders (the folders included), as a path below the data folder.
    // Names of the shop's own files that depend on what the user keeps (the
    // layouts, the backup's copies, the tax files' periods) are given by
    // examples; numbered names as patterns: <pid> for the process's id, <n>
    // for a count from 0 the process keeps, <time> for the moment as
    // yyyyMMdd-HHmmss.
    static const QStringList& names();

    bool isOpen() const { return fd_ != nullptr; }
    // The canonical path, without a trailing separator.
    QString path() const { return path_; }
    QString filePath(const QString& name) const;
    int descriptor() const;

    // What the entry `name` itself is.
    Kind kind(const QString& name) const;
    // The entry `name` itself, looked at without following it: what it is,
    // how many names its file has, and which file it is.
    struct Entry {
        Kind kind = Kind::Nothing;
        quint64 names = 0;
        quint64 device = 0;
        quint64 inode = 0;
        // A plain file, not a link, of this one name.
        bool isSoleFile() const { return kind == Kind::File && names == 1; }
    };
    Entry entry(const QString& name) const;

    // The rule for every file the program writes in place or hands to the
    // engine: a plain file, not a link, of one name. Opens the entry `name`
    // with `flags` (O_RDONLY, O_RDWR; O_CREAT makes it new when missing,
    // never through a link; with O_EXCL too, only new, else EEXIST) and
    // returns its descriptor, or -1 with errno
    // ELOOP for a link, EINVAL for anything but a plain file, EMLINK for a
    // file with a second name (which may be another user's file).
    int openSole(const QString& name, int flags) const;
    // openSole() for a file of the program's own that others only find by
    // its name (the lock file): a link or a second name at `name` is removed
    // as it is (never written through) and the file made new in its place.
    int openSoleOrAnew(const QString& name, int flags) const;
    // True when the file open at `fd` is still the entry `name` of this
    // folder and has no other name; errno EMLINK when not.
    bool isAt(int fd, const QString& name) const;
    bool isFile(const QString& name) const { return kind(name) == Kind::File; }

    // The subfolder `name`; not open when it is missing, not a folder or a
    // link.
    HeldFolder folder(const QString& name) const;
    // A new, empty subfolder `name` of our own: whatever held the name is
    // removed first as it is (a link as a link). Not open when it cannot.
    HeldFolder makeFolder(const QString& name) const;

    // The names of the plain files, in no given order; links, folders and
    // other entries are left out.
    QStringList files() const;
    // The plain file whose name equals `name` letters of any case,
    // preferring the exact spelling; `name` itself when there is none.
    QString fileNoCase(const QString& name) const;

    // Removes the entry `name` as it is: a link as a link, a folder with
    // everything in it. True when nothing is left (also when nothing was).
    bool remove(const QString& name) const;
    // Creates `name` as a new, empty file and opens `file` on it for
    // writing; an old file or link of that name is removed first. False
    // (errno set) when it cannot.
    bool openNew(QFile& file, const QString& name) const;
    // Opens the plain file `name` for reading; false for a link.
    bool openRead(QFile& file, const QString& name) const;
    // Renames the entry `name` to `toName` in `to` (this folder or another
    // held one), in one step, replacing an entry there (a link as a link).
    bool rename(const QString& name, const HeldFolder& to, const QString& toName) const;
    // Exchanges the entries `name` of this folder and `toName` of `to` in
    // one step (both must exist): each then has the other's file. False
    // (errno set) when it cannot; errno EINVAL, ENOSYS or EOPNOTSUPP when
    // the file system cannot exchange at all (see cannotExchange()).
    bool exchange(const QString& name, const HeldFolder& to, const QString& toName) const;
    // True for an error of exchange() that says the file system has no
    // exchange in one step.
    static bool cannotExchange(int error);
    // Gives the plain file `name` a second name `toName` in `to`; never
    // follows a link.
    bool link(const QString& name, const HeldFolder& to, const QString& toName) const;
    // Copies the plain file `name` whole into `to` as the new file
    // `toName` (an old file or link of that name removed first), synced.
    // False (errno set) when any step fails; nothing partial is left. A
    // file that has another name besides `name` (a hard link) is not
    // copied: errno EMLINK.
    bool copyFile(const QString& name, const HeldFolder& to, const QString& toName) const;
    // Writes `name` anew with `bytes`: a new file beside it, synced, renamed
    // over it. Throws Error (75, 70 without the right to write) and
    // leaves the old file when it fails.
    void writeWhole(const QString& name, const QByteArray& bytes) const;
    // Reads the plain file `name` whole; throws Error 53 when there
    // is no plain file of that name, 75 when it cannot be read.
    QByteArray readWhole(const QString& name) const;
    // True when both hold the same folder (open both).
    bool isSameFolder(const HeldFolder& other) const;
    // Syncs the folder's entries to the disk.
    bool sync() const;

private:
    static HeldFolder reach(const QString& path, bool writing);

    std::shared_ptr<const int> fd_;
    QString path_;
};

} // namespace core
