/*
 * Checks the conversion between QString and Windows-1252 bytes, and the functions that read, write
 * and append whole lines in that encoding. The conversion tests run in memory; the file tests use
 * a temporary folder and compare raw bytes for what was written and line lists for what was read.
 * Failures arrive as core::Error, whose number errorNumber hands back for comparison.
 */
#include "platform/os/cp1252.h"
#include "platform/os/text_file.h"

#include "platform/core/error.h"
#include "support/temp_folder.h"

#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

void putBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives 0 when the action throws nothing. An exception of another type is not caught here and
// fails the test itself.
int errorNumber(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(OsCp1252, EncodesPortugueseText)
{
    const QString text = QString::fromUtf8("Orçamento nº 5 – ª");
    // The high bytes are joined as single characters because a hex escape in a literal takes in
    // all hex digits that follow: "\xE7a" would be read as one escape.
    const QByteArray bytes = QByteArray("Or") + '\xE7' + "amento n" + '\xBA' + " 5 " + '\x96' + ' ' + '\xAA';
    EXPECT_EQ(os::toCp1252(text), bytes);
    EXPECT_EQ(os::fromCp1252(bytes), text);
}

TEST(OsCp1252, EveryByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(static_cast<char>(b));
    const QString text = os::fromCp1252(all);
    // One character per byte, NUL included. Without this check, characters lost or added on the
    // way would only show up as a difference in the bytes below.
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(os::toCp1252(text), all);
}

TEST(OsCp1252, MapsTheHighControlRange)
{
    struct Case { unsigned char byte; char16_t code; };
    // Bytes 81, 8D, 8F, 90 and 9D have no character assigned in Windows-1252 and map to the code
    // of the same number, which lets them survive the round trip. A0 and FF are the ends of the
    // range where code and byte are equal.
    const Case cases[] = {
        {0x80, 0x20AC}, {0x82, 0x201A}, {0x83, 0x0192}, {0x84, 0x201E}, {0x85, 0x2026}, {0x86, 0x2020},
        {0x87, 0x2021}, {0x88, 0x02C6}, {0x89, 0x2030}, {0x8A, 0x0160}, {0x8B, 0x2039}, {0x8C, 0x0152},
        {0x8E, 0x017D}, {0x91, 0x2018}, {0x92, 0x2019}, {0x93, 0x201C}, {0x94, 0x201D}, {0x95, 0x2022},
        {0x96, 0x2013}, {0x97, 0x2014}, {0x98, 0x02DC}, {0x99, 0x2122}, {0x9A, 0x0161}, {0x9B, 0x203A},
        {0x9C, 0x0153}, {0x9E, 0x017E}, {0x9F, 0x0178}, {0x81, 0x0081}, {0x8D, 0x008D}, {0x8F, 0x008F},
        {0x90, 0x0090}, {0x9D, 0x009D}, {0xA0, 0x00A0}, {0xFF, 0x00FF},
    };
    for (const auto& c : cases) {
        const QByteArray byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(os::fromCp1252(byte), QString(QChar(c.code))) << int(c.byte);
        EXPECT_EQ(os::toCp1252(QString(QChar(c.code))), byte) << int(c.byte);
    }
}

TEST(OsCp1252, UnmappableCharactersBecomeQuestionMarks)
{
    EXPECT_EQ(os::toCp1252(QString::fromUtf8("a日本b")), "a??b");
    // The emoji takes two UTF-16 units but is one character, so it gives one question mark, not
    // two.
    EXPECT_EQ(os::toCp1252(QString::fromUtf8("x😀y")), "x?y");
}

TEST(OsTextFile, WritesCp1252LinesEndedByCrLf)
{
    testing_support::TempFolder dir;
    const QString path = dir.file("DICAVEN.TXT");
    // The null QString is written as an empty line and read back as one.
    os::writeLines(path, {QStringLiteral("05/03/24"), QString::fromUtf8("ação"), QString()});
    EXPECT_EQ(fileBytes(path), QByteArray("05/03/24\r\na") + '\xE7' + '\xE3' + "o\r\n\r\n");
    EXPECT_EQ(os::readLines(path), (QStringList{"05/03/24", QString::fromUtf8("ação"), ""}));

    // Writing again replaces the whole file.
    os::writeLines(path, {QStringLiteral("x")});
    EXPECT_EQ(fileBytes(path), "x\r\n");
}

TEST(OsTextFile, ReadsAnyLineEnd)
{
    testing_support::TempFolder dir;
    struct Case { QByteArray bytes; QStringList lines; };
    // "\r\n" counts as one line end, not two. An end closes a line without starting another, so
    // "a\nb\n" has two lines, "\r\n" has one empty line and an empty file has none.
    const Case cases[] = {
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb\n", {"a", "b"}},
        {"a\rb", {"a", "b"}},
        {"a\r\n\r\nb", {"a", "", "b"}},
        {"last line without end", {"last line without end"}},
        {"", {}},
        {"\r\n", {""}},
    };
    const QString path = dir.file("x.txt");
    for (const auto& c : cases) {
        putBytes(path, c.bytes);
        EXPECT_EQ(os::readLines(path), c.lines) << c.bytes.toStdString();
    }
    putBytes(path, "");
    // No value, as opposed to an empty text, tells an empty file from one whose first line is
    // empty. The blanks around " N " below are kept.
    EXPECT_FALSE(os::readFirstLine(path).has_value());
    putBytes(path, " N \r\nNALONE\r\n");
    EXPECT_EQ(os::readFirstLine(path), QStringLiteral(" N "));
}

TEST(OsTextFile, AppendCreatesAndExtends)
{
    testing_support::TempFolder dir;
    const QString path = dir.file("INTEGRA.TXT");
    // The file does not exist yet; the first call creates it and the second adds after its line
    // end.
    os::appendLine(path, QStringLiteral("N"));
    os::appendLine(path, QStringLiteral("NALONE"));
    EXPECT_EQ(fileBytes(path), "N\r\nNALONE\r\n");
}

TEST(OsTextFile, FailuresCarryFileErrorNumbers)
{
    testing_support::TempFolder dir;
    // 53 means the folder is there but the file is not; 76 means the folder itself is missing,
    // whether reading, writing or appending.
    EXPECT_EQ(errorNumber([&] { os::readLines(dir.file("missing.txt")); }), 53);
    EXPECT_EQ(errorNumber([&] { os::readLines(dir.file("no/such.txt")); }), 76);
    EXPECT_EQ(errorNumber([&] { os::writeLines(dir.file("no/such.txt"), {"a"}); }), 76);
    EXPECT_EQ(errorNumber([&] { os::appendLine(dir.file("no/such.txt"), "a"); }), 76);
}

} // namespace
