/*
 * Lets a user pick one of five sales charts, asks for its criteria, and draws it beside a grid of
 * the same figures. A menu command goes through escolhe, which checks the right, stores the kind
 * in tipo_ and opens either the period panel or the year panel. That panel's button reads the
 * criteria, queries the database, fills one of the three result grids, loads the chart's points
 * and labels, and ends in estilo, which titles the axis and draws. tipo_ is shared by these steps,
 * so it must be set before a button handler can do anything. The event filter checks the boxes as
 * the user leaves them and resizes the chart whenever a grid appears or goes away.
 */
#include "reports/FrmGrafVenda.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/comandos.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/colunas.h"
#include "platform/ui/twips.h"
#include "platform/ui/barras_janela.h"
#include "reports/FrmGrafVenda_grafico.h"
#include "app/titulo.h"

#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QGroupBox>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QShortcut>
#include <QPushButton>
#include <QRadioButton>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Evaluated once, when the program's static objects are initialised; the message boxes below keep
// that text for the whole run.
const QString kTitulo = app::titulo();
// The result grids stand at the chart's right, as wide as their columns,
// between these bounds (twips from the window's left).
constexpr int kEsquerdaGrade = 6240;
// The furthest left a grid may grow. Its right edge is fixed, so its width ranges from 11295 -
// 6240 = 5055 twips to 11295 - 3000 = 8295.
constexpr int kMaisAEsquerda = 3000;
constexpr int kDireitaGrade = 11295;
// Both the preset of the first date box and what dataValida puts there when the box is left empty.
const QString kInicial = u"01/01/1900"_s;
// The end of an open period: every sale to come is inside it.
const QString kFinal = u"31/12/3000"_s;

// The path is read from the application state on every call, so each drawing uses the data folder
// set at that moment.
data::Database abreBanco() { return data::Database::open(db::databasePath(app::estado().CaminhoDados)); }

// The returned function holds its own copy of the pattern, so it can outlive the argument. A null
// cell shows as blank, not as a formatted zero.
ui::CellFormat formato(const char* padrao)
{
    const QString p = QString::fromLatin1(padrao);
    return [p](const data::Value& v) { return v.isNull() ? QString() : os::format(v.toDouble(), p); };
}

} // namespace

// montaJanela must run before montaMenus, which raises the grids created there; centring comes
// last, once the window is built.
FrmGrafVenda::FrmGrafVenda(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(u"FrmGrafVenda"_s);
    setWindowTitle(app::titulo() + u" -  Gráficos de Vendas"_s);
    setModal(true);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmgrafvenda"_s); });
    montaJanela();
    montaMenus();
    app::centraNaTela(this);
}

FrmGrafVenda::~FrmGrafVenda() = default;

// The search goes down through all nested children, so it finds buttons inside the panels' group
// boxes. The result is null when nothing bears that name, and the same holds for acao.
QRadioButton* FrmGrafVenda::opcao(const QString& nome) const { return findChild<QRadioButton*>(nome); }
QAction* FrmGrafVenda::acao(const QString& nome) const { return findChild<QAction*>(nome); }

