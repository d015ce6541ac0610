// The records of a database file's trees as the check of a whole file
// reads them (record_fields.cpp): a record split into its fields, each
// field's value and its hash, and the order an index gives two values.
#pragma once

#include "platform/data/file/page_check.h"

#include <QtEndian>
#include <QtGlobal>
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace data::detail {

// The collations an index column is ordered by.
enum class IndexCollation { Binary, NoCase, NoBlanks, PtBr };

inline quint64 mixHash(quint64 x)
{
    x ^= x >> 30;
    x *= 0xbf58476d1ce4e5b9ULL;
    x ^= x >> 27;
    x *= 0x94d049bb133111ebULL;
    return x ^ (x >> 31);
}

// A hash of the bytes of a text or a blob, eight at a time (the value's
// hash mixes it again).
inline quint64 hashOfBytes(std::string_view bytes)
{
    quint64 h = quint64(bytes.size()) * 0x9e3779b97f4a7c15ULL;
    if (bytes.size() >= 8) {
        // Eight at a time; the last eight, over bytes of the word before
        // when fewer are left (the size, in the hash from the start, tells
        // how many).
        quint64 w;
        for (size_t k = 0; k + 8 < bytes.size(); k += 8) {
            std::memcpy(&w, bytes.data() + k, 8);
            h = std::rotl((h ^ w) * 0xbf58476d1ce4e5b9ULL, 29);
        }
        std::memcpy(&w, bytes.data() + bytes.size() - 8, 8);
        return std::rotl((h ^ w) * 0x94d049bb133111ebULL, 31);
    }
    if (!bytes.empty()) {
        // Fewer than eight, as the low bytes of a word: four, two and one
        // at a time.
        const char* rest = bytes.data();
        size_t remaining = bytes.size();
        quint64 w = 0;
        int b = 0;
        if (remaining >= 4) {
            quint32 four;
            std::memcpy(&four, rest, 4);
            w = qFromLittleEndian(four);
            rest += 4;
            remaining -= 4;
            b = 32;
        }
        if (remaining >= 2) {
            quint16 two;
            std::memcpy(&two, rest, 2);
            w |= quint64(qFromLittleEndian(two)) << b;
            rest += 2;
            remaining -= 2;
            b += 16;
        }
        if (remaining)
            w |= quint64(static_cast<unsigned char>(*rest)) << b;
        h = std::rotl((h ^ w) * 0x94d049bb133111ebULL, 31);
    }
    return h;
}

// The hashes of the values an index orders: a number whole in 64 bits is
// the same whether stored as an integer or as a real; a text and a blob
// of the same bytes differ.
inline constexpr quint64 kNullHash = 0x5555;

inline quint64 hashOfInteger(qint64 integer) { return mixHash(quint64(integer) ^ 0x1111); }

inline quint64 hashOfReal(double real)
{
    if (real == std::floor(real) && real >= -9223372036854775808.0 && real < 9223372036854775808.0)
        return hashOfInteger(qint64(real));
    quint64 bits = 0;
    std::memcpy(&bits, &real, sizeof bits);
    return mixHash(bits ^ 0x2222);
}

inline quint64 hashOfTextOrBlob(std::string_view bytes, bool text)
{
    return mixHash(hashOfBytes(bytes) ^ (text ? 0x3333 : 0x4444));
}

// A value of an index entry or of a row; its bytes (a text's or a blob's)
// are those of the page or the statement it was read from.
struct FieldValue {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    std::string_view bytes;

    // The value of column `column` of the row `st` is on.
    static FieldValue fromColumn(sqlite3_stmt* st, int column)
    {
        FieldValue v;
        v.type = sqlite3_column_type(st, column);
        if (v.type == SQLITE_INTEGER)
            v.integer = sqlite3_column_int64(st, column);
        else if (v.type == SQLITE_FLOAT)
            v.real = sqlite3_column_double(st, column);
        else if (v.type == SQLITE_TEXT)
            v.bytes = {reinterpret_cast<const char*>(sqlite3_column_text(st, column)), size_t(sqlite3_column_bytes(st, column))};
        else if (v.type == SQLITE_BLOB) {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, column));
            v.bytes = {p ? p : "", size_t(sqlite3_column_bytes(st, column))};
        }
        return v;
    }
    // The value as the index orders it.
    quint64 hash() const
    {
        switch (type) {
        case SQLITE_INTEGER:
            return hashOfInteger(integer);
        case SQLITE_FLOAT:
            return hashOfReal(real);
        case SQLITE_TEXT:
        case SQLITE_BLOB:
            return hashOfTextOrBlob(bytes, type == SQLITE_TEXT);
        default:
            return kNullHash;
        }
    }
};

