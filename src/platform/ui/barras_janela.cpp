/*
 * Lays a menu bar and a toolbar over a window whose controls have fixed positions. encaixaBarras
 * moves the controls and sizes the window once; the Largura object it leaves behind, a child of
 * the window, then follows the window's resize events and keeps both bars at its width.
 */
#include "platform/ui/barras_janela.h"

#include "platform/ui/twips.h"

#include <QEvent>
#include <QMenuBar>
#include <QPointer>
#include <QToolBar>

namespace ui {

namespace {

// Keeps the menu bar and the toolbar as wide as the window's inside, which
// is known once the window system has framed it.
class Largura : public QObject {
public:
    Largura(QWidget* janela, QMenuBar* menus, QToolBar* barra) : QObject(janela), menus_(menus), barra_(barra)
    {
        janela->installEventFilter(this);
        ajusta(janela->width());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize)
            ajusta(static_cast<QWidget*>(watched)->width());
        // The event is watched, not consumed, so the window still handles its own resize.
        return false;
    }

private:
    void ajusta(int largura)
    {
        if (menus_)
            menus_->resize(largura, menus_->height());
        if (barra_)
            barra_->resize(largura, barra_->height());
    }

    QPointer<QMenuBar> menus_;
    QPointer<QToolBar> barra_;
};

} // namespace

void encaixaBarras(QWidget* janela, QMenuBar* menus, QToolBar* barra, int larguraTwips, int alturaTwips,
                   int alturaBarraTwips)
{
    const int alturaMenu = menus->sizeHint().height();
    const auto filhos = janela->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    // Direct children are enough, as nested controls move with their parent. Call this once, after
    // the form's controls exist: a second call would push them down again.
    for (QWidget* w : filhos)
        if (w != menus && w != barra)
            w->move(w->pos() + QPoint(0, alturaMenu));
    ui::setFixedSizeTwips(janela, larguraTwips, alturaTwips);
    menus->setGeometry(0, 0, janela->width(), alturaMenu);
    barra->setGeometry(0, alturaMenu, janela->width(), ui::twipsToPixels(alturaBarraTwips));
    new Largura(janela, menus, barra);
}

} // namespace ui
