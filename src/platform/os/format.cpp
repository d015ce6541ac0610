/*
 * Turns numbers, dates and text into Brazilian-style text by a named format or a pattern. The
 * public format() overloads hand over to formatValue, which decides between a name, a date pattern
 * and a number pattern, in that order, after trying a short way for patterns made of digit places
 * alone. Number patterns are split into sections, parsed into tokens and filled with digits from
 * decimalDigits; the short way does the same work in fixed character buffers, and the two must
 * round alike. Date patterns are read letter by letter in formatDate. A value moves between number
 * and date through the serial conversions of core, so either kind of value can meet either kind of
 * pattern.
 */
#include "platform/os/format.h"

#include <QDate>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <iterator>
#include <cmath>
#include <optional>
#include <vector>

namespace os {

namespace {

// Patterns use these two signs the other way round: "#,##0.00" shows 1234.5 as "1.234,50".
const QChar kDecimalMark = QLatin1Char(',');
const QChar kGroupMark = QLatin1Char('.');

// ---------------------------------------------------------------- digits

// A non-negative value rounded to `decimals` places: the digits before the
// mark (no leading zeros, empty for zero) and exactly `decimals` after it.
struct Digits {
    QString whole;
    QString fraction;
    bool isZero() const
    {
        // An empty fraction passes all_of, so a value with no decimals is zero as soon as `whole`
        // is empty.
        return whole.isEmpty() && std::all_of(fraction.begin(), fraction.end(), [](QChar c) { return c == u'0'; });
    }
};

// Adds one to a string of decimal digits.
void increment(QString& digits)
{
    // Works from the last digit, turning each 9 into 0 until a digit can take the carry: "199"
    // becomes "200". When all are nines, or the string is empty, a new "1" goes in front: "99"
    // becomes "100" and "" becomes "1".
    for (qsizetype i = digits.size() - 1; i >= 0; --i) {
        if (digits[i] != u'9') {
            digits[i] = QChar(digits[i].unicode() + 1);
            return;
        }
        digits[i] = u'0';
    }
    digits.prepend(u'1');
}

// Rounds on decimal text instead of multiplying by a power of ten, which would bring in binary
// error. For 2.345 and 2 decimals the mantissa is "234500000000000" and the exponent 0, so 3
// digits are kept: "234", raised to "235" by the 5 that follows, then split into "2" and "35".
// Zero, infinity and NaN skip this and come out as all zeros. A negative `decimals` counts as 0.
Digits decimalDigits(double absValue, int decimals)
{
    Digits out;
    decimals = std::max(decimals, 0);
    QString scaled; // the value times 10^decimals, rounded, as digits
    if (absValue != 0 && std::isfinite(absValue)) {
        // 15 significant digits: what a double holds faithfully, so 2.345
        // reads as 2.345 (not 2.34499...) and its half rounds up.
        const QString e = QString::number(absValue, 'e', 14);
        const qsizetype ePos = e.indexOf(u'e');
        const int exponent = e.mid(ePos + 1).toInt();
        QString mantissa = e.left(ePos);
        mantissa.remove(u'.');
        const int keep = exponent + decimals + 1; // mantissa digits at or above the last place
        // The last place asked for lies at or beyond the 15 digits, so nothing is rounded and
        // zeros fill the gap.
        if (keep >= mantissa.size()) {
            scaled = mantissa + QString(keep - mantissa.size(), u'0');
        } else if (keep >= 0) {
            // `keep` may be 0, when the first digit alone decides: 0.5 with no decimals keeps ""
            // and increment makes it "1". A negative `keep` means the value is below a tenth of
            // the last place, and `scaled` stays empty.
            scaled = mantissa.left(keep);
            if (mantissa[keep] >= u'5')
                increment(scaled);
        }
    }
    // Guarantees one digit before the mark, so the split below always finds `decimals` digits:
    // 0.05 with 2 decimals gives "5", padded to "005".
    if (scaled.size() < decimals + 1)
        scaled.prepend(QString(decimals + 1 - scaled.size(), u'0'));
    out.whole = scaled.left(scaled.size() - decimals);
    out.fraction = scaled.right(decimals);
    qsizetype lead = 0;
    while (lead < out.whole.size() && out.whole[lead] == u'0')
        ++lead;
    out.whole.remove(0, lead);
    return out;
}

// ---------------------------------------------------------------- patterns

// Splits a pattern into its ";" sections, minding quotes and "\".
QStringList sections(QStringView pattern)
{
    // Quotes and backslashes stay in the pieces because parseNumberPattern reads them again. The
    // result has at least one section, even for an empty pattern, so parts[0] exists for
    // formatNumber.
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QChar c = pattern[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (c == u'\\' && !quoted && i + 1 < pattern.size()) {
            current += c;
            c = pattern[++i];
        } else if (c == u';' && !quoted) {
            out.append(current);
            current.clear();
            continue;
        }
        current += c;
    }
    out.append(current);
    return out;
}

// Whether the pattern names date or time parts.
bool isDatePattern(QStringView pattern)
{
    // A single bare letter of the set is enough: "0 dias" counts as a date pattern, while the same
    // word in quotes leaves it a number pattern. An unclosed quote covers the rest of the pattern,
    // as it does in the two parsers.
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == u'\\') {
            ++i;
        } else {
            switch (c.toLower().unicode()) {
            case u'd': case u'm': case u'y': case u'h': case u'n': case u's': case u'w': case u'q':
                return true;
            default:
                break;
            }
        }
    }
    return false;
}

