/*
 * Compares and matches UTF-8 text by folded characters and gives SQLite the same rules, so that
 * SQL and C++ code agree on which texts are equal and how they sort. Text is decoded one code
 * point at a time and folded; compareText() and likeMatch() are built on these two steps, and the
 * SQLite callbacks only unpack their arguments and call them. registerTextFunctions() must run on
 * each handle before a statement uses the collation or these functions. Indexes on text columns
 * are stored in this order, so a change to the folding puts existing indexes out of order.
 */
#include "platform/data/collation.h"

#include "platform/data/convert.h"

#include <QChar>
#include <algorithm>
#include <array>
#include <cstring>
#include <sqlite3.h>

namespace data {

namespace {

// Folded form (lower case, accent removed) of the Latin letters; built once.
struct FoldTable {
    // Code points from here up are not in the table: fold() only folds their case and leaves
    // accents on.
    static constexpr char32_t kSize = 0x250;
    std::array<char32_t, kSize> map{};
    FoldTable()
    {
        for (char32_t cp = 0; cp < kSize; ++cp) {
            char32_t base = cp;
            if (cp >= 0x80) {
                // Canonical decomposition puts the base letter first: U+00C9 (É) becomes E and a
                // combining accent, E is kept, and folding makes it e. A letter that does not
                // decompose, such as ø, only has its case folded.
                const QString decomposed = QString(QChar(char16_t(cp))).normalized(QString::NormalizationForm_D);
                if (!decomposed.isEmpty())
                    base = decomposed.at(0).unicode();
            }
            map[cp] = QChar::toCaseFolded(base);
        }
    }
};

const FoldTable& foldTable()
{
    // Built at the first call and only read afterwards.
    static const FoldTable table;
    return table;
}

inline char32_t fold(char32_t cp)
{
    if (cp < 0x80)
        return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    if (cp < FoldTable::kSize)
        return foldTable().map[cp];
    return QChar::toCaseFolded(cp);
}

// Decodes one UTF-8 code point at s[i]; malformed bytes stand for themselves.
inline char32_t nextCodePoint(std::string_view s, size_t& i)
{
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        ++i;
        return c;
    }
    const int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
    // A continuation byte with no lead before it, or a character cut off by the end of the text,
    // is taken as one byte. Every path moves `i` on by at least one, which the loops of the
    // callers need in order to end.
    if (extra == 0 || i + extra >= s.size()) {
        ++i;
        return c;
    }
    // The mask keeps the lead byte's payload: 5, 4 or 3 bits for sequences of 2, 3 or 4 bytes. For
    // C3 A9 that is 3, then 3 * 64 + 0x29 = 0xE9, é.
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        const unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) {
            ++i;
            return c;
        }
        cp = (cp << 6) | (cc & 0x3F);
    }
    i += extra + 1;
    return cp;
}

// SQLite gives lengths in bytes and the text need not end in a zero, so both lengths go along.
int collate(void*, int lenA, const void* a, int lenB, const void* b)
{
    return compareText(std::string_view(static_cast<const char*>(a), size_t(lenA)),
                       std::string_view(static_cast<const char*>(b), size_t(lenB)));
}

std::string_view argText(sqlite3_value* v)
{
    // The text is asked for before its size, as the conversion to UTF-8 may change the size. The
    // view belongs to the SQLite value and must not outlive the call.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(v));
    return p ? std::string_view(p, size_t(sqlite3_value_bytes(v))) : std::string_view();
}

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    for (int k = 0; k < argc; ++k)
        if (sqlite3_value_type(argv[k]) == SQLITE_NULL) {
            // A Null operand makes the result Null, not false, as SQL expects of LIKE.
            sqlite3_result_null(ctx);
            return;
        }
    // "text LIKE pattern" calls like(pattern, text [, escape]).
    const std::string_view pattern = argText(argv[0]);
    const std::string_view text = argText(argv[1]);
    char32_t escape = 0;
    if (argc == 3) {
        const std::string_view e = argText(argv[2]);
        size_t i = 0;
        // One code point must use up the whole text: "\" passes, while "ab" stops at 1 of 2 bytes
        // and is refused, as is empty text.
        if (e.empty() || (escape = nextCodePoint(e, i), i != e.size())) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    sqlite3_result_int(ctx, likeMatch(text, pattern, escape) ? 1 : 0);
}

void caseFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const std::string_view s = argText(argv[0]);
    const QString q = QString::fromUtf8(s.data(), qsizetype(s.size()));
    // One callback serves both functions: the user data is set for upper and null for lower.
    const bool upper = sqlite3_user_data(ctx) != nullptr;
    const QByteArray out = (upper ? q.toUpper() : q.toLower()).toUtf8();
    // `out` ends with this call, so SQLite is told to take its own copy.
    sqlite3_result_text(ctx, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

// "50%_a" becomes "50\%\_a". The backslash is escaped too, or one in the text would make the
// character after it literal and vanish from the match.
QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size() + 4);
    for (QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out.append(QLatin1Char('\\'));
        out.append(c);
    }
    return out;
}

} // namespace

int compareText(std::string_view a, std::string_view b)
{
    // Bytes the two have in common compare equal: they are skipped, eight at
    // a time, back to the start of the character where the two part (a
    // continuation byte belongs to the character begun before it, and a
    // character never runs past a byte that does not continue it, so the
    // characters before that point read alike in both).
    const size_t common = std::min(a.size(), b.size());
    size_t same = 0;
    while (same + 8 <= common && std::memcmp(a.data() + same, b.data() + same, 8) == 0)
        same += 8;
    while (same < common && a[same] == b[same])
        ++same;
    auto continues = [](std::string_view s, size_t at) {
        return at < s.size() && (static_cast<unsigned char>(s[at]) & 0xC0) == 0x80;
    };
    // é (C3 A9) and è (C3 A8) share their first byte: `same` is 1, inside the character, and goes
    // back to 0 so that both are decoded whole.
    while (same > 0 && (continues(a, same) || continues(b, same)))
        --same;
    // The two positions move separately from here, since equal characters may differ in length: é
    // takes two bytes and e one.
    size_t i = same, j = same;
    while (i < a.size() && j < b.size()) {
        const unsigned char ca = static_cast<unsigned char>(a[i]);
        const unsigned char cb = static_cast<unsigned char>(b[j]);
        if ((ca | cb) < 0x80) {
            // Both plain ASCII: the common case, without decoding.
            const int fa = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
            const int fb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
            if (fa != fb)
                return fa < fb ? -1 : 1;
            ++i;
            ++j;
            continue;
        }
        const char32_t fa = fold(nextCodePoint(a, i));
        const char32_t fb = fold(nextCodePoint(b, j));
        if (fa != fb)
            return fa < fb ? -1 : 1;
    }
    // All characters compared were equal, so the text with some left sorts last: "Jose" comes
    // before "Joseph".
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

// Goes through UTF-8 so that lists sorted in memory have the order the database gives.
int compareText(const QString& a, const QString& b)
{
    const QByteArray ua = a.toUtf8(), ub = b.toUtf8();
    return compareText(std::string_view(ua.constData(), size_t(ua.size())),
                       std::string_view(ub.constData(), size_t(ub.size())));
}

// With "%na" on "banana", the "%" gives way until "na" fits at 2; the pattern then ends with text
// left, so the "%" takes more and "na" fits again at 4, where both end. The match must cover the
// whole text.
bool likeMatch(std::string_view text, std::string_view pattern, char32_t escape)
{
    // Iterative match with one backtrack point for the last "%".
    size_t t = 0, p = 0;
    size_t starP = std::string_view::npos, starT = 0;
    while (t < text.size()) {
        if (p < pattern.size()) {
            size_t pNext = p;
            char32_t pc = nextCodePoint(pattern, pNext);
            bool literal = false;
            // An escape character that ends the pattern has nothing to make literal and is matched
            // like any other pattern character.
            if (escape && pc == escape && pNext < pattern.size()) {
                pc = nextCodePoint(pattern, pNext);
                literal = true;
            }
            if (!literal && pc == U'%') {
                // Only the latest "%" needs remembering: what stands before it has already matched
                // at the earliest place, and a later one would leave less text for the rest.
                starP = pNext;
                starT = t;
                p = pNext;
                continue;
            }
            size_t tNext = t;
            const char32_t tc = nextCodePoint(text, tNext);
            if ((!literal && pc == U'_') || fold(pc) == fold(tc)) {
                p = pNext;
                t = tNext;
                continue;
            }
        }
        if (starP == std::string_view::npos)
            return false;
        // Let the last "%" take one more character and try again.
        size_t tNext = starT;
        // The step is a whole code point, so a retry never begins inside a character.
        nextCodePoint(text, tNext);
        starT = tNext;
        t = starT;
        p = starP;
    }
    // The text is used up: what is left of the pattern may only be "%", which match nothing at
    // all. "abc" fits "abc%%" but not "abc_".
    while (p < pattern.size()) {
        size_t pNext = p;
        if (nextCodePoint(pattern, pNext) != U'%')
            return false;
        p = pNext;
    }
    return true;
}

// "a*b_?" becomes "a%b\__": the user's "_" is literal and the "?" is the wildcard. No "%" is added
// at the ends, so the pattern still has to cover the whole text.
QString likeFromWildcards(const QString& pattern)
{
    QString out;
    out.reserve(pattern.size() + 4);
    for (QChar c : pattern) {
        if (c == QLatin1Char('*'))
            out.append(QLatin1Char('%'));
        else if (c == QLatin1Char('?'))
            out.append(QLatin1Char('_'));
        else if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out.append(QLatin1Char('\\')).append(c);
        else
            out.append(c);
    }
    return out;
}

QString likeContaining(const QString& text)
{
    // Empty text gives "%%", which matches every text but not Null.
    return QLatin1Char('%') + escapeLike(text) + QLatin1Char('%');
}

QString likeStartingWith(const QString& text)
{
    return escapeLike(text) + QLatin1Char('%');
}

namespace {

// decimal_single(x): a Single field's value as the decimal it was written
// as (singleAsDecimal), so that what SQL sums and multiplies is what the
// windows show. Null stays Null; text comes back as it is.
void singleDecimalFunction(sqlite3_context* context, int, sqlite3_value** args)
{
    // The storage is looked at before any conversion, so text that is not a number is passed on
    // instead of being read as 0.
    const int storage = sqlite3_value_type(args[0]);
    if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
        sqlite3_result_double(context, singleAsDecimal(sqlite3_value_double(args[0])));
    else
        sqlite3_result_value(context, args[0]);
}

} // namespace

namespace detail {

void registerTextFunctions(sqlite3* db)
{
    // Builds the table now, not in the middle of the first comparison.
    foldTable();
    sqlite3_create_collation_v2(db, kCollationName, SQLITE_UTF8, nullptr, collate, nullptr);
    // Deterministic: SQLite may compute a call with constant arguments once per statement.
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    // Replacing like() also stops SQLite from turning a LIKE with a fixed beginning into an index
    // range, as it does only for its own function.
    sqlite3_create_function_v2(db, "like", 2, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "like", 3, flags, nullptr, likeFunction, nullptr, nullptr, nullptr);
    // Only the address matters, as the sign for upper; it is static because SQLite keeps the
    // pointer as long as the function is registered.
    static int upperTag = 1;
    sqlite3_create_function_v2(db, "upper", 1, flags, &upperTag, caseFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, caseFunction, nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(db, kSingleDecimalFunction, 1, flags | SQLITE_INNOCUOUS, nullptr, singleDecimalFunction,
                               nullptr, nullptr, nullptr);
}

} // namespace detail
} // namespace data
