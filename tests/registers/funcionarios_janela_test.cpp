// The employee window driven from the keyboard, as a clerk uses it, over a
// real shop database.

#include "app/estado.h"
#include "app/password.h"
#include "app/rights.h"
#include "funcionarios_fixture.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "registers/FrmTec.h"
#include "registers/funcionarios_regras.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

using data::Value;
using registers::FrmTec;
using ui::testing::Script;

namespace {

// The window lives in an optional because its constructor must run after a test has put its
// employees in: a test calls cadastra(), then sets up a Script to answer message boxes, then
// abre(). From there it sends keys to the focused widget with tecla() and digita(), or runs a
// command through roda(), and reads the result from the boxes or from the table with campo().
class JanelaFuncionarios : public BaseFuncionarios {
protected:
    JanelaFuncionarios()
    {
        // The current user is shared state that outlives a test, and two tests below change it to
        // 2, so it is set again for each one. Code 1 is the supervisor.
        app::estado().CodUsuario = 1;
        app::estado().NomeLoja = QStringLiteral("Loja Central");
    }

    // Hides the base's cadastra, hence the qualified call in the body. Leaving out estCivil stores
    // "Solteiro(a)", while std::nullopt stores a Null, which the alteration test needs.
    void cadastra(long codigo, const QString& nome, const QString& apelido,
                  const std::optional<QString>& estCivil = QStringLiteral("Solteiro(a)"))
    {
        BaseFuncionarios::cadastra(codigo, nome, apelido,
                                   {{"Estado", Value(QStringLiteral("MG"))},
                                    {"Est_Civil", estCivil ? Value(*estCivil) : Value()}});
    }

    // The window, shown and active, on its first employee.
    void abre()
    {
        // Builds the window now, over the rows already stored; a row added later is not part of
        // what it first showed.
        w.emplace();
        w->show();
        // QApplication::focusWidget() is null unless a window of the application is active, and
        // the key helpers send their keys to that widget.
        QApplication::setActiveWindow(&*w);
        QCoreApplication::processEvents();
    }
    // Gives null for a name or type that doesn't match, and texto() uses the result unchecked, so
    // a misspelt name crashes the test instead of failing it.
    template <class T> T* filho(const char* nome) { return w->findChild<T*>(QString::fromUtf8(nome)); }
    QString texto(const char* nome) { return filho<QLineEdit>(nome)->text(); }
    QWidget* foco() { return QApplication::focusWidget(); }
    QString nomeDoFoco() { return foco() ? foco()->objectName() : QString(); }
    // The key goes to whatever has the focus at that moment, so two calls in a row may reach two
    // different fields. A test that depends on the field checks nomeDoFoco() first.
    void tecla(int key)
    {
        QTest::keyClick(foco(), Qt::Key(key));
        QCoreApplication::processEvents();
    }
    void digita(const QString& t)
    {
        auto* e = qobject_cast<QLineEdit*>(foco());
        // ASSERT leaves only digita(), not the test that called it; the test goes on with nothing
        // typed.
        ASSERT_NE(e, nullptr) << nomeDoFoco().toStdString();
        // Selecting the old text makes the keys replace it. Tests that want to type into a box as
        // it stands call QTest::keyClicks directly.
        e->selectAll();
        QTest::keyClicks(e, t);
    }
    // Runs a command; the window is active again afterwards, as it is when
    // a dialog the command opened has closed.
    void roda(const std::function<void()>& comando)
    {
        comando();
        // Without this the focus could stay lost after a dialog closes, and the next tecla() would
        // have no widget to send to.
        QApplication::setActiveWindow(&*w);
        QCoreApplication::processEvents();
    }

    std::optional<FrmTec> w;
};

} // namespace

