// Compaction and repair of the database file.

#include "faulty_vfs.h"
#include "fixture.h"
#include "platform/data/file/file_ops.h"
#include "support/damaged_pages.h"
#include "support/peer.h"
#include "support/engine_reach.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sqlite3.h>

using data::Value;
using testing_support::FaultyDisk;
using testing_support::Peer;
namespace err = data::err;

class FileOps : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        db_.beginTrans();
        for (int i = 1; i <= 3000; ++i)
            addCustomer(i, QStringLiteral("Cliente número %1 com um nome comprido").arg(i), QStringLiteral("Santos"), i);
        db_.commitTrans();
        db_.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código > 2000"));
        db_.close();
    }
    qint64 rows()
    {
        data::Database db = data::Database::open(path_);
        return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    }
    QString copy() const { return folder_.file(QStringLiteral("DRAVIKBACK.MDB")); }
    QByteArray fileBytes() const
    {
        QFile f(path_);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void damage()
    {
        // Pages in the middle overwritten, as a failing disk would.
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 4096 * 40);
        f.seek(4096 * 20);
        f.write(QByteArray(4096 * 3, char(0x5A)));
    }
};

TEST_F(FileOps, CompactReplacesTheFileAndKeepsEverything)
{
    const qint64 before = QFileInfo(path_).size();
    data::compactDatabase(path_);
    EXPECT_LT(QFileInfo(path_).size(), before);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    EXPECT_EQ(rows(), 2000);
    data::Database db = data::Database::open(path_);
    EXPECT_TRUE(db.checkIntegrity());
    EXPECT_EQ(db.indexes(QStringLiteral("CatFicha")).size(), 4u);
    auto rs = db.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iCódigo"));
    rs.seek(u"=", {1234});
    EXPECT_FALSE(rs.noMatch());
}

TEST_F(FileOps, CompactWithTheFileHeldByThisProcess)
{
    data::Database alone = data::Database::open(path_, data::OpenMode::Exclusive);
    data::compactDatabase(path_);
    // The handle goes on with the new file, and nobody else got in between.
    EXPECT_EQ(alone.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(2000));
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("patience 200")), "ok");
    EXPECT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), QStringLiteral("err %1").arg(err::HeldExclusively));
}

TEST_F(FileOps, CompactIsRefusedWhileAnotherWorkstationHasTheFile)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(peer.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    EXPECT_DATA_ERROR(err::FileInUse, data::compactDatabase(path_));
    EXPECT_DATA_ERROR(err::FileInUse, data::repairDatabase(path_));
}

TEST_F(FileOps, ACrashMidwayNeverLeavesTheFolderWithoutTheDatabase)
{
    for (const char* when : {"crash-after-copy", "crash-before-rename"}) {
        SCOPED_TRACE(when);
        {
            Peer peer(QStringLiteral(QUELVO_DATA_PEER));
            EXPECT_EQ(peer.send(QStringLiteral("compact %1 %2").arg(path_, QLatin1String(when))), "exited");
            EXPECT_EQ(peer.waitForExit(), 3);
        }
        EXPECT_TRUE(QFileInfo::exists(path_));
        EXPECT_TRUE(QFileInfo::exists(copy()));   // the leftover copy
        EXPECT_EQ(rows(), 2000);
    }
    // The next run clears the leftover and finishes.
    data::compactDatabase(path_);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    EXPECT_EQ(rows(), 2000);
}

TEST_F(FileOps, ADamagedFileIsReportedAndRepaired)
{
    damage();
    {
        data::Database db = data::Database::open(path_);
        EXPECT_FALSE(db.checkIntegrity());
        EXPECT_DATA_ERROR(err::DatabaseDamaged, {
            auto q = db.query(QStringLiteral("SELECT sum(Saldo) FROM CatFicha"));
            // A large result is read as it is walked: the damage shows on the way.
            auto q2 = db.query(QStringLiteral("SELECT * FROM CatFicha ORDER BY Nome"));
            for (; !q2.eof(); q2.moveNext()) {
            }
        });
    }
    data::repairDatabase(path_);
    EXPECT_FALSE(QFileInfo::exists(copy()));
    data::Database db = data::Database::open(path_);
    EXPECT_TRUE(db.checkIntegrity());
    const qint64 saved = db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    EXPECT_GT(saved, 1500);   // what could be read is kept
    EXPECT_LE(saved, 2000);
    auto rs = db.openTable(QStringLiteral("CatFicha"));
    rs.setIndex(QStringLiteral("iNome"));
    EXPECT_FALSE(rs.eof());
}

