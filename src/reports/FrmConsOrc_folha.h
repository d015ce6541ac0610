#pragma once

// What the printouts of the quotation query and of the two histories
// share: the page of a character-cell report.

#include <QDate>
#include <QString>

namespace print { class Printer; }

namespace reports {

// The report paper from the configuration; 0 (none chosen) prints on
// Letter and stays Letter for the next printout.
int papelDoRelatorio();

// Rows and columns of a report page that depend on the paper (A5 or other).
struct FolhaRelatorio {
    double fonte;      // Courier New size
    int limite;        // a record that would start on this row starts a new page
    int reguaFinal;    // row of the rule closing a full page
    int largura;       // W: the title ends W columns after the product title
    int colunaData;
};

// One report on the printer, in character cells (120 × 240 twips).
class PaginaDeRelatorio {
public:
    PaginaDeRelatorio(print::Printer& impressora, int papel);

    const FolhaRelatorio& folha() const { return folha_; }
    bool a5() const;
    // Paper, an empty line in Arial, then Courier New at the paper's size.
    void prepara();
    // A rule across columns 0 to 110 at the top of `linha`.
    void regua(int linha);
    void escreve(int linha, const QString& texto, int coluna = 0);
    // Rows 0 to 5: rule; the product title and `titulo` ending at W; the
    // store; rule; page number and date; rule.
    void cabecalho(const QString& titulo, const QString& loja, int pagina, const QDate& hoje);
    // The closing rule of a full page, a new page, prepared.
    void vira();

private:
    print::Printer& p_;
    int papel_;
    FolhaRelatorio folha_;
};

} // namespace reports