void FrmGrafVenda::montaJanela()
{
    grafico_ = graficos::criaGrafico(this);
    ui::setGeometryTwips(grafico_->vista(), 120, 1200, 11175, 6015);

    // Builds a criteria panel that stays hidden until escolhe shows it. The filled background
    // keeps the chart and grids beneath from showing through.
    const auto painel = [this](const char16_t* nome, const QString& titulo, int x, int y, int w, int h) {
        auto* p = new QFrame(this);
        p->setObjectName(QString::fromUtf16(nome));
        p->setFrameShape(QFrame::Panel);
        p->setFrameShadow(QFrame::Raised);
        p->setAutoFillBackground(true);
        ui::setGeometryTwips(p, x, y, w, h);
        auto* l = new QLabel(titulo, p);
        QFont f = l->font();
        f.setBold(true);
        f.setItalic(true);
        l->setFont(f);
        ui::setGeometryTwips(l, 240, 120, w - 480, 300);
        p->hide();
        return p;
    };
    const auto caixa = [](QWidget* pai, const char16_t* nome, const QString& mascara, int x, int y, int w) {
        auto* c = new ui::MaskedEdit(mascara, pai);
        c->setObjectName(QString::fromUtf16(nome));
        ui::setGeometryTwips(c, x, y, w, 315);
        return c;
    };
    // Radio buttons exclude one another within one parent, so giving each panel its own group box
    // keeps the two panels' choices independent. The rows stand at 300, 630 and 960 twips.
    const auto opcoes = [](QWidget* pai, int x, int y, const std::array<const char16_t*, 3>& nomes) {
        auto* quadro = new QGroupBox(u"Tipo do Gráfico"_s, pai);
        ui::setGeometryTwips(quadro, x, y, 2200, 1400);
        std::array<QRadioButton*, 3> r{};
        const QString textos[] = {u"Quantidade"_s, u"Vr. Vendido"_s, u"% Venda Total"_s};
        for (int i = 0; i < 3; ++i) {
            r[size_t(i)] = new QRadioButton(textos[i], quadro);
            r[size_t(i)]->setObjectName(QString::fromUtf16(nomes[size_t(i)]));
            ui::setGeometryTwips(r[size_t(i)], 120, 300 + i * 330, 1950, 300);
        }
        // One button is checked from the start, and a click cannot leave a group with none
        // checked, so medida reads a real choice even if the user touches nothing.
        r[0]->setChecked(true);
        return r;
    };

    Datas_ = painel(u"Datas", u"Selecione o Período :"_s, 3120, 2880, 5535, 2655);
    new QLabel(u"Data Inicial :"_s, Datas_);
    // Children are listed in creation order, so the last label is the one just made. Creating
    // another label in this panel between the two lines would place the wrong one.
    Datas_->findChildren<QLabel*>().last()->setGeometry(ui::rectFromTwips(240, 600, 1500, 255));
    Inicial_ = caixa(Datas_, u"Inicial", u"##/##/####"_s, 240, 870, 1400);
    new QLabel(u"Data Final :"_s, Datas_);
    Datas_->findChildren<QLabel*>().last()->setGeometry(ui::rectFromTwips(240, 1350, 1500, 255));
    Final_ = caixa(Datas_, u"Final", u"##/##/####"_s, 240, 1620, 1400);
    // The names here must follow the order of the captions in opcoes: Venda_ is the third button,
    // the percentage, and not an amount.
    auto r1 = opcoes(Datas_, 3000, 540, {u"Quantidade", u"Valor", u"Venda"});
    Quantidade_ = r1[0], Valor_ = r1[1], Venda_ = r1[2];
    BotDesenhar_ = new QPushButton(u"&Desenhar Gráfico"_s, Datas_);
    BotDesenhar_->setObjectName(u"BotDesenhar"_s);
    ui::setGeometryTwips(BotDesenhar_, 1700, 2100, 2100, 390);

    Ano_ = painel(u"Ano", u"Digite o Ano :"_s, 3480, 2640, 4815, 2655);
    new QLabel(u"Ano:"_s, Ano_);
    Ano_->findChildren<QLabel*>().last()->setGeometry(ui::rectFromTwips(240, 600, 1000, 255));
    vAno_ = caixa(Ano_, u"vAno", u"####"_s, 240, 870, 900);
    auto r2 = opcoes(Ano_, 2400, 540, {u"Quantidade2", u"Valor2", u"Venda2"});
    Quantidade2_ = r2[0], Valor2_ = r2[1], Venda2_ = r2[2];
    BotDes2_ = new QPushButton(u"&Desenhar Gráfico"_s, Ano_);
    BotDes2_->setObjectName(u"BotDes2"_s);
    ui::setGeometryTwips(BotDes2_, 1400, 2100, 2100, 390);

    connect(BotDesenhar_, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotDesenhar_Click(); }); });
    connect(BotDes2_, &QPushButton::clicked, this, [this] { ui::guarda([this] { BotDes2_Click(); }); });
    for (ui::MaskedEdit* c : {Inicial_, Final_, vAno_})
        c->installEventFilter(this);

    Grid_ = new ui::Grid(this);
    Grid_->setObjectName(u"Grid"_s);
    // Row 0 holds the headings and rows 1 to 12 the months; column 0 holds the month names and
    // column 1 the figures.
    Grid_->setShape(13, 2, 1, 1);
    Grid2_ = new ui::Grid(this);
    Grid2_->setObjectName(u"Grid2"_s);
    // The same thirteen rows, with three columns of figures after the month for the three series
    // of Desenha_OrcaVenda.
    Grid2_->setShape(13, 4, 1, 1);
    DBGrid1_ = new ui::DataGrid(this);
    DBGrid1_->setObjectName(u"DBGrid1"_s);
    // The grids lie on one another beside the chart, below the toolbar, tall
    // enough for the twelve months; the chart gives them its right part
    // while one is shown.
    for (QWidget* g : std::initializer_list<QWidget*>{Grid_, Grid2_, DBGrid1_}) {
        // Every grid starts at the narrowest width; ajustaGrade later moves the left edge outwards
        // if the columns need more room.
        ui::setGeometryTwips(g, kEsquerdaGrade, 1200, 11295 - kEsquerdaGrade, 6015);
        g->hide();
        g->installEventFilter(this);
    }
}

