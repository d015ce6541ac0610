/*
 * Drives the quotation window by key presses and direct calls, then compares three things with
 * what is expected: the text in its fields and grid, the rows of CatOrca and CatOrcaProd, and the
 * messages collected by Script. In each test the Script exists before the window opens, because
 * opening may already show a message. An answer or a dialog handler is queued before the key or
 * call that raises the question. Tests that need stored quotations write them through
 * gravaOrcamento inside gravaTudoOuNada before opening the window. Shared settings such as the
 * current user and the configuration live in app::estado().
 */
#include "janela_orcamento.h"

#include "app/FrmSelFunc.h"
#include "app/ajuda.h"
#include "app/gravacao.h"
#include "app/password.h"
#include "platform/os/help.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "quotes/FrmOrca.h"
#include "documents/numeracao.h"
#include "sales/orcamento_baixa.h"
#include "support/celulas_inteiras.h"
#include "support/peer.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace Qt::StringLiterals;
using ui::testing::Script;

// Follows one quotation through its whole life, so the second half depends on what the first half
// stored.
TEST_F(JanelaOrcamento, AQuotationIsEnteredSavedReopenedAndAlteredFromTheKeyboard)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(script.messageTexts(), QStringList{u"Cadastro de Orçamentos está Vazio"_s});

    tecla(Qt::Key_N, Qt::ControlModifier);
    // ModoOrca is 1 while a new quotation is entered, 2 while a stored one is altered and 0 when
    // neither is under way.
    ASSERT_EQ(w->ModoOrca(), 1);
    EXPECT_EQ(foco(), w->CodCli);              // the entry starts at the customer's code
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    tecla(Qt::Key_Up);                         // back to the date
    EXPECT_EQ(foco(), w->DtPedido);
    w->DtPedido->setText(u"10/03/2026"_s);
    enter();                                   // date
    EXPECT_EQ(foco(), w->CodCli);
    // The code is padded to five digits, 15 becoming 00015, and the customer's name is filled in
    // from it.
    digita(u"15"_s), enter();                  // customer code
    EXPECT_EQ(w->CodCli->text(), u"00015"_s);
    EXPECT_EQ(w->NomeCli->text(), u"JOAO"_s);
    enter();                                   // name: the item panel opens
    EXPECT_EQ(foco(), w->CodProd);
    item(u"P01"_s, u"3"_s);
    item(u"P02"_s, u"2"_s);
    // The newest item stands on top: P02, entered second, is number 002 in row 0. The total is 3 ×
    // 10,00 + 2 × 2,50 = 35,00.
    EXPECT_EQ(grade(*w), (QStringList{u"002|N*|P02|PORCA|2|0|R$ 2,50|R$ 5,00| "_s,
                                      u"001|N*|P01|PARAFUSO|3|0|R$ 10,00|R$ 30,00| "_s}));
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 35,00"_s);
    tecla(Qt::Key_Escape);                     // closes the item panel
    EXPECT_EQ(foco(), w->TotalCompra);
    w->TotalCompra->clear();
    // The discount is worked back from the typed total: 35,00 - 31,50 = 3,50, which is 10 % of
    // 35,00.
    digita(u"31,5"_s), enter();                // a typed total becomes a discount
    EXPECT_EQ(w->Desconto->text(), u"R$ 3,50"_s);
    EXPECT_EQ(w->PercDesc->text(), u"10,00000"_s);
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(gravado(1), (QStringList{u"1|P02|2|2,5|N*|0"_s, u"2|P01|3|10|N*|0"_s}));
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(), 31.5);
    EXPECT_EQ(db().scalar(u"SELECT CodCli FROM CatOrca WHERE Documento = 1"_s).toInt(), 15);

    // Reopened in a new window, altered: one more line, the first dropped.
    w.reset();
    w = abre();
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    // The first window was destroyed before this one opened, so the discounted total is read back
    // from what was stored.
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 31,50"_s);
    w->Alterar();
    ASSERT_EQ(w->ModoOrca(), 2);
    // Row 1 is P01, because P02 holds row 0; the question therefore names item 001.
    w->ListaItens->setCurrentCell(1, 0);
    script.answer(ui::Answer::Yes);            // "Confirma a exclusão do item '001' do Orçamento ?"
    tecla(Qt::Key_F4);                         // drops P01
    tecla(Qt::Key_F6);
    item(u"P03"_s, u"4"_s);
    EXPECT_FALSE(w->MenSalvar->isEnabled());   // not while the item panel is open
    tecla(Qt::Key_Escape);
    script.answer(ui::Answer::Yes);            // "Confirma a Alteração ?"
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(gravado(1), (QStringList{u"1|P03|4|0,5|N*|0"_s, u"2|P02|2|2,5|N*|0"_s}));
    // 4 × 0,50 + 2 × 2,50 = 7,00. The 3,50 taken off the first version no longer counts in the
    // total.
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(), 7);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Each refused figure must leave the entry where it is and add no line to the quotation.
TEST_F(JanelaOrcamento, RefusesQuantitiesBeyondTheStockAndPricesOutOfRange)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->Novo();
    // Two Enters with nothing typed pass the customer's code and name, so the item panel opens for
    // a quotation without a customer.
    enter(), enter();
    digita(u"P01"_s), enter(), enter();
    digita(u"100,5"_s), enter();
    EXPECT_EQ(foco(), w->Quantidade);
    // The refused figure is cleared first so that the next one is not typed on to it.
    w->Quantidade->clear();
    digita(u"0"_s), enter();
    w->Quantidade->clear();
    // 2 is accepted, which moves the entry on to the price; only then can the price check be
    // reached.
    digita(u"2"_s), enter();
    EXPECT_EQ(foco(), w->PrecoUnitario);
    w->PrecoUnitario->clear();
    digita(u"1000000"_s), enter();
    EXPECT_TRUE(w->orcamento().linhas.empty());
    // The first message is the one about the empty register shown on opening, so mid(1) leaves
    // just the three refusals in the order they came.
    EXPECT_EQ(script.messageTexts().mid(1),
              (QStringList{u"Quantidade não disponível no estoque da loja !"_s,
                           u"Quantidade não deve ser igual a 0"_s, u"Preço Inválido"_s}));
}

