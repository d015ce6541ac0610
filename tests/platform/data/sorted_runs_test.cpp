// A result whose order an index gives only in part (a city, then a value
// no index orders, in the other direction): its runs of ties are sorted a
// slice at a time while short, and read over a private copy, copied in
// short steps, once a run is too long to sort within a slice. The walk
// ends, and gives every row in order, whatever the directions.

#include "fixture.h"
#include "platform/data/connection.h"
#include "support/layer_clock.h"
#include "support/peer.h"
#include "platform/data/engine/sliced_result.h"
#include "rows_of_one_run.h"

#include <chrono>
#include <sqlite3.h>

using data::Value;

namespace {

constexpr int kFichas = 40'000;   // two cities of 20,000 rows each, some rows with none

} // namespace

class SortedRuns : public DataTest {
protected:
    void SetUp() override
    {
        db_.execute(QStringLiteral("CREATE TABLE Fichas (N LONG_INT, Cidade TEXT(20) COLLATE PTBR, Data DATETIME, "
                                   "Valor DOUBLE)"));
        db_.execute(QStringLiteral("CREATE INDEX \"Fichas$iCidadeData\" ON Fichas (Cidade, Data)"));
        // Values all different, in no order of N; every 997th row has no city.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Fichas SELECT i, CASE WHEN i % 997 = 0 THEN NULL WHEN i % 2 = 0 "
                                   "THEN 'São Paulo' ELSE 'SANTOS' END, printf('2024-01-%02d', i % 28 + 1), "
                                   "(i * 7919 % 40009) / 100.0 FROM k"),
                    {kFichas});
    }
    void TearDown() override
    {
        data::detail::slicedSortLimit = limitBefore_;
        DataTest::TearDown();
    }

    // Every row's N (each one looked at counted by "visto"), city and value, in `order`.
    static QString seenInOrder(const char* order)
    {
        return QStringLiteral("SELECT visto(N) AS N, Cidade, Valor FROM Fichas ORDER BY %1").arg(QString::fromUtf8(order));
    }

    // The rows of `sql` read by one statement.
    QStringList whole(const QString& sql, const data::Values& params = {})
    {
        auto rs = db_.query(sql + QStringLiteral(" LIMIT -1"), params);
        return restOfRows(rs);
    }

    // 500 customers whose codes past 500 find none; every name is one of 50.
    void addCustomers()
    {
        db_.execute(QStringLiteral("CREATE TABLE Clientes (Código LONG_INT, Nome TEXT(30) COLLATE PTBR)"));
        db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Clientes$iCódigo\" ON Clientes (Código)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500) "
                                   "INSERT INTO Clientes SELECT i, printf('Cliente %02d', (i * 37) % 50) FROM k"));
    }
    // The customers added, "visto" counted, and every sort too long for a
    // slice, so that a join sorted whole is read over a copy.
    std::unique_ptr<RowsOfOneRun> readJoinsOverCopies()
    {
        addCustomers();
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
        return std::make_unique<RowsOfOneRun>(data::detail::Connection::acquire(path_));
    }
    // A join sorted whole by a joined table's column, Nulls and ties among
    // its values, its joins in parentheses, a parameter in its condition.
    static QString joinSortedWhole()
    {
        return QStringLiteral(
            "SELECT visto(f.N) AS N, c.Nome, d.Nome AS Outro, f.Valor FROM ((Fichas f LEFT JOIN Clientes c ON c.Código "
            "= f.N % 600 + 1) LEFT JOIN Clientes d ON d.Código = f.N % 7 + 1) WHERE f.N > ? ORDER BY c.Nome DESC, "
            "f.Valor");
    }
    // Every row from the first to the last (`forward`) or back, each as
    // "N|Nome|Outro|Valor", in the result's order.
    static QStringList rowsOf(data::Recordset& rs, bool forward)
    {
        QStringList rows;
        for (forward ? rs.moveFirst() : rs.moveLast(); !(forward ? rs.eof() : rs.bof());
             forward ? rs.moveNext() : rs.movePrevious()) {
            const QString row = QStringList{rs.value(0).debugText(), rs.value(1).debugText(), rs.value(2).debugText(),
                                            rs.value(3).debugText()}
                                    .join(QLatin1Char('|'));
            forward ? rows.append(row) : rows.prepend(row);
        }
        return rows;
    }

    const std::chrono::microseconds limitBefore_ = data::detail::slicedSortLimit;
};

