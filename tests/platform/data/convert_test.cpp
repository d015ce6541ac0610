/*
 * Checks the conversions between what a user types, what is stored and what is shown: numbers with
 * a decimal comma, dates with the day first, the stored date text, and day serials. The last test
 * covers overwriting a Value with UTF-8 bytes. No test needs a database or leaves state for
 * another; most compare a result with a literal, while two compare a second way of reading the
 * same bytes with QString::fromUtf8 followed by the ordinary path.
 */
#include "platform/data/convert.h"
#include "platform/data/value.h"

#include <cstring>
#include <gtest/gtest.h>

using data::parseNumber;

TEST(ParseNumber, AcceptsBrazilianForms)
{
    struct Case { const char* text; double value; };
    // The dot groups thousands and the comma marks decimals, so "-1.234,56" is -1234.56.
    // Parentheses negate, as in "(12,50)", and a minus may stand before the currency sign.
    const Case cases[] = {
        {"1,5", 1.5}, {"  12  ", 12}, {"-1.234,56", -1234.56}, {"R$ 1.234,56", 1234.56},
        {"R$ 12,50", 12.5}, {"(12,50)", -12.5}, {"-R$ 3,00", -3}, {",5", 0.5}, {"10,", 10},
        {"1,5E3", 1500}, {"+7", 7}, {"0", 0},
    };
    for (const auto& c : cases) {
        auto v = parseNumber(QString::fromUtf8(c.text));
        // Stops the test here on a refusal, since the next line dereferences the result.
        ASSERT_TRUE(v.has_value()) << c.text;
        EXPECT_DOUBLE_EQ(*v, c.value) << c.text;
    }
}

TEST(ParseNumber, RefusesWhatIsNotANumber)
{
    // Blank text is refused and not read as zero. "1." fails although "10," is accepted above,
    // because the dot is no decimal mark.
    for (const char* text : {"", "  ", "1,,2", "abc", "12,5x", "1.", "R$", "--1", "1,2,3", "1e"})
        EXPECT_FALSE(parseNumber(QString::fromUtf8(text)).has_value()) << text;
}

TEST(ParseDateTime, ReadsDayMonthYear)
{
    using data::DateTime;
    auto d = data::parseDateTime(u"05/03/2024");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->date, QDate(2024, 3, 5));
    EXPECT_FALSE(d->hasTime());
    // A two-digit year is completed to 2024, whereas the three digits of "5/3/240" below are
    // refused.
    EXPECT_EQ(data::parseDateTime(u"5/3/24")->date, QDate(2024, 3, 5));
    auto dt = data::parseDateTime(u"05/03/2024 10:30");
    ASSERT_TRUE(dt);
    EXPECT_EQ(dt->time, QTime(10, 30));
    EXPECT_EQ(data::parseDateTime(u"2024-03-05 10:30:15")->time, QTime(10, 30, 15));
    auto t = data::parseDateTime(u"10:30");
    ASSERT_TRUE(t);
    // A time alone still needs a date, and gets day zero.
    EXPECT_EQ(t->date, data::dayZero());
    for (const char16_t* bad : {u"31/02/2024", u"abc", u"", u"5/3/240", u"25:00"})
        EXPECT_FALSE(data::parseDateTime(bad).has_value());
}

TEST(StorageForm, DatesRoundTripAndSortAsText)
{
    // The null QTime marks a date without a time, which is stored without a time part.
    data::DateTime a{QDate(2024, 3, 5), QTime()};
    data::DateTime b{QDate(2024, 3, 5), QTime(10, 0)};
    data::DateTime c{QDate(2024, 11, 2), QTime()};
    EXPECT_EQ(data::dateTimeToStorage(a), "2024-03-05");
    EXPECT_EQ(data::dateTimeToStorage(b), "2024-03-05 10:00:00");
    // The shorter text is a prefix of the longer, so a bare date sorts before any time on that
    // day.
    EXPECT_LT(data::dateTimeToStorage(a), data::dateTimeToStorage(b));
    // Zero padding keeps text order equal to date order: "03" comes before "11", while an unpadded
    // "3" would come after it.
    EXPECT_LT(data::dateTimeToStorage(b), data::dateTimeToStorage(c));
    EXPECT_EQ(*data::dateTimeFromStorage(u"2024-03-05 10:00:00"), b);
}

