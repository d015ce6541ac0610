// Read-only results read one after another: whatever the results read
// before (other columns, other kinds, more or fewer rows, long texts), each
// value reads as a fresh read gives it, a value kept from an earlier result
// keeps its text, and a result of long texts leaves no memory held once it
// is gone.

#include "fixture.h"

#include <functional>
#include <malloc.h>
#include <thread>
#include <vector>

using data::Value;

namespace {

using Table = std::vector<std::vector<Value>>;

// Every row of a result (walked forward), as copies of its values.
Table readAll(data::Database& db, const QString& sql, const data::Values& params = {})
{
    Table rows;
    auto rs = db.query(sql, params);
    for (; !rs.eof(); rs.moveNext()) {
        auto& row = rows.emplace_back();
        for (int c = 0; c < rs.fieldCount(); ++c)
            row.push_back(rs.value(c));
    }
    return rows;
}

// Runs `work` on a thread of its own: a read there starts from nothing the
// reads of this thread left behind.
void onAnotherThread(const std::function<void()>& work)
{
    std::thread t(work);
    t.join();
}

// Walks a result forward and backward, checking each value against
// `expected` as it goes (keeping no copy of it), and reports the first
// difference.
void expectResult(data::Database& db, const QString& sql, const Table& expected)
{
    auto rs = db.query(sql);
    auto sameRow = [&](size_t at) {
        if (at >= expected.size()) {
            ADD_FAILURE() << "linha a mais: " << at;
            return false;
        }
        if (size_t(rs.fieldCount()) != expected[at].size()) {
            ADD_FAILURE() << "colunas: " << rs.fieldCount();
            return false;
        }
        for (int c = 0; c < rs.fieldCount(); ++c) {
            if (!(rs.value(c) == expected[at][size_t(c)])) {
                ADD_FAILURE() << "linha " << at << ", coluna " << c << ": " << rs.value(c).debugText().toStdString()
                              << " em vez de " << expected[at][size_t(c)].debugText().toStdString();
                return false;
            }
        }
        return true;
    };
    size_t at = 0;
    for (; !rs.eof(); rs.moveNext(), ++at)
        if (!sameRow(at))
            return;
    EXPECT_EQ(at, expected.size());
    if (expected.empty())
        return;
    rs.moveLast();
    for (at = expected.size() - 1; !rs.bof(); rs.movePrevious(), --at)
        if (!sameRow(at))
            return;
}

// Bytes of heap in use now.
size_t heapInUse() { return mallinfo2().uordblks; }

} // namespace

class ReusedRows : public DataTest {
protected:
    void SetUp() override
    {
        db_.createTable(mixedKindsTable(QStringLiteral("Mistura")));
        // Nulls in every column; accented, empty and long texts (some over
        // a few hundred characters); whole and floating numbers; dates with
        // and without a time; Yes/No.
        db_.execute(QStringLiteral(
            "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 60) "
            "INSERT INTO Mistura (Inteiro, Curto, Byte, Nome, Nota, Dia, Valor, Peso, Pago) SELECT "
            "CASE i % 5 WHEN 0 THEN NULL WHEN 1 THEN -i ELSE i * 100003 END, "
            "CASE i % 3 WHEN 0 THEN NULL ELSE i % 300 END, "
            "CASE i % 7 WHEN 0 THEN NULL ELSE i * 4 END, "
            "CASE i % 5 WHEN 0 THEN 'JOSÉ AÇÃO ' || i WHEN 1 THEN 'Ana' WHEN 2 THEN 'linha ' || i "
            "  WHEN 3 THEN '' ELSE NULL END, "
            "CASE i % 6 WHEN 0 THEN NULL WHEN 1 THEN 'ações' ELSE printf('%.*c', (i * 37) % 900, 'x') || 'ç' END, "
            "CASE i % 4 WHEN 0 THEN date('2020-01-01', '+' || i || ' days') "
            "  WHEN 1 THEN datetime('2021-03-01 08:00:00', '+' || i || ' minutes') ELSE NULL END, "
            "CASE i % 3 WHEN 0 THEN i WHEN 1 THEN i / 3.0 ELSE NULL END, "
            "CASE i % 4 WHEN 0 THEN NULL ELSE i / 7.0 END, "
            "CASE i % 3 WHEN 0 THEN 1 ELSE 0 END FROM k"));
    }
};

