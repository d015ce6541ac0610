// The library that draws the program's charts on Qt Charts, loaded when the
// first chart is made (graficos::criaGrafico). It shares no symbol with the
// program but its entry point, quelvo_cria_grafico.

#include "graficos/grafico.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarLegendMarker>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QGraphicsLayout>
#include <QPieLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QFontInfo>
#include <QFontMetrics>
#include <QLocale>
#include <QPointer>
#include <QTextDocument>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace graficos {

namespace {

// The share of the view's length along the value axis left to the bars
// themselves (titles, legend and category labels take the rest), about.
constexpr double kParteDasBarras = 0.6;

// The property of a bar set that keeps its series' name whole.
constexpr const char* kNome = "nome";

bool todosInteiros(const std::vector<double>& valores)
{
    return std::all_of(valores.begin(), valores.end(), [](double v) { return v == std::floor(v); });
}

class GraficoQtCharts : public Grafico {
public:
    explicit GraficoQtCharts(QWidget* pai);
    // The view belongs to the widget the chart was made for and may outlive it.
    ~GraficoQtCharts() override { QObject::disconnect(ajuste_); }

    QWidget* vista() const override { return vista_; }
    QChart* chart() const override { return vista_->chart(); }
    void Draw() override;

private:
    void desenhaPizza();
    void desenhaBarras();
    void cabemOsValores(QAbstractBarSeries& barras, bool horizontal) const;
    bool emMilhares(bool horizontal) const;
    void cabemOsRotulos();
    void cabeALegenda();

    QChartView* vista_;
    // The bars' category axis and its labels' own font, which the labels
    // keep wherever their categories have room for it.
    QPointer<QBarCategoryAxis> eixoCategorias_;
    QFont letraDosRotulos_;
    // The legend's own font, which it keeps wherever its row has room for
    // every series' name whole.
    QFont letraDaLegenda_;
    QMetaObject::Connection ajuste_;
};

GraficoQtCharts::GraficoQtCharts(QWidget* pai) : vista_(new QChartView(pai))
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
    letraDaLegenda_ = letraDaLegenda;
    if (letraDaLegenda_.pointSizeF() <= 0)
        letraDaLegenda_.setPointSizeF(QFontInfo(letraDaLegenda).pointSizeF());
    // Numbers the Brazilian way: "0,5", "1234,5".
    c->setLocalizeNumbers(true);
    c->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The plot's size is known once the chart is laid out, at every size
    // the view takes.
    ajuste_ = QObject::connect(c, &QChart::plotAreaChanged, vista_, [this] {
        cabemOsRotulos();
        cabeALegenda();
    });
}

void GraficoQtCharts::desenhaPizza()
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

// The values of neighbouring bars stand side by side, each across its bar
// (or along it, on a chart of few bars): the bars take most of their
// category, and the values a font small enough for each to keep clear of
// its neighbour's. Below a readable size they are not drawn: the grid
// beside the chart gives them whole.
void GraficoQtCharts::cabemOsValores(QAbstractBarSeries& barras, bool horizontal) const
{
    constexpr double kLarguraDasBarras = 0.9;
    constexpr double kMenorLetra = 6.5;
    barras.setBarWidth(kLarguraDasBarras);
    if (barras.barSets().isEmpty() || pontos_ == 0)
        return;
    // The plot takes about the view's length less the axes' labels and
    // titles across the bars.
    const int comprimento = horizontal ? vista_->height() - 120 : vista_->width() - 100;
    const double vao = kLarguraDasBarras * comprimento / pontos_ / series_;
    const bool deLado = horizontal || barras.labelsAngle() != 0;
    QFont letra = barras.barSets().first()->labelFont();
    const auto ocupa = [&](const QFont& f) {
        const QFontMetrics m(f);
        if (deLado)
            return m.height();
        int largura = 0;
        for (double v : valores_)
            largura = qMax(largura, m.horizontalAdvance(chart()->locale().toString(std::round(v * 100) / 100, 'g', 12)));
        return largura;
    };
    while (ocupa(letra) + 2 > vao && letra.pointSizeF() - 0.5 >= kMenorLetra)
        letra.setPointSizeF(letra.pointSizeF() - 0.5);
    if (ocupa(letra) + 2 > vao) {
        barras.setLabelsVisible(false);
        return;
    }
    for (QBarSet* set : barras.barSets())
        set->setLabelFont(letra);
}

