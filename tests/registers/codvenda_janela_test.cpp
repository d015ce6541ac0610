// The sale-code window driven by the keyboard: display, commands, the
// instalment plan entry and the save.

#include "registers/FrmCodVenda.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

using namespace registros_teste;
using data::Value;
using ui::Answer;
using ui::testing::Script;

namespace {

// Drives the real window over the fixture's database. A test stores codes with insere, opens the
// window with abre, and types with digita and aperta or clicks the toolbar. Answers to message
// boxes are queued in script before the step that raises them. Results are read from the screen
// with linhas and from the table with campo and parcelas.
class CodVendaTest : public LojaComBanco {
protected:
    // A stored code: kind, settings, count and the twelve instalments.
    void insere(const QString& codigo, const QString& descricao, const QString& tipo = QStringLiteral("V"),
                int quantidade = 1, QStringList parcelas = {}, const QString& caixa = QStringLiteral("V"))
    {
        // Missing instalments are filled with a single blank, the form in which the window itself
        // stores an unused one.
        while (parcelas.size() < 12)
            parcelas << QStringLiteral(" ");
        QString colunas, marcas;
        data::Values valores{codigo, descricao, tipo, QStringLiteral("S"), QStringLiteral("S"), quantidade,
                             QStringLiteral("S"), caixa, true};
        // Column names, marks and values grow together, so each instalment is bound to its own
        // column after the nine fixed ones. The names go into the text because SQL can bind values
        // only.
        for (int i = 0; i < 12; ++i) {
            colunas += QStringLiteral(", CVParcela%1").arg(i + 1);
            marcas += QStringLiteral(", ?");
            valores.push_back(parcelas[i]);
        }
        banco.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraCR, CVGeraComissao, "
                                     "CVQtdeParcelas, CVConfirma, CVCaixa, CVTroco%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?%2)")
                          .arg(colunas, marcas),
                      valores);
    }

    // Opens the window (the first showing shows the first code).
    void abre()
    {
        // The window is created here and not with the fixture, so that the rows a test inserts
        // first are there when it opens.
        janela = std::make_unique<registers::FrmCodVenda>();
        janela->show();
        ativa(*janela);
    }

    template <class T = QLineEdit>
    T* w(const QString& nome) const
    {
        T* achado = janela->findChild<T*>(nome);
        // Reports a misspelt or missing control by its name, which the null pointer returned
        // afterwards would not tell.
        EXPECT_TRUE(achado) << nome.toStdString();
        return achado;
    }
    QLineEdit* linha(const char* grupo, int i) const { return w(QString::fromLatin1(grupo) + u'_' + QString::number(i)); }
    QCheckBox* quitada(int i) const { return w<QCheckBox>(QStringLiteral("Check1_%1").arg(i)); }
    // Gives an empty name when nothing has the focus, so a comparison fails with readable text and
    // no null pointer is followed.
    static QString foco() { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    void toolbar(const char* chave) { janela->Toolbar1()->click(QString::fromLatin1(chave)); }

    Value campo(const QString& codigo, const QString& nome)
    {
        // The column name is placed in the text, in double quotes, because an identifier cannot be
        // bound; the code is bound as a value.
        return banco.scalar(QStringLiteral("SELECT \"%1\" FROM CatCodVenda WHERE CodVenda = ?").arg(nome), {codigo});
    }
    QStringList parcelas(const QString& codigo)
    {
        QStringList l;
        // The columns count from 1 to 12, while the boxes on the screen count from 0, so
        // CVParcela1 belongs to Text4_0.
        for (int i = 1; i <= 12; ++i)
            l << campo(codigo, QStringLiteral("CVParcela%1").arg(i)).toString();
        return l;
    }
    // The rows as shown: days|share|surcharge|paid|enabled.
    QStringList linhas(int n) const
    {
        QStringList l;
        // The last part, on or off, is read from the days box alone and stands for the whole row.
        for (int i = 0; i < n; ++i)
            l << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(linha("Text4", i)->text(), linha("Text2", i)->text(), linha("Text3", i)->text())
                     .arg(quitada(i)->isChecked() ? 'S' : 'N')
                     .arg(linha("Text4", i)->isEnabled() ? "on" : "off");
        return l;
    }
    // Starts a new code and types it and its description.
    void novoCodigo(const QString& codigo, const QString& descricao)
    {
        // Leaves the focus in the commission list, with code and description entered. A failed
        // ASSERT in here ends this method, not the test that called it.
        toolbar("KeyNovo");
        ASSERT_EQ(foco(), QStringLiteral("Código"));
        digita(codigo);
        aperta();
        ASSERT_EQ(foco(), QStringLiteral("Nome"));
        digita(descricao);
        aperta();
        ASSERT_EQ(foco(), QStringLiteral("Combo3"));
    }

    Script script;
    // Declared after script and therefore destroyed before it, so the answers are still in place
    // while the window goes away.
    std::unique_ptr<registers::FrmCodVenda> janela;
};

