// The online backup of a database file, and the swap of a checked copy
// into its place (the restore).

#include "platform/data/file/backup.h"

#include "platform/data/atomic.h"
#include "platform/data/connection.h"
#include "platform/data/error.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/folder_entry.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/raw_connection.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sqlite3.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace data {

namespace {

using detail::EngineFile;
using detail::descriptorOf;
using detail::closeError;
using detail::kBufferBytes;
using detail::syncEngineFile;
using detail::baseVfs;
using detail::batchedVfs;
using detail::RawConnection;
using detail::columnOf;

// Pages copied per step of the engine's online backup, between two calls
// of the progress callback.
constexpr int kPagesPerStep = 4096;

// Syncs the plain file `entry` to the disk; false when it cannot be opened
// (a link is not) or the sync or the close fails.
bool syncEntry(const FolderEntry& entry)
{
    const int fd = ::openat(entry.folder(), entry.encodedName().constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    return (::close(fd) == 0) && synced;
}

// The partial copy of `destination`, beside it.
FolderEntry partialCopyOf(const FolderEntry& destination)
{
    return destination.sibling(destination.name() + kPartialSuffix, partialCopyPath(destination.shown()));
}

// The checks of a copy reach its file through the system's list of this
// process's open descriptors (FolderEntry::enginePath()): where the system
// hides it or has none, the copy is refused before anything is written,
// saying so, rather than failing halfway with the engine's words.
void requireDescriptorList(const FolderEntry& entry)
{
    struct stat folder;
    const QByteArray listed = QFile::encodeName(QFileInfo(entry.enginePath()).path());
    if (::stat(listed.constData(), &folder) != 0 || !S_ISDIR(folder.st_mode))
        raise(err::DiskError,
              QStringLiteral("não foi possível gravar a cópia %1: o sistema não mostra ao programa a lista dos seus "
                             "arquivos abertos (/proc não está montado, ou está oculto), pela qual a cópia é gravada e "
                             "verificada com segurança dentro da pasta. Monte /proc e tente novamente.")
                  .arg(entry.shown()));
}

// Removes the entry `name` of `folder` as it is (a link as a link); true
// when nothing is left of that name.
bool removeEntry(int folder, const QByteArray& name)
{
    struct stat entry;
    return ::unlinkat(folder, name.constData(), 0) == 0 || errno == ENOENT
        || ::fstatat(folder, name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0;
}

// Tells the tests' hook, when set, that the file operation reached `name`.
void step(const char* name)
{
    if (detail::fileStepHook)
        detail::fileStepHook(name);
}

// Begins a read transaction on `rawConn` and takes the file's shared lock,
// waiting for a writer that holds the file up to the lock patience;
// SQLITE_OK, or the error that stopped it (SQLITE_BUSY once the patience
// has run out).
int beginRead(RawConnection& rawConn)
{
    if (!rawConn.exec("BEGIN"))
        return sqlite3_errcode(rawConn.db);
    QElapsedTimer waiting;
    waiting.start();
    for (;;) {
        const int rc = sqlite3_exec(rawConn.db, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waiting.elapsed() > lockPatience().count())
            return rc;
        sqlite3_sleep(20);
    }
}

// Bytes read from the source and written to the copy at a time by
// copyPages() (as large as the system's file system takes), and how
// much is written before the disk is asked to start storing it.
constexpr int kBytesPerBatch = kBufferBytes;
constexpr sqlite3_int64 kBytesBeforeWrite = sqlite3_int64(8) << 20;

// Copies `n` bytes at `offset` of the file open on `from` into the file open
// on `to`, inside the system (no byte passes through this process);
// SQLITE_OK, or the error that stopped it. `accepted` is cleared, with
// nothing copied, when the system cannot copy between these files: the
// bytes are then read and written here.
int copyInKernel(int from, int to, sqlite3_int64 offset, sqlite3_int64 n, bool& accepted)
{
    loff_t origin = offset, dest = offset;
    for (sqlite3_int64 copiedBytes = 0; copiedBytes < n;) {
        const ssize_t r = ::copy_file_range(from, &origin, to, &dest, size_t(n - copiedBytes), 0);
        if (r > 0) {
            copiedBytes += r;
            continue;
        }
        if (r == 0)
            return SQLITE_IOERR_SHORT_READ;   // the source ended before its pages did
        if (errno == EINTR)
            continue;
        if (copiedBytes == 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            accepted = false;
            return SQLITE_OK;
        }
        return errno == ENOSPC || errno == EDQUOT ? SQLITE_FULL : SQLITE_IOERR_WRITE;
    }
    return SQLITE_OK;
}

// Copies the file open on `origin`, inside the read transaction it holds,
// into the new file `copyName`, byte for byte: its pages, as many as the
// engine counts, read and written in large runs, every read, write and
// the close checked. While the read transaction holds the file's shared
// lock no writer changes the file (and no journal of a dead writer is
// left, or the transaction would not have begun), so its bytes are the
// committed pages. Where both files are the engine's own files of this
// system, the system copies the bytes itself, as a plain copy of a file
// does. The disk is asked to start storing the copy as it is written, so
// that the sync after it has little left to wait for. SQLITE_OK, or the
// error that stopped it.
int copyPages(sqlite3* origin, const QByteArray& copyName)
{
    QList<QByteArray> page, pages;
    sqlite3_file* from = nullptr;
    if (!columnOf(origin, "PRAGMA page_size", page) || !columnOf(origin, "PRAGMA page_count", pages)
        || sqlite3_file_control(origin, "main", SQLITE_FCNTL_FILE_POINTER, &from) != SQLITE_OK || !from || !from->pMethods)
        return SQLITE_IOERR_READ;
    const sqlite3_int64 total = page.value(0).toLongLong() * pages.value(0).toLongLong();
    sqlite3_vfs* const vfs = baseVfs();
    std::vector<char> storage(size_t(vfs->szOsFile));
    auto* to = reinterpret_cast<sqlite3_file*>(storage.data());
    int output = 0;
    int rc = vfs->xOpen(vfs, copyName.constData(), to, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                        &output);
    if (rc != SQLITE_OK)
        return rc;
    // A descriptor of its own for the hints to the disk: the copy holds no
    // lock that closing it could drop.
    const int hintFd = ::open(copyName.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    const char* const name = sqlite3_db_filename(origin, "main");
    const QByteArray enginePath(name ? name : "");
    EngineFile sourceDb(enginePath);
    const int fromFd = descriptorOf(sourceDb.dbFile(), enginePath);
    const int toFd = descriptorOf(to, copyName);
    bool inKernel = fromFd >= 0 && toFd >= 0;
    std::vector<char> batch;
    sqlite3_int64 hinted = 0;
    for (sqlite3_int64 offset = 0; rc == SQLITE_OK && offset < total;) {
        if (inKernel) {
            const sqlite3_int64 n = std::min(kBytesBeforeWrite, total - offset);
            rc = copyInKernel(fromFd, toFd, offset, n, inKernel);
            if (!inKernel)
                continue;
            offset += n;
        } else {
            const int n = int(std::min<sqlite3_int64>(kBytesPerBatch, total - offset));
            batch.resize(static_cast<size_t>(kBytesPerBatch));
            rc = from->pMethods->xRead(from, batch.data(), n, offset);
            if (rc == SQLITE_OK)
                rc = to->pMethods->xWrite(to, batch.data(), n, offset);
            offset += n;
        }
        if (rc == SQLITE_OK && hintFd >= 0 && (offset - hinted >= kBytesBeforeWrite || offset == total)) {
            ::sync_file_range(hintFd, hinted, offset - hinted, SYNC_FILE_RANGE_WRITE);
            hinted = offset;
        }
    }
    if (hintFd >= 0)
        ::close(hintFd);
    const int rcClose = to->pMethods->xClose(to);
    return rc != SQLITE_OK ? rc : rcClose;
}

} // namespace

QString partialCopyPath(const QString& destination)
{
    const QFileInfo info(destination);
    return QDir(info.absolutePath()).filePath(info.fileName() + kPartialSuffix);
}

void stageDatabaseCopy(const QString& path, const FolderEntry& destination, const std::function<void()>& progress,
                       const QStringList& requiredTables)
{
    auto conn = detail::Connection::acquire(path);
    // The copy reads the file's own pages: a file that another program put
    // in WAL mode since this process opened it goes back to the journal
    // mode of this layer first, which moves every commit into them.
    // (A read first: a connection learns that the file is in WAL mode when
    // it next reads it.)
    conn->exec("SELECT count(*) FROM sqlite_master", detail::Access::Read);
    conn->exec("PRAGMA journal_mode=DELETE", detail::Access::Schema);
    // The copy is written, checked and synced inside the folder held by
    // `destination`, through its descriptor: that folder swapped meanwhile
    // for a link to elsewhere is never written through.
    requireDescriptorList(destination);
    const FolderEntry temp = partialCopyOf(destination);
    const int folder = destination.folder();
    const QByteArray tempName = temp.encodedName();
    const QByteArray journalName = tempName + "-journal";
    const auto removeTemp = [&] {
        const bool removed = removeEntry(folder, tempName);
        return removeEntry(folder, journalName) && removed;
    };
    if (!removeTemp())
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(temp.shown()));
    const auto fault = [&](int number, const QString& detail) {
        removeTemp();
        raise(number, detail);
    };
    const auto notWritten = [&](const QString& because) {
        fault(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination.shown(), because));
    };
    // Made new, never through a link of its name.
    if (const int made = ::openat(folder, tempName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        made < 0 || ::close(made) != 0)
        notWritten(QString::fromLocal8Bit(strerror(errno)));
    // The source found damaged: by the engine while it is read, or by the
    // check of a copy that holds its pages as they are.
    const auto damaged = [&] {
        removeTemp();
        throw Error(err::DatabaseDamaged,
                    QStringLiteral("O banco de dados %1 está danificado e não foi copiado; a cópia anterior foi mantida. "
                                   "Execute a Manutenção de Tabelas para repará-lo e faça o Backup novamente.")
                        .arg(QDir::toNativeSeparators(path)));
    };
    const auto notRead = [&](int rc, const char* because = nullptr) {
        if ((rc & 0xFF) == SQLITE_CORRUPT || (rc & 0xFF) == SQLITE_NOTADB)
            damaged();
        notWritten(QString::fromUtf8(because ? because : sqlite3_errstr(rc)));
    };
    // The source is read on a read-only connection of the copy's own, so
    // that its pages are read ahead; the handles of this process see the
    // file as it is committed, which is what is copied.
    RawConnection origin;
    const QByteArray o = QFile::encodeName(path);
    if (sqlite3_open_v2(o.constData(), &origin.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, batchedVfs())
        != SQLITE_OK)
        fault(err::DiskError, path);
    // Without a progress callback the copy is made in one read transaction
    // of the source: while it holds the file's shared lock no writer can
    // change the file, so the copy holds, byte for byte, its committed
    // pages. A writer of another workstation waits for the copy alone.
    //
    // With a progress callback (which may itself write to the file) the
    // copy is made in steps of the engine's online backup, each in a read
    // transaction of its own, and a step that finds the file changed since
    // the one before starts it again.
    //
    // Either way the copy, private until it is renamed into place, is then
    // checked whole as a restore checks a file (checkDatabaseFile()), while
    // it is synced to the disk on a thread of its own; both must pass
    // before it may replace anything. The copy holds the source's pages as
    // they are: a copy that fails the check is a source that fails it.
    const QByteArray t = QFile::encodeName(temp.enginePath());
    if (!progress) {
        if (const int rc = beginRead(origin); rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            fault(err::LockedRead, path);
        else if (rc != SQLITE_OK)
            notRead(rc);
        const int copied = copyPages(origin.db, t);
        origin.close();   // writers may go on
        if (copied != SQLITE_OK)
            notRead(copied);
    } else {
        RawConnection dest;
        if (sqlite3_open_v2(t.constData(), &dest.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, batchedVfs())
            != SQLITE_OK)
            notWritten(QString::fromUtf8(sqlite3_errmsg(dest.db)));
        // The copy is a new file that nobody opens before it is renamed into
        // place: it is written with no journal and synced once, below.
        if (!dest.exec("PRAGMA journal_mode=OFF") || !dest.exec("PRAGMA synchronous=OFF"))
            notWritten(QString::fromUtf8(sqlite3_errmsg(dest.db)));
        sqlite3_backup* copyName = sqlite3_backup_init(dest.db, "main", origin.db, "main");
        if (!copyName)
            notWritten(QString::fromUtf8(sqlite3_errmsg(dest.db)));
        // A file held by a writer is waited for as long as any statement
        // waits, then the copy gives up with the lock error.
        QElapsedTimer waiting;
        int rc;
        while ((rc = sqlite3_backup_step(copyName, kPagesPerStep)) == SQLITE_OK || rc == SQLITE_BUSY
               || rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK) {
                if (!waiting.isValid())
                    waiting.start();
                else if (waiting.elapsed() > lockPatience().count())
                    break;
                sqlite3_sleep(20);
            } else {
                waiting.invalidate();
            }
            progress();
        }
        sqlite3_backup_finish(copyName);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            fault(err::LockedRead, path);
        if (rc != SQLITE_DONE)
            notRead(rc);
        // The copy keeps the journal mode of the file it came from.
        if (!dest.exec("PRAGMA journal_mode=DELETE"))
            notRead(sqlite3_extended_errcode(dest.db), sqlite3_errmsg(dest.db));
        if (!dest.close())
            notWritten(QString::fromUtf8(sqlite3_errstr(closeError)));
        origin.close();
    }
    int copySynced = SQLITE_ERROR;
    std::jthread syncing([&copySynced, t] { copySynced = syncEngineFile(t); });
    FileCheck copyCheck = checkDatabaseFile(temp.enginePath(), requiredTables);
    copyCheck.detail.replace(temp.enginePath(), temp.shown());
    syncing.join();
    if (copySynced != SQLITE_OK)
        notWritten(QString::fromUtf8(sqlite3_errstr(copySynced)));
    step("copied");
    if (copyCheck.number == err::DatabaseDamaged)
        damaged();
    if (!copyCheck.sound())
        notWritten(QStringLiteral("a cópia não passou na verificação (%1 - %2)").arg(copyCheck.number).arg(copyCheck.detail));
}

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress,
                    const QStringList& requiredTables)
{
    const OpenedFolderOf folder(destination, true);
    if (!folder.isOpen())
        raise(err::DiskError, QStringLiteral("não foi possível abrir a pasta de %1").arg(destination));
    const FolderEntry& copy = folder.entry();
    stageDatabaseCopy(path, copy, progress, requiredTables);
    const FolderEntry temp = partialCopyOf(copy);
    // The rename replaces an older copy in one step: until then it stays.
    if (::renameat(copy.folder(), temp.encodedName().constData(), copy.folder(), copy.encodedName().constData()) != 0) {
        const QString because = QString::fromLocal8Bit(strerror(errno));
        removeEntry(copy.folder(), temp.encodedName());
        raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination, because));
    }
    if (::fsync(copy.folder()) != 0)
        raise(err::DiskError, QStringLiteral("não foi possível gravar a pasta %1").arg(QFileInfo(destination).absolutePath()));
}

void replaceDatabase(const QString& path, const FolderEntry& replacement, const QStringList& requiredTables,
                     const std::function<void()>& checked, const std::function<void()>& swapped,
                     const QString& origin)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    // Checked, synced and renamed into place through the descriptor of its
    // folder: what the folder's name leads to meanwhile plays no part.
    requireDescriptorList(replacement);
    const QString staged = replacement.enginePath();
    if (FileCheck c = checkDatabaseFile(staged, requiredTables); !c.sound()) {
        c.detail.replace(staged, origin.isEmpty() ? replacement.shown() : origin);
        raise(c.number, c.detail);
    }
    if (!syncEntry(replacement))
        raise(err::DiskError, replacement.shown());
    if (checked)
        checked();
    step("checked");
    conn->replaceFileWith(staged, partialCopyOf(replacement).enginePath(), swapped);
}

void replaceDatabase(const QString& path, const QString& replacement, const QStringList& requiredTables,
                     const std::function<void()>& checked, const std::function<void()>& swapped,
                     const QString& origin)
{
    const OpenedFolderOf folder(replacement, false);
    replaceDatabase(path, folder.entry(), requiredTables, checked, swapped, origin);
}

} // namespace data
