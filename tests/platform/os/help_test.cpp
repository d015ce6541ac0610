#include "platform/os/help.h"

#include "env_guard.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTextBrowser>
#include <gtest/gtest.h>

namespace {

// A program folder with its own help pages.
class OsHelp : public ::testing::Test {
protected:
    testing_support::TempFolder dir;
    EnvGuard home{"QUELVO_HOME", dir.path().toUtf8()};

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

    EXPECT_TRUE(w.showTopic("vendas#total"));
    EXPECT_EQ(w.browser()->source().fragment(), "total");
}

TEST_F(OsHelp, UnknownTopicShowsTheContents)
{
    page("index.html", QString::fromUtf8("Conteúdo"), "<p>Lista de assuntos</p>");
    os::HelpWindow w;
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
    auto* owner = new QWidget;
    os::setHelpOwner(owner);
    EXPECT_TRUE(os::showHelp("vendas"));
    os::HelpWindow* w = os::currentHelpWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->parentWidget(), owner);

    EXPECT_TRUE(os::showHelp());
    EXPECT_EQ(os::currentHelpWindow(), w);
    EXPECT_EQ(w->currentTopic(), "index");

    os::closeHelp();
    EXPECT_EQ(os::currentHelpWindow(), nullptr);

    // The help window goes with its owner.
    os::showHelp("vendas");
    ASSERT_NE(os::currentHelpWindow(), nullptr);
    delete owner;
    EXPECT_EQ(os::currentHelpWindow(), nullptr);
    os::setHelpOwner(nullptr);
}

} // namespace
