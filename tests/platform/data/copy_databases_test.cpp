// A join sorted whole walked over a copy keeps that copy, when it is of a
// few hundred thousand rows at most and made outside a transaction, in an
// in-memory database of its own, attached while the walk lives and
// detached when it goes; inside a transaction it is kept as before, and a
// database that could not be detached then is detached by the next copy.

#include "fixture.h"
#include "platform/data/connection.h"
#include "platform/data/engine/sliced_result.h"

#include <chrono>
#include <optional>
#include <sqlite3.h>

class CopyDatabases : public DataTest {
protected:
    void SetUp() override
    {
        db_.execute(QStringLiteral("CREATE TABLE Clientes (Código LONG_INT, Nome TEXT(30) COLLATE PTBR)"));
        db_.execute(QStringLiteral("CREATE UNIQUE INDEX \"Clientes$iCódigo\" ON Clientes (Código)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 300) "
                                   "INSERT INTO Clientes SELECT i, printf('Cliente %03d', (i * 37) % 300) FROM k"));
        db_.execute(QStringLiteral("CREATE TABLE Fichas (N LONG_INT, Valor DOUBLE)"));
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 5000) "
                                   "INSERT INTO Fichas SELECT i, (i * 7919 % 5003) / 100.0 FROM k"));
        data::detail::slicedSortLimit = std::chrono::microseconds(0);
    }
    void TearDown() override
    {
        data::detail::slicedSortLimit = limitBefore_;
        DataTest::TearDown();
    }

    // The databases of copies attached to the file's connection.
    int copyDatabases()
    {
        auto conn = data::detail::Connection::acquire(path_);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn->handle(), "SELECT name FROM pragma_database_list", -1, &st, nullptr);
        int n = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            n += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).startsWith(QLatin1String("sliced$"));
        sqlite3_finalize(st);
        return n;
    }

    const QString sql_ = QStringLiteral("SELECT f.N, c.Nome, f.Valor FROM Fichas f LEFT JOIN Clientes c "
                                        "ON c.Código = f.N % 310 ORDER BY c.Nome DESC, f.Valor");
    const std::chrono::microseconds limitBefore_ = data::detail::slicedSortLimit;
};

// Opened and gone outside a transaction, gone inside one (after reading
// its copy there), opened inside one: the walk gives the statement's rows
// forward and back, and once the walk is gone and no transaction is open,
// the next walk leaves no database of a copy attached.
TEST_F(CopyDatabases, ACopysOwnDatabaseIsAttachedWhileItsWalkLivesOutsideATransaction)
{
    auto direct = db_.query(sql_ + QStringLiteral(" LIMIT -1"));
    const QStringList expected = restOfRows(direct);
    ASSERT_EQ(expected.size(), 5000);
    struct Case {
        const char* name;
        bool openedInTransaction;
        bool goneInTransaction;
        int attachedWhileWalked;   // databases of copies while the walk lives
        int attachedWhenGone;      // and once it is gone
    };
    const Case cases[] = {{"outside a transaction", false, false, 1, 0},
                          {"gone inside a transaction", false, true, 1, 1},
                          {"opened inside a transaction", true, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.openedInTransaction)
            db_.beginTrans();
        std::optional<data::Recordset> rs(db_.query(sql_));
        if (c.goneInTransaction && !c.openedInTransaction)
            db_.beginTrans();
        EXPECT_TRUE(restOfRows(*rs) == expected);
        EXPECT_TRUE(walkedBack(*rs) == expected);
        EXPECT_EQ(rs->recordCount(), expected.size());
        EXPECT_EQ(copyDatabases(), c.attachedWhileWalked);
        rs.reset();
        EXPECT_EQ(copyDatabases(), c.attachedWhenGone);
        if (c.goneInTransaction)
            db_.commitTrans();
        // The next walk, outside a transaction.
        {
            auto next = db_.query(sql_);
            for (int i = 0; i < 300; ++i)
                next.moveNext();
            EXPECT_EQ(next.value(0).debugText(), expected[300].section(QLatin1Char('|'), 0, 0));
        }
        EXPECT_EQ(copyDatabases(), 0);
    }
}

// A copy that holds more rows than an in-memory database of its own is for
// (a few documents of 16,000 lines each) is moved to the temporary
// database as it is made: the walk gives the statement's rows with no
// database of a copy attached.
TEST_F(CopyDatabases, ALargeCopyIsKeptInTheTemporaryDatabase)
{
    db_.execute(QStringLiteral("CREATE TABLE Docs (N LONG_INT)"));
    db_.execute(QStringLiteral("INSERT INTO Docs VALUES (1), (2), (3), (4), (5), (6), (7), (8), (9), (10)"));
    db_.execute(QStringLiteral("CREATE TABLE Itens (Doc LONG_INT, Valor DOUBLE)"));
    db_.execute(QStringLiteral("CREATE INDEX \"Itens$iDoc\" ON Itens (Doc)"));
    db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 160000) "
                               "INSERT INTO Itens SELECT i % 10 + 1, (i * 7919 % 160001) / 100.0 FROM k"));
    const QString sql = QStringLiteral("SELECT d.N, i.Valor FROM Docs d JOIN Itens i ON i.Doc = d.N ORDER BY i.Valor");
    auto direct = db_.query(sql + QStringLiteral(" LIMIT -1"));
    const QStringList expected = restOfRows(direct);
    ASSERT_EQ(expected.size(), 160000);
    auto rs = db_.query(sql);
    EXPECT_TRUE(restOfRows(rs) == expected);
    EXPECT_EQ(copyDatabases(), 0);
    EXPECT_EQ(rs.recordCount(), expected.size());
}
