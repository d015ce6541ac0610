/*
 * Remembers the main window in a guarded pointer, which reads null once that window is destroyed,
 * and passes the help calls on to platform/os.
 */
#include "app/ajuda.h"

#include "platform/os/help.h"

#include <QPointer>
#include <QWidget>

namespace app {

namespace {
QPointer<QWidget> g_janelaAjuda;
} // namespace

void Inicia_Ajuda(QWidget* janela)
{
    g_janelaAjuda = janela;
    os::setHelpOwner(janela);
}

QWidget* JanelaAjuda() { return g_janelaAjuda.data(); }

bool Mostra_Ajuda(const QString& topico) { return os::showHelp(topico); }

void Fecha_Ajuda() { os::closeHelp(); }

} // namespace app
