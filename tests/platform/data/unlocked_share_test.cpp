// Workstations on a share whose locks do not reach one another: the locks
// of a process are made its own (support/lone_locks.h), or, where the
// machine can, the folder is mounted twice through sshfs.

#include "fixture.h"
#include "platform/data/collation.h"
#include "platform/data/file_lock.h"
#include "platform/data/file/file_ops.h"
#include "support/lone_locks.h"
#include "support/engine_reach.h"
#include "faulty_vfs.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <unistd.h>
#include <atomic>
#include <csignal>
#include <memory>
#include <chrono>
#include <functional>
#include <thread>
#include <optional>
#include <vector>

using data::Value;
using testing_support::LoneLocks;
using testing_support::Peer;
namespace err = data::err;
using namespace std::chrono_literals;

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

namespace {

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

// The stale time of the tests' records: short, so that a record is seen to
// move (or to stand still) within a fraction of a second.
constexpr auto kQuickStale = 1500ms;

class UnlockedShare : public DataTest {
protected:
    void SetUp() override
    {
        createFiveCustomers();
        // Opened again, so that this process's record moves as often.
        db_.close();
        db_ = data::Database::open(path_);
    }
    QString open() const { return QStringLiteral("open %1 shared").arg(path_); }
    // Another workstation, named `machine`, its records as quick as these;
    // with `lone`, its locks reach no other process.
    std::unique_ptr<Peer> station(const QString& machine, bool lone = false,
                                  const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        auto peer = std::make_unique<Peer>(QStringLiteral(QUELVO_DATA_PEER), environment);
        EXPECT_EQ(peer->send(QStringLiteral("machine %1").arg(machine)), "ok");
        EXPECT_EQ(peer->send(QStringLiteral("stale %1").arg(kQuickStale.count())), "ok");
        if (lone) {
            EXPECT_EQ(peer->send(QStringLiteral("lone-locks")), "ok");
        }
        return peer;
    }
    const StaleAfter quick_{kQuickStale};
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
    auto first = station(QStringLiteral("CAIXA-1"));
    ASSERT_EQ(first->send(open()), "ok");
    db_.close();

    // Another process whose locks the first one's reach opens as ever.
    {
        auto seen = station(QStringLiteral("CAIXA-3"));
        EXPECT_EQ(seen->send(open()), "ok");
    }
    // One whose locks do not: another process, and this one for opening,
    // compacting and repairing.
    auto second = station(QStringLiteral("CAIXA-2"), true);
    EXPECT_EQ(second->send(open()), QStringLiteral("err %1").arg(err::CannotLock));
    expectTheReason(second->send(QStringLiteral("message")).mid(3), QStringLiteral("CAIXA-1"));
    EXPECT_EQ(second->send(QStringLiteral("compact %1").arg(path_)), QStringLiteral("err %1").arg(err::CannotLock));

    expectTheReason(lonelyOpen(), QStringLiteral("CAIXA-1"));
    expectTheReason(lonelyOpen([&] { data::compactDatabase(path_); }), QStringLiteral("CAIXA-1"));
    expectTheReason(lonelyOpen([&] { data::repairDatabase(path_); }), QStringLiteral("CAIXA-1"));