// Whether the value axis' figures, whole, are wider than the chart can give
// them: beside upright bars, a share of the chart's width; under bars
// across, side by side along the plot.
bool GraficoQtCharts::emMilhares(bool horizontal) const
{
    constexpr double kParteDoEixo = 0.16;
    double maior = 0;
    for (double v : valores_)
        maior = qMax(maior, v);
    const EscalaDeValores escala = escalaDeValores(maior, todosInteiros(valores_));
    if (escala.maximo < 10000)
        return false;
    const QFontMetrics medida(chart()->font());
    const int largura = medida.horizontalAdvance(chart()->locale().toString(escala.maximo, 'f', escala.decimais));
    if (!horizontal)
        return largura > kParteDoEixo * vista_->width();
    const double marcas = std::round(escala.maximo / escala.passo) + 1;
    return marcas * (largura + 8) > vista_->width() - 100;
}

void GraficoQtCharts::desenhaBarras()
{
    QChart* c = chart();
    const bool horizontal = GraphStyle == 1;
    // Figures the axis cannot show whole are shown in thousands, the axis'
    // title saying so; the bars' own values are then left to the grid.
    const bool milhares = emMilhares(horizontal);
    const double divisor = milhares ? 1000 : 1;
    QAbstractBarSeries* barras = horizontal ? static_cast<QAbstractBarSeries*>(new QHorizontalBarSeries)
                                            : static_cast<QAbstractBarSeries*>(new QBarSeries);
    for (int s = 0; s < series_; ++s) {
        auto* set = new QBarSet(legenda(s));
        // The set's label is the legend's, which may break the name in lines.
        set->setProperty(kNome, legenda(s));
        // Drawn to the cent, so a bar's value reads as money or a percentage.
        for (int p = 0; p < pontos_; ++p)
            *set << std::round(valor(s, p) * 100) / 100 / divisor;
        barras->append(set);
    }
    // Each bar's value beside its end; across the bar when bars stand up,
    // so that narrow bars keep their values apart.
    barras->setLabelsVisible(!milhares);
    barras->setLabelsPosition(QAbstractBarSeries::LabelsOutsideEnd);
    barras->setLabelsFormat(u"@value"_s);
    barras->setLabelsPrecision(12);
    if (!horizontal && pontos_ * series_ > 4)
        barras->setLabelsAngle(-90);
    if (!milhares)
        cabemOsValores(*barras, horizontal);
    else
        barras->setBarWidth(0.9);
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
    const QString tituloDosValores = horizontal ? BottomTitle : LeftTitle;
    eixoValores->setTitleText(milhares ? (tituloDosValores.isEmpty() ? u"em milhares"_s
                                                                     : tituloDosValores + u" (em milhares)"_s)
                                       : tituloDosValores);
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
        maior = qMax(maior, v / divisor);
    // Room past the longest bar for the longest value, as its label lies.
    const bool emPe = barras->labelsAngle() != 0;
    const QFontMetrics medidaDoValor(barras->barSets().isEmpty() ? c->font() : barras->barSets().first()->labelFont());
    int rotulo = 0;
    if (!milhares)
        for (double v : valores_) {
            const QString t = c->locale().toString(std::round(v * 100) / 100, 'g', 12);
            rotulo = qMax(rotulo, horizontal || emPe ? medidaDoValor.horizontalAdvance(t) : medidaDoValor.height());
        }
    const double comprimento = (horizontal ? vista_->width() : vista_->height()) * kParteDasBarras;
    const double folga = qBound(1.15, comprimento / qMax(1.0, comprimento - rotulo - 8), 3.0);
    const EscalaDeValores escala = escalaDeValores(maior, milhares || todosInteiros(valores_), folga);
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
    eixoCategorias_ = eixoCategorias;
    letraDosRotulos_ = eixoCategorias->labelsFont();
    cabemOsRotulos();
    esquerda->setGridLineVisible(GridStyle == 1 || GridStyle == 3);
    baixo->setGridLineVisible(GridStyle == 2 || GridStyle == 3);
}

