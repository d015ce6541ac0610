#include "platform/ui/lista_larga.h"

#include <QAbstractItemView>
#include <QScrollBar>
#include <QStyleOptionComboBox>
#include <QStylePainter>

namespace ui {

ListaLarga::ListaLarga(QWidget* parent) : QComboBox(parent)
{
    setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    setMinimumContentsLength(8);
    connect(this, &QComboBox::currentTextChanged, this, [this](const QString& texto) { setToolTip(texto); });
}

QString ListaLarga::textoMostrado() const
{
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    const QRect campo = style()->subControlRect(QStyle::CC_ComboBox, &opcao, QStyle::SC_ComboBoxEditField, this);
    // The style draws the text a pixel in from each side of the field.
    return fontMetrics().elidedText(opcao.currentText, Qt::ElideRight, campo.width() - 2);
}

void ListaLarga::showPopup()
{
    // As wide as the widest item, its margins and the scroll bar the list
    // shows when it is long; the toolkit keeps the list on the screen.
    QAbstractItemView* vista = view();
    const int margens = 2 * vista->frameWidth() + 4 * (vista->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1)
                        + vista->verticalScrollBar()->sizeHint().width();
    vista->setMinimumWidth(vista->sizeHintForColumn(modelColumn()) + margens);
    QComboBox::showPopup();
}

void ListaLarga::paintEvent(QPaintEvent*)
{
    QStylePainter pintor(this);
    pintor.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opcao;
    initStyleOption(&opcao);
    pintor.drawComplexControl(QStyle::CC_ComboBox, opcao);
    if (!isEditable())
        opcao.currentText = textoMostrado();
    pintor.drawControl(QStyle::CE_ComboBoxLabel, opcao);
}

} // namespace ui
