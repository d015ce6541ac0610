// The copy of a database file while it is in use, and the swap of a checked copy
// into its place (the restore).

#include "platform/data/file/backup.h"
#include "platform/core/file_error.h"

#include "platform/data/atomic.h"
#include "platform/data/connection.h"
#include "platform/data/error.h"
#include "platform/data/file/batched_files.h"
#include "platform/data/shop_files.h"
#include "platform/data/engine_files.h"
#include "platform/data/file/page_check.h"
#include "platform/data/file/raw_connection.h"
#include "platform/core/entries.h"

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
#include <optional>
#include <vector>

namespace data {

namespace {

using detail::EngineFile;
using detail::baseVfs;
using detail::syncEngineFile;
using detail::PinnedFile;
using detail::descriptorOf;
using detail::kBufferBytes;
using detail::batchedVfs;
using detail::RawConnection;
using detail::columnOf;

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
// that the sync after it has little left to wait for; `progress`, when
// given, is called then. SQLITE_OK, or the error that stopped it.
int copyPages(sqlite3* origin, const QByteArray& copyName, const std::function<void()>& progress)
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
        if (rc == SQLITE_OK && (offset - hinted >= kBytesBeforeWrite || offset == total)) {
            if (toFd >= 0)
                ::sync_file_range(toFd, hinted, offset - hinted, SYNC_FILE_RANGE_WRITE);
            hinted = offset;
            if (progress)
                progress();
        }
    }
    const int rcClose = to->pMethods->xClose(to);
    return rc != SQLITE_OK ? rc : rcClose;
}

} // namespace

QString partialCopyPath(const QString& destination)
{
    const QFileInfo info(destination);
    return QDir(info.absolutePath()).filePath(info.fileName() + kPartialSuffix);
}

void stageDatabaseCopy(const QString& path, const core::HeldFolder& folder, const QString& name,
                       const std::function<void()>& progress, const QStringList& requiredTables)
{
    auto conn = detail::Connection::acquire(path);
    // The copy reads the file's own pages: a file that another program put
    // in WAL mode since this process opened it goes back to the journal
    // mode of this layer first, which moves every commit into them.
    // (A read first: a connection learns that the file is in WAL mode when
    // it next reads it.)
    conn->exec("SELECT count(*) FROM sqlite_master", detail::Access::Read);
    conn->exec("PRAGMA journal_mode=DELETE", detail::Access::Schema);
    const QString shown = folder.filePath(name);
    const QString tempName = name + kPartialSuffix;
    const QString journalName = tempName + QStringLiteral("-journal");
    const auto removeTemp = [&] {
        const bool removed = folder.remove(tempName);
        return folder.remove(journalName) && removed;
    };
    if (!removeTemp())
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(folder.filePath(tempName)));
    const auto fault = [&](int number, const QString& detail) {
        removeTemp();
        raise(number, detail);
    };
    const auto notWritten = [&](const QString& because) {
        fault(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(shown, because));
    };
    // The copy is made new in the folder held, and written, synced and
    // checked through the descriptor it was made with: its name, or the
    // folder's, swapped meanwhile for a link to elsewhere leads nowhere.
    std::optional<PinnedFile> copy;
    copy.emplace(folder, tempName, PinnedFile::Pin::MadeNew);
    if (!copy->isOpen())
        notWritten(QStringLiteral("a cópia ") + core::systemCause(copy->error()));
    // The source found damaged: by the engine while it is read, or by the
    // check of a copy that holds its pages as they are.
    const auto damaged = [&] {
        copy.reset();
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
    try {
        // The source is read on a read-only connection of the copy's own, so
        // that its pages are read ahead; the handles of this process see the
        // file as it is committed, which is what is copied.
        // It reaches the file as the connection does, through the shop's
        // file layer and behind its gate, with the copy's file system below.
        RawConnection origin;
        const QByteArray o = QFile::encodeName(conn->path());
        const char* const below = batchedVfs();
        int opened = SQLITE_CANTOPEN;
        if (below) {
            const detail::OpeningThrough through(conn->place(), below);
            opened = sqlite3_open_v2(o.constData(), &origin.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX,
                                     detail::shopVfs());
        }
        if (opened != SQLITE_OK || !detail::isGated(origin.db))
            fault(err::DiskError, path);
        // The copy is made in one read transaction of the source: while it
        // holds the file's shared lock no writer can change the file, so the
        // copy holds, byte for byte, its committed pages. A writer of another
        // workstation waits for the copy alone.
        if (const int rc = beginRead(origin); rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            fault(err::LockedRead, path);
        else if (rc != SQLITE_OK)
            notRead(rc);
        const QByteArray copyName = QFile::encodeName(copy->path());
        const int copied = copyPages(origin.db, copyName, progress);
        origin.close();   // writers may go on
        if (copied != SQLITE_OK)
            notRead(copied);
        // The copy, private until it is renamed into place, is then checked
        // whole as a restore checks a file (checkDatabaseFile()), while it is
        // synced to the disk on a thread of its own; both must pass before
        // it may replace anything. The copy holds the source's pages as they
        // are: a copy that fails the check is a source that fails it.
        int copySynced = SQLITE_ERROR;
        std::jthread syncing([&copySynced, copyName] { copySynced = syncEngineFile(copyName); });
        const FileCheck copyCheck = checkDatabaseFile(copy->path(), requiredTables);
        syncing.join();
        if (copySynced != SQLITE_OK)
            notWritten(QString::fromUtf8(sqlite3_errstr(copySynced)));
        step("copied");
        if (copyCheck.number == err::DatabaseDamaged)
            damaged();
        if (!copyCheck.sound())
            notWritten(QStringLiteral("a cópia não passou na verificação (%1 - %2)").arg(copyCheck.number).arg(copyCheck.detail));
        if (!copy->isAtName())
            notWritten(QStringLiteral("a cópia %1 foi trocada, ou ganhou outro nome, enquanto era gravada").arg(copy->path()));
    } catch (...) {
        copy.reset();
        removeTemp();
        throw;
    }
}

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress,
                    const QStringList& requiredTables)
{
    const QFileInfo info(destination);
    const core::HeldFolder folder = core::HeldFolder::open(info.absolutePath());
    if (!folder.isOpen())
        raise(err::DiskError, QStringLiteral("não foi possível abrir a pasta de %1").arg(destination));
    const QString name = info.fileName();
    stageDatabaseCopy(path, folder, name, progress, requiredTables);
    // The rename replaces an older copy in one step: until then it stays.
    const QString temp = name + kPartialSuffix;
    if (!folder.rename(temp, folder, name)) {
        const QString because = QStringLiteral("a cópia ") + core::systemCause(errno);
        folder.remove(temp);
        raise(err::DiskError, QStringLiteral("não foi possível gravar a cópia %1: %2").arg(destination, because));
    }
    if (!folder.sync())
        raise(err::DiskError, QStringLiteral("não foi possível gravar a pasta %1").arg(info.absolutePath()));
}

