#pragma once

// Every text a sales chart's scene shows once laid out and drawn: titles,
// axis labels, legends and the values read over the plot.

#include "reports/FrmGrafVenda.h"
#include "reports/FrmGrafVenda_grafico.h"

#include <QChart>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QStringList>

inline QStringList textosDoGrafico(reports::FrmGrafVenda& w)
{
    w.grafico().vista()->grab();
    QStringList textos;
    for (QGraphicsItem* item : w.grafico().chart()->scene()->items())
        if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
            textos << t->toPlainText();
    return textos;
}