TEST_F(FileOps, ARepairReportsAUniqueIndexItCouldNotMakeAgain)
{
    {
        // Two customers share a city and a name; then the city and name
        // index is marked unique behind the engine's back, as a damaged
        // schema might say.
        data::Database db = data::Database::open(path_);
        db.execute(QStringLiteral("UPDATE CatFicha SET Cidade = 'Bauru', Nome = 'Igual' WHERE Código IN (1, 2)"));
        db.close();
        const testing_support::EngineReach reach(path_);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open(QFile::encodeName(path_).constData(), &raw), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA writable_schema = ON; "
                               "UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', 'CREATE UNIQUE INDEX') "
                               "WHERE name = 'CatFicha$iCidadeNome'",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(raw);
    }
    {
        data::Database db = data::Database::open(path_);
        EXPECT_FALSE(db.checkIntegrity());
    }
    const QStringList notRebuilt = data::repairDatabase(path_).notRebuilt;
    EXPECT_EQ(notRebuilt, QStringList{QStringLiteral("CatFicha$iCidadeNome")});
    EXPECT_EQ(rows(), 2000);   // every row is kept
}

TEST_F(FileOps, CompactionAndRepairThatCannotWriteTheCopyKeepTheOriginal)
{
    struct Case {
        const char* name;
        bool damaged;
        std::function<void(const QString&)> run;
    };
    const Case cases[] = {
        {"compactação", false, [](const QString& p) { data::compactDatabase(p); }},
        {"reparo", true, [](const QString& p) { data::repairDatabase(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.damaged)
            damage();
        const QByteArray before = fileBytes();
        bool passed = false;
        int failedSteps = 0;
        {
            FaultyDisk disk;
            for (int step = 1; step < 2000 && !passed; ++step) {
                SCOPED_TRACE(step);
                disk.failFrom(step, step % 2 ? FaultyDisk::Fault::DiskFull : FaultyDisk::Fault::IoError);
                try {
                    c.run(path_);
                    passed = true;
                } catch (const data::Error& e) {
                    EXPECT_EQ(e.number(), err::DiskError) << e.what();
                    EXPECT_FALSE(e.description().isEmpty());
                }
                disk.heal();
                if (!passed) {
                    ++failedSteps;
                    ASSERT_EQ(fileBytes(), before);   // the original stays as it was
                    EXPECT_FALSE(QFileInfo::exists(copy()));
                    EXPECT_FALSE(QFileInfo::exists(copy() + QStringLiteral("-journal")));
                }
            }
        }
        ASSERT_TRUE(passed);
        EXPECT_GT(failedSteps, 3);
        // What replaced the original holds every table and the rows saved.
        data::Database db = data::Database::open(path_);
        EXPECT_TRUE(db.checkIntegrity());
        EXPECT_EQ(db.tables(), QStringList{QStringLiteral("CatFicha")});
        EXPECT_EQ(db.indexes(QStringLiteral("CatFicha")).size(), 4u);
        const qint64 rows = db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
        if (c.damaged) {
            EXPECT_GT(rows, 1500);
            EXPECT_LE(rows, 2000);
        } else {
            EXPECT_EQ(rows, 2000);
        }
    }
}

// A table whose tree has pages between its root and its leaves: rows of
// over 1,000 bytes, three to a leaf, with an index of their own.
class RepairSalvage : public DataTest {
protected:
    static constexpr int kRows = 4000;

    void SetUp() override
    {
        db_.execute(QStringLiteral("CREATE TABLE Linhas (Documento INTEGER, Texto TEXT)"));
        db_.execute(QStringLiteral("CREATE INDEX iLinhasDocumento ON Linhas (Documento)"));
        db_.execute(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                   "INSERT INTO Linhas (rowid, Documento, Texto) SELECT i, i / 7, hex(randomblob(520)) FROM n")
                        .arg(kRows));
        db_.close();
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        sound_ = f.readAll();
    }
    void zeroPages(const std::vector<int>& pages)
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(sound_);
        f.close();
        ASSERT_TRUE(testing_support::zeroPages(path_, pages));
    }
    void writeFile(const QByteArray& bytes)
    {
        QFile f(path_);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    // Every row of Linhas the engine reads from the file by its row id;
    // `asFarAsItGoes`: as it reads a file cut short for a writable schema.
    QStringList readableRows(bool asFarAsItGoes = false)
    {
        const testing_support::EngineReach reach(path_);
        QStringList rows;
        sqlite3* raw = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        if (asFarAsItGoes)
            sqlite3_exec(raw, "PRAGMA writable_schema=ON", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(raw, "SELECT rowid, Documento, Texto FROM Linhas WHERE rowid = ?", -1, &st, nullptr)
            != SQLITE_OK) {
            sqlite3_close(raw);
            return rows;   // not even the schema can be read
        }
        for (int rowid = 1; rowid <= kRows; ++rowid) {
            sqlite3_bind_int(st, 1, rowid);
            if (sqlite3_step(st) == SQLITE_ROW)
                rows << QStringLiteral("%1|%2|%3").arg(rowid).arg(sqlite3_column_int(st, 1))
                            .arg(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))));
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_close(raw);
        return rows;
    }
    QStringList keptRows()
    {
        data::Database db = data::Database::open(path_);
        EXPECT_TRUE(db.checkIntegrity());
        data::Recordset rs = db.query(QStringLiteral("SELECT rowid, Documento, Texto FROM Linhas ORDER BY rowid"));
        QStringList rows = restOfRows(rs);
        for (QString& row : rows)
            row.remove(QLatin1Char('"'));
        return rows;
    }

    // The offset on leaf `page` of the sound file of its cell `cell`.
    int cellOffset(int page, int cell) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(sound_.constData()) + qsizetype(page - 1) * 4096;
        return p[8 + 2 * cell] << 8 | p[9 + 2 * cell];
    }
    int cellsOnLeaf(int page) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(sound_.constData()) + qsizetype(page - 1) * 4096;
        return p[3] << 8 | p[4];
    }
    // The row ids on leaf `page` of the sound file (payloads of two bytes'
    // length, row ids of up to two).
    std::vector<int> rowidsOnLeaf(int page) const
    {
        std::vector<int> rowids;
        const auto* p = reinterpret_cast<const unsigned char*>(sound_.constData()) + qsizetype(page - 1) * 4096;
        for (int k = 0; k < cellsOnLeaf(page); ++k) {
            const unsigned char* c = p + cellOffset(page, k) + 2;
            rowids.push_back(c[0] & 0x80 ? (c[0] & 0x7f) << 7 | c[1] : c[0]);
        }
        return rowids;
    }

    QByteArray sound_;
};

