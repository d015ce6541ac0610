#pragma once

#include "reports/cons_venda_consultas.h"

#include <QDialog>
#include <memory>
#include <optional>

class QAction;
class QLineEdit;
class QTimer;
namespace Ui { class FrmConsVenda; }
namespace print { class Printer; }
namespace ui { class KeyedToolBar; class MaskedEdit; }

namespace reports {

// The sales query window: the user picks one of seven questions (each under
// its own right), types its criteria (a product and its period, or a
// period), runs it into a read-only grid, re-sorts a product history by a
// column heading, and prints the answer as a paged report.
//
// States: choice (the seven questions and "Volta" enabled), criteria (a
// question chosen: only "Cancelar" and "Processar Consulta"), result (the
// grid shown, "Imprime Consulta" enabled); "Cancelar" goes back to choice.
// "Busca Rápida" (F12, right 78) works in every state.
//
// Every product's history shows its first page at once; its totals are
// summed afterwards, a short statement at a time between the user's
// events, and the caption carries them once complete (it is empty until
// then). A new query, "Cancelar" or closing the window drops a sum under
// way; printing finishes it first. One product's history is read whole
// in short statements, and shows with its totals.
//
// The period boxes are read when a query runs: an empty box or one that
// holds no valid date takes the period's default (01/01/1900 or
// 31/12/3000) and shows it. A failing query or printout is reported and
// leaves the window usable.
class FrmConsVenda : public QDialog {
    Q_OBJECT

public:
    // Prints on `impressora`.
    explicit FrmConsVenda(print::Printer& impressora, QWidget* parent = nullptr);
    ~FrmConsVenda() override;

    // The modes: each checks its right first.
    void Historico();
    void Funcionario();
    void VLoja();
    void CodVenda();
    void Acrescimo();
    void Desconto();
    void MenAgrupados_Click();
    void Cancelar();
    // Runs the query of the current mode.
    void Processar();
    // "Imprime Consulta".
    void MenImprime_Click();

    int TipoConsulta() const { return TipoConsulta_; }
    const TotaisHistorico& totais() const { return totais_; }
    // True while a product history's totals are being summed.
    bool somandoTotais() const { return soma_ != nullptr; }
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }

    void done(int resultado) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaMenus();
    void Volta();
    void Habilita_Consultas();
    void Desabilita_Consultas();
    void ligaConsultas(bool ligadas);
    void modoPeriodo(int tipo);
    void Lista_HeadClick(int coluna);
    void aplicaColunas(int tipo);
    // Shows the product history of the last run in the order of heading
    // ordem_: its totals when they come with its rows.
    std::optional<TotaisHistorico> mostraHistorico();
    // The product history's totals: one step of the sum (the timer's),
    // every remaining step at once, or the sum dropped.
    void somaUmPasso();
    void terminaSoma();
    void cancelaSoma();
    void mostraTotais();
    void mostraTotais(const TotaisHistorico& totais);
    PeriodoConsulta preparaPeriodo(ui::MaskedEdit* inicial, ui::MaskedEdit* final_, const QDate& padraoInicial);

    // Criteria boxes.
    bool teclaNaCaixaDeData(ui::MaskedEdit* caixa, int tecla);
    void entraNaCaixaDeData(ui::MaskedEdit* caixa);
    bool teclaNoProduto(QLineEdit* caixa, int tecla);
    void saiDoProduto(QLineEdit* caixa);
    bool procuraProduto(QLineEdit* caixa, const QString& texto);
    void abreListaDeProdutos(QLineEdit* caixa, const QString& texto);

    void trata(const std::function<void()>& handler);

    std::unique_ptr<Ui::FrmConsVenda> ui_;
    print::Printer& impressora_;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QAction *MenVolta_ = nullptr, *MenHist_ = nullptr, *MenCompFun_ = nullptr, *MenLoja_ = nullptr,
            *MenCodv_ = nullptr, *MenAcres_ = nullptr, *mendesc_ = nullptr, *MenAgrupados_ = nullptr,
            *MenCancel_ = nullptr, *MenProcess_ = nullptr, *MenImprime_ = nullptr, *MenBuscaRapida_ = nullptr;

    int TipoConsulta_ = consulta::Nenhuma;
    // The last run: its period and product, which a re-sort and the
    // printout use again.
    PeriodoConsulta periodo_;
    FiltroProduto FiltroProduto_;
    TotaisHistorico totais_;
    int ordem_ = -1;
    // The sum of the history on the screen while it is incomplete, and the
    // zero-interval timer that takes its steps.
    std::unique_ptr<SomaDoHistorico> soma_;
    QTimer* passoDaSoma_ = nullptr;
};

// Opens the sales query window modally over `pai`, printing on `impressora`.
void AbreConsVenda(QWidget* pai, print::Printer& impressora);

} // namespace reports
