// The order an index gives two values, as the check of a whole file
// compares its entries.

#include "platform/data/file/record_fields.h"

#include "platform/data/collation.h"

#include <algorithm>
#include <cstring>
#include <sqlite3.h>
#include <string_view>

namespace data::detail {

namespace {

// Ranks storage classes in the engine's sort order: Null, numbers, text, blob. Integer and real
// share rank 1, so 2 and 2.5 are compared by value.
int typeClass(int type)
{
    return type == SQLITE_NULL ? 0 : type == SQLITE_INTEGER || type == SQLITE_FLOAT ? 1 : type == SQLITE_TEXT ? 2 : 3;
}

int signOf(long double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// A prefix sorts before the longer value: "ab" against "abc" ties over two bytes, then signOf(2 -
// 3) gives -1.
int compareBytes(std::string_view a, std::string_view b)
{
    const int r = std::memcmp(a.data(), b.data(), std::min(a.size(), b.size()));
    return r != 0 ? r : signOf((long double)a.size() - (long double)b.size());
}

} // namespace

// Only the sign of the result has meaning: a Null against a blob gives -3, a memcmp() result may
// be any size.
int compareValues(const FieldValue& a, const FieldValue& b, IndexCollation collation)
{
    const int ca = typeClass(a.type), cb = typeClass(b.type);
    if (ca != cb)
        return ca - cb;
    switch (ca) {
    case 0:
        return 0;
    case 1: {
        if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER)
            return a.integer < b.integer ? -1 : a.integer > b.integer;
        // Where long double has a 64-bit mantissa, as on x86, each 64-bit integer converts
        // exactly; a double would round 2^53 + 1 to 2^53 and make the two equal.
        const long double x = a.type == SQLITE_INTEGER ? (long double)a.integer : (long double)a.real;
        const long double y = b.type == SQLITE_INTEGER ? (long double)b.integer : (long double)b.real;
        return signOf(x - y);
    }
    case 2:
        if (a.bytes == b.bytes)
            return 0;   // a text equals itself in every collation
        switch (collation) {
        case IndexCollation::PtBr:
            return compareText(a.bytes, b.bytes);
        case IndexCollation::NoCase: {
            // Folds ASCII letters only.
            const int r = sqlite3_strnicmp(a.bytes.data(), b.bytes.data(), int(std::min(a.bytes.size(), b.bytes.size())));
            return r != 0 ? r : signOf((long double)a.bytes.size() - (long double)b.bytes.size());
        }
        case IndexCollation::NoBlanks: {
            // Only trailing spaces are dropped, so "a  " equals "a" while a trailing tab still
            // counts.
            std::string_view x(a.bytes), y(b.bytes);
            while (!x.empty() && x.back() == ' ')
                x.remove_suffix(1);
            while (!y.empty() && y.back() == ' ')
                y.remove_suffix(1);
            return compareBytes(x, y);
        }
        case IndexCollation::Binary:
            break;
        }
        return compareBytes(a.bytes, b.bytes);
    default:
        // Blobs ignore the column's collation.
        return compareBytes(a.bytes, b.bytes);
    }
}

} // namespace data::detail