TEST_F(JanelaOrcamento, AChangedPriceGoesToThePriceListOnlyWithTheRightToChangePrices)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->Novo();
    enter(), enter();
    // The typed 12,50 differs from the 10,00 on record for P01, and that difference raises the
    // question. The answer has to be waiting before item() types the price.
    script.answer(ui::Answer::Yes);   // "Deseja alterar o Preço de Venda do Cadastro de Produtos ?"
    item(u"P01"_s, u"1"_s, u"12,5"_s);
    EXPECT_EQ(db().scalar(u"SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P01'"_s).toDouble(), 12.5);
    EXPECT_DOUBLE_EQ(db().scalar(u"SELECT LucroBruto FROM CatItem WHERE Coditem = 'P01'"_s).toDouble(), 56.25);
    EXPECT_TRUE(script.messageTexts().contains(u"Deseja alterar o Preço de Venda do Cadastro de Produtos ?"_s));
    // No answer left over means that the question was really asked and used up the Yes.
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(JanelaOrcamento, DeletingAsksFirstAndTakesTheLinesWithIt)
{
    quotes::Orcamento o;
    o.numero = 4;
    o.linhas = {linha("P01", 1, 10)};
    QStringList avisos;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // The same deletion is tried twice: a No must leave the stored line in place, a Yes must
    // remove it.
    script.answer(ui::Answer::No);
    w->Apagar();
    EXPECT_EQ(gravado(4).size(), 1);
    script.answer(ui::Answer::Yes);
    w->Apagar();
    EXPECT_TRUE(gravado(4).isEmpty());
    // The scalar is null when no row matches, so this shows that the heading row went as well as
    // its lines.
    EXPECT_TRUE(db().scalar(u"SELECT 1 FROM CatOrca"_s).isNull());
}

