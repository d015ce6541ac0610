#include "sales/venda_totais.h"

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
    double soma = 0;
    for (const QString& s : subTotais)
        soma += leNumeroOuZero(s);
    return soma;
}

namespace {

// A percentage of the items sum; nothing to divide by gives zero.
double percentualDe(double valor, double soma) { return soma == 0 ? 0.0 : valor * 100 / soma; }

Totais comAcrescimo(double soma, const QString& acrescimo, double perc, double total)
{
    return {acrescimo, percentual(perc), moeda(0), percentual(0), moeda(total), total};
}

Totais comDesconto(double soma, const QString& desconto, double perc, double total)
{
    return {moeda(0), percentual(0), desconto, percentual(perc), moeda(total), total};
}

} // namespace

Totais porAcrescimo(double soma, double acrescimo)
{
    return comAcrescimo(soma, moeda(acrescimo), percentualDe(acrescimo, soma), soma + acrescimo);
}

Totais porDesconto(double soma, double desconto)
{
    return comDesconto(soma, moeda(desconto), percentualDe(desconto, soma), soma - desconto);
}

Totais porPercAcres(double soma, double perc)
{
    const double p = leNumeroOuZero(percentual(perc));   // rounded to five decimals as shown
    const double valor = p * soma / 100;
    return comAcrescimo(soma, moeda(valor), p, soma + valor);
}

Totais porPercDesc(double soma, double perc)
{
    const double p = leNumeroOuZero(percentual(perc));
    const double valor = p * soma / 100;
    return comDesconto(soma, moeda(valor), p, soma - valor);
}

Totais porTotal(double soma, double total)
{
    Totais t;
    // Compared in cents, as the window compares the two amounts as shown.
    if (os::roundHalfAway(total, 2) < os::roundHalfAway(soma, 2)) {
        t = comDesconto(soma, moeda(soma - total), 0, total);
        t.percDesc = percentual(percentualDe(leNumeroOuZero(t.desconto), soma));
    } else {
        t = comAcrescimo(soma, moeda(total - soma), 0, total);
        t.percAcres = percentual(percentualDe(leNumeroOuZero(t.acrescimo), soma));
    }
    t.somaItens = soma;
    return t;
}

double troco(double pago, double total) { return pago - total; }

bool quantidadeRecusada(const QString& vdCodVenda, const QString& disponivel, double quantidade,
                        bool estoqueNegativo)
{
    return vdCodVenda != QLatin1String("D") && disponivel != QStringLiteral("Serviço")
           && leNumeroOuZero(disponivel) < quantidade && !estoqueNegativo;
}

bool precoValido(double preco) { return preco > 0 && preco <= 999999; }

double lucroBruto(double precoVenda, double precoCompra)
{
    return precoCompra == 0 ? 0.0 : (precoVenda / precoCompra - 1) * 100;
}

bool precoDiferente(double precoLista, const QString& precoDigitado)
{
    return numeroSimples(precoLista) != precoDigitado.trimmed();
}

QString numeroLinha(int linha, int linhas) { return os::format(double(linhas - linha + 1), "00#"); }

} // namespace sales
