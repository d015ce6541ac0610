#pragma once

// Paging for a walk that reads a large table in pages of statements it
// writes itself: the conditions that continue a page past the key of the
// last row read (keyset paging, never an offset), and the time the layer
// gives one statement of such a read.

#include <QString>
#include <chrono>

namespace data {

// The rows of an order on `column`, then the row id `rowid` (both
// ascending; `column` never Null) that lie after the row whose key the
// parameters `valueParam` and `rowidParam` give: numbered ("?1"), or "?"
// with the values bound as they are written (the value, the value again,
// the row id). Written so that an index on `column` bounds the read from
// below.
QString rowsAfterKey(const QString& column, const QString& rowid, const QString& valueParam,
                     const QString& rowidParam);
// The rows of that order up to and including the row of that key, bounded
// from above so.
QString rowsThroughKey(const QString& column, const QString& rowid, const QString& valueParam,
                       const QString& rowidParam);

// The longest the layer keeps one statement of a read in slices (and the
// file's read lock) before it gives the rows it has: a walk that reads in
// steps of its own sizes them by it.
std::chrono::microseconds sliceReadTime();

namespace detail {
// The time sliceReadTime() answers. Tests set it to zero.
extern std::chrono::microseconds slicedReadTime;
} // namespace detail

} // namespace data
