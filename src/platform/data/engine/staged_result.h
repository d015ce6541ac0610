#pragma once

// Internal to the database layer: a statement over one large table, or
// joining the documents of large tables, run again over private copies of
// those tables' rows, copied in slices.

#include "platform/data/connection.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace data::detail {

struct OneTableStatement;
struct StatementShape;
class StatementReading;

// A copy, in a temporary table of this connection (which takes no lock on
// the shared file), of the rows a statement reads from its one table. The
// rows are copied a slice of row ids at a time, each slice one statement
// that ends within a few milliseconds, so another workstation can write
// between two slices; the statement then sorts, groups or sums the copy
// with no lock on the file at all. A statement whose aggregates merge from
// partial results (see makeGrouped) keeps in the copy, in place of the
// rows of a slice, their groups.
//
// What a result read over the copy holds when another workstation writes
// while the copy is made:
// - each row as the file stood when its slice was copied, and rows added
//   after the copy began (row ids past the last one then) are left out;
// - the rows of one document (those that share the first field of the
//   table's first index, or of its primary index when that has several
//   fields: a sale's lines share its number) are copied together by one
//   statement, so a document is counted whole as it stood at one moment,
//   never partly before and partly after a change;
// - documents copied at different moments: a sum over many documents is
//   not the file at one moment.
//
// A statement that joins tables (or reads one several times) is copied a
// table at a time when each large table it reads stands in its joins only
// by its document field (the first field of its primary index, else of its
// first index: a sale's number in the sale's header and in its lines),
// required equal to another table's document field (ON "a.key = b.key" at
// the top of the condition or beside others by AND, USING it, or, for a
// table joined by a comma with no ON of its own, that equality in the
// WHERE), or stands alone in its FROM. A small table joined by another column (a
// store, an employee) is copied whole by one statement. A large table
// joined by anything else (a customer by the sale's customer code, a
// product by the line's product code), a join in parentheses,
// a view, or document fields that compare differently, leave the statement
// as it is. Each slice is one read transaction that copies, from every
// document table, the rows of a run of document numbers; rows with no
// number follow by runs of row ids. Of each table only the fields the
// statement names are copied (every one of a table a select list takes
// whole, "*" or "<name>.*" naming it; not of a common table expression's).
// When one document table's rows are in every row of the result (the
// first table of the only FROM reading documents, or one joined by LEFT
// that the WHERE requires not Null), or in every row of each FROM reading
// documents (a share of a total a subquery sums: that table named once in
// each, its conditions alone written alike in each and bound to equal
// values), only its rows that meet the WHERE's conditions on it alone are
// copied, and of the tables joined to it by their keys only the documents
// copied from it; the copy of such a table
// is kept in the order of its document field (when the statement neither
// takes it whole nor reads its row ids), which the joins read it by. When
// a document table has one row a document (its document field its
// primary index alone: a sale's header) and is the only one, or the one
// every other document table is copied only for, a slice copies a run of
// its row ids, and of the others the rows of the documents of that run. What
// such a result holds when another workstation writes while the copies
// are made:
// - each document (a header with all its lines) as it stood at one moment,
//   never a line without its header nor a header with part of its lines;
// - a document numbered past every number there was when the copy began
//   is left out (a new sale); one added with a number among those not yet
//   copied is there, whole; one whose number changes meanwhile may be there
//   twice or not at all (copied by runs of row ids: once, whatever its
//   number becomes, and one past the last row id when the copy began is
//   left out);
// - the small tables as each stood when it was copied, the first thing;
// - documents copied at different moments: a sum over many documents is
//   not the file at one moment.
// Such a join sorted (with no grouping) by a column of one document
// table whose row is in every row of the result, every other document
// table tied to it by the joins' document fields, has its first rows from
// a copy that, once it gives that many rows, takes from each later slice
// only the documents (each whole) with a row of that table that can come
// before the last of them; a walk past them copies every document again.
//
// Such a statement is first run directly, with a time limit: one that ends
// within it (most statements over a table of some ten thousand rows) holds
// the file no longer than another workstation's save may wait, and runs at
// the statement's own speed; one over a table far too large for that runs
// over the copy at once. One stopped at the limit runs over the copy,
// and its text goes straight to the copy for the next run; stopped again
// at its next try, it is past the limit for good, and goes straight to
// the copy for many runs before it is tried directly again.
class Staging {
public:
    // Nothing when the statement is not of that kind, or when its table is
    // small enough to be read whole within a few milliseconds.
    static std::unique_ptr<Staging> make(const std::shared_ptr<Connection>& conn, const StatementReading& reading,
                                         const Values& params);
    ~Staging();
    Staging(const Staging&) = delete;
    Staging& operator=(const Staging&) = delete;