void FrmGrafVenda::montaMenus()
{
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVolta"_s, u"&Volta"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenGráficos"_s, u"&Gráficos"_s),
        {u"Men20Mais"_s, u"10 &Itens mais Vendidos"_s, {}, u"Key10"_s, u"10 Itens mais Vendidos"_s, [this] { DezMais(); }},
        {u"MenFunc"_s, u"Venda por &Funcionário"_s, {}, u"KeyFunc"_s, u"Venda por Funcionário"_s, [this] { GFunc(); }},
        {u"MenCodV"_s, u"Venda por &Cód. Venda"_s, {}, u"KeyCodVenda"_s, u"Venda por Códigos de Venda"_s,
         [this] { GCodV(); }},
        {u"MenMensal"_s, u"Venda &Mensal"_s, {}, u"KeyMensal"_s, u"Venda Mensal"_s, [this] { GMensal(); }},
        {u"MenOrMen"_s, u"&Orçamento/Venda Anual"_s, {}, u"KeyOrcaVen"_s, u"Orçamento / Venda Anual"_s,
         [this] { GOrcaVenda(); }},
        ui::abreMenu(u"MenEstilos"_s, u"&Estilos"_s),
        {u"MenBarraHor"_s, u"Barra &Horizontal 3D"_s, {}, {}, {}, [this] { estilo(4, 1); }},
        {u"MenBarraVer"_s, u"Barra &Vertical 3D"_s, {}, {}, {}, [this] { estilo(4, 0); }},
        {u"MenPizza"_s, u"&Pizza 3D"_s, {}, {}, {}, [this] { estilo(2, 4); }},
        ui::separador(),
        {u"MenBarraHor2D"_s, u"Barra H&orizontal 2D"_s, {}, {}, {}, [this] { estilo(3, 1); }},
        {u"MenBarraVer2D"_s, u"Barra V&ertical 2D"_s, {}, {}, {}, [this] { estilo(3, 0); }},
        {u"MenPizza2D"_s, u"P&izza 2D"_s, {}, {}, {}, [this] { estilo(1, 4); }},
        ui::abreMenu(u"MenGrades"_s, u"G&rades"_s),
        {u"MenAmbas"_s, u"&Ambas"_s, {}, {}, {}, [this] { grade(3); }},
        {u"MenHorizontal"_s, u"&Horizontal"_s, {}, {}, {}, [this] { grade(1); }},
        {u"MenVertical"_s, u"&Vertical"_s, {}, {}, {}, [this] { grade(2); }},
        {u"MenNenhuma"_s, u"&Nenhuma"_s, {}, {}, {}, [this] { grade(0); }},
        ui::abreMenu(u"MenImpress"_s, u"&Impressão"_s),
        {u"MenColorida"_s, u"&Colorida"_s, {}, {}, {}, [this] { imprime(1); }},
        {u"MenPB"_s, u"&Preto e Branco"_s, {}, {}, {}, [this] { imprime(0); }}});
    Toolbar1_ = barras.barras[0];
    // The two pie commands are kept at hand because the drawing handlers switch them: off for the
    // chart of three series, on for those of one.
    MenPizza_ = barras.acao(u"MenPizza"_s);
    MenPizza2D_ = barras.acao(u"MenPizza2D"_s);
    // The print menu is there but hidden, and nothing shows it.
    MenImpress_ = barras.menu(u"MenImpress"_s);
    MenImpress_->menuAction()->setVisible(false);
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 11550, 8010, 840);
    for (QWidget* g : std::initializer_list<QWidget*>{Grid_, Grid2_, DBGrid1_})
        g->raise();
}

