#pragma once

#include <QDialog>
#include <QStringList>
#include <memory>

class QGroupBox;
class QPushButton;
class QRadioButton;
class QAction;
namespace Ui { class FrmComprV; }
namespace ui { class Grid; class KeyedToolBar; }

namespace receipts {

// The receipt switch editor: the user picks 40 or 80 columns ("&Confirma
// Seleção"), the grid then pictures that receipt with one row per element
// and "Sim" or "Não" in front; a click on a flag, or any key typed on it,
// inverts it (the item caption and its item line invert together: rows 13
// and 16, 14 and 17 in 40 columns, 8 and 10 in 80). "Voltar" saves the
// switch string of the receipt shown into the configuration row and then
// into the configuration cache, so the next receipt follows it, and closes
// the window; when the row cannot be saved the error is shown, nothing
// changes and the window stays. Esc and the close box do what "Voltar"
// does (before a size is chosen they close the window, saving nothing).
//
// `tipoComprovante` names the receipt: 1 the sale receipt (ComprVNF4,
// ComprVNF8), 3 the quotation receipt (ComprOrca4, ComprOrca8); any other
// value shows no picture and saves nothing.
class FrmComprV : public QDialog {
    Q_OBJECT

public:
    explicit FrmComprV(int tipoComprovante, QWidget* parent = nullptr);
    ~FrmComprV() override;

    QGroupBox* Frame1() const;
    QRadioButton* Option1() const;
    QRadioButton* Option2() const;
    QPushButton* BotOk() const;
    ui::Grid* Comprovante() const;
    ui::KeyedToolBar* Toolbar1() const;
    QAction* MenVoltar() const;

    // The flags of the grid, rows 1 to the last.
    QStringList flags() const;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void BotOk_Click();
    void Carrega(bool oitenta);
    void Inverte();
    void Voltar();

    std::unique_ptr<::Ui::FrmComprV> ui_;
    int tipo_;
    bool ativada_ = false;
};

// Opens the switch editor modally for the receipt `tipoComprovante`.
void AbreFrmComprV(QWidget* pai, int tipoComprovante);

// The sale window's "Relatório - Venda" (right 73) and "Relatório -
// Orçamento" (right 74): after the rights check, the editor of that receipt.
void MenRelVen_Click(QWidget* pai);
void MenRelOrca_Click(QWidget* pai);

} // namespace receipts
