// The road a read-only statement takes when it is opened: read at once, in
// slices, or whole (its first rows first).

#include "platform/data/cursor.h"
#include "platform/data/engine/result_cursor.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/error.h"
#include "platform/data/engine/sliced_plan.h"
#include "platform/data/engine/statement_shape.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>

namespace data::detail {

namespace {

// What the text of a plain SELECT of one table, nothing sorted, sets
// equal to values: its table and those columns (case-folded).
struct KeyedRead {
    QString table;
    QStringList equalColumns;
};

// The columns a condition "column = value" (a "?" or a constant) sets, by
// AND at the top of the WHERE of the statement read; nothing when it is
// not a plain SELECT of one table without ORDER BY, or sets none.
std::optional<KeyedRead> keyedReadOf(const StatementReading& reading)
{
    const auto& shape = reading.shape();
    if (!shape || shape->orderColumns != 0 || shape->tables.size() != 1)
        return std::nullopt;
    const auto& one = reading.oneTable();
    const auto& joined = reading.joined();
    if (!one || !joined || joined->refs.size() != 1 || joined->words.contains(QLatin1String("indexed")))
        return std::nullopt;
    static const QRegularExpression equality(
        QStringLiteral(R"(^\s*(?:("[^"]+"|\[[^\]]+\]|\w+)\s*\.\s*)?("[^"]+"|\[[^\]]+\]|\w+)\s*=\s*)"
                       R"((?:\?\d*|'(?:[^']|'')*'|[-+]?\d+(?:\.\d+)?)\s*$)"),
        QRegularExpression::UseUnicodePropertiesOption);
    const QString name = joined->refs.front().name;
    KeyedRead read{one->table, {}};
    for (const auto& c : joined->conditions) {
        const auto m = equality.match(c.text);
        if (c.from != 0 || !m.hasMatch())
            continue;
        if (!m.captured(1).isEmpty() && bareTableName(m.captured(1)) != name)
            continue;
        read.equalColumns << bareTableName(m.captured(2));
    }
    if (read.equalColumns.isEmpty())
        return std::nullopt;
    return read;
}

// True when the statement read reads one record by its key: a plain
// SELECT of one table, nothing sorted, whose WHERE sets every field of the
// table's primary index equal to a value. Such a read gives one row or
// none; the planner of slices (sliced_plan.h) would find it read through
// an index with no order to continue on, and the copies of staged_result.h
// serve none of it. Its text is looked at once per thread.
bool readsOneRecord(Connection& conn, const StatementReading& reading)
{
    thread_local QHash<QString, std::optional<KeyedRead>> keyed;
    auto it = keyed.constFind(reading.sql());
    if (it == keyed.constEnd()) {
        if (keyed.size() >= 512)
            keyed.clear();
        it = keyed.insert(reading.sql(), keyedReadOf(reading));
    }
    if (!*it)
        return false;
    try {
        const auto info = conn.table((*it)->table);
        if (!info)
            return false;
        for (const IndexDef& ix : info->indexes) {
            if (!ix.primary || ix.fields.empty())
                continue;
            return std::all_of(ix.fields.begin(), ix.fields.end(), [&](const IndexField& f) {
                return (*it)->equalColumns.contains(f.name.toCaseFolded());
            });
        }
    } catch (const Error&) {
    }
    return false;
}

// The road of a read-only statement, as the records API opens one.
std::unique_ptr<Cursor> openQueryCursor(std::shared_ptr<Connection> conn, const QString& sql, const Values& params)
{
    // The statement's text is read once here; every planner takes that
    // reading. A read of one record by its key needs no slicing nor copy:
    // it is read at once, before any plan is looked at.
    const auto reading = readStatement(sql);
    if (readsOneRecord(*conn, *reading))
        return makeResultCursor(std::move(conn), *reading, params, false);
    if (auto sliced = makeSlicedCursor(conn, *reading, params))
        return sliced;
    return makeResultCursor(std::move(conn), *reading, params, true);
}

class SqliteReadEngine final : public ReadEngine {
public:
    std::unique_ptr<Cursor> openQuery(std::shared_ptr<Connection> conn, const QString& sql,
                                      const Values& params) const override
    {
        return openQueryCursor(std::move(conn), sql, params);
    }
    std::unique_ptr<Cursor> openDynaset(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table,
                                        const QString& where, const Values& params,
                                        const QString& orderBy) const override
    {
        return makeDynasetCursor(std::move(conn), std::move(table), where, params, orderBy);
    }
};

const SqliteReadEngine sqliteReadEngine;

} // namespace

} // namespace data::detail

// Named for the linker, which is asked to keep it in every program that
// links the layer (CMakeLists.txt): nothing else refers to the engine.
extern "C" const void* const quelvo_read_engine = &data::detail::sqliteReadEngine;
