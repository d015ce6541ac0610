// A dynaset's own list of rows follows what happened to the file: a
// rollback takes back the rows it added and gives back the rows it deleted,
// and a read that fails midway leaves no rows at all.

#include "fixture.h"

#include "platform/data/atomic.h"

#include <vector>

using data::Value;
namespace err = data::err;

class DynasetRows : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 20; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"), i);
    }

    static void add(data::Recordset& rs, int code)
    {
        rs.addNew();
        rs.setValue(QStringLiteral("Código"), code);
        rs.setValue(QStringLiteral("Nome"), QStringLiteral("Novo %1").arg(code));
        rs.setValue(QStringLiteral("Cidade"), QStringLiteral("Santos"));
        rs.update();
    }

    // The codes met walking forward, then backward.
    static std::pair<std::vector<qint64>, std::vector<qint64>> walk(data::Recordset& rs)
    {
        std::vector<qint64> forward, backward;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            forward.push_back(rs[QStringLiteral("Código")].toInt());
        for (rs.moveLast(); !rs.bof(); rs.movePrevious())
            backward.insert(backward.begin(), rs[QStringLiteral("Código")].toInt());
        return {forward, backward};
    }

    static std::vector<qint64> codes(std::initializer_list<int> extra, int upTo = 20, int without = 0)
    {
        std::vector<qint64> c;
        for (int i = 1; i <= upTo; ++i)
            if (i != without)
                c.push_back(i);
        c.insert(c.end(), extra.begin(), extra.end());
        return c;
    }
};

TEST_F(DynasetRows, ARollbackTakesBackTheRowsTheDynasetAddedAndGivesBackTheOnesItDeleted)
{
    auto rs = db_.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Cidade = ?"), {"Santos"},
                              QStringLiteral("Código"));
    db_.beginTrans();
    add(rs, 500);
    EXPECT_EQ(rs.recordCount(), 21);
    db_.rollback();
    EXPECT_EQ(rs.recordCount(), 20);

    // The row added next gets the same row id in the file: it is listed once.
    add(rs, 501);
    EXPECT_EQ(rs.recordCount(), 21);
    auto [forward, backward] = walk(rs);
    EXPECT_EQ(forward, codes({501}));
    EXPECT_EQ(backward, forward);

    // A deletion undone by a rollback brings the row back.
    db_.beginTrans();
    rs.moveFirst();
    rs.moveNext();
    rs.deleteCurrent();
    EXPECT_EQ(rs.recordCount(), 20);
    db_.rollback();
    EXPECT_EQ(rs.recordCount(), 21);
    std::tie(forward, backward) = walk(rs);
    EXPECT_EQ(forward, codes({501}));
    EXPECT_EQ(backward, forward);
}

TEST_F(DynasetRows, AUnitRunAgainAfterARefusalListsItsRowOnce)
{
    auto rs = db_.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Cidade = ?"), {"Santos"},
                              QStringLiteral("Código"));
    int runs = 0;
    data::runAtomically(db_, [&] {
        add(rs, 600 + runs);
        rs.moveFirst();
        rs.deleteCurrent();
        // The first run is refused as another workstation's lock would.
        if (runs++ == 0)
            data::raise(err::LockedWrite);
    });
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(20));
    EXPECT_EQ(rs.recordCount(), 20);
    auto [forward, backward] = walk(rs);
    EXPECT_EQ(forward, codes({601}, 20, 1));
    EXPECT_EQ(backward, forward);
}

// A refresh that fails after reading part of the rows (here a row whose
// filter value cannot be computed) leaves no rows and no current record.
TEST_F(DynasetRows, ARefreshThatFailsMidwayLeavesNoRows)
{
    db_.beginTrans();
    for (int i = 21; i <= 1500; ++i)
        addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"), i);
    db_.commitTrans();
    const QString filter = QStringLiteral("abs(Bloqueado) >= 0");
    // DISTINCT: a result not read in slices; with a limit of its own it is
    // read whole when it opens, without one its first rows alone.
    const QString sql =
        QStringLiteral("SELECT DISTINCT Código, Nome FROM CatFicha WHERE abs(Bloqueado) >= 0 ORDER BY Código");
    struct Case {
        const char* name;
        data::Recordset rs;
    };
    Case cases[] = {
        {"dynaset", db_.openDynaset(QStringLiteral("CatFicha"), filter, {}, QStringLiteral("Código"))},
        {"resultado de SQL", db_.query(sql + QStringLiteral(" LIMIT -1"))},
    };
    auto firstRows = db_.query(sql);
    // The smallest integer has no absolute value: abs() fails on that row.
    db_.execute(QStringLiteral("UPDATE CatFicha SET Bloqueado = -9223372036854775807 - 1 WHERE Código = 1400"));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Recordset& rs = c.rs;
        EXPECT_EQ(rs.recordCount(), 1500);
        rs.moveLast();
        EXPECT_THROW(rs.refresh(), data::Error);
        EXPECT_EQ(rs.recordCount(), 0);
        EXPECT_TRUE(rs.bof());
        EXPECT_TRUE(rs.eof());
        EXPECT_FALSE(rs.hasCurrent());
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.value(QStringLiteral("Código")));
        rs.moveLast();
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.value(QStringLiteral("Código")));
        rs.moveFirst();
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.moveNext());
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.movePrevious());
        if (rs.updatable()) {
            EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.edit());
            EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.deleteCurrent());
        }
    }
    // Read past its first rows, a result that fails midway has no rows either.
    EXPECT_THROW(firstRows.recordCount(), data::Error);
    EXPECT_FALSE(firstRows.hasCurrent());
    EXPECT_EQ(firstRows.recordCount(), 0);
    EXPECT_DATA_ERROR(err::NoCurrentRecord, firstRows.moveNext());
    // Once the row can be read, a refresh brings everything back.
    db_.execute(QStringLiteral("UPDATE CatFicha SET Bloqueado = 0 WHERE Código = 1400"));
    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.rs.refresh();
        EXPECT_EQ(c.rs.recordCount(), 1500);
        c.rs.moveLast();
        EXPECT_EQ(c.rs[QStringLiteral("Código")], Value(1500));
    }
}
