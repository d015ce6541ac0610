// Two workstations on one file: this process and a peer process.

#include "fixture.h"
#include "support/peer.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <functional>
#include <utility>
#include <vector>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

class Workstations : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 40; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i, 2, 10, QLatin1Char('0')), QStringLiteral("Santos"));
    }
    QString open(const char* mode) { return QStringLiteral("open %1 %2").arg(path_, QLatin1String(mode)); }
    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(Workstations, ExclusiveUseIsRefusedWhileAnotherHasTheFile)
{
    // Opening waits for a workstation that has the file alone: not that long here.
    ASSERT_EQ(peer_.send(QStringLiteral("patience 200")), "ok");
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    db_.close();
    EXPECT_DATA_ERROR(err::FileInUse, data::Database::open(path_, data::OpenMode::Exclusive));
    ASSERT_EQ(peer_.send(QStringLiteral("close")), "ok");

    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    EXPECT_EQ(peer_.send(open("shared")), QStringLiteral("err %1").arg(err::HeldExclusively));
    EXPECT_EQ(peer_.send(open("exclusive")), QStringLiteral("err %1").arg(err::HeldExclusively));
    // Exclusive use lasts as long as the handle, even with other handles of this process about.
    data::Database shared = data::Database::open(path_);
    EXPECT_EQ(peer_.send(open("shared")), QStringLiteral("err %1").arg(err::HeldExclusively));
    alone.close();
    EXPECT_EQ(peer_.send(open("shared")), "ok");
    EXPECT_DATA_ERROR(err::FileInUse, data::Database::open(path_, data::OpenMode::Exclusive));
}

TEST_F(Workstations, AWriteIsRefusedWithALockNumberWhileTheOtherWrites)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 1 WHERE Código = 1")), "ok");

    db_.setBusyTimeout(200);
    try {
        addCustomer(100, QStringLiteral("Novo"), QStringLiteral("Santos"));
        ADD_FAILURE() << "the write should have been refused";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    // Reading goes on meanwhile.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(0.0));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), "Outro");
    try {
        rs.update();
        ADD_FAILURE() << "the update should have been refused";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    ASSERT_EQ(peer_.send(QStringLiteral("commit")), "ok");
    // The other workstation changed the record meanwhile: the buffered
    // change would undo it, so it is refused; a new Edit then passes.
    EXPECT_DATA_ERROR(err::WriteConflict, rs.update());
    rs.edit();
    rs.setValue(QStringLiteral("Nome"), "Outro");
    rs.update();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 1")), Value("Outro"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(1.0));
}

TEST_F(Workstations, ARecordsetNeverBlocksTheOthersWrites)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("timeout 100")), "ok");
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iNome"));
    auto q = db_.query(QStringLiteral("SELECT * FROM CatFicha"));
    rs.moveNext();
    rs.moveNext();
    rs.edit();   // an edit in progress holds nothing either
    rs.setValue(QStringLiteral("Saldo"), 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = Saldo + 1 WHERE Código = %1").arg(i + 10)),
                  "ok");
    EXPECT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 40")), "ok");
    rs.update();
    EXPECT_EQ(rs[QStringLiteral("Saldo")], Value(5.0));
}

TEST_F(Workstations, DeletedElsewhereAndNewRowsAfterRefresh)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {7});
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 7")), "ok");
    EXPECT_DATA_ERROR(err::RecordDeleted, rs.edit());
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(8));
    rs.seek(u"=", {8});
    EXPECT_DATA_ERROR(err::RecordDeleted, {
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 8")), "ok");
        rs.deleteCurrent();
    });

    ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (500, 'Novo')")), "ok");
    rs.refresh();
    EXPECT_EQ(rs.recordCount(), 39);
    rs.moveLast();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(500));
    auto q = db_.query(QStringLiteral("SELECT Código FROM CatFicha WHERE Código > ?"), {400});
    EXPECT_TRUE(q.eof() == false);
    ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (501, 'Mais')")), "ok");
    q.refresh();
    EXPECT_EQ(q.recordCount(), 2);
    EXPECT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 40");
}

TEST_F(Workstations, ATableRecordsetSeesOtherWorkstationsChangesAsItMoves)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.moveNext();
    rs.moveNext();
    ASSERT_EQ(rs[QStringLiteral("Código")], Value(3));
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 4")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'Mudou' WHERE Código = 5")), "ok");
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(5));
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Mudou"));
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 3")), "ok");
    rs.movePrevious();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(2));
}

