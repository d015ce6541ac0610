// A statement that sorts, groups or sums a large table reads it a slice at
// a time into a private copy: another workstation's save goes through
// between two slices (its wait is short enough to take no turn at all),
// and each document of the result is whole, as it stood at one moment.

#include "staging_fixture.h"

#include "platform/data/connection.h"

#include <QMap>
#include <QSet>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <sqlite3.h>

using data::Value;

namespace {

constexpr int kLines = 30'000;
constexpr int kDocuments = 3'000;   // ten lines each, spread over the whole table

} // namespace

class CopiedRows : public StagingTest {
protected:
    void SetUp() override
    {
        // A document's lines share its number (the field of the table's
        // first index); line i belongs to document i % 3000 + 1.
        db_.execute(QStringLiteral("CREATE TABLE Itens (Doc LONG_INT, Valor DOUBLE, Texto MEMO_TEXT COLLATE PTBR)"));
        db_.execute(QStringLiteral("CREATE INDEX \"Itens$iDoc\" ON Itens (Doc)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Itens SELECT i % ? + 1, 1, printf('linha %06d', i) FROM k"),
                    {kLines, kDocuments});
        StagingTest::SetUp();
    }
};

// Between the first two slices the other workstation saves document 2
// (whose first line lies in the first slice, its others far beyond) and
// adds a new one. The saves complete while the statement runs; document 2
// is counted whole, before or after the save, never half of each; a sum
// leaves out the document added after its read began.
TEST_F(CopiedRows, AnotherWorkstationSavesWhileAGroupingOrSumRunsAndEachDocumentStaysWhole)
{
    enum class Kind { Grouped, Sums, Distinct };
    struct Case {
        const char* sql;
        Kind kind;
    };
    const Case cases[] = {
        {"SELECT Doc, count(*) AS Linhas, sum(Valor) AS Soma FROM Itens GROUP BY Doc ORDER BY Doc", Kind::Grouped},
        {"SELECT count(*) AS Linhas, sum(Valor) AS Soma, sum(CASE WHEN Doc = 2 THEN Valor END) AS Dois FROM Itens",
         Kind::Sums},
        {"SELECT DISTINCT Doc, Valor FROM Itens ORDER BY Doc DESC", Kind::Distinct},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE Itens SET Valor = 1")), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Doc = 9999")), "ok");
        QStringList events;
        betweenSlices = [&] {
            if (events.isEmpty())
                events << peer_.send(QStringLiteral("exec UPDATE Itens SET Valor = Valor + 1 WHERE Doc = 2"))
                       << peer_.send(QStringLiteral("exec INSERT INTO Itens VALUES (9999, 5, 'nova')"));
        };
        auto rs = db_.query(QString::fromUtf8(c.sql));
        events << QStringLiteral("read");
        betweenSlices = nullptr;
        // The other workstation's saves went through while the statement ran.
        EXPECT_EQ(events, (QStringList{QStringLiteral("ok"), QStringLiteral("ok"), QStringLiteral("read")}));

        if (c.kind == Kind::Sums) {
            ASSERT_TRUE(rs.hasCurrent());
            EXPECT_EQ(rs.value(0), Value(kLines));
            const double two = rs.value(2).toDouble();
            EXPECT_TRUE(two == 10 || two == 20) << two;
            EXPECT_EQ(rs.value(1).toDouble() - two, kLines - 10);
            continue;
        }
        QMap<qint64, QList<double>> byDocument;
        for (; !rs.eof(); rs.moveNext()) {
            if (c.kind == Kind::Grouped) {
                if (rs.value(0) != Value(9999))
                    EXPECT_EQ(rs.value(1), Value(10)) << rs.value(0).debugText().toStdString();
                byDocument[rs.value(0).toInt()] << rs.value(2).toDouble();
            } else {
                byDocument[rs.value(0).toInt()] << rs.value(1).toDouble();
            }
        }
        // The rows past the first page are read (copied again) when the walk
        // gets there, after the save: the added document shows there when
        // it lies past the first page.
        EXPECT_EQ(byDocument.size(), kDocuments + (c.kind == Kind::Grouped ? 1 : 0));
        // Document 2 gives one value: all its lines before the save, or all after.
        ASSERT_EQ(byDocument.value(2).size(), 1);
        const double two = byDocument.value(2).front();
        const double one = c.kind == Kind::Grouped ? 10 : 1;
        EXPECT_TRUE(two == one || two == 2 * one) << two;
        EXPECT_EQ(byDocument.value(3), QList<double>{one});
    }
}

