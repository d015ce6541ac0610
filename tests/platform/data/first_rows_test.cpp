// Read-only results over many rows: a sorted, joined or grouped result shows
// its first rows without reading the rest (what another workstation commits
// after they show is in the rows read later), and a result ordered by what
// indexes give, ties of a joined table's column included, is read in
// slices with other workstations' commits between them.

#include "fixture.h"
#include "platform/data/connection.h"
#include "platform/data/cursor.h"
#include "platform/data/engine/result_cursor.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/staged_result.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <sqlite3.h>

using data::Value;
using testing_support::Peer;

namespace {

constexpr int kRows = 20'000;

QStringList rest(data::Recordset& rs) { return restOfRows(rs); }

// Registers on the connection `conn` the SQL function `name`, which gives
// its argument back and counts in `calls` the rows it is called for.
void countsCalls(const std::shared_ptr<data::detail::Connection>& conn, const char* name, int& calls)
{
    ASSERT_EQ(sqlite3_create_function(
                  conn->handle(), name, 1, SQLITE_UTF8, &calls,
                  [](sqlite3_context* c, int, sqlite3_value** v) {
                      ++*static_cast<int*>(sqlite3_user_data(c));
                      sqlite3_result_value(c, v[0]);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
}

// Counts, while it lives, the statements run on the connection `conn`
// whose text holds `text`.
struct CountsRuns {
    CountsRuns(std::shared_ptr<data::detail::Connection> conn, const char* text) : conn(std::move(conn)), text(text)
    {
        sqlite3_trace_v2(
            this->conn->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* self, void* st, void*) {
                auto* counter = static_cast<CountsRuns*>(self);
                if (std::strstr(sqlite3_sql(static_cast<sqlite3_stmt*>(st)), counter->text))
                    ++counter->runs;
                return 0;
            },
            this);
    }
    ~CountsRuns() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    CountsRuns(const CountsRuns&) = delete;
    CountsRuns& operator=(const CountsRuns&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    const char* text;
    int runs = 0;
};

} // namespace

class FirstRows : public DataTest {
protected:
    void SetUp() override
    {
        // These results are read from the file itself: no statement is
        // stopped and run over a private copy, however slow the machine
        // (the copies have tests of their own).
        data::detail::stagingDirectLimit = std::chrono::hours(1);
        data::detail::slicedSortLimit = std::chrono::hours(1);
        // Five groups whose names run the other way from their codes; lines
        // spread over them, with a text no index orders.
        db_.execute(QStringLiteral("CREATE TABLE Grupo (Código LONG_INT, Nome TEXT(20) COLLATE PTBR)"));
        db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Grupo$iCódigo\" ON Grupo (Código)"));
        db_.execute(QStringLiteral("CREATE INDEX \"Grupo$iNome\" ON Grupo (Nome)"));
        db_.execute(QStringLiteral("CREATE TABLE Linhas (N LONG_INT, Texto MEMO_TEXT, Grupo LONG_INT)"));
        db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Linhas$iN\" ON Linhas (N)"));
        db_.execute(QStringLiteral("CREATE INDEX \"Linhas$iGrupo\" ON Linhas (Grupo)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5) "
                                   "INSERT INTO Grupo SELECT i, printf('Grupo %d', 6 - i) FROM k"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Linhas SELECT i, printf('linha %08d', i), i % 5 + 1 FROM k"),
                    {kRows});
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("timeout 20")), "ok");
    }

    void TearDown() override
    {
        data::detail::stagingDirectLimit = limitBefore_;
        data::detail::slicedSortLimit = sortLimitBefore_;
        DataTest::TearDown();
    }

    // Sales `venda` (Doc, Dia: the sale's number modulo 4) numbered 1 to
    // `vendas`, each with three lines in `item` (Doc, Cod), Cod given by
    // `codigo` of the sale `v` and the line's number `l.n` (1 to 3).
    void vendasEmQuatroDias(const QString& venda, const QString& item, int vendas, const QString& codigo)
    {
        db_.execute(QStringLiteral("CREATE TABLE %1 (Doc LONG_INT, Dia LONG_INT)").arg(venda));
        db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"%1$iDoc\" ON %1 (Doc)").arg(venda));
        db_.execute(QStringLiteral("CREATE INDEX \"%1$iDia\" ON %1 (Dia)").arg(venda));
        db_.execute(QStringLiteral("CREATE TABLE %1 (Doc LONG_INT, Cod TEXT(10) COLLATE PTBR)").arg(item));
        db_.execute(QStringLiteral("CREATE INDEX \"%1$iDoc\" ON %1 (Doc)").arg(item));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO %1 SELECT i, i % 4 FROM k")
                        .arg(venda),
                    {vendas});
        db_.execute(QStringLiteral("INSERT INTO %1 SELECT v.Doc, %2 FROM %3 v, "
                                   "(SELECT 1 AS n UNION ALL SELECT 2 UNION ALL SELECT 3) l")
                        .arg(item, codigo, venda));
    }

    const std::chrono::microseconds limitBefore_ = data::detail::stagingDirectLimit;
    const std::chrono::microseconds sortLimitBefore_ = data::detail::slicedSortLimit;
    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