// The codes go in as 1, 7, 2 so that stored order, code order and name order give different
// neighbours for employee 7.
TEST_F(JanelaFuncionarios, BrowsesInStoredOrderAndStopsAtBothEnds)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(7, QStringLiteral("CARLOS"), QStringLiteral("carlos"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(texto("Código"), QStringLiteral("00001"));
    EXPECT_EQ(filho<QComboBox>("Loja")->currentText(), QStringLiteral("Loja Central"));
    EXPECT_FALSE(w->mensalvar->isEnabled());
    EXPECT_FALSE(w->Toolbar1->isButtonEnabled(5));
    EXPECT_TRUE(w->Toolbar2->isButtonEnabled(1));
    EXPECT_FALSE(filho<QLineEdit>("Nome")->isEnabled());

    // Already on the first employee, so this only shows "Início do Arquivo"; the Proximo() after
    // it then reaches 7, the second row stored.
    roda([&] { w->Anterior(); });
    roda([&] { w->Proximo(); });
    EXPECT_EQ(texto("Código"), QStringLiteral("00007"));   // stored order until an order is chosen
    // Choosing an order keeps the employee shown. In code order 7 is the last, so the next
    // Proximo() stays there and shows "Fim de Arquivo"; in stored order it would have gone on to
    // 2.
    roda([&] { w->OrdenaPorCodigo(); });
    EXPECT_EQ(texto("Código"), QStringLiteral("00007"));
    roda([&] { w->Proximo(); });
    EXPECT_EQ(texto("Código"), QStringLiteral("00007"));
    // By name the order is ANA, BRUNO, CARLOS, so the one before CARLOS is BRUNO; in stored order
    // it would be ANA.
    roda([&] { w->OrdenaPorNome(); });
    EXPECT_TRUE(w->meniNome->isChecked());
    EXPECT_FALSE(w->meniCod->isChecked());
    roda([&] { w->Anterior(); });
    EXPECT_EQ(texto("Nome"), QStringLiteral("BRUNO"));
    // Comparing the whole list also proves that the other moves and the changes of order showed no
    // message.
    EXPECT_EQ(script.messageTexts(), (QStringList{"Início do Arquivo", "Fim de Arquivo"}));
}

// Follows one entry from field to field, with a refused value and then a good one in several of
// them, and finally reads the stored row to see what typed, skipped and refused fields become.
TEST_F(JanelaFuncionarios, ANewEmployeeTypedFromTheKeyboardIsStoredWithTheDefaults)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"));
    cadastra(7, QStringLiteral("CARLOS"), QStringLiteral("carlos"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    roda([&] { w->Cadastrar(); });
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Código"));
    // The code offered is the highest one plus one: 7 + 1 = 8.
    EXPECT_EQ(texto("Código"), QStringLiteral("00008"));
    EXPECT_FALSE(w->Toolbar1->isButtonEnabled(5));
    // Offers the lowest free code instead: 1 and 2 are taken, so 3.
    roda([&] { w->Verifica_Cod_Livre(); });
    EXPECT_EQ(texto("Código"), QStringLiteral("00003"));

    // Refused codes keep the focus in the box.
    struct Codigo {
        const char* digitado;
        // A refused code is still rewritten with five digits, so "7" shows as "00007" and an empty
        // box as "00000".
        const char* mostra;
        const char* mensagem;
    };
    for (const Codigo& c : {Codigo{"", "00000", "O Código não deve ser menor que Zero ou igual a Branco"},
                            Codigo{"1", "00001", "O Código 00001 é reservado ao Supervisor do Sistema !"},
                            Codigo{"7", "00007", "Código Cadastrado"}}) {
        SCOPED_TRACE(c.digitado);
        // clear() doesn't move the focus, so the keys that follow reach this box only because the
        // refusal before kept the focus here.
        filho<QLineEdit>("Código")->clear();
        QTest::keyClicks(foco(), QString::fromUtf8(c.digitado));
        tecla(Qt::Key_Return);
        EXPECT_EQ(texto("Código"), QString::fromUtf8(c.mostra));
        EXPECT_EQ(nomeDoFoco(), QStringLiteral("Código"));
        // value() gives an empty string when no message was shown, so a missing message fails the
        // comparison instead of reading outside the list.
        EXPECT_EQ(script.messageTexts().value(script.messageTexts().size() - 1), QString::fromUtf8(c.mensagem));
    }
    filho<QLineEdit>("Código")->clear();
    // 9 is neither of the two codes offered, yet it is accepted because it is free and not the
    // supervisor's.
    QTest::keyClicks(foco(), QStringLiteral("9"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Nome"));

    // Matches the stored "BRUNO" although the case differs; a repeated name holds the focus.
    digita(QStringLiteral("bruno"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Funcionário já cadastrado"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Nome"));
    digita(QStringLiteral("DANIEL"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Est_civil"));
    // Button 5 was closed when the entry began; it is open once the code and the name have been
    // accepted.
    EXPECT_TRUE(w->Toolbar1->isButtonEnabled(5));
    // Two Enters pass Est_civil and Sexo without a change, so the row must receive what the boxes
    // already showed: "Casado(a)" and "M".
    tecla(Qt::Key_Return);   // Sexo
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Cpf"));
    // The check digits of 123456789 are 09: the first weighted sum is 210, remainder 1 by 11,
    // which gives 0; the second is 255, remainder 2, which gives 11 - 2 = 9. With 00 the window
    // warns but still moves on to RG, unlike a repeated name.
    digita(QStringLiteral("123.456.789/00"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("C.P.F. incorreto"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("RG"));
    tecla(Qt::Key_Up);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Cpf"));
    digita(QStringLiteral("123.456.789/09"));
    // A correct number must add no message, so the count is taken just before Enter and compared
    // after it.
    const int antes = int(script.messages().size());
    tecla(Qt::Key_Return);
    EXPECT_EQ(int(script.messages().size()), antes);

    filho<QLineEdit>("Comissão")->setFocus();
    // The box filters while typing: "a" and "-" are dropped and the point becomes a comma, leaving
    // "7,5". Enter then completes the two decimals.
    digita(QStringLiteral("7a.-5"));
    EXPECT_EQ(texto("Comissão"), QStringLiteral("7,5"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(texto("Comissão"), QStringLiteral("7,50"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("TipoComissão"));

    filho<QLineEdit>("DataAdm")->setFocus();
    // The mask supplies the slashes, so eight digits make 31/02/2008, a day that doesn't exist.
    // The box is emptied and keeps the focus, which is why a second Enter is needed to leave it.
    QTest::keyClicks(foco(), QStringLiteral("31022008"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Data Inválida"));
    EXPECT_EQ(texto("DataAdm"), QStringLiteral("__/__/____"));
    tecla(Qt::Key_Return);   // an empty date moves on
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Cargo"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Acesso"));
    // Login names are compared without case or surrounding blanks, so this collides with "bruno".
    digita(QStringLiteral(" BRUNO "));
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Este Nome de Acesso já pertence a outro Funcionário !"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Acesso"));
    // The blanks are removed before storing: the row below holds "daniel".
    digita(QStringLiteral(" daniel "));
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Email"));
    tecla(Qt::Key_Return);   // the last field: Enter goes nowhere
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Email"));

    roda([&] { w->Salvar(); });
    // 3 is the mode in which no entry is open; the tests below find it again after an alteration
    // and after a failed save.
    EXPECT_EQ(w->Modo(), 3);
    EXPECT_EQ(texto("Código"), QStringLiteral("00009"));
    EXPECT_FALSE(w->mensalvar->isEnabled());
    EXPECT_EQ(campo(9, QStringLiteral("Nome")).toString(), QStringLiteral("DANIEL"));
    EXPECT_EQ(campo(9, QStringLiteral("uApelido")).toString(), QStringLiteral("daniel"));
    // A single blank stands for an employee without a password.
    EXPECT_EQ(campo(9, QStringLiteral("uSenha")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(9, QStringLiteral("uLoja")).toInt(), 1);
    EXPECT_EQ(campo(9, QStringLiteral("Histórico")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(9, QStringLiteral("Marca")).toString(), QStringLiteral(" "));
    // Only the first routine is granted to a new employee: 1 + 133 = 134 characters here and 1 +
    // 78 = 79 in the sales string.
    EXPECT_EQ(campo(9, QStringLiteral("uPermissao")).toString(), u'S' + QString(133, u'N'));
    EXPECT_EQ(campo(9, QStringLiteral("uPermissaoVendas")).toString(), u'S' + QString(78, u'N'));
    // The refused date leaves a Null, while the masked fields never filled in, Cep and Telefone1
    // below, store their empty mask as text.
    EXPECT_TRUE(campo(9, QStringLiteral("DataAdm")).isNull());
    EXPECT_DOUBLE_EQ(campo(9, QStringLiteral("Comissão")).toDouble(), double(7.5f));
    EXPECT_EQ(campo(9, QStringLiteral("Cpf")).toString(), QStringLiteral("123.456.789/09"));
    EXPECT_EQ(campo(9, QStringLiteral("Est_Civil")).toString(), QStringLiteral("Casado(a)"));
    EXPECT_EQ(campo(9, QStringLiteral("Sexo")).toString(), QStringLiteral("M"));
    EXPECT_EQ(campo(9, QStringLiteral("Cep")).toString(), QStringLiteral("_____-___"));
    EXPECT_EQ(campo(9, QStringLiteral("Telefone1")).toString(), QStringLiteral("(______)____-____"));
    EXPECT_EQ(campo(9, QStringLiteral("Rg")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(9, QStringLiteral("TipoComissão")).toString(), QStringLiteral("I"));
}

// ANA has a marital status and BRUNO a Null one, and ANA is shown first, so a status left over in
// the box would be written into BRUNO's row.
TEST_F(JanelaFuncionarios, AnAlterationKeepsThePasswordAndNeverTakesAnotherEmployeesStatus)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"), std::nullopt);
    // Gives BRUNO a password so that the alteration has something to lose; the hash is kept to
    // compare after saving.
    ASSERT_TRUE(registers::gravaNovaSenha(db, 2, QStringLiteral("xyz")));
    const Value hash = campo(2, QStringLiteral("uSenhaHash"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(filho<QComboBox>("Est_civil")->currentText(), QStringLiteral("Solteiro(a)"));
    roda([&] { w->Proximo(); });   // a Null status shows no entry
    // An index of -1 is a combo box with no entry chosen.
    EXPECT_EQ(filho<QComboBox>("Est_civil")->currentIndex(), -1);

    // No to the question writes nothing.
    roda([&] { w->Alterar(); });
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Nome"));
    tecla(Qt::Key_Up);   // the code stays closed during an alteration
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Nome"));
    digita(QStringLiteral("Bruno Souza"));
    // The question appears inside Salvar(), which waits for it, so the answer has to be queued
    // before the command runs.
    script.answer(ui::Answer::No);
    roda([&] { w->Salvar(); });
    EXPECT_EQ(campo(2, QStringLiteral("Nome")).toString(), QStringLiteral("BRUNO"));
    // The box is checked as well as the row: after "No" the typed name is dropped and the stored
    // one shown again.
    EXPECT_EQ(texto("Nome"), QStringLiteral("BRUNO"));

    roda([&] { w->Alterar(); });
    // The search for a repeated name has to leave out the employee being altered, or no one could
    // be saved under their own name. The trailing blanks are stored as typed, unlike those around
    // a login name.
    digita(QStringLiteral("bruno  "));   // its own name, in another case: accepted
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Est_civil"));
    script.answer(ui::Answer::Yes);
    roda([&] { w->Salvar(); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma a Alteração ?"));
    EXPECT_EQ(campo(2, QStringLiteral("Nome")).toString(), QStringLiteral("bruno  "));
    // The empty choice is written as a single blank: neither the earlier Null nor ANA's
    // "Solteiro(a)".
    EXPECT_EQ(campo(2, QStringLiteral("Est_Civil")).toString(), QStringLiteral(" "));
    EXPECT_EQ(campo(2, QStringLiteral("uSenha")).toString(), QStringLiteral("*"));
    EXPECT_EQ(campo(2, QStringLiteral("uSenhaHash")), hash);
    // The rights were Null and stay so; the string given to a new employee is not applied by an
    // alteration.
    EXPECT_TRUE(campo(2, QStringLiteral("uPermissaoVendas")).isNull());
    EXPECT_EQ(campo(2, QStringLiteral("Estado")).toString(), QStringLiteral("MG"));
    EXPECT_EQ(w->Modo(), 3);
}

// Follows the rights from the stored string to the grid, through edits by key and click, back to
// the string, and last through the check that the rest of the program calls.
TEST_F(JanelaFuncionarios, TheAccessPanelBuildsTheStringTheRightsCheckReads)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"));
    // Five characters for 79 routines: the missing ones must read as refused, and so must the
    // small "s" in the fifth place.
    db.execute(QStringLiteral("UPDATE CatTecnico SET uPermissaoVendas = ? WHERE Código = 2"),
               {Value(QStringLiteral("SNNNs"))});
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    roda([&] { w->Distribuicao(); });   // the supervisor's rights are not edited
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O Supervisor do Sistema não pode ter seus acessos alterados !")});
    EXPECT_FALSE(filho<QWidget>("PainelAcesso")->isVisible());

    roda([&] { w->Proximo(); });
    roda([&] { w->Distribuicao(); });
    auto* grade = filho<ui::Grid>("GridAcesso");
    ASSERT_TRUE(filho<QWidget>("PainelAcesso")->isVisible());
    EXPECT_EQ(foco(), grade);
    EXPECT_EQ(filho<QLabel>("NomeFun")->text(), QStringLiteral("bruno"));
    // While the panel is open the menus and both toolbars are closed, so no other command can
    // change the employee whose rights are being edited.
    EXPECT_FALSE(w->MenUtil->isEnabled());
    EXPECT_FALSE(w->Toolbar1->isButtonEnabled(4));
    EXPECT_FALSE(w->Toolbar2->isButtonEnabled(1));
    // One heading row and 79 routines, so row n of the grid is routine n.
    EXPECT_EQ(grade->rows(), 80);
    EXPECT_EQ(grade->textMatrix(0, 2), QStringLiteral("Permite Acesso"));
    EXPECT_EQ(grade->textMatrix(3, 0), QStringLiteral("003"));
    EXPECT_EQ(grade->textMatrix(3, 1), QStringLiteral("        Incluir Nova Ficha"));
    EXPECT_EQ(grade->textMatrix(1, 2), QStringLiteral("Sim"));
    EXPECT_EQ(grade->textMatrix(5, 2), QStringLiteral("Não"));   // a small "s" grants nothing

    tecla(Qt::Key_Return);   // the current cell after the fill: routine 79
    EXPECT_EQ(grade->textMatrix(79, 2), QStringLiteral("Sim"));
    grade->setCell(18, 1);   // a click on the label toggles nothing
    // The signal carries row 17 while the current cell is on row 18, and 18 is the row checked
    // here. Column 1 holds the label and column 2 the mark; only a click on the mark toggles it.
    roda([&] { emit grade->cellClicked(17, 1); });
    EXPECT_EQ(grade->textMatrix(18, 2), QStringLiteral("Não"));
    grade->setCell(18, 2);
    roda([&] { emit grade->cellClicked(17, 2); });
    EXPECT_EQ(grade->textMatrix(18, 2), QStringLiteral("Sim"));

    // Cancel stores nothing.
    roda([&] { filho<QPushButton>("BotCancelaAcesso")->click(); });
    EXPECT_EQ(campo(2, QStringLiteral("uPermissaoVendas")).toString(), QStringLiteral("SNNNs"));
    EXPECT_TRUE(w->MenUtil->isEnabled());
    EXPECT_TRUE(w->Toolbar2->isButtonEnabled(2));

    roda([&] { w->Distribuicao(); });
    // Opening the panel again reads the stored string afresh, so the mark given to routine 79
    // before the cancel is gone.
    EXPECT_EQ(grade->textMatrix(79, 2), QStringLiteral("Não"));
    // F4 gives the whole grid the opposite of routine 1: from "Sim" to "Não", and on the second
    // press back to "Sim", whatever the other rows held.
    tecla(Qt::Key_F4);   // routine 1 granted: every routine refused
    tecla(Qt::Key_F4);   // then every routine granted
    for (int n = 1; n <= 79; ++n)
        ASSERT_EQ(grade->textMatrix(n, 2), QStringLiteral("Sim")) << n;
    grade->setCell(22, 2);
    tecla(Qt::Key_Return);
    roda([&] { filho<QPushButton>("BotOkAcesso")->click(); });
    EXPECT_FALSE(filho<QWidget>("PainelAcesso")->isVisible());
    // Routine 22 was switched off alone: 21 + 1 + 57 = 79 characters.
    const QString esperado = QString(21, u'S') + u'N' + QString(57, u'S');
    EXPECT_EQ(campo(2, QStringLiteral("uPermissaoVendas")).toString(), esperado);

    // The rights check answers for the current user, so BRUNO takes that place. Asking for 22 and
    // its neighbour 23 shows that the panel and the check count positions alike.
    app::estado().CodUsuario = 2;
    EXPECT_TRUE(app::TemPermissaoSemAviso(23));
    EXPECT_FALSE(app::TemPermissaoSemAviso(22));
    EXPECT_TRUE(script.errors().isEmpty());
}

// The panel opens in steps: the current password opens the confirm button, the new one is typed in
// Text2 and repeated in Text3, and only the button stores it.
TEST_F(JanelaFuncionarios, ThePasswordPanelAsksTheCurrentPasswordAndTheNewOneTwice)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    roda([&] { w->Senhas(); });
    ASSERT_TRUE(filho<QWidget>("PainelSenha")->isVisible());
    EXPECT_EQ(filho<QLabel>("LblNome")->text(), QStringLiteral("ana"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Text1"));
    EXPECT_FALSE(filho<QPushButton>("Command1")->isEnabled());
    EXPECT_FALSE(w->MenCadTec->isEnabled());

    digita(QStringLiteral("x"));
    tecla(Qt::Key_Return);   // no password yet: only an empty one is right
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Senha Inválida !"));
    // A wrong password empties its box, so the blanks typed next stand alone in it and count as
    // the empty password.
    EXPECT_EQ(texto("Text1"), QString());
    QTest::keyClicks(foco(), QStringLiteral("  "));
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Text2"));
    EXPECT_TRUE(filho<QPushButton>("Command1")->isEnabled());

    QTest::keyClicks(foco(), QStringLiteral("abcdefgh"));   // the box takes seven
    EXPECT_EQ(texto("Text2"), QStringLiteral("abcdefg"));
    digita(QStringLiteral("abc"));
    tecla(Qt::Key_Return);
    // A wrong repetition empties only Text3; Text2 keeps "abc", so the user repeats it without
    // starting over.
    QTest::keyClicks(foco(), QStringLiteral("abd"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Nova senha não confere com a digitada anteriormente !"));
    EXPECT_EQ(texto("Text2"), QStringLiteral("abc"));
    EXPECT_EQ(texto("Text3"), QString());
    // Case and surrounding blanks are ignored here too, so this matches "abc" and the focus
    // reaches the button.
    QTest::keyClicks(foco(), QStringLiteral(" ABC"));
    tecla(Qt::Key_Return);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("Command1"));
    roda([&] { filho<QPushButton>("Command1")->click(); });
    EXPECT_FALSE(filho<QWidget>("PainelSenha")->isVisible());
    EXPECT_TRUE(w->MenCadTec->isEnabled());
    // The boxes are emptied on closing, so no password stays in them for the next time the panel
    // opens.
    for (const char* caixa : {"Text1", "Text2", "Text3"})
        EXPECT_EQ(texto(caixa), QString()) << caixa;

    // The login's own comparison accepts it in any case, blanks around.
    EXPECT_EQ(campo(1, QStringLiteral("uSenha")).toString(), QStringLiteral("*"));
    EXPECT_TRUE(registers::senhaAtualConfere(db, 1, QStringLiteral(" Abc ")));

    // Cancel after the current password stores nothing.
    roda([&] { w->Senhas(); });
    // "ABC" passes as the current password "abc", so the cancel that follows comes from a point
    // where storing was already allowed.
    QTest::keyClicks(foco(), QStringLiteral("ABC"));
    tecla(Qt::Key_Return);
    QTest::keyClicks(foco(), QStringLiteral("novo"));
    roda([&] { filho<QPushButton>("Command2")->click(); });
    EXPECT_TRUE(registers::senhaAtualConfere(db, 1, QStringLiteral("abc")));
    EXPECT_TRUE(script.errors().isEmpty());
}

// Esc in the password panel with something typed asks first: "Não" keeps
// it there; "Sim" leaves the panel as its "Voltar" does, nothing stored
// and nothing left pending.
TEST_F(JanelaFuncionarios, EscInThePasswordPanelAsksThenLeavesIt)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    roda([&] { w->Senhas(); });
    ASSERT_TRUE(filho<QWidget>("PainelSenha")->isVisible());
    // Esc asks only because something was typed; this text is what "Não" must leave in place.
    QTest::keyClicks(foco(), QStringLiteral("ABC"));
    script.answer(ui::Answer::No);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(script.messageTexts().last(), ui::perguntaAbandonar());
    EXPECT_TRUE(filho<QWidget>("PainelSenha")->isVisible());
    EXPECT_EQ(texto("Text1"), QStringLiteral("ABC"));

    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(filho<QWidget>("PainelSenha")->isVisible());
    EXPECT_TRUE(w->MenCadTec->isEnabled());
    EXPECT_EQ(texto("Text1"), QString());
    // With changes still pending, the window would ask again about a panel already left.
    EXPECT_FALSE(ui::guardaDe(&*w)->pendentes());
    // Esc has to stop at the panel; passed on to the window, it would close that as well.
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaFuncionarios, SearchesFindByNameAndPickFromTheList)
{
    cadastra(1, QStringLiteral("SANTOS"), QStringLiteral("santos"));
    cadastra(2, QStringLiteral("SILVA"), QStringLiteral("silva"));
    cadastra(3, QStringLiteral("SOUZA"), QStringLiteral("souza"));
    cadastra(4, QStringLiteral("D'ÁVILA"), QStringLiteral("davila"));
    Script script;
    script.acknowledgeOkBoxes();
    // Queues the reply to a search dialog that isn't open yet, so it must be called before the
    // command. The text is captured by value because the inner function runs after this one has
    // returned.
    auto responde = [&](const QString& t) {
        script.modal([t](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(t);
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        });
    };
    auto faixa = [&](const QString& de, const QString& ate) {
        script.modal([de, ate](QDialog& d) {
            d.findChild<QLineEdit*>(QStringLiteral("Text1"))->setText(de);
            d.findChild<QLineEdit*>(QStringLiteral("Text2"))->setText(ate);
            d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
        });
    };
    abre();
    // Three letters in small case are enough to find "SILVA".
    responde(QStringLiteral("sil"));
    roda([&] { w->ProcuraRapida(); });
    EXPECT_EQ(texto("Nome"), QStringLiteral("SILVA"));
    roda([&] { w->Proximo(); });   // still in code order
    EXPECT_EQ(texto("Nome"), QStringLiteral("SOUZA"));
    // A search that finds no one leaves the employee shown where it was.
    responde(QStringLiteral("ZZZ"));
    roda([&] { w->ProcuraRapida(); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem Fichas que atendam a essa procura"));
    EXPECT_EQ(texto("Nome"), QStringLiteral("SOUZA"));

    // A range whose upper bound is a beginning; an apostrophe is plain text.
    faixa(QStringLiteral("d'"), QStringLiteral("S"));
    roda([&] { w->ProcuraSelecionada(); });
    auto* lista = filho<ui::DataGrid>("ListaProcura");
    ASSERT_TRUE(lista->isVisible());
    EXPECT_FALSE(filho<QWidget>("Nome")->isVisible());
    // The list's caption stands on screen above it.
    auto* legenda = filho<QLabel>("LegendaProcura");
    EXPECT_TRUE(legenda->isVisible());
    EXPECT_EQ(legenda->text(), QStringLiteral("Duplo clique ou [ENTER] para selecionar o funcionário"));
    EXPECT_FALSE(w->MenCadTec->isEnabled());
    ASSERT_EQ(lista->recordCount(), 4);
    // The list runs by code, not by name: SANTOS has code 1 and D'ÁVILA, first in the alphabet,
    // has 4.
    EXPECT_EQ(lista->cellText(0, 1), QStringLiteral("SANTOS"));
    EXPECT_EQ(lista->cellText(3, 1), QStringLiteral("D'ÁVILA"));
    lista->setFocus();
    // Moves from the first row to the second, SILVA, without choosing it; Enter makes the choice
    // and closes the list.
    tecla(Qt::Key_Down);
    EXPECT_TRUE(lista->isVisible());
    tecla(Qt::Key_Return);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_FALSE(legenda->isVisible());
    EXPECT_EQ(texto("Nome"), QStringLiteral("SILVA"));
    EXPECT_TRUE(filho<QWidget>("Nome")->isVisible());
    EXPECT_TRUE(w->MenNovo->isEnabled());

    // A pick of an employee deleted meanwhile says so and shows another.
    faixa(QStringLiteral("S"), QStringLiteral("S"));
    roda([&] { w->ProcuraSelecionada(); });
    ASSERT_TRUE(lista->isVisible());
    // Deletes SANTOS, the row the list stands on, behind the window's back, so the list still
    // offers an employee that is no longer in the table.
    db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 1"));
    lista->setFocus();
    tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Este Funcionário foi Apagado por outro Usuário ! "));
    EXPECT_EQ(texto("Código"), QStringLiteral("00002"));
    EXPECT_TRUE(w->MenNovo->isEnabled());

    // Two empty bounds find no one, rather than everyone.
    faixa(QString(), QString());   // the window closed without its button
    roda([&] { w->ProcuraSelecionada(); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem Fichas que atendam a essa procura"));
    EXPECT_FALSE(lista->isVisible());
    faixa(QStringLiteral("T"), QStringLiteral("U"));
    roda([&] { w->ProcuraSelecionada(); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem Fichas que atendam a essa procura"));
    EXPECT_FALSE(lista->isVisible());
    EXPECT_TRUE(w->MenNovo->isEnabled());
    EXPECT_TRUE(script.errors().isEmpty());
}

// Runs the opener twice for user 2, first without the right and then with it, each time under its
// own Script so that the messages and dialogs don't mix.
TEST_F(JanelaFuncionarios, TheOpenerChecksRightEighteen)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"));
    // cadastra() leaves the rights unset, and a Null string grants nothing, so the first call must
    // be refused before a window appears.
    app::estado().CodUsuario = 2;
    {
        Script script;
        script.acknowledgeOkBoxes();
        registers::AbreFuncionarios(nullptr);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Você não tem permissão para acessar esta Rotina !")});
        EXPECT_TRUE(script.modals().isEmpty());
    }
    // 17 refusals and one grant put the "S" in place 18, the routine for the employee register.
    db.execute(QStringLiteral("UPDATE CatTecnico SET uPermissaoVendas = ? WHERE Código = 2"),
               {Value(QString(17, u'N') + u'S')});
    Script script;
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Cadastro de Funcionários"));
        // The opener waits until its window closes, so the script has to close it or the test
        // would hang.
        d.reject();
    });
    registers::AbreFuncionarios(nullptr);
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmTec")});
    EXPECT_TRUE(script.finished());
}

TEST_F(JanelaFuncionarios, ACancelReturnsToTheEmployeeShownAndADeletedOneIsReported)
{
    cadastra(1, QStringLiteral("ANA"), QStringLiteral("ana"));
    cadastra(2, QStringLiteral("BRUNO"), QStringLiteral("bruno"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    roda([&] { w->Proximo(); });
    roda([&] { w->Cadastrar(); });
    EXPECT_EQ(texto("Código"), QStringLiteral("00003"));
    EXPECT_TRUE(w->Menlimpa->isEnabled());
    roda([&] { w->Limpar(); });
    // Giving up the entry returns to employee 2, the one shown before it began, and not to the
    // first.
    EXPECT_EQ(texto("Código"), QStringLiteral("00002"));
    EXPECT_TRUE(w->MenNovo->isEnabled());
    EXPECT_FALSE(filho<QLineEdit>("Código")->isEnabled());

    // Another workstation deletes the employee being altered.
    roda([&] { w->Alterar(); });
    digita(QStringLiteral("BRUNO SOUZA"));
    // The row disappears between the start of the alteration and the save, so the window learns of
    // it only after the user has confirmed.
    db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 2"));
    script.answer(ui::Answer::Yes);
    roda([&] { w->Salvar(); });
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Este Funcionário foi Apagado por outro Usuário ! "));
    EXPECT_EQ(texto("Código"), QStringLiteral("00001"));
    EXPECT_EQ(w->Modo(), 3);
    EXPECT_TRUE(w->MenNovo->isEnabled());
    // Still one row: saving must not put the deleted employee back with the new name.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTecnico")).toInt(), 1);
    EXPECT_TRUE(script.errors().isEmpty());
}