TEST(StorageForm, StoredBytesReadAsTheirText)
{
    // Valid and malformed texts are mixed because the test only requires both readers to agree; it
    // does not say which texts are accepted.
    for (const char* stored : {"2024-03-05", "2024-03-05 10:20:30", "2024-02-30", "2024-13-01", "2024-03-05 24:00:00",
                               "2024-03-05T10:20:30", "2024-3-5", "24-03-05", "2024-03-05 10:20", "abcd-ef-gh",
                               "2024-03-05 1a:20:30", "0001-01-01", "9999-12-31 23:59:59", "", "2024-03-05 "}) {
        SCOPED_TRACE(stored);
        const auto fromBytes = data::dateTimeFromStorage(stored, qsizetype(std::strlen(stored)));
        const auto fromText = data::dateTimeFromStorage(QString::fromUtf8(stored));
        ASSERT_EQ(fromBytes.has_value(), fromText.has_value());
        if (fromBytes) {
            EXPECT_EQ(*fromBytes, *fromText);
        }
    }
}

TEST(NumberToText, UsesCommaAndShortestForm)
{
    EXPECT_EQ(data::numberToText(1.5), "1,5");
    EXPECT_EQ(data::numberToText(-3), "-3");
    // The double nearest 0.1 is not exactly 0.1; the shortest digits that identify it are
    // expected, not its full expansion.
    EXPECT_EQ(data::numberToText(0.1), "0,1");
    // No thousands separator is written, though parseNumber accepts one.
    EXPECT_EQ(data::numberToText(1234567.25), "1234567,25");
}

TEST(Serial, DaysCountFromDayZero)
{
    // 1 January 1900 is day 2, which puts day zero on 30 December 1899.
    EXPECT_DOUBLE_EQ(data::dateTimeToSerial({QDate(1900, 1, 1), QTime()}), 2);
    // The fraction is the part of the day gone by, so .5 is noon.
    auto back = data::dateTimeFromSerial(45356.5);
    EXPECT_EQ(back.date, QDate(2024, 3, 5));
    EXPECT_EQ(back.time, QTime(12, 0));
}

// A value read again into the same place holds exactly the text a fresh
// read gives, whatever it held before, and a copy taken earlier keeps its
// own text.
TEST(Utf8IntoValue, GivesWhatAFreshReadGives)
{
    const QByteArray inputs[] = {
        "", "Ana", "JOSÉ AÇÃO 12", "\xEF\xBB\xBFcom marca", "inv\xC3lido \xFF fim", "ações", "😀 emoji", "a\0b",
        QByteArray(300, 'x') + "ç",
    };
    // The old text is empty, longer than most inputs or a single character, so the new one must
    // both shrink and grow what was there.
    const QString before[] = {QString(), QStringLiteral("um texto anterior bem mais comprido que os outros"),
                              QStringLiteral("x")};
    for (const QString& old : before) {
        for (const QByteArray& in : inputs) {
            SCOPED_TRACE(in.toStdString() + " sobre " + old.toStdString());
            // A text of its own (not shared), so it is written over in place.
            data::Value v(QString(old.constData(), old.size()));
            v.setUtf8(in.constData(), in.size());
            EXPECT_EQ(v, data::Value(QString::fromUtf8(in)));
            // A short text between two writes of the same input would expose leftover characters
            // or a stale length.
            v.setUtf8("de novo", 7);
            EXPECT_EQ(v, data::Value(QStringLiteral("de novo")));
            v.setUtf8(in.constData(), in.size());
            EXPECT_EQ(v, data::Value(QString::fromUtf8(in)));
            // Reading again over a text someone else holds leaves theirs alone.
            const data::Value kept = v;
            v.setUtf8("outro", 5);
            EXPECT_EQ(kept, data::Value(QString::fromUtf8(in)));
            EXPECT_EQ(v, data::Value(QStringLiteral("outro")));
        }
    }
    data::Value number(qint64(5));
    // Writing text over a number must change the value's type as well as its content.
    number.setUtf8("cinco", 5);
    EXPECT_EQ(number, data::Value(QStringLiteral("cinco")));
}
