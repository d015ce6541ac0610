// Waiting for other workstations: one patience for reading, writing and
// opening; writers served in the order they came; a file cut short under
// an open connection. A test lets the other workstation go only once it has
// seen the wait it shows begin (a thread of this process asleep between two
// asks for a lock, a request in the kernel's queue for the lock file, a
// ticket drawn), so that the wait is there however fast or slow the machine.

#include "fixture.h"
#include "support/lock_patience.h"
#include "support/peer.h"

#include "platform/data/atomic.h"

#include <QElapsedTimer>
#include <QFile>
#include <QDir>
#include <QSet>
#include <QThread>
#include <atomic>
#include <csignal>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

namespace {

// Looks until `happened` holds; false when it has not after two minutes
// (the event then never comes: no machine is that slow).
bool seen(const std::function<bool()>& happened)
{
    QElapsedTimer clock;
    clock.start();
    while (!happened()) {
        if (clock.elapsed() > 120000)
            return false;
        QThread::usleep(200);
    }
    return true;
}

// True while the thread `tid` of this process sleeps between two asks for
// a lock (the connection's busy handler is the only sleep of a read).
bool pausesBetweenAsks(pid_t tid)
{
    QFile file(QStringLiteral("/proc/self/task/%1/syscall").arg(tid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool number = false;
    const long call = file.readAll().split(' ').value(0).trimmed().toLong(&number);
    return number && (call == SYS_nanosleep || call == SYS_clock_nanosleep);
}

// The lock requests waiting in the kernel's queue on the lock file beside
// the database at `path` (opening behind exclusive use, writers in line).
int lockWaiters(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path + QStringLiteral(".lock")).constData(), &st) != 0)
        return 0;
    const QByteArray file = QString::asprintf("%02x:%02x:%llu", major(st.st_dev), minor(st.st_dev),
                                                 static_cast<unsigned long long>(st.st_ino)).toLatin1();
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly))
        return 0;
    int waiting = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.value(1) == "->" && fields.contains(file))
            ++waiting;
    }
    return waiting;
}

// The writers' tickets drawn so far on the database at `path` (the counter
// at the start of its lock file).
quint64 ticketsDrawn(const QString& path)
{
    QFile file(path + QStringLiteral(".lock"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray b = file.read(8);
    quint64 n = 0;
    for (char c : b)
        n = (n << 8) | static_cast<unsigned char>(c);
    return b.size() == 8 ? n : 0;
}

} // namespace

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

// The read waits behind the writer past the point where a workstation with
// a short busy timeout has given up, and then sees what the writer wrote.
TEST_F(Waits, AReadWaitsForAWriterAsLongAsAWriteWould)
{
    Peer hasty(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(hasty), "ok");
    ASSERT_EQ(hasty.send(QStringLiteral("timeout 200")), "ok");
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(peer), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec BEGIN EXCLUSIVE")), "ok");
    ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 3 WHERE Código = 1")), "ok");
    EXPECT_EQ(db_.busyTimeout(), int(data::kLockPatience.count()));

    std::atomic<pid_t> reader{0};
    auto read = std::async(std::launch::async, [&] {
        reader = ::gettid();
        return db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1"));
    });
    ASSERT_TRUE(seen([&] { return reader != 0 && pausesBetweenAsks(reader); }));
    const QString refused = hasty.send(QStringLiteral("scalar SELECT Saldo FROM CatFicha WHERE Código = 1"));
    EXPECT_TRUE(refused.startsWith(QStringLiteral("err ")) && data::isLockError(refused.mid(4).toInt())) << qPrintable(refused);
    EXPECT_EQ(read.wait_for(std::chrono::seconds(0)), std::future_status::timeout);

    ASSERT_EQ(peer.send(QStringLiteral("exec COMMIT")), "ok");
    EXPECT_EQ(read.get(), Value(3.0));
    auto rs = db_.openTable(QStringLiteral("CatFicha"));
    EXPECT_EQ(rs[QStringLiteral("Código")], Value(1));
}

TEST_F(Waits, OpeningWaitsForAWorkstationThatHasTheFileAlone)
{
    db_.close();
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(peer, "exclusive"), "ok");
    auto opening = std::async(std::launch::async, [&] { return data::Database::open(path_); });
    ASSERT_TRUE(seen([&] { return lockWaiters(path_) == 1; }));
    EXPECT_EQ(peer.send(QStringLiteral("close")), "ok");
    data::Database db = opening.get();
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(5));

    // Past the patience, opening is refused.
    ASSERT_EQ(peer.send(QStringLiteral("patience 200")), "ok");
    EXPECT_EQ(open(peer, "shared"), "ok");
    db.close();
    EXPECT_EQ(peer.send(QStringLiteral("close")), "ok");
    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    EXPECT_EQ(open(peer, "shared"), QStringLiteral("err %1").arg(err::HeldExclusively));
}

// Three workstations write one row each; the first holds the file while the
// second and then, once the second waits in line, the third ask to write.
// The second, which came first, writes first.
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
    const quint64 drawn = ticketsDrawn(path_);
    peers[1]->post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('B')"));
    ASSERT_TRUE(seen([&] { return ticketsDrawn(path_) == drawn + 1 && lockWaiters(path_) == 1; }));
    peers[2]->post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('C')"));
    ASSERT_TRUE(seen([&] { return ticketsDrawn(path_) == drawn + 2 && lockWaiters(path_) == 2; }));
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
// processor to take it (here it is held stopped until the first has asked
// again, as a busy machine may hold it): it still goes behind that writer.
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
    ASSERT_TRUE(seen([&] { return lockWaiters(path_) == 1; }));
    ASSERT_EQ(::kill(waiterPid, SIGSTOP), 0);
    const quint64 drawn = ticketsDrawn(path_);
    const bool committed = holder.send(QStringLiteral("commit")) == "ok";
    holder.post(QStringLiteral("exec INSERT INTO Ordem (Quem) VALUES ('A2')"));
    const bool lined = seen([&] { return ticketsDrawn(path_) == drawn + 1 && lockWaiters(path_) == 1; });
    ASSERT_EQ(::kill(waiterPid, SIGCONT), 0);
    ASSERT_TRUE(committed);
    ASSERT_TRUE(lined);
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
