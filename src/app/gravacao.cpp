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

void instalaEsperaDeBloqueio()
{
    data::setLockWait([](std::chrono::milliseconds pausa) {
        QDeadlineTimer fim(pausa.count());
        if (!QCoreApplication::instance()) {
            QThread::msleep(static_cast<unsigned long>(pausa.count()));
            return;
        }
        while (!fim.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 10);
            QThread::msleep(static_cast<unsigned long>(std::min<qint64>(10, std::max<qint64>(0, fim.remainingTime()))));
        }
    });
}

} // namespace app