TEST_F(JanelaOrcamento, BrowsesToBothEndsAndSaysSo)
{
    QStringList avisos;
    // The numbers have gaps, so moving by one record is told apart from adding or subtracting one.
    for (long n : {2, 5, 9}) {
        quotes::Orcamento o;
        o.numero = n;
        o.linhas = {linha("P01", double(n), 10)};
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->Documento->text(), u"00000009"_s);
    // The window opens at the last quotation, 9, so going forward stays there and reports the end.
    tecla(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w->Documento->text(), u"00000009"_s);
    // The first two steps go from 9 to 5 and from 5 to 2; the third finds nothing earlier, stays
    // on 2 and reports the beginning.
    tecla(Qt::Key_A, Qt::ControlModifier);
    tecla(Qt::Key_A, Qt::ControlModifier);
    tecla(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);
    EXPECT_EQ(script.messageTexts(), (QStringList{u"Fim de Arquivo"_s, u"Início do Arquivo"_s}));
}

// A stored 2,3 × R$ 1,25 shows as typed: "2,3" and a subtotal of R$ 2,88,
// and a surcharge of 3,3333 % shows as typed too.
TEST_F(JanelaOrcamento, ADecimalQuantityShowsAsTyped)
{
    QStringList avisos;
    quotes::Orcamento o;
    o.numero = 3;
    // 2,3 × 1,25 is 2,875, which the grid must show rounded to 2,88.
    o.linhas = {linha("P01", 2.3, 1.25)};
    o.percAcres = 3.3333;
    o.total = 2.98;   // R$ 2,88 and 3,3333 % of it
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    ASSERT_EQ(w->Documento->text(), u"00000003"_s);
    EXPECT_EQ(grade(*w), QStringList{u"001|N*|P01|PARAFUSO|2,3|0|R$ 1,25|R$ 2,88| "_s});
    // Percentages show two digits before the comma and five after it, so 3,3333 becomes 03,33330.
    EXPECT_EQ(w->PercAcres->text(), u"03,33330"_s);
    // 3,3333 % of 2,88 is about 0,096, shown as 0,10; with it the total is the stored 2,98.
    EXPECT_EQ(w->Acrescimo->text(), u"R$ 0,10"_s);
}

// Two units at R$ 999.999,00: the line's R$ 1.999.998,00 and every other
// figure of the grid show whole, each on one line.
TEST_F(JanelaOrcamento, ALargeLineShowsItsFiguresWholeOnOneLine)
{
    QStringList avisos;
    quotes::Orcamento o;
    o.numero = 4;
    o.linhas = {linha("P01", 2, 999999)};
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    ASSERT_EQ(w->Documento->text(), u"00000004"_s);
    EXPECT_EQ(grade(*w), QStringList{u"001|N*|P01|PARAFUSO|2|0|R$ 999.999,00|R$ 1.999.998,00| "_s});
    auto* lista = w->findChild<QTableWidget*>(u"ListaItens"_s);
    ASSERT_TRUE(lista);
    confereCelulas(lista);
    // The header's length is the sum of the column widths. Kept within the viewport, it means that
    // no column has to be scrolled to sideways.
    EXPECT_LE(lista->horizontalHeader()->length(), lista->viewport()->width());
}

TEST_F(JanelaOrcamento, F1OpensTheHelpPageOfTheWindow)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    QTest::keyClick(w.get(), Qt::Key_F1);
    os::HelpWindow* ajuda = os::currentHelpWindow();
    ASSERT_TRUE(ajuda);
    EXPECT_EQ(ajuda->currentTopic(), u"frmorca"_s);
    EXPECT_EQ(ajuda->windowTitle(), u"Orçamentos"_s);
    // Closes the help window again so that it does not stay open after this test.
    app::Fecha_Ajuda();
}

