/*
 * Walks a table's rows in key order on a private in-memory database, and fills in the columns that
 * live in other tables through the original connection, a slice at a time. Opening settles where
 * each value sits and plans the look-ups, then copies the pages and prepares the sorted statement
 * that every later step moves. While a slice is read, values already known are written straight
 * into its rows and unknown ones are queued; one pass at the end of the slice fetches the queue
 * and fills the waiting rows. The walk only goes forward: once the statement ends it is finalized
 * and not prepared again.
 */
#include "platform/data/engine/sorted_copy.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"

#include <sqlite3.h>
#include <algorithm>

namespace data::detail {

void (*sortedCopyOpened)(sqlite3* db) = nullptr;

bool sameKey(const Value& a, const Value& b)
{
    using K = Value::Kind;
    if (a.kind() == K::Text && b.kind() == K::Text)
        return compareText(a.toString(), b.toString()) == 0;
    // Whole and floating numbers meet as doubles, so 2 and 2.0 are alike; other pairs of kinds are
    // left to Value's own comparison.
    const bool numbers = (a.kind() == K::Int || a.kind() == K::Double) && (b.kind() == K::Int || b.kind() == K::Double);
    return numbers ? a.toDouble() == b.toDouble() : a == b;
}

// `b` is a bare iterator so that it can point at the keys stored behind a row's columns; the
// caller guarantees `count` values on both sides.
bool SortedCopy::alike(const Values& a, Values::const_iterator b, int count)
{
    for (int i = 0; i < count; ++i)
        if (!sameKey(a[size_t(i)], b[i]))
            return false;
    return true;
}

bool SortedCopy::passOver(const Values& key, int within)
{
    // The limit is tested before step(), so no row beyond `within` is consumed. On success
    // lastKeys_ holds the match and the next step gives the row after it; on failure the walk has
    // still moved on.
    for (int i = 0; i < within && step(); ++i) {
        keys(lastKeys_);
        if (alike(lastKeys_, key.cbegin(), layout_.keys))
            return true;
    }
    return false;
}

bool SortedCopy::givenLast(const Values& key) const
{
    // lastKeys_ is empty until a row has been passed or given, so the size checks must come before
    // alike() indexes into both lists.
    return !failed_ && int(lastKeys_.size()) == layout_.keys && int(key.size()) == layout_.keys
           && alike(lastKeys_, key.cbegin(), layout_.keys);
}

std::unique_ptr<SortedCopy> SortedCopy::open(Connection& conn, const CopyLayout& layout,
                                             const std::vector<std::optional<FieldType>>& types)
{
    // The table the look-ups read is written outside any transaction, which
    // could take it back.
    if (!sqlite3_get_autocommit(conn.handle()) || int(types.size()) != layout.select.size())
        return nullptr;
    // From here the destructor cleans up whatever a failed prepare() left half made, the table of
    // keys included.
    std::unique_ptr<SortedCopy> sorted(new SortedCopy(conn, layout, types));
    if (!sorted->prepare())
        return nullptr;
    return sorted;
}

SortedCopy::~SortedCopy()
{
    // The statement goes before its connection, and closing the connection frees the copied pages.
    // The table of keys lives on the shared connection, which therefore has to outlive this
    // object.
    sqlite3_finalize(st_);
    sqlite3_close_v2(db_);
    if (!keysTable_.isEmpty())
        sqlite3_exec(conn_.handle(), ("DROP TABLE IF EXISTS " + keysTable_.toUtf8()).constData(), nullptr, nullptr,
                     nullptr);
}

bool SortedCopy::prepare()
{
    const QString prefix = layout_.alias + QLatin1Char('.');
    QStringList read, lookedUp;
    // Splits the result's columns by source. With c0, a looked-up column and c1, fromCopy_ becomes
    // {0, -1, 1}; with one "j" column and two keys the statement then reads c0, c1, j0, k0, k1, so
    // keysAt_ is 3 and the "j" columns start at 2.
    for (const QString& item : layout_.select) {
        if (item.startsWith(prefix)) {
            fromCopy_.push_back(int(read.size()));
            read << item.section(QLatin1Char(' '), 0, 0);
        } else {
            fromCopy_.push_back(-1);
            lookedUp << item;
        }
    }
    QStringList joins;   // the copy's "j" columns
    {
        Stmt info = conn_.prepare(QStringLiteral("SELECT name FROM pragma_table_info(?, ?)"), Access::Private);
        info.bind(1, Value(layout_.table));
        info.bind(2, Value(layout_.schema));
        while (info.step()) {
            const QString name = info.column(0, std::nullopt).toString();
            if (name.startsWith(QLatin1Char('j')))
                joins << name;
        }
    }
    for (const QString& j : joins)
        read << prefix + j;
    keysAt_ = int(read.size());
    read << layout_.keyColumns;
    // Planned before any page is copied, so a refusal costs no copy of the database.
    if (!lookedUp.isEmpty() && !planLookUps(lookedUp, joins, keysAt_ - int(joins.size())))
        return false;

    // The copy's database, copied page by page into memory the private
    // connection then owns.
    sqlite3_int64 size = 0;
    unsigned char* pages = sqlite3_serialize(conn_.handle(), layout_.schema.toUtf8().constData(), &size, 0);
    if (!pages)
        return false;
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        // Until sqlite3_deserialize() takes the pages over, they have to be freed here.
        sqlite3_free(pages);
        return false;
    }
    // Functions and collations belong to one connection in SQLite, so this one needs its own
    // before the statement is prepared.
    registerTextFunctions(db_);
    if (sortedCopyOpened)
        sortedCopyOpened(db_);
    // With FREEONCLOSE SQLite owns the pages from this call on, even when it fails, so they must
    // not be freed again on the error path.
    if (sqlite3_deserialize(db_, "main", pages, size, size,
                            SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY)
        != SQLITE_OK)
        return false;
    // The sort keeps as much in memory as the shop's connection does.
    sqlite3_exec(db_, "PRAGMA cache_size=-8192", nullptr, nullptr, nullptr);
    const QByteArray sql = (QStringLiteral("SELECT ") + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM main.")
                            + quoteName(layout_.table) + QStringLiteral(" AS ") + layout_.alias
                            + QStringLiteral(" ORDER BY ") + layout_.order)
                               .toUtf8();
    return sqlite3_prepare_v3(db_, sql.constData(), -1, SQLITE_PREPARE_PERSISTENT, &st_, nullptr) == SQLITE_OK;
}

