#pragma once

#include "reports/cons_venda_consultas.h"

#include <QDate>
#include <QString>

namespace data { class Recordset; }
namespace print { class Printer; }
namespace ui { class RecordsetModel; }

// The printed report of a sales query: a paged report in character cells
// (columns of 120 twips, rows of 240), Courier New 10 points (9 on A5): a
// heading on every page with the product title and the query's title and
// period, the store, the page number and the date; then one line per row
// (per employee, store, sale code, grouped product) or four lines per sale
// or sale line (product history, surcharges, discounts). A full page ends
// with a rule at its foot; the last page has none.
namespace reports {

// What the report shows besides the rows.
struct CabecalhoConsultaVenda {
    int tipo = consulta::Nenhuma;
    QString dataInicial;           // the period boxes as they show it ("dd/mm/yyyy")
    QString dataFinal;
    TotaisHistorico totais;        // printed for the product history
    QString nomeLoja;
    int papel = 1;                 // paper code; 11 (A5) prints the short variant
    QDate hoje;
};

inline constexpr int PapelA5 = 11;

// The title of heading row 1 ("Vendas por Loja-De 01/01/2009 a 31/01/2009").
QString tituloDaImpressao(const CabecalhoConsultaVenda& c);

// Prints every row of `rs` from the first (leaving it past the last) on
// `impressora` and ends the document. The rows are read by their column
// names. A value wider than its place is cut to it. Throws the printer's
// or the database's error; the caller drops the document then.
void imprimeConsultaVenda(print::Printer& impressora, data::Recordset& rs, const CabecalhoConsultaVenda& c);
// The same report of the rows a grid holds, as they were read when it
// showed them: what is on the screen, whatever the database holds now.
void imprimeConsultaVenda(print::Printer& impressora, const ui::RecordsetModel& linhas,
                          const CabecalhoConsultaVenda& c);

} // namespace reports
