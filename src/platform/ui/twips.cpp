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
// and a window manager frames it later still, may place it where it likes
// as it does, and reports the frame, the place and the activation in any
// order. A window asked to be centred stays "to be centred" until the window
// system reports it framed and with its frame in the middle; until then
// every report (shown, moved, resized, painted, activated) finds it where it
// stands and puts it back in the middle, whoever put it elsewhere: no one
// else could have moved a window not yet framed. Once centred, a move is
// the user's and the window keeps its place. Each time the frame turns out
// other than the one the window was sized with, the inside is made the
// outer size less that frame; a window still where it was centred when its
// frame changes is centred again with the new frame.
class Moldura : public QObject {
public:
    explicit Moldura(QWidget* window) : QObject(window), window_(window)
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

    void applySize() const
    {
        if (!outer_.isValid())
            return;
        const QMargins m = frameMargins(window_);
        window_->setFixedSize(outer_.width() - m.left() - m.right(), outer_.height() - m.top() - m.bottom());
        // A dialog's menu bar spans its inside, as a main window's does.
        if (qobject_cast<QMainWindow*>(window_))
            return;
        for (QMenuBar* menus : window_->findChildren<QMenuBar*>(Qt::FindDirectChildrenOnly))
            if (!window_->layout() || window_->layout()->menuBar() != menus)
                menus->resize(window_->width(), menus->height());
    }

    void centre()
    {
        if (!screen_.isValid())
            return;
        toCentre_ = true;
        attempts_ = 0;
        place();
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        // Shown, the window is not on the screen yet: what it reports then
        // is what it asks for, nothing the window system has done.
        case QEvent::Show:
            follow(false, true);
            break;
        case QEvent::Move:
            follow(true, true);
            break;
        case QEvent::Resize:
            follow(true, false);
            break;
        // Reports that come while the window is being painted or activated
        // are looked at once that is over.
        case QEvent::WindowActivate:
        case QEvent::Paint:
            if (!followQueued_ && (toCentre_ || frameMargins(window_) != sizedWith_)) {
                followQueued_ = true;
                QMetaObject::invokeMethod(this, [this] { followQueued_ = false; follow(true, true); }, Qt::QueuedConnection);
            }
            break;
        default:
            break;
        }
        return false;
    }

private:
    // A window manager that keeps putting a window elsewhere has its way
    // after this many tries.
    static constexpr int MaxAttempts = 16;

    // The frame the window system reports for the window now (none before
    // it is shown, none offscreen).
    QMargins systemFrame() const
    {
        const QWindow* h = window_->windowHandle();
        return h && window_->testAttribute(Qt::WA_WState_Created) ? h->frameMargins() : QMargins();
    }

    // Where the frame's top left goes for the window to stand in the
    // middle of the screen, with the frame known now.
    QPoint centrePoint() const
    {
        const QSize outer = outer_.isValid() ? outer_ : outerSize(window_);
        return {(screen_.width() - outer.width()) / 2, (screen_.height() - outer.height()) / 2};
    }

    // Where the window system reports the window's inside, for its frame
    // to stand at `frame`: before the window exists, where a move puts it.
    QPoint insideFor(QPoint frame) const
    {
        const QMargins m = systemFrame();
        return frame + QPoint(m.left(), m.top());
    }

    // Puts the window's frame in the middle. Before the window exists the
    // window system takes the place as the frame's. Once it exists the
    // place is given for the inside, by the frame the window system reports
    // now: the frame a widget keeps of its own follows a window manager's
    // framing only at the next move the manager reports, and a move by it
    // in between would put the inside where the frame was to go.
    void place()
    {
        centredAt_ = centrePoint();
        centredWith_ = frameMargins(window_);
        if (!window_->testAttribute(Qt::WA_WState_Created) || !window_->windowHandle()) {
            window_->move(centredAt_);
            return;
        }
        window_->setGeometry(QRect(insideFor(centredAt_), window_->size()));
    }

    // Brings size and place in line with what the window system reports;
    // `reported` when the window stands where the window system put it.
    // The size is set again when the frame has changed, or `always`.
    void follow(bool reported, bool always)
    {
        if (busy_)
            return;
        busy_ = true;
        const QMargins frame = frameMargins(window_);
        if (frame != sizedWith_)
            attempts_ = 0;   // a new frame: the window manager's doing, not a refusal
        if (always || frame != sizedWith_) {
            sizedWith_ = frame;
            applySize();
        }
        if (screen_.isValid() && window_->isVisible()) {
            const QPoint inside = window_->geometry().topLeft();
            // A window centred with a frame that has changed since is
            // centred again while it stands where it was centred.
            if (!toCentre_ && frame != centredWith_ && (inside == centredInside_ || inside == insideFor(centredAt_)))
                toCentre_ = true;
            if (toCentre_) {
                if (inside == insideFor(centrePoint())) {
                    centredAt_ = centrePoint();
                    centredWith_ = frame;
                    centredInside_ = inside;
                    toCentre_ = !reported || frame.isNull();   // centred for good once framed
                } else if (attempts_ < MaxAttempts) {
                    ++attempts_;
                    place();
                }
            }
        }
        busy_ = false;
    }

    QWidget* window_;
    QSize outer_;
    QSize screen_;
    QMargins sizedWith_;
    QMargins centredWith_;
    QPoint centredAt_;
    QPoint centredInside_;
    bool toCentre_ = false;
    int attempts_ = 0;
    bool busy_ = false;
    bool followQueued_ = false;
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
    moldura->centre();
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
    moldura->applySize();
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
