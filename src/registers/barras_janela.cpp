/*
 * Makes room for a menu bar above a window's fixed layout by moving its other direct children down
 * by the menu's height, then sizes both bars and the window. Each call moves the children again,
 * so call it once, after they are placed.
 */
#include "registers/barras_janela.h"

#include "platform/ui/twips.h"

#include <QMenuBar>
#include <QToolBar>

namespace registers {

void encaixaBarras(QWidget* janela, QMenuBar* menus, QToolBar* barra, int larguraTwips, int alturaTwips,
                   int alturaBarraTwips)
{
    const int alturaMenu = menus->sizeHint().height();
    const auto filhos = janela->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : filhos)
        if (w != menus && w != barra)
            w->move(w->pos() + QPoint(0, alturaMenu));
    // The toolbar adds no height of its own: the given inner height must already include its
    // strip.
    const QSize dentro = ui::sizeFromTwips(larguraTwips, alturaTwips);
    menus->setGeometry(0, 0, dentro.width(), alturaMenu);
    barra->setGeometry(0, alturaMenu, dentro.width(), ui::twipsToPixels(alturaBarraTwips));
    janela->setFixedSize(dentro.width(), dentro.height() + alturaMenu);
}

} // namespace registers
