#pragma once

#include <QKeySequence>
#include <QList>
#include <QString>
#include <QStyle>
#include <functional>
#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

class QAction;
class QKeyEvent;
class QMenu;
class QMenuBar;
class QObject;
class QWidget;

namespace ui {

class KeyedToolBar;

// One row of a window's command table: a menu item, a toolbar button, or
// both, running the same handler. The rows are read in order: a menu row
// (abreMenu) opens a menu on the menu bar, and the item rows after it go
// in it (before the first menu row, on the menu bar itself); a separator
// row (separador) draws a line in the menu. An item with a toolbar key
// also puts a button on toolbar `barra`, the buttons in the table's order.
struct Comando {
    enum class Tipo { Item, Menu, Separador };

    QString nome;             // the menu item's (or menu's) object name; empty: none
    QString legenda;          // the menu caption, & before its access key; empty: no menu item
    QKeySequence tecla;       // the menu item's shortcut
    QString chave;            // the toolbar button's key ("KeyNovo"); empty: no button
    QString dica;             // the button's text, shown as its tip
    std::function<void()> acao;   // run through ui::guarda: no exception leaves it
    // The button's picture; none: the standard picture of its key.
    std::optional<QStyle::StandardPixmap> figura = std::nullopt;
    int barra = 0;            // which toolbar, 0 for the first
    bool marcavel = false;    // a menu item with a check mark
    Tipo tipo = Tipo::Item;
};

// A menu row: the menu's object name and its caption.
Comando abreMenu(const QString& nome, const QString& legenda);
// A separator row in the menu last opened.
Comando separador();

// The menu bar and the toolbars built from a table, children of the window.
struct BarrasDeComandos {
    QMenuBar* menus = nullptr;
    std::vector<KeyedToolBar*> barras;   // object names "Toolbar1", "Toolbar2", ...
    QList<QAction*> itens;               // the menu items, in the table's order

    QAction* acao(const QString& nome) const;   // a menu item by object name; null when unknown
    QMenu* menu(const QString& nome) const;     // a menu by object name; null when unknown
    // Sets each pointer to the menu item (menu) of its object name.
    void atribui(std::initializer_list<std::pair<QAction**, QString>> itens) const;
    void atribui(std::initializer_list<std::pair<QMenu**, QString>> menus) const;
};

// Builds `janela`'s menu bar and `quantasBarras` toolbars from `tabela`.
// A handler's error shows in a box with caption `tituloDoErro` (empty: the
// program's title). Placing the bars in the window is the window's own
// business.
BarrasDeComandos montaComandos(QWidget* janela, const std::vector<Comando>& tabela, int quantasBarras = 1,
                               const QString& tituloDoErro = {});

// Runs the first of `comandos` that can be used now (an enabled menu item,
// or an enabled button shown in its window), as a click on it would.
// Answers whether there was one. Null entries are skipped.
bool executaPrimeiro(const std::vector<QObject*>& comandos);

} // namespace ui
