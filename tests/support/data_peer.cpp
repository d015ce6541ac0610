// A second workstation for tests: reads one command per line on standard
// input, answers "ok" (with a value for "scalar") or "err <number>".
//
//   open <path> shared|exclusive     close
//   exec <sql>    scalar <sql>       begin    commit    rollback
//   timeout <ms>  compact <path> [crash-after-copy|crash-before-rename]
//   patience <ms> the process's lock patience (for the connections it makes)
//   sleep <ms>    answers after that long (commands sent meanwhile wait)
//   repeat <stop-file> <pause-ms> exec|scalar <sql>
//       runs the statement again and again, with the pause between, until
//       the stop file exists; answers "ok <done> <refused> <longest ms>"
//       (refused: lock errors, the lock file's refusals (3050) and exclusive
//       use in the way; any other error ends the run).
//   nobody        goes on as the unprivileged user "nobody" when started as
//                 root (a user who cannot write what root made)
//   bump <table> <field> <times> [tx]
//       Edit, field + 1, Update on the table's first record, <times> times,
//       each inside its own transaction with "tx"; answers
//       "ok <stored> <conflicts> <locks>" (any other error ends the run).
//   crash-vfs     from the next open on, files go through a thin layer over
//                 SQLite's own file system that can end the process
//   die-at-commit the process ends where the next commit deletes its
//                 journal, after the file has been written (needs crash-vfs
//                 before open): what a workstation killed in the middle of
//                 a commit leaves, a journal that undoes it
//   lone-locks    from now on the process's locks reach no other process (a
//                 workstation on a share that does not carry locks)
//   lone-file-locks  the same for the engine's own locks on the database
//                 and its journal (the engine's lock calls go to a file of
//                 the process's own)
//   stop-in-commit the process stops itself (SIGSTOP) before the first
//                 write to the database file of the next commit, its journal
//                 written and synced: a workstation paused between two
//                 writes of a commit
//   stale <ms>    how long a record of an opening not refreshed still counts
//   machine <name> the machine's name this process records
//   message       answers "ok <text>" of the last error answered
//   die           ends the process at once, as a workstation switched off
//   quit

#include "platform/data/atomic.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/engine_files.h"
#include "platform/data/error.h"
#include "platform/data/file_lock.h"
#include "platform/data/recordset.h"
#include "platform/data/file/file_ops.h"
#include "support/lone_locks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTextStream>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

void crashAfterCopy(const char* step)
{
    if (std::string(step) == "copied")
        ::_exit(3);
}

void crashBeforeRename(const char* step)
{
    if (std::string(step) == "checked")
        ::_exit(3);
}

// SQLite's default file system but for the deleting of files.
sqlite3_vfs* realFiles = nullptr;
sqlite3_vfs crashFiles{};
bool dieAtCommit = false;

int deleteOrDie(sqlite3_vfs*, const char* name, int syncFolder)
{
    const size_t n = std::strlen(name);
    if (dieAtCommit && n > 8 && std::strcmp(name + n - 8, "-journal") == 0)
        ::_exit(3);
    return realFiles->xDelete(realFiles, name, syncFolder);
}

void installCrashFiles()
{
    if (realFiles)
        return;
    realFiles = sqlite3_vfs_find(nullptr);
    // The copy keeps the real one's own data, which its other calls use.
    crashFiles = *realFiles;
    crashFiles.zName = "quelvo-peer-crash";
    crashFiles.pNext = nullptr;
    crashFiles.xDelete = deleteOrDie;
    sqlite3_vfs_register(&crashFiles, 1);
}

// The engine's lock calls on the process's own file, other calls as they were.
using FcntlCall = int (*)(int, int, ...);
FcntlCall engineFcntl = nullptr;

int loneEngineFcntl(int fd, int command, ...)
{
    static const int own = ::memfd_create("lone-file-locks", MFD_CLOEXEC);
    va_list args;
    va_start(args, command);
    const int rc = data::detail::forwardFcntl(
        fd, command, args, [](int, int command, struct flock* range) { return ::fcntl(own, command, range); },
        engineFcntl);
    va_end(args);
    return rc;
}

