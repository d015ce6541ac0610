/*
 * Lays out a report page in character cells: paper, fonts, rules, header and page change. The
 * constructor picks the row and column set for the paper; prepara must run before the first page
 * is written, and vira repeats it for each page after that.
 */
#include "reports/FrmConsOrc_folha.h"

#include "app/estado.h"
#include "platform/os/format.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "app/titulo.h"

#include <QApplication>

using namespace Qt::StringLiterals;

namespace reports {

namespace {
constexpr FolhaRelatorio kA5{9, 47, 48, 59, 53};
constexpr FolhaRelatorio kOutras{10, 60, 61, 72, 79};
constexpr int kLarguraRegua = 110;
} // namespace

int papelDoRelatorio()
{
    auto& papel = app::estado().config.cPapel;
    // The reference points into the configuration, so the assignment below outlasts this call.
    if (!papel || *papel == 0)
        papel = print::paper::Letter;
    return *papel;
}

PaginaDeRelatorio::PaginaDeRelatorio(print::Printer& impressora, int papel)
    : p_(impressora), papel_(papel), folha_(papel == print::paper::A5 ? kA5 : kOutras)
{
    p_.setScaleMode(print::ScaleMode::Characters);
}

bool PaginaDeRelatorio::a5() const { return papel_ == print::paper::A5; }

void PaginaDeRelatorio::prepara()
{
    p_.setPaperSize(papel_);
    p_.setFontName(u"arial"_s);
    p_.printLine();
    p_.setFontName(u"courier new"_s);
    p_.setFontSize(folha_.fonte);
}

void PaginaDeRelatorio::regua(int linha) { p_.line(0, linha, kLarguraRegua, linha); }

void PaginaDeRelatorio::escreve(int linha, const QString& texto, int coluna)
{
    p_.setCurrentX(coluna);
    p_.setCurrentY(linha);
    p_.printText(texto);
}

void PaginaDeRelatorio::cabecalho(const QString& titulo, const QString& loja, int pagina, const QDate& hoje)
{
    const QString t = titulo.trimmed();
    regua(0);
    // The blanks push the title to end at W: a title of 29 characters on A5 gets 59 - 29 = 30. One
    // longer than W gets none and runs past it.
    escreve(1, app::titulo() + QString(qMax(0, folha_.largura - int(t.size())), u' ') + t);
    escreve(2, loja);
    regua(3);
    escreve(4, u"Página : "_s + QString::number(pagina));
    escreve(4, u"Data : "_s + os::format(hoje, "dd/mm/yyyy"), folha_.colunaData);
    regua(5);
}

void PaginaDeRelatorio::vira()
{
    // Drawn before newPage, as it belongs to the page being closed.
    regua(folha_.reguaFinal);
    p_.newPage();
    prepara();
}

} // namespace reports