    // The first goes on writing; nothing else touched the file.
    ASSERT_EQ(first->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (6, 'Seis')")), "ok");
    EXPECT_EQ(first->send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 6");
    ASSERT_EQ(first->send(QStringLiteral("close")), "ok");
    // Once it has closed, the file is this workstation's alone.
    EXPECT_EQ(lonelyOpen([&] { data::compactDatabase(path_); }), QString());
}

TEST_F(UnlockedShare, AnOpeningAlreadyInIsStoppedWhenTheOtherTakesTheFileAlone)
{
    // Both opened while the locks still reached each other; then the
    // second's stop reaching the first's.
    auto first = station(QStringLiteral("CAIXA-1"));
    auto second = station(QStringLiteral("CAIXA-2"));
    ASSERT_EQ(first->send(open()), "ok");
    ASSERT_EQ(second->send(open()), "ok");
    ASSERT_EQ(second->send(QStringLiteral("lone-locks")), "ok");
    EXPECT_EQ(second->send(QStringLiteral("compact %1").arg(path_)), QStringLiteral("err %1").arg(err::CannotLock));
    EXPECT_EQ(customers(), 5);
    EXPECT_TRUE(db_.checkIntegrity());
}

TEST_F(UnlockedShare, AWriteTurnOverrunByTheOtherIsStoppedBeforeItsCommit)
{
    auto first = station(QStringLiteral("CAIXA-1"));
    auto second = station(QStringLiteral("CAIXA-2"));
    ASSERT_EQ(first->send(open()), "ok");
    ASSERT_EQ(second->send(open()), "ok");
    ASSERT_EQ(second->send(QStringLiteral("lone-locks")), "ok");
    ASSERT_EQ(second->send(QStringLiteral("timeout 200")), "ok");

    ASSERT_EQ(first->send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(first->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (10, 'Primeira')")), "ok");
    // The second takes the turn the first holds: it never waits for it.
    const QString overrun = second->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (20, 'Segunda')"));
    SCOPED_TRACE(overrun.toStdString());
    // The first finds its mark gone before it commits: nothing of it is kept.
    EXPECT_EQ(first->send(QStringLiteral("commit")), QStringLiteral("err %1").arg(err::CannotLock));
    expectTheReason(first->send(QStringLiteral("message")).mid(3), QStringLiteral("CAIXA-2"));
    ASSERT_EQ(first->send(QStringLiteral("rollback")), "ok");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 10")), Value(0));
    EXPECT_TRUE(db_.checkIntegrity());

    // A write of its own turn, not overrun, goes in.
    ASSERT_EQ(first->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (11, 'Depois')")), "ok");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 11")), Value(1));
}

TEST_F(UnlockedShare, AWorkstationThatEndedWithoutClosingLetsTheNextInAfterTheStatedTime)
{
    struct Case {
        const char* name;
        const char* machine;
        bool lone;   // its locks reached nobody
    };
    // A process of this machine that has ended is seen to have ended; one of
    // another machine is known by its record standing still, whether the
    // share carried its locks or not.
    const std::vector<Case> cases{{"this machine", "", false},
                                  {"another machine, a share that locks", "OUTRA", false},
                                  {"another machine, a share that does not lock", "OUTRA", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One whose locks reach nobody is the only one in: this workstation
        // looks at it when it has ended.
        if (c.lone)
            db_.close();
        {
            auto killed = station(*c.machine ? QString::fromLatin1(c.machine) : data::detail::machineName(), c.lone);
            ASSERT_EQ(killed->send(open()), "ok");
            // This workstation sees it move meanwhile.
            QThread::msleep(300);
            killed->post(QStringLiteral("die"));
            ASSERT_EQ(killed->waitForExit(), 3);
        }
        if (!c.lone) {
            // Right after: exclusive use names the one that ended and the
            // wait left, on this workstation's clock; never the share.
            const QString refusal = lonelyOpen([&] { data::compactDatabase(path_); });
            if (*c.machine) {
                EXPECT_TRUE(refusal.contains(QStringLiteral("a estação \"OUTRA\" terminou sem fechar; aguarde ")))
                    << refusal.toStdString();
                EXPECT_FALSE(refusal.contains(QStringLiteral("não trava"))) << refusal.toStdString();
                const int wait = refusal.section(QStringLiteral("aguarde "), 1).section(QLatin1Char(' '), 0, 0).toInt();
                EXPECT_GE(wait, 1);
                EXPECT_LE(wait, (kQuickStale.count() + 999) / 1000) << "what is left of the stale time, in whole seconds";
            } else {
                EXPECT_EQ(refusal, QString());
            }
            db_.close();
        }
        // A new opening waits for the record to stand still for the stale
        // time, and goes in.
        EXPECT_EQ(lonelyOpen(), QString());
        db_ = data::Database::open(path_);
        EXPECT_EQ(lonelyOpen([&] { data::compactDatabase(path_); }), QString());
    }
}

TEST_F(UnlockedShare, AnOpenWorkstationKeepsItsRecordMoving)
{
    auto open_ = station(QStringLiteral("CAIXA-1"));
    ASSERT_EQ(open_->send(open()), "ok");
    db_.close();
    // Three times the stale time without a word from it: still there.
    QThread::msleep(3 * kQuickStale.count());
    expectTheReason(lonelyOpen(), QStringLiteral("CAIXA-1"));
}

TEST_F(UnlockedShare, TwoOpeningsAtOneInstantNeverBothWrite)
{
    db_.close();
    auto first = station(QStringLiteral("CAIXA-1"), true);
    auto second = station(QStringLiteral("CAIXA-2"), true);
    int reported = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        first->post(open());
        second->post(open());
        const bool firstIn = first->receive() == "ok";
        const bool secondIn = second->receive() == "ok";
        // Whatever got in tries a write at once.
        const QString insert = QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) SELECT max(Código) + 1, '%1' FROM CatFicha");
        if (firstIn)
            first->post(insert.arg(1));
        if (secondIn)
            second->post(insert.arg(2));
        const bool firstWrote = firstIn && first->receive() == "ok";
        const bool secondWrote = secondIn && second->receive() == "ok";
        EXPECT_FALSE(firstWrote && secondWrote);
        reported += int(firstWrote) + int(secondWrote);
        if (firstIn) {
            ASSERT_EQ(first->send(QStringLiteral("close")), "ok");
        }
        if (secondIn) {
            ASSERT_EQ(second->send(QStringLiteral("close")), "ok");
        }
    }
    db_ = data::Database::open(path_);
    EXPECT_EQ(customers(), 5 + reported);
    EXPECT_TRUE(db_.checkIntegrity());
}

TEST_F(UnlockedShare, AWorkstationPausedPastTheStaleTimeWritesNothingMore)
{
    db_.close();
    auto paused = station(QStringLiteral("CAIXA-1"), true);
    ASSERT_EQ(paused->send(open()), "ok");
    ASSERT_EQ(paused->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (10, 'Antes')")), "ok");
    ASSERT_EQ(::kill(pid_t(paused->processId()), SIGSTOP), 0);
    // The other waits for its record to stand still, and goes in.
    auto other = station(QStringLiteral("CAIXA-2"), true);
    EXPECT_EQ(other->send(open()), "ok");
    ASSERT_EQ(other->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (20, 'Outra')")), "ok");
    ASSERT_EQ(::kill(pid_t(paused->processId()), SIGCONT), 0);
    // The one that was paused has lost its place: nothing of it is saved,
    // now or later, and it says why.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(paused->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (%1, 'Parada')").arg(11 + i)),
                  QStringLiteral("err %1").arg(err::CannotLock));
        const QString message = paused->send(QStringLiteral("message"));
        EXPECT_TRUE(message.contains(QStringLiteral("ficou parada"))) << message.toStdString();
        QThread::msleep(200);
    }
    // The other goes on as the only one.
    QThread::msleep(2 * kQuickStale.count());
    ASSERT_EQ(other->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (21, 'Outra')")), "ok");
    ASSERT_EQ(other->send(QStringLiteral("close")), "ok");
    paused.reset();
    db_ = data::Database::open(path_);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Nome = 'Parada'")), Value(0));
    EXPECT_EQ(customers(), 5 + 3);
    EXPECT_TRUE(db_.checkIntegrity());
}

TEST_F(UnlockedShare, ClocksFiveMinutesApartNeverLetASecondIn)
{
    const QString faketime = QStringLiteral("/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1");
    ASSERT_TRUE(QFileInfo::exists(faketime)) << "libfaketime is installed by scripts/setup.sh";
    db_.close();
    for (const char* apart : {"+300s", "-300s"}) {
        SCOPED_TRACE(apart);
        QProcessEnvironment clock = QProcessEnvironment::systemEnvironment();
        clock.insert(QStringLiteral("LD_PRELOAD"), faketime);
        clock.insert(QStringLiteral("FAKETIME"), QString::fromLatin1(apart));
        // The wall clock only: a machine's clock set wrong leaves the time
        // since its start as it is.
        clock.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
        clock.insert(QStringLiteral("ASAN_OPTIONS"), clock.value(QStringLiteral("ASAN_OPTIONS")) + QStringLiteral(":verify_asan_link_order=0"));
        auto skewed = station(QStringLiteral("CAIXA-1"), true, clock);
        ASSERT_EQ(skewed->send(open()), "ok");
        expectTheReason(lonelyOpen(), QStringLiteral("CAIXA-1"));
        ASSERT_EQ(skewed->send(QStringLiteral("close")), "ok");
        // And the other way round.
        auto plain = station(QStringLiteral("CAIXA-2"), true);
        ASSERT_EQ(plain->send(open()), "ok");
        auto late = station(QStringLiteral("CAIXA-1"), true, clock);
        EXPECT_EQ(late->send(open()), QStringLiteral("err %1").arg(err::CannotLock));
        expectTheReason(late->send(QStringLiteral("message")).mid(3), QStringLiteral("CAIXA-2"));
    }
}

TEST_F(UnlockedShare, NamesFromTheLockFileAreShownAsPrintableTextOnly)
{
    struct Case {
        QString written;
        QString shown;
    };
    const std::vector<Case> cases{
        {QStringLiteral("CAIXA-1"), QStringLiteral("CAIXA-1")},
        {QStringLiteral("CAI\x1b[31mXA\n\r\t-1"), QStringLiteral("CAI[31mXA-1")},
        {QStringLiteral("CAIXA\u202e1-\u2066A\u200f"), QStringLiteral("CAIXA1-A")},
        {QString(60, QLatin1Char('x')), QString(40, QLatin1Char('x'))},
        {QStringLiteral("\x07\x1b"), QString()},
        // Line and paragraph separators, invisible tags, a lone surrogate.
        {QStringLiteral("CAIXA\u2028-1\u2029"), QStringLiteral("CAIXA-1")},
        {QStringLiteral("CAIXA") + QString::fromUcs4(U"\U000E0041\U000E0042\U000E007F") + QStringLiteral("-1"),
         QStringLiteral("CAIXA-1")},
        {QStringLiteral("CAI") + QChar(0xD800) + QStringLiteral("XA-") + QChar(0xDC00) + QStringLiteral("1"),
         QStringLiteral("CAIXA-1")},
        // Letters that show nothing (the Hangul fillers).
        {QStringLiteral("CAIXA") + QChar(0x115F) + QChar(0x3164) + QStringLiteral("-1") + QChar(0xFFA0) + QChar(0x1160),
         QStringLiteral("CAIXA-1")},
        // Letters of any script and symbols stay; forty of them at most.
        {QStringLiteral("Caixa São João №2 €"), QStringLiteral("Caixa São João №2 €")},
        {QString::fromUcs4(U"\U0001F600") + QString(50, QChar(0x00E9)), QString::fromUcs4(U"\U0001F600") + QString(39, QChar(0x00E9))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        EXPECT_EQ(data::detail::shownName(c.written), c.shown);
    }
    // Through the message: an escape and a direction override never reach it.
    auto other = station(QStringLiteral("CAIXA\x1b[2J\u202e-1"));
    ASSERT_EQ(other->send(open()), "ok");
    db_.close();
    const QString refusal = lonelyOpen();
    expectTheReason(refusal, QStringLiteral("CAIXA[2J-1"));
    EXPECT_FALSE(refusal.contains(QChar(0x1b)) || refusal.contains(QChar(0x202e)));
}

// What the clerk read when another workstation's write came in the middle
// of one's own: a missing file that is there, a damaged file that is sound.
TEST_F(UnlockedShare, AJournalThatCannotBeOpenedIsNamedOrTheShareBlamed)
{
    auto other = station(QStringLiteral("CAIXA-1"));
    ASSERT_EQ(other->send(open()), "ok");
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
    auto other = station(QStringLiteral("CAIXA-1"));
    ASSERT_EQ(other->send(open()), "ok");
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

namespace {

// The lease's clock for one span of a test: the real one, moved on by the
// test as a pause would move it.
class MovedClock {
public:
    MovedClock() : before_(data::detail::leaseClock) { data::detail::leaseClock = now; }
    ~MovedClock() { data::detail::leaseClock = before_; }
    MovedClock(const MovedClock&) = delete;
    MovedClock& operator=(const MovedClock&) = delete;
    void move(std::chrono::milliseconds by) { offset() += std::chrono::nanoseconds(by).count(); }

private:
    static std::atomic<std::chrono::nanoseconds::rep>& offset()
    {
        static std::atomic<std::chrono::nanoseconds::rep> by = 0;
        return by;
    }
    static std::chrono::nanoseconds now() { return data::detail::bootClock() + std::chrono::nanoseconds(offset().load()); }
    data::detail::LeaseClock before_;
};

// Writes another id over every opening's record in the lock file (one
// 8-byte write each, as another user's program could).
void takeEveryPlace(const QString& lockPath)
{
    QFile lock(lockPath);
    ASSERT_TRUE(lock.open(QIODevice::ReadWrite));
    for (qint64 at = 1024; at < 1024 + 64 * 128; at += 128) {
        lock.seek(at);
        if (lock.read(8) != QByteArray("ABERTURA"))
            continue;
        lock.seek(at + 8);
        lock.write(QByteArray("\x5a\x5a\x5a\x5a\x5a\x5a\x5a\x5a", 8));
    }
    lock.flush();
}

} // namespace

// The lease is a gate under the engine: a call goes on while this opening's
// place was confirmed within the bound on its clock; an older confirmation
// is renewed first, and a place lost shuts the file to every statement,
// reads included, until it is opened anew.
TEST_F(UnlockedShare, EveryCallPassesTheLeaseOnAClockThatCountsPauses)
{
    MovedClock clock;
    EXPECT_EQ(customers(), 5);
    // Past the bound without a word from the share: the call renews the
    // lease, finds the place, and goes on.
    clock.move(3 * data::detail::leaseBound());
    EXPECT_EQ(customers(), 5);
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (10, 'Antes')"));
    // Another opening took the place meanwhile; this workstation's clock
    // moved on as through a pause.
    takeEveryPlace(path_ + QStringLiteral(".lock"));
    clock.move(3 * data::detail::leaseBound());
    for (const QString& statement : {QStringLiteral("SELECT count(*) FROM CatFicha"),
                                     QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 10"),
                                     QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (11, 'Depois')")}) {
        SCOPED_TRACE(statement.toStdString());
        try {
            if (statement.startsWith(QLatin1String("SELECT")))
                db_.scalar(statement);
            else
                db_.execute(statement);
            ADD_FAILURE() << "the statement should have been refused";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), err::CannotLock) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("ficou parada"))) << e.message().toStdString();
        }
    }
    // Opened anew, it goes on from what was saved.
    db_.close();
    db_ = data::Database::open(path_);
    EXPECT_EQ(customers(), 6);
    EXPECT_TRUE(db_.checkIntegrity());
}

// A place taken while this workstation went on (never paused) is said so,
// never blamed on a pause; reads stop too.
TEST_F(UnlockedShare, APlaceTakenWhileThisWorkstationWentOnIsNotBlamedOnAPause)
{
    EXPECT_EQ(customers(), 5);
    takeEveryPlace(path_ + QStringLiteral(".lock"));
    std::optional<data::Error> refused;
    // The counter's thread finds it at its next move.
    for (int i = 0; i < 40 && !refused; ++i) {
        try {
            customers();
            QThread::msleep(50);
        } catch (const data::Error& e) {
            refused = e;
        }
    }
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->number(), err::CannotLock);
    EXPECT_FALSE(refused->message().contains(QStringLiteral("ficou parada"))) << refused->message().toStdString();
    EXPECT_TRUE(refused->message().contains(QStringLiteral("tomou o lugar desta estação"))) << refused->message().toStdString();
    db_.close();
}

// A workstation stopped past the stale time while the other enters, saves
// and dies in the middle of a commit (its journal left hot): once it goes
// on, it reads nothing and writes nothing, not even the rollback of the
// journal; the next opening rolls it back and finds every sale saved.
TEST_F(UnlockedShare, AWorkstationThatLostItsPlaceNeverTouchesTheFileOrItsJournal)
{
    db_.close();
    auto paused = station(QStringLiteral("CAIXA-1"), true);
    ASSERT_EQ(paused->send(open()), "ok");
    ASSERT_EQ(paused->send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 5");
    ASSERT_EQ(::kill(pid_t(paused->processId()), SIGSTOP), 0);
    {
        auto other = station(QStringLiteral("CAIXA-2"), true);
        ASSERT_EQ(other->send(QStringLiteral("crash-vfs")), "ok");
        EXPECT_EQ(other->send(open()), "ok");
        ASSERT_EQ(other->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (20, 'Salva')")), "ok");
        ASSERT_EQ(other->send(QStringLiteral("die-at-commit")), "ok");
        other->post(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (21, 'Interrompida')"));
        ASSERT_EQ(other->waitForExit(), 3);
    }
    const QString journal = path_ + QStringLiteral("-journal");
    ASSERT_TRUE(QFileInfo::exists(journal));
    const auto bytes = [](const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray fileBefore = bytes(path_), journalBefore = bytes(journal);
    ASSERT_EQ(::kill(pid_t(paused->processId()), SIGCONT), 0);
    for (const QString& command : {QStringLiteral("scalar SELECT count(*) FROM CatFicha"),
                                   QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (12, 'Parada')"),
                                   QStringLiteral("scalar SELECT count(*) FROM CatFicha")}) {
        SCOPED_TRACE(command.toStdString());
        EXPECT_EQ(paused->send(command), QStringLiteral("err %1").arg(err::CannotLock));
        const QString message = paused->send(QStringLiteral("message"));
        EXPECT_TRUE(message.contains(QStringLiteral("ficou parada"))) << message.toStdString();
    }
    EXPECT_EQ(bytes(path_), fileBefore);
    EXPECT_EQ(bytes(journal), journalBefore);
    paused.reset();
    // The next opening rolls the interrupted commit back: what was saved
    // is there, what was not is not, and the file is sound.
    db_ = data::Database::open(path_);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 20")), Value(1));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código IN (12, 21)")), Value(0));
    EXPECT_TRUE(db_.checkIntegrity());
}

// A workstation stopped between two writes of its commit, on a share that
// carries none of its locks: the other waits out its record, rolls its
// journal back, and saves. Once it goes on, its commit writes nothing more
// over the other's work and fails, and so does every statement after it.
TEST_F(UnlockedShare, AWorkstationStoppedInsideItsCommitWritesNothingMoreWhenItGoesOn)
{
    db_.close();
    auto paused = station(QStringLiteral("CAIXA-1"), true);
    ASSERT_EQ(paused->send(QStringLiteral("lone-file-locks")), "ok");
    ASSERT_EQ(paused->send(open()), "ok");
    ASSERT_EQ(paused->send(QStringLiteral("stop-in-commit")), "ok");
    paused->post(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (12, 'Parada')"));
    const auto stopped = [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(paused->processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return false;
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        return close >= 0 && line.size() > close + 2 && line[close + 2] == 'T';
    };
    for (int i = 0; i < 200 && !stopped(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(stopped());
    ASSERT_TRUE(QFileInfo::exists(path_ + QStringLiteral("-journal")));
    {
        auto other = station(QStringLiteral("CAIXA-2"), true);
        ASSERT_EQ(other->send(QStringLiteral("lone-file-locks")), "ok");
        ASSERT_EQ(other->send(open()), "ok");
        ASSERT_EQ(other->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (20, 'Salva')")), "ok");
        ASSERT_EQ(::kill(pid_t(paused->processId()), SIGCONT), 0);
        EXPECT_EQ(paused->receive(), QStringLiteral("err %1").arg(err::CannotLock));
        EXPECT_EQ(paused->send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")),
                  QStringLiteral("err %1").arg(err::CannotLock));
        ASSERT_EQ(other->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (21, 'Salva')")), "ok");
        ASSERT_EQ(other->send(QStringLiteral("close")), "ok");
    }
    paused.reset();
    db_ = data::Database::open(path_);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código IN (20, 21)")), Value(2));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 12")), Value(0));
    EXPECT_EQ(customers(), 5 + 2);
    EXPECT_TRUE(db_.checkIntegrity());
}

// A lock file replaced by a copy of itself (its records with it): the
// writer enters the copy at its next write, and its own former record there
// is cleared at once, not waited out as another workstation's.
TEST_F(UnlockedShare, ALockFileReplacedByACopyDoesNotMakeTheWriterWaitOutItsOwnRecord)
{
    const StaleAfter longer{8000ms};
    db_.close();
    db_ = data::Database::open(path_);
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (10, 'Antes')"));
    const QString lock = path_ + QStringLiteral(".lock");
    const QString copy = folder_.file(QStringLiteral("copia.lock"));
    ASSERT_TRUE(QFile::copy(lock, copy));
    ASSERT_EQ(::rename(QFile::encodeName(copy).constData(), QFile::encodeName(lock).constData()), 0);
    QElapsedTimer clock;
    clock.start();
    db_.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (11, 'Depois')"));
    EXPECT_LT(clock.elapsed(), 4000) << "the writer waited out its own record";
    EXPECT_EQ(customers(), 7);
}

namespace {

// Runs `program` to its end (at most 20 s); its standard error when it failed.
std::optional<QString> run(const QString& program, const QStringList& arguments)
{
    QProcess p;
    p.start(program, arguments);
    if (p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return std::nullopt;
    if (p.state() != QProcess::NotRunning) {
        p.kill();
        p.waitForFinished(5000);
    }
    return QString::fromLocal8Bit(p.readAllStandardError()).trimmed() + QStringLiteral(" (") + program + QLatin1Char(')');
}

// A port of 127.0.0.1 nobody listens on now.
int freePort()
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    const bool bound = ::bind(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&at), &size) == 0;
    ::close(s);
    return bound ? ntohs(at.sin_port) : -1;
}

bool listening(int port)
{
    const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at {};
    at.sin_family = AF_INET;
    at.sin_port = htons(quint16(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool up = ::connect(s, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    ::close(s);
    return up;
}

// An sshd of the test's own on 127.0.0.1, its host and client keys in a
// temporary folder, and the folders mounted from it through sshfs; every
// mount is let go and the server ended however the test ends.
class SshShare {
public:
    SshShare()
    {
        const QString keygen = QStandardPaths::findExecutable(QStringLiteral("ssh-keygen"));
        for (const char* key : {"host", "client"})
            if (const auto failed = run(keygen, {QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("ed25519"),
                                                 QStringLiteral("-N"), QString(), QStringLiteral("-f"),
                                                 keys_.file(QString::fromLatin1(key))})) {
                problem_ = *failed;
                return;
            }
        QFile::copy(keys_.file(QStringLiteral("client.pub")), keys_.file(QStringLiteral("authorized_keys")));
        port_ = freePort();
        QFile config(keys_.file(QStringLiteral("sshd_config")));
        if (port_ < 0 || !config.open(QIODevice::WriteOnly)) {
            problem_ = QStringLiteral("no free port or no configuration");
            return;
        }
        config.write(QStringLiteral("Port %1\nListenAddress 127.0.0.1\nHostKey %2\nAuthorizedKeysFile %3\n"
                                    "PidFile %4\nSubsystem sftp internal-sftp\nPasswordAuthentication no\n"
                                    "KbdInteractiveAuthentication no\nUsePAM no\nStrictModes no\nPermitRootLogin yes\n")
                         .arg(port_)
                         .arg(keys_.file(QStringLiteral("host")), keys_.file(QStringLiteral("authorized_keys")),
                              keys_.file(QStringLiteral("sshd.pid")))
                         .toUtf8());
        config.close();
        QDir().mkpath(QStringLiteral("/run/sshd"));   // its privilege separation folder
        server_.setProcessChannelMode(QProcess::MergedChannels);
        server_.start(QStringLiteral("/usr/sbin/sshd"), {QStringLiteral("-D"), QStringLiteral("-e"), QStringLiteral("-f"), config.fileName()});
        server_.waitForStarted(5000);
        for (int i = 0; i < 250 && server_.state() == QProcess::Running && !listening(port_); ++i)
            QThread::msleep(20);
        if (!listening(port_)) {
            server_.waitForFinished(1000);
            problem_ = QStringLiteral("sshd did not start: ") + QString::fromLocal8Bit(server_.readAll());
        }
    }
    ~SshShare()
    {
        for (const QString& m : mounts_)
            if (run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m}))
                run(QStringLiteral("fusermount"), {QStringLiteral("-u"), QStringLiteral("-z"), m});
        server_.terminate();
        if (!server_.waitForFinished(5000))
            server_.kill();
        server_.waitForFinished(5000);
    }
    SshShare(const SshShare&) = delete;
    SshShare& operator=(const SshShare&) = delete;

    // What kept it from starting, if anything.
    const std::optional<QString>& problem() const { return problem_; }

    // Mounts `folder` at a new folder of its own, with sshfs's `options`
    // besides those of this server; the mount's path, or the error.
    std::optional<QString> mount(const QString& folder, const QString& options, QString& at)
    {
        at = mountPoints_.file(QStringLiteral("montagem%1").arg(mounts_.size() + 1));
        QDir().mkpath(at);
        const QString user = QString::fromLocal8Bit(::getpwuid(::getuid())->pw_name);
        QString all = QStringLiteral("IdentityFile=%1,StrictHostKeyChecking=no,UserKnownHostsFile=/dev/null,BatchMode=yes")
                          .arg(keys_.file(QStringLiteral("client")));
        if (!options.isEmpty())
            all += QLatin1Char(',') + options;
        auto failed = run(QStringLiteral("sshfs"), {QStringLiteral("-p"), QString::number(port_), QStringLiteral("-o"), all,
                                                    QStringLiteral("%1@127.0.0.1:%2").arg(user, folder), at});
        if (!failed)
            mounts_ << at;
        return failed;
    }
    // The ssh client of the one mount made (the ssh process that carries
    // this server's client key); -1 when there is none, or more than one.
    pid_t client() const
    {
        const QByteArray key = QFile::encodeName(keys_.file(QStringLiteral("client")));
        pid_t found = -1;
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
            QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
            if (!pid.toInt() || !cmdline.open(QIODevice::ReadOnly))
                continue;
            const QList<QByteArray> args = cmdline.readAll().split('\0');
            if (args.isEmpty() || !args.front().endsWith("ssh"))
                continue;
            if (std::any_of(args.begin(), args.end(), [&](const QByteArray& a) { return a.contains(key); })) {
                if (found > 0)
                    return -1;
                found = pid_t(pid.toInt());
            }
        }
        return found;
    }
    void unmountAll()
    {
        for (const QString& m : mounts_)
            run(QStringLiteral("fusermount"), {QStringLiteral("-u"), m});
        mounts_.clear();
    }

private:
    testing_support::TempFolder keys_;
    testing_support::TempFolder mountPoints_;
    QProcess server_;
    int port_ = -1;
    QStringList mounts_;
    std::optional<QString> problem_;
};

} // namespace

// Two clients of one folder, as two workstations mount one share: sshfs
// carries no locks from one mount to another, and its caches keep old bytes.
// Openings at one instant and one paused past the stale time, through the
// two mounts, with sshfs's own cache and with the kernel's.
TEST_F(UnlockedShare, TwoSshfsMountsOfOneFolderAreRefused)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty()) << "scripts/setup.sh installs sshfs";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/fuse"))) << "sshfs needs FUSE";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) << "scripts/setup.sh installs openssh-server";
    db_.close();
    SshShare share;
    ASSERT_FALSE(share.problem()) << share.problem()->toStdString();
    const QString folder = QFileInfo(path_).absolutePath();
    int reported = 0;
    for (const QString& options : {QString(), QStringLiteral("kernel_cache")}) {
        SCOPED_TRACE(options.isEmpty() ? "sshfs's own cache" : "the kernel's cache");
        QString first, second;
        for (QString* at : {&first, &second}) {
            const auto failed = share.mount(folder, options, *at);
            ASSERT_FALSE(failed) << failed->toStdString();
        }
        const QString openFirst = QStringLiteral("open %1/DRAVIK.MDB shared").arg(first);
        const QString openSecond = QStringLiteral("open %1/DRAVIK.MDB shared").arg(second);
        {
            auto a = station(QStringLiteral("CAIXA-1"));
            auto b = station(QStringLiteral("CAIXA-2"));
            // One opening after the other: the second is refused.
            ASSERT_EQ(a->send(openFirst), "ok");
            EXPECT_EQ(b->send(openSecond), QStringLiteral("err %1").arg(err::CannotLock));
            ASSERT_EQ(a->send(QStringLiteral("close")), "ok");
            // Two at one instant: never both write.
            const QString insert = QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) SELECT max(Código) + 1, 'Montagem' FROM CatFicha");
            for (int round = 0; round < 6; ++round) {
                SCOPED_TRACE(round);
                a->post(openFirst);
                b->post(openSecond);
                const bool aIn = a->receive() == "ok";
                const bool bIn = b->receive() == "ok";
                if (aIn)
                    a->post(insert);
                if (bIn)
                    b->post(insert);
                const bool aWrote = aIn && a->receive() == "ok";
                const bool bWrote = bIn && b->receive() == "ok";
                EXPECT_FALSE(aWrote && bWrote);
                reported += int(aWrote) + int(bWrote);
                if (aIn) {
                    ASSERT_EQ(a->send(QStringLiteral("close")), "ok");
                }
                if (bIn) {
                    ASSERT_EQ(b->send(QStringLiteral("close")), "ok");
                }
            }
            // One paused past the stale time writes nothing more once the
            // other is in.
            ASSERT_EQ(a->send(openFirst), "ok");
            ASSERT_EQ(a->send(insert), "ok");
            ++reported;
            ASSERT_EQ(::kill(pid_t(a->processId()), SIGSTOP), 0);
            const QString bOpened = b->send(openSecond);
            ::kill(pid_t(a->processId()), SIGCONT);
            ASSERT_EQ(bOpened, "ok");
            ASSERT_EQ(b->send(insert), "ok");
            ++reported;
            EXPECT_EQ(a->send(insert), QStringLiteral("err %1").arg(err::CannotLock));
            ASSERT_EQ(b->send(QStringLiteral("close")), "ok");
            // One that only reads, stopped past the stale time while the
            // other enters and saves: once it goes on, its reads fail too,
            // and what the other saved stays.
            const QString count = QStringLiteral("scalar SELECT count(*) FROM CatFicha");
            ASSERT_EQ(a->send(QStringLiteral("close")), "ok");
            ASSERT_EQ(a->send(openFirst), "ok");
            ASSERT_TRUE(a->send(count).startsWith(QStringLiteral("ok ")));
            ASSERT_EQ(::kill(pid_t(a->processId()), SIGSTOP), 0);
            const QString bIn = b->send(openSecond);
            const QString bSaved = bIn == "ok" ? b->send(insert) : QString();
            ::kill(pid_t(a->processId()), SIGCONT);
            ASSERT_EQ(bIn, "ok");
            ASSERT_EQ(bSaved, "ok");
            ++reported;
            EXPECT_EQ(a->send(count), QStringLiteral("err %1").arg(err::CannotLock));
            ASSERT_EQ(b->send(insert), "ok");
            ++reported;
            EXPECT_EQ(a->send(count), QStringLiteral("err %1").arg(err::CannotLock));
            ASSERT_EQ(a->send(QStringLiteral("close")), "ok");
            ASSERT_EQ(b->send(QStringLiteral("close")), "ok");
        }
        share.unmountAll();
        // Every write reported is there, in a sound file.
        db_ = data::Database::open(path_);
        EXPECT_EQ(customers(), 5 + reported);
        EXPECT_TRUE(db_.checkIntegrity());
        db_.close();
    }
}

namespace {

// The pages of the file at `path` that this machine keeps in its cache, and
// how many the file has (its cache as the mount's client keeps it: opening it
// here drops nothing on a mount with the kernel's cache).
std::pair<long, long> cachedPages(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    struct stat st {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || st.st_size == 0) {
        if (fd >= 0)
            ::close(fd);
        return {-1, -1};
    }
    const long page = ::sysconf(_SC_PAGESIZE);
    const long pages = long((st.st_size + page - 1) / page);
    void* map = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_SHARED, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED)
        return {-1, pages};
    std::vector<unsigned char> in(size_t(pages), 0);
    long kept = -1;
    if (::mincore(map, size_t(st.st_size), in.data()) == 0) {
        kept = 0;
        for (unsigned char c : in)
            kept += c & 1;
    }
    ::munmap(map, size_t(st.st_size));
    return {kept, pages};
}

} // namespace