// The other workstation changes rows far beyond the first ones after the
// result shows its first row: the rest, read when the walk gets there, is
// the statement's result as the file stands then.
TEST_F(FirstRows, ASortedJoinedOrGroupedResultReadsItsRestWhenAMoveGetsThere)
{
    struct Case {
        const char* sql;
        const char* change;
    };
    const Case cases[] = {
        {"SELECT N, Texto FROM Linhas ORDER BY Texto DESC", "DELETE FROM Linhas WHERE N = 5000"},
        {"SELECT l.N, g.Nome FROM Linhas l JOIN Grupo g ON g.Código = l.Grupo ORDER BY g.Nome, l.Texto",
         "UPDATE Linhas SET Grupo = 1 WHERE N = 15002"},
        {"SELECT N % 1000 AS Resto, count(*) AS Quantos, sum(N) AS Soma FROM Linhas GROUP BY N % 1000",
         "DELETE FROM Linhas WHERE N = 9900"},
        {"SELECT DISTINCT Grupo, N / 10 AS Dezena FROM Linhas ORDER BY Dezena DESC, Grupo",
         "UPDATE Linhas SET N = -N WHERE N BETWEEN 3000 AND 3009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto rs = db_.query(sql);
        ASSERT_TRUE(rs.hasCurrent());
        const QString first = rs.value(0).debugText();
        ASSERT_EQ(peer_.send(QStringLiteral("exec %1").arg(QString::fromUtf8(c.change))), "ok");
        auto now = db_.query(sql + QStringLiteral(" LIMIT -1"));
        const QStringList expected = rest(now);
        ASSERT_GT(expected.size(), 300);
        EXPECT_EQ(first, expected.front().section(QLatin1Char('|'), 0, 0));
        EXPECT_EQ(rest(rs), expected);
        EXPECT_EQ(rs.recordCount(), expected.size());
    }
}

// Moves back and forth across the edge of the first rows, and the count and
// last row asked for before any move, give the rows of the whole statement.
TEST_F(FirstRows, MovesAcrossTheEdgeOfTheFirstRowsGiveTheWholeResult)
{
    const QString sql = QStringLiteral("SELECT N, Texto FROM Linhas WHERE N > ? ORDER BY Texto DESC");
    {
        auto rs = db_.query(sql, {100});
        EXPECT_EQ(rs.recordCount(), kRows - 100);
        rs.moveLast();
        EXPECT_EQ(rs.value(0), Value(101));
    }
    auto rs = db_.query(sql, {100});
    rs.moveLast();
    EXPECT_EQ(rs.value(0), Value(101));
    rs.moveFirst();
    for (int i = 0; i < 400; ++i)
        rs.moveNext();
    EXPECT_EQ(rs.value(0), Value(kRows - 400));
    for (int i = 0; i < 300; ++i)
        rs.movePrevious();
    EXPECT_EQ(rs.value(0), Value(kRows - 100));
    rs.refresh();
    EXPECT_EQ(rs.value(0), Value(kRows));
    // A statement that gives fewer rows than a first read is read once.
    auto few = db_.query(QStringLiteral("SELECT Grupo, count(*) FROM Linhas GROUP BY Grupo ORDER BY count(*), Grupo"));
    EXPECT_EQ(few.recordCount(), 5);
}

// Ordered by a joined table's column with thousands of ties, the result is
// read in slices: a row the other workstation deletes ahead of the walk,
// after the walk's first slices were read, is not met.
TEST_F(FirstRows, AJoinOrderedByTheJoinedTablesColumnIsReadInSlices)
{
    // The join's condition may call a function.
    const std::pair<const char*, const char*> cases[] = {
        {"g.Código = l.Grupo", "g.Nome"},
        {"g.Código = l.Grupo", "g.Nome DESC"},
        {"g.Código = l.Grupo AND abs(g.Código) > 0", "g.Nome"}};
    for (const auto& [on, order] : cases) {
        SCOPED_TRACE(std::string(on) + " " + order);
        const QString sql = QStringLiteral("SELECT l.N, g.Nome FROM Linhas l JOIN Grupo g ON %1 ORDER BY %2")
                                .arg(QString::fromUtf8(on), QString::fromUtf8(order));
        auto rs = db_.query(sql);
        for (int i = 0; i < 2000; ++i)
            rs.moveNext();
        // A row of the group read last.
        const bool descending = QByteArray(order).endsWith("DESC");
        const int gone = descending ? 19'999 : 19'995;
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Linhas WHERE N = %1").arg(gone)), "ok");
        QStringList names;
        QSet<qint64> seen;
        long long n = 2000;
        for (; !rs.eof(); rs.moveNext(), ++n) {
            const qint64 at = rs.value(0).toInt();
            EXPECT_NE(at, gone);
            EXPECT_FALSE(seen.contains(at));
            seen.insert(at);
            names << rs.value(1).toString();
        }
        EXPECT_EQ(n, kRows - 1);
        QStringList sorted = names;
        std::sort(sorted.begin(), sorted.end());
        if (descending)
            std::reverse(sorted.begin(), sorted.end());
        EXPECT_EQ(names, sorted);
        ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Linhas VALUES (%1, 'de volta', %2)")
                                 .arg(gone)
                                 .arg(gone % 5 + 1)),
                  "ok");
    }
}

