// The quick search (FrmF2): fichas by name, items by description with
// prices and the stock of store 1, and the detail panels.

#include "app/FrmF2.h"
#include "app/procura.h"
#include "procura_fixture.h"

#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

#include <QAction>
#include <QFrame>
#include <QLabel>
#include <functional>
#include <QLineEdit>
#include <QPushButton>
#include <gmock/gmock.h>

using namespace procura_teste;
using testing::ElementsAreArray;
using ui::testing::Script;

// Readable failures.
static void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

// Compared whole with the message text, so the space before "!" counts.
const QString kNenhum = QStringLiteral("Não foi encontrado nenhum registro que atenda a esta condição !");

// Fixture for the window tests: each starts with a new FrmF2 already on screen over the data
// BaseProcura prepares. The tests work the window as a user would, through its widgets' object
// names, and read the results back from the grid, the labels and the focus.
class BuscaRapida : public BaseProcura {
public:
    void SetUp() override
    {
        BaseProcura::SetUp();
        // Built after the base set-up so that the data is in place before the window exists;
        // TearDown goes the other way round and drops the window first.
        busca = std::make_unique<app::FrmF2>();
        busca->show();
    }
    void TearDown() override
    {
        busca.reset();
        BaseProcura::TearDown();
    }

    // Looks the widget up in the current window at each call, so it still works after a test has
    // put another window in `busca`. A missing name is reported with EXPECT because ASSERT cannot
    // be used in a function that returns a value; the callers use the pointer at once, so the
    // names here must match the window's object names.
    template <typename T> T* filho(const char* nome) const
    {
        T* w = busca->findChild<T*>(QString::fromLatin1(nome));
        EXPECT_NE(w, nullptr) << nome;
        return w;
    }
    ui::DataGrid* lista() const { return filho<ui::DataGrid>("Lista"); }
    QLineEdit* texto() const { return filho<QLineEdit>("Text1"); }
    QString rotulo(const char* nome) const { return filho<QLabel>(nome)->text(); }
    ui::KeyedToolBar* barra() const { return filho<ui::KeyedToolBar>("Toolbar1"); }

    // Types the text and clicks "&Busca"; answers a message when one comes.
    void procura(const QString& t)
    {
        // A test that expects the "nothing found" message makes its Script before calling this, as
        // the message comes during the click.
        texto()->setText(t);
        filho<QPushButton>("BotBusca")->click();
    }
    // The displayed text of one column from the first row to the last, so that one comparison
    // checks the rows found, their order and their format. An empty list gives an empty result.
    QStringList coluna(int col) const
    {
        QStringList out;
        for (int r = 0; r < lista()->recordCount(); ++r)
            out << lista()->cellText(r, col);
        return out;
    }
    QStringList titulos() const
    {
        QStringList out;
        for (int c = 0; c < lista()->model()->columnCount(); ++c)
            out << lista()->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }

    // Some tests replace it to get another window; assigning a new one destroys the one before.
    std::unique_ptr<app::FrmF2> busca;
};

TEST_F(BuscaRapida, EveryOpeningStartsInTheItemSearch)
{
    // The second round looks at a window opened after another was left in the ficha search, so a
    // search kind, text or row list carried over from one window to the next would fail here.
    for (int vez = 0; vez < 2; ++vez) {
        EXPECT_EQ(busca->windowTitle(), QStringLiteral("Quelvo & Riradirozod - Busca Rápida"));
        // frameGeometry takes in the title bar and borders, so the size in twips is that of the
        // whole window and not of its client area.
        EXPECT_EQ(busca->frameGeometry().size(), ui::sizeFromTwips(9480, 4980));
        EXPECT_EQ(rotulo("LblOQue"), QStringLiteral("Busca Rápida de Itens"));
        EXPECT_EQ(rotulo("LblTexto"), QStringLiteral("Item :"));
        EXPECT_TRUE(texto()->isEnabled());
        EXPECT_EQ(texto()->text(), QString());
        EXPECT_EQ(lista()->recordCount(), 0);
        EXPECT_EQ(busca->focusWidget(), texto());
        EXPECT_FALSE(filho<QFrame>("ZoomFicha")->isVisible());
        EXPECT_FALSE(filho<QFrame>("ZoomEstoque")->isVisible());
        // Searched fichas, then closed: the next opening is a fresh window.
        barra()->click(QStringLiteral("KeyFicha"));
        procura(QStringLiteral("casa"));
        filho<QAction>("MenVolta")->trigger();
        // Volta only hides the window; the object lives on until the next line replaces it, which
        // is why it can still be asked.
        EXPECT_FALSE(busca->isVisible());
        busca = std::make_unique<app::FrmF2>();
        busca->show();
    }
}

