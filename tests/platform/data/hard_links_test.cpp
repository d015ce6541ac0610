// A hard link in the database's folder, at a name the engine or this layer
// writes in place (the lock file, the journals, the file itself), is a second
// name of someone else's file: it is never written through. The file is
// refused naming it, or, for the engine's own journals, the name is removed
// and the journal made anew; the other file keeps every byte.

#include "fixture.h"
#include "platform/data/file/backup.h"
#include "platform/data/file/file_ops.h"
#include "platform/data/connection.h"
#include "support/outside_folder.h"
#include "support/peer.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstring>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using testing_support::OutsideFolder;

namespace {

// Another user of the share, racing the program: from a thread of its own,
// each time the entry `name` of `folder` is made or removed (`events`), it
// puts in its place a hard link to `target`.
class LinkPlanter {
public:
    LinkPlanter(const QString& folder, const QString& name, const QString& target, uint32_t events)
        : name_(QFile::encodeName(name)),
          path_(QFile::encodeName(folder + QLatin1Char('/') + name)),
          target_(QFile::encodeName(target)),
          events_(events)
    {
        watch_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (watch_ < 0 || ::inotify_add_watch(watch_, QFile::encodeName(folder).constData(), events) < 0
            || ::pipe(stop_) != 0)
            return;
        thread_ = std::thread([this] { run(); });
    }
    ~LinkPlanter()
    {
        if (thread_.joinable()) {
            (void)!::write(stop_[1], "x", 1);
            thread_.join();
        }
        for (int fd : {watch_, stop_[0], stop_[1]})
            if (fd >= 0)
                ::close(fd);
    }
    LinkPlanter(const LinkPlanter&) = delete;
    LinkPlanter& operator=(const LinkPlanter&) = delete;

    bool isWatching() const { return thread_.joinable(); }
    int planted() const { return planted_; }

private:
    void run()
    {
        alignas(inotify_event) char buffer[4096];
        int skip = 0;
        for (;;) {
            pollfd fds[2] = {{watch_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            const ssize_t n = ::read(watch_, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + e->len);
                if (e->len == 0 || std::strcmp(e->name, name_.constData()) != 0)
                    continue;
                // The events of its own removal and link are not the program's.
                if (skip > 0) {
                    --skip;
                    continue;
                }
                if (::unlink(path_.constData()) == 0 && (events_ & IN_DELETE))
                    ++skip;
                if (::link(target_.constData(), path_.constData()) == 0) {
                    ++planted_;
                    if (events_ & IN_CREATE)
                        ++skip;
                }
            }
        }
    }

    QByteArray name_;
    QByteArray path_;
    QByteArray target_;
    uint32_t events_;
    int watch_ = -1;
    int stop_[2] = {-1, -1};
    std::atomic<int> planted_{0};
    std::thread thread_;
};

class DataHardLinks : public DataTest {
protected:
    void SetUp() override { closedWithCustomers(20); }
    qint64 rows()
    {
        data::Database db = data::Database::open(path_);
        return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    }
    // Gives the outside file `name` a second name `at`.
    void hardLink(const QString& name, const QString& at)
    {
        ASSERT_EQ(::link(QFile::encodeName(fora.file(name)).constData(), QFile::encodeName(at).constData()), 0);
    }
    void insert(data::Database& db, int code)
    {
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'novo')"), {code});
    }
    // Opening the file to write to it is refused, naming `named`.
    void expectRefusedNaming(const QString& named, int code)
    {
        try {
            data::Database db = data::Database::open(path_);
            insert(db, code);
            ADD_FAILURE() << "opened with a second name at " << named.toStdString();
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::CannotOpen);
            EXPECT_TRUE(e.description().contains(named)) << e.what();
            EXPECT_TRUE(e.description().contains(QStringLiteral("link fixo"))) << e.what();
        }
    }

    testing_support::TempFolder alheia;   // beside the database's folder, not in it
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
};

// Hard links at the journals' names before the file is opened (an empty
// file, one whose first byte is 0, a file of text): the names go, the
// changes are made with journals of the engine's own, and the files the
// links led to keep every byte.
TEST_F(DataHardLinks, AJournalThatIsASecondNameIsRemovedNeverWritten)
{
    fora.add(QStringLiteral("vazio"), "");
    fora.add(QStringLiteral("zero"), QByteArray(64, '\0'));
    fora.add(QStringLiteral("texto"), "conteúdo de outro usuário");
    const char* const suffixes[] = {"-journal", "-wal", "-shm"};
    const char* const files[] = {"vazio", "zero", "texto"};
    int next = 100;
    for (const char* suffix : suffixes) {
        for (const char* file : files) {
            SCOPED_TRACE(std::string(suffix) + ", " + file);
            const QString journal = path_ + QLatin1String(suffix);
            hardLink(QLatin1String(file), journal);
            {
                data::Database db = data::Database::open(path_);
                insert(db, next++);
            }
            EXPECT_TRUE(fora.untouched());
            QFile::remove(journal);
        }
    }
    EXPECT_EQ(rows(), 29);
}

