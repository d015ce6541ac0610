#pragma once

// Internal to the database layer: the rows of a large read-only result kept
// in a private temporary file instead of memory.

#include "platform/data/cursor.h"

#include <sqlite3.h>

namespace data::detail {

// Rows are numbered from 0 in the order they were added and read back a
// page at a time. Each column is kept as SQLite stored it (its storage
// class and bytes), and made a field value of its kind when read back,
// exactly as it would have been read from the statement. The file has no
// name and goes when the spill does (or the process ends). A write or read
// that fails raises 3043 ("arquivo temporário: ...").
class Spill {
public:
    Spill(std::vector<std::optional<FieldType>> types, int rowsPerPage);
    ~Spill();
    Spill(const Spill&) = delete;
    Spill& operator=(const Spill&) = delete;

    // Copies the current row of `source` (its columns from `first` on).
    void add(sqlite3_stmt* source, int first);
    // Ends the filling; rows can be read from then on.
    void seal();
    // Up to `count` rows from row `first` on, into `out` (read into the
    // rows it holds, each value written over, then cut to the rows read).
    void read(qint64 first, int count, std::vector<Row>& out);

private:
    void flush();
    [[noreturn]] void failed(int error);

    std::vector<std::optional<FieldType>> types_;
    int rowsPerPage_;
    int fd_ = -1;
    QByteArray buffer_;            // bytes not written yet, the first used_ of it
    qsizetype used_ = 0;
    qint64 written_ = 0;           // bytes in the file
    qint64 rows_ = 0;
    std::vector<qint64> pages_;    // where each page of rows begins
    QByteArray readBuffer_;
};

} // namespace data::detail
