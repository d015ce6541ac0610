// The receivables window: display, paging, hand entry, alteration and
// deletion, driven by the keyboard.

#include "finance/janela_cpr.h"

#include "app/estado.h"
#include "platform/ui/data_grid.h"

#include <QDialog>

using namespace financas_teste;
using data::Value;
using ui::Answer;

namespace {

// Adds nothing to JanelaCpr beyond a name to group the tests under. A test puts its rows in the
// tables with insereConta and insereFicha, opens the window with abre, drives it by keys and
// buttons, and compares the boxes on screen, the messages gathered by script and the stored row
// read back with campo. Rows the window should start with must be inserted before abre, since
// opening already reads them and can warn about them or even change them.
class FrmCprTest : public JanelaCpr {};

// Walks five receivables with Ctrl+P and compares the whole display at each stop. The rows differ
// in status, instalment count, customer and settlement, so each derived text is seen taking more
// than one value.
TEST_F(FrmCprTest, EachReceivableShowsItsOriginInstalmentAndCustomer)
{
    insereFicha(banco, 7, QStringLiteral("BETO"), true);   // blocked: still shown
    const struct {
        // "X" is a status with no description of its own. It is shown like a hand entry, as
        // "Avulso", and its original code 55 is not shown either: the box reads "00000000".
        const char* status;
        double codOriginal;
        int linha, parcelas;
        long codPessoa;
        const char* pago;
        const char* descStatus;
        const char* origem;
        // The caption follows the instalment count: 2 of 3 gives "Valor da Parcela", 1 of 1 gives
        // "Valor Total".
        const char* rotulo;
        const char* codSac;
        const char* nome;
        // Both "S" and a blank in Pago are shown as settled; the rows with "N" are shown as open.
        bool baixada;
    } casos[] = {
        {"V", 123, 2, 3, 7, "N", "Venda", "00000123", "Valor da Parcela", "00007", "BETO", false},
        {"A", 0, 1, 1, 0, "S", "Avulso", "00000000", "Valor Total", "", "<Nenhum>", true},
        {"X", 55, 1, 1, 0, " ", "Avulso", "00000000", "Valor Total", "", "<Nenhum>", true},
        {"C", 9, 1, 2, 0, "N", "Pedido de Compra", "00000009", "Valor da Parcela", "", "<Nenhum>", false},
        {"O", 10, 1, 1, 0, "N", "Pagamento de O.S.", "00000010", "Valor Total", "", "<Nenhum>", false},
    };
    int dia = 1;
    for (const auto& c : casos) {
        Linha l;
        // The code takes dia before the next line increments it, so the first row gets code 1 and
        // 1 January, the second code 2 and 2 January. Codes and due dates rise together, which
        // makes the paging order the order of casos.
        l.Codigo = dia;
        l.Vencimento = QDate(2009, 1, dia++);
        l.Status = QString::fromUtf8(c.status);
        l.CodOriginal = c.codOriginal;
        l.Linha_ = c.linha;
        l.NumParcelas = c.parcelas;
        l.CodPessoa = c.codPessoa;
        l.Pago = QString::fromUtf8(c.pago);
        insereConta(banco, l);
    }
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Quelvo & Riradirozod - Cadastro de Contas a Receber"));
    EXPECT_EQ(texto("QualConta"), QStringLiteral("Modo de visualização : Contas a Receber"));
    for (const auto& c : casos) {
        SCOPED_TRACE(c.status);
        EXPECT_EQ(texto("DescStatus"), QString::fromUtf8(c.descStatus));
        EXPECT_EQ(texto("CodOriginal"), QString::fromUtf8(c.origem));
        EXPECT_EQ(texto("Label1_3"), QString::fromUtf8(c.rotulo));
        EXPECT_EQ(texto("CodSac"), QString::fromUtf8(c.codSac));
        EXPECT_EQ(texto("NomSac"), QString::fromUtf8(c.nome));
        EXPECT_EQ(texto("Parcela"), QString::number(c.linha));
        EXPECT_EQ(texto("ParcelasTotal"), QString::number(c.parcelas));
        EXPECT_EQ(baixada(), c.baixada);
        EXPECT_EQ(texto("Valor"), QStringLiteral("R$ 100,00"));
        // Pressed once per row, so the fifth press comes on the last row and has nowhere to go.
        tecla(Qt::Key_P, Qt::ControlModifier);
    }
    // One message for five presses: the first four moved on, and the fifth only reported the end
    // and left the last row on screen, as the next check confirms.
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Fim de Arquivo")});
    EXPECT_EQ(texto("DescStatus"), QStringLiteral("Pagamento de O.S."));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'|').toStdString();
}

