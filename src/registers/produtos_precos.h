#pragma once

#include <QString>

// Prices, margins and the number boxes of the product register, without
// widgets: each leave check takes the box's text and answers what the box
// shows afterwards, whether the value was refused ("Valor inválido") and,
// for the margin pair, what the other box of the pair becomes.
namespace registers {

// The refusal of every number box of the product register.
QString mensagemValorInvalido();   // "Valor inválido"

// Gross margin in percent of a first sale price over a purchase price:
// (venda / compra - 1) x 100, and 0 when the purchase price is 0.
double LucroBrutoDe(double precoCompra, double precoVenda);
// The first sale price for a gross margin: compra x (lucro + 100) / 100.
double PrecoVendaDe(double precoCompra, double lucroBruto);

// The display formats of the register: money "R$ 1.234,56" and the plain
// number "1234,5" (every decimal it needs, up to 15 significant digits).
QString formatoMoeda(double valor);
QString formatoNumero(double valor);
// A box's text as a number: pt-BR, money texts included. Empty → 0;
// false when the text is not a number.
bool leNumero(const QString& texto, double& valor);

// The result of a leave check.
struct Verificacao {
    QString texto;          // what the box shows afterwards
    bool recusado = false;  // "Valor inválido" was due; the focus goes back
    // What the refusal says: mensagemValorInvalido(), or for a price above
    // the largest one it names that limit.
    QString mensagem = mensagemValorInvalido();
};

// The two price checks take `guardado`: the text the box showed of the
// figure stored for the product (empty for a new one). That text passes
// whatever its size, since the limits bind what is typed and a figure
// stored elsewhere (a sale, an older version) stays as it is; and a refused
// text gives the box back that figure, never 0 in its place.

// Prices other than the first sale price (list, purchase, sale 2 and 3):
// a number up to app::kMaiorPreco; a refused one becomes the stored figure,
// or R$ 0,00 for a new product.
Verificacao VerificaPreco(const QString& texto, const QString& guardado);
Verificacao VerificaPreco(const QString& texto);

// The first sale price: a number from 0 up to app::kMaiorPreco. When it passes
// and `lucroBruto` is given, the margin is recomputed from the purchase
// price shown in `precoCompra` (unrounded, in the plain number form).
Verificacao VerificaPrecoVenda(const QString& texto, const QString& precoCompra, QString* lucroBruto,
                               const QString& guardado);
Verificacao VerificaPrecoVenda(const QString& texto, const QString& precoCompra, QString* lucroBruto);

// Weight, target margin, ICMS base and IPI: any number; a refused text
// empties the box.
Verificacao VerificaNumero(const QString& texto);

// The gross margin: any number from -100 up (below -100 the sale price
// would be negative). When it passes, the purchase price is not 0 and
// `precoVenda` is given, the sale price follows from it.
Verificacao VerificaLucroBruto(const QString& texto, const QString& precoCompra, QString* precoVenda);

} // namespace registers
