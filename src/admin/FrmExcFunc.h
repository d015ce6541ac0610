#pragma once

#include "admin/acesso_exclusivo.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QPushButton;

namespace Ui { class FrmExcFunc; }

namespace admin {

// Employee deletion: a list of the employees that may be deleted (every one
// but employee 1 and the logged-in user), each entry keeping the employee's
// code, in alphabetical order of login name.
//
// "&Apagar" asks a Yes/No question naming the employee, then deletes that
// employee's row by code under exclusive use of the database, checking again
// that it is neither employee 1 nor the logged-in user. Success is reported
// only when a row was deleted; the list is then rebuilt and the window
// closes when nothing is left to delete. Nothing else changes: sales and
// quotations keep the deleted employee's code.
class FrmExcFunc : public QDialog {
    Q_OBJECT

public:
    FrmExcFunc(JanelaVendas vendas, QWidget* parent = nullptr);
    ~FrmExcFunc() override;

    QComboBox* Combo1() const;
    QPushButton* BotApagar() const;
    QPushButton* BotSair() const;
    // False when the list had nothing to offer at loading: the window then
    // closes as soon as it is shown.
    bool temFuncionarios() const { return temFuncionarios_; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Form_Load();
    void montaLista();
    void BotApagar_Click();

    std::unique_ptr<Ui::FrmExcFunc> ui_;
    JanelaVendas vendas_;
    bool temFuncionarios_ = true;
};

// Shows FrmExcFunc modally (the sale window's "&Excluir Funcionários", right 21).
void AbreExcFunc(QWidget* pai, const JanelaVendas& vendas);

} // namespace admin