// ---------------------------------------------------------------- numbers

struct Token {
    enum Kind { Literal, Zero, Hash, Point } kind;
    QString text; // for literals
};

// A section in parsed form. For "#,##0.00" it holds four integer places, firstZero 3, two fraction
// places and grouping on; the number of digits always shown is integerPlaces - firstZero, here 1.
struct NumberPattern {
    std::vector<Token> tokens;
    bool grouping = false;
    double scale = 1;
    int integerPlaces = 0;
    int firstZero = -1; // index among the integer places of the leftmost "0"
    int fractionPlaces = 0;
};

NumberPattern parseNumberPattern(QStringView section)
{
    NumberPattern p;
    bool afterPoint = false;
    // What a comma means depends on what comes after it, so commas are only counted here and
    // settled at the next integer place, at the point or at the end. "#,##0" groups; "0,.0"
    // divides by 1000 and shows 1234567 as "1234,6".
    int pendingCommas = 0; // commas seen since the last integer place
    auto literal = [&](QStringView text) {
        if (!p.tokens.empty() && p.tokens.back().kind == Token::Literal)
            p.tokens.back().text += text;
        else
            p.tokens.push_back({Token::Literal, text.toString()});
    };
    auto settleCommas = [&](bool placeFollows) {
        // Commas between integer places group; commas after the last
        // integer place divide by a thousand each.
        if (pendingCommas > 0) {
            if (placeFollows && p.integerPlaces > 0)
                p.grouping = true;
            else if (!placeFollows && p.integerPlaces > 0)
                p.scale /= std::pow(1000.0, pendingCommas);
        }
        pendingCommas = 0;
    };
    for (qsizetype i = 0; i < section.size(); ++i) {
        const QChar c = section[i];
        if (c == u'"') {
            const qsizetype close = section.indexOf(u'"', i + 1);
            // An unclosed quote runs to the end of the section. Setting `i` to the closing quote
            // lets the loop's own step move past it.
            const qsizetype end = close < 0 ? section.size() : close;
            literal(section.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < section.size())
                literal(section.mid(++i, 1));
        } else if (c == u'0' || c == u'#') {
            if (!afterPoint) {
                settleCommas(true);
                if (c == u'0' && p.firstZero < 0)
                    p.firstZero = p.integerPlaces;
                ++p.integerPlaces;
            } else {
                ++p.fractionPlaces;
            }
            p.tokens.push_back({c == u'0' ? Token::Zero : Token::Hash, {}});
        } else if (c == u'.' && !afterPoint) {
            // No integer place can follow the point, so the commas still pending are divisors.
            // Later commas and points fall through to the literal branch.
            settleCommas(false);
            afterPoint = true;
            p.tokens.push_back({Token::Point, {}});
        } else if (c == u',' && !afterPoint) {
            ++pendingCommas;
        } else if (c == u'%') {
            // Only a bare "%" scales; one in quotes or after a backslash was taken as a literal
            // above. 0.125 with "0.0%" becomes 12.5 and shows "12,5%".
            p.scale *= 100;
            literal(u"%");
        } else {
            literal(section.mid(i, 1));
        }
    }
    settleCommas(false);
    return p;
}

