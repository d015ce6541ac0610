// The sale window as a clerk meets it after a restart and between sales:
// what a new sale starts with, what browsing leaves on, the search results
// picked by the first key typed, and buttons that only show when they act.

#include "janela_de_vendas.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QPushButton>

using ui::testing::Script;
using vendas_teste::JanelaDeVendas;

namespace {

using EstradaDaVenda = JanelaDeVendas;

TEST_F(EstradaDaVenda, ANewSaleAfterAStoredOneStartsWithAnEmptyGrid)
{
    // Two units at 1.25 make the 2.5 passed as the last argument, so the stored sale is consistent
    // before the window opens on it.
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    // Proves the stored item is on screen first; without this, the empty grid checked below could
    // pass without anything having been cleared.
    ASSERT_EQ(grade()->textMatrix(1, 1), QStringLiteral("P001"));

    aperta(Qt::Key_N, Qt::ControlModifier);
    // Ctrl+N stops at this button before the sale can be filled in. Space then presses whatever
    // has focus, so the focus is asserted first.
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotOkPreço"));
    aperta(Qt::Key_Space);
    // An empty grid still has two rows: row 0 above the items and one blank row of six cells,
    // where the first item will go.
    EXPECT_EQ(grade()->rows(), 2);
    EXPECT_EQ(linha(1), QStringList(6, QString()));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 0,00"));

    // The stored sale's product can be sold again, as line 001.
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    // Keys go to the focused widget, so a wrong stop here would send the product code to another
    // field and make later failures misleading.
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    digita(QStringLiteral("P001"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    // Quantity 1 differs from the stored 2, so the row checked below can't be a leftover: 1 x 1.25
    // gives R$ 1,25, not R$ 2,50.
    substitui(QStringLiteral("1"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    EXPECT_FALSE(script.messageTexts().contains(QStringLiteral("Produto já incluso na Venda !")));
    EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "1", "R$ 1,25", "R$ 1,25"}));
    // Still two rows, because the first item fills the blank row instead of being added after it.
    EXPECT_EQ(grade()->rows(), 2);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(EstradaDaVenda, BrowsingAfterTheStartLeavesTheItemCommandsOff)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    ASSERT_EQ(w->ModoTela(), 0);
    for (const char* nome : {"BotIncProd", "BotAlProduto", "BotExclui", "CodCli", "NomeCli", "TotalCompra"}) {
        SCOPED_TRACE(nome);
        EXPECT_FALSE(campo<QWidget>(nome)->isEnabled());
    }
    for (int tecla : {int(Qt::Key_F6), int(Qt::Key_F7), int(Qt::Key_F4)}) {
        // Focus returns to the window on each pass, so every shortcut starts from the same place
        // whatever the previous key did.
        w->setFocus();
        aperta(tecla);
        EXPECT_FALSE(campo<QWidget>("PainelProdutos")->isVisible());
    }
    // Saving while browsing must be a silent no-op: the mode stays 0 and no message box appears.
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join('\n').toStdString();
}

TEST_F(EstradaDaVenda, ALetterTypedFirstInTheSearchResultsPicksTheRow)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    struct Caso {
        const char* nome;
        int tecla;
        const char* mostrada;
    } casos[] = {
        {"a letter", Qt::Key_X, "00000003"},
        {"Enter", Qt::Key_Return, "00000003"},
        {"an arrow, then a letter", Qt::Key_Down, "00000007"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        w->setFocus();
        aperta(Qt::Key_F3);
        // Space selects the search by document, then two Returns walk the focus to the search
        // button, which the next Space presses.
        campo<QPushButton>("OpDocumento")->setFocus();
        aperta(Qt::Key_Space);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
        aperta(Qt::Key_Space);
        auto* lista = campo<ui::DataGrid>("ListaProcura");
        ASSERT_TRUE(lista->isVisible());
        aperta(c.tecla);
        if (c.tecla == Qt::Key_Down) {
            EXPECT_TRUE(lista->isVisible());   // the arrows only move
            // After the arrow the list is still open, so a letter is needed to pick the row and
            // close it.
            aperta(Qt::Key_B);
        }
        EXPECT_FALSE(lista->isVisible());
        EXPECT_EQ(texto("Documento"), QString::fromLatin1(c.mostrada));
    }
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(EstradaDaVenda, TheQueriesAndHistoryButtonsWaitForTheirWindows)
{
    venda(1, 1, 1);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    auto* barra = w->toolbar();
    EXPECT_FALSE(barra->isButtonEnabled(QStringLiteral("KeyConsultas")));
    EXPECT_FALSE(barra->isButtonEnabled(QStringLiteral("KeyHistorico")));
    EXPECT_TRUE(barra->isButtonEnabled(QStringLiteral("KeyIniciar")));
    // Destroying the window leaves barra dangling, so it is fetched again from the new window
    // before its next use.
    w.reset();

    int consultas = 0, historicos = 0;
    // The openers are registered through the callback given to abre; the first window had none,
    // and its two buttons stayed disabled.
    abre([&](sales::FrmVendas& j) {
        j.defineAbridor(QStringLiteral("MenCons"), [&](QWidget*) { ++consultas; });
        j.defineAbridor(QStringLiteral("MenHist"), [&](QWidget*) { ++historicos; });
    });
    barra = w->toolbar();
    ASSERT_TRUE(barra->isButtonEnabled(QStringLiteral("KeyConsultas")));
    ASSERT_TRUE(barra->isButtonEnabled(QStringLiteral("KeyHistorico")));
    barra->click(QStringLiteral("KeyConsultas"));
    barra->click(QStringLiteral("KeyHistorico"));
    EXPECT_EQ(consultas, 1);
    EXPECT_EQ(historicos, 1);

    // A new sale turns them off with the rest of the browsing buttons, Limpar back on.
    aperta(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(barra->isButtonEnabled(QStringLiteral("KeyConsultas")));
    // Confirms the button that Ctrl+N leaves focused, so that Ctrl+L cancels a sale already under
    // way and returns to mode 0.
    aperta(Qt::Key_Space);
    aperta(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_TRUE(barra->isButtonEnabled(QStringLiteral("KeyConsultas")));
    EXPECT_TRUE(barra->isButtonEnabled(QStringLiteral("KeyHistorico")));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