// Each run of a statement over the copy reads the table as it stands when
// the run begins: the rows another workstation added (past every row there
// was) or removed since the last run are counted, or left out.
TEST_F(CopiedRows, EachRunCountsTheRowsAnotherWorkstationAddedOrRemovedBeforeIt)
{
    const QString sql = QStringLiteral("SELECT count(*) AS Linhas, sum(Valor) AS Soma FROM Itens");
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    struct Step {
        const char* change;   // made by the other workstation before the run
        int lines;
        double sum;
    };
    const Step steps[] = {
        {nullptr, kLines, kLines},
        {"INSERT INTO Itens VALUES (9999, 5, 'nova'), (9999, 7, 'outra')", kLines + 2, kLines + 12},
        {"INSERT INTO Itens VALUES (9998, 1, 'mais')", kLines + 3, kLines + 13},
        {"DELETE FROM Itens WHERE Doc >= 9998", kLines, kLines},
        {"DELETE FROM Itens WHERE rowid <= 10", kLines - 10, kLines - 10},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.change ? step.change : "antes");
        if (step.change)
            ASSERT_EQ(peer_.send(QStringLiteral("exec ") + QString::fromUtf8(step.change)), "ok");
        slices = 0;
        auto rs = db_.query(sql);
        ASSERT_TRUE(rs.hasCurrent());
        EXPECT_EQ(rs.value(0), Value(step.lines));
        EXPECT_EQ(rs.value(1).toDouble(), step.sum);
        EXPECT_GT(slices, 0);   // read over the copy
    }
}

// A sort no index gives shows its first rows from the first rows of each
// slice; the other workstation's save between two slices goes through, and
// the rows past the first page are the statement's result as the file
// stands when the walk gets there.
TEST_F(CopiedRows, AWholeSortShowsItsFirstRowsWhileAnotherWorkstationSaves)
{
    const QString sql = QStringLiteral("SELECT Doc, Texto FROM Itens WHERE Valor > ? ORDER BY Texto DESC");
    QStringList events;
    betweenSlices = [&] {
        if (events.isEmpty())
            events << peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Texto = 'linha 015000'"));
    };
    auto rs = db_.query(sql, {0});
    events << QStringLiteral("first rows");
    betweenSlices = nullptr;
    EXPECT_EQ(events, (QStringList{QStringLiteral("ok"), QStringLiteral("first rows")}));
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_EQ(rs.value(1), Value(QStringLiteral("linha 030000")));
    QStringList walked;
    for (; !rs.eof(); rs.moveNext())
        walked << rs.value(1).toString();
    ASSERT_EQ(walked.size(), kLines - 1);
    EXPECT_FALSE(walked.contains(QStringLiteral("linha 015000")));
    EXPECT_TRUE(std::is_sorted(walked.rbegin(), walked.rend()));
    // The first page holds the first rows themselves: the rest, read
    // whole, repeats none of them.
    EXPECT_EQ(QSet<QString>(walked.begin(), walked.end()).size(), walked.size());
    EXPECT_EQ(walked.back(), QStringLiteral("linha 000001"));
}

