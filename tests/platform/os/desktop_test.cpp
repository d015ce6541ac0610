/*
 * Exercises the calls that reach the user's desktop without opening anything on it. Addresses go
 * through QDesktopServices to an object that records them, and the calculator is looked for on a
 * PATH cut down to a temporary folder. The screen size is compared with what Qt reports.
 */
#include "platform/os/desktop.h"

#include "env_guard.h"
#include "support/temp_folder.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// Receives what the desktop would have opened.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Qt calls this by the name given to setUrlHandler, so it must stay a slot called "open".
    void open(const QUrl& url) { urls.append(url); }
};

// A stand-in program that does nothing: a link to "true", so once started
// it needs nothing of the test's folder.
void makeProgram(const QString& path)
{
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/true"), path));
}

TEST(OsDesktop, OpensWebAddressesAndFiles)
{
    UrlCatcher catcher;
    for (const char* scheme : {"https", "http", "file"})
        QDesktopServices::setUrlHandler(scheme, &catcher, "open");
    EXPECT_TRUE(os::openAddress("https://www.example.com.br/atualiza"));
    EXPECT_TRUE(os::openAddress("www.example.com.br"));
    EXPECT_TRUE(os::openAddress("/tmp/pagina.html"));
    EXPECT_FALSE(os::openAddress("  "));
    // URL handlers belong to the whole process. They are unset before the ASSERT below, which
    // leaves the test at once when it fails.
    for (const char* scheme : {"https", "http", "file"})
        QDesktopServices::unsetUrlHandler(scheme);

    ASSERT_EQ(catcher.urls.size(), 3);
    EXPECT_EQ(catcher.urls[0], QUrl("https://www.example.com.br/atualiza"));
    EXPECT_EQ(catcher.urls[1], QUrl("http://www.example.com.br"));
    EXPECT_EQ(catcher.urls[2], QUrl::fromLocalFile("/tmp/pagina.html"));
}

TEST(OsDesktop, CalculatorIsFoundOnThePath)
{
    testing_support::TempFolder dir;
    // With only the empty folder on the PATH, a calculator installed on the machine cannot be
    // found.
    EnvGuard path("PATH", dir.path().toUtf8());
    EXPECT_TRUE(os::findCalculator().isEmpty());
    EXPECT_FALSE(os::startCalculator());

    makeProgram(dir.file("xcalc"));
    EXPECT_EQ(os::findCalculator(), dir.file("xcalc"));
    // xcalc is still there, so this shows that gnome-calculator is preferred to it.
    makeProgram(dir.file("gnome-calculator"));
    EXPECT_EQ(os::findCalculator(), dir.file("gnome-calculator"));
    EXPECT_TRUE(os::startCalculator());
}

TEST(OsDesktop, ScreenSizeIsInTwips)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    const QSize twips = os::screenSizeTwips();
    // A pixel counts as 15 twips (1440 to the inch at 96 dots per inch), so 1920 pixels give
    // 28800.
    EXPECT_EQ(twips.width(), screen->size().width() * 15);
    EXPECT_EQ(twips.height(), screen->size().height() * 15);
    EXPECT_GT(twips.width(), 0);
}

} // namespace

#include "desktop_test.moc"
