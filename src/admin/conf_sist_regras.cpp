/*
 * Converts configuration values between their stored form and what the window shows, without
 * touching any control. entradaDoValor and valorDaEntrada are the two directions of a list, and
 * empacotaLeai and parLeai those of the packed line counts.
 */
#include "admin/conf_sist_regras.h"

#include "platform/data/convert.h"

#include <cmath>

namespace admin {

int entradaDoValor(const Escolha& escolha, const data::Value& valor)
{
    if (valor.isNull())
        return escolha.seNulo;
    QString codigo;
    switch (escolha.tipo) {
    case Escolha::Tipo::SimNao:
        codigo = valor.toBool() ? QStringLiteral("S") : QStringLiteral("N");
        break;
    case Escolha::Tipo::Numero: {
        const auto n = data::parseNumber(valor.toString());
        // Parsed and written again so that the stored number is compared in one standard spelling
        // with the codes.
        codigo = n ? data::numberToText(*n) : valor.toString();
        break;
    }
    case Escolha::Tipo::Texto:
        codigo = valor.toString();
        break;
    }
    const int i = int(escolha.codigos.indexOf(codigo));
    // No match falls to the last entry: with three codes, entry 2.
    return i >= 0 ? i : int(escolha.codigos.size()) - 1;
}

data::Value valorDaEntrada(const Escolha& escolha, int entrada)
{
    // `codigos` must hold at least one code, since last() serves each entry out of range, -1
    // included.
    const QString codigo = entrada >= 0 && entrada < escolha.codigos.size() ? escolha.codigos.at(entrada)
                                                                             : escolha.codigos.last();
    switch (escolha.tipo) {
    case Escolha::Tipo::SimNao:
        return codigo == QLatin1String("S");
    case Escolha::Tipo::Numero:
        return data::parseNumber(codigo).value_or(0);
    case Escolha::Tipo::Texto:
        break;
    }
    return codigo;
}

QString formata00(const QString& texto)
{
    if (texto.isEmpty())
        return texto;
    const auto n = data::parseNumber(texto);
    if (!n)
        return texto;
    // Halves round away from zero: "2,5" becomes "03", while "123" keeps its three digits.
    return QStringLiteral("%1").arg(qint64(std::llround(*n)), 2, 10, QLatin1Char('0'));
}

QString formataAliquota(double valor)
{
    return QString::number(valor, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(','));
}

std::optional<QString> formataAliquota(const QString& texto)
{
    const auto n = data::parseNumber(texto);
    if (!n)
        return std::nullopt;
    return formataAliquota(*n);
}

namespace {

// One count as exactly two digits: blank gives "00" and "7" gives "07". formata00 rounds first and
// hands back a text that is no number, which toInt then refuses, as the range check does 100.
std::optional<QString> par(const QString& texto)
{
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return QStringLiteral("00");
    bool ok = false;
    const int n = formata00(t).toInt(&ok);
    if (!ok || n < 0 || n > 99)
        return std::nullopt;
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

} // namespace

std::optional<QString> empacotaLeai(const QString& antesVenda, const QString& antesOrca, const QString& anterior)
{
    const auto v = par(antesVenda);
    const auto o = par(antesOrca);
    if (!v || !o)
        return std::nullopt;
    // "7" and "12" over a previous "010203" give "071203": only characters 5-6 survive.
    return *v + *o + anterior.mid(4, 2);
}

QString parLeai(const QString& leai, int inicio)
{
    // mid() counts from 0, hence the -1: start 3 of "071203" reads "12".
    return formata00(leai.mid(inicio - 1, 2));
}

QString nomeModeloPadrao(int modelo)
{
    return modelo == 0 ? QStringLiteral("Modelo Pravenco") : QStringLiteral("TORVI Modelo %1").arg(modelo);
}

} // namespace admin
