/*
 * Tests how app::CadastroBase switches a register window between consulting and editing, and the
 * free functions that step through a table and save to it. The window tests drive a small dialog,
 * Registro, whose rules give each command its state in the two modes; entraConsulta and
 * entraEdicao then apply them. The Navegacao tests work on a one-field table in a temporary
 * database. Where a message box is expected, a Script created beforehand answers it and records
 * its text.
 */
#include "app/cadastro_base.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/entry.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "support/temp_folder.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using app::CadastroBase;
using app::Chave;
using app::Modo;

namespace {

// A register window in miniature: eight toolbar buttons, a register menu,
// a search menu and a utility item, three fields.
class Registro : public QDialog {
public:
    Registro()
    {
        auto* layout = new QVBoxLayout(this);
        auto* barra = new QMenuBar(this);
        layout->setMenuBar(barra);
        Toolbar1 = new ui::KeyedToolBar(this);
        for (const char* k : {"KeyVoltar", "KeyCadastrar", "KeyAlterar", "KeyExcluir", "KeyLimpar", "KeySalvar",
                              "KeyAnterior", "KeyProximo"})
            Toolbar1->addButton(QString::fromLatin1(k), QString::fromLatin1(k));
        layout->addWidget(Toolbar1);
        MenVolta = barra->addAction(QStringLiteral("&Volta"));
        auto* cad = barra->addMenu(QStringLiteral("Cadastro"));
        MenNovo = cad->addAction(QStringLiteral("Cadastrar Novo"));
        MenSalvar = cad->addAction(QStringLiteral("Salvar"));
        MenProc = barra->addMenu(QStringLiteral("&Procuras"));
        MenAnt = MenProc->addAction(QStringLiteral("Anterior"));
        MenProc->addSeparator();
        MeniCod = MenProc->addAction(QStringLiteral("Código"));
        MenCodLivre = barra->addAction(QStringLiteral("Código Livre"));
        // Created in the order A, B, C, which is Qt's default tab order; the key test expects
        // Enter in A to reach B.
        for (QLineEdit** e : {&A, &B, &C}) {
            *e = new QLineEdit(this);
            layout->addWidget(*e);
        }
        base = new CadastroBase(this);
        // The first Chave is the state while consulting, the second the state while editing.
        base->regra(MenVolta, Chave::Liga, Chave::Desliga);
        base->regra(MenNovo, Chave::Liga, Chave::Desliga);
        base->regra(MenProc, Chave::Liga, Chave::Desliga);
        // Mantem leaves the item as it is: both go off on consulting, and editing does not touch
        // them.
        base->regra({MenSalvar, MenCodLivre}, Chave::Desliga, Chave::Mantem);
        // Buttons go by position, counted from 1: 5 and 6 are KeyLimpar and KeySalvar, which are
        // on only while editing.
        base->regra(Toolbar1, {1, 2, 3, 4, 7, 8}, Chave::Liga, Chave::Desliga);
        base->regra(Toolbar1, {5, 6}, Chave::Desliga, Chave::Liga);
    }

    ui::KeyedToolBar* Toolbar1;
    QAction *MenVolta, *MenNovo, *MenSalvar, *MenAnt, *MeniCod, *MenCodLivre;
    QMenu* MenProc;
    QLineEdit *A, *B, *C;
    CadastroBase* base;
};

bool ligados(std::initializer_list<QAction*> acoes)
{
    for (QAction* a : acoes)
        if (!a->isEnabled())
            return false;
    return true;
}
// Not the opposite of ligados: for a mixed list both return false, so each check covers its whole
// list.
bool desligados(std::initializer_list<QAction*> acoes)
{
    for (QAction* a : acoes)
        if (a->isEnabled())
            return false;
    return true;
}

} // namespace

