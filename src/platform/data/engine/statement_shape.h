#pragma once

// Internal to the database layer: what a read-only SQL statement must look
// like to be read in slices, each continuing after the last row of the one
// before on the statement's order key.

#include "platform/data/keyset.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace data::detail {

// A plain SELECT from tables (joined or not), filtered and ordered by
// columns: no DISTINCT, grouping, aggregate, window, compound or LIMIT.
struct StatementShape {
    QString selectList;                // as written
    QString from;                      // as written, after FROM
    QString where;                     // as written, after WHERE; empty when none
    // A column, as written ("CatVenda.Documento"), or "<table>.rowid".
    using Key = KeyColumn;
    // The statement's ORDER BY columns, then the row id of every table,
    // which make the order unique (in the direction of the last column).
    std::vector<Key> keys;
    int orderColumns = 0;              // how many of keys came from ORDER BY
    QStringList tables;                // the tables' names as the statement refers to them
};

// The shape of `sql`, or nothing when it is not of that kind.
std::optional<StatementShape> statementShape(const QString& sql);

// A SELECT from one table, with no subquery, compound or LIMIT, whose
// parameters ("?") lie in its select list and WHERE only: what may be run
// again over a copy of that table's rows.
struct OneTableStatement {
    QString table;                     // the table's name, unquoted
    qsizetype nameStart = 0;           // where its name (schema and all) is written
    qsizetype nameEnd = 0;
    bool aliased = false;              // the statement gives the table a name of its own
    QString name;                      // the name the statement refers to it by, as written
    QString where;                     // as written, after WHERE; empty when none
    int paramsBefore = 0;              // "?" before WHERE
    int paramsInWhere = 0;             // "?" in WHERE
    QStringList words;                 // the statement's words and quoted names, unquoted and case-folded
    bool star = false;                 // its select list has "*" or "<name>.*"
};
std::optional<OneTableStatement> oneTableStatement(const QString& sql);

// A SELECT (or WITH ... SELECT) read in terms of the tables it names in its
// FROM clauses (its subqueries' and common table expressions' included)
// and the equalities of columns its joins require: what may
// be run again over copies of those tables' rows, each table's name
// replaced by its copy's.
struct JoinedStatement {
    struct Ref {
        QString table;                 // the name, unquoted (a table's, or a common table expression's)
        qsizetype nameStart = 0;       // where its name (schema and all) is written
        qsizetype nameEnd = 0;
        bool aliased = false;          // the statement gives it a name of its own
        QString written;               // its name as written, when not aliased
        QString alias;                 // the name the statement gives it, as written; empty when none
        QString name;                  // the name the statement refers to it by, unquoted and case-folded
        int from = 0;                  // which FROM clause it stands in
        bool nullable = false;         // joined by LEFT, RIGHT or FULL (or in a FROM with such joins)
        int onTerms = 0;               // the conditions its ON joins by AND at its own level (0: no ON)
    };
    // A condition of the WHERE of FROM clause `from`, standing alone or
    // joined to the rest by AND.
    struct Condition {
        int from = 0;
        QString text;                  // as written
        QStringList names;             // the names its columns are qualified by, case-folded
        bool plain = false;            // qualified columns, values, operators and functions only
        bool rejectsNull = false;      // "a.x <comparison> ...": false when a.x is Null
        int firstParam = 0;            // the "?" of the statement before it
        int params = 0;                // the "?" in it
        std::vector<qsizetype> paramAt;   // where each of them stands in text
    };
    // "a.x = b.y" standing alone, or joined to the rest by AND, in an ON
    // condition of FROM clause `from`, or in its WHERE when it joins a
    // table joined with no condition of its own (by a comma, CROSS JOIN or
    // JOIN without ON) to an earlier one, neither of them outer joined
    // (names unquoted and case-folded). Such an equality in the WHERE is
    // one of its conditions too.
    struct Equal {
        int from = 0;
        int ref = 0;                   // the reference whose join the condition is
        QString leftName, leftColumn, rightName, rightColumn;
    };
    // "USING (columns)" of the join of refs[ref] (names case-folded).
    struct Using {
        int ref = 0;
        QStringList columns;
    };
    std::vector<Ref> refs;
    std::vector<Equal> equals;
    // The reference the statement refers to by `name` (unquoted and
    // case-folded) in FROM clause `from`, or the first in any when `from`
    // is anyFrom; -1 when none.
    static constexpr int anyFrom = -1;
    int refNamed(const QString& name, int from = anyFrom) const
    {
        for (size_t r = 0; r < refs.size(); ++r)
            if ((from == anyFrom || refs[r].from == from) && refs[r].name == name)
                return int(r);
        return -1;
    }
    std::vector<Using> usings;
    std::vector<Condition> conditions;
    bool plainParams = true;           // every parameter is written "?"
    QStringList withNames;             // its common table expressions' names, case-folded
    QStringList words;                 // the statement's words and quoted names, unquoted and case-folded
    bool star = false;                 // a select list of it has "*"
    QStringList starNames;             // the names of its select lists' "<name>.*", unquoted and case-folded
    bool grouped = false;              // a FROM clause opens with joins in parentheses: "FROM ((a JOIN b ON ...) JOIN c ON ...)"
};
std::optional<JoinedStatement> joinedStatement(const QString& sql);

} // namespace data::detail