// Each damage leaves the test a set of pages it touched; every row on any
// other leaf is kept as written, every row the engine still reads by its
// row id is kept, no row is kept that the file did not hold (a row whose
// own page was damaged may come back with damaged bytes, never under the
// row id of a row on a page left whole), and a repair that kept fewer rows
// than were written says so.
TEST_F(RepairSalvage, EveryRowOnAWholePageIsKeptAndNoneIsMadeUp)
{
    const std::vector<int> inner = testing_support::pagesOfTree(path_, "Linhas", "internal", 1);
    const std::vector<int> leaves = testing_support::pagesOfTree(path_, "Linhas", "leaf", 2);
    ASSERT_GE(inner.size(), 3u) << "a tree of three levels";
    ASSERT_GT(leaves.size(), 800u);
    const QStringList written = readableRows();
    ASSERT_EQ(written.size(), kRows);
    // The leaf each row id was written on.
    std::map<int, int> pageOf;
    for (const int leaf : leaves)
        for (const int rowid : rowidsOnLeaf(leaf))
            pageOf[rowid] = leaf;
    ASSERT_EQ(int(pageOf.size()), kRows);

    struct Case {
        QString name;
        std::function<std::set<int>(QByteArray&)> damage;   // the pages it touched
    };
    const auto zeroed = [](std::vector<int> pages) {
        return [pages](QByteArray& bytes) {
            for (const int page : pages)
                bytes.replace(qsizetype(page - 1) * 4096, 4096, QByteArray(4096, '\0'));
            return std::set<int>(pages.begin(), pages.end());
        };
    };
    std::vector<Case> cases = {
        {QStringLiteral("a leaf"), zeroed({leaves[700]})},
        {QStringLiteral("the first inner page"), zeroed({inner[0]})},
        {QStringLiteral("an inner page and a leaf under another"), zeroed({inner[1], leaves[20]})},
        {QStringLiteral("two leaves side by side"), zeroed({leaves[300], leaves[301]})},
    };
    // A cell's row id changed to that of a row on another leaf, the cell
    // in the middle of its page and the last one on it.
    for (const bool last : {false, true}) {
        cases.push_back({last ? QStringLiteral("the last row id of a leaf changed") : QStringLiteral("a row id changed"),
                         [this, &leaves, last](QByteArray& bytes) {
                             const int page = leaves[400];
                             const int cell = last ? cellsOnLeaf(page) - 1 : 1;
                             const int at = (page - 1) * 4096 + cellOffset(page, cell);
                             // Payloads of 1,000 bytes and more, row ids of 3,000
                             // and less: two bytes each.
                             const int other = rowidsOnLeaf(leaves[900]).front();
                             bytes[at + 2] = char(0x80 | (other >> 7));
                             bytes[at + 3] = char(other & 0x7f);
                             return std::set<int>{page};
                         }});
    }
    // The file cut inside a leaf.
    cases.push_back({QStringLiteral("cut inside a leaf"), [&leaves](QByteArray& bytes) {
                         const int page = leaves[600];
                         const int total = int(bytes.size() / 4096);
                         bytes.truncate(qsizetype(page - 1) * 4096 + 1500);
                         std::set<int> gone;
                         for (int p = page; p <= total; ++p)
                             gone.insert(p);
                         return gone;
                     }});
    // Bytes flipped at random, anywhere but in the first page: a few, and
    // many.
    for (const auto [seed, flips] : {std::pair{1u, 20}, {2u, 20}, {3u, 20}, {11u, 300}, {18u, 300}}) {
        cases.push_back({QStringLiteral("%1 bytes flipped, seed %2").arg(flips).arg(seed), [seed, flips](QByteArray& bytes) {
                             std::mt19937 random(seed);
                             std::uniform_int_distribution<qsizetype> where(4096, bytes.size() - 1);
                             std::set<int> touched;
                             for (int k = 0; k < flips; ++k) {
                                 const qsizetype at = where(random);
                                 bytes[at] = char(bytes[at] ^ char(1 + random() % 255));
                                 touched.insert(int(at / 4096) + 1);
                             }
                             return touched;
                         }});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QByteArray bytes = sound_;
        const std::set<int> damaged = c.damage(bytes);
        writeFile(bytes);
        const QStringList readable = readableRows(true);
        const data::RepairReport report = data::repairDatabase(path_);
        const QStringList kept = keptRows();
        const QSet<QString> keptSet(kept.begin(), kept.end());
        for (const QString& row : readable)
            if (pageOf.count(row.section(QLatin1Char('|'), 0, 0).toInt())
                && !damaged.count(pageOf[row.section(QLatin1Char('|'), 0, 0).toInt()]))
                EXPECT_TRUE(keptSet.contains(row)) << "readable, not kept: " << row.left(20).toStdString();
        for (int rowid = 1; rowid <= kRows; ++rowid)
            if (!damaged.count(pageOf[rowid]))
                EXPECT_TRUE(keptSet.contains(written[rowid - 1])) << "on a whole page, not kept: " << rowid;
        for (const QString& row : kept) {
            const int rowid = row.section(QLatin1Char('|'), 0, 0).toInt();
            ASSERT_TRUE(rowid >= 1 && rowid <= kRows) << "made up: " << row.left(20).toStdString();
            if (row != written[rowid - 1])
                EXPECT_TRUE(damaged.count(pageOf[rowid])) << "made up: " << row.left(20).toStdString();
        }
        if (kept.size() < kRows) {
            ASSERT_EQ(report.losses.size(), 1u);
            EXPECT_EQ(report.losses[0].table, QStringLiteral("Linhas"));
        }
    }
}