TEST(CadastroBase, EachModeSwitchesItsCommandsAndLeavesTheRest)
{
    Registro w;
    auto* t = w.Toolbar1;
    // Consulting comes first so that MenSalvar and MenCodLivre start switched off; entering edit
    // mode alone would not set them.
    w.base->entraConsulta();
    w.base->entraEdicao();
    EXPECT_EQ(w.base->modo(), Modo::Edicao);
    // MenAnt and MeniCod have no rule of their own: the rule for MenProc must reach the items
    // inside that menu too.
    EXPECT_TRUE(desligados({w.MenVolta, w.MenNovo, w.MenProc->menuAction(), w.MenAnt, w.MeniCod, t->button(1),
                            t->button(4), t->button(7), t->button(8)}));
    EXPECT_TRUE(ligados({t->button(5), t->button(6)}));

    // Edit mode leaves "same" items as the commands set them.
    w.MenSalvar->setEnabled(true);
    // Entering the same mode again applies the rules again, which shows that Mantem keeps an item
    // that is on as well as one that is off.
    w.base->entraEdicao();
    EXPECT_TRUE(w.MenSalvar->isEnabled());
    EXPECT_FALSE(w.MenCodLivre->isEnabled());

    w.base->entraConsulta();
    EXPECT_EQ(w.base->modo(), Modo::Consulta);
    EXPECT_TRUE(ligados({w.MenVolta, w.MenNovo, w.MenProc->menuAction(), w.MenAnt, w.MeniCod, t->button(1),
                         t->button(2), t->button(3), t->button(4), t->button(7), t->button(8)}));
    EXPECT_TRUE(desligados({w.MenSalvar, w.MenCodLivre, t->button(5), t->button(6)}));
}

TEST(CadastroBase, AHandlerErrorIsShownAndGoesNoFurther)
{
    Registro w;
    // The exception has to be caught in what liga connects, because Qt does not support exceptions
    // leaving a slot.
    w.base->liga(w.MenNovo, [] { throw std::runtime_error("falhou"); });
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    w.MenNovo->trigger();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("falhou"));
}

TEST(CadastroBase, FirstShowingRunsOnceAndLaterOnesDoNot)
{
    Registro w;
    int vezes = 0;
    // Registering runs nothing by itself; the function waits for the first show, and only then
    // does jaAtivado turn true.
    w.base->aoAbrir([&] { ++vezes; });
    EXPECT_FALSE(w.base->jaAtivado());
    w.show();
    w.hide();
    w.show();
    EXPECT_EQ(vezes, 1);
    EXPECT_TRUE(w.base->jaAtivado());
}

TEST(CadastroBase, UpGoesBackOnlyToTheNamedFieldWhileItIsOpen)
{
    Registro w;
    new ui::FieldWalk(&w);
    // Up in the first field goes to the second one given; with a null target, Up leaves the focus
    // where it is.
    w.base->voltaSoPara(w.B, w.A);
    w.base->voltaSoPara(w.A, nullptr);
    w.show();
    // The focus checks need an active window, as QApplication::focusWidget reports the focus of
    // that window.
    QApplication::setActiveWindow(&w);
    w.B->setFocus();
    QTest::keyClick(w.B, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.A);
    QTest::keyClick(w.A, Qt::Key_Up);   // the first field: Up goes nowhere
    EXPECT_EQ(QApplication::focusWidget(), w.A);
    QTest::keyClick(w.A, Qt::Key_Return);   // Enter is still the walk's
    EXPECT_EQ(QApplication::focusWidget(), w.B);
    // A disabled field cannot take the focus, so Up in B must stay in B and not look for some
    // other field.
    w.A->setEnabled(false);
    QTest::keyClick(w.B, Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.B);
}

