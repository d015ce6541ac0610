#pragma once

// Internal to the database layer: what a read-only SQL statement must look
// like to be read in slices, each continuing after the last row of the one
// before on the statement's order key.

#include <QString>
#include <optional>
#include <vector>

namespace data::detail {

// A plain SELECT from tables (joined or not), filtered and ordered by
// columns: no DISTINCT, grouping, aggregate, window, compound or LIMIT.
struct StatementShape {
    QString selectList;                // as written
    QString from;                      // as written, after FROM
    QString where;                     // as written, after WHERE; empty when none
    struct Key {
        QString expression;            // a column, as written ("CatVenda.Documento"), or "<table>.rowid"
        bool descending = false;
    };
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
// and the equalities of columns its joins' ON conditions require: what may
// be run again over copies of those tables' rows, each table's name
// replaced by its copy's.
struct JoinedStatement {
    struct Ref {
        QString table;                 // the name, unquoted (a table's, or a common table expression's)
        qsizetype nameStart = 0;       // where its name (schema and all) is written
        qsizetype nameEnd = 0;
        bool aliased = false;          // the statement gives it a name of its own
        QString written;               // its name as written, when not aliased
        QString name;                  // the name the statement refers to it by, unquoted and case-folded
        int from = 0;                  // which FROM clause it stands in
    };
    // "a.x = b.y" standing alone, or joined to the rest by AND, in an ON
    // condition of FROM clause `from` (names unquoted and case-folded).
    struct Equal {
        int from = 0;
        QString leftName, leftColumn, rightName, rightColumn;
    };
    // "USING (columns)" of the join of refs[ref] (names case-folded).
    struct Using {
        int ref = 0;
        QStringList columns;
    };
    std::vector<Ref> refs;
    std::vector<Equal> equals;
    std::vector<Using> usings;
    QStringList withNames;             // its common table expressions' names, case-folded
    QStringList words;                 // the statement's words and quoted names, unquoted and case-folded
    bool star = false;                 // a select list of it has "*" or "<name>.*"
};
std::optional<JoinedStatement> joinedStatement(const QString& sql);

} // namespace data::detail
