// The natures of operation, driven by the keyboard.

#include "registers/FrmOpera.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>

using namespace registros_teste;
using data::Value;
using ui::Answer;
using ui::testing::Script;

namespace {

// Runs the natures-of-operation window against a test database and checks three things together:
// the boxes shown, the controls' state and the rows left in CatOpera. A test seeds rows with
// insere, queues in script the answers to coming message boxes, opens the window with abre, then
// acts through keys, toolbar clicks or direct calls. The order matters, because a box can appear
// as early as the opening, when the table is empty. The tests share the script and janela members,
// and cover entry, browsing, duplicate codes, alteration, deletion and blank fields.
class OperaTest : public LojaComBanco {
protected:
    void insere(const char* codigo, const char* natureza, const char* cfop)
    {
        // -1 is the stored form of true, so a seeded nature shows "Sim" for ICMS and "Não" for
        // ISS, which the browsing test relies on.
        banco.execute(QStringLiteral("INSERT INTO CatOpera (Código, Natureza, CFOP, CalculaISS, CalculaICMS, CalculaIPI) "
                                     "VALUES (?, ?, ?, 0, -1, 0)"),
                      {QString::fromUtf8(codigo), QString::fromUtf8(natureza), QString::fromUtf8(cfop)});
    }
    void abre()
    {
        // Seed rows and queue the answer to an opening message before this point; with CatOpera
        // empty the window reports it while opening.
        janela = std::make_unique<registers::FrmOpera>();
        janela->show();
        ativa(*janela);
    }
    // The lookup goes by object name and gives null when no control of that type has it, so
    // renaming a control in the form breaks the callers, which dereference the result at once.
    QLineEdit* caixa(const char* nome) const { return janela->findChild<QLineEdit*>(QString::fromUtf8(nome)); }
    QComboBox* lista(const char* nome) const { return janela->findChild<QComboBox*>(QString::fromUtf8(nome)); }
    // Without a focused widget this gives an empty string, so a lost focus fails the comparison
    // instead of dereferencing null.
    QString foco() const { return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(); }
    void toolbar(const char* chave) { janela->Toolbar1()->click(QString::fromLatin1(chave)); }
    int naturezas(const char* codigo)
    {
        return banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatOpera WHERE Código = ?"), {QString::fromUtf8(codigo)}).toInt();
    }

