#pragma once

#include "reports/FrmGrafVenda_consultas.h"

#include <QDialog>
#include <memory>

class QAction;
class QFrame;
class QMenu;
class QPushButton;
class QRadioButton;
class QTableView;
namespace graficos { class Grafico; }
namespace ui { class DataGrid; class Grid; class KeyedToolBar; class MaskedEdit; }

namespace reports {

using graficos::Grafico;

// The sales chart window: five charts of the sales of store 1 (top items,
// per employee and per sale code over a period; monthly sales and
// quotations against sales over a year), each behind its right (61 to 65),
// drawn on Qt Charts with a table of its numbers beside it, and restyled
// by the style and grid menus (bars across or upright, pies, grid lines).
// A period chart of one row or none says so and clears the chart. The
// period's end defaults to 31/12/3000. A failing statement is shown and the
// window stays usable. Nothing here writes to the database.
class FrmGrafVenda : public QDialog {
    Q_OBJECT

public:
    explicit FrmGrafVenda(QWidget* parent = nullptr);
    ~FrmGrafVenda() override;

    // Chart kinds (menu and toolbar).
    void DezMais();
    void GFunc();
    void GCodV();
    void GMensal();
    void GOrcaVenda();
    // The panels' buttons.
    void BotDesenhar_Click();
    void BotDes2_Click();
    // Styles and grid lines: GraphType, GraphStyle, the unit axis title.
    void estilo(int graphType, int graphStyle);
    void grade(int gridStyle);
    void Limpa_Grafico();

    int TipoGrafico() const { return tipo_; }
    Grafico& grafico() const { return *grafico_; }
    QFrame* Datas() const { return Datas_; }
    QFrame* Ano() const { return Ano_; }
    ui::MaskedEdit* Inicial() const { return Inicial_; }
    ui::MaskedEdit* Final() const { return Final_; }
    ui::MaskedEdit* vAno() const { return vAno_; }
    ui::Grid* Grid() const { return Grid_; }
    ui::Grid* Grid2() const { return Grid2_; }
    ui::DataGrid* DBGrid1() const { return DBGrid1_; }
    ui::KeyedToolBar* Toolbar1() const { return Toolbar1_; }
    QRadioButton* opcao(const QString& nome) const;
    QAction* acao(const QString& nome) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void montaJanela();
    void montaMenus();
    void escolhe(int direito, int tipo);
    Medida medida(bool doAno) const;
    QString tituloDaUnidade() const;
    void desenhaMes(const MesesDaSerie& meses, int coluna);
    // The chart takes the whole width, or leaves the right part to the
    // result grid shown.
    void posicionaGrafico();
    void ajustaGrade(QTableView& grade);
    void Desenha_OrcaVenda();
    bool dataValida(ui::MaskedEdit* caixa, bool avisa);
    void imprime(int printStyle);

    std::unique_ptr<Grafico> grafico_;
    ui::KeyedToolBar* Toolbar1_ = nullptr;
    QFrame *Datas_ = nullptr, *Ano_ = nullptr;
    ui::MaskedEdit *Inicial_ = nullptr, *Final_ = nullptr, *vAno_ = nullptr;
    QRadioButton *Quantidade_ = nullptr, *Valor_ = nullptr, *Venda_ = nullptr;
    QRadioButton *Quantidade2_ = nullptr, *Valor2_ = nullptr, *Venda2_ = nullptr;
    QPushButton *BotDesenhar_ = nullptr, *BotDes2_ = nullptr;
    ui::Grid *Grid_ = nullptr, *Grid2_ = nullptr;
    ui::DataGrid* DBGrid1_ = nullptr;
    QAction *MenPizza_ = nullptr, *MenPizza2D_ = nullptr;
    QMenu* MenImpress_ = nullptr;
    int tipo_ = 0;
};

// Opens the sales chart window modally over `pai`.
void AbreGrafVenda(QWidget* pai);

} // namespace reports