const QString kVazia = QStringLiteral(" ");

TEST_F(CodVendaTest, OpensOnAnEmptyRegisterWithEverythingClearedAndLocked)
{
    // Queued before abre, because the first showing already raises the message.
    script.answer(Answer::Ok);
    abre();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cadastro de Códigos de Venda está Vazio !")});
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Information);
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QString());
    EXPECT_EQ(w(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("Vincular ao Caixa"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Combo5"))->currentText(), QStringLiteral("Mostrar Tela de Troco"));
    // An empty row shows no days and the bare masks for share and surcharge, and it is locked.
    EXPECT_EQ(linhas(2), (QStringList{"|___,__|___,__|N|off", "|___,__|___,__|N|off"}));
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyNovo")));
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    EXPECT_FALSE(janela->MenSalvar()->isEnabled());
    script.answer({Answer::Ok, Answer::Ok});
    janela->Proximo();
    janela->Alterar();
    // The message at opening plus one for each of the two commands: neither can act without a code
    // to show.
    EXPECT_EQ(script.messages().size(), 3u);
}

TEST_F(CodVendaTest, ShowsTheCodesInCodeOrderWithTheirPlansUnpacked)
{
    // Stored out of order on purpose: the window has to show 01, 02 and A1 whatever the order of
    // insertion.
    insere(QStringLiteral("02"), QStringLiteral("Devolução"), QStringLiteral("D"), 0);
    // An instalment is packed into 16 characters: three for the days, six for the share, six for
    // the surcharge and one for paid. "030050,00000,00S" is 030, 050,00, 000,00 and S. The third
    // one is filled although the count says two.
    insere(QStringLiteral("01"), QStringLiteral("30/60"), QStringLiteral("V"), 2,
           {QStringLiteral("030050,00000,00S"), QStringLiteral("007050,00002,50N"), QStringLiteral("090001,00000,00N")},
           QStringLiteral("O"));
    insere(QStringLiteral("A1"), QStringLiteral("À vista"));
    abre();
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("01"));
    EXPECT_TRUE(w<QRadioButton>(QStringLiteral("Option1"))->isChecked());
    EXPECT_EQ(w(QStringLiteral("Text1"))->text(), QStringLiteral("2"));
    EXPECT_EQ(w<QComboBox>(QStringLiteral("Combo1"))->currentText(), QStringLiteral("Perguntar"));
    // Every row is shown from its field, whatever the count.
    EXPECT_EQ(linhas(4), (QStringList{"030|050,00|000,00|S|off", "007|050,00|002,50|N|off", "090|001,00|000,00|N|off",
                                      "|___,__|___,__|N|off"}));
    janela->Proximo();
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("02"));
    EXPECT_TRUE(w<QRadioButton>(QStringLiteral("Option2"))->isChecked());
    // A return has no instalment plan, so the count and the receivables list disappear.
    EXPECT_TRUE(w(QStringLiteral("Text1"))->isHidden());
    EXPECT_TRUE(w<QComboBox>(QStringLiteral("Combo2"))->isHidden());
    EXPECT_EQ(linhas(1), QStringList{"|___,__|___,__|N|off"});
    janela->Proximo();
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("A1"));
    script.answer(Answer::Ok);
    janela->Proximo();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Fim de Arquivo !")});
    // Moving past the last code gives the message and leaves that code on the screen.
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("A1"));
}

