#pragma once

#include "platform/data/file/file_check.h"
#include "platform/core/held_folder.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace data {

// Copies the database file at `path` into `destination`: a consistent
// copy of the committed data, even while other handles of this process or
// other workstations use the file, never a byte copy of a file being
// written. The copy is made new as `destination` + ".parcial" in the
// folder of `destination` (opened once, by its path), written, synced (on
// a thread of its own) and checked through the descriptor it was made
// with, every read, write and sync checked, and renamed over
// `destination` only when it has passed the check a restore makes of a
// file (checkDatabaseFile() with `requiredTables`). The file is copied in
// one read transaction, in which no writer can change it; a writer of
// another workstation waits meanwhile (well under half a second for
// 200 MB). `progress`, when given, is called between runs of the copy
// (every 8 MiB and at its end), inside that read transaction: it must not
// write to the file. A copy that fails the check for damage is the file at
// `path` damaged: 3224, with a text that says so and that table
// maintenance repairs it. Any other failure throws 3043 (the lock error
// below aside). Either removes the partial copy and leaves an older file
// under `destination` as it was. A file held by a writer is waited for up
// to the lock patience (lockPatience()), then the copy fails with a lock
// error.
void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress = {},
                    const QStringList& requiredTables = {});

// Makes the copy of backupDatabase(), checked and synced, and leaves it in
// `folder` under `name` + ".parcial", for the caller to rename over `name`:
// a backup of several files puts them in place together once every one is
// whole. The copy is made new there (an entry of that name removed first as
// it is, a link as a link) and is the file written, checked and synced,
// never one reopened by its name; a copy whose name no longer leads to it
// at the end, or that has gained another name, is refused. Fails as
// backupDatabase() does, the partial copy removed.
void stageDatabaseCopy(const QString& path, const core::HeldFolder& folder, const QString& name,
                       const std::function<void()>& progress = {}, const QStringList& requiredTables = {});

// What the name of a copy ends in while it is written and checked, before it
// is renamed into place; a file it replaces is kept under its own name and
// this meanwhile. The backup, the restore and the start's settling of
// their leftovers all go by it.
inline constexpr QLatin1String kPartialSuffix(".parcial");

// The name under which backupDatabase() writes its copy of `destination`
// until the copy is checked.
QString partialCopyPath(const QString& destination);

// Puts the database file `replacement` in place of the database at `path`
// in one rename, while this process holds `path` alone (a Database opened
// with OpenMode::Exclusive; 3045 otherwise). `replacement` must be on the
// same file system. It is refused, and both files are left as they are,
// when it is not one of our databases (3343), is damaged (3224) or fails
// checkDatabaseFile() with `requiredTables`, while a row reader of this
// process is still running (3045) and inside a transaction (3219). The
// Database handles of this process go on with the new file; its recordsets
// opened before are closed with the old one (a later use fails with 3420:
// what they read names other records in the new file). `checked`, when
// given, is called once `replacement` has passed the check and is synced,
// right before the swap; what it throws stops the swap. The file replaced
// is kept under partialCopyPath(replacement) until the new one is in
// place, has opened for writing and answered, and `swapped` (when given)
// has returned: a failure of any step after the swap, or what `swapped`
// throws, puts the previous file back and opens it again before the error
// goes on, so that `path` is as it was. A refusal names `origin` in place
// of `replacement` when given: the file the caller copied `replacement`
// from (the user's backup), since the copy is gone by the time the message
// is read.
void replaceDatabase(const QString& path, const QString& replacement, const QStringList& requiredTables = {},
                     const std::function<void()>& checked = {}, const std::function<void()>& swapped = {},
                     const QString& origin = {});
// The same for the file `name` of `folder`: held by its descriptor as it
// is found (a link, anything but a plain file, or a file with a second name
// is refused), checked, synced and renamed into place as that file, the
// previous file kept in `folder` under `name` + ".parcial" meanwhile.
void replaceDatabase(const QString& path, const core::HeldFolder& folder, const QString& name,
                     const QStringList& requiredTables = {}, const std::function<void()>& checked = {},
                     const std::function<void()>& swapped = {}, const QString& origin = {});

} // namespace data
