// Whole working sessions in the quotation window, typed as a clerk types
// them: searches in the middle of a browse, the found quotation altered and
// saved, deletions and abandoned entries, and the keyboard never stuck.

#include "janela_orcamento.h"

#include "app/gravacao.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

// Plays longer stretches of work in one quotation window, mixing browsing, searching, adding,
// altering, deleting and abandoning, to catch state that one operation leaves behind for the next.
// guarda() stores the starting quotations through the program's own saving code, keys and menu
// actions drive the window, and the results are read back from the boxes, the grid and the tables.
// Along the way focoUtil() checks that the keyboard still has somewhere useful to go. Answers to
// questions are queued before the key that raises them. ModoOrca() is 0 while browsing, 1 in a new
// quotation and 2 in an alteration.
struct SessaoOrcamento : JanelaOrcamento {
    // Stored quotations 1..n, each with one line of P01 and customer 15.
    void guarda(long numero, std::vector<quotes::LinhaOrcamento> linhas)
    {
        quotes::Orcamento o;
        o.numero = numero;
        o.codCli = 15;
        o.codFuncionario = 1;
        // The number doubles as the day of March, so it has to lie between 1 and 31 to give a
        // valid date.
        o.dtPedido = QDate(2026, 3, int(numero));
        o.linhas = std::move(linhas);
        // The total comes from the lines, so header and lines agree from the start: 2 at 10 plus 4
        // at 2,50 is stored as 30.
        o.total = quotes::somaItens(o.linhas);
        QStringList avisos;
        // A failed assertion here returns from this helper alone; the calling test carries on
        // without the quotation.
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }

    // The converted quotations, by the kind buttons: Tab to "&Baixados", Enter.
    static void opcao5()
    {
        // Meant for the selected search: the quick search disables this kind, and five Tabs would
        // then end on another control.
        for (int i = 0; i < 5; ++i)
            tecla(Qt::Key_Tab);
        enter();
    }

    // The keyboard can go on: the focus is in a visible, enabled control of
    // the window, or nowhere in it at all while the window's shortcuts work.
    static void focoUtil(const quotes::FrmOrca& w, const char* onde)
    {
        // Having no focus widget is accepted here, so tests that need a particular control compare
        // foco() with it themselves.
        QWidget* f = foco();
        if (!f)
            return;
        EXPECT_TRUE(f->isVisible() && f->isEnabled())
            << onde << ": focus in " << f->objectName().toStdString() << " visible " << f->isVisible()
            << " enabled " << f->isEnabled();
        // isAncestorOf() stays within one window, so focus that has gone to another top-level
        // window fails here.
        EXPECT_TRUE(f == &w || w.isAncestorOf(f)) << onde;
    }
};

} // namespace

