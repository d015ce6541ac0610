#pragma once

class QTableView;

namespace ui {

// Widens each shown column of the grid that is narrower than its heading as
// the header draws it (margins included), so that no heading is cut; wider
// columns keep their width.
void alargaAosTitulos(QTableView& grade);

// As alargaAosTitulos, and also to the widest text of the column's cells
// (in the cell's font, margins included), so that no figure is cut or
// broken onto two lines: for the rows the grid holds now and for every row
// it takes in later (the next pages of a long result, cells set anew),
// until it is called again; a change measures the cells it changed alone.
// When `cede` names a column, the columns keep
// within the grid's width as long as they can: that column (a description)
// gives up what the others take, down to its heading's width.
void alargaAoConteudo(QTableView& grade, int cede = -1);

} // namespace ui
