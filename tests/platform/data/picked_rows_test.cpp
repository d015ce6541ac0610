// The rows an index picks from a large table, sorted by what no index
// gives, read over a private copy: the copy made for the first page holds
// every row the walk needs, so the walk past the first page reads the file
// no more, and its rows are the statement's own.

#include "staging_fixture.h"

namespace {

constexpr int kContas = 40'000;   // one in four in Rio

} // namespace

class PickedRows : public StagingTest {
protected:
    void SetUp() override
    {
        db_.execute(QStringLiteral("CREATE TABLE Contas (Cidade TEXT(20) COLLATE PTBR, Valor DOUBLE, Texto MEMO_TEXT)"));
        db_.execute(QStringLiteral("CREATE INDEX \"Contas$iCidade\" ON Contas (Cidade)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Contas SELECT CASE i % 4 WHEN 0 THEN 'Rio' ELSE 'Santos' END, "
                                   "(i * 7919) % 100003, printf('conta %06d', i) FROM k"),
                    {kContas});
        StagingTest::SetUp();
    }
};

TEST_F(PickedRows, AWalkPastTheFirstPageReadsTheCopyMadeForIt)
{
    const char* orders[] = {"ORDER BY Valor", "ORDER BY Texto DESC"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const QString sql = QStringLiteral("SELECT Cidade, Valor, Texto FROM Contas WHERE Cidade = ? ") + order;
        const data::Values rio{QStringLiteral("Rio")};
        data::detail::stagingDirectLimit = std::chrono::hours(1);
        const QStringList direct = [&] {
            auto rs = db_.query(sql, rio);
            return restOfRows(rs);
        }();
        ASSERT_EQ(direct.size(), kContas / 4);

        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        int slices = 0;
        betweenSlices = [&] { ++slices; };
        auto rs = db_.query(sql, rio);
        EXPECT_GT(slices, 0) << "the first page is not read over a copy";
        slices = 0;
        EXPECT_EQ(restOfRows(rs), direct);
        EXPECT_EQ(slices, 0) << "the walk copied the table again";
        betweenSlices = nullptr;
    }
}
