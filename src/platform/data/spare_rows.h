#pragma once

// Internal to the database layer: rows of read-only results kept, once
// their result is gone, for the next result to read into, so that short
// results read one after another allocate next to nothing.

#include "platform/data/cursor.h"

namespace data::detail {

// The kinds of a result's columns: rows are kept apart by it, so that a
// result finds its values holding what it will write over them.
using RowShape = std::vector<std::optional<FieldType>>;

// Moves out the spare rows this thread keeps for results of `shape`, in a
// vector that may have room for more (an empty one when it keeps none: the
// rows of other shapes stay for their own results, which mostly come again
// while an earlier result of theirs still holds its rows). The rows hold
// whatever they held: each value is to be written over or dropped.
std::vector<Row> takeSpareRows(const RowShape& shape);

// Gives the rows of `rows` from `first` on, rows of a result of `shape`, to
// this thread's spare rows and cuts `rows` to its first `first` rows. What
// is kept is bounded: a result's in-memory rows per shape, a few shapes, a
// few megabytes in all, and no large text (it is dropped from its row);
// rows beyond the bounds are destroyed. Never throws.
void giveSpareRows(std::vector<Row>& rows, size_t first, const RowShape& shape) noexcept;

} // namespace data::detail
