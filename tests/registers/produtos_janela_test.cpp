// The product register and the price correction windows, driven from the
// keyboard and the menus as a clerk uses them.

#include "produtos_fixture.h"

#include "app/FrmTexto.h"
#include "platform/os/help.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "registers/FrmCorrPreco.h"
#include "support/peer.h"
#include "registers/FrmProdServ.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <functional>

using namespace registers;
using ui::Answer;

namespace {

// The keys go to the widget that holds the focus at that moment, so a step that failed to move the
// focus shows up as text in the wrong field. The window must already have a focused widget.
void digita(QWidget& janela, const QString& texto) { QTest::keyClicks(janela.focusWidget(), texto); }
// Pending events are processed after the key, so a focus change or reformatting that was queued
// has happened by the next check. Without a second argument the key is Return, which confirms a
// field and moves on.
void tecla(QWidget& janela, int k = Qt::Key_Return)
{
    QTest::keyClick(janela.focusWidget(), Qt::Key(k));
    QApplication::processEvents();
}

// Types into the one-text window and presses its button.
ui::testing::Script::ModalHandler responde(const QString& texto)
{
    // The handler runs later, when the dialog opens, so it holds its own copy of the text. The
    // cast to a reference throws if some other dialog opened instead, so a wrong window can't pass
    // unnoticed.
    return [texto](QDialog& d) {
        auto& t = dynamic_cast<app::FrmTexto&>(d);
        t.Text1()->setText(texto);
        t.Command1()->click();
    };
}

// A control of a window by its name.
template <typename T = QLineEdit>
T* ctl(QWidget& janela, const char* nome)
{
    // findChild matches the type as well as the name, so anything that is not a line edit needs
    // its T spelled out. The names carry accents, hence fromUtf8.
    T* w = janela.findChild<T*>(QString::fromUtf8(nome));
    // ADD_FAILURE records the missing name but does not stop the test, so the name is in the
    // output before the caller does anything with the null pointer.
    if (!w)
        ADD_FAILURE() << "no control " << nome;
    return w;
}

} // namespace

using JanelaDeProdutos = LojaDeProdutos;

