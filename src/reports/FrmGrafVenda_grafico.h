#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QChart;
class QChartView;
class QWidget;

namespace reports {

// The chart of the sales chart window, driven the way its procedures
// drive a chart: settings by name (kind, style, grid lines, axis titles,
// title), data arrays filled point by point (values, then labels, then
// legends), and a draw that lays the chart out again on Qt Charts.
//
// Kinds (GraphType): 0 no chart, 1 pie, 2 pie "3D" (its slices drawn
// apart, with shadows), 3 bars, 4 bars "3D" (with shadows). Bars run
// vertically with style (GraphStyle) 0 and horizontally with 1. Grid lines
// (GridStyle): 0 none, 1 horizontal, 2 vertical, 3 both. The unit axis
// (the values') carries LeftTitle on vertical bars and BottomTitle on
// horizontal ones; the category axis carries the point labels.
// The value axis of a bar chart: from 0 to `maximo` in steps of `passo`
// (1, 2 or 5 times a power of ten; whole for whole values), so that every
// tick falls on a round value, with room above the highest bar for its
// value, and the decimals the ticks need.
struct EscalaDeValores {
    double maximo = 1;
    double passo = 1;
    int decimais = 0;
};
// `folga` is the room above the highest bar, as a share of it (1.15 leaves
// 15% free).
EscalaDeValores escalaDeValores(double maior, bool inteiros, double folga = 1.15);

class Grafico {
public:
    explicit Grafico(QWidget* pai);

    QChartView* vista() const { return vista_; }
    QChart* chart() const;

    int GraphType = 0;
    int GraphStyle = 0;
    int GridStyle = 0;
    int PrintStyle = 1;
    QString LeftTitle, BottomTitle, GraphTitle;

    // DataReset 9: empties values, labels and legends.
    void DataReset();
    void setNumPoints(int n);
    void setNumSets(int n);
    int NumPoints() const { return pontos_; }
    int NumSets() const { return series_; }
    // The next point's value, label, and the next series' legend: each
    // moves on by itself and starts again after the last.
    void GraphData(double valor);
    void LabelText(const QString& texto);
    void LegendText(const QString& texto);
    // DrawMode 2: lays the chart out with its settings and data.
    void Draw();

    double valor(int serie, int ponto) const;
    QString rotulo(int ponto) const { return rotulos_.value(ponto); }
    QString legenda(int serie) const { return legendas_.value(serie); }

private:
    void desenhaPizza();
    void desenhaBarras();

    QChartView* vista_;
    int pontos_ = 0, series_ = 1;
    std::vector<double> valores_;   // set by set
    QStringList rotulos_, legendas_;
    int proximoValor_ = 0, proximoRotulo_ = 0, proximaLegenda_ = 0;
};

} // namespace reports