// The engine's writes, watched for the database file's first one.
using PwriteCall = ssize_t (*)(int, const void*, size_t, off_t);
PwriteCall enginePwrite = nullptr;
PwriteCall enginePwrite64 = nullptr;
int dbWritesBeforeStop = -1;

bool isDatabaseFile(int fd)
{
    char path[64];
    char target[4096] = {};
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    const ssize_t n = ::readlink(path, target, sizeof target - 1);
    return n > 4 && std::strcmp(target + n - 4, ".MDB") == 0;
}

void stopBeforeWrite(int fd)
{
    if (dbWritesBeforeStop >= 0 && isDatabaseFile(fd) && dbWritesBeforeStop-- == 0)
        ::raise(SIGSTOP);
}

ssize_t stoppingPwrite(int fd, const void* from, size_t n, off_t at)
{
    stopBeforeWrite(fd);
    return enginePwrite(fd, from, n, at);
}

ssize_t stoppingPwrite64(int fd, const void* from, size_t n, off_t at)
{
    stopBeforeWrite(fd);
    return enginePwrite64(fd, from, n, at);
}

// Puts `with` in the place of the unix file system's system call `name`,
// answering the one it replaces.
template <class Call>
Call replaceCall(const char* name, Call with)
{
    sqlite3_vfs* const vfs = sqlite3_vfs_find("unix");
    const auto before = reinterpret_cast<Call>(vfs->xGetSystemCall(vfs, name));
    vfs->xSetSystemCall(vfs, name, reinterpret_cast<sqlite3_syscall_ptr>(with));
    return before;
}

QString bump(data::Database& db, const QString& args)
{
    const QStringList a = args.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString table = a.value(0), field = a.value(1);
    const int times = a.value(2).toInt();
    const bool inTransaction = a.value(3) == QLatin1String("tx");
    int stored = 0, conflicts = 0, locks = 0;
    data::Recordset rs;
    for (int i = 0; i < times; ++i) {
        try {
            if (!rs.isOpen())
                rs = db.openTable(table);
            if (inTransaction)
                db.beginTrans();
            rs.moveFirst();
            rs.edit();
            rs.setValue(field, rs[field].toInt() + 1);
            rs.update();
            if (inTransaction)
                db.commitTrans();
            ++stored;
        } catch (const data::Error& e) {
            while (db.transactionDepth() > 0)
                db.rollback();
            if (e.number() == data::err::WriteConflict)
                ++conflicts;
            else if (data::isLockError(e.number()))
                ++locks;
            else
                throw;
        }
    }
    return QStringLiteral("ok %1 %2 %3").arg(stored).arg(conflicts).arg(locks);
}

