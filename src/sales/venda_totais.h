#pragma once

#include "platform/os/dinheiro.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace sales {

// The arithmetic of the sale window's bottom line (surcharge, discount,
// total) and of its change panel, on numbers and on texts as the window
// shows them. Nothing here touches a widget.

// Money as the window shows it: "R$ 1.234,56".
QString moeda(double valor);
// A percentage while it is entered or after a totals step: "05,00000"
// (at least two integer digits, five decimals).
QString percentual(double valor);
// A percentage as a stored sale shows it ("00.00000", the same text).
QString percentualGravado(double valor);
// A quantity or a price in plain form, without grouping or trailing zeros.
QString numeroSimples(double valor);

// A text the user typed or the window showed read as a number: pt-BR
// numbers ("1234,5", "1.234,50") and money ("R$ 1.234,56", "-R$ 2,00").
// Null when it is not a number (an empty text included).
std::optional<double> leNumero(const QString& texto);
// The same, an empty or unreadable text counting as zero.
double leNumeroOuZero(const QString& texto);

// The sum of the sub-totals as shown; blank cells count as zero.
double somaSubTotais(const QStringList& subTotais);

// The four boxes and the total after a totals step, as texts to show, and
// the sum the window keeps (SomaItens).
struct Totais {
    QString acrescimo;
    QString percAcres;
    QString desconto;
    QString percDesc;
    QString total;
    double somaItens = 0;
};

// A surcharge or discount amount typed over the items sum `soma`. The
// percentage comes from the amount as typed. With a zero sum the percentage
// is zero (there is nothing to divide by).
Totais porAcrescimo(double soma, double acrescimo);
Totais porDesconto(double soma, double desconto);
// A surcharge or discount percentage typed: rounded to five decimals, then
// the amount follows from it, rounded once to the cent, and the total shown
// is the sum plus or minus that amount (somaItens keeps the exact one).
Totais porPercAcres(double soma, double percentual);
Totais porPercDesc(double soma, double percentual);
// A typed total split into a surcharge (total at or above the sum, compared
// in cents) or a discount; the percentage comes from the amount as shown,
// rounded to cents. somaItens stays the items sum. A zero sum gives zero
// percentages.
Totais porTotal(double soma, double total);

// The surcharge and the discount of a sale whose items sum `somaItens`
// and whose total is `total`: their difference, one of the two zero. This
// is what a stored sale shows, prints and sums, whatever its percentage
// (five places) would give again.
struct AcrescimoDesconto {
    os::Dinheiro acrescimo;
    os::Dinheiro desconto;
};
AcrescimoDesconto acrescimoEDesconto(os::Dinheiro somaItens, os::Dinheiro total);

// The change: the amount paid minus the total, each in cents as the panel
// shows them; negative when less was paid.
double troco(double pago, double total);

// --- Item entry rules ---

// Quantities beyond the stock shown are refused unless the sale code is a
// return ("D"), the item is a service (stock shown as "Serviço") or negative
// stock is allowed.
bool quantidadeRecusada(const QString& vdCodVenda, const QString& disponivel, double quantidade,
                        bool estoqueNegativo);
// A unit price is accepted above zero up to app::kMaiorPreco.
bool precoValido(double preco);
// A unit price as the line and the product register keep it: in cents
// (1,005 is 1,01).
double emCentavos(double preco);
// The gross margin written with price list 1: zero without a purchase price.
double lucroBruto(double precoVenda, double precoCompra);
// The typed price differs from the list price when their plain texts differ
// ("12,50" against 12,5 counts as a change).
bool precoDiferente(double precoLista, const QString& precoDigitado);

// The line numbers of a grid of `linhas` lines, from the top: the newest
// line stands on top with the highest number; "00#".
QString numeroLinha(int linha, int linhas);

// A whole number in the pattern of `casas` - 1 zeros and a "#" ("00#",
// "0000#", "0000000#"): at least `casas` digits, zeros before them, for a
// number of 1 or more.
QString comZeros(qint64 numero, int casas);

} // namespace sales
