#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDialog>
#include <QString>
#include <memory>

class QAction;
class QMenu;
class QMenuBar;
namespace Ui { class FrmFicha; }
namespace ui { class KeyedToolBar; class FieldWalk; }

namespace app { class CadastroBase; }

namespace registers {


// The register of fichas, the shop's customers and suppliers: one ficha at
// a time, browsed in code or name order, created, altered, searched and
// deleted. Browse mode keeps every field locked; a new ficha or an
// alteration opens them until the save or the cancel.
class FrmFicha : public QDialog {
    Q_OBJECT

public:
    explicit FrmFicha(QWidget* parent = nullptr);
    ~FrmFicha() override;

    // --- Commands (menus and toolbar) ---
    void Cadastrar();
    void Alterar();
    void Excluir();
    void Limpar();
    void Salvar();
    void Anterior();
    void Proxima();
    void Verifica_Cod_Livre();
    void ProcuraRapida();
    void ProcuraSelecionada();
    void OrdenaPorCodigo();
    void OrdenaPorNome();

    int Modo() const { return modo_; }

    ui::KeyedToolBar* Toolbar1 = nullptr;
    QMenuBar* Menus = nullptr;
    QAction *menvolta = nullptr, *MenNovo = nullptr, *MenAlt = nullptr, *MenExc = nullptr, *Menlimpa = nullptr,
            *mensalvar = nullptr, *Menant = nullptr, *MenPR = nullptr, *MenPS = nullptr, *menprox = nullptr,
            *meniCod = nullptr, *meniNome = nullptr, *menCodLivre = nullptr;
    QMenu *MenCadFic = nullptr, *MenProc = nullptr, *MenUtil = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void montaMenus();
    void montaCampos();
    void primeiraAtivacao();

    void Carrega_Dados();
    void mostraAtual();
    void Limpa();
    void Abre_botao();
    void Fecha_Botao();
    void Abre_Campos();
    void Fecha_Campos();
    void Inicia_Campos();
    void Verifica_Campos();
    void lembraAtual();
    void ordena(bool porCodigo);
    void apagadaPorOutro();
    bool semFichaAtual();   // the register is empty: says so

    bool confereCodigo();
    bool confereNome();
    bool confereDocumento();
    void escolheDaLista();

    std::unique_ptr<Ui::FrmFicha> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::FieldWalk* walk_ = nullptr;
    data::Database db_;
    data::Recordset BcoFicha;

    int modo_ = 0;
    int erroCampo_ = 0;
    QString nomeCarregado_;
};

// Opens the register of fichas modally (the main window's "Clientes e
// Fornecedores" after its rights check).
void AbreFichas(QWidget* pai);

} // namespace registers
