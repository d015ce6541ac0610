#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <memory>
#include <vector>

class QChart;
class QWidget;

namespace graficos {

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

// A chart driven the way the sales chart window's procedures drive one:
// settings by name (kind, style, grid lines, axis titles, title), data
// arrays filled point by point (values, then labels, then legends), and a
// draw that lays the chart out again.
//
// Kinds (GraphType): 0 no chart, 1 pie, 2 pie "3D" (its slices drawn
// apart, with shadows), 3 bars, 4 bars "3D" (with shadows). Bars run
// vertically with style (GraphStyle) 0 and horizontally with 1. Grid lines
// (GridStyle): 0 none, 1 horizontal, 2 vertical, 3 both. The unit axis
// (the values') carries LeftTitle on vertical bars and BottomTitle on
// horizontal ones; the category axis carries the point labels.
//
// The drawing is done on Qt Charts by a library of the program's own,
// loaded when the first chart is made (criaGrafico), so that the program
// starts without Qt Charts and its OpenGL libraries. Everything here is
// defined in this header, so that the library and the program share no
// symbol but its one entry point.
class Grafico {
public:
    virtual ~Grafico() = default;

    // The view that shows the chart (a QChartView), a child of the widget
    // the chart was made for.
    virtual QWidget* vista() const = 0;
    virtual QChart* chart() const = 0;
    // DrawMode 2: lays the chart out with its settings and data.
    virtual void Draw() = 0;

    int GraphType = 0;
    int GraphStyle = 0;
    int GridStyle = 0;
    int PrintStyle = 1;
    QString LeftTitle, BottomTitle, GraphTitle;

    // DataReset 9: empties values, labels and legends.
    void DataReset()
    {
        valores_.assign(size_t(qMax(0, pontos_) * qMax(1, series_)), 0.0);
        rotulos_.clear();
        legendas_.clear();
        proximoValor_ = proximoRotulo_ = proximaLegenda_ = 0;
    }
    void setNumPoints(int n)
    {
        pontos_ = qMax(0, n);
        DataReset();
    }
    void setNumSets(int n)
    {
        series_ = qMax(1, n);
        DataReset();
    }
    int NumPoints() const { return pontos_; }
    int NumSets() const { return series_; }
    // The next point's value, label, and the next series' legend: each
    // moves on by itself and starts again after the last.
    void GraphData(double valor)
    {
        if (valores_.empty())
            return;
        valores_[size_t(proximoValor_)] = valor;
        proximoValor_ = (proximoValor_ + 1) % int(valores_.size());
    }
    void LabelText(const QString& texto)
    {
        if (pontos_ == 0)
            return;
        while (rotulos_.size() < pontos_)
            rotulos_ << QString();
        rotulos_[proximoRotulo_] = texto;
        proximoRotulo_ = (proximoRotulo_ + 1) % pontos_;
    }
    void LegendText(const QString& texto)
    {
        while (legendas_.size() < series_)
            legendas_ << QString();
        legendas_[proximaLegenda_] = texto;
        proximaLegenda_ = (proximaLegenda_ + 1) % series_;
    }

    double valor(int serie, int ponto) const
    {
        const size_t i = size_t(serie * pontos_ + ponto);
        return i < valores_.size() ? valores_[i] : 0.0;
    }
    QString rotulo(int ponto) const { return rotulos_.value(ponto); }
    QString legenda(int serie) const { return legendas_.value(serie); }

protected:
    int pontos_ = 0, series_ = 1;
    std::vector<double> valores_;   // set by set
    QStringList rotulos_, legendas_;
    int proximoValor_ = 0, proximoRotulo_ = 0, proximaLegenda_ = 0;
};

// A new chart whose view is a child of `pai`. The charts library is loaded
// the first time, from the program's own folder (or, for a program run
// where the build left it, from the build's folder) and stays loaded; when
// it cannot be loaded this throws std::runtime_error saying so.
std::unique_ptr<Grafico> criaGrafico(QWidget* pai);

} // namespace graficos
