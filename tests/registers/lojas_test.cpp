// The store window, driven by the keyboard over a window with the sale
// window's status bar.

#include "registers/FrmLojas.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/ui/status_bar.h"
#include "platform/ui/testing.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>

using namespace registros_teste;
using data::Value;
using ui::testing::Script;

namespace {

// Runs the store window as the modal dialog that AbreLojas opens, and compares what was typed with
// the CatLoja row, the store name in app::estado() and the status bar's panel. The dialog holds up
// the caller, so abre() registers its handler with `script` first; the handler activates the
// dialog and runs the test's lambda while it is open. What was stored is checked after abre() has
// returned. The constructor adds a single store, and campo() relies on that, since its query names
// no row.
class LojasTest : public LojaComBanco {
protected:
    LojasTest()
    {
        // The store as the first login creates it.
        banco.execute(QStringLiteral(
            "INSERT INTO CatLoja (Código, Nome, Cgc, Insc, Endereço, Bairro, Cidade, Ramal1, Ramal2, Contato, Cep, "
            "Estado, Telefone1, Fax, ISS) VALUES (1, 'Loja Central', '__.___.___/____-__', ' ', ' ', ' ', ' ', ' ', "
            "' ', ' ', '_____-___', 'SP', '(______)____-____', '(______)____-____', 0)"));
        barra = new ui::PanelStatusBar(&principal);
        barra->setObjectName(QStringLiteral("StatusBar1"));
        // The main window takes ownership of the bar here, so `barra` is never deleted by the
        // test.
        principal.setStatusBar(barra);
        // Panels count from 0: the store's name is in panel 6, which needs seven of them.
        barra->setPanelCount(7);
        // The panel and NomeLoja start with the name in the row, so a cancelled edit can be shown
        // to leave all three alone.
        barra->setPanelText(6, QStringLiteral("Loja : Loja Central"));
        app::estado().NomeLoja = QStringLiteral("Loja Central");
    }

    // Opens the window and hands it to `conduz`.
    void abre(const std::function<void(QDialog&)>& conduz)
    {
        script.modal([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("FrmLojas"));
            ativa(d);
            conduz(d);
        });
        // Returns once the dialog is closed, which is why the lambdas below end by pressing
        // Command1 or Command2.
        registers::AbreLojas(&principal);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'|').toStdString();
    }

    // A column name cannot be a bound parameter, so it is put into the text in double quotes.
    // fromUtf8 keeps accented names such as "Endereço" intact.
    Value campo(const char* nome) { return banco.scalar(QStringLiteral("SELECT \"%1\" FROM CatLoja").arg(QString::fromUtf8(nome))); }

    static QLineEdit* caixa(QDialog& d, const char* nome) { return d.findChild<QLineEdit*>(QString::fromUtf8(nome)); }
    static QWidget* foco() { return QApplication::focusWidget(); }

    QMainWindow principal;
    ui::PanelStatusBar* barra = nullptr;
    Script script;
};

