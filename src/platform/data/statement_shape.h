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

} // namespace data::detail
