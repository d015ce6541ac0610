#pragma once

#include <QDate>
#include <QString>

namespace data { class Recordset; }
namespace print { class Printer; }

namespace reports {

// What the quotation query report prints besides its rows.
struct RelatorioOrcamentos {
    int tipo = 3;              // ConsultaHistorico, ConsultaFuncionario or ConsultaLoja
    QString dataI, dataF;      // the period boxes' texts, as shown
    double qtdeTotal = 0;      // product history: the caption's totals
    double valorTotal = 0;
    int papel = 1;             // report paper; 11 (A5) prints smaller pages
    QString nomeLoja;
    QDate hoje;
};

// The report's title: "Histórico de Produtos Orçados", or "Orçamentos por
// Funcionário-De " / "Orçamentos por Loja-De " + dataI + " a " + dataF.
QString tituloDoRelatorio(const RelatorioOrcamentos& r);

// Prints the rows of `linhas` (the query's result, walked from its first
// row) in character cells, Courier New 10 (9 on A5), with a header on every
// page: the product history four lines a row, 11 rows a page (8 on A5); per
// employee and per store one line a row, 52 rows a page (39 on A5). A page
// followed by another ends with a rule. A value too wide for its column is
// cut and the printout goes on. Ends the document; on any error the
// document is dropped and the error thrown.
void imprimeConsultaOrcamentos(print::Printer& impressora, const RelatorioOrcamentos& r, data::Recordset& linhas);

} // namespace reports
