#pragma once

#include <QString>

class QFile;

// Entries of folders that other programs may write to (the data folder is
// often a share): each is taken for what it is, and a symbolic link is never
// followed to what it points to.
namespace os {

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

} // namespace os
