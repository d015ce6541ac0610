#include "platform/ui/twips.h"

#include "platform/ui/regras_janela.h"

#include <QEvent>
#include <QFont>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QWidget>
#include <QWindow>

namespace ui {

namespace {

std::optional<QMargins>& simulatedFrame()
{
    static std::optional<QMargins> frame;
    return frame;
}

// Holds a top-level window at an outer size: its inside is that size less
// the frame the window system gives it, which is known once the window is
// shown (and may change when the window manager frames it).
class TamanhoExterno : public QObject {
public:
    TamanhoExterno(QWidget* window, QSize outer) : QObject(window), outer_(outer)
    {
        setObjectName(QStringLiteral("TamanhoExterno"));
        window->installEventFilter(this);
    }
    void setOuter(QSize outer) { outer_ = outer; }
    void apply(QWidget* window) const
    {
        const QMargins m = frameMargins(window);
        window->setFixedSize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
        // A dialog's menu bar spans its inside, as a main window's does.
        if (qobject_cast<QMainWindow*>(window))
            return;
        for (QMenuBar* menus : window->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
            if (!window->layout() || window->layout()->menuBar() != menus)
                menus->resize(window->width(), menus->height());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Move)
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    QSize outer_;
};

} // namespace

QMargins frameMargins(const QWidget* window)
{
    if (simulatedFrame())
        return *simulatedFrame();
    if (const QWindow* h = window->windowHandle())
        return h->frameMargins();
    return {};
}

QSize outerSize(const QWidget* window)
{
    const QMargins m = frameMargins(window);
    return window->size().grownBy(m);
}

void centreTwips(QWidget* window, int screenWidth, int screenHeight)
{
    if (screenWidth <= 0 || screenHeight <= 0)
        return;
    const QSize outer = outerSize(window);
    window->move((twipsToPixels(screenWidth) - outer.width()) / 2, (twipsToPixels(screenHeight) - outer.height()) / 2);
}

namespace detail {
void setSimulatedFrame(std::optional<QMargins> frame) { simulatedFrame() = frame; }
} // namespace detail

void setFixedSizeTwips(QWidget* window, int width, int height)
{
    instalaRegrasDeJanela();
    const QSize outer = sizeFromTwips(width, height);
    if (!window->isWindow()) {
        window->setFixedSize(outer);
        return;
    }
    auto* tamanho = window->findChild<TamanhoExterno*>(QStringLiteral("TamanhoExterno"), Qt::FindDirectChildrenOnly);
    if (tamanho)
        tamanho->setOuter(outer);
    else
        tamanho = new TamanhoExterno(window, outer);
    tamanho->apply(window);
    if (window->windowFlags() & Qt::WindowMaximizeButtonHint) {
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

void setFontPoints(QWidget* widget, double points, bool bold)
{
    QFont f = widget->font();
    f.setPointSizeF(points);
    f.setBold(bold);
    widget->setFont(f);
}

QRect geometryTwips(const QWidget* widget)
{
    const QRect g = widget->geometry();
    return {pixelsToTwips(g.x()), pixelsToTwips(g.y()), pixelsToTwips(g.width()), pixelsToTwips(g.height())};
}

} // namespace ui