// A workstation on a share keeps in its client's cache what it read of the
// file while nobody else commits: before each write it reads again only the
// page that says whether the file changed, and lets the rest go only when it
// did. Here another workstation's commit lands on the share's own folder (as
// one on a share that carries locks would, between two saves of this one):
// the next save sees it and builds on it.
TEST_F(UnlockedShare, ASaveThroughAShareBuildsOnWhatAnotherCommittedAndKeepsItsCacheOtherwise)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty()) << "scripts/setup.sh installs sshfs";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/fuse"))) << "sshfs needs FUSE";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) << "scripts/setup.sh installs openssh-server";
    {
        data::Transaction t(db_);
        for (int i = 6; i <= 6000; ++i)
            addCustomer(i, QStringLiteral("Cliente %1 ").arg(i).leftJustified(40, QLatin1Char('x')), QStringLiteral("Santos"));
        t.commit();
    }
    db_.close();
    SshShare share;
    ASSERT_FALSE(share.problem()) << share.problem()->toStdString();
    QString at;
    const auto failed = share.mount(QFileInfo(path_).absolutePath(), QStringLiteral("kernel_cache"), at);
    ASSERT_FALSE(failed) << failed->toStdString();
    const QString file = QDir(at).filePath(QStringLiteral("DRAVIK.MDB"));
    const QString insert = QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) SELECT max(Código) + 1, 'Montagem' FROM CatFicha");
    const QString sum = QStringLiteral("scalar SELECT sum(length(Nome)) FROM CatFicha");
    auto a = station(QStringLiteral("CAIXA-1"));
    ASSERT_EQ(a->send(QStringLiteral("open %1 shared").arg(file)), "ok");
    ASSERT_EQ(a->send(insert), "ok");
    ASSERT_TRUE(a->send(sum).startsWith(QStringLiteral("ok ")));
    // The file's time of change as the share gives it (in whole seconds):
    // the mount's client drops all it keeps of a file whose time it sees
    // change, whoever wrote it.
    const auto changedAt = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(path_).constData(), &st) == 0 ? st.st_mtime : -1;
    };
    const auto [before, pages] = cachedPages(file);
    const time_t readAt = changedAt();
    ASSERT_GT(pages, 100);
    ASSERT_GE(before, 50) << "the mount's client keeps what it read";
    // Nobody else wrote: a save keeps the cache (as far as the client
    // itself does: within the second).
    ASSERT_EQ(a->send(insert), "ok");
    if (changedAt() == readAt)
        EXPECT_GE(cachedPages(file).first, before * 9 / 10);
    // A write refused, and one that changes nothing, leave nothing behind
    // that a later save could take for the share's own.
    ASSERT_NE(a->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (1, 'Repetido')")), "ok");
    ASSERT_EQ(a->send(insert), "ok");
    ASSERT_EQ(a->send(QStringLiteral("exec UPDATE CatFicha SET Nome = 'Nada' WHERE Código = -1")), "ok");
    // Another workstation commits straight to the folder the share serves,
    // in pages this one keeps, and the file's size and time of change stay
    // as they were: nothing tells the mount's client, as on a client that
    // trusts what it keeps for a while.
    {
        struct stat was {};
        ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &was), 0);
        const testing_support::EngineReach reach(path_);
        sqlite3* other = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &other, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(other);
        char* error = nullptr;
        const int rc = sqlite3_exec(other, "BEGIN; UPDATE CatFicha SET Nome = 'Trocado' WHERE Código = 6; "
                                           "UPDATE CatFicha SET Nome = 'Outra' WHERE Código = 6002; COMMIT",
                                    nullptr, nullptr, &error);
        const std::string why = error ? error : "";
        sqlite3_free(error);
        sqlite3_close(other);
        ASSERT_EQ(rc, SQLITE_OK) << why;
        const struct timespec times[2] = {was.st_atim, was.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path_).constData(), times, 0), 0);
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(path_).constData(), &now), 0);
        ASSERT_EQ(now.st_size, was.st_size);
    }
    ASSERT_EQ(a->send(insert), "ok");
    ASSERT_EQ(a->send(QStringLiteral("scalar SELECT Nome FROM CatFicha WHERE Código = 6004")), "ok Montagem");
    ASSERT_EQ(a->send(QStringLiteral("close")), "ok");
    share.unmountAll();
    db_ = data::Database::open(path_);
    EXPECT_EQ(customers(), 6004);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 6002")).toString(), QStringLiteral("Outra"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome FROM CatFicha WHERE Código = 6")).toString(), QStringLiteral("Trocado"));
    EXPECT_TRUE(db_.checkIntegrity());
}

