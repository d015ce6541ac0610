#include "platform/os/convert.h"

#include "platform/os/error.h"

#include <cmath>

namespace os {

namespace {

bool isSkipped(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The characters of the text that Val reads, blanks left out.
QString significant(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isSkipped(c))
            out += c;
    }
    return out;
}

// A character that is no digit counts as 99, above both radixes in use, so the loop stops there
// just as it does at an 8 in octal. The value builds up in a double and stays positive: "&HFFFF"
// gives 65535.
double radixValue(QStringView digits, int radix)
{
    double value = 0;
    for (QChar c : digits) {
        const int d = c.isDigit() ? c.digitValue()
                                  : (c.toLower() >= u'a' && c.toLower() <= u'f' ? c.toLower().unicode() - u'a' + 10 : 99);
        if (d >= radix)
            break;
        value = value * radix + d;
    }
    return value;
}

} // namespace

double val(QStringView text)
{
    const QString s = significant(text);
    if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive))
        return radixValue(QStringView(s).mid(2), 16);
    if (s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive))
        return radixValue(QStringView(s).mid(2), 8);

    // Build the longest prefix in C form: [sign] digits [. digits] [e [sign] digits].
    QString number;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'-' || s[i] == u'+'))
        number += s[i++];
    bool digits = false;
    // isDigit() also accepts the digits of other scripts; the limit of 128 leaves only 0 to 9.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        number += s[i++];
        digits = true;
    }
    if (i < s.size() && s[i] == u'.') {
        number += s[i++];
        while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
            number += s[i++];
            digits = true;
        }
    }
    if (!digits)
        return 0;
    if (i < s.size() && (s[i].toLower() == u'e' || s[i].toLower() == u'd')) {
        QString exponent = QStringLiteral("e");
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'-' || s[j] == u'+'))
            exponent += s[j++];
        bool expDigits = false;
        while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) {
            exponent += s[j++];
            expDigits = true;
        }
        // The exponent joins the number only once it has a digit: "1D3" becomes "1e3" and gives
        // 1000, while "2e+" stays 2.
        if (expDigits)
            number += exponent;
    }
    const double value = number.toDouble();
    // An exponent too large for a double, as in "1e999", gives infinity, which is returned as 0.
    return std::isfinite(value) ? value : 0;
}

bool isNumeric(QStringView text)
{
    return core::parseNumber(text).has_value();
}

bool isDate(QStringView text)
{
    return core::parseDateTime(text).has_value();
}

std::optional<double> toNumber(QStringView text)
{
    return core::parseNumber(text);
}

std::optional<core::DateTime> toDate(QStringView text)
{
    return core::parseDateTime(text);
}

double toNumberOrThrow(QStringView text)
{
    const auto value = core::parseNumber(text);
    // The dereference below relies on fail() not returning.
    if (!value)
        fail(err::TypeMismatch, text.toString());
    return *value;
}

core::DateTime toDateOrThrow(QStringView text)
{
    const auto value = core::parseDateTime(text);
    if (!value)
        fail(err::TypeMismatch, text.toString());
    return *value;
}

} // namespace os