    Script script;
    // Declared after script so that it is destroyed first: members go in reverse order, and the
    // window never outlives the script that answers its boxes.
    std::unique_ptr<registers::FrmOpera> janela;
};

TEST_F(OperaTest, ANewNatureTypedByKeyboardIsStoredAsTypedAndShown)
{
    // Queued before abre because the empty table raises its message during the opening.
    script.answer(Answer::Ok);
    abre();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cadastro de Natureza da Operação está Vazio")});
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Quelvo & Riradirozod -  Natureza da Operação"));
    toolbar("KeyCadastrar");
    ASSERT_EQ(foco(), QStringLiteral("Código"));
    digita(QStringLiteral("5"));
    aperta();
    ASSERT_EQ(foco(), QStringLiteral("CFOP"));
    digita(QStringLiteral("6102/6404"));
    aperta();
    digita(QStringLiteral("Venda"));
    aperta();
    ASSERT_EQ(foco(), QStringLiteral("ISS"));
    aperta(Qt::Key_Down);   // "Não"
    aperta();
    // The Enter before this one left ISS; this one leaves ICMS with its initial choice untouched,
    // which is why CalculaICMS is expected to be true below.
    aperta();
    ASSERT_EQ(foco(), QStringLiteral("IPI"));
    aperta();   // Enter in the last list stays
    EXPECT_EQ(foco(), QStringLiteral("IPI"));
    aperta(Qt::Key_Left);
    EXPECT_EQ(foco(), QStringLiteral("ICMS"));
    toolbar("KeySalvar");
    // The one message is the empty-table notice from the opening.
    EXPECT_EQ(script.messages().size(), 1u);   // no question for a new nature
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT CFOP FROM CatOpera WHERE Código = '5'")), Value("6102/6404"));
    // No WHERE is needed here or in the next query, since the table was empty and holds just the
    // new row.
    EXPECT_FALSE(banco.scalar(QStringLiteral("SELECT CalculaISS FROM CatOpera")).toBool());
    EXPECT_TRUE(banco.scalar(QStringLiteral("SELECT CalculaICMS FROM CatOpera")).toBool());
    EXPECT_EQ(caixa("Natureza")->text(), QStringLiteral("Venda"));
    // A disabled box together with an enabled KeyCadastrar shows that the save ended the editing.
    EXPECT_FALSE(caixa("CFOP")->isEnabled());
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyCadastrar")));
}

TEST_F(OperaTest, CodesBrowseInTextOrderAndTheEndsSaySo)
{
    // Inserted out of order on purpose. The code is text, so "10" sorts between "1" and "9", where
    // a numeric order would give 1, 9, 10.
    insere("9", "Nove", "5102");
    insere("1", "Um", "5101");
    insere("10", "Dez", "5949");
    abre();
    QStringList vistos{caixa("Código")->text()};
    // One answer for each end of the list: the third Proximo uses the first, the third KeyAnterior
    // the second.
    script.answer({Answer::Ok, Answer::Ok});
    janela->Proximo();
    vistos << caixa("Código")->text();
    janela->Proximo();
    vistos << caixa("Código")->text();
    // Already on the last record, so this step raises "Fim de Arquivo" and the window stays on 9.
    janela->Proximo();
    EXPECT_EQ(vistos, (QStringList{"1", "10", "9"}));
    EXPECT_EQ(caixa("Código")->text(), QStringLiteral("9"));
    // From 9 the first two clicks reach 10 and 1; the third finds nothing before 1 and raises the
    // notice.
    toolbar("KeyAnterior");
    toolbar("KeyAnterior");
    toolbar("KeyAnterior");
    EXPECT_EQ(script.messageTexts(), (QStringList{"Fim de Arquivo", "Início do Arquivo"}));
    EXPECT_EQ(caixa("Código")->text(), QStringLiteral("1"));
    EXPECT_EQ(lista("ICMS")->currentText(), QStringLiteral("Sim"));
    EXPECT_EQ(lista("ISS")->currentText(), QStringLiteral("Não"));
}

TEST_F(OperaTest, AnExistingCodeIsRefusedOnLeavingItsBoxAndAgainAtTheSave)
{
    insere("1", "Um", "5101");
    abre();
    script.acknowledgeOkBoxes();
    toolbar("KeyCadastrar");
    digita(QStringLiteral("1"));
    // Enter tries to leave the code box, which triggers the duplicate check; the focus stays so
    // that the clerk can type another code.
    aperta();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código já existente ! Você deverá digitar outro código."));
    EXPECT_EQ(foco(), QStringLiteral("Código"));
    // Saved without leaving the box: the save checks it again.
    caixa("CFOP")->setText(QStringLiteral("5102"));
    caixa("Natureza")->setText(QStringLiteral("Outra"));
    toolbar("KeySalvar");
    // One refusal came from Enter and one from the save. A count of 1 would mean that the save had
    // skipped its own check.
    EXPECT_EQ(script.messages().size(), 2u) << script.messageTexts().join(u'|').toStdString();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código já existente ! Você deverá digitar outro código."));
    EXPECT_EQ(naturezas("1"), 1);
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));   // still editing
    toolbar("KeyLimpar");
    // KeyLimpar drops the typed "Outra" and brings back the stored record.
    EXPECT_EQ(caixa("Natureza")->text(), QStringLiteral("Um"));
}

