#pragma once

// A grid whose headings show whole: each shown column at least as wide as
// its heading as the header draws it (the text and the header's margins).

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <gtest/gtest.h>

inline void confereTitulos(QTableView* grade)
{
    QHeaderView* h = grade->horizontalHeader();
    const int margem = 2 * grade->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    for (int c = 0; c < h->count(); ++c) {
        if (grade->isColumnHidden(c))
            continue;
        const QString titulo = grade->model()->headerData(c, Qt::Horizontal).toString();
        SCOPED_TRACE(titulo.toStdString());
        EXPECT_GE(grade->columnWidth(c), h->fontMetrics().horizontalAdvance(titulo) + margem);
    }
}
