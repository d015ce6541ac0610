#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmOutrosTitulos; }

namespace app {

// The product-line window: six pictures of the line's titles (Image1 to
// Image6); a click on any of them opens the product's web site. It closes
// through its close box.
class FrmOutrosTitulos : public QDialog {
    Q_OBJECT

public:
    explicit FrmOutrosTitulos(QWidget* parent = nullptr);
    ~FrmOutrosTitulos() override;

    // What a click on picture `n` (1 to 6) does.
    void Image_Click(int n);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmOutrosTitulos> ui_;
};

// Shows the product-line window modally (the start-up sequence, when one of
// its steps finds a file missing).
void MostraOutrosTitulos(QWidget* pai = nullptr);

} // namespace app