TEST_F(LojasTest, EnterWalksTheFieldsAndOkStoresTheRecordAndNamesTheStore)
{
    abre([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Cadastro de Lojas"));
        ASSERT_EQ(foco(), caixa(d, "Text1"));
        EXPECT_EQ(caixa(d, "Text1")->text(), QStringLiteral("Loja Central"));
        EXPECT_EQ(caixa(d, "TxtISS")->text(), QStringLiteral("0"));   // stored 0, not formatted yet
        EXPECT_EQ(d.findChild<QComboBox*>(QStringLiteral("Estado"))->currentText(), QStringLiteral("SP"));
        // Replaces the name shown. The blanks around it are there to be dropped by the save, which
        // stores "Loja X".
        digita(QStringLiteral("  Loja X  "));
        aperta();
        digita(QStringLiteral("Rua A, 10"));
        aperta();   // to Bairro
        aperta();   // to Cidade
        aperta();   // to CEP
        aperta();   // to Estado
        ASSERT_EQ(foco()->objectName(), QStringLiteral("Estado"));
        aperta();   // to ISS, which shows the stored rate in its "0#.0" form
        ASSERT_EQ(foco(), caixa(d, "TxtISS"));
        EXPECT_EQ(caixa(d, "TxtISS")->text(), QStringLiteral("00,0"));
        EXPECT_EQ(caixa(d, "TxtISS")->selectedText(), QStringLiteral("00,0"));
        // Followed through: the point is shown as a comma, "7,5"; Enter pads it to "07,5"; the row
        // gets the number 7.5.
        digita(QStringLiteral("7.5"));
        EXPECT_EQ(caixa(d, "TxtISS")->text(), QStringLiteral("7,5"));
        aperta();
        EXPECT_EQ(caixa(d, "TxtISS")->text(), QStringLiteral("07,5"));
        ASSERT_EQ(foco(), caixa(d, "TxtContato"));
        for (int i = 0; i < 4; ++i)
            aperta();   // Contato, Telefone, Fax, CNPJ
        ASSERT_EQ(foco(), caixa(d, "TxtIE"));
        aperta();   // Enter in the IE box goes to "&Ok" without pressing it
        ASSERT_EQ(foco()->objectName(), QStringLiteral("Command1"));
        EXPECT_TRUE(d.isVisible());
        aperta();
        EXPECT_FALSE(d.isVisible());
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(campo("Nome"), Value("Loja X"));
    EXPECT_EQ(campo("Endereço"), Value("Rua A, 10"));
    EXPECT_EQ(campo("ISS").toDouble(), 7.5);
    EXPECT_EQ(campo("Estado"), Value("SP"));
    // Fields passed over with Enter keep their stored form: an empty mask stays a mask, and an
    // empty text stays one blank.
    EXPECT_EQ(campo("Cep"), Value("_____-___"));
    EXPECT_EQ(campo("Cgc"), Value("__.___.___/____-__"));
    EXPECT_EQ(campo("Telefone1"), Value("(______)____-____"));
    EXPECT_EQ(campo("Bairro"), Value(" "));
    // Ok must also refresh the name held in memory and the one in the status bar, not just the
    // row.
    EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("Loja X"));
    EXPECT_EQ(barra->panelText(6), QStringLiteral("Loja : Loja X"));
    EXPECT_TRUE(script.messages().empty());
}

// The store as the first login creates it holds one blank in its empty
// text fields: the boxes show nothing for it, so what the clerk types after
// a click into a box is stored without a blank before it.
TEST_F(LojasTest, TextTypedAfterAClickIntoAnEmptyFieldIsStoredWithoutABlank)
{
    // Pairs each box with its column, as the names do not always agree: TxtIE is stored in Insc.
    const struct {
        const char* caixa;
        const char* campo;
    } casos[] = {{"TxtEndereco", "Endereço"}, {"TxtBairro", "Bairro"}, {"TxtCidade", "Cidade"},
                 {"TxtContato", "Contato"},   {"TxtIE", "Insc"}};
    abre([&](QDialog& d) {
        for (const auto& c : casos) {
            SCOPED_TRACE(c.caixa);
            QLineEdit* e = caixa(d, c.caixa);
            EXPECT_EQ(e->text(), QString());
            QTest::mouseClick(e, Qt::LeftButton, {}, e->rect().center());
            ASSERT_EQ(foco(), e);
            // The blank at the end is dropped by the save and the one inside is kept, giving "X
            // 1".
            QTest::keyClicks(e, QStringLiteral("X 1 "));
        }
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campo(c.campo), Value("X 1"));
    }
    // A blank stored before a text (as an earlier version left it) is not
    // shown, and the next save drops it; an emptied box stores one blank.
    banco.execute(QStringLiteral("UPDATE CatLoja SET Insc = ' 123', Cidade = '  Campinas'"));
    abre([&](QDialog& d) {
        EXPECT_EQ(caixa(d, "TxtIE")->text(), QStringLiteral("123"));
        EXPECT_EQ(caixa(d, "TxtCidade")->text(), QStringLiteral("Campinas"));
        caixa(d, "TxtContato")->clear();
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    });
    EXPECT_EQ(campo("Insc"), Value("123"));
    EXPECT_EQ(campo("Cidade"), Value("Campinas"));
    EXPECT_EQ(campo("Contato"), Value(" "));
}

TEST_F(LojasTest, TheIssBoxTakesRatesFromZeroUpToOneHundred)
{
    // An empty box counts as zero. 99 passes and 100 does not, so the upper limit is excluded; a
    // refused text is cleared from the box.
    const struct {
        const char* digitado;
        const char* depois;
        bool aceito;
    } casos[] = {
        {"", "00,0", true},  {"5", "05,0", true},     {"12,5", "12,5", true}, {"99", "99,0", true},
        {"100", "", false},  {"1,2,3", "", false},
    };
    abre([&](QDialog& d) {
        QLineEdit* iss = caixa(d, "TxtISS");
        script.acknowledgeOkBoxes();
        for (const auto& c : casos) {
            SCOPED_TRACE(c.digitado);
            // Messages pile up over the cases, so each case counts only what it adds: none if
            // accepted, one if refused.
            const auto antes = script.messages().size();
            // An accepted case moves the focus on to another box, so it has to be brought back
            // before the next Enter.
            iss->setFocus();
            iss->setText(QString::fromUtf8(c.digitado));   // past the box's own key filter
            aperta();
            EXPECT_EQ(iss->text(), QString::fromUtf8(c.depois));
            EXPECT_EQ(foco() == iss, !c.aceito);
            ASSERT_EQ(script.messages().size(), antes + (c.aceito ? 0 : 1));
            if (!c.aceito) {
                EXPECT_EQ(script.messages().back().text, QStringLiteral("Valor inválido"));
                EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
            }
        }
        // A letter acts as Backspace (and beeps): typed right after the box
        // got the focus, it deletes the whole selected text.
        iss->setText(QStringLiteral("12"));
        // Leaving the box and coming back formats "12" as "12,0" and selects it, which the next
        // key depends on.
        caixa(d, "TxtContato")->setFocus();
        iss->setFocus();
        EXPECT_EQ(iss->text(), QStringLiteral("12,0"));
        digita(QStringLiteral("a"));
        EXPECT_EQ(iss->text(), QString());
        // The minus leaves nothing in the box, so a negative rate cannot be typed: only the 3
        // remains.
        digita(QStringLiteral("-3"));
        EXPECT_EQ(iss->text(), QStringLiteral("3"));
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
    });
    // Several rates were accepted by the box, but Command2 closed the window, so the stored 0
    // stands.
    EXPECT_EQ(campo("ISS").toDouble(), 0.0);
}

TEST_F(LojasTest, ABlankNameOrABadRateKeepsTheWindowOpenAndCancelWritesNothing)
{
    // One answer for each refusal below: first the blank name, then the rate of 150.
    script.answer({ui::Answer::Ok, ui::Answer::Ok});
    abre([&](QDialog& d) {
        caixa(d, "Text1")->setText(QStringLiteral("   "));
        // A valid change made beside the bad name. Finding Contato still blank at the end proves
        // that a refused save writes no part of the record.
        caixa(d, "TxtContato")->setText(QStringLiteral("Ana"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(foco(), caixa(d, "Text1"));
        // The name is checked before the rate, so it has to be valid for Ok to get as far as the
        // 150.
        caixa(d, "Text1")->setText(QStringLiteral("Outra"));
        caixa(d, "TxtISS")->setText(QStringLiteral("150"));   // left with the mouse, never checked
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(foco(), caixa(d, "TxtISS"));
        d.findChild<QPushButton*>(QStringLiteral("Command2"))->click();
        EXPECT_EQ(d.result(), QDialog::Rejected);
    });
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Nome de Loja inválido !"), QStringLiteral("Valor inválido")}));
    EXPECT_EQ(campo("Nome"), Value("Loja Central"));
    EXPECT_EQ(campo("Contato"), Value(" "));
    EXPECT_EQ(app::estado().NomeLoja, QStringLiteral("Loja Central"));
    EXPECT_EQ(barra->panelText(6), QStringLiteral("Loja : Loja Central"));
}

TEST_F(LojasTest, WithoutAnyStoreOkCreatesStoreOne)
{
    // With no row to change, Ok has to add one, and it must get code 1.
    banco.execute(QStringLiteral("DELETE FROM CatLoja"));
    abre([&](QDialog& d) {
        EXPECT_EQ(caixa(d, "Text1")->text(), QString());
        EXPECT_EQ(caixa(d, "TxtCEP")->text(), QStringLiteral("_____-___"));
        caixa(d, "Text1")->setText(QStringLiteral("Nova"));
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        EXPECT_EQ(d.result(), QDialog::Accepted);
    });
    EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatLoja")).toInt(), 1);
    EXPECT_EQ(campo("Código").toInt(), 1);
    EXPECT_EQ(campo("Nome"), Value("Nova"));
    // No state is preset for a new store, unlike the SP of the row added by the constructor; it is
    // stored as one blank, as Ramal1 is.
    EXPECT_EQ(campo("Estado"), Value(" "));
    EXPECT_EQ(campo("Ramal1"), Value(" "));
    EXPECT_EQ(barra->panelText(6), QStringLiteral("Loja : Nova"));
}

} // namespace
