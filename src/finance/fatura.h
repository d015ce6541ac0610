#pragma once

// The bill of a sale: its instalments as sale recording posted them, the
// preview lines and the printed pages, one per instalment, on the
// pre-printed bill form (a custom page of 14568 by 8880 twips, printed in
// character cells of 120 by 240 twips).

#include <QDate>
#include <QString>
#include <vector>

namespace data { class Database; }
namespace print { class Printer; }

namespace finance {

struct Parcela {
    QDate Vencimento;
    double Valor = 0;
    QString Documento;   // as stored, blanks included
};

// The instalments of sale `documento` (Status "V", CodOriginal the sale's
// number), earliest due date first; instalments due the same day keep the
// order in which they were posted. Any number of them.
std::vector<Parcela> leParcelas(data::Database& db, double documento);

// The customer's data as the bill prints it; all empty when the sale has no
// customer on record, the CEP blank when nothing was typed in it.
struct Sacado {
    QString Nome, Endereco, Cidade, Estado, Cep, CpfCgc, InscRg;
};
Sacado leSacado(data::Database& db, long codigo);

// The preview: the heading "Documento       Vencto.    Valor", an empty
// line, then one line per instalment (document from column 1, due date
// "dd/mm/yy" from column 17, "R$ " and the value from column 28), each line
// ending in CR LF.
QString linhaPrevia(const Parcela& p);
QString textoPrevia(const std::vector<Parcela>& parcelas);

// The total of the instalments' values.
double totalDe(const std::vector<Parcela>& parcelas);

// What the bill window's fields and labels hold when it prints.
struct CamposFatura {
    QString DataEmissao, Desc, SobreR, Ate, Condicoes;
    QString Nome, Endereco, Municipio, Estado, Cep, CGC, IE;
};

// Prints one page per instalment, in the order given, and ends the
// document. A failure on the way drops the document (nothing half sent)
// and is thrown.
void imprimeFatura(print::Printer& impressora, const CamposFatura& campos, const std::vector<Parcela>& parcelas);

} // namespace finance
