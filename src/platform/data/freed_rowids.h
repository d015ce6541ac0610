#pragma once

// Internal to the database layer: telling a record from another one that
// was given its row id.
//
// SQLite gives a new row the highest row id plus one, so once the record
// holding the highest row id is deleted, the next record added takes that
// row id. On a table with a primary key the key read tells the two apart.
// On a table without one, a trigger stored in the file (so that it fires
// for every workstation's deletes, SQL or recordset alike) logs each delete
// that takes away the table's last record, with the highest row id left
// after it: its "floor". A row id can only be given again once every row
// from it upwards has gone, and the delete that got there removed the last
// record and left a floor below it. So a record read at some moment is
// still the one at its row id later exactly when no entry logged in between
// has a floor below that row id: no comparison of fields, so a record
// another workstation only changed stays the same record (a write conflict,
// not a deleted record).
//
// SQL can also put a record under a row id of its choosing: an INSERT that
// names one, an UPDATE that assigns one, a REPLACE that deletes the record
// in its way (the layer itself does none of these). Two more triggers log
// them: an insert below the highest row id (a chosen one, or SQLite's own
// pick once the largest row id is taken) logs its row id minus one as a
// floor, and an update that changes a row id logs the lower of the two
// minus one; a REPLACE fires the delete trigger, as every connection of the
// layer turns recursive triggers on. With these the rule above holds for
// any statement: the last of the rows at or above a row id goes with a
// logged delete or move, and a record put below the highest is logged
// itself. Such an entry is coarse: the readers take every record above its
// floor that they read before it for gone (3167 on their next change),
// never another record for theirs. The rule fails only for a writer that
// is not this layer: REPLACE from a connection without recursive triggers
// over the record holding the highest row id, or the triggers dropped.
//
// Readers remember, with every row they read and in the same statement, the
// log's last entry (the row's "mark"); checking a row is one range read of
// the entries after its mark. Entries are numbered one after the other, so
// a rollback gives the numbers of the entries it took back again: marks
// read before it are lowered to the last entry it left
// (Connection::markCeiling). An insert looks for a higher row id, and so
// does a delete; an update that assigns no row id runs no trigger at all.
// Only a delete of the last record, and a record put under a chosen row id,
// write an entry. The log keeps its latest kFreedKept entries: a reader
// whose mark is older than those cannot tell, and takes its rows for gone.

#include <QString>
#include <limits>

namespace data::detail {

class Connection;

// The log's own table, hidden from the catalogue like every name that
// begins with '$'.
inline constexpr char kFreedLog[] = "$freed";
inline constexpr int kFreedKept = 10000;
// A floor when nothing was logged for the table since the mark.
inline constexpr qint64 kNoFloor = std::numeric_limits<qint64>::max();

// The name of the trigger that logs `table`'s deletes.
QString freedTriggerName(const QString& table);

// SQL for the log's last entry, to read as one more column of a row.
QString freedMarkColumn();

// SQL for the lowest floor logged for `table` after the mark bound to its
// one "?": row ids above it may hold other records now. kNoFloor when there
// is none, -1 when entries after the mark were dropped.
QString freedFloorSince(const QString& table);

// Logs the deletes of `table`, and the records put under a chosen row id,
// from now on, in the caller's transaction; makes only the triggers that
// are missing.
void trackFreedRowids(Connection& c, const QString& table);

// Brings the tables of a file made before the log existed (those without a
// primary key and without the trigger), or before some of its triggers
// existed, under it. Done when the file is opened, and when another file
// is put in its place; a file that cannot be written now (another
// workstation writing, read-only) is left as it is, without the log, to
// be brought under the log at a later opening.
void trackKeylessTables(Connection& c);

} // namespace data::detail
