// Workstations on a share whose locks do not reach one another: the locks
// of a process are made its own (support/lone_locks.h), or, where the
// machine can, the folder is mounted twice through sshfs.

#include "fixture.h"
#include "platform/data/file_lock.h"
#include "platform/data/file/file_ops.h"
#include "support/lone_locks.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

using data::Value;
using testing_support::LoneLocks;
using testing_support::Peer;
namespace err = data::err;
using namespace std::chrono_literals;

namespace {

// The process's stale time of records for one span of a test.
class StaleAfter {
public:
    explicit StaleAfter(std::chrono::milliseconds after) : before_(data::detail::staleAfter())
    {
        data::detail::setStaleAfter(after);
    }
    ~StaleAfter() { data::detail::setStaleAfter(before_); }
    StaleAfter(const StaleAfter&) = delete;
    StaleAfter& operator=(const StaleAfter&) = delete;

private:
    std::chrono::milliseconds before_;
};

// The refusal says why, names the other workstation and how to mend it.
void expectTheReason(const QString& message, const QString& other)
{
    EXPECT_TRUE(message.startsWith(QStringLiteral("3050 - "))) << message.toStdString();
    for (const QString& part : {QStringLiteral("não trava o banco de dados entre as estações"),
                                QStringLiteral("\"%1\"").arg(other), QStringLiteral("CIFS sem a opção nobrl"),
                                QStringLiteral("NFS com o serviço de bloqueios"),
                                QStringLiteral("em uma só estação")})
        EXPECT_TRUE(message.contains(part)) << message.toStdString() << "\nlacks: " << part.toStdString();
}

} // namespace

class UnlockedShare : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 5; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }
    QString open() const { return QStringLiteral("open %1 shared").arg(path_); }
    qint64 customers() { return db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt(); }
    // Opens the file here with locks of this process's own, and gives the
    // message of the refusal (empty when it opened).
    QString lonelyOpen(const std::function<void()>& what = {})
    {
        const LoneLocks lone;
        try {
            what ? what() : void(data::Database::open(path_));
        } catch (const data::Error& e) {
            return e.message();
        }
        return {};
    }
};

