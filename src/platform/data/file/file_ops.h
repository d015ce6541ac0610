#pragma once

#include <QString>
#include <QStringList>

namespace data {

// --- Operations on a whole database file (each takes the file alone for its
// whole run) ---
// Both are refused (3219) inside a transaction. Database handles of this
// process go on with the new file; its recordsets opened before are closed
// with the old one (Recordset::isOpen).

// Rewrites the file compactly: copies it into `copyPath`, checks the copy,
// then atomically puts it in place of the original. The original stays
// untouched until that last step.
void compactDatabase(const QString& path, const QString& copyPath = {});
// Like compactDatabase, but when the file is damaged it copies whatever can
// still be read, row by row and under the same row ids, into the new file.
// Answers the indexes and triggers that could not be made again over the
// rows saved (a unique index that they break), by their stored names; empty
// when none.
QStringList repairDatabase(const QString& path, const QString& copyPath = {});
// The compaction copy beside a database: "DRAVIK.MDB" → "DRAVIKBACK.MDB".
QString defaultCopyPath(const QString& path);
// True when `path` is an SQLite file made by this layer.
bool isOurDatabase(const QString& path);

} // namespace data
