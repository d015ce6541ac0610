#pragma once

#include <QString>

namespace app {

enum class LoadOutcome {
    Continue,   // the data folder is settled; the start-up goes on
    Cancelled,  // the integration question was cancelled: the program ends
    Failed,     // a file or folder could not be used; the failure was shown
};

// The files the data folder depends on.
QString ostrasysPath();   // OSTRASYS.INI in the system folder
QString integraPath();    // INTEGRA.TXT in the program folder
QString quelvoIniPath();  // QUELVO.INI in the program folder
// The program folder's own data folder, "<program folder>/dados/".
QString pastaDadosPropria();
// The data folder's "PDF" folder, where the windows' PDF printer writes.
QString pastaPdf();

// Settles the data folder at each start, as the main window loads: reads
// OSTRASYS.INI (creating it, the "dados" folder and INTEGRA.TXT's "NALONE"
// on a computer where no program of the line made it), recovers when the
// folder it names is gone, asks the integration question once where another
// program of the line made OSTRASYS.INI, keeps the data in the program
// folder when INTEGRA.TXT says "N", and creates QUELVO.INI when missing.
// Sets CaminhoDados, AlturaTela and LarguraTela of the process state.
LoadOutcome Carrega_PastaDados();

// The data folder that Carrega_PastaDados() settles when it has nothing to
// make or ask, read from the files as they stand without writing, asking or
// changing anything (usable before the application object is made):
// empty where OSTRASYS.INI or INTEGRA.TXT is missing or unreadable.
QString pastaDadosGravada();

} // namespace app
