#pragma once

#include <QString>
#include <functional>

class QWidget;
namespace print { class Printer; }

namespace ui {

// How a print run shows itself to the user.
struct ComoImprimir {
    QString titulo;             // caption of its messages (empty: the program's title)
    QWidget* janela = nullptr;  // the hourglass over this window alone; none: over the whole program
    bool ampulheta = true;      // false: the pointer is left alone (for a run that asks questions)
};

// The one way the windows print: runs `trabalho`, which prints on
// `impressora` and hands its documents over, under the hourglass.
//
// With no printer installed (an empty printer list), `trabalho` does not run:
// "Não existe impressora instalada !" is shown with the exclamation icon.
// When the printer fails during the run (error 482) the document being
// printed is dropped and the same message is shown. A PDF printer whose
// folder is a link (error 75) prints nothing and says so in its own words.
// Any other failure drops
// the document too and is thrown on to the caller, whose guard shows it. In
// every case the pointer is back before any message, and no document is left
// printing on `impressora`.
//
// Answers whether `trabalho` ran to its end.
bool imprime(print::Printer& impressora, const std::function<void()>& trabalho, const ComoImprimir& como = {});

} // namespace ui
