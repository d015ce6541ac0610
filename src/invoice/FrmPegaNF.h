#pragma once

#include "invoice/impressao_nf.h"
#include "platform/data/database.h"

#include <QDialog>
#include <functional>
#include <vector>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QPlainTextEdit;
namespace print { class Printer; }
namespace ui { class GuardaAlteracoes; class KeyedToolBar; class MaskedEdit; }

namespace invoice {

// The invoice window: the entry screen of a sale's invoice, its printing,
// the capture of the numbers of the printed forms, and the cancellation and
// query of invoice numbers. It reads the sale from `venda`, as the sale
// window shows it.
class FrmPegaNF : public QDialog {
    Q_OBJECT
public:
    FrmPegaNF(const VendaNF& venda, const QString& NomeCli, const QString& TotalCompra, QWidget* pai = nullptr);
    ~FrmPegaNF() override;

    // The printer of the printing; the system's printers when none is set.
    void setImpressora(print::Printer* impressora) { impressora_ = impressora; }

    // Activation: the sale's kinds, the entry defaults, the nature and
    // carrier lists. Answers false when the window must close (a sale
    // without customer, no nature of operation on record).
    bool Ativa();

    // Leaves the window, clearing the print tables.
    void Voltar();
    // Checks the entry fields, prints, saves the invoice data and opens the
    // number capture.
    void ImprimirNF();

    ImpressaoNF& impressao() { return impressao_; }
    ui::KeyedToolBar* Toolbar1() const { return toolbar_; }
    EntradaNF entrada() const;
    bool TemProduto = false, TemServico = false;

    // The number capture is open: neither this window nor the one under it
    // can be closed until the numbers are written.
    bool capturando() const;

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaEntrada();
    void montaReceita();
    void montaCancela();
    void montaConsulta();
    void montaMenus();
    void Carrega_Naturezas();
    void Carrega_Transportadoras();
    void Transporte_Click();
    void MenDados();
    void MenModelo();
    void MenFatura();
    void reativa();
    void comandos(bool habilita);
    void abreReceita();
    void mostraFolha();
    bool guardaNumero();
    void Avanca();
    void Retrocede();
    void Ok();
    void abreCancela();
    void BotCancela();
    void fechaCancela();
    void abreConsulta();
    void BotProc();
    void fechaConsulta();
    bool confereValor(QLineEdit* campo);
    bool confereData();
    void toolbar(const QString& key);
    QWidget* campo(const QString& nome) const;

    VendaNF venda_;
    QString nomeCli_, totalCompra_;
    data::Database banco_;
    print::Printer* impressora_ = nullptr;
    QWidget* janelaAbaixo_ = nullptr;   // the window this one was opened over
    ui::GuardaAlteracoes* guarda_ = nullptr;
    // Whether the invoice had been typed in when a panel opened over it:
    // what the panel's number takes only prepares its action.
    bool digitadoAntesDoPainel_ = false;
    ImpressaoNF impressao_;
    EntradaNF impressa_;             // the entry of the last printing
    bool ModeloPadraoLido = false;
    int FolhaAtual = 1;
    std::vector<QString> numeros_;   // typed number of each printed sheet

    ui::KeyedToolBar* toolbar_ = nullptr;
    QAction* MenVolta_ = nullptr;
    QMenu* MenPara_ = nullptr;
    QLabel *Venda_ = nullptr, *Cliente_ = nullptr, *Label1_0 = nullptr, *Label1_22 = nullptr;
    QFrame *Frame1_ = nullptr, *Frame2_ = nullptr, *Frame3_ = nullptr;
    QComboBox *Natureza_ = nullptr, *Natureza2_ = nullptr, *ES_ = nullptr, *RC_ = nullptr, *Reduzido_ = nullptr;
    QComboBox *Transporte_ = nullptr, *UF_ = nullptr, *Frete12_ = nullptr;
    ui::MaskedEdit* Emissao_ = nullptr;
    QLineEdit *TxtTransporte_ = nullptr;
    QFrame *Receita_ = nullptr, *CancelaNF_ = nullptr, *Consulta_ = nullptr;
    QLabel *Titulo_ = nullptr, *Tit_ = nullptr;
    QLineEdit *Valor_ = nullptr, *NumeroNF_ = nullptr, *NFCancelar_ = nullptr, *Num_ = nullptr;
    QRadioButton *Option1_ = nullptr, *Option2_ = nullptr;
    QPlainTextEdit* Resultado_ = nullptr;
};

// Opens the invoice window modally over `pai` for the sale `venda`.
void AbreFrmPegaNF(QWidget* pai, const VendaNF& venda, const QString& NomeCli, const QString& TotalCompra,
                   print::Printer* impressora = nullptr);

// What the bill command ("Imprimir Fatura") opens once right 79 is granted,
// given this window, the sale and the printer set on it (null: the
// system's); nothing by default. The program sets it where it wires its
// windows together, so this folder never includes the bill's.
using AberturaFatura = std::function<void(QWidget* pai, const VendaNF& venda, print::Printer* impressora)>;
void DefineAberturaFatura(AberturaFatura abre);

// The model choice: one option per layout model, the configured default
// selected; "&Prosseguir" makes the chosen model the one the next printing
// uses.
class FrmModNF : public QDialog {
    Q_OBJECT
public:
    explicit FrmModNF(QWidget* pai = nullptr);
    int escolhido() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void Prosseguir();
    std::vector<QRadioButton*> Option1_;
};

} // namespace invoice
