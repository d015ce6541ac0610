#pragma once

#include "platform/data/database.h"
#include "registers/produtos_correcao.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmCorrPreco; }
namespace ui { class DataGrid; class FieldWalk; class KeyedToolBar; }

namespace app { class CadastroBase; }

namespace registers {


// The price correction: the selection of a filter (every item, products,
// services or a saved filter) with its counters, and one price of the whole
// selection corrected by a percentage, by each item's own margin or to one
// value.
class FrmCorrPreco : public QDialog {
    Q_OBJECT

public:
    explicit FrmCorrPreco(QWidget* parent = nullptr);
    ~FrmCorrPreco() override;

    Ui::FrmCorrPreco* campos() const { return ui_.get(); }
    ui::DataGrid* lista() const { return lista_; }
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }

    void Carregar_Filtros();
    void Filtrar();
    void Limpar_Campos();
    void Corrige();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Activate();
    void escolheFiltro();
    void aplicaRegra();
    bool PorcentCorrecao_Enter();
    void PorcentCorrecao_Sai();

    std::unique_ptr<Ui::FrmCorrPreco> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::FieldWalk* walk_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    ui::DataGrid* lista_ = nullptr;
    data::Database banco_;
    Selecao selecao_;
    QString nomeFiltro_;
    bool carregando_ = false;
};

// Opens the price correction modally over `pai`. The right to it (10) is
// asked by the caller.
void AbreCorrecaoPrecos(QWidget* pai);

} // namespace registers