// ---------------------------------------------------------------- chart kinds

void FrmGrafVenda::escolhe(int direito, int tipo)
{
    // Without the right nothing changes: the previous kind, its panel and its chart stay as they
    // are.
    if (!app::TemPermissao(direito))
        return;
    tipo_ = tipo;
    // Two kinds cover a whole year and need only its number; the other three need a first and a
    // last date.
    const bool doAno = tipo == GraficoMensal || tipo == GraficoOrcaVenda;
    if (doAno) {
        Ano_->show();
        Ano_->raise();
        vAno_->setText(os::format(QDate::currentDate(), "yyyy"));
        vAno_->setFocus();
    } else {
        Datas_->show();
        Datas_->raise();
        // Each choice puts back the widest period, so pressing the button without typing covers
        // 1900 to 3000 and dates typed for an earlier chart are not carried over.
        Inicial_->setText(kInicial);
        Final_->setText(kFinal);
        Inicial_->setFocus();
    }
}

// Each kind has its own right, 61 to 65. These commands draw nothing themselves; they only bring
// up the criteria.
void FrmGrafVenda::DezMais() { escolhe(61, GraficoDezMais); }
void FrmGrafVenda::GFunc() { escolhe(62, GraficoFuncionario); }
void FrmGrafVenda::GCodV() { escolhe(63, GraficoCodVenda); }
void FrmGrafVenda::GMensal() { escolhe(64, GraficoMensal); }
void FrmGrafVenda::GOrcaVenda() { escolhe(65, GraficoOrcaVenda); }

// The flag says which panel's buttons to read. The third button is not tested: when neither of the
// first two is checked, the measure is the percentage.
Medida FrmGrafVenda::medida(bool doAno) const
{
    if (doAno ? Quantidade2_->isChecked() : Quantidade_->isChecked())
        return Medida::Quantidade;
    if (doAno ? Valor2_->isChecked() : Valor_->isChecked())
        return Medida::Valor;
    return Medida::Porcentagem;
}

// The two year kinds read the year panel and every other value of tipo_ the period panel, so
// estilo calls this only once a kind was chosen.
QString FrmGrafVenda::tituloDaUnidade() const
{
    switch (medida(tipo_ == GraficoMensal || tipo_ == GraficoOrcaVenda)) {
    case Medida::Quantidade: return u"Qtde. de Peças"_s;
    case Medida::Valor: return u"Valor"_s;
    default: return u"%"_s;
    }
}

// Style 4 is the pie, 1 the horizontal bar and 0 the vertical one; the type separates 3D from 2D.
// The unit belongs to the axis the values run along: estilo(4, 1) with the amount checked gives
// the bottom axis "Valor" and an empty left one.
void FrmGrafVenda::estilo(int graphType, int graphStyle)
{
    Grafico& g = *grafico_;
    g.GraphType = graphType;
    g.GraphStyle = graphStyle;
    // Before any kind was chosen there is no unit title: the axis that
    // would carry it keeps the title it had.
    if (graphStyle == 4) {
        // A pie has no axes, so titles left over from a bar chart are removed.
        g.LeftTitle.clear();
        g.BottomTitle.clear();
    } else if (graphStyle == 1) {
        g.LeftTitle.clear();
        if (tipo_ != 0)
            g.BottomTitle = tituloDaUnidade();
    } else {
        g.BottomTitle.clear();
        if (tipo_ != 0)
            g.LeftTitle = tituloDaUnidade();
    }
    g.Draw();
}

// The menu passes 0 for no lines, 1 for horizontal, 2 for vertical and 3 for both.
void FrmGrafVenda::grade(int gridStyle)
{
    grafico_->GridStyle = gridStyle;
    grafico_->Draw();
}

