/*
 * Watches a window for its first paint event, then stops watching and queues the callback with a
 * zero timer, so that it runs only after that paint is handled. The watcher is a child of the
 * window, and the pending call dies with it.
 */
#include "app/primeira_pintura.h"

#include <QEvent>
#include <QObject>
#include <QTimer>

namespace app {

namespace {

class PrimeiraPintura : public QObject {
public:
    PrimeiraPintura(QWidget& janela, std::function<void()> depois) : QObject(&janela), depois_(std::move(depois))
    {
        janela.installEventFilter(this);
    }

    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint) {
            objeto->removeEventFilter(this);
            QTimer::singleShot(0, this, depois_);
        }
        // The event is only observed; true would keep the window from painting.
        return false;
    }

private:
    std::function<void()> depois_;
};

} // namespace

void aposPrimeiraPintura(QWidget& janela, std::function<void()> depois)
{
    new PrimeiraPintura(janela, std::move(depois));
}

} // namespace app
