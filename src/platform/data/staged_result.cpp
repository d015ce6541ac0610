#include "platform/data/staged_result.h"

#include "platform/data/error.h"
#include "platform/data/statement_shape.h"

#include <algorithm>
#include <chrono>
#include <optional>
#include <sqlite3.h>

namespace data::detail {

void (*stagingSliceHook)() = nullptr;
std::chrono::microseconds stagingDirectLimit = std::chrono::milliseconds(45);

namespace {

using Clock = std::chrono::steady_clock;

// A table of fewer rows than this is read whole: its statement ends within
// a few milliseconds.
constexpr qint64 kStageFromRows = 20'000;
// The time a slice aims at (each slice keeps the file's read lock that
// long), and the row ids of the first one.
constexpr auto kCopySliceTime = std::chrono::microseconds(4000);
constexpr qint64 kFirstWidth = 2048;

// Copies made by this process so far (each copy's table has a name of its own).
int copiesMade = 0;

// The virtual machine's steps between two looks at the clock of a
// statement run directly (a thousand take some microseconds).
constexpr int kDirectCheckEvery = 1000;
// A table of this many rows or more is not read within the time limit
// (some tens of nanoseconds a row at the very least): a statement over it
// runs over the copy without a try.
constexpr qint64 kDirectBelowRows = 500'000;

// A statement text stopped at the time limit runs over the copy the next
// time, and after each further stop twice as many times, up to this many,
// before it is tried directly again: a run slowed once (the file's pages
// not in memory yet, a busy machine) costs one copy, a statement that is
// always too long costs one stopped run in so many.
constexpr int kMostCopiesBetweenTries = 16;

struct Stops {
    int copies = 0;   // the runs over the copy after the last stop
    int left = 0;     // of them, those still to come
};

// Per statement text (with its file and schema, and whether of the whole
// result or of its first rows) stopped at the time limit.
QHash<QString, Stops>& stoppedStatements()
{
    thread_local QHash<QString, Stops> stopped;
    if (stopped.size() >= 512)
        stopped.clear();
    return stopped;
}

QString stoppedKey(const QString& costKey, bool whole)
{
    return costKey + QChar(0) + (whole ? QLatin1Char('w') : QLatin1Char('f'));
}

// True when the statement is to be run directly first.
bool runDirectFirst(const QString& costKey, bool whole)
{
    auto& stopped = stoppedStatements();
    const auto it = stopped.find(stoppedKey(costKey, whole));
    if (it == stopped.end() || it->left == 0)
        return true;
    --it->left;
    return false;
}

// The table's first row id less one and its last row id; nothing when empty.
std::optional<std::pair<qint64, qint64>> rowidRange(Connection& conn, const QString& table)
{
    // Each end by itself, which SQLite reads from the table's b-tree at once
    // (min and max in one statement would read every row).
    auto end = [&](const char* order) -> std::optional<qint64> {
        Stmt st = conn.prepare(QStringLiteral("SELECT rowid FROM main.%1 ORDER BY rowid %2 LIMIT 1")
                                   .arg(table, QLatin1String(order)),
                               Access::Read);
        if (!st.step())
            return std::nullopt;
        return st.columnInt(0);
    };
    const auto first = end("ASC");
    const auto last = end("DESC");
    if (!first || !last)
        return std::nullopt;
    return std::pair{*first - 1, *last};
}

// True when the outermost loop of the statement's plan reads the whole
// table (not a search through an index that keeps to a few rows). A
// program runs the same few statements again and again: each text's plan
// is looked at once per thread and schema.
bool scansWholeTable(Connection& conn, const QString& sql)
{
    thread_local QHash<QString, bool> seen;
    const QString key = conn.planKey(sql);
    if (auto it = seen.constFind(key); it != seen.constEnd())
        return *it;
    if (seen.size() >= 512)
        seen.clear();
    Stmt plan = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, Access::Read);
    while (plan.step()) {
        const QString detail = plan.column(3, FieldType::Text).toString();
        if (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH ")))
            return *seen.insert(key, detail.startsWith(QLatin1String("SCAN ")));
    }
    return *seen.insert(key, false);
}

// The field a document's rows share: the first of the primary index when
// it has several fields, else the first of the first index when there is
// no primary one. Empty when each row is a document of its own.
QString documentField(const TableInfo& info)
{
    const IndexDef* primary = nullptr;
    for (const IndexDef& ix : info.indexes)
        if (ix.primary)
            primary = &ix;
    if (primary)
        return primary->fields.size() > 1 ? primary->fields.front().name : QString();
    if (!info.indexes.empty() && !info.indexes.front().fields.empty())
        return info.indexes.front().fields.front().name;
    return {};
}

} // namespace

std::unique_ptr<Staging> Staging::make(const std::shared_ptr<Connection>& conn, const QString& sql,
                                       const Values& params)
{
    // Inside a transaction the file stays locked whatever is read.
    if (conn->depth() != 0)
        return nullptr;
    const auto one = oneTableStatement(sql);
    if (!one || one->paramsBefore + one->paramsInWhere != int(params.size()))
        return nullptr;
    std::unique_ptr<Staging> s(new Staging);
    try {
        const auto info = conn->table(one->table);
        if (!info)
            return nullptr;
        if (!scansWholeTable(*conn, sql))
            return nullptr;
        const QString table = quoteName(info->name);
        const auto range = rowidRange(*conn, table);
        if (!range || range->second - range->first < kStageFromRows)
            return nullptr;
        s->rows_ = range->second - range->first;
        {
            Stmt st = conn->prepare(sql, Access::Read);
            if (!sqlite3_stmt_readonly(st.raw()))
                return nullptr;
        }
        const auto shape = statementShape(sql);
        if (shape && shape->orderColumns == 0)
            return nullptr;   // read in the tables' order, or through an index
        if (shape) {
            QStringList terms;
            for (const auto& k : shape->keys)
                terms << k.expression + (k.descending ? QStringLiteral(" DESC") : QString());
            s->firstOrder_ = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
            const auto& lead = shape->keys.front();
            s->leadColumn_ = lead.expression.section(QLatin1Char('.'), -1);
            s->leadDescending_ = lead.descending;
        } else {
            const QString field = documentField(*info);
            if (!field.isEmpty())
                s->documentKey_ = quoteName(field);
        }

        // The copy has every field of the table, as declared there (so its
        // columns read as the table's do); only those the statement names
        // are filled.
        s->conn_ = conn;
        s->copyName_ = QStringLiteral("\"copy$%1\"").arg(++copiesMade);
        QStringList definitions;
        QStringList copied;
        for (const FieldDef& f : info->fields) {
            const QByteArray name = f.name.toUtf8();
            const char* declared = nullptr;
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(conn->handle(), "main", info->name.toUtf8().constData(),
                                              name.constData(), &declared, &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK)
                return nullptr;
            QString definition = quoteName(f.name) + QLatin1Char(' ') + QString::fromUtf8(declared ? declared : "");
            if (collation && qstrcmp(collation, "BINARY") != 0)
                definition += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
            definitions << definition;
            if (one->star || one->words.contains(f.name.toCaseFolded()) || quoteName(f.name) == s->documentKey_)
                copied << quoteName(f.name);
        }
        conn->exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)")
                       .arg(s->copyName_, definitions.join(QStringLiteral(", ")))
                       .toUtf8()
                       .constData(),
                   Access::Private);
        if (!s->documentKey_.isEmpty())
            conn->exec(QStringLiteral("CREATE INDEX temp.\"%1$doc\" ON %2 (%3)")
                           .arg(s->copyName_.mid(1, s->copyName_.size() - 2), s->copyName_, s->documentKey_)
                           .toUtf8()
                           .constData(),
                       Access::Private);

