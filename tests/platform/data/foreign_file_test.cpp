// A file that is not one of ours is refused exactly as it was found.

#include "fixture.h"
#include "platform/data/file/file_ops.h"
#include "support/engine_reach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <functional>
#include <sqlite3.h>

namespace err = data::err;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file of a folder with its contents.
QMap<QString, QByteArray> folderContents(const QString& folder)
{
    QMap<QString, QByteArray> files;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
        files.insert(name, bytesOf(dir.filePath(name)));
    return files;
}

void rawExec(sqlite3* db, const char* sql) { ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql; }

} // namespace

// Files that SQLite would change merely by opening them: a log of changes
// beside a write-ahead file, a journal left by a crash.
TEST(ForeignFile, IsRefusedAndLeftExactlyAsItWas)
{
    testing_support::TempFolder folder;
    struct Case {
        const char* name;
        std::function<void(const QString& dir, const QString& file)> make;
    };
    // Makes an SQLite file in `work`, then copies it and the files beside it
    // into `dir` as `file` while `keep` still holds them open.
    auto foreignCopy = [](const QString& dir, const QString& file, const char* setup, const char* keep) {
        const QString work = dir + QStringLiteral("/obra.db");
        const testing_support::EngineReach reach(work);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(work).constData(), &raw), SQLITE_OK);
        rawExec(raw, setup);
        rawExec(raw, keep);
        for (const char* suffix : {"", "-wal", "-journal"}) {
            const QString from = work + QLatin1String(suffix);
            if (QFileInfo::exists(from)) {
                ASSERT_TRUE(QFile::copy(from, file + QLatin1String(suffix)));
            }
        }
        sqlite3_exec(raw, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
        for (const char* suffix : {"", "-wal", "-journal", "-shm"})
            QFile::remove(work + QLatin1String(suffix));
    };
    const Case cases[] = {
        {"texto",
         [](const QString&, const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
             f.write(QByteArray(8192, 'x'));
         }},
        {"vazio",
         [](const QString&, const QString& file) {
             QFile f(file);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         }},
        {"banco alheio",
         [&](const QString& dir, const QString& file) {
             foreignCopy(dir, file, "CREATE TABLE t (x); INSERT INTO t VALUES (1);", "SELECT 1");
         }},
        {"registro de escrita antecipada com quadros",
         [&](const QString& dir, const QString& file) {
             foreignCopy(dir, file,
                         "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; CREATE TABLE t (x); "
                         "INSERT INTO t VALUES (1);",
                         "INSERT INTO t VALUES (2); BEGIN; SELECT * FROM t;");
             ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-wal")));
         }},
        {"diário pendente",
         [&](const QString& dir, const QString& file) {
             foreignCopy(dir, file,
                         "PRAGMA journal_mode=DELETE; CREATE TABLE t (x); "
                         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 500) "
                         "INSERT INTO t SELECT randomblob(100) FROM n;",
                         "BEGIN; UPDATE t SET x = randomblob(100);");
             ASSERT_TRUE(QFileInfo::exists(file + QStringLiteral("-journal")));
         }},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = folder.file(QStringLiteral("caso%1").arg(++n));
        ASSERT_TRUE(QDir().mkpath(dir));
        const QString file = dir + QStringLiteral("/DRAVIK.MDB");
        c.make(dir, file);
        const auto before = folderContents(dir);
        ASSERT_FALSE(before.isEmpty());
        EXPECT_FALSE(data::isOurDatabase(file));
        EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::Database::open(file));
        EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::Database::open(file, data::OpenMode::Exclusive));
        EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::compactDatabase(file));
        EXPECT_DATA_ERROR(err::UnrecognizedFormat, data::repairDatabase(file));
        // Nothing changed, nothing replayed, nothing left beside it.
        const auto after = folderContents(dir);
        EXPECT_EQ(after.keys(), before.keys());
        EXPECT_TRUE(after == before);
    }
}
