/*
 * Turns the text of the product register's number boxes into numbers and back into display text,
 * and keeps sale price and gross margin in step. The checks parse through leNumero, compare with
 * the limits and answer with a Verificacao; no state is kept between calls. For the margin pair,
 * each check writes the other box's text through a pointer, and only once its own value has
 * passed.
 */
#include "registers/produtos_precos.h"

#include "app/precos.h"
#include "platform/os/convert.h"
#include "platform/os/format.h"

namespace registers {

QString mensagemValorInvalido() { return QStringLiteral("Valor inválido"); }

double LucroBrutoDe(double precoCompra, double precoVenda)
{
    // Avoids a division by zero. Otherwise a purchase at 80 sold at 100 gives (100 / 80 - 1) x 100
    // = 25, which PrecoVendaDe turns back into 100.
    if (precoCompra == 0)
        return 0;
    return (precoVenda / precoCompra - 1) * 100;
}

double PrecoVendaDe(double precoCompra, double lucroBruto) { return precoCompra * (lucroBruto + 100) / 100; }

QString formatoMoeda(double valor) { return os::format(valor, "Currency"); }
QString formatoNumero(double valor) { return os::format(valor, "General Number"); }

bool leNumero(const QString& texto, double& valor)
{
    if (texto.trimmed().isEmpty()) {
        valor = 0;
        return true;
    }
    // On failure valor is left untouched, so a caller that sets it to 0 first still holds 0.
    const auto n = os::toNumber(texto);
    if (!n)
        return false;
    valor = *n;
    return true;
}

namespace {

// A number as the boxes without a minus key take it: no sign, no exponent.
bool numeroSemSinal(const QString& texto, double& valor)
{
    return !texto.contains(u'-') && !texto.contains(u'e', Qt::CaseInsensitive) && leNumero(texto, valor) && valor >= 0;
}

} // namespace

namespace {

// What a refused price box shows: the stored figure, or 0 for a new product;
// a number above the largest price says which that is.
Verificacao precoRecusado(const QString& guardado, bool acimaDoMaior = false)
{
    Verificacao v{guardado.isEmpty() ? formatoMoeda(0) : guardado, true};
    if (acimaDoMaior)
        v.mensagem = mensagemValorInvalido() + QStringLiteral(" : o maior preço aceito é ")
                     + formatoMoeda(app::kMaiorPreco.reais());
    return v;
}

// The stored figure, shown unchanged, passes whatever its size.
bool eGuardado(const QString& texto, const QString& guardado, double& valor)
{
    // An empty guardado means nothing is stored, so an empty box does not match it here.
    return !guardado.isEmpty() && texto == guardado && leNumero(texto, valor);
}

} // namespace

Verificacao VerificaPreco(const QString& texto, const QString& guardado)
{
    double v = 0;
    if (eGuardado(texto, guardado, v))
        return {texto, false};
    if (!numeroSemSinal(texto, v))
        return precoRecusado(guardado);
    if (app::passaDoMaiorPreco(v))
        return precoRecusado(guardado, true);
    return {formatoMoeda(v), false};
}

Verificacao VerificaPrecoVenda(const QString& texto, const QString& precoCompra, QString* lucroBruto,
                               const QString& guardado)
{
    double v = 0;
    if (!eGuardado(texto, guardado, v)) {
        // A minus sign is refused here by the parsed value, not by the character as in
        // numeroSemSinal.
        if (!leNumero(texto, v) || v < 0)
            return precoRecusado(guardado);
        if (app::passaDoMaiorPreco(v))
            return precoRecusado(guardado, true);
    }
    if (lucroBruto) {
        double compra = 0;
        // The result can be ignored: an unreadable purchase price leaves compra at 0, and the
        // margin then comes out as 0.
        leNumero(precoCompra, compra);
        *lucroBruto = formatoNumero(LucroBrutoDe(compra, v));
    }
    return {formatoMoeda(v), false};
}

Verificacao VerificaPreco(const QString& texto) { return VerificaPreco(texto, QString()); }

Verificacao VerificaPrecoVenda(const QString& texto, const QString& precoCompra, QString* lucroBruto)
{
    return VerificaPrecoVenda(texto, precoCompra, lucroBruto, QString());
}

Verificacao VerificaNumero(const QString& texto)
{
    double v = 0;
    if (!numeroSemSinal(texto, v))
        return {QString(), true};
    return {formatoNumero(v), false};
}

Verificacao VerificaLucroBruto(const QString& texto, const QString& precoCompra, QString* precoVenda)
{
    double v = 0;
    // At exactly -100 the sale price works out to 0, so that value still passes.
    if (!leNumero(texto, v) || v < -100)
        return {QString(), true};
    double compra = 0;
    // With a purchase price of 0 any margin would give 0, so the sale price box keeps what it
    // shows.
    if (precoVenda && leNumero(precoCompra, compra) && compra != 0)
        *precoVenda = formatoMoeda(PrecoVendaDe(compra, v));
    return {formatoNumero(v), false};
}

} // namespace registers