// A statement that ends within the time limit runs directly, with no copy
// made (no slice ever taken), first page and whole walk alike; one stopped
// at the limit runs over the copy, and its text goes straight to the copy
// the next time, whatever the limit then.
TEST_F(CopiedRows, AStatementRunsDirectlyWithinTheTimeLimitAndOverTheCopyPastIt)
{
    const char* const statements[] = {
        "SELECT Doc, count(*) AS Linhas, sum(Valor) AS Soma FROM Itens GROUP BY Doc ORDER BY Doc",
        "SELECT count(*) AS Linhas, sum(Valor) AS Soma FROM Itens",
        "SELECT Doc, Texto FROM Itens WHERE Valor > 0 ORDER BY Texto DESC",
    };
    const auto hours = std::chrono::microseconds(std::chrono::hours(1));
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    auto walk = [&](const QString& sql) {
        auto rs = db_.query(sql);
        qint64 rows = 0;
        for (; !rs.eof(); rs.moveNext())
            ++rows;
        return rows;
    };
    for (const char* text : statements) {
        SCOPED_TRACE(text);
        const QString sql = QString::fromUtf8(text);
        const qint64 expected = sql.contains(QLatin1String("GROUP BY")) ? kDocuments
                                : sql.contains(QLatin1String("count(")) ? 1
                                                                         : kLines;

        data::detail::stagingDirectLimit = hours;
        slices = 0;
        EXPECT_EQ(walk(sql), expected);
        EXPECT_EQ(slices, 0);

        // The same statement as a text not seen before.
        const QString stopped = QStringLiteral("SELECT  ") + sql.mid(7);
        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        slices = 0;
        EXPECT_EQ(walk(stopped), expected);
        EXPECT_GT(slices, 0);

        data::detail::stagingDirectLimit = hours;
        slices = 0;
        EXPECT_EQ(walk(stopped), expected);
        EXPECT_GT(slices, 0);
    }
}

// Whether a statement reads the whole table is SQLite's plan for it, which
// new statistics change with the schema left as it was: the plan is looked
// at again then.
TEST_F(CopiedRows, NewStatisticsThatTurnASearchIntoAWholeReadAreHeeded)
{
    const QString sql = QStringLiteral("SELECT Texto, count(*) AS Linhas FROM Itens WHERE Doc = ? GROUP BY Texto");
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    db_.execute(QStringLiteral("ANALYZE"));
    auto searched = db_.query(sql, {7});
    EXPECT_EQ(searched.recordCount(), kLines / kDocuments);
    EXPECT_EQ(slices, 0);

    // Statistics by which the index tells no row from another: the plan
    // reads the whole table.
    db_.execute(QStringLiteral("UPDATE sqlite_stat1 SET stat = '30000 30000' WHERE idx = 'Itens$iDoc'"));
    db_.execute(QStringLiteral("ANALYZE sqlite_master"));
    auto scanned = db_.query(sql, {7});
    EXPECT_EQ(scanned.recordCount(), kLines / kDocuments);
    EXPECT_GT(slices, 0);
}

// A statement over a table far too large to be read within the time limit
// runs over the copy without a try, whatever the limit.
TEST_F(CopiedRows, AStatementOverAVeryLargeTableRunsOverTheCopyAtOnce)
{
    db_.execute(QStringLiteral("CREATE TABLE Grande (Valor DOUBLE)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500000) "
                               "INSERT INTO Grande SELECT 1 FROM k"));
    data::detail::stagingDirectLimit = std::chrono::hours(1);
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    auto rs = db_.query(QStringLiteral("SELECT count(*) AS Linhas, sum(Valor) AS Soma FROM Grande"));
    EXPECT_EQ(rs.value(0), Value(500000));
    EXPECT_GT(slices, 0);
}

// A statement stopped at the limit runs over the copy the next time; tried
// directly again and stopped again, it is past the limit for good, not
// slowed once: the next many runs go straight to the copy, with no try
// that would hold the file until the limit, before it is tried again.
TEST_F(CopiedRows, AStatementStoppedAgainAtItsNextTryRunsOverTheCopyManyTimesBeforeTheNextTry)
{
    const QString sql = QStringLiteral("SELECT Doc,  count(*) AS Linhas, sum(Valor) AS Soma FROM Itens GROUP BY Doc ORDER BY Doc");
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    // Whether the run took slices (ran over the copy).
    auto copied = [&] {
        slices = 0;
        auto rs = db_.query(sql);
        EXPECT_EQ(rs.value(0), Value(1));
        return slices > 0;
    };
    data::detail::stagingDirectLimit = std::chrono::microseconds(0);
    EXPECT_TRUE(copied());   // stopped
    EXPECT_TRUE(copied());   // straight to the copy
    EXPECT_TRUE(copied());   // stopped again
    // Within the limit from now on, but not tried for many runs.
    data::detail::stagingDirectLimit = std::chrono::hours(1);
    for (int run = 0; run < 16; ++run) {
        SCOPED_TRACE(run);
        EXPECT_TRUE(copied());
    }
    EXPECT_FALSE(copied());
    EXPECT_FALSE(copied());
}