QString formatNumberSection(double absValue, QStringView section, bool minus)
{
    const NumberPattern p = parseNumberPattern(section);
    // Scaling comes before rounding, so the decimals asked for are those of the number shown, not
    // of the value passed in.
    const Digits d = decimalDigits(absValue * p.scale, p.fractionPlaces);

    QString whole = d.whole;
    const int minimum = p.firstZero < 0 ? 0 : p.integerPlaces - p.firstZero;
    if (whole.size() < minimum)
        whole.prepend(QString(minimum - whole.size(), u'0'));

    // Trailing "#" places drop their zeros.
    QString fraction = d.fraction;
    {
        // Walks the places from the right and stops at the first "0" place or non-zero digit. 1.5
        // with "0.0##" has the fraction "500", which shrinks to "5" and shows "1,5". Literals
        // among the places are stepped over and still shown.
        int place = p.fractionPlaces;
        for (auto it = p.tokens.rbegin(); it != p.tokens.rend() && place > 0; ++it) {
            if (it->kind == Token::Point)
                break;
            if (it->kind == Token::Literal)
                continue;
            if (it->kind == Token::Zero || fraction[place - 1] != u'0')
                break;
            fraction.chop(1);
            --place;
        }
    }

    QString out;
    // Tested on the rounded digits, so -0.001 with "0.00" shows "0,00" without a minus.
    if (minus && !d.isZero())
        out += u'-';
    qsizetype next = 0; // next digit of `whole` to show
    auto emitDigits = [&](qsizetype count) {
        for (qsizetype k = 0; k < count; ++k, ++next) {
            out += whole[next];
            // Counts the digits still to come in the whole number, not the places in the pattern,
            // so digits crowded into the leftmost place are grouped too: after the 1 of 1234 three
            // remain and the mark follows.
            const qsizetype remaining = whole.size() - 1 - next;
            if (p.grouping && remaining > 0 && remaining % 3 == 0)
                out += kGroupMark;
        }
    };
    int integerPlace = 0;
    int fractionPlace = 0;
    bool pointSeen = false;
    for (const Token& t : p.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Point:
            // With no integer place the whole digits go out just before the mark: ".00" shows 12.5
            // as "12,50" and 0.5 as ",50".
            if (p.integerPlaces == 0)
                emitDigits(whole.size() - next);
            out += kDecimalMark;
            pointSeen = true;
            break;
        case Token::Zero:
        case Token::Hash:
            if (!pointSeen) {
                // Place i (from the left) shows the digit that stands
                // integerPlaces - i from the right; the leftmost place also
                // takes every digit that does not fit.
                const qsizetype fromRight = p.integerPlaces - integerPlace;
                // 1234 with "00" has two places for four digits: the first shows 4 - 2 + 1 = 3 of
                // them, "123", and the second shows "4". When the number is shorter than the
                // pattern the count would be negative, hence the floor of 0.
                if (integerPlace == 0)
                    emitDigits(std::max<qsizetype>(whole.size() - fromRight + 1, 0));
                else if (whole.size() >= fromRight)
                    emitDigits(1);
                ++integerPlace;
            } else {
                // The fraction may have been shortened above, and the "#" places left without a
                // digit show nothing.
                if (fractionPlace < fraction.size())
                    out += fraction[fractionPlace];
                ++fractionPlace;
            }
            break;
        }
    }
    // A pattern without any place or point still shows the number, after its literals.
    if (!pointSeen && p.integerPlaces == 0)
        emitDigits(whole.size() - next);
    return out;
}

