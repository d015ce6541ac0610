#pragma once

// The sales chart window's chart: one of the program's charts (graficos/).

#include "graficos/grafico.h"

namespace reports {

using graficos::EscalaDeValores;
using graficos::escalaDeValores;
using graficos::Grafico;

} // namespace reports
