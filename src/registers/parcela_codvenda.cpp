/*
 * Converts instalments to and from their fixed 16-character text, reads a whole plan and proposes
 * equal shares. Percentages are judged and written as whole cents, so the range check and the
 * stored text agree on the rounding. Writing refuses values out of range with an exception, while
 * reading answers nothing for a text that breaks the form.
 */
#include "registers/parcela_codvenda.h"

#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <cmath>
#include <stdexcept>

namespace registers {

namespace {

// Cents of a percentage as stored: half away from zero.
qint64 centavos(double valor) { return std::llround(os::roundHalfAway(valor, 2) * 100.0); }

// The finite test comes first because llround has no usable result for NaN or infinity. The range
// applies after rounding: 999.994 is 99999 cents and fits, 999.996 is 100000 and does not.
bool percentualCabe(double valor) { return std::isfinite(valor) && centavos(valor) >= 0 && centavos(valor) <= 99999; }

// "000,00" to "999,99": three digits, the comma, two digits.
std::optional<double> lePercentual(QStringView texto)
{
    if (texto.size() != 6 || texto[3] != u',')
        return std::nullopt;
    // isDigit also accepts digits of other scripts; the upper bound leaves only "0" to "9".
    for (int i : {0, 1, 2, 4, 5})
        if (!texto[i].isDigit() || texto[i].unicode() > u'9')
            return std::nullopt;
    return data::parseNumber(texto);
}

} // namespace

QString parcelaVazia() { return QStringLiteral(" "); }

bool ehParcelaVazia(QStringView texto) { return texto.trimmed().isEmpty(); }

bool parcelaCabe(const Parcela& p)
{
    return p.dias >= 0 && p.dias <= 999 && percentualCabe(p.percentual) && percentualCabe(p.acrescimo);
}

QString empacotaParcela(const Parcela& p)
{
    if (!parcelaCabe(p))
        throw std::invalid_argument("parcela fora do formato de 16 caracteres");
    // Formatted from the rounded cents, not the raw value: 33.336 is 3334 cents and becomes
    // "033,34".
    return os::format(double(p.dias), "000") + os::format(centavos(p.percentual) / 100.0, "000.00")
        + os::format(centavos(p.acrescimo) / 100.0, "000.00") + (p.quitada ? u'S' : u'N');
}

std::optional<Parcela> desempacotaParcela(QStringView texto)
{
    // The length is settled first because the positions read below go up to 15; a blank instalment
    // ends here.
    if (texto.size() != TamanhoParcela)
        return std::nullopt;
    for (int i = 0; i < 3; ++i)
        if (!texto[i].isDigit() || texto[i].unicode() > u'9')
            return std::nullopt;
    const auto percentual = lePercentual(texto.mid(3, 6));
    const auto acrescimo = lePercentual(texto.mid(9, 6));
    const QChar quitada = texto[15];
    if (!percentual || !acrescimo || (quitada != u'S' && quitada != u'N'))
        return std::nullopt;
    return Parcela{texto.left(3).toInt(), *percentual, *acrescimo, quitada == u'S'};
}

std::vector<Parcela> lePlano(int quantidade, const std::vector<QString>& campos)
{
    std::vector<Parcela> plano;
    const int n = std::min({quantidade, MaxParcelas, int(campos.size())});
    // Blank or malformed texts are skipped, so a position in the result is not the field's number:
    // with the second of three fields blank, the third becomes entry 1. A negative count reads
    // nothing.
    for (int i = 0; i < n; ++i)
        if (auto p = desempacotaParcela(campos[size_t(i)]))
            plano.push_back(*p);
    return plano;
}

std::vector<double> percentuaisPropostos(int quantidade)
{
    if (quantidade < 1 || quantidade > MaxParcelas)
        return {};
    // Integer division drops the odd cents and the last share picks them up: for 7, six shares of
    // 1428 cents and a last one of 1432.
    const int cada = 10000 / quantidade;
    std::vector<double> partes(size_t(quantidade), cada / 100.0);
    partes.back() = (10000 - cada * (quantidade - 1)) / 100.0;
    return partes;
}

} // namespace registers