// A run of 20,000 ties too long to sort within a slice: no statement looks
// at more than a quarter of the rows (nor steps through more of a table
// or index: the copy finds its span of row ids at the table's ends), and
// the walk, forward or back, gives every row in the order, Nulls and mixed
// directions included.
TEST_F(SortedRuns, ARunOfTiesTooLongToSortIsReadInShortSteps)
{
    const char* const orders[] = {"Cidade DESC, Valor", "Cidade, Valor DESC", "Cidade DESC, Data DESC, Valor"};
    for (const char* order : orders) {
        SCOPED_TRACE(order);
        const QString sql = seenInOrder(order);
        auto conn = data::detail::Connection::acquire(path_);
        RowsOfOneRun counted(conn);
        const QStringList expected = whole(sql);
        ASSERT_EQ(expected.size(), kFichas);
        counted.most = counted.mostScanned = 0;
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
        auto rs = db_.query(sql);
        EXPECT_TRUE(restOfRows(rs) == expected);
        EXPECT_LE(counted.most, kFichas / 4);
        EXPECT_LE(counted.mostScanned, kFichas / 4);
        EXPECT_EQ(rs.recordCount(), kFichas);
        EXPECT_TRUE(walkedBack(rs) == expected);
        data::detail::slicedSortLimit = limitBefore_;
    }
}