namespace data::detail {

// A SELECT from one FROM clause (tables, joined or not, with no subquery
// anywhere) that groups its rows (GROUP BY) or sums them (aggregates in its
// select list): no DISTINCT, compound, window, "*" or LIMIT, and every
// parameter written "?". Each text is as written, its "?" numbered "?1",
// "?2" ... in the order they stand in the statement.
struct GroupedStatement {
    struct Item {
        QString expression;
        QString alias;                 // unquoted; empty when none
    };
    std::vector<Item> items;           // the select list
    QString from;                      // after FROM
    QString where;                     // after WHERE; empty when none
    QStringList groupBy;               // the GROUP BY terms
    QString having;                    // after HAVING; empty when none
    QStringList orderBy;               // the ORDER BY terms, each with its direction
    int params = 0;                    // the "?" of the statement
};
std::optional<GroupedStatement> groupedStatement(const QString& sql);

// A statement's text read once: its tokens and where its clauses stand,
// found in one walk, from which each of the shapes above is derived the
// first time it is asked for (once, whichever thread asks).
class StatementReading {
public:
    explicit StatementReading(const QString& sql);
    ~StatementReading();
    StatementReading(const StatementReading&) = delete;
    StatementReading& operator=(const StatementReading&) = delete;

    const QString& sql() const { return sql_; }
    const std::optional<StatementShape>& shape() const;
    const std::optional<OneTableStatement>& oneTable() const;
    const std::optional<JoinedStatement>& joined() const;
    const std::optional<GroupedStatement>& grouped() const;

    struct Text;   // the tokens and clauses

private:
    template <typename T>
    struct Derived {
        std::once_flag once;
        std::optional<T> value;
    };

    QString sql_;
    std::unique_ptr<const Text> text_;
    mutable Derived<StatementShape> shape_;
    mutable Derived<OneTableStatement> oneTable_;
    mutable Derived<JoinedStatement> joined_;
    mutable Derived<GroupedStatement> grouped_;
};

// The reading of `sql`. A program runs the same few statements again and
// again (a page of a report, the next slice): each text is read once per
// thread, and the reading is shared by all that look at it.
std::shared_ptr<const StatementReading> readStatement(const QString& sql);

// A call of an aggregate whose result over a set of rows follows from its
// results over parts of it: count, sum, total, min and max of one
// argument, avg.
struct AggregateCall {
    qsizetype start = 0;               // where it is written in the expression
    qsizetype end = 0;
    QString function;                  // case-folded
    QString argument;                  // as written; empty for count(*)
};
// The aggregate calls of `expression`, in the order they are written;
// nothing when it calls an aggregate whose result cannot be had that way
// (group_concat, DISTINCT, FILTER, a window), or one inside another.
std::optional<std::vector<AggregateCall>> aggregateCalls(const QString& expression);

// Where `part` stands in `expression`, token for token (words and quoted
// names alike whatever their case and quotes), as (start, end) pairs.
std::vector<std::pair<qsizetype, qsizetype>> occurrencesOf(const QString& expression, const QString& part);

// The items of a select list, as written, each trimmed; nothing when it
// cannot be read.
QStringList selectItems(const QString& selectList);

// True when `expression` is one name, or two joined by a dot.
bool plainColumn(const QString& expression);

// `text` with each numbered parameter "?N" made "?(N + by)".
QString shiftedParams(const QString& text, int by);

} // namespace data::detail
