/*
 * Builds the SQL conditions that split an order on a column and row id at one key, and answers how
 * long one read statement may take.
 */
#include "platform/data/paging.h"

namespace data {

namespace detail {
std::chrono::microseconds slicedReadTime = std::chrono::milliseconds(8);
} // namespace detail

QString rowsAfterKey(const QString& column, const QString& rowid, const QString& valueParam,
                     const QString& rowidParam)
{
    // After key (5, 12), rows (5, 13) and (6, 1) pass; (5, 12) and (4, 99) do not.
    return QStringLiteral("%1 >= %3 AND (%1 > %3 OR %2 > %4)").arg(column, rowid, valueParam, rowidParam);
}

QString rowsThroughKey(const QString& column, const QString& rowid, const QString& valueParam,
                       const QString& rowidParam)
{
    return QStringLiteral("%1 <= %3 AND (%1 < %3 OR %2 <= %4)").arg(column, rowid, valueParam, rowidParam);
}

std::chrono::microseconds sliceReadTime() { return detail::slicedReadTime; }

} // namespace data
