// The system's list of a process's open descriptors (/proc) may be hidden or
// not mounted at all: the copies of the database file are made all the
// same, as they are with it.

#include "fixture.h"
#include "platform/data/file/backup.h"
#include "platform/data/file/file_check.h"
#include "platform/data/file/file_ops.h"
#include "support/temp_folder.h"

#include <QFile>
#include <functional>
#include <optional>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The exit of a process that runs `work` with nothing mounted at /proc (an
// empty folder over it, in a mount table of the process's own): 0 when
// `work` returned, 1 when it threw, its message then in `message`. Nothing
// when the system lets no process have a mount table of its own.
std::optional<int> withoutProc(const std::function<void()>& work, QByteArray& message)
{
    int out[2];
    if (::pipe(out) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(out[0]);
        // Private first: the mount below never reaches the system's table.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("none", "/proc", "tmpfs", 0, nullptr) != 0 || ::access("/proc/self", F_OK) == 0)
            ::_exit(77);
        int code = 0;
        QByteArray text;
        try {
            work();
        } catch (const data::Error& e) {
            code = 1;
            text = e.message().toUtf8();
        } catch (...) {
            code = 2;
        }
        (void)!::write(out[1], text.constData(), size_t(text.size()));
        ::_exit(code);
    }
    ::close(out[1]);
    char buffer[512];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, n);
    ::close(out[0]);
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    return WEXITSTATUS(status);
}

class DataWithoutProc : public DataTest {
protected:
    void SetUp() override { closedWithCustomers(20); }
    testing_support::TempFolder destino;
};

// A backup, with and without a progress callback, a compaction and a
// repair without /proc: each made whole, as with it.
TEST_F(DataWithoutProc, CopiesOfTheFileAreMadeWithoutTheSystemsListOfDescriptors)
{
    const QString copy = destino.file(QStringLiteral("COPIA.MDB"));
    struct Case {
        const char* name;
        std::function<void()> work;
        QString made;
    };
    const Case cases[] = {
        {"a backup", [&] { data::backupDatabase(path_, copy); }, copy},
        {"a backup told its progress", [&] { data::backupDatabase(path_, copy, [] {}); }, copy},
        {"a compaction", [&] { data::compactDatabase(path_); }, path_},
        {"a repair", [&] { data::repairDatabase(path_); }, path_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(copy);
        QByteArray message;
        const std::optional<int> exit = withoutProc(c.work, message);
        if (!exit)
            GTEST_SKIP() << "the system lets no process have a mount table of its own";
        EXPECT_EQ(*exit, 0) << message.toStdString();
        EXPECT_FALSE(QFile::exists(data::partialCopyPath(copy)));
        data::Database db = data::Database::open(c.made);
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt(), 20);
        EXPECT_TRUE(db.checkIntegrity());
    }
}

} // namespace