class Navegacao : public ::testing::Test {
protected:
    Navegacao()
    {
        db = data::Database::create(pasta.file(QStringLiteral("t.db")));
        // The index orders the rows for anterior and proximo, and it is also what refuses a second
        // row with the same code, on which the save test relies.
        data::TableDef t{QStringLiteral("CatTeste"),
                         {data::field(QStringLiteral("Código"), data::FieldType::Long)},
                         {{QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true}}};
        db.createTable(t);
    }
    data::Recordset tabela()
    {
        auto rs = db.openTable(QStringLiteral("CatTeste"));
        rs.setIndex(QStringLiteral("iCódigo"));
        return rs;
    }
    // Declared before db, so that db is destroyed first, while its folder still exists.
    testing_support::TempFolder pasta;
    data::Database db;
    app::TextosNavegacao textos{QStringLiteral("Cadastro Vazio !")};
};

TEST_F(Navegacao, PreviousAndNextStopAtTheEndsWithTheirMessages)
{
    for (int c : {1, 2, 3})
        db.execute(QStringLiteral("INSERT INTO CatTeste VALUES (?)"), {c});
    auto rs = tabela();
    ui::testing::Script script;
    script.acknowledgeOkBoxes();

    // The table stands on 1 with nothing before it: the message appears, the row stays, and the
    // result is still true. True therefore means that there is a row to show, not that the
    // position moved.
    EXPECT_TRUE(app::anterior(rs, textos));   // at the first row
    EXPECT_EQ(rs.value(0).toInt(), 1);
    EXPECT_TRUE(app::proximo(rs, textos));
    EXPECT_TRUE(app::proximo(rs, textos));
    EXPECT_EQ(rs.value(0).toInt(), 3);
    // From 3 there is no next row, so the position comes back to 3 after the message. Were it left
    // past the end, the next anterior would give 3 and not 2.
    EXPECT_TRUE(app::proximo(rs, textos));    // past the last
    EXPECT_EQ(rs.value(0).toInt(), 3);
    EXPECT_TRUE(app::anterior(rs, textos));
    EXPECT_EQ(rs.value(0).toInt(), 2);
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Início do Arquivo"), QStringLiteral("Fim de Arquivo")}));
    for (const auto& m : script.messages()) {
        EXPECT_EQ(m.icon, ui::MsgIcon::Information);
        EXPECT_EQ(m.caption, QStringLiteral("Quelvo & Riradirozod"));
    }
}

TEST_F(Navegacao, AnEmptyRegisterSaysSoAndShowsNothing)
{
    auto rs = tabela();
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    // Even with this set, each call on the empty table gives one message and returns false, as
    // there is no row to show.
    textos.releNoVazio = true;
    EXPECT_FALSE(app::anterior(rs, textos));
    EXPECT_FALSE(app::proximo(rs, textos));
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Cadastro Vazio !"), QStringLiteral("Cadastro Vazio !")}));
}

TEST_F(Navegacao, SaveWritesAllOrNothingAndAsksWithTheRegistersWarning)
{
    // The retry question is joined to the register's own warning with a carriage return, not a
    // line feed.
    EXPECT_EQ(app::perguntaDeBloqueio(QStringLiteral("Ficha sendo atualizada por outro Usuário !")),
              QStringLiteral("Ficha sendo atualizada por outro Usuário !\rTentar gravação novamente ?"));
    // The first insert succeeds and the second breaks the unique code. The count of 0 afterwards
    // shows that the first was undone too, and the error reaches the caller instead of becoming a
    // retry question.
    EXPECT_THROW(app::gravaComPergunta(
                     db,
                     [&] {
                         db.execute(QStringLiteral("INSERT INTO CatTeste VALUES (1)"));
                         db.execute(QStringLiteral("INSERT INTO CatTeste VALUES (1)"));   // 3022
                     },
                     QStringLiteral("x")),
                 std::exception);
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTeste")).toInt(), 0);
    EXPECT_TRUE(app::gravaComPergunta(
        db, [&] { db.execute(QStringLiteral("INSERT INTO CatTeste VALUES (1)")); }, QStringLiteral("x")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTeste")).toInt(), 1);
}
