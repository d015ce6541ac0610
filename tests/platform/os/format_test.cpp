/*
 * Checks the text that os::format gives for numbers, dates and text, and the helpers beside it for
 * rounding, month and weekday names and printed masked fields. The expected output is Brazilian: a
 * comma before the decimals, dots between thousands, R$ for money and Portuguese names. Tables
 * pair an input and a pattern with the exact text wanted, and a mismatch prints the input that
 * caused it. One test has no such table for its numbers: it formats many generated values with two
 * writings of one pattern and compares the results. The tests share no changing state, so their
 * order is free.
 */
#include "platform/os/format.h"

#include <QString>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct NumberCase {
    double value;
    const char16_t* pattern;
    // UTF-8, decoded with fromUtf8 before comparing, because a result such as "Não" is not plain
    // ASCII.
    const char* expected;
};

// The places in a pattern are a minimum, not a limit: 12 with "0000000#" is filled to eight
// digits, while 123456789 keeps all nine. A comma after the last digit place divides by a
// thousand, so 1234567 with "#," becomes 1234.567 and rounds to 1235. A value that rounds to
// nought loses its minus, as -0.004 does in money.
const NumberCase kNumberCases[] = {
    // Money: a plain blank after the symbol, the minus in front.
    {1234.56, u"Currency", "R$ 1.234,56"},
    {-1234.56, u"Currency", "-R$ 1.234,56"},
    {12.5, u"currency", "R$ 12,50"},
    {0, u"Currency", "R$ 0,00"},
    {0.005, u"Currency", "R$ 0,01"},
    {-0.004, u"Currency", "R$ 0,00"},
    {1234567.891, u"Currency", "R$ 1.234.567,89"},
    {999.995, u"Currency", "R$ 1.000,00"},
    // Other named number formats.
    {1234.5, u"General Number", "1234,5"},
    {-3, u"general number", "-3"},
    {0.1, u"General number", "0,1"},
    {1234.567, u"Fixed", "1234,57"},
    {1234.567, u"Standard", "1.234,57"},
    {0.125, u"Percent", "12,50%"},
    {1, u"Yes/No", "Sim"},
    {0, u"Yes/No", "Não"},
    {12.5, u"", "12,5"},
    // Document numbers and codes.
    {12, u"0000000#", "00000012"},
    {0, u"0000000#", "00000000"},
    {123456789, u"0000000#", "123456789"},
    {12, u"0000#", "00012"},
    {7, u"00#", "007"},
    {3, u"00", "03"},
    {13, u"000", "013"},
    // Percentages and rates.
    {5, u"00.00000", "05,00000"},
    {5, u"0#.00000", "05,00000"},
    {12.5, u"0#.00000", "12,50000"},
    {100, u"0#.00000", "100,00000"},
    {5, u"0#.0", "05,0"},
    {12.5, u"0#.0", "12,5"},
    {18, u"000.00", "018,00"},
    {12.345, u"00.00", "12,35"},
    // Rounding: a half goes away from zero, judged on the decimal value.
    {2.345, u"0.00", "2,35"},
    {0.125, u"0.00", "0,13"},
    {-2.345, u"0.00", "-2,35"},
    {1.005, u"0.00", "1,01"},
    {-0.001, u"0.00", "0,00"},
    {2.5, u"0", "3"},
    {-2.5, u"0", "-3"},
    {1234.56, u"0.0", "1234,6"},
    {123.456, u"000000000.00", "000000123,46"},
    // Grouping.
    {1234.5, u"##,##0.00", "1.234,50"},
    {0.5, u"##,##0.00", "0,50"},
    {1234567.8, u"##,##0.00", "1.234.567,80"},
    {-1234.5, u"##,##0.00", "-1.234,50"},
    {1234.5678, u"##,##0.000", "1.234,568"},
    {1234.5, u"###,###,##0.00", "1.234,50"},
    {1234, u"#,##0", "1.234"},
    {1234567, u"#,", "1235"},
    // Optional digits, literals, sections.
    {0, u"#", ""},
    {0.5, u"#.00", ",50"},
    {1.5, u"#.##", "1,5"},
    {1, u"#.##", "1,"},
    {0.256, u"0%", "26%"},
    {123456, u"##-####", "12-3456"},
    {12345, u"\"R$ \"#,##0.00", "R$ 12.345,00"},
    {-5, u"0;(0)", "(5)"},
    {5, u"0;(0)", "5"},
    {0, u"0;(0);\"zero\"", "zero"},
    {-1234.5, u"#,##0.00;(#,##0.00)", "(1.234,50)"},
    {42, u"000000000000#", "0000000000042"},
    {1234567890123.0, u"000000000000#", "1234567890123"},
    {0.5, u"0", "1"},
    {7, u"\\#0", "#7"},
};

