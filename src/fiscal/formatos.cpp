#include "fiscal/formatos.h"

#include "platform/data/convert.h"
#include "platform/os/format.h"

#include <QVarLengthArray>
#include <algorithm>
#include <cmath>
#include <cstring>

namespace fiscal {

namespace {

// The digits of a number field before it is filled or cut, when they do not
// come straight from a whole number; they stay on the stack.
using Digitos = QVarLengthArray<char16_t, 40>;

bool ehDigito(char16_t c) { return c >= u'0' && c <= u'9'; }

// C0 controls (line feed, carriage return, tab ...), DEL and C1 controls.
bool ehControle(char16_t c) { return c < 0x20 || (c >= 0x7f && c < 0xa0); }

// Either half of a UTF-16 surrogate pair.
bool ehSubstituto(char16_t c) { return (c & 0xf800) == 0xd800; }

// The pattern "0." followed by `decimais` zeros.
QString padraoDecimal(int decimais) { return QStringLiteral("0.") + QString(decimais, u'0'); }

double potenciaDeDez(int expoente)
{
    static constexpr double kPotencias[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
    return expoente >= 0 && expoente < int(std::size(kPotencias)) ? kPotencias[expoente] : std::pow(10.0, expoente);
}

// 10^0 to 10^19.
constexpr quint64 kPotenciasInteiras[] = {1ull, 10ull, 100ull, 1000ull, 10000ull, 100000ull, 1000000ull, 10000000ull,
                                          100000000ull, 1000000000ull, 10000000000ull, 100000000000ull,
                                          1000000000000ull, 10000000000000ull, 100000000000000ull,
                                          1000000000000000ull, 10000000000000000ull, 100000000000000000ull,
                                          1000000000000000000ull, 10000000000000000000ull};

int quantosDigitos(quint64 n)
{
    int k = 1;
    for (; n >= 10000; n /= 10000)
        k += 4;
    return n >= 1000 ? k + 3 : n >= 100 ? k + 2 : n >= 10 ? k + 1 : k;
}

// The last `largura` digits of n, filled with zeros on the left to
// `largura`, written from `fim` backwards two at a time.
void escreveInteiro(char16_t* fim, quint64 n, int largura)
{
    static constexpr char kPares[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    // The zeros first, in one copy for the usual widths; the digits then
    // go over them.
    static constexpr char16_t kZeros[] = u"0000000000000000000000000000000";
    char16_t* const inicio = fim - largura;
    if (largura < int(std::size(kZeros)))
        std::memcpy(inicio, kZeros, size_t(largura) * sizeof(char16_t));
    else
        std::fill(inicio, fim, u'0');
    while (fim - inicio >= 2 && n != 0) {
        const unsigned par = unsigned(n % 100) * 2;
        n /= 100;
        *--fim = char16_t(kPares[par + 1]);
        *--fim = char16_t(kPares[par]);
    }
    if (fim != inicio && n != 0)
        *--fim = char16_t(u'0' + n % 10);
}

// |valor| × 10^decimais rounded a half away from zero, when it can be
// worked out directly: up to 8 decimals, a finite value below 10^15 not at a half (as its
// decimal form reads), where the direct rounding is exact. Nothing for the
// values that take the careful road of the shared formatter.
std::optional<quint64> escalado(double valor, int decimais)
{
    if (decimais < 0 || decimais > 8)
        return std::nullopt;
    const double absoluto = std::fabs(valor) * potenciaDeDez(decimais);
    if (!(absoluto < 1e15))   // also what is not a number or infinite
        return std::nullopt;
    // Below 10^15 the conversion cuts to the whole part exactly (through a
    // signed number, which the processor converts in one step).
    const qint64 inteiro = qint64(absoluto);
    const double fracao = absoluto - double(inteiro);
    const double margem = std::max(1e-7, absoluto * 1e-13);
    if (std::fabs(fracao - 0.5) <= margem)
        return std::nullopt;
    return quint64(inteiro) + (fracao > 0.5 ? 1 : 0);
}

// A whole value written as its digits, without rounding: nothing for
// a value with decimals.
std::optional<quint64> inteiroExato(double valor)
{
    const double absoluto = std::fabs(valor);
    if (absoluto < 1e15 && absoluto == std::floor(absoluto))
        return quint64(absoluto);
    return std::nullopt;
}

// The digits of the value the careful way: rounded by the shared formatter
// with decimais above 0, as written without rounding otherwise ("12,5"
// gives "125"); at least decimais + 1 of them.
Digitos digitosPorTexto(double valor, int decimais)
{
    Digitos digitos;
    const double absoluto = std::fabs(valor);
    const QString texto = decimais > 0 ? os::format(absoluto, padraoDecimal(decimais)) : data::numberToText(valor);
    for (QChar c : texto)
        if (ehDigito(c.unicode()))
            digitos.append(c.unicode());
    if (digitos.size() < decimais + 1)
        digitos.insert(digitos.begin(), decimais + 1 - digitos.size(), u'0');
    return digitos;
}

// How a value's digits are had: straight from a whole number, or as text.
struct Numero {
    std::optional<quint64> inteiro;
    Digitos texto;

    Numero(double valor, int decimais)
        : inteiro(decimais > 0 ? escalado(valor, decimais) : inteiroExato(valor))
    {
        if (!inteiro)
            texto = digitosPorTexto(valor, decimais);
    }
    // Digits kept before filling or cutting, leading zeros left out.
    int significativos() const
    {
        if (inteiro)
            return *inteiro == 0 ? 0 : quantosDigitos(*inteiro);
        qsizetype zeros = 0;
        while (zeros < texto.size() && texto[zeros] == u'0')
            ++zeros;
        return int(texto.size() - zeros);
    }
};

// The last `largura` digits, filled with zeros on the left to `largura`.
void encaixa(Campos& c, const Numero& n, int largura)
{
    if (largura <= 0)
        return;
    char16_t* p = c.espaco(largura);
    if (n.inteiro) {
        escreveInteiro(p + largura, *n.inteiro, largura);
        return;
    }
    const qsizetype k = std::min<qsizetype>(n.texto.size(), largura);
    std::fill(p, p + largura - k, u'0');
    std::copy(n.texto.end() - k, n.texto.end(), p + largura - k);
}

// The whole number n, which holds `decimais` decimals (up to 8), written
// with a decimal comma and at least one digit before it.
void escreveFixo(Campos& c, quint64 n, int decimais)
{
    const int digitos = std::max(quantosDigitos(n), decimais + 1);
    char16_t* p = c.espaco(digitos + 1);
    const quint64 escala = quint64(potenciaDeDez(decimais));
    escreveInteiro(p + digitos + 1, n % escala, decimais);
    p[digitos - decimais] = u',';
    escreveInteiro(p + digitos - decimais, n / escala, digitos - decimais);
}

// Two digits of a number from 0 to 99.
void doisDigitos(char16_t* p, int n)
{
    p[0] = char16_t(u'0' + n / 10);
    p[1] = char16_t(u'0' + n % 10);
}

// A date whose year has four digits, written here without the locale's help.
bool anoComum(const QDate& data) { return data.isValid() && data.year() >= 1000 && data.year() <= 9999; }

} // namespace

Campos::Campos(qsizetype reserva) { cresce(std::max<qsizetype>(reserva, 32)); }

void Campos::cresce(qsizetype n)
{
    texto_.resize(std::max(usados_ + n, 2 * texto_.size()));
    inicio_ = reinterpret_cast<char16_t*>(texto_.data());
    livre_ = texto_.size();
}

void Campos::copia(const char16_t* de, qsizetype n)
{
    if (n > 0)
        std::memcpy(espaco(n), de, size_t(n) * sizeof(char16_t));
}

QString Campos::toma()
{
    texto_.resize(usados_);
    inicio_ = nullptr;
    usados_ = livre_ = 0;
    return std::move(texto_);
}

Campos& Campos::repete(QChar c, int vezes)
{
    if (vezes > 0) {
        char16_t* p = espaco(vezes);
        std::fill(p, p + vezes, c.unicode());
    }
    return *this;
}

Campos& Campos::trocando(QStringView texto, QStringView quais, QChar por)
{
    // Which ASCII characters are among `quais`, one bit each; the others
    // are looked for one by one.
    quint64 mapa[2] = {0, 0};
    bool soAscii = true;
    for (QChar q : quais) {
        if (q.unicode() < 128)
            mapa[q.unicode() >> 6] |= quint64(1) << (q.unicode() & 63);
        else
            soAscii = false;
    }
    char16_t* p = espaco(texto.size());
    const char16_t* de = texto.utf16();
    for (qsizetype i = 0, n = texto.size(); i < n; ++i) {
        char16_t u = de[i];
        if (ehControle(u) || (u < 128 ? (mapa[u >> 6] >> (u & 63)) & 1 : !soAscii && quais.contains(QChar(u))))
            u = por.unicode();
        p[i] = u;
    }
    return *this;
}

Campos& Campos::texto(QStringView texto, int largura)
{
    if (largura <= 0)
        return *this;
    char16_t* p = espaco(largura);
    const char16_t* de = texto.utf16();
    const qsizetype n = texto.size();
    int escritos = 0;
    for (qsizetype i = 0; i < n && escritos < largura; ++i) {
        char16_t u = de[i];
        if (ehControle(u)) {
            u = u' ';
        } else if (ehSubstituto(u)) {
            // A character beyond the BMP, or half of one: Windows-1252 has
            // no place for it, and it takes one place in the field.
            if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(de[i + 1]))
                ++i;
            u = u'?';
        }
        p[escritos++] = u;
    }
    std::fill(p + escritos, p + largura, u' ');
    return *this;
}

Campos& Campos::digitos(QStringView texto)
{
    for (QChar c : texto)
        if (ehDigito(c.unicode()))
            *espaco(1) = c.unicode();
    return *this;
}

Campos& Campos::digitosTexto(QStringView texto, int largura)
{
    if (largura <= 0)
        return *this;
    char16_t* p = espaco(largura);
    int escritos = 0;
    for (QChar c : texto) {
        if (escritos == largura)
            break;
        if (ehDigito(c.unicode()))
            p[escritos++] = c.unicode();
    }
    std::fill(p + escritos, p + largura, u' ');
    return *this;
}

Campos& Campos::numero(QStringView texto, int largura)
{
    if (largura <= 0)
        return *this;
    // The last `largura` digits of the text, read from its end.
    char16_t* p = espaco(largura);
    char16_t* q = p + largura;
    for (qsizetype i = texto.size(); i > 0 && q != p; --i)
        if (ehDigito(texto[i - 1].unicode()))
            *--q = texto[i - 1].unicode();
    std::fill(p, q, u'0');
    return *this;
}

Campos& Campos::numero(double valor, int largura, int decimais)
{
    encaixa(*this, Numero(valor, decimais), largura);
    return *this;
}

bool Campos::inteiro(double valor, int largura, int decimais)
{
    if (decimais > 0 && largura > 0) {
        // The usual case, a value rounded straight to a whole number.
        if (const auto direto = escalado(valor, decimais)) {
            if (largura < int(std::size(kPotenciasInteiras)) && *direto >= kPotenciasInteiras[largura])
                return false;   // more digits than the field holds
            escreveInteiro(espaco(largura) + largura, *direto, largura);
            return true;
        }
    }
    const Numero n(valor, decimais);
    if (n.significativos() > largura)
        return false;
    encaixa(*this, n, largura);
    return true;
}

Campos& Campos::valorFixo(double valor, int decimais)
{
    if (decimais <= 0)
        return *this << data::numberToText(valor);
    if (const auto direto = escalado(valor, decimais)) {
        // The usual case, a value rounded straight to a whole number.
        if (valor < 0 && *direto != 0)
            *this << u'-';
        escreveFixo(*this, *direto, decimais);
        return *this;
    }
    const Numero n(valor, decimais);
    if (valor < 0 && n.significativos() > 0)
        *this << u'-';
    const qsizetype inteiros = n.texto.size() - decimais;
    copia(n.texto.data(), inteiros);
    *this << u',';
    copia(n.texto.data() + inteiros, decimais);
    return *this;
}

Campos& Campos::dataAMD(const QDate& data)
{
    if (!anoComum(data))
        return texto(data.toString(QStringLiteral("yyyyMMdd")), 8);
    int ano, mes, dia;
    data.getDate(&ano, &mes, &dia);
    char16_t* p = espaco(8);
    doisDigitos(p, ano / 100);
    doisDigitos(p + 2, ano % 100);
    doisDigitos(p + 4, mes);
    doisDigitos(p + 6, dia);
    return *this;
}

Campos& Campos::dataDMA(const QDate& data)
{
    if (!anoComum(data))
        return *this << data.toString(QStringLiteral("dd/MM/yyyy"));
    int ano, mes, dia;
    data.getDate(&ano, &mes, &dia);
    char16_t* p = espaco(10);
    doisDigitos(p, dia);
    p[2] = u'/';
    doisDigitos(p + 3, mes);
    p[5] = u'/';
    doisDigitos(p + 6, ano / 100);
    doisDigitos(p + 8, ano % 100);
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

QStringView Esquerda(QStringView texto, int caracteres)
{
    qsizetype i = 0;
    for (int k = 0; k < caracteres && i < texto.size(); ++k)
        i += texto[i].isHighSurrogate() && i + 1 < texto.size() && texto[i + 1].isLowSurrogate() ? 2 : 1;
    return texto.left(i);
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

int DigitosSignificativos(double valor, int decimais) { return Numero(valor, decimais).significativos(); }

} // namespace fiscal
