#include "fiscal/formatos.h"

#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <algorithm>
#include <cmath>

namespace fiscal {

namespace {

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// The pattern "0." followed by `decimais` zeros.
QString padraoDecimal(int decimais) { return QStringLiteral("0.") + QString(decimais, u'0'); }

// The digits of |valor| × 10^decimais rounded a half away from zero, at
// least decimais + 1 of them ("0,13" gives "013"). Values exactly at a half
// (as their decimal form reads) take the careful road of the shared
// formatter; every other value is rounded directly, which is exact there.
QString digitosArredondados(double valor, int decimais)
{
    const double absoluto = std::fabs(valor);
    const double escalado = absoluto * std::pow(10.0, decimais);
    QString digitos;
    const double inteiro = std::floor(escalado);
    const double fracao = escalado - inteiro;
    const double margem = std::max(1e-7, escalado * 1e-13);
    if (std::isfinite(escalado) && escalado < 1e15 && std::fabs(fracao - 0.5) > margem) {
        const qint64 n = qint64(inteiro) + (fracao > 0.5 ? 1 : 0);
        digitos = QString::number(n);
    } else {
        digitos = decimais > 0 ? os::format(absoluto, padraoDecimal(decimais)) : os::format(absoluto, "0");
        digitos.remove(u',');
    }
    if (digitos.size() < decimais + 1)
        digitos.prepend(QString(decimais + 1 - digitos.size(), u'0'));
    return digitos;
}

QString encaixaNumero(const QString& digitos, int largura)
{
    if (largura <= 0)
        return {};
    if (digitos.size() >= largura)
        return digitos.right(largura);
    return QString(largura - digitos.size(), u'0') + digitos;
}

} // namespace

QString FormataTexto(QStringView texto, int largura)
{
    if (largura <= 0)
        return {};
    QString campo = texto.left(largura).toString();
    if (campo.size() < largura)
        campo.append(QString(largura - campo.size(), u' '));
    return campo;
}

QString SoNumeroTexto(QStringView texto, int largura)
{
    return FormataTexto(SoDigitos(texto), largura);
}

QString SoNumero(QStringView texto, int largura, int decimais)
{
    QString t = texto.toString();
    if (decimais > 0) {
        if (const auto valor = data::parseNumber(texto))
            t = digitosArredondados(*valor, decimais);
    }
    return encaixaNumero(SoDigitos(t), largura);
}

QString SoNumero(double valor, int largura, int decimais)
{
    if (decimais > 0)
        return encaixaNumero(digitosArredondados(valor, decimais), largura);
    return SoNumero(data::numberToText(valor), largura, 0);
}

QString Replicate(QStringView texto, int vezes)
{
    return vezes > 0 ? texto.toString().repeated(vezes) : QString();
}

QString SoDigitos(QStringView texto)
{
    QString digitos;
    digitos.reserve(texto.size());
    for (QChar c : texto)
        if (ehDigito(c))
            digitos.append(c);
    return digitos;
}

QString ValorFixo(double valor, int decimais)
{
    if (decimais <= 0)
        return data::numberToText(valor);
    const QString digitos = digitosArredondados(valor, decimais);
    const bool zero = std::all_of(digitos.begin(), digitos.end(), [](QChar c) { return c == u'0'; });
    QString texto = digitos.left(digitos.size() - decimais) + u',' + digitos.right(decimais);
    if (valor < 0 && !zero)
        texto.prepend(u'-');
    return texto;
}

QString FormataValor(QStringView texto, int largura, int decimais)
{
    QString t = texto.toString();
    if (decimais > 0) {
        if (const auto valor = data::parseNumber(texto))
            t = ValorFixo(*valor, decimais);
    }
    return largura <= 0 ? QString() : t.right(largura);
}

std::optional<QString> SoNumeroInteiro(double valor, int largura, int decimais)
{
    QString digitos = decimais > 0 ? digitosArredondados(valor, decimais) : SoDigitos(data::numberToText(valor));
    qsizetype zeros = 0;
    while (zeros < digitos.size() && digitos[zeros] == u'0')
        ++zeros;
    if (digitos.size() - zeros > largura)
        return std::nullopt;
    return encaixaNumero(digitos, largura);
}

int DigitosSignificativos(double valor, int decimais)
{
    const QString digitos = decimais > 0 ? digitosArredondados(valor, decimais) : SoDigitos(data::numberToText(valor));
    qsizetype i = 0;
    while (i < digitos.size() && digitos[i] == u'0')
        ++i;
    return int(digitos.size() - i);
}

} // namespace fiscal
