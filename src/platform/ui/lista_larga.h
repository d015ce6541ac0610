#pragma once

#include <QComboBox>

namespace ui {

// A drop-down list whose items may be wider than the box its window gives
// it: where the chosen item does not fit, the box shows its start cut with
// an ellipsis, and the box's tool tip holds the whole item; the list, open,
// is as wide as its widest item (within the screen), so every item reads
// whole there. The box keeps the size its window gives it.
class ListaLarga : public QComboBox {
    Q_OBJECT

public:
    explicit ListaLarga(QWidget* parent = nullptr);

    void showPopup() override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // What the closed box shows of the chosen item.
    QString textoMostrado() const;
};

} // namespace ui
