// The shop's file layer under the engine: it knows the database, its
// journal and the engine's temporary files and no other name; every call on
// the file passes the gate, but letting go of a lock; a journal is read as
// this workstation wrote it; a journal found that names another file is set
// aside, never replayed, and the shop opens.

#include "fixture.h"
#include "platform/core/held_folder.h"
#include "platform/data/engine_files.h"
#include "platform/data/collation.h"
#include "platform/data/shop_files.h"
#include "support/engine_reach.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <sqlite3.h>

using testing_support::OutsideFolder;

namespace {

QByteArray bigEndian(quint32 v)
{
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// What ends a rollback journal that names `other` as the journal of a
// transaction over several databases, to be replayed and removed with it.
QByteArray recordNaming(const QByteArray& other)
{
    quint32 sum = 0;
    for (const char c : other)
        sum += quint32(int(c));
    return bigEndian(0x40000001u) + other + bigEndian(quint32(other.size())) + bigEndian(sum)
         + QByteArray::fromHex("d9d505f920a163d7");
}

// A journal the engine would take for hot (its first byte not zero) that
// names `other`.
QByteArray journalNaming(const QByteArray& other)
{
    QByteArray journal(512, '\0');
    journal[0] = 1;
    return journal + recordNaming(other);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes, QIODevice::OpenMode mode = QIODevice::WriteOnly)
{
    QFile f(path);
    ASSERT_TRUE(f.open(mode));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

class ShopFiles : public DataTest {
protected:
    void SetUp() override
    {
        closedWithCustomers(5);
        data::Database::takeSetAsideJournals();
    }
    QString journal() const { return path_ + QStringLiteral("-journal"); }
    QString backup() const { return QFileInfo(path_).dir().filePath(QStringLiteral("backup")); }
    int customersIn(data::Database& db) { return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt(); }

    testing_support::TempFolder alheia;   // beside the database's folder, not in it
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
};

// A journal planted at the journal's name that names another file (the
// clerk's backup elsewhere, the shop's own file, one that is not there): it
// is not replayed, the file it names keeps every byte, the journal is kept
// as it was in the backup folder, the clerk is told once which journal, the
// file it named and where it is kept, and the shop opens.
TEST_F(ShopFiles, AJournalNamingAnotherFileIsSetAsideAndTheShopOpens)
{
    fora.add(QStringLiteral("DRAVIK.MDB"), "a cópia de segurança do balconista");
    const struct {
        const char* what;
        QString named;
    } cases[] = {
        {"the clerk's backup elsewhere", fora.file(QStringLiteral("DRAVIK.MDB"))},
        {"the shop's own file", path_},
        {"a file that is not there", QFileInfo(path_).dir().filePath(QStringLiteral("nenhum"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray planted = journalNaming(QFile::encodeName(c.named));
        writeFile(journal(), planted);
        data::Database db = data::Database::open(path_);
        EXPECT_EQ(customersIn(db), 5);
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'depois')"), {100});
        db.close();
        EXPECT_FALSE(QFileInfo::exists(journal()));
        const QStringList kept = QDir(backup()).entryList({QStringLiteral("DRAVIK.MDB-journal-*")}, QDir::Files);
        ASSERT_EQ(kept.size(), 1) << kept.join(' ').toStdString();
        const QString keptAt = QDir(backup()).filePath(kept.front());
        EXPECT_EQ(bytesOf(keptAt), planted);
        const QStringList told = data::Database::takeSetAsideJournals();
        ASSERT_EQ(told.size(), 1) << told.join('\n').toStdString();
        EXPECT_TRUE(told.front().contains(journal())) << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(c.named)) << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(keptAt)) << told.front().toStdString();
        EXPECT_TRUE(told.front().contains(QStringLiteral("não foi reaplicado"))) << told.front().toStdString();
        EXPECT_TRUE(data::Database::takeSetAsideJournals().isEmpty());
        EXPECT_TRUE(fora.untouched());
        ASSERT_TRUE(QFile::remove(keptAt));
        data::Database again = data::Database::open(path_);
        again.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 100"));
        EXPECT_TRUE(again.checkIntegrity());
    }
}

// Another user of the share appends to the clerk's live journal the record
// that names a file (the shop's own, a file elsewhere): the journal is read
// as this workstation wrote it, so the clerk's rollback puts the file back
// as it was and removes nothing, and a commit keeps what it wrote.
TEST_F(ShopFiles, ANameAppendedToTheClerksLiveJournalIsNoPartOfIt)
{
    fora.add(QStringLiteral("alheio"), "de outro usuário");
    const QString outside = fora.file(QStringLiteral("alheio"));
    int code = 200;
    for (const QString& named : {path_, outside}) {
        for (const bool commit : {false, true}) {
            SCOPED_TRACE(named.toStdString() + (commit ? ", committed" : ", rolled back"));
            data::Database db = data::Database::open(path_);
            {
                data::Transaction t(db);
                db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'na transação')"), {code});
                ASSERT_TRUE(QFileInfo::exists(journal()));
                writeFile(journal(), recordNaming(QFile::encodeName(named)), QIODevice::Append);
                if (commit)
                    t.commit();
                else
                    t.rollback();
            }
            EXPECT_TRUE(QFileInfo::exists(path_));
            EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = ?"), {code}).toInt(),
                      commit ? 1 : 0);
            db.close();
            EXPECT_FALSE(QFileInfo::exists(journal()));
            EXPECT_TRUE(fora.untouched());
            data::Database again = data::Database::open(path_);
            EXPECT_EQ(customersIn(again), 5 + (commit ? 1 : 0) + (code > 201 ? 1 : 0));
            EXPECT_TRUE(again.checkIntegrity());
            ++code;
        }
    }
    EXPECT_TRUE(data::Database::takeSetAsideJournals().isEmpty());
}

// A write-ahead log and its index planted beside the database (this system
// never uses either), holding a change of its own: the engine neither reads
// nor removes them; the shop reads and writes its own file alone.
TEST_F(ShopFiles, APlantedLogAndIndexAreNeverUsed)
{
    // A log of the shop's own file, with a customer it does not have.
    const QString copy = alheia.file(QStringLiteral("copia.MDB"));
    ASSERT_TRUE(QFile::copy(path_, copy));
    QByteArray log, index;
    {
        const testing_support::EngineReach reach(copy);
        sqlite3* raw = nullptr;
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(copy).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        data::detail::registerTextFunctions(raw);
        ASSERT_EQ(sqlite3_exec(raw,
                               "PRAGMA journal_mode=WAL; PRAGMA wal_autocheckpoint=0; "
                               "INSERT INTO CatFicha (Código, Nome) VALUES (999, 'do log')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        log = bytesOf(copy + QStringLiteral("-wal"));
        index = bytesOf(copy + QStringLiteral("-shm"));
        sqlite3_close(raw);
    }
    ASSERT_FALSE(log.isEmpty());
    writeFile(path_ + QStringLiteral("-wal"), log);
    writeFile(path_ + QStringLiteral("-shm"), index);
    {
        data::Database db = data::Database::open(path_);
        EXPECT_EQ(customersIn(db), 5);
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (300, 'da loja')"));
        EXPECT_EQ(customersIn(db), 6);
        EXPECT_TRUE(db.checkIntegrity());
    }
    EXPECT_EQ(bytesOf(path_ + QStringLiteral("-wal")), log);
    EXPECT_EQ(bytesOf(path_ + QStringLiteral("-shm")), index);
    QFile::remove(path_ + QStringLiteral("-wal"));
    QFile::remove(path_ + QStringLiteral("-shm"));
    data::Database db = data::Database::open(path_);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 999")).toInt(), 0);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 300")).toInt(), 1);
}

