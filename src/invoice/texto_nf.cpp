#include "invoice/texto_nf.h"

#include "app/estado.h"
#include "app/extenso.h"
#include "invoice/modelo_nf.h"
#include "platform/data/error.h"
#include "platform/os/format.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace invoice {

namespace {

[[noreturn]] void estouro()
{
    throw data::Error(err::Overflow, QStringLiteral("Estouro"));
}

} // namespace

QString DuasCasas(const QString& texto)
{
    if (texto.size() >= 256)
        estouro();
    QString resultado;
    int contados = 0;
    for (QChar c : texto) {
        resultado += c;
        if (contados > 0 || c == QLatin1Char(',')) {
            if (++contados == 3)
                return resultado;
        }
    }
    if (texto.size() >= 255)
        estouro();
    return resultado;
}

QString MaiusculaNF(const QString& texto, bool nfLetra)
{
    return nfLetra ? QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(texto) : texto;
}

QString MaiusculaNF(const QString& texto)
{
    return MaiusculaNF(texto, app::estado().config.NFLetra);
}

QString TrataTelefone(const QString& texto)
{
    const qsizetype n = texto.trimmed().size();
    if (n >= 255)
        estouro();
    QString mantidos;
    for (qsizetype i = 0; i < n && i < texto.size(); ++i) {
        const QChar c = texto[i];
        if (c != QLatin1Char('_') && c != QLatin1Char(' '))
            mantidos += c;
    }
    if (mantidos.startsWith(QLatin1String("()")))
        mantidos.remove(0, 2);
    return mantidos;
}

bool MascaraVazia(const QString& texto)
{
    return os::textoImpresso(texto).isEmpty();
}

QString FExtenso(double valor)
{
    // The amount in cents as eleven digits: millions, thousands, units, cents.
    QString digitos = os::format(std::fabs(valor), "0.00");
    digitos.remove(QLatin1Char(','));
    digitos = digitos.right(11).rightJustified(11, QLatin1Char('0'));
    const QString milhoes = digitos.mid(0, 3);
    const QString milhares = digitos.mid(3, 3);
    const QString unidades = digitos.mid(6, 3);
    const QString centavos = digitos.mid(9, 2);
    const QString zero = QStringLiteral("000");

    QString& extenso = app::Extenso();
    extenso.clear();
    if (milhoes != zero) {
        app::ExtensoCentena(milhoes);
        extenso += milhoes == QLatin1String("001") ? QStringLiteral(" milhão") : QStringLiteral(" milhões");
        extenso += (milhares != zero || unidades != zero) ? QStringLiteral(", ") : QStringLiteral(" de Reais");
    }
    if (milhares != zero) {
        app::ExtensoCentena(milhares);
        extenso += QStringLiteral(" mil");
        if (unidades == zero)
            extenso += QStringLiteral(" Reais");
        else if (unidades.startsWith(QLatin1Char('0')) || unidades.endsWith(QLatin1String("00")))
            extenso += QStringLiteral(" e ");
        else
            extenso += QStringLiteral(", ");
    }
    if (unidades != zero) {
        app::ExtensoCentena(unidades);
        const bool umReal = unidades == QLatin1String("001") && milhoes == zero && milhares == zero;
        extenso += umReal ? QStringLiteral(" Real") : QStringLiteral(" Reais");
    }
    if (centavos != QLatin1String("00")) {
        if (milhoes != zero || milhares != zero || unidades != zero)
            extenso += QStringLiteral(" e ");
        app::ExtensoDezena(centavos);
        extenso += centavos == QLatin1String("01") ? QStringLiteral(" Centavo") : QStringLiteral(" Centavos");
    }
    extenso = QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(extenso);
    return extenso;
}

QStringList LinhasDescricao(const QString& texto, int largura)
{
    if (largura <= 0)
        return {QString()};
    QStringList linhas;
    QString resto = texto.trimmed();
    while (resto.size() > largura) {
        qsizetype corte = resto.lastIndexOf(u' ', largura);
        if (corte <= 0)
            corte = largura;
        linhas << resto.left(corte).trimmed();
        resto = resto.mid(corte).trimmed();
    }
    linhas << resto;
    return linhas;
}

std::vector<int> DivideFolhas(const std::vector<int>& linhasItem, int linhasFolha)
{
    std::vector<int> inicio{0};
    const int itens = static_cast<int>(linhasItem.size());
    int usadas = 0;
    for (int i = 0; i < itens; ++i) {
        const int linhas = std::max(1, linhasItem[static_cast<std::size_t>(i)]);
        if (usadas > 0 && usadas + linhas > linhasFolha) {
            inicio.push_back(i);
            usadas = 0;
        }
        usadas += linhas;
    }
    inicio.push_back(itens);
    return inicio;
}

} // namespace invoice
