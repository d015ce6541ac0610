/*
 * Drives the help window with small HTML pages that each test writes into a temporary program
 * folder, named to the program through QUELVO_HOME. Some tests build a HelpWindow of their own and
 * call showTopic; others go through showHelp, which keeps one current window under an owner set
 * beforehand. That owner and window are shared by the whole process, so a test that sets an owner
 * ends with no help window open and the owner back at null.
 */
#include "platform/os/help.h"

#include "env_guard.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

// A program folder with its own help pages.
class OsHelp : public ::testing::Test {
protected:
    // Must stay declared before home, whose initializer reads dir.path(); members are built in
    // order of declaration.
    testing_support::TempFolder dir;
    EnvGuard home{"QUELVO_HOME", dir.path().toUtf8()};

    // May be called several times in a test, since mkpath accepts a folder that exists. The ASSERT
    // leaves only this helper when the file cannot be opened; the calling test runs on.
    void page(const QString& name, const QString& title, const QString& body)
    {
        QDir(dir.path()).mkpath("help");
        QFile f(dir.file("help/" + name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(("<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head><body>" + body
                 + "</body></html>")
                    .toUtf8());
    }
};

TEST_F(OsHelp, BuiltInContentsPageIsAlwaysThere)
{
    // No page was written here, so the answer is the page compiled into the program as a Qt
    // resource (":/"). An empty topic leads to the same contents page.
    EXPECT_EQ(os::findHelpPage("index"), ":/quelvo/os/help/index.html");
    os::HelpWindow w;
    EXPECT_TRUE(w.showTopic(""));
    EXPECT_EQ(w.currentTopic(), "index");
    EXPECT_TRUE(w.browser()->toPlainText().contains(QString::fromUtf8("Conteúdo da Ajuda")));
}

TEST_F(OsHelp, OpensATopicOfTheProgramFolder)
{
    page("vendas.html", "Vendas", QString::fromUtf8("<h1>Como registrar uma venda</h1><a name=\"total\">Total</a>"));
    os::HelpWindow w;
    w.show();
    EXPECT_TRUE(w.showTopic("vendas"));
    EXPECT_EQ(w.currentTopic(), "vendas");
    EXPECT_TRUE(w.browser()->toPlainText().contains("Como registrar uma venda"));
    EXPECT_EQ(w.windowTitle(), "Vendas");

    // The part after "#" names an anchor in the page and ends up as the fragment of the browser's
    // source.
    EXPECT_TRUE(w.showTopic("vendas#total"));
    EXPECT_EQ(w.browser()->source().fragment(), "total");
}

TEST_F(OsHelp, UnknownTopicShowsTheContents)
{
    page("index.html", QString::fromUtf8("Conteúdo"), "<p>Lista de assuntos</p>");
    os::HelpWindow w;
    // False reports that the topic was not found, though a page is shown all the same. The text
    // checked below comes from the index.html written above, so the folder's page wins over the
    // built-in one.
    EXPECT_FALSE(w.showTopic("nao-existe"));
    EXPECT_EQ(w.currentTopic(), "index");
    EXPECT_TRUE(w.browser()->toPlainText().contains("Lista de assuntos"));
}

TEST_F(OsHelp, F1ShowsTheContents)
{
    page("vendas.html", "Vendas", "<p>venda</p>");
    os::HelpWindow w;
    w.showTopic("vendas");
    QAction* contents = nullptr;
    for (QAction* a : w.findChildren<QAction*>()) {
        // Found by its key and not by its caption, so the wording of the menu can change without
        // breaking the test.
        if (a->shortcut() == QKeySequence(Qt::Key_F1))
            contents = a;
    }
    ASSERT_NE(contents, nullptr);
    contents->trigger();
    EXPECT_EQ(w.currentTopic(), "index");
}

TEST_F(OsHelp, OneHelpWindowBelongsToTheOwner)
{
    page("vendas.html", "Vendas", "<p>venda</p>");
    // On the heap because the test deletes it midway to see what becomes of the help window.
    auto* owner = new QWidget;
    os::setHelpOwner(owner);
    EXPECT_TRUE(os::showHelp("vendas"));
    os::HelpWindow* w = os::currentHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), owner);

    // A second call reuses the open window, and without a topic it goes back to the contents.
    EXPECT_TRUE(os::showHelp());
    EXPECT_EQ(os::currentHelpWindow(), w);
    EXPECT_EQ(w->currentTopic(), "index");

    os::closeHelp();
    EXPECT_EQ(os::currentHelpWindow(), nullptr);

    // The help window goes with its owner.
    os::showHelp("vendas");
    ASSERT_NE(os::currentHelpWindow(), nullptr);
    delete owner;
    // Qt deletes children with their parent, so the current window must read as null here and not
    // as a pointer to a destroyed widget.
    EXPECT_EQ(os::currentHelpWindow(), nullptr);
    os::setHelpOwner(nullptr);
}

// F1 pressed in a window that holds the whole program (a modal one): the
// help opens above it and takes the keyboard while that window stays open.
TEST_F(OsHelp, HelpAskedFromAModalWindowCanBeUsedWhileItStaysOpen)
{
    page("vendas.html", "Vendas", "<p>venda</p>");
    QWidget owner;
    owner.show();
    os::setHelpOwner(&owner);
    QDialog modal(&owner);
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    QApplication::setActiveWindow(&modal);
    ASSERT_EQ(QApplication::activeModalWidget(), &modal);

    ASSERT_TRUE(os::showHelp("vendas"));
    os::HelpWindow* help = os::currentHelpWindow();
    ASSERT_NE(help, nullptr);
    QApplication::setActiveWindow(help);
    // Alt+Right, Alt+Left and Esc reach it as keys from the keyboard do.
    help->browser()->setSource(QUrl::fromLocalFile(dir.file("help/vendas.html")));
    // Sent to the QWindow and not to a widget, so the key passes through the window's own
    // handling, where a modal window can block it. The page shown was "vendas", so "index"
    // afterwards proves that F1 arrived.
    QTest::keyClick(help->windowHandle(), Qt::Key_F1);
    EXPECT_EQ(help->currentTopic(), "index") << "F1 in the help window did not reach it";
    QTest::keyClick(help->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible()) << "the help window stays blocked behind the modal window";
    EXPECT_TRUE(modal.isVisible());
    os::closeHelp();
    os::setHelpOwner(nullptr);
}

// The help window, frame included, stays inside the screen's free area,
// also after the clerk has dragged it partly off the screen.
TEST_F(OsHelp, HelpWindowFitsTheScreen)
{
    QWidget owner;
    owner.show();
    os::setHelpOwner(&owner);
    os::showHelp();
    os::HelpWindow* help = os::currentHelpWindow();
    ASSERT_NE(help, nullptr);
    const QRect area = help->screen()->availableGeometry();
    // Reads the frame anew at each call, because the window is moved and resized between the two
    // checks.
    auto dentro = [&] { return area.contains(help->frameGeometry()); };
    EXPECT_TRUE(dentro());
    // Starts the window 100 pixels from the far corner and makes it 200 larger than the free area
    // each way, so showHelp must correct both position and size.
    help->move(area.right() - 100, area.bottom() - 100);
    help->resize(area.width() + 200, area.height() + 200);
    os::showHelp("index");
    EXPECT_TRUE(dentro()) << help->frameGeometry().x() << "," << help->frameGeometry().y() << " "
                          << help->frameGeometry().width() << "x" << help->frameGeometry().height();
    os::closeHelp();
    os::setHelpOwner(nullptr);
}

} // namespace
