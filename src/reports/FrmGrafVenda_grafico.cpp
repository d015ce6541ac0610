#include "reports/FrmGrafVenda_grafico.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QFontMetrics>
#include <QLocale>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// How many steps the value axis is cut into, about.
constexpr int kPartes = 5;
// The share of the view's length along the value axis left to the bars
// themselves (titles, legend and category labels take the rest), about.
constexpr double kParteDasBarras = 0.6;

bool todosInteiros(const std::vector<double>& valores)
{
    return std::all_of(valores.begin(), valores.end(), [](double v) { return v == std::floor(v); });
}

} // namespace

EscalaDeValores escalaDeValores(double maior, bool inteiros, double folga)
{
    EscalaDeValores e;
    if (!(maior > 0) || !std::isfinite(maior))
        return e;
    const double alvo = maior * folga;
    const double bruto = alvo / kPartes;
    const double grandeza = std::pow(10.0, std::floor(std::log10(bruto)));
    const double norma = bruto / grandeza;
    e.passo = (norma <= 1 ? 1 : norma <= 2 ? 2 : norma <= 5 ? 5 : 10) * grandeza;
    if (inteiros && e.passo < 1)
        e.passo = 1;
    e.maximo = std::ceil(alvo / e.passo - 1e-9) * e.passo;
    e.decimais = e.passo >= 1 ? 0 : int(std::ceil(-std::log10(e.passo) - 1e-9));
    return e;
}

Grafico::Grafico(QWidget* pai) : vista_(new QChartView(pai))
{
    vista_->setObjectName(u"Gráfico"_s);
    vista_->setRenderHint(QPainter::Antialiasing);
    QChart* c = vista_->chart();
    c->legend()->hide();
    // Beside a result grid the chart is narrow: little margin around it, so
    // the legend keeps every series' name whole.
    c->setMargins(QMargins(4, 4, 4, 4));
    QFont letraDaLegenda = c->legend()->font();
    letraDaLegenda.setPointSizeF(letraDaLegenda.pointSizeF() * 0.85);
    c->legend()->setFont(letraDaLegenda);
    // Numbers the Brazilian way: "0,5", "1234,5".
    c->setLocalizeNumbers(true);
    c->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
}

QChart* Grafico::chart() const { return vista_->chart(); }

void Grafico::DataReset()
{
    valores_.assign(size_t(qMax(0, pontos_) * qMax(1, series_)), 0.0);
    rotulos_.clear();
    legendas_.clear();
    proximoValor_ = proximoRotulo_ = proximaLegenda_ = 0;
}

void Grafico::setNumPoints(int n)
{
    pontos_ = qMax(0, n);
    DataReset();
}

void Grafico::setNumSets(int n)
{
    series_ = qMax(1, n);
    DataReset();
}

void Grafico::GraphData(double valor)
{
    if (valores_.empty())
        return;
    valores_[size_t(proximoValor_)] = valor;
    proximoValor_ = (proximoValor_ + 1) % int(valores_.size());
}

void Grafico::LabelText(const QString& texto)
{
    if (pontos_ == 0)
        return;
    while (rotulos_.size() < pontos_)
        rotulos_ << QString();
    rotulos_[proximoRotulo_] = texto;
    proximoRotulo_ = (proximoRotulo_ + 1) % pontos_;
}

void Grafico::LegendText(const QString& texto)
{
    while (legendas_.size() < series_)
        legendas_ << QString();
    legendas_[proximaLegenda_] = texto;
    proximaLegenda_ = (proximaLegenda_ + 1) % series_;
}

double Grafico::valor(int serie, int ponto) const
{
    const size_t i = size_t(serie * pontos_ + ponto);
    return i < valores_.size() ? valores_[i] : 0.0;
}

void Grafico::desenhaPizza()
{
    QChart* c = chart();
    auto* pizza = new QPieSeries;
    const bool tresD = GraphType == 2;
    for (int p = 0; p < pontos_; ++p) {
        QPieSlice* fatia = pizza->append(rotulo(p), valor(0, p));
        fatia->setLabelVisible(true);
        if (tresD)
            fatia->setExploded(true);
    }
    c->addSeries(pizza);
    c->setDropShadowEnabled(tresD);
}

