/*
 * Copies a statement's result by ranges of its leading table's row ids, sizing each range from how
 * long the last one took and how many rows it gave. RunRows holds the FROM and WHERE needed to
 * look into a range, and PageDocuments uses it to pick the ids to copy before insertRun() copies
 * their rows. A page copy goes plan(), begin(), copyRun() for each range, then end(); when that
 * answers true, the table of ids stays for restInsert() until drop().
 */
#include "platform/data/engine/copy_runs.h"

#include "platform/data/connection.h"
#include "platform/data/error.h"

#include <QStringList>
#include <algorithm>
#include <chrono>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace data::detail {

namespace {

// The time a run of a copy aims at (it keeps the file's read lock that
// long), and the rows it aims at, whatever the machine's speed.
constexpr auto kRunAim = std::chrono::microseconds(4000);
constexpr qint64 kRunRows = 4096;

// The databases of copies left attached, by connection.
std::vector<std::pair<sqlite3*, QByteArray>>& leftAttached()
{
    // One list per thread, so a name must be left and detached on the same thread.
    thread_local std::vector<std::pair<sqlite3*, QByteArray>> left;
    return left;
}

} // namespace

void leaveAttached(sqlite3* db, const QByteArray& name)
{
    leftAttached().emplace_back(db, name);
}

// An entry goes only when its DETACH succeeds, so a failed one is tried again at the next call.
// The name enters the SQL as it stands and must come already quoted where it needs quotes.
void detachLeftAttached(sqlite3* db)
{
    if (sqlite3_get_autocommit(db))
        std::erase_if(leftAttached(), [&](const auto& left) {
            return left.first == db
                   && sqlite3_exec(db, ("DETACH " + left.second).constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
        });
}

qint64 copyRowidRuns(qint64 from, qint64 last, qint64 firstWidth, qint64 widest,
                     const std::function<qint64(qint64, qint64)>& copyRun,
                     const std::function<void(qint64, qint64)>& between, Connection& conn,
                     const std::function<const RunRows*()>& probe)
{
    qint64 width = firstWidth;
    qint64 total = 0;
    // Starts at the full aim, so that the first run is never probed.
    qint64 copied = kRunRows;
    while (from < last) {
        // Comparing what is left, not from + width, keeps the sum from overflowing near the
        // largest row id.
        qint64 end = last - from <= width ? last : from + width;
        // Probes only after a run of fewer than 1024 rows, and when this one spans more than 256
        // row ids.
        if (probe && copied < kRunRows / 4 && end - from > kRunRows / 16)
            if (const RunRows* rows = probe())
                end = rows->endAfter(conn, from, end, kRunRows);
        const auto started = std::chrono::steady_clock::now();
        copied = copyRun(from, end);
        total += copied;
        const qint64 took = std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started).count());
        // The next run aims at the time and at the count of rows, whichever
        // it reaches first; each is at most twice the one before.
        const qint64 ran = end - from;
        const qint64 byTime = ran * kRunAim.count() / took;
        // A run that copied nothing gives no density to reckon with, and would divide by zero.
        const qint64 byRows = copied > 0 ? ran * kRunRows / copied : ran * 2;
        // After 1000 row ids in 8000 microseconds with 1024 rows copied, byTime is 500 and byRows
        // 4000, so the next run is 500 wide. The floor of a quarter, here 250, keeps one slow run
        // from collapsing the width.
        width = std::min(widest, std::clamp<qint64>(std::min(byTime, byRows), std::max<qint64>(1, ran / 4), ran * 2));
        from = end;
        between(from, total);
    }
    return total;
}

qint64 insertRun(Connection& conn, const QByteArray& insert, const Values& params, qint64 from, qint64 to,
                 const Values& extra)
{
    Stmt st = conn.prepare(insert, Access::Private);
    int at = 1;
    for (const Value& v : params)
        st.bind(at++, v);
    st.bind(at++, Value(from));
    st.bind(at++, Value(to));
    for (const Value& v : extra)
        st.bind(at++, v);
    st.run();
    // Counts the insert just run, so no other statement that changes rows may come between on this
    // connection.
    return sqlite3_changes64(conn.handle());
}