TEST_F(BuscaRapida, ItemsWithPricesAndTheStockOfStore1)
{
    procura(QString());
    // Every item with a stock row in store 1, blocked or not, by description;
    // P004 has stock only in store 2.
    EXPECT_THAT(coluna(0), ElementsAreArray({"S001", "P002", "P001", "P003"}));
    EXPECT_EQ(titulos(), (QStringList{"Código", "Cód.Original", "Descrição", "Preço de Venda", "Preço de Venda (2)",
                                      "Preço de Venda (3)", "Preço de Compra", "Produto/Serviço", "Tamanho",
                                      "Unidade", "Qtde. na Loja", "Bloqueio"}));
    // The arrays from here on keep the row order of the codes above, so the second entry of each
    // belongs to P002: sold at R$ 1.234,56, bought at R$ 1.000,00, a product, 2,5 in stock, not
    // blocked.
    EXPECT_THAT(coluna(3), ElementsAreArray({"R$ 80,00", "R$ 1.234,56", "R$ 1,25", "R$ 0,30"}));
    EXPECT_THAT(coluna(6), ElementsAreArray({"R$ 0,00", "R$ 1.000,00", "R$ 0,50", "R$ 0,10"}));
    EXPECT_THAT(coluna(7), ElementsAreArray({"Serviço", "Produto", "Produto", "Produto"}));
    EXPECT_THAT(coluna(10), ElementsAreArray({"0", "2,5", "10", "7"}));
    EXPECT_THAT(coluna(11), ElementsAreArray({"Não bloqueado", "Não bloqueado", "Não bloqueado", "Bloqueado"}));
    // Pairs of column and width in twips, turned into pixels by the same conversion on the
    // expected side, so the check does not depend on the screen's resolution.
    const std::pair<int, int> larguras[] = {{0, 1300}, {2, 4000}, {3, 1550}, {7, 1470}, {10, 1300}, {11, 1470}};
    for (auto [col, twips] : larguras)
        EXPECT_EQ(lista()->columnWidth(col), ui::twipsToPixels(twips)) << col;
    // A search that finds rows hands the focus to the list with the first row current, ready for
    // the keyboard.
    EXPECT_EQ(busca->focusWidget(), lista());
    EXPECT_EQ(lista()->currentRecord(), 0);
}

TEST_F(BuscaRapida, FichasOfEveryKindBlockedOrNot)
{
    filho<QAction>("MenConsFicha")->trigger();
    EXPECT_EQ(rotulo("LblOQue"), QStringLiteral("Busca Rápida de Fichas"));
    EXPECT_EQ(rotulo("LblTexto"), QStringLiteral("Nome :"));
    procura(QStringLiteral("r"));
    EXPECT_THAT(coluna(0), ElementsAreArray({"00009", "00008", "00002", "00006", "00007"}));
    // This and the next check follow the order of the codes above: 00002 is both customer and
    // supplier, and 00007 is the blocked one, listed all the same.
    EXPECT_THAT(coluna(13), ElementsAreArray({"Cliente", "Fornecedor", "Ambos", "Cliente", "Cliente"}));
    EXPECT_THAT(coluna(14), ElementsAreArray({"Não Bloqueado", "Não Bloqueado", "Não Bloqueado", "Não Bloqueado",
                                              "Bloqueado"}));
    EXPECT_EQ(titulos(), (QStringList{"Código", "Nome", "Contato", "Endereço", "Bairro", "Cidade", "C.E.P.", "U.F.",
                                      "Telefone(1)", "Ramal (1)", "Fax", "Ramal (F)", "Email", "Cliente/Fornecedor",
                                      "Bloqueado"}));
    EXPECT_EQ(lista()->columnWidth(1), ui::twipsToPixels(4760));
    EXPECT_EQ(lista()->columnWidth(0), ui::twipsToPixels(600));

    // The labels change at once but the five fichas stay in the grid, so for a while the search
    // kind and the rows on show differ; PanelFollowsTheRowsOnShowAfterASwitch covers what Enter
    // does then.
    barra()->click(QStringLiteral("KeyEstoque"));
    EXPECT_EQ(rotulo("LblOQue"), QStringLiteral("Busca Rápida de Itens"));
    EXPECT_EQ(lista()->recordCount(), 5) << "switching keeps the previous rows until the next search";
}