// A field of a record: its serial type and where its bytes start.
struct Field {
    quint64 type = 0;   // Null
    const unsigned char* bytes = nullptr;
};

// Splits the record `record` into its first `fieldCount` fields (`fields`
// room for them; Null for those past its end) and counts its fields in
// `n`; false when the record is malformed: a header or a value past its
// end, or bytes left after its last value. A field of a reserved type (10
// or 11, of no bytes, which the engine reads as Null) refuses the record
// too unless `reserved` is given: it is then let pass, and `*reserved` set.
[[gnu::always_inline]] inline bool splitRecord(std::string_view record, int fieldCount, Field* fields, int& n,
                                               bool* reserved = nullptr)
{
    // The bytes of a value of each serial type that fits a byte (255: a
    // reserved type).
    static constexpr auto kTypeBytes = [] {
        std::array<unsigned char, 128> b{0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 255, 255};
        for (int t = 12; t < 128; ++t)
            b[size_t(t)] = static_cast<unsigned char>((t - 12) / 2);
        return b;
    }();
    // The same, as a sum that tells a type of more than a byte or a
    // reserved one apart: each counts 2^24, more than the values of all the
    // other types of a header of fewer than 128 bytes.
    static constexpr quint32 kUncommon = 1u << 24;
    static constexpr auto kBytesOrUncommon = [] {
        std::array<quint32, 256> b{};
        for (size_t t = 0; t < 128; ++t)
            b[t] = kTypeBytes[t] == 255 ? kUncommon : kTypeBytes[t];
        for (size_t t = 128; t < 256; ++t)
            b[t] = kUncommon;
        return b;
    }();
    const auto* startAt = reinterpret_cast<const unsigned char*>(record.data());
    const unsigned char* const stop = startAt + record.size();
    // Nearly every record has a header of fewer than 128 bytes whose types
    // each fit a byte: its fields are read straight from it, and a record
    // that turns out otherwise is read again below.
    if (!record.empty() && startAt[0] < 0x80 && startAt[0] >= 1 && startAt[0] <= record.size()) {
        const unsigned char* const types = startAt + 1;
        const int nTypes = startAt[0] - 1;
        const int readCount = std::min(fieldCount, nTypes);
        quint64 total = startAt[0];
        int k = 0;
        for (; k < readCount; ++k) {
            fields[k] = {types[k], startAt + total};
            total += kBytesOrUncommon[types[k]];
        }
        for (; k < nTypes; ++k)
            total += kBytesOrUncommon[types[k]];
        if (total < kUncommon) {
            for (int blank = readCount; blank < fieldCount; ++blank)
                fields[blank] = {};
            n = nTypes;
            return total == record.size();
        }
    }
    const unsigned char* h = startAt;
    quint64 headerSize = 0;
    if (!readVarint(h, stop, headerSize) || headerSize > record.size()
        || headerSize < quint64(h - startAt))
        return false;
    const unsigned char* const headerEnd = startAt + headerSize;
    // The bytes of the record its header accounts for; each value's are
    // at most the record's (at most 57 for a type of one byte, of which
    // there are no more than the header's bytes), so the sum does not
    // wrap.
    quint64 total = headerSize;
    const quint64 length = record.size();
    int k = 0;
    // A reserved type: of no bytes when let pass.
    const auto reservedType = [reserved](quint64& bytes) {
        if (!reserved)
            return false;
        *reserved = true;
        bytes = 0;
        return true;
    };
    // The type of the field at `h` and the bytes of its value, `h` moved
    // past it; false when the type is reserved and not let pass, or the
    // value longer than the record.
    const auto nextType = [headerEnd, length, &reservedType](const unsigned char*& h, quint64& type, quint64& bytes) {
        type = *h;
        if (type < 0x80) [[likely]] {
            // Nearly every type fits a byte, and its value is short.
            ++h;
            bytes = kTypeBytes[type];
            return bytes != 255 || reservedType(bytes);
        }
        if (!readVarint(h, headerEnd, type))
            return false;
        if (type < 12) {
            // A small type written in more bytes than it needs, which the
            // engine reads all the same.
            bytes = kTypeBytes[type];
            return bytes != 255 || reservedType(bytes);
        }
        bytes = (type - 12) / 2;
        return bytes <= length;
    };
    for (; k < fieldCount && h < headerEnd; ++k) {
        quint64 type = *h, bytes;
        if (type < 0x80) [[likely]] {
            ++h;
            bytes = kTypeBytes[type];
            if (bytes == 255 && !reservedType(bytes))
                return false;
        } else if (!nextType(h, type, bytes)) {
            return false;
        }
        fields[k] = {type, startAt + total};
        total += bytes;
    }
    for (int blank = k; blank < fieldCount; ++blank)
        fields[blank] = {};
    // The fields past those asked for count only for their bytes.
    for (; h < headerEnd; ++k) {
        quint64 type, bytes;
        if (!nextType(h, type, bytes))
            return false;
        total += bytes;
    }
    n = k;
    // A value past the record's end would have been read out of it: the
    // record is refused before any value of it is.
    return total == length;
}

