#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "registers/acessos.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QMenu;
class QMenuBar;
namespace Ui { class FrmTec; }
namespace ui { class KeyedToolBar; class FieldWalk; }

namespace app { class CadastroBase; }

namespace registers {


// The register of employees, who are also the system's users: one employee
// at a time, browsed in code or name order, created, altered and searched,
// with the panel that changes an employee's password (PainelSenha) and the
// panel of his access rights (PainelAcesso). Browse mode keeps every field
// locked; a new employee or an alteration opens them until the save or the
// cancel. Employees are not deleted here.
class FrmTec : public QDialog {
    Q_OBJECT

public:
    explicit FrmTec(QWidget* parent = nullptr);
    ~FrmTec() override;

    // --- Commands (menus and toolbars) ---
    void Cadastrar();
    void Alterar();
    void Limpar();
    void Salvar();
    void Anterior();
    void Proximo();
    void Verifica_Cod_Livre();
    void ProcuraRapida();
    void ProcuraSelecionada();
    void OrdenaPorCodigo();
    void OrdenaPorNome();
    void Senhas();
    void Distribuicao();

    // 1 new employee, 2 alteration, 3 screen cleared, 0 before any.
    int Modo() const { return modo_; }

    ui::KeyedToolBar* Toolbar1 = nullptr;
    ui::KeyedToolBar* Toolbar2 = nullptr;
    QMenuBar* Menus = nullptr;
    QAction *menvolta = nullptr, *MenNovo = nullptr, *MenAlt = nullptr, *Menlimpa = nullptr, *mensalvar = nullptr,
            *Menant = nullptr, *MenPR = nullptr, *MenPS = nullptr, *menprox = nullptr, *meniCod = nullptr,
            *meniNome = nullptr, *MenSenhas = nullptr, *MenDistribuicao = nullptr, *menCodLivre = nullptr;
    QMenu *MenCadTec = nullptr, *MenProc = nullptr, *MenUtil = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void montaMenus();
    void montaCampos();
    void primeiraAtivacao();

    // The record on screen.
    bool haFuncionario();   // false after the "empty" message
    void Carrega_Dados();
    void Carrega_Lojas();
    void Limpa();
    void Abre_botao();
    void Fecha_Botao();
    void Abre_Campos();
    void Fecha_Campos();
    void Verifica_Campos();
    void gravaCampos(data::Recordset& tecnico, bool novo);
    long codigoNaTela() const;

    // Finding the employee again.
    void lembraAtual();
    bool achaLembrado();
    void ordena(bool porCodigo);
    void reordena();
    void apagadoPorOutro();

    // Field checks (Enter, Tab and the save).
    bool confereCodigo();
    bool confereNome();
    bool confereCpf();
    bool confereComissao();
    bool confereData();
    bool confereAcesso();
    void avisa(const QString& texto);
    // A refused field: the message, the focus back in the box (its text
    // selected when asked) and the save stopped. Answers false.
    bool recusa(QLineEdit* caixa, const QString& mensagem, bool seleciona = false);
    // The box takes its formatted text, or is refused and left with `seRecusado`.
    bool formata(QLineEdit* caixa, const std::optional<QString>& formatado, const QString& mensagem,
                 const QString& seRecusado);

    // Searches.
    void mostraCampos(bool visiveis);
    void escolheDaLista();

    // Password panel.
    void abrePainel(QWidget* painel);
    // Runs a step of a panel on the employee shown; when he was deleted by
    // another workstation meanwhile, closes the panel, says so and answers
    // nothing.
    std::optional<bool> noPainel(const std::function<bool()>& passo, QWidget* painel);
    void fechaPainel(QWidget* painel);
    void confereSenhaAtual();
    bool confereConfirmacao();
    void gravaSenha();
    void fechaPainelSenha();

    // Access panel.
    void Carrega_Acessos();
    Marcas marcasDaGrade() const;
    void mostraMarcas(const Marcas& marcas);
    void alternaCelula();
    void alternaTodosAcessos();
    void gravaAcessosDoPainel();
    void fechaPainelAcesso();

    std::unique_ptr<Ui::FrmTec> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::FieldWalk* walk_ = nullptr;
    data::Database db_;
    data::Recordset BcoTec;

    int modo_ = 0;
    int erroCampo_ = 0;
    QString nomeCarregado_;
    bool primeiraTeclaLista_ = false;
    // The order in use and the employee to come back to.
    bool porNome_ = false;
    QString codTecAtual_;
    QString nomeTecAtual_;
};

// Opens the register of employees modally, for a user who holds right 18
// ("Acessar Cadastro de Funcionarios"); others get the refusal message.
void AbreFuncionarios(QWidget* pai);

} // namespace registers