TEST_F(OperaTest, TwoWorkstationsSavingTheSameCodeAtOnceStoreItOnce)
{
    script.answer(Answer::Ok);
    abre();
    toolbar("KeyCadastrar");
    caixa("Código")->setText(QStringLiteral("7"));
    caixa("CFOP")->setText(QStringLiteral("5102"));
    caixa("Natureza")->setText(QStringLiteral("Venda"));
    // The rival row has the same code but another Natureza and CFOP, so the last query can tell
    // which of the two writes was kept.
    EscritaDeOutraEstacao outra(QStringLiteral("INSERT INTO CatOpera (Código, Natureza, CFOP) VALUES ('7', 'Outra', '6102')"));
    // Answers the refusal expected from the save; the Ok queued at the top was used by the
    // empty-table notice.
    script.answer(Answer::Ok);
    toolbar("KeySalvar");
    EXPECT_TRUE(outra.esperou());
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Código já existente ! Você deverá digitar outro código."));
    EXPECT_EQ(naturezas("7"), 1);
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT Natureza FROM CatOpera WHERE Código = '7'")), Value("Outra"));
}

TEST_F(OperaTest, AlterationAsksAndDeletionOfTheOnlyNatureLeavesEmptyFields)
{
    insere("1", "Um", "5101");
    abre();
    toolbar("KeyAlterar");
    EXPECT_EQ(foco(), QStringLiteral("CFOP"));
    // The code identifies the row, so an alteration keeps it locked and starts at CFOP.
    EXPECT_FALSE(caixa("Código")->isEnabled());
    caixa("Natureza")->setText(QStringLiteral("Mudado"));
    // Answering No discards the edit: the box returns to the stored "Um", and KeyAlterar has to be
    // pressed again before the next attempt.
    script.answer(Answer::No);
    toolbar("KeySalvar");
    EXPECT_EQ(caixa("Natureza")->text(), QStringLiteral("Um"));
    toolbar("KeyAlterar");
    caixa("Natureza")->setText(QStringLiteral("Mudado"));
    script.answer(Answer::Yes);
    toolbar("KeySalvar");
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT Natureza FROM CatOpera")), Value("Mudado"));
    script.answer(Answer::Yes);
    janela->menExclui()->trigger();
    // Two alteration questions, one for the No and one for the Yes, then the deletion's.
    EXPECT_EQ(script.messageTexts(), (QStringList{"Confirma a Alteração ?", "Confirma a Alteração ?", "Confirma a Exclusão ?"}));
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatOpera")).toInt(), 0);
    EXPECT_EQ(caixa("Código")->text(), QString());
    // With no nature left, the deletion gives a warning box to acknowledge in place of a Yes/No
    // question.
    script.answer(Answer::Ok);
    janela->menExclui()->trigger();
    EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

TEST_F(OperaTest, ABlankFieldGetsItsOwnMessageAndTheFocus)
{
    struct Caso {
        const char* codigo;
        const char* natureza;
        const char* cfop;
        const char* mensagem;
        const char* foco;
    };
    // The second case holds two spaces, so a field with nothing but blanks must count as empty
    // too.
    const Caso casos[] = {
        {"", "Venda", "5102", "Código não pode estar em Branco !", "Código"},
        {"8", "  ", "5102", "Natureza da Operação não pode estar em Branco !", "Natureza"},
        {"8", "Venda", "", "CFOP não pode estar em Branco !", "CFOP"},
    };
    // This row keeps the empty-table notice from appearing in abre, which runs before the script
    // starts acknowledging boxes. Its code differs from the 8 used in the cases, so no duplicate
    // refusal gets in the way.
    insere("1", "Um", "5101");
    abre();
    script.acknowledgeOkBoxes();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        toolbar("KeyCadastrar");
        caixa("Código")->setText(QString::fromUtf8(c.codigo));
        caixa("Natureza")->setText(QString::fromUtf8(c.natureza));
        caixa("CFOP")->setText(QString::fromUtf8(c.cfop));
        toolbar("KeySalvar");
        EXPECT_EQ(script.messageTexts().last(), QString::fromUtf8(c.mensagem));
        EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(foco(), QString::fromUtf8(c.foco));
        EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));   // still editing
        EXPECT_EQ(caixa("Natureza")->text(), QString::fromUtf8(c.natureza));             // what was typed stays
        // Ends the refused entry, so the next case can start again from KeyCadastrar.
        toolbar("KeyLimpar");
    }
    // Still the seeded row alone: no refused case stored anything.
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatOpera")).toInt(), 1);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'|').toStdString();
}

} // namespace