bool SortedCopy::planLookUps(const QStringList& items, const QStringList& joins, int joinsAt)
{
    // The look-ups read the copy's "j" values from a table declared as the
    // copy is, so that they compare as the copy's own do; each table's
    // look-up, by the "j" values its join reads, is kept apart, so that it
    // looks up each of its own rows once at most.
    keysTable_ = quoteName(layout_.schema) + QLatin1Char('.') + quoteName(layout_.table + QStringLiteral("$one"));
    const QString join = QStringLiteral(" LEFT JOIN ");
    qint64 rows = 0;
    int matched = 0;
    for (const QString& on : layout_.lookUps.split(join, Qt::SkipEmptyParts)) {
        // "<schema>.<table> AS <name> ON <conditions>"
        const QString table = on.section(QStringLiteral(" AS "), 0, 0);
        const QString name = on.section(QStringLiteral(" AS "), 1).section(QStringLiteral(" ON "), 0, 0);
        LookUp l;
        QStringList read, set, values;
        for (int i = 0; i < int(fromCopy_.size()); ++i) {
            if (fromCopy_[size_t(i)] >= 0)
                continue;
            // `items` holds only the looked-up columns, so the place is the number of -1 entries
            // before i: with {0, -1, 1, -1}, i = 3 gives items[1].
            const QString& item = items[int(std::count(fromCopy_.begin(), fromCopy_.begin() + i, -1))];
            if (nameKey(item.section(QLatin1Char('.'), 0, 0).remove(QLatin1Char('"')))
                == nameKey(QString(name).remove(QLatin1Char('"')))) {
                l.columns.push_back(i);
                read << item;
            }
        }
        // The space or the end of the text after the name keeps j1 from matching inside j10.
        for (int j = 0; j < int(joins.size()); ++j)
            if (on.contains(layout_.alias + QLatin1Char('.') + joins[j] + QLatin1Char(' '))
                || on.endsWith(layout_.alias + QLatin1Char('.') + joins[j])) {
                l.joinAt.push_back(joinsAt + j);
                set << joins[j];
                values << QStringLiteral("?");
            }
        if (read.isEmpty() || set.isEmpty())
            return false;
        matched += int(read.size());
        l.insert = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                       .arg(keysTable_, set.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")));
        // The table of keys takes the copy's alias so that the join's conditions work unchanged.
        // The left join keeps a row for values that match nothing, and the leading row id tells
        // which values each row answers.
        l.select = QStringLiteral("SELECT %1.rowid, ").arg(layout_.alias) + read.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + keysTable_
                   + QStringLiteral(" AS ") + layout_.alias + join + on + QStringLiteral(" ORDER BY ") + layout_.alias
                   + QStringLiteral(".rowid");
        // Its rows, counted up to one more than may be looked up at all.
        Stmt count = conn_.prepare(QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 LIMIT ?)").arg(table),
                                   Access::Read);
        // With 1000 allowed and 990 counted so far the limit is 11, so a larger table brings the
        // total to 1001 and is refused without being counted to its end.
        count.bind(1, Value(std::max<qint64>(0, layout_.lookUpsAtMost - rows) + 1));
        count.step();
        rows += count.columnInt(0);
        lookUps_.push_back(std::move(l));
    }
    // Each column looked up by one table's look-up, and not so many of
    // them that their statements would cost more than a read of the copy
    // by an index that looks them up in the same statement.
    if (matched != items.size() || rows > layout_.lookUpsAtMost)
        return false;
    for (const QString& sql : {QStringLiteral("DROP TABLE IF EXISTS ") + keysTable_,
                               QStringLiteral("CREATE TABLE %1 (%2)").arg(keysTable_, layout_.columns)})
        if (sqlite3_exec(conn_.handle(), sql.toUtf8().constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
            return false;
    return true;
}

bool SortedCopy::step()
{
    if (!st_)
        return false;
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW)
        return true;
    // Set before the statement is dropped, since later calls return at the top and leave failed_
    // as it is; that is how read() tells an error from the end.
    failed_ = rc != SQLITE_DONE;
    sqlite3_finalize(st_);
    st_ = nullptr;
    return false;
}

void SortedCopy::keys(Values& out) const
{
    out.resize(size_t(layout_.keys));
    for (int k = 0; k < layout_.keys; ++k)
        readColumn(out[size_t(k)], st_, keysAt_ + k, std::nullopt);
}

// Needs st_ to stand on a row. As `out` is reused, a column queued by lookUp() keeps its old
// content until lookUpWaiting() overwrites it.
void SortedCopy::readRow(Values& out, size_t row)
{
    const int columns = int(fromCopy_.size());
    out.resize(size_t(columns + layout_.keys));
    for (int i = 0; i < columns; ++i)
        if (fromCopy_[size_t(i)] >= 0)
            readColumn(out[size_t(i)], st_, fromCopy_[size_t(i)], types_[size_t(i)]);
    for (LookUp& l : lookUps_)
        lookUp(l, out, row);
    for (int k = 0; k < layout_.keys; ++k)
        readColumn(out[size_t(columns + k)], st_, keysAt_ + k, std::nullopt);
}

// Builds an exact byte key: a type byte, then 8 bytes for a number, nothing for a null, or a
// 4-byte length and the bytes. The length keeps "ab", "c" apart from "a", "bc". A whole 1 and a
// floating 1.0 get different keys and are merely looked up separately.
void SortedCopy::lookUpKey(const LookUp& l, QByteArray& key) const
{
    key.resize(0);
    for (int at : l.joinAt) {
        const int type = sqlite3_column_type(st_, at);
        key += char(type);
        switch (type) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_column_int64(st_, at);
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_FLOAT: {
            const double v = sqlite3_column_double(st_, at);
            key.append(reinterpret_cast<const char*>(&v), sizeof v);
            break;
        }
        case SQLITE_NULL:
            break;
        default: {
            const void* bytes = sqlite3_column_blob(st_, at);
            const int n = sqlite3_column_bytes(st_, at);
            key.append(reinterpret_cast<const char*>(&n), sizeof n);
            if (n > 0)
                key.append(static_cast<const char*>(bytes), n);
        }
        }
    }
}

