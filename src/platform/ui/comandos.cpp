/*
 * Turns a window's command table into a menu bar, toolbars and connected handlers. montaComandos
 * walks the table once, the menu opened last taking the items and separators that follow; a row's
 * menu item and button are both connected through liga to the same handler. The lookups of
 * BarrasDeComandos go by object name, so a row without a name cannot be found through them.
 * executaPrimeiro needs no table: it works on whatever actions and buttons it is handed.
 */
#include "platform/ui/comandos.h"

#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"

#include <QAbstractButton>
#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

namespace ui {

Comando abreMenu(const QString& nome, const QString& legenda)
{
    Comando c;
    c.nome = nome;
    c.legenda = legenda;
    c.tipo = Comando::Tipo::Menu;
    return c;
}

Comando separador()
{
    Comando c;
    c.tipo = Comando::Tipo::Separador;
    return c;
}

QAction* BarrasDeComandos::acao(const QString& nome) const
{
    return menus ? menus->findChild<QAction*>(nome) : nullptr;
}

QMenu* BarrasDeComandos::menu(const QString& nome) const
{
    return menus ? menus->findChild<QMenu*>(nome) : nullptr;
}

void BarrasDeComandos::atribui(std::initializer_list<std::pair<QAction**, QString>> itens) const
{
    // An unknown name sets the caller's pointer to null, whatever it held before.
    for (const auto& [onde, nome] : itens)
        *onde = acao(nome);
}

void BarrasDeComandos::atribui(std::initializer_list<std::pair<QMenu**, QString>> menus) const
{
    for (const auto& [onde, nome] : menus)
        *onde = menu(nome);
}

namespace {

void liga(QAction* a, QWidget* janela, const std::function<void()>& acao, const QString& titulo)
{
    // The lambda keeps its own copies of the handler and the title, so the table may go once the
    // bars are built. With `janela` as context, the connection ends with the window.
    if (acao)
        QObject::connect(a, &QAction::triggered, janela, [acao, titulo] { guarda(acao, titulo); });
}

} // namespace

BarrasDeComandos montaComandos(QWidget* janela, const std::vector<Comando>& tabela, int quantasBarras,
                               const QString& tituloDoErro)
{
    BarrasDeComandos b;
    b.menus = new QMenuBar(janela);
    for (int i = 1; i <= quantasBarras; ++i) {
        auto* barra = new KeyedToolBar(janela);
        barra->setObjectName(QStringLiteral("Toolbar") + QString::number(i));
        b.barras.push_back(barra);
    }
    QMenu* menu = nullptr;
    for (const Comando& c : tabela) {
        switch (c.tipo) {
        case Comando::Tipo::Menu:
            menu = b.menus->addMenu(c.legenda);
            if (!c.nome.isEmpty())
                menu->setObjectName(c.nome);
            continue;
        case Comando::Tipo::Separador:
            if (menu)
                menu->addSeparator();
            continue;
        case Comando::Tipo::Item:
            break;
        }
        if (!c.legenda.isEmpty()) {
            QAction* a = menu ? menu->addAction(c.legenda) : b.menus->addAction(c.legenda);
            if (!c.nome.isEmpty())
                a->setObjectName(c.nome);
            if (!c.tecla.isEmpty())
                a->setShortcut(c.tecla);
            a->setCheckable(c.marcavel);
            liga(a, janela, c.acao, tituloDoErro);
            b.itens << a;
        }
        // A button for a toolbar that was not built is left out: with quantasBarras 1, a row with
        // barra 1 keeps its menu item and gets no button.
        if (!c.chave.isEmpty() && c.barra >= 0 && c.barra < quantasBarras) {
            KeyedToolBar* barra = b.barras[size_t(c.barra)];
            const QIcon figura = c.figura ? janela->style()->standardIcon(*c.figura) : QIcon();
            liga(barra->addButton(c.chave, c.dica, figura), janela, c.acao, tituloDoErro);
        }
    }
    return b;
}

bool executaPrimeiro(const std::vector<QObject*>& comandos)
{
    for (QObject* c : comandos) {
        if (auto* a = qobject_cast<QAction*>(c); a && a->isEnabled()) {
            a->trigger();
            return true;
        }
        // isVisibleTo ignores whether the window itself is shown, but passes over a button on a
        // hidden panel.
        if (auto* b = qobject_cast<QAbstractButton*>(c); b && b->isEnabled() && b->isVisibleTo(b->window())) {
            b->click();
            return true;
        }
    }
    return false;
}

} // namespace ui
