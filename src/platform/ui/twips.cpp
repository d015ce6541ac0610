#include "platform/ui/twips.h"

#include <QWidget>

namespace ui {

void setFixedSizeTwips(QWidget* window, int width, int height)
{
    window->setFixedSize(sizeFromTwips(width, height));
    if (window->isWindow() && (window->windowFlags() & Qt::WindowMaximizeButtonHint)) {
        const bool shown = window->isVisible();   // changing the flags hides a window
        window->setWindowFlag(Qt::WindowMaximizeButtonHint, false);
        if (shown)
            window->show();
    }
}

void setGeometryTwips(QWidget* widget, int left, int top, int width, int height)
{
    widget->setGeometry(rectFromTwips(left, top, width, height));
}

void moveTwips(QWidget* widget, int left, int top)
{
    widget->move(twipsToPixels(left), twipsToPixels(top));
}

QRect geometryTwips(const QWidget* widget)
{
    const QRect g = widget->geometry();
    return {pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height())};
}

} // namespace ui
