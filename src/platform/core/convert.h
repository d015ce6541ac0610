#pragma once

#include <QDate>
#include <QString>
#include <QTime>
#include <optional>

// Numbers and dates as text, and as the database layer stores them: the
// conversions both the database layer and the OS layer stand on.
namespace core {

// A date with an optional time of day, as a Date/Time field holds it.
// A time without a date is kept on 30/12/1899, the zero of the engine's
// day count.
struct DateTime {
    QDate date;
    QTime time;           // invalid when the value is a date alone
    bool hasTime() const { return time.isValid() && time != QTime(0, 0); }
    bool operator==(const DateTime&) const = default;
};

// The day that counts as zero when a date is given as a number of days.
QDate dayZero();

// Text as a user types a number in a Brazilian shop: "1,5", "-1.234,56",
// "R$ 1.234,56", "(12,50)" (negative), "1,5E3". Blanks around it are
// ignored. Dots group thousands, the comma separates decimals. Returns
// nothing for text that is not a number ("", "1,,2", "abc", "12,5x").
std::optional<double> parseNumber(QStringView text);

// Text as a date and optional time: "05/03/2024", "5/3/24" (two-digit years
// are 20yy), "05-03-2024", "05/03" (this year), "05/03/2024 10:30[:15]",
// "10:30" (a time alone), and the stored form "2024-03-05[ 10:30:15]".
// Returns nothing for text that is no valid date ("31/02/2024", "abc").
std::optional<DateTime> parseDateTime(QStringView text);

// A number as the engine writes it into text: shortest form, comma for
// decimals, no grouping ("1,5", "-3", "0,1").
QString numberToText(double value);

// A single-precision number as the decimal it was written as: the shortest
// decimal that gives the same single, as the double nearest that decimal.
// The single nearest 2,3 widens to 2,29999995231628; read this way it is
// 2,3 again. Every double that rounds to one single gives one decimal, so a
// value kept widened and one kept as its decimal read alike. A Single field
// is read as this, and SQL sees it through a function the database layer
// registers on its connection (data::kSingleDecimalFunction).
double singleAsDecimal(double value);

// The stored form of a date: "YYYY-MM-DD", or "YYYY-MM-DD HH:MM:SS" when a
// time is present. Dates sort correctly as text in this form.
QString dateTimeToStorage(const DateTime& value);
std::optional<DateTime> dateTimeFromStorage(QStringView text);
// The same from stored UTF-8 bytes, without making a string of them.
std::optional<DateTime> dateTimeFromStorage(const char* utf8, qsizetype size);

// Days since dayZero() plus the fraction of the day, and back.
double dateTimeToSerial(const DateTime& value);
DateTime dateTimeFromSerial(double serial);

} // namespace core
