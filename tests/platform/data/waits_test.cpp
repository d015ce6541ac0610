// Waiting for other workstations: one patience for reading, writing and
// opening; writers served in the order they came; a file cut short under
// an open connection.

#include "fixture.h"
#include "support/lock_patience.h"
#include "support/peer.h"

#include "platform/data/atomic.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QSet>
#include <QThread>
#include <csignal>
#include <unistd.h>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

// These tests show waits that end: this process waits with the program's
// patience (taken before the fixture's connection is made).
struct ProgramPatience {
    testing_support::LockPatience patience;
};

class Waits : private ProgramPatience, public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 5; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }
    QString open(Peer& p, const char* mode = "shared")
    {
        return p.send(QStringLiteral("open %1 %2").arg(path_, QLatin1String(mode)));
    }
};

TEST_F(Waits, AReadWaitsForAWriterAsLongAsAWriteWould)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(peer), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec BEGIN EXCLUSIVE")), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 3 WHERE Código = 1")), "ok");
    // It keeps everybody out for longer than a short busy timeout would wait.
    peer.post(QStringLiteral("sleep 2600"));
    peer.post(QStringLiteral("exec COMMIT"));
    EXPECT_EQ(db_.busyTimeout(), int(data::kLockPatience.count()));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(3.0));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(1));
    EXPECT_EQ(peer.receive(), "ok");
    EXPECT_EQ(peer.receive(), "ok");
}

TEST_F(Waits, OpeningWaitsForAWorkstationThatHasTheFileAlone)
{
    db_.close();
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(peer, "exclusive"), "ok");
    peer.post(QStringLiteral("sleep 4000"));
    peer.post(QStringLiteral("close"));
    data::Database db = data::Database::open(path_);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(5));
    EXPECT_EQ(peer.receive(), "ok");
    EXPECT_EQ(peer.receive(), "ok");

    // Past the patience, opening is refused.
    ASSERT_EQ(peer.send(QStringLiteral("patience 200")), "ok");
    EXPECT_EQ(open(peer, "shared"), "ok");
    db.close();
    EXPECT_EQ(peer.send(QStringLiteral("close")), "ok");
    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    EXPECT_EQ(open(peer, "shared"), QStringLiteral("err %1").arg(err::HeldExclusively));
}

// Three workstations write one row each; the first holds the file while the
// second and then, well after it, the third ask to write. The second, which
// came first, writes first, although the third asks again more often by then.
TEST_F(Waits, WritersAreServedInTheOrderTheyCame)
{
    db_.execute(QStringLiteral("CREATE TABLE Ordem (Quem TEXT)"));
    std::vector<std::unique_ptr<Peer>> peers;
    for (int i = 0; i < 3; ++i) {
        peers.push_back(std::make_unique<Peer>(QStringLiteral(QUELVO_DATA_PEER)));
        ASSERT_EQ(open(*peers.back()), "ok");
    }
    Peer& holder = *peers[0];
    ASSERT_EQ(holder.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(holder.send(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('A')")), "ok");
    peers[1]->post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('B')"));
    QThread::msleep(1300);
    peers[2]->post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('C')"));
    QThread::msleep(150);
    ASSERT_EQ(holder.send(QStringLiteral("commit")), "ok");
    EXPECT_EQ(peers[1]->receive(), "ok");
    EXPECT_EQ(peers[2]->receive(), "ok");
    QStringList order;
    auto rs = db_.query(QStringLiteral("SELECT Quem FROM Ordem ORDER BY rowid"));
    for (; !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("A,B,C"));
}

// The processes this one has started and that are still there.
QSet<qint64> children()
{
    QSet<qint64> found;
    for (const QString& entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        // "pid (name) state ppid ...": the name may hold blanks, so count from its end.
        const QList<QByteArray> after = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (after.size() > 1 && after[1].toLongLong() == ::getpid())
            found.insert(pid);
    }
    return found;
}

// A writer that has just finished and asks again at once finds the turn
// free for an instant, before a writer already waiting has been given the
// processor to take it (here it is held stopped for a while, as a busy
// machine may hold it): it still goes behind that writer.
TEST_F(Waits, AWriterThatAsksAgainAtOnceGoesBehindThoseWaiting)
{
    db_.execute(QStringLiteral("CREATE TABLE Ordem (Quem TEXT)"));
    Peer holder(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(holder), "ok");
    const QSet<qint64> before = children();
    Peer waiter(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(waiter), "ok");
    const QSet<qint64> started = children() - before;
    ASSERT_EQ(started.size(), 1);
    const pid_t waiterPid = pid_t(*started.begin());

    ASSERT_EQ(holder.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(holder.send(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('A')")), "ok");
    waiter.post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('B')"));
    QThread::msleep(300);
    ASSERT_EQ(::kill(waiterPid, SIGSTOP), 0);
    ASSERT_EQ(holder.send(QStringLiteral("commit")), "ok");
    holder.post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('A2')"));
    QThread::msleep(300);
    ASSERT_EQ(::kill(waiterPid, SIGCONT), 0);
    EXPECT_EQ(waiter.receive(), "ok");
    EXPECT_EQ(holder.receive(), "ok");
    QStringList order;
    auto rs = db_.query(QStringLiteral("SELECT Quem FROM Ordem ORDER BY rowid"));
    for (; !rs.eof(); rs.moveNext())
        order << rs.value(0).toString();
    EXPECT_EQ(order.join(QLatin1Char(',')), QStringLiteral("A,B,A2"));
}

TEST_F(Waits, AFileCutShortUnderAnOpenConnectionIsAnErrorNotACrash)
{
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();

    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    ASSERT_EQ(rs[QStringLiteral("Código")], Value(1));
    // A restore on the server: the file is cut short, then written again.
    ASSERT_TRUE(file.resize(0));
    try {
        rs.moveNext();
    } catch (const data::Error& e) {
        // Whatever SQLite makes of the short file: an error, not a crash.
    }
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(saved);
    file.close();
    // Opened again, the restored file is read as it is.
    rs.close();
    db_.close();
    db_ = data::Database::open(path_);
    rs = db_.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.moveLast();
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(5));
}
