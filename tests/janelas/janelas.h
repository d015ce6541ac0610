#pragma once

// Every window of the program, as the window tests over all of them see it:
// how to build it on the test shop, its outer size (twips, frame and title
// bar included), whether it opens centred, and the panels that open in it
// later.
//
// A new window joins by one line in lista_janelas.cpp; the pairs of
// controls that may cover each other (a panel opened over fields) are
// listed beside it.

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

namespace janelas_teste {

// A panel that a command opens over its window, and how a clerk opens it.
struct Painel {
    const char* nome;   // the panel's object name
    std::function<void(QWidget&)> abre;
};

struct Janela {
    const char* nome;
    // 0 by 0 for a window that keeps its form's size.
    int larguraTwips;
    int alturaTwips;
    bool centrada;
    // Builds the window, hidden; the test shows it.
    std::function<std::unique_ptr<QWidget>()> cria;
    // Runs once the window is shown (the start-up of a main window).
    std::function<void(QWidget&)> aoMostrar = {};
    // The panels that open later: each is looked at open, on a window of its own.
    std::vector<Painel> paineis = {};
    // Prompts that no command alone opens (a key typed in a grid opens
    // them): the window walk tries their inputs too.
    std::vector<Painel> prompts = {};
};

// The sale window converting a quotation, a line of it marked "P": the
// prompt for its quantity open ("PainelQuant").
Painel quantidadeAVender();

const std::vector<Janela>& todasAsJanelas();

// Runs a window's command as a clerk does: its menu entry, or its button.
void aciona(QWidget& janela, const char* nome);

// Two controls of one window that may overlap: one is a panel laid over
// the other on purpose. "*" as the second name lets the first cover any
// sibling.
struct Sobreposicao {
    const char* janela;
    const char* controle;
    const char* outro;
};

const std::vector<Sobreposicao>& sobreposicoesPermitidas();

// Controls that their window places outside its visible area on purpose,
// never to be seen (a button kept only for its access key).
struct ForaDeVista {
    const char* janela;
    const char* controle;
};

const std::vector<ForaDeVista>& foraDeVistaDePropósito();

// Drop-down lists whose items are wider than their form can give the box:
// the box shows the start of the item chosen, and the list, open, shows
// every item whole (any other box shows its longest item whole).
struct ListaLarga {
    const char* janela;
    const char* controle;
};

const std::vector<ListaLarga>& listasMaisLargasQueACaixa();

// Grids whose columns are more than their window can show side by side:
// the clerk scrolls them sideways (every other grid shows all its headings
// whole).
const std::vector<ListaLarga>& gradesMaisLargasQueAJanela();

// Controls whose place or size is wrong in their form (outside the
// window with a real title bar, over a neighbour, caption cut): each is a
// fault to mend, listed so the checks hold every other control and every
// window added later. Mending one means deleting its line here.
struct FaltaConhecida {
    const char* janela;
    const char* controle;
};

const std::vector<FaltaConhecida>& faltasAindaPorCorrigir();

// Windows, or states of a window, that show inputs and hold nothing typed
// for a record or a setting: what is typed only sets up an action (a
// period, a file name, a search, a choice), and Esc and the close leave
// them as they do. Each says why; the walk of the window tests changes
// every other input it finds and requires a question before a change goes.
struct SoPreparaUmaAcao {
    const char* janela;
    const char* porque;
    // The command (object name) whose state only prepares an action; ""
    // for the window as it opens; none for the window in every state.
    const char* estado = nullptr;
    // The one input (object name) of that state that does; none for all.
    const char* entrada = nullptr;
};

const std::vector<SoPreparaUmaAcao>& janelasQueSoPreparamUmaAcao();

// Inputs that the keyboard cannot change where the walk finds them, by a
// rule of their window; each says why. Any other input the walk cannot
// change fails it.
struct EntradaFixa {
    const char* janela;
    const char* controle;
    const char* porque;
};

const std::vector<EntradaFixa>& entradasQueRecusamAMudanca();

// Questions whose "Sim" only goes on with what the clerk asked for (a
// print, a save, a step of a process) and destroys or undoes nothing: they
// may have "Sim" as their default. Every other question the window walk
// meets must answer "Não" to Enter. Each is named by the start of its
// text, and says why.
struct PerguntaQueSegue {
    const char* texto;
    const char* porque;
};

const std::vector<PerguntaQueSegue>& perguntasQueSoSeguem();

// Prepares the test shop's settings and tables that the windows read
// when they open (run once per test, after the shop is made).
void preparaLoja();

} // namespace janelas_teste
