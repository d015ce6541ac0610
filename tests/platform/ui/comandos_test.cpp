/*
 * Builds a dialog's menu bar and toolbars from one table of commands, then checks what comes out
 * and what runs. A fixture holds the dialog, the bars returned by montaComandos and a list to
 * which the handlers append their names, so a test can fire commands by shortcut, button or menu
 * action and compare that list with the order expected. One handler throws instead of appending,
 * and the last test checks that its error ends in a message box and does not reach the caller.
 */
#include "platform/ui/comandos.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// A window with the shape of a register window: a command straight on the
// menu bar, two menus, a separator, commands only in the menu, one with a
// button on a second toolbar and a button with no menu item.
struct Janela {
    QDialog janela;
    QStringList rodados;
    ui::BarrasDeComandos barras;

    Janela()
    {
        // Makes a handler that logs a name. The inner lambda copies nome, since the reference
        // would be dead by the time the command runs; it keeps this, so the fixture has to stay
        // where it was built.
        const auto roda = [this](const QString& nome) { return [this, nome] { rodados << nome; }; };
        // Row order decides the menus: rows after an abreMenu go into that menu until the next
        // abreMenu, and MenVolta, ahead of the first, lands on the bar itself. The closing 2 asks
        // for two toolbars; the 1 on MenSenha puts its button on the second, counting from 0.
        barras = ui::montaComandos(&janela, {
            {u"MenVolta"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, roda(u"volta"_s)},
            ui::abreMenu(u"MenCad"_s, u"&Cadastro"_s),
            {u"MenNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyNovo"_s, u"Novo Item"_s, roda(u"novo"_s)},
            {u"MenExc"_s, u"&Excluir Item"_s, {}, {}, {}, [] { throw std::runtime_error("sem acesso"); }},
            ui::separador(),
            {u"MenImprimir"_s, u"Imprimir"_s, u"F11"_s, {}, {}, roda(u"imprime"_s)},
            ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
            {u"MenAnt"_s, u"Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Item Anterior"_s, roda(u"anterior"_s),
             QStyle::SP_MediaSeekBackward},
            {u"meniCod"_s, u"Ordenada pelo &Código"_s, {}, {}, {}, roda(u"ordena"_s), {}, 0, true},
            {u"MenSenha"_s, u"Senhas"_s, {}, u"KeySenha"_s, u"Senhas"_s, roda(u"senha"_s), QStyle::SP_DialogApplyButton,
             1},
            {{}, {}, {}, u"KeyImprimir"_s, u"Imprimir Tudo"_s, roda(u"imprime"_s)}}, 2);
    }
};

QStringList textos(const QList<QAction*>& acoes)
{
    QStringList t;
    for (QAction* a : acoes)
        t << (a->isSeparator() ? u"-"_s : a->text());
    return t;
}

} // namespace

TEST(Comandos, MenusAndToolbarsFollowTheTable)
{
    Janela j;
    ASSERT_EQ(j.barras.menus->parent(), &j.janela);
    EXPECT_EQ(textos(j.barras.menus->actions()), QStringList({u"&Voltar"_s, u"&Cadastro"_s, u"&Procuras"_s}));
    QMenu* cad = j.barras.menu(u"MenCad"_s);
    ASSERT_TRUE(cad);
    EXPECT_EQ(textos(cad->actions()),
              QStringList({u"Cadastrar Novo"_s, u"&Excluir Item"_s, u"-"_s, u"Imprimir"_s}));
    EXPECT_EQ(textos(j.barras.menu(u"MenProc"_s)->actions()), QStringList({u"Anterior"_s, u"Ordenada pelo &Código"_s, u"Senhas"_s}));
    EXPECT_EQ(j.barras.acao(u"MenNovo"_s)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));
    EXPECT_EQ(j.barras.acao(u"MenImprimir"_s)->shortcut(), QKeySequence(Qt::Key_F11));
    EXPECT_TRUE(j.barras.acao(u"MenExc"_s)->shortcut().isEmpty());
    EXPECT_TRUE(j.barras.acao(u"meniCod"_s)->isCheckable());
    EXPECT_FALSE(j.barras.acao(u"MenAnt"_s)->isCheckable());

    ASSERT_EQ(j.barras.barras.size(), 2u);
    ui::KeyedToolBar* b1 = j.barras.barras[0];
    ui::KeyedToolBar* b2 = j.barras.barras[1];
    EXPECT_EQ(b1->objectName(), u"Toolbar1"_s);
    EXPECT_EQ(b2->objectName(), u"Toolbar2"_s);
    ASSERT_EQ(b1->buttonCount(), 4);
    EXPECT_EQ(b1->key(b1->button(1)), u"KeyVoltar"_s);
    EXPECT_EQ(b1->key(b1->button(2)), u"KeyNovo"_s);
    EXPECT_EQ(b1->button(2)->text(), u"Novo Item"_s);
    EXPECT_EQ(b1->key(b1->button(3)), u"KeyAnterior"_s);
    EXPECT_EQ(b1->key(b1->button(4)), u"KeyImprimir"_s);
    // Seven named menu items: MenVolta, MenNovo, MenExc, MenImprimir, MenAnt, meniCod and
    // MenSenha. The two menus, the separator and the row with just a button are not counted.
    EXPECT_EQ(j.barras.itens.size(), 7);
    ASSERT_EQ(b2->buttonCount(), 1);
    EXPECT_EQ(b2->key(b2->button(1)), u"KeySenha"_s);
    // Every button shows a picture: the key's standard one or the row's own.
    const QSize s(16, 16);
    EXPECT_EQ(b1->button(1)->icon().pixmap(s).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_ArrowBack).pixmap(s).toImage());
    EXPECT_EQ(b1->button(3)->icon().pixmap(s).toImage(),
              QApplication::style()->standardIcon(QStyle::SP_MediaSeekBackward).pixmap(s).toImage());
    EXPECT_EQ(b1->toolButtonStyle(), Qt::ToolButtonIconOnly);
}

TEST(Comandos, MenuItemKeyAndButtonRunTheSameHandler)
{
    Janela j;
    j.janela.show();
    // Qt matches shortcuts against the active window, so without this the keyClick calls could run
    // nothing.
    QApplication::setActiveWindow(&j.janela);
    QTest::keyClick(&j.janela, Qt::Key_N, Qt::ControlModifier);
    j.barras.barras[0]->click(u"KeyNovo"_s);
    j.barras.acao(u"MenNovo"_s)->trigger();
    QTest::keyClick(&j.janela, Qt::Key_F11);
    j.barras.barras[1]->click(u"KeySenha"_s);
    j.barras.barras[0]->click(u"KeyImprimir"_s);
    j.barras.acao(u"MenVolta"_s)->trigger();
    EXPECT_EQ(j.rodados, QStringList({u"novo"_s, u"novo"_s, u"novo"_s, u"imprime"_s, u"senha"_s, u"imprime"_s, u"volta"_s}));
}

TEST(Comandos, AFailingHandlerShowsItsErrorAndLetsNothingOut)
{
    Janela j;
    ui::testing::Script script;
    // Set before the trigger, because the box opens while the trigger is still running and needs
    // its answer there.
    script.acknowledgeOkBoxes();
    EXPECT_NO_THROW(j.barras.acao(u"MenExc"_s)->trigger());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, u"sem acesso"_s);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
}
