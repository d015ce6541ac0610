#pragma once

#include "platform/data/schema.h"
#include "platform/data/value.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace data {

namespace detail {
class Connection;
class Stmt;
}

// A forward-only read of a statement's rows, for a walk that reads many
// rows once, in order: each value is read from the statement when it is
// asked for, and nothing is kept but the values of the current row asked
// for so far.
//
// Unlike a recordset, a reader keeps its statement running, and so holds
// the file's shared lock (other workstations cannot commit) until it
// reaches the end of its rows or goes away. Keep it to a short stretch of
// reads, with no wait for the user in between.
class RowReader {
public:
    RowReader();
    ~RowReader();
    RowReader(RowReader&&) noexcept;
    RowReader& operator=(RowReader&&) noexcept;

    // Moves to the next row (the first, on the first call): true when there
    // is one. At the end the statement ends and the lock is let go.
    bool next();
    // True while a row read by next() is current.
    bool hasCurrent() const { return current_; }
    int columnCount() const { return int(types_.size()); }
    // The value of column `i` of the current row, by the declared type of
    // the column it comes from (3021 with no current row, 3265 for a
    // column the statement does not have). Good until the next move.
    const Value& valueRef(int i) const
    {
        // A column already read for this row is given as it was read.
        if (current_ && size_t(i) < readAt_.size() && readAt_[size_t(i)] == row_)
            return values_[size_t(i)];
        return read(i);
    }
    Value value(int i) const { return valueRef(i); }
    // Reads every column of the current row into out[0] .. out[columnCount() - 1],
    // each written over in place (reusing the memory of the text it holds).
    void readRowInto(Value* out) const;

private:
    friend class Database;
    RowReader(std::shared_ptr<detail::Connection> conn, const QString& sql, const Values& params);
    void end();
    const Value& read(int i) const;

    std::shared_ptr<detail::Connection> conn_;
    std::unique_ptr<detail::Stmt> stmt_;
    std::vector<std::optional<FieldType>> types_;
    mutable std::vector<Value> values_;       // the columns read of the current row
    mutable std::vector<quint64> readAt_;     // the row each one was read for
    quint64 row_ = 0;                         // counts the rows read, from 1
    bool current_ = false;
};

} // namespace data
