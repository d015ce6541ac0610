// The receivables window's searches, grid and totals, settlement and
// reversal, and a second workstation changing the receivable meanwhile.

#include "finance/janela_cpr.h"

#include "support/peer.h"

#include <QPushButton>
#include <QTableView>

using namespace financas_teste;
using data::Value;
using ui::Answer;

namespace {

// The receivables window is driven by keys, clicks and toolbar buttons as a clerk would, and the
// tests then check the focus, the visible panels, the messages and the stored rows. Answers to
// message and input boxes are queued on the script before the key that opens the box, so that
// order has to be kept. In two tests a peer writes to the same database between the window's
// reading of a receivable and the command on it. Tests that open the window more than once drop it
// at the end of each turn.
class BaixaTest : public JanelaCpr {
protected:
    void cincoContas()
    {
        const struct {
            double codigo;
            QDate vencimento;
            double valor;
            const char* pago;
            Value dtpgto;
            const char* pagRec;
        } linhas[] = {
            {1, QDate(2009, 1, 10), 100, "N", Value(), "R"},
            {2, QDate(2008, 12, 1), 50, "S", QDate(2009, 1, 15), "R"},
            {3, QDate(2009, 1, 12), 30, "S", QDate(2009, 2, 20), "R"},
            {4, QDate(2009, 1, 11), 10, "N", Value(), "P"},
            {5, QDate(2009, 1, 5), 20, " ", QDate(2009, 1, 12), "R"},
        };
        for (const auto& l : linhas) {
            Linha c;
            c.Codigo = l.codigo;
            c.Vencimento = l.vencimento;
            c.Valor = l.valor;
            c.Pago = QString::fromUtf8(l.pago);
            c.Dtpgto = l.dtpgto;
            c.PagRec = QString::fromUtf8(l.pagRec);
            // The code is a double but prints without decimals, so the rows become D1 to D5 and
            // the Documento box tells which receivable the window shows.
            c.Documento = QStringLiteral("D%1").arg(l.codigo);
            insereConta(banco, c);
        }
    }
    QTableView* grade() const { return janela->findChild<QTableView*>(QStringLiteral("Consulta")); }
    // F3 over a period typed as a clerk types it.
    void periodo(const QString& inicio, const QString& fim)
    {
        // Enter leads from the first date to the second and on to the search button, where the
        // last Enter runs the search. The focus is checked at each stop, so a change in the tab
        // order fails here and not later in some grid.
        tecla(Qt::Key_F3);
        EXPECT_EQ(foco(), QStringLiteral("Datavenc1"));
        EXPECT_EQ(texto("LblProcura"), QStringLiteral("Procura por Seleção"));
        // The box already holds a date, so the cursor goes to its start and the digits replace it;
        // the separators are not typed, and 01012009 stands for 01/01/2009.
        tecla(Qt::Key_Home);
        digita(inicio);
        enter();
        EXPECT_EQ(foco(), QStringLiteral("Datavenc2"));
        tecla(Qt::Key_Home);
        digita(fim);
        enter();
        EXPECT_EQ(foco(), QStringLiteral("Botproccons"));
        enter();
    }
};

TEST_F(BaixaTest, ThePeriodGridListsByDateOfReferenceWithItsTotalsAndARowPicksTheReceivable)
{
    cincoContas();
    abre();
    periodo(QStringLiteral("01012009"), QStringLiteral("31012009"));
    ASSERT_TRUE(visivel("Consulta"));
    EXPECT_FALSE(visivel("PictureBasico"));
    EXPECT_TRUE(visivel("FrmTotais"));
    // Open rows 1 and 5 give 100 + 20, and row 2 gives the 50 paid; row 3 was settled in February
    // and row 4 is a payable.
    EXPECT_EQ(texto("LblAPagar"), QStringLiteral("R$ 120,00"));
    EXPECT_EQ(texto("LblPagas"), QStringLiteral("R$ 50,00"));
    QAbstractItemModel* m = grade()->model();
    ASSERT_EQ(m->columnCount(), 17);
    // The code column is there but hidden, which is why the titles below are read from column 1.
    EXPECT_TRUE(grade()->isColumnHidden(0));
    QStringList valores, titulos;
    for (int r = 0; r < m->rowCount(); ++r)
        valores << m->index(r, 5).data().toString();
    for (int c = 1; c < 6; ++c)
        titulos << m->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(valores, (QStringList{"R$ 50,00", "R$ 20,00", "R$ 100,00"}));
    EXPECT_EQ(titulos, (QStringList{"P/R", "Quitado", "Vencimento", "Data Quitação", "Valor"}));
    EXPECT_EQ(m->index(0, 3).data().toString(), QStringLiteral("01/12/2008"));
    // Moving to the previous receivable is off while the grid shows.
    EXPECT_FALSE(janela->menu(QStringLiteral("MenAnterior"))->isEnabled());
    EXPECT_EQ(foco(), QStringLiteral("Consulta"));
    // The rows are 2, 5 and 1 in that order, so two steps down from the first reach receivable 1
    // and Enter shows D1.
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Down);
    enter();
    EXPECT_FALSE(visivel("Consulta"));
    EXPECT_TRUE(visivel("PictureBasico"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("D1"));
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyBaixar")));
    // A letter picks as well.
    periodo(QStringLiteral("01012009"), QStringLiteral("31012009"));
    tecla(Qt::Key_Down);
    tecla(Qt::Key_X);
    EXPECT_EQ(texto("Documento"), QStringLiteral("D5"));
    // An empty period says so and leaves the receivable shown.
    script.answer(Answer::Ok);
    periodo(QStringLiteral("01012010"), QStringLiteral("31012010"));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não há Contas Cadastradas para esta consulta !"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("D5"));
    // The button being enabled shows that the window is back in browse mode after the empty
    // search.
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyCadastrar")));
}

TEST_F(BaixaTest, TheQuickSearchRunsFromItsDateToTheEndOfTimeEvenAfterACancelledPeriodSearch)
{
    // One row falls due today and the other in 2900, so the search finds both only if it starts
    // today and has no near upper limit.
    Linha hoje_;
    hoje_.Vencimento = QDate::currentDate();
    hoje_.Documento = QStringLiteral("HOJE");
    insereConta(banco, hoje_);
    Linha longe;
    longe.Codigo = 2;
    longe.Vencimento = QDate(2900, 1, 1);
    longe.Documento = QStringLiteral("LONGE");
    insereConta(banco, longe);
    abre();
    // A period search is opened and given up first, so that anything it left in the second date
    // box would spoil the count at the end.
    tecla(Qt::Key_F3);
    tecla(Qt::Key_C, Qt::AltModifier);   // nothing: only the panel's buttons work
    janela->CancelarProcura();
    tecla(Qt::Key_F2);
    EXPECT_EQ(texto("LblProcura"), QStringLiteral("Procura Rápida"));
    EXPECT_EQ(texto("titulo1"), QStringLiteral("Data"));
    EXPECT_FALSE(visivel("Datavenc2"));
    EXPECT_EQ(texto("Datavenc1"), hoje());
    // With the second date hidden, one Enter goes straight from the date to the button and the
    // next one runs the search.
    enter();
    EXPECT_EQ(foco(), QStringLiteral("Botproccons"));
    enter();
    ASSERT_TRUE(visivel("Consulta"));
    EXPECT_EQ(grade()->model()->rowCount(), 2);
}

TEST_F(BaixaTest, TheDocumentSearchAsksWhichDueDateWhenSeveralShareTheNumber)
{
    for (double c : {1.0, 2.0, 3.0}) {
        Linha l;
        l.Codigo = c;
        // Receivables 1 and 2 share document 123. Number 3 has the earliest due date and is the
        // one shown on opening, so the search has to move the window to another row.
        l.Vencimento = c == 1 ? QDate(2008, 5, 10) : c == 2 ? QDate(2008, 6, 10) : QDate(2008, 1, 1);
        l.Documento = c < 3 ? QStringLiteral("123") : QStringLiteral("9");
        insereConta(banco, l);
    }
    abre();
    EXPECT_EQ(texto("Vencimento"), QStringLiteral("01/01/2008"));
    // The blanks around the number must not matter. The second reply is a place in the list and
    // not a code: 2 picks the line of 10/06/2008.
    script.input(QStringLiteral("  123 ")).input(QStringLiteral("2"));
    tecla(Qt::Key_F4);
    ASSERT_EQ(script.inputs().size(), 2u);
    EXPECT_EQ(script.inputs()[0].prompt, QStringLiteral("Digite o número do documento a procurar"));
    EXPECT_EQ(script.inputs()[1].prompt,
              QStringLiteral("Foram encontrados os seguintes vencimentos para o documento digitado:\r\n\r\n"
                             " 1   -   10/05/2008\r\n 2   -   10/06/2008\r\n\r\nDigite o numero desejado"));
    EXPECT_EQ(texto("Vencimento"), QStringLiteral("10/06/2008"));
    // The list has two lines, so 0, 3 and an empty reply all fall outside it and get the same
    // error box.
    for (const char* resposta : {"0", "3", ""}) {
        SCOPED_TRACE(resposta);
        script.input(QStringLiteral("123")).input(QString::fromUtf8(resposta)).answer(Answer::Ok);
        tecla(Qt::Key_F4);
        EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existe este número para procura !"));
        EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Critical);
    }
    // Cancelling the first box ends in the same message as a number that is not stored, and no
    // list is offered.
    script.cancelInput().answer(Answer::Ok);
    tecla(Qt::Key_F4);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Documento não encontrado !"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

TEST_F(BaixaTest, SettlingAndReversingByKeyboardWriteTheReceivableAndItsCashRow)
{
    Linha l;
    l.Caixa = QStringLiteral("S");
    l.CodCaixa = 77.0;
    insereConta(banco, l);
    insereCaixa(banco, 77);
    abre();
    script.answer(Answer::Ok);
    // F6 reverses and F7 settles. On an open receivable the reversal is refused before anything is
    // asked.
    tecla(Qt::Key_F6);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Esta conta não está Baixada"));
    tecla(Qt::Key_F7);
    ASSERT_TRUE(visivel("Pandtpgto"));
    EXPECT_EQ(foco(), QStringLiteral("DtPgto"));
    EXPECT_EQ(texto("DtPgto"), hoje());
    // Saving is off while the date panel is open.
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    // No: nothing written, the same receivable shown.
    script.answer(Answer::No);
    // The date is accepted and the question is answered No, which closes the panel and leaves Pago
    // as it was.
    enter();
    EXPECT_EQ(campo(1, "Pago"), Value("N"));
    EXPECT_FALSE(visivel("Pandtpgto"));
    // A date that is no date is refused.
    tecla(Qt::Key_F7);
    apaga();
    script.answer(Answer::Ok);
    enter();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Data Invalida !"));
    EXPECT_TRUE(visivel("Pandtpgto"));
    // The refusal leaves the panel open, so the new date is typed into it without pressing F7
    // again.
    tecla(Qt::Key_Home);
    digita(QStringLiteral("15012009"));
    script.answer(Answer::Yes);
    enter();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma a Baixa desta conta ?"));
    EXPECT_EQ(campo(1, "Pago"), Value("S"));
    EXPECT_EQ(campo(1, "Dtpgto"), Value(QDate(2009, 1, 15)));
    // Settlement sets Caixa to "N" but keeps CodCaixa, which is all the reversal below has to find
    // cash row 77.
    EXPECT_EQ(campo(1, "Caixa"), Value("N"));
    EXPECT_EQ(campo(1, "CodCaixa"), Value(77.0));
    EXPECT_TRUE(baixada());
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyBaixar")));
    // Reversal: the cash row of its code goes although Caixa now reads "N".
    script.answer(Answer::Yes);
    tecla(Qt::Key_F6);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma o Estorno desta conta ?"));
    EXPECT_EQ(campo(1, "Pago"), Value("N"));
    EXPECT_EQ(campo(1, "Dtpgto"), Value());
    EXPECT_EQ(campo(1, "Caixa"), Value(" "));
    EXPECT_EQ(campo(1, "CodCaixa"), Value());
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCaixa")).toInt(), 0);
    EXPECT_FALSE(baixada());
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

// Another workstation deletes or settles the receivable shown while the
// clerk works on it: the clerk is told and nothing of either is lost.
TEST_F(BaixaTest, AnotherWorkstationDeletingOrSettlingMeanwhileIsReportedAndNothingIsLost)
{
    // The peer holds its own connection to the same database. Each command is sent as text and
    // must answer "ok" before the test goes on, so the other station's write is in place when the
    // next key is pressed.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(app::estado().CaminhoDados))), "ok");
    // existe tells which end to check: a receivable that is gone must stay gone, and one settled
    // elsewhere must keep the other station's date.
    const struct {
        const char* nome;
        const char* sql;
        const char* mensagem;
        bool existe;
    } casos[] = {
        {"apagada", "exec DELETE FROM CatContasPR WHERE Código = 1", "Conta Apagada por Outro Usuário !", false},
        {"quitada", "exec UPDATE CatContasPR SET Pago = 'S', Dtpgto = '2009-02-01' WHERE Código = 1",
         "Conta Apagada por Outro Usuário !", true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
        Linha l;
        insereConta(banco, l);
        abre();
        // The panel opens before the other station writes, so the window confirms a settlement on
        // a row it read earlier.
        tecla(Qt::Key_F7);
        ASSERT_EQ(outra.send(QString::fromUtf8(c.sql)), "ok");
        // The OK boxes are acknowledged as they come, since their number is not what is tested;
        // the Yes is for the question whether to settle.
        script.acknowledgeOkBoxes().answer(Answer::Yes);
        enter();
        EXPECT_TRUE(script.messageTexts().contains(QString::fromUtf8(c.mensagem)))
            << script.messageTexts().join(u'|').toStdString();
        if (c.existe) {
            EXPECT_EQ(campo(1, "Dtpgto"), Value(QDate(2009, 2, 1)));   // the other's settlement stands
            EXPECT_TRUE(baixada());
        } else {
            EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 0);
        }
        EXPECT_FALSE(visivel("Pandtpgto"));
        // The window must go before the next turn empties the table and opens a new one.
        janela.reset();
    }
    // An alteration of a receivable deleted meanwhile.
    banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
    insereConta(banco, Linha{});
    abre();
    // The alteration starts before the deletion, so the saving meets a row that has gone.
    botao("KeyAlterar");
    ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatContasPR WHERE Código = 1")), "ok");
    botao("KeySalvar");
    EXPECT_TRUE(script.messageTexts().contains(QStringLiteral("Esta Conta foi Apagada por outro Usuário ! ")));
    // Saving must not bring the deleted receivable back as a new one.
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 0);
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyCadastrar")));
    outra.send(QStringLiteral("quit"));
}

// Another workstation deletes the ficha of the receivable shown: the
// command's display leaves the receivable without customer, and that is no
// change by anyone else: the command goes through.
TEST_F(BaixaTest, ACommandOnAReceivableWhoseFichaWasDeletedElsewhereGoesThrough)
{
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(app::estado().CaminhoDados))), "ok");
    // Each turn gives one command to a receivable of customer 42. baixada marks the reversal's
    // row, which has to be settled already for F6 to accept it.
    enum Comando { Baixa, Estorno, Alteracao, Exclusao };
    const struct {
        const char* nome;
        Comando comando;
        bool baixada;
    } casos[] = {
        {"baixa", Baixa, false},
        {"estorno", Estorno, true},
        {"alteração", Alteracao, false},
        {"exclusão", Exclusao, false},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
        banco.execute(QStringLiteral("DELETE FROM CatFicha"));
        insereFicha(banco, 42, QStringLiteral("JOSE DA SILVA"));
        Linha l;
        l.CodPessoa = 42;
        if (c.baixada) {
            l.Pago = QStringLiteral("S");
            l.Dtpgto = QDate(2009, 1, 15);
        }
        insereConta(banco, l);
        // This script hides the fixture's own of the same name, so the answers, the messages and
        // the check that all were used belong to this turn alone.
        ui::testing::Script script;
        abre();
        // The name must be on show before the ficha goes; otherwise the window would never have
        // read the customer.
        ASSERT_EQ(texto("NomSac"), QStringLiteral("JOSE DA SILVA"));
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 42")), "ok");
        script.acknowledgeOkBoxes();
        // Settlement, reversal and deletion each ask for confirmation; saving an alteration does
        // not, and a Yes queued for it would be left over at the end.
        if (c.comando != Alteracao)
            script.answer(Answer::Yes);
        switch (c.comando) {
        case Baixa:
            tecla(Qt::Key_F7);
            ASSERT_EQ(foco(), QStringLiteral("DtPgto"));
            enter();
            EXPECT_EQ(campo(1, "Pago"), Value("S"));
            break;
        case Estorno:
            tecla(Qt::Key_F6);
            EXPECT_EQ(campo(1, "Pago"), Value("N"));
            break;
        case Alteracao:
            botao("KeyAlterar");
            ASSERT_EQ(foco(), QStringLiteral("CodSac"));
            // The clerk clicks into the amount (Enter on "00000" would open the pick list).
            janela->findChild<QWidget*>(QStringLiteral("Valor"))->setFocus(Qt::MouseFocusReason);
            // Lets Qt deliver the focus change before the keys are typed, so that they reach the
            // amount.
            QApplication::processEvents();
            apaga();
            digita(QStringLiteral("80"));
            enter();
            botao("KeySalvar");
            EXPECT_EQ(campo(1, "Valor"), Value(80.0));
            break;
        case Exclusao:
            botao("KeyExcluir");
            EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 0);
            break;
        }
        const QStringList ditas = script.messageTexts();
        // The code is shown with five digits, 42 as 00042. The message tells the clerk about the
        // customer and does not stop the command.
        EXPECT_TRUE(ditas.contains(QStringLiteral("A ficha de código 00042 foi Excluida por outro Usuário.\r\r"
                                                  "Essa Conta ficará sem Sacado(r)")))
            << ditas.join(u'|').toStdString();
        // The messages about a receivable changed elsewhere end in "outro Usuário !", in one of
        // them with a capital O, hence the search without regard to case. The message about the
        // ficha has a full stop after "Usuário" and so does not match.
        for (const QString& m : ditas)
            EXPECT_FALSE(m.contains(QStringLiteral("outro Usuário !"), Qt::CaseInsensitive)) << m.toStdString();
        // After a deletion there is no row to read; in the other three the customer is stored as
        // 0.
        if (c.comando != Exclusao) {
            EXPECT_EQ(campo(1, "CodPessoa"), Value(0));
        }
        EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyCadastrar")));
        EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
        janela.reset();
    }
    outra.send(QStringLiteral("quit"));
}

