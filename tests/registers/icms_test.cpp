// The ICMS rates per state, driven by the keyboard.

#include "registers/FrmTabelaICMS.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QComboBox>
#include <QLineEdit>

using namespace registros_teste;
using ui::Answer;
using ui::testing::Script;

namespace {

// Drives the ICMS rate window through its toolbar, state list and rate box, and checks the outcome
// both in the widgets and in the CatICMS table. A test may put rows in the table first, but abre()
// has to run before the toolbar or grid helpers, since it creates the window and fills the widget
// pointers they use. Rates and row counts are read through `banco`, the test's own handle on the
// shop's database, so a wrong display cannot hide a wrong write. `script` keeps the message boxes
// raised on the way, which tells a silent save from a refused one.
class IcmsTest : public LojaComBanco {
protected:
    void abre()
    {
        janela = std::make_unique<registers::FrmTabelaICMS>();
        janela->show();
        ativa(*janela);
        // The three strings must match the object names given by the window. The window owns the
        // widgets, so the pointers hold only as long as `janela` does.
        estado = janela->findChild<QComboBox*>(QStringLiteral("Estado"));
        aliquota = janela->findChild<QLineEdit*>(QStringLiteral("Aliquota"));
        grade = janela->findChild<ui::Grid*>(QStringLiteral("ListaEstado"));
    }
    void toolbar(const char* chave) { janela->Toolbar1()->click(QString::fromLatin1(chave)); }
    // Starts at row 1 because row 0 holds the headings. A state that is not listed gives a null
    // string, which differs from the "000,00" of a state without a rate.
    QString linhaDaGrade(const QString& uf) const
    {
        for (int r = 1; r < grade->rows(); ++r)
            if (grade->textMatrix(r, 0) == uf)
                return grade->textMatrix(r, 1);
        return {};
    }
    int linhasDe(const QString& uf)
    {
        return banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatICMS WHERE Estado = ?"), {uf}).toInt();
    }
    // Has no ORDER BY, so the value is only conclusive when linhasDe() gives 1 for the same state.
    double aliquotaDe(const QString& uf)
    {
        return banco.scalar(QStringLiteral("SELECT Aliquota FROM CatICMS WHERE Estado = ?"), {uf}).toDouble();
    }

