/*
 * Prints the history of one sale or quotation. The document's row is read first, its memo is cut
 * into lines that fit the paper, and those lines are then written page by page under a repeated
 * heading. A missing row raises an error before any printing starts, and a failure while printing
 * discards the job and passes the error on.
 */
#include "reports/FrmHistorico_impressao.h"

#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/paper.h"
#include "platform/print/printer.h"
#include "reports/FrmConsOrc_folha.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

constexpr int kPrimeiraLinha = 10;   // the history's first row on every page

// Keeps references to the request and the row, so both must outlive it; imprimeHistorico uses it
// as a temporary within one statement.
class Impressao {
public:
    Impressao(print::Printer& p, const ImpressaoHistorico& pedido, const data::Recordset& doc)
        : pg_(p, pedido.papel), pedido_(pedido), doc_(doc)
    {
    }

    void imprime(const QStringList& linhas, print::Printer& p)
    {
        int pagina = 1;
        pg_.prepara();
        cabecalho(pagina);
        int linha = kPrimeiraLinha;
        for (const QString& texto : linhas) {
            // Tested before writing, so a page turns only when another line is waiting. The limit
            // row itself stays unused.
            if (linha == pg_.folha().limite) {
                pg_.vira();
                cabecalho(++pagina);
                linha = kPrimeiraLinha;
            }
            pg_.escreve(linha++, texto);
        }
        p.endDoc();
    }

private:
    QString codigo(const char16_t* campo) const { return os::format(doc_[QString::fromUtf16(campo)].toDouble(), "00000"); }
    QString percentual(const char16_t* campo) const
    {
        return os::format(doc_[QString::fromUtf16(campo)].toDouble(), "0.00") + u" %"_s;
    }

    void cabecalho(int pagina)
    {
        const QString numero = os::format(double(pedido_.documento), "00000000");
        pg_.cabecalho((pedido_.venda ? u"Histórico da Venda "_s : u"Histórico do Orçamento "_s) + numero,
                      pedido_.nomeLoja.trimmed(), pagina, pedido_.hoje);
        // A null order date prints as blank.
        const data::Value data = doc_[u"DtPedido"_s];
        pg_.escreve(6, (pedido_.venda ? u"Venda"_s : u"Orçamento"_s) + u" : "_s + numero + u"   Data : "_s
                           + (data.isNull() ? QString() : os::format(data.toDateTime(), "dd/mm/yyyy")));
        pg_.escreve(7, u"Cliente : "_s + codigo(u"CodCli") + u"   Loja : "_s + codigo(u"CodLoja")
                           + u"   Funcionário : "_s + codigo(u"CodFuncionario"));
        pg_.escreve(8, u"Acréscimo : "_s + percentual(u"PercAcres") + u"   Desconto : "_s + percentual(u"PercDesc")
                           + u"   Total : "_s + os::format(doc_[u"Total"_s].toDouble(), "Currency"));
        pg_.regua(9);
    }

    PaginaDeRelatorio pg_;
    const ImpressaoHistorico& pedido_;
    const data::Recordset& doc_;
};

} // namespace

// Splits the memo at its line breaks and wraps longer lines at blanks. An empty memo still gives
// one empty line. The width must be above zero, or the cutting loop would not advance.
QStringList linhasDoHistorico(const QString& texto, int largura)
{
    // The pair comes first, so that CR LF counts as one break.
    static const QRegularExpression fimDeLinha(u"\r\n|\n|\r"_s);
    QStringList linhas;
    for (QString resto : texto.split(fimDeLinha)) {
        while (resto.size() > largura) {
            // Searching from index largura lets a word that exactly fills the width stay whole.
            // With width 10, "abcde fghij klm" is cut at 5, giving "abcde" and "fghij klm".
            int corte = int(resto.lastIndexOf(u' ', largura));
            // No blank (-1), or one in the first half, means a hard cut at full width.
            if (corte < largura / 2)
                corte = largura;
            linhas << resto.left(corte);
            resto = resto.mid(corte);
            // Drops just the blank at the cut; further blanks stay.
            if (resto.startsWith(u' '))
                resto.remove(0, 1);
        }
        linhas << resto;
    }
    return linhas;
}

void imprimeHistorico(data::Database& banco, print::Printer& impressora, const ImpressaoHistorico& pedido)
{
    // Only the document's own row, found by its number.
    data::Recordset doc = banco.query(
        u"SELECT Documento, DtPedido, CodCli, CodLoja, CodFuncionario, PercAcres, PercDesc, Total, Histórico FROM %1 "
        "WHERE Documento = ?"_s.arg(pedido.tabela == u"CatOrca"_s ? u"CatOrca"_s : u"CatVenda"_s),
        {pedido.documento});
    // FrmHistorico::Imprimir catches this error and reloads, which reports the deleted document.
    if (doc.eof())
        data::raise(data::err::NoCurrentRecord);
    const int largura = pedido.papel == print::paper::A5 ? kLarguraHistoricoA5 : kLarguraHistorico;
    const QStringList linhas = linhasDoHistorico(doc[u"Histórico"_s].toString(), largura);
    try {
        Impressao(impressora, pedido, doc).imprime(linhas, impressora);
    } catch (...) {
        impressora.killDoc();
        throw;
    }
}

} // namespace reports