// Each category's label, laid out on the plot as it is: labels side by side
// that are wider than their category stand up, and labels that lie across
// their categories (standing up under upright bars, or beside bars across)
// take a font whose line fits the category's width. Qt Charts leaves out
// the first and last labels of a category axis when they are wider than
// their category, and draws the others over each other.
void GraficoQtCharts::cabemOsRotulos()
{
    QBarCategoryAxis* eixo = eixoCategorias_;
    if (!eixo || eixo->count() == 0)
        return;
    const QRectF plot = chart()->plotArea();
    const bool deitadas = eixo->orientation() == Qt::Vertical;
    const double porCategoria = (deitadas ? plot.height() : plot.width()) / eixo->count();
    if (porCategoria <= 0)
        return;
    if (!deitadas && eixo->labelsAngle() == 0) {
        const QFontMetricsF medida(letraDosRotulos_);
        double largura = 0;
        for (const QString& r : eixo->categories())
            largura = qMax(largura, medida.horizontalAdvance(r));
        if (largura + 8 > porCategoria)
            eixo->setLabelsAngle(-90);
    }
    QFont letra = letraDosRotulos_;
    if (letra.pointSizeF() <= 0)
        letra.setPointSizeF(QFontInfo(letra).pointSizeF());
    if (deitadas || eixo->labelsAngle() != 0) {
        // The height of a label's line as Qt Charts lays the label out: a
        // rich-text document with half a pixel of margin. A pixel more
        // keeps neighbours apart where each is placed to the pixel.
        const auto altura = [&](const QFont& f) {
            QTextDocument documento;
            documento.setDocumentMargin(0.5);
            documento.setDefaultFont(f);
            double maior = 0;
            for (const QString& r : eixo->categories()) {
                documento.setHtml(r);
                maior = qMax(maior, documento.size().height());
            }
            return maior + 1;
        };
        constexpr double kMenorLetra = 1;
        while (altura(letra) > porCategoria && letra.pointSizeF() - 0.5 >= kMenorLetra)
            letra.setPointSizeF(letra.pointSizeF() - 0.5);
    }
    if (letra != eixo->labelsFont())
        eixo->setLabelsFont(letra);
}

// The series' own name behind a legend's marker, whatever label it shows.
QString nomeDaSerie(QLegendMarker* m)
{
    if (auto* barra = qobject_cast<QBarLegendMarker*>(m))
        return barra->barset()->property(kNome).toString();
    if (auto* fatia = qobject_cast<QPieLegendMarker*>(m))
        return fatia->slice()->label();
    return m->label();
}

// A name on the lines of a legend's label: whole on one, broken at the
// space that leaves its two lines nearest in width, or a word a line.
QString emLinhas(const QString& nome, int forma, const QFont& letra)
{
    const QString texto = nome.toHtmlEscaped();
    const QStringList palavras = texto.split(u' ', Qt::SkipEmptyParts);
    if (forma == 0 || palavras.size() < 2)
        return texto;
    if (forma == 2)
        return palavras.join(u"<br>"_s);
    const QFontMetricsF medida(letra);
    QString melhor;
    double menor = 0;
    for (qsizetype i = 1; i < palavras.size(); ++i) {
        const QString antes = palavras.mid(0, i).join(u' '), depois = palavras.mid(i).join(u' ');
        const double largura = qMax(medida.horizontalAdvance(antes), medida.horizontalAdvance(depois));
        if (melhor.isEmpty() || largura < menor)
            melhor = antes + u"<br>"_s + depois, menor = largura;
    }
    return melhor;
}

