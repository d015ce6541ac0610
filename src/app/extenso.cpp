/*
 * Writes an amount of money out in Portuguese words, in capitals. The amount becomes a fixed
 * string of 11 digits, which is cut into millions, thousands, units and cents, and each group
 * appends its words to one shared buffer. The group routines only append, so whoever calls them
 * directly must clear the buffer first, as the full conversion does. The range check and the
 * conversion use the same digit string, so they accept the same amounts.
 */
#include "app/extenso.h"

#include "platform/data/error.h"
#include "platform/os/format.h"

#include <QLocale>
#include <array>
#include <cmath>

namespace app {

namespace {

// Indexed by the digit; index 0 is never used.
constexpr std::array<const char16_t*, 10> kCentenas = {
    u"", u"Cento", u"Duzentos", u"Trezentos", u"Quatrocentos",
    u"Quinhentos", u"Seiscentos", u"Setecentos", u"Oitocentos", u"Novecentos"};
constexpr std::array<const char16_t*, 10> kDezenas = {
    u"", u"Dez", u"Vinte", u"Trinta", u"Quarenta",
    u"Cinquenta", u"Sessenta", u"Setenta", u"Oitenta", u"Noventa"};
// Indexed by the units digit of 11 to 19; ten itself comes from kDezenas[1].
constexpr std::array<const char16_t*, 10> kDezADezenove = {
    u"", u"onze", u"doze", u"treze", u"quatorze",
    u"quinze", u"dezesseis", u"dezessete", u"dezoito", u"dezenove"};
constexpr std::array<const char16_t*, 10> kUnidades = {
    u"", u"um", u"dois", u"três", u"quatro", u"cinco", u"seis", u"sete", u"oito", u"nove"};

constexpr char16_t kE[] = u" e ";

bool soDigitos(const QString& texto, qsizetype tamanho)
{
    if (texto.size() != tamanho)
        return false;
    // Compares with ASCII digits, so each digitValue() taken later lies in 0 to 9 and is a valid
    // table index.
    for (const QChar c : texto)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

// Tens and units of a group, appended to `saida`.
void dezenaEUnidade(QString& saida, int t, int u)
{
    if (t != 0) {
        if (t == 1) {
            saida += QString::fromUtf16(u == 0 ? kDezenas[1] : kDezADezenove[u]);
            return;
        }
        saida += QString::fromUtf16(kDezenas[t]);
        if (u == 0)
            return;
        saida += QString::fromUtf16(kE);
    }
    if (u != 0)
        saida += QString::fromUtf16(kUnidades[u]);
}

// The amount in cents as 11 digits (millions, thousands, units, cents), or
// nothing when it is negative, not a number or above the
// largest amount. Rounded to the cent as the currency format rounds.
QString digitosDoValor(double valor)
{
    if (!std::isfinite(valor))
        return {};
    QString digitos = os::format(valor, "0.00");
    digitos.remove(u',');
    // A tiny negative may round to "-0,00"; with only zeros left after the sign it counts as zero,
    // while other negatives are refused.
    if (digitos.startsWith(u'-')) {
        digitos.remove(0, 1);
        if (digitos.count(u'0') != digitos.size())
            return {};
    }
    // The limit applies after rounding: 999999999.99 fills all 11 digits, while 999999999.996
    // rounds up to 12 and is refused.
    if (digitos.size() > 11 || !soDigitos(digitos, digitos.size()))
        return {};
    // Padding gives each group a fixed position: 1234.50 becomes "00000123450", read as 000, 001,
    // 234 and 50.
    return digitos.rightJustified(11, u'0');
}

} // namespace

bool CabePorExtenso(double valor) { return !digitosDoValor(valor).isEmpty(); }

QString mensagemSemExtenso(double valor)
{
    return QStringLiteral("O valor %1 não pode ser escrito por extenso (só de R$ 0,00 a R$ 999.999.999,99) !")
        .arg(std::isfinite(valor) ? os::format(valor, "Currency") : QStringLiteral("informado"));
}

QString ValorPorExtenso(double valor)
{
    QString& extenso = Extenso();
    // Cleared before the check, so a refused amount leaves the buffer empty rather than holding
    // the previous text.
    extenso.clear();
    const QString digitos = digitosDoValor(valor);
    if (digitos.isEmpty())
        throw data::Error(6, mensagemSemExtenso(valor));
    const QString zero = QStringLiteral("000");
    const QString milhoes = digitos.mid(0, 3);
    const QString milhares = digitos.mid(3, 3);
    const QString unidades = digitos.mid(6, 3);
    const QString centavos = digitos.mid(9, 2);

    if (milhoes != zero) {
        ExtensoCentena(milhoes);
        extenso += milhoes == QLatin1String("001") ? QStringLiteral(" milhão") : QStringLiteral(" milhões");
        // The currency is named here only when no thousands or units follow, as in "UM MILHÃO DE
        // REAIS"; otherwise a later group names it.
        extenso += (milhares != zero || unidades != zero) ? QStringLiteral(", ") : QStringLiteral(" de Reais");
    }
    if (milhares != zero) {
        ExtensoCentena(milhares);
        extenso += QStringLiteral(" mil");
        if (unidades == zero)
            extenso += QStringLiteral(" Reais");
        else if (unidades.startsWith(u'0') || unidades.endsWith(QLatin1String("00")))
            extenso += QStringLiteral(" e ");
        else
            extenso += QStringLiteral(", ");
    }
    const bool semMilhares = milhoes == zero && milhares == zero;
    if (unidades != zero) {
        ExtensoCentena(unidades);
        // Singular only for exactly one real before the cents: 1001 still takes "Reais".
        extenso += unidades == QLatin1String("001") && semMilhares ? QStringLiteral(" Real") : QStringLiteral(" Reais");
    }
    if (centavos != QLatin1String("00")) {
        // With cents alone, as in 0.50, there is nothing before them to join.
        if (!semMilhares || unidades != zero)
            extenso += QStringLiteral(" e ");
        ExtensoDezena(centavos);
        extenso += centavos == QLatin1String("01") ? QStringLiteral(" Centavo") : QStringLiteral(" Centavos");
    }
    extenso = QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(extenso);
    return extenso;
}

QString& Extenso()
{
    static QString buffer;
    return buffer;
}

void ExtensoCentena(const QString& grupo)
{
    if (!soDigitos(grupo, 3))
        return;
    const int h = grupo[0].digitValue();
    const int t = grupo[1].digitValue();
    const int u = grupo[2].digitValue();
    QString& saida = Extenso();
    if (h != 0) {
        // Exactly 100 is "Cem"; 101 to 199 start with "Cento".
        if (h == 1 && t == 0 && u == 0) {
            saida += QStringLiteral("Cem");
            return;
        }
        saida += QString::fromUtf16(kCentenas[h]);
        if (t == 0 && u == 0)
            return;
        saida += QString::fromUtf16(kE);
    }
    dezenaEUnidade(saida, t, u);
}

void ExtensoDezena(const QString& grupo)
{
    if (!soDigitos(grupo, 2))
        return;
    dezenaEUnidade(Extenso(), grupo[0].digitValue(), grupo[1].digitValue());
}

} // namespace app
