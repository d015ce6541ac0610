#pragma once

// Captions a window cannot show whole: every named label (not word-wrapped),
// button and group box whose text needs more width than the control has,
// as "name wanted>has" in pixels.

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QStatusBar>
#include <QStringList>
#include <QWidget>

inline QStringList legendasCortadas(const QWidget& janela)
{
    QStringList cortados;
    for (QWidget* c : janela.findChildren<QWidget*>()) {
        QString texto;
        if (auto* l = qobject_cast<QLabel*>(c); l && !l->wordWrap())
            texto = l->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            texto = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(c))
            texto = g->title();
        if (texto.isEmpty() || c->objectName().isEmpty())
            continue;
        // A status-bar panel gives way to its text in a narrow bar: its
        // text must show, whatever width it would like.
        if (qobject_cast<QStatusBar*>(c->parentWidget())) {
            if (auto* l = qobject_cast<QLabel*>(c); l && l->fontMetrics().horizontalAdvance(texto) > l->contentsRect().width())
                cortados << QStringLiteral("%1 %2>%3").arg(c->objectName()).arg(l->fontMetrics().horizontalAdvance(texto)).arg(l->contentsRect().width());
            continue;
        }
        if (c->sizeHint().width() > c->width() + 1)
            cortados << QStringLiteral("%1 %2>%3").arg(c->objectName()).arg(c->sizeHint().width()).arg(c->width());
    }
    return cortados;
}
