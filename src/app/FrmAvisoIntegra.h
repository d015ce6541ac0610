#pragma once

#include <QDialog>
#include <memory>

namespace Ui { class FrmAvisoIntegra; }

namespace app {

// Asks once whether this program shall use the data folder of the other
// programs of its line: "&Sim" and "&Não" record the answer in INTEGRA.TXT,
// "&Cancela" ends the program without recording anything.
class FrmAvisoIntegra : public QDialog {
    Q_OBJECT
public:
    enum Resultado { Respondido = QDialog::Accepted, Cancelado = 2 };

    explicit FrmAvisoIntegra(QWidget* parent = nullptr);
    ~FrmAvisoIntegra() override;

private:
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void reject() override {}   // no close box, and Esc does not close it

    std::unique_ptr<Ui::FrmAvisoIntegra> ui_;
};

} // namespace app
