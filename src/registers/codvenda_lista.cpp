/*
 * Prints the sale codes by walking the table once and keeping a row counter that also decides when
 * a page ends. imprimeCodigosVenda opens the table in code order and hands it to Lista, whose
 * imprime prepares each page, writes its header and places two blocks on it. The blocks have a
 * constant height, so the positions in Folha hold for each code. A counter equal to the page limit
 * means "page full", and the next page begins only when another code follows.
 */
#include "registers/codvenda_lista.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "app/titulo.h"

using namespace Qt::StringLiterals;

namespace registers {

namespace {

// Rows and columns of the page that depend on the paper.
struct Folha {
    double fonte;
    int limite;        // the row counter value that ends a page
    int reguaFinal;    // row of the rule closing a full page
    int brancos;       // blanks between the product title and the report title, before the title's length
    int colunaData;
    int ateRegua;      // rows from a page's first block to the rule below it
    int depoisRegua;   // rows from that rule to the next block
};

// The rows fit a block that ends 18 rows below its start. On A5 the first runs from 6 to 24, the
// rule falls on 26, and the second runs from 28 to 46, before the limit 47 and the closing rule at
// 48. On other papers the blocks run 6 to 24 and 32 to 50, with the rule on 29.
constexpr Folha kA5{9, 47, 48, 59, 53, 2, 2};
constexpr Folha kOutras{10, 60, 61, 72, 79, 5, 3};
constexpr int kLarguraRegua = 110;

// Holds references to the printer and the list data, so both must outlive it.
class Lista {
public:
    Lista(print::Printer& p, const ListaCodVenda& l)
        : p_(p), l_(l), f_(l.papel == print::paper::A5 ? kA5 : kOutras)
    {
    }

    // Runs for the first page and again after each newPage, so that each page gets the same paper,
    // font and starting line.
    void preparaPagina()
    {
        p_.setPaperSize(l_.papel);
        p_.setFontName(u"arial"_s);
        p_.printLine();
        p_.setFontName(u"courier new"_s);
        p_.setFontSize(f_.fonte);
    }

    void regua(int linha) { p_.line(0, linha, kLarguraRegua, linha); }

    void escreve(int linha, const QString& texto, int coluna = 0)
    {
        p_.setCurrentX(coluna);
        p_.setCurrentY(linha);
        p_.printText(texto);
    }

    void cabecalho(int pagina)
    {
        regua(0);
        const QString titulo = l_.titulo.trimmed();
        // The blanks shrink as the title grows, which keeps its right end in one column: the
        // default title has 29 characters, so A5 puts 30 blanks before it. A title longer than the
        // allowance gets none.
        escreve(1, app::titulo() + QString(qMax(0, f_.brancos - int(titulo.size())), u' ') + l_.titulo);
        escreve(2, l_.nomeLoja.trimmed());
        regua(3);
        escreve(4, u"Página : "_s + u' ' + QString::number(pagina));
        escreve(4, u"Data : "_s + l_.hoje.toString(u"dd/MM/yyyy"_s), f_.colunaData);
        regua(5);
    }

    // One code from row `linha`; answers the row of its last instalment.
    int bloco(const data::Recordset& rs, int linha)
    {
        const auto sim = [&](const char16_t* campo) {
            return rs.value(QString::fromUtf16(campo)).toString() == u"S"_s ? u"Sim"_s : u"Não"_s;
        };
        const bool venda = rs[u"CVV_D"_s].toString() == u"V"_s;
        escreve(linha, u"Tipo : "_s + (venda ? u"Venda"_s : u"Devolução"_s));
        escreve(++linha, u"Código : "_s + rs[u"CodVenda"_s].toString().leftJustified(2, u' ') + QString(10, u' ')
                             + rs[u"CVDescrição"_s].toString());
        escreve(++linha, u"Gera Comissão para Funcionário : "_s + sim(u"CVGeraComissao"));
        // A return prints a blank here and in the next row instead of skipping them, so its block
        // is as high as a sale's.
        escreve(++linha, venda ? u"Gera Contas a Receber : "_s + sim(u"CVGeraCR") : u" "_s);
        escreve(++linha, venda ? u"Confirma Contas após a Venda : "_s + sim(u"CVConfirma") : u" "_s);
        linha += 2;
        escreve(linha, QString(15, u' ') + u"Dias"_s + QString(3, u' ') + u"(%)s/Total da Venda"_s + QString(3, u' ')
                           + u"Acresc.na Parcela"_s + QString(2, u' ') + u"Quitada"_s);
        for (int n = 1; n <= 12; ++n) {
            QString texto = u"Parcela "_s + QString::number(n).rightJustified(2, u'0');
            if (venda) {
                // The field packs an instalment into 16 characters: 3 for days, 6 for the
                // percentage, 6 for the increase and 1 for the settled flag. "030 50.00  2.50S"
                // gives "030", " 50.00", "  2.50" and "Sim".
                const QString p = rs.value(u"CVParcela"_s + QString::number(n)).toString();
                // The size test keeps the index inside a short or empty field; the flag then
                // prints as a blank, and mid gives whatever text there is.
                const QChar quitada = p.size() >= 16 ? p[15] : QChar();
                texto += QString(5, u' ') + p.mid(0, 3) + QString(11, u' ') + p.mid(3, 6) + QString(14, u' ')
                    + p.mid(9, 6) + QString(10, u' ')
                    + (quitada == u'S' ? u"Sim "_s : quitada == u'N' ? u"Não"_s : u" "_s);
            }
            escreve(++linha, texto);
        }
        return linha;
    }

    void imprime(data::Recordset& rs)
    {
        p_.setScaleMode(print::ScaleMode::Characters);
        preparaPagina();
        int linha = 0, pagina = 1, naPagina = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // 0 occurs only before the first code. With no codes at all the loop is skipped and
            // the document ends without a header.
            if (linha == f_.limite || linha == 0) {
                if (linha == f_.limite) {
                    regua(f_.reguaFinal);
                    p_.newPage();
                    ++pagina;
                    preparaPagina();
                }
                cabecalho(pagina);
                linha = 6;
            }
            linha = bloco(rs, linha);
            // Only the first block of a page has a rule drawn below it; after the second the
            // counter jumps to the limit.
            if (naPagina == 0) {
                linha += f_.ateRegua;
                regua(linha);
                linha += f_.depoisRegua;
            }
            if (++naPagina == 2) {
                naPagina = 0;
                linha = f_.limite;
            }
        }
        p_.endDoc();
    }

private:
    print::Printer& p_;
    const ListaCodVenda& l_;
    Folha f_;
};

} // namespace

void imprimeCodigosVenda(data::Database& banco, print::Printer& impressora, const ListaCodVenda& lista)
{
    // Opened outside the try: a failure here happens before printing starts, so there is no
    // document to drop.
    data::Recordset rs = banco.openTable(u"CatCodVenda"_s);
    // Sets the order that moveFirst and moveNext follow in imprime.
    rs.setIndex(u"CodigoVenda"_s);
    try {
        Lista(impressora, lista).imprime(rs);
    } catch (...) {
        impressora.killDoc();
        throw;
    }
}

} // namespace registers
