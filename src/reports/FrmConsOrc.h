#pragma once

#include "reports/FrmConsOrc_consultas.h"

#include <QDialog>
#include <memory>

class QAction;
class QFrame;
class QLabel;
class QLineEdit;
class QTableWidget;
namespace print { class Printer; }
namespace ui { class DataGrid; class KeyedToolBar; class MaskedEdit; }

namespace reports {

// The quotation query window: the quoting history of a product (or of
// every product), and the quoted value and quantity per employee and per
// store over a period, shown in a read-only grid and printed as a report.
//
// Idle → a mode chosen (rights 41, 42, 43) → a result shown; Cancelar goes
// back to idle. The statements bind the product code and the dates as
// values; the period boxes are read when the query runs (an empty or
// invalid start is 01/01/1900, an end 31/12/3000, written back into the
// boxes). A failing query is shown and the window stays usable. Nothing
// here writes to the database.
class FrmConsOrc : public QDialog {
    Q_OBJECT

public:
    explicit FrmConsOrc(QWidget* parent = nullptr);
    ~FrmConsOrc() override;

    // Commands (toolbar and menu).
    void Historico();
    void Funcionario();
    void Loja2();
    void Processar();
    void Limpar();
    void MenImprime_Click();

    // The printer of the report; by default the machine's printers with the
    // PDF printer writing into the data folder's "PDF" folder.
    void setImpressora(print::Printer* impressora) { impressora_ = impressora; }

    int TipoConsulta() const { return tipo_; }
    const TotaisHistoricoOrc& totais() const { return totais_; }
    ui::DataGrid* Lista() const { return Lista_; }
    QLabel* legenda() const { return legenda_; }
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QLineEdit* CodProd() const { return CodProd_; }
    QLineEdit* DescProd() const { return DescProd_; }
    ui::MaskedEdit* DataI() const { return DataI_; }
    ui::MaskedEdit* DataF() const { return DataF_; }
    QFrame* DadosSel() const { return DadosSel_; }
    QAction* acao(const QString& nome) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaJanela();
    void montaMenus();
    void Habilita_Botoes(bool ligado);
    void escolheModo(int direito, int tipo);
    void colunasDoHistorico();
    void mostra(const ConsultaOrc& consulta);
    void reordena(int coluna);
    bool produtoEnter(QLineEdit* caixa);
    void produtoSai(QLineEdit* caixa);
    bool procuraProduto(QLineEdit* caixa);
    bool dataEnter(ui::MaskedEdit* caixa, const QString& vazio, bool segue);

    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QAction *MenVolta_ = nullptr, *MenHist_ = nullptr, *MenCompFun_ = nullptr, *MenLoja_ = nullptr,
            *MenCancel_ = nullptr, *MenProcess_ = nullptr, *MenImprime_ = nullptr;
    QLabel *LblCodProd_ = nullptr, *LblDescProd_ = nullptr, *legenda_ = nullptr;
    QLineEdit *CodProd_ = nullptr, *DescProd_ = nullptr;
    QFrame* DadosSel_ = nullptr;
    ui::MaskedEdit *DataI_ = nullptr, *DataF_ = nullptr;
    ui::DataGrid* Lista_ = nullptr;
    QTableWidget* listaaux_ = nullptr;
    print::Printer* impressora_ = nullptr;

    int tipo_ = 0;
    CondicaoProduto produto_;      // of the last run, for the re-sort
    ConsultaOrc consulta_;         // the statement the grid shows
    TotaisHistoricoOrc totais_;
};

// Opens the quotation query window modally over `pai`.
void AbreConsOrc(QWidget* pai);

} // namespace reports
