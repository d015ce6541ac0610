/*
 * Lays numbered, sunken labels along a status bar, each asking for a set width or for a share of
 * the room left. addPanel builds each one as a Painel and appends it to panels_, whose order gives
 * the numbers; the setters look a number up through panel and do nothing when it is out of range.
 * Painel tells the layout its width through its size hints and policy.
 */
#include "platform/ui/status_bar.h"

#include "platform/ui/twips.h"

#include <QLabel>

namespace ui {

namespace {

// A panel of a given width that gives way, down to the width of its text,
// when the bar is narrower than its panels together; one given no width
// stretches.
class Painel : public QLabel {
public:
    Painel(const QString& text, QWidget* parent) : QLabel(text, parent) {}

    void setLargura(int pixels)
    {
        largura_ = qMax(pixels, 0);
        setSizePolicy(largura_ > 0 ? QSizePolicy::Preferred : QSizePolicy::Expanding, QSizePolicy::Preferred);
        if (largura_ > 0)
            resize(largura_, height());
        // Going from one set width to another leaves the policy unchanged, so the layout has to be
        // told here that the hints differ.
        updateGeometry();
    }

    QSize sizeHint() const override
    {
        QSize s = QLabel::sizeHint();
        if (largura_ > 0)
            s.setWidth(largura_);
        return s;
    }
    QSize minimumSizeHint() const override
    {
        QSize s = QLabel::minimumSizeHint();
        // A panel of 100 pixels with 60 of text may shrink to 60; one of 40 with 90 of text stays
        // at 40 instead of being pushed wider.
        if (largura_ > 0)
            s.setWidth(qMin(s.width(), largura_));
        return s;
    }

private:
    int largura_ = 0;
};

} // namespace

PanelStatusBar::PanelStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setSizeGripEnabled(false);
}

int PanelStatusBar::addPanel(const QString& text, int widthTwips)
{
    auto* label = new Painel(text, this);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Sunken);
    label->setTextFormat(Qt::PlainText);
    label->setObjectName(QStringLiteral("panel%1").arg(panels_.size() + 1));
    panels_ << label;
    addPermanentWidget(label, widthTwips > 0 ? 0 : 1);
    label->setLargura(twipsToPixels(widthTwips));
    return int(panels_.size());
}

void PanelStatusBar::setPanelCount(int count)
{
    while (panelCount() < count)
        addPanel();
    // A negative count stops at 0, since takeLast needs a list that is not empty.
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
    // The cast holds because addPanel alone fills panels_, and with Painel objects.
    if (QLabel* p = panel(n))
        static_cast<Painel*>(p)->setLargura(twipsToPixels(widthTwips));
}

void PanelStatusBar::setPanelAlignment(int n, Qt::Alignment alignment)
{
    if (QLabel* p = panel(n))
        p->setAlignment(alignment);
}

} // namespace ui
