/*
 * Checks how text in Brazilian form turns into numbers and dates. os::val is the lenient reader,
 * taking what number it finds at the front and giving 0 when there is none, while the other
 * conversions take the whole text or refuse it. A refusal shows as false, an empty optional or,
 * from the OrThrow forms, a core::Error.
 */
#include "platform/os/convert.h"

#include "platform/core/error.h"

#include <gtest/gtest.h>

namespace {

TEST(OsVal, ReadsTheLeadingNumberWithADecimalPoint)
{
    struct Case { const char16_t* text; double value; };
    // A comma ends the number, so "1,5" gives 1, but blanks are skipped, so " 1 2.5" gives 12.5. D
    // marks an exponent as E does, and an E without digits is ignored.
    const Case cases[] = {
        {u"12abc", 12}, {u"1,5", 1}, {u" 1 2.5", 12.5}, {u"-3.5x", -3.5}, {u"+7", 7},
        {u"", 0}, {u"abc", 0}, {u".5", 0.5}, {u"1e3", 1000}, {u"2D2", 200}, {u"1E", 1},
        {u"12.3.4", 12.3}, {u"&H1F", 31}, {u"&o17", 15}, {u"R$ 5", 0}, {u"\t42\n", 42},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(os::val(c.text), c.value) << QString::fromUtf16(c.text).toStdString();
}

TEST(OsIsNumeric, AcceptsBrazilianNumbersOnly)
{
    for (const char16_t* text : {u"12,50", u"R$ 12,50", u"-1.234,56", u"(2,5)", u" 7 ", u"0", u"-R$ 3,00"})
        EXPECT_TRUE(os::isNumeric(text)) << QString::fromUtf16(text).toStdString();
    for (const char16_t* text : {u"", u" ", u"1,,2", u"12a", u"abc", u"R$", u"1,2,3"})
        EXPECT_FALSE(os::isNumeric(text)) << QString::fromUtf16(text).toStdString();
}

TEST(OsTextToNumber, ConvertsOrRefuses)
{
    EXPECT_DOUBLE_EQ(*os::toNumber(u"1.234,56"), 1234.56);
    EXPECT_DOUBLE_EQ(os::toNumberOrThrow(u"R$ 12,50"), 12.5);
    EXPECT_FALSE(os::toNumber(u"1,,2").has_value());
    try {
        os::toNumberOrThrow(u"doze");
        // Reached only when nothing was thrown; without it a missing error would pass unnoticed.
        FAIL() << "no error";
    } catch (const core::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

TEST(OsTextToDate, ReadsDayMonthYear)
{
    EXPECT_TRUE(os::isDate(u"05/03/2024"));
    EXPECT_TRUE(os::isDate(u"10:30"));
    EXPECT_FALSE(os::isDate(u"31/02/2024"));
    EXPECT_FALSE(os::isDate(u"abc"));
    // The day comes first, and the two-digit year 24 is read as 2024.
    EXPECT_EQ(os::toDate(u"5/3/24")->date, QDate(2024, 3, 5));
    EXPECT_EQ(os::toDateOrThrow(u"05/03/2024 10:30").time, QTime(10, 30));
    try {
        os::toDateOrThrow(u"ontem");
        FAIL() << "no error";
    } catch (const core::Error& e) {
        EXPECT_EQ(e.number(), 13);
    }
}

} // namespace
