#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>

namespace Ui { class FrmInicio; }
namespace data { class Database; }

namespace app {

// The login window: tells the system who works at this workstation.
//
// It shows the store on record (or, on a database without one, lets the
// store name be typed), lists the login names and takes a user name and a
// password. A successful "&Ok" sets estado().CodUsuario, NomeUsuario and
// NomeLoja, hands the status-bar texts to the main window and accepts the
// window; any other way out leaves them as they were. On a database without
// employees the first "&Ok" creates store 1 (when missing) and employee 1
// "Supervisor" with every right, in one transaction, and logs that user in.
//
// "&Sair" rejects the window with sairEscolhido() true: the caller ends the
// program. The close box rejects it with sairEscolhido() false.
//
// In the change-employee mode the user who logs in must hold right 1, as at
// start-up; a user refused it gets the refusal message and does not take
// over the session (the window stays open for another name, and closing it
// keeps the previous user).
class FrmInicio : public QDialog {
    Q_OBJECT

public:
    enum class Modo {
        Inicio,        // at start-up: the start-up sequence checks right 1 afterwards
        TrocaUsuario,  // from a change-employee command: right 1 is checked here
    };

    // Receives the texts of the main window's status-bar panels 5 and 6
    // after a successful login.
    using PainelStatus = std::function<void(const QString& painel5, const QString& painel6)>;

    explicit FrmInicio(PainelStatus painelStatus = {}, Modo modo = Modo::Inicio, QWidget* parent = nullptr);
    ~FrmInicio() override;

    void setPainelStatus(PainelStatus painelStatus);
    Modo modo() const { return modo_; }

    // Refills the list of login names from CatTecnico, in alphabetical
    // order, and selects the first one.
    void CarregaUsuario();

    // "&Sair" was chosen: the program is to end.
    bool sairEscolhido() const { return sair_; }
    // "&Ok" logged a user in.
    bool loginFeito() const { return logado_; }
    // A store was on record when the window was last loaded.
    bool lojaCadastrada() const { return temLoja_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Command1_Click();
    void Command2_Click();
    // What the window does each time it comes up: reads the store and the
    // login names. Answers false (after showing the error) when the
    // database cannot be read.
    bool ativa();
    data::Database& banco();
    void mostraErro(const QString& texto);
    void avisa(const QString& texto);

    std::unique_ptr<Ui::FrmInicio> ui_;
    std::unique_ptr<data::Database> db_;
    PainelStatus painelStatus_;
    Modo modo_;
    bool temLoja_ = false;
    bool carregado_ = false;
    bool sair_ = false;
    bool logado_ = false;
};

} // namespace app
