#pragma once

#include "platform/data/database.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmTabelaICMS; }
namespace ui { class KeyedToolBar; }

namespace app { class CadastroBase; }

namespace registers {


// The ICMS rate of each of the 27 states (CatICMS, one row per state): the
// user picks a state and sees its rate; "Alterar Item" opens the rate, and
// "Salvar Dados" stores it (never 0). The state's row is looked up and added
// or changed inside one write transaction, so two workstations saving the
// same new state at once leave one row. A grid beside the entry shows all
// 27 states with their rates as they stood at opening, and each rate saved
// here.
class FrmTabelaICMS : public QDialog {
    Q_OBJECT

public:
    explicit FrmTabelaICMS(QWidget* parent = nullptr);
    ~FrmTabelaICMS() override;

    void Alterar();
    void Limpar();
    void Salvar();

    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }

private:
    void montaGrade();
    void Estado_Click();
    bool Aliquota_Verifica();

    std::unique_ptr<Ui::FrmTabelaICMS> ui_;
    app::CadastroBase* base_ = nullptr;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    data::Database banco_;
};

// Opens the ICMS window modally over `pai`.
void AbreTabelaICMS(QWidget* pai);

} // namespace registers