// Rows that tie on the order's first column, which an index gives, the rest
// of the order sorted by SQLite (a sale's lines by the sale's date, then by
// product): the move that reads the next slice looks at the rows of that
// tie once (not once for every key after the first), and the walk gives
// the whole statement's rows in its order, Nulls and mixed directions
// included.
TEST_F(FirstRows, ASliceLooksAtTheRowsOfASortedTieOnce)
{
    constexpr int kVendas = 6000;   // three lines each, on four dates
    constexpr int kEmpate = kVendas * 3 / 4;
    int looked = 0;
    auto conn = data::detail::Connection::acquire(path_);
    countsCalls(conn, "olhada", looked);
    vendasEmQuatroDias(QStringLiteral("Venda"), QStringLiteral("Item"), kVendas,
                       QStringLiteral("CASE WHEN (v.Doc + l.n) % 11 = 0 THEN NULL "
                                      "ELSE printf('P%03d', (v.Doc * 7 + l.n) % 500) END"));
    for (const char* order : {"v.Dia, i.Cod, i.Doc", "v.Dia DESC, i.Cod DESC, i.Doc DESC", "v.Dia, i.Cod DESC, i.Doc"}) {
        SCOPED_TRACE(order);
        const QString sql = QStringLiteral("SELECT i.Doc, v.Dia, i.Cod FROM Item i JOIN Venda v ON v.Doc = i.Doc "
                                           "WHERE v.Dia >= ? AND olhada(i.Doc) ORDER BY %1")
                                .arg(QString::fromUtf8(order));
        auto rs = db_.query(sql, {0});
        ASSERT_TRUE(rs.hasCurrent());
        // The moves within the first slice look at nothing; the one past it
        // reads the next slice.
        looked = 0;
        while (looked == 0 && !rs.eof())
            rs.moveNext();
        ASSERT_FALSE(rs.eof());
        EXPECT_LE(looked, kEmpate);
        auto again = db_.query(sql, {0});
        auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"), {0});
        const QStringList expected = rest(whole);
        EXPECT_EQ(expected.size(), kVendas * 3);
        EXPECT_TRUE(rest(again) == expected);
        // And walked back from its last row.
        QStringList back;
        for (again.moveLast(); !again.bof(); again.movePrevious())
            back.prepend(QStringList{again.value(0).debugText(), again.value(1).debugText(), again.value(2).debugText()}
                             .join(QLatin1Char('|')));
        EXPECT_TRUE(back == expected);
    }
}

