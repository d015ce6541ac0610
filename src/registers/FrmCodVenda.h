#pragma once

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QDialog>
#include <array>
#include <memory>

class QAction;
class QCheckBox;
class QLineEdit;
class QMenu;
namespace Ui { class FrmCodVenda; }
namespace print { class Printer; }
namespace ui { class FieldWalk; class KeyedToolBar; }

namespace app { class CadastroBase; }

namespace registers {


// The register of sale codes (CatCodVenda): a browse mode showing one code
// at a time, in code order, with its settings and its instalment plan
// unpacked into twelve rows, and an edit mode for a new code or an
// alteration. Toolbar and menu carry the same commands; the menu also
// prints the list of sale codes (F11).
//
// The plan is checked before it is written: the count must be 1 to 12 and
// every open row must pass its days, share and surcharge checks, so each
// stored instalment is 16 valid characters (parcela_codvenda.h). A new
// code's rows are proposed with shares that add up to exactly 100;
// confirming an unchanged count keeps the rows typed. The save is one write
// that asks "Tentar gravação novamente ?" while other workstations hold the
// file; a code stored meanwhile elsewhere is refused by the unique index.
class FrmCodVenda : public QDialog {
    Q_OBJECT

public:
    explicit FrmCodVenda(QWidget* parent = nullptr);
    ~FrmCodVenda() override;

    // Commands (toolbar and menu).
    void Anterior();
    void Proximo();
    void Novo();
    void Limpar();
    void Salvar();
    void Alterar();
    void Excluir();
    void MenImprimir_Click();

    // The printer of the list; by default the machine's printers with the
    // PDF printer writing into the data folder's "PDF" folder.
    void setImpressora(print::Printer* impressora) { impressora_ = impressora; }

    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QAction* MenSalvar() const { return MenSalvar_; }
    QAction* MenImprimir() const { return MenImprimir_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Display and switching (the window's own procedures).
    void Carrega_Dados();
    void Abre_botao();
    void Fecha_Botao();
    void Abre_Campos();
    void Fecha_Campos();
    void Limpa();
    void ApagaDivisao();
    void HabilitaDivisao();
    void mostraVenda(bool venda, bool comTroco);
    void mostraVizinho(bool avisa);
    bool ehVenda() const;
    bool geraContas() const;

    // Field checks (Enter and Tab); each answers whether the focus moves on.
    bool Codigo_Verifica();
    bool Nome_Verifica();
    bool Combo2_Enter();
    void Combo2_Click();
    bool Quantidade_Verifica(bool enter);
    bool Dias_Verifica(int i);
    bool Percentual_Verifica(QLineEdit* caixa);
    bool Verifica_Campos();
    void Opcao_Click();
    void grava();

    std::unique_ptr<Ui::FrmCodVenda> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::FieldWalk* walk_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QAction *MenVolta_ = nullptr, *MenNovo_ = nullptr, *MenAlt_ = nullptr, *MenExc_ = nullptr,
            *MenLimpa_ = nullptr, *MenSalvar_ = nullptr, *MenImprimir_ = nullptr;
    QMenu* MenProc_ = nullptr;
    std::array<QLineEdit*, 12> Text4{}, Text2{}, Text3{};
    std::array<QCheckBox*, 12> Check1{};

    data::Database banco_;
    data::Recordset BcoCodVenda;
    print::Printer* impressora_ = nullptr;

    int TipoOperacao = 0;
    QString CodVendaAtual;
    bool IncluindoCodigo = false;
    bool TrocandoTipo = false;
    bool ParcelasConfirmadas = false;
    int linhasAbertas_ = 0;   // rows laid out for the count (0: all locked)
};

// Opens the sale-code window modally over `pai`.
void AbreCodVenda(QWidget* pai);

} // namespace registers