// A gate that lets every call through until it is armed, then refuses
// every call once the journal is gone: a workstation that stands still
// right after its commit's journal was removed.
struct StillAfterTheJournal : data::detail::FileGate {
    QString journal;
    std::atomic<bool> armed = false;
    std::atomic<int> refused = 0;
    bool pass() noexcept override
    {
        if (armed && !QFileInfo::exists(journal)) {
            ++refused;
            return false;
        }
        return true;
    }
};

struct RawThroughTheLayer {
    sqlite3* db = nullptr;
    ~RawThroughTheLayer() { sqlite3_close_v2(db); }
};

// The commit's journal is removed (the commit stands); the lock is then
// stepped down and let go: both pass, whatever the gate says by then, and
// the commit is told as it stands.
TEST_F(ShopFiles, LettingGoOfTheLockAfterTheJournalsRemovalAlwaysPasses)
{
    const core::HeldFolder folder = core::HeldFolder::open(QFileInfo(path_).absolutePath());
    const data::detail::EngineFolder engineFolder(folder);
    StillAfterTheJournal gate;
    gate.journal = journal();
    auto place = std::make_shared<data::detail::ShopPlace>(folder, QStringLiteral("DRAVIK.MDB"), &gate);
    RawThroughTheLayer raw;
    {
        const data::detail::OpeningThrough through(place);
        ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw.db, SQLITE_OPEN_READWRITE,
                                  data::detail::shopVfs()),
                  SQLITE_OK);
    }
    ASSERT_TRUE(data::detail::isGated(raw.db));
    data::detail::registerTextFunctions(raw.db);
    ASSERT_EQ(sqlite3_exec(raw.db, "BEGIN; INSERT INTO CatFicha (Código, Nome) VALUES (400, 'na hora')", nullptr,
                           nullptr, nullptr),
              SQLITE_OK);
    gate.armed = true;
    EXPECT_EQ(sqlite3_exec(raw.db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw.db);
    EXPECT_EQ(gate.refused, 0);
    // From here on the gate refuses: a read fails, and nothing of the file
    // is read past it.
    EXPECT_NE(sqlite3_exec(raw.db, "SELECT count(*) FROM CatFicha", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_GT(gate.refused, 0);
    gate.armed = false;
    data::Database db = data::Database::open(path_);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = 400")).toInt(), 1);
}

// The layer never opens the shop's file without a gate: a database file
// opened through it with none is refused, naming the file.
TEST_F(ShopFiles, AFileOpenedThroughTheLayerWithoutAGateIsRefused)
{
    const testing_support::EngineReach reach(path_);
    data::detail::takeEngineRefusal();
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path_).constData(), &raw, SQLITE_OPEN_READWRITE,
                                   data::detail::shopVfs());
    EXPECT_NE(rc, SQLITE_OK);
    EXPECT_FALSE(data::detail::isGated(raw));
    sqlite3_close_v2(raw);
    EXPECT_TRUE(data::detail::takeEngineRefusal().text.contains(path_));
}

// Every system call the engine makes is one the layers under it account
// for: a new one (a newer engine's) fails here before it can reach a file
// past them.
TEST_F(ShopFiles, EveryEngineSystemCallIsAccountedFor)
{
    const std::vector<std::string> unknown = data::detail::unaccountedSystemCalls();
    std::string names;
    for (const std::string& n : unknown)
        names += n + ' ';
    EXPECT_TRUE(unknown.empty()) << names;
}

} // namespace
