#include "app/FrmInicio.h"
#include "app/base_antecipada.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/fontes.h"
#include "app/gravacao.h"
#include "app/memoria_inicio.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/figuras.h"
#include "programa/inicio.h"
#include "app/titulo.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QThreadPool>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// For the start-up benchmark only: with QUELVO_MEDE_INICIO set, the program
// ends as soon as its login window has first been painted, writing on its
// standard output "<CLOCK_MONOTONIC ms> <processor ms> <peak memory KiB>
// <threads>".
// Without it, nothing of this runs.
class MedeInicio : public QObject {
public:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        if (evento->type() == QEvent::Paint && objeto->isWidgetType()
            && qobject_cast<app::FrmInicio*>(static_cast<QWidget*>(objeto)->window())) {
            // Once the painting under way has reached the screen.
            QTimer::singleShot(0, [] { relata(); });
            QCoreApplication::instance()->removeEventFilter(this);
        }
        return false;
    }

private:
    [[noreturn]] static void relata()
    {
        timespec processador{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &processador);
        long pico = -1, linhas = -1;
        QFile estado(QStringLiteral("/proc/self/status"));
        if (estado.open(QIODevice::ReadOnly))
            for (const QByteArray& linha : estado.readAll().split('\n')) {
                if (linha.startsWith("VmHWM:"))
                    pico = linha.mid(6).trimmed().split(' ').value(0).toLong();
                if (linha.startsWith("Threads:"))
                    linhas = linha.mid(8).trimmed().toLong();
            }
        std::printf("%.3f %.3f %ld %ld\n",
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count(),
                    double(processador.tv_sec) * 1e3 + double(processador.tv_nsec) / 1e6, pico, linhas);
        std::fflush(stdout);
        std::_Exit(0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    // Before any thread starts: the threads of the start ask for their
    // memory at once (see memoria_inicio.h).
    app::ajustaMemoriaDoPrograma();
    // The fonts are read, and the database of the data folder the files
    // name read, while the window system starts and the login is made.
    app::comecaLeituraDasFontes();
    app::antecipaBase(app::pastaDadosGravada());
    QApplication app(argc, argv);
    // The toolkit hands a large gradient or picture fill (the start panel's
    // box, a group box's frame) out to the shared thread pool, which starts
    // a thread per processor the first time: for windows of this size that
    // costs more than it saves, all the more on a busy machine. One helper
    // thread takes those fills whole.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
    // The windows' pictures are read as PNG, so making and painting the
    // first windows loads none of the image-format plugins.
    ui::instalaEstiloDoPrograma();
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    ui::setApplicationTitle(app::titulo());
    app::instalaEsperaDeBloqueio();
    MedeInicio medida;
    if (qEnvironmentVariableIsSet("QUELVO_MEDE_INICIO"))
        app.installEventFilter(&medida);
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    if (pasta == app::LoadOutcome::Continue)
        app::antecipaBase(app::estado().CaminhoDados);
    app::esperaLeituraDasFontes();
    programa::InicioDoPrograma inicio;
    if (!inicio.executa(pasta))
        return 0;
    return app.exec();
}
