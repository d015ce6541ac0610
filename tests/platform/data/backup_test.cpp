// The backup's copy on a disk that fails or fills up at any point, and the
// check that a restore makes of a whole file, against files damaged on
// their pages too.

#include "faulty_vfs.h"
#include "fixture.h"

#include "platform/data/file/backup.h"
#include "platform/data/collation.h"
#include "platform/data/file/row_rules.h"
#include "support/peer.h"
#include "support/engine_reach.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <array>
#include <bit>
#include <functional>
#include <limits>
#include <random>
#include <sqlite3.h>

using testing_support::FaultyDisk;
using testing_support::Peer;
namespace err = data::err;

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class BackupCopy : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        fill(1, 1500);
        destination_ = folder_.file(QStringLiteral("copia.mdb"));
        // An older backup, then more work on the shop's file.
        data::backupDatabase(path_, destination_);
        older_ = bytesOf(destination_);
        ASSERT_FALSE(older_.isEmpty());
        fill(5000, 6500);
        db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = 168.75 WHERE Código = 6500"));
    }
    void fill(int from, int to)
    {
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT ? UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
                                   "INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) "
                                   "SELECT i, hex(randomblob(20)), hex(randomblob(10)), i * 0.25 FROM n"),
                    {from, to});
    }
    QString contents(data::Database& db)
    {
        return db.scalar(QStringLiteral("SELECT COUNT(*) || ' ' || SUM(Saldo) || ' ' || SUM(length(Nome)) FROM CatFicha"))
            .toString();
    }
    // After a backup that failed or passed: the older copy whole, or a new
    // copy sound and equal to the shop's file; never a partial copy left.
    void expectOlderOrWhole(bool failed)
    {
        EXPECT_FALSE(QFileInfo::exists(data::partialCopyPath(destination_)));
        if (failed) {
            EXPECT_EQ(bytesOf(destination_), older_);
            return;
        }
        ASSERT_TRUE(data::isSoundDatabase(destination_, {QStringLiteral("CatFicha")}));
        data::Database copy = data::Database::open(destination_);
        EXPECT_EQ(contents(copy), contents(db_));
    }

    // Runs `sql` on a connection of its own to the shop's file, as another
    // program would.
    void rawExec(const char* sql)
    {
        const testing_support::EngineReach reach(path_);
        const QByteArray file = QFile::encodeName(path_);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(file.constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(raw);
        char* message = nullptr;
        const int rc = sqlite3_exec(raw, sql, nullptr, nullptr, &message);
        EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
        sqlite3_free(message);
        sqlite3_close(raw);
    }

    QString destination_;
    QByteArray older_;
};

// A destination with room for a little less than the copy, a little more,
// or far less: the copy is refused with 3043 and the older one stays, or it
// is whole; it is never reported done while damaged.
TEST_F(BackupCopy, AFullDestinationFailsTheCopyAndKeepsTheOlderOne)
{
    const qint64 size = QFileInfo(path_).size();
    const qint64 page = db_.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    ASSERT_GT(size, 4 * 65536);
    struct Case { const char* name; qint64 room; bool fits; };
    for (const Case& c : {Case{"one page short", size - page, false}, Case{"one byte short", size - 1, false},
                          Case{"a run short", size - 65536 - page, false}, Case{"half", size / 2, false},
                          Case{"one page", page, false}, Case{"exactly", size, true},
                          Case{"one page over", size + page, true}}) {
        SCOPED_TRACE(c.name);
        bool failed = false;
        {
            FaultyDisk disk;
            disk.roomFor(c.room);
            try {
                data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")});
            } catch (const data::Error& e) {
                EXPECT_EQ(e.number(), err::DiskError) << e.what();
                failed = true;
            }
        }
        EXPECT_EQ(failed, !c.fits);
        expectOlderOrWhole(failed);
        if (!failed)
            writeBytes(destination_, older_);
    }
}

// Every write, sync and truncation of the copy failing in turn, as a full
// or failing disk: each run fails with 3043 and keeps the older copy, until
// the copy has no step left to fail.
TEST_F(BackupCopy, ADiskFailingAtAnyStepFailsTheCopyAndKeepsTheOlderOne)
{
    bool passed = false;
    int failures = 0;
    for (int step = 1; step < 400 && !passed; ++step) {
        SCOPED_TRACE(step);
        bool failed = false;
        {
            FaultyDisk disk;
            disk.failFrom(step, step % 2 ? FaultyDisk::Fault::DiskFull : FaultyDisk::Fault::IoError);
            try {
                data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")});
            } catch (const data::Error& e) {
                EXPECT_EQ(e.number(), err::DiskError) << e.what();
                failed = true;
            }
        }
        failures += failed;
        passed = !failed;
        expectOlderOrWhole(failed);
    }
    EXPECT_TRUE(passed);
    EXPECT_GE(failures, 3);   // the runs of pages and the sync at least
}

