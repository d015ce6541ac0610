/*
 * Gives the addresses of the product's site and updates page, opens them through the desktop, and
 * shows the product line's presentation from the program folder, preferring the program to the
 * page.
 */
#include "app/linha_produtos.h"

#include "platform/os/desktop.h"
#include "platform/os/folders.h"

#include <QFileInfo>
#include <QProcess>

namespace app {

QString EnderecoSite() { return QStringLiteral("http://www.pravenco.example"); }

QString EnderecoAtualizacoes() { return EnderecoSite() + QStringLiteral("/updates"); }

void AbreSite() { os::openAddress(EnderecoSite()); }

void AbreAtualizacoes() { os::openAddress(EnderecoAtualizacoes()); }

QString ProgramaLinhaProdutos() { return os::joinPath(os::programFolder(), QStringLiteral("linha-produtos")); }

QString PaginaLinhaProdutos() { return os::joinPath(os::programFolder(), QStringLiteral("linha-produtos.html")); }

LinhaAberta AbreLinhaProdutos(QWidget* /*janela*/)
{
    try {
        const QString programa = ProgramaLinhaProdutos();
        // Once the program file exists, its start alone decides the answer: a failed start gives
        // Nada and the page is not tried. It runs detached, so it can outlive this process.
        if (QFileInfo(programa).isFile())
            return QProcess::startDetached(programa, {}, os::programFolder()) ? LinhaAberta::Programa
                                                                               : LinhaAberta::Nada;
        const QString pagina = PaginaLinhaProdutos();
        if (QFileInfo(pagina).isFile() && os::openAddress(pagina))
            return LinhaAberta::Pagina;
    } catch (...) {
        // Nothing of the presentation may disturb the caller.
    }
    return LinhaAberta::Nada;
}

} // namespace app