QString formatNumber(double value, QStringView pattern)
{
    const QStringList parts = sections(pattern);
    const bool negative = value < 0;
    const double absValue = std::fabs(value);
    // Zero takes the third section only when that one is there and not empty; otherwise it uses
    // the first. The choice is made on the value before rounding, so -0.001 still takes the
    // negative section.
    if (value == 0 && parts.size() >= 3 && !parts[2].isEmpty())
        return formatNumberSection(0, parts[2], false);
    // No minus is passed on, because a negative section carries its own sign: "0.00;(0.00)" shows
    // -2 as "(2,00)".
    if (negative && parts.size() >= 2 && !parts[1].isEmpty())
        return formatNumberSection(absValue, parts[1], false);
    return formatNumberSection(absValue, parts[0], negative);
}

// ---------------------------------------------------------------- digit places alone

// More decimals than this take the general way.
constexpr int kMaxPlacesOnlyDecimals = 30;

// A pattern of digit places and nothing else ("0", "00.00000", "#,##0.00",
// "0000000#"): every integer digit shown, at least `minimum` of them,
// grouped or not, then the decimal mark and `decimals` digits when there is
// a point.
struct PlacesOnly {
    int minimum = 0;
    bool grouping = false;
    bool point = false;
    int decimals = 0;
};

// Accepts just the patterns whose result needs no token list. Literals, "%", sections, commas that
// divide and "#" after the point give nullopt, which sends the pattern the general way.
std::optional<PlacesOnly> placesOnly(QStringView pattern)
{
    PlacesOnly p;
    int places = 0;
    int firstZero = -1;
    bool comma = false;
    qsizetype i = 0;
    for (; i < pattern.size() && pattern[i] != u'.'; ++i) {
        const QChar c = pattern[i];
        if (c == u'0' || c == u'#') {
            p.grouping = p.grouping || comma;
            comma = false;
            if (c == u'0' && firstZero < 0)
                firstZero = places;
            ++places;
        } else if (c == u',' && places > 0) {
            comma = true;
        } else {
            return std::nullopt;
        }
    }
    // A comma still open here stands after the last integer place and would mean division by 1000.
    if (places == 0 || comma)
        return std::nullopt;
    if (i < pattern.size()) {
        p.point = true;
        for (++i; i < pattern.size(); ++i) {
            if (pattern[i] != u'0')
                return std::nullopt;
            ++p.decimals;
        }
    }
    if (p.decimals > kMaxPlacesOnlyDecimals)
        return std::nullopt;
    // "0000000#" has its first "0" at place 0 of 8, so at least 8 digits are shown; "#,##0" has it
    // at 3 of 4, so one is.
    p.minimum = firstZero < 0 ? 0 : places - firstZero;
    return p;
}

// Below this a double's 15 significant digits never end in a tie, so any
// correct conversion gives them alike.
constexpr double kPlacesOnlyLimit = 1e14;