// Zeroed pages: what was lost is counted exactly, by the table's index,
// and the damaged file is kept.
TEST_F(RepairSalvage, TheRowsLostAreCounted)
{
    const std::vector<int> leaves = testing_support::pagesOfTree(path_, "Linhas", "leaf", 2);
    zeroPages({leaves[300], leaves[301]});
    QFile damaged(path_);
    ASSERT_TRUE(damaged.open(QIODevice::ReadOnly));
    const QByteArray before = damaged.readAll();
    damaged.close();
    const data::RepairReport report = data::repairDatabase(path_);
    // The damaged file is kept as it was, in the backup folder.
    EXPECT_EQ(report.keptDamaged, testing_support::keptDamagedFile(QFileInfo(path_).absolutePath()));
    QFile keptFile(report.keptDamaged);
    ASSERT_TRUE(keptFile.open(QIODevice::ReadOnly));
    // Every page but the first (which the opening for the repair writes
    // its marks on) as the damage left it.
    const QByteArray keptBytes = keptFile.readAll();
    ASSERT_GE(keptBytes.size(), before.size());
    EXPECT_TRUE(keptBytes.mid(4096, before.size() - 4096) == before.mid(4096));
    const qsizetype kept = keptRows().size();
    ASSERT_LT(kept, kRows);
    ASSERT_EQ(report.losses.size(), 1u);
    EXPECT_EQ(report.losses[0].rows, kRows - kept);
    EXPECT_FALSE(report.losses[0].uncounted);
    EXPECT_EQ(data::lostRowsText(report), QStringLiteral("Linhas: %1 linhas").arg(kRows - kept));
}

