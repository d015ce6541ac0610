#include "platform/data/freed_rowids.h"

#include "platform/data/connection.h"
#include "platform/data/error.h"

#include <QSet>
#include <algorithm>
#include <sqlite3.h>

namespace data::detail {

namespace {

QString logName() { return quoteName(QLatin1String(kFreedLog)); }

// `s` as an SQL text literal.
QString literal(const QString& s)
{
    QString q = s;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

// The triggers that log a record put under a row id below the highest, and
// a record moved to another row id.
QString placedTriggerName(const QString& table) { return table + QStringLiteral("$placed"); }
QString movedTriggerName(const QString& table) { return table + QStringLiteral("$moved"); }

} // namespace

QString freedTriggerName(const QString& table) { return table + QStringLiteral("$freed"); }

QString freedMarkColumn() { return QStringLiteral("(SELECT coalesce(max(seq), 0) FROM %1)").arg(logName()); }

QString freedFloorSince(const QString& table)
{
    // The mark is bound once and named m.v inside. Entries are numbered one
    // after the other, so the oldest one kept says whether any after the
    // mark were dropped.
    return QStringLiteral("(SELECT CASE WHEN coalesce((SELECT min(seq) FROM %1), 0) > m.v + 1 THEN -1 "
                          "ELSE coalesce((SELECT min(floor) FROM %1 WHERE seq > m.v AND tbl = %2), %3) END "
                          "FROM (SELECT ? AS v) AS m)")
        .arg(logName(), literal(table), QString::number(kNoFloor));
}

void trackFreedRowids(Connection& c, const QString& table)
{
    c.prepare(QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (seq INTEGER PRIMARY KEY, tbl TEXT NOT NULL, "
                             "floor INTEGER NOT NULL)")
                  .arg(logName()),
              Access::Schema)
        .run();
    const QString t = quoteName(table);
    // Each trigger that is missing, on `event` and when `condition` holds,
    // logs `floor` and drops the entries beyond the kept ones.
    auto logOn = [&](const QString& name, const QString& event, const QString& condition, const QString& floor) {
        c.prepare(QStringLiteral("CREATE TRIGGER IF NOT EXISTS %1 %2 ON %3 WHEN %4 BEGIN "
                                 "INSERT INTO %5 (tbl, floor) VALUES (%6, %7); "
                                 "DELETE FROM %5 WHERE seq <= (SELECT max(seq) FROM %5) - %8; "
                                 "END")
                      .arg(quoteName(name), event, t, condition, logName(), literal(table), floor,
                           QString::number(kFreedKept)),
                  Access::Schema)
            .run();
    };
    logOn(freedTriggerName(table), QStringLiteral("AFTER DELETE"),
          QStringLiteral("NOT EXISTS (SELECT 1 FROM %1 WHERE rowid > OLD.rowid)").arg(t),
          QStringLiteral("coalesce((SELECT max(rowid) FROM %1), 0)").arg(t));
    logOn(placedTriggerName(table), QStringLiteral("AFTER INSERT"),
          QStringLiteral("EXISTS (SELECT 1 FROM %1 WHERE rowid > NEW.rowid)").arg(t), QStringLiteral("NEW.rowid - 1"));
    // Named by every spelling of the row id, so that an update that
    // assigns none of them runs no trigger at all.
    logOn(movedTriggerName(table), QStringLiteral("AFTER UPDATE OF rowid, oid, _rowid_"),
          QStringLiteral("NEW.rowid IS NOT OLD.rowid"), QStringLiteral("min(NEW.rowid, OLD.rowid) - 1"));
}

void trackKeylessTables(Connection& c)
{
    if (sqlite3_db_readonly(c.handle(), "main") == 1)
        return;
    // The patience of an opening is not spent on this: a file busy now is
    // brought under the log another time.
    const int patience = c.busyTimeout();
    c.setBusyTimeout(std::min(patience, 200));
    try {
        QStringList tables;
        QSet<QString> triggers;
        {
            Stmt st = c.prepare(QByteArrayLiteral("SELECT type, name FROM sqlite_master "
                                                  "WHERE type IN ('table', 'trigger') ORDER BY rowid"),
                                Access::Read);
            while (st.step()) {
                const QString name = st.column(1, FieldType::Text).toString();
                if (st.column(0, FieldType::Text).toString() == QLatin1String("trigger"))
                    triggers.insert(name);
                else if (!name.startsWith(QLatin1String("sqlite_")) && !name.startsWith(QLatin1Char('$')))
                    tables << name;
            }
        }
        QStringList keyless;
        for (const QString& t : std::as_const(tables)) {
            const bool logged = triggers.contains(freedTriggerName(t));
            if (logged && triggers.contains(placedTriggerName(t)) && triggers.contains(movedTriggerName(t)))
                continue;
            // A table whose deletes are logged has no key; a file may lack
            // the triggers made after that one.
            if (!logged) {
                // A primary key is the one unique index the layer makes.
                Stmt st = c.prepare(
                    QByteArrayLiteral("SELECT 1 FROM pragma_index_list(?) WHERE \"unique\" AND origin = 'c'"),
                    Access::Read);
                st.bind(1, Value(t));
                if (st.step())
                    continue;
            }
            keyless << t;
        }
        if (!keyless.isEmpty())
            atomically(c, [&] {
                for (const QString& t : std::as_const(keyless))
                    trackFreedRowids(c, t);
            });
    } catch (const Error&) {
        // Left as it is: see above.
    }
    c.setBusyTimeout(patience);
}

// ---------------------------------------------------------------- marks after rollbacks

void Connection::noteMarkCeiling()
{
    // Read past the layer's own checks: the transaction may be lost. When
    // it cannot be read, no mark is trusted.
    qint64 last = 0;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = "SELECT max(seq) FROM " + quoteName(QLatin1String(kFreedLog)).toUtf8();
    if (sqlite3_prepare_v2(db_, sql.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
        last = sqlite3_column_int64(st, 0);
    sqlite3_finalize(st);
    while (!markCeilings_.empty() && markCeilings_.back().second >= last)
        markCeilings_.pop_back();
    markCeilings_.emplace_back(rollbacks_, last);
    constexpr size_t kKept = 1000;
    if (markCeilings_.size() > kKept) {
        const auto end = markCeilings_.begin() + std::ptrdiff_t(markCeilings_.size() - kKept);
        ceilingsForgotten_ = (end - 1)->first;
        markCeilings_.erase(markCeilings_.begin(), end);
    }
}

qint64 Connection::markCeiling(quint64 rollbacksAtRead) const
{
    if (rollbacksAtRead < ceilingsForgotten_)
        return 0;
    // The lowest entry noted after the read is the first one after it.
    const auto after = std::upper_bound(markCeilings_.begin(), markCeilings_.end(), rollbacksAtRead,
                                        [](quint64 r, const auto& c) { return r < c.first; });
    return after == markCeilings_.end() ? kNoFloor : after->second;
}

} // namespace data::detail