// A copy lies in pages of 64 KiB: the 30,000 lines a sort reads are copied
// into some ten of them (into some hundreds of pages of 4 KiB), each
// written, read back and freed at the copy's end.
TEST_F(CopiedRows, ACopyLiesInAFewLargePages)
{
    auto conn = data::detail::Connection::acquire(path_);
    auto tempPages = [&] {
        auto st = conn->prepare(QStringLiteral("PRAGMA temp.page_count"), data::detail::Access::Read);
        return st.step() ? st.columnInt(0) : -1;
    };
    int slices = 0;
    betweenSlices = [&] { ++slices; };
    auto rs = db_.query(QStringLiteral("SELECT Doc, Texto FROM Itens ORDER BY Texto"));
    int rows = 0;
    for (; !rs.eof(); rs.moveNext())
        ++rows;
    EXPECT_EQ(rows, kLines);
    EXPECT_GT(slices, 0);   // read over the copy
    EXPECT_GT(tempPages(), 0);
    EXPECT_LE(tempPages(), 32);
}

// The first page of a sort no index gives comes from the first rows of
// each slice; the copy keeps, after each slice, only the rows that can
// still be among the first ones (a first read's some 260 rows and the
// ties of its last), however many slices bring rows that come earlier.
// The rows read, first page and whole walk, are the statement's own.
TEST_F(CopiedRows, TheFirstRowsCopyKeepsOnlyTheRowsThatCanComeFirst)
{
    // Every seventh line with no text (Nulls come first going up, last
    // going down), and every value that of thirty lines.
    db_.execute(QStringLiteral("UPDATE Itens SET Texto = NULL WHERE rowid % 7 = 0"));
    db_.execute(QStringLiteral("UPDATE Itens SET Valor = rowid % 1000"));
    auto rowsOf = [&](data::Recordset& rs, int most) {
        QStringList rows;
        for (int n = 0; n < most && !rs.eof(); rs.moveNext(), ++n)
            rows << rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText();
        return rows;
    };
    // The rows of each copy there is that meet `condition`.
    auto copied = [&](const QString& condition) {
        QList<qint64> counts;
        for (const QString& copy : copyTables())
            counts << db_.query(QStringLiteral("SELECT count(*) FROM temp.\"%1\" WHERE %2").arg(copy, condition))
                          .value(0)
                          .toInt();
        return counts;
    };
    struct Case {
        const char* sql;
        int most;            // rows the copy holds at most after the first read
        const char* past;    // rows that come after the first ones
    };
    const Case cases[] = {
        // Each later slice's lines come before every line copied so far.
        {"SELECT Doc, Texto FROM Itens ORDER BY Texto DESC", 261, "Texto IS NULL OR Texto < 'linha 029000'"},
        // The last of the first rows has ties: 9 values of 30 lines.
        {"SELECT Doc, Texto FROM Itens ORDER BY Valor DESC, Texto", 270, "Valor < 991"},
        // The first rows are Nulls, some in every slice, all of them ties.
        {"SELECT Doc, Texto FROM Itens ORDER BY Texto", kLines, "Texto IS NOT NULL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        data::detail::stagingDirectLimit = std::chrono::microseconds(std::chrono::hours(1));
        QStringList direct;
        {
            auto rs = db_.query(sql);
            direct = rowsOf(rs, kLines);
        }
        ASSERT_EQ(direct.size(), kLines);

        data::detail::stagingDirectLimit = std::chrono::microseconds(0);
        int slices = 0;
        betweenSlices = [&] { ++slices; };
        auto rs = db_.query(sql);
        betweenSlices = nullptr;
        EXPECT_GT(slices, 0);   // read over the copy, a slice at a time
        const QList<qint64> first = copied(QStringLiteral("1"));
        ASSERT_EQ(first.size(), 1);
        EXPECT_GE(first.front(), 260);
        EXPECT_LE(first.front(), c.most);
        EXPECT_EQ(copied(QString::fromUtf8(c.past)), QList<qint64>{0});
        const QStringList page = rowsOf(rs, 100);
        EXPECT_EQ(page, direct.mid(0, 100));
        EXPECT_EQ(page + rowsOf(rs, kLines), direct);
    }
}

namespace {

// Counts, while it lives, the virtual machine's steps of each run of a
// statement on `conn` that reads `table` from the shared file (one that
// names it, and not a private copy alone): the most of one run, and of all.
struct StepsOnTable {
    StepsOnTable(std::shared_ptr<data::detail::Connection> c, const char* table) : conn(std::move(c)), table(table)
    {
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
            [](unsigned what, void* arg, void* p, void*) {
                auto* self = static_cast<StepsOnTable*>(arg);
                auto* st = static_cast<sqlite3_stmt*>(p);
                const int steps = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
                const char* sql = sqlite3_sql(st);
                const bool onFile = std::strstr(sql, self->table)
                                    && (std::strstr(sql, "main.") || !std::strstr(sql, "temp."));
                if (what == SQLITE_TRACE_PROFILE && onFile) {
                    self->most = std::max(self->most, qint64(steps));
                    self->total += steps;
                }
                return 0;
            },
            this);
    }
    ~StepsOnTable() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    StepsOnTable(const StepsOnTable&) = delete;
    StepsOnTable& operator=(const StepsOnTable&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    const char* table;
    qint64 most = 0;
    qint64 total = 0;
};

} // namespace

// A filter an index serves, with an order no index gives (a city's rows by
// their value), sorts every row the index picks before its first one: it
// is read as a whole sort is, a slice of the table at a time. No statement
// on the file does more than a fifth of the work (the virtual machine's
// steps) of the statement run directly, first page and walk alike, nor the
// walk as a whole more than a few times it; the other workstation's save
// goes through meanwhile, and the rows are the statement's own.
TEST_F(CopiedRows, AFilterAnIndexServesSortedByAnotherColumnIsReadASliceAtATime)
{
    constexpr int kContas = 160'000;   // three in four in Santos
    db_.execute(QStringLiteral("CREATE TABLE Contas (Cidade TEXT(20) COLLATE PTBR, Valor DOUBLE, Texto MEMO_TEXT)"));
    db_.execute(QStringLiteral("CREATE INDEX \"Contas$iCidade\" ON Contas (Cidade)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO Contas SELECT CASE i % 4 WHEN 0 THEN 'Rio' ELSE 'Santos' END, "
                               "(i * 7919) % 100003, printf('conta %06d', i) FROM k"),
                {kContas});
    auto conn = data::detail::Connection::acquire(path_);
    struct Case {
        const char* sql;
        bool walked;   // else its first page alone
    };
    const Case cases[] = {
        {"SELECT Cidade, Valor, Texto FROM Contas WHERE Cidade = ? ORDER BY Valor", true},
        {"SELECT * FROM Contas WHERE Cidade = ? ORDER BY Texto DESC", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        const data::Values santos{QStringLiteral("Santos")};
        // The statement run directly, whole: its rows and its steps.
        QStringList direct;
        qint64 rawSteps = 0;
        {
            data::detail::Stmt st = conn->prepare(sql, data::detail::Access::Read);
            st.bindAll(santos);
            while (st.step())
                direct << st.column(1, data::FieldType::Double).debugText() + QLatin1Char('|')
                              + st.column(2, data::FieldType::Text).toString();
            rawSteps = sqlite3_stmt_status(st.raw(), SQLITE_STMTSTATUS_VM_STEP, 1);
        }
        ASSERT_EQ(direct.size(), kContas / 4 * 3);

        StepsOnTable counted(conn, "Contas");
        QStringList events;
        betweenSlices = [&] {
            if (events.isEmpty())
                events << peer_.send(QStringLiteral("exec UPDATE Contas SET Valor = Valor WHERE rowid = 1"));
        };
        auto rs = db_.query(sql, santos);
        events << QStringLiteral("first rows");
        betweenSlices = nullptr;
        EXPECT_EQ(events, (QStringList{QStringLiteral("ok"), QStringLiteral("first rows")}));
        EXPECT_LE(counted.most, rawSteps / 5);
        const int valor = rs.fieldIndex(QStringLiteral("Valor")), texto = rs.fieldIndex(QStringLiteral("Texto"));
        QStringList walked;
        for (; !rs.eof() && (c.walked || walked.size() < 100); rs.moveNext())
            walked << rs.value(valor).debugText() + QLatin1Char('|') + rs.value(texto).toString();
        EXPECT_EQ(walked, c.walked ? direct : direct.mid(0, 100));
        EXPECT_LE(counted.most, rawSteps / 5);
        EXPECT_LE(counted.total, rawSteps * 4);
    }
}

// A whole sort over the copy of a table no field of which tells its rows
// apart, sorted by a column of few values (each tie as long as many first
// pages), shows every row once, ties in the order the statement run
// directly on the file gives them: first page, and the rest read past as
// many rows. Its rows are far more than a sort's in-memory runs hold, and
// the connection keeps as many of the file's pages afterwards as before.
TEST_F(CopiedRows, AWholeSortOverTheCopyShowsEachTiedRowOnceInTheStatementsOrder)
{
    constexpr int kRows = 120'000;   // some 6 MiB to sort
    db_.execute(QStringLiteral("CREATE TABLE Grande (Grupo LONG_INT, Texto MEMO_TEXT)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                               "INSERT INTO Grande SELECT i % 7, printf('%040d', (i * 7919) % 120011) FROM k"),
                {kRows});
    auto conn = data::detail::Connection::acquire(path_);
    auto pageCache = [&] {
        data::detail::Stmt st = conn->prepare(QStringLiteral("PRAGMA cache_size"), data::detail::Access::Read);
        EXPECT_TRUE(st.step());
        return st.columnInt(0);
    };
    const qint64 before = pageCache();
    EXPECT_EQ(before, -data::detail::Connection::kPageCacheKiB);
    struct Case {
        const char* sql;
        int rows;
    };
    const Case cases[] = {
        {"SELECT Grupo, Texto FROM Grande ORDER BY Grupo DESC", kRows},
        {"SELECT Texto, Grupo FROM Grande WHERE Grupo <> 0 ORDER BY Grupo", kRows - kRows / 7},
        {"SELECT Grupo, Texto FROM Grande ORDER BY Grupo, substr(Texto, 40) DESC", kRows},
        {"SELECT Grupo, Texto FROM Grande ORDER BY substr(Texto, 40) DESC, Grupo DESC", kRows},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        const QString sql = QString::fromUtf8(c.sql);
        QStringList direct;
        {
            data::detail::Stmt st = conn->prepare(sql, data::detail::Access::Read);
            while (st.step())
                direct << st.column(0, std::nullopt).debugText() + QLatin1Char('|')
                              + st.column(1, std::nullopt).debugText();
        }
        ASSERT_EQ(direct.size(), c.rows);
        int slices = 0;
        betweenSlices = [&] { ++slices; };
        QStringList walked;
        for (auto rs = db_.query(sql); !rs.eof(); rs.moveNext())
            walked << rs.value(0).debugText() + QLatin1Char('|') + rs.value(1).debugText();
        betweenSlices = nullptr;
        EXPECT_GT(slices, 0);   // read over the copy
        ASSERT_EQ(walked.size(), direct.size());
        EXPECT_EQ(QSet<QString>(walked.begin(), walked.end()).size(), c.rows);   // each row once
        const auto apart = std::mismatch(walked.begin(), walked.end(), direct.begin());
        EXPECT_TRUE(apart.first == walked.end())
            << "row " << (apart.first - walked.begin()) << ": " << apart.first->toStdString() << " against "
            << apart.second->toStdString();
        EXPECT_EQ(pageCache(), before);
    }
}
