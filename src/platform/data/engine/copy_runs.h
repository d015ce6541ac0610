#pragma once

// Internal to the database layer: how a copied result's copy is made, a run
// of its leading table's row ids at a time, and the copy for a first page
// that holds only the documents whose rows can come first.

#include "platform/data/engine/statement_shape.h"
#include "platform/data/value.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

struct sqlite3;

namespace data::detail {

class Connection;
class RunRows;
class Stmt;

// Leaves the database `name` of a copy attached to `db` (it could not be
// detached inside a transaction that had read it), for the next copy to
// detach once no transaction is open (detachLeftAttached).
void leaveAttached(sqlite3* db, const QByteArray& name);
void detachLeftAttached(sqlite3* db);

// Runs `copyRun(from, to)` (which copies the run of row ids after `from` up
// to `to` and answers the rows it copied) over the row ids after `from` up
// to `last`, a run at a time, each one short statement aiming at a few
// milliseconds and a few thousand rows, the first `firstWidth` row ids wide
// and none wider than `widest`; `between(done, copied)` runs after each
// run, with the last row id read and the rows copied so far. Answers the
// rows copied.
// A wide run after one that copied few rows (the statement's condition
// left out the rows it read) ends where the rows `probe()` gives (when it
// gives any) reach those a run aims at: a run entering the rows the
// statement picks (the sales of a year) holds the file briefly.
qint64 copyRowidRuns(qint64 from, qint64 last, qint64 firstWidth, qint64 widest,
                     const std::function<qint64(qint64, qint64)>& copyRun,
                     const std::function<void(qint64, qint64)>& between, Connection& conn,
                     const std::function<const RunRows*()>& probe = {});

// Runs `insert` (which copies a run of row ids) with the statement's
// parameters `params`, the run after `from` up to `to`, then `extra`; the
// rows it copied.
qint64 insertRun(Connection& conn, const QByteArray& insert, const Values& params, qint64 from, qint64 to,
                 const Values& extra = {});

// Runs `work` as one read of the file (its statements see the file as it
// stands at one moment): in a transaction of its own, ended before this
// returns, unless the caller's transaction is open.
void inOneRead(Connection& conn, const std::function<void()>& work);

// The rows a statement picks of a run of its leading table's row ids, read
// by that row id alone: "FROM <its tables> WHERE (<its condition>) AND
// <row id> > ? AND <row id> <= ?", with the statement's parameters of its
// FROM and WHERE.
class RunRows {
public:
    // Nothing when those parameters cannot be told apart from its others
    // (one in its order's keys).
    static std::optional<RunRows> plan(Connection& conn, const StatementShape& shape, const QString& leadRowid,
                                       const Values& params);
    // "SELECT <what> FROM ...".
    QString select(const QString& what) const { return QStringLiteral("SELECT ") + what + tail_; }
    // Binds the parameters, then the run, from the first; the next index.
    int bind(Stmt& st, qint64 from, qint64 to) const;
    // The leading row id of the run's row `rows` on (its rows in the order
    // of that row id), or `to` when it holds fewer: where a run ends that
    // copies about that many rows, with the whole of its last document.
    qint64 endAfter(Connection& conn, qint64 from, qint64 to, qint64 rows) const;
    const QString& leadRowid() const { return leadRowid_; }

private:
    RunRows() = default;
    QString leadRowid_;
    QString tail_;
    Values params_;
};

// The copy made for a first page of `pageRows` rows of a statement whose
// documents' rows lie apart in its order (a sale's lines sorted by
// product): a run copies only the documents (rows of the leading table with
// the rows joined to them: a sale with its lines) that hold a row whose
// first key lies within the `pageRows`-th first key copied so far (a bound
// that only tightens as runs are copied), each whole, picked and copied at
// one moment. Every row that can be on the page is then copied, with the
// whole of its document. The documents copied are named in a table of the
// temporary database, so that the rest of the result is copied later
// without them.
class PageDocuments {
public:
    // `rows` are the statement's rows of a run, `params` its parameters,
    // `copy` the copy's table, quoted, in the database `schema` (its first
    // key the column k0). Nothing when the statement has no order.
    static std::optional<PageDocuments> plan(const StatementShape& shape, const RunRows& rows, const Values& params,
                                             int pageRows, const QString& schema, const QString& copy);

    // Creates the table of documents and the index that finds the bound.
    void begin(Connection& conn) const;
    // Copies, by `insert` (the statement that copies a run of row ids, the
    // statement's parameters first), the documents of the run after `from`
    // up to `to` that hold a row within the bound; the rows copied.
    qint64 copyRun(Connection& conn, const QByteArray& insert, qint64 from, qint64 to);
    // Whether a run copies all its documents (no bound is found yet).
    bool copiesAll() const { return !bound_; }
    // Drops the index; true when the bound was found (the copy may leave
    // rows out), when the table of documents is kept for the rest.
    bool end(Connection& conn) const;
    // The statement that copies the rows of a run of row ids that the
    // first page's copy left out, from `insert`.
    QByteArray restInsert(const QByteArray& insert) const;
    // Drops the table of documents. Never throws.
    void drop(Connection& conn) const noexcept;
    // The table of the documents copied, in the temporary database.
    QString documents() const { return named(QStringLiteral("docs")); }

private:
    PageDocuments() = default;
    // "<copy's name>$<what>", quoted.
    QString named(const QString& what) const { return QStringLiteral("\"%1$%2\"").arg(copy_.mid(1, copy_.size() - 2), what); }

    std::optional<RunRows> rows_;
    Values params_;               // the statement's parameters
    QString schema_;
    QString copy_;
    int pageRows_ = 0;
    bool descending_ = false;     // the first key's direction
    QByteArray pickAll_;          // names the run's documents
    QByteArray pickWithin_;       // the same, only those with a row within the bound
    std::optional<Value> bound_;
    qint64 copied_ = 0;
};

} // namespace data::detail
