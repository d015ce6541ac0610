#pragma once

class QTableView;

namespace reports {

// Widens each shown column of the grid that is narrower than its heading as
// the header draws it (margins included), so that no heading is cut; wider
// columns keep their width.
void alargaAosTitulos(QTableView& grade);

} // namespace reports