TEST_F(Workstations, ARecordLeftAndComeBackToShowsWhatAnotherWorkstationChanged)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {20});
    for (int i = 0; i < 3; ++i) {   // back and forth over the same records
        rs.movePrevious();
        EXPECT_EQ(rs[QStringLiteral("Código")], Value(19));
        rs.moveNext();
        EXPECT_EQ(rs[QStringLiteral("Código")], Value(20));
    }
    rs.movePrevious();
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'Mudou' WHERE Código = 20")), "ok");
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Mudou"));
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 19")), "ok");
    rs.movePrevious();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(18));

    // Refreshing and choosing the index put the recordset on the first
    // record as stored when it is looked at.
    rs.refresh();
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 1")), "ok");
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(2));
    rs.setIndex(QStringLiteral("iCódigo"));
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'Primeiro' WHERE Código = 2")), "ok");
    EXPECT_FALSE(rs.bof());
    EXPECT_EQ(rs[QStringLiteral("Nome")], Value("Primeiro"));
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(3));
}

TEST_F(Workstations, AUserWhoCannotWriteTheLockFileIsRefusedAndToldToMendThePermissions)
{
    db_.close();
    const QString lock = path_ + QStringLiteral(".lock");
    ASSERT_TRUE(QFileInfo::exists(lock));
    // Root made the folder and the files; the other workstation's user may
    // read them and write the database, but not the lock file: it could
    // leave no record there, and this workstation would write beside it
    // unaware.
    QFile(QFileInfo(path_).absolutePath())
        .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther
                        | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup);
    QFile(path_).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther
                                | QFileDevice::WriteOther | QFileDevice::ReadGroup | QFileDevice::WriteGroup);
    QFile(lock).setPermissions(QFileDevice::ReadOwner | QFileDevice::ReadOther | QFileDevice::ReadGroup);
    ASSERT_EQ(peer_.send(QStringLiteral("nobody")), "ok");

    for (const char* mode : {"shared", "exclusive"}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(peer_.send(open(mode)), QStringLiteral("err %1").arg(err::CannotOpen));
        const QString message = peer_.send(QStringLiteral("message"));
        EXPECT_TRUE(message.contains(lock)) << message.toStdString();
        EXPECT_TRUE(message.contains(QStringLiteral("permissões da pasta de dados"))) << message.toStdString();
    }
    // Nothing of it stays: this workstation takes the file alone.
    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
}

// The lock file made unwritable while this workstation works alone (as
// `chattr +i` does): a save and exclusive use are refused naming the lock
// file and the permissions to mend, never another workstation; once it can
// be written again, the save goes through.
TEST_F(Workstations, ALockFileThatCannotBeWrittenMidwayIsToldAsSuch)
{
    const QString lock = path_ + QStringLiteral(".lock");
    const QByteArray at = QFile::encodeName(lock);
    if (std::system(("chattr +i '" + at + "' 2>/dev/null").constData()) != 0)
        GTEST_SKIP() << "the file system keeps no immutable files here";
    QStringList messages;
    try {
        addCustomer(100, QStringLiteral("Novo"), QStringLiteral("Santos"));
    } catch (const data::Error& e) {
        messages << e.message();
    }
    try {
        data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    } catch (const data::Error& e) {
        messages << e.message();
    }
    std::system(("chattr -i '" + at + "'").constData());
    ASSERT_EQ(messages.size(), 2);
    for (const QString& m : messages) {
        EXPECT_TRUE(m.contains(lock)) << m.toStdString();
        EXPECT_TRUE(m.contains(QStringLiteral("permissões da pasta de dados"))) << m.toStdString();
        // No other workstation is blamed.
        EXPECT_FALSE(m.contains(QStringLiteral("a estação \"")) || m.contains(QStringLiteral("outra estação"))
                     || m.contains(QStringLiteral("não trava")))
            << m.toStdString();
    }
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 100")).toInt(), 0);
    addCustomer(100, QStringLiteral("Novo"), QStringLiteral("Santos"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 100")).toInt(), 1);
}

// What this workstation knows of a table's definition follows another
// workstation's changes to it: a field and an index added there are there
// at the next look here, with the rows that use them, and an index dropped
// there is gone here.
TEST_F(Workstations, FieldsAndIndexesAnotherWorkstationChangesAreSeenAtTheNextLook)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    EXPECT_FALSE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Apelido")));
    {
        auto rs = db_.openTable(QStringLiteral("CatFicha"));
        EXPECT_EQ(rs.fieldIndex(QStringLiteral("Apelido")), -1);
        EXPECT_DATA_ERROR(err::NotAnIndex, rs.setIndex(QStringLiteral("iApelido")));
    }
    ASSERT_EQ(peer_.send(QStringLiteral("exec ALTER TABLE CatFicha ADD COLUMN Apelido MEMO_TEXT COLLATE PTBR")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec CREATE INDEX \"CatFicha$iApelido\" ON CatFicha (Apelido)")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Apelido = 'Zé' WHERE Código = 7")), "ok");

    EXPECT_TRUE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Apelido")));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iApelido"));
    rs.moveLast();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(7));
    EXPECT_EQ(rs[QStringLiteral("Apelido")], Value(QStringLiteral("Zé")));

    ASSERT_EQ(peer_.send(QStringLiteral("exec DROP INDEX \"CatFicha$iApelido\"")), "ok");
    auto again = db_.openTable(QStringLiteral("CatFicha"));
    EXPECT_DATA_ERROR(err::NotAnIndex, again.setIndex(QStringLiteral("iApelido")));
    EXPECT_EQ(db_.indexes(QStringLiteral("CatFicha")).size(), size_t(4));
}

