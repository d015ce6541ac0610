/*
 * Computes money in base ten on 128-bit integer mantissas, so that binary fractions never enter
 * the arithmetic. A double becomes a Decimal through its printed digits, sums and products work on
 * the mantissas, and Dinheiro::de() rounds the outcome to whole cents. Results pass through
 * normalizado(), which keeps mantissas short and leaves more room before the next multiplication.
 * The two sharing functions at the end first bring each part to the cent, then hand out the
 * difference from the total.
 */
#include "platform/os/dinheiro.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace os {

namespace {

using i128 = __int128;

// Places kept by a value read from a double, and by a product.
constexpr int kCasasLidas = 12;
// Two read values of 12 places each multiply to 24 places; operator* rounds such a product back to
// 18.
constexpr int kCasasProduto = 18;

i128 potencia10(int n)
{
    i128 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// `m` divided by 10^n, rounded half away from zero.
i128 divideArredondando(i128 m, int n)
{
    if (n <= 0)
        return m;
    const i128 p = potencia10(n);
    i128 q = m / p;
    const i128 r = m % p;
    // Comparing twice the remainder with the divisor finds the half without fractions: 145 over 10
    // leaves 5, doubled 10, so 14 becomes 15. The sign is taken from m because q may already be 0.
    const i128 dobro = (r < 0 ? -r : r) * 2;
    if (dobro >= p)
        q += m < 0 ? -1 : 1;
    return q;
}

std::string textoDe(i128 m)
{
    const bool negativo = m < 0;
    // Negating the lowest 128-bit value directly would overflow; adding 1 before the negation and
    // again after it, in unsigned, avoids that.
    unsigned __int128 u = negativo ? static_cast<unsigned __int128>(-(m + 1)) + 1 : static_cast<unsigned __int128>(m);
    std::string s;
    do {
        s.insert(s.begin(), char('0' + int(u % 10)));
        u /= 10;
    } while (u != 0);
    if (negativo)
        s.insert(s.begin(), '-');
    return s;
}

// Both mantissas at the larger number of places.
struct Alinhados {
    i128 a, b;
    int casas;
};
// Scales up the mantissa with fewer places, so nothing is lost: 1.5 and 0.25 become 150 and 25 at
// 2 places. The mantissas can then be added or compared directly.
Alinhados alinha(i128 ma, int ca, i128 mb, int cb)
{
    if (ca < cb)
        return {ma * potencia10(cb - ca), mb, cb};
    return {ma, mb * potencia10(ca - cb), ca};
}

} // namespace

// Drops trailing zeros after the point: 150 at 2 places becomes 15 at 1. It stops at 0 places, so
// a whole 100 keeps its zeros.
Decimal Decimal::normalizado(i128 mantissa, int casas)
{
    while (casas > 0 && mantissa % 10 == 0) {
        mantissa /= 10;
        --casas;
    }
    if (mantissa == 0)
        casas = 0;
    return Decimal(mantissa, casas);
}

Decimal Decimal::de(double valor)
{
    if (!std::isfinite(valor) || valor == 0)
        return {};
    // Fifteen significant digits: "d.dddddddddddddde±x".
    char texto[40];
    // Precision 14 means one digit before the point and 14 after it. 1.99 is written
    // "1.99000000000000e+00", which gives mantissa 199000000000000 at 14 places; cutting to 12
    // places and dropping zeros leaves 199 at 2.
    const auto escrito = std::to_chars(texto, texto + sizeof texto, valor, std::chars_format::scientific, 14);
    const std::string s(texto, escrito.ptr);
    const auto e = s.find('e');
    int expoente = std::atoi(s.c_str() + e + 1);
    i128 mantissa = 0;
    // Only digits are gathered, so the point and a leading minus are passed over; the sign is put
    // back afterwards.
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9')
            mantissa = mantissa * 10 + (s[i] - '0');
    if (valor < 0)
        mantissa = -mantissa;
    // valor = mantissa × 10^(expoente − 14)
    int casas = 14 - expoente;
    // From 10^15 upwards the places turn negative, and the mantissa takes the missing zeros
    // instead. With the limit of 20, it stays below 10^35, which fits in 128 bits.
    if (casas < 0) {
        if (casas < -20)   // beyond any figure a shop has; kept finite
            casas = -20;
        mantissa *= potencia10(-casas);
        casas = 0;
    }
    if (casas > kCasasLidas) {
        mantissa = divideArredondando(mantissa, casas - kCasasLidas);
        casas = kCasasLidas;
    }
    return normalizado(mantissa, casas);
}

// Goes through text such as "199e-2" because from_chars gives the nearest double in one rounding;
// converting the mantissa first and then dividing could round twice.
double Decimal::paraDouble() const
{
    const std::string s = textoDe(mantissa_) + "e-" + std::to_string(casas_);
    double valor = 0;
    std::from_chars(s.data(), s.data() + s.size(), valor);
    return valor == 0 ? 0.0 : valor;
}

QString Decimal::texto() const
{
    std::string digitos = textoDe(mantissa_ < 0 ? -mantissa_ : mantissa_);
    if (casas_ > 0) {
        // Pads with zeros so that a digit stands before the point: 5 at 2 places becomes "005",
        // then "0.05".
        if (int(digitos.size()) <= casas_)
            digitos.insert(0, size_t(casas_ - int(digitos.size()) + 1), '0');
        digitos.insert(digitos.size() - size_t(casas_), 1, '.');
    }
    if (mantissa_ < 0)
        digitos.insert(digitos.begin(), '-');
    return QString::fromLatin1(digitos.data(), qsizetype(digitos.size()));
}

Decimal Decimal::arredondado(int casas) const
{
    // A value with no more places than asked for is returned unchanged; places are never padded.
    if (casas_ <= casas)
        return *this;
    return normalizado(divideArredondando(mantissa_, casas_ - casas), casas);
}

Decimal Decimal::truncado(int casas) const
{
    if (casas_ <= casas)
        return *this;
    return normalizado(mantissa_ / potencia10(casas_ - casas), casas);
}

Decimal Decimal::dividido(const Decimal& divisor, int casas) const
{
    if (divisor.mantissa_ == 0)
        return {};
    // (ma / 10^ca) / (mb / 10^cb) × 10^casas = ma × 10^(casas + cb − ca) / mb,
    // with one place more to round on.
    const int escala = casas + 1 + divisor.casas_ - casas_;
    i128 numerador = mantissa_;
    i128 denominador = divisor.mantissa_;
    if (escala >= 0)
        numerador *= potencia10(escala);
    else
        denominador *= potencia10(-escala);
    i128 q = numerador / denominador;
    // The place to round on, and whether anything lies beyond it: a digit 5
    // followed by nothing is a half, anything more is above it.
    i128 ultimo = q % 10;
    q /= 10;
    if (ultimo < 0)
        ultimo = -ultimo;
    // The sign comes from the operands because q may be 0 by now: -0.005 divided by 1 at 2 places
    // leaves q at 0 with a last digit of 5, and must give -0.01.
    const bool negativo = (numerador < 0) != (denominador < 0);
    if (ultimo >= 5)
        q += negativo ? -1 : 1;
    return normalizado(q, casas);
}

Decimal operator+(const Decimal& a, const Decimal& b)
{
    const Alinhados x = alinha(a.mantissa_, a.casas_, b.mantissa_, b.casas_);
    return Decimal::normalizado(x.a + x.b, x.casas);
}

Decimal operator*(const Decimal& a, const Decimal& b)
{
    i128 m = a.mantissa_ * b.mantissa_;
    int casas = a.casas_ + b.casas_;
    if (casas > kCasasProduto) {
        m = divideArredondando(m, casas - kCasasProduto);
        casas = kCasasProduto;
    }
    return Decimal::normalizado(m, casas);
}

std::strong_ordering operator<=>(const Decimal& a, const Decimal& b)
{
    const Alinhados x = alinha(a.mantissa_, a.casas_, b.mantissa_, b.casas_);
    return x.a <=> x.b;
}

Dinheiro Dinheiro::de(double reais) { return de(Decimal::de(reais)); }

Dinheiro Dinheiro::de(const Decimal& exato)
{
    const Decimal c = exato.arredondado(2);
    // Normalizing may have left fewer than 2 places, so the mantissa is scaled back to cents: 1.5
    // is 15 at 1 place and becomes 150.
    return Dinheiro(std::int64_t(c.mantissa_ * potencia10(2 - c.casas_)));
}

double Dinheiro::reais() const
{
    // A correctly rounded division: the double nearest the amount.
    const double r = double(centavos_) / 100.0;
    return r == 0 ? 0.0 : r;
}

QString Dinheiro::padrao() const
{
    const std::int64_t absoluto = centavos_ < 0 ? -centavos_ : centavos_;
    QString inteiros = QString::number(absoluto / 100);
    // Works from the right, so that a point already inserted does not shift the positions still to
    // come: "1234567" becomes "1234.567", then "1.234.567".
    for (qsizetype i = inteiros.size() - 3; i > 0; i -= 3)
        inteiros.insert(i, u'.');
    const std::int64_t resto = absoluto % 100;
    QString texto = inteiros + u',' + QChar(u'0' + int(resto / 10)) + QChar(u'0' + int(resto % 10));
    if (centavos_ < 0)
        texto.prepend(u'-');
    return texto;
}

QString Dinheiro::moeda() const
{
    QString texto = padrao();
    // The minus goes before the symbol, so the one padrao() wrote is dropped.
    return centavos_ < 0 ? QStringLiteral("-R$ ") + texto.mid(1) : QStringLiteral("R$ ") + texto;
}

double somaDecimal(double a, double b)
{
    return (Decimal::de(a) + Decimal::de(b)).paraDouble();
}

Dinheiro valorDe(double quantidade, double preco)
{
    return Dinheiro::de(Decimal::de(quantidade) * Decimal::de(preco));
}

Decimal percentualExato(const Decimal& base, double percentual)
{
    // base × p / 100, exact: the hundredth is two more places.
    const Decimal produto = base * Decimal::de(percentual);
    // Multiplying by 0.01 avoids a division: 0.58 × 25 is 14.5, and the product here is 0.145.
    return produto * Decimal::centesimos(1);
}

Dinheiro percentualDe(Dinheiro base, double percentual)
{
    return Dinheiro::de(percentualExato(base.decimal(), percentual));
}

std::vector<Dinheiro> reparte(Dinheiro total, const std::vector<Decimal>& exatos)
{
    std::vector<Dinheiro> partes;
    partes.reserve(exatos.size());
    Dinheiro somaPartes;
    for (const Decimal& e : exatos) {
        partes.push_back(Dinheiro::de(e));
        somaPartes += partes.back();
    }
    // With no parts there is nothing to carry the total, and the empty list is returned.
    if (partes.empty())
        return partes;
    // Three parts of 0.3333 in a total of 1.00 round to 0.33 each, and the first takes the missing
    // cent. Four parts of 0.005 in a total of 0.01 round to 0.01 each, 0.03 too much: the first
    // three drop to zero and the last keeps 0.01.
    Dinheiro sobra = total - somaPartes;
    for (size_t i = 0; i < partes.size() && !sobra.zero(); ++i) {
        const Dinheiro antes = partes[i];
        Dinheiro depois = antes + sobra;
        // A part does not go past zero, against the total's sign, while a
        // later part can take the rest; the last part takes what is left.
        const bool cruza = total < Dinheiro() ? depois > Dinheiro() : depois < Dinheiro();
        if (cruza && i + 1 < partes.size())
            depois = Dinheiro();
        sobra -= depois - antes;
        partes[i] = depois;
    }
    return partes;
}

std::vector<Dinheiro> reparteSemPassar(Dinheiro total, const std::vector<Decimal>& exatos)
{
    std::vector<Dinheiro> partes;
    std::vector<Decimal> cortes;   // what cutting took from each part
    partes.reserve(exatos.size());
    for (const Decimal& e : exatos) {
        // For 0.10 among 0.033, 0.033 and 0.034, the cut parts add up to 0.09; the third lost the
        // most, 0.004, and gets the spare cent.
        const Decimal cortado = e.truncado(2);
        partes.push_back(Dinheiro::de(cortado));
        cortes.push_back(e - cortado);
    }
    Dinheiro sobra = total - soma(partes);
    if (sobra > Dinheiro()) {
        std::vector<std::size_t> ordem(partes.size());
        for (std::size_t i = 0; i < ordem.size(); ++i)
            ordem[i] = i;
        // The stable sort keeps equal fractions in their original order, so the earlier part gets
        // its cent first.
        std::stable_sort(ordem.begin(), ordem.end(),
                         [&](std::size_t a, std::size_t b) { return cortes[a] > cortes[b]; });
        for (std::size_t i : ordem) {
            // The fractions are in descending order, so the first that is not above zero ends the
            // round: neither a part already in whole cents nor a negative one is raised.
            if (sobra.zero() || !(cortes[i] > Decimal()))
                break;
            partes[i] += Dinheiro::emCentavos(1);
            sobra -= Dinheiro::emCentavos(1);
        }
    }
    if (sobra.zero() || partes.empty())
        return partes;
    // What is left over goes as reparte() shares it.
    std::vector<Decimal> resto;
    // These parts are whole cents, so reparte() does not change them by rounding and only shares
    // out what remains.
    for (Dinheiro p : partes)
        resto.push_back(p.decimal());
    return reparte(total, resto);
}

Dinheiro soma(const std::vector<Dinheiro>& partes)
{
    Dinheiro s;
    for (Dinheiro p : partes)
        s += p;
    return s;
}

} // namespace os