QString repeat(data::Database& db, const QString& args)
{
    const QString stopFile = args.section(QLatin1Char(' '), 0, 0);
    const int pause = args.section(QLatin1Char(' '), 1, 1).toInt();
    const bool exec = args.section(QLatin1Char(' '), 2, 2) == QLatin1String("exec");
    const QString sql = args.section(QLatin1Char(' '), 3);
    int done = 0, refused = 0;
    qint64 longest = 0;
    QElapsedTimer clock;
    while (!QFile::exists(stopFile)) {
        clock.start();
        try {
            if (exec)
                db.execute(sql);
            else
                db.scalar(sql);
            ++done;
        } catch (const data::Error& e) {
            if (!data::isLockError(e.number()) && e.number() != data::err::CannotLock
                && e.number() != data::err::HeldExclusively)
                throw;
            ++refused;
        }
        longest = std::max(longest, clock.elapsed());
        QThread::msleep(static_cast<unsigned long>(pause));
    }
    return QStringLiteral("ok %1 %2 %3").arg(done).arg(refused).arg(longest);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTextStream in(stdin);
    QTextStream out(stdout);
    data::Database db;
    QString lastMessage;
    while (true) {
        const QString line = in.readLine();
        if (line.isNull())
            break;
        const QString command = line.section(QLatin1Char(' '), 0, 0);
        const QString rest = line.section(QLatin1Char(' '), 1);
        try {
            QString answer = QStringLiteral("ok");
            if (command == QLatin1String("open")) {
                const QString mode = rest.section(QLatin1Char(' '), -1);
                const QString path = rest.section(QLatin1Char(' '), 0, -2);
                db = data::Database::open(path, mode == QLatin1String("exclusive") ? data::OpenMode::Exclusive
                                                                                    : data::OpenMode::Shared);
            } else if (command == QLatin1String("close")) {
                db.close();
            } else if (command == QLatin1String("exec")) {
                db.execute(rest);
            } else if (command == QLatin1String("scalar")) {
                answer += QLatin1Char(' ') + db.scalar(rest).toString();
            } else if (command == QLatin1String("begin")) {
                db.beginTrans();
            } else if (command == QLatin1String("commit")) {
                db.commitTrans();
            } else if (command == QLatin1String("rollback")) {
                db.rollback();
            } else if (command == QLatin1String("timeout")) {
                db.setBusyTimeout(rest.toInt());
            } else if (command == QLatin1String("patience")) {
                data::setLockPatience(std::chrono::milliseconds(rest.toInt()));
            } else if (command == QLatin1String("repeat")) {
                answer = repeat(db, rest);
            } else if (command == QLatin1String("sleep")) {
                QThread::msleep(rest.toULong());
            } else if (command == QLatin1String("compact")) {
                const QString how = rest.section(QLatin1Char(' '), 1);
                if (how == QLatin1String("crash-after-copy"))
                    data::detail::fileStepHook = crashAfterCopy;
                else if (how == QLatin1String("crash-before-rename"))
                    data::detail::fileStepHook = crashBeforeRename;
                data::compactDatabase(rest.section(QLatin1Char(' '), 0, 0));
            } else if (command == QLatin1String("nobody")) {
                if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0))
                    answer = QStringLiteral("err 0");
            } else if (command == QLatin1String("bump")) {
                answer = bump(db, rest);
            } else if (command == QLatin1String("crash-vfs")) {
                installCrashFiles();
            } else if (command == QLatin1String("die-at-commit")) {
                if (realFiles)
                    dieAtCommit = true;
                else
                    answer = QStringLiteral("err 0");
            } else if (command == QLatin1String("lone-file-locks")) {
                data::detail::guardEngineFiles();
                if (!engineFcntl)
                    engineFcntl = replaceCall<FcntlCall>("fcntl", loneEngineFcntl);
            } else if (command == QLatin1String("stop-in-commit")) {
                data::detail::guardEngineFiles();
                if (!enginePwrite) {
                    enginePwrite = replaceCall<PwriteCall>("pwrite", stoppingPwrite);
                    enginePwrite64 = replaceCall<PwriteCall>("pwrite64", stoppingPwrite64);
                }
                dbWritesBeforeStop = 0;
            } else if (command == QLatin1String("lone-locks")) {
                data::detail::lockCall = testing_support::loneLock;
            } else if (command == QLatin1String("stale")) {
                data::detail::setStaleAfter(std::chrono::milliseconds(rest.toInt()));
            } else if (command == QLatin1String("machine")) {
                data::detail::setMachineName(rest);
            } else if (command == QLatin1String("message")) {
                answer += QLatin1Char(' ') + lastMessage;
            } else if (command == QLatin1String("die")) {
                ::_exit(3);
            } else if (command == QLatin1String("quit")) {
                out << "ok" << Qt::endl;
                break;
            } else {
                answer = QStringLiteral("err 0");
            }
            out << answer << Qt::endl;
        } catch (const data::Error& e) {
            lastMessage = e.message();
            out << "err " << e.number() << Qt::endl;
        }
    }
    return 0;
}