void Grafico::desenhaBarras()
{
    QChart* c = chart();
    const bool horizontal = GraphStyle == 1;
    QAbstractBarSeries* barras = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (int s = 0; s < series_; ++s) {
        auto* set = new QBarSet(legenda(s));
        // Drawn to the cent, so a bar's value reads as money or a percentage.
        for (int p = 0; p < pontos_; ++p)
            *set << std::round(valor(s, p) * 100) / 100;
        barras->append(set);
    }
    // Each bar's value beside its end; across the bar when bars stand up,
    // so that narrow bars keep their values apart.
    barras->setLabelsVisible(true);
    barras->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    barras->setLabelsFormat(u"@value"_s);
    barras->setLabelsPrecision(12);
    if (!horizontal && pontos_ * series_ > 4)
        barras->setLabelsAngle(-90);
    c->addSeries(barras);
    c->setDropShadowEnabled(GraphType == 4);

    QStringList categorias;
    for (int p = 0; p < pontos_; ++p)
        categorias << rotulo(p);
    auto* eixoCategorias = new QBarCategoryAxis;
    eixoCategorias->append(categorias);
    // The month names stand up whole under narrow bars: there is room for
    // them below the plot even where the layout's estimate says otherwise.
    eixoCategorias->setTruncateLabels(false);
    auto* eixoValores = new QValueAxis;
    eixoValores->setTitleText(horizontal ? BottomTitle : LeftTitle);
    eixoCategorias->setTitleText(horizontal ? LeftTitle : BottomTitle);
    // Horizontal grid lines belong to the left axis, vertical ones to the bottom axis.
    QAbstractAxis* esquerda = horizontal ? static_cast<QAbstractAxis*>(eixoCategorias) : eixoValores;
    QAbstractAxis* baixo = horizontal ? static_cast<QAbstractAxis*>(eixoValores) : eixoCategorias;
    c->addAxis(baixo, Qt::AlignBottom);
    c->addAxis(esquerda, Qt::AlignLeft);
    barras->attachAxis(eixoCategorias);
    barras->attachAxis(eixoValores);
    // Each value stands past its bar's end, on the plot's background, in
    // the colour of the axes' labels, which reads on it.
    for (QBarSet* set : barras->barSets())
        set->setLabelColor(eixoValores->labelsColor());
    double maior = 0;
    for (double v : valores_)
        maior = qMax(maior, v);
    // Room past the longest bar for the longest value, as its label lies.
    const bool emPe = barras->labelsAngle() != 0;
    const QFontMetrics medidaDoValor(barras->barSets().isEmpty() ? c->font() : barras->barSets().first()->labelFont());
    int rotulo = 0;
    for (double v : valores_) {
        const QString t = c->locale().toString(std::round(v * 100) / 100, 'g', 12);
        rotulo = qMax(rotulo, horizontal || emPe ? medidaDoValor.horizontalAdvance(t) : medidaDoValor.height());
    }
    const double comprimento = (horizontal ? vista_->width() : vista_->height()) * kParteDasBarras;
    const double folga = qBound(1.15, comprimento / qMax(1.0, comprimento - rotulo - 8), 3.0);
    const EscalaDeValores escala = escalaDeValores(maior, todosInteiros(valores_), folga);
    eixoValores->setRange(0, escala.maximo);
    eixoValores->setTickCount(int(std::lround(escala.maximo / escala.passo)) + 1);
    eixoValores->setLabelFormat(u"%.%1f"_s.arg(escala.decimais));
    // Labels that do not fit side by side under their bars stand up, whole.
    if (!horizontal && pontos_ > 0) {
        const QFontMetrics medida(eixoCategorias->labelsFont());
        int largura = 0;
        for (const QString& r : categorias)
            largura = qMax(largura, medida.horizontalAdvance(r));
        // The plot takes about the view's width less the value axis.
        const int porCategoria = (vista_->width() - 100) / pontos_;
        if (largura + 8 > porCategoria)
            eixoCategorias->setLabelsAngle(-90);
    }
    esquerda->setGridLineVisible(GridStyle == 1 || GridStyle == 3);
    baixo->setGridLineVisible(GridStyle == 2 || GridStyle == 3);
}

void Grafico::Draw()
{
    QChart* c = chart();
    c->removeAllSeries();
    for (QAbstractAxis* a : c->axes()) {
        c->removeAxis(a);
        delete a;
    }
    c->setTitle(GraphType != 0 ? GraphTitle : QString());
    if (GraphType == 1 || GraphType == 2)
        desenhaPizza();
    else if (GraphType == 3 || GraphType == 4)
        desenhaBarras();
    c->legend()->setVisible(GraphType != 0 && series_ > 1);
}

} // namespace reports
