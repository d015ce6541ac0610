#pragma once

class QMenuBar;
class QToolBar;
class QWidget;

namespace ui {

// Puts a menu bar and a toolbar across the top of a register window whose
// controls a form placed in twips, and holds the window at its size: the
// form's controls move down by the menu bar's height, the toolbar lies
// under the menu bar (`alturaBarra` twips high, over the form's top
// strip, as wide as the window), and the window's outer size, frame
// included, is held at `largura` x `altura` twips.
void encaixaBarras(QWidget* janela, QMenuBar* menus, QToolBar* barra, int larguraTwips, int alturaTwips,
                   int alturaBarraTwips);

} // namespace ui
