// Files another user of the share plants beside the database, made to have
// the engine reach past the data folder: nothing outside the held folders
// is ever opened or removed, and the refusal names the file and why.

#include "fixture.h"
#include "platform/data/engine_files.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>
#include <unistd.h>

using testing_support::OutsideFolder;

namespace {

class DataPlantedFiles : public DataTest {
protected:
    void SetUp() override { closedWithCustomers(5); }

    testing_support::TempFolder alheia;   // beside the database's folder, not in it
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
};

// A link put at the journal's name once the file is open (a symbolic one, a
// second name of a file elsewhere): the next change is refused with a
// message that names the journal and says why in Portuguese; the file
// elsewhere keeps every byte.
TEST_F(DataPlantedFiles, AJournalLinkedAfterTheOpeningIsNamedWithItsCause)
{
    fora.add(QStringLiteral("alheio"), "de outro usuário");
    const QString journal = path_ + QStringLiteral("-journal");
    const QByteArray other = QFile::encodeName(fora.file(QStringLiteral("alheio")));
    const struct {
        const char* what;
        bool hard;
        QString cause;
    } cases[] = {
        {"a symbolic link", false, QStringLiteral("é um link para outro lugar")},
        {"a second name", true, QStringLiteral("tem outro nome além deste")},
    };
    int code = 100;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        data::Database db = data::Database::open(path_);
        const QByteArray at = QFile::encodeName(journal);
        ASSERT_EQ(c.hard ? ::link(other.constData(), at.constData()) : ::symlink(other.constData(), at.constData()), 0);
        try {
            db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'novo')"), {code++});
            ADD_FAILURE() << "written with a link at the journal";
        } catch (const data::Error& e) {
            EXPECT_TRUE(e.description().contains(journal)) << e.what();
            EXPECT_TRUE(e.description().contains(c.cause)) << e.what();
        }
        EXPECT_TRUE(fora.untouched());
        ::unlink(at.constData());
    }
}

// A file outside every folder held, named to the engine past the layer: the
// engine opens nothing there, and the refusal names the file; the folder
// keeps every byte.
TEST_F(DataPlantedFiles, TheEngineOpensNothingOutsideTheFoldersHeld)
{
    QFile shop(path_);
    ASSERT_TRUE(shop.open(QIODevice::ReadOnly));
    fora.add(QStringLiteral("LOJA.MDB"), shop.readAll());
    const QString outside = fora.file(QStringLiteral("LOJA.MDB"));
    const data::Database held = data::Database::open(path_);   // the guard is on
    data::detail::takeEngineRefusal();
    sqlite3* raw = nullptr;
    sqlite3_open_v2(QFile::encodeName(outside).constData(), &raw, SQLITE_OPEN_READWRITE, nullptr);
    EXPECT_NE(sqlite3_exec(raw, "CREATE TABLE Nova (A)", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
    EXPECT_TRUE(data::detail::takeEngineRefusal().text.contains(outside));
    EXPECT_TRUE(fora.untouched());
}

// The engine seeds its random numbers (the journal's nonce among them) from
// the system's source of random bytes whenever asked to seed again: that one
// device is read, the write goes through.
TEST_F(DataPlantedFiles, TheEngineStillSeedsItsRandomNumbersFromTheSystem)
{
    data::Database db = data::Database::open(path_);
    sqlite3_randomness(0, nullptr);   // seeded again at the next use
    EXPECT_NO_THROW(db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'novo')"), {200}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha WHERE Código = 200")).toInt(), 1);
}

} // namespace
