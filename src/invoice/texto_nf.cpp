/*
 * Shapes amounts, telephones and descriptions into the texts of a printed sheet, one independent
 * function for each. LinhasDescricao breaks a text into lines, and DivideFolhas works on line
 * counts alone, so it can place items on sheets without seeing their texts. An overlong text ends
 * in the Overflow error through estouro.
 */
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

QString FiguraNoCampo(const QString& figura, int largura)
{
    QString t = figura;
    if (t.size() > largura)
        t.remove(QStringLiteral("R$ "));
    if (t.size() > largura)
        t.remove(QLatin1Char('.'));
    return t;
}

QString DuasCasas(const QString& texto)
{
    if (texto.size() >= 256)
        estouro();
    QString resultado;
    int contados = 0;
    for (QChar c : texto) {
        resultado += c;
        // The comma itself counts as the first of three characters, so the return comes with the
        // second one after it.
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
    // The mask characters are gone by now, so an untyped area code is left as "()": "(__)
    // 1234-5678" becomes "()1234-5678", then "1234-5678".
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
    return app::ValorPorExtenso(valor);
}

QStringList LinhasDescricao(const QString& texto, int largura)
{
    if (largura <= 0)
        return {QString()};
    QStringList linhas;
    QString resto = texto.trimmed();
    while (resto.size() > largura) {
        // The search starts at index `largura`, one past the line, so a word that fills the width
        // exactly stays whole: "abcde fgh" at 5 gives "abcde" and "fgh".
        qsizetype corte = resto.lastIndexOf(u' ', largura);
        // Without a blank the cut falls at the width, which is above zero here, so each pass
        // shortens `resto` and the loop ends.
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
        // An item taller than a sheet still goes on an empty one, since `usadas` must be above
        // zero to break. Items of 3, 4 and 2 lines on sheets of 6 give {0, 1, 3}.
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