TEST_F(JanelaOrcamento, AlteringAQuotationOfADeletedStoreDeletesTheStoresQuotationsWithTheRightToDelete)
{
    QStringList avisos;
    for (long n : {1, 2, 3}) {
        quotes::Orcamento o;
        o.numero = n;
        // Quotations 1 and 3 belong to the missing store and 2 to store 1, so a deletion that took
        // too much or too little would show.
        o.codLoja = n == 2 ? 1 : 3;   // store 3 is not on record
        o.codFuncionario = 1;
        o.linhas = {linha("P01", 1, 10)};
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }
    // A clerk who may alter quotations but not delete them changes nothing.
    db().execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'Clerk', 'clerk', ?)"_s,
                 {QString(38, u'S') + u'N' + QString(40, u'S')});
    // The clerk's rights are a string of 79 letters, S for granted and N for withheld; only the
    // 39th is N. The user is set before the window opens.
    app::estado().CodUsuario = 2;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->Loja->text(), u"<Loja Excluida>"_s);
    w->Alterar();
    EXPECT_EQ(w->ModoOrca(), 0);
    // No Yes was queued for this attempt, and all three quotations must still be there.
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM CatOrca"_s).toInt(), 3);

    // The user changes in the shared state while the same window stays open, so Alterar has to
    // look up the right at each call, not once on opening.
    app::estado().CodUsuario = 1;
    script.answer(ui::Answer::Yes);
    w->Alterar();
    EXPECT_TRUE(script.messageTexts().contains(u"A Loja  00003  foi Excluida por outro usuário\r"
                                               u"Todos os Orçamentos vinculados a esta Loja serão Apagados.\r"
                                               u"Confirma Exclusão ?"_s));
    EXPECT_EQ(w->ModoOrca(), 0);
    // group_concat joins the values of all rows with commas, so a plain 2 means that one row is
    // left. The lines are checked the same way, so none may outlive its quotation.
    EXPECT_EQ(db().scalar(u"SELECT group_concat(Documento) FROM CatOrca"_s).toString(), u"2"_s);
    EXPECT_EQ(db().scalar(u"SELECT group_concat(Documento) FROM CatOrcaProd"_s).toString(), u"2"_s);
}

TEST_F(JanelaOrcamento, AlteringAQuotationOfADeletedEmployeeHandsHisQuotationsToAnother)
{
    db().execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (7, 'Outro', 'outro')"_s);
    QStringList avisos;
    for (long n : {1, 2}) {
        quotes::Orcamento o;
        o.numero = n;
        // Both quotations belong to the missing employee, although the window shows just one of
        // them when Alterar is called.
        o.codFuncionario = 5;   // not on record
        o.linhas = {linha("P01", 1, 10)};
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->lblUsuarioCompra->text(), u"<Usuário Excluido>"_s);
    // Two things are queued for one call: the Yes for the question and the handler for the dialog
    // that follows it. The cast relies on that dialog being FrmSelFunc, which the list of modals
    // confirms at the end.
    script.answer(ui::Answer::Yes).modal([](QDialog& d) {
        auto& escolha = static_cast<app::FrmSelFunc&>(d);
        EXPECT_EQ(escolha.Combo1()->currentText(), u"outro"_s);
        // In this dialog BotApagar is the button that carries out the transfer to the chosen
        // employee.
        escolha.BotApagar()->click();
    });
    w->Alterar();
    // Alterar ends after the transfer and does not go on to edit the quotation.
    EXPECT_EQ(w->ModoOrca(), 0);
    // DISTINCT folds equal values, so a single 7 means that both quotations changed hands, not
    // just the one on screen.
    EXPECT_EQ(db().scalar(u"SELECT group_concat(DISTINCT CodFuncionario) FROM CatOrca"_s).toString(), u"7"_s);
    EXPECT_EQ(w->lblUsuarioCompra->text(), u"outro"_s);
    EXPECT_EQ(script.messageTexts().last(), u"Troca de usuário finalizada com sucesso !"_s);
    EXPECT_EQ(script.modals(), QStringList{u"FrmSelFunc"_s});
}