// With no rows, opening raises two boxes in a fixed order, and the paging and alter commands each
// answer with a wording of their own. The texts are nearly alike, so a change to one must not be
// copied to the others.
TEST_F(FrmCprTest, AnEmptyRegisterSaysSoTwiceAndPagingSaysItIsEmpty)
{
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(script.messageTexts(),
              (QStringList{"Cadastro de Contas a Receber está Vazio !", "Não existem Contas Cadastradas"}));
    EXPECT_EQ(texto("NomSac"), QStringLiteral("<Nenhum>"));
    tecla(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Cadastro de Contas está Vazio"));
    botao("KeyAlterar");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem contas cadastradas !"));
}

// The row points to ficha 42, which is never inserted, so merely opening the window has to notice
// the missing customer, warn, and clear the link.
TEST_F(FrmCprTest, AReceivableOfADeletedFichaIsLeftWithoutCustomerOnce)
{
    Linha l;
    l.CodPessoa = 42;
    insereConta(banco, l);
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("A ficha de código 00042 foi Excluida por outro Usuário.\r\r"
                                         "Essa Conta ficará sem Sacado(r)")});
    // The repair reaches the table, not just the screen: the customer code is now 0, and that is
    // why the warning does not come back.
    EXPECT_EQ(campo(1, "CodPessoa"), Value(0));
    EXPECT_EQ(texto("NomSac"), QStringLiteral("<Nenhum>"));
    EXPECT_EQ(texto("Valor"), QStringLiteral("R$ 100,00"));
    // Paging on from the only row makes the window deal with the same receivable again. The total
    // goes from one message to two, so a repeated ficha warning would make it three.
    janela->Proximo();
    EXPECT_EQ(texto("CodSac"), QString());
    EXPECT_EQ(script.messages().size(), 2u);   // "Fim de Arquivo" only
}

// Follows a hand entry from box to box with Enter, checking the focus before typing, because the
// keys go to whichever box has it. The stored row then shows what was typed together with the
// values the window supplies itself.
TEST_F(FrmCprTest, AClerkEntersAReceivableByKeyboardAndItIsStoredAsAHandEntry)
{
    insereFicha(banco, 42, QStringLiteral("ANA"));
    // A payable with code 9 shares the table. The window must not list it, yet it still counts for
    // numbering: the new receivable is read back below as code 10, that is 9 + 1.
    Linha pagar;
    pagar.Codigo = 9;
    pagar.PagRec = QStringLiteral("P");
    insereConta(banco, pagar);
    script.acknowledgeOkBoxes();
    abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(foco(), QStringLiteral("CodSac"));
    EXPECT_EQ(texto("DescStatus"), QStringLiteral("Avulso"));
    EXPECT_EQ(texto("Vencimento"), hoje());
    digita(QStringLiteral("4x2"));   // a letter erases the character before it
    EXPECT_EQ(texto("CodSac"), QStringLiteral("2"));
    apaga();
    digita(QStringLiteral("42"));
    enter();
    EXPECT_EQ(texto("CodSac"), QStringLiteral("00042"));
    EXPECT_EQ(texto("NomSac"), QStringLiteral("ANA"));
    ASSERT_EQ(foco(), QStringLiteral("NomSac"));
    enter();
    ASSERT_EQ(foco(), QStringLiteral("Vencimento"));
    // The due date already holds today's date in a mask, so the caret goes to the start and the
    // eight digits overwrite it, with the slashes left in place: 10022009 becomes 10/02/2009.
    tecla(Qt::Key_Home);
    digita(QStringLiteral("10022009"));
    enter();
    ASSERT_EQ(foco(), QStringLiteral("Valor"));
    // The decimal point turns into a comma as it is typed; the currency sign and the second
    // decimal come only when Enter leaves the box.
    digita(QStringLiteral("12.5"));
    EXPECT_EQ(texto("Valor"), QStringLiteral("12,5"));
    enter();
    EXPECT_EQ(texto("Valor"), QStringLiteral("R$ 12,50"));
    ASSERT_EQ(foco(), QStringLiteral("Emissão"));
    enter();
    ASSERT_EQ(foco(), QStringLiteral("Documento"));
    digita(QStringLiteral("NF1"));
    enter();
    digita(QStringLiteral("Boleto"));
    enter();
    ASSERT_EQ(foco(), QStringLiteral("Descrição"));
    digita(QStringLiteral("Conserto"));
    // Saved with the caret still in the description, so text not yet confirmed with Enter must be
    // stored too.
    tecla(Qt::Key_S, Qt::ControlModifier);
    const struct {
        const char* campo;
        Value esperado;
    } casos[] = {
        {"CodPessoa", 42},      {"Vencimento", QDate(2009, 2, 10)}, {"Valor", 12.5},    {"Documento", "NF1"},
        {"FormaPgto", "Boleto"}, {"Descrição", "Conserto"},         {"Status", "A"},    {"PagRec", "R"},
        {"Pago", "N"},           {"Emissão", QDate::currentDate()}, {"Loja", 1},        {"Cheque", " "},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campo(10, c.campo), c.esperado);
    }
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyCadastrar")));
    EXPECT_FALSE(janela->menu(QStringLiteral("MenSalvar"))->isEnabled());
    // Only the payable was on file: the window opened on an empty list.
    EXPECT_EQ(script.messageTexts(),
              (QStringList{"Cadastro de Contas a Receber está Vazio !", "Não existem Contas Cadastradas"}));
}

