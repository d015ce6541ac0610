/*
 * Checks that file system entries are handled as themselves and not as what they link to. Each
 * test builds files, folders and links in a temporary folder, some of them pointing to a separate
 * outside folder, then removes, inspects or replaces them. After each removal or replacement the
 * outside folder is asked whether it is still untouched, which is how a followed link would show.
 */
#include "platform/os/entries.h"

#include "support/outside_folder.h"
#include "support/temp_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using testing_support::makeLink;
using testing_support::OutsideFolder;

// Gives each test a fresh temporary folder and an outside folder for links to point to.
class OsEntries : public ::testing::Test {
protected:
    QString in(const char* name) const { return dir.file(QString::fromUtf8(name)); }
    // A failed ASSERT leaves only this helper, not the test that called it. Opening a path follows
    // links, so it is called only for names that hold no link.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
    testing_support::TempFolder dir;
    // Built from a path that dir gives, so it must stay declared after dir.
    OutsideFolder outside{dir.file(QStringLiteral("outro"))};
};

// Whatever the entry is, it goes and nothing it points to is touched.
TEST_F(OsEntries, AnEntryIsRemovedWithoutFollowingLinks)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> make;
    };
    // Each maker puts one kind of entry at the path it is given. The last makes none, since
    // removing what does not exist also counts as success.
    const Case cases[] = {
        {"link to a folder", [&](const QString& p) { ASSERT_TRUE(makeLink(outside.path(), p)); }},
        {"link to a file", [&](const QString& p) { ASSERT_TRUE(makeLink(outside.file("keep.txt"), p)); }},
        {"link to nothing", [&](const QString& p) { ASSERT_TRUE(makeLink(in("nada"), p)); }},
        {"file", [&](const QString& p) { write(p, "nosso"); }},
        {"folder holding links",
         [&](const QString& p) {
             // Links are placed at two depths, so a removal that goes down through subfolders
             // meets them at both.
             QDir().mkpath(p + "/sub/mais");
             write(p + "/nosso.txt", "nosso");
             ASSERT_TRUE(makeLink(outside.path(), p + "/sub/pasta"));
             ASSERT_TRUE(makeLink(outside.file("keep.txt"), p + "/sub/mais/arquivo"));
         }},
        {"nothing", [](const QString&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same name serves all the cases, so each removal must leave it free for the next
        // maker.
        const QString entry = in("entrada");
        c.make(entry);
        EXPECT_TRUE(os::removeEntry(entry));
        EXPECT_FALSE(os::entryExists(entry));
        EXPECT_TRUE(outside.untouched());
        // A trailing separator still names the entry, not what it points to.
        c.make(entry);
        // The system resolves a link when its path ends in a slash, so passing this path on as it
        // stands could reach the target.
        EXPECT_TRUE(os::removeEntry(entry + "/"));
        EXPECT_FALSE(os::entryExists(entry));
        EXPECT_TRUE(outside.untouched());
    }
}

TEST_F(OsEntries, WhatAnEntryIs)
{
    ASSERT_TRUE(makeLink(outside.path(), in("pasta")));
    ASSERT_TRUE(makeLink(in("nada"), in("quebrado")));
    QDir().mkpath(in("real"));
    EXPECT_TRUE(os::isLink(in("pasta")) && os::isLink(in("quebrado")));
    EXPECT_FALSE(os::isLink(in("real")) || os::isLink(in("nada")));
    EXPECT_TRUE(os::isRealFolder(in("real")));
    EXPECT_FALSE(os::isRealFolder(in("pasta")) || os::isRealFolder(in("pasta/")));
    // A broken link still exists as an entry, although QFileInfo::exists, which follows links,
    // would say no.
    EXPECT_TRUE(os::entryExists(in("quebrado")));
    EXPECT_FALSE(os::entryExists(in("nada")));
}

// A new file replaces a file or a link of its name; what a link pointed
// to keeps its bytes, and a folder of that name is not taken.
TEST_F(OsEntries, ANewFileNeverGoesThroughALink)
{
    for (const char* old : {"link", "link to nothing", "file", "nothing"}) {
        SCOPED_TRACE(old);
        const QString file = in("marca");
        const QString what = QString::fromUtf8(old);
        if (what == "link")
            ASSERT_TRUE(makeLink(outside.file("keep.txt"), file));
        else if (what == "link to nothing")
            ASSERT_TRUE(makeLink(in("alvo"), file));
        else if (what == "file")
            write(file, "velho");
        QFile novo;
        ASSERT_TRUE(os::openNewFile(novo, file));
        EXPECT_EQ(novo.write("novo"), 4);
        // Closed before the file is read back, so that the buffered bytes have reached it.
        novo.close();
        EXPECT_FALSE(os::isLink(file));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // "velho" is one byte longer than "novo", so an old file that was overwritten without
        // being cut would show a leftover letter.
        EXPECT_EQ(f.readAll(), "novo");
        // Writing through the broken link would have created its target.
        EXPECT_FALSE(os::entryExists(in("alvo")));
        EXPECT_TRUE(outside.untouched());
        // Frees the name, so that the next round starts with nothing there.
        QFile::remove(file);
    }
    QDir().mkpath(in("pasta"));
    QFile naPasta;
    // A folder is refused and stays in place, unlike a file or a link.
    EXPECT_FALSE(os::openNewFile(naPasta, in("pasta")));
    EXPECT_TRUE(os::isRealFolder(in("pasta")));
}

} // namespace