TEST_F(JanelaOrcamento, ANewQuotationIsCreditedToTheUserWhoLogsInMeanwhileIfHeMayUseTheSystem)
{
    auto cadastra = [&](long codigo, const QString& apelido, const QString& direitos) {
        data::Recordset tec = db().openTable(u"CatTecnico"_s);
        tec.addNew();
        tec.setValue(u"Código"_s, codigo);
        tec.setValue(u"Nome"_s, apelido);
        tec.setValue(u"uApelido"_s, apelido);
        // The password is written into the pending record, so this has to come between addNew and
        // update.
        app::gravaSenha(tec, u"x"_s);
        tec.setValue(u"uPermissaoVendas"_s, direitos);
        tec.update();
    };
    // Both users have the same password and differ only in their rights: the first has none of the
    // 79, the second has them all.
    cadastra(2, u"barrado"_s, QString(79, u'N'));
    cadastra(3, u"caixa"_s, QString(79, u'S'));
    auto entra = [](const QString& usuario) {
        // The name is captured by value because the handler runs later, when the dialog opens,
        // after the argument passed in is gone.
        return [usuario](QDialog& d) {
            d.findChild<QComboBox*>(u"CmbUsuario"_s)->setEditText(usuario);
            d.findChild<QLineEdit*>(u"Senha"_s)->setText(u"x"_s);
            d.findChild<QPushButton*>(u"Command1"_s)->click();
            if (d.isVisible())
                d.reject();   // refused: the close box keeps the previous user
        };
    };
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    script.modal(entra(u"barrado"_s));
    tecla(Qt::Key_U, Qt::ControlModifier);
    // The refused login leaves the new quotation credited to the user who began it.
    EXPECT_EQ(app::estado().CodFuncVenda, 1);
    EXPECT_EQ(w->lblUsuarioCompra->text(), u"super"_s);
    script.modal(entra(u"caixa"_s));
    // Qt matches window shortcuts against the active window, so the window is made active again
    // after the dialog before the key is sent.
    QApplication::setActiveWindow(w.get());
    QTest::keyClick(w.get(), Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(app::estado().CodFuncVenda, 3);
    EXPECT_EQ(w->lblUsuarioCompra->text(), u"caixa"_s);
    EXPECT_EQ(script.modals(), (QStringList{u"FrmInicio"_s, u"FrmInicio"_s}));
}

namespace {

// Quotation 1 of employee 1: 5 P01 at 10,00 and 2 P02 at 2,50.
void guardaOrcamentoDeDuasLinhas(data::Database& db)
{
    quotes::Orcamento o;
    o.numero = 1;
    o.codFuncionario = 1;
    o.linhas = {JanelaOrcamento::linha("P01", 5, 10), JanelaOrcamento::linha("P02", 2, 2.5)};
    QStringList avisos;
    // An ASSERT macro returns from the function it stands in, so this helper has to stay void.
    ASSERT_TRUE(app::gravaTudoOuNada(db, [&] { quotes::gravaOrcamento(db, o, true, avisos); }));
}

} // namespace

TEST_F(JanelaOrcamento, ConversionsInPartAndInFullShowInTheWindowAndSurviveAnAlteration)
{
    guardaOrcamentoDeDuasLinhas(db());
    QStringList avisos;
    auto converte = [&](long venda, double p01, double p02) {
        std::vector<sales::ItemOrcamento> itens(2);
        itens[0].linha = 1, itens[0].codigo = u"P01"_s, itens[0].vendida = p01, itens[0].precoUnitario = 10;
        itens[1].linha = 2, itens[1].codigo = u"P02"_s, itens[1].vendida = p02, itens[1].precoUnitario = 2.5;
        itens[0].marca = p01 == 0 ? u"N"_s : u"P"_s;
        itens[1].marca = p02 == 0 ? u"N"_s : u"B"_s;
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] {
            sales::Grava_Baixa_Orcamento(db(), venda, 1, itens, 1, QDate(2026, 3, 11), avisos);
        }));
    };
    converte(1, 2, 2);   // P01 in part, P02 in full

    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // P* marks a line sold in part, 2 of 5, and B* one sold in full, 2 of 2. The last column is
    // the date of the sale.
    EXPECT_EQ(grade(*w), (QStringList{u"002|P*|P01|PARAFUSO|5|2|R$ 10,00|R$ 50,00|11/03/2026"_s,
                                      u"001|B*|P02|PORCA|2|2|R$ 2,50|R$ 5,00|11/03/2026"_s}));
    w->Alterar();
    // The window was loaded with 2 of P01 sold. This sale brings the stored figure to 2 + 3 = 5
    // without the window being told.
    converte(2, 3, 0);   // meanwhile, the rest of P01 is sold elsewhere
    tecla(Qt::Key_F6);
    item(u"P03"_s, u"1"_s);
    tecla(Qt::Key_Escape);
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(gravado(1), (QStringList{u"1|P03|1|0,5|N*|0"_s, u"2|P01|5|10|B*|5"_s, u"3|P02|2|2,5|B*|2"_s}));
    // Nothing is sold twice: the open quantity of P01 is gone.
    std::vector<sales::ItemOrcamento> mais(1);
    mais[0].linha = 2, mais[0].codigo = u"P01"_s, mais[0].vendida = 1, mais[0].marca = u"P"_s;
    // The refusal comes out of gravaTudoOuNada as an exception, not as a false result.
    EXPECT_THROW(app::gravaTudoOuNada(db(), [&] {
                     sales::Grava_Baixa_Orcamento(db(), 3, 1, mais, 1, QDate(2026, 3, 12), avisos);
                 }),
                 documentos::Recusa);
}

