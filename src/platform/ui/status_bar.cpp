#include "platform/ui/status_bar.h"

#include "platform/ui/twips.h"

#include <QLabel>

namespace ui {

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

int PanelStatusBar::addPanel(const QString& text, int widthTwips)
{
    auto* label = new QLabel(text, this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("panel%1").arg(panels_.size() + 1));
    panels_ << label;
    addPermanentWidget(label, widthTwips > 0 ? 0 : 1);
    if (widthTwips > 0)
        label->setFixedWidth(twipsToPixels(widthTwips));
    return int(panels_.size());
}

void PanelStatusBar::setPanelCount(int count)
{
    while (panelCount() < count)
        addPanel();
    while (panelCount() > qMax(count, 0)) {
        QLabel* last = panels_.takeLast();
        removeWidget(last);
        delete last;
    }
}

QLabel* PanelStatusBar::panel(int panel) const
{
    return panel >= 1 && panel <= panels_.size() ? panels_[panel - 1] : nullptr;
}

void PanelStatusBar::setPanelText(int n, const QString& text)
{
    if (QLabel* p = panel(n))
        p->setText(text);
}

QString PanelStatusBar::panelText(int n) const
{
    QLabel* p = panel(n);
    return p ? p->text() : QString();
}

void PanelStatusBar::setPanelWidthTwips(int n, int widthTwips)
{
    QLabel* p = panel(n);
    if (!p)
        return;
    if (widthTwips > 0) {
        p->setFixedWidth(twipsToPixels(widthTwips));
    } else {
        p->setMinimumWidth(0);
        p->setMaximumWidth(QWIDGETSIZE_MAX);
    }
}

void PanelStatusBar::setPanelAlignment(int n, Qt::Alignment alignment)
{
    if (QLabel* p = panel(n))
        p->setAlignment(alignment);
}

} // namespace ui