TEST_F(JanelaDeProdutos, CadastraUmProdutoPeloTeclado)
{
    // The script is set up before the window because show() on an empty register already raises a
    // message that has to be acknowledged.
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cadastro de Produtos e Serviços está Vazio")});
    EXPECT_EQ(ctl<QLineEdit>(w, "BaseICMS")->text(), QStringLiteral("100"));
    EXPECT_FALSE(ctl<QLineEdit>(w, "Código")->isEnabled());

    // A new product begins with only its code: saving is off in both the menu and the toolbar
    // until Return on the code has been accepted, and is checked again once the focus is on
    // Descrição.
    w.acao(QStringLiteral("MenNovo"))->trigger();
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Código"));
    EXPECT_FALSE(w.acao(QStringLiteral("MenSalvar"))->isEnabled());
    EXPECT_FALSE(w.Toolbar1()->isButtonEnabled(1));
    digita(w, QStringLiteral("123"));
    tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "CódigoOriginal"));
    tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Descrição"));
    EXPECT_TRUE(w.acao(QStringLiteral("MenSalvar"))->isEnabled());
    // Up walks back through the same fields that Return went through. For a new product it reaches
    // the code itself, which is still open; two Returns then bring the focus forward to Descrição
    // again.
    tecla(w, Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), ctl(w, "CódigoOriginal"));
    tecla(w, Qt::Key_Up);
    EXPECT_EQ(w.focusWidget(), ctl(w, "Código"));
    tecla(w);
    tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl(w, "Descrição"));
    // Typed key by key, the text is "BUCHA D" when the apostrophe arrives; the apostrophe is not
    // kept and takes the D with it, leaving "BUCHA ", and "AGUA" follows.
    digita(w, QStringLiteral("BUCHA D'AGUA"));   // the apostrophe erases the D
    EXPECT_EQ(ctl<QLineEdit>(w, "Descrição")->text(), QStringLiteral("BUCHA AGUA"));
    tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Unidade"));
    digita(w, QStringLiteral("UN"));
    tecla(w);
    tecla(w);   // Tamanho
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Peso"));
    // The point typed by the clerk turns into the decimal comma, and the value must still be
    // stored as the number 1.5, which is checked after saving.
    digita(w, QStringLiteral("1.5"));
    EXPECT_EQ(ctl<QLineEdit>(w, "Peso")->text(), QStringLiteral("1,5"));
    tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Localização"));
    for (int i = 0; i < 5; ++i)   // Localização, ICMSCF, LucroPret, BaseICMS, PreçoLista
        tecla(w);
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "PreçoCompra"));
    // Return leaves the purchase price formatted as currency and moves to the sale price, so the
    // next digits typed belong to PreçoVenda.
    digita(w, QStringLiteral("10"));
    tecla(w);
    EXPECT_EQ(ctl<QLineEdit>(w, "PreçoCompra")->text(), QStringLiteral("R$ 10,00"));
    digita(w, QStringLiteral("12"));
    tecla(w);
    // The margin is worked out from the two prices as a percentage of the purchase price: (12 -
    // 10) / 10 gives 20.
    EXPECT_EQ(ctl<QLineEdit>(w, "LucroBruto")->text(), QStringLiteral("20"));
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "LucroBruto"));

    w.acao(QStringLiteral("MenSalvar"))->trigger();
    // These checks read the table, not the window, so a value that was only displayed and never
    // stored would fail here.
    EXPECT_EQ(campo(QStringLiteral("123"), QStringLiteral("Descrição")).toString(), QStringLiteral("BUCHA AGUA"));
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("123"), QStringLiteral("PreçoVenda1")).toDouble(), 12);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("123"), QStringLiteral("LucroBruto")).toDouble(), 20);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("123"), QStringLiteral("Peso")).toDouble(), 1.5);
    // The original code was passed over empty, and an empty field is stored as one blank, not as
    // an empty text or null.
    EXPECT_EQ(campo(QStringLiteral("123"), QStringLiteral("CodOrigem")).toString(), QStringLiteral(" "));
    // Saving a new product also creates its stock row for store 1; nothing in this test inserted
    // one.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque WHERE CodProduto = '123' AND CodLoja = 1")), 1);

    // Back in browse mode, showing what was stored.
    EXPECT_FALSE(ctl<QLineEdit>(w, "Descrição")->isEnabled());
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
    // The window shows the new record, with the sale price formatted and the missing supplier as
    // "[Nenhum]", and no longer the fields as they were typed.
    EXPECT_EQ(ctl<QLineEdit>(w, "Código")->text(), QStringLiteral("123"));
    EXPECT_EQ(ctl<QLineEdit>(w, "PreçoVenda")->text(), QStringLiteral("R$ 12,00"));
    EXPECT_EQ(ctl<QLineEdit>(w, "NomFornec")->text(), QStringLiteral("[Nenhum]"));

    // A repeated code is refused at once.
    w.acao(QStringLiteral("MenNovo"))->trigger();
    // The product saved above supplies the duplicate. The refusal comes on Return, before any
    // other field is filled in, and leaves the focus on the code to be corrected.
    digita(w, QStringLiteral("123"));
    tecla(w);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código Cadastrado"));
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "Código"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, AlteracaoComMargemAliquotaPorEstadoEFornecedorSumido)
{
    // The product starts with a purchase price of 0 and a sale price of 5, so both prices and the
    // margin must change for the final checks to pass.
    item(QStringLiteral("P1"), QStringLiteral("ARRUELA"), QStringLiteral("P"), 0, 5);
    db_.execute(QStringLiteral("UPDATE CatItem SET CodFornec = 25"));   // ficha 25 does not exist
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // Viewing never writes: the supplier shows as none and stays stored.
    EXPECT_EQ(ctl<QLineEdit>(w, "NomFornec")->text(), QStringLiteral("[Nenhum]"));
    // The code field is blank on screen while the table still holds 25, which shows that the
    // lookup failure touches only the display.
    EXPECT_EQ(ctl<QLineEdit>(w, "CodFornec")->text(), QString());
    EXPECT_EQ(campo(QStringLiteral("P1"), QStringLiteral("CodFornec")).toInt(), 25);

    w.acao(QStringLiteral("MenAlterar"))->trigger();
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "CódigoOriginal"));
    EXPECT_FALSE(ctl<QLineEdit>(w, "Código")->isEnabled());
    tecla(w, Qt::Key_Up);   // the code stays locked: Up goes nowhere
    EXPECT_EQ(w.focusWidget(), ctl(w, "CódigoOriginal"));
    // In browse mode the missing supplier reads "[Nenhum]"; once the alteration begins the name is
    // empty, ready for typing.
    EXPECT_EQ(ctl<QLineEdit>(w, "NomFornec")->text(), QString());
    // Selecting the old content first makes the typed digits replace it; otherwise they would be
    // added to the formatted price.
    ctl<QLineEdit>(w, "PreçoCompra")->setFocus();
    ctl<QLineEdit>(w, "PreçoCompra")->selectAll();
    digita(w, QStringLiteral("10"));
    tecla(w);
    // The sale price is passed without typing, so the focus reaches the margin, which is what sets
    // the price in this test.
    tecla(w);   // PreçoVenda
    EXPECT_EQ(w.focusWidget(), ctl<QLineEdit>(w, "LucroBruto"));
    ctl<QLineEdit>(w, "LucroBruto")->selectAll();
    // This is the opposite direction to the new product: there the prices gave the margin, here
    // the margin gives the price. 50 % on a purchase price of 10 makes 15.
    digita(w, QStringLiteral("50"));
    tecla(w);
    EXPECT_EQ(ctl<QLineEdit>(w, "PreçoVenda")->text(), QStringLiteral("R$ 15,00"));

    // Per-state rate: MG at 7 %.
    ctl<QCheckBox>(w, "ICMS")->click();
    // Ticking ICMS opens the table of states, where a rate that differs from "Padrão" can be given
    // for one state.
    EXPECT_FALSE(ctl<QWidget>(w, "TabelaEstados")->isHidden());
    EXPECT_EQ(ctl<QLineEdit>(w, "Alíquota")->text(), QStringLiteral("Padrão"));
    // The row is found by MG's position in siglasEstados(), so the list has to keep the same order
    // as that function.
    ctl<QListWidget>(w, "List1")->setCurrentRow(siglasEstados().indexOf(u"MG"));
    ctl<QLineEdit>(w, "Alíquota")->setFocus();
    ctl<QLineEdit>(w, "Alíquota")->selectAll();
    digita(w, QStringLiteral("7"));
    tecla(w);
    EXPECT_EQ(ctl<QLineEdit>(w, "Alíquota")->text(), QStringLiteral("007,00"));   // re-formatted on leaving
    EXPECT_EQ(w.focusWidget(), ctl<QPushButton>(w, "BotAltDif"));
    // A rate of zero is refused with a message when the button is pressed. The valid 7 is then set
    // directly, without the padding that leaving the field would give, and must be accepted in
    // that form too.
    ctl<QLineEdit>(w, "Alíquota")->setText(QStringLiteral("0"));
    ctl<QPushButton>(w, "BotAltDif")->click();
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Você deve especificar uma alíquota de ICMS diferente de 0% (zero porcento) !"));
    ctl<QLineEdit>(w, "Alíquota")->setText(QStringLiteral("7"));
    ctl<QPushButton>(w, "BotAltDif")->click();

    // The answer has to be queued before the save is triggered, because the question is asked
    // inside trigger() and nothing after it runs until the question is answered.
    script.answer(Answer::Yes);   // "Confirma a Alteração ?"
    w.acao(QStringLiteral("MenSalvar"))->trigger();
    // Saving also closes the table of states and puts the button's text back to ">", so the window
    // returns to browsing with nothing left open.
    EXPECT_TRUE(ctl<QWidget>(w, "TabelaEstados")->isHidden());
    EXPECT_EQ(ctl<QPushButton>(w, "BotDiferenciado")->text(), QStringLiteral(">"));
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoVenda1")).toDouble(), 15);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("LucroBruto")).toDouble(), 50);
    // Viewing left the missing supplier 25 in the table, but saving the alteration writes the
    // empty supplier field as 0.
    EXPECT_EQ(campo(QStringLiteral("P1"), QStringLiteral("CodFornec")).toInt(), 0);
    EXPECT_TRUE(campo(QStringLiteral("P1"), QStringLiteral("ICMS")).toBool());
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatICMSDiferenciado WHERE CodProd = 'P1' AND Estado = 'MG' "
                                   "AND ICMSDiferenciado = 7")), 1);
    // The one row is what item() inserted: saving an existing product must not add a second stock
    // row.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque")), 1);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, ExclusaoComSuasPerguntas)
{
    item(QStringLiteral("P1"), QStringLiteral("BUCHA"));
    // The three pieces are in store 2, while store 1 stays at zero; the stock question must come
    // up all the same.
    estoque(QStringLiteral("P1"), 2, 3);
    // The purchase line gives the deletion its second question, and must outlive the product.
    db_.execute(QStringLiteral("INSERT INTO CatCompraProd (Documento, CodProd, Status) VALUES (7, 'P1', ' ')"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // From here on this local name hides the fixture's estoque(), so any further stock row has to
    // be inserted above this line.
    const QString estoque = QStringLiteral("O item 'BUCHA' contém peças em Estoque na Loja !\r\rConfirma Exclusão deste Produto ?");
    // No to the stock question ends the deletion there: the purchase question is never asked, the
    // product stays and the window is browsing again.
    script.answer(Answer::No);
    w.acao(QStringLiteral("MenExcluir"))->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{estoque});
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem")), 1);
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());

    // The two answers are taken in order, first for the stock and then for the purchase order. The
    // toolbar button is used this time, so it has to follow the same path as the menu entry.
    script.answer({Answer::Yes, Answer::Yes});
    w.Toolbar1()->click(QStringLiteral("KeyExcluir"));
    // The count includes the question answered No above: one from that round, then stock, purchase
    // order and the notice that the register is empty. That is why the order question is at index
    // 2. The size is asserted first because the indexing below depends on it.
    ASSERT_EQ(script.messageTexts().size(), 4);
    // The order number 7 is shown padded with zeros to eight digits.
    EXPECT_EQ(script.messageTexts()[2],
              QStringLiteral("Esse Produto está relacionado ao(s) Pedido(s) de Compra  \r00000007\r\r"
                             "Confirma Exclusão deste Produto ?"));
    EXPECT_EQ(script.messageTexts()[3], QStringLiteral("Cadastro de Produtos e Serviços está Vazio"));
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem")), 0);
    // The stock rows of both stores go with the product, while the purchase line stays as a record
    // of the order.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque")), 0);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatCompraProd")), 1);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, ProcurasRapidaESelecionada)
{
    // The codes are inserted out of order, and they sort differently from the descriptions: by
    // code BUCHA, PARAFUSO, ARRUELA, by description ARRUELA, BUCHA, PARAFUSO. Each check can
    // therefore tell which order was used.
    item(QStringLiteral("3"), QStringLiteral("ARRUELA"));
    item(QStringLiteral("1"), QStringLiteral("BUCHA"));
    item(QStringLiteral("2"), QStringLiteral("PARAFUSO"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    EXPECT_EQ(ctl<QLineEdit>(w, "Descrição")->text(), QStringLiteral("BUCHA"));   // first in code order

    // The quick search goes to the first description at or after the text typed. "B" finds BUCHA;
    // "BZ" is past BUCHA and lands on PARAFUSO; "ZZ" is past them all, so the product already
    // shown stays.
    struct Caso {
        const char* digitado;
        const char* mostra;
    } casos[] = {{"B", "BUCHA"}, {"BZ", "PARAFUSO"}, {"ZZ", "PARAFUSO"}};
    for (const Caso& caso : casos) {
        SCOPED_TRACE(caso.digitado);
        // The handler is registered before the trigger because the dialog runs inside it.
        script.modal(responde(QString::fromUtf8(caso.digitado)));
        w.acao(QStringLiteral("MenProcRap"))->trigger();
        EXPECT_EQ(ctl<QLineEdit>(w, "Descrição")->text(), QString::fromUtf8(caso.mostra));
    }
    // The whole list is compared, so the two searches that found something must have said nothing.
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("Não há Produtos ou Serviços cadastrados que atendam a essa procura")});

    // From A to B lists everything that begins with B too; Enter picks.
    script.modal([](QDialog& d) {
        auto& t = dynamic_cast<app::FrmTexto2&>(d);
        t.Text1()->setText(QStringLiteral("A"));
        t.Text2()->setText(QStringLiteral("B"));
        t.Command1()->click();
    });
    w.acao(QStringLiteral("MenProcSel"))->trigger();
    ASSERT_FALSE(ctl<QWidget>(w, "PainelMostraProd")->isHidden());
    // ARRUELA and BUCHA are in the range, PARAFUSO is not. BUCHA counts although it sorts after a
    // bare "B", because the upper limit takes in whatever begins with it.
    EXPECT_EQ(w.ListaProd()->recordCount(), 2);
    EXPECT_EQ(w.ListaProd()->cellText(0, 2), QStringLiteral("BUCHA"));   // code order
    // While the list is open the register's own commands are off in the menu and the toolbar; they
    // come back when a product is picked.
    EXPECT_FALSE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
    EXPECT_FALSE(w.Toolbar1()->isButtonEnabled(8));
    // The list opens on its first row, so one Down reaches ARRUELA, and Return closes the list and
    // makes code 3 the current product.
    QTest::keyClick(w.ListaProd(), Qt::Key_Down);
    QTest::keyClick(w.ListaProd(), Qt::Key_Return);
    EXPECT_TRUE(ctl<QWidget>(w, "PainelMostraProd")->isHidden());
    EXPECT_EQ(ctl<QLineEdit>(w, "Descrição")->text(), QStringLiteral("ARRUELA"));
    EXPECT_EQ(w.CodProdAtual, QStringLiteral("3"));
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// The new code's prompt left without its button (Esc, "&Cancelar", the
// close box) gives the change up quietly; OK on an empty box still says
// the code is not valid.
TEST_F(JanelaDeProdutos, TrocaDeCodigoDesistidaNadaDiz)
{
    item(QStringLiteral("123"), QStringLiteral("BUCHA"), QStringLiteral("P"), 10, 1);
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // Each case holds a way out of the dialog and the messages expected after it; an empty list
    // means the way out must be silent.
    struct Caso {
        const char* como;
        std::function<void(app::FrmTexto&)> sai;
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"Esc", [](app::FrmTexto& t) { QTest::keyClick(t.Text1(), Qt::Key_Escape); }, {}},
        {"Cancelar", [](app::FrmTexto& t) { t.Command2()->click(); }, {}},
        {"botão de fechar", [](app::FrmTexto& t) { t.close(); }, {}},
        {"OK sem código", [](app::FrmTexto& t) { t.Command1()->click(); },
         {QStringLiteral("Código Inválido !\r\rOperação Cancelada.")}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        // Messages pile up in the script over the whole loop, so the count taken here lets the
        // later check look only at what this case added.
        const qsizetype antes = script.messages().size();
        script.modal([&](QDialog& d) {
            auto& t = dynamic_cast<app::FrmTexto&>(d);
            c.sai(t);
            // The dialog must be gone as soon as the way out has been taken, before the handler
            // returns.
            EXPECT_FALSE(t.isVisible());
        });
        w.acao(QStringLiteral("MenTroca"))->trigger();
        EXPECT_EQ(script.messageTexts().mid(antes), c.mensagens);
        EXPECT_EQ(ctl(w, "Código")->text(), QStringLiteral("123"));
    }
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, TrocaDeCodigoECorrecaoDePrecos)
{
    // Both items cost 10 and sell for 1, so a correction worked out from the purchase price gives
    // a very different result from one worked out from the sale price.
    item(QStringLiteral("123"), QStringLiteral("BUCHA"), QStringLiteral("P"), 10, 1);
    item(QStringLiteral("S1"), QStringLiteral("SERVIÇO"), QStringLiteral("S"), 10, 1);
    // The first filter writes the column in lower case and uses * as its wildcard, and both must
    // be understood. The second carries another statement after its condition, which must never be
    // run.
    db_.execute(QStringLiteral("INSERT INTO CatFiltroProd (Nome, Filtro, Ordem) VALUES "
                               "('BUCHAS', 'descrição LIKE ''BUC*''', NULL), ('RUIM', '1=1; DELETE FROM CatItem', NULL)"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // The blanks around the code are dropped before it is used: the question below names ABC
    // without them, and the stock row is found under plain ABC.
    script.modal(responde(QStringLiteral(" ABC ")));
    script.answer(Answer::Yes);
    w.acao(QStringLiteral("MenTroca"))->trigger();
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("Confirma troca do Código 123 para ABC ?"));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Troca de Código concluída com sucesso !"));
    EXPECT_EQ(ctl(w, "Código")->text(), QStringLiteral("ABC"));
    // The change of code reaches the stock table too; otherwise the row would be left under 123,
    // belonging to no product.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatEstoque WHERE CodProduto = 'ABC'")), 1);

    // This handler runs inside the trigger further down, while the correction window is open, so
    // the answer queued after it is already waiting when the correction asks for confirmation.
    script.modal([&](QDialog& d) {
        auto& k = dynamic_cast<FrmCorrPreco&>(d);
        EXPECT_EQ(ctl<QComboBox>(k, "Filtros")->count(), 5);
        EXPECT_EQ(ctl<QComboBox>(k, "Filtros")->currentText(), QStringLiteral("<Todos os Itens>"));
        EXPECT_EQ(ctl<QLabel>(k, "total")->text(), QStringLiteral("2"));
        EXPECT_EQ(ctl<QLabel>(k, "selecionados")->text(), QStringLiteral("2"));
        // Choosing a filter recounts at once: of the two items only BUCHA matches, and both
        // counters show it.
        ctl<QComboBox>(k, "Filtros")->setCurrentText(QStringLiteral("BUCHAS"));
        EXPECT_EQ(ctl<QLabel>(k, "selecionados")->text(), QStringLiteral("1"));
        EXPECT_EQ(ctl<QLabel>(k, "Nselecionados")->text(), QStringLiteral("1"));
        ctl<QComboBox>(k, "PrecoAtualizar")->setCurrentIndex(1);   // Preço de Venda
        ctl<QComboBox>(k, "PrecoAtualizar")->setFocus();
        QTest::keyClick(ctl<QComboBox>(k, "PrecoAtualizar"), Qt::Key_Return);
        ctl<QLineEdit>(k, "PorcentCorrecao")->setText(QStringLiteral("10"));
        // After Return the reference stands at the same price as the one to be corrected, so the
        // sale price would be raised from itself unless another is chosen.
        EXPECT_EQ(ctl<QComboBox>(k, "PrecoReferencia")->currentIndex(), 1);
        // With the purchase price as reference, 10 plus 10 % makes 11; starting from the sale
        // price of 1 it would have been 1.1.
        ctl<QComboBox>(k, "PrecoReferencia")->setCurrentIndex(0);   // from the purchase price
        k.findChild<QAction*>(QStringLiteral("menCorrigir"))->trigger();
        // Afterwards the choices are back at their start.
        EXPECT_EQ(ctl<QComboBox>(k, "PrecoAtualizar")->currentIndex(), 0);
        EXPECT_EQ(ctl<QComboBox>(k, "Filtros")->currentText(), QStringLiteral("<Todos os Itens>"));
        // A refused filter is reported and corrects nothing.
        ctl<QComboBox>(k, "Filtros")->setCurrentText(QStringLiteral("RUIM"));
        EXPECT_EQ(ctl<QLabel>(k, "selecionados")->text(), QStringLiteral("0"));
        k.Toolbar1()->click(QStringLiteral("KeyVoltar"));
    });
    script.answer(Answer::Yes);   // "Confirma Correção de Preços ?"
    w.acao(QStringLiteral("menCorrecaoPreco"))->trigger();
    // The margin is brought up to date with the new price: (11 - 10) / 10 is 10 %.
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("ABC"), QStringLiteral("PreçoVenda1")).toDouble(), 11);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("ABC"), QStringLiteral("LucroBruto")).toDouble(), 10);
    // The service is outside the BUCHAS filter, so it keeps its price although its purchase price
    // is the same.
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("S1"), QStringLiteral("PreçoVenda1")).toDouble(), 1);
    EXPECT_TRUE(script.messageTexts().last().startsWith(QStringLiteral("O Filtro 'RUIM' não pode ser utilizado")))
        << script.messageTexts().last().toStdString();
    // Both items are still there, so the DELETE inside the refused filter did not run.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem")), 2);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST(AjudaDeProdutos, AsDuasJanelasTemPaginaLigadaAoConteudo)
{
    // The pages are built into the program as Qt resources, so this check needs neither a database
    // nor the fixture.
    QFile conteudo(QStringLiteral(":/help/index.html"));
    ASSERT_TRUE(conteudo.open(QIODevice::ReadOnly));
    const QString indice = QString::fromUtf8(conteudo.readAll());
    for (const char* topico : {"frmprodserv", "frmcorrpreco"}) {
        SCOPED_TRACE(topico);
        const QString nome = QString::fromLatin1(topico);
        // A topic is its window's name in lower case. The page must be found under that name, and
        // the contents page must link to it, or a reader could not reach it from there.
        EXPECT_EQ(os::findHelpPage(nome), QStringLiteral(":/help/") + nome + QStringLiteral(".html"));
        EXPECT_TRUE(indice.contains(QStringLiteral("href=\"") + nome + QStringLiteral(".html\"")));
    }
}