// The search picks the quotation that was on screen before it, and the test then moves on,
// returns, alters a line and saves, so browsing, list and editing have to agree on the current
// quotation.
TEST_F(SessaoOrcamento, ASelectedSearchInTheMiddleOfABrowseThenTheFoundQuotationAlteredAndSaved)
{
    guarda(1, {linha("P01", 1, 10)});
    guarda(2, {linha("P01", 2, 10), linha("P02", 4, 2.5)});
    guarda(3, {linha("P03", 3, 0.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    tecla(Qt::Key_A, Qt::ControlModifier);       // previous
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);

    tecla(Qt::Key_F3);
    enter();                                      // "&Documento"
    digita(u"1"_s), enter();
    digita(u"3"_s), enter();
    enter();                                      // "&Procurar"
    // The grid is hidden after a pick and not destroyed, so this pointer is still used afterwards.
    auto* g = w->findChild<ui::DataGrid*>(u"ListaProcura"_s);
    ASSERT_TRUE(g->isVisible());
    EXPECT_EQ(g->recordCount(), 3);
    // Quotation 1 is in the first row, so one step down is quotation 2.
    tecla(Qt::Key_Down);
    enter();                                      // picks quotation 2
    EXPECT_FALSE(g->isVisible());
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);
    focoUtil(*w, "after the pick");
    // When the grid disappears the focus has to be handed to a control that is still shown, here
    // the list of items.
    EXPECT_EQ(foco(), w->ListaItens);
    EXPECT_TRUE(w->MenAlt->isEnabled());
    // The keys typed next belong to the window, not to the grid gone.
    tecla(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    // If the hidden grid still received keys, this Enter could pick its current row again and pull
    // the window back from 3 to 2.
    enter();
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    tecla(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->Documento->text(), u"00000002"_s);

    w->MenAlt->trigger();
    ASSERT_EQ(w->ModoOrca(), 2);
    EXPECT_EQ(foco(), w->DtPedido);
    focoUtil(*w, "alter");
    // A quotation read from the tables lists its lines in stored order, P01 in row 0 and P02 in
    // row 1; lines typed in a new one stand newest first.
    w->ListaItens->setCurrentCell(1, 0);
    tecla(Qt::Key_F7);                            // alters the line of P02
    EXPECT_EQ(foco(), w->Quantidade);
    // Setting the property by name empties the focused box without knowing its class. Otherwise
    // the digit typed next could be added to the old quantity of 4.
    foco()->setProperty("text", QString());
    digita(u"6"_s), enter();
    enter();                                      // the unit price as it is
    focoUtil(*w, "after F7");
    // The question comes up while Ctrl+S is still being handled, so its answer has to be waiting
    // beforehand.
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(gravado(2), (QStringList{u"1|P01|2|10|N*|0"_s, u"2|P02|6|2,5|N*|0"_s}));
    // 2 at 10 plus 6 at 2,50 makes 35, up from 30: the header total follows the altered line.
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 2"_s).toDouble(), 35);
    EXPECT_EQ(w->Documento->text(), u"00000002"_s);
    focoUtil(*w, "after the save");
    // Next still leads from 2 to 3, so saving kept the place in the register.
    tecla(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// A line is added to the found quotation and then dropped, to show that abandoning restores both
// the screen and the mode and writes nothing.
TEST_F(SessaoOrcamento, AQuickSearchThenTheFoundQuotationAlteredAndAbandoned)
{
    guarda(1, {linha("P01", 1, 10)});
    guarda(2, {linha("P02", 4, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_F2);
    enter();
    // The first Enter moves from the box to the search button, the second presses it.
    digita(u"1"_s), enter(), enter();
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    focoUtil(*w, "after the quick search");
    w->MenAlt->trigger();
    ASSERT_EQ(w->ModoOrca(), 2);
    tecla(Qt::Key_F6);
    item(u"P02"_s, u"1"_s);
    // The item panel has to be closed first, because Ctrl+L does nothing while it is open.
    tecla(Qt::Key_Escape);
    tecla(Qt::Key_L, Qt::ControlModifier);       // "Limpar Dados"
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    // The table still holds the single P01 line, and the grid is back to one line as well, so the
    // P02 typed above is gone from both.
    EXPECT_EQ(gravado(1), QStringList{u"1|P01|1|10|N*|0"_s});
    EXPECT_EQ(grade(*w).size(), 1);
    focoUtil(*w, "after Limpar");
    // The list also records questions, so its being empty shows that Ctrl+L abandons an alteration
    // without asking.
    EXPECT_EQ(script.messageTexts(), QStringList());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// After a deletion the window has to fall back on a quotation that still exists, and an abandoned
// entry has to return to that one and not to the deleted number.
TEST_F(SessaoOrcamento, DeletingThenANewQuotationAbandonedShowsNoWrongMessage)
{
    guarda(1, {linha("P01", 1, 10)});
    guarda(2, {linha("P02", 4, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    script.answer(ui::Answer::Yes);
    // Quotation 2, the last one, is on screen and goes; the window moves to the one before it.
    w->MenExc->trigger();
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    focoUtil(*w, "after the deletion");
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 1);
    tecla(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(w->Documento->text(), u"00000001"_s);
    // Comparing the whole list proves that the deletion question came once and that no message
    // followed from either step.
    EXPECT_EQ(script.messageTexts(), QStringList{u"Confirma Exclusão deste Orçamento ?"_s});
}

// Quotation 2 is on screen throughout, and each way out of a search or an entry has to bring it
// back with the commands enabled and no panel left open.
TEST_F(SessaoOrcamento, EveryWayBackLeavesTheKeyboardInTheWindow)
{
    guarda(1, {linha("P01", 1, 10)});
    guarda(2, {linha("P02", 4, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // Run after each way back. It types into the window on purpose: a panel or button that kept
    // the focus would react to the Enter or the letter and change the quotation shown.
    auto volta = [&](const char* onde) {
        EXPECT_EQ(w->ModoOrca(), 0) << onde;
        EXPECT_EQ(w->Documento->text(), u"00000002"_s) << onde;
        focoUtil(*w, onde);
        // Enter and a letter now search nothing and change nothing.
        enter();
        digita(u"x"_s);
        EXPECT_EQ(w->Documento->text(), u"00000002"_s) << onde;
        for (QWidget* p : w->findChildren<QGroupBox*>(u"PainelProcura"_s))
            EXPECT_FALSE(p->isVisible()) << onde;
        EXPECT_TRUE(w->MenNovo->isEnabled()) << onde;
    };

    // The search panel's "&Cancelar", reached by Enter and Tab.
    tecla(Qt::Key_F2), enter();
    // The number typed differs from the one on screen, so a search that ran in spite of the cancel
    // would show 1.
    digita(u"1"_s), enter();
    tecla(Qt::Key_Tab);
    ASSERT_EQ(foco()->objectName(), u"BotCancelar"_s);
    enter();
    volta("quick search cancelled");
    tecla(Qt::Key_F3), enter();
    digita(u"1"_s), enter();
    // Enter left the focus in the second box of the range, so the cancel button is two Tabs away
    // here, against one in the quick search.
    tecla(Qt::Key_Tab);
    tecla(Qt::Key_Tab);
    ASSERT_EQ(foco()->objectName(), u"BotCancelar"_s);
    // Space presses a focused button too, so both keys are covered between the two cancels.
    tecla(Qt::Key_Space);
    volta("selected search cancelled from the button");
    // A quick search that finds it, one that finds nothing.
    tecla(Qt::Key_F2), enter();
    digita(u"2"_s), enter(), enter();
    volta("quick search found");
    tecla(Qt::Key_F2), enter();
    // 9 is above both stored numbers; the search fails and the window has to stay on 2.
    digita(u"9"_s), enter(), enter();
    volta("quick search found nothing");
    // The stored lines are all N*, so the converted list has nothing to show and the window
    // returns straight to browsing.
    tecla(Qt::Key_F3), opcao5();
    volta("converted list empty");

    // An entry abandoned from each place.
    tecla(Qt::Key_N, Qt::ControlModifier);
    script.answer(ui::Answer::No);               // Esc asks as the close does
    tecla(Qt::Key_Escape);
    EXPECT_EQ(w->ModoOrca(), 1);
    tecla(Qt::Key_L, Qt::ControlModifier);
    volta("new quotation abandoned");
    tecla(Qt::Key_N, Qt::ControlModifier);
    // With no customer given, the two presses pass the code and the name and open the item panel.
    enter(), enter();
    item(u"P01"_s, u"1"_s);
    tecla(Qt::Key_L, Qt::ControlModifier);       // not while the item panel is open
    EXPECT_EQ(w->ModoOrca(), 1);
    tecla(Qt::Key_Escape);
    focoUtil(*w, "item panel closed");
    tecla(Qt::Key_L, Qt::ControlModifier);
    volta("new quotation with a line abandoned");
    // A new entry takes number 3 on screen, but abandoning it must leave no such row behind.
    EXPECT_TRUE(db().scalar(u"SELECT 1 FROM CatOrca WHERE Documento = 3"_s).isNull());
    w->MenAlt->trigger();
    script.answer(ui::Answer::No);               // "Confirma a Alteração ?"
    // Answering No does not return to the editing: the alteration is dropped and the window is
    // browsing again.
    tecla(Qt::Key_S, Qt::ControlModifier);
    volta("alteration not confirmed");
    w->MenAlt->trigger();
    w->ListaItens->setCurrentCell(0, 0);
    script.answer(ui::Answer::No);               // the line stays
    tecla(Qt::Key_F4);
    focoUtil(*w, "line deletion not confirmed");
    // Here No keeps both the line and the alteration, so Ctrl+L is still needed to leave.
    EXPECT_EQ(grade(*w).size(), 1);
    tecla(Qt::Key_L, Qt::ControlModifier);
    volta("alteration abandoned");
    script.answer(ui::Answer::No);
    w->MenExc->trigger();
    volta("deletion not confirmed");
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Starts with no quotations and builds the first one by each kind of look-up: customer by name,
// product by code, product by description. The amounts typed here are followed to the stored
// total.
TEST_F(SessaoOrcamento, AFirstQuotationOnAnEmptyRegisterFromEveryKindOfLookUp)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(script.messageTexts(), QStringList{u"Cadastro de Orçamentos está Vazio"_s});
    focoUtil(*w, "opened empty");
    tecla(Qt::Key_F3), enter();
    // The presses accept the default range, so the message is due to the empty register and not to
    // the numbers asked for.
    enter(), enter(), enter();                    // every number: none
    EXPECT_EQ(script.messageTexts().back(), u"Não existem orçamentos que atendam a essa procura"_s);
    focoUtil(*w, "empty search");
    EXPECT_TRUE(w->MenNovo->isEnabled());

    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 1);
    enter();                                     // no code
    ASSERT_EQ(foco(), w->NomeCli);
    digita(u"JOAO"_s);
    tecla(Qt::Key_Up);                            // back to the code: the name looked up quietly
    // Leaving the name box upwards finds the code of JOAO and shows it padded to five digits.
    EXPECT_EQ(w->CodCli->text(), u"00015"_s);
    tecla(Qt::Key_Down);
    w->NomeCli->setFocus();
    enter();                                      // the item panel
    ASSERT_EQ(foco(), w->CodProd);
    item(u"P01"_s, u"2"_s);
    enter();                                      // no code: on to the description
    ASSERT_EQ(foco(), w->DescProd);
    // The description leads to product P02, just as the code would.
    digita(u"PORCA"_s), enter();
    ASSERT_EQ(foco(), w->Quantidade);
    foco()->setProperty("text", QString());
    digita(u"4"_s), enter();
    enter();
    // The newest line stands first, although the line numbers follow the order of typing. 2 at
    // 10,00 gives 20,00 and 4 at 2,50 gives 10,00.
    EXPECT_EQ(grade(*w), (QStringList{u"002|N*|P02|PORCA|4|0|R$ 2,50|R$ 10,00| "_s,
                                      u"001|N*|P01|PARAFUSO|2|0|R$ 10,00|R$ 20,00| "_s}));
    tecla(Qt::Key_Escape);
    // F7 and F4 act on the current line of the grid: the first one typed.
    tecla(Qt::Key_F7);
    ASSERT_EQ(foco(), w->Quantidade);
    foco()->setProperty("text", QString());
    digita(u"1"_s), enter();
    enter();
    focoUtil(*w, "line altered");
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_F4);
    focoUtil(*w, "line deleted");
    // The remaining line is renumbered from 002 to 001, so no gap is left where P01 was.
    EXPECT_EQ(grade(*w), QStringList{u"001|N*|P02|PORCA|4|0|R$ 2,50|R$ 10,00| "_s});
    // The box takes an amount and the percentage follows from it: 2 on a total of 10 is 20 per
    // cent, and the total becomes 12.
    w->Acrescimo->setFocus();
    digita(u"2"_s), enter();                      // 20 % on 10,00
    EXPECT_EQ(w->PercAcres->text(), u"20,00000"_s);
    EXPECT_EQ(w->TotalCompra->text(), u"12"_s);   // the focus moved on to it: a plain number
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(), 12);
    EXPECT_EQ(db().scalar(u"SELECT PercAcres FROM CatOrca WHERE Documento = 1"_s).toDouble(), 20);
    EXPECT_EQ(db().scalar(u"SELECT CodCli FROM CatOrca WHERE Documento = 1"_s).toInt(), 15);
    focoUtil(*w, "saved");
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// No row is chosen before the keys are pressed, so entering the alteration must itself leave a
// current line for them to act on.
TEST_F(SessaoOrcamento, F7AndF4RightAfterAlterarActOnALineOfTheGrid)
{
    guarda(1, {linha("P01", 1, 10), linha("P02", 4, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenAlt->trigger();
    ASSERT_EQ(w->ModoOrca(), 2);
    tecla(Qt::Key_F7);
    EXPECT_EQ(foco(), w->Quantidade);
    // Closes the item boxes that F7 opened, so that F4 reaches the list again.
    tecla(Qt::Key_Escape);
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_F4);
    EXPECT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
    // No answer may be left over: that shows the deletion really asked and did not remove the line
    // unprompted.
    EXPECT_EQ(script.pendingAnswers(), 0);
}

// The number shown for a new quotation is provisional. It is settled when saving, so a number used
// up in the meantime must not cost either quotation.
TEST_F(SessaoOrcamento, ANumberTakenMeanwhileByAnotherWorkstationSavesUnderTheNextFreeOne)
{
    guarda(1, {linha("P01", 1, 10)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->Documento->text(), u"00000002"_s);
    enter(), enter();
    item(u"P02"_s, u"1"_s);
    tecla(Qt::Key_Escape);
    // Stores a quotation behind the window's back under the very number it is showing, 2.
    guarda(2, {linha("P03", 1, 0.5)});            // another workstation
    tecla(Qt::Key_S, Qt::ControlModifier);
    // No answer was queued: saving a new quotation asks nothing, and the change of number is not
    // announced either.
    EXPECT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    EXPECT_EQ(gravado(3), QStringList{u"1|P02|1|2,5|N*|0"_s});
    // The quotation stored in between keeps its P03 line, so the save did not overwrite it.
    EXPECT_EQ(gravado(2), QStringList{u"1|P03|1|0,5|N*|0"_s});
    for (const QString& m : script.messageTexts())
        ADD_FAILURE() << m.toStdString();
}

// Ctrl+S pressed with the focus still in a box: what the box shows is
// entered as Enter would enter it before the quotation is stored.
TEST_F(SessaoOrcamento, SavingWithTheFocusStillInABoxEntersWhatItShows)
{
    // Marked F, a supplier, so the code exists in the register but must not be accepted as a
    // customer.
    db().execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (17, 'FORNECEDOR', 'F')"_s);
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    enter(), enter();
    item(u"P01"_s, u"2"_s);                        // 20,00
    tecla(Qt::Key_Escape);
    ASSERT_EQ(foco(), w->TotalCompra);
    // Clearing comes first because digita() types into the box without replacing what it holds.
    w->TotalCompra->clear();
    digita(u"16"_s);                              // a total typed, no Enter
    tecla(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(), 16);
    // 16 in place of 20 is 4 less, a discount of 20 per cent. The percentage is derived from the
    // two totals, hence a comparison with a small tolerance.
    EXPECT_NEAR(db().scalar(u"SELECT PercDesc FROM CatOrca WHERE Documento = 1"_s).toDouble(), 20, 1e-4);

    // A supplier's code typed over the customer: not a customer, none stored.
    w->MenAlt->trigger();
    foco();
    w->CodCli->setFocus();
    // With the old content selected, the digits replace it and are not added to it.
    w->CodCli->selectAll();
    digita(u"17"_s);
    // Saving an alteration asks for confirmation, unlike the save of the new quotation above.
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(db().scalar(u"SELECT CodCli FROM CatOrca WHERE Documento = 1"_s).toInt(), 0);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Deletes down to an empty list and builds up again, since the current line has to be found anew
// after each deletion and after the first line added to an empty grid.
TEST_F(SessaoOrcamento, LinesDeletedOneAfterAnotherUntilNoneIsLeft)
{
    guarda(1, {linha("P01", 1, 10), linha("P02", 4, 2.5), linha("P03", 2, 0.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    w->MenAlt->trigger();
    // No row is selected between deletions: each F4 must find a current line by itself until none
    // remains.
    for (size_t restam : {2u, 1u, 0u}) {
        script.answer(ui::Answer::Yes);
        tecla(Qt::Key_F4);
        EXPECT_EQ(w->orcamento().linhas.size(), restam);
        focoUtil(*w, "line deleted");
    }
    EXPECT_EQ(script.pendingAnswers(), 0);
    // With the list empty F4 gives a message in place of the question, so no answer is queued for
    // it.
    tecla(Qt::Key_F4);
    EXPECT_EQ(script.messageTexts().back(), u"Não existem produtos no Orçamento !"_s);
    tecla(Qt::Key_F6);
    item(u"P02"_s, u"1"_s);
    tecla(Qt::Key_Escape);
    // The line just added has to be current, or F7 would have nothing to alter.
    tecla(Qt::Key_F7);
    EXPECT_EQ(foco(), w->Quantidade);
    tecla(Qt::Key_Escape);
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_S, Qt::ControlModifier);
    // Line numbers start again at 1, and none of the three deleted lines is left in the table.
    EXPECT_EQ(gravado(1), QStringList{u"1|P02|1|2,5|N*|0"_s});
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// F6 pressed with a customer code typed and not entered: the code is looked
// up as leaving the box looks it up.
TEST_F(SessaoOrcamento, TheItemPanelOpenedFromATypedCustomerCodeLooksItUp)
{
    // A code that exists but belongs to a supplier, to set against the real customer 15.
    db().execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (17, 'FORNECEDOR', 'F')"_s);
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // Pairs the code typed with the customer code expected in the table: 17 is refused and stored
    // as 0, 15 is kept. The name gravado hides the fixture's helper inside this loop.
    for (const auto& [codigo, gravado] : {std::pair{u"17"_s, 0}, std::pair{u"15"_s, 15}}) {
        tecla(Qt::Key_N, Qt::ControlModifier);
        ASSERT_EQ(foco(), w->CodCli);
        digita(codigo);
        // F6 skips the Enter that would normally confirm the code, so the look-up has to happen on
        // the way to the item panel.
        tecla(Qt::Key_F6);
        ASSERT_EQ(foco(), w->CodProd);
        item(u"P01"_s, u"1"_s);
        tecla(Qt::Key_Escape);
        tecla(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->ModoOrca(), 0);
        // Each pass saves a quotation of its own, so the number is taken from the window and not
        // written out.
        EXPECT_EQ(db().scalar(u"SELECT CodCli FROM CatOrca WHERE Documento = ?"_s, {w->DocumentoAtual()}).toInt(),
                  gravado)
            << codigo.toStdString();
        // The name box has to agree with what was stored: a refused code shows "[Nenhum]", not the
        // supplier's name.
        EXPECT_EQ(w->NomeCli->text(), gravado ? u"JOAO"_s : u"[Nenhum]"_s);
    }
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}
