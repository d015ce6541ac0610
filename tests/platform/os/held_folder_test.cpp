// The data folder held by its descriptor: once held, the path it was held by
// is never followed to another folder.

#include "platform/os/held_folder.h"

#include "platform/core/error.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using testing_support::makeLink;
using testing_support::OutsideFolder;

// The folder the data folder's path named when it was held is swapped: the
// path names a link to another user's folder, another folder, or nothing.
// Holding it again and writing below it are refused saying so; the other
// folder gains nothing, and the folder held is still the one used.
TEST(HeldFolderSwap, APathThatNamesAnotherFolderNowIsRefusedNeverHeldAnew)
{
    struct Case {
        const char* what;
        std::function<void(const QString& path, const OutsideFolder& outside)> swap;
    };
    const Case cases[] = {
        {"a link to another folder",
         [](const QString& path, const OutsideFolder& outside) { ASSERT_TRUE(makeLink(outside.path(), path)); }},
        {"another folder", [](const QString& path, const OutsideFolder&) { ASSERT_TRUE(QDir().mkpath(path)); }},
        {"nothing", [](const QString&, const OutsideFolder&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder dir;
        const OutsideFolder outside(dir.file(QStringLiteral("outro")));
        const QString path = dir.file(QStringLiteral("dados"));
        ASSERT_TRUE(QDir().mkpath(path));
        const os::HeldFolder held = os::HeldFolder::held(path);
        ASSERT_TRUE(held.isOpen());
        ASSERT_TRUE(QDir().rename(path, dir.file(QStringLiteral("dados.antiga"))));
        c.swap(path, outside);

        const auto refused = [&](const std::function<void()>& use) {
            try {
                use();
            } catch (const core::Error& e) {
                EXPECT_TRUE(e.description().contains(QStringLiteral("foi trocada ou removida"))) << e.what();
                EXPECT_TRUE(e.description().contains(QDir::toNativeSeparators(path))) << e.what();
                return true;
            }
            return false;
        };
        EXPECT_TRUE(refused([&] { os::HeldFolder::held(path).writeWhole(QStringLiteral("DICAVEN.TXT"), "15/01/27"); }));
        EXPECT_TRUE(refused([&] { os::HeldFolder::forWriting(path + QStringLiteral("/Impressos")); }));
        EXPECT_TRUE(outside.untouched());
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("/DICAVEN.TXT")));
        EXPECT_FALSE(QFile::exists(path + QStringLiteral("/Impressos")));
        // The folder held is still reached through its descriptor.
        held.writeWhole(QStringLiteral("nosso.txt"), "nosso");
        EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("dados.antiga/nosso.txt"))));
    }
}

// While the path names the folder held, holding it again is the same folder.
TEST(HeldFolderSwap, ThePathStillNamingTheFolderGivesTheFolderHeld)
{
    const testing_support::TempFolder dir;
    const QString path = dir.file(QStringLiteral("dados"));
    ASSERT_TRUE(QDir().mkpath(path));
    const os::HeldFolder first = os::HeldFolder::held(path);
    const os::HeldFolder again = os::HeldFolder::held(path + QStringLiteral("/"));
    EXPECT_TRUE(first.isSameFolder(again));
    EXPECT_EQ(first.descriptor(), again.descriptor());
    const os::HeldFolder inside = os::HeldFolder::forWriting(path + QStringLiteral("/PDF"));
    ASSERT_TRUE(inside.isOpen());
    EXPECT_TRUE(first.folder(QStringLiteral("PDF")).isSameFolder(inside));
}

// The rule of a file the program writes in place, in one place: a plain
// file, not a link, of one name. What stands at the name, opened as the
// rule says and as the lock file is opened (a link or a second name there
// removed as it is and the file made anew); the file elsewhere keeps every
// byte.
TEST(HeldFolderSoleFile, APlainFileOfOneNameIsOpenedAndAnythingElseIsRefusedOrMadeAnew)
{
    struct Case {
        const char* what;
        int soleError;     // errno of openSole(), 0 when it opens
        int anewError;     // errno of openSoleOrAnew(), 0 when it opens
        QByteArray anew;   // what openSoleOrAnew() then finds in the file
    };
    const Case cases[] = {
        {"a plain file", 0, 0, "nosso"},
        {"a link to a file elsewhere", ELOOP, 0, ""},
        {"a second name of a file elsewhere", EMLINK, 0, ""},
        {"a folder", EINVAL, EINVAL, ""},
        {"nothing", ENOENT, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const testing_support::TempFolder dir;
        OutsideFolder outside(dir.file(QStringLiteral("outro")));
        outside.add(QStringLiteral("alheio"), "de outro usuário");
        const QString path = dir.file(QStringLiteral("dados"));
        ASSERT_TRUE(QDir().mkpath(path));
        const QString at = path + QStringLiteral("/DRAVIK.MDB.lock");
        const QByteArray other = QFile::encodeName(outside.file(QStringLiteral("alheio")));
        const std::string what = c.what;
        if (what == "a plain file") {
            QFile f(at);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("nosso");
        } else if (what == "a link to a file elsewhere") {
            ASSERT_TRUE(makeLink(outside.file(QStringLiteral("alheio")), at));
        } else if (what == "a second name of a file elsewhere") {
            ASSERT_EQ(::link(other.constData(), QFile::encodeName(at).constData()), 0);
        } else if (what == "a folder") {
            ASSERT_TRUE(QDir().mkpath(at));
        }
        const os::HeldFolder folder = os::HeldFolder::open(path);
        const QString name = QStringLiteral("DRAVIK.MDB.lock");
        errno = 0;
        int fd = folder.openSole(name, O_RDWR);
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.soleError);
        if (fd >= 0)
            ::close(fd);
        fd = folder.openSoleOrAnew(name, O_RDWR);
        EXPECT_EQ(fd >= 0 ? 0 : errno, c.anewError);
        if (fd >= 0) {
            EXPECT_TRUE(folder.isAt(fd, name));
            EXPECT_TRUE(folder.entry(name).isSoleFile());
            QByteArray bytes(64, '\0');
            const ssize_t n = ::pread(fd, bytes.data(), size_t(bytes.size()), 0);
            EXPECT_EQ(bytes.left(int(n)), c.anew);
            ::close(fd);
        }
        EXPECT_TRUE(outside.untouched());
    }
}

// Two files exchange their names in one step: each name then leads to the
// other's file; a file open before the exchange is no longer at its name.
TEST(HeldFolderSoleFile, TwoFilesExchangeTheirNamesInOneStep)
{
    const testing_support::TempFolder dir;
    const os::HeldFolder folder = os::HeldFolder::open(dir.path());
    folder.writeWhole(QStringLiteral("A"), "primeiro");
    folder.writeWhole(QStringLiteral("B"), "segundo");
    const int fd = folder.openSole(QStringLiteral("A"), O_RDONLY);
    ASSERT_GE(fd, 0);
    if (!folder.exchange(QStringLiteral("A"), folder, QStringLiteral("B"))) {
        ::close(fd);
        ASSERT_TRUE(os::HeldFolder::cannotExchange(errno));
        GTEST_SKIP() << "the file system of the temporary folder exchanges no names";
    }
    EXPECT_EQ(folder.readWhole(QStringLiteral("A")), "segundo");
    EXPECT_EQ(folder.readWhole(QStringLiteral("B")), "primeiro");
    EXPECT_FALSE(folder.isAt(fd, QStringLiteral("A")));
    EXPECT_TRUE(folder.isAt(fd, QStringLiteral("B")));
    ::close(fd);
}

} // namespace