// Runs two kinds of change against the same outside sale; both must end in the same refusal and
// the same stored rows.
TEST_F(JanelaOrcamento, ALineSoldElsewhereWhileTheQuotationIsAlteredIsNeitherChangedNorDropped)
{
    struct Caso {
        const char* nome;
        std::function<void(Script&)> muda;   // what the clerk does to the top line, P01
    };
    const Caso casos[] = {
        {"quantity lowered to 2",
         [](Script&) {
             tecla(Qt::Key_F7);
             // foco() gives a plain widget, so the old quantity is emptied through its text
             // property, without needing the field's own type.
             foco()->setProperty("text", QString());
             digita(u"2"_s), enter();
             enter();                          // the price as it was
         }},
        {"line deleted",
         [](Script& script) {
             script.answer(ui::Answer::Yes);   // "Confirma a exclusão do item '002' do Orçamento ?"
             tecla(Qt::Key_F4);
         }},
    };
    testing_support::Peer outro(QStringLiteral(QUELVO_DATA_PEER));   // another workstation
    // The peer opens the same database file in shared mode, so its update reaches the rows that
    // the window has already loaded.
    ASSERT_EQ(outro.send(u"open "_s + db().path() + u" shared"_s), u"ok"_s);
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each pass starts from empty tables so that quotation 1 can be stored afresh with nothing
        // sold.
        db().execute(u"DELETE FROM CatOrcaProd"_s);
        db().execute(u"DELETE FROM CatOrca"_s);
        guardaOrcamentoDeDuasLinhas(db());

        // A new Script for each pass keeps the messages and answers of one case out of the next.
        Script script;
        script.acknowledgeOkBoxes();
        auto w = abre();
        w->Alterar();
        ASSERT_EQ(w->ModoOrca(), 2);
        // Meanwhile 4 of the 5 of P01 are sold at the other workstation.
        ASSERT_EQ(outro.send(u"exec UPDATE CatOrcaProd SET Status = 'P*', QuantBaixada = 4,"
                             u" DataBaixada = '2026-03-11' WHERE Documento = 1 AND Linha = 1"_s),
                  u"ok"_s);
        w->ListaItens->setCurrentCell(0, 0);
        c.muda(script);
        // Esc closes the item panel where the change left it open (with
        // none open it would ask to leave the quotation).
        if (w->findChild<QWidget*>(u"BotCancelaInclusao"_s)->isVisible())
            tecla(Qt::Key_Escape);
        script.answer(ui::Answer::Yes);        // "Confirma a Alteração ?"
        tecla(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(script.messageTexts().last(), u"Este Orçamento foi alterado/baixado por outro Usuário !"_s);
        EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
        // The whole save is refused: P01 keeps its quantity of 5 and the 4 sold elsewhere, and P02
        // is as it was.
        EXPECT_EQ(gravado(1), (QStringList{u"1|P01|5|10|P*|4"_s, u"2|P02|2|2,5|N*|0"_s}));
        EXPECT_EQ(w->ModoOrca(), 0);           // shown again as it is stored
        EXPECT_EQ(grade(*w)[0], u"002|P*|P01|PARAFUSO|5|4|R$ 10,00|R$ 50,00|11/03/2026"_s);
        // The deletion case queues two answers and the other case one; each must have been asked
        // for.
        EXPECT_EQ(script.pendingAnswers(), 0);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
    }
}

