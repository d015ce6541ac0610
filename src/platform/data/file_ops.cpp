// Compaction and repair of a database file. Both work into a copy beside
// the file, check the copy, and only then put it in place of the original
// with one rename, while the file is held alone.

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/error.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <limits>
#include <sqlite3.h>
#include <unistd.h>

namespace data {

namespace {

using detail::Access;

// A plain SQLite handle for the copy, closed on scope exit.
struct RawDb {
    sqlite3* db = nullptr;
    ~RawDb() { close(); }
    void close()
    {
        if (db)
            sqlite3_close_v2(db);
        // Clearing the pointer lets the destructor run after an explicit close without closing the
        // handle twice.
        db = nullptr;
    }
    bool open(const QString& path, int flags)
    {
        const QByteArray f = QFile::encodeName(path);
        // SQLite normally leaves a handle in db even when opening fails, so errorText() can still
        // give the reason and the destructor still releases it.
        if (sqlite3_open_v2(f.constData(), &db, flags, nullptr) != SQLITE_OK)
            return false;
        sqlite3_extended_result_codes(db, 1);
        // What a program registers lives in the handle and not in the file, so each RawDb needs it
        // again before it runs or checks a schema that relies on it.
        detail::registerTextFunctions(db);
        return true;
    }
    bool exec(const QByteArray& sql) { return sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK; }
    QString errorText() const { return QString::fromUtf8(sqlite3_errmsg(db)); }
};

void step(const char* name)
{
    if (detail::fileStepHook)
        detail::fileStepHook(name);
}

// Flushes the finished copy to disk before the rename; otherwise a power cut could leave the
// database's name on content that was never written. A read-only descriptor is enough for fsync,
// whichever handle wrote the data.
void syncFile(const QString& path)
{
    const QByteArray f = QFile::encodeName(path);
    const int fd = ::open(f.constData(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// The copy must be a sound database of ours before it may replace anything.
bool copyIsSound(const QString& path)
{
    RawDb copy;
    if (!copy.open(path, SQLITE_OPEN_READONLY))
        return false;
    sqlite3_stmt* st = nullptr;
    bool ok = false;
    if (sqlite3_prepare_v2(copy.db, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ok = sqlite3_column_int(st, 0) == detail::kApplicationId;
    sqlite3_finalize(st);
    if (!ok)
        return false;
    ok = false;
    // A sound file gives a single row reading ok and a damaged one gives a list of problems, so
    // the first row decides. A failed prepare or step leaves ok false, and a copy that cannot be
    // read is refused too.
    if (sqlite3_prepare_v2(copy.db, "PRAGMA integrity_check", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW) {
        ok = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    }
    sqlite3_finalize(st);
    return ok;
}

void removeStale(const QString& copyPath)
{
    // QFile::remove also returns false for an absent file, hence the test first. VACUUM INTO
    // refuses a target that already has content, and repair would otherwise build on old tables.
    if (QFileInfo::exists(copyPath) && !QFile::remove(copyPath))
        raise(err::DiskError, QStringLiteral("não foi possível remover a cópia anterior %1").arg(copyPath));
    // SQLite would take a journal left by an interrupted run as belonging to the new copy of the
    // same name, and could roll its old pages back into it.
    QFile::remove(copyPath + QStringLiteral("-journal"));
}

// Last stage of both compact and repair. The order matters: check, flush, then replace. A copy
// that fails the check is deleted and the original stays as it was.
void finish(detail::Connection& conn, const QString& copyPath)
{
    if (!copyIsSound(copyPath)) {
        QFile::remove(copyPath);
        raise(err::DatabaseDamaged, QStringLiteral("a cópia compactada não passou na verificação"));
    }
    syncFile(copyPath);
    step("checked");
    conn.replaceFileWith(copyPath);
}

QString copyPathFor(const QString& path, const QString& copyPath)
{
    return copyPath.isEmpty() ? Database::defaultCopyPath(path) : copyPath;
}

// Copies every row that can still be read from `source` into `target`,
// table by table; damaged stretches are skipped.
void salvageRows(sqlite3* source, sqlite3* target, const QByteArray& table)
{
    const QByteArray quoted = '"' + QByteArray(table).replace("\"", "\"\"") + '"';
    int columns = 0;
    {
        // Prepared but not stepped: the column count comes from the schema, so damaged rows cannot
        // get in the way.
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(source, ("SELECT * FROM " + quoted + " LIMIT 0").constData(), -1, &st, nullptr)
            == SQLITE_OK)
            columns = sqlite3_column_count(st);
        sqlite3_finalize(st);
    }
    if (columns == 0)
        return;
    QByteArray marks = "?";
    for (int i = 1; i < columns; ++i)
        marks += ", ?";
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(target, ("INSERT INTO " + quoted + " VALUES (" + marks + ")").constData(), -1, &insert,
                           nullptr)
        != SQLITE_OK)
        return;
    sqlite3_stmt* read = nullptr;
    // The row id comes first in the result and serves as the cursor, so that reading can restart
    // after any given row. The table's own columns therefore begin at result column 1, which is
    // why the copy loop reads i + 1; bind parameters also count from 1.
    sqlite3_prepare_v2(source, ("SELECT rowid, * FROM " + quoted + " WHERE rowid > ? ORDER BY rowid").constData(),
                       -1, &read, nullptr);
    if (!read) {
        sqlite3_finalize(insert);
        return;
    }
    sqlite3_int64 last = std::numeric_limits<sqlite3_int64>::min();
    sqlite3_int64 jump = 1;
    int failures = 0;
    // Each pass restarts the read just after last. The failure count covers the whole table and is
    // not reset by a good row, which bounds the time spent on a badly damaged file.
    while (failures < 64) {
        sqlite3_reset(read);
        sqlite3_bind_int64(read, 1, last);
        int rc;
        while ((rc = sqlite3_step(read)) == SQLITE_ROW) {
            last = sqlite3_column_int64(read, 0);
            // A readable row ends the damaged stretch, so the next one is again probed from a step
            // of 1.
            jump = 1;
            for (int i = 0; i < columns; ++i)
                sqlite3_bind_value(insert, i + 1, sqlite3_column_value(read, i + 1));
            sqlite3_step(insert);   // a row the new table refuses is left out
            sqlite3_reset(insert);
        }
        if (rc == SQLITE_DONE)
            break;
        // A damaged page: step over it and try again further on.
        ++failures;
        constexpr sqlite3_int64 kLargest = std::numeric_limits<sqlite3_int64>::max();
        if (last == std::numeric_limits<sqlite3_int64>::min())
            last = 0;
        if (jump > kLargest - last)
            break;   // past the largest row id: nothing further to read
        // The step doubles with each failure in a row. With 100 as the last good row id, the next
        // reads start after 101, 103 and then 107. Small gaps thus lose few rows, while from 0 the
        // 64 attempts are enough to reach the largest row id.
        last += jump;
        if (jump <= kLargest / 2)
            jump *= 2;
    }
    sqlite3_finalize(read);
    sqlite3_finalize(insert);
}

} // namespace

QString Database::defaultCopyPath(const QString& path)
{
    const QFileInfo info(path);
    // Only the last suffix is kept apart: a.b.db gives a.bBACK.db, and a file named data gives
    // dataBACK.
    QString name = info.completeBaseName() + QStringLiteral("BACK");
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return QDir(info.absolutePath()).filePath(name);
}

bool Database::isOurDatabase(const QString& path)
{
    if (!QFileInfo(path).isFile())
        return false;
    RawDb db;
    if (!db.open(path, SQLITE_OPEN_READONLY))
        return false;
    sqlite3_stmt* st = nullptr;
    bool ours = false;
    // SQLite reads the file only when a statement needs it, so a file that is no database may open
    // without error and fail here instead, which also gives false.
    if (sqlite3_prepare_v2(db.db, "PRAGMA application_id", -1, &st, nullptr) == SQLITE_OK
        && sqlite3_step(st) == SQLITE_ROW)
        ours = sqlite3_column_int(st, 0) == detail::kApplicationId;
    sqlite3_finalize(st);
    return ours;
}

void Database::compact(const QString& path, const QString& copyPath)
{
    Database db = open(path, OpenMode::Exclusive);
    auto& conn = *db.conn_;
    // SQLite cannot run VACUUM inside a transaction, so this is refused before any earlier copy is
    // removed.
    if (db.transactionDepth() > 0)
        raise(err::InvalidOperation, QStringLiteral("compactação dentro de uma transação"));
    const QString copy = copyPathFor(conn.path(), copyPath);
    removeStale(copy);
    try {
        detail::Stmt st = conn.prepare(QByteArrayLiteral("VACUUM INTO ?"), Access::Schema);
        st.bind(1, Value(copy));
        st.run();
    } catch (...) {
        // A failed VACUUM INTO can leave a partial file behind; it is removed before the error
        // goes on to the caller.
        QFile::remove(copy);
        throw;
    }
    step("copied");
    finish(conn, copy);
}

QStringList Database::repair(const QString& path, const QString& copyPath)
{
    // Exclusive use is kept from the check to the end: compaction takes it
    // once more through this same connection.
    Database db = open(path, OpenMode::Exclusive);
    // A file that passes the check needs no salvage, so it is only compacted, and the empty list
    // means that nothing was lost from the schema.
    if (db.checkIntegrity()) {
        compact(path, copyPath);
        return {};
    }
    auto& conn = *db.conn_;
    const QString copy = copyPathFor(conn.path(), copyPath);
    removeStale(copy);

    // The schema as stored: tables first, then indexes and triggers.
    std::vector<std::pair<QByteArray, QByteArray>> tables;   // name, sql
    std::vector<std::pair<QByteArray, QByteArray>> others;   // indexes and triggers: name, sql
    {
        sqlite3_stmt* st = nullptr;
        // Indexes that SQLite makes itself for UNIQUE or PRIMARY KEY have no sql text and come
        // back with their table. Row id order keeps the order of creation.
        if (sqlite3_prepare_v2(conn.handle(), "SELECT type, name, sql FROM sqlite_master WHERE sql IS NOT NULL "
                                              "ORDER BY rowid", -1, &st, nullptr) != SQLITE_OK)
            raise(err::DatabaseDamaged, conn.path());
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const QByteArray type = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            const QByteArray name = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
            const QByteArray sql = reinterpret_cast<const char*>(sqlite3_column_text(st, 2));
            // SQLite reserves this prefix for its own objects and refuses a CREATE that uses it.
            if (name.startsWith("sqlite_"))
                continue;
            if (type == "table")
                tables.emplace_back(name, sql);
            else
                others.emplace_back(name, sql);
        }
        sqlite3_finalize(st);
        // A schema that can be read only in part stops the repair here, before the copy is
        // created, rather than silently dropping the remaining tables.
        if (rc != SQLITE_DONE)
            raise(err::DatabaseDamaged, conn.path());
    }

    QStringList notRebuilt;
    {
        // The scope closes this handle before finish() opens the copy again to check it and puts
        // it in place.
        RawDb target;
        if (!target.open(copy, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE))
            raise(err::DiskError, target.errorText());
        // Syncing is left to the single flush in finish(), as a half-written copy is of no use
        // anyway. The application id must be set because copyIsSound() rejects a file without it.
        target.exec("PRAGMA synchronous=OFF; PRAGMA application_id="
                    + QByteArray::number(detail::kApplicationId) + ";");
        // One transaction for the whole rebuild spares a commit for every inserted row.
        target.exec("BEGIN");
        for (const auto& [name, sql] : tables) {
            if (!target.exec(sql))
                continue;
            salvageRows(conn.handle(), target.db, name);
        }
        // Run after the rows are in, so that triggers do not fire on salvaged rows and a unique
        // index that finds duplicates fails alone instead of turning rows away.
        for (const auto& [name, sql] : others)
            if (!target.exec(sql))   // a unique index that the salvaged rows break
                notRebuilt << QString::fromUtf8(name);
        target.exec("COMMIT");
    }
    step("copied");
    finish(conn, copy);
    return notRebuilt;
}

} // namespace data
