#pragma once

#include "platform/core/convert.h"

#include <QString>
#include <optional>

// Text to numbers and dates. The pt-BR readers are those of the database
// layer (core::parseNumber, core::parseDateTime), so a value typed in a box
// converts exactly as it would when stored in a field.
namespace os {

// The number at the start of the text in the classic BASIC way, whatever
// the locale: blanks, tabs and line breaks are skipped anywhere; an optional
// sign, digits, "." as the decimal point and an exponent ("E" or "D") are
// read up to the first other character; "&H" and "&O" read hexadecimal and
// octal. Nothing readable gives 0. Val("12abc") = 12, Val("1,5") = 1,
// Val(" 1 2.5") = 12.5.
double val(QStringView text);

// Whether the text reads as a pt-BR number: "12,50", "R$ 1.234,56",
// "-3", "(2,5)" are numeric; "", "1,,2", "12a" are not.
bool isNumeric(QStringView text);

// Whether the text reads as a date and/or time ("05/03/2024", "5/3/24",
// "10:30"; two-digit years are 20yy).
bool isDate(QStringView text);

// The number or date the text reads as, or nothing.
std::optional<double> toNumber(QStringView text);
std::optional<core::DateTime> toDate(QStringView text);

// As above, throwing core::Error 13 (type mismatch) when the text is not a
// number or a date.
double toNumberOrThrow(QStringView text);
core::DateTime toDateOrThrow(QStringView text);

} // namespace os
