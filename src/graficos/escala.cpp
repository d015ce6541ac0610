/*
 * Derives a bar chart's value axis from the highest value alone: a round step near a fifth of the
 * padded height, then top and decimals.
 */
#include "graficos/grafico.h"

#include <cmath>

namespace graficos {

namespace {

// How many steps the value axis is cut into, about.
constexpr int kPartes = 5;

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
    // 100 at 1.15: alvo 115, passo 50, maximo 150; the 1e-9 stops rounding noise adding a step.
    e.maximo = std::ceil(alvo / e.passo - 1e-9) * e.passo;
    e.decimais = e.passo >= 1 ? 0 : int(std::ceil(-std::log10(e.passo) - 1e-9));
    return e;
}

} // namespace graficos
