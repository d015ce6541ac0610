#pragma once

#include <optional>

namespace print { class Printer; }

// The invoice forms: page size and the print position of layout lines and
// columns. Forms 98, 95, 94, 92, 90 and 89 are addressed in inches, lines
// 1/8 inch apart; every other paper in character cells (120 x 240 twips),
// lines 1/6 inch apart.
namespace invoice {

// Whether the invoice paper code is one of the inch forms.
bool PapelEmPolegadas(int cPapelNF);

// Sets the printer's scale and page for the invoice paper: a form of the
// table (89 to 99) gets its custom page, its height adjusted by microAjuste
// twips; any other code prints on the report paper cPapel, which turns from
// 0 (or nothing) into 1 for good.
void VerificaPapel(print::Printer& impressora, int cPapelNF, std::optional<int>& cPapel, double microAjuste);

// Puts the print position on a layout line: (line - 1) eighths of an inch on
// the inch forms, line character rows on the others.
void PosicionaLinha(print::Printer& impressora, int cPapelNF, int linha);

// Puts the print position on a layout column: always column twelfths of an
// inch from the left edge.
void PosicionaColuna(print::Printer& impressora, int cPapelNF, int coluna);

} // namespace invoice