// The date panel's Procurar checks its dates again, whether or not a box
// was left: a date that is none is refused there and the panel stays.
TEST_F(BaixaTest, ProcurarRefusesADateThatIsNoneAndKeepsThePanel)
{
    // Due today, so the search with the dates the panel offers has one row to list once the bad
    // date has been replaced.
    Linha l;
    l.Vencimento = QDate::currentDate();
    insereConta(banco, l);
    // Either box may hold the bad date, and a date only half typed counts as none, just like a day
    // or month that does not exist.
    const struct {
        const char* nome;
        const char* caixa;
        const char* texto;
    } casos[] = {
        {"no such day, first box", "Datavenc1", "32/13/2008"},
        {"no such day, second box", "Datavenc2", "30/02/2009"},
        {"half typed", "Datavenc1", "12/0_/____"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui::testing::Script script;
        abre();
        tecla(Qt::Key_F3);
        ASSERT_TRUE(visivel("Paineldtproc"));
        // The text is put straight into the box, with no key leaving it, so the refusal has to
        // come from the check behind the button.
        janela->findChild<ui::MaskedEdit*>(QString::fromUtf8(c.caixa))->setText(QString::fromUtf8(c.texto));
        script.answer(Answer::Ok);
        janela->findChild<QPushButton*>(QStringLiteral("Botproccons"))->click();
        // last() needs a list that is not empty, so a missing message has to stop the test here.
        ASSERT_FALSE(script.messageTexts().isEmpty());
        EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Data inválida !"));
        EXPECT_TRUE(visivel("Paineldtproc"));
        EXPECT_FALSE(visivel("Consulta"));
        // The refused date gives way to today's, which is why the second click can succeed with
        // nothing typed.
        EXPECT_EQ(texto(c.caixa), hoje());
        // Procurar again: today's receivable is listed.
        janela->findChild<QPushButton*>(QStringLiteral("Botproccons"))->click();
        EXPECT_TRUE(visivel("Consulta"));
        EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
        janela.reset();
    }
}

// The grid carries its caption while it shows; every panel that opens over
// the window paints its own background, so nothing under it shows through.
TEST_F(BaixaTest, TheGridShowsItsCaptionAndThePanelsHideWhatLiesUnderThem)
{
    Linha l;
    l.Vencimento = QDate::currentDate();
    insereConta(banco, l);
    abre();
    for (const char* painel : {"Paineldtproc", "Pandtpgto", "FrmTotais", "LegendaConsulta"})
        EXPECT_TRUE(janela->findChild<QWidget*>(QString::fromUtf8(painel))->autoFillBackground()) << painel;
    EXPECT_FALSE(visivel("LegendaConsulta"));
    // F2 opens the quick search at today's date, the first Enter goes to its button and the second
    // lists the receivable due today.
    tecla(Qt::Key_F2);
    enter();
    enter();
    ASSERT_TRUE(visivel("Consulta"));
    ASSERT_TRUE(visivel("LegendaConsulta"));
    EXPECT_EQ(texto("LegendaConsulta"), QStringLiteral("Duplo clique ou [ENTER] para selecionar a conta"));
    auto* legenda = janela->findChild<QWidget*>(QStringLiteral("LegendaConsulta"));
    auto* grade = janela->findChild<QWidget*>(QStringLiteral("Consulta"));
    // geometry() is relative to the parent, so the comparison says that the caption lies above the
    // grid only while both have the same parent.
    EXPECT_LE(legenda->geometry().bottom(), grade->geometry().top());
    // Enter picks the row, and the caption must leave together with the grid.
    enter();
    EXPECT_FALSE(visivel("Consulta"));
    EXPECT_FALSE(visivel("LegendaConsulta"));
}

TEST_F(BaixaTest, ThePeriodPanelFillsEmptyDatesAndRefusesDatesThatAreNone)
{
    Linha l;
    l.Vencimento = QDate::currentDate();
    insereConta(banco, l);
    abre();
    tecla(Qt::Key_F3);
    // Entering a new receivable and clearing are both off while the period panel is open.
    EXPECT_FALSE(janela->menu(QStringLiteral("MenCadastrar"))->isEnabled());
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyLimpar")));
    // An empty box is not refused: the first becomes 01/01/1900 and the second 31/12/3000, so
    // leaving both empty asks for the widest period.
    apaga();
    enter();
    EXPECT_EQ(texto("Datavenc1"), QStringLiteral("01/01/1900"));
    ASSERT_EQ(foco(), QStringLiteral("Datavenc2"));
    apaga();
    enter();
    EXPECT_EQ(texto("Datavenc2"), QStringLiteral("31/12/3000"));
    EXPECT_EQ(foco(), QStringLiteral("Botproccons"));
    // A date that does not exist is refused on leaving its box.
    tecla(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(foco(), QStringLiteral("Datavenc2"));
    tecla(Qt::Key_Home);
    digita(QStringLiteral("32132008"));
    script.answer(Answer::Ok);
    // Leaving the box backwards runs the same check as going forward with Enter.
    tecla(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Data inválida !"));
    // The refused date becomes today's and not 31/12/3000, which is kept for a box left empty.
    EXPECT_EQ(texto("Datavenc2"), hoje());
    // Cancelled: browse mode again.
    janela->findChild<QPushButton*>(QStringLiteral("Botcancproc"))->click();
    EXPECT_FALSE(visivel("Paineldtproc"));
    EXPECT_TRUE(janela->menu(QStringLiteral("MenCadastrar"))->isEnabled());
    // Procurar with today's dates lists today's receivable.
    tecla(Qt::Key_F3);
    janela->findChild<QPushButton*>(QStringLiteral("Botproccons"))->click();
    EXPECT_TRUE(visivel("Consulta"));
    // Nothing was typed after the panel opened again, so the single row comes from the dates the
    // panel offers by itself.
    EXPECT_EQ(grade()->model()->rowCount(), 1);
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

} // namespace