void replaceDatabase(const QString& path, const core::HeldFolder& folder, const QString& name,
                     const QStringList& requiredTables, const std::function<void()>& checked,
                     const std::function<void()>& swapped, const QString& origin)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    const QString shown = origin.isEmpty() ? folder.filePath(name) : origin;
    // Checked, synced and renamed into place as the file found now, held
    // by its descriptor: what its name, or its folder's, leads to meanwhile
    // plays no part.
    PinnedFile staged(folder, name, PinnedFile::Pin::AsFound);
    if (!staged.isOpen()) {
        if (staged.error() == EMLINK)
            detail::raiseSecondName(shown);
        if (staged.error() == ELOOP || staged.error() == EINVAL)
            raise(err::DiskError, QStringLiteral("a cópia %1 não é um arquivo comum; o arquivo original foi mantido").arg(shown));
        raise(err::UnrecognizedFormat, shown);
    }
    if (const FileCheck c = checkDatabaseFile(staged.path(), requiredTables, shown); !c.sound())
        raise(c.number, c.detail);
    if (!staged.sync())
        raise(err::DiskError, shown);
    if (checked)
        checked();
    step("checked");
    conn->replaceFileWith(staged, name + kPartialSuffix, swapped);
}

void replaceDatabase(const QString& path, const QString& replacement, const QStringList& requiredTables,
                     const std::function<void()>& checked, const std::function<void()>& swapped,
                     const QString& origin)
{
    const QFileInfo info(replacement);
    // The folder is the caller's, never a link at its own name.
    const core::HeldFolder folder = core::isLink(info.absolutePath()) ? core::HeldFolder()
                                                                       : core::HeldFolder::open(info.absolutePath());
    if (!folder.isOpen())
        raise(err::UnrecognizedFormat, origin.isEmpty() ? replacement : origin);
    replaceDatabase(path, folder, info.fileName(), requiredTables, checked, swapped, origin);
}

} // namespace data