// A file cut short (its last pages gone, as an interrupted copy or a full
// disk leaves it) and one whose header counts more pages than it holds:
// the engine refuses to open either, yet reads their rows as far as they
// go; the repair keeps those rows. A first page whose kind is damaged
// leaves nothing the engine can read: the repair says so and the file
// stays as it was.
TEST_F(RepairSalvage, AFileCutShortIsRepairedAsFarAsTheEngineReadsIt)
{
    const quint32 pages = quint32(sound_.size() / 4096);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
    };
    QByteArray raised = sound_;
    raised[28] = char((pages + 40) >> 24);
    raised[29] = char((pages + 40) >> 16);
    raised[30] = char((pages + 40) >> 8);
    raised[31] = char(pages + 40);
    const Case cases[] = {
        {"the last pages gone", sound_.left(sound_.size() - 4096 * 30), false},
        {"the header counting more pages", raised, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile(c.bytes);
        ASSERT_TRUE(readableRows().isEmpty()) << "the engine refuses the file";
        const QStringList readable = readableRows(true);
        ASSERT_GT(readable.size(), kRows / 2);
        const data::RepairReport report = data::repairDatabase(path_);
        EXPECT_EQ(keptRows(), readable);
        if (c.whole) {
            EXPECT_EQ(readable.size(), kRows);
            EXPECT_FALSE(report.lostRows());
        } else {
            ASSERT_LT(readable.size(), kRows);
            ASSERT_EQ(report.losses.size(), 1u);
            EXPECT_EQ(report.losses[0].table, QStringLiteral("Linhas"));
        }
    }
    QByteArray retyped = sound_;
    retyped[100] = char(0x0A);
    writeFile(retyped);
    EXPECT_DATA_ERROR(err::DatabaseDamaged, data::repairDatabase(path_));
    QFile f(path_);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), retyped);
    EXPECT_FALSE(QFileInfo::exists(folder_.file(QStringLiteral("DRAVIKBACK.MDB"))));
}

// A file cut inside a page: the rows of that last, partial page whose
// cells lie whole before the cut are kept, and those cut are counted.
TEST_F(RepairSalvage, TheRowsOfAPartialLastPageThatLieWholeAreKept)
{
    const std::vector<int> leaves = testing_support::pagesOfTree(path_, "Linhas", "leaf", 2);
    int leaf = 0;
    for (const int page : leaves)
        if (cellsOnLeaf(page) >= 2)
            leaf = std::max(leaf, page);
    // The cut falls just after the cell nearest the page's start ends.
    std::vector<std::pair<int, int>> cells;   // offset, row id
    const std::vector<int> rowids = rowidsOnLeaf(leaf);
    for (int k = 0; k < cellsOnLeaf(leaf); ++k)
        cells.emplace_back(cellOffset(leaf, k), rowids[size_t(k)]);
    std::sort(cells.begin(), cells.end());
    ASSERT_GE(cells.size(), 2u);
    writeFile(sound_.left(qsizetype(leaf - 1) * 4096 + cells[1].first));
    const data::RepairReport report = data::repairDatabase(path_);
    const QStringList kept = keptRows();
    EXPECT_TRUE(std::any_of(kept.begin(), kept.end(), [&](const QString& row) {
        return row.section(QLatin1Char('|'), 0, 0) == QString::number(cells[0].second);
    })) << "row " << cells[0].second;
    for (size_t k = 1; k < cells.size(); ++k)
        EXPECT_FALSE(std::any_of(kept.begin(), kept.end(), [&](const QString& row) {
            return row.section(QLatin1Char('|'), 0, 0) == QString::number(cells[k].second);
        })) << "row " << cells[k].second;
    ASSERT_EQ(report.losses.size(), 1u);
    EXPECT_EQ(report.losses[0].rows, kRows - kept.size());
}