    // Declared before `janela` and so destroyed after it: the script outlives the window.
    Script script;
    std::unique_ptr<registers::FrmTabelaICMS> janela;
    QComboBox* estado = nullptr;
    QLineEdit* aliquota = nullptr;
    ui::Grid* grade = nullptr;
};

TEST_F(IcmsTest, OpensOnSaoPauloWithTheTwentySevenStatesInTheGrid)
{
    // RJ is stored twice, 19 before 20, to show which of the two rows the grid takes.
    banco.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('RJ', 19), ('SP', 18), ('RJ', 20)"));
    abre();
    EXPECT_EQ(estado->currentText(), QStringLiteral("SP"));
    EXPECT_EQ(aliquota->text(), QStringLiteral("018,00"));
    EXPECT_FALSE(aliquota->isEnabled());
    // One heading row plus 27 states, although only two states have a stored rate.
    ASSERT_EQ(grade->rows(), 28);
    EXPECT_EQ(grade->textMatrix(0, 1), QStringLiteral("Alíquota %"));
    EXPECT_EQ(grade->textMatrix(1, 0), QStringLiteral("AC"));
    EXPECT_EQ(grade->textMatrix(1, 1), QStringLiteral("000,00"));
    EXPECT_EQ(grade->textMatrix(27, 0), QStringLiteral("TO"));
    EXPECT_EQ(linhaDaGrade(QStringLiteral("RJ")), QStringLiteral("019,00"));   // the first row in stored order
    estado->setCurrentIndex(estado->findText(QStringLiteral("AC")));
    EXPECT_EQ(aliquota->text(), QStringLiteral("000,00"));
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
}

TEST_F(IcmsTest, ARateTypedWithAPointIsStoredRoundedAndShownInTheGrid)
{
    abre();
    toolbar("KeyAlterar");
    ASSERT_EQ(QApplication::focusWidget(), aliquota);
    EXPECT_FALSE(estado->isEnabled());
    // Nothing of the earlier rate is left in the expected text: typing replaces it, and the point
    // becomes a comma.
    digita(QStringLiteral("17.5"));
    EXPECT_EQ(aliquota->text(), QStringLiteral("17,5"));
    digita(QStringLiteral("x-"));   // dropped
    EXPECT_EQ(aliquota->text(), QStringLiteral("17,5"));
    aperta();
    EXPECT_EQ(aliquota->text(), QStringLiteral("17,50"));
    EXPECT_EQ(QApplication::focusWidget(), aliquota);
    toolbar("KeySalvar");
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(linhasDe(QStringLiteral("SP")), 1);
    EXPECT_DOUBLE_EQ(aliquotaDe(QStringLiteral("SP")), 17.5);
    EXPECT_EQ(aliquota->text(), QStringLiteral("017,50"));
    EXPECT_EQ(linhaDaGrade(QStringLiteral("SP")), QStringLiteral("017,50"));
    EXPECT_TRUE(estado->isEnabled());
    EXPECT_FALSE(aliquota->isEnabled());

    // Saving a state that has a row changes it and adds none.
    toolbar("KeyAlterar");
    // Saved without Enter, so the save itself must round to two decimals: 12,345 becomes 12.35.
    digita(QStringLiteral("12,345"));
    toolbar("KeySalvar");
    EXPECT_EQ(linhasDe(QStringLiteral("SP")), 1);
    EXPECT_DOUBLE_EQ(aliquotaDe(QStringLiteral("SP")), 12.35);
}

TEST_F(IcmsTest, ZeroAndTextThatIsNoNumberAreRefusedAndNothingIsWritten)
{
    abre();
    script.acknowledgeOkBoxes();
    toolbar("KeyAlterar");
    for (const char* texto : {"0", "0,00", "000,00"}) {
        SCOPED_TRACE(texto);
        aliquota->setText(QString::fromLatin1(texto));
        toolbar("KeySalvar");
        ASSERT_FALSE(script.messages().empty());
        EXPECT_EQ(script.messages().back().text,
                  QStringLiteral("Você deve especificar uma alíquota de ICMS diferente de 0% (zero porcento) !"));
        EXPECT_EQ(script.messages().back().caption, QStringLiteral("Quelvo & Riradirozod"));
        // The edit stays open after a refusal, which lets the next turn save again without
        // KeyAlterar.
        EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeySalvar")));
    }
    for (const char* texto : {"", ",", "1,2,3"}) {
        SCOPED_TRACE(texto);
        aliquota->setText(QString::fromLatin1(texto));
        aperta();
        EXPECT_EQ(script.messages().back().text, QStringLiteral("Valor incorreto !"));
        EXPECT_EQ(aliquota->text(), QStringLiteral("0"));
        EXPECT_EQ(aliquota->selectedText(), QStringLiteral("0"));
        // Enter has just replaced the text by "0", so it is set again; otherwise the save would
        // meet the zero check instead of this one.
        aliquota->setText(QString::fromLatin1(texto));
        const auto antes = script.messages().size();
        toolbar("KeySalvar");   // the save applies the same check
        EXPECT_EQ(script.messages().size(), antes + 1);
        EXPECT_EQ(script.messages().back().text, QStringLiteral("Valor incorreto !"));
    }
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatICMS")).toInt(), 0);
    toolbar("KeyLimpar");
    EXPECT_EQ(aliquota->text(), QStringLiteral("000,00"));
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(QStringLiteral("KeyAlterar")));
}

TEST_F(IcmsTest, TwoWorkstationsSavingTheSameNewStateAtOnceLeaveOneRow)
{
    abre();
    toolbar("KeyAlterar");
    digita(QStringLiteral("17"));
    // The other workstation is adding SP's row when this one saves; its
    // write ends while this one waits.
    EscritaDeOutraEstacao outra(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 12)"));
    // SP had no row when the window opened. The save must find the one committed during its wait
    // and change 12 to 17, not add a second.
    toolbar("KeySalvar");
    EXPECT_TRUE(outra.esperou());
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(linhasDe(QStringLiteral("SP")), 1);
    EXPECT_DOUBLE_EQ(aliquotaDe(QStringLiteral("SP")), 17);
}

} // namespace
