#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmSobre; }

namespace app {

// The about window: the maker's contact data, the version (VersaoVendas of
// the configuration cache followed by ".1", in lversão) and a picture of
// the product line whose click starts its presentation
// (AbreLinhaProdutos). "&Ok", Enter and Esc close it.
class FrmSobre : public QDialog {
    Q_OBJECT

public:
    explicit FrmSobre(QWidget* parent = nullptr);
    ~FrmSobre() override;

    // The version shown ("1.03.1").
    QString versaoMostrada() const;
    // What a click on the product line's picture does.
    void Image2_Click();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();

    std::unique_ptr<Ui::FrmSobre> ui_;
};

// The help menu's "&Sobre": shows FrmSobre modally.
void MostraSobre(QWidget* pai = nullptr);

} // namespace app