void SortedCopy::startSlice()
{
    // What was looked up holds while nothing is committed to the file, by
    // this process or another, and the file is the same file.
    std::vector<qint64> mark{conn_.dataVersionNow(), qint64(conn_.generation()), qint64(conn_.rollbacks()),
                             qint64(conn_.replacements())};
    if (mark != fileMark_) {
        for (LookUp& l : lookUps_) {
            l.values.clear();
            // `last` points into `values`, so it must go whenever that hash is cleared.
            l.last = nullptr;
        }
        fileMark_ = std::move(mark);
    }
}

// Tries the previous row's values first, then everything found so far, and otherwise queues the
// row. Three rows sharing one unknown key make one entry in `missing` and three in `waiting`.
void SortedCopy::lookUp(LookUp& l, Values& out, size_t row)
{
    lookUpKey(l, key_);
    if (!l.last || key_ != l.lastKey) {
        const auto it = l.values.constFind(key_);
        if (it == l.values.constEnd()) {
            auto at = l.missingAt.constFind(key_);
            if (at == l.missingAt.constEnd()) {
                Values joined;
                for (int j : l.joinAt)
                    joined.push_back(columnValue(st_, j, std::nullopt));
                at = l.missingAt.insert(key_, int(l.missing.size()));
                l.missing.emplace_back(key_, std::move(joined));
            }
            l.waiting.emplace_back(row, *at);
            return;
        }
        l.last = &*it;
        // The swap saves a copy; key_ is rebuilt for the next look-up anyway.
        std::swap(l.lastKey, key_);
    }
    for (size_t i = 0; i < l.columns.size(); ++i)
        out[size_t(l.columns[i])] = i < l.last->size() ? (*l.last)[i] : Value();
}

