/*
 * Checks the help pages from both ends: through app::Inicia_Ajuda, Mostra_Ajuda and Fecha_Ajuda,
 * and through os::HelpWindow and os::findHelpPage beneath them. Tests that go through app:: hand
 * over a parent window first, then ask for a topic and inspect the current help window that
 * results. That window is process-wide state, so the fixture closes it after each test.
 */
#include "app/ajuda.h"

#include "app_fixture.h"
#include "platform/os/help.h"

#include <QTextBrowser>
#include <QUrl>
#include <QWidget>

namespace {

// The program's own pages, compiled in; the program folder (QUELVO_HOME) of
// the test holds none.
class AjudaTest : public AppFolders {
protected:
    // The test body's locals are gone by now, the parent window included, so this also runs when
    // the help window was destroyed with its parent or already closed.
    ~AjudaTest() override { app::Fecha_Ajuda(); }
};

// Every window of the system that has a page of its own.
const char* const kTopicos[] = {"frmvendas", "frminicio", "frmavisointegra", "frmtexto", "frmtexto2",
                                "frmselfunc", "frmfp", "frmf2", "frmsobre", "frmdica",
                                "frmoutrostitulos", "frmconfoutros", "frmtec", "frmpeganf", "frmmodnf",
                                "frmficha", "frmprodserv", "frmcorrpreco", "frmlojas", "frmcodvenda",
                                "frmtabelaicms", "frmopera", "frmcomprv"};

TEST_F(AjudaTest, ContentsAreOurOwnPageAndOpenInTheHelpWindow)
{
    EXPECT_EQ(os::findHelpPage(QStringLiteral("index")), QStringLiteral(":/help/index.html"));
    QWidget principal;
    app::Inicia_Ajuda(&principal);
    EXPECT_EQ(app::JanelaAjuda(), &principal);
    // Called without a topic, it opens the contents page, whose topic name is "index".
    EXPECT_TRUE(app::Mostra_Ajuda());
    os::HelpWindow* janela = os::currentHelpWindow();
    ASSERT_TRUE(janela);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->parentWidget(), &principal);
    EXPECT_EQ(janela->currentTopic(), QStringLiteral("index"));
    EXPECT_TRUE(janela->browser()->toPlainText().contains(QStringLiteral("Quelvo & Riradirozod — Ajuda")));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Ajuda - Conteúdo"));

    app::Fecha_Ajuda();
    EXPECT_EQ(os::currentHelpWindow(), nullptr);
}

TEST_F(AjudaTest, ATopicPageOpensAndItsLinksLeadBackToTheContents)
{
    QWidget principal;
    app::Inicia_Ajuda(&principal);
    EXPECT_TRUE(app::Mostra_Ajuda(QStringLiteral("frmtexto")));
    os::HelpWindow* janela = os::currentHelpWindow();
    ASSERT_TRUE(janela);
    EXPECT_EQ(janela->currentTopic(), QStringLiteral("frmtexto"));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Pergunta de um texto"));
    EXPECT_TRUE(janela->browser()->toPlainText().contains(QStringLiteral("Procura Ficha")));

    EXPECT_TRUE(janela->browser()->toHtml().contains(QStringLiteral("href=\"index.html\"")));
    // Follows the link without a click: the relative address is resolved against the page being
    // shown, and currentTopic must follow the browser's source.
    janela->browser()->setSource(janela->browser()->source().resolved(QUrl(QStringLiteral("index.html"))));
    EXPECT_EQ(janela->currentTopic(), QStringLiteral("index"));
}

TEST_F(AjudaTest, EveryWindowHasAPageLinkedFromTheContents)
{
    os::HelpWindow janela;
    ASSERT_TRUE(janela.showTopic(QStringLiteral("index")));
    const QString contents = janela.browser()->toHtml();
    for (const char* topico : kTopicos) {
        const QString nome = QString::fromLatin1(topico);
        EXPECT_EQ(os::findHelpPage(nome), QStringLiteral(":/help/%1.html").arg(nome)) << topico;
        EXPECT_TRUE(contents.contains(nome + QStringLiteral(".html"))) << topico;
        // A new window for each topic, so that the title of the page before cannot pass for this
        // one's.
        os::HelpWindow pagina;
        EXPECT_TRUE(pagina.showTopic(nome)) << topico;
        EXPECT_FALSE(pagina.windowTitle().isEmpty()) << topico;
        EXPECT_NE(pagina.windowTitle(), QStringLiteral("Ajuda")) << topico;   // each page has its title
    }
}

TEST_F(AjudaTest, UnknownTopicShowsTheContents)
{
    QWidget principal;
    app::Inicia_Ajuda(&principal);
    // False means the topic was not found, not that nothing was shown: the window still opens, on
    // the contents.
    EXPECT_FALSE(app::Mostra_Ajuda(QStringLiteral("nao-existe")));
    ASSERT_TRUE(os::currentHelpWindow());
    EXPECT_EQ(os::currentHelpWindow()->currentTopic(), QStringLiteral("index"));
}

} // namespace
