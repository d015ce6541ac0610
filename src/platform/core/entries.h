#pragma once

#include <QString>
#include <functional>

class QFile;

// Entries of folders that other programs may write to (the data folder is
// often a share): each is taken for what it is, and a symbolic link is never
// followed to what it points to.
namespace core {

// True when there is an entry at `path` itself: a file, a folder or a
// symbolic link, even one that points nowhere.
bool entryExists(const QString& path);

// True when `path` itself is a symbolic link, whatever it points to.
bool isLink(const QString& path);

// True when `path` itself is a folder, not a link to one.
bool isRealFolder(const QString& path);

// True when `path` itself is a plain file, not a link to one.
bool isRealFile(const QString& path);

// Removes the entry at `path` without following links: a link goes as a
// link, never what it points to; a file as a file; a folder with everything
// in it, the links inside it going as links. True when nothing is left at
// `path` (also when nothing was there).
bool removeEntry(const QString& path);

// Creates `path` as a new, empty file and opens `file` on it for writing;
// false (errno set) when it cannot. An old file or link of that name is
// removed first; the creation itself never follows a link nor takes a file
// that appeared meanwhile (O_CREAT | O_EXCL | O_NOFOLLOW).
bool openNewFile(QFile& file, const QString& path);

// removeEntry() and openNewFile() for the entry `name` of the open folder
// `folder` (AT_FDCWD: a path), reached through it; `path` is the name
// `file` is given.
bool removeEntryAt(int folder, const char* name);
bool openNewFileAt(int folder, const char* name, QFile& file, const QString& path);

// Calls `visit` with the name of every entry of the open folder `folder`
// (which stays open) but "." and ".."; false when it cannot be listed.
bool forEachEntry(int folder, const std::function<void(const char*)>& visit);

// Removes everything inside the open folder `folder` (which stays open),
// through the descriptor only, so that a folder replaced by a link while
// this runs is never entered; the links inside go as links.
bool removeInside(int folder);

} // namespace core
