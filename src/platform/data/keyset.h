#pragma once

// Internal to the database layer: keyset paging. The rows that lie beyond
// a key in an order are picked by conditions on the order's columns, which
// an index answers, never by an offset into the result.

#include "platform/data/value.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace data::detail {

// A column of an order: as a statement names it, and its direction.
struct KeyColumn {
    QString expression;   // a quoted column, or one as a statement writes it ("CatVenda.Documento")
    bool descending = false;
};

// Conditions that set the columns [from, to) of `order` equal to `key`'s
// values there (a Null as IS NULL), each value bound into `params`.
void keyEquals(const std::vector<KeyColumn>& order, const Values& key, int from, int to, QStringList& conditions,
               Values& params);

// One part of the rows beyond a key: those equal to it on the columns
// before `level` (from the first one asked for on) and beyond it on column
// `level`.
struct BeyondPart {
    int level = 0;
    QString where;   // the conditions, joined by AND
    Values params;
};

// The rows that lie beyond `key` going forward (or backward) in `order`,
// in the order the rows come: the parts of level `last`, then of each
// level before it down to `first`. A level gives one part, or two where
// its Nulls lie beyond the key (SQLite sorts Nulls first on an ascending
// column, last on a descending one), or none for a Null key past which
// only Nulls lie. The equalities of a part start at column `equalFrom`:
// those before it are the caller's.
std::vector<BeyondPart> rowsBeyond(const std::vector<KeyColumn>& order, const Values& key, int last, int first,
                                   bool forward, int equalFrom = 0);

} // namespace data::detail
