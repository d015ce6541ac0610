#pragma once

#include <QDialog>
#include <QString>
#include <memory>

class QComboBox;
class QPushButton;

namespace Ui { class FrmSelFunc; }

namespace app {

// The employee picker: the user chooses one employee by login name.
//
// Loading reads the login name (uApelido) of every CatTecnico row into a
// drop-down list kept in alphabetical order and selects the first. Enter
// in the list moves to "&Ok" (BotApagar); "&Ok" seeks the name shown on
// the index iApelido and leaves that employee's Código, as plain digits, in
// estado().CodFuncEscolhido (with two employees of one login name, the one
// the index lists first). "&Sair" (BotSair) leaves it empty. Either closes
// the window. It is empty too when the list is empty, when the name is no
// longer on record at "&Ok" (another workstation deleted it) and when the
// database cannot be read (its error is shown). The window has no close
// box and ignores Esc. It changes no data.
class FrmSelFunc : public QDialog {
    Q_OBJECT

public:
    explicit FrmSelFunc(QWidget* parent = nullptr);
    ~FrmSelFunc() override;

    QComboBox* Combo1() const;
    QPushButton* BotApagar() const;
    QPushButton* BotSair() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Form_Load();
    void BotApagar_Click();
    void BotSair_Click();
    void mostraErro(const QString& texto);

    std::unique_ptr<Ui::FrmSelFunc> ui_;
    bool escolhido_ = false;   // "&Ok" has left its answer
};

// Shows FrmSelFunc modally and answers estado().CodFuncEscolhido.
QString EscolheFuncionario(QWidget* pai = nullptr);

} // namespace app