TEST_F(CodVendaTest, ANewSaleCodeSavedUntouchedStoresOneInstalmentOfOneHundredPercent)
{
    script.answer(Answer::Ok);   // the empty register
    abre();
    novoCodigo(QStringLiteral("a1"), QStringLiteral("A vista"));
    // The code was typed in small letters and is turned into capitals.
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("A1"));
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma Inclusão ?"));
    // No queued answer is left over, so the boxes raised were the ones expected.
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    QStringList esperadas(12, kVazia);
    // Zero days, 100,00 per cent, no surcharge, not paid. The eleven instalments beyond the count
    // stay a single blank.
    esperadas[0] = QStringLiteral("000100,00000,00N");
    EXPECT_EQ(parcelas(QStringLiteral("A1")), esperadas);
    EXPECT_EQ(campo(QStringLiteral("A1"), QStringLiteral("CVQtdeParcelas")).toInt(), 1);
    for (const char* f : {"CVV_D", "CVGeraCR", "CVGeraComissao", "CVConfirma", "CVCaixa"})
        EXPECT_EQ(campo(QStringLiteral("A1"), QString::fromLatin1(f)).toString(),
                  QString::fromLatin1(f) == QLatin1String("CVV_D") ? QStringLiteral("V")
                  : QString::fromLatin1(f) == QLatin1String("CVCaixa") ? QStringLiteral("V")
                                                                       : QStringLiteral("S"))
            << f;
    EXPECT_TRUE(campo(QStringLiteral("A1"), QStringLiteral("CVTroco")).toBool());
    // Back in browse mode, showing the saved code.
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("A1"));
    EXPECT_FALSE(w(QStringLiteral("Nome"))->isEnabled());
}

