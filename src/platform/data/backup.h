#pragma once

#include <QString>
#include <functional>

namespace data {

// Copies the database file at `path` into `destination` with the engine's
// online backup: a consistent copy of the committed data, even while other
// handles of this process use the file, never a byte copy of a file being
// written. The copy is written beside `destination` and renamed over it
// only once it is complete, so an interrupted copy never leaves a partial
// file under that name. `progress`, when given, is called between chunks
// of pages; a chunk that finds the file changed since the one before starts
// the copy again. A file held by a writer is waited for up to the lock
// patience (lockPatience()), then the copy fails with a lock error.
void backupDatabase(const QString& path, const QString& destination,
                    const std::function<void()>& progress = {});

// True when `path` is a database file made by this layer that passes the
// engine's consistency check. Reads the whole file; changes nothing.
bool isSoundDatabase(const QString& path);

// Puts the database file `replacement` in place of the database at `path`
// in one rename, while this process holds `path` alone (a Database opened
// with OpenMode::Exclusive; 3045 otherwise). `replacement` must be on the
// same file system. It is refused, and both files are left as they are,
// when it is not one of our databases (3343) or is damaged (3224), while a
// row reader of this process is still running (3045) and inside a
// transaction (3219). The Database handles of this process go on with the
// new file; its recordsets opened before are closed with the old one (a
// later use fails with 3420: what they read names other records in the
// new file).
void replaceDatabase(const QString& path, const QString& replacement);

} // namespace data
