/*
 * Checks where the program looks for its folders and how paths are joined, made and found.
 * Environment variables are set or removed by an EnvGuard within a block, so the old value is back
 * before the next block starts. The folder tests work on real paths under a temporary folder and
 * read failures as error numbers.
 */
#include "platform/os/folders.h"

#include "env_guard.h"
#include "platform/core/error.h"
#include "support/temp_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Returns the number of the core::Error that the action throws, or 0 when it ends normally. An
// exception of another type passes through and fails the test.
int errorNumber(const std::function<void()>& action)
{
    try {
        action();
    } catch (const core::Error& e) {
        return e.number();
    }
    return 0;
}

TEST(OsFolders, ProgramFolderComesFromTheEnvironmentOrTheExecutable)
{
    testing_support::TempFolder dir;
    {
        // The trailing slash of the variable is dropped from the result.
        EnvGuard home("QUELVO_HOME", (dir.path() + "/prog/").toUtf8());
        EXPECT_EQ(os::programFolder(), dir.path() + "/prog");
    }
    {
        // A null QByteArray removes the variable, whereas an empty one would set it to an empty
        // text; the folder of the executable is then used.
        EnvGuard home("QUELVO_HOME", QByteArray());
        EXPECT_EQ(os::programFolder(), QCoreApplication::applicationDirPath());
    }
}

TEST(OsFolders, SystemFolderComesFromTheEnvironmentOrTheUsersConfiguration)
{
    testing_support::TempFolder dir;
    {
        EnvGuard system("QUELVO_SYSTEM_DIR", dir.path().toUtf8());
        EXPECT_EQ(os::systemFolder(), dir.path());
    }
    {
        EnvGuard system("QUELVO_SYSTEM_DIR", QByteArray());
        // Points the user's configuration to the temporary folder, so the test does not depend on
        // the real one.
        EnvGuard config("XDG_CONFIG_HOME", dir.file("config").toUtf8());
        EXPECT_EQ(os::systemFolder(), dir.file("config"));
        // The folder must exist by the time systemFolder has returned its path.
        EXPECT_TRUE(QFileInfo(dir.file("config")).isDir());
    }
}

TEST(OsFolders, PathsJoinWithOneSeparator)
{
    struct Case { const char* folder; const char* name; const char* joined; };
    // An empty folder adds no separator, and a name that is already absolute replaces the folder:
    // "/a" with "/b/x.txt" gives "/b/x.txt". A separator at the end of the name is kept.
    const Case cases[] = {
        {"/a/dados", "DRAVIK.MDB", "/a/dados/DRAVIK.MDB"},
        {"/a/dados/", "DRAVIK.MDB", "/a/dados/DRAVIK.MDB"},
        {"", "x.txt", "x.txt"},
        {"/a", "/b/x.txt", "/b/x.txt"},
        {"/a", "dados/", "/a/dados/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(os::joinPath(c.folder, c.name), QDir::toNativeSeparators(c.joined)) << c.folder << " + " << c.name;

    EXPECT_EQ(os::withTrailingSeparator("/a/dados"), QDir::toNativeSeparators("/a/dados/"));
    EXPECT_EQ(os::withTrailingSeparator("/a/dados/"), QDir::toNativeSeparators("/a/dados/"));
    // Empty text stays empty, because a separator alone would name the root folder.
    EXPECT_EQ(os::withTrailingSeparator(""), "");
}

TEST(OsFolders, MakeFolderReportsExistingAndMissingPaths)
{
    testing_support::TempFolder dir;
    const QString dados = dir.file("dados");
    os::makeFolder(dados);
    EXPECT_TRUE(QFileInfo(dados).isDir());
    // 75 is the number for a path that already exists, and 76 below for a missing parent, since
    // only the last level is made.
    EXPECT_EQ(errorNumber([&] { os::makeFolder(dados); }), 75);
    EXPECT_EQ(errorNumber([&] { os::makeFolder(dir.file("no/dados")); }), 76);
    // A folder path ending in its separator, as the data folder's does.
    os::makeFolder(dir.file("outros") + QDir::separator());
    EXPECT_TRUE(QFileInfo(dir.file("outros")).isDir());
    // The ending separator must not hide that the folder is already there.
    EXPECT_EQ(errorNumber([&] { os::makeFolder(dir.file("outros") + QDir::separator()); }), 75);
}

TEST(OsFolders, FindNoCaseFindsAnotherSpelling)
{
    testing_support::TempFolder dir;
    QFile f(dir.file("DRAVIK.MDB"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The result carries the spelling found on disk, not the one asked for.
    EXPECT_EQ(os::findNoCase(dir.path(), "dravik.mdb"), os::joinPath(dir.path(), "DRAVIK.MDB"));
    EXPECT_EQ(os::findNoCase(dir.path(), "DRAVIK.MDB"), os::joinPath(dir.path(), "DRAVIK.MDB"));
    // When no file matches, the name comes back joined as it was given, with no error, so a result
    // does not prove that the file exists.
    EXPECT_EQ(os::findNoCase(dir.path(), "Outro.txt"), os::joinPath(dir.path(), "Outro.txt"));
}

} // namespace