TEST_F(JanelaOrcamento, ANewQuotationAsksForItsPriceListWhenConfiguredAndPricesItsItemsFromIt)
{
    // This is a reference into the shared state, so the settings are in force before the window
    // opens.
    auto& c = app::estado().config;
    c.ConfirmaPreOrc = true;
    c.QualPreçoOrc = u"2"_s;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(foco(), w->BotOkPreco);
    // The configured list is offered ready chosen. The buttons count from 0, so list 2 is
    // OptVenda[1].
    EXPECT_TRUE(w->OptVenda[1]->isChecked());
    // Saving stays off until the price list is confirmed, and comes on again once the entry
    // reaches the customer.
    EXPECT_FALSE(w->MenSalvar->isEnabled());
    enter();                                   // "&Confirma"
    EXPECT_EQ(foco(), w->CodCli);
    EXPECT_TRUE(w->MenSalvar->isEnabled());
    enter(), enter();
    item(u"P01"_s, u"1"_s);
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    // P01 costs 99 on list 2, against the 10,00 it has in the other tests, so the price shows
    // which list was used.
    EXPECT_EQ(w->orcamento().linhas[0].preco, 99);
    EXPECT_EQ(w->orcamento().qualPreco, u"2"_s);
}

// After the price list the entry starts at the customer: by code or by name,
// as the shop's configuration says.
TEST_F(JanelaOrcamento, ANewQuotationStartsAtTheCustomerByCodeOrByName)
{
    // The configuration is set before each window opens, and the price list is confirmed in both
    // passes, so only the field that gets the focus differs.
    for (const bool porCodigo : {true, false}) {
        SCOPED_TRACE(porCodigo ? "by code" : "by name");
        auto& c = app::estado().config;
        c.ConfirmaPreOrc = true;
        c.AçãoOrcPorCodigo = porCodigo;
        Script script;
        script.acknowledgeOkBoxes();
        auto w = abre();
        tecla(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(foco(), w->BotOkPreco);
        enter();
        // Both fields are cast to QWidget* so that the two branches have one type, that of the
        // focused widget.
        EXPECT_EQ(foco(), porCodigo ? static_cast<QWidget*>(w->CodCli) : static_cast<QWidget*>(w->NomeCli));
    }
}