// `value` (finite, under kPlacesOnlyLimit in size) in a pattern of digit
// places alone, rounded as decimalDigits rounds; `symbol` stands after the
// minus, before the digits.
QString formatPlacesOnly(double value, const PlacesOnly& p, QLatin1String symbol = {})
{
    // The value's 15 significant digits and its exponent: "d.dddddddddddddde±x".
    char e[32];
    const double absValue = std::fabs(value);
    const char* end = std::to_chars(std::begin(e), std::end(e), absValue, std::chars_format::scientific, 14).ptr;
    char mantissa[15];
    mantissa[0] = e[0];
    // The text has a fixed layout: one digit, the point, 14 digits at 2 to 15, "e" at 16 and the
    // exponent's sign at 17.
    std::copy(e + 2, e + 16, mantissa + 1);
    int exponent = 0;
    // from_chars takes a minus but not a plus, so a plus is skipped.
    std::from_chars(e[17] == '+' ? e + 18 : e + 17, end, exponent);

    // The value times 10^decimals, rounded half up on those digits, with
    // zeros in front up to one whole digit.
    char scaled[kMaxPlacesOnlyDecimals + 32];
    int size = 0;
    // Callers must have checked kPlacesOnlyLimit. It holds the exponent to 14 at most, after
    // rounding up, so `keep` reaches no more than 14 + 30 + 1 = 45 and fits in `scaled`. Zero gets
    // -1 to skip both branches and be filled with zeros below.
    const int keep = absValue == 0 ? -1 : exponent + p.decimals + 1;
    if (keep >= 15) {
        std::copy(mantissa, mantissa + 15, scaled);
        std::fill(scaled + 15, scaled + keep, '0');
        size = keep;
    } else if (keep >= 0) {
        std::copy(mantissa, mantissa + keep, scaled + 1);
        scaled[0] = '0';   // room for a carry
        size = keep + 1;
        if (mantissa[keep] >= '5') {
            int k = size - 1;
            // The "0" put in front ends this loop, since it is never a 9. 9.996 with 2 decimals
            // starts as "0999", its next digit 6 rounds up, and "1000" reads as "10,00".
            for (; scaled[k] == '9'; --k)
                scaled[k] = '0';
            ++scaled[k];
        }
    }
    if (size < p.decimals + 1) {
        // The old and new positions overlap, so the digits are moved from the last one back. For
        // 0.05 with 2 decimals "05" becomes "005".
        std::copy_backward(scaled, scaled + size, scaled + p.decimals + 1);
        std::fill(scaled, scaled + (p.decimals + 1 - size), '0');
        size = p.decimals + 1;
    }
    const int wholeEnd = size - p.decimals;
    int lead = 0;
    while (lead < wholeEnd && scaled[lead] == '0')
        ++lead;
    // Looks at the rounded digits, so that a small negative value showing only zeros gets no
    // minus.
    const bool zero = std::all_of(scaled, scaled + size, [](char c) { return c == '0'; });

    QString out;
    out.reserve(symbol.size() + wholeEnd + p.decimals + wholeEnd / 3 + p.minimum + 2);
    if (value < 0 && !zero)
        out += u'-';
    out += symbol;
    // The whole digits, padded with zeros to the minimum, grouped by thousands.
    const int digits = std::max(wholeEnd - lead, p.minimum);
    for (int k = 0; k < digits; ++k) {
        // Goes negative when the pattern asks for more digits than the buffer has before the mark;
        // comparing with `lead` first keeps such an index from being read. 7 with "0000" starts at
        // -2 and gives three zeros, then the 7.
        const int at = wholeEnd - digits + k;
        out += at >= lead ? QLatin1Char(scaled[at]) : QLatin1Char('0');
        const int remaining = digits - 1 - k;
        if (p.grouping && remaining > 0 && remaining % 3 == 0)
            out += kGroupMark;
    }
    // Kept apart from the number of decimals because "0." shows the mark with no digit after it.
    if (p.point) {
        out += kDecimalMark;
        for (int k = wholeEnd; k < size; ++k)
            out += QLatin1Char(scaled[k]);
    }
    return out;
}

// `value` in a pattern of digit places alone, when it is one and the value
// is within the limit.
std::optional<QString> formatPlacesOnly(double value, QStringView pattern)
{
    // Written as a negated "less than" so that NaN, which fails every comparison, also goes the
    // general way.
    if (!(std::fabs(value) < kPlacesOnlyLimit))
        return std::nullopt;
    const std::optional<PlacesOnly> p = placesOnly(pattern);
    if (!p)
        return std::nullopt;
    return formatPlacesOnly(value, *p);
}

// ---------------------------------------------------------------- dates

const char16_t* const kMonths[12] = {u"janeiro", u"fevereiro", u"março", u"abril", u"maio", u"junho",
                                     u"julho", u"agosto", u"setembro", u"outubro", u"novembro", u"dezembro"};
