#pragma once

// How a statement that groups or sums the rows of one large table (or of a
// join led by one) is read a slice at a time: each slice of the leading
// table's row ids grouped by the statement's own grouping into partial
// groups, which one statement then merges into the statement's result.
// Used by the staged results alone.

#include "platform/data/connection.h"

#include <optional>

namespace data::detail {

class StatementReading;

// The table (unquoted) whose row ids the slices of the statement read run
// over: the first table of its only FROM clause, whose row is in every row
// of its result (no RIGHT or FULL join). Nothing when it is not a
// statement whose aggregates all merge from partial results (count, sum,
// total, min, max and avg, none of them DISTINCT).
std::optional<QString> groupedDriver(const StatementReading& reading);

struct GroupedPlan {
    // Groups the rows whose leading table's row id lies after ?(params + 1),
    // up to ?(params + 2), into the partial groups' table: the statement's
    // own parameters first. Of a table whose rows share documents, those
    // whose document field lies after ?1, up to ?2.
    QString slice;
    // Of a table whose rows share documents: the same of the rows whose
    // document field is at most ?1, and of those with none whose row id
    // lies after ?1, up to ?2.
    QString firstSlice;
    QString nullSlice;
    // The statement's result read from the partial groups, in its order
    // (its ORDER BY, the groups' keys after it; or the keys): its columns,
    // their names and declared types, and its parameters as the statement's.
    QString merged;
};

// Makes `partials` (quoted), a temporary table to hold the partial groups
// of the statement read, and gives the statements that fill it and read
// it. Nothing (and no table) when the statement cannot be read that way:
// a slice would not read its leading table's rows by their row ids and
// each other table's by an index, a column is not one of its keys nor an
// aggregate of its rows, or the merged statement would not give its
// columns.
// With `documentKey` (a field of the leading table that an index orders,
// which a document's rows share) the slices run over its values, a
// document's rows all in one slice, and the statement's own parameters
// are ?`firstParam` and those after it.
std::optional<GroupedPlan> groupedPlan(Connection& conn, const StatementReading& reading, const QString& partials,
                                       const QString& documentKey = {}, int firstParam = 1);

} // namespace data::detail