// The first rows of a result whose first run of ties is too long to sort
// within a slice come from a copy of that run alone, made before the first
// row is given by statements that each step through a part of the table;
// a walk forward past the run, back to the start and on to the end gives
// every row in order, mixed directions and Nulls included.
TEST_F(SortedRuns, TheFirstRowsOfALongRunOfTiesCopyThatRunAlone)
{
    struct Case {
        const char* order;
        const char* where;
        int run;   // the rows of the first run
    };
    const int cidades = kFichas - kFichas / 997;
    const Case cases[] = {
        {"Cidade DESC, Valor", "", cidades / 2},
        {"Cidade, Valor DESC", "WHERE Cidade IS NOT NULL", cidades / 2},
        {"Cidade DESC, Data DESC, Valor", "", cidades / 2 / 28 + 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const QString sql = QStringLiteral("SELECT visto(N) AS N, Cidade, Valor FROM Fichas %1 ORDER BY %2")
                                .arg(QString::fromUtf8(c.where), QString::fromUtf8(c.order));
        auto conn = data::detail::Connection::acquire(path_);
        RowsOfOneRun counted(conn);
        const QStringList expected = whole(sql);
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
        counted.total = counted.mostScanned = 0;
        auto rs = db_.query(sql);
        EXPECT_LE(counted.total, c.run + kFichas / 20);
        EXPECT_LE(counted.mostScanned, kFichas / 4);
        auto text = [&] {
            return rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText() + QLatin1Char('|')
                   + rs.value(2).debugText();
        };
        const int past = c.run + 300;
        int at = 0;
        for (; at < past && !rs.eof(); ++at, rs.moveNext())
            ASSERT_EQ(text(), expected[at]) << at;
        for (rs.movePrevious(), --at; at >= 0 && !rs.bof(); --at, rs.movePrevious())
            ASSERT_EQ(text(), expected[at]) << at;
        EXPECT_EQ(at, -1);
        rs.moveNext();
        EXPECT_TRUE(restOfRows(rs) == expected);
        data::detail::slicedSortLimit = limitBefore_;
    }
}

// A walk past the first of several long runs of ties copies the next run
// alone when it gets there, and so on, each in turn, forward and back (the
// rows copied are those of the runs walked through, not the whole result);
// runs too short to be worth a copy each (each copy reads the whole
// table) are copied with the rest of the result at once. Every row comes
// in order whichever way the walk goes, and from a later run the first
// rows, the last ones and the count are the result's.
TEST_F(SortedRuns, AWalkPastALongRunCopiesTheNextRunsInTurn)
{
    // Slices end at their count of rows: more slices, each sorting its
    // run again, read more of the table.
    testing_support::LayerClockHeld relogio;
    db_.execute(QStringLiteral("UPDATE Fichas SET Cidade = Cidade || ' ' || (N / 2 % 4)"));   // 8 runs of 4,995 rows
    struct Case {
        const char* sql;
        data::Values params;
        bool runByRun;
    };
    const Case cases[] = {
        {"SELECT visto(N) AS N, Cidade, Valor FROM Fichas ORDER BY Cidade DESC, Valor", {}, true},
        {"SELECT visto(N) AS N, Cidade, Valor FROM Fichas ORDER BY Cidade, Valor DESC", {}, true},
        {"SELECT visto(N) * ? AS N, Cidade, Valor FROM Fichas WHERE N > ? ORDER BY Cidade DESC, Valor",
         {Value(1), Value(10)},
         true},
        // Runs of some 180 rows.
        {"SELECT visto(N) AS N, Cidade, Valor FROM Fichas ORDER BY Cidade DESC, Data DESC, Valor", {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        auto conn = data::detail::Connection::acquire(path_);
        RowsOfOneRun counted(conn);
        const QStringList expected = whole(sql, c.params);
        // Where the third run of cities ends.
        auto city = [&](int at) { return expected[at].section(QLatin1Char('|'), 1, 1); };
        int thirdEnds = 0;
        for (int runs = 0; thirdEnds < expected.size() && runs < 3; ++thirdEnds)
            runs += thirdEnds == 0 || city(thirdEnds) != city(thirdEnds - 1);
        for (; thirdEnds < expected.size() && city(thirdEnds) == city(thirdEnds - 1); ++thirdEnds) {}
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
        counted.total = 0;
        auto rs = db_.query(sql, c.params);
        auto text = [&] {
            return rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText() + QLatin1Char('|')
                   + rs.value(2).debugText();
        };
        int at = 0;
        for (; at < thirdEnds - 100 && !rs.eof(); ++at, rs.moveNext())
            ASSERT_EQ(text(), expected[at]) << at;
        if (c.runByRun)
            EXPECT_LE(counted.total, thirdEnds + kFichas / 20);
        for (rs.movePrevious(), --at; at >= 0 && !rs.bof(); --at, rs.movePrevious())
            ASSERT_EQ(text(), expected[at]) << at;
        EXPECT_EQ(at, -1);
        rs.moveNext();
        for (at = 0; at < thirdEnds + 10 && !rs.eof(); ++at, rs.moveNext())
            ASSERT_EQ(text(), expected[at]) << at;
        rs.moveFirst();
        EXPECT_EQ(text(), expected.front());
        for (at = 0; at < thirdEnds + 10 && !rs.eof(); ++at, rs.moveNext()) {}
        EXPECT_EQ(rs.recordCount(), expected.size());
        rs.moveLast();
        EXPECT_EQ(text(), expected.back());
        rs.moveFirst();
        EXPECT_TRUE(restOfRows(rs) == expected);
        data::detail::slicedSortLimit = limitBefore_;
    }
}

// Runs of ties shorter than a slice (a city's day, some 700 rows, sorted by
// a value no index gives): a slice whose count of rows ends in the middle
// of a run gives the rest of it, so that the next does not sort it again.
// A walk forward, or back from the last row, looks at each row about once
// in all and gives the plain statement's rows in order.
TEST_F(SortedRuns, AWalkOverShortRunsOfTiesLooksAtEachRowAboutOnce)
{
    testing_support::LayerClockHeld relogio;
    RowsOfOneRun counted(data::detail::Connection::acquire(path_));
    for (const char* order : {"Cidade, Data, Valor", "Cidade DESC, Data DESC, Valor DESC"}) {
        SCOPED_TRACE(order);
        const QString sql = seenInOrder(order);
        const QStringList expected = whole(sql);
        ASSERT_EQ(expected.size(), kFichas);
        counted.total = 0;
        auto rs = db_.query(sql);
        EXPECT_TRUE(restOfRows(rs) == expected);
        EXPECT_LE(counted.total, kFichas + kFichas / 10);
        counted.total = 0;
        EXPECT_TRUE(walkedBack(rs) == expected);
        EXPECT_LE(counted.total, kFichas + kFichas / 10);
    }
}

// A walk that meets a run too long to sort after its first rows goes on,
// over the copy, from the row it is at; refresh copies the file again.
TEST_F(SortedRuns, AWalkGoesOnOverTheCopyFromWhereItIsAndRefreshCopiesAgain)
{
    const QString sql = QStringLiteral("SELECT N, Cidade, Valor FROM Fichas WHERE N > ? ORDER BY Cidade DESC, Valor");
    auto first = db_.query(sql + QStringLiteral(" LIMIT -1"), {10});
    const QStringList expected = restOfRows(first);
    data::detail::slicedSortLimit = std::chrono::hours(1);
    auto rs = db_.query(sql, {10});
    QStringList walked;
    for (int i = 0; i < 700; ++i, rs.moveNext())
        walked << rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText() + QLatin1Char('|')
                      + rs.value(2).debugText();
    data::detail::slicedSortLimit = std::chrono::microseconds(0);
    walked += restOfRows(rs);
    EXPECT_TRUE(walked == expected);

    db_.execute(QStringLiteral("UPDATE Fichas SET Valor = -1 WHERE N = 5000"));
    db_.execute(QStringLiteral("DELETE FROM Fichas WHERE N = 5002"));
    auto now = db_.query(sql + QStringLiteral(" LIMIT -1"), {10});
    const QStringList changed = restOfRows(now);
    rs.refresh();
    EXPECT_EQ(rs.value(0), Value(5000));
    EXPECT_TRUE(restOfRows(rs) == changed);
}

// A large table joined by a column that is not its document's (an account
// by its customer's code), sorted by what no index gives: its first rows
// are read directly while the sort is short, and its walk, like a first
// read whose sort is too long, goes over a copy made in short steps.
TEST_F(SortedRuns, AJoinSortedWholeIsWalkedOverACopyMadeInShortSteps)
{
    db_.execute(QStringLiteral("CREATE TABLE Clientes (Código LONG_INT, Nome TEXT(30) COLLATE PTBR)"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Clientes$iCódigo\" ON Clientes (Código)"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Fichas$iN\" ON Fichas (N)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500) "
                               "INSERT INTO Clientes SELECT i, printf('Cliente %03d', (i * 37) % 500) FROM k"));
    const QString sql = QStringLiteral("SELECT visto(f.N) AS N, c.Nome, f.Valor FROM Fichas f "
                                       "JOIN Clientes c ON c.Código = f.N % 500 + 1 ORDER BY c.Nome DESC, f.Valor");
    auto conn = data::detail::Connection::acquire(path_);
    RowsOfOneRun counted(conn);
    const QStringList expected = whole(sql);
    ASSERT_EQ(expected.size(), kFichas);
    for (const auto limit : {std::chrono::microseconds(0), std::chrono::microseconds(std::chrono::hours(1))}) {
        SCOPED_TRACE(limit.count());
        data::detail::slicedSortLimit = limit;
        auto rs = db_.query(sql);
        QStringList walked;
        for (int i = 0; i < 100; ++i, rs.moveNext())
            walked << QStringList{rs.value(0).debugText(), rs.value(1).debugText(), rs.value(2).debugText()}.join(
                QLatin1Char('|'));
        counted.most = 0;
        walked += restOfRows(rs);
        EXPECT_TRUE(walked == expected);
        EXPECT_LE(counted.most, kFichas / 4);
        EXPECT_EQ(rs.recordCount(), kFichas);
    }
}

// A join sorted whole by a joined table's column (Nulls and ties among its
// values, its joins in parentheses, a parameter in its condition) copies
// its rows with their columns, each worked out once, as the row stood
// when it was copied: the walk never reads the file again by the row ids
// it copied (another workstation may have written the row again under
// another). Its rows, forward and back, and its count are the plain
// statement's, and refresh after another workstation's change reads them
// as they now stand.
TEST_F(SortedRuns, AJoinSortedWholeCopiesItsRowsWithTheirColumnsOnce)
{
    const auto counted = readJoinsOverCopies();
    const QString sql = joinSortedWhole();
    const data::Values params{Value(10)};
    counted->total = 0;
    auto rs = db_.query(sql, params);
    EXPECT_LE(counted->total, kFichas + kFichas / 20);
    EXPECT_EQ(rs.value(1).debugText(), QStringLiteral("\"Cliente 49\""));
    counted->total = 0;
    rowsOf(rs, true);
    EXPECT_EQ(counted->total, 0);
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const QStringList expected = whole(sql, params);
        ASSERT_GT(expected.size(), kFichas / 2);
        ASSERT_TRUE(expected.last().contains(QLatin1String("|Null|")));
        EXPECT_TRUE(rowsOf(rs, true) == expected);
        EXPECT_TRUE(rowsOf(rs, false) == expected);
        EXPECT_EQ(rs.recordCount(), expected.size());
        // Another workstation renames customers (their rows move) and
        // deletes rows.
        ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE Clientes SET Nome = 'Zé' WHERE Código % 9 = 0")), "ok");
        ASSERT_EQ(peer.send(QStringLiteral("exec DELETE FROM Fichas WHERE N % 10 = 3")), "ok");
        rs.refresh();
    }
}

// The same join's first rows, and its last, come from its copy of keys
// before any walk: when another workstation deletes rows after the copy
// was made, the rows of the copy's first (or last) slice that are gone
// are left out and the walk goes on past them, forward and back, to every
// row still there, in order.
TEST_F(SortedRuns, AJoinSortedWholeWalksOnPastTheRowsDeletedSinceItsCopyFromEitherEnd)
{
    const auto counted = readJoinsOverCopies();
    const QString sql = joinSortedWhole();
    const data::Values params{Value(10)};
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    struct Case {
        const char* deleted;
        bool forward;
    };
    // Some rows of every part of the result; the whole of its first rows
    // (the first name's); the whole of its last (those without a customer).
    const Case cases[] = {{"N % 4 = 1", false},
                          {"N % 4 = 2", true},
                          {"N % 4 = 3 AND N > 20000", false},
                          {"N % 4 = 0 AND N < 20000", true},
                          {"N % 600 + 1 IN (SELECT Código FROM Clientes WHERE Nome = 'Cliente 49')", true},
                          {"N % 600 + 1 > 500", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.deleted);
        auto rs = db_.query(sql, params);
        const QStringList before = whole(sql, params);
        ASSERT_GT(before.size(), kFichas / 8);
        EXPECT_EQ(rs.recordCount(), before.size());
        ASSERT_EQ(peer.send(QStringLiteral("exec DELETE FROM Fichas WHERE %1").arg(QString::fromUtf8(c.deleted))),
                  "ok");
        const QStringList after = whole(sql, params);
        ASSERT_LT(after.size(), before.size());
        // The end the case starts from is read again (the first rows are
        // read again only once the last were).
        rs.moveLast();
        EXPECT_TRUE(rowsOf(rs, c.forward) == after);
        EXPECT_TRUE(rowsOf(rs, !c.forward) == after);
    }
}

// A list ordered by a column of a unique index, joined to tables looked up
// by their own unique index, with a range on another indexed column (the
// product list from one description to another, by code): its rows come in
// the index's order, so the first page reads a page of rows, not the whole
// result, and counting it copies nothing.
TEST_F(SortedRuns, AJoinInTheOrderOfAUniqueIndexIsReadAPageAtATime)
{
    for (const char* sql :
         {"CREATE TABLE Itens (Cod TEXT(13) COLLATE PTBR, Descr TEXT(40) COLLATE PTBR, Fornec LONG_INT, T1 LONG_INT, "
          "T2 LONG_INT)",
          "CREATE UNIQUE INDEX \"Itens$iCod\" ON Itens (Cod)",
          "CREATE INDEX \"Itens$iCodT1\" ON Itens (Cod, T1)",
          "CREATE INDEX \"Itens$iDescrT1\" ON Itens (Descr, T1)",
          "CREATE TABLE Clientes (Código LONG_INT, Nome TEXT(30) COLLATE PTBR)",
          "CREATE UNIQUE INDEX \"Clientes$iCódigo\" ON Clientes (Código)",
          "CREATE TABLE Tipos (Código LONG_INT, Tipo TEXT(20) COLLATE PTBR)",
          "CREATE UNIQUE INDEX \"Tipos$iCódigo\" ON Tipos (Código)",
          "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500) "
          "INSERT INTO Clientes SELECT i, printf('Cliente %03d', i) FROM k",
          "INSERT INTO Tipos SELECT Código, printf('Tipo %d', Código) FROM Clientes WHERE Código <= 9",
          "INSERT INTO Itens SELECT printf('%06d', (N * 7919) % 40009), printf('%s %05d', Cidade, N), N % 500 + 1, "
          "N % 7, N % 11 FROM Fichas"})
        db_.execute(QString::fromUtf8(sql));
    const QString sql = QStringLiteral(
        "SELECT visto(i.Cod) AS Cod, i.Descr, c.Nome, t.Tipo, u.Tipo AS Tipo2 FROM ((Itens i "
        "LEFT JOIN Clientes c ON i.Fornec = c.Código) LEFT JOIN Tipos t ON i.T1 = t.Código) "
        "LEFT JOIN Tipos u ON i.T2 = u.Código "
        "WHERE i.Descr >= ? AND (i.Descr <= ? OR i.Descr LIKE 'Z%') ORDER BY i.Cod");
    const data::Values range{Value(QStringLiteral("A")), Value(QStringLiteral("Z"))};
    auto conn = data::detail::Connection::acquire(path_);
    RowsOfOneRun counted(conn);
    auto all = db_.query(sql + QStringLiteral(" LIMIT -1"), range);
    const QStringList expected = restOfRows(all);
    ASSERT_GT(expected.size(), kFichas / 2);
    counted.total = 0;
    auto rs = db_.query(sql, range);
    EXPECT_LE(counted.total, 2'000);
    counted.total = 0;
    EXPECT_EQ(rs.recordCount(), expected.size());
    EXPECT_LE(counted.total, 2'000);
    EXPECT_TRUE(restOfRows(rs) == expected);
}

// A result read in slices whose columns take parameters, before those of
// its condition or numbered after them, counts its rows and walks them
// all, in an order an index gives or sorting its runs of ties.
TEST_F(SortedRuns, AResultWhoseColumnsTakeParametersCountsItsRows)
{
    struct Case {
        const char* sql;
        data::Values params;
    };
    const Case cases[] = {
        {"SELECT N * ? AS X, Cidade FROM Fichas WHERE N > ? ORDER BY Cidade, Data", {Value(2), Value(10)}},
        {"SELECT N * ?2 AS X, Cidade FROM Fichas WHERE N > ?1 ORDER BY Cidade, Data", {Value(10), Value(2)}},
        {"SELECT N * ? AS X, Cidade FROM Fichas WHERE N > ? ORDER BY Cidade DESC, Valor", {Value(2), Value(10)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const QStringList expected = whole(sql, c.params);
        ASSERT_EQ(expected.size(), kFichas - 10);
        auto rs = db_.query(sql, c.params);
        EXPECT_EQ(rs.recordCount(), expected.size());
        rs.moveFirst();
        EXPECT_TRUE(restOfRows(rs) == expected);
    }
}

// A join sorted whole whose customers are looked up by the leading table's
// column alone (LEFT JOIN on the whole of their unique index) copies the
// column it looks them up by, not theirs: each slice of the copy looks
// them up as it reads, so a customer another workstation renames after the
// copy was made shows its new name on the rows read after that, in the
// rows' copied order. Lookups written otherwise (another condition in ON,
// the customer's column in WHERE or ORDER BY, one table joined twice,
// quoted names) give the plain statement's rows too, forward and back, and
// a city looked up by its name finds it whatever its case, as the plain
// statement's comparison does. Each gives its fields' names and types as
// the plain statement does, those it is sorted by too.
TEST_F(SortedRuns, AJoinSortedWholeLooksUpItsLeadingTablesRecordsAsEachSliceReadsIt)
{
    readJoinsOverCopies();
    db_.execute(QStringLiteral("CREATE TABLE Cidades (Nome TEXT(20) COLLATE PTBR, Sigla TEXT(2))"));
    db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Cidades$iNome\" ON Cidades (Nome)"));
    db_.execute(QStringLiteral("INSERT INTO Cidades VALUES ('são paulo', 'SP'), ('Santos', 'ST')"));
    const char* statements[] = {
        "SELECT f.N, x.Sigla, f.Valor FROM Fichas f LEFT JOIN Cidades x ON f.Cidade = x.Nome ORDER BY f.Valor",
        "SELECT f.N, c.Nome, f.Valor FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N ORDER BY f.Valor",
        "SELECT Fichas.N, \"Clientes\".Nome AS Quem, Fichas.Cidade FROM Fichas LEFT JOIN \"Clientes\" "
        "ON Fichas.N = \"Clientes\".\"Código\" ORDER BY Fichas.Valor DESC",
        "SELECT f.N, c.Nome, f.Valor FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N AND c.Nome <> 'Cliente 07' "
        "ORDER BY f.Valor",
        "SELECT f.N, c.Nome, f.Valor FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N WHERE c.Nome >= 'Cliente 3' "
        "ORDER BY f.Valor",
        "SELECT f.N, c.Nome, f.Valor FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N ORDER BY c.Nome, f.Valor",
        "SELECT f.N, c.Nome, d.Nome AS Outro FROM (Fichas f LEFT JOIN Clientes c ON c.Código = f.N) "
        "LEFT JOIN Clientes d ON d.Código = f.N ORDER BY f.Valor DESC",
        // Sorted by columns it also shows (twice, or under another name):
        // each gives its own name and type.
        "SELECT f.N, c.Nome AS Quem, c.Nome AS Outra, f.Data FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N "
        "ORDER BY c.Nome DESC, f.Data, f.Valor",
        "SELECT f.Data, f.Valor, c.Nome FROM Fichas f LEFT JOIN Clientes c ON c.Código = f.N % 600 "
        "ORDER BY f.Data DESC, c.Nome",
    };
    for (const char* text : statements) {
        SCOPED_TRACE(text);
        const QString sql = QString::fromUtf8(text);
        auto direct = db_.query(sql + QStringLiteral(" LIMIT -1"));
        const QStringList expected = restOfRows(direct);
        ASSERT_GT(expected.size(), 100);
        auto rs = db_.query(sql);
        ASSERT_EQ(rs.fieldCount(), direct.fieldCount());
        for (int i = 0; i < rs.fieldCount(); ++i) {
            EXPECT_EQ(rs.fieldName(i), direct.fieldName(i));
            EXPECT_EQ(rs.fieldDef(i).type, direct.fieldDef(i).type) << rs.fieldName(i).toStdString();
        }
        EXPECT_TRUE(restOfRows(rs) == expected);
        EXPECT_TRUE(walkedBack(rs) == expected);
        EXPECT_EQ(rs.recordCount(), expected.size());
    }
    // Renamed once the first rows are read.
    const QString sql = QString::fromUtf8(statements[1]);
    const QStringList before = whole(sql);
    auto rs = db_.query(sql);
    testing_support::Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE Clientes SET Nome = 'Zé ' || Código")), "ok");
    int renamed = 0;
    for (int i = 0; i < 1500; ++i)
        rs.moveNext();
    for (int i = 1500; !rs.eof(); ++i, rs.moveNext()) {
        const QStringList was = before[i].split(QLatin1Char('|'));
        ASSERT_EQ(rs.value(0).debugText(), was[0]) << "row " << i;
        const qint64 n = rs.value(0).toInt();
        EXPECT_EQ(rs.value(1).debugText(), n <= 500 ? QStringLiteral("\"Zé %1\"").arg(n) : QStringLiteral("Null"))
            << "row " << i;
        renamed += n <= 500 ? 1 : 0;
    }
    EXPECT_GT(renamed, 300);
}

