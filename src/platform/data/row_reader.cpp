/*
 * Steps one read-only statement forward and converts its columns on demand. A held stmt_ marks a
 * read in progress: the constructor reports it to the connection once, and end() drops the
 * statement and reports the close, whether the rows ran out, a step failed or the reader went
 * away.
 */
#include "platform/data/row_reader.h"

#include "platform/data/cell.h"
#include "platform/data/connection.h"
#include "platform/data/error.h"

#include <sqlite3.h>

namespace data {

using detail::Access;

RowReader::RowReader() = default;

RowReader::~RowReader() { end(); }

// The reader moved from keeps no statement, so its end() reports no second close.
RowReader::RowReader(RowReader&& o) noexcept
    : conn_(std::move(o.conn_)), stmt_(std::move(o.stmt_)), types_(std::move(o.types_)),
      values_(std::move(o.values_)), readAt_(std::move(o.readAt_)), row_(o.row_), current_(o.current_)
{
    o.current_ = false;
}

RowReader& RowReader::operator=(RowReader&& o) noexcept
{
    if (this != &o) {
        // Ends this reader's own read while conn_ still points to the connection that counted it.
        end();
        conn_ = std::move(o.conn_);
        stmt_ = std::move(o.stmt_);
        types_ = std::move(o.types_);
        values_ = std::move(o.values_);
        readAt_ = std::move(o.readAt_);
        row_ = o.row_;
        current_ = o.current_;
        o.current_ = false;
    }
    return *this;
}

RowReader::RowReader(std::shared_ptr<detail::Connection> conn, const QString& sql, const Values& params)
    : conn_(std::move(conn))
{
    stmt_ = std::make_unique<detail::Stmt>(conn_->prepare(sql, Access::Read));
    if (!sqlite3_stmt_readonly(stmt_->raw())) {
        stmt_.reset();
        raise(err::Reserved, QStringLiteral("a leitura de linhas só aceita instruções que não gravam"));
    }
    stmt_->bindAll(params);
    const int n = stmt_->columnCount();
    types_.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        types_.push_back(detail::typeFromDeclared(stmt_->declType(i)));
    values_.resize(size_t(n));
    readAt_.assign(size_t(n), 0);
    // Comes last: if the constructor throws earlier, no destructor runs to report the close.
    conn_->readerOpened();
}

void RowReader::end()
{
    current_ = false;
    if (!stmt_)
        return;
    stmt_.reset();
    conn_->readerClosed();
}

bool RowReader::next()
{
    current_ = false;
    if (!stmt_)
        return false;
    bool row = false;
    try {
        row = stmt_->step();
    } catch (...) {
        end();
        throw;
    }
    if (!row) {
        end();
        return false;
    }
    // Counting from 1 keeps row_ apart from the 0 in readAt_, which means never read.
    ++row_;
    current_ = true;
    return true;
}

void RowReader::readRowInto(Value* out) const
{
    if (!current_)
        raise(err::NoCurrentRecord);
    // Fills `out` directly, leaving values_ and readAt_ as they were.
    for (size_t k = 0; k < types_.size(); ++k)
        detail::readCell(out[k], detail::StatementCell(stmt_->raw(), int(k)), types_[k]);
}

const Value& RowReader::read(int i) const
{
    if (!current_)
        raise(err::NoCurrentRecord);
    if (i < 0 || size_t(i) >= types_.size())
        raise(err::ItemNotFound, QString::number(i));
    const size_t k = size_t(i);
    detail::readCell(values_[k], detail::StatementCell(stmt_->raw(), i), types_[k]);
    // Marked only after readCell() returns, so a failed read is not taken for a kept value. Column
    // 2 read on row 1 stores 1; on row 2 the numbers differ and it is read again.
    readAt_[k] = row_;
    return values_[k];
}

} // namespace data
