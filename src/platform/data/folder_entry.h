// A file of a folder held open by its descriptor, as the engine and the
// copies of this layer reach it.
#pragma once

#include <QByteArray>
#include <QString>

namespace data {

// The entry `name` of the folder held open by the descriptor `folder` (not
// owned, open as long as this is used). A file reached this way is
// created, written, read, checked, synced, renamed and removed inside that
// folder, wherever the folder is and whatever its path names meanwhile:
// a folder of a shared data folder swapped for a link to elsewhere while a
// copy runs is never written through. The entry itself is never followed
// when it is a link.
class FolderEntry {
public:
    FolderEntry(int folder, const QString& name, const QString& shown);

    int folder() const { return folder_; }
    const QString& name() const { return name_; }
    QByteArray encodedName() const;
    // The path the user knows the entry by, for the messages.
    const QString& shown() const { return shown_; }
    // The entry `name` of the same folder.
    FolderEntry sibling(const QString& name, const QString& shown) const;
    // A path that leads to the entry through the folder's descriptor (the
    // system resolves it from the open folder, never from the folder's
    // name), for the engine and for the calls that take a path.
    QString enginePath() const;

private:
    int folder_ = -1;
    QString name_;
    QString shown_;
};

// The folder of the file at `path`, opened by that path (the folder the
// path names now, held from then on), and the file as an entry of it.
class OpenedFolderOf {
public:
    // `followLinks`: the folder's own last entry may be a link (a path the
    // caller chose); otherwise such a folder is not opened.
    OpenedFolderOf(const QString& path, bool followLinks);
    ~OpenedFolderOf();
    OpenedFolderOf(const OpenedFolderOf&) = delete;
    OpenedFolderOf& operator=(const OpenedFolderOf&) = delete;

    bool isOpen() const { return fd_ >= 0; }
    const FolderEntry& entry() const { return entry_; }

private:
    int fd_ = -1;
    FolderEntry entry_;
};

namespace detail {

// True when `path` is an enginePath() of some entry, or a name the engine
// makes beside one (its journal): the engine must take it as it stands,
// never resolve the folder's link to a name.
bool isEntryPath(const char* path);

// Opens the folder of the file at `path`, never through a link at its last
// entry, and sets `name` to the file's name in it: for an enginePath(), a
// descriptor of the folder held. A new descriptor to close, or -1.
int openFolderOf(const QString& path, QByteArray& name);

// `path` as the user knows it: for an enginePath(), the path its folder
// has now and the entry's name.
QString shownPath(const QString& path);

} // namespace detail

} // namespace data
