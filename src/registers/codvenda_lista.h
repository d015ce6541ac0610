#pragma once

#include <QDate>
#include <QString>

namespace data { class Database; }
namespace print { class Printer; }

namespace registers {

// What the printed list of sale codes needs besides the codes themselves.
struct ListaCodVenda {
    int papel = 1;            // report paper code; 11 (A5) prints smaller pages
    QString nomeLoja;         // printed, trimmed, under the title
    QString titulo = QStringLiteral("Relatório de Códigos de Venda");
    QDate hoje;               // printed after "Data : " as dd/mm/yyyy
};

// Prints every sale code of CatCodVenda in code order, two to a page, in
// character cells (120 × 240 twips) in Courier New: a page header (title,
// store, page number and date between rules), then for each code its kind,
// code and description, commission, receivables and confirmation settings
// and its twelve instalments as stored. A page followed by another gets a
// closing rule. Ends the document when done; on any error the document is
// dropped (nothing half printed is sent) and the error is thrown.
void imprimeCodigosVenda(data::Database& banco, print::Printer& impressora, const ListaCodVenda& lista);

} // namespace registers