// Results of other columns, kinds and sizes read in turn, each twice in a
// row and in both orders, read as a read on a fresh thread gives them.
// (DISTINCT keeps each result whole in the layer's memory, and the
// largest one beyond it.)
TEST_F(ReusedRows, EveryKindReadsAsAFreshReadWhateverWasReadBefore)
{
    const QString all = QStringLiteral("Inteiro, Curto, Byte, Nome, Nota, Dia, Valor, Peso, Pago");
    const std::vector<QString> queries = {
        QStringLiteral("SELECT DISTINCT %1, rowid AS Linha FROM Mistura ORDER BY rowid").arg(all),
        QStringLiteral("SELECT DISTINCT Nome, rowid AS Linha FROM Mistura WHERE rowid <= 7 ORDER BY rowid"),
        QStringLiteral("SELECT DISTINCT Valor, Nome, Pago, Nota, Curto, Dia, Inteiro, Peso, Byte, rowid AS Linha "
                       "FROM Mistura ORDER BY rowid DESC"),
        QStringLiteral("SELECT DISTINCT a.Nome, b.Nota, a.Dia, b.Valor, a.Pago, b.Inteiro, a.Nota AS Outra, "
                       "a.rowid AS A, b.rowid AS B FROM Mistura a, Mistura b WHERE b.rowid <= 25 "
                       "ORDER BY a.rowid, b.rowid"),
        QStringLiteral("SELECT DISTINCT rowid AS Linha, Nome || '!' AS Grito, Valor * 2 AS Dobro, upper(Nota) AS Alta, "
                       "NULL AS Nada, Dia, length(Nota) AS Tamanho FROM Mistura ORDER BY rowid"),
        QStringLiteral("SELECT DISTINCT Nota, Nome, rowid AS Linha FROM Mistura WHERE Nota IS NOT NULL ORDER BY Nome, rowid"),
        // A Yes/No of a row that is not there reads as No.
        QStringLiteral("SELECT DISTINCT a.rowid AS A, b.Pago, b.Nome, b.Dia, a.Nome AS Outro FROM Mistura a "
                       "LEFT JOIN Mistura b ON b.rowid = a.rowid + 50 ORDER BY a.rowid"),
        QStringLiteral("SELECT DISTINCT %1 FROM Mistura WHERE rowid < 0").arg(all),
        // Read in slices, in the order of the row ids.
        QStringLiteral("SELECT %1 FROM Mistura ORDER BY rowid").arg(all),
        QStringLiteral("SELECT Nome, Dia, Valor, Pago, Nota FROM Mistura WHERE rowid > 3 ORDER BY rowid DESC"),
        QStringLiteral("SELECT Dia AS Nome, Pago, Nome AS Dia, Inteiro FROM Mistura ORDER BY rowid"),
    };
    std::vector<Table> expected(queries.size());
    onAnotherThread([&] {
        for (size_t q = 0; q < queries.size(); ++q)
            expected[q] = readAll(db_, queries[q]);
    });
    ASSERT_EQ(expected[3].size(), size_t(60 * 25));
    ASSERT_TRUE(expected[7].empty());
    ASSERT_EQ(expected.back().size(), size_t(60));

    for (bool backward : {false, true}) {
        for (size_t n = 0; n < queries.size(); ++n) {
            const size_t q = backward ? queries.size() - 1 - n : n;
            for (int time = 1; time <= 2; ++time) {
                SCOPED_TRACE(queries[q].toStdString() + (backward ? " (de trás para a frente)" : "") + ", vez "
                             + std::to_string(time));
                expectResult(db_, queries[q], expected[q]);
            }
        }
    }
}

