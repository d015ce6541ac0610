// A table recordset reads its first record when something looks at it after
// opening, refreshing or choosing an index: what another workstation or this
// one did in between decides what is seen, and nothing is lost or mixed up.

#include "fixture.h"
#include "support/peer.h"

using data::Value;
using testing_support::Peer;
namespace err = data::err;

class FirstLook : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 10; ++i)
            addCustomer(i * 10, QStringLiteral("Cliente %1").arg(i * 10), QStringLiteral("Santos"));
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    }
    void outro(const QString& sql) { ASSERT_EQ(peer_.send(QStringLiteral("exec ") + sql), "ok") << sql.toStdString(); }
    data::Recordset porCodigo()
    {
        auto rs = db_.openTable(QStringLiteral("CatFicha"));
        rs.setIndex(QStringLiteral("iCódigo"));
        return rs;
    }
    static Value codigo(const data::Recordset& rs) { return rs[QStringLiteral("Código")]; }
    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(FirstLook, AnEmptyTableAnswersAtTheFirstLook)
{
    db_.execute(QStringLiteral("DELETE FROM CatFicha"));
    auto rs = porCodigo();
    EXPECT_TRUE(rs.bof());
    EXPECT_TRUE(rs.eof());
    EXPECT_FALSE(rs.hasCurrent());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.moveNext());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.movePrevious());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, codigo(rs));
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.edit());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.deleteCurrent());
    rs.refresh();
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.edit());
    rs.seek(u">=", {0});
    EXPECT_TRUE(rs.noMatch());
}

TEST_F(FirstLook, ATableEmptiedOrRefilledElsewhereBeforeTheFirstLook)
{
    auto rs = porCodigo();
    rs.refresh();
    outro(QStringLiteral("DELETE FROM CatFicha"));
    EXPECT_TRUE(rs.eof());
    EXPECT_TRUE(rs.bof());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, rs.moveNext());

    rs.refresh();
    outro(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (7, 'Sete')"));
    outro(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (3, 'Três')"));
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(codigo(rs), Value(3));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(7));
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    // Emptied while the recordset stands on a record it has read.
    rs.moveFirst();
    outro(QStringLiteral("DELETE FROM CatFicha"));
    EXPECT_DATA_ERROR(err::RecordDeleted, rs.edit());
    rs.moveNext();
    EXPECT_TRUE(rs.eof());
    rs.movePrevious();
    EXPECT_TRUE(rs.bof());
}

TEST_F(FirstLook, DeletingTheCurrentRecordThenMoving)
{
    struct Caso {
        const char* nome;
        int antes;      // seek "=" to it first; 0 = never looked at
        bool avante;
        int depois;     // 0 = past the end
    } const casos[] = {
        {"first, never looked at, then next", 0, true, 20},
        {"first, never looked at, then previous", 0, false, 0},
        {"middle then next", 50, true, 60},
        {"middle then previous", 50, false, 40},
        {"last then next", 100, true, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db_.execute(QStringLiteral("DELETE FROM CatFicha"));
        for (int i = 1; i <= 10; ++i)
            addCustomer(i * 10, QStringLiteral("Cliente %1").arg(i * 10), QStringLiteral("Santos"));
        auto rs = porCodigo();
        if (c.antes)
            rs.seek(u"=", {c.antes});
        rs.deleteCurrent();
        EXPECT_DATA_ERROR(err::RecordDeleted, codigo(rs));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = ?"), {c.antes ? c.antes : 10}),
                  Value(0));
        c.avante ? rs.moveNext() : rs.movePrevious();
        if (c.depois)
            EXPECT_EQ(codigo(rs), Value(c.depois));
        else
            EXPECT_TRUE(c.avante ? rs.eof() : rs.bof());
    }
}

