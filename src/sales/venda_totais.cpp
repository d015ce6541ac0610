#include "sales/venda_totais.h"

#include "app/precos.h"
#include "platform/data/convert.h"
#include "platform/os/format.h"

namespace sales {

QString moeda(double valor) { return os::format(valor, "Currency"); }
QString percentual(double valor) { return os::format(valor, "0#.00000"); }
QString percentualGravado(double valor) { return os::format(valor, "00.00000"); }
QString numeroSimples(double valor) { return os::format(valor, "General Number"); }

std::optional<double> leNumero(const QString& texto) { return data::parseNumber(texto); }

double leNumeroOuZero(const QString& texto) { return leNumero(texto).value_or(0.0); }

double somaSubTotais(const QStringList& subTotais)
{
    os::Dinheiro soma;
    for (const QString& s : subTotais)
        soma += os::Dinheiro::de(leNumeroOuZero(s));
    return soma.reais();
}

namespace {

using os::Decimal;
using os::Dinheiro;

// A percentage of the items sum, to the five places the box shows; nothing
// to divide by gives zero.
double percentualDe(const Decimal& valor, const Decimal& soma)
{
    return soma.zero() ? 0.0 : (valor * Decimal::inteiro(100)).dividido(soma, 5).paraDouble();
}

Totais comAcrescimo(const QString& acrescimo, double perc, Dinheiro total, double somaItens)
{
    return {acrescimo, percentual(perc), moeda(0), percentual(0), total.moeda(), somaItens};
}

Totais comDesconto(const QString& desconto, double perc, Dinheiro total, double somaItens)
{
    return {moeda(0), percentual(0), desconto, percentual(perc), total.moeda(), somaItens};
}

// A typed percentage as its box shows it: five places.
Decimal cincoCasas(double perc) { return Decimal::de(perc).arredondado(5); }

} // namespace

Totais porAcrescimo(double soma, double acrescimo)
{
    const Decimal s = Decimal::de(soma), a = Decimal::de(acrescimo);
    const Dinheiro valor = Dinheiro::de(a);
    return comAcrescimo(valor.moeda(), percentualDe(a, s), Dinheiro::de(s) + valor, (s + a).paraDouble());
}

Totais porDesconto(double soma, double desconto)
{
    const Decimal s = Decimal::de(soma), d = Decimal::de(desconto);
    const Dinheiro valor = Dinheiro::de(d);
    return comDesconto(valor.moeda(), percentualDe(d, s), Dinheiro::de(s) - valor, (s - d).paraDouble());
}

// The amount is the percentage of the sum rounded once to the cent, and the
// total the sum plus or minus that amount, so the two shown add up.
Totais porPercAcres(double soma, double perc)
{
    const Decimal s = Decimal::de(soma), p = cincoCasas(perc);
    const Decimal exato = os::percentualExato(s, p.paraDouble());
    const Dinheiro valor = Dinheiro::de(exato);
    return comAcrescimo(valor.moeda(), p.paraDouble(), Dinheiro::de(s) + valor, (s + exato).paraDouble());
}

Totais porPercDesc(double soma, double perc)
{
    const Decimal s = Decimal::de(soma), p = cincoCasas(perc);
    const Decimal exato = os::percentualExato(s, p.paraDouble());
    const Dinheiro valor = Dinheiro::de(exato);
    return comDesconto(valor.moeda(), p.paraDouble(), Dinheiro::de(s) - valor, (s - exato).paraDouble());
}

Totais porTotal(double soma, double total)
{
    // Both in cents, as the window shows them; the amount is their
    // difference and the percentage comes from that amount.
    const Dinheiro s = Dinheiro::de(soma), t = Dinheiro::de(total);
    const AcrescimoDesconto valores = acrescimoEDesconto(s, t);
    if (t < s)
        return comDesconto(valores.desconto.moeda(), percentualDe(valores.desconto.decimal(), s.decimal()), t, soma);
    return comAcrescimo(valores.acrescimo.moeda(), percentualDe(valores.acrescimo.decimal(), s.decimal()), t, soma);
}

AcrescimoDesconto acrescimoEDesconto(os::Dinheiro somaItens, os::Dinheiro total)
{
    if (total < somaItens)
        return {Dinheiro(), somaItens - total};
    return {total - somaItens, Dinheiro()};
}

double troco(double pago, double total) { return (Dinheiro::de(pago) - Dinheiro::de(total)).reais(); }

bool quantidadeRecusada(const QString& vdCodVenda, const QString& disponivel, double quantidade,
                        bool estoqueNegativo)
{
    return vdCodVenda != QLatin1String("D") && disponivel != QStringLiteral("Serviço")
           && leNumeroOuZero(disponivel) < quantidade && !estoqueNegativo;
}

bool precoValido(double preco) { return preco > 0 && !app::passaDoMaiorPreco(preco); }

double emCentavos(double preco) { return os::Dinheiro::de(preco).reais(); }

double lucroBruto(double precoVenda, double precoCompra)
{
    return precoCompra == 0 ? 0.0 : (precoVenda / precoCompra - 1) * 100;
}

bool precoDiferente(double precoLista, const QString& precoDigitado)
{
    return numeroSimples(precoLista) != precoDigitado.trimmed();
}

QString numeroLinha(int linha, int linhas) { return comZeros(linhas - linha + 1, 3); }

QString comZeros(qint64 numero, int casas)
{
    // Zero and below as the pattern gives them ("00#" shows 0 as "00").
    if (numero < 1)
        return os::format(double(numero), QString(casas - 1, QLatin1Char('0')) + QLatin1Char('#'));
    return QString::number(numero).rightJustified(casas, QLatin1Char('0'));
}

} // namespace sales
