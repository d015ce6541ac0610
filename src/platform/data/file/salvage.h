// The rows of a damaged table copied into a new file (salvage.cpp).
#pragma once

#include <QByteArray>
#include <sqlite3.h>

namespace data::detail {

// What the copy of one table kept and what it could not.
struct SalvagedTable {
    qint64 saved = 0;        // rows copied
    qint64 lost = 0;         // rows known to be in the table and not copied
    bool uncounted = false;  // a stretch of the table could not be read, nor its rows counted
};

// Copies every row of `table` that the engine reads from `source` into the
// table of that name in `target`, each under its own row id. Sound stretches
// are read by walks of row id ranges; where a walk fails, the tree of the
// table (its pages read through `enginePath`, from `rootPage` down) gives
// the ranges of the pages under the one that failed, each walked on its
// own, and on a damaged leaf each row id it lists is read by itself. What
// the table held and could not be copied is counted from those leaves and
// from its indexes (the engine reads each index without the table). A
// failure to write the target throws.
SalvagedTable salvageTable(sqlite3* source, sqlite3* target, const QByteArray& table, quint32 rootPage,
                           const QByteArray& enginePath);

} // namespace data::detail
