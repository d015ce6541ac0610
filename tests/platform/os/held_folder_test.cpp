// The data folder held by its descriptor: once held, the path it was held by
// is never followed to another folder.

#include "platform/os/held_folder.h"

#include "platform/core/error.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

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

} // namespace