        s->tableRef_ = QStringLiteral("main.") + table;
        const QString& name = one->name;
        QStringList selected{name + QStringLiteral(".rowid")};
        for (const QString& c : copied)
            selected << name + QLatin1Char('.') + c;
        s->insert_ = QStringLiteral("INSERT OR IGNORE INTO temp.%1 (rowid%2%3) SELECT %4 FROM %5 AS %6 WHERE ")
                         .arg(s->copyName_, copied.isEmpty() ? QString() : QStringLiteral(", "),
                              copied.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")), s->tableRef_,
                              name);
        if (!one->where.isEmpty())
            s->insert_ += QLatin1Char('(') + one->where + QStringLiteral(") AND ");
        s->whereParams_.assign(params.begin() + one->paramsBefore, params.end());
        s->statement_ = sql.left(one->nameStart) + QStringLiteral("temp.") + s->copyName_
                        + (one->aliased ? QString() : QStringLiteral(" AS ") + name) + sql.mid(one->nameEnd);
        // A slice: the rows of a run of row ids. A document's rows are
        // copied, all of them, by the one statement that meets the first of
        // them in its run and finds the document not copied yet (rows with
        // no document, by their run alone).
        const QString run = name + QStringLiteral(".rowid > ? AND ") + name + QStringLiteral(".rowid <= ?");
        if (s->documentKey_.isEmpty()) {
            s->slices_.push_back((s->insert_ + run).toUtf8());
            if (s->copiesFirstRows()) {
                s->firstSlice_ = (s->insert_ + run + s->firstOrder_ + QStringLiteral(" LIMIT ?")).toUtf8();
                // Once the copy holds the first rows of the slices so far,
                // a slice copies only the rows that can come before the last
                // of them: its lead column's value at most that one's (Nulls
                // come first going up, last going down).
                const QString lead = name + QLatin1Char('.') + s->leadColumn_;
                const QString within = s->leadDescending_ ? lead + QStringLiteral(" >= ?")
                                                          : QLatin1Char('(') + lead + QStringLiteral(" <= ? OR ") + lead
                                                                + QStringLiteral(" IS NULL)");
                s->firstWithin_ = (s->insert_ + run + QStringLiteral(" AND ") + within + s->firstOrder_
                                   + QStringLiteral(" LIMIT ?"))
                                      .toUtf8();
                s->firstNulls_ = (s->insert_ + run + QStringLiteral(" AND ") + lead + QStringLiteral(" IS NULL")
                                  + s->firstOrder_ + QStringLiteral(" LIMIT ?"))
                                     .toUtf8();
                s->lastFirst_ = QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY %1%3 LIMIT 1 OFFSET ?")
                                    .arg(s->leadColumn_, s->copyName_,
                                         s->leadDescending_ ? QStringLiteral(" DESC") : QString())
                                    .toUtf8();
            }
        } else {
            const QString key = name + QLatin1Char('.') + s->documentKey_;
            s->slices_.push_back((s->insert_ + run + QStringLiteral(" AND ") + key + QStringLiteral(" IS NULL")).toUtf8());
            s->slices_.push_back((s->insert_ + key + QStringLiteral(" IN (SELECT %1 FROM %2 WHERE rowid > ? AND rowid <= ?)"
                                                                     " AND NOT EXISTS (SELECT 1 FROM temp.%3 AS \"copy$\" "
                                                                     "WHERE \"copy$\".%1 = %4)")
                                                          .arg(s->documentKey_, s->tableRef_, s->copyName_, key))
                                     .toUtf8());
        }
        // Every statement prepared once here, so that a fault shows now
        // (the statement is then read whole, which reports it).
        for (const QByteArray& slice : s->slices_)
            conn->prepare(slice, Access::Private);
        for (const QByteArray* sql : {&s->firstSlice_, &s->firstWithin_, &s->firstNulls_, &s->lastFirst_})
            if (!sql->isEmpty())
                conn->prepare(*sql, Access::Private);
        conn->prepare(s->statement_, Access::Read);
        s->costKey_ = conn->planKey(sql);
    } catch (const Error&) {
        return nullptr;
    }
    const bool large = s->rows_ >= kDirectBelowRows;
    s->firstDirect_ = !large && runDirectFirst(s->costKey_, false);
    s->wholeDirect_ = !large && runDirectFirst(s->costKey_, true);
    return s;
}