// A hard link put at the journal's name while the file is open (after the
// opening looked): the engine never writes through it; the change is
// refused, and the file the link leads to keeps every byte.
TEST_F(DataHardLinks, AJournalLinkedWhileTheFileIsOpenIsNeverWritten)
{
    fora.add(QStringLiteral("vazio"), "");
    data::Database db = data::Database::open(path_);
    hardLink(QStringLiteral("vazio"), path_ + QStringLiteral("-journal"));
    EXPECT_THROW(insert(db, 100), data::Error);
    EXPECT_TRUE(fora.untouched());
}

// A second name planted at the lock file is removed as a link is and the
// lock file made anew: the opening goes on, the file it led to keeps every
// byte. One at the database itself is refused, naming it.
TEST_F(DataHardLinks, ASecondNameAtTheLockFileIsMadeAnewAndAtTheFileItselfRefused)
{
    fora.add(QStringLiteral("trava.bin"), "ABCDEFGH");
    const QString lock = path_ + QStringLiteral(".lock");
    QFile::remove(lock);
    hardLink(QStringLiteral("trava.bin"), lock);
    {
        data::Database db = data::Database::open(path_);
        insert(db, 100);
    }
    EXPECT_TRUE(fora.untouched());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, 1u);
    QFile::remove(lock);

    const QString elsewhere = alheia.file(QStringLiteral("OUTRO.MDB"));
    ASSERT_TRUE(QFile::copy(path_, elsewhere));
    ASSERT_TRUE(QFile::remove(path_));
    ASSERT_EQ(::link(QFile::encodeName(elsewhere).constData(), QFile::encodeName(path_).constData()), 0);
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    expectRefusedNaming(path_, 101);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// Another user's file, which this workstation's user may read but not
// write, put at the lock file's name with a second name elsewhere: the name
// goes and the lock file is made anew, whether or not this workstation can
// write the file it led to; that file keeps every byte.
TEST_F(DataHardLinks, ASecondNameAtTheLockFileThisUserCannotWriteIsMadeAnew)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user is needed";
    fora.add(QStringLiteral("trava.bin"), "ABCDEFGH");
    const QString lock = path_ + QStringLiteral(".lock");
    QFile::remove(lock);
    hardLink(QStringLiteral("trava.bin"), lock);
    ASSERT_TRUE(QFile(lock).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                           | QFileDevice::ReadOther));
    const QString folder = QFileInfo(path_).absolutePath();
    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(path_).constData(), 0666), 0);
    testing_support::Peer other(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(other.send(QStringLiteral("nobody")), "ok");
    EXPECT_EQ(other.send(QStringLiteral("open %1 shared").arg(path_)), "ok") << other.send(QStringLiteral("message")).toStdString();
    EXPECT_EQ(other.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome) VALUES (300, 'outro')")), "ok");
    EXPECT_EQ(other.send(QStringLiteral("close")), "ok");
    EXPECT_TRUE(fora.untouched());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &st), 0);
    EXPECT_EQ(st.st_nlink, 1u);
}

// A hard link to a file elsewhere put at the name of the backup's copy the
// moment the copy is made, by both roads of the copy (in one read, and in
// steps with a progress callback), and at the name of compaction's copy the
// moment the stale one is removed: the file elsewhere keeps every byte,
// whatever the race gave; the work is done with a file of its own or
// refused; the database keeps its rows and stays a file with one name.
TEST_F(DataHardLinks, ALinkPlantedAsACopyIsMadeIsNeverWritten)
{
    fora.add(QStringLiteral("vazio"), "");
    const QString destination = alheia.file(QStringLiteral("COPIA.MDB"));
    const QString partial = data::partialCopyPath(destination);
    const QString compacted = data::defaultCopyPath(path_);
    const struct {
        const char* what;
        QString folder;
        QString name;
        uint32_t events;
        std::function<void()> work;
    } cases[] = {
        {"backup in one read", alheia.path(), QFileInfo(partial).fileName(), IN_CREATE,
         [&] { data::backupDatabase(path_, destination); }},
        {"backup in steps", alheia.path(), QFileInfo(partial).fileName(), IN_CREATE,
         [&] { data::backupDatabase(path_, destination, [] {}); }},
        {"compaction", folder_.path(), QFileInfo(compacted).fileName(), IN_DELETE,
         [&] { data::compactDatabase(path_); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (int attempt = 0; attempt < 5; ++attempt) {
            // A file at the compaction copy's name, for it to remove.
            QFile(compacted).open(QIODevice::WriteOnly);
            {
                LinkPlanter planter(c.folder, c.name, fora.file(QStringLiteral("vazio")), c.events);
                ASSERT_TRUE(planter.isWatching());
                try {
                    c.work();
                } catch (const data::Error& e) {
                    EXPECT_FALSE(e.description().isEmpty());
                }
            }
            EXPECT_TRUE(fora.untouched());
            struct stat st;
            ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &st), 0);
            EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
            if (QFileInfo::exists(destination)) {
                ASSERT_EQ(::lstat(QFile::encodeName(destination).constData(), &st), 0);
                EXPECT_EQ(st.st_nlink, 1u);
            }
            QFile::remove(partial);
            QFile::remove(compacted);
        }
    }
    EXPECT_EQ(rows(), 20);
}

