// The folder of the database file is a share others write to. Links put
// there at the names this layer writes (the compaction and repair copy, the
// lock file) are never written through: what they point to keeps every
// byte, and the database file stays a plain file.

#include "fixture.h"
#include "platform/data/file/file_ops.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using testing_support::makeLink;
using testing_support::OutsideFolder;

namespace {

class DataLinks : public DataTest {
protected:
    void SetUp() override { closedWithCustomers(20); }
    qint64 rows()
    {
        data::Database db = data::Database::open(path_);
        return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt();
    }
    bool isPlainFile(const QString& path) const
    {
        const QFileInfo info(path);
        return info.exists() && info.isFile() && !info.isSymLink();
    }
    struct Target {
        const char* what;
        QString path;
    };
    std::vector<Target> targets() const
    {
        return {{"a link to nothing", nothing},
                {"a link to a file elsewhere", fora.file(QStringLiteral("keep.txt"))},
                {"a link to a folder elsewhere", fora.path()}};
    }

    testing_support::TempFolder alheia;   // beside the database's folder, not in it
    OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
    const QString nothing = alheia.file(QStringLiteral("nada"));
};

// A link at the copy's name, to nothing, to a file or to a folder elsewhere:
// compaction and repair remove it as a link and make their copy as a file
// of their own; the file keeps its rows and stays a plain file.
TEST_F(DataLinks, CompactionAndRepairNeverWriteTheirCopyThroughALink)
{
    const QString copy = folder_.file(QStringLiteral("DRAVIKBACK.MDB"));
    const std::pair<const char*, std::function<void()>> works[] = {
        {"compaction", [&] { data::compactDatabase(path_); }},
        {"repair", [&] { data::repairDatabase(path_); }},
    };
    for (const auto& [work, run] : works) {
        for (const Target& t : targets()) {
            SCOPED_TRACE(std::string(work) + ", " + t.what);
            QFile::remove(copy);
            ASSERT_TRUE(makeLink(t.path, copy));
            run();
            EXPECT_TRUE(fora.untouched());
            EXPECT_FALSE(QFileInfo(nothing).exists() || QFileInfo(nothing).isSymLink());
            EXPECT_TRUE(isPlainFile(path_));
            EXPECT_FALSE(QFileInfo(copy).exists() || QFileInfo(copy).isSymLink());
            EXPECT_EQ(rows(), 20);
        }
    }
}

// The database's folder moved away while the file is open, and a link to a
// folder elsewhere put at its name: the open file goes on being written in
// the folder it was opened in, its journal with it; the folder elsewhere
// gains nothing, and an opening by the path finds no database there.
TEST_F(DataLinks, AFolderSwappedForALinkWhileTheFileIsOpenIsNeverWrittenThrough)
{
    const QString moved = alheia.file(QStringLiteral("movida"));
    const QStringList before = QDir(fora.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System);
    {
        data::Database db = data::Database::open(path_);
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (900, 'antes')"));
        ASSERT_TRUE(QDir().rename(folder_.path(), moved));
        ASSERT_TRUE(makeLink(fora.path(), folder_.path()));
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (901, 'depois')"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt(), 22);
        EXPECT_DATA_ERROR(data::err::FileNotFound, data::Database::open(path_));
    }
    EXPECT_TRUE(fora.untouched());
    EXPECT_EQ(QDir(fora.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System), before);
    ASSERT_TRUE(QFile::remove(folder_.path()));
    ASSERT_TRUE(QDir().rename(moved, folder_.path()));
    EXPECT_EQ(rows(), 22);
}

// The lock file beside the database made a link: the opening removes the
// link and makes a lock file of its own; the writes that follow never touch
// what the link pointed to, and a link to nothing makes nothing elsewhere.
TEST_F(DataLinks, TheLockFileIsNeverOpenedThroughALink)
{
    const QString lock = path_ + QStringLiteral(".lock");
    fora.add(QStringLiteral("trava.bin"), "ABCDEFGH");
    const Target cases[] = {{"a link to nothing", nothing},
                            {"a link to a file elsewhere", fora.file(QStringLiteral("trava.bin"))}};
    int next = 100;
    for (const Target& t : cases) {
        SCOPED_TRACE(t.what);
        QFile::remove(lock);
        ASSERT_TRUE(makeLink(t.path, lock));
        {
            data::Database db = data::Database::open(path_);
            for (int i = 0; i < 3; ++i, ++next)
                db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'novo')"), {next});
        }
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(QFileInfo(nothing).exists() || QFileInfo(nothing).isSymLink());
        EXPECT_TRUE(isPlainFile(lock));
    }
    EXPECT_EQ(rows(), 26);
}

// The database file itself made a link to a database elsewhere: it is
// refused, saying why, and the file elsewhere keeps every byte.
TEST_F(DataLinks, ADatabaseFileThatIsALinkIsRefused)
{
    const QString elsewhere = alheia.file(QStringLiteral("OUTRO.MDB"));
    ASSERT_TRUE(QFile::rename(path_, elsewhere));
    ASSERT_TRUE(makeLink(elsewhere, path_));
    QFile f(elsewhere);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray before = f.readAll();
    f.close();
    try {
        data::Database db = data::Database::open(path_);
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (99, 'novo')"));
        ADD_FAILURE() << "opened through a link";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), data::err::CannotOpen);
        EXPECT_TRUE(e.message().contains(QStringLiteral("link"))) << e.message().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
    EXPECT_FALSE(QFileInfo::exists(elsewhere + QStringLiteral(".lock")));
}

} // namespace
