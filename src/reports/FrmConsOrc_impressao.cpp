/*
 * Prints the result of a quotation query as a paged report in character cells. Relatorio walks the
 * recordset once, asks PaginaDeRelatorio for headers and page changes, and writes each record
 * either as a block of rows (product history) or as a single row (per employee or store). A row
 * counter steers the paging: 0 means that nothing is printed yet, and the paper's limit means that
 * the page is full. imprimeConsultaOrcamentos wraps the run so that a failure drops the document.
 */
#include "reports/FrmConsOrc_impressao.h"

#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "reports/FrmConsOrc_consultas.h"
#include "reports/FrmConsOrc_folha.h"
#include "reports/cons_venda_consultas.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Text in a column of `largura` characters: cut, or filled with blanks.
QString coluna(const QString& texto, int largura) { return texto.leftJustified(largura, u' ', true); }

QString moeda(const data::Value& v) { return os::format(v.toDouble(), "Currency"); }

class Relatorio {
public:
    // Keeps a reference to the report data, which has to outlive this object.
    Relatorio(print::Printer& p, const RelatorioOrcamentos& r) : p_(p), pg_(p, r.papel), r_(r) {}

    void imprime(data::Recordset& rs)
    {
        const int porPagina = pg_.a5() ? 8 : 11;
        pg_.prepara();
        int linha = 0, pagina = 1, naPagina = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            // The page turns when another record is waiting, not when the page fills, so a result
            // that ends exactly on a full page leaves no empty page behind it.
            if (linha == pg_.folha().limite || linha == 0) {
                if (linha == pg_.folha().limite) {
                    pg_.vira();
                    ++pagina;
                }
                linha = cabecalho(pagina);
            }
            if (r_.tipo == ConsultaHistorico) {
                historico(rs, linha);
                // Four rows are written and the fifth stays blank between records.
                linha += 5;
                if (++naPagina == porPagina) {
                    // Steps of five from row 6 miss the limit (on Letter 56, then 61, past 60), so
                    // the record count marks the page as full.
                    linha = pg_.folha().limite;
                    naPagina = 0;
                }
            } else {
                pg_.escreve(linha++, umaLinha(rs));
            }
        }
        p_.endDoc();
    }

private:
    // Width of the employee name; the heading and the rows both use it, so they move together.
    int nomeFuncionario() const { return pg_.a5() ? 35 : 45; }

    // Answers the row the first record goes to.
    int cabecalho(int pagina)
    {
        QString loja = r_.nomeLoja.trimmed();
        if (r_.tipo == ConsultaHistorico)
            loja += u" - Qtde. Total : "_s + data::numberToText(r_.qtdeTotal) + u" - Valor Total : "_s
                + os::format(r_.valorTotal, "Currency");
        pg_.cabecalho(tituloDoRelatorio(r_), loja, pagina, r_.hoje);
        if (r_.tipo == ConsultaHistorico)
            return 6;
        // The 12 characters of "Valor Orçado" and 8 blanks make 20, the 18-character value column
        // plus its gap of 2.
        const QString cauda = u"Valor Orçado"_s + QString(8, u' ') + u"Quantidade de Itens"_s;
        // The heading's 11 + 28 = 39 characters match a row's code (5), gap (2), name (30) and gap
        // (2). For employees, 11 + (name - 2) gives the same name + 9.
        if (r_.tipo == ConsultaLoja)
            pg_.escreve(6, u"Código Loja"_s + QString(28, u' ') + cauda);
        else
            pg_.escreve(6, u"Código Nome"_s + QString(nomeFuncionario() - 2, u' ') + cauda);
        pg_.regua(7);
        return 8;
    }

    void historico(const data::Recordset& rs, int linha)
    {
        // A single-precision field, written as it holds the value ("2,3").
        const QString qtde = textoNumero(rs[u"Quantidade"_s].toDouble(), true);
        const data::Value baixa = rs[u"DataBaixada"_s];
        const QString fichav = rs[u"Fichav"_s].toString();
        pg_.escreve(linha, u"Código Produto : "_s + rs[u"CodProd"_s].toString() + u" Descrição : "_s
                               + rs[u"Descrição"_s].toString());
        pg_.escreve(linha + 1, u"Quantidade : "_s + qtde + QString(qMax(0, 15 - int(qtde.size())), u' ')
                                   + u" Data da Venda : "_s
                                   + (baixa.isNull() ? u"Pendente"_s : os::format(baixa.toDateTime(), "dd/mm/yyyy"))
                                   + u" Preço Unitário : "_s + moeda(rs[u"PreçoUnitário"_s]));
        const data::Value doc = rs[u"Documento"_s];
        // Number 123 prints as 00000123; a Null one leaves the place empty.
        pg_.escreve(linha + 2, u"Orçamento : "_s + (doc.isNull() ? QString() : os::format(doc.toDouble(), "00000000"))
                                   + u" Loja : "_s + rs[u"Lojav"_s].toString());
        pg_.escreve(linha + 3, u"Cliente : "_s + (fichav.isEmpty() ? u"Nenhum"_s : fichav));
    }

    QString umaLinha(const data::Recordset& rs) const
    {
        const int nome = r_.tipo == ConsultaLoja ? 30 : nomeFuncionario();
        // A Null sum, from an employee or store without quotations in the period, prints as 18
        // blanks rather than zero and keeps the next column in place.
        const data::Value total = rs[u"TotalC"_s], qtde = rs[u"F2"_s];
        return os::format(rs[u"Código"_s].toDouble(), "00000") + u"  "_s + coluna(rs[u"Nome"_s].toString(), nome)
            + u"  "_s + (total.isNull() ? QString(18, u' ') : coluna(moeda(total), 18)) + u"  "_s
            + (qtde.isNull() ? QString(18, u' ') : coluna(data::numberToText(qtde.toDouble()), 18));
    }

    print::Printer& p_;
    PaginaDeRelatorio pg_;
    const RelatorioOrcamentos& r_;
};

} // namespace

QString tituloDoRelatorio(const RelatorioOrcamentos& r)
{
    switch (r.tipo) {
    case ConsultaFuncionario: return u"Orçamentos por Funcionário-De "_s + r.dataI + u" a "_s + r.dataF;
    case ConsultaLoja: return u"Orçamentos por Loja-De "_s + r.dataI + u" a "_s + r.dataF;
    default: return u"Histórico de Produtos Orçados"_s;
    }
}

void imprimeConsultaOrcamentos(print::Printer& impressora, const RelatorioOrcamentos& r, data::Recordset& linhas)
{
    try {
        Relatorio(impressora, r).imprime(linhas);
    } catch (...) {
        // The recordless handler catches any exception type, and the bare throw passes the same
        // one on to the caller.
        impressora.killDoc();
        throw;
    }
}

} // namespace reports
