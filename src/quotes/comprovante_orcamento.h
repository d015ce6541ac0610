#pragma once

#include "receipts/comprovante.h"

namespace data { class Database; }

// The quotation receipt on the receipt engine: what it shows comes from the
// quotation window (number, date, store name as shown, items, amounts) and
// the customer's record; how it prints from the quotation's own settings.
namespace quotes {

struct Orcamento;

// The settings of the quotation receipt from the configuration cache
// (OrcaColunas, ComprOrca4, ComprOrca8, OrcaInicial, OrcaEjetar,
// LinhasAntesOrca, cPapel).
receipts::AjustesComprovante ajustesDeOrcamento();

// The receipt's data for quotation `o` as the window shows it, with the
// store name `loja` as shown and the employee `funcionario`. After a save
// (`avulso` false) the 80-column store name is the name's first 17
// characters, trimmed; on demand it is the trimmed name's first 17.
receipts::DadosComprovante dadosDoOrcamento(data::Database& db, const Orcamento& o, const QString& loja,
                                            long funcionario, bool avulso);

// Prints the receipt on the receipts' printer (a failure is shown and
// nothing is left half sent; a paper code 0 becomes 1 in the cache).
// Answers whether it was printed.
bool Imprime_Comprovante(const receipts::DadosComprovante& dados);

} // namespace quotes