TEST_F(CodVendaTest, ThePlanTypedByKeyboardIsPackedRowByRowWithSharesProposedToAddUpToOneHundred)
{
    script.answer(Answer::Ok);
    abre();
    novoCodigo(QStringLiteral("30"), QStringLiteral("30/60/90"));
    // Enter leads through commission, receivables, Combo4, the count and the change-screen list
    // before it reaches the first instalment row.
    aperta();   // commission
    aperta();   // receivables "Sim"
    ASSERT_EQ(foco(), QStringLiteral("Combo4"));
    aperta();
    ASSERT_EQ(foco(), QStringLiteral("Text1"));
    digita(QStringLiteral("3"));
    aperta();
    ASSERT_EQ(foco(), QStringLiteral("Combo5"));
    // 100 / 3 is proposed as 33,33, and the last row takes what is missing: 100 − 2 × 33,33 =
    // 33,34. The fourth row lies beyond the count and stays locked.
    EXPECT_EQ(linhas(4), (QStringList{"|33,33|___,__|N|on", "|33,33|___,__|N|on", "|33,34|___,__|N|on",
                                      "|___,__|___,__|N|off"}));
    aperta();
    // Days, share and surcharge in typing order. A surcharge left empty becomes 000,00, and "2.5"
    // with a point becomes 002,50.
    const char* digitado[3][3] = {{"30", "50", ""}, {"60", "25", ""}, {"90", "25", "2.5"}};
    for (int i = 0; i < 3; ++i) {
        for (int c = 0; c < 3; ++c) {
            digita(QString::fromLatin1(digitado[i][c]));
            aperta();
        }
        ASSERT_EQ(foco(), QStringLiteral("Check1_%1").arg(i));
        // The space bar ticks the first instalment as paid, which turns its last packed character
        // into S.
        if (i == 0)
            tecla(QApplication::focusWidget(), Qt::Key_Space, QStringLiteral(" "));
        aperta();
    }
    EXPECT_EQ(foco(), QStringLiteral("Check1_2"));   // the last open row keeps the focus
    EXPECT_EQ(linhas(3), (QStringList{"030|050,00|000,00|S|on", "060|025,00|000,00|N|on", "090|025,00|002,50|N|on"}));
    script.answer(Answer::Yes);
    janela->MenSalvar()->trigger();
    QStringList esperadas(12, kVazia);
    esperadas[0] = QStringLiteral("030050,00000,00S");
    esperadas[1] = QStringLiteral("060025,00000,00N");
    esperadas[2] = QStringLiteral("090025,00002,50N");
    EXPECT_EQ(parcelas(QStringLiteral("30")), esperadas);
    EXPECT_EQ(campo(QStringLiteral("30"), QStringLiteral("CVQtdeParcelas")).toInt(), 3);

    // A count confirmed untouched on a new code saves the proposed shares.
    novoCodigo(QStringLiteral("12"), QStringLiteral("Doze vezes"));
    // Sets the count without an Enter in its box, so the save has to find twelve complete rows
    // although no key confirmed them.
    janela->findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(QStringLiteral("12"));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    const QStringList doze = parcelas(QStringLiteral("12"));
    // 100 / 12 is cut to 8,33. Eleven of those make 91,63, so the twelfth instalment takes the
    // remaining 8,37.
    EXPECT_EQ(doze.first(), QStringLiteral("000008,33000,00N"));
    EXPECT_EQ(doze.last(), QStringLiteral("000008,37000,00N"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

TEST_F(CodVendaTest, AnUnchangedCountKeepsTheRowsTypedAndAChangedCountRestartsThePlan)
{
    insere(QStringLiteral("01"), QStringLiteral("30/60"), QStringLiteral("V"), 2,
           {QStringLiteral("030050,00000,00S"), QStringLiteral("060050,00000,00N")});
    abre();
    toolbar("KeyAlterar");
    // An alteration starts in the days of the first instalment, not in the code; the Up key leads
    // from there back to the count.
    ASSERT_EQ(foco(), QStringLiteral("Text4_0"));
    aperta(Qt::Key_Up);
    ASSERT_EQ(foco(), QStringLiteral("Text1"));
    aperta();   // the same count: the plan stays
    EXPECT_EQ(linhas(2), (QStringList{"030|050,00|000,00|S|on", "060|050,00|000,00|N|on"}));
    aperta(Qt::Key_Left);   // from the change-screen list back to the count
    ASSERT_EQ(foco(), QStringLiteral("Text1"));
    digita(QStringLiteral("3"));
    aperta();   // a new count: all rows cleared, no shares proposed on an alteration
    EXPECT_EQ(linhas(4), (QStringList{"|___,__|___,__|N|on", "|___,__|___,__|N|on", "|___,__|___,__|N|on",
                                      "|___,__|___,__|N|off"}));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma a Alteração ?")});
    // Cleared rows within the count are stored as zeros, not as the blank of an unused instalment.
    // The fourth one, beyond the count of three, is blank.
    EXPECT_EQ(parcelas(QStringLiteral("01")).mid(0, 4),
              (QStringList{"000000,00000,00N", "000000,00000,00N", "000000,00000,00N", " "}));
}

TEST_F(CodVendaTest, ARowOrCountThatFailsItsCheckStopsTheSaveBeforeItsQuestion)
{
    insere(QStringLiteral("01"), QStringLiteral("30/60"), QStringLiteral("V"), 2,
           {QStringLiteral("030050,00000,00S"), QStringLiteral("060050,00000,00N")});
    abre();
    // Each case gives the box, the text put into it, the message expected and what the box shows
    // afterwards: the empty mask for a share or surcharge, nothing for days, and 1 for the count.
    const struct {
        const char* caixa;
        const char* texto;
        const char* mensagem;
        const char* depois;
    } casos[] = {
        {"Text2_1", "1000", "Valor inválido !", "___,__"},
        {"Text3_0", "1,2,3", "Valor inválido !", "___,__"},
        {"Text4_1", ",1,", "Número de dias inválido !", ""},
        {"Text1", "13", "Quantidade de parcelas inválida !", "1"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caixa);
        toolbar("KeyAlterar");
        // Setting the text passes by the check that Enter would have run, so the save has to check
        // the boxes again itself.
        w(QString::fromLatin1(c.caixa))->setText(QString::fromUtf8(c.texto));   // left with the mouse
        // A single Ok is queued: the save has to end at the refusal and never reach its own
        // question.
        script.answer(Answer::Ok);
        toolbar("KeySalvar");
        EXPECT_EQ(script.messageTexts().last(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(w(QString::fromLatin1(c.caixa))->text(), QString::fromUtf8(c.depois));
        EXPECT_EQ(foco(), QString::fromLatin1(c.caixa));
        EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyLimpar")));   // still editing
        // Drops the change, so the next case starts from the stored plan again.
        toolbar("KeyLimpar");
    }
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    EXPECT_EQ(parcelas(QStringLiteral("01")).mid(0, 2), (QStringList{"030050,00000,00S", "060050,00000,00N"}));
    EXPECT_EQ(linhas(2), (QStringList{"030|050,00|000,00|S|off", "060|050,00|000,00|N|off"}));
}

TEST_F(CodVendaTest, AStoredCodeIsRefusedAtTheCheckAndACodeStoredMeanwhileAtTheSave)
{
    insere(QStringLiteral("A1"), QStringLiteral("À vista"));
    abre();
    toolbar("KeyNovo");
    digita(QStringLiteral("a1"));
    script.answer(Answer::Ok);
    aperta();
    // "a1" meets the stored A1, so the code is compared after it has been turned into capitals.
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código Cadastrado !"));
    EXPECT_EQ(foco(), QStringLiteral("Código"));
    EXPECT_FALSE(w(QStringLiteral("Nome"))->isEnabled());

    // B2 is not stored yet and passes the check at Enter. The duplicate can therefore show up no
    // earlier than the write.
    w(QStringLiteral("Código"))->setText(QStringLiteral("B2"));
    aperta();
    digita(QStringLiteral("Boleto"));
    aperta();
    // Another workstation is storing B2 as this one saves.
    EscritaDeOutraEstacao outra(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D) VALUES ('B2', 'Outra', 'V')"));
    script.answer({Answer::Yes, Answer::Ok});
    toolbar("KeySalvar");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código repetido. Troque o código e refaça a operação !"));
    EXPECT_EQ(foco(), QStringLiteral("Código"));
    // The window is still editing, so what was typed is kept and another code can be given.
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCodVenda WHERE CodVenda = 'B2'")).toInt(), 1);
    // The row stored by the other workstation is left as it was; the failed save did not overwrite
    // it.
    EXPECT_EQ(campo(QStringLiteral("B2"), QStringLiteral("CVDescrição")), Value("Outra"));
    EXPECT_TRUE(outra.esperou());
}

TEST_F(CodVendaTest, TheKindSwitchRestartsANewCodeAndAReturnStoresOnlyItsOwnFields)
{
    script.answer(Answer::Ok);
    abre();
    novoCodigo(QStringLiteral("D1"), QStringLiteral("Troca"));
    // Changing the kind throws away what was typed so far: the code box is empty again and has the
    // focus.
    w<QRadioButton>(QStringLiteral("Option2"))->click();
    EXPECT_EQ(foco(), QStringLiteral("Código"));
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QString());
    EXPECT_TRUE(w(QStringLiteral("Text1"))->isHidden());
    EXPECT_TRUE(w<QComboBox>(QStringLiteral("Combo5"))->isHidden());
    digita(QStringLiteral("d1"));
    aperta();
    digita(QStringLiteral("Troca"));
    aperta();
    aperta();   // Enter in the commission list of a return goes nowhere
    EXPECT_EQ(foco(), QStringLiteral("Combo3"));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    EXPECT_EQ(campo(QStringLiteral("D1"), QStringLiteral("CVV_D")), Value("D"));
    // A return leaves the instalment columns null, unlike a sale, which writes a blank into each
    // one it does not use.
    EXPECT_TRUE(campo(QStringLiteral("D1"), QStringLiteral("CVParcela1")).isNull());
    EXPECT_FALSE(campo(QStringLiteral("D1"), QStringLiteral("CVTroco")).toBool());
}

TEST_F(CodVendaTest, DeletingShowsTheCodeBeforeOrTheFirstAndTheEmptyRegisterAtTheEnd)
{
    insere(QStringLiteral("01"), QStringLiteral("Um"));
    insere(QStringLiteral("02"), QStringLiteral("Dois"));
    abre();
    // The No leaves the code in place, so the next click asks about 01 again.
    script.answer(Answer::No);
    toolbar("KeyExcluir");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma Exclusão deste Código de Venda ?"));
    script.answer(Answer::Yes);
    toolbar("KeyExcluir");
    // 01 had no code before it, so the first remaining one is shown.
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("02"));
    // Deleting the last code raises two boxes: the question and then the notice that the register
    // is empty.
    script.answer({Answer::Yes, Answer::Ok});
    toolbar("KeyExcluir");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Cadastro de Códigos de Venda está Vazio !"));
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCodVenda")).toInt(), 0);
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

TEST_F(CodVendaTest, TheCountTakesOneToTwelveAndResetsAnythingElseToOne)
{
    script.answer(Answer::Ok);
    abre();
    novoCodigo(QStringLiteral("C1"), QStringLiteral("Contagem"));
    w(QStringLiteral("Text1"))->setFocus();
    const struct {
        const char* digitado;
        // Whether a message is expected. Numbers outside the range give one, while letters or an
        // empty box go back to 1 in silence.
        bool mensagem;
    } casos[] = {{"0", true}, {"13", true}, {"x", false}, {"", false}};
    script.acknowledgeOkBoxes();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.digitado);
        // The script keeps the messages of the whole test, so each case compares against the count
        // taken just before it.
        const auto antes = script.messages().size();
        w(QStringLiteral("Text1"))->setText(QString::fromLatin1(c.digitado));
        aperta();
        EXPECT_EQ(script.messages().size(), antes + (c.mensagem ? 1 : 0));
        if (c.mensagem) {
            EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Quantidade de parcelas inválida !"));
        }
        EXPECT_EQ(w(QStringLiteral("Text1"))->text(), QStringLiteral("1"));
        EXPECT_EQ(foco(), QStringLiteral("Text1"));
    }
    // Receivables "Não": the count is 1 and locked, the rows cleared and
    // locked, and Enter in the change-screen list goes nowhere.
    w(QStringLiteral("Text1"))->setText(QStringLiteral("2"));
    aperta();
    // With two instalments each is proposed 50, shown without decimals until the row is entered.
    // The third row stays locked.
    EXPECT_EQ(linhas(3), (QStringList{"|50|___,__|N|on", "|50|___,__|N|on", "|___,__|___,__|N|off"}));
    auto* contas = w<QComboBox>(QStringLiteral("Combo2"));
    contas->setFocus();
    aperta(Qt::Key_Down);
    EXPECT_EQ(contas->currentText(), QStringLiteral("Não"));
    aperta();
    EXPECT_EQ(foco(), QStringLiteral("Combo5"));
    EXPECT_FALSE(w(QStringLiteral("Text1"))->isEnabled());
    EXPECT_EQ(linhas(1), QStringList{"|___,__|___,__|N|off"});
    aperta();
    EXPECT_EQ(foco(), QStringLiteral("Combo5"));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    EXPECT_EQ(campo(QStringLiteral("C1"), QStringLiteral("CVGeraCR")), Value("N"));
    EXPECT_EQ(campo(QStringLiteral("C1"), QStringLiteral("CVConfirma")), Value("N"));
    // The box shows 1, but without receivables the stored count is 0 and the twelve instalments
    // are blank.
    EXPECT_EQ(campo(QStringLiteral("C1"), QStringLiteral("CVQtdeParcelas")).toInt(), 0);
    EXPECT_EQ(parcelas(QStringLiteral("C1")), QStringList(12, kVazia));
}

TEST_F(CodVendaTest, ACodeDeletedElsewhereWhileAlteredIsReportedAndItsNeighbourShown)
{
    insere(QStringLiteral("01"), QStringLiteral("Um"));
    insere(QStringLiteral("02"), QStringLiteral("Dois"));
    abre();
    // Moves to 02, so that a code remains before the one about to disappear.
    janela->Proximo();
    toolbar("KeyAlterar");
    w(QStringLiteral("Nome"))->setText(QStringLiteral("Mudado"));
    // Removes the row behind the window's back, after the alteration has begun and before it is
    // saved.
    banco.execute(QStringLiteral("DELETE FROM CatCodVenda WHERE CodVenda = '02'"));
    // Yes to the question of the save, then Ok to the notice: the loss is noticed when the change
    // is written.
    script.answer({Answer::Yes, Answer::Ok});
    toolbar("KeySalvar");
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Este Código foi Apagado por outro Usuário ! "));
    // 02 no longer exists, so the window falls back to the code before it.
    EXPECT_EQ(w(QStringLiteral("Código"))->text(), QStringLiteral("01"));
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyNovo")));   // browse mode
    // The alteration was not turned into a new row: 01 alone is left.
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCodVenda")).toInt(), 1);
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

} // namespace