void inOneRead(Connection& conn, const std::function<void()>& work)
{
    sqlite3* db = conn.handle();
    const bool own = sqlite3_get_autocommit(db) != 0;   // not inside the caller's transaction
    if (own)
        conn.exec("BEGIN", Access::Private);
    try {
        work();
        if (own)
            conn.exec("COMMIT", Access::Private);
    } catch (...) {
        // Some SQLite errors end the transaction by themselves, so ROLLBACK is sent only while one
        // is open. Its own failure is ignored, and the first exception is the one rethrown.
        if (own && !sqlite3_get_autocommit(db))
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

std::optional<RunRows> RunRows::plan(Connection& conn, const StatementShape& shape, const QString& leadRowid,
                                     const Values& params)
{
    // The statement's parameters of its FROM and WHERE (those of its
    // select list come before them); none may lie in its order.
    const QString where = shape.where.isEmpty() ? QString() : QStringLiteral(" WHERE (") + shape.where + QLatin1Char(')');
    auto parameters = [&](const QString& select) {
        return sqlite3_bind_parameter_count(
            conn.prepare(QStringLiteral("SELECT ") + select + QStringLiteral(" FROM ") + shape.from + where, Access::Read)
                .raw());
    };
    const int n = int(params.size());
    int own = 0;
    try {
        // With one parameter in the select list and two in the WHERE, the counts are 2 and 3:
        // params must hold 3, and its last two are kept. Another in the order makes it 4, and
        // there is no plan.
        own = parameters(leadRowid);
        if (parameters(shape.selectList) != n || own > n)
            return std::nullopt;
    } catch (const Error&) {
        return std::nullopt;
    }
    RunRows r;
    r.leadRowid_ = leadRowid;
    r.params_.assign(params.end() - own, params.end());
    r.tail_ = QStringLiteral(" FROM ") + shape.from
              + (where.isEmpty() ? QStringLiteral(" WHERE ") : where + QStringLiteral(" AND ")) + leadRowid
              + QStringLiteral(" > ? AND ") + leadRowid + QStringLiteral(" <= ?");
    return r;
}

int RunRows::bind(Stmt& st, qint64 from, qint64 to) const
{
    int at = 1;
    for (const Value& v : params_)
        st.bind(at++, v);
    st.bind(at++, Value(from));
    st.bind(at++, Value(to));
    return at;
}

qint64 RunRows::endAfter(Connection& conn, qint64 from, qint64 to, qint64 rows) const
{
    Stmt st = conn.prepare(select(leadRowid_) + QStringLiteral(" LIMIT 1 OFFSET ?"), Access::Read);
    // Skipping 4096 rows gives the row id of the 4097th; a run's end is inclusive, so all rows of
    // that document fall within it.
    st.bind(bind(st, from, to), Value(rows));
    return st.step() ? std::clamp(st.columnInt(0), from + 1, to) : to;
}

std::optional<PageDocuments> PageDocuments::plan(const StatementShape& shape, const RunRows& rows, const Values& params,
                                                 int pageRows, const QString& schema, const QString& copy)
{
    if (shape.keys.empty())
        return std::nullopt;
    PageDocuments d;
    d.rows_ = rows;
    d.params_ = params;
    d.schema_ = schema;
    d.copy_ = copy;
    d.pageRows_ = pageRows;
    const auto& key = shape.keys.front();
    d.descending_ = key.descending;
    // The run's documents, each named once.
    const QString pick
        = QStringLiteral("INSERT OR IGNORE INTO temp.") + d.documents() + QLatin1Char(' ') + rows.select(rows.leadRowid());
    // "+" keeps an index of the first key from leading the statement, which
    // would read the whole table for every run (the column's collation
    // stays); Nulls come first going up, last going down.
    const QString first = QStringLiteral("+(") + key.expression + QLatin1Char(')');
    // The bound is inclusive, so rows that tie on the first key are kept for the later keys to
    // order. Going down, a NULL bound means the page reaches the Nulls and every row qualifies,
    // but >= alone would match none; the bound is therefore bound twice.
    const QString within = key.descending ? QStringLiteral(" AND (? IS NULL OR ") + first + QStringLiteral(" >= ?)")
                                          : QStringLiteral(" AND (") + first + QStringLiteral(" <= ? OR ") + first
                                                + QStringLiteral(" IS NULL)");
    d.pickAll_ = pick.toUtf8();
    d.pickWithin_ = (pick + within).toUtf8();
    return d;
}

void PageDocuments::begin(Connection& conn) const
{
    conn.exec(QStringLiteral("CREATE TEMP TABLE %1 (id INTEGER PRIMARY KEY)").arg(documents()).toUtf8().constData(),
              Access::Private);
    conn.exec(QStringLiteral("CREATE INDEX %1.%2 ON %3 (k0)").arg(schema_, named(QStringLiteral("first")), copy_).toUtf8().constData(),
              Access::Private);
}

qint64 PageDocuments::copyRun(Connection& conn, const QByteArray& insert, qint64 from, qint64 to)
{
    // The run's documents are picked and copied at one moment, so that
    // none is picked as it stood before another workstation's save and
    // copied as it stands after it.
    qint64 rows = 0;
    inOneRead(conn, [&] {
        {
            Stmt st = conn.prepare(bound_ ? pickWithin_ : pickAll_, Access::Private);
            int at = rows_->bind(st, from, to);
            if (bound_)
                for (int i = descending_ ? 2 : 1; i > 0; --i)
                    st.bind(at++, *bound_);
            st.run();
        }
        // The table of ids gathers the documents of earlier runs too, so the subquery is limited
        // to this run, and from and to are bound a second time. The insert must end in its WHERE
        // condition for the AND to join it.
        const QByteArray picked = " AND " + rows_->leadRowid().toUtf8() + " IN (SELECT id FROM temp."
                                  + documents().toUtf8() + " WHERE id > ? AND id <= ?)";
        rows = insertRun(conn, insert + picked, params_, from, to, {Value(from), Value(to)});
    });
    copied_ += rows;
    // A run that added nothing cannot move the bound. For a page of 50 rows, OFFSET 49 reads the
    // 50th key.
    if (rows > 0 && copied_ >= pageRows_) {
        Stmt st = conn.prepare(QStringLiteral("SELECT k0 FROM %1.%2 ORDER BY k0%3 LIMIT 1 OFFSET %4")
                                   .arg(schema_, copy_, descending_ ? QStringLiteral(" DESC") : QString())
                                   .arg(pageRows_ - 1),
                               Access::Private);
        if (st.step())
            bound_ = columnValue(st.raw(), 0, std::nullopt);
    }
    return rows;
}

bool PageDocuments::end(Connection& conn) const
{
    conn.exec(QStringLiteral("DROP INDEX IF EXISTS %1.%2").arg(schema_, named(QStringLiteral("first"))).toUtf8().constData(),
              Access::Private);
    // Without a bound each run copied all its documents, so the table has nothing to exclude
    // later.
    if (!bound_)
        drop(conn);
    return bound_.has_value();
}

void PageDocuments::drop(Connection& conn) const noexcept
{
    sqlite3_exec(conn.handle(), QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(documents()).toUtf8().constData(),
                 nullptr, nullptr, nullptr);
}

QByteArray PageDocuments::restInsert(const QByteArray& insert) const
{
    // The ids are an INTEGER PRIMARY KEY and so never NULL; a single NULL would keep NOT IN from
    // ever being true.
    return insert + " AND " + rows_->leadRowid().toUtf8() + " NOT IN temp." + documents().toUtf8();
}

} // namespace data::detail