// A workstation killed in the middle of a commit leaves the file written
// and the journal that undoes it. The next read here undoes that commit,
// and the file's counter of commits goes back to its number before it; the
// next commit anywhere brings the counter to the number the undone commit
// had. A table recordset placed by that read (first, seek, next) then shows
// the next commit's rows as it moves, never the rows read while undoing.
TEST_F(Workstations, ATableRecordsetPlacedWhileACrashedCommitIsUndoneShowsTheNextCommit)
{
    ASSERT_EQ(peer_.send(open("shared")), "ok");
    const QString nome = QStringLiteral("Nome");
    struct Case {
        const char* name;
        std::function<void(data::Recordset&)> before;   // before the crash
        std::function<void(data::Recordset&)> place;    // the read that undoes it
    };
    const std::vector<Case> cases{
        {"first", [](data::Recordset&) {}, [](data::Recordset& rs) { rs.moveFirst(); }},
        {"seek", [](data::Recordset&) {}, [](data::Recordset& rs) { rs.seek(u"=", {1}); }},
        {"next", [](data::Recordset& rs) { rs.moveFirst(); }, [](data::Recordset& rs) { rs.moveNext(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db_.execute(QStringLiteral("UPDATE CatFicha SET Nome = 'antes'"));
        auto rs = db_.openTable(QStringLiteral("CatFicha"));
        rs.setIndex(QStringLiteral("iCódigo"));
        c.before(rs);

        Peer killed{QStringLiteral(QUELVO_DATA_PEER)};
        ASSERT_EQ(killed.send(QStringLiteral("crash-vfs")), "ok");
        ASSERT_EQ(killed.send(open("shared")), "ok");
        ASSERT_EQ(killed.send(QStringLiteral("die-at-commit")), "ok");
        killed.post(QStringLiteral("exec UPDATE CatFicha SET Nome = 'desfeito'"));
        ASSERT_EQ(killed.waitForExit(), 3);
        ASSERT_TRUE(QFileInfo::exists(path_ + QStringLiteral("-journal")));

        c.place(rs);
        EXPECT_EQ(rs[nome], Value("antes"));
        EXPECT_FALSE(QFileInfo::exists(path_ + QStringLiteral("-journal")));
        ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'depois'")), "ok");
        const qint64 at = rs[QStringLiteral("Código")].toInt();
        const std::vector<std::pair<bool, qint64>> moves{{true, at + 1}, {true, at + 2}, {false, at + 1}, {false, at}};
        for (const auto& [forward, code] : moves) {
            forward ? rs.moveNext() : rs.movePrevious();
            EXPECT_EQ(rs[QStringLiteral("Código")], Value(code));
            EXPECT_EQ(rs[nome], Value("depois")) << "at " << code;
        }
    }
}
