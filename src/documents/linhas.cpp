/*
 * Stores and deletes the lines of sales and quotations, and keeps the stock rows in step with a
 * sale. Grava_Itens_Venda ties the two together: it writes the lines, then moves the stock line by
 * line. Nothing here opens a unit of its own, so a caller that needs lines and stock to stand or
 * fall together must wrap the call in one.
 */
#include "documents/linhas.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"

using namespace Qt::StringLiterals;

namespace documentos {

void Apaga_Itens(data::Database& db, const QString& tabela, long numero)
{
    // A table name cannot be a bound parameter, so it is joined into the text; `tabela` must be a
    // name fixed in the program. Stock is not touched.
    db.execute(u"DELETE FROM "_s + tabela + u" WHERE Documento = ?"_s, {numero});
}

void Apaga_Itens_Venda(data::Database& db, long numero) { Apaga_Itens(db, u"CatVendaProd"_s, numero); }

void Grava_Linhas(data::Database& db, const QString& tabela, long numero, const std::vector<LinhaDocumento>& linhas)
{
    // Only adds rows: lines already stored under `numero` stay beside the new ones unless
    // Apaga_Itens ran first.
    const QString insere = u"INSERT INTO "_s + tabela +
                           u" (Documento, Linha, CodProd, Quantidade, PreçoUnitário, Status, QuantBaixada, DataBaixada)"
                           u" VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s;
    for (const auto& l : linhas) {
        db.execute(insere, {numero, double(l.linha), l.codProd, comoSingle(l.quantidade), l.precoUnitario,
                            l.status ? data::Value(*l.status) : data::Value(),
                            l.quantBaixada ? data::Value(comoSingle(*l.quantBaixada)) : data::Value(),
                            l.dataBaixada ? data::Value(*l.dataBaixada) : data::Value()});
    }
}

QStringList produtosAusentes(data::Database& db, const QStringList& codigos)
{
    QStringList ausentes;
    for (const auto& c : codigos)
        if (db.scalar(u"SELECT 1 FROM CatItem WHERE Coditem = ?"_s, {c}).isNull())
            ausentes << c;
    return ausentes;
}

bool MoveEstoque(data::Database& db, const QString& codProd, long codLoja, double quantidade, bool criaSeFaltar)
{
    // The pair is not a key: like the seek on iProdutoLoja, the first row in
    // index order (ties in insertion order) is the one moved. The stock is
    // the decimal sum (0,3 less 0,1 three times is 0), not the binary one.
    auto linha = db.query(
        u"SELECT rowid, Atual FROM CatEstoque WHERE CodProduto = ? AND CodLoja = ? ORDER BY rowid LIMIT 1"_s,
        {codProd, codLoja});
    if (linha.hasCurrent()) {
        // There is no floor: 2 in stock moved by -5 leaves -3.
        const double atual = os::somaDecimal(linha.value(1).toDouble(), quantidade);
        db.execute(u"UPDATE CatEstoque SET Atual = ? WHERE rowid = ?"_s, {atual, linha.value(0)});
        return true;
    }
    if (!criaSeFaltar)
        return false;
    db.execute(u"INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, ?, 0, ?)"_s,
               {codProd, codLoja, quantidade});
    return true;
}

QString mensagemItemExcluido(const QString& descricao)
{
    return u"O item '"_s + descricao + u"' foi Excluido por outro Usuário.\r\rSerá Excluido desse Pedido de Compra."_s;
}

void Grava_Itens_Venda(data::Database& db, long numero, const std::vector<LinhaDocumento>& linhas, long codLoja,
                       const QString& vd)
{
    Grava_Linhas(db, u"CatVendaProd"_s, numero, linhas);
    // Anything other than exactly "V" counts as a return and raises the stock.
    const double sentido = vd == u"V"_s ? -1.0 : 1.0;
    // Rounded as Grava_Linhas stores it, so stock moves by the recorded quantity. A product on two
    // lines is moved twice.
    for (const auto& l : linhas)
        MoveEstoque(db, l.codProd, codLoja, sentido * comoSingle(l.quantidade), true);
}

} // namespace documentos