const char16_t* const kMonthsShort[12] = {u"jan", u"fev", u"mar", u"abr", u"mai", u"jun",
                                          u"jul", u"ago", u"set", u"out", u"nov", u"dez"};
// Monday first, to match QDate::dayOfWeek().
const char16_t* const kWeekdays[7] = {u"segunda-feira", u"terça-feira", u"quarta-feira", u"quinta-feira",
                                      u"sexta-feira", u"sábado", u"domingo"};
const char16_t* const kWeekdaysShort[7] = {u"seg", u"ter", u"qua", u"qui", u"sex", u"sáb", u"dom"};

const QString kShortDate = QStringLiteral("dd/mm/yyyy");
// "de" is quoted because formatDate would read its "d" as the day.
const QString kLongDate = QStringLiteral("dddd, d \"de\" mmmm \"de\" yyyy");

QString twoDigits(int n)
{
    return QString::number(n).rightJustified(2, u'0');
}

QString formatDate(const core::DateTime& v, QStringView pattern)
{
    const QDate date = v.date;
    // An invalid time would give -1 for its hour, minute and second; midnight stands in for it.
    const QTime time = v.time.isValid() ? v.time : QTime(0, 0);
    QString out;
    // Separators and quoted text leave it set, so the "mm" of "hh:mm" still finds it; any other
    // date or time part clears it. In "dd/mm/yyyy hh:mm" the first "mm" is the month and the
    // second the minutes.
    bool afterHour = false; // the last part shown was an hour: "m" means minutes
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const QChar c = pattern[i];
        if (c == u'"') {
            const qsizetype close = pattern.indexOf(u'"', i + 1);
            const qsizetype end = close < 0 ? pattern.size() : close;
            out += pattern.mid(i + 1, end - i - 1);
            i = end;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < pattern.size())
                out += pattern[++i];
            continue;
        }
        const char16_t letter = c.toLower().unicode();
        qsizetype run = 1;
        // Compares in lower case, so "Dd" is one run of two. The length of the run picks the form
        // of the part.
        while (i + run < pattern.size() && pattern[i + run].toLower() == QChar(letter))
            ++run;
        switch (letter) {
        case u'd':
            if (run == 1) out += QString::number(date.day());
            else if (run == 2) out += twoDigits(date.day());
            else if (run == 3) out += weekdayName(date.dayOfWeek(), true);
            else if (run == 4) out += weekdayName(date.dayOfWeek());
            else if (run == 5) out += formatDate(v, kShortDate);
            else out += formatDate(v, kLongDate);
            afterHour = false;
            break;
        case u'm':
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            } else if (run <= 2) {
                out += run == 1 ? QString::number(date.month()) : twoDigits(date.month());
            } else {
                out += monthName(date.month(), run == 3);
            }
            afterHour = false;
            break;
        case u'y':
            if (run == 1) out += QString::number(date.dayOfYear());
            else if (run == 2) out += twoDigits(date.year() % 100);
            else out += QString::number(date.year()).rightJustified(4, u'0');
            afterHour = false;
            break;
        case u'h':
            out += run == 1 ? QString::number(time.hour()) : twoDigits(time.hour());
            afterHour = true;
            break;
        case u'n':
            out += run == 1 ? QString::number(time.minute()) : twoDigits(time.minute());
            afterHour = false;
            break;
        case u's':
            out += run == 1 ? QString::number(time.second()) : twoDigits(time.second());
            afterHour = false;
            break;
        case u'w':
            // Turns Qt's Monday = 1 to Sunday = 7 into Sunday = 1 to Saturday = 7: Sunday gives 7
            // % 7 + 1 = 1, Monday 2.
            out += QString::number(date.dayOfWeek() % 7 + 1);
            afterHour = false;
            break;
        case u'q':
            // May gives (5 - 1) / 3 + 1 = 2.
            out += QString::number((date.month() - 1) / 3 + 1);
            afterHour = false;
            break;
        default:
            out += pattern.mid(i, run);
            break;
        }
        // The loop's own step covers the last character of the run.
        i += run - 1;
    }
    return out;
}

