/*
 * Converts numbers and dates between typed text, stored text, doubles and day serials. The parsers
 * walk the text with an index and answer nothing unless they reach its end, so trailing characters
 * refuse the whole value. Typed and stored dates go through the same parseDate and parseTime, both
 * built on readInt; the byte reader takes the canonical forms itself and hands the rest to the
 * text reader. dayZero ties together times without a date and the serial numbers.
 */
#include "platform/core/convert.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace core {

QDate dayZero() { return QDate(1899, 12, 30); }

namespace {

// Only ASCII digits count here, while QChar::isDigit would also take the digits of other scripts.
bool isDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

QStringView trimmed(QStringView s)
{
    return s.trimmed();
}

// Removes one leading "R$" (and blanks after it).
bool stripCurrency(QStringView& s)
{
    if (s.startsWith(QLatin1String("R$"), Qt::CaseInsensitive)) {
        s = s.mid(2).trimmed();
        return true;
    }
    return false;
}

} // namespace

std::optional<double> parseNumber(QStringView text)
{
    QStringView s = trimmed(text);
    if (s.isEmpty())
        return std::nullopt;

    bool negative = false;
    if (s.startsWith(QLatin1Char('(')) && s.endsWith(QLatin1Char(')'))) {
        negative = true;
        s = s.mid(1, s.size() - 2).trimmed();
    }
    stripCurrency(s);
    if (!s.isEmpty() && (s.front() == QLatin1Char('-') || s.front() == QLatin1Char('+'))) {
        // Brackets already mean negative, so a minus inside them is refused: "(-5)" gives nothing,
        // "(+5)" gives -5.
        if (negative && s.front() == QLatin1Char('-'))
            return std::nullopt;
        negative = negative || s.front() == QLatin1Char('-');
        s = s.mid(1).trimmed();
        // The currency mark may stand on either side of the sign: "R$ -5" and "-R$ 5" both give
        // -5.
        stripCurrency(s);
    }
    if (s.isEmpty())
        return std::nullopt;

    // Integer part: digits, with dots between digits as thousands marks.
    QString canonical;
    canonical.reserve(s.size() + 2);
    qsizetype i = 0;
    bool digitsBefore = false;
    while (i < s.size()) {
        const QChar c = s[i];
        if (isDigit(c)) {
            canonical.append(c);
            digitsBefore = true;
            ++i;
        } else if (c == QLatin1Char('.') && digitsBefore && i + 1 < s.size() && isDigit(s[i + 1])) {
            // A dot is skipped only between two digits, and the length of the groups is not
            // checked: "1.5" reads as 15.
            ++i;
        } else {
            break;
        }
    }
    bool digitsAfter = false;
    if (i < s.size() && s[i] == QLatin1Char(',')) {
        canonical.append(QLatin1Char('.'));
        ++i;
        while (i < s.size() && isDigit(s[i])) {
            canonical.append(s[i]);
            digitsAfter = true;
            ++i;
        }
    }
    // Digits on one side of the comma are enough, so ",5" passes and "," alone does not.
    if (!digitsBefore && !digitsAfter)
        return std::nullopt;
    if (i < s.size() && (s[i] == QLatin1Char('e') || s[i] == QLatin1Char('E'))) {
        canonical.append(QLatin1Char('e'));
        ++i;
        if (i < s.size() && (s[i] == QLatin1Char('-') || s[i] == QLatin1Char('+')))
            canonical.append(s[i++]);
        bool expDigits = false;
        while (i < s.size() && isDigit(s[i])) {
            canonical.append(s[i++]);
            expDigits = true;
        }
        if (!expDigits)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;

    bool ok = false;
    double value = canonical.toDouble(&ok);
    // An exponent too large for a double, as in "1E400", is refused rather than answered as
    // infinity.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return negative ? -value : value;
}

namespace {

// Reads 1..maxDigits digits at s[i]; returns -1 when there is none.
int readInt(QStringView s, qsizetype& i, int maxDigits, int* count = nullptr)
{
    // Digits beyond `maxDigits` stay unread, and the caller then fails on them where it expects a
    // separator or the end: "123:00" as a time reads 12 and stops at "3". Callers ask for at most
    // four digits, so the value cannot overflow.
    int value = 0;
    int n = 0;
    while (i < s.size() && n < maxDigits && isDigit(s[i])) {
        value = value * 10 + s[i].digitValue();
        ++i;
        ++n;
    }
    if (count)
        *count = n;
    return n == 0 ? -1 : value;
}

std::optional<QTime> parseTime(QStringView s)
{
    qsizetype i = 0;
    int h = readInt(s, i, 2);
    if (h < 0 || i >= s.size() || s[i] != QLatin1Char(':'))
        return std::nullopt;
    ++i;
    int m = readInt(s, i, 2);
    if (m < 0)
        return std::nullopt;
    // Seconds may be left out and count as zero; the QTime check below refuses values out of
    // range, such as "25:00".
    int sec = 0;
    if (i < s.size() && s[i] == QLatin1Char(':')) {
        ++i;
        sec = readInt(s, i, 2);
        if (sec < 0)
            return std::nullopt;
    }
    if (i != s.size())
        return std::nullopt;
    QTime t(h, m, sec);
    if (!t.isValid())
        return std::nullopt;
    return t;
}

// The length of the first number settles the order: four digits mean year, month, day; one or two
// mean day, month and an optional year; three are refused.
std::optional<QDate> parseDate(QStringView s)
{
    qsizetype i = 0;
    int n1 = 0;
    int first = readInt(s, i, 4, &n1);
    if (first < 0 || i >= s.size())
        return std::nullopt;
    // The first separator found must also be the second one, so "05/03-2024" is refused.
    const QChar sep = s[i];
    if (sep != QLatin1Char('/') && sep != QLatin1Char('-') && sep != QLatin1Char('.'))
        return std::nullopt;
    ++i;
    if (n1 == 4) {
        // Stored form: year first.
        int month = readInt(s, i, 2);
        if (month < 0 || i >= s.size() || s[i] != sep)
            return std::nullopt;
        ++i;
        int day = readInt(s, i, 2);
        if (day < 0 || i != s.size())
            return std::nullopt;
        QDate d(first, month, day);
        return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
    }
    if (n1 > 2)
        return std::nullopt;
    int month = readInt(s, i, 2);
    if (month < 0)
        return std::nullopt;
    // Without a typed year the answer depends on today's date: "29/02" is valid only while the
    // current year is a leap year.
    int year = QDate::currentDate().year();
    if (i < s.size()) {
        if (s[i] != sep)
            return std::nullopt;
        ++i;
        int ny = 0;
        year = readInt(s, i, 4, &ny);
        if (year < 0 || i != s.size() || ny == 3)
            return std::nullopt;
        // Short years all fall in 2000 to 2099, so "99" is 2099; three digits were refused above.
        if (ny <= 2)
            year += 2000;
    }
    QDate d(year, month, first);
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

} // namespace

std::optional<DateTime> parseDateTime(QStringView text)
{
    QStringView s = trimmed(text);
    if (s.isEmpty())
        return std::nullopt;
    // The first blank parts date from time, and further blanks before the time are trimmed.
    // Without a blank, a colon tells a time from a date.
    const qsizetype blank = s.indexOf(QLatin1Char(' '));
    if (blank < 0) {
        if (s.contains(QLatin1Char(':'))) {
            auto t = parseTime(s);
            if (!t)
                return std::nullopt;
            return DateTime{dayZero(), *t};
        }
        auto d = parseDate(s);
        if (!d)
            return std::nullopt;
        return DateTime{*d, QTime()};
    }
    auto d = parseDate(s.left(blank));
    auto t = parseTime(s.mid(blank + 1).trimmed());
    if (!d || !t)
        return std::nullopt;
    return DateTime{*d, *t};
}

QString numberToText(double value)
{
    // Negative zero compares equal to zero too, so it is written "0" and not "-0".
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits hide the binary rounding of a double: 0.1 + 0.2 is written "0,3".
    QString s = QString::number(value, 'g', 15);
    if (s.contains(QLatin1Char('e'))) {
        // Keep plain notation for the magnitudes shops meet.
        if (std::fabs(value) < 1e15 && std::fabs(value) >= 1e-6) {
            // Small values arrive here as "5e-05" and leave as "0,00005". The fixed form has a
            // decimal point, so stripping zeros stops there and spares those of the integer part.
            s = QString::number(value, 'f', 15);
            while (s.endsWith(QLatin1Char('0')))
                s.chop(1);
            if (s.endsWith(QLatin1Char('.')))
                s.chop(1);
        } else {
            s.replace(QLatin1Char('e'), QLatin1Char('E'));
        }
    }
    s.replace(QLatin1Char('.'), QLatin1Char(','));
    return s;
}

double singleAsDecimal(double value)
{
    // A double beyond the range of a single comes back unchanged, because converting it to float
    // would be undefined; so do infinities and NaN.
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return value;
    const float single = float(value);
    const double widened = double(single);
    if (single == 0)
        return widened;
    // Shops write quantities and rates with few decimals: the fewest places
    // whose nearest decimal gives the single back is the shortest decimal
    // (a tie goes to the even digit, as the standard library's shortest form
    // has it). Below 2^24 a single's scaled value is exact in a double, and
    // the division gives the double nearest the decimal.
    const double magnitude = std::fabs(widened);
    if (magnitude >= 1e-4 && magnitude < 16777216.0) {
        double scale = 1;
        for (int places = 0; places <= 9; ++places, scale *= 10) {
            // For 2.29999995231628, no places give 2, which is another single; one place gives 23
            // / 10 = 2.3, which rounds to the same single and is answered.
            const double decimal = std::nearbyint(widened * scale) / scale;
            if (float(decimal) == single)
                return decimal;
        }
    }
    // Very large or small singles, and those that need more than nine places, go through the
    // library's shortest text, read back as a double.
    char digits[32];
    const auto written = std::to_chars(digits, digits + sizeof digits, single);
    double decimal = widened;
    std::from_chars(digits, written.ptr, decimal);
    return decimal;
}

QString dateTimeToStorage(const DateTime& value)
{
    QString s = value.date.toString(QStringLiteral("yyyy-MM-dd"));
    // Midnight does not count as a time, so it is stored as a date alone and reads back with an
    // invalid `time`; milliseconds are dropped.
    if (value.hasTime())
        s += QLatin1Char(' ') + value.time.toString(QStringLiteral("HH:mm:ss"));
    return s;
}

std::optional<DateTime> dateTimeFromStorage(QStringView text)
{
    if (text.size() < 10)
        return std::nullopt;
    // parseDate also takes the day-first order, so ten characters such as "05/03/2024" are
    // accepted here.
    auto d = parseDate(text.left(10));
    if (!d)
        return std::nullopt;
    if (text.size() == 10)
        return DateTime{*d, QTime()};
    if (text[10] != QLatin1Char(' '))
        return std::nullopt;
    auto t = parseTime(text.mid(11));
    if (!t)
        return std::nullopt;
    return DateTime{*d, *t};
}

std::optional<DateTime> dateTimeFromStorage(const char* utf8, qsizetype size)
{
    // The canonical forms, "yyyy-mm-dd" and "yyyy-mm-dd hh:mm:ss", read
    // straight from the bytes; anything else as text.
    auto digits = [&](int at, int count) {
        int v = 0;
        for (int k = at; k < at + count; ++k) {
            const char c = utf8[k];
            if (c < '0' || c > '9')
                return -1;
            v = v * 10 + (c - '0');
        }
        return v;
    };
    // The size test comes first because it keeps the fixed positions inside the buffer: 10 bytes
    // hold the date, 19 the time as well.
    if (utf8 && (size == 10 || size == 19) && utf8[4] == '-' && utf8[7] == '-') {
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && mo >= 0 && d >= 0) {
            const QDate date(y, mo, d);
            if (date.isValid() && size == 10)
                return DateTime{date, QTime()};
            if (date.isValid() && utf8[10] == ' ' && utf8[13] == ':' && utf8[16] == ':') {
                const int h = digits(11, 2), mi = digits(14, 2), se = digits(17, 2);
                const QTime time(h, mi, se);
                if (h >= 0 && mi >= 0 && se >= 0 && time.isValid())
                    return DateTime{date, time};
            }
        }
    }
    if (!utf8)
        return std::nullopt;
    // Other lengths, such as "2024-03-05 10:30" without seconds, are still read by the text
    // version.
    return dateTimeFromStorage(QString::fromUtf8(utf8, size));
}

double dateTimeToSerial(const DateTime& value)
{
    // Whole days first, then the fraction: noon on 01/01/1900 is 2.5, and 06:00 on 29/12/1899 is
    // -1.25.
    double days = static_cast<double>(dayZero().daysTo(value.date));
    if (value.time.isValid()) {
        const double fraction = value.time.msecsSinceStartOfDay() / 86400000.0;
        // Before day zero the fraction still counts forward in the engine's scheme.
        days += days < 0 ? -fraction : fraction;
    }
    return days;
}

DateTime dateTimeFromSerial(double serial)
{
    // Truncating toward zero undoes the scheme of dateTimeToSerial: -1.25 splits into day -1 and a
    // quarter of a day, 06:00 on 29/12/1899.
    const double whole = std::trunc(serial);
    const double fraction = std::fabs(serial - whole);
    qint64 ms = std::llround(fraction * 86400000.0);
    qint64 days = static_cast<qint64>(whole);
    // Rounding can reach a full 24 hours, which QTime cannot hold, so the day moves on by one,
    // away from zero for a negative serial.
    if (ms >= 86400000) {
        ms -= 86400000;
        days += serial < 0 ? -1 : 1;
    }
    DateTime out{dayZero().addDays(days), QTime()};
    // A serial without a fraction leaves the time invalid, which marks a date alone.
    if (ms > 0)
        out.time = QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms));
    return out;
}

} // namespace core