    // True when the statement (of its whole result, or of its first rows)
    // is to be run directly first: not found too long for that before.
    bool runsDirect(bool whole) const { return whole ? wholeDirect_ : firstDirect_; }
    // Runs `read`, which runs the statement directly, stopping it once it
    // has held the file for stagingDirectLimit. False when it was stopped:
    // what it read is to be dropped and the statement run over the copy,
    // and runsDirect(whole) is false from then on (and for the next runs
    // of this text).
    bool readWithin(bool whole, const std::function<void()>& read);
    // The statement, reading the copy in place of the table.
    const QString& statement() const { return statement_; }
    // True when the statement's first rows can come from a copy of only
    // the first `n` rows of each slice in the statement's order (a sort
    // with no grouping).
    bool copiesFirstRows() const { return !firstOrder_.isEmpty() || !firstDocumentsLead_.isEmpty(); }
    // Copies the table's rows the statement reads (with `first` > 0 and
    // copiesFirstRows(), only the first `first` rows of each slice, the
    // copy then keeping only the rows that can still be among the first
    // `first` of all; or of a join only the documents that can give its
    // first `first` rows).
    void copy(int first = 0);

private:
    Staging() = default;
    // The same for a statement that groups or sums the rows of one table
    // (or of a join led by one, every other table's rows found by an index
    // for each of its rows) with aggregates that merge from partial
    // results (count, sum, total, min, max, avg): each slice groups the
    // rows of a run of that table's row ids (of a table whose rows share
    // documents, of a run of its documents, through the index of their
    // field, and then its rows with none by runs of row ids) by the
    // statement's own grouping into partial groups, and the statement's
    // result is those merged (grouped again by the same keys, HAVING
    // applied then, in the statement's order). Each row of the leading
    // table is read with the rows the joins give it by one statement;
    // every other table's rows are each a document of its own, or joined
    // by their document field to the leading table's, so that each
    // document is read whole by one statement. What the result holds when
    // another workstation writes meanwhile is what the copies above hold.
    // Nothing when the statement is not of that kind.
    static std::unique_ptr<Staging> makeGrouped(const std::shared_ptr<Connection>& conn,
                                                const StatementReading& reading, const Values& params);
    // The same for a statement joining tables (or reading one several
    // times): nothing when its tables do not all relate by their documents.
    static std::unique_ptr<Staging> makeJoined(const std::shared_ptr<Connection>& conn,
                                               const StatementReading& reading, const Values& params);
    // What makeJoined looks at of the statement, a step at a time.
    struct JoinedLook;
    // Of make: the order of the statement (of `shape`, when a plain sort)
    // over the table `info` that the slices keep (of a plain sort, its
    // columns; else the table's document field, when it has one). False
    // when the statement reads in the tables' order or through an index,
    // or, not `scans` (the table read whole), searches in an order not a
    // plain sort's.
    bool takeOrder(const std::optional<StatementShape>& shape, const TableInfo& info, bool scans);
    // Of make: the copy of the table `info` that `one` (`sql`, of `params`)
    // reads, and the statement over it. False when a field's declaration
    // cannot be read.
    bool makeCopy(const OneTableStatement& one, const TableInfo& info, const QString& sql, const Values& params);
    // Of make: the statements of a slice of the table, `name` as the
    // statement calls it; planFirstSlices, those of a slice of first rows
    // (`run` the rows of a run of row ids).
    void planSlices(const QString& name);
    void planFirstSlices(const QString& name, const QString& run);
    // With `first` > 0, once the copies give that many rows, only the
    // documents whose row of the table leading the order can come before
    // the last of them.
    void copyDocuments(int first);
    // How copyDocuments copies, a step at a time.
    struct DocumentCopy;
    // Prepares the statement over the copies (a fault shows now) and
    // decides whether `sql` runs directly first: not when `large`, nor
    // when stopped at the time limit lately.
    void settle(const QString& sql, bool large);