// A value handed out keeps its text when the row it came from is read over:
// after its result is gone and another runs over other texts, and when its
// own result is read again with the text changed.
TEST_F(ReusedRows, AValueKeptFromAnEarlierResultKeepsItsText)
{
    const QString sql = QStringLiteral("SELECT DISTINCT Nome, Nota, rowid AS Linha FROM Mistura WHERE rowid BETWEEN ? AND ? "
                                       "ORDER BY rowid");
    struct Case {
        int row;      // the row whose texts are kept
        int column;   // 0 Nome, 1 Nota
    };
    const Case cases[] = {{1, 0}, {5, 0}, {2, 1}, {3, 1}, {7, 1}, {8, 1}, {10, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("linha " + std::to_string(c.row) + ", coluna " + std::to_string(c.column));
        Value kept;
        QString keptText;
        {
            auto rs = db_.query(sql, {c.row, 60});
            kept = rs.value(c.column);
            keptText = rs.value(c.column).toString();
        }
        const Value before(QString(keptText.constData(), keptText.size()));   // a copy sharing nothing
        // Other texts read where the kept one was.
        const Table others = readAll(db_, sql, {c.row + 1, 60});
        ASSERT_FALSE(others.empty());
        EXPECT_EQ(kept, before);
        EXPECT_EQ(keptText, before.toString());

        // The same result read again, with the text changed meanwhile.
        auto rs = db_.query(sql, {c.row, c.row + 5});
        Value first = rs.value(c.column);
        const QString column = c.column == 0 ? QStringLiteral("Nome") : QStringLiteral("Nota");
        db_.execute(QStringLiteral("UPDATE Mistura SET %1 = ? WHERE rowid = ?").arg(column),
                    {QStringLiteral("outro texto, já mudado"), c.row});
        rs.refresh();
        EXPECT_EQ(rs.value(c.column), Value(QStringLiteral("outro texto, já mudado")));
        EXPECT_EQ(first, before);
        db_.execute(QStringLiteral("UPDATE Mistura SET %1 = ? WHERE rowid = ?").arg(column), {before, c.row});
    }
}

// A result of long texts, once gone, leaves nothing of their size held;
// short texts read after it (and long ones after those) read as fresh.
TEST_F(ReusedRows, LongTextsThenShortOnesLeaveNoMemoryHeld)
{
    db_.execute(QStringLiteral(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 400) "
        "INSERT INTO Mistura (Inteiro, Nome, Nota, Pago) SELECT 1000 + i, 'longa ' || i, "
        "printf('%.*c', 20000 + i, 'm') || 'ção', 0 FROM k"));
    const QString longOnes = QStringLiteral("SELECT DISTINCT Nota, Nome, Inteiro FROM Mistura WHERE length(Nota) > 10000 "
                                            "ORDER BY Inteiro");
    const QString shortOnes = QStringLiteral("SELECT DISTINCT Nota, Nome, Inteiro FROM Mistura WHERE length(Nota) <= 10000 "
                                             "OR Nota IS NULL ORDER BY rowid");
    Table expectedLong, expectedShort;
    onAnotherThread([&] {
        expectedLong = readAll(db_, longOnes);
        expectedShort = readAll(db_, shortOnes);
    });
    ASSERT_EQ(expectedLong.size(), size_t(400));

    // What reading short results holds once they are gone.
    expectResult(db_, shortOnes, expectedShort);
    expectResult(db_, shortOnes, expectedShort);
    const size_t before = heapInUse();
    {
        SCOPED_TRACE("longos");
        expectResult(db_, longOnes, expectedLong);   // some 16 MB of text while it lasts
    }
    EXPECT_LT(heapInUse(), before + size_t(1024) * 1024);
    {
        SCOPED_TRACE("curtos depois dos longos");
        expectResult(db_, shortOnes, expectedShort);
    }
    {
        SCOPED_TRACE("longos depois dos curtos");
        expectResult(db_, longOnes, expectedLong);
    }
    EXPECT_LT(heapInUse(), before + size_t(1024) * 1024);
}

// A result made on one thread and dropped on another, and the other way
// round: the results read after it on either thread read as fresh.
TEST_F(ReusedRows, AResultDroppedOnAnotherThreadLeavesTheReadsRight)
{
    const QString sql = QStringLiteral("SELECT DISTINCT Nome, Nota, Dia, Valor, rowid AS Linha FROM Mistura ORDER BY rowid");
    const QString other = QStringLiteral("SELECT DISTINCT Nota, Nome, Pago, rowid AS Linha FROM Mistura ORDER BY rowid DESC");
    Table expected, expectedOther;
    onAnotherThread([&] {
        expected = readAll(db_, sql);
        expectedOther = readAll(db_, other);
    });
    for (int time = 1; time <= 2; ++time) {
        SCOPED_TRACE("vez " + std::to_string(time));
        auto madeHere = std::make_unique<data::Recordset>(db_.query(sql));
        onAnotherThread([&] {
            madeHere.reset();
            expectResult(db_, sql, expected);
            expectResult(db_, other, expectedOther);
        });
        std::unique_ptr<data::Recordset> madeThere;
        onAnotherThread([&] { madeThere = std::make_unique<data::Recordset>(db_.query(other)); });
        madeThere.reset();
        expectResult(db_, sql, expected);
        expectResult(db_, other, expectedOther);
    }
}

// A result read in slices, opened again once an earlier one of its columns
// is gone (a list shown again and again), reads its first rows into the
// rows that one left: while it is open the heap holds little more than
// before it.
TEST_F(ReusedRows, ASlicedResultOpenedAgainReadsIntoTheRowsTheLastOneLeft)
{
    for (int i = 0; i < 3; ++i)
        db_.execute(QStringLiteral("INSERT INTO Mistura (Inteiro, Nome, Dia, Valor, Pago) "
                                   "SELECT Inteiro, Nome, Dia, Valor, Pago FROM Mistura"));
    const QString sql = QStringLiteral("SELECT Nome, Dia, Valor, Inteiro, Pago FROM Mistura ORDER BY rowid");
    Table expected;
    onAnotherThread([&] { expected = readAll(db_, sql); });
    ASSERT_EQ(expected.size(), size_t(480));
    expectResult(db_, sql, expected);
    const size_t before = heapInUse();
    size_t held = 0;
    {
        auto rs = db_.query(sql);
        held = heapInUse() - before;
        for (size_t at = 0; at < expected.size(); ++at, rs.moveNext())
            for (int c = 0; c < rs.fieldCount(); ++c)
                ASSERT_EQ(rs.value(c), expected[at][size_t(c)]) << "linha " << at << ", coluna " << c;
        EXPECT_TRUE(rs.eof());
    }
    // The values of its first rows (some 260, each of the five columns and
    // the row id it is ordered by) read fresh would hold more than this
    // alone, and their texts more besides.
    EXPECT_LT(held, 260 * 6 * sizeof(Value));
}