// The menu passes 1 for colour and 0 for black and white. Any answer but Yes returns before the
// chart is touched.
void FrmGrafVenda::imprime(int printStyle)
{
    if (ui::msgBox(u"Confirma Impressão do Gráfico ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        != ui::Answer::Yes)
        return;
    grafico_->PrintStyle = printStyle;
    grafico_->Draw();
}

// Used when a period has too little to draw. Hiding the grid also gives the chart its full width
// back through the event filter; the type set to 0 here is replaced by the next call of estilo.
void FrmGrafVenda::Limpa_Grafico()
{
    grafico_->setNumPoints(0);
    grafico_->DataReset();
    DBGrid1_->clear();
    DBGrid1_->hide();
    grafico_->GraphType = 0;
    grafico_->Draw();
}

// ---------------------------------------------------------------- period charts

void FrmGrafVenda::BotDesenhar_Click()
{
    // The button serves only the three period kinds; with a year kind chosen, a click does
    // nothing.
    if (tipo_ != GraficoDezMais && tipo_ != GraficoFuncionario && tipo_ != GraficoCodVenda)
        return;
    // The second box is not looked at while the first is wrong, so the user gets one message at a
    // time. The panel is still open at this point, so the date can be corrected.
    if (!dataValida(Inicial_, true) || !dataValida(Final_, true))
        return;
    Datas_->hide();
    Grid_->hide();
    const Medida m = medida(false);
    // The optional is read without a test because dataValida has just parsed this same text, after
    // filling an empty box.
    const QDate inicio = data::parseDateTime(Inicial_->text())->date;
    const QDate fim = data::parseDateTime(Final_->text())->date;
    data::Database banco = abreBanco();
    // The chart's points, read once; the grid shows the same rows.
    std::vector<std::pair<QString, double>> pontos;
    const QString campo = campoDaMedida(m);
    data::Recordset rs = abreGraficoDoPeriodo(banco, tipo_, m, inicio, fim);
    // Each bar stands for its grid's figure: the amount to the cent, the
    // share to two places, each rounded as the grid shows it.
    const auto comoNaGrade = [m](double v) {
        // A share of 12.346 becomes a bar of 12.35, the figure in the grid; quantities pass
        // unchanged.
        return m == Medida::Valor         ? os::Dinheiro::de(v).reais()
               : m == Medida::Porcentagem ? os::Decimal::de(v).arredondado(2).paraDouble()
                                          : v;
    };
    for (; !rs.eof(); rs.moveNext())
        pontos.emplace_back(rs[u"Código"_s].toString(), comoNaGrade(rs[campo].toDouble()));
    // A single row is refused as well as none. The panel is already hidden, so the user picks the
    // chart from the menu again to try another period.
    if (pontos.size() <= 1) {
        ui::msgBox(u"Este gráfico não poderá ser desenhado !\rNúmero de elementos é menor ou igual a 1 !"_s,
                   ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, u"Ostrana"_s);
        Limpa_Grafico();
        return;
    }
    // The loop above left the recordset at its end, so it is rewound before the grid takes it
    // over. After the move, rs must not be used.
    rs.moveFirst();
    DBGrid1_->setRecordset(std::move(rs));
    // The grid is reused between runs, and an earlier percentage chart may have hidden column 4,
    // so all columns are shown again first.
    for (int col = 0; col < DBGrid1_->recordsetModel()->columnCount(); ++col)
        DBGrid1_->setColumnHidden(col, false);
    Grid2_->hide();
    DBGrid1_->show();
    struct Larguras {
        int codigo, nome, quantidade, valor, porcentagem;
    };
    // Columns are addressed by position: 0 to 2 for every measure, 3 unless the measure is the
    // quantity, 5 only for the percentage. A change in the query's column order must be followed
    // here.
    const Larguras l = tipo_ == GraficoDezMais      ? Larguras{1300, 3500, 1000, 1200, 1000}
                       : tipo_ == GraficoFuncionario ? Larguras{700, 3000, 1000, 1200, 1000}
                                                     : Larguras{1000, 2000, 1000, 1300, 1300};
    DBGrid1_->setColumnWidthTwips(0, l.codigo);
    DBGrid1_->setColumnWidthTwips(1, l.nome);
    DBGrid1_->setColumnWidthTwips(2, l.quantidade);
    if (m != Medida::Quantidade) {
        DBGrid1_->setColumnWidthTwips(3, l.valor);
        DBGrid1_->setColumnFormat(3, formato("Currency"));
    }
    if (m == Medida::Porcentagem) {
        DBGrid1_->setColumnHidden(4, true);
        DBGrid1_->setColumnWidthTwips(5, l.porcentagem);
        DBGrid1_->setColumnFormat(5, formato("00.00"));
    }
    // The columns get their final widths first, because ajustaGrade sizes the grid from their sum.
    ui::alargaAoConteudo(*DBGrid1_);
    ajustaGrade(*DBGrid1_);

    Grafico& g = *grafico_;
    // Values and labels are passed without an index, so both loops must run over the points in the
    // same order for each label to stand under its own bar.
    g.setNumPoints(int(pontos.size()));
    g.setNumSets(1);
    for (const auto& p : pontos)
        g.GraphData(p.second);
    for (const auto& p : pontos)
        g.LabelText(p.first);
    const QString inicioTitulo = tipo_ == GraficoDezMais      ? u"10 Mais Vendidos - De "_s
                                 : tipo_ == GraficoFuncionario ? u"Venda/Funcionário - De "_s
                                                               : u"Venda/Cod.Venda - De "_s;
    g.GraphTitle = inicioTitulo + Inicial_->text() + u" a "_s + Final_->text();
    // An annual chart drawn earlier may have switched the pies off; with one series they apply
    // again.
    MenPizza_->setEnabled(true);
    MenPizza2D_->setEnabled(true);
    // Comes last because it draws what was set above. Each new chart thus starts as vertical 3D
    // bars, whatever style was picked before.
    estilo(4, 0);
}

// ---------------------------------------------------------------- year charts

void FrmGrafVenda::desenhaMes(const MesesDaSerie& meses, int coluna)
{
    // Column 1 alone does not tell the grid, as both year charts fill it; tipo_ decides. Columns 2
    // and 3 occur only in the three-series grid.
    ui::Grid* grade = coluna == 1 && tipo_ == GraficoMensal ? Grid_ : Grid2_;
    // Months count from 1 and the texts from 0: March goes to row 3 and takes texts[2].
    for (int m = 1; m <= 12; ++m) {
        grade->setTextMatrix(m, 0, nomeDoMes(m));
        grade->setTextMatrix(m, coluna, meses.textos[size_t(m - 1)]);
    }
}

// One button serves both year kinds: the annual comparison is handed on, the monthly chart is
// drawn here, and other kinds are ignored.
void FrmGrafVenda::BotDes2_Click()
{
    if (tipo_ == GraficoOrcaVenda) {
        Desenha_OrcaVenda();
        return;
    }
    if (tipo_ != GraficoMensal)
        return;
    const Medida m = medida(true);
    const int ano = anoDaCaixa(vAno_->text());
    data::Database banco = abreBanco();
    // Read before anything on the window changes, so if the query throws, the panel stays open and
    // the former grid stays in place.
    const MesesDaSerie meses = mesesDaSerie(banco, Serie::Vendas, m, ano);
    Ano_->hide();
    DBGrid1_->hide();
    Grid2_->hide();
    Grid_->show();
    Grid_->setTextMatrix(0, 0, u"Mês"_s);
    Grid_->setTextMatrix(0, 1, m == Medida::Quantidade ? u"Quantidade"_s : m == Medida::Valor ? u"Valor"_s : u"Porcentagem"_s);
    Grid_->setColWidthTwips(0, 1000);
    Grid_->setColWidthTwips(1, 1500);
    desenhaMes(meses, 1);
    ui::alargaAoConteudo(*Grid_);
    ajustaGrade(*Grid_);

    Grafico& g = *grafico_;
    g.setNumPoints(12);
    g.setNumSets(1);
    for (double v : meses.valores)
        g.GraphData(v);
    for (int mes = 1; mes <= 12; ++mes)
        g.LabelText(nomeDoMes(mes));
    g.GraphTitle = u"Venda Mensal - Ano: "_s + QString::number(ano);
    MenPizza_->setEnabled(true);
    MenPizza2D_->setEnabled(true);
    estilo(4, 0);
}

void FrmGrafVenda::Desenha_OrcaVenda()
{
    const Medida m = medida(true);
    const int ano = anoDaCaixa(vAno_->text());
    data::Database banco = abreBanco();
    // This order fixes everything after it: the series at index s fills grid column s + 1 and
    // takes its heading and legend from titulos[s + 1].
    const Serie series[] = {Serie::Vendas, Serie::VendasDeOrcamentos, Serie::Orcamentos};
    std::vector<MesesDaSerie> meses;
    for (Serie s : series)
        meses.push_back(mesesDaSerie(banco, s, m, ano));
    Ano_->hide();
    DBGrid1_->hide();
    Grid_->hide();
    Grid2_->show();
    const QString titulos[] = {u"Mês"_s, u"Venda Total"_s, u"Venda por Orçamento"_s, u"Orçamentos"_s};
    const int larguras[] = {1000, 1000, 1600, 1000};
    for (int c = 0; c < 4; ++c) {
        Grid2_->setTextMatrix(0, c, titulos[c]);
        Grid2_->setColWidthTwips(c, larguras[c]);
    }
    for (int s = 0; s < 3; ++s)
        desenhaMes(meses[size_t(s)], s + 1);
    ui::alargaAoConteudo(*Grid2_);
    ajustaGrade(*Grid2_);

    Grafico& g = *grafico_;
    g.setNumPoints(12);
    g.setNumSets(3);
    // The chart takes one whole series after another, 36 values in all: the 13th is January of the
    // sales that came from quotes, not February of the first series.
    for (const MesesDaSerie& serie : meses)
        for (double v : serie.valores)
            g.GraphData(v);
    for (int mes = 1; mes <= 12; ++mes)
        g.LabelText(nomeDoMes(mes));
    // Starts at 1 to skip "Mês", which heads the month column and is no series.
    for (int c = 1; c <= 3; ++c)
        g.LegendText(titulos[c]);
    g.GraphTitle = u"Orçamento/Venda Anual - Ano: "_s + QString::number(ano);
    // A pie shows a single series, so its commands stay off until a chart with one series is
    // drawn.
    MenPizza_->setEnabled(false);
    MenPizza2D_->setEnabled(false);
    estilo(4, 0);
}

// ---------------------------------------------------------------- the boxes

bool FrmGrafVenda::dataValida(ui::MaskedEdit* caixa, bool avisa)
{
    // Only the two date boxes are meant to come here: a box other than Inicial_ takes the end date
    // as its default.
    if (caixa->isBlank())
        caixa->setText(caixa == Inicial_ ? kInicial : kFinal);
    const auto d = data::parseDateTime(caixa->text());
    // An underscore means that a position of the mask is still unfilled, so a text such as
    // 01/02/20__ is refused whatever the parser makes of it.
    if (d && d->date.isValid() && !caixa->text().contains(u'_'))
        return true;
    if (avisa) {
        ui::msgBox(u"Data Inválida !"_s, ui::MsgIcon::Exclamation, kTitulo);
        caixa->selectAll();
        // The focus is asked for later because this may run inside the box's own focus-out event,
        // while the focus is still moving to another widget.
        ui::setFocusLater(caixa);
    }
    return false;
}

// A result grid takes the width its columns need, so every column shows
// without scrolling sideways; its right edge stays in place.
void FrmGrafVenda::ajustaGrade(QTableView& grade)
{
    // Adds up what the grid needs in pixels: both frame edges, all columns, then the row header
    // and the scroll bar where they apply.
    int largura = 2 * grade.frameWidth() + grade.horizontalHeader()->length();
    if (!grade.verticalHeader()->isHidden())
        largura += grade.verticalHeader()->sizeHint().width();
    // The vertical scroll bar takes its width from the columns, so room for it is added only when
    // the rows are taller than the space under the headings.
    const int altura = grade.height() - 2 * grade.frameWidth() - grade.horizontalHeader()->sizeHint().height();
    if (grade.verticalHeader()->length() > altura)
        largura += grade.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grade);
    const int direita = ui::twipsToPixels(kDireitaGrade);
    // In twips: a grid needing 6000 starts at 11295 - 6000 = 5295; one needing 4000 would start at
    // 7295 and is held at 6240; one needing 9000 would start at 2295 and is held at 3000, where it
    // scrolls sideways.
    const int esquerda = qBound(ui::twipsToPixels(kMaisAEsquerda), direita - largura, ui::twipsToPixels(kEsquerdaGrade));
    grade.setGeometry(esquerda, grade.y(), direita - esquerda, grade.height());
    // Called directly because a change of geometry sends no show or hide event, so the filter
    // would not adjust the chart.
    posicionaGrafico();
}

void FrmGrafVenda::posicionaGrafico()
{
    // Zero stands for no grid shown; it cannot be mistaken for a position, since the grids start
    // far to the right of it.
    int esquerdaDaGrade = 0;
    for (QWidget* g : std::initializer_list<QWidget*>{Grid_, Grid2_, DBGrid1_})
        if (g->isVisibleTo(this))
            esquerdaDaGrade = g->x();
    QWidget* vista = grafico_->vista();
    // Leaves a gap of 120 twips: with the chart at 120 and a grid at 6240, the chart is about 6000
    // wide. With no grid it returns to the full 11175 set in montaJanela.
    const int largura = esquerdaDaGrade > 0 ? esquerdaDaGrade - ui::twipsToPixels(120) - vista->x()
                                            : ui::twipsToPixels(11175);
    vista->resize(largura, vista->height());
}

bool FrmGrafVenda::eventFilter(QObject* watched, QEvent* event)
{
    // The grid still handles the event itself; this only keeps the chart's width in step, so code
    // that shows or hides a grid need not do it.
    if ((event->type() == QEvent::Show || event->type() == QEvent::Hide)
        && (watched == Grid_ || watched == Grid2_ || watched == DBGrid1_)) {
        posicionaGrafico();
        return false;
    }
    auto* caixa = qobject_cast<ui::MaskedEdit*>(watched);
    if (!caixa)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::FocusIn:
        // Queued so that it runs after the current event: the mouse press that gave the focus
        // would otherwise place the cursor and undo the selection.
        QMetaObject::invokeMethod(caixa, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    case QEvent::FocusOut: {
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        // Switching windows, opening a menu or hiding the panel also takes the focus away, but the
        // user has not finished with the box, so no check is made and no message appears.
        if (razao == Qt::ActiveWindowFocusReason || razao == Qt::PopupFocusReason || !caixa->isVisible())
            return false;
        ui::guarda([&] {
            if (caixa == vAno_) {
                // The year is only kept from being empty: the current year is filled in and the
                // focus comes back, so the user sees the value before going on.
                if (caixa->isBlank()) {
                    caixa->setText(os::format(QDate::currentDate(), "yyyy"));
                    ui::setFocusLater(caixa);
                }
            } else {
                dataValida(caixa, true);
            }
        });
        return false;
    }
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(event);
        // Up goes back to the previous field. The year box is left out and handles the key itself.
        if (tecla->key() == Qt::Key_Up && caixa != vAno_) {
            ui::focusNext(caixa, false);
            return true;
        }
        if (tecla->key() != Qt::Key_Return && tecla->key() != Qt::Key_Enter)
            return false;
        ui::guarda([&] {
            // Enter moves on from a date only if it is valid; from the year box it always does.
            if (caixa == vAno_ || dataValida(caixa, true)) {
                // Placing the cursor at the end also drops the selection, so the box left behind
                // is not shown highlighted.
                caixa->setCursorPosition(int(caixa->text().size()));
                ui::focusNext(caixa, true);
            }
        });
        // The key is consumed even when the date was refused; otherwise the dialog could take
        // Enter as a press of its default button.
        return true;
    }
    default:
        return false;
    }
}

// The window is a local object, so it lives only as long as the modal call and every opening
// starts with fresh criteria and no chart.
void AbreGrafVenda(QWidget* pai)
{
    FrmGrafVenda janela(pai);
    ui::showModal(janela);
}

} // namespace reports