void SortedCopy::lookUpWaiting(std::vector<Row>& rows)
{
    for (LookUp& l : lookUps_) {
        if (l.missing.empty())
            continue;
        conn_.exec(("DELETE FROM " + keysTable_).toUtf8().constData(), Access::Private);
        qint64 first = 0;   // the row id of the first value written
        // Row ids follow the order of `missing`, so an id less `first` is the index there: if the
        // first is 1, id 3 belongs to missing[2].
        for (const auto& m : l.missing) {
            Stmt insert = conn_.prepare(l.insert, Access::Private);
            insert.bindAll(m.second);
            insert.run();
            if (first == 0)
                first = conn_.lastInsertRowid();
        }
        // Starts with default values, which stay for any entry the select gives no row for.
        std::vector<Values> found(l.missing.size(), Values(l.columns.size()));
        {
            Stmt select = conn_.prepare(l.select, Access::Read);
            while (select.step()) {
                const qint64 at = select.columnInt(0) - first;
                // Result column 0 is the row id, so the looked-up columns start at 1. Should a
                // join match several rows for one entry, the last one read stays.
                if (at >= 0 && at < qint64(found.size()))
                    for (size_t i = 0; i < l.columns.size(); ++i)
                        readColumn(found[size_t(at)][i], select.raw(), int(i) + 1, types_[size_t(l.columns[i])]);
            }
        }
        // The rows take their copies first, because the next loop moves the found values into the
        // cache.
        for (const auto& [row, at] : l.waiting)
            for (size_t i = 0; i < l.columns.size(); ++i)
                rows[row].values[size_t(l.columns[i])] = found[size_t(at)][i];
        for (size_t at = 0; at < found.size(); ++at)
            l.values.insert(l.missing[at].first, std::move(found[at]));
        // Inserting may have rehashed `values` and moved what `last` pointed at.
        l.last = nullptr;
        l.missing.clear();
        l.missingAt.clear();
        l.waiting.clear();
    }
}

} // namespace data::detail
