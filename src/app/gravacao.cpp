#include "app/gravacao.h"

#include "platform/data/atomic.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/ui/dialogs.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QThread>

namespace app {

QString perguntaTentarNovamente() { return QStringLiteral("Tentar gravação novamente ?"); }

bool gravaTudoOuNada(data::Database& db, const std::function<void()>& work, const QString& pergunta)
{
    for (;;) {
        try {
            data::runAtomically(db, work);
            return true;
        } catch (const data::Error& e) {
            if (!data::isLockError(e.number()) || db.transactionDepth() > 0)
                throw;
        }
        if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Question) != ui::Answer::Yes)
            return false;
    }
}

namespace {

// Holds back timer events while it is installed: a timer that comes due
// during the pause fires when the pause is over (its timer goes on running),
// so no work of its own, database work included, starts in the middle of a
// unit of work that is waiting for its next try.
class SemTemporizadores : public QObject {
public:
    SemTemporizadores() { QCoreApplication::instance()->installEventFilter(this); }
    ~SemTemporizadores() override { QCoreApplication::instance()->removeEventFilter(this); }
    SemTemporizadores(const SemTemporizadores&) = delete;
    SemTemporizadores& operator=(const SemTemporizadores&) = delete;

protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Timer; }
};

} // namespace

void instalaEsperaDeBloqueio()
{
    data::setLockWait([](std::chrono::milliseconds pausa) {
        QDeadlineTimer fim(pausa.count());
        if (!QCoreApplication::instance()) {
            QThread::msleep(static_cast<unsigned long>(pausa.count()));
            return;
        }
        const SemTemporizadores semTemporizadores;
        while (!fim.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers, 10);
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, std::max<qint64>(0, fim.remainingTime()))));
        }
    });
}

} // namespace app
