#pragma once

// A grid whose figures show whole: each shown cell's text, in the cell's
// font, fits its column inside the margins the item view draws it in, so
// it is neither cut nor broken onto a second line.

#include <QAbstractItemModel>
#include <QFont>
#include <QFontMetrics>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

inline void confereCelulas(QTableView* grade)
{
    const QAbstractItemModel* m = grade->model();
    const int margem = 2 * (grade->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grade) + 1)
                       + (grade->showGrid() ? 1 : 0);
    for (int r = 0; r < m->rowCount(); ++r)
        for (int c = 0; c < m->columnCount(); ++c) {
            if (grade->isColumnHidden(c))
                continue;
            const QModelIndex i = m->index(r, c);
            const QString texto = i.data(Qt::DisplayRole).toString();
            const QVariant letra = i.data(Qt::FontRole);
            const QFontMetrics medida(letra.canConvert<QFont>() ? letra.value<QFont>() : grade->font());
            SCOPED_TRACE(texto.toStdString());
            EXPECT_GE(grade->columnWidth(c), medida.horizontalAdvance(texto) + margem);
        }
}
