// Recordsets from SQL and dynasets over many rows: memory stays flat in the
// result's size, moves reach every row in order, and other workstations
// write while they are walked.

#include "fixture.h"
#include "support/peer.h"

#include <malloc.h>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

namespace {

constexpr int kRows = 100'000;

// Bytes of heap in use now.
size_t heapInUse() { return mallinfo2().uordblks; }

} // namespace

class LargeResults : public DataTest {
protected:
    void SetUp() override
    {
        data::TableDef t;
        t.name = QStringLiteral("Linhas");
        t.fields = {data::field(QStringLiteral("N"), data::FieldType::Long),
                    data::field(QStringLiteral("Texto"), data::FieldType::Memo)};
        t.indexes = {{QStringLiteral("iN"), {{QStringLiteral("N")}}, true}};
        db_.createTable(t);
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas (N, Texto) SELECT i, printf('linha %08d %.100c', i, '-') FROM k"),
                    {kRows});
    }
};

TEST_F(LargeResults, MemoryStaysFlatWhateverTheSize)
{
    const size_t before = heapInUse();
    auto query = db_.query(QStringLiteral("SELECT N, Texto FROM Linhas ORDER BY N DESC"));
    auto dynaset = db_.openDynaset(QStringLiteral("Linhas"), QStringLiteral("N > ?"), {0}, QStringLiteral("N"));
    // Row ids of a dynaset (8 bytes a row) are all it may keep of every row.
    EXPECT_LT(heapInUse() - before, size_t(4) * 1024 * 1024);
    EXPECT_EQ(query.recordCount(), kRows);
    EXPECT_EQ(dynaset.recordCount(), kRows);

    long long seen = 0;
    long long expected = kRows;
    for (; !query.eof(); query.moveNext(), ++seen) {
        if (query[QStringLiteral("N")] != Value(expected--))
            break;
    }
    EXPECT_EQ(seen, kRows);
    EXPECT_LT(heapInUse() - before, size_t(4) * 1024 * 1024);

    // Backwards, and from the end.
    query.moveLast();
    EXPECT_EQ(query[QStringLiteral("N")], Value(1));
    query.movePrevious();
    EXPECT_EQ(query[QStringLiteral("N")], Value(2));
    dynaset.moveLast();
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(kRows));
    for (int i = 0; i < 500; ++i)
        dynaset.movePrevious();
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(kRows - 500));
    EXPECT_EQ(dynaset[QStringLiteral("Texto")].toString().left(14), QStringLiteral("linha %1").arg(kRows - 500, 8, 10, QLatin1Char('0')));
}

TEST_F(LargeResults, OtherWorkstationsWriteWhileAResultIsWalked)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("timeout 20")), "ok");
    auto query = db_.query(QStringLiteral("SELECT N FROM Linhas WHERE N <= ? ORDER BY N"), {5000});
    auto dynaset = db_.openDynaset(QStringLiteral("Linhas"), QStringLiteral("N <= ?"), {5000}, QStringLiteral("N"));
    for (int i = 1; i <= 2000; ++i) {
        query.moveNext();
        dynaset.moveNext();
        if (i % 500 == 0) {
            // Rows ahead of the dynaset go; the other workstation never waits for a lock.
            ASSERT_EQ(peer.send(QStringLiteral("exec DELETE FROM Linhas WHERE N = %1").arg(i + 300)), "ok");
            ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE Linhas SET Texto = 'novo' WHERE N = %1").arg(i + 301)), "ok");
        }
    }
    EXPECT_EQ(query[QStringLiteral("N")], Value(2001));
    EXPECT_EQ(dynaset[QStringLiteral("N")], Value(2004));   // 800, 1300 and 1800 went before it got there
    // The dynaset skips the rows deleted meanwhile and shows rows as stored
    // when their page is read; the result of a query stays as it was read.
    std::vector<qint64> ids;
    for (dynaset.moveNext(); !dynaset.eof() && ids.size() < 3000; dynaset.moveNext()) {
        ids.push_back(dynaset[QStringLiteral("N")].toInt());
        if (ids.back() == 2301) {
            EXPECT_EQ(dynaset[QStringLiteral("Texto")], Value("novo"));
        }
    }
    EXPECT_EQ(ids.size(), size_t(5000 - 2004 - 1));
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2300), 0);   // deleted at 2000
    long long n = 0;
    for (query.moveFirst(); !query.eof(); query.moveNext())
        ++n;
    EXPECT_EQ(n, 5000);
}
