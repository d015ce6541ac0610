// The online backup of a database file, and the swap of a checked copy
// into its place (the restore).

#include "platform/data/backup.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

// Pages copied per step when a progress callback wants to run now and
// then; without one the whole file goes in one step.
constexpr int kPaginasPorPasso = 4096;

void syncPath(const QString& path, int flags)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), flags | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

struct Destino {
    sqlite3* db = nullptr;
    ~Destino()
    {
        if (db)
            sqlite3_close_v2(db);
    }
};

} // namespace

void backupDatabase(const QString& path, const QString& destination, const std::function<void()>& progress)
{
    auto conn = detail::Connection::acquire(path);
    const QFileInfo destInfo(destination);
    const QString temp = QDir(destInfo.absolutePath()).filePath(destInfo.fileName() + QStringLiteral(".parcial"));
    QFile::remove(temp);
    QFile::remove(temp + QStringLiteral("-journal"));
    const auto falha = [&](int number, const QString& detail) {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
        raise(number, detail);
    };
    {
        Destino destino;
        const QByteArray t = QFile::encodeName(temp);
        if (sqlite3_open_v2(t.constData(), &destino.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            falha(err::DiskError, destination);
        sqlite3_exec(destino.db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr, nullptr, nullptr);
        sqlite3_backup* copia = sqlite3_backup_init(destino.db, "main", conn->handle(), "main");
        if (!copia)
            falha(err::DiskError, QString::fromUtf8(sqlite3_errmsg(destino.db)));
        int rc;
        while ((rc = sqlite3_backup_step(copia, progress ? kPaginasPorPasso : -1)) == SQLITE_OK || rc == SQLITE_BUSY
               || rc == SQLITE_LOCKED) {
            if (rc != SQLITE_OK)
                sqlite3_sleep(20);
            if (progress)
                progress();
        }
        sqlite3_backup_finish(copia);
        if (rc != SQLITE_DONE)
            falha(err::DiskError, QString::fromUtf8(sqlite3_errstr(rc)));
        // The copy keeps the journal mode of the file it came from.
        sqlite3_exec(destino.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    }
    syncPath(temp, O_RDONLY);
    if (QFileInfo::exists(destination) && !QFile::remove(destination))
        falha(err::DiskError, QStringLiteral("não foi possível substituir %1").arg(destination));
    if (::rename(QFile::encodeName(temp).constData(), QFile::encodeName(destination).constData()) != 0)
        falha(err::DiskError, destination);
    syncPath(destInfo.absolutePath(), O_RDONLY | O_DIRECTORY);
}

bool isSoundDatabase(const QString& path)
{
    if (!Database::isOurDatabase(path))
        return false;
    sqlite3* db = nullptr;
    const QByteArray f = QFile::encodeName(path);
    bool ok = false;
    if (sqlite3_open_v2(f.constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        // The indexes on text are checked in the collation they were built with.
        detail::registerTextFunctions(db);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            ok = qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") == 0;
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    return ok;
}

void replaceDatabase(const QString& path, const QString& replacement)
{
    auto conn = detail::Connection::acquire(path);
    if (!conn->exclusive())
        raise(err::FileInUse, path);
    if (!Database::isOurDatabase(replacement))
        raise(err::UnrecognizedFormat, replacement);
    if (!isSoundDatabase(replacement))
        raise(err::DatabaseDamaged, replacement);
    syncPath(replacement, O_RDONLY);
    if (detail::fileStepHook)
        detail::fileStepHook("checked");
    conn->replaceFileWith(replacement);
}

} // namespace data