QString generalDate(const core::DateTime& v)
{
    // Day zero with a time is taken as a bare time of day, and its date is left out. Day zero
    // without a time still shows as a date.
    const bool timeOnly = v.date == core::dayZero() && v.hasTime();
    if (timeOnly)
        return formatDate(v, u"hh:nn:ss");
    if (!v.hasTime())
        return formatDate(v, kShortDate);
    return formatDate(v, u"dd/mm/yyyy hh:nn:ss");
}

// ---------------------------------------------------------------- named

enum class Named { None, Currency, GeneralNumber, Fixed, Standard, Percent, YesNo, TrueFalse, OnOff,
                   GeneralDate, ShortDate, MediumDate, LongDate, ShortTime, MediumTime, LongTime };

Named namedFormat(QStringView pattern)
{
    static const struct { const char* name; Named kind; } names[] = {
        {"currency", Named::Currency}, {"general number", Named::GeneralNumber}, {"fixed", Named::Fixed},
        {"standard", Named::Standard}, {"percent", Named::Percent}, {"yes/no", Named::YesNo},
        {"true/false", Named::TrueFalse}, {"on/off", Named::OnOff}, {"general date", Named::GeneralDate},
        {"short date", Named::ShortDate}, {"medium date", Named::MediumDate}, {"long date", Named::LongDate},
        {"short time", Named::ShortTime}, {"medium time", Named::MediumTime}, {"long time", Named::LongTime},
    };
    // Blanks around a name are ignored, but the name must match whole. Callers look here before
    // isDatePattern, because names such as "Standard" contain date letters.
    const QStringView p = pattern.trimmed();
    for (const auto& n : names) {
        if (p.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0)
            return n.kind;
    }
    return Named::None;
}

bool isDateNamed(Named n)
{
    return n >= Named::GeneralDate;
}

QString formatNamedNumber(double value, Named kind)
{
    switch (kind) {
    case Named::Currency: {
        // The figures stand for "#,##0.00": at least one digit, grouped, with a point and two
        // decimals.
        if (std::fabs(value) < kPlacesOnlyLimit)
            return formatPlacesOnly(value, PlacesOnly{1, true, true, 2}, QLatin1String("R$ "));
        // Asked for without a sign, since the minus has to stand before "R$" and not before the
        // digits.
        const QString amount = formatNumberSection(std::fabs(value), u"#,##0.00", false);
        const bool minus = value < 0 && amount != QLatin1String("0,00");
        return (minus ? QStringLiteral("-R$ ") : QStringLiteral("R$ ")) + amount;
    }
    case Named::GeneralNumber: return core::numberToText(value);
    case Named::Fixed: return formatNumber(value, u"0.00");
    case Named::Standard: return formatNumber(value, u"#,##0.00");
    case Named::Percent: return formatNumber(value, u"0.00%");
    case Named::YesNo: return value != 0 ? QStringLiteral("Sim") : QStringLiteral("Não");
    case Named::TrueFalse: return value != 0 ? QStringLiteral("Verdadeiro") : QStringLiteral("Falso");
    case Named::OnOff: return value != 0 ? QStringLiteral("Ativado") : QStringLiteral("Desativado");
    default: return {};
    }
}

QString formatNamedDate(const core::DateTime& v, Named kind)
{
    switch (kind) {
    case Named::GeneralDate: return generalDate(v);
    case Named::ShortDate: return formatDate(v, kShortDate);
    case Named::MediumDate: return formatDate(v, u"dd-mmm-yy");
    case Named::LongDate: return formatDate(v, kLongDate);
    case Named::ShortTime:
    case Named::MediumTime: return formatDate(v, u"hh:nn");
    case Named::LongTime: return formatDate(v, u"hh:nn:ss");
    default: return {};
    }
}