// The legend stands in one row above the plot, clear of it, and Qt Charts
// shortens the longest names when the row is narrower than every marker
// with its whole name. The names take the largest readable font, on one
// line each, or on two, or a word a line, that lets the row as wide as the
// chart is now hold every name whole. (Beside the plot Qt Charts gives the
// legend no more than a part of the chart's width, and may lay it out over
// the plot.)
void GraficoQtCharts::cabeALegenda()
{
    QLegend* legenda = chart()->legend();
    if (!legenda->isVisible() || legenda->markers().isEmpty())
        return;
    if (legenda->alignment() != Qt::AlignTop)
        legenda->setAlignment(Qt::AlignTop);
    qreal esquerda = 0, cima = 0, direita = 0, baixo = 0;
    if (legenda->layout())
        legenda->layout()->getContentsMargins(&esquerda, &cima, &direita, &baixo);
    // The row takes the chart's width less its margins and what its layout
    // keeps around them.
    qreal foraEsquerda = 0, foraCima = 0, foraDireita = 0, foraBaixo = 0;
    if (chart()->layout())
        chart()->layout()->getContentsMargins(&foraEsquerda, &foraCima, &foraDireita, &foraBaixo);
    const double fora = chart()->margins().left() + chart()->margins().right() + foraEsquerda + foraDireita;
    const double largura = qMax(chart()->size().width(), qreal(vista_->width())) - fora - esquerda - direita;
    if (largura <= 0)
        return;
    QList<QLegendMarker*> marcadores;
    for (QLegendMarker* m : legenda->markers())
        if (m->series() && m->series()->isVisible())
            marcadores << m;
    if (marcadores.isEmpty())
        return;
    // A marker's width as Qt Charts lays it out: its square (half the
    // line's height), the label as a rich-text document with half a pixel
    // of margin, the spaces around them, and once more its margin; a few
    // pixels more for rounding.
    const auto precisa = [&](const QFont& f, int forma) {
        QTextDocument documento;
        documento.setDocumentMargin(0.5);
        documento.setDefaultFont(f);
        const double quadrado = QFontMetrics(f).height() / 2;
        double total = 0;
        for (QLegendMarker* m : marcadores) {
            documento.setHtml(emLinhas(nomeDaSerie(m), forma, f));
            total += documento.size().width() + quadrado + 3 * 3 + 4 + 1 + 2;
        }
        return total;
    };
    constexpr double kMenorLetra = 6.5;
    QFont letra = letraDaLegenda_;
    int forma = 0;
    for (;;) {
        for (forma = 0; forma < 2 && precisa(letra, forma) >= largura;)
            ++forma;
        if (precisa(letra, forma) < largura || letra.pointSizeF() - 0.5 < kMenorLetra)
            break;
        letra.setPointSizeF(letra.pointSizeF() - 0.5);
    }
    bool mudou = false;
    for (QLegendMarker* m : marcadores)
        if (const QString rotulo = emLinhas(nomeDaSerie(m), forma, letra); rotulo != m->label()) {
            // A bar set's new label has its marker measured again.
            if (auto* barra = qobject_cast<QBarLegendMarker*>(m))
                barra->barset()->setLabel(rotulo);
            else
                m->setLabel(rotulo);
            mudou = true;
        }
    if (letra != legenda->font())
        legenda->setFont(letra);
    // Qt Charts keeps the size each marker asked for with its old label:
    // the markers' items measure theirs again.
    if (mudou) {
        QList<QGraphicsItem*> itens = legenda->childItems();
        while (!itens.isEmpty()) {
            QGraphicsItem* i = itens.takeFirst();
            if (auto* item = dynamic_cast<QGraphicsLayoutItem*>(i))
                item->updateGeometry();
            itens << i->childItems();
        }
        static_cast<QGraphicsLayoutItem*>(legenda)->updateGeometry();
    }
}

void GraficoQtCharts::Draw()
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
    cabeALegenda();
}

} // namespace

} // namespace graficos

extern "C" Q_DECL_EXPORT graficos::Grafico* quelvo_cria_grafico(QWidget* pai)
{
    return new graficos::GraficoQtCharts(pai);
}