TEST_F(JanelaDeProdutos, F1AbreAPaginaDaJanela)
{
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    // The help opens through the window's MenAjuda action, and the window itself need not be shown
    // for that.
    w.findChild<QAction*>(QStringLiteral("MenAjuda"))->trigger();
    // The test stops here if no help window opened, because the next line uses the pointer.
    ASSERT_TRUE(os::currentHelpWindow());
    EXPECT_EQ(os::currentHelpWindow()->currentTopic(), QStringLiteral("frmprodserv"));
    FrmCorrPreco k;
    // Asking from the second window moves the help to that window's topic although the first topic
    // is still open.
    k.findChild<QAction*>(QStringLiteral("MenAjuda"))->trigger();
    EXPECT_EQ(os::currentHelpWindow()->currentTopic(), QStringLiteral("frmcorrpreco"));
    // The help is closed so that a later test does not find it through currentHelpWindow().
    os::closeHelp();
}

// As it opens, the window shows a product to browse: its kind, ICMS and
// block boxes are locked with every other field, so that nothing flipped
// there is lost unseen; an alteration opens them.
TEST_F(JanelaDeProdutos, AsCaixasDoProdutoSoAbremNaAlteracao)
{
    item(QStringLiteral("P1"), QStringLiteral("ARRUELA"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // Whatever was queued while the window was being shown is done before the boxes are examined,
    // so the state checked is the one the clerk would meet.
    QApplication::processEvents();
    const char* const caixas[] = {"Produto", "Serviço", "ICMS", "Bloqueado"};
    for (const char* nome : caixas)
        EXPECT_FALSE(ctl<QCheckBox>(w, nome)->isEnabled()) << nome;
    w.acao(QStringLiteral("MenAlterar"))->trigger();
    for (const char* nome : caixas)
        EXPECT_TRUE(ctl<QCheckBox>(w, nome)->isEnabled()) << nome;
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, ServicoTravaOsCamposDeProdutoEOFocoVolta)
{
    item(QStringLiteral("P1"), QStringLiteral("ARRUELA"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    w.acao(QStringLiteral("MenAlterar"))->trigger();
    tecla(w);   // CódigoOriginal → Descrição
    tecla(w);   // → Unidade
    digita(w, QStringLiteral("KG"));
    tecla(w);   // → Tamanho
    EXPECT_EQ(w.focusWidget(), ctl(w, "Tamanho"));
    // The focus is on Tamanho on purpose: turning the product into a service locks that very
    // field, so the focus has to go somewhere else.
    ctl<QCheckBox>(w, "Serviço")->click();
    QApplication::processEvents();
    for (const char* nome : {"Unidade", "Tamanho", "Peso", "Localização", "BaseICMS", "IPI"})
        EXPECT_FALSE(ctl(w, nome)->isEnabled()) << nome;
    // The "KG" typed a moment ago is replaced by a single blank and the ICMS base drops to 0,
    // since these fields do not apply to a service.
    EXPECT_EQ(ctl(w, "Unidade")->text(), QStringLiteral(" "));
    EXPECT_EQ(ctl(w, "BaseICMS")->text(), QStringLiteral("0"));
    // The two boxes exclude each other: ticking one clears the other, in both directions.
    EXPECT_FALSE(ctl<QCheckBox>(w, "Produto")->isChecked());
    EXPECT_EQ(w.focusWidget(), ctl(w, "Descrição"));   // Tamanho is locked now
    // Going back to a product opens the fields again and restores the ICMS base to 100, the same
    // value a new product starts with.
    ctl<QCheckBox>(w, "Produto")->click();
    QApplication::processEvents();
    EXPECT_TRUE(ctl(w, "Tamanho")->isEnabled());
    EXPECT_EQ(ctl(w, "BaseICMS")->text(), QStringLiteral("100"));
    EXPECT_FALSE(ctl<QCheckBox>(w, "Serviço")->isChecked());

    // Abandoned: the product as stored (the blank stored for an empty
    // field shows as nothing).
    w.acao(QStringLiteral("MenLimpa"))->trigger();
    // Neither the typed "KG" nor the blank set by the service box was saved, so the unit shows as
    // nothing again.
    EXPECT_EQ(ctl(w, "Unidade")->text(), QString());
    EXPECT_TRUE(ctl<QCheckBox>(w, "Produto")->isChecked());
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// Another workstation keeps writing past the wait: the save asks its lock
// question and, answered No, stores nothing; the correction reports it and
// changes no price.
TEST_F(JanelaDeProdutos, OutraEstacaoGravandoOProdutoNaoFicaPelaMetade)
{
    item(QStringLiteral("P1"), QStringLiteral("ARRUELA"), QStringLiteral("P"), 10, 10);
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    // The other workstation is played by a helper that takes commands as text and answers "ok". It
    // opens the same database file shared, as a second user would.
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    w.acao(QStringLiteral("MenAlterar"))->trigger();
    ctl(w, "PreçoCompra")->setText(QStringLiteral("20"));
    // The helper's transaction is left open with a write in it. The write is to CatLoja, not to
    // the product, and that is enough to keep the save from getting its lock.
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatLoja SET Cidade = 'Santos'")), "ok");
    script.answer({Answer::Yes, Answer::No});   // the alteration, then the lock question
    w.acao(QStringLiteral("MenSalvar"))->trigger();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text,
              QStringLiteral("Item sendo atualizado por outro Usuário !\rTentar gravação novamente ?"));
    // Reading still works while the other transaction is open, and it finds the old 10, not the 20
    // that was typed.
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoCompra")).toDouble(), 10);
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());   // the edit was abandoned
    EXPECT_EQ(ctl(w, "PreçoCompra")->text(), QStringLiteral("R$ 10,00"));

    // The correction is called directly, without its window, so its result can be compared; it
    // must report the lock and leave the sale price at 10.
    EXPECT_EQ(CorrigePrecos(db_, {}, {1, 0, Regra::Valor, 99}), ResultadoCorrecao::Bloqueado);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoVenda1")).toDouble(), 10);
    // The rollback comes only now because both the save and the correction have to meet the lock
    // while it is held.
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, CorrecaoTecladoEListaCircular)
{
    for (const char* k : {"A", "B", "C"})
        item(QString::fromLatin1(k), QStringLiteral("ITEM ") + QString::fromLatin1(k));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmCorrPreco k;
    k.show();
    QLineEdit* p = ctl(k, "PorcentCorrecao");
    p->setFocus();
    p->clear();
    // A letter is not accepted and also erases the character before it, so "12a" ends as "1". The
    // ".5" typed next is added to that and becomes "1,5".
    QTest::keyClicks(p, QStringLiteral("12a"));
    EXPECT_EQ(p->text(), QStringLiteral("1"));   // the letter erased the 2
    QTest::keyClicks(p, QStringLiteral(".5"));
    EXPECT_EQ(p->text(), QStringLiteral("1,5"));
    QTest::keyClick(p, Qt::Key_Return);
    EXPECT_EQ(k.focusWidget(), ctl<QComboBox>(k, "Filtros"));

    // Under Valor the reference is off and Left from the rule skips it.
    auto* regra = ctl<QComboBox>(k, "cboPorcentagem");
    regra->setFocus();
    // The fourth rule is Valor, a plain amount instead of a percentage, so no reference price is
    // needed and the label beside the field changes to match.
    regra->setCurrentIndex(3);
    QTest::keyClick(regra, Qt::Key_Return);
    EXPECT_FALSE(ctl<QComboBox>(k, "PrecoReferencia")->isEnabled());
    EXPECT_EQ(ctl<QLabel>(k, "Label1_2")->text(), QStringLiteral("Valor"));
    // Return may have moved the focus, so it is put back on the rule before Left is tried. The
    // disabled reference lies in between, and the focus must land on PrecoAtualizar.
    regra->setFocus();
    QTest::keyClick(regra, Qt::Key_Left);
    EXPECT_EQ(k.focusWidget(), ctl<QComboBox>(k, "PrecoAtualizar"));

    ui::DataGrid* lista = k.lista();
    ASSERT_EQ(lista->recordCount(), 3);
    lista->setFocus();
    // The list wraps at both ends: with three records, Up from record 0 goes to 2, and Down from 2
    // goes back to 0.
    lista->setCurrentRecord(0);
    QTest::keyClick(lista, Qt::Key_Up);
    EXPECT_EQ(lista->currentRecord(), 2);
    QTest::keyClick(lista, Qt::Key_Down);
    EXPECT_EQ(lista->currentRecord(), 0);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeProdutos, ProdutoApagadoPorOutraEstacaoEnquantoMostrado)
{
    item(QStringLiteral("1"), QStringLiteral("ARRUELA"));
    item(QStringLiteral("2"), QStringLiteral("BUCHA"));
    item(QStringLiteral("3"), QStringLiteral("PARAFUSO"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    // The window starts on code 1, so one step forward shows the product that is about to
    // disappear, with a neighbour on each side.
    w.acao(QStringLiteral("MenPróximo"))->trigger();
    EXPECT_EQ(ctl(w, "Descrição")->text(), QStringLiteral("BUCHA"));
    // The row is removed through the fixture's own connection, which stands in for the other
    // workstation; the window is not told.
    db_.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '2'"));
    // The alteration looks the product up again before opening the fields. As it is gone, the
    // window says so, moves to the product before it and stays in browse mode.
    w.acao(QStringLiteral("MenAlterar"))->trigger();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Este Produto foi Apagado por outro Usuário ! "));
    EXPECT_EQ(ctl(w, "Descrição")->text(), QStringLiteral("ARRUELA"));   // the one before it
    EXPECT_EQ(w.CodProdAtual, QStringLiteral("1"));
    EXPECT_TRUE(w.acao(QStringLiteral("MenNovo"))->isEnabled());
}

TEST_F(JanelaDeProdutos, NavegacaoMostraOQueOutraEstacaoGravou)
{
    item(QStringLiteral("1"), QStringLiteral("ARRUELA"));
    item(QStringLiteral("3"), QStringLiteral("PARAFUSO"));
    item(QStringLiteral("5"), QStringLiteral("TRAVA"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    // ASSERT_EQ leaves only the lambda it stands in, so a refused statement is recorded as a
    // failure but the test carries on.
    const auto executa = [&](const QString& sql) { ASSERT_EQ(outra.send(QStringLiteral("exec ") + sql), "ok") << sql.toStdString(); };
    const auto descricao = [&] { return ctl(w, "Descrição")->text(); };

    w.acao(QStringLiteral("MenPróximo"))->trigger();
    ASSERT_EQ(descricao(), QStringLiteral("PARAFUSO"));
    // Code 4 is inserted while the window stands on 3. The next step must land on it and not on 5,
    // so the window can't be stepping through a list read when it opened.
    executa(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, CodFornec, PreçoCompra, PreçoVenda1,"
                           " PreçoVenda2, PreçoVenda3, PreçoLista, LucroBruto, LucroPretendido, ICMS, Bloqueio,"
                           " Procedencia, NCM) VALUES ('4', ' ', 'P', 'PORCA', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, ' ')"));
    w.acao(QStringLiteral("MenPróximo"))->trigger();
    EXPECT_EQ(descricao(), QStringLiteral("PORCA"));
    // The price is changed before the window reaches code 5, and the step must show 9,5 and not
    // the value from when the window opened.
    executa(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 9.5 WHERE Coditem = '5'"));
    w.acao(QStringLiteral("MenPróximo"))->trigger();
    EXPECT_EQ(descricao(), QStringLiteral("TRAVA"));
    EXPECT_EQ(campo(QStringLiteral("5"), QStringLiteral("PreçoVenda1")).toDouble(), 9.5);
    EXPECT_TRUE(ctl(w, "PreçoVenda")->text().contains(QStringLiteral("9,5"))) << ctl(w, "PreçoVenda")->text().toStdString();
    // The product just passed is deleted, so going back from 5 skips the gap and lands on 3, with
    // no message on the way.
    executa(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '4'"));
    w.acao(QStringLiteral("MenAnterior"))->trigger();
    EXPECT_EQ(descricao(), QStringLiteral("PARAFUSO"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

namespace {

// The key a clerk presses in the window, sent where the focus is.
void aperta(QWidget& janela, int k, Qt::KeyboardModifiers m = Qt::NoModifier)
{
    // When nothing in the window has the focus, the key goes to the window itself, so shortcuts
    // still have a target.
    QTest::keyClick(janela.focusWidget() ? janela.focusWidget() : &janela, Qt::Key(k), m);
    QApplication::processEvents();
}

// A menu entry reached by the keyboard: Alt and the menu's letter, then the
// entry's letter.
void menu(QWidget& janela, int letraDoMenu, int letraDoItem)
{
    // The first letter goes to the window with Alt and opens the menu. The second is sent to the
    // popup, without Alt, because the open menu now takes the keys.
    aperta(janela, letraDoMenu, Qt::AltModifier);
    QWidget* aberto = QApplication::activePopupWidget();
    // The assertion protects the key press below from a null popup, but it only leaves this
    // helper; the caller goes on and its own checks fail next.
    ASSERT_NE(aberto, nullptr) << "no menu opened";
    QTest::keyClick(aberto, Qt::Key(letraDoItem));
    QApplication::processEvents();
}

} // namespace

// The product being altered is deleted on another workstation and the clerk
// answers No to creating it again: nothing is stored, and the window browses
// on the product before it in code order (the next one when it was the first).
TEST_F(JanelaDeProdutos, AlteracaoDeProdutoApagadoNoutraEstacaoRespondidaNao)
{
    item(QStringLiteral("1"), QStringLiteral("ARRUELA"));
    item(QStringLiteral("2"), QStringLiteral("BUCHA"));
    item(QStringLiteral("3"), QStringLiteral("PARAFUSO"));
    // The helper connects once and stays open through all the cases, as each case opens a window
    // of its own.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    const QString apagado = QStringLiteral("Este produto foi excluido por outro Usuário.\r\r"
                                           "Escolha 'Sim' para criar uma Nova Ficha.\r"
                                           "Escolha 'Não' para não gravar os dados.");
    struct Caso {
        const char* codigo;
        const char* descricao;
        int avancos;   // Ctrl+P from the first product
        const char* mostraCodigo;
        const char* mostraDescricao;
    };
    // Codes 2 and 3 have a product before them, so 1 and 2 are shown. Code 1 has none, so the
    // window must go forward to 2.
    const Caso casos[] = {{"2", "BUCHA", 1, "1", "ARRUELA"},
                          {"3", "PARAFUSO", 2, "2", "BUCHA"},
                          {"1", "ARRUELA", 0, "2", "BUCHA"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.codigo);
        const QString codigo = QString::fromUtf8(c.codigo);
        ui::testing::Script script;
        script.acknowledgeOkBoxes();
        FrmProdServ w;
        w.show();
        // Shortcuts such as Ctrl+P and Ctrl+S only work in the active window, and a test can't
        // rely on the platform to activate it.
        QApplication::setActiveWindow(&w);
        for (int i = 0; i < c.avancos; ++i)
            aperta(w, Qt::Key_P, Qt::ControlModifier);
        ASSERT_EQ(ctl(w, "Descrição")->text(), QString::fromUtf8(c.descricao));

        menu(w, Qt::Key_C, Qt::Key_A);   // "&Cadastro de Produtos", "&Alterar Produto"
        ASSERT_EQ(w.focusWidget(), ctl(w, "CódigoOriginal"));
        // This text marks the abandoned edit: if anything of it were stored, the count of rows
        // with 'ORIG' below would find it.
        digita(w, QStringLiteral("ORIG"));
        // The product is deleted only after the fields are open; deleted earlier, it would be
        // caught when the alteration starts and the save would never be reached.
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatItem WHERE Coditem = '%1'").arg(codigo)), "ok");

        script.answer({Answer::Yes, Answer::No});   // the alteration, then creating it again
        aperta(w, Qt::Key_S, Qt::ControlModifier);
        // The whole list is compared, so no third message may appear. The extra parentheses keep
        // the macro from splitting its arguments at the comma inside the braces.
        EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Confirma a Alteração ?"), apagado}));
        EXPECT_EQ(ctl(w, "Código")->text(), QString::fromUtf8(c.mostraCodigo));
        EXPECT_EQ(ctl(w, "Descrição")->text(), QString::fromUtf8(c.mostraDescricao));
        EXPECT_EQ(w.CodProdAtual, QString::fromUtf8(c.mostraCodigo));
        EXPECT_FALSE(ctl(w, "CódigoOriginal")->isEnabled());         // browsing again
        EXPECT_TRUE(w.acao(QStringLiteral("MenAlterar"))->isEnabled());
        // No means that the product is not created again, so its code must still be absent.
        EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem WHERE Coditem = ?"), {codigo}), 0);
        EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem WHERE CodOrigem = 'ORIG'")), 0);
        EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();

        // The next case starts from the three products again.
        item(codigo, QString::fromUtf8(c.descricao), QStringLiteral("P"), 0, 0, false);
    }

    // The only product deleted: there is nothing left to show.
    db_.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem <> '1'"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    QApplication::setActiveWindow(&w);
    menu(w, Qt::Key_C, Qt::Key_A);
    // With the last product gone there is neither one before nor one after it, so the same answers
    // lead to the notice that the register is empty and to blank fields.
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatItem")), "ok");
    script.answer({Answer::Yes, Answer::No});
    aperta(w, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Confirma a Alteração ?"), apagado,
                                                  QStringLiteral("Cadastro de Produtos e Serviços está Vazio")}));
    EXPECT_TRUE(ctl(w, "Código")->text().isEmpty());
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// A new product: a click on a field after the code is typed, with or
// without Enter, confirms the code as Enter does and lands in the field
// clicked, so what is typed next goes there; a code the check refuses keeps
// the fields closed and the focus on the code.
TEST_F(JanelaDeProdutos, UmCliqueDepoisDoCodigoConfirmaComoOEnter)
{
    const struct {
        const char* nome;
        bool enter;   // Enter after the code, before the click
    } casos[] = {{"click right after the code", false}, {"click after Enter on the code", true}};
    for (const auto& caso : casos) {
        SCOPED_TRACE(caso.nome);
        // The case before has saved code 123, which would now be refused as a duplicate, so both
        // tables are emptied before each case.
        db_.execute(QStringLiteral("DELETE FROM CatItem"));
        db_.execute(QStringLiteral("DELETE FROM CatEstoque"));
        ui::testing::Script script;
        script.acknowledgeOkBoxes();
        FrmProdServ w;
        w.show();
        QApplication::setActiveWindow(&w);
        w.acao(QStringLiteral("MenNovo"))->trigger();
        ASSERT_EQ(w.focusWidget(), ctl(w, "Código"));
        digita(w, QStringLiteral("123"));
        if (caso.enter) {
            tecla(w);
            ASSERT_EQ(w.focusWidget(), ctl(w, "CódigoOriginal"));
        }
        QLineEdit* descricao = ctl(w, "Descrição");
        // In the first case the code has not been confirmed when the click comes, so Descrição is
        // still closed. The click has to confirm the code, open the field and put the focus in it.
        QTest::mouseClick(descricao, Qt::LeftButton, {}, descricao->rect().center());
        QApplication::processEvents();
        EXPECT_TRUE(descricao->isEnabled());
        // The test stops if the focus is elsewhere, because the description typed next would go
        // into another field.
        ASSERT_EQ(w.focusWidget(), descricao);
        digita(w, QStringLiteral("PARAFUSO SEXTAVADO"));
        EXPECT_EQ(descricao->text(), QStringLiteral("PARAFUSO SEXTAVADO"));
        // After Enter the focus was on CódigoOriginal; it must be empty, so no letter went there,
        // and the code must not have picked any up either.
        EXPECT_EQ(ctl(w, "CódigoOriginal")->text(), QString());
        EXPECT_EQ(ctl(w, "Código")->text(), QStringLiteral("123"));
        EXPECT_TRUE(w.acao(QStringLiteral("MenSalvar"))->isEnabled());
        w.acao(QStringLiteral("MenSalvar"))->trigger();
        EXPECT_EQ(campo(QStringLiteral("123"), QStringLiteral("Descrição")).toString(),
                  QStringLiteral("PARAFUSO SEXTAVADO"));
        EXPECT_EQ(campo(QStringLiteral("123"), QStringLiteral("CodOrigem")).toString(), QStringLiteral(" "));
    }

    // A blank code: the check's message, the fields stay closed.
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    QApplication::setActiveWindow(&w);
    w.acao(QStringLiteral("MenNovo"))->trigger();
    QLineEdit* descricao = ctl(w, "Descrição");
    // This is the same click with nothing typed in the code. The check fails, so the field clicked
    // does not open and the focus goes back to the code.
    QTest::mouseClick(descricao, Qt::LeftButton, {}, descricao->rect().center());
    QApplication::processEvents();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código do Produto/Serviço não deve estar em Branco"));
    EXPECT_FALSE(descricao->isEnabled());
    EXPECT_EQ(w.focusWidget(), ctl(w, "Código"));
}
