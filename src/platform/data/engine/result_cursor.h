#pragma once

// Internal to the database layer: the cursor over a read-only result read
// whole (its first rows first), and over a dynaset's row ids.

#include "platform/data/cursor.h"

#include <chrono>

namespace data::detail {

class StatementReading;

// A cursor over the rows of the statement read, read-only, as
// result_cursor.cpp reads them: its first rows by the statement with a
// limit, the rest when a move goes past them. With `staged` false the
// statement is known to read no large table whole (a read of one record by
// its key), and no copy of its tables is looked for.
std::unique_ptr<Cursor> makeResultCursor(std::shared_ptr<Connection> conn, const StatementReading& reading,
                                         const Values& params, bool staged);

// A dynaset of `table`'s rows that meet `where`, in `orderBy`'s order: the
// statement lists their row ids, the rows are read by id.
std::unique_ptr<Cursor> makeDynasetCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table,
                                          const QString& where, const Values& params, const QString& orderBy);

// A read-only result read whole after its first rows, in at least this
// long and with no more rows than it keeps in memory, has the first read
// of the same statement take them all from then on (tests set it to zero
// or to hours).
extern std::chrono::microseconds slowWholeRead;

} // namespace data::detail
