#pragma once

#include <QString>

class QWidget;

// The program's help calls: the main window registers itself as the owner
// of the help window when it loads, opens the contents from its help menu
// (F1) and closes the help window when it unloads. The pages are our own
// HTML pages (":/help/<topic>.html", or a "help" folder beside the
// program), shown by the help window of platform/os.
namespace app {

// Keeps `janela` (the main window) as the owner of every help call; the help
// window closes with it.
void Inicia_Ajuda(QWidget* janela);

// The window kept by Inicia_Ajuda, or null.
QWidget* JanelaAjuda();

// Opens the help window on the contents, or on one topic ("frmtexto",
// "frmselfunc#ok"), raising it when it is open already. Answers false when
// the topic has no page (the contents are shown instead).
bool Mostra_Ajuda(const QString& topico = {});

// Closes the help window, when it is open.
void Fecha_Ajuda();

} // namespace app
