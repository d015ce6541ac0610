// The rules every row of a table this layer made keeps, read on the
// fields of its records as the check of a whole file decodes them
// (row_rules.cpp): the CHECK constraints and NOT NULL that
// columnDefinition() writes, and the engine's column-type rule (no number
// in a TEXT column, no text that reads as a number in a numeric one), with
// the engine's own meaning of each. The engine's check evaluates them row
// by row as statements; here they cost a few comparisons a field.
#pragma once

#include "platform/data/file/record_fields.h"

#include <QByteArray>
#include <cmath>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// What a value makes of its column's rules: kept, broken, or a case the
// rules here do not settle, left to the engine's own check of the table.
enum class Verdict : unsigned char { Pass, Fail, ByEngine };

// The rules of a column, as columnDefinition() writes them for its type.
struct ColumnRule {
    enum Form : unsigned char {
        Text,      // TEXT affinity; length(c) <= maxCharacters (when not 0), length(c) > 0 (emptyRefused)
        Date,      // TEXT affinity; c GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*'
        Integer,   // INTEGER affinity; typeof(c) IN ('integer', 'null'), c BETWEEN minimum AND maximum
        Real,      // REAL affinity; typeof(c) IN ('real', 'integer', 'null')
        YesNo,     // INTEGER affinity; NOT NULL DEFAULT 0
    } form = Text;
    bool emptyRefused = false;
    quint32 maxCharacters = 0;
    qint64 minimum = 0, maximum = 0;
};

// The rules of the columns of table `table` of the file open on `db`, in
// the order its records hold them, when the table's CREATE text in the
// schema is, byte for byte, the text this layer writes for its columns'
// declared types (a column added later included); false otherwise (a text
// of another program, a CHECK's text changed, a column this layer does not
// make): its rows are left to the engine.
bool tableRules(sqlite3* db, const QByteArray& table, std::vector<ColumnRule>& rules);

// The characters the engine's length() counts in the text of `n` bytes at
// `p`: those before its first NUL byte, a byte of 0xC0 or more with the
// bytes of 0x80 to 0xBF right after it counting as one.
[[gnu::always_inline]] inline quint64 engineCharacters(const unsigned char* p, size_t n)
{
    quint64 characters = 0;
    for (size_t k = 0; k < n && p[k] != 0;) {
        const unsigned char c = p[k++];
        ++characters;
        if (c >= 0xc0)
            while (k < n && (p[k] & 0xc0) == 0x80)
                ++k;
    }
    return characters;
}

// True when the text of `n` bytes at `p` matches the engine's
// GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]-[0-3][0-9]*': its first ten bytes
// (a byte of 0x80 or more never reads as one of these characters).
inline bool looksLikeDate(const unsigned char* p, size_t n)
{
    const auto digit = [p](int k, char upTo) { return p[k] >= '0' && p[k] <= upTo; };
    return n >= 10 && digit(0, '9') && digit(1, '9') && digit(2, '9') && digit(3, '9') && p[4] == '-'
           && digit(5, '1') && digit(6, '9') && p[7] == '-' && digit(8, '3') && digit(9, '9');
}

// What the field `c` of a record makes of the rules `r` of its column. A
// real that is not a number (which the engine reads as Null), a text in a
// column of yes or no (the engine's rule of a text that reads as a number)
// and a blob in a date column go to the engine.
[[gnu::always_inline]] inline Verdict judge(const ColumnRule& r, const Field& c)
{
    const quint64 type = c.type;
    if (type == 7 && std::isnan(realOf(c)))
        return Verdict::ByEngine;
    // Serial types: 0 Null, 1 to 9 numbers (7 a real), from 12 blobs
    // (even) and texts (odd); a row holding 10 or 11, reserved, is the
    // engine's to judge whole and never comes here.
    const bool nullValue = type == 0;
    const bool number = type >= 1 && type < 12;
    const bool text = type >= 12 && (type & 1) != 0;
    switch (r.form) {
    case ColumnRule::Text: {
        if (nullValue)
            return Verdict::Pass;
        if (number)
            return Verdict::Fail;   // the column-type rule
        // length() counts a blob's bytes.
        const size_t bytes = byteCount(c);
        const quint64 n = text ? engineCharacters(c.bytes, bytes) : bytes;
        if ((r.emptyRefused && n == 0) || (r.maxCharacters != 0 && n > r.maxCharacters))
            return Verdict::Fail;
        return Verdict::Pass;
    }
    case ColumnRule::Date:
        if (nullValue)
            return Verdict::Pass;
        if (number)
            return Verdict::Fail;
        if (!text)
            return Verdict::ByEngine;
        return looksLikeDate(c.bytes, byteCount(c)) ? Verdict::Pass : Verdict::Fail;
    case ColumnRule::Integer: {
        if (nullValue)
            return Verdict::Pass;
        // typeof() of a real, a text or a blob is none of 'integer' and
        // 'null'.
        if (!isInteger(type))
            return Verdict::Fail;
        const qint64 v = integerOf(c);
        return v >= r.minimum && v <= r.maximum ? Verdict::Pass : Verdict::Fail;
    }
    case ColumnRule::Real:
        // A real, an integer (read as a real in a REAL column) or Null.
        return nullValue || number ? Verdict::Pass : Verdict::Fail;
    case ColumnRule::YesNo:
        if (nullValue)
            return Verdict::Fail;
        // A number or a blob keeps the column-type rule.
        return text ? Verdict::ByEngine : Verdict::Pass;
    }
    return Verdict::ByEngine;
}

} // namespace data::detail
