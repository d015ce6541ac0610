#pragma once

#include "finance/fatura.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmFatura; }
namespace invoice { struct VendaNF; }

namespace finance {

// The bill window: previews the instalments of the sale shown on the sale
// window (customer code and sale number as that window shows them), takes
// the date of issue, the place of payment, the discount terms and the
// special conditions, and prints one page per instalment. It checks no
// right: its opener ("Imprimir Fatura" of the invoice window) asks right 79.
class FrmFatura : public QDialog {
    Q_OBJECT

public:
    FrmFatura(const QString& codCli, const QString& documento, QWidget* parent = nullptr);
    ~FrmFatura() override;

    // The printer of the bill; the system's printers when none is set.
    void setImpressora(print::Printer* impressora) { impressora_ = impressora; }

    // Reads the customer and the instalments, fills the preview and the
    // entry fields (run when the window is first shown).
    void Ativa();
    // "&Imprime Fatura".
    void Imprime();

    const std::vector<Parcela>& parcelas() const { return parcelas_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    CamposFatura campos() const;

    std::unique_ptr<Ui::FrmFatura> ui_;
    QString codCli_, documento_;
    print::Printer* impressora_ = nullptr;
    Sacado sacado_;
    std::vector<Parcela> parcelas_;
    bool ativada_ = false;
};

// Opens the bill window modally over `pai` for the sale whose customer code
// and number the sale window shows.
void AbreFatura(QWidget* pai, const QString& codCli, const QString& documento, print::Printer* impressora = nullptr);

// The same for the sale the invoice window shows: what its "Imprimir
// Fatura" opens once right 79 is granted (invoice::DefineAberturaFatura).
void AbreFaturaDaVenda(QWidget* pai, const invoice::VendaNF& venda, print::Printer* impressora);

} // namespace finance
