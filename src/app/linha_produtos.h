#pragma once

#include <QString>

class QWidget;

// The product line around this program: its web site, the updates page and
// the presentation of the line's other titles.
namespace app {

// The product's web site and its updates page (path "/updates").
QString EnderecoSite();
QString EnderecoAtualizacoes();

// Opens them in the desktop's browser; what the browser shows is its own.
void AbreSite();
void AbreAtualizacoes();

// The presentation of the product line: a program and its page, looked for
// only in the program's own install folder (os::programFolder()), never in
// a folder derived from the data folder, which other computers can write.
QString ProgramaLinhaProdutos();   // <program folder>/linha-produtos
QString PaginaLinhaProdutos();     // <program folder>/linha-produtos.html

// What AbreLinhaProdutos did.
enum class LinhaAberta {
    Programa,   // the presentation program was started
    Pagina,     // the program is missing: its page was handed to the desktop
    Nada,       // nothing could be shown (no program and no page, or the program failed to start)
};

// Starts the product line's presentation without waiting for it. When the
// program is missing its page is opened instead; when the page is missing
// too, or the program will not start, nothing happens. Never shows a message
// and never throws. `janela` is the window that asks (the main window or the
// about window).
LinhaAberta AbreLinhaProdutos(QWidget* janela = nullptr);

} // namespace app
