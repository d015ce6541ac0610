#pragma once

#include "admin/acesso_exclusivo.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmManTudo; }
namespace ui { class MaskedEdit; }

namespace admin {

// The period purge ("Reiniciar Banco de Dados"): the sales, quotations and
// settled receivables of a period of dates typed by the user.
//
// "&Apaga Período" checks the choice and the period, asks for confirmation
// naming the period, and purges each document in one transaction of its
// own, on shared use while other workstations keep working. Success closes
// the window; a failure is reported with what was purged before it and
// leaves the window open; the sale window is reloaded after both. A file
// that another workstation holds (3356, 70) shows the busy warning and
// closes the window without reloading the sale window.
class FrmManTudo : public QDialog {
    Q_OBJECT

public:
    FrmManTudo(JanelaVendas vendas, QWidget* parent = nullptr);
    ~FrmManTudo() override;

    ui::MaskedEdit* DataI() const;
    ui::MaskedEdit* DataF() const;

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The rule of a date box that the focus leaves; false when refused.
    bool saiDaData(ui::MaskedEdit* caixa);
    void Command9_Click();

    std::unique_ptr<Ui::FrmManTudo> ui_;
    JanelaVendas vendas_;
};

// Shows FrmManTudo modally (the sale window's "&Reiniciar Banco de Dados",
// right 71).
void AbreManTudo(QWidget* pai, const JanelaVendas& vendas);

} // namespace admin
