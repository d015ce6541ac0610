/*
 * Runs the employee picker form against a real database in a temporary folder and checks what it
 * lists, what it answers and how it closes. Each test starts from a reset process state and a new
 * database, adds its employees, then opens the form. Some tests construct the form directly and
 * read the answer from estado().CodFuncEscolhido. Others queue a step in a Script before calling
 * EscolheFuncionario, because that step has to act on the dialog while the call is waiting for it.
 */
#include "shop_database.h"
#include "app/FrmSelFunc.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QPushButton>
#include <gtest/gtest.h>

using ui::testing::Script;

namespace {

// Delivers the press synchronously to the given widget, whichever one has focus, so its effect can
// be checked on the next line. No release event follows.
void tecla(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

QStringList itens(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// A data folder with a new database whose CatTecnico holds the employees
// each test adds.
class SelFuncTest : public ::testing::Test {
protected:
    // The state is reset before the folder is set, since a later reset would lose CaminhoDados.
    // The destructor body resets it again before the temp member is destroyed.
    SelFuncTest()
    {
        app::resetEstado();
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
    }
    ~SelFuncTest() override { app::resetEstado(); }

    data::Database banco() { return data::Database::open(db::databasePath(pasta)); }

    void cadastra(int codigo, const QString& apelido)
    {
        // Nome is made to differ from uApelido ("Funcionário 12" against "Bruno"), so a list
        // filled from the wrong column would fail the tests.
        banco().execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"),
                        {codigo, QStringLiteral("Funcionário %1").arg(codigo), apelido});
    }

    testing_support::TempFolder temp;
    QString pasta;
};

TEST_F(SelFuncTest, OffersEveryEmployeeInAlphabeticalOrderWithTheFirstSelected)
{
    cadastra(1, QStringLiteral("supervisor"));
    cadastra(12, QStringLiteral("Bruno"));
    // By code point, "á" sorts after every unaccented letter, so expecting this name first
    // requires an order that looks past accents.
    cadastra(3, QStringLiteral("álvaro"));
    cadastra(4, QStringLiteral("Carla"));
    cadastra(5, QStringLiteral("apagado"));
    banco().execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = ?"), {5});

    app::FrmSelFunc f;
    EXPECT_EQ(itens(f.Combo1()), (QStringList{QStringLiteral("álvaro"), QStringLiteral("Bruno"),
                                              QStringLiteral("Carla"), QStringLiteral("supervisor")}));
    EXPECT_EQ(f.Combo1()->currentIndex(), 0);
    EXPECT_FALSE(f.Combo1()->isEditable());
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Seleção de Funcionários"));
    EXPECT_FALSE(f.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(SelFuncTest, EnterThenEnterChoosesTheFirstName)
{
    cadastra(7, QStringLiteral("Zélia"));
    // Added second but first in the list, so the expected "9" proves the alphabetical order and
    // not the insertion order.
    cadastra(9, QStringLiteral("Alice"));
    Script script;
    script.modal([](QDialog& d) {
        auto& f = dynamic_cast<app::FrmSelFunc&>(d);
        ASSERT_EQ(f.focusWidget(), f.Combo1());
        tecla(f.Combo1(), Qt::Key_Return);
        ASSERT_EQ(f.focusWidget(), f.BotApagar());
        tecla(f.BotApagar(), Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(app::EscolheFuncionario(), QStringLiteral("9"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
}

TEST_F(SelFuncTest, ChoicesHandOverTheCodeAsPlainDigits)
{
    cadastra(1, QStringLiteral("supervisor"));
    cadastra(12, QStringLiteral("Bruno"));
    cadastra(345, QStringLiteral("Carla"));
    struct Caso {
        const char* nome;     // chosen in the list; null: "&Sair"
        const char* codigo;
    };
    // The null case expects an empty answer, so leaving by BotSair has to clear the "99" set
    // below.
    for (const Caso c : {Caso{"Bruno", "12"}, Caso{"Carla", "345"}, Caso{"supervisor", "1"}, Caso{nullptr, ""}}) {
        app::estado().CodFuncEscolhido = QStringLiteral("99");   // an earlier answer never passes for this one
        Script script;
        script.modal([&](QDialog& d) {
            auto& f = dynamic_cast<app::FrmSelFunc&>(d);
            if (c.nome) {
                // On a list that is not editable, setCurrentText selects the matching item and
                // changes nothing if there is none.
                f.Combo1()->setCurrentText(QString::fromUtf8(c.nome));
                f.BotApagar()->click();
            } else {
                f.BotSair()->click();
            }
        });
        EXPECT_EQ(app::EscolheFuncionario(), QString::fromUtf8(c.codigo)) << (c.nome ? c.nome : "&Sair");
        EXPECT_TRUE(script.finished());
    }
}

TEST_F(SelFuncTest, EscDoesNothingAndTheDesktopsCloseCountsAsSair)
{
    cadastra(2, QStringLiteral("Bruno"));
    Script script;
    script.modal([](QDialog& d) {
        auto& f = dynamic_cast<app::FrmSelFunc&>(d);
        // A plain QDialog rejects itself on Esc, so the form has to swallow the key to stay
        // visible.
        tecla(f.Combo1(), Qt::Key_Escape);
        EXPECT_TRUE(f.isVisible());
        f.close();
    });
    EXPECT_TRUE(app::EscolheFuncionario().isEmpty());
    EXPECT_TRUE(script.finished());
}

TEST_F(SelFuncTest, SameLoginNameTwiceYieldsTheOneTheIndexListsFirst)
{
    cadastra(8, QStringLiteral("Bruno"));
    // The names differ only in case and both entries answer 8, so the choice is resolved by name,
    // ignoring case, and not by list position or lowest code.
    cadastra(3, QStringLiteral("bruno"));
    app::FrmSelFunc f;
    ASSERT_EQ(f.Combo1()->count(), 2);
    for (int i = 0; i < 2; ++i) {
        f.Combo1()->setCurrentIndex(i);
        f.BotApagar()->click();
        EXPECT_EQ(app::estado().CodFuncEscolhido, QStringLiteral("8")) << i;
    }
}

TEST_F(SelFuncTest, NoEmployeesOrOneDeletedMeanwhileGiveAnEmptyAnswer)
{
    {
        app::FrmSelFunc vazio;
        EXPECT_EQ(vazio.Combo1()->count(), 0);
        vazio.BotApagar()->click();
        EXPECT_TRUE(app::estado().CodFuncEscolhido.isEmpty());
    }
    cadastra(4, QStringLiteral("Carla"));
    // The form reads its list on construction, so Carla has to exist by now. The click looks her
    // up again, which is why the later deletion gives an empty code although the dialog is still
    // accepted.
    app::FrmSelFunc f;
    ASSERT_EQ(f.Combo1()->currentText(), QStringLiteral("Carla"));
    banco().execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = ?"), {4});   // another workstation
    f.BotApagar()->click();
    EXPECT_TRUE(app::estado().CodFuncEscolhido.isEmpty());
    EXPECT_EQ(f.result(), QDialog::Accepted);
}

TEST_F(SelFuncTest, UnreadableDatabaseShowsItsErrorAndAnswersNothing)
{
    app::estado().CaminhoDados = QDir::toNativeSeparators(temp.file(QStringLiteral("nao-existe"))) + QDir::separator();
    Script script;
    // Has to come before the form is constructed, because the error box appears during
    // construction.
    script.acknowledgeOkBoxes();
    app::FrmSelFunc f;
    EXPECT_EQ(f.Combo1()->count(), 0);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(script.messages()[0].text.contains(QStringLiteral(" - ")));
    f.BotApagar()->click();
    EXPECT_TRUE(app::estado().CodFuncEscolhido.isEmpty());
}

TEST_F(SelFuncTest, KeepsItsOuterSizeOf6030By2010Twips)
{
    app::FrmSelFunc f;
    // The outer size less the frame, which the offscreen platform does not draw.
    EXPECT_EQ(f.size(), QSize(402, 134));
    f.resize(800, 600);
    EXPECT_EQ(f.size(), QSize(402, 134));
    EXPECT_EQ(f.Combo1()->width(), 249);   // 3735 twips
}

} // namespace
