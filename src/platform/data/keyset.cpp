/*
 * Turns a key into SQL conditions and their bound values: rowsBeyond() walks the levels from last
 * to first, and keyEquals() supplies each level's equality prefix.
 */
#include "platform/data/keyset.h"

namespace data::detail {

void keyEquals(const std::vector<KeyColumn>& order, const Values& key, int from, int to, QStringList& conditions,
               Values& params)
{
    for (int i = from; i < to; ++i) {
        const Value& v = key[size_t(i)];
        if (v.isNull()) {
            // Binds nothing, as = ? with a Null would match no row; placeholders and params stay
            // in step.
            conditions << order[size_t(i)].expression + QStringLiteral(" IS NULL");
        } else {
            conditions << order[size_t(i)].expression + QStringLiteral(" = ?");
            params.push_back(v);
        }
    }
}

std::vector<BeyondPart> rowsBeyond(const std::vector<KeyColumn>& order, const Values& key, int last, int first,
                                   bool forward, int equalFrom)
{
    std::vector<BeyondPart> parts;
    // With a ascending, b descending, key (5, 7), forward: a = 5 AND b < 7, then a = 5 AND b IS
    // NULL, then a > 5.
    for (int level = last; level >= first; --level) {
        const KeyColumn& column = order[size_t(level)];
        const Value& v = key[size_t(level)];
        const bool largerThisWay = column.descending != forward;
        const bool nullsThisWay = column.descending ? forward : !forward;
        QStringList equal;
        Values equalParams;
        keyEquals(order, key, equalFrom, level, equal, equalParams);
        auto add = [&](const QString& condition, bool bindsValue) {
            BeyondPart part{level, QStringList(equal + QStringList{condition}).join(QStringLiteral(" AND ")),
                            equalParams};
            // Pushed after the equalities' values because its placeholder comes last in the
            // condition.
            if (bindsValue)
                part.params.push_back(v);
            parts.push_back(std::move(part));
        };
        if (v.isNull()) {
            if (!nullsThisWay)
                add(column.expression + QStringLiteral(" IS NOT NULL"), false);
            continue;
        }
        add(column.expression + (largerThisWay ? QStringLiteral(" > ?") : QStringLiteral(" < ?")), true);
        // A comparison never matches Nulls, so they need their own part, after the values they
        // follow.
        if (nullsThisWay)
            add(column.expression + QStringLiteral(" IS NULL"), false);
    }
    return parts;
}

} // namespace data::detail