TEST_F(FirstLook, AddingAndChangingThenMoving)
{
    // A record added before anything was looked at leaves the recordset
    // on the record that was first when it was opened.
    {
        auto rs = porCodigo();
        rs.addNew();
        rs.setValue(QStringLiteral("Código"), 5);
        rs.setValue(QStringLiteral("Nome"), QStringLiteral("Cinco"));
        rs.update();
        EXPECT_EQ(codigo(rs), Value(10));
        rs.movePrevious();
        EXPECT_EQ(codigo(rs), Value(5));
    }
    // Added from a record the recordset stands on: the next move finds it.
    {
        auto rs = porCodigo();
        rs.seek(u"=", {30});
        rs.addNew();
        rs.setValue(QStringLiteral("Código"), 35);
        rs.update();
        EXPECT_EQ(codigo(rs), Value(30));
        rs.moveNext();
        EXPECT_EQ(codigo(rs), Value(35));
        rs.moveNext();
        EXPECT_EQ(codigo(rs), Value(40));
        rs.movePrevious();
        rs.movePrevious();
        EXPECT_EQ(codigo(rs), Value(30));
    }
    // Changed so that it moves in the index: the moves go on from where it is now.
    {
        auto rs = porCodigo();
        rs.seek(u"=", {40});
        rs.edit();
        rs.setValue(QStringLiteral("Código"), 95);
        rs.update();
        rs.moveNext();
        EXPECT_EQ(codigo(rs), Value(100));
        rs.movePrevious();
        rs.movePrevious();
        EXPECT_EQ(codigo(rs), Value(90));
    }
}

TEST_F(FirstLook, EditingARecordNeverLookedAt)
{
    auto rs = porCodigo();
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), QStringLiteral("Mudado"));
    rs.update();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 10")), Value("Mudado"));

    // The first record was deleted elsewhere after the refresh: the edit
    // takes the record that is first when it is looked at.
    rs.refresh();
    outro(QStringLiteral("DELETE FROM CatFicha WHERE Código = 10"));
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), QStringLiteral("Agora"));
    rs.update();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 20")), Value("Agora"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Nome = 'Agora'")), Value(1));
}

TEST_F(FirstLook, SwitchingIndexesPutsTheRecordsetOnTheNewFirst)
{
    outro(QStringLiteral("UPDATE CatFicha SET Nome = 'Aaa' WHERE Código = 70"));
    auto rs = porCodigo();
    rs.seek(u"=", {50});
    rs.setIndex(QStringLiteral("iNome"));
    EXPECT_EQ(codigo(rs), Value(70));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(10));
    rs.setIndex(QStringLiteral("iSaldo"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(20));
    // A name that is no index is refused.
    EXPECT_DATA_ERROR(err::NotAnIndex, rs.setIndex(QStringLiteral("iNada")));
}

TEST_F(FirstLook, ARecordInsertedElsewhereBesideTheKeptOneIsFound)
{
    auto rs = porCodigo();
    rs.seek(u"=", {50});
    rs.moveNext();   // 60, with 50 kept behind it
    ASSERT_EQ(codigo(rs), Value(60));
    outro(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (55, 'Entre')"));
    rs.movePrevious();
    EXPECT_EQ(codigo(rs), Value(55));
    rs.movePrevious();
    EXPECT_EQ(codigo(rs), Value(50));

    // Going back and forth over a pair the window keeps, then a record
    // slips in between.
    rs.moveNext();
    rs.moveNext();
    ASSERT_EQ(codigo(rs), Value(60));
    rs.movePrevious();
    rs.moveNext();
    outro(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (58, 'Mais')"));
    rs.movePrevious();
    EXPECT_EQ(codigo(rs), Value(58));
    outro(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (59, 'Ainda')"));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(59));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(60));
}

TEST_F(FirstLook, ALockAtTheFirstLookIsReportedThereAndTheLookCanBeRetried)
{
    auto rs = porCodigo();
    rs.seek(u"=", {50});
    db_.setBusyTimeout(100);
    rs.refresh();
    // The other workstation writes more than its cache holds inside a
    // transaction, so it holds the file alone until it commits.
    ASSERT_EQ(peer_.send(QStringLiteral("begin")), "ok");
    outro(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                         "INSERT INTO CatFicha (Código, Nome, Cidade) SELECT i, printf('%040d', i), 'Muito longe' FROM n"));
    bool travou = false;
    try {
        (void)rs.eof();
    } catch (const data::Error& e) {
        travou = true;
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    if (!travou)
        GTEST_SKIP() << "the other workstation's transaction did not hold the file alone";
    try {
        (void)codigo(rs);
        ADD_FAILURE() << "still locked";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    ASSERT_EQ(peer_.send(QStringLiteral("rollback")), "ok");
    EXPECT_FALSE(rs.eof());
    EXPECT_EQ(codigo(rs), Value(10));
    rs.moveNext();
    EXPECT_EQ(codigo(rs), Value(20));
}
