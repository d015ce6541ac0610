#include "platform/ui/colunas.h"

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace ui {

void alargaAosTitulos(QTableView& grade)
{
    QHeaderView* cabecalho = grade.horizontalHeader();
    for (int c = 0; c < cabecalho->count(); ++c) {
        if (grade.isColumnHidden(c))
            continue;
        const int precisa = cabecalho->sectionSizeHint(c);
        if (grade.columnWidth(c) < precisa)
            grade.setColumnWidth(c, precisa);
    }
}

namespace {

// Takes from column `cede` what the shown columns need past the grid's
// width, down to the column's heading.
void cedeLargura(QTableView& grade, int cede)
{
    if (cede < 0 || cede >= grade.horizontalHeader()->count())
        return;
    const int sobra = grade.horizontalHeader()->length() - grade.viewport()->width();
    if (sobra <= 0)
        return;
    const int minimo = grade.horizontalHeader()->sectionSizeHint(cede);
    grade.setColumnWidth(cede, std::max(minimo, grade.columnWidth(cede) - sobra));
}

// Widens the shown columns to the texts of rows `primeira` to `ultima`.
void alargaAsLinhas(QTableView& grade, int primeira, int ultima, int cede)
{
    const QAbstractItemModel* modelo = grade.model();
    if (!modelo)
        return;
    // The item view draws a cell's text inside a margin on either side, and
    // the grid line takes the column's last pixel.
    const int margem = 2 * (grade.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grade) + 1)
                       + (grade.showGrid() ? 1 : 0);
    for (int c = 0; c < modelo->columnCount(); ++c) {
        if (grade.isColumnHidden(c))
            continue;
        int precisa = 0;
        for (int r = primeira; r <= ultima; ++r) {
            const QModelIndex i = modelo->index(r, c);
            const QString texto = i.data(Qt::DisplayRole).toString();
            if (texto.isEmpty())
                continue;
            const QVariant letra = i.data(Qt::FontRole);
            const QFontMetrics medida(letra.canConvert<QFont>() ? letra.value<QFont>() : grade.font());
            precisa = std::max(precisa, medida.horizontalAdvance(texto) + margem);
        }
        if (c != cede && grade.columnWidth(c) < precisa)
            grade.setColumnWidth(c, precisa);
    }
    cedeLargura(grade, cede);
}

constexpr const char* kVigia = "reports_alargaAoConteudo";

} // namespace

void alargaAoConteudo(QTableView& grade, int cede)
{
    alargaAosTitulos(grade);
    QAbstractItemModel* modelo = grade.model();
    if (!modelo)
        return;
    alargaAsLinhas(grade, 0, modelo->rowCount() - 1, cede);
    // One watch per grid, on the model it shows now.
    delete grade.findChild<QObject*>(QLatin1String(kVigia), Qt::FindDirectChildrenOnly);
    auto* vigia = new QObject(&grade);
    vigia->setObjectName(QLatin1String(kVigia));
    QPointer<QTableView> g(&grade);
    QObject::connect(modelo, &QAbstractItemModel::rowsInserted, vigia, [g, cede](const QModelIndex& pai, int primeira, int ultima) {
        if (g && !pai.isValid())
            alargaAsLinhas(*g, primeira, ultima, cede);
    });
    QObject::connect(modelo, &QAbstractItemModel::dataChanged, vigia, [g, cede](const QModelIndex& de, const QModelIndex& ate) {
        if (g && !de.parent().isValid())
            alargaAsLinhas(*g, de.row(), ate.row(), cede);
    });
}

} // namespace ui