// True when a field of serial type `type` holds an integer.
inline bool isInteger(quint64 type) { return type < 10 && ((0x37eu >> type) & 1) != 0; }   // 1 to 6, 8 and 9

// The integer of the field `c` (isInteger()): a big-endian integer of 1,
// 2, 3, 4, 6 or 8 bytes, its sign spread, or the 0 or 1 of its type.
[[gnu::always_inline]] inline qint64 integerOf(const Field& c)
{
    const unsigned char* b = c.bytes;
    switch (c.type) {
    case 1:
        return static_cast<signed char>(b[0]);
    case 2:
        return qint16(quint16(twoBytes(b)));
    case 3:
        return qint32(quint32(b[0]) << 24 | quint32(b[1]) << 16 | quint32(b[2]) << 8) >> 8;
    case 4:
        return qint32(fourBytes(b));
    case 5:
        return qint64(quint64(twoBytes(b)) << 48 | quint64(fourBytes(b + 2)) << 16) >> 16;
    case 6:
        return qint64(quint64(fourBytes(b)) << 32 | fourBytes(b + 4));
    default:
        return qint64(c.type - 8);
    }
}

// The real of the field `c` (of type 7).
inline double realOf(const Field& c)
{
    const quint64 bits = quint64(fourBytes(c.bytes)) << 32 | fourBytes(c.bytes + 4);
    double real = 0;
    std::memcpy(&real, &bits, sizeof bits);
    return real;
}

// The bytes of the value of the field `c` (of a type splitRecord() lets pass).
inline size_t byteCount(const Field& c)
{
    static constexpr unsigned char kBytes[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    return c.type < 12 ? kBytes[c.type] : size_t((c.type - 12) / 2);
}

// The value of the field `c`.
inline FieldValue valueOf(const Field& c)
{
    FieldValue v;
    const quint64 type = c.type;
    if (isInteger(type)) {
        v.type = SQLITE_INTEGER;
        v.integer = integerOf(c);
    } else if (type == 7) {
        v.real = realOf(c);
        v.type = std::isnan(v.real) ? SQLITE_NULL : SQLITE_FLOAT;   // the engine reads a NaN as Null
    } else if (type >= 12) {
        v.type = type % 2 ? SQLITE_TEXT : SQLITE_BLOB;
        v.bytes = {reinterpret_cast<const char*>(c.bytes), byteCount(c)};
    }
    return v;
}

// valueOf(c).hash(), taken from the field's type and bytes.
[[gnu::always_inline]] inline quint64 hashOf(const Field& c)
{
    if (isInteger(c.type))
        return hashOfInteger(integerOf(c));
    if (c.type >= 12)
        return hashOfTextOrBlob({reinterpret_cast<const char*>(c.bytes), byteCount(c)}, c.type % 2 != 0);
    if (c.type == 7) {
        const double real = realOf(c);
        return std::isnan(real) ? kNullHash : hashOfReal(real);
    }
    return kNullHash;
}

// True when the field `c` reads as Null.
inline bool isNull(const Field& c) { return c.type == 0 || (c.type == 7 && std::isnan(realOf(c))); }

// True when the fields `a` and `b` are of the same type and bytes: the
// same value, equal to itself in every collation.
inline bool sameBytes(const Field& a, const Field& b)
{
    if (a.type != b.type)
        return false;
    const size_t n = byteCount(a);
    if (n <= 8) {
        // A number or a short text: its bytes compared one by one.
        for (size_t k = 0; k < n; ++k)
            if (a.bytes[k] != b.bytes[k])
                return false;
        return true;
    }
    return std::memcmp(a.bytes, b.bytes, n) == 0;
}

// The engine's order of two values of an index column.
int compareValues(const FieldValue& a, const FieldValue& b, IndexCollation collation);

} // namespace data::detail