TEST(OsFormat, NumbersFollowThePatterns)
{
    for (const auto& c : kNumberCases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(os::format(c.value, pattern), QString::fromUtf8(c.expected))
            << c.value << " with \"" << pattern.toStdString() << '"';
    }
}

TEST(OsFormat, CurrencyNeverUsesANonBreakingSpace)
{
    // The four amounts cover nought, both signs and a grouped number. U+00A0 looks like a blank on
    // paper but compares unequal to one, so a text holding it would not match "R$ " elsewhere.
    for (double v : {0.0, 1.0, -1.0, 1234567.0})
        EXPECT_FALSE(os::format(v, "Currency").contains(QChar(0x00A0)));
    EXPECT_EQ(os::format(1234.5, "Currency"), "R$ 1.234,50");
    EXPECT_EQ(os::format(1234.5, QStringLiteral("Currency")), "R$ 1.234,50");
}

// A pattern of digit places alone gives, for every value, the text the same
// pattern gives written with an empty quoted text in it; money gives the
// symbol, then the minus when the amount is not nought, then "#,##0.00".
TEST(OsFormat, DigitPlacesAloneGiveTheTextOfEveryOtherWritingOfThePattern)
{
    // Besides plain halves, these hold a negative zero, doubles stored just under the decimal they
    // were written as (1.005, 2.675), carries that lengthen the number (999.995), amounts too
    // large for a 64-bit integer (1e20, -1e300) and the smallest positive double.
    std::vector<double> valores = {0.0, -0.0, 0.005, -0.005, 0.004999, 0.0049999999, 0.015, 0.025, 0.125, -0.125,
                                   1.005, 2.345, -2.345, 2.675, 999.995, -999.995, 9.999999, 99999.995, 0.5, 1.5,
                                   -2.5, 1234.5678, 1e-10, -1e-20, 123456789012.345, 99999999999999.0,
                                   99999999999999.5, -99999999999999.98, 1e14, 123456789012345678.0, 1e20, -1e300,
                                   0.1 + 0.2, 1.0 / 3.0, -2.0 / 3.0, 5e-324};
    // Amounts in cents and half cents, and values with many decimals.
    quint64 semente = 12345;
    for (int i = 0; i < 400; ++i) {
        // The product wraps modulo 2^64, which is defined for unsigned types. With a fixed start
        // the same values come on each run, so a failure can be repeated.
        semente = semente * 6364136223846793005ULL + 1442695040888963407ULL;
        // The shift leaves 40 bits, so the conversion to qint64 cannot turn negative. The
        // remainder is 0 to 99999999999, and the subtraction centres it: n runs from -50000000000
        // to 49999999999, or -500000000.00 to 499999999.99 as cents.
        const qint64 n = qint64(semente >> 24) % 100000000000 - 50000000000;
        valores.push_back(double(n) / 100.0);
        // Dividing by 1000 leaves three decimals, so an n ending in 5 lands on a half cent: 2345
        // becomes 2.345.
        valores.push_back(double(n) / 1000.0);
        // The remainder keeps the sign of n, and sevenths have no finite decimal form unless n
        // divides evenly.
        valores.push_back(double(n % 100000) / 7.0);
    }
    // The last two patterns ask for more decimals than the 17 significant digits that identify a
    // double, so both writings must also agree on the digits beyond those.
    const char* const padroes[] = {"0", "00", "000", "0000000#", "000000000000#", "#", "#,##0", "#,##0.00",
                                   "##,##0.00", "###,###,##0.00", "0#.00000", "00.00000", "0.00", "0.0", "000.00",
                                   "#.00", "0.", "#,##0.000", "0,0.00", "0.000000000000000000000000000000",
                                   "0.0000000000000000000000000000000"};
    for (const char* padrao : padroes) {
        SCOPED_TRACE(padrao);
        const QString outro = QString::fromLatin1(padrao) + QStringLiteral("\"\"");
        for (double v : valores)
            ASSERT_EQ(os::format(v, padrao).toStdString(), os::format(v, outro).toStdString()) << v;
    }
    for (double v : valores) {
        // Formats the amount without its sign, so that the place of the minus, before the symbol,
        // is built here and not taken from the function under test.
        const QString valor = os::format(std::fabs(v), QStringLiteral("#,##0.00\"\""));
        // The sign is decided on the rounded text: -0.004999 gives "0,00" and no minus, -0.005
        // gives "0,01" and so "-R$ 0,01". Negative zero fails v < 0 and has no minus either.
        const bool menos = v < 0 && valor != QStringLiteral("0,00");
        ASSERT_EQ(os::format(v, "Currency").toStdString(), ((menos ? "-R$ " : "R$ ") + valor).toStdString()) << v;
    }
}