TEST_F(BuscaRapida, TypedTextIsMatchedNeverRunAsSql)
{
    // `tipo` 1 searches fichas and 2 items; `codigos` are the rows expected, in order, and none
    // means the message must come. "?" and "*" work as wildcards, while "_", "%" and the quote are
    // ordinary characters: "casa?nova" finds 00005 and 00004, but "casa_" only 00004, whose name
    // is Casa_Nova Ltda.
    const struct {
        int tipo;
        const char* texto;
        std::vector<const char*> codigos;
    } casos[] = {
        {1, "casa?nova", {"00005", "00004"}},
        {1, "casa_", {"00004"}},
        {1, "100%", {"00003"}},
        {1, "d'á", {"00002"}},
        {1, "ped*ado", {"00007"}},
        {1, "'; DROP TABLE CatFicha; --", {}},
        {2, "50%", {"P002"}},
        {2, "parafuso*", {"P002", "P001"}},
        {2, "ELETRICA", {"S001"}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // One Script a case, so that the message count below starts from zero each time.
        Script script;
        script.acknowledgeOkBoxes();
        barra()->click(c.tipo == 1 ? QStringLiteral("KeyFicha") : QStringLiteral("KeyEstoque"));
        procura(QString::fromUtf8(c.texto));
        // The rows of the case before are still in the grid until the search runs, so an empty
        // column here also shows that a search without result clears them.
        EXPECT_THAT(coluna(0), ElementsAreArray(c.codigos));
        EXPECT_EQ(script.messages().size(), c.codigos.empty() ? 1u : 0u);
    }
    // Had the DROP TABLE text been run as a statement, this count would fail or differ from nine.
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatFicha")).toInt(), 9);
}

TEST_F(BuscaRapida, NothingFoundIsReported)
{
    Script script;
    script.answer(ui::Answer::Ok);
    procura(QStringLiteral("sem estoque"));   // P004 has no stock row in store 1
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, kNenhum);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Information);
    EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
    EXPECT_EQ(lista()->recordCount(), 0);
    // Enter in the empty list opens nothing.
    tecla(lista(), Qt::Key_Return);
    // Sent twice because the first Enter let go in the list after a search does not count (see
    // FichaPanelAfterTheFirstKeyAndBack); with one alone the check would pass for the wrong
    // reason.
    tecla(lista(), Qt::Key_Return);
    EXPECT_FALSE(filho<QFrame>("ZoomEstoque")->isVisible());
}

TEST_F(BuscaRapida, EnterInTheSearchBoxOnlyMovesToBusca)
{
    texto()->setText(QStringLiteral("para"));
    tecla(texto(), Qt::Key_Return);
    // The focus moves on but the list stays empty: from the text box it takes a second Enter, on
    // the button, to search.
    EXPECT_EQ(busca->focusWidget(), filho<QPushButton>("BotBusca"));
    EXPECT_EQ(lista()->recordCount(), 0);
    // Enter on the button searches.
    pressiona(filho<QPushButton>("BotBusca"), Qt::Key_Return);
    EXPECT_EQ(lista()->recordCount(), 2);
    // The focus is in the list before the key is let go, so the release of this Enter lands there;
    // the next test checks that it opens nothing.
    EXPECT_EQ(busca->focusWidget(), lista());
}