// A result found small enough to keep in memory and slow to read whole is
// read whole by its first read the next time: the walk past its first rows
// runs the statement no second time, and shows the rows as they stood at
// that read (the other workstation's later change is not in them).
TEST_F(FirstRows, ASmallResultSlowToReadIsReadWholeAtOnceTheNextTime)
{
    struct Restore {
        std::chrono::microseconds value = data::detail::slowWholeRead;
        ~Restore() { data::detail::slowWholeRead = value; }
    } restore;
    struct Case {
        std::chrono::microseconds slow;
        const char* sql;
        int n;       // the line the other workstation deletes, of the group n % 500
        int place;   // where that group comes in the result, past the first rows
        int count;   // its count the walk shows after the change
    };
    const Case cases[] = {
        {std::chrono::microseconds(0),
         "SELECT N % 500 AS Resto, count(*) AS Quantos FROM Linhas GROUP BY N % 500 ORDER BY Resto", 400, 400, 40},
        {std::chrono::hours(1),
         "SELECT N % 500 AS Resto, count(*) AS Quantos FROM Linhas GROUP BY N % 500 ORDER BY Resto DESC", 100, 399,
         39},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        data::detail::slowWholeRead = c.slow;
        const QString sql = QString::fromUtf8(c.sql);
        {
            auto rs = db_.query(sql);
            EXPECT_EQ(rest(rs).size(), 500);
        }
        auto rs = db_.query(sql);
        ASSERT_TRUE(rs.hasCurrent());
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Linhas WHERE N = %1").arg(c.n)), "ok");
        const QStringList rows = rest(rs);
        ASSERT_EQ(rows.size(), 500);
        EXPECT_EQ(rows[c.place].section(QLatin1Char('|'), 0, 0), Value(c.n % 500).debugText());
        EXPECT_EQ(rows[c.place].section(QLatin1Char('|'), 1, 1), Value(c.count).debugText());
    }
}

