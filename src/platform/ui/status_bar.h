#pragma once

#include <QList>
#include <QStatusBar>
#include <QString>

class QLabel;

namespace ui {

// A status bar of numbered panels (1 for the leftmost), each a sunken
// label whose text the program sets. A panel given no width stretches; a
// panel given a width keeps it while the bar has room, and gives way down
// to the width of its text when the bar is narrower than its panels (a
// window narrower than its bar's panels never shows them cut or past its
// edge).
class PanelStatusBar : public QStatusBar {
    Q_OBJECT

public:
    explicit PanelStatusBar(QWidget* parent = nullptr);

    // Adds a panel at the right; answers its number. widthTwips 0 stretches.
    int addPanel(const QString& text = {}, int widthTwips = 0);
    // Makes the bar hold exactly `count` panels, adding stretching empty
    // ones or dropping the last.
    void setPanelCount(int count);
    int panelCount() const { return int(panels_.size()); }

    // Unknown numbers are ignored (text: "").
    void setPanelText(int panel, const QString& text);
    QString panelText(int panel) const;
    void setPanelWidthTwips(int panel, int widthTwips);
    void setPanelAlignment(int panel, Qt::Alignment alignment);
    QLabel* panel(int panel) const;   // 1-based; null when out of range

private:
    QList<QLabel*> panels_;
};

} // namespace ui
