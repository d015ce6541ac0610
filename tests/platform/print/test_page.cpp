/*
 * Prints a fixed two-page document and holds the character grids it must give, so a change to a
 * text, row or column here has to be made in both places. The document is ended before
 * printTestPage() returns, so callers can read the result at once.
 */
#include "test_page.h"

namespace print_test {

void printTestPage(print::Printer& printer)
{
    printer.setScaleMode(print::ScaleMode::Characters);
    printer.setPaperSize(print::paper::A4);
    printer.setFontName(QStringLiteral("arial"));
    printer.printLine();
    printer.setFontName(QStringLiteral("courier new"));
    printer.setFontSize(10);

    printer.line(0, 0, 40, 0);
    // The rule left the position at its end, column 40 of row 0, so column and row are both set
    // again.
    printer.setCurrentX(0);
    printer.setCurrentY(1);
    printer.printLine(QStringLiteral("Quelvo & Riradirozod"));
    printer.setCurrentX(5);
    printer.setCurrentY(3);
    printer.printText(QStringLiteral("Código"));
    // No position is set between the two calls: this text continues at column 11, where "Código"
    // ended.
    printer.printText(QStringLiteral(" Produto"));
    printer.setCurrentX(30);
    printer.setCurrentY(4);
    printer.printLine(QStringLiteral("R$ 1.234,56"));
    printer.line(0, 5, 40, 5);
    printer.setCurrentX(0);
    printer.setCurrentY(6);
    printer.printLine(QStringLiteral("Não existe impressora instalada !"));
    printer.newPage();

    printer.setFontName(QStringLiteral("arial"));
    printer.printLine();
    // The size is not set again, because the 10 from page 1 outlasts newPage().
    printer.setFontName(QStringLiteral("courier new"));
    printer.setCurrentX(2);
    printer.setCurrentY(0);
    printer.printLine(QStringLiteral("Página : 2"));
    printer.setCurrentX(10);
    printer.setCurrentY(8);
    printer.printLine(QStringLiteral("FIM"));
    printer.endDoc();
}

QStringList expectedPage1()
{
    return {
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Quelvo & Riradirozod"),
        QStringLiteral(""),
        QStringLiteral("     Código Produto"),
        QStringLiteral("                              R$ 1.234,56"),
        QStringLiteral("----------------------------------------"),
        QStringLiteral("Não existe impressora instalada !"),
    };
}

QStringList expectedPage2()
{
    return {
        QStringLiteral("  Página : 2"),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral(""),
        QStringLiteral("          FIM"),
    };
}

QStringList textOnly(const print::RecordedPage& page)
{
    // The page is const, so the rules are removed from a copy and the caller's recording keeps its
    // lines.
    print::RecordedPage copy = page;
    copy.lines.clear();
    return copy.grid();
}

} // namespace print_test