// Where a file step of the copies' work lands, the name of the copy is
// swapped in one rename for a hard link to a file elsewhere.
struct SwapAtStep {
    static inline const char* step = nullptr;
    static inline QString folder, name, target;
    static inline int swapped = 0;
    static void hook(const char* at)
    {
        if (!step || std::strcmp(at, step) != 0)
            return;
        const QByteArray beside = QFile::encodeName(QDir(folder).filePath(QStringLiteral(".troca")));
        const QByteArray over = QFile::encodeName(QDir(folder).filePath(name));
        ::unlink(beside.constData());
        if (::link(QFile::encodeName(target).constData(), beside.constData()) == 0
            && ::rename(beside.constData(), over.constData()) == 0)
            ++swapped;
    }
};

// The copy of a compaction, a backup's and a restore's, swapped for a hard
// link to a file elsewhere after it was written and checked, before it takes
// its place (also in the last moment, once the file is closed to let it in):
// the work is refused, the file elsewhere keeps every byte and takes no
// place of the program's, the database keeps its rows and stays a file with
// one name.
TEST_F(DataHardLinks, ACopySwappedForALinkAfterItsCheckNeverTakesItsPlace)
{
    fora.add(QStringLiteral("vazio"), "");
    const QString destination = alheia.file(QStringLiteral("COPIA.MDB"));
    const QString staged = alheia.file(QStringLiteral("RESTAURA.MDB"));
    data::backupDatabase(path_, staged);
    const struct {
        const char* what;
        const char* step;
        QString folder;
        QString name;
        std::function<void()> work;
        QString placed;   // where the copy would have been put
    } cases[] = {
        {"compaction", "checked", folder_.path(), QFileInfo(data::defaultCopyPath(path_)).fileName(),
         [&] { data::compactDatabase(path_); }, path_},
        {"backup", "copied", alheia.path(), QFileInfo(data::partialCopyPath(destination)).fileName(),
         [&] { data::backupDatabase(path_, destination); }, destination},
        {"restore", "checked", alheia.path(), QFileInfo(staged).fileName(),
         [&] {
             data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
             data::replaceDatabase(path_, staged);
         },
         path_},
        {"compaction, as it takes the place", "placing", folder_.path(),
         QFileInfo(data::defaultCopyPath(path_)).fileName(), [&] { data::compactDatabase(path_); }, path_},
        {"restore, as it takes the place", "placing", alheia.path(), QFileInfo(staged).fileName(),
         [&] {
             data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
             data::replaceDatabase(path_, staged);
         },
         path_},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SwapAtStep::step = c.step;
        SwapAtStep::folder = c.folder;
        SwapAtStep::name = c.name;
        SwapAtStep::target = fora.file(QStringLiteral("vazio"));
        SwapAtStep::swapped = 0;
        data::detail::fileStepHook = &SwapAtStep::hook;
        try {
            c.work();
            ADD_FAILURE() << "the work ended as if its copy had taken its place";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), data::err::DiskError) << e.what();
        }
        data::detail::fileStepHook = nullptr;
        EXPECT_EQ(SwapAtStep::swapped, 1);
        EXPECT_TRUE(fora.untouched());
        struct stat outside, st;
        ASSERT_EQ(::stat(QFile::encodeName(SwapAtStep::target).constData(), &outside), 0);
        if (::lstat(QFile::encodeName(c.placed).constData(), &st) == 0)
            EXPECT_FALSE(st.st_dev == outside.st_dev && st.st_ino == outside.st_ino);
        ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 1);
        EXPECT_EQ(rows(), 20);
        QFile::remove(QDir(c.folder).filePath(c.name));
        if (std::strncmp(c.what, "restore", 7) == 0)
            data::backupDatabase(path_, staged);
    }
}

} // namespace
