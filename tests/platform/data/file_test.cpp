// Compaction and repair of the database file.

#include "fixture.h"
#include "support/peer.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

class FileOps : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        db_.beginTrans();
        for (int i = 1; i <= 3000; ++i)
            addCustomer(i, QStringLiteral("Cliente número %1 com um nome comprido").arg(i), QStringLiteral("Santos"), i);
        db_.commitTrans();
        db_.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código > 2000"));
        db_.close();
    }
    qint64 rows()
    {
        data::Database db = data::Database::open(path_);
        return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    }
    QString copy() const { return folder_.file(QStringLiteral("DRAVIKBACK.MDB")); }
};

TEST_F(FileOps, CompactReplacesTheFileAndKeepsEverything)
{
    const qint64 before = QFileInfo(path_).size();
    data::Database::compact(path_);
    EXPECT_LT(QFileInfo(path_).size(), before);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    EXPECT_EQ(rows(), 2000);
    data::Database db = data::Database::open(path_);
    EXPECT_TRUE(db.checkIntegrity());
    EXPECT_EQ(db.indexes(QStringLiteral("CatFicha")).size(), 4u);
    auto rs = db.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {1234});
    EXPECT_FALSE(rs.noMatch());
}

TEST_F(FileOps, CompactWithTheFileHeldByThisProcess)
{
    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    data::Database::compact(path_);
    // The handle goes on with the new file, and nobody else got in between.
    EXPECT_EQ(alone.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(2000));
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("patience 200")), "ok");
    EXPECT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), QStringLiteral("err %1").arg(err::HeldExclusively));
}

TEST_F(FileOps, CompactIsRefusedWhileAnotherWorkstationHasTheFile)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    EXPECT_DATA_ERROR(err::FileInUse, data::Database::compact(path_));
    EXPECT_DATA_ERROR(err::FileInUse, data::Database::repair(path_));
}

TEST_F(FileOps, ACrashMidwayNeverLeavesTheFolderWithoutTheDatabase)
{
    for (const char* when : {"crash-after-copy", "crash-before-rename"}) {
        SCOPED_TRACE(when);
        {
            Peer peer(QStringLiteral(QUELVO_DATA_PEER));
            EXPECT_EQ(peer.send(QStringLiteral("compact %1 %2").arg(path_, QLatin1String(when))), "exited");
            EXPECT_EQ(peer.waitForExit(), 3);
        }
        EXPECT_TRUE(QFileInfo::exists(path_));
        EXPECT_TRUE(QFileInfo::exists(copy()));   // the leftover copy
        EXPECT_EQ(rows(), 2000);
    }
    // The next run clears the leftover and finishes.
    data::Database::compact(path_);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    EXPECT_EQ(rows(), 2000);
}

TEST_F(FileOps, ADamagedFileIsReportedAndRepaired)
{
    {
        // Overwrite pages in the middle of the file, as a failing disk would.
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4096 * 40);
        f.seek(4096 * 20);
        f.write(QByteArray(4096 * 3, char(0x5A)));
    }
    {
        data::Database db = data::Database::open(path_);
        EXPECT_FALSE(db.checkIntegrity());
        EXPECT_DATA_ERROR(err::DatabaseDamaged, {
            auto q = db.query(QStringLiteral("SELECT sum(Saldo) FROM CatFicha"));
            // A large result is read as it is walked: the damage shows on the way.
            auto q2 = db.query(QStringLiteral("SELECT * FROM CatFicha ORDER BY Nome"));
            for (; !q2.eof(); q2.moveNext()) {
            }
        });
    }
    data::Database::repair(path_);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    data::Database db = data::Database::open(path_);
    EXPECT_TRUE(db.checkIntegrity());
    const qint64 saved = db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    EXPECT_GT(saved, 1500);   // what could be read is kept
    EXPECT_LE(saved, 2000);
    auto rs = db.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iNome"));
    EXPECT_FALSE(rs.eof());
}

TEST_F(FileOps, ARepairReportsAUniqueIndexItCouldNotMakeAgain)
{
    {
        // Two customers share a city and a name; then the city and name
        // index is marked unique behind the engine's back, as a damaged
        // schema might say.
        data::Database db = data::Database::open(path_);
        db.execute(QStringLiteral("UPDATE CatFicha SET Cidade = 'Bauru', Nome = 'Igual' WHERE Código IN (1, 2)"));
        db.close();
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path_).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', 'CREATE UNIQUE INDEX') "
                               "WHERE name = 'CatFicha$iCidadeNome'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    {
        data::Database db = data::Database::open(path_);
        EXPECT_FALSE(db.checkIntegrity());
    }
    const QStringList notRebuilt = data::Database::repair(path_);
    EXPECT_EQ(notRebuilt, QStringList{QStringLiteral("CatFicha$iCidadeNome")});
    EXPECT_EQ(rows(), 2000);   // every row is kept
}
