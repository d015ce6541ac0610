#pragma once

#include <QString>
#include <string_view>

struct sqlite3;

namespace data {

// Text comparison without regard to case or accents ("José" = "JOSE" =
// "jose"), as every text column, index, ORDER BY and LIKE of the layer uses.
int compareText(std::string_view a, std::string_view b);   // UTF-8
int compareText(const QString& a, const QString& b);

// LIKE with "%" (any run) and "_" (one character), without regard to case
// or accents; `escape` (when not 0) makes the next pattern character literal.
bool likeMatch(std::string_view text, std::string_view pattern, char32_t escape = 0);

// A pattern written with "*" and "?" as wildcards, as users and older
// filters write them, turned into a LIKE pattern for "LIKE ? ESCAPE '\'"; the
// user's own "%", "_" and "\" stay literal.
QString likeFromWildcards(const QString& pattern);
// A LIKE pattern (for "LIKE ? ESCAPE '\'") that finds `text` anywhere.
QString likeContaining(const QString& text);
// A LIKE pattern (for "LIKE ? ESCAPE '\'") that finds text starting with `text`.
QString likeStartingWith(const QString& text);

// The collation's name as declared on text columns.
inline constexpr const char* kCollationName = "PTBR";

namespace detail {
// Registers the collation, the LIKE, UPPER and LOWER functions, and the
// function decimal_single (convert.h) that the statements of the shop use
// on Single fields.
void registerTextFunctions(sqlite3* db);
}

} // namespace data
