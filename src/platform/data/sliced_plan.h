#pragma once

// How the layer reads a statement in slices: what SQLite's plans say of
// its order, and the statements a slice is made of. Used by the sliced
// results alone.

#include "platform/data/connection.h"
#include "platform/data/statement_shape.h"
#include "platform/data/value.h"

#include <memory>
#include <optional>

namespace data::detail {

// The statement that reads `shape`'s rows with their keys, in the keys' order.
QString keyedStatement(const StatementShape& shape);
// The statement of `shape` (its columns and keys) with the condition that
// the row id `rowid` lies after one value and up to another (its last two
// parameters).
QString runStatement(const StatementShape& shape, const QString& rowid);
// The row id of a table of `shape` whose runs SQLite reads first, looking
// the other tables up (so a run of them is read in a time of its length),
// the first table the statement names that can; empty when none can.
QString leadingRowid(Connection& conn, const StatementShape& shape);

// How a statement is read in slices: its shape (its row ids placed as the
// plan wants them) and how many of its keys an index gives in order when
// SQLite sorts the rest (0 when it sorts nothing).
struct SlicedPlan {
    StatementShape shape;
    int sortedAfter = 0;
    bool sortsTies = false;
    bool copyWalk = false;   // SQLite sorts the whole: the walk past the first rows goes over a copy
    int paramsBeforeWhere = -1;
};

// How `sql` is read in slices, or nothing when it is read whole: what the
// plans say.
std::optional<SlicedPlan> slicedPlan(const std::shared_ptr<Connection>& conn, const QString& sql,
                                     StatementShape shape, const Values& params);

} // namespace data::detail