struct DateCase {
    const char16_t* pattern;
    const char* expected;
};

TEST(OsFormat, DatesAndTimes)
{
    // The one-digit day and month tell "d" from "dd", and hour 14 shows the 24-hour clock. The
    // month (3) and the minute (7) differ, so the rows show that "mm" is the minute after "hh" and
    // the month elsewhere. Tuesday gives 3 for "w", a count in which Sunday is 1.
    const core::DateTime when{QDate(2024, 3, 5), QTime(14, 7, 9)}; // a Tuesday
    const DateCase cases[] = {
        {u"dd/mm/yyyy", "05/03/2024"},
        {u"dd/mm/yy", "05/03/24"},
        {u"d/m/yy", "5/3/24"},
        {u"DD/MM/YYYY", "05/03/2024"},
        {u"hh:nn", "14:07"},
        {u"hh:mm", "14:07"},
        {u"hh:nn:ss", "14:07:09"},
        {u"dd/mm/yyyy hh:mm", "05/03/2024 14:07"},
        {u"mmmm", "março"},
        {u"mmm", "mar"},
        {u"mm", "03"},
        {u"dddd", "terça-feira"},
        {u"ddd", "ter"},
        {u"mmyy", "0324"},
        {u"yyyymmdd", "20240305"},
        {u"yyyy", "2024"},
        {u"q", "1"},
        {u"w", "3"},
        {u"Short Date", "05/03/2024"},
        {u"Long Date", "terça-feira, 5 de março de 2024"},
        {u"General Date", "05/03/2024 14:07:09"},
        {u"Short Time", "14:07"},
        {u"\"dia\" d", "dia 5"},
    };
    for (const auto& c : cases) {
        const QString pattern = QString::fromUtf16(c.pattern);
        EXPECT_EQ(os::format(when, pattern), QString::fromUtf8(c.expected)) << pattern.toStdString();
    }
    EXPECT_EQ(os::format(QDate(2024, 12, 31), u"dd/mm/yyyy"), "31/12/2024");
    // With an empty pattern a bare date is written without a time; asking for the time, as the
    // next line does, gives midnight.
    EXPECT_EQ(os::format(QDate(2024, 12, 31), u""), "31/12/2024");
    EXPECT_EQ(os::format(QDate(2024, 12, 31), u"hh:nn"), "00:00");
}

