// The lock file beside the database, taken away or put in another's place
// while workstations have the file open: another user of the share may
// remove it, replace it or put a link at its name.

#include "fixture.h"
#include "platform/data/file/file_ops.h"
#include "support/peer.h"

#include <QFile>
#include <QThread>
#include <cstdio>
#include <functional>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

namespace {

// The file at `path` is a plain one, not the one of `before`, and some
// opening holds its presence lock: a workstation has entered it.
bool enteredAnew(const QString& path, ino_t before)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_ino == before)
        return false;
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    const bool held = ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    ::close(fd);
    return held;
}

} // namespace

class LockFileAtItsName : public DataTest {
protected:
    void SetUp() override
    {
        createFiveCustomers();
        db_.close();
    }
    QString lockPath() const { return path_ + QStringLiteral(".lock"); }
};

TEST_F(LockFileAtItsName, TakenAwayWhileOneWritesNeverLetsExclusiveUseBesideIt)
{
    enum class How { Removed, Replaced, Linked };
    for (const How how : {How::Removed, How::Replaced, How::Linked}) {
        SCOPED_TRACE(how == How::Removed ? "removed" : how == How::Replaced ? "replaced" : "a link put there");
        const QString stop = folder_.file(QStringLiteral("parar"));
        QFile::remove(stop);
        Peer writer{QStringLiteral(QUELVO_DATA_PEER)};
        ASSERT_EQ(writer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        const int before = writer.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")).mid(3).toInt();
        // A row every 20 ms, each its own commit.
        writer.post(QStringLiteral("repeat %1 20 exec INSERT INTO CatFicha (Código, Nome) "
                                   "SELECT max(Código) + 1, 'Gravada' FROM CatFicha").arg(stop));
        QThread::msleep(200);

        struct stat held;
        ASSERT_EQ(::stat(QFile::encodeName(lockPath()).constData(), &held), 0);
        ASSERT_TRUE(QFile::remove(lockPath()));
        // The writer may make the lock file anew at once: what replaces it
        // is made at another name and renamed over whatever is there.
        const QByteArray at = QFile::encodeName(lockPath());
        if (how == How::Replaced) {
            QFile other(folder_.file(QStringLiteral("outro.lock")));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.write(QByteArray(16384, 'Z'));
            other.close();
            ASSERT_EQ(::rename(QFile::encodeName(other.fileName()).constData(), at.constData()), 0);
        } else if (how == How::Linked) {
            QFile other(folder_.file(QStringLiteral("outro")));
            ASSERT_TRUE(other.open(QIODevice::WriteOnly));
            other.close();
            const QByteArray link = QFile::encodeName(folder_.file(QStringLiteral("outro.link")));
            ASSERT_EQ(::symlink(QFile::encodeName(other.fileName()).constData(), link.constData()), 0);
            ASSERT_EQ(::rename(link.constData(), at.constData()), 0);
        }
        // The writer enters the lock file at the name again before it
        // writes on.
        for (int i = 0; i < 500 && !enteredAnew(lockPath(), held.st_ino); ++i)
            QThread::msleep(20);
        EXPECT_TRUE(enteredAnew(lockPath(), held.st_ino));

        // Exclusive use is refused beside it.
        {
            Peer compactor{QStringLiteral(QUELVO_DATA_PEER)};
            EXPECT_EQ(compactor.send(QStringLiteral("compact %1").arg(path_)), QStringLiteral("err %1").arg(err::FileInUse));
        }
        QThread::msleep(100);
        QFile(stop).open(QIODevice::WriteOnly);
        const QString ran = writer.receive();
        ASSERT_TRUE(ran.startsWith(QStringLiteral("ok "))) << ran.toStdString();
        const int reported = ran.section(QLatin1Char(' '), 1, 1).toInt();
        EXPECT_GT(reported, 0);
        ASSERT_EQ(writer.send(QStringLiteral("close")), "ok");

        // Every commit reported is there, in a sound file.
        data::Database db = data::Database::open(path_);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(before + reported));
        EXPECT_TRUE(db.checkIntegrity());
    }
}

TEST_F(LockFileAtItsName, AnythingButAPlainFileThereIsRefusedAndNamed)
{
    struct Case {
        const char* name;
        std::function<bool(const QByteArray&)> make;
        const char* said;
    };
    const std::vector<Case> cases{
        {"a folder", [](const QByteArray& p) { return ::mkdir(p.constData(), 0755) == 0; }, "há uma pasta"},
        {"a FIFO", [](const QByteArray& p) { return ::mkfifo(p.constData(), 0644) == 0; }, "há um FIFO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray at = QFile::encodeName(lockPath());
        ::unlink(at.constData());
        ASSERT_TRUE(c.make(at));
        try {
            data::Database::open(path_);
            ADD_FAILURE() << "the file should not have opened";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), err::CannotOpen) << e.what();
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.said))) << e.what();
            EXPECT_TRUE(e.message().contains(QStringLiteral("DRAVIK.MDB.lock"))) << e.what();
        }
        ::rmdir(at.constData());
        ::unlink(at.constData());
    }
    // Once it is gone, the file opens.
    EXPECT_NO_THROW(data::Database::open(path_));
}
