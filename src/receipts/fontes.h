#pragma once

#include "receipts/comprovante.h"

#include <optional>
#include <vector>

namespace data { class Database; }
namespace ui { class Grid; }

// Where a sale receipt's data comes from: the sale window right after a
// save (the caller fills DadosComprovante from its controls, with the
// helpers below for the customer and the item grids), or a stored sale read
// back from the database for a reprint.
namespace receipts {

// The customer whose code is the text `codCli` ("00015"), read from
// CatFicha by its index iCódigo; nothing when the text is no code or no
// record has it.
std::optional<ClienteComprovante> buscaCliente(data::Database& db, const QString& codCli);

// The items of the sale window's grid ListaItens: every row from 1 to the
// last, columns 1 to 5 (code, description, quantity, unit price, line total).
std::vector<ItemComprovante> itensDeListaItens(const ui::Grid& ListaItens);

// The items of the quotation grid ListaItensOrc of a sale converted from a
// quotation: the rows whose status (column 1) is "P" or "B" and whose sold
// quantity (column 5) is not 0; code 2, description 3, quantity 5, unit
// price 6, line total 7.
std::vector<ItemComprovante> itensDeListaItensOrc(const ui::Grid& ListaItensOrc);

// The stored sale `documento` as the sale window shows it: number, date,
// store 1, the customer of its CodCli, the employee recorded with it
// (negated when no employee has that code any more), its lines in the order
// of Linha, the surcharge and discount computed from the stored percentages
// over the lines, the stored total, and its instalments: the CatContasPR
// rows with Status "V" and CodOriginal equal to the number, in the order
// they were posted. Nothing when no sale has that number.
std::optional<DadosComprovante> carregaVendaGravada(data::Database& db, long documento);

} // namespace receipts