// Each case starts a new entry, brings one box to a bad state and presses Enter. The window must
// raise one message, keep the focus on that box and leave the expected text in it.
TEST_F(FrmCprTest, TheFieldChecksRefuseWhatCannotBeStored)
{
    script.acknowledgeOkBoxes();
    insereConta(banco, Linha{});
    abre();
    const struct {
        const char* nome;
        // 0 stays on the due date and 1 moves on to the amount, accepting the due date offered.
        int tabs;   // from Vencimento
        const char* digitado;
        const char* mensagem;
        const char* foco;
        // A refused amount is wiped, while a refused date stays as typed so that the clerk can
        // correct it.
        const char* depois;
    } casos[] = {
        {"valor zero", 1, "0", "Valor não pode ser igual a Zero !", "Valor", ""},
        {"valor zero com centavos", 1, "0,00", "Valor não pode ser igual a Zero !", "Valor", ""},
        {"valor vazio", 1, "", "Valor não pode estar em Branco !", "Valor", ""},
        {"vencimento vazio", 0, "", "Vencimento não pode estar em Branco !", "Vencimento", "__/__/____"},
        {"vencimento inexistente", 0, "31022009", "Data Inválida !", "Vencimento", "31/02/2009"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto antes = script.messages().size();
        tecla(Qt::Key_N, Qt::ControlModifier);
        enter();
        enter();
        ASSERT_EQ(foco(), QStringLiteral("Vencimento"));
        for (int i = 0; i < c.tabs; ++i)
            enter();
        // A new entry starts with today as due date, so the box must be emptied first or the blank
        // case would pass the check.
        apaga();
        if (QString::fromUtf8(c.foco) == QStringLiteral("Vencimento"))
            tecla(Qt::Key_Home);
        digita(QString::fromUtf8(c.digitado));
        enter();
        // Exactly one more than before: a check that fired twice, on Enter and again on losing the
        // focus, would fail here.
        ASSERT_EQ(script.messages().size(), antes + 1);
        EXPECT_EQ(script.messageTexts().last(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(foco(), QString::fromUtf8(c.foco));
        EXPECT_EQ(texto(c.foco), QString::fromUtf8(c.depois));
        // Drops the unfinished entry so that the next case starts from a fresh one.
        tecla(Qt::Key_L, Qt::ControlModifier);
    }
    // An empty issue date takes today's.
    tecla(Qt::Key_N, Qt::ControlModifier);
    // Passes customer code, name and due date to reach the amount, which needs a value other than
    // zero before Enter will go on to the issue date.
    enter(), enter(), enter();
    digita(QStringLiteral("5"));
    enter();
    apaga();
    enter();
    EXPECT_EQ(texto("Emissão"), hoje());
    EXPECT_EQ(foco(), QStringLiteral("Documento"));
    // Only the row inserted at the start is there; none of the abandoned entries was stored.
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 1);
}

// Changes only the amount of instalment 2 of 3 and expects the rest of the row to survive. The
// second half settles the row and checks that both altering and deleting are then refused.
TEST_F(FrmCprTest, AlteringASaleInstalmentChangesOnlyWhatTheClerkEdits)
{
    Linha l;
    l.Status = QStringLiteral("V");
    l.CodOriginal = 123;
    l.NumParcelas = 3;
    l.Linha_ = 2;
    // Differs from the 1 that a hand entry stores, so an alteration that filled in the defaults of
    // a new entry would show up.
    l.Loja = 4;
    insereConta(banco, l);
    abre();
    botao("KeyAlterar");
    ASSERT_EQ(foco(), QStringLiteral("CodSac"));
    EXPECT_EQ(texto("NomSac"), QString());
    enter(), enter(), enter();
    ASSERT_EQ(foco(), QStringLiteral("Valor"));
    apaga();
    digita(QStringLiteral("80"));
    enter();
    botao("KeySalvar");
    EXPECT_EQ(campo(1, "Valor"), Value(80.0));
    const struct {
        const char* campo;
        Value esperado;
    } casos[] = {{"Status", "V"}, {"CodOriginal", 123.0}, {"Linha", 2}, {"NumParcelas", 3}, {"Loja", 4}, {"Cheque", "CH1"}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campo(1, c.campo), c.esperado);
    }
    EXPECT_EQ(texto("DescStatus"), QStringLiteral("Venda"));
    // A settled receivable is altered or deleted only after its reversal.
    banco.execute(QStringLiteral("UPDATE CatContasPR SET Pago = 'S', Dtpgto = '2009-01-20'"));
    script.acknowledgeOkBoxes();
    // The row was settled directly in the table while the window stayed open, so these refusals
    // depend on the stored Pago and not on what was last displayed.
    botao("KeyAlterar");
    botao("KeyExcluir");
    EXPECT_EQ(script.messageTexts(),
              (QStringList{"Esta conta já está Baixada !",
                           "Esta conta já está Baixada ! Faça o estorno desta conta antes de excluir."}));
}

// A blank in the table means "nothing" and must appear as an empty box, and an emptied box must go
// back to a blank. Both directions are checked, since a blank that leaked into the box would end
// up in front of the typed text.
TEST_F(FrmCprTest, TextTypedIntoAnEmptyBoxIsStoredWithoutABlankBeforeIt)
{
    // A sale instalment: its text fields hold the single blank of "nothing".
    Linha l;
    l.Status = QStringLiteral("V");
    insereConta(banco, l);
    banco.execute(QStringLiteral("UPDATE CatContasPR SET FormaPgto = ' ', Descrição = ' '"));
    const struct {
        const char* caixa;
        const char* campo;
        // Counts the boxes passed on the way: name, due date, amount, issue date and then the
        // document make 5. A change in the Enter order has to be carried over here.
        int enters;   // from CodSac
    } casos[] = {{"Documento", "Documento", 5}, {"Formapgto", "FormaPgto", 6}, {"Descrição", "Descrição", 7}};
    abre();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        botao("KeyAlterar");
        ASSERT_EQ(foco(), QStringLiteral("CodSac"));
        for (int i = 0; i < c.enters; ++i)
            enter();
        ASSERT_EQ(foco(), QString::fromUtf8(c.caixa));
        EXPECT_EQ(texto(c.caixa), QString());
        tecla(Qt::Key_End);   // the caret after whatever the box shows
        digita(QStringLiteral("Boleto"));
        tecla(Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(campo(1, c.campo), Value("Boleto"));
    }
    // Emptied again, a box stores the blank of "nothing".
    botao("KeyAlterar");
    for (int i = 0; i < 6; ++i)
        enter();
    ASSERT_EQ(foco(), QStringLiteral("Formapgto"));
    apaga();
    enter();
    tecla(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(campo(1, "FormaPgto"), Value(" "));
    // Still holds the text saved by the first case, so emptying one box left its neighbour alone.
    EXPECT_EQ(campo(1, "Documento"), Value("Boleto"));
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join(u'\n').toStdString();
}

// Deletes one of two receivables, first answering No and then Yes, and follows the effect on the
// cash table as well.
TEST_F(FrmCprTest, DeletionAsksAndTakesTheCashRowWithIt)
{
    Linha l;
    // Ties the receivable to cash row 77, inserted below; deleting the receivable must remove that
    // row too.
    l.CodCaixa = 77.0;
    l.Caixa = QStringLiteral("S");
    insereConta(banco, l);
    Linha outra;
    outra.Codigo = 2;
    outra.Vencimento = QDate(2009, 5, 1);
    insereConta(banco, outra);
    insereCaixa(banco, 77);
    abre();
    script.answer(Answer::No);
    botao("KeyExcluir");
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 2);
    script.answer(Answer::Yes);
    botao("KeyExcluir");
    EXPECT_EQ(script.messageTexts(), (QStringList{"Confirma a Exclusão desta conta ?", "Confirma a Exclusão desta conta ?"}));
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatContasPR")).toInt(), 1);
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCaixa")).toInt(), 0);
    // After the deletion the window shows the remaining receivable and not the deleted one.
    EXPECT_EQ(texto("Vencimento"), QStringLiteral("01/05/2009"));
}

// Goes through the ways of naming a customer: an unknown code, part of a name, a blocked code and
// a name left unconfirmed.
TEST_F(FrmCprTest, TheCustomerIsLookedUpByCodeAndByNameThroughThePickList)
{
    insereFicha(banco, 41, QStringLiteral("ANA LIMA"));
    insereFicha(banco, 43, QStringLiteral("BRUNA ANDRADE"));
    insereFicha(banco, 7, QStringLiteral("CAIO"), true);
    insereConta(banco, Linha{});
    abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    // A code that matches no ficha: the pick list, over a bound statement; cancelled.
    QString sql;
    data::Values valores;
    // Queued before Enter is sent, because the pick list is modal and the key press does not
    // return until it closes. The handler copies the statement out while the list is open.
    script.modal([&](QDialog& d) {
        sql = app::estado().SQLProcura;
        valores = app::estado().SQLProcuraValores;
        d.reject();
    });
    digita(QStringLiteral("42"));
    enter();
    registros_teste::ativa(*janela);   // back from the pick list
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmFP")});
    EXPECT_TRUE(sql.contains(QStringLiteral("?"))) << sql.toStdString();
    // The code typed must travel as a bound value, so its text may not appear in the statement.
    EXPECT_FALSE(sql.contains(QStringLiteral("00042")));
    EXPECT_EQ(texto("CodSac"), QString());
    EXPECT_EQ(foco(), QStringLiteral("NomSac"));
    // Part of a name: the list of unblocked fichas containing it, in name order; the second is picked.
    QStringList nomes;
    script.modal([&](QDialog& d) {
        auto* g = d.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1"));
        for (int r = 0; r < g->recordCount(); ++r)
            nomes << g->cellText(r, 1);
        // The release of the Return that opened the list can arrive once the grid has the focus.
        // It must not pick a row, or ANA LIMA would be taken before Down is pressed.
        QTest::keyRelease(g, Qt::Key_Return);
        QTest::keyClick(g, Qt::Key_Down);
        QTest::keyClick(g, Qt::Key_Return);
    });
    // Lower case finds upper case names, and the match may lie inside the name: "an" is in ANA and
    // also in ANDRADE.
    digita(QStringLiteral("an"));
    enter();
    registros_teste::ativa(*janela);
    EXPECT_EQ(nomes, (QStringList{"ANA LIMA", "BRUNA ANDRADE"}));
    EXPECT_EQ(texto("CodSac"), QStringLiteral("00043"));
    EXPECT_EQ(texto("NomSac"), QStringLiteral("BRUNA ANDRADE"));
    EXPECT_EQ(foco(), QStringLiteral("Vencimento"));
    // A blocked ficha empties both boxes.
    tecla(Qt::Key_Up);
    tecla(Qt::Key_Up);
    ASSERT_EQ(foco(), QStringLiteral("CodSac"));
    apaga();
    digita(QStringLiteral("7"));
    enter();
    EXPECT_EQ(texto("CodSac"), QString());
    EXPECT_EQ(texto("NomSac"), QString());
    // A name typed in part and left without Enter empties both.
    digita(QStringLiteral("ANA"));
    // ANA is the start of a name on file, yet Tab makes no choice for the clerk: the part typed is
    // discarded.
    tecla(Qt::Key_Tab);
    EXPECT_EQ(texto("NomSac"), QString());
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

} // namespace