// Workstation A saves through its mount, and its share stalls (the mount's
// ssh client stopped) right after A synced its journal, A itself running.
// B, on the folder the share serves, waits A's record out, saves and
// closes; then the stall ends. Nothing A had not handed to the server
// before the stall lands over B's saves: every one of them stays, in a
// sound file, and A's save, told as failed, is not there.
TEST_F(UnlockedShare, AShareThatStallsAfterAJournalsSyncLandsNothingOverAnotherWorkstationsSaves)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("sshfs")).isEmpty()) << "scripts/setup.sh installs sshfs";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/dev/fuse"))) << "sshfs needs FUSE";
    ASSERT_TRUE(QFileInfo::exists(QStringLiteral("/usr/sbin/sshd"))) << "scripts/setup.sh installs openssh-server";
    db_.close();
    SshShare share;
    ASSERT_FALSE(share.problem()) << share.problem()->toStdString();
    QString at;
    const auto failed = share.mount(QFileInfo(path_).absolutePath(), QString(), at);
    ASSERT_FALSE(failed) << failed->toStdString();
    const pid_t client = share.client();
    ASSERT_GT(client, 0) << "the mount's ssh client";
    testing_support::FaultyDisk disk;
    // A commit syncs its journal twice (its pages, then its header): the
    // stall comes after the second, as the file's own pages are next.
    std::atomic<bool> armed = false, stalled = false;
    std::atomic<int> journalSyncs = 0;
    disk.afterSync([&](bool journal) {
        if (journal && armed && ++journalSyncs == 2) {
            armed = false;
            ::kill(client, SIGSTOP);
            stalled = true;
        }
    });
    std::atomic<int> told = -1;   // 0: saved; else the error's number
    {
        data::Database a = data::Database::open(QDir(at).filePath(QStringLiteral("DRAVIK.MDB")));
        a.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (6, 'A antes')"));
        armed = true;
        std::thread saving([&] {
            try {
                a.execute(QStringLiteral("UPDATE CatFicha SET Nome = 'A no meio', Cidade = 'Ilhabela'"));
                told = 0;
            } catch (const data::Error& e) {
                told = e.number();
            } catch (...) {
                told = 1;
            }
        });
        for (int i = 0; i < 500 && !stalled; ++i)
            QThread::msleep(10);
        const bool didStall = stalled;
        QStringList saved;
        if (didStall) {
            auto b = station(QStringLiteral("CAIXA-2"));
            saved << b->send(open());
            for (int code = 7; code <= 11; ++code)
                saved << b->send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome, Cidade) VALUES (%1, 'B', 'Santos')").arg(code));
            saved << b->send(QStringLiteral("exec UPDATE CatFicha SET Cidade = 'Bertioga' WHERE Código <= 5"));
            saved << b->send(QStringLiteral("close"));
        }
        ::kill(client, SIGCONT);
        saving.join();
        ASSERT_TRUE(didStall) << "the journal's sync was never seen";
        EXPECT_EQ(saved, QStringList(8, QStringLiteral("ok")));
    }
    disk.heal();
    share.unmountAll();
    db_ = data::Database::open(path_);
    EXPECT_TRUE(db_.checkIntegrity());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Nome = 'B' AND Cidade = 'Santos'")).toInt(), 5);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código <= 5 AND Cidade = 'Bertioga'")).toInt(), 5);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Nome = 'A no meio'")).toInt(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 6")).toInt(), 1);
    // Stopped inside its commit and overrun meanwhile, A is told its save
    // did not stand.
    EXPECT_NE(told, 0);
}