// A shop's file damaged where the engine still reads it: an index whose
// entries disagree with its table's rows, an index whose stored copy of the
// row id's column (INTEGER PRIMARY KEY) disagrees with the row, an index
// whose entries are out of
// its order, a unique index holding a key twice (only a check of each row
// against its indexes sees those), one page of the table overwritten, a
// page that two trees use, a page that no tree uses, a freelist that
// miscounts its pages or claims a page a table uses. The copy, synced while
// it is checked, is refused with 3224 (the shop's file is damaged) and the
// older one stays; once the file is mended a backup passes again.
TEST_F(BackupCopy, ADamagedFileIsNeverCopiedOverTheOlderOne)
{
    const int page = db_.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    ASSERT_EQ(db_.scalar(QStringLiteral("PRAGMA freelist_count")).toInt(), 0);
    const QByteArray sound = bytesOf(path_);
    struct Case { const char* name; std::function<void()> damage; };
    const Case cases[] = {
        {"an index that disagrees with its table",
         [&] {
             rawExec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '(\"Saldo\"', "
                     "'(\"Nascimento\"') WHERE type = 'index' AND tbl_name = 'CatFicha'");
         }},
        {"an index whose stored row id key disagrees with its row",
         [&] {
             rawExec("CREATE TABLE Sinal (Id INTEGER PRIMARY KEY, Chave INTEGER, Outra INTEGER); "
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                     "INSERT INTO Sinal SELECT i, 3 * i, CASE i WHEN 40 THEN 999999 ELSE i END FROM n; "
                     "CREATE INDEX iSinal ON Sinal (Chave, Outra); "
                     "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '(Chave, Outra)', "
                     "'(Chave, Id)') WHERE name = 'iSinal'");
         }},
        {"an index out of its order",
         [&] {
             rawExec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '\"Saldo\" DESC', "
                     "'\"Saldo\"') WHERE type = 'index' AND tbl_name = 'CatFicha'");
         }},
        {"a unique index holding a key twice",
         [&] {
             rawExec("UPDATE CatFicha SET Cidade = 'X', Nome = 'Y' WHERE Código IN (700, 5200); "
                     "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', "
                     "'CREATE UNIQUE INDEX') WHERE type = 'index' AND sql LIKE '%(\"Cidade\", \"Nome\")%'");
         }},
        {"a page overwritten",
         [&] {
             QFile f(path_);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             ASSERT_TRUE(f.seek(qint64(sound.size() / page / 2) * page));
             ASSERT_EQ(f.write(QByteArray(page, char(0x5A))), page);
         }},
        {"a page used by two trees",
         [&] {
             rawExec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = (SELECT max(rootpage) FROM "
                     "sqlite_master WHERE type = 'index' AND tbl_name = 'CatFicha') WHERE type = 'index' AND rootpage = "
                     "(SELECT min(rootpage) FROM sqlite_master WHERE type = 'index' AND tbl_name = 'CatFicha')");
         }},
        {"a page no tree uses",
         [&] {
             QByteArray bytes = sound + QByteArray(page, '\0');
             const quint32 pages = quint32(bytes.size() / page);
             for (int k = 0; k < 4; ++k)
                 bytes[28 + k] = char(pages >> (24 - 8 * k));
             writeBytes(path_, bytes);
         }},
        {"a freelist that miscounts its pages",
         [&] {
             rawExec("DELETE FROM CatFicha WHERE Código > 5500");
             QByteArray bytes = bytesOf(path_);
             ASSERT_GT(bytes[39], 0);
             bytes[39] = char(bytes[39] - 1);
             writeBytes(path_, bytes);
         }},
        {"a freelist claiming a table's page",
         [&] {
             rawExec("DELETE FROM CatFicha WHERE Código > 5500");
             QByteArray bytes = bytesOf(path_);
             const qint64 root = db_.scalar(QStringLiteral("SELECT rootpage FROM sqlite_master WHERE name = 'CatFicha'"))
                                     .toInt();
             QByteArray trunk = bytes.mid(32, 4);
             const qint64 first = (quint8(trunk[0]) << 24) | (quint8(trunk[1]) << 16) | (quint8(trunk[2]) << 8) | quint8(trunk[3]);
             ASSERT_GT(first, 0);
             // The first trunk's first leaf becomes the table's root page.
             const qint64 at = (first - 1) * page + 8;
             for (int k = 0; k < 4; ++k)
                 bytes[at + k] = char(quint32(root) >> (24 - 8 * k));
             writeBytes(path_, bytes);
         }},
    };
    struct Way { const char* name; std::function<void()> progress; };
    const Way ways[] = {{"in one read", {}}, {"in steps", [] {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.damage();
        ASSERT_FALSE(data::isSoundDatabase(path_));
        for (const Way& w : ways) {
            SCOPED_TRACE(w.name);
            EXPECT_DATA_ERROR(err::DatabaseDamaged,
                              data::backupDatabase(path_, destination_, w.progress, {QStringLiteral("CatFicha")}));
            expectOlderOrWhole(true);
        }
        writeBytes(path_, sound);
        ASSERT_TRUE(data::isSoundDatabase(path_));
    }
    db_.close();
    db_ = data::Database::open(path_);
    data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")});
    expectOlderOrWhole(false);
}

// What the engine's quick check of the file at `path` says.
QString quickCheck(const QString& path)
{
    const testing_support::EngineReach reach(path);
    sqlite3* raw = nullptr;
    QString answer;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        data::detail::registerTextFunctions(raw);
        if (sqlite3_prepare_v2(raw, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return answer;
}

// A value that a table's row and its index entries each store, changed on
// its page in one of those trees alone, a letter for another: the file
// keeps its structure (the engine's quick check finds nothing), but the
// index no longer holds the table's rows. Each copy of the value is
// changed in turn: a short name held by the customers' table and by two of
// its indexes; a long key whose end both the table and its index keep on
// overflow pages; a key of an index on columns added to a table after
// rows were stored (rows too short to hold them: one column with no
// default, one with a default). Every one is refused by the check of a
// whole file and by the backup, and the file passes again once mended.
TEST_F(BackupCopy, AValueChangedInOneTreeAloneFailsTheCheck)
{
    rawExec("UPDATE CatFicha SET Nome = 'ZEFERINO DA COSTA' WHERE Código = 777; "
            "CREATE TABLE Longa (Chave TEXT, Outra INTEGER); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30) "
            "INSERT INTO Longa SELECT printf('%03d', i) || replace(hex(zeroblob(2600)), '00', 'ab') || "
            "printf('FIM%03d', i), i FROM n; "
            "CREATE INDEX iLonga ON Longa (Chave); "
            "CREATE TABLE Tardia (A INTEGER, B TEXT); "
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
            "INSERT INTO Tardia SELECT i, 'B' || i FROM n; "
            "ALTER TABLE Tardia ADD COLUMN C INTEGER DEFAULT 7; "
            "ALTER TABLE Tardia ADD COLUMN D TEXT; "
            "WITH RECURSIVE n(i) AS (SELECT 401 UNION ALL SELECT i + 1 FROM n WHERE i < 800) "
            "INSERT INTO Tardia SELECT i, 'B' || i, i % 5, printf('TARDIO%04d', i) FROM n; "
            "CREATE INDEX iTardiaC ON Tardia (C, A); "
            "CREATE INDEX iTardiaD ON Tardia (D, B);");
    const QByteArray sound = bytesOf(path_);
    ASSERT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Longa"), QStringLiteral("Tardia")}));
    struct Case { const char* name; QByteArray value; int copies; };
    const Case cases[] = {
        {"a short name", "ZEFERINO DA COSTA", 3},
        {"the end of a long key", "FIM017", 2},
        {"a column added later, with no default", "TARDIO0555", 2},
    };
    for (const Case& c : cases)
        for (int copy = 0; copy < c.copies; ++copy) {
            SCOPED_TRACE(QStringLiteral("%1, copy %2").arg(QLatin1String(c.name)).arg(copy).toStdString());
            QByteArray bytes = sound;
            qsizetype at = -1;
            for (int k = 0; k <= copy; ++k)
                at = bytes.indexOf(c.value, at + 1);
            ASSERT_GE(at, 0);
            ASSERT_TRUE(copy + 1 < c.copies || bytes.indexOf(c.value, at + 1) < 0) << "more copies than expected";
            const qsizetype letter = at + c.value.size() - 2;
            bytes[letter] = char(bytes[letter] == 'A' ? 'E' : bytes[letter] + 1);
            writeBytes(path_, bytes);
            EXPECT_EQ(quickCheck(path_), "ok");
            EXPECT_FALSE(data::isSoundDatabase(path_));
            EXPECT_DATA_ERROR(err::DatabaseDamaged, data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")}));
            expectOlderOrWhole(true);
        }
    // A column with a default, added after rows were stored: its index
    // made to name another column, which the rows hold with other values.
    rawExec("PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, '(C, A)', '(C, B)') "
            "WHERE name = 'iTardiaC'");
    EXPECT_EQ(quickCheck(path_), "ok");
    EXPECT_FALSE(data::isSoundDatabase(path_));
    EXPECT_DATA_ERROR(err::DatabaseDamaged, data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")}));
    expectOlderOrWhole(true);
    writeBytes(path_, sound);
    EXPECT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Longa"), QStringLiteral("Tardia")}));
    data::backupDatabase(path_, destination_, {}, {QStringLiteral("Tardia")});
    EXPECT_TRUE(data::isSoundDatabase(destination_, {QStringLiteral("Longa"), QStringLiteral("Tardia")}));
}

// A backup, and the check of a whole file, read the file beside a read
// transaction of this process on it and leave that transaction's lock in
// place (closing a descriptor of a file drops every lock the process holds
// on it): another workstation's save waits for the transaction to end.
TEST_F(BackupCopy, ABackupKeepsThisProcesssLocksOnTheFile)
{
    const testing_support::EngineReach reach(path_);
    sqlite3* reader = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &reader, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    data::detail::registerTextFunctions(reader);
    ASSERT_EQ(sqlite3_exec(reader, "BEGIN; SELECT COUNT(*) FROM CatFicha", nullptr, nullptr, nullptr), SQLITE_OK);
    data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")});
    EXPECT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("CatFicha")}));
    Peer writer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(writer.send(QStringLiteral("patience 200")), "ok");
    ASSERT_EQ(writer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    EXPECT_TRUE(writer.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 1")).startsWith(QLatin1String("err")))
        << "the save did not wait for this process's read";
    ASSERT_EQ(sqlite3_exec(reader, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(reader);
    EXPECT_EQ(writer.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 1")), "ok");
    ASSERT_EQ(writer.send(QStringLiteral("close")), "ok");
}

// Another workstation commits, again and again, a change to every row
// while backups run: each copy holds one state of the file (every row
// changed by the same number of commits), passes the check a restore makes
// and is taken by a restore; the writer is never refused.
TEST_F(BackupCopy, AWriterOfAnotherWorkstationNeitherMixesACopyNorIsRefused)
{
    db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = 0"));
    const int rows = db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toInt();
    const QString stop = folder_.file(QStringLiteral("pare"));
    Peer writer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(writer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    writer.post(QStringLiteral("repeat %1 1 exec UPDATE CatFicha SET Saldo = Saldo + 1").arg(stop));
    QSet<int> states;
    for (int k = 0; k < 40 && states.size() < 4; ++k) {
        SCOPED_TRACE(k);
        data::backupDatabase(path_, destination_, {}, {QStringLiteral("CatFicha")});
        ASSERT_TRUE(data::isSoundDatabase(destination_, {QStringLiteral("CatFicha")}));
        data::Database copy = data::Database::open(destination_);
        EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) || ' ' || COUNT(DISTINCT Saldo) FROM CatFicha")).toString(),
                  QStringLiteral("%1 1").arg(rows));
        states << copy.scalar(QStringLiteral("SELECT MIN(Saldo) FROM CatFicha")).toInt();
    }
    QFile(stop).open(QIODevice::WriteOnly);
    const QStringList answer = writer.receive().split(QLatin1Char(' '));
    ASSERT_EQ(answer.size(), 4) << answer.join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(answer[0], "ok");
    EXPECT_GT(answer[1].toInt(), 0);
    EXPECT_EQ(answer[2].toInt(), 0) << "the writer was refused";
    EXPECT_GE(states.size(), 2);
    ASSERT_EQ(writer.send(QStringLiteral("close")), "ok");

    // The last copy brought back by a restore.
    const QString brought = folder_.file(QStringLiteral("trazida.mdb"));
    ASSERT_TRUE(QFile::copy(destination_, brought));
    data::Database copy = data::Database::open(destination_);
    const QString kept = contents(copy);
    copy.close();
    db_.close();
    db_ = data::Database::open(path_, data::OpenMode::Exclusive);
    data::replaceDatabase(path_, brought, {QStringLiteral("CatFicha")});
    EXPECT_EQ(contents(db_), kept);
}

// A shop in a folder whose name holds letters that a file name written as
// an address must escape is copied and checked like any other.
TEST_F(BackupCopy, AFolderNameOfAnyLettersIsCopied)
{
    db_.close();
    const QString odd = folder_.file(QStringLiteral("cópia #1?%20 a&b=c"));
    ASSERT_TRUE(QDir().mkpath(odd));
    const QString shop = QDir(odd).filePath(QStringLiteral("DRAVIK.MDB"));
    ASSERT_TRUE(QFile::copy(path_, shop));
    const QString copy = QDir(odd).filePath(QStringLiteral("copia.mdb"));
    data::backupDatabase(shop, copy, {}, {QStringLiteral("CatFicha")});
    EXPECT_TRUE(data::isSoundDatabase(copy, {QStringLiteral("CatFicha")}));
    data::Database original = data::Database::open(shop);
    data::Database copied = data::Database::open(copy);
    EXPECT_EQ(contents(copied), contents(original));
}

// A file is whole only when its size is at least the page size times the
// page count of its header (the engine never reads what follows), it is
// ours, sound, and holds the tables asked.
TEST_F(BackupCopy, TheCheckOfAWholeFile)
{
    db_.close();
    const QByteArray good = bytesOf(path_);
    const int page = 4096;
    ASSERT_EQ(good.size() % page, 0);
    QByteArray foreign = good;
    foreign[68] = char(foreign[68] ^ 0x11);
    QByteArray grown = good + QByteArray(page, '\0');
    struct Case { const char* name; QByteArray bytes; QStringList tables; int number; };
    const QString checked = folder_.file(QStringLiteral("verificado.mdb"));
    for (const Case& c : {Case{"whole", good, {QStringLiteral("catficha")}, 0},
                          Case{"cut by 1 byte", good.left(good.size() - 1), {}, err::DatabaseDamaged},
                          Case{"cut by 2 bytes", good.left(good.size() - 2), {}, err::DatabaseDamaged},
                          Case{"cut by 10 bytes", good.left(good.size() - 10), {}, err::DatabaseDamaged},
                          Case{"cut by one page", good.left(good.size() - page), {}, err::DatabaseDamaged},
                          Case{"a page too many", grown, {}, 0},
                          Case{"not ours", foreign, {}, err::UnrecognizedFormat},
                          Case{"empty", QByteArray(), {}, err::UnrecognizedFormat},
                          Case{"without a table", good, {QStringLiteral("CatFicha"), QStringLiteral("CatLoja")},
                               err::TableNotFound}}) {
        SCOPED_TRACE(c.name);
        writeBytes(checked, c.bytes);
        EXPECT_EQ(data::isSoundDatabase(checked, c.tables), c.number == 0);
        if (c.number == 0)
            EXPECT_NO_THROW(data::requireSoundDatabase(checked, c.tables));
        else
            EXPECT_DATA_ERROR(c.number, data::requireSoundDatabase(checked, c.tables));
    }
}

// ---- The check of a whole file against files damaged on their pages:
// each named fault of a tree, of the freelist or of a row is refused, and
// no file that the engine's own full check refuses, damaged at random
// bytes of random pages, is passed.

constexpr int kPage = 4096;

quint32 get4(const QByteArray& b, qint64 at)
{
    return quint32(quint8(b[at])) << 24 | quint32(quint8(b[at + 1])) << 16 | quint32(quint8(b[at + 2])) << 8
           | quint8(b[at + 3]);
}
quint32 get2(const QByteArray& b, qint64 at) { return quint32(quint8(b[at])) << 8 | quint8(b[at + 1]); }
void put4(QByteArray& b, qint64 at, quint32 v)
{
    for (int k = 0; k < 4; ++k)
        b[at + k] = char(v >> (24 - 8 * k));
}
void put2(QByteArray& b, qint64 at, quint32 v)
{
    b[at] = char(v >> 8);
    b[at + 1] = char(v);
}
qint64 pageAt(quint32 page) { return qint64(page - 1) * kPage; }
// Where the tree header of `page` starts.
qint64 headerOf(quint32 page) { return pageAt(page) + (page == 1 ? 100 : 0); }
// Where the `k`th cell of tree page `page` starts.
qint64 cellOf(const QByteArray& b, quint32 page, int k)
{
    const qint64 h = headerOf(page);
    const bool leaf = quint8(b[h]) == 13 || quint8(b[h]) == 10;
    return pageAt(page) + get2(b, h + (leaf ? 8 : 12) + 2 * k);
}

// Swaps the first two cell pointers of tree leaf `page`: its first two
// entries out of order.
void swapFirstTwoCells(QByteArray& b, quint32 page)
{
    const qint64 pointers = headerOf(page) + 8;
    const quint32 first = get2(b, pointers);
    put2(b, pointers, get2(b, pointers + 2));
    put2(b, pointers + 2, first);
}

// Runs `sql` on a connection of its own, as another program would; its
// first answer's first column, as text.
QString execOn(const QString& path, const char* sql, int flags = SQLITE_OPEN_READWRITE)
{
    const testing_support::EngineReach reach(path);
    sqlite3* raw = nullptr;
    QString answer;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags, nullptr) == SQLITE_OK) {
        data::detail::registerTextFunctions(raw);
        sqlite3_exec(
            raw, sql,
            [](void* to, int, char** values, char**) {
                if (static_cast<QString*>(to)->isNull())
                    *static_cast<QString*>(to) = QString::fromUtf8(values[0] ? values[0] : "");
                return 0;
            },
            &answer, nullptr);
    }
    sqlite3_close(raw);
    return answer;
}

// The first overflow page of the first cell of table leaf `page`.
quint32 firstOverflowPage(const QByteArray& b, quint32 page)
{
    const auto* c = reinterpret_cast<const unsigned char*>(b.constData() + cellOf(b, page, 0));
    const auto varint = [&c] {
        quint64 v = 0;
        for (int i = 0; i < 9; ++i) {
            const unsigned char x = *c++;
            if (i == 8)
                return (v << 8) | x;
            v = (v << 7) | (x & 0x7f);
            if (!(x & 0x80))
                break;
        }
        return v;
    };
    const quint64 payload = varint();
    varint();   // the row id
    const quint64 usable = kPage, most = usable - 35, least = (usable - 12) * 32 / 255 - 23;
    quint64 local = least + (payload - least) % (usable - 4);
    if (local > most)
        local = least;
    const auto* p = c + local;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

class WholeFileCheck : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1500) "
                                   "INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) "
                                   "SELECT i, printf('%024X', i * 2654435761 % 1000000007), "
                                   "printf('%012X', i * 40503 % 65521), i * 0.25 FROM n"));
        db_.close();
        // Rows far apart by row id, over many leaves; a small table of
        // two levels whose row ids fit between the first two leaves of
        // the other; long values on overflow pages; a column that may not
        // be Null added with a default after rows were stored; a
        // freelist.
        execOn(path_, "CREATE TABLE Larga (A INTEGER, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000) "
                       "INSERT INTO Larga (rowid, A, B) SELECT i * 1000, i, printf('%090d', i) FROM n; "
                       "CREATE TABLE Funda (A INTEGER, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20) "
                       "INSERT INTO Funda (rowid, A, B) SELECT 1000 + i, i, printf('%01000d', i) FROM n; "
                       "CREATE TABLE Longa (Chave TEXT NOT NULL, Outra INTEGER); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1) "
                       "INSERT INTO Longa SELECT printf('%03d', i) || printf('%015000d', i), i FROM n; "
                       "CREATE INDEX iLonga ON Longa (Outra); "
                       "CREATE TABLE Tardia (A INTEGER NOT NULL, B TEXT); "
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                       "INSERT INTO Tardia SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE 'B' || i END FROM n; "
                       "ALTER TABLE Tardia ADD COLUMN C INTEGER NOT NULL DEFAULT 5; "
                       "ALTER TABLE Tardia ADD COLUMN D TEXT; "
                       "CREATE TABLE Lixo (A TEXT); "
                       "INSERT INTO Lixo SELECT printf('%0500d', B) FROM Tardia; DROP TABLE Lixo;");
        sound_ = bytesOf(path_);
        ASSERT_EQ(get4(sound_, 16) >> 16, quint32(kPage));
        ASSERT_GT(get4(sound_, 36), 3u) << "the file keeps a freelist";
        ASSERT_EQ(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        ASSERT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Tardia"), QStringLiteral("Larga")}));
    }
    // The file's bytes after `sql`, its check passing.
    QByteArray soundAfter(const char* sql)
    {
        execOn(path_, sql);
        EXPECT_TRUE(data::isSoundDatabase(path_));
        return bytesOf(path_);
    }
    // The file written with `bytes`: its check passes when `sound`, else
    // refuses it.
    void expectChecked(const QByteArray& bytes, bool sound)
    {
        writeBytes(path_, bytes);
        EXPECT_EQ(data::isSoundDatabase(path_), sound);
    }
    // The file written with `bytes`: its check passes exactly when the
    // engine's full check on a connection that may write passes it; the
    // engine's verdict.
    bool expectEngineVerdict(const QByteArray& bytes)
    {
        writeBytes(path_, bytes);
        const QString engine = execOn(path_, "PRAGMA integrity_check");
        EXPECT_EQ(data::isSoundDatabase(path_), engine == QStringLiteral("ok")) << engine.toStdString();
        return engine == QStringLiteral("ok");
    }
    quint32 rootOf(const char* name)
    {
        return quint32(execOn(path_, QByteArray("SELECT rootpage FROM sqlite_master WHERE name = '") + name + "'")
                           .toUInt());
    }
    QByteArray sound_;
};

// Each named fault, made on the bytes of a sound file or through the
// schema, is refused; the engine's own check refuses each too.
TEST_F(WholeFileCheck, EachFaultOfAPageOrARowIsRefused)
{
    const quint32 larga = rootOf("Larga");
    const quint32 funda = rootOf("Funda");
    const quint32 longa = rootOf("Longa");
    ASSERT_EQ(quint8(sound_[headerOf(larga)]), 5) << "a root with leaves below it";
    ASSERT_EQ(quint8(sound_[headerOf(funda)]), 5);
    ASSERT_EQ(quint8(sound_[headerOf(longa)]), 13) << "a root that is a leaf";
    const qint64 firstChild = cellOf(sound_, larga, 0);
    const qint64 secondChild = cellOf(sound_, larga, 1);
    struct Case { const char* name; std::function<void(QByteArray&)> damage; QByteArray sql; };
    const Case cases[] = {
        {"a page used by two trees", {},
         QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = ")
             + QByteArray::number(get4(sound_, firstChild)) + " WHERE name = 'Funda'"},
        {"a page never used",
         [&](QByteArray& b) {
             b += QByteArray(kPage, '\0');
             put4(b, 28, quint32(b.size() / kPage));
         },
         {}},
        {"a child pointer past the end",
         [&](QByteArray& b) { put4(b, secondChild, quint32(b.size() / kPage) + 3); }, {}},
        {"two cells overlapping",
         [&](QByteArray& b) {
             const qint64 pointers = headerOf(get4(b, firstChild)) + 8;
             put2(b, pointers + 2, get2(b, pointers));
         },
         {}},
        {"row ids out of order", [&](QByteArray& b) { swapFirstTwoCells(b, get4(b, firstChild)); }, {}},
        {"a row id past its parent's key",
         [&](QByteArray& b) {
             // The first leaf's key in its parent, a varint of 3 bytes,
             // made smaller than the leaf's last row id.
             ASSERT_EQ(quint8(b[firstChild + 4]) & 0x80, 0x80);
             b[firstChild + 4] = char(quint8(b[firstChild + 4]) - 1);
         },
         {}},
        {"an overflow chain cut short",
         [&](QByteArray& b) {
             const quint32 first = firstOverflowPage(b, longa);
             ASSERT_NE(get4(b, pageAt(first)), 0u) << "a chain of more than one page";
             put4(b, pageAt(first), 0);
         },
         {}},
        {"an overflow chain running on into a free page",
         [&](QByteArray& b) {
             quint32 last = firstOverflowPage(b, longa);
             while (get4(b, pageAt(last)) != 0)
                 last = get4(b, pageAt(last));
             put4(b, pageAt(last), get4(b, 32));
         },
         {}},
        {"a page's count of fragmented bytes wrong",
         [&](QByteArray& b) {
             const qint64 h = headerOf(get4(b, firstChild));
             b[h + 7] = char(quint8(b[h + 7]) + 1);
         },
         {}},
        {"a cell before the start of the content area",
         [&](QByteArray& b) {
             const quint32 leaf = get4(b, firstChild);
             const qint64 h = headerOf(leaf);
             put2(b, h + 5, get2(b, h + 5) + 1);
         },
         {}},
        {"a freeblock over a cell",
         [&](QByteArray& b) {
             const quint32 leaf = get4(b, firstChild);
             const qint64 h = headerOf(leaf);
             const quint32 cell = get2(b, h + 8);
             ASSERT_EQ(get2(b, h + 1), 0u) << "a page with no freeblock";
             put2(b, h + 1, cell);
             put2(b, pageAt(leaf) + cell + 2, 8);
         },
         {}},
        {"a freelist count one short", [&](QByteArray& b) { put4(b, 36, get4(b, 36) - 1); }, {}},
        {"a freelist count one over", [&](QByteArray& b) { put4(b, 36, get4(b, 36) + 1); }, {}},
        {"a freelist trunk counting too many leaves",
         [&](QByteArray& b) { put4(b, pageAt(get4(b, 32)) + 4, kPage / 4); }, {}},
        {"a column that may not be Null holding Null", {},
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'B TEXT', 'B TEXT NOT NULL') "
         "WHERE name = 'Tardia'"},
        {"a column added later that may not be Null, with no default", {},
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'D TEXT', 'D TEXT NOT NULL') "
         "WHERE name = 'Tardia'"},
        {"leaves at different depths",
         [&](QByteArray& b) {
             // The first leaf of the wide table swapped for the deep
             // table's root, whose leaves hold row ids inside its bounds;
             // that leaf becomes the deep table's root.
             put4(b, firstChild, funda);
         },
         QByteArray("PRAGMA writable_schema = ON; UPDATE sqlite_master SET rootpage = ")
             + QByteArray::number(get4(sound_, firstChild)) + " WHERE name = 'Funda'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path_, sound_);
        if (!c.sql.isEmpty())
            execOn(path_, c.sql.constData());
        if (c.damage) {
            QByteArray bytes = bytesOf(path_);
            c.damage(bytes);
            writeBytes(path_, bytes);
        }
        EXPECT_NE(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_FALSE(data::isSoundDatabase(path_));
    }
    writeBytes(path_, sound_);
    EXPECT_TRUE(data::isSoundDatabase(path_));
}

// Records whose header and values do not add up, in a table whose rows
// have their first fields read (a column that may not be Null, an indexed
// one) and the rest only counted: each is refused, in a field read or in
// one counted. A sound record holding a type of two bytes passes.
TEST_F(WholeFileCheck, EachMalformedRecordIsRefused)
{
    const QByteArray sound = soundAfter("CREATE TABLE Curta (A INTEGER NOT NULL, B TEXT, C INTEGER, D TEXT); "
                                       "CREATE INDEX iCurta ON Curta (B); "
                                       "INSERT INTO Curta VALUES (0, 'b', 1, 'd'), (8, 'c', 6, printf('%070d', 1))");
    const quint32 curta = rootOf("Curta");
    ASSERT_EQ(quint8(sound[headerOf(curta)]), 13) << "a root that is a leaf";
    // The first row's record, past its cell's payload size and row id:
    // a header of 5 bytes (its size, then the types of A, B, C and D: 0
    // and 1 are types of no bytes), then a byte of B and one of D. A
    // reserved type (read as Null) in place of a type of no bytes leaves
    // the bytes adding up, and A may not be Null.
    const qint64 record = cellOf(sound, curta, 0) + 2;
    ASSERT_EQ(quint8(sound[record - 2]), 7);
    ASSERT_EQ(sound.mid(record, 5), QByteArray("\x05\x08\x0f\x09\x0f", 5));
    struct Case { const char* name; int at; quint8 byte; };
    for (const Case& c : {Case{"a reserved type in a column that may not be Null", 1, 10},
                          Case{"a header longer than its record", 0, 8},
                          Case{"a header of no bytes", 0, 0},
                          Case{"a header's size of two bytes, past the record", 0, 0x81},
                          Case{"a value running past the record", 3, 6},
                          Case{"bytes left after the last value", 2, 13},
                          Case{"a type of two bytes running past the header", 4, 0x81}}) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = sound;
        bytes[record + c.at] = char(c.byte);
        expectChecked(bytes, false);
    }
    expectChecked(sound, true);
}

