// What a damaged file still tells of one of its tables, read from its pages
// (surviving_rows.cpp).
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

namespace data {

// From the file at `path`, whose first page may be damaged or lost: the
// integers of field `column` (from 0) of the rows of the table `table`
// (its name compared without regard to case), found through the table's
// entries in the engine's list of objects where they lie on pages after the
// first (a list of more objects than page 1 holds), and through its tree's
// pages as far as they can be read. A field that holds no integer gives
// none. Empty when no entry or no page of the table can be read. Reads the
// file only, through its folder held open; never fails.
std::vector<qint64> survivingIntegers(const QString& path, const QByteArray& table, int column);

} // namespace data
