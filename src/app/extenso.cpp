#include "app/extenso.h"

#include <array>

namespace app {

namespace {

// Indexed by the digit; index 0 is never used.
constexpr std::array<const char16_t*, 10> kCentenas = {
    u"", u"Cento", u"Duzentos", u"Trezentos", u"Quatrocentos",
    u"Quinhentos", u"Seiscentos", u"Setecentos", u"Oitocentos", u"Novecentos"};
constexpr std::array<const char16_t*, 10> kDezenas = {
    u"", u"Dez", u"Vinte", u"Trinta", u"Quarenta",
    u"Cinquenta", u"Sessenta", u"Setenta", u"Oitenta", u"Noventa"};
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

} // namespace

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