// What only a connection that may write reads, the column-type rule and
// the header's vacuum flags: a CHECK constraint's text damaged in the
// schema (a function's name, a column's name unquoted), which such a
// connection cannot parse, or a bound of it changed so that the rows break
// it, its text no longer the layer's own; a value changed on its page so that it breaks a CHECK; a
// record whose type changed so that a TEXT column holds a number, or an
// INTEGER column a text that reads as one; the incremental-vacuum flag set
// on a file without auto-vacuum. The engine's check on a connection that
// may write refuses each, and so does the check of a whole file. A sound
// file in WAL mode, closed, passes both, with or without a WAL beside it.
TEST_F(WholeFileCheck, EachFaultOnlyTheWritingEngineSeesIsRefused)
{
    const QByteArray sound = soundAfter("CREATE TABLE Tipos (A INTEGER NOT NULL, B TEXT, C INTEGER, D TEXT, "
                                       "V INTEGER CONSTRAINT rg CHECK (V BETWEEN 0 AND 100)); "
                                       "INSERT INTO Tipos VALUES (0, 'b', 53, 'd', 50)");
    const quint32 types = rootOf("Tipos");
    ASSERT_EQ(quint8(sound[headerOf(types)]), 13) << "a root that is a leaf";
    // The row's record, past its cell's payload size and row id: a header
    // of 6 bytes (its size, then the types of A to V: 0 is 8, 'b' a text
    // of one byte, 53 and 50 integers of one byte), then 'b', 53, 'd', 50.
    const qint64 record = cellOf(sound, types, 0) + 2;
    ASSERT_EQ(sound.mid(record, 10), QByteArray("\x06\x08\x0f\x01\x0f\x01" "b5d2", 10));
    struct Case { const char* name; QByteArray sql; std::function<void(QByteArray&)> damage; };
    const Case cases[] = {
        {"a function's name in a CHECK",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'CHECK(length(', 'CHECK(lengtx(') "
         "WHERE name = 'CatFicha'",
         {}},
        {"a column's name in a CHECK",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'length(\"Nome\")', "
         "'length(Nomx)') WHERE name = 'CatFicha'",
         {}},
        {"a CHECK's bound changed, its text still parsing",
         "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = replace(sql, 'length(\"Nome\") <= 40', "
         "'length(\"Nome\") <= 4') WHERE name = 'CatFicha'",
         {}},
        {"a value that breaks a CHECK", {}, [&](QByteArray& b) { b[record + 9] = char(0x96); }},
        {"a number in a TEXT column", {}, [&](QByteArray& b) { b[record + 2] = char(0x01); }},
        {"a text that reads as a number in an INTEGER column", {}, [&](QByteArray& b) { b[record + 3] = char(0x0f); }},
        {"incremental vacuum without auto-vacuum", {}, [&](QByteArray& b) { put4(b, 64, 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeBytes(path_, sound);
        if (!c.sql.isEmpty())
            execOn(path_, c.sql.constData());
        if (c.damage) {
            QByteArray bytes = bytesOf(path_);
            c.damage(bytes);
            writeBytes(path_, bytes);
        }
        ASSERT_NE(bytesOf(path_), sound);
        EXPECT_NE(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_FALSE(data::isSoundDatabase(path_));
    }

    // In WAL mode, closed: its WAL folded in and removed, or left beside it
    // holding commits.
    const QString wal = path_ + QStringLiteral("-wal");
    writeBytes(path_, sound);
    execOn(path_, "PRAGMA journal_mode = WAL");
    ASSERT_FALSE(QFileInfo::exists(wal));
    EXPECT_EQ(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Tipos")}));
    const testing_support::EngineReach reach(path_);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    EXPECT_EQ(sqlite3_exec(raw, "INSERT INTO Tipos VALUES (1, 'c', 54, 'e', 51)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    ASSERT_GT(QFileInfo(wal).size(), 0);
    EXPECT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Tipos")}));
    EXPECT_EQ(execOn(path_, "SELECT count(*) FROM Tipos"), QStringLiteral("2"));
    QFile::remove(wal);
    QFile::remove(path_ + QStringLiteral("-shm"));
    expectChecked(sound, true);
}

// An index of more leaves under one page than are read at a time: two
// entries swapped on any of its leaves, the first, the last of a run of
// leaves read together, the first of the next and the last leaf, are
// refused.
TEST_F(WholeFileCheck, EntriesOutOfOrderOnAnyLeafOfAWideIndexAreRefused)
{
    const QByteArray sound = soundAfter("CREATE TABLE Muitas (A INTEGER); "
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                                       "INSERT INTO Muitas SELECT i * 7 FROM n; "
                                       "CREATE INDEX iMuitas ON Muitas (A)");
    const quint32 root = rootOf("iMuitas");
    ASSERT_EQ(quint8(sound[headerOf(root)]), 2) << "an inner index page over the leaves";
    const int children = int(get2(sound, headerOf(root) + 3)) + 1;
    ASSERT_GT(children, 40);
    for (const int k : {0, 31, 32, children - 1}) {
        SCOPED_TRACE(k);
        const quint32 leaf = k < children - 1 ? get4(sound, cellOf(sound, root, k)) : get4(sound, headerOf(root) + 8);
        ASSERT_EQ(quint8(sound[headerOf(leaf)]), 10);
        QByteArray bytes = sound;
        swapFirstTwoCells(bytes, leaf);
        expectChecked(bytes, false);
    }
    expectChecked(sound, true);
}

// Numbers stored in every size and kind the engine stores them (integers
// of each width and sign, 0 and 1, reals whole and not, in columns of each
// affinity) beside texts and blobs, in indexes read from the pages and a
// table whose rows are read by statements (a column added later with a
// default): the sound file passes. Two entries swapped on an index's page
// fail it, where they differ in the first column and where they tie on it
// and differ in the next.
TEST_F(WholeFileCheck, EveryKindOfValueIsReadAndOrderedAsTheEngineStoresIt)
{
    execOn(path_, "CREATE TABLE Numeros (N, R REAL, G INTEGER, T TEXT COLLATE NOCASE); "
                  "INSERT INTO Numeros (N) VALUES (0), (1), (-1), (127), (-128), (128), (32767), (-32768), "
                  "(8388607), (-8388608), (2147483647), (-2147483648), (140737488355327), (-140737488355328), "
                  "(9223372036854775807), (-9223372036854775808), (1.5), (-2.5), (3.0), (1e300), (-1e-300), "
                  "('texto'), ('Texto'), (x'00ff'), (x''), (''), (NULL); "
                  "UPDATE Numeros SET R = CASE WHEN typeof(N) IN ('integer', 'real') THEN N ELSE rowid * 0.5 END, "
                  "G = rowid % 3, T = CASE rowid % 4 WHEN 0 THEN 'abc' || rowid WHEN 1 THEN 'ABD' || rowid "
                  "WHEN 2 THEN 'Ab' ELSE 'ab ' || rowid END; "
                  "CREATE INDEX iNumerosN ON Numeros (N); "
                  "CREATE INDEX iNumerosR ON Numeros (R DESC); "
                  "CREATE INDEX iNumerosGT ON Numeros (G, T); "
                  "ALTER TABLE Numeros ADD COLUMN P INTEGER DEFAULT 3; "
                  "CREATE TABLE Antes (K INTEGER, V REAL); "
                  "INSERT INTO Antes SELECT rowid % 2, N FROM Numeros WHERE typeof(N) IN ('integer', 'real'); "
                  "ALTER TABLE Antes ADD COLUMN P INTEGER DEFAULT 3; "
                  "CREATE INDEX iAntes ON Antes (P, V, K)");
    const QByteArray sound = bytesOf(path_);
    ASSERT_EQ(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
    EXPECT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("Numeros"), QStringLiteral("Antes")}));
    struct Case { const char* index; int first; };
    // The first two entries of (G, T) share G; of (N), they differ.
    for (const Case& c : {Case{"iNumerosN", 0}, Case{"iNumerosGT", 0}, Case{"iNumerosR", 3}, Case{"iAntes", 2}}) {
        SCOPED_TRACE(c.index);
        const quint32 root = rootOf(c.index);
        QByteArray bytes = sound;
        ASSERT_EQ(quint8(bytes[headerOf(root)]), 10) << "an index of one leaf";
        const qint64 pointers = headerOf(root) + 8 + 2 * c.first;
        const quint32 first = get2(bytes, pointers);
        put2(bytes, pointers, get2(bytes, pointers + 2));
        put2(bytes, pointers + 2, first);
        writeBytes(path_, bytes);
        EXPECT_NE(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        EXPECT_FALSE(data::isSoundDatabase(path_));
    }
    writeBytes(path_, sound);
    EXPECT_TRUE(data::isSoundDatabase(path_));
}

// A real that is not a number (which the engine reads as Null, but finds
// in an index as Null only where the entry holds Null itself) written over
// a value of an indexed REAL column: in the row, in any of its index
// entries, or in both; the value the least of its index, where a Null
// sorts in an ascending index, or the greatest, where a Null sorts in a
// descending one; in a table of another program and in one this layer
// made (its rules read on its records). Each file passes the check of a
// whole file exactly when the engine's full check passes it, and the
// engine refuses some and passes others.
TEST_F(WholeFileCheck, ARealThatIsNotANumberInAnIndexIsCheckedAsTheEngineChecksIt)
{
    const QByteArray sound = soundAfter("CREATE TABLE Reais (K INTEGER, V REAL, W TEXT); "
                                       "CREATE INDEX iReaisV ON Reais (V); "
                                       "CREATE UNIQUE INDEX uReais ON Reais (V, W); "
                                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400) "
                                       "INSERT INTO Reais SELECT i, i + 0.5, 'w' || i FROM n; "
                                       "INSERT INTO Reais VALUES (0, -1234.5678, 'menor'), (1000, 9876.5432, 'maior'); "
                                       "UPDATE CatFicha SET Saldo = -4321.0625 WHERE Código = 7; "
                                       "UPDATE CatFicha SET Saldo = 8765.4375 WHERE Código = 8");
    const auto bigEndian = [](quint64 bits) {
        QByteArray b(8, '\0');
        for (int k = 0; k < 8; ++k)
            b[k] = char(bits >> (56 - 8 * k));
        return b;
    };
    const QByteArray nan = bigEndian(0x7ff8000000000001ULL);
    // The value, and where it is stored: the row and each index entry.
    struct Case { const char* name; double value; int places; };
    int refused = 0, passed = 0;
    for (const Case& c : {Case{"the least of two ascending indexes", -1234.5678, 3},
                          Case{"the greatest of two ascending indexes", 9876.5432, 3},
                          Case{"the least of a descending index, in a table of ours", -4321.0625, 2},
                          Case{"the greatest of a descending index, in a table of ours", 8765.4375, 2}}) {
        const QByteArray stored = bigEndian(std::bit_cast<quint64>(c.value));
        std::vector<qsizetype> places;
        for (qsizetype at = sound.indexOf(stored); at >= 0; at = sound.indexOf(stored, at + 1))
            places.push_back(at);
        ASSERT_EQ(int(places.size()), c.places) << c.name;
        for (unsigned mask = 1; mask < 1u << places.size(); ++mask) {
            SCOPED_TRACE(QStringLiteral("%1, places %2").arg(QString::fromUtf8(c.name)).arg(mask).toStdString());
            QByteArray bytes = sound;
            for (size_t k = 0; k < places.size(); ++k)
                if (mask >> k & 1)
                    bytes.replace(places[k], 8, nan);
            (expectEngineVerdict(bytes) ? passed : refused)++;
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(passed, 0);
    expectChecked(sound, true);
}

// The header's page count, which the engine trusts only when the header's
// version-valid-for number equals its change counter and the count is not
// 0; else it counts the pages from the file's length, as for a file last
// written by an older library: such a file of whole pages passes as the
// engine passes it, a page beyond those it uses is refused as the engine
// refuses it, and a file that is not whole pages is refused.
TEST_F(WholeFileCheck, AHeaderWhosePageCountIsNotValidIsReadAsTheEngineReadsIt)
{
    const quint32 pages = get4(sound_, 28);
    struct Case { const char* name; std::function<void(QByteArray&)> damage; int sound; };
    const Case cases[] = {
        {"version-valid-for behind the change counter", [](QByteArray& b) { put4(b, 92, get4(b, 24) - 1); }, 1},
        {"version-valid-for behind, the count 0",
         [](QByteArray& b) {
             put4(b, 92, get4(b, 24) - 1);
             put4(b, 28, 0);
         },
         1},
        {"version-valid-for behind, the count past the file",
         [&](QByteArray& b) {
             put4(b, 92, get4(b, 24) - 1);
             put4(b, 28, pages + 5);
         },
         1},
        {"version-valid-for behind, the count short of the file",
         [&](QByteArray& b) {
             put4(b, 92, get4(b, 24) - 1);
             put4(b, 28, pages - 2);
         },
         1},
        {"the count 0", [](QByteArray& b) { put4(b, 28, 0); }, 1},
        {"version-valid-for behind, a page no tree uses",
         [](QByteArray& b) {
             put4(b, 92, get4(b, 24) - 1);
             b += QByteArray(kPage, '\0');
         },
         0},
        {"version-valid-for behind, a byte short",
         [](QByteArray& b) {
             put4(b, 92, get4(b, 24) - 1);
             b.chop(1);
         },
         -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = sound_;
        c.damage(bytes);
        if (c.sound < 0) {
            expectChecked(bytes, false);
            continue;
        }
        EXPECT_EQ(expectEngineVerdict(bytes), c.sound == 1);
    }
}

// Bytes after the last page that a valid page count names, which the
// engine never reads: a page of zeros, a copy of one of the file's pages,
// and 713 bytes. Each file passes as the engine passes it.
TEST_F(WholeFileCheck, BytesAfterTheLastCountedPageAreLeftAsTheEngineLeavesThem)
{
    struct Case {
        const char* name;
        QByteArray tail;
    };
    for (const Case& c : {Case{"a page of zeros", QByteArray(kPage, '\0')}, Case{"a copy of a page", sound_.mid(kPage, kPage)},
                          Case{"713 bytes", QByteArray(713, char(0x5A))}}) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(expectEngineVerdict(sound_ + c.tail));
    }
}

// Fields of the reserved serial types 10 and 11, of no bytes, which the
// engine reads as Null: in rows, in a column that may not be Null, in an
// indexed column holding a number or Null, in one without an index, in a
// column of a table this layer made (its rules read on its records) that
// may be Null and in its column of yes or no, which may not; and in index
// entries in place of a number or of Null. Each file passes the check of a
// whole file exactly when the engine's full check passes it, and the
// engine refuses some and passes others.
TEST_F(WholeFileCheck, AFieldOfAReservedTypeIsReadAsTheEngineReadsIt)
{
    const QByteArray sound = soundAfter("CREATE TABLE Reservados (A INTEGER NOT NULL, C INTEGER, E, F TEXT); "
                                       "CREATE INDEX iReservadosC ON Reservados (C); "
                                       "CREATE INDEX iReservadosE ON Reservados (E); "
                                       "INSERT INTO Reservados VALUES (0, 1, NULL, NULL), (8, 6, 1, 'f'); "
                                       "INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) "
                                       "VALUES (99999, 'RESERVADO', 'X', 0.5)");
    // The first row's record, past its cell's payload size and row id: a
    // header of 5 bytes, its size and the types of A to F (0 and 1 are
    // types of no bytes, and so are the reserved types).
    const qint64 row = cellOf(sound, rootOf("Reservados"), 0) + 2;
    ASSERT_EQ(sound.mid(row, 5), QByteArray("\x05\x08\x09\x00\x00", 5));
    // The first entry of each index, past its payload size: C's holds 1,
    // E's Null, each of row id 1.
    const qint64 entryC = cellOf(sound, rootOf("iReservadosC"), 0) + 1;
    const qint64 entryE = cellOf(sound, rootOf("iReservadosE"), 0) + 1;
    ASSERT_EQ(sound.mid(entryC, 3), QByteArray("\x03\x09\x09", 3));
    ASSERT_EQ(sound.mid(entryE, 3), QByteArray("\x03\x00\x09", 3));
    // The customer's record: its header's size, then the types of Código
    // (3 bytes), Nome, Cidade, Nascimento (Null), Saldo (a real) and
    // Bloqueado (0), then Código's bytes and Nome's.
    const qint64 customer = sound.indexOf("\x01\x86\x9fRESERVADO") - 7;
    ASSERT_EQ(sound.mid(customer, 7), QByteArray("\x07\x03\x1f\x0f\x00\x07\x08", 7));
    struct Case { const char* name; qint64 at; };
    int refused = 0, passed = 0;
    for (const Case& c : {Case{"a column that may not be Null", row + 1}, Case{"an indexed number", row + 2},
                          Case{"an indexed Null", row + 3}, Case{"a Null without an index", row + 4},
                          Case{"an entry's number", entryC + 1}, Case{"an entry's Null", entryE + 1},
                          Case{"a date of ours that may be Null", customer + 4},
                          Case{"a yes or no of ours", customer + 6}})
        for (const char type : {'\x0a', '\x0b'}) {
            SCOPED_TRACE(QStringLiteral("%1, type %2").arg(QString::fromUtf8(c.name)).arg(int(type)).toStdString());
            QByteArray bytes = sound;
            bytes[c.at] = type;
            (expectEngineVerdict(bytes) ? passed : refused)++;
        }
    EXPECT_GT(refused, 0);
    EXPECT_GT(passed, 0);
    expectChecked(sound, true);
}

// A record whose header writes a field's type in two bytes where one
// would do (a varint of more bytes than it needs), its bytes still adding
// up: the engine reads it, and so does the check of a whole file.
TEST_F(WholeFileCheck, ATypeWrittenInMoreBytesThanItNeedsIsReadAsTheEngineReadsIt)
{
    const QByteArray sound = soundAfter("CREATE TABLE Largos (A INTEGER NOT NULL, C INTEGER, F); "
                                       "CREATE INDEX iLargosC ON Largos (C); "
                                       "INSERT INTO Largos VALUES (8, 6, 'f')");
    // The record: a header of 4 bytes (its size, then the types of A, C
    // and F), then 8, 6 and 'f'. F's type written in two bytes, as the
    // integer 0 (a type of no bytes), takes the place of 'f'.
    const qint64 row = cellOf(sound, rootOf("Largos"), 0) + 2;
    ASSERT_EQ(sound.mid(row, 7), QByteArray("\x04\x01\x01\x0f\x08\x06" "f", 7));
    QByteArray bytes = sound;
    bytes.replace(row, 7, QByteArray("\x05\x01\x01\x80\x08\x08\x06", 7));
    EXPECT_TRUE(expectEngineVerdict(bytes)) << "the engine reads it";
    EXPECT_EQ(execOn(path_, "SELECT quote(F) FROM Largos"), QStringLiteral("0"));
}

// Files damaged at random bytes of random pages: the header of a tree
// page (its type, cell count, content start, freeblocks, fragments, right
// child), its cell pointers, the first bytes of a page (an overflow or
// freelist page's next page, a freelist trunk's count), or any byte of a
// cell. Every file the engine's full check refuses is refused. The
// engine's check runs as the program's connections make it: one that may
// write, with the layer's collations and functions, which reads the CHECK
// constraints (a byte changed inside a value may break one). A few dozen
// files; QUELVO_DAMAGED_FILES asks for more, QUELVO_DAMAGE_SEED for others.
TEST_F(WholeFileCheck, NoFileTheEngineRefusesIsPassed)
{
    const int files = qEnvironmentVariableIntValue("QUELVO_DAMAGED_FILES") > 0
                          ? qEnvironmentVariableIntValue("QUELVO_DAMAGED_FILES")
                          : 48;
    std::mt19937 random(qEnvironmentVariableIsSet("QUELVO_DAMAGE_SEED") ? qEnvironmentVariableIntValue("QUELVO_DAMAGE_SEED")
                                                                        : 20261215);
    const quint32 pages = quint32(sound_.size() / kPage);
    int refused = 0;
    for (int n = 0; n < files; ++n) {
        QByteArray bytes = sound_;
        const quint32 page = 1 + random() % pages;
        const qint64 h = headerOf(page);
        const int count = int(random() % 3) + 1;
        for (int k = 0; k < count; ++k) {
            qint64 at = 0;
            switch (random() % 4) {
            case 0:
                at = h + random() % 12;
                break;
            case 1:
                at = h + 8 + random() % 64;
                break;
            case 2:
                at = pageAt(page) + random() % 12;
                break;
            default:
                at = pageAt(page) + random() % kPage;
            }
            if (at < 100)
                at = h;   // the file's own header is looked at apart
            const int how = int(random() % 3);
            const char old = bytes[at];
            bytes[at] = char(how == 0 ? quint8(random()) : how == 1 ? quint8(old) + 1 : quint8(old) - 1);
        }
        SCOPED_TRACE(QStringLiteral("file %1, page %2").arg(n).arg(page).toStdString());
        writeBytes(path_, bytes);
        if (execOn(path_, "PRAGMA integrity_check") != QStringLiteral("ok")) {
            ++refused;
            EXPECT_FALSE(data::isSoundDatabase(path_));
        }
    }
    EXPECT_GT(refused, files / 4) << "the damage must mostly matter";
}

} // namespace

// ---- The rules of the rows of a table this layer made, read on their
// records: each file of random values passes the check of a whole file
// exactly when the engine's own check passes it, and where the rules read
// on the records settle it themselves, they say what the engine says.

namespace {

// A value bound as the engine stores it, with no affinity in between.
struct Stored {
    int type = SQLITE_NULL;
    qint64 integer = 0;
    double real = 0;
    QByteArray bytes;
};

Stored nothing() { return {}; }
Stored whole(qint64 v) { return {SQLITE_INTEGER, v, 0, {}}; }
Stored real(double v) { return {SQLITE_FLOAT, 0, v, {}}; }
Stored text(const QByteArray& v) { return {SQLITE_TEXT, 0, 0, v}; }
Stored blob(const QByteArray& v) { return {SQLITE_BLOB, 0, 0, v}; }

class ValueRules : public DataTest {
protected:
    static constexpr int kColumns = 13;

    void SetUp() override
    {
        using data::FieldType;
        // A field of each type, with no index: the values of a file are
        // stored as they are, in any order.
        data::TableDef t = everyFieldType();
        t.indexes.clear();
        db_.createTable(t);
        // Rows stored before two more columns came: their records are
        // short, and the columns hold their defaults.
        db_.execute(QStringLiteral("INSERT INTO CatTudo (Texto, Memo, MemoTam, Byte, Data) "
                                   "VALUES ('ab', 'c', 'd', 7, '2024-02-03')"));
        db_.addField(QStringLiteral("CatTudo"), data::field(QStringLiteral("Depois"), FieldType::Long));
        db_.addField(QStringLiteral("CatTudo"), data::field(QStringLiteral("DepoisSimNão"), FieldType::YesNo));
        db_.close();
        ASSERT_EQ(execOn(path_, "PRAGMA integrity_check"), QStringLiteral("ok"));
        ASSERT_TRUE(data::isSoundDatabase(path_, {QStringLiteral("CatTudo")}));
        created_ = execOn(path_, "SELECT sql FROM sqlite_master WHERE name = 'CatTudo'").toUtf8();
        // The same table with columns of no type and no rules, into which
        // any value goes as it is.
        execOn(path_, "PRAGMA writable_schema = ON; UPDATE sqlite_master SET sql = 'CREATE TABLE \"CatTudo\" "
                      "(\"Texto\", \"TextoVazio\", \"Memo\", \"MemoTam\", \"Byte\", \"Inteiro\", \"Longo\", "
                      "\"Simples\", \"Duplo\", \"Data\", \"SimNao\", \"Depois\", \"DepoisSimNão\")' "
                      "WHERE name = 'CatTudo'");
        untyped_ = bytesOf(path_);
    }

    // The file holding the table as this layer made it and `rows` besides
    // its first.
    void write(const std::vector<std::array<Stored, kColumns>>& rows)
    {
        writeBytes(path_, untyped_);
        const testing_support::EngineReach reach(path_);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        sqlite3_exec(raw, "PRAGMA synchronous = OFF", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(raw, "INSERT INTO CatTudo VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13)",
                                     -1, &st, nullptr),
                  SQLITE_OK);
        for (const auto& row : rows) {
            for (int k = 0; k < kColumns; ++k) {
                const Stored& v = row[size_t(k)];
                if (v.type == SQLITE_INTEGER)
                    sqlite3_bind_int64(st, k + 1, v.integer);
                else if (v.type == SQLITE_FLOAT)
                    sqlite3_bind_double(st, k + 1, v.real);
                else if (v.type == SQLITE_TEXT)
                    sqlite3_bind_text(st, k + 1, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
                else if (v.type == SQLITE_BLOB)
                    sqlite3_bind_blob(st, k + 1, v.bytes.constData(), int(v.bytes.size()), SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(st, k + 1);
            }
            EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(raw, "PRAGMA writable_schema = ON", nullptr, nullptr, nullptr);
        ASSERT_EQ(sqlite3_prepare_v2(raw, "UPDATE sqlite_master SET sql = ?1 WHERE name = 'CatTudo'", -1, &st, nullptr),
                  SQLITE_OK);
        sqlite3_bind_text(st, 1, created_.constData(), int(created_.size()), SQLITE_TRANSIENT);
        EXPECT_EQ(sqlite3_step(st), SQLITE_DONE);
        sqlite3_finalize(st);
        EXPECT_EQ(sqlite3_close(raw), SQLITE_OK);
    }

    // What the rules read on the records of the table's one leaf page say
    // of its rows: each value held to its column's rules.
    data::detail::Verdict rulesOnTheRecords()
    {
        using data::detail::Verdict;
        const testing_support::EngineReach reach(path_);
        sqlite3* raw = nullptr;
        std::vector<data::detail::ColumnRule> rules;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(raw);
        const bool ours = data::detail::tableRules(raw, "CatTudo", rules);
        sqlite3_close(raw);
        EXPECT_TRUE(ours) << "the table's CREATE text is the layer's own";
        EXPECT_EQ(rules.size(), size_t(kColumns));
        const QByteArray bytes = bytesOf(path_);
        const quint32 root = quint32(execOn(path_, "SELECT rootpage FROM sqlite_master WHERE name = 'CatTudo'").toUInt());
        const qint64 h = headerOf(root);
        EXPECT_EQ(quint8(bytes[h]), 13) << "a root that is a leaf";
        Verdict veredito = Verdict::Pass;
        for (int cell = 0; cell < int(get2(bytes, h + 3)); ++cell) {
            const auto* c = reinterpret_cast<const unsigned char*>(bytes.constData() + cellOf(bytes, root, cell));
            const unsigned char* const end = reinterpret_cast<const unsigned char*>(bytes.constData() + bytes.size());
            quint64 payload = 0, rowid = 0;
            EXPECT_TRUE(data::detail::readVarint(c, end, payload) && data::detail::readVarint(c, end, rowid));
            EXPECT_LE(payload, quint64(kPage - 35)) << "a record whole on its page";
            data::detail::Field fields[kColumns];
            int n = 0;
            EXPECT_TRUE(data::detail::splitRecord({reinterpret_cast<const char*>(c), size_t(payload)}, kColumns, fields, n));
            for (int k = 0; k < std::min(n, kColumns); ++k) {
                const Verdict v = data::detail::judge(rules[size_t(k)], fields[k]);
                if (v == Verdict::Fail)
                    return v;
                if (v == Verdict::ByEngine)
                    veredito = v;
            }
        }
        return veredito;
    }

    QByteArray created_, untyped_;
};

// Files of one or two random rows besides the first, each value of its
// column's own kind most of the time (texts of exactly as many characters
// as the column takes and one more, of accents and characters of four
// bytes, empty, holding a NUL or a byte that continues no character;
// integers at each range's bounds and one past; reals; dates well formed
// and not; Null), else of any kind (numbers in text columns, texts that
// read as numbers in numeric ones, blobs). Each file passes the check of a
// whole file exactly when the engine's full check on a connection that may
// write passes it, and the rules read on the records, where they settle a
// file, settle it as the engine does. A few hundred files;
// QUELVO_VALUE_FILES asks for more, QUELVO_VALUE_SEED for others.
TEST_F(ValueRules, EachFileOfRandomValuesIsCheckedAsTheEngineChecksIt)
{
    using data::detail::Verdict;
    const int files = qEnvironmentVariableIntValue("QUELVO_VALUE_FILES") > 0
                          ? qEnvironmentVariableIntValue("QUELVO_VALUE_FILES")
                          : 240;
    std::mt19937 random(qEnvironmentVariableIsSet("QUELVO_VALUE_SEED") ? qEnvironmentVariableIntValue("QUELVO_VALUE_SEED")
                                                                       : 20261216);
    const auto texts = [](std::initializer_list<const char*> list, std::vector<Stored> more = {}) {
        for (const char* t : list)
            more.push_back(text(QByteArray(t)));
        return more;
    };
    // Five characters and six, of one to four bytes each.
    const std::vector<Stored> shortTexts = texts(
        {"", "a", "abcde", "abcdef", "açãoé", "açãoéx", "ÇÃÕÉÍ", "ÇÃÕÉÍÚ", "😀😀😀😀😀", "😀😀😀😀😀😀", "a\xa9" "bcd",
         "a\xa9" "bcde", "\xc3" "bcde", "\xc3\xa9\xa9\xa9" "bcde", "\xe2\x82", "12", " 1.5 ", "1e5"},
        {text(QByteArray("\0bcdefgh", 8)), text(QByteArray("abc\0defgh", 9)), blob(""), blob("abcde"),
         blob("abcdef"), nothing()});
    const std::vector<Stored> memos = texts({"", "x", "uma observação longa o bastante", "\xa9", "0"},
                                            {text(QByteArray("\0", 1)), blob(""), blob("z"), nothing()});
    const auto integers = [](qint64 lo, qint64 hi) {
        return std::vector<Stored>{whole(lo), whole(lo - 1), whole(hi), whole(hi + 1), whole(0), whole(1),
                                   whole((lo + hi) / 2), whole(-1), nothing(), nothing()};
    };
    const std::vector<Stored> reals{real(0), real(1.5), real(-2.5), real(3.0), real(1e300), real(-1e-300),
                                    whole(0), whole(7), whole(-40000), whole(std::numeric_limits<qint64>::max()),
                                    nothing()};
    const std::vector<Stored> dates = texts({"2024-01-31", "2024-01-31 10:20:30", "1999-12-31T23:59", "2024-13-39",
                                             "2024-1-31", "2024-21-01", "2024-01-41", "20240131", "2024-01-3",
                                             "２０２４-01-01", "2024/01/31", "", "abcd-ef-gh"},
                                            {text(QByteArray("2024-01-31\0x", 12)), text(QByteArray("2024-01\0-31", 11)),
                                             blob("2024-01-31"), nothing(), nothing()});
    const std::vector<Stored> yesNo{whole(0), whole(-1), whole(1), whole(5), real(0.5), nothing(), blob("1")};
    // Anything: numbers in text columns, texts that read as numbers in
    // numeric ones, texts that do not, blobs.
    const std::vector<Stored> anything = texts({"12", "-3", " 4 ", "1.5", "1e3", "0x10", "abc", "", "2024-01-31", "7a"},
                                               {whole(3), whole(-2147483649LL), real(2.5), real(200.0), blob("\x01"),
                                                blob(""), nothing()});
    const std::array<const std::vector<Stored>*, kColumns> own{
        &shortTexts, &shortTexts, &memos, &memos, nullptr, nullptr, nullptr, &reals, &reals, &dates, &yesNo,
        nullptr, &yesNo};
    const std::vector<Stored> bytes = integers(0, 255), shorts = integers(-32768, 32767),
                              longs = integers(-2147483648LL, 2147483647LL);
    const std::array<const std::vector<Stored>*, kColumns> pools{
        own[0], own[1], own[2], own[3], &bytes, &shorts, &longs, own[7], own[8], own[9], own[10], &longs, own[12]};
    // Values each column keeps, most of a row's: a file of one value out
    // of its column's rules or two, or of none.
    const std::vector<Stored> goodLongs{whole(-2147483648LL), whole(2147483647LL), whole(12), nothing()};
    const std::array<std::vector<Stored>, kColumns> good{
        texts({"abc", "açãoé"}, {nothing()}), texts({"", "ÇÃÕÉÍ"}, {nothing()}), texts({"uma observação"}, {nothing()}),
        texts({"x"}, {nothing()}), std::vector<Stored>{whole(0), whole(255), nothing()},
        std::vector<Stored>{whole(-32768), whole(32767), nothing()}, goodLongs,
        std::vector<Stored>{real(1.5), real(3), whole(7), nothing()}, std::vector<Stored>{real(-0.25), nothing()},
        texts({"2024-01-31", "2024-01-31 10:20:30"}, {nothing()}), std::vector<Stored>{whole(0), whole(-1)},
        goodLongs, std::vector<Stored>{whole(0), whole(-1)}};
    const auto pick = [&random](const std::vector<Stored>& pool) { return pool[random() % pool.size()]; };
    int passed = 0, refused = 0, settled = 0;
    for (int n = 0; n < files; ++n) {
        std::vector<std::array<Stored, kColumns>> rows(1 + random() % 2);
        for (auto& row : rows)
            for (int k = 0; k < kColumns; ++k) {
                const unsigned r = random() % 100;
                row[size_t(k)] = r < 2 ? pick(anything) : r < 14 ? pick(*pools[size_t(k)]) : pick(good[size_t(k)]);
            }
        SCOPED_TRACE(QStringLiteral("file %1").arg(n).toStdString());
        write(rows);
        const bool engine = execOn(path_, "PRAGMA integrity_check") == QStringLiteral("ok");
        (engine ? passed : refused)++;
        EXPECT_EQ(data::isSoundDatabase(path_, {QStringLiteral("CatTudo")}), engine);
        const Verdict rules = rulesOnTheRecords();
        if (rules != Verdict::ByEngine) {
            ++settled;
            EXPECT_EQ(rules == Verdict::Pass, engine);
        }
    }
    EXPECT_GT(passed, files / 5);
    EXPECT_GT(refused, files / 5);
    EXPECT_GT(settled, files * 3 / 4) << "the rules on the records settle most files themselves";
}

// A real that is not a number (read as Null by some of the engine's steps
// and not by others) in a REAL column, in a column of yes or no (which may
// not be Null) and in a TEXT column (where the engine's column-type rule
// refuses it): the rules read on the records leave it to the engine, and
// the check of the whole file says what the engine's says.
TEST_F(ValueRules, ARealThatIsNotANumberIsLeftToTheEngine)
{
    using data::detail::Verdict;
    const double marked = 1234.5678;
    QByteArray markedBytes(8, '\0'), nan(8, '\0');
    const quint64 bits = std::bit_cast<quint64>(marked);
    const quint64 nanBits = 0x7ff8000000000001ULL;
    for (int k = 0; k < 8; ++k) {
        markedBytes[k] = char(bits >> (56 - 8 * k));
        nan[k] = char(nanBits >> (56 - 8 * k));
    }
    struct Case { const char* column; int at; };
    for (const Case& c : {Case{"Duplo", 8}, Case{"SimNao", 10}, Case{"Texto", 0}}) {
        SCOPED_TRACE(c.column);
        std::array<Stored, kColumns> row{text("abc"), nothing(), text("m"), text("n"), nothing(), nothing(), nothing(),
                                         nothing(), nothing(), nothing(), whole(0), nothing(), whole(1)};
        row[size_t(c.at)] = real(marked);
        write({row});
        QByteArray bytes = bytesOf(path_);
        const qsizetype at = bytes.indexOf(markedBytes);
        ASSERT_GE(at, 0);
        ASSERT_EQ(bytes.indexOf(markedBytes, at + 1), -1);
        bytes.replace(at, 8, nan);
        writeBytes(path_, bytes);
        EXPECT_EQ(rulesOnTheRecords(), Verdict::ByEngine);
        EXPECT_EQ(data::isSoundDatabase(path_), execOn(path_, "PRAGMA integrity_check") == QStringLiteral("ok"));
    }
}

} // namespace