QString formatValue(double value, QStringView pattern)
{
    // May go first because a pattern of digit places alone is never blank, a name or a date
    // pattern.
    if (std::optional<QString> fast = formatPlacesOnly(value, pattern))
        return *std::move(fast);
    if (pattern.trimmed().isEmpty())
        return core::numberToText(value);
    const Named named = namedFormat(pattern);
    if (named != Named::None) {
        return isDateNamed(named) ? formatNamedDate(core::dateTimeFromSerial(value), named)
                                  : formatNamedNumber(value, named);
    }
    if (isDatePattern(pattern))
        return formatDate(core::dateTimeFromSerial(value), pattern);
    return formatNumber(value, pattern);
}

QString formatValue(const core::DateTime& value, QStringView pattern)
{
    if (pattern.trimmed().isEmpty())
        return generalDate(value);
    const Named named = namedFormat(pattern);
    if (named != Named::None) {
        // A number format on a date works on its serial, the count of days that the number
        // overload turns back into a date.
        return isDateNamed(named) ? formatNamedDate(value, named)
                                  : formatNamedNumber(core::dateTimeToSerial(value), named);
    }
    if (isDatePattern(pattern))
        return formatDate(value, pattern);
    return formatNumber(core::dateTimeToSerial(value), pattern);
}

} // namespace

QString format(double value, QAnyStringView pattern)
{
    return formatValue(value, pattern.toString());
}

QString format(const core::DateTime& value, QAnyStringView pattern)
{
    return formatValue(value, pattern.toString());
}

QString format(const QDate& value, QAnyStringView pattern)
{
    // The default QTime is invalid, and formatDate reads it as midnight.
    return formatValue(core::DateTime{value, QTime()}, pattern.toString());
}

QString format(QStringView text, QAnyStringView anyPattern)
{
    const QString pattern = anyPattern.toString();
    if (pattern.trimmed().isEmpty())
        return text.toString();
    const Named named = namedFormat(pattern);
    // Settles which reading wins when the text passes as both a number and a date. A date format
    // takes the date; otherwise the number goes first. Text with only one reading is formatted by
    // that one, whatever the pattern wants.
    const bool wantsDate = named != Named::None ? isDateNamed(named) : isDatePattern(pattern);
    const auto number = core::parseNumber(text);
    const auto date = core::parseDateTime(text);
    if (wantsDate && date)
        return formatValue(*date, pattern);
    if (number)
        return formatValue(*number, pattern);
    if (date)
        return formatValue(*date, pattern);
    return text.toString();
}

QString monthName(int month, bool abbreviated)
{
    // An invalid QDate has month 0 and weekday 0, so its names come out empty in formatDate.
    if (month < 1 || month > 12)
        return {};
    return QString::fromUtf16(abbreviated ? kMonthsShort[month - 1] : kMonths[month - 1]);
}

QString weekdayName(int dayOfWeek, bool abbreviated)
{
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QString::fromUtf16(abbreviated ? kWeekdaysShort[dayOfWeek - 1] : kWeekdays[dayOfWeek - 1]);
}

double roundHalfAway(double value, int decimals)
{
    // Goes through the same decimal digits as the formats, so a stored amount agrees with the one
    // shown: 1.005 to 2 decimals gives 1.01, although the double lies just below 1.005.
    const Digits d = decimalDigits(std::fabs(value), decimals);
    QString text = d.whole.isEmpty() ? QStringLiteral("0") : d.whole;
    if (!d.fraction.isEmpty())
        text += u'.' + d.fraction;
    const double rounded = text.toDouble();
    return value < 0 ? -rounded : rounded;
}

QString textoImpresso(const QString& mascarado)
{
    // One letter or digit keeps the whole text, mask signs included: "(11)____-____" comes back as
    // it is. An empty text has none and stays empty.
    const bool vazio = std::none_of(mascarado.begin(), mascarado.end(), [](QChar c) { return c.isLetterOrNumber(); });
    return vazio ? QString() : mascarado;
}

} // namespace os
