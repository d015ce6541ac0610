#pragma once

// Internal to the database layer: read-only SQL results read in slices.

#include "platform/data/cursor.h"
#include "platform/data/paging.h"

#include <QtGlobal>
#include <chrono>

namespace data::detail {

// A cursor that reads the rows of `sql` a slice at a time, each slice a
// statement of its own that ends (and so releases its read lock) within a
// short bounded time, continuing after the last row read on the
// statement's order key made unique by the tables' row ids (but for those
// of tables joined by a unique index to rows the keys before them already
// tell, which tell no rows apart). It keeps only the slice it is in, reads
// back the same way when moving back, and shows each row as it was stored
// when its slice was read. Past a slice that read to the result's end (or
// start) no more is read: there the result ends as it stood when that
// slice was read (refresh reads it again). A slice may sort the ties of
// the order's columns (SQLite sorts one run of equal values at a time),
// never the whole result. Nothing when the statement cannot be continued
// that way cheaply (an order no index gives, grouping, aggregates,
// DISTINCT, compound statements, LIMIT): such a statement is read as
// cursor.cpp's read-only results are, its first rows first.
// A slice that sorts a run of ties too long to sort within
// slicedSortLimit (a million rows ordered by a city, then by a value) is
// stopped, and the result is read from then on over a private copy of its
// columns and keys, copied a run of one table's row ids at a time, each
// run within a few milliseconds and a few thousand rows, and read in the
// order of an index on the copy's keys with no lock on the file; refresh
// copies it again. When
// that run is the result's first (its first rows are being read), only
// its rows (those whose keys that an index gives equal the first row's)
// are copied, in the same short steps, and the first rows given from that
// copy; a walk past the run's end copies the next run alone then, and so
// on, forward or back (while runs are long enough to be worth a copy of
// their own, each reading the whole table; else the whole result at
// once): each run as the file stood when it was copied, so a row that
// another workstation moves from one run to another meanwhile may be
// given twice or not at all. Its last rows and its count come from a copy
// of the whole result, and refresh reads the file again. A join
// that SQLite sorts
// whole (by a column no index gives) and that no copy of its tables'
// documents serves (staged_result.h: a large table joined by a column not
// its document's) is read the same way: its first rows directly, stopped
// and copied when its sort takes longer than slicedSortLimit, and its
// walk past them, its count and its last rows over a copy (unless its
// first rows took a few milliseconds at most: a few thousand rows an index
// picks are sorted again for each slice, at less cost than a copy of every
// row of its first table). Each run of such a copy is a run of row ids of
// the first table the statement names that can lead it (a sale's header
// before its lines), so that a sale comes with all its lines as they stood
// at one moment; the walk reads the rows copied, never the file again by
// their row ids (lines another workstation wrote again under new row ids
// would not be found). A copy of a whole result is indexed only when a
// slice reads past a row of it other than by a walk forward from the last
// row given, which reads a copy in its own database by one sorted
// statement (sorted_copy.h): its first (or last) rows are sorted out of
// it by a statement that reads the copy alone, without the file's lock,
// and a move to its first or last rows after another workstation's commit
// copies it again.
// A join of documents (a sale's header and its lines, joined by their
// document field) keeps each document whole as it stood at one moment: a
// slice never ends inside one (it reads on to its last row, however many
// rows or milliseconds that takes), the next slice starts past it (never
// at more of its lines, written again meanwhile), and a first page read
// from the file ends so too, the walk past it over a copy going on past
// the page's last document. A join whose documents' rows lie apart in its
// order (lines sorted by price) is read over a copy of whole documents as
// soon as its first slice does not hold every row. A document whose keys
// in the order change meanwhile may show twice, or not at all.
// The longest a slice keeps its statement (and the file's read lock), at
// the rows where the time is looked at, is slicedReadTime (paging.h).
// The longest a slice may sort a run of ties (giving no row) before the
// result is read over a copy. Tests set it to zero, or to hours.
extern std::chrono::microseconds slicedSortLimit;
// A result SQLite sorts whole whose first slice stepped its virtual
// machine fewer times than this (a few milliseconds' work, counted rather
// than timed, so that a loaded machine chooses as an idle one does) is
// walked by sorting it again for each slice, which costs less than a copy
// of every row its first table holds (a few thousand rows of a large
// table, picked by an index); else its walk goes over a copy. Tests set
// it to zero.
extern qint64 slicedQuickSortSteps;

class StatementReading;

// A cursor over the statement read, or nothing (see above).
std::unique_ptr<Cursor> makeSlicedCursor(const std::shared_ptr<Connection>& conn, const StatementReading& reading,
                                         const Values& params);

} // namespace data::detail