// A walk that reaches the end of a result read in slices ends there: the
// move past its last row, back onto it, and on to the first row and before
// it, read no rows the slices already went past, however many rows beyond
// the result the statement's condition leaves out; forward and back, the
// walk gives the whole statement's rows.
TEST_F(FirstRows, AWalkThatReachedTheEndOfASlicedResultReadsNoRowAgain)
{
    // Slices end at their count of rows: one cut short by a busy machine
    // looks further for the next.
    testing_support::LayerClockHeld relogio;
    int looked = 0;
    auto conn = data::detail::Connection::acquire(path_);
    countsCalls(conn, "vista", looked);
    struct Case {
        const char* sql;
        int edge;
        int rows;
    };
    const Case cases[] = {
        {"SELECT N, Texto FROM Linhas WHERE vista(N) < ? ORDER BY N", 151, 150},
        {"SELECT N, Texto FROM Linhas WHERE vista(N) < ? ORDER BY N", 701, 700},
        {"SELECT l.N, g.Nome FROM Linhas l LEFT JOIN Grupo g ON g.Código = l.Grupo WHERE vista(l.N) < ? "
         "ORDER BY l.N",
         701, 700},
        {"SELECT l.N, g.Nome FROM Linhas l LEFT JOIN Grupo g ON g.Código = l.Grupo WHERE vista(l.N) > ? "
         "ORDER BY l.N DESC",
         kRows - 700, 700},
    };
    // The rows from the current one to the end `forward` goes to, in the
    // result's order; `looked` is then what the move past the last looked at.
    auto walk = [&looked](data::Recordset& rs, bool forward) {
        QStringList rows;
        for (;;) {
            const QString row = rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText();
            if (forward)
                rows.append(row);
            else
                rows.prepend(row);
            looked = 0;
            if (forward)
                rs.moveNext();
            else
                rs.movePrevious();
            if (forward ? rs.eof() : rs.bof())
                return rows;
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"), {c.edge});
        const QStringList expected = rest(whole);
        ASSERT_EQ(expected.size(), c.rows);
        auto rs = db_.query(sql, {c.edge});
        EXPECT_TRUE(walk(rs, true) == expected);
        EXPECT_EQ(looked, 0);
        looked = 0;
        rs.movePrevious();
        ASSERT_TRUE(rs.hasCurrent());
        EXPECT_EQ(looked, 0);
        EXPECT_TRUE(walk(rs, false) == expected);
        EXPECT_EQ(looked, 0);
    }
}

// A condition that bounds the order's column from the side the walk comes
// from (a period's first day, a walk back from its last): each slice
// starts where the last one ended, so a walk looks at every row of the
// result about once, forward and back, whatever the statement binds
// before its WHERE; the rows are the whole statement's, in its order.
TEST_F(FirstRows, ASliceOfAResultBoundedOnItsOrderStartsWhereTheLastOneEnded)
{
    int looked = 0;
    auto conn = data::detail::Connection::acquire(path_);
    countsCalls(conn, "lida", looked);
    struct Case {
        const char* sql;
        data::Values params;
    };
    const Case cases[] = {
        {"SELECT N, Texto FROM Linhas WHERE N >= ? AND N <= ? AND lida(N) ORDER BY N", {1, kRows}},
        {"SELECT N, printf(?, Texto) AS Marcado FROM Linhas WHERE N >= ? AND N <= ? AND lida(N) ORDER BY N DESC",
         {QStringLiteral("<%s>"), 1, kRows}},
        {"SELECT l.N, g.Nome, ? AS Loja FROM Linhas l LEFT JOIN Grupo g ON g.Código = l.Grupo "
         "WHERE l.N BETWEEN ? AND ? AND lida(l.N) ORDER BY l.N",
         {7, 2, kRows - 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"), c.params);
        const QStringList expected = rest(whole);
        ASSERT_GE(expected.size(), kRows - 2);
        auto rs = db_.query(sql, c.params);
        looked = 0;
        EXPECT_TRUE(rest(rs) == expected);
        EXPECT_LE(looked, expected.size() + expected.size() / 10);
        looked = 0;
        EXPECT_TRUE(walkedBack(rs) == expected);
        EXPECT_LE(looked, expected.size() + expected.size() / 10);
    }
}

// A join whose ON equality finds several rows of a table by a column a
// unique index holds, because the comparison does not compare as that
// index does (the index's texts compared as numbers: "7", "07" and "007"),
// is read in slices that neither lose nor repeat any of them, forward and
// back; as are joins that find a single row, through runs of ties the
// order sorts.
TEST_F(FirstRows, ASlicedJoinGivesEveryRowItsEqualityFinds)
{
    db_.execute(QStringLiteral("CREATE TABLE Dono (Cod TEXT(12), Nota TEXT(12))"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Dono$iCod\" ON Dono (Cod)"));
    db_.execute(QStringLiteral("CREATE TABLE Peca (Id LONG_INT, Num LONG_INT, Nome TEXT(12) COLLATE NOCASE)"));
    db_.execute(QStringLiteral("CREATE INDEX \"Peca$iId\" ON Peca (Id)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 400) "
                               "INSERT INTO Peca SELECT i, i, printf('cc%d', i) FROM k"));
    for (const char* form : {"%d", "0%d", "00%d", "cc%d", "Cc%d", "cC%d"})
        db_.execute(QStringLiteral("INSERT INTO Dono SELECT printf(?, Id), printf('%s de %d', ?, Id) FROM Peca"),
                    {QString::fromUtf8(form), QString::fromUtf8(form)});
    struct Case {
        const char* sql;
        int rows;
    };
    const Case cases[] = {
        {"SELECT p.Id, d.Cod, d.Nota FROM Peca p CROSS JOIN Dono d ON p.Num = d.Cod ORDER BY p.Id", 1200},
        {"SELECT p.Id, d.Cod, d.Nota FROM Peca p LEFT JOIN Dono d ON d.Cod = p.Nome ORDER BY p.Id", 400},
        {"SELECT l.N, l.Texto, g.Nome FROM Linhas l LEFT JOIN Grupo g ON g.Código = l.Grupo "
         "ORDER BY l.Grupo, l.Texto DESC",
         kRows},
        {"SELECT l.N, l.Texto, g.Nome FROM Linhas l LEFT JOIN Grupo g ON g.Código = l.Grupo "
         "ORDER BY l.Grupo DESC, l.Texto",
         kRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"));
        const QStringList expected = rest(whole);
        ASSERT_EQ(expected.size(), c.rows);
        auto rs = db_.query(sql);
        EXPECT_TRUE(rest(rs) == expected);
        EXPECT_TRUE(walkedBack(rs) == expected);
    }
}

// A statement over a small table whose every row sums many others in
// subqueries (sales per store) holds the file no longer than one of its
// rows takes: rows each slower than a slice are read one a statement, the
// file free between them, and the result is the whole statement's,
// forward and back.
TEST_F(FirstRows, RowsThatEachSumManyOthersAreReadOneAStatement)
{
    // lento() takes longer than a slice may hold the file, once a row.
    auto conn = data::detail::Connection::acquire(path_);
    ASSERT_EQ(sqlite3_create_function(
                  conn->handle(), "lento", 1, SQLITE_UTF8, nullptr,
                  [](sqlite3_context* c, int, sqlite3_value**) {
                      sqlite3_sleep(10);
                      sqlite3_result_int(c, 0);
                  },
                  nullptr, nullptr),
              SQLITE_OK);
    CountsRuns counted(conn, "lento(");
    int& runs = counted.runs;
    struct Case {
        const char* sql;
        data::Values params;
    };
    const Case cases[] = {
        {"SELECT Grupo.Código, Grupo.Nome, (SELECT SUM(N) FROM Linhas WHERE Linhas.Grupo = Grupo.Código) "
         "+ lento(Grupo.Código) AS Soma, (SELECT COUNT(*) FROM Linhas WHERE Linhas.Grupo = Grupo.Código AND N > ?) "
         "AS Acima FROM Grupo ORDER BY Grupo.Código",
         {kRows / 2}},
        {"SELECT g.Nome, (SELECT MAX(Texto) FROM Linhas l WHERE l.Grupo = g.Código AND l.N < ?) || lento(g.Código) "
         "AS Ultima FROM Grupo g WHERE g.Código > ? ORDER BY g.Nome DESC",
         {3, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"), c.params);
        const QStringList expected = rest(whole);
        ASSERT_GE(expected.size(), 4);
        runs = 0;
        auto rs = db_.query(sql, c.params);
        EXPECT_TRUE(rest(rs) == expected);
        EXPECT_GE(runs, expected.size());
        EXPECT_TRUE(walkedBack(rs) == expected);
    }
}

// On a machine so slow that every slice is out of time at once, a slice
// that sorts a run of ties still takes many rows of it: the walk runs
// about one statement for every 32 rows, not one a row (each sorting the
// whole run again), and gives the whole statement's rows.
TEST_F(FirstRows, ASliceThatSortsARunOfTiesTakesManyRowsOfItHoweverSlowTheMachine)
{
    constexpr int kVendas = 300;   // three lines each, on four dates
    vendasEmQuatroDias(QStringLiteral("VendaP"), QStringLiteral("ItemP"), kVendas,
                       QStringLiteral("printf('P%03d', (v.Doc * 7 + l.n) % 50)"));
    const QString sql = QStringLiteral("SELECT i.Doc, v.Dia, i.Cod FROM ItemP i JOIN VendaP v ON v.Doc = i.Doc "
                                       "WHERE v.Dia >= ? ORDER BY v.Dia, i.Cod, i.Doc");
    auto whole = db_.query(sql + QStringLiteral(" LIMIT -1"), {0});
    const QStringList expected = rest(whole);
    ASSERT_EQ(expected.size(), kVendas * 3);

    CountsRuns counted(data::detail::Connection::acquire(path_), "JOIN VendaP");
    int& runs = counted.runs;
    const auto timeBefore = data::detail::slicedReadTime;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    auto rs = db_.query(sql, {0});
    const QStringList walked = rest(rs);
    data::detail::slicedReadTime = timeBefore;
    EXPECT_TRUE(walked == expected);
    EXPECT_LE(runs, kVendas * 3 / 32 + 8);
}
