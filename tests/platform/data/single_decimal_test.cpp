// A Single field holds a single-precision number; it is read, everywhere,
// as the decimal it was written as, and SQL sees the same decimal through
// decimal_single(x), over the file and over the private copies of a staged
// or sliced read alike.

#include "staging_fixture.h"

#include "platform/data/row_reader.h"

#include <charconv>
#include <random>

using data::FieldType;
using data::Value;

TEST(SingleAsDecimal, IsTheShortestDecimalThatGivesTheSameSingle)
{
    struct Case {
        double written;
        double read;
    };
    const Case cases[] = {
        {2.3, 2.3},       {0.1, 0.1},         {0.3, 0.3},           {1.15, 1.15},     {3.3333, 3.3333},
        {4.6, 4.6},       {-2.3, -2.3},       {1000, 1000},         {0, 0},           {16777217, 16777216},
        {0.000012345, 0.000012345},           {123456789, 123456792}, {1e30, 1e30},   {7.7, 7.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // Whether kept widened or as the decimal, the value reads the same.
        EXPECT_EQ(data::singleAsDecimal(double(float(c.written))), c.read);
        EXPECT_EQ(data::singleAsDecimal(c.written), c.read);
        EXPECT_EQ(Value(data::singleAsDecimal(double(float(c.written)))).toString(),
                  data::numberToText(c.read));
    }
    EXPECT_EQ(data::numberToText(data::singleAsDecimal(double(2.3f))), QStringLiteral("2,3"));
}

// Against the standard library's shortest form of every single of a spread
// of magnitudes.
TEST(SingleAsDecimal, AgreesWithTheShortestFormOfTheStandardLibrary)
{
    std::mt19937 random(20261215);
    std::uniform_real_distribution<double> exponent(-6, 9);
    for (int i = 0; i < 200'000; ++i) {
        const float single = float(std::pow(10.0, exponent(random))) * (i % 2 ? 1 : -1);
        char digits[32];
        const auto end = std::to_chars(digits, digits + sizeof digits, single).ptr;
        double expected = 0;
        std::from_chars(digits, end, expected);
        ASSERT_EQ(data::singleAsDecimal(double(single)), expected) << std::string(digits, end);
    }
}

class SingleFields : public StagingTest {
protected:
    void SetUp() override
    {
        data::TableDef t;
        t.name = QStringLiteral("Linhas");
        t.fields = {data::field(QStringLiteral("Doc"), FieldType::Long), data::field(QStringLiteral("Qtd"), FieldType::Single),
                    data::field(QStringLiteral("Preco"), FieldType::Double)};
        t.indexes = {{QStringLiteral("iDoc"), {{QStringLiteral("Doc")}}, false}};
        db_.createTable(t);
        // Written widened, as older files hold them, and through the layer.
        db_.execute(QStringLiteral("INSERT INTO Linhas VALUES (1, ?, 1.25)"), {double(2.3f)});
        auto rs = db_.openTable(QStringLiteral("Linhas"));
        for (double q : {1.15, 0.3}) {
            rs.addNew();
            rs.setValue(QStringLiteral("Doc"), 2);
            rs.setValue(QStringLiteral("Qtd"), q);
            EXPECT_EQ(rs[QStringLiteral("Qtd")].toDouble(), q);   // the buffer holds the decimal too
            rs.setValue(QStringLiteral("Preco"), 10.0);
            rs.update();
        }
        StagingTest::SetUp();
    }
};

TEST_F(SingleFields, ReadAndSummedAsTheDecimalsTheyWereWrittenAs)
{
    // Read through a table, a query and a reader.
    auto table = db_.openTable(QStringLiteral("Linhas"));
    EXPECT_EQ(table[QStringLiteral("Qtd")].toString(), QStringLiteral("2,3"));
    auto query = db_.query(QStringLiteral("SELECT Qtd FROM Linhas WHERE Doc = 1"));
    EXPECT_EQ(query.value(0).toString(), QStringLiteral("2,3"));
    auto reader = db_.read(QStringLiteral("SELECT Qtd, Qtd * Preco FROM Linhas WHERE Doc = 1"));
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.value(0).toDouble(), 2.3);

    struct Case {
        const char* sql;
        QStringList expected;
    };
    const Case cases[] = {
        {"SELECT decimal_single(Qtd) * Preco FROM Linhas WHERE Doc = 1", {QStringLiteral("2,875")}},
        {"SELECT Doc, sum(decimal_single(Qtd)) AS Q, sum(decimal_single(Qtd) * Preco) AS V FROM Linhas "
         "GROUP BY Doc ORDER BY Doc",
         {QStringLiteral("1|2,3|2,875"), QStringLiteral("2|1,45|14,5")}},
        {"SELECT DISTINCT Doc, decimal_single(Qtd) AS Q FROM Linhas ORDER BY Doc DESC, Q",
         {QStringLiteral("2|0,3"), QStringLiteral("2|1,15"), QStringLiteral("1|2,3")}},
        {"SELECT Doc, Qtd FROM Linhas ORDER BY Doc, Qtd",
         {QStringLiteral("1|2,3"), QStringLiteral("2|0,3"), QStringLiteral("2|1,15")}},
        {"SELECT decimal_single(NULL), decimal_single('x'), decimal_single(2)", {QStringLiteral("|x|2")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        // Run directly, then over private copies (every statement is stopped at once).
        for (bool copies : {false, true}) {
            SCOPED_TRACE(copies);
            data::detail::stagingDirectLimit = copies ? std::chrono::microseconds(0) : limitBefore_;
            QStringList rows;
            for (auto rs = db_.query(QString::fromUtf8(c.sql)); !rs.eof(); rs.moveNext()) {
                QStringList row;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    row << rs.value(i).toString();
                rows << row.join(u'|');
            }
            EXPECT_EQ(rows, c.expected);
        }
    }
}
