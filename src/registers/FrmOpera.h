#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDialog>
#include <memory>

class QAction;
namespace Ui { class FrmOpera; }
namespace ui { class KeyedToolBar; }

namespace app { class CadastroBase; }

namespace registers {


// The natures of operation that invoices are issued under (CatOpera): code,
// description, CFOP (one, or two joined by "/") and whether ISS, ICMS and
// IPI are computed. A register window browsing in code order (as text: 1,
// 10, 9), with new, alter, delete, clear and save. A new code is checked
// when its box is left and again inside the save's write transaction, so
// two workstations saving the same code at once store it once and the
// other is told "Código já existente ! Você deverá digitar outro código.".
class FrmOpera : public QDialog {
    Q_OBJECT

public:
    explicit FrmOpera(QWidget* parent = nullptr);
    ~FrmOpera() override;

    void Anterior();
    void Proximo();
    void Novo();
    void Alterar();
    void Limpar();
    void Salvar();
    void Excluir();

    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* menExclui() const { return menExclui_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Carrega_Dados();
    void mostraVazio();
    void entraEdicao();
    void limpaCampos();
    bool codigoExiste(const QString& codigo);
    void Codigo_LostFocus();
    void grava();
    // A blank code, nature or CFOP shows that field's message and takes the
    // focus there; answers whether all three are filled.
    bool camposPreenchidos();

    std::unique_ptr<Ui::FrmOpera> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QAction* menExclui_ = nullptr;
    data::Database banco_;
    data::Recordset BcoOpera;

    bool novo_ = false;          // new (true) or alter (false)
    bool editando_ = false;
    QString codigoDeVolta_ = QStringLiteral(" ");   // " ": none
};

// Opens the natures window modally over `pai`.
void AbreOpera(QWidget* pai);

} // namespace registers
