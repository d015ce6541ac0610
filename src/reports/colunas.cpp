/*
 * Compares each visible column's width with its header section's size hint, in one pass, and only
 * ever grows it.
 */
#include "reports/colunas.h"

#include <QHeaderView>
#include <QTableView>

namespace reports {

void alargaAosTitulos(QTableView& grade)
{
    QHeaderView* cabecalho = grade.horizontalHeader();
    for (int c = 0; c < cabecalho->count(); ++c) {
        // A hidden column reports width 0, so it would otherwise always count as too narrow.
        if (grade.isColumnHidden(c))
            continue;
        const int precisa = cabecalho->sectionSizeHint(c);
        if (grade.columnWidth(c) < precisa)
            grade.setColumnWidth(c, precisa);
    }
}

} // namespace reports