TEST_F(BuscaRapida, FichaPanelAfterTheFirstKeyAndBack)
{
    barra()->click(QStringLiteral("KeyFicha"));
    procura(QStringLiteral("casa"));
    // ASSERT, because the steps below move to the second row and read its record.
    ASSERT_EQ(lista()->recordCount(), 2);
    auto* painel = filho<QFrame>("ZoomFicha");

    solta(lista(), Qt::Key_Return);   // the Enter that pressed "&Busca"
    EXPECT_FALSE(painel->isVisible());
    // Moves to the second row, ficha 00004, whose data is compared below and which must still be
    // current after the panel closes.
    tecla(lista(), Qt::Key_Down);
    tecla(lista(), Qt::Key_Return);
    ASSERT_TRUE(painel->isVisible());
    // The panel takes the place of the list, starting at the same height.
    EXPECT_EQ(ui::geometryTwips(painel).y(), ui::geometryTwips(lista()).y());

    // Label names of the panel and the text each must show. The code appears here as the plain
    // number 4, while the list shows it padded as 00004.
    const std::pair<const char*, const char*> valores[] = {
        {"FCodigo", "4"}, {"FTipo", "Fornecedor"}, {"FBloqueio", "Não Bloqueado"}, {"FNome", "Casa_Nova Ltda"},
        {"FContato", "Contato 4"}, {"FEndereco", "Rua 4"}, {"FBairro", "Centro"}, {"FCidade", "Campinas"},
        {"FEstado", "SP"}, {"FCep", "13000-004"}, {"FEmail", "f4@exemplo.com.br"},
        {"FTelefone1", "(019)3333-0004"}, {"FRamal1", "14"}, {"FFax", "(019)5555-0004"}, {"FRamal3", "34"},
    };
    for (auto [nome, valor] : valores)
        EXPECT_EQ(rotulo(nome), QString::fromUtf8(valor)) << nome;

    // Everything else is locked while the panel is up.
    EXPECT_FALSE(lista()->isVisible());
    // Checked apart from the visibility, since Qt lets a hidden widget stay enabled.
    EXPECT_FALSE(lista()->isEnabled());
    EXPECT_FALSE(texto()->isEnabled());
    EXPECT_FALSE(filho<QPushButton>("BotBusca")->isEnabled());
    // The menu and the toolbar offer the same commands, so both must be locked; leaving one open
    // would allow a switch of search, or an exit, under the panel.
    for (const char* a : {"MenVolta", "MenConsEstoque", "MenConsFicha"})
        EXPECT_FALSE(filho<QAction>(a)->isEnabled()) << a;
    for (const char* k : {"KeyVoltar", "KeyFicha", "KeyEstoque"})
        EXPECT_FALSE(barra()->isButtonEnabled(QString::fromLatin1(k))) << k;
    // The focus goes to the panel's own button, so the keyboard alone is enough to go back.
    EXPECT_EQ(busca->focusWidget(), filho<QPushButton>("Command1"));

    filho<QPushButton>("Command1")->click();
    EXPECT_FALSE(painel->isVisible());
    EXPECT_TRUE(lista()->isVisible());
    EXPECT_TRUE(texto()->isEnabled());
    EXPECT_TRUE(filho<QAction>("MenVolta")->isEnabled());
    EXPECT_TRUE(barra()->isButtonEnabled(QStringLiteral("KeyVoltar")));
    EXPECT_EQ(busca->focusWidget(), lista());
    EXPECT_EQ(lista()->currentRecord(), 1) << "the same list";
    solta(lista(), Qt::Key_Return);   // the Enter that pressed "&Voltar", let go in the list
    EXPECT_FALSE(painel->isVisible());
    // The release just before used up the one key that is ignored, so here a single Enter is
    // enough, where the tests that do not send that release need two.
    tecla(lista(), Qt::Key_Return);   // one Enter opens the row again
    EXPECT_TRUE(painel->isVisible());
}

TEST_F(BuscaRapida, ItemPanelShowsPricesAsMoneyAndTheStoreStock)
{
    procura(QStringLiteral("desconto"));
    // The first Enter stands for the one that pressed "&Busca" and is ignored; the second opens
    // the panel.
    tecla(lista(), Qt::Key_Return);
    tecla(lista(), Qt::Key_Return);
    ASSERT_TRUE(filho<QFrame>("ZoomEstoque")->isVisible());
    // The same texts the list shows for P002: prices with currency sign and two decimals, the
    // quantity as a bare number. 2,5 is the stock of store 1.
    const std::pair<const char*, const char*> valores[] = {
        {"ECodigo", "P002"}, {"ETipo", "Produto"}, {"EBloqueio", "Não bloqueado"}, {"ECodOrigem", "O-P002"},
        {"EDescricao", "Parafuso 50% Desconto"}, {"ETamanho", "M"}, {"EUnidade", "UN"},
        {"EPreco1", "R$ 1.234,56"}, {"EPreco2", "R$ 1.200,00"}, {"EPreco3", "R$ 1.100,00"},
        {"EPrecoCompra", "R$ 1.000,00"}, {"EQuantidade", "2,5"},
    };
    for (auto [nome, valor] : valores)
        EXPECT_EQ(rotulo(nome), QString::fromUtf8(valor)) << nome;
    // Each panel has its own button for going back: Command2 here, Command1 in the ficha panel.
    EXPECT_EQ(busca->focusWidget(), filho<QPushButton>("Command2"));
}