bool Staging::readWithin(bool whole, const std::function<void()>& read)
{
    struct Limit {
        Clock::time_point until;
        bool reached = false;
    } limit{Clock::now() + stagingDirectLimit};
    sqlite3* db = conn_->handle();
    sqlite3_progress_handler(
        db, kDirectCheckEvery,
        [](void* arg) {
            auto* l = static_cast<Limit*>(arg);
            l->reached = l->reached || Clock::now() >= l->until;
            return l->reached ? 1 : 0;
        },
        &limit);
    struct Off {
        sqlite3* db;
        ~Off() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } off{db};
    const QString key = stoppedKey(costKey_, whole);
    try {
        read();
    } catch (const Error&) {
        if (!limit.reached)
            throw;
        Stops& stops = stoppedStatements()[key];
        stops.copies = std::clamp(stops.copies * 2, 1, kMostCopiesBetweenTries);
        stops.left = stops.copies;
        (whole ? wholeDirect_ : firstDirect_) = false;
        return false;
    }
    stoppedStatements().remove(key);
    return true;
}

Staging::~Staging()
{
    if (conn_ && !copyName_.isEmpty())
        sqlite3_exec(conn_->handle(), QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(copyName_).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
}

void Staging::copy(int first)
{
    conn_->exec(QStringLiteral("DELETE FROM temp.%1").arg(copyName_).toUtf8().constData(), Access::Private);
    const auto range = rowidRange(*conn_, tableRef_.mid(5));
    if (!range)
        return;
    const bool firstOnly = first > 0 && !firstSlice_.isEmpty();
    // The lead column's value of the last of the first rows copied so far,
    // once there are that many.
    std::optional<Value> within;
    qint64 done = range->first;
    qint64 width = kFirstWidth;
    // Rows added after the copy began lie past `last` and are left out.
    const qint64 last = range->second;
    while (done < last) {
        const qint64 end = std::min(last, done + width);
        const auto started = Clock::now();
        auto runSlice = [&](const QByteArray& sql, const Value* bound = nullptr) {
            Stmt st = conn_->prepare(sql, Access::Private);
            int i = 1;
            for (const Value& p : whereParams_)
                st.bind(i++, p);
            st.bind(i++, Value(done));
            st.bind(i++, Value(end));
            if (bound)
                st.bind(i++, *bound);
            if (firstOnly)
                st.bind(i, Value(qint64(first)));
            st.run();
        };
        if (firstOnly) {
            if (!within)
                runSlice(firstSlice_);
            else if (!within->isNull())
                runSlice(firstWithin_, &*within);
            else if (!leadDescending_)
                runSlice(firstNulls_);
            else
                runSlice(firstSlice_);
            Stmt last = conn_->prepare(lastFirst_, Access::Private);
            last.bind(1, Value(qint64(first - 1)));
            if (last.step())
                within = last.column(0, std::nullopt);
        } else {
            for (const QByteArray& sql : slices_)
                runSlice(sql);
        }
        // The next run of row ids as long as this one took its time to.
        const auto took = std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
        width = std::clamp<qint64>(width * kCopySliceTime.count() / took, std::max<qint64>(64, width / 4), width * 2);
        done = end;
        if (done < last && stagingSliceHook)
            stagingSliceHook();
    }
}

} // namespace data::detail
