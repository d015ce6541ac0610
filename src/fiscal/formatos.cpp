#include "fiscal/formatos.h"

#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace fiscal {

namespace {

// The digits of a number field before it is filled or cut; a number's
// digits stay on the stack.
using Digitos = QVarLengthArray<char16_t, 40>;

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// The pattern "0." followed by `decimais` zeros.
QString padraoDecimal(int decimais) { return QStringLiteral("0.") + QString(decimais, u'0'); }

double potenciaDeDez(int expoente)
{
    static constexpr double kPotencias[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    return expoente >= 0 && expoente < int(std::size(kPotencias)) ? kPotencias[expoente] : std::pow(10.0, expoente);
}

void anexaInteiro(Digitos& digitos, quint64 n)
{
    char16_t invertidos[24];
    int k = 0;
    do {
        invertidos[k++] = char16_t(u'0' + n % 10);
        n /= 10;
    } while (n != 0);
    while (k > 0)
        digitos.append(invertidos[--k]);
}

void anexaDigitosDe(Digitos& digitos, QStringView texto)
{
    for (QChar c : texto)
        if (ehDigito(c))
            digitos.append(c.unicode());
}

// The digits of |valor| × 10^decimais rounded a half away from zero, at
// least decimais + 1 of them ("0,13" gives "013"). Values exactly at a half
// (as their decimal form reads) take the careful road of the shared
// formatter; every other value is rounded directly, which is exact there.
Digitos digitosArredondados(double valor, int decimais)
{
    Digitos digitos;
    const double absoluto = std::fabs(valor);
    const double escalado = absoluto * potenciaDeDez(decimais);
    const double inteiro = std::floor(escalado);
    const double fracao = escalado - inteiro;
    const double margem = std::max(1e-7, escalado * 1e-13);
    if (std::isfinite(escalado) && escalado < 1e15 && std::fabs(fracao - 0.5) > margem) {
        anexaInteiro(digitos, quint64(qint64(inteiro) + (fracao > 0.5 ? 1 : 0)));
    } else {
        const QString texto =
            decimais > 0 ? os::format(absoluto, padraoDecimal(decimais)) : os::format(absoluto, "0");
        for (QChar c : texto)
            if (c != u',')
                digitos.append(c.unicode());
    }
    if (digitos.size() < decimais + 1)
        digitos.insert(digitos.begin(), decimais + 1 - digitos.size(), u'0');
    return digitos;
}

// The digits of the value as written without rounding ("12,5" gives "125").
Digitos digitosSemArredondar(double valor)
{
    Digitos digitos;
    const double absoluto = std::fabs(valor);
    if (absoluto < 1e15 && absoluto == std::floor(absoluto))
        anexaInteiro(digitos, quint64(absoluto));   // a whole number is written as its digits
    else
        anexaDigitosDe(digitos, data::numberToText(valor));
    return digitos;
}

Digitos digitosDe(double valor, int decimais)
{
    return decimais > 0 ? digitosArredondados(valor, decimais) : digitosSemArredondar(valor);
}

qsizetype zerosAEsquerda(const Digitos& digitos)
{
    qsizetype zeros = 0;
    while (zeros < digitos.size() && digitos[zeros] == u'0')
        ++zeros;
    return zeros;
}

// The last `largura` digits, filled with zeros on the left to `largura`.
void encaixaNumero(QString& destino, const Digitos& digitos, int largura)
{
    if (largura <= 0)
        return;
    if (digitos.size() >= largura) {
        destino.append(QStringView(digitos.data() + digitos.size() - largura, largura));
        return;
    }
    destino.resize(destino.size() + largura - digitos.size(), u'0');
    destino.append(QStringView(digitos.data(), digitos.size()));
}

// Two digits of a number from 0 to 99.
void anexaDoisDigitos(QString& destino, int n)
{
    destino.append(QChar(u'0' + n / 10));
    destino.append(QChar(u'0' + n % 10));
}

// A date whose year has four digits, written here without the locale's help.
bool anoComum(const QDate& data) { return data.isValid() && data.year() >= 1000 && data.year() <= 9999; }

} // namespace

Campos& Campos::repete(QChar c, int vezes)
{
    if (vezes > 0)
        texto_.resize(texto_.size() + vezes, c);
    return *this;
}

Campos& Campos::trocando(QStringView texto, QStringView quais, QChar por)
{
    const qsizetype inicio = texto_.size();
    texto_.append(texto);
    QChar* c = texto_.data() + inicio;
    for (QChar* fim = texto_.data() + texto_.size(); c != fim; ++c)
        for (QChar q : quais)
            if (*c == q)
                *c = por;
    return *this;
}

Campos& Campos::texto(QStringView texto, int largura)
{
    if (largura <= 0)
        return *this;
    const QStringView campo = texto.left(largura);
    texto_.append(campo);
    return repete(u' ', largura - int(campo.size()));
}

Campos& Campos::digitos(QStringView texto)
{
    for (QChar c : texto)
        if (ehDigito(c))
            texto_.append(c);
    return *this;
}

Campos& Campos::digitosTexto(QStringView texto, int largura)
{
    if (largura <= 0)
        return *this;
    int escritos = 0;
    for (QChar c : texto) {
        if (escritos == largura)
            break;
        if (ehDigito(c)) {
            texto_.append(c);
            ++escritos;
        }
    }
    return repete(u' ', largura - escritos);
}

Campos& Campos::numero(QStringView texto, int largura)
{
    Digitos digitos;
    anexaDigitosDe(digitos, texto);
    encaixaNumero(texto_, digitos, largura);
    return *this;
}

Campos& Campos::numero(double valor, int largura, int decimais)
{
    encaixaNumero(texto_, digitosDe(valor, decimais), largura);
    return *this;
}

bool Campos::inteiro(double valor, int largura, int decimais)
{
    const Digitos digitos = digitosDe(valor, decimais);
    if (digitos.size() - zerosAEsquerda(digitos) > largura)
        return false;
    encaixaNumero(texto_, digitos, largura);
    return true;
}

Campos& Campos::valorFixo(double valor, int decimais)
{
    if (decimais <= 0) {
        texto_.append(data::numberToText(valor));
        return *this;
    }
    const Digitos digitos = digitosArredondados(valor, decimais);
    if (valor < 0 && zerosAEsquerda(digitos) < digitos.size())
        texto_.append(u'-');
    const qsizetype inteiros = digitos.size() - decimais;
    texto_.append(QStringView(digitos.data(), inteiros));
    texto_.append(u',');
    texto_.append(QStringView(digitos.data() + inteiros, decimais));
    return *this;
}

Campos& Campos::dataAMD(const QDate& data)
{
    if (!anoComum(data))
        return texto(data.toString(QStringLiteral("yyyyMMdd")), 8);
    anexaDoisDigitos(texto_, data.year() / 100);
    anexaDoisDigitos(texto_, data.year() % 100);
    anexaDoisDigitos(texto_, data.month());
    anexaDoisDigitos(texto_, data.day());
    return *this;
}

Campos& Campos::dataDMA(const QDate& data)
{
    if (!anoComum(data)) {
        texto_.append(data.toString(QStringLiteral("dd/MM/yyyy")));
        return *this;
    }
    anexaDoisDigitos(texto_, data.day());
    texto_.append(u'/');
    anexaDoisDigitos(texto_, data.month());
    texto_.append(u'/');
    anexaDoisDigitos(texto_, data.year() / 100);
    anexaDoisDigitos(texto_, data.year() % 100);
    return *this;
}

QString FormataTexto(QStringView texto, int largura) { return Campos(largura).texto(texto, largura).toma(); }

QString SoNumeroTexto(QStringView texto, int largura) { return Campos(largura).digitosTexto(texto, largura).toma(); }

QString SoNumero(QStringView texto, int largura, int decimais)
{
    if (decimais > 0) {
        if (const auto valor = data::parseNumber(texto))
            return SoNumero(*valor, largura, decimais);
    }
    return Campos(largura).numero(texto, largura).toma();
}

QString SoNumero(double valor, int largura, int decimais)
{
    return Campos(largura).numero(valor, largura, decimais).toma();
}

QString Replicate(QStringView texto, int vezes)
{
    return vezes > 0 ? texto.toString().repeated(vezes) : QString();
}

QString SoDigitos(QStringView texto) { return Campos(texto.size()).digitos(texto).toma(); }

QString ValorFixo(double valor, int decimais) { return Campos(24).valorFixo(valor, decimais).toma(); }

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
    Campos campo(largura);
    if (!campo.inteiro(valor, largura, decimais))
        return std::nullopt;
    return campo.toma();
}

int DigitosSignificativos(double valor, int decimais)
{
    const Digitos digitos = digitosDe(valor, decimais);
    return int(digitos.size() - zerosAEsquerda(digitos));
}

} // namespace fiscal
