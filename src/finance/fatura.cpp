/*
 * Turns the posted instalments of a sale into preview text and printed pages. leParcelas and
 * leSacado read the data, textoPrevia and totalDe work on the instalments in memory, and
 * imprimeFatura prints them with the texts passed in CamposFatura. Printing never goes back to the
 * database, so the pages show what the caller holds at that moment.
 */
#include "finance/fatura.h"

#include "invoice/texto_nf.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"

#include <QLocale>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace finance {

namespace {

const QString kValor = u"###,###,##0.00"_s;

// The locale is fixed, so the result does not depend on the workstation's settings.
QString maiuscula(const QString& texto) { return QLocale(QLocale::Portuguese, QLocale::Brazil).toUpper(texto); }

// Prints `texto` at column `coluna` of line `linha` (character cells).
void poe(print::Printer& p, int linha, int coluna, const QString& texto)
{
    // An empty text leaves the print position alone. Otherwise both coordinates are set, so each
    // call stands by itself and the calls can be reordered.
    if (texto.isEmpty())
        return;
    p.setCurrentX(coluna);
    p.setCurrentY(linha);
    p.printText(texto);
}

void imprimePagina(print::Printer& p, const CamposFatura& c, const Parcela& parcela)
{
    const QString extenso = invoice::FExtenso(parcela.Valor);
    // Must come before the calls to poe, whose positions are character cells.
    p.setScaleMode(print::ScaleMode::Characters);
    p.setHeight(8880);
    p.setWidth(14568);
    p.setFontName(u"Arial"_s);
    p.printLine();
    p.setFontName(u"Courier New"_s);
    p.setFontSize(9);

    const QString documento = maiuscula(parcela.Documento);
    auto limpo = [](const QString& t) { return maiuscula(t.trimmed()); };
    poe(p, 7, 65, c.DataEmissao);
    poe(p, 11, 20, documento);
    poe(p, 11, 35, u"R$ "_s + os::format(parcela.Valor, kValor).trimmed());
    poe(p, 11, 55, documento);
    poe(p, 11, 70, os::format(parcela.Vencimento, "Short Date"));
    poe(p, 13, 26, limpo(c.Desc));
    poe(p, 13, 44, limpo(c.SobreR));
    poe(p, 13, 60, limpo(c.Ate));
    poe(p, 14, 32, limpo(c.Condicoes));
    poe(p, 16, 32, limpo(c.Nome));
    poe(p, 18, 32, limpo(c.Endereco));
    poe(p, 19, 32, limpo(c.Municipio));
    poe(p, 19, 85, limpo(c.Estado));
    poe(p, 20, 32, limpo(c.Cep));
    poe(p, 22, 32, c.CGC.trimmed());
    poe(p, 22, 72, c.IE.trimmed());
    poe(p, 24, 31, extenso.left(85));
    poe(p, 25, 31, extenso.mid(85));
}

} // namespace

std::vector<Parcela> leParcelas(data::Database& db, double documento)
{
    std::vector<Parcela> parcelas;
    data::Recordset r = db.query(u"SELECT Vencimento, Valor, Documento FROM CatContasPR "
                                 "WHERE Status = 'V' AND CodOriginal = ? ORDER BY rowid"_s,
                                 {documento});
    for (; !r.eof(); r.moveNext())
        parcelas.push_back({r[u"Vencimento"_s].toDate(), r[u"Valor"_s].toDouble(), r[u"Documento"_s].toString()});
    // The rows arrive in rowid order, and a stable sort keeps that order among equal due dates;
    // std::sort would not promise it.
    std::stable_sort(parcelas.begin(), parcelas.end(),
                     [](const Parcela& a, const Parcela& b) { return a.Vencimento < b.Vencimento; });
    return parcelas;
}

Sacado leSacado(data::Database& db, long codigo)
{
    data::Recordset r = db.query(u"SELECT Nome, Endereço, Cidade, Estado, Cep, Cpf_Cgc, Insc_Rg FROM CatFicha "
                                 "WHERE Código = ?"_s,
                                 {codigo});
    if (!r.hasCurrent())
        return {};
    // Filled by position, so this order must match the members of Sacado.
    return {r[u"Nome"_s].toString(),  r[u"Endereço"_s].toString(), r[u"Cidade"_s].toString(),
            r[u"Estado"_s].toString(), os::textoImpresso(r[u"Cep"_s].toString()),     r[u"Cpf_Cgc"_s].toString(),
            r[u"Insc_Rg"_s].toString()};
}

QString linhaPrevia(const Parcela& p)
{
    const QString documento = p.Documento.trimmed();
    // A stored "123/1" has 5 characters, so 10 blanks and the separating one put the date at
    // column 17. Past 15 characters the padding stops at 0 and the rest of the line moves right.
    return documento + QString(std::max<qsizetype>(0, 15 - p.Documento.size()), u' ') + u" "_s
           + os::format(p.Vencimento, "dd/mm/yy") + u"   R$ "_s + os::format(p.Valor, kValor).trimmed();
}

QString textoPrevia(const std::vector<Parcela>& parcelas)
{
    QString texto = u"Documento       Vencto.    Valor\r\n\r\n"_s;
    for (const Parcela& p : parcelas)
        texto += linhaPrevia(p) + u"\r\n"_s;
    return texto;
}

// Adds the values without rounding; an empty list gives 0.
double totalDe(const std::vector<Parcela>& parcelas)
{
    double total = 0;
    for (const Parcela& p : parcelas)
        total += p.Valor;
    return total;
}

void imprimeFatura(print::Printer& impressora, const CamposFatura& campos, const std::vector<Parcela>& parcelas)
{
    try {
        for (size_t i = 0; i < parcelas.size(); ++i) {
            // The page break comes before each page but the first, so three instalments make two
            // breaks and no blank page follows the last.
            if (i > 0)
                impressora.newPage();
            imprimePagina(impressora, campos, parcelas[i]);
        }
        impressora.endDoc();
    } catch (...) {
        // Also reached when endDoc itself fails; the caller still receives the original exception.
        impressora.killDoc();
        throw;
    }
}

} // namespace finance