TEST(OsFormat, MonthNamesArePortuguese)
{
    const char* names[12] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                             "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
    for (int m = 1; m <= 12; ++m) {
        // Months count from 1 and the array from 0. The name is asked for by both routes, the
        // "mmmm" pattern and monthName, which must agree.
        EXPECT_EQ(os::format(QDate(2023, m, 10), u"mmmm"), QString::fromUtf8(names[m - 1]));
        EXPECT_EQ(os::monthName(m), QString::fromUtf8(names[m - 1]));
    }
    EXPECT_EQ(os::monthName(2, true), "fev");
    // This number is not the one the "w" pattern gives: there Tuesday is 3, which puts Saturday at
    // 7, while here Saturday is 6.
    EXPECT_EQ(os::weekdayName(6), QString::fromUtf8("sábado"));
    // A month outside 1 to 12 gives an empty text instead of an error.
    EXPECT_TRUE(os::monthName(13).isEmpty());
}

TEST(OsFormat, NumbersAndDatesCrossOver)
{
    // Day 45356 after the day zero is 05/03/2024.
    EXPECT_EQ(os::format(45356.0, u"dd/mm/yyyy"), "05/03/2024");
    // The fraction is the part of the day gone by: .5 of 24 hours is 12:00.
    EXPECT_EQ(os::format(45356.5, u"hh:nn"), "12:00");
    EXPECT_EQ(os::format(QDate(2024, 3, 5), u"0"), "45356");
}

TEST(OsFormat, TextIsReadAsANumberOrADate)
{
    struct Case { const char16_t* text; const char16_t* pattern; const char* expected; };
    // Text is read the Brazilian way before it is formatted: "12,5" is twelve and a half, rounds
    // to 13 and is filled to "00013"; "5/3/24" has the day first. Text that is neither number nor
    // date comes back as it was, and an empty text stays empty instead of becoming "R$ 0,00".
    const Case cases[] = {
        {u"1.234,5", u"Currency", "R$ 1.234,50"},
        {u"R$ 12,50", u"General Number", "12,5"},
        {u"-R$ 3,00", u"0.00", "-3,00"},
        {u"12,5", u"0000#", "00013"},
        {u"05/03/2024", u"dd/mm/yy", "05/03/24"},
        {u"5/3/24", u"mmmm", "março"},
        {u"abc", u"0.00", "abc"},
        {u"12", u"", "12"},
        {u"", u"Currency", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(os::format(QStringView(c.text), QStringView(c.pattern)), QString::fromUtf8(c.expected))
            << QString::fromUtf16(c.text).toStdString();
    }
}

TEST(OsRoundHalfAway, RoundsDecimalHalvesAwayFromZero)
{
    struct Case { double value; int decimals; double expected; };
    // 1.005 is stored slightly below its decimal value, and 1.005 * 100 is below 100.5 in doubles,
    // so scaling and rounding alone would give 1.00. The expected 1.01 needs the half judged on
    // the decimal digits.
    const Case cases[] = {
        {2.345, 2, 2.35}, {-0.125, 2, -0.13}, {1.005, 2, 1.01}, {10.0 / 3, 2, 3.33},
        {2.5, 0, 3}, {-2.5, 0, -3}, {0.004, 2, 0}, {1234567.125, 2, 1234567.13}, {0, 2, 0},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(os::roundHalfAway(c.value, c.decimals), c.expected) << c.value;
}

TEST(OsTextoImpresso, AMaskedFieldWithNothingTypedPrintsBlank)
{
    // Only a mask with no digit typed becomes blank. One partly filled, "(______)5555-____", is
    // printed whole, its underscores included.
    const std::pair<const char*, const char*> cases[] = {
        {"(______)____-____", ""}, {"_____-___", ""}, {"", ""}, {" ", ""},
        {"(011)5555-0000", "(011)5555-0000"}, {"13000-000", "13000-000"}, {"(______)5555-____", "(______)5555-____"},
    };
    for (const auto& [stored, printed] : cases)
        EXPECT_EQ(os::textoImpresso(QString::fromUtf8(stored)), QString::fromUtf8(printed)) << stored;
}

} // namespace
