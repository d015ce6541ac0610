#pragma once

// Internal to the database layer: a stored cell made a field value.

#include "platform/data/value.h"

#include <cmath>
#include <optional>
#include <sqlite3.h>

namespace data::detail {

// Writes into `out` the value of a cell as its field's kind reads it. A
// cell gives its storage class (SQLITE_NULL, SQLITE_INTEGER, SQLITE_FLOAT,
// SQLITE_TEXT or SQLITE_BLOB) and, as SQLite converts them, its whole
// number, its floating number and its text (UTF-8 bytes). Text is asked
// for only when the storage is text or a blob, or the field is text; a
// whole number only when the storage is whole or the field is Yes/No.
template <class Cell>
void readCell(Value& out, const Cell& cell, std::optional<FieldType> type)
{
    const int storage = cell.storage();
    if (storage == SQLITE_NULL) {
        if (type == FieldType::YesNo)
            out.setBool(false);
        else
            out.setNull();
        return;
    }
    auto text = [&] {
        const auto [p, n] = cell.text();
        out.setUtf8(p, n);
    };
    const bool number = storage == SQLITE_INTEGER || storage == SQLITE_FLOAT;
    if (!type) {
        if (storage == SQLITE_INTEGER)
            out.setInt(cell.whole());
        else if (storage == SQLITE_FLOAT)
            out.setDouble(cell.floating());
        else
            text();
        return;
    }
    switch (*type) {
    case FieldType::Text:
    case FieldType::Memo:
        text();
        return;
    case FieldType::Byte:
    case FieldType::Integer:
    case FieldType::Long:
        if (storage == SQLITE_INTEGER)
            out.setInt(cell.whole());
        else if (storage == SQLITE_FLOAT)
            out.setInt(qint64(std::nearbyint(cell.floating())));
        else
            text();
        return;
    case FieldType::Single:
        if (number)
            out.setDouble(singleAsDecimal(cell.floating()));
        else
            text();
        return;
    case FieldType::Double:
        if (number)
            out.setDouble(cell.floating());
        else
            text();
        return;
    case FieldType::DateTime: {
        if (number) {
            out.setDate(dateTimeFromSerial(cell.floating()));
            return;
        }
        const auto [p, n] = cell.text();
        if (auto d = dateTimeFromStorage(p, n))
            out.setDate(*d);
        else
            out.setUtf8(p, n);
        return;
    }
    case FieldType::YesNo:
        out.setBool(cell.whole() != 0);
        return;
    }
    text();
}

// A column of a statement's current row, as a cell. It is read through
// the value SQLite keeps for the column, which spares each read the checks
// a column call repeats; the layer's connection is opened without SQLite's
// mutexes and used by one thread at a time, so the column calls would take
// no lock either.
struct StatementCell {
    sqlite3_value* value;
    StatementCell(sqlite3_stmt* stmt, int column) : value(sqlite3_column_value(stmt, column)) {}
    int storage() const { return sqlite3_value_type(value); }
    qint64 whole() const { return sqlite3_value_int64(value); }
    double floating() const { return sqlite3_value_double(value); }
    std::pair<const char*, int> text() const
    {
        // The text first: making it may change the size in bytes.
        const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(value));
        return {p, sqlite3_value_bytes(value)};
    }
};

} // namespace data::detail
