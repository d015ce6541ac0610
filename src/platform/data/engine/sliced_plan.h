#pragma once

// How the layer reads a statement in slices: what SQLite's plans say of
// its order, and the statements a slice is made of. Used by the sliced
// results alone.

#include "platform/data/connection.h"
#include "platform/data/engine/statement_shape.h"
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

// A name as a statement writes it, unquoted and case-folded.
QString bareTableName(QString name);

// A table the statement joins by LEFT JOIN to its leading table alone, its
// ON condition nothing but equalities that set every column of one of its
// unique indexes to columns of the leading table: one row (or none) for
// each row of the leading table, a record of its own (a sale's customer).
// Its columns are looked up as the copy of a result is read, by the
// leading table's values copied, and the copy is made without it.
struct LookedUp {
    QString table;   // its name, unquoted
    QString name;    // the name the statement refers to it by, case-folded
    struct Equal {
        QString column;       // its column, case-folded
        QString leadColumn;   // the leading table's, case-folded
        bool leadFirst;       // written before its own (which sets the comparison's collation)
    };
    std::vector<Equal> equal;
};
// The tables of `shape` that may be looked up so: none where the
// statement names none, or where it reads a table's columns other than by
// plain columns in its select list.
std::vector<LookedUp> lookedUpTables(Connection& conn, const StatementShape& shape, const QString& leadName);

// How a statement is read in slices: its shape (its row ids placed as the
// plan wants them) and how many of its keys an index gives in order when
// SQLite sorts the rest (0 when it sorts nothing).
struct SlicedPlan {
    StatementShape shape;
    int sortedAfter = 0;
    bool sortsTies = false;
    bool copyWalk = false;   // SQLite sorts the whole: the walk past the first rows goes over a copy
    int paramsBeforeWhere = -1;
    // Of a join, how many of the keys (from the first) are columns or row
    // ids of its leading table (the first it names: a sale's header) or of
    // tables that give one row for each of its rows (the sale's customer):
    // a slice ends only where these change, so that it never ends inside a
    // document (the header with all its lines). 0 when the first key is
    // not such a column (a line's price), or of a statement of one table.
    int documentKeys = 0;
    // A join whose first key is not such a column: its documents' rows lie
    // apart in its order, and only a slice that holds the whole result, or
    // a copy made by runs of its leading table's row ids, shows them whole.
    bool scattered = false;
};

// How the statement read, of a plain sort (its shape()), is read in
// slices, or nothing when it is read whole: what the plans say.
std::optional<SlicedPlan> slicedPlan(const std::shared_ptr<Connection>& conn, const StatementReading& reading,
                                     const Values& params);

} // namespace data::detail
