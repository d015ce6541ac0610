#pragma once

// Internal to the database layer: read-only SQL results read in slices.

#include "platform/data/cursor.h"

namespace data::detail {

// A cursor that reads the rows of `sql` a slice at a time, each slice a
// statement of its own that ends (and so releases its read lock) within a
// short bounded time, continuing after the last row read on the
// statement's order key made unique by the tables' row ids. It keeps only
// the slice it is in, reads back the same way when moving back, and shows
// each row as it was stored when its slice was read. Nothing when the
// statement cannot be continued that way cheaply (no order an index gives,
// grouping, aggregates, DISTINCT, compound statements, LIMIT): such a
// statement runs whole.
std::unique_ptr<Cursor> makeSlicedCursor(const std::shared_ptr<Connection>& conn, const QString& sql,
                                         const Values& params);

} // namespace data::detail