    std::shared_ptr<Connection> conn_;
    QString costKey_;          // the statement's text, file and schema, for what its direct runs cost
    bool firstDirect_ = true;
    bool wholeDirect_ = true;
    qint64 rows_ = 0;          // the table's span of row ids when the statement was looked at
    QString copyName_;         // the temporary table, quoted
    QString statement_;
    QString insert_;           // INSERT INTO the copy ... SELECT its columns ... WHERE (the statement's filter) AND
    QString documentKey_;      // the field a document's rows share (quoted); empty when each row is one
    QString tableRef_;         // the table as the slices read it ("main.<table>")
    std::vector<QByteArray> slices_;   // the statements of a slice, each after the one before
    QByteArray firstSlice_;    // the statement of a slice of first rows; empty when not a plain sort
    QByteArray firstWithin_;   // the same, of rows whose lead column lies within a bound
    QByteArray firstNulls_;    // the same, of rows whose lead column is Null
    QByteArray lastFirst_;     // the lead column of the copy's row at a position in the order
    QByteArray pastFirst_;     // deletes the copy's rows whose lead column comes after ?1
    QString leadColumn_;       // the order's first column (quoted as written, without its table)
    bool leadDescending_ = false;
    QString firstOrder_;       // ORDER BY of the first rows' slices; empty when not a plain sort
    Values whereParams_;

    // A statement joining tables: the copy of each table it reads.
    struct CopiedTable {
        QString copyName;          // the temporary table, quoted
        QString tableRef;          // "main.<table>"
        qint64 span = 0;           // its span of row ids when the statement was looked at
        bool documents = false;    // copied a run of document keys at a time; else whole, by one statement
        QByteArray whole;          // copies every row
        QByteArray firstRun;       // copies the rows whose key is at most ?1
        QByteArray run;            // copies the rows whose key lies after ?1, up to ?2
        QByteArray nulls;          // copies the rows with no key whose row id lies after ?1, up to ?2
        QByteArray rows;           // copies the rows whose row id lies after ?1, up to ?2 (of a table
                                   // that follows, those of the documents the leading copy's rows of that
                                   // run hold); empty unless the document table of one row a document that
                                   // every other one follows, or one of those
        QByteArray nullsEnd;       // the row id of the ?2-th row (from 0) with no key after row id ?1
        QByteArray lastKey;        // the highest key
        QByteArray firstKeyAt;     // the ?2-th key (from 0) up to ?1
        QByteArray keyAt;          // the ?3-th key (from 0) after ?1, up to ?2
        Values filterParams;       // the values of the statement's conditions put into the copying statements
        bool later = false;        // copies only the documents another table's copy holds: after it
        // The same as firstRun, run and nulls, of only the documents whose
        // row of the table leading the order lies within the bound ?3
        // (nulls: of the leading table alone; empty for the others).
        QByteArray firstRunWithin, runWithin, nullsWithin;
    };
    // Sets the statements of `t` that look at its table by its key (quoted).
    static void lookByKey(CopiedTable& t, const QString& key);
    std::vector<CopiedTable> tables_;
    // A join sorted by a column of one of its document tables, whose row
    // is in every row of the result and whose document field every other
    // document table's join ties to its own: the lead column of the
    // copies' result row at a position in the order (its "?" after the
    // statement's). Empty when the join is not of that kind.
    QByteArray firstDocumentsLead_;
    Values params_;
};

// The field a document's rows share in a join: the first of the primary
// index, else of the first index. Empty when the table has no index.
QString joinedDocumentField(const TableInfo& info);

// Called between two slices of a copy (tests hand another workstation its
// turn there); null by default.
extern void (*stagingSliceHook)();

// How long a statement run directly may hold the file's read lock before
// it is stopped and run over a copy: within what another workstation's
// one-row save may wait. Tests set it to zero (stopped at once) or to hours.
extern std::chrono::microseconds stagingDirectLimit;

} // namespace data::detail