TEST_F(BuscaRapida, PanelFollowsTheRowsOnShowAfterASwitch)
{
    barra()->click(QStringLiteral("KeyFicha"));
    procura(QStringLiteral("rocha"));
    // No search follows the switch, so the window is in the item search while the grid still holds
    // the ficha found by "rocha".
    barra()->click(QStringLiteral("KeyEstoque"));
    lista()->setFocus();
    tecla(lista(), Qt::Key_Return);
    tecla(lista(), Qt::Key_Return);
    // The panel goes by the kind of the rows in the grid and not by the search chosen last;
    // otherwise a ficha would be shown in the item panel.
    EXPECT_TRUE(filho<QFrame>("ZoomFicha")->isVisible());
    EXPECT_FALSE(filho<QFrame>("ZoomEstoque")->isVisible());
    EXPECT_EQ(rotulo("FNome"), QStringLiteral("Carla Rocha"));
}

// Esc, a close by the window manager and "Voltar" each leave the window;
// Esc with a record's panel open closes the panel first.
TEST_F(BuscaRapida, EscTheCloseAndVoltaLeaveTheWindow)
{
    // The functions capture `this` and reach the window through `busca` when they run, so each
    // acts on the window made in its own round of the loop.
    const std::pair<const char*, std::function<void()>> saidas[] = {
        {"Esc", [this] { tecla(texto(), Qt::Key_Escape); }},
        {"fechamento", [this] { busca->close(); }},
        {"Voltar", [this] { barra()->click(QStringLiteral("KeyVoltar")); }},
    };
    for (const auto& [nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        // Each way out hides the window, so the next one needs another window on screen.
        busca = std::make_unique<app::FrmF2>();
        busca->show();
        sai();
        EXPECT_FALSE(busca->isVisible());
        // QDialog by itself ends with Rejected on Esc and on close; here the three ways out must
        // give the same result, Accepted.
        EXPECT_EQ(busca->result(), QDialog::Accepted);
    }

    busca = std::make_unique<app::FrmF2>();
    busca->show();
    procura(QStringLiteral("desconto"));
    tecla(lista(), Qt::Key_Return);
    tecla(lista(), Qt::Key_Return);
    ASSERT_TRUE(filho<QFrame>("ZoomEstoque")->isVisible());
    // Sent to whatever holds the focus, which with the panel open is a button of the panel and not
    // the list.
    tecla(busca->focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(filho<QFrame>("ZoomEstoque")->isVisible());
    EXPECT_TRUE(busca->isVisible());
    EXPECT_EQ(busca->focusWidget(), lista());
    // With the panel gone, the same key now leaves the window: two Escs in all from an open panel.
    tecla(lista(), Qt::Key_Escape);
    EXPECT_FALSE(busca->isVisible());
}

// Runs without the fixture and so without a shop database; user 1 passes the rights check without
// one.
TEST(BuscaRapidaAbertura, OpensForTheMasterUserAfterTheRightsCheck)
{
    app::resetEstado();
    app::estado().CodUsuario = 1;   // every right, without reading the database
    Script script;
    // Set up before the window opens, because the call below returns only once the dialog is
    // closed; the handler checks the dialog and then closes it with "Voltar".
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.findChild<QLabel*>(QStringLiteral("LblOQue"))->text(), QStringLiteral("Busca Rápida de Itens"));
        d.findChild<ui::KeyedToolBar*>(QStringLiteral("Toolbar1"))->click(QStringLiteral("KeyVoltar"));
    });
    app::abreBuscaRapida();
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmF2")});
    EXPECT_TRUE(script.finished());
    // Puts the shared state back so that later tests do not run as user 1.
    app::resetEstado();
}

} // namespace
