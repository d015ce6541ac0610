#pragma once

#include "platform/os/dinheiro.h"

namespace app {

// The largest price of the shop, R$ 999.999,99: what every price box of the
// product register stores, what a sale and a quotation take as a unit price,
// what a quotation carries into its sale and what a price correction may
// give. One limit, so that whatever the register keeps can be sold.
inline constexpr os::Dinheiro kMaiorPreco = os::Dinheiro::emCentavos(99'999'999);

// A figure past the limit once rounded to the cent it is kept in
// (999.999,994 is R$ 999.999,99 and passes; 999.999,995 does not).
inline bool passaDoMaiorPreco(double preco) { return os::Dinheiro::de(preco) > kMaiorPreco; }

} // namespace app