TEST_F(UnlockedShare, ASecondWorkstationIsRefusedAtOpenAndSaysWhy)
{
    Peer first{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(first.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(first.send(open()), "ok");
    db_.close();

    // Another process whose locks the first one's reach opens as ever.
    {
        Peer seen{QStringLiteral(QUELVO_DATA_PEER)};
        EXPECT_EQ(seen.send(open()), "ok");
    }
    // One whose locks do not: another process, and this one for opening,
    // compacting and repairing.
    Peer second{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(second.send(QStringLiteral("lone-locks")), "ok");
    EXPECT_EQ(second.send(open()), QStringLiteral("err %1").arg(err::CannotLock));
    expectTheReason(second.send(QStringLiteral("message")).mid(3), QStringLiteral("CAIXA-1"));
    EXPECT_EQ(second.send(QStringLiteral("compact %1").arg(path_)), QStringLiteral("err %1").arg(err::CannotLock));

    expectTheReason(lonelyOpen(), QStringLiteral("CAIXA-1"));
    expectTheReason(lonelyOpen([&] { data::compactDatabase(path_); }), QStringLiteral("CAIXA-1"));
    expectTheReason(lonelyOpen([&] { data::repairDatabase(path_); }), QStringLiteral("CAIXA-1"));

    // The first goes on writing; nothing else touched the file.
    ASSERT_EQ(first.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (6, 'Seis')")), "ok");
    EXPECT_EQ(first.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 6");
    ASSERT_EQ(first.send(QStringLiteral("close")), "ok");
    // Once it has closed, the file is this workstation's alone.
    EXPECT_EQ(lonelyOpen([&] { data::compactDatabase(path_); }), QString());
}

TEST_F(UnlockedShare, AnOpeningAlreadyInIsStoppedWhenTheOtherTakesTheFileAlone)
{
    // Both opened while the locks still reached each other; then the
    // second's stop reaching the first's.
    Peer first{QStringLiteral(QUELVO_DATA_PEER)};
    Peer second{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(first.send(open()), "ok");
    ASSERT_EQ(second.send(open()), "ok");
    ASSERT_EQ(second.send(QStringLiteral("lone-locks")), "ok");
    EXPECT_EQ(second.send(QStringLiteral("compact %1").arg(path_)), QStringLiteral("err %1").arg(err::CannotLock));
    EXPECT_EQ(customers(), 5);
    EXPECT_TRUE(db_.checkIntegrity());
}

TEST_F(UnlockedShare, AWriteTurnOverrunByTheOtherIsStoppedBeforeItsCommit)
{
    Peer first{QStringLiteral(QUELVO_DATA_PEER)};
    Peer second{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(first.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(second.send(QStringLiteral("machine CAIXA-2")), "ok");
    ASSERT_EQ(first.send(open()), "ok");
    ASSERT_EQ(second.send(open()), "ok");
    ASSERT_EQ(second.send(QStringLiteral("lone-locks")), "ok");
    ASSERT_EQ(second.send(QStringLiteral("timeout 200")), "ok");

    ASSERT_EQ(first.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(first.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (10, 'Primeira')")), "ok");
    // The second takes the turn the first holds: it never waits for it.
    const QString overrun = second.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (20, 'Segunda')"));
    SCOPED_TRACE(overrun.toStdString());
    // The first finds its mark gone before it commits: nothing of it is kept.
    EXPECT_EQ(first.send(QStringLiteral("commit")), QStringLiteral("err %1").arg(err::CannotLock));
    expectTheReason(first.send(QStringLiteral("message")).mid(3), QStringLiteral("CAIXA-2"));
    ASSERT_EQ(first.send(QStringLiteral("rollback")), "ok");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 10")), Value(0));
    EXPECT_TRUE(db_.checkIntegrity());

    // A write of its own turn, not overrun, goes in.
    ASSERT_EQ(first.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (11, 'Depois')")), "ok");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 11")), Value(1));
}

TEST_F(UnlockedShare, AWorkstationThatEndedWithoutClosingLetsTheNextInAfterTheStatedTime)
{
    db_.close();
    struct Case {
        const char* name;
        const char* machine;   // empty: this machine's own
        bool refusedMeanwhile;
    };
    // A process of this machine that has ended is seen to have ended; one of
    // another machine is known only by its record going stale.
    const std::vector<Case> cases{{"this machine", "", false}, {"another machine", "OUTRA", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Peer killed{QStringLiteral(QUELVO_DATA_PEER)};
            if (*c.machine) {
                ASSERT_EQ(killed.send(QStringLiteral("machine %1").arg(QLatin1String(c.machine))), "ok");
            }
            ASSERT_EQ(killed.send(open()), "ok");
            killed.post(QStringLiteral("die"));
            ASSERT_EQ(killed.waitForExit(), 3);
        }
        {
            const StaleAfter longAgo(10min);
            const QString refusal = lonelyOpen();
            EXPECT_EQ(!refusal.isEmpty(), c.refusedMeanwhile) << refusal.toStdString();
            if (c.refusedMeanwhile)
                expectTheReason(refusal, QString::fromLatin1(c.machine));
        }
        const StaleAfter soon(50ms);
        QThread::msleep(100);   // the record is older than that now
        EXPECT_EQ(lonelyOpen(), QString());
    }
}

TEST_F(UnlockedShare, AnOpenWorkstationKeepsItsRecordFresh)
{
    Peer open_{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(open_.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(open_.send(QStringLiteral("stale 1000")), "ok");
    ASSERT_EQ(open_.send(open()), "ok");
    db_.close();
    // Three times the stale time without a word from it: still there.
    QThread::msleep(3000);
    const StaleAfter same(1s);
    expectTheReason(lonelyOpen(), QStringLiteral("CAIXA-1"));
}

// What the clerk read when another workstation's write came in the middle
// of one's own: a missing file that is there, a damaged file that is sound.
TEST_F(UnlockedShare, AJournalThatCannotBeOpenedIsNamedOrTheShareBlamed)
{
    Peer other{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(other.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(other.send(open()), "ok");
    // The journal cannot be made beside the file: its name leads nowhere.
    const QString journal = path_ + QStringLiteral("-journal");
    ASSERT_TRUE(QFile::link(folder_.file(QStringLiteral("nada/diario")), journal));
    struct Case {
        const char* name;
        bool lone;
    };
    for (const Case& c : {Case{"locks that reach the other", false}, Case{"locks of its own", true}}) {
        SCOPED_TRACE(c.name);
        try {
            std::optional<LoneLocks> lone;
            if (c.lone)
                lone.emplace();
            addCustomer(30, QStringLiteral("Trinta"), QStringLiteral("Santos"));
            ADD_FAILURE() << "the write should have failed";
        } catch (const data::Error& e) {
            if (c.lone) {
                expectTheReason(e.message(), QStringLiteral("CAIXA-1"));
            } else {
                EXPECT_EQ(e.number(), err::DiskError) << e.what();
                EXPECT_TRUE(e.message().contains(QStringLiteral("DRAVIK.MDB-journal"))) << e.what();
            }
        }
    }
    ASSERT_TRUE(QFile::remove(journal));
    EXPECT_EQ(customers(), 5);
}

TEST_F(UnlockedShare, AFileThatReadsAsDamagedIsBlamedOnTheShareWhenTheOtherIsUnseen)
{
    db_.beginTrans();
    for (int i = 6; i <= 400; ++i)
        addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Cidade %1").arg(i));
    db_.commitTrans();
    Peer other{QStringLiteral(QUELVO_DATA_PEER)};
    ASSERT_EQ(other.send(QStringLiteral("machine CAIXA-1")), "ok");
    ASSERT_EQ(other.send(open()), "ok");
    {
        // Pages overwritten by a write this workstation knew nothing of,
        // and the file's change counter moved on, as a commit moves it.
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4096 * 8);
        f.seek(4096 * 2);
        f.write(QByteArray(int(f.size()) - 4096 * 2, char(0x5A)));
        f.seek(24);
        f.write(QByteArray("\x7f\x7f\x7f\x7f", 4));
    }
    for (const bool lone : {true, false}) {
        SCOPED_TRACE(lone ? "locks of its own" : "locks that reach the other");
        try {
            std::optional<LoneLocks> own;
            if (lone)
                own.emplace();
            db_.scalar(QStringLiteral("SELECT sum(Saldo) FROM CatFicha WHERE Cidade <> 'x'"));
            ADD_FAILURE() << "the read should have failed";
        } catch (const data::Error& e) {
            if (lone)
                expectTheReason(e.message(), QStringLiteral("CAIXA-1"));
            else
                EXPECT_EQ(e.number(), err::DatabaseDamaged) << e.what();
        }
    }
}

// Two clients of one folder, as two workstations mount one share: sshfs
// carries no locks from one mount to another.
TEST_F(UnlockedShare, TwoSshfsMountsOfOneFolderAreRefused)
{
    const QString sshfs = QStandardPaths::findExecutable(QStringLiteral("sshfs"));
    if (sshfs.isEmpty() || !QFileInfo::exists(QStringLiteral("/dev/fuse")))
        GTEST_SKIP() << "this machine has no sshfs or no FUSE: the share is stood for by the locks of a process's own";
    const QString folder = QFileInfo(path_).absolutePath();
    const testing_support::TempFolder outside;
    QStringList mounts;
    for (int i = 1; i <= 2; ++i) {
        const QString mount = outside.file(QStringLiteral("montagem%1").arg(i));
        QDir().mkdir(mount);
        QProcess p;
        p.start(sshfs, {QStringLiteral("localhost:") + folder, mount, QStringLiteral("-o"),
                        QStringLiteral("BatchMode=yes,StrictHostKeyChecking=no")});
        if (!p.waitForFinished(20000) || p.exitCode() != 0) {
            for (const QString& m : mounts)
                QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m});
            GTEST_SKIP() << "sshfs could not mount this machine's folder: " << p.readAllStandardError().toStdString();
        }
        mounts << mount;
    }
    db_.close();
    {
        Peer first{QStringLiteral(QUELVO_DATA_PEER)};
        Peer second{QStringLiteral(QUELVO_DATA_PEER)};
        EXPECT_EQ(first.send(QStringLiteral("open %1/DRAVIK.MDB shared").arg(mounts[0])), "ok");
        EXPECT_EQ(second.send(QStringLiteral("open %1/DRAVIK.MDB shared").arg(mounts[1])),
                  QStringLiteral("err %1").arg(err::CannotLock));
    }
    for (const QString& m : mounts)
        QProcess::execute(QStringLiteral("fusermount"), {QStringLiteral("-u"), m});
}
