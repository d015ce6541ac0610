#pragma once

#include "fiscal/cat102.h"
#include "platform/data/database.h"

#include <QDialog>
#include <memory>

namespace Ui { class FrmCAT102; }

namespace fiscal {

// The Nota Fiscal Paulista window: the establishment's CNPJ (from store 1),
// the period, the series and the file's name and folder; "Gerar" writes the
// file (GeraCAT102) and the window stays open; "Sair" closes it.
class FrmCAT102 : public QDialog {
    Q_OBJECT

public:
    explicit FrmCAT102(QWidget* pai = nullptr);
    ~FrmCAT102() override;

    // The defaults of an opening: the store's CNPJ, today's period, the
    // file's name and folder. Answers false, after its message, when there
    // is no store 1 and the window must close.
    bool Ativa();

    // True when the CNPJ and the series are filled; otherwise shows which
    // are blank and answers false.
    bool Verifica_Campos_Branco();

    // The generation with its checks and messages.
    void BotGerar_Click();

    DadosCAT102 dados() const;
    // The file's name on `dia`: "CAT102_" and its "mmyy".
    static QString NomeArquivo(const QDate& dia);

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::FrmCAT102> ui_;
    data::Database banco_;
    bool mostrada_ = false;
};

// Opens the NF Paulista window modally over `pai` when the user holds right
// 68, as for the convênio file: the file exports customers' identities.
void AbreCAT102(QWidget* pai);

} // namespace fiscal
