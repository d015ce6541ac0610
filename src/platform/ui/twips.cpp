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

// Holds a top-level window at an outer size and in the middle of a screen.
// The frame the window system draws is known only once the window is shown,
// and a window manager may frame it later still: each time the frame turns
// out other than the one the window was sized and centred with, the inside
// is made the outer size less that frame and the window, frame included,
// is centred again. A window the user has moved since keeps its place.
class Moldura : public QObject {
public:
    explicit Moldura(QWidget* window) : QObject(window)
    {
        setObjectName(QStringLiteral("Moldura"));
        window->installEventFilter(this);
    }
    static Moldura* of(QWidget* window)
    {
        auto* m = window->findChild<Moldura*>(QStringLiteral("Moldura"), Qt::FindDirectChildrenOnly);
        return m ? m : new Moldura(window);
    }

    void setOuter(QSize outer) { outer_ = outer; }
    void setScreen(QSize screen) { screen_ = screen; }

    void applySize(QWidget* window) const
    {
        if (!outer_.isValid())
            return;
        const QMargins m = frameMargins(window);
        window->setFixedSize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
        // A dialog's menu bar spans its inside, as a main window's does.
        if (qobject_cast<QMainWindow*>(window))
            return;
        for (QMenuBar* menus : window->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
            if (!window->layout() || window->layout()->menuBar() != menus)
                menus->resize(window->width(), menus->height());
    }

    void centre(QWidget* window)
    {
        if (!screen_.isValid())
            return;
        const QSize outer = outer_.isValid() ? outer_ : outerSize(window);
        centredWith_ = frameMargins(window);
        placed_ = QPoint((screen_.width() - outer.width()) / 2, (screen_.height() - outer.height()) / 2);
        place(window);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWidget*>(watched);
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
            adjust(window, true);
            break;
        case QEvent::Resize:
            adjust(window, false);
            break;
        // A window manager may frame a window without moving it: the first
        // activation or painting after that finds the frame changed.
        case QEvent::WindowActivate:
            // A window manager may also place a window of its own accord as
            // it frames it: the window is found elsewhere when it first
            // takes the focus, before anyone could move it.
            if (!activated_ && screen_.isValid())
                QMetaObject::invokeMethod(this, [this, window] { centreIfElsewhere(window); }, Qt::QueuedConnection);
            activated_ = true;
            [[fallthrough]];
        case QEvent::Paint:
            if (frameMargins(window) != sizedWith_)
                QMetaObject::invokeMethod(this, [this, window] { adjust(window, true); }, Qt::QueuedConnection);
            break;
        default:
            break;
        }
        return false;
    }

private:
    // The frame the window system reports for the window now (none before
    // it is shown, none offscreen).
    static QMargins systemFrame(const QWidget* window)
    {
        const QWindow* h = window->windowHandle();
        return h && window->testAttribute(Qt::WA_WState_Created) ? h->frameMargins() : QMargins();
    }

    // Puts the window's frame at `placed_`. Before the window exists the
    // window system takes the place as the frame's. Once it exists the
    // place is given for the inside, by the frame the window system reports
    // now: the frame a widget keeps of its own follows a window manager's
    // framing only at the next move the manager reports, and a move by it
    // in between would put the inside where the frame was to go.
    void place(QWidget* window) const
    {
        if (!window->testAttribute(Qt::WA_WState_Created) || !window->windowHandle()) {
            window->move(placed_);
            return;
        }
        const QMargins m = systemFrame(window);
        window->setGeometry(QRect(placed_ + QPoint(m.left(), m.top()), window->size()));
    }

    void centreIfElsewhere(QWidget* window)
    {
        if (!window->isVisible())
            return;
        const QMargins m = systemFrame(window);
        if (window->geometry().topLeft() != placed_ + QPoint(m.left(), m.top()))
            centre(window);
    }

    void adjust(QWidget* window, bool always)
    {
        if (busy_)
            return;
        busy_ = true;
        const QMargins m = frameMargins(window);
        if (always || m != sizedWith_) {
            sizedWith_ = m;
            applySize(window);
        }
        // Centred again only while it stands where it was put: its frame
        // there, or its inside where a window manager took the place asked
        // for the inside's.
        const QPoint inside = window->geometry().topLeft();
        const QMargins system = systemFrame(window);
        const bool wherePut = inside == placed_ || inside == placed_ + QPoint(system.left(), system.top());
        if (screen_.isValid() && m != centredWith_ && wherePut)
            centre(window);
        busy_ = false;
    }

private:
    QSize outer_;
    QSize screen_;
    QMargins sizedWith_;
    QMargins centredWith_;
    QPoint placed_;
    bool busy_ = false;
    bool activated_ = false;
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
    if (!window->isWindow()) {
        const QSize outer = window->size();
        window->move((twipsToPixels(screenWidth) - outer.width()) / 2, (twipsToPixels(screenHeight) - outer.height()) / 2);
        return;
    }
    Moldura* moldura = Moldura::of(window);
    moldura->setScreen(sizeFromTwips(screenWidth, screenHeight));
    moldura->centre(window);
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
    Moldura* moldura = Moldura::of(window);
    moldura->setOuter(outer);
    moldura->applySize(window);
    // A window of fixed size has no maximise button; a window manager
    // draws only the buttons a window names once it names any.
    Qt::WindowFlags flags = window->windowFlags();
    if (!(flags & Qt::CustomizeWindowHint)) {
        flags |= Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;
        if (window->windowType() == Qt::Window)
            flags |= Qt::WindowMinimizeButtonHint;   // a main window can be minimised, a dialog cannot
    }
    flags &= ~Qt::WindowMaximizeButtonHint;
    if (flags != window->windowFlags()) {
        const bool shown = window->isVisible();   // changing the flags hides a window
        window->setWindowFlags(flags);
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
