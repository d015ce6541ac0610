/*
 * Builds the SQL of the quotation queries together with the values bound to it, and works out the
 * totals and caption of the product history. The history's rows and its totals share the same
 * joins and product condition, so the caption sums the lines that the grid lists. The statements
 * go back to the caller unexecuted; the totals are the one query run here. dataDaCaixa turns a
 * period box's text into a date or into nothing.
 */
#include "reports/FrmConsOrc_consultas.h"

#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/data/row_reader.h"
#include "platform/os/format.h"
#include "reports/soma_decimal.h"

using namespace Qt::StringLiterals;

namespace reports {

namespace {

// Left joins keep a quotation line whose product, customer or store record is missing, with Null
// in those columns. The closing blank matters, since the condition is appended directly.
const QString kDeHistorico =
    u"FROM CatOrcaProd LEFT JOIN CatItem ON CatOrcaProd.CodProd = CatItem.Coditem "
    "LEFT JOIN CatOrca ON CatOrcaProd.Documento = CatOrca.Documento "
    "LEFT JOIN CatFicha ON CatOrca.CodCli = CatFicha.Código "
    "LEFT JOIN CatLoja ON CatOrca.CodLoja = CatLoja.Código "_s;

// The condition's text is one of two constants; the code is a bound value.
QString onde(const CondicaoProduto& produto, data::Values& valores)
{
    if (produto.todos)
        return u"WHERE 1 = 1 "_s;
    // Added in the same branch that writes the "?", so the statement and its values stay in step.
    valores.push_back(produto.codigo);
    return u"WHERE CatItem.Coditem = ? "_s;
}

QString ordem(int coluna)
{
    // The numbers are positions in the SELECT list of historicoDoProduto, counted from 0; -1 falls
    // to the default.
    switch (coluna) {
    case 0: return u"CatOrcaProd.CodProd, CatLoja.Nome"_s;
    case 1: return u"CatItem.Descrição, CatLoja.Nome"_s;
    case 3: return u"CatOrca.DtPedido, CatItem.Descrição, CatLoja.Nome"_s;
    case 5: return u"CatFicha.Nome, CatItem.Descrição, CatLoja.Nome"_s;
    case 6: return u"CatLoja.Nome, CatItem.Descrição"_s;
    case 7: return u"CatOrca.Documento, CatItem.Descrição, CatLoja.Nome"_s;
    default: return u"CatOrcaProd.CodProd"_s;
    }
}

} // namespace

ConsultaOrc historicoDoProduto(const CondicaoProduto& produto, int coluna)
{
    ConsultaOrc c;
    c.sql = u"SELECT CatOrcaProd.CodProd, CatItem.Descrição, CatOrcaProd.Quantidade, CatOrcaProd.DataBaixada, "
            "CatOrcaProd.PreçoUnitário, CatFicha.Nome AS Fichav, CatLoja.Nome AS Lojav, CatOrca.Documento "_s
        + kDeHistorico + onde(produto, c.valores) + u"ORDER BY "_s + ordem(coluna) + u", CatOrcaProd.rowid"_s;
    return c;
}

bool colunaReordena(int coluna)
{
    // Has to name the same columns as the cases of ordem: one accepted here without a case there
    // would sort by product code.
    return coluna == 0 || coluna == 1 || coluna == 3 || coluna == 5 || coluna == 6 || coluna == 7;
}

TotaisHistoricoOrc totaisDoHistorico(data::Database& banco, const CondicaoProduto& produto)
{
    data::Values valores;
    const QString quantidade = data::singleAsDecimalSql(u"CatOrcaProd.Quantidade"_s);
    // The lines grouped by quantity and unit price: each line's value is
    // its figure rounded once to the cent, worked out once a pair, and the
    // total their sum in cents.
    const QString sql = u"SELECT %1, CatOrcaProd.PreçoUnitário, COUNT(*) "_s.arg(quantidade) + kDeHistorico
                        + onde(produto, valores) + u" GROUP BY 1, 2"_s;
    SomaDasLinhas linhas;
    // Three lines of 2 units at 1.50 arrive as one row (2, 1.50, 3).
    for (data::RowReader rs = banco.read(sql, valores); rs.next();)
        linhas.soma(rs.valueRef(0), rs.valueRef(1), rs.valueRef(2).toInt());
    return {linhas.quantidade.valor, linhas.valor.valor};
}

QString legendaDoHistorico(const TotaisHistoricoOrc& totais)
{
    return u"Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : "_s
        + data::numberToText(totais.quantidade) + u" - Total do Valor Orçado : "_s
        + os::format(totais.valor, "Currency");
}

ConsultaOrc porFuncionarioOuLoja(int tipo, const QDate& inicio, const QDate& fim)
{
    // One row per employee (store) on record: the outer join of the older
    // statement to CatOrca only repeated rows that it then folded back.
    const bool loja = tipo == ConsultaLoja;
    const QString tabela = loja ? u"CatLoja"_s : u"CatTecnico"_s;
    const QString chave = loja ? u"CatOrca.CodLoja"_s : u"CatOrca.CodFuncionario"_s;
    ConsultaOrc c;
    // Total and quantity are summed in separate subqueries: joined to its lines, a quotation of
    // 100 with three lines would count as 300.
    c.sql = u"SELECT %1.Código, %1.Nome, "
            "(SELECT SUM(CatOrca.Total) FROM CatOrca WHERE %2 = %1.Código "
            "AND CatOrca.DtPedido >= ? AND CatOrca.DtPedido <= ?) AS TotalC, "
            "(SELECT SUM(%3) FROM CatOrcaProd INNER JOIN CatOrca "
            "ON CatOrcaProd.Documento = CatOrca.Documento WHERE %2 = %1.Código "
            "AND CatOrca.DtPedido >= ? AND CatOrca.DtPedido <= ?) AS F2 "
            "FROM %1 ORDER BY %1.Código"_s.arg(tabela, chave, data::singleAsDecimalSql(u"CatOrcaProd.Quantidade"_s));
    // Each subquery has its own pair of "?", so the period is bound twice, start before end.
    c.valores = {inicio, fim, inicio, fim};
    return c;
}

std::optional<QDate> dataDaCaixa(const QString& texto)
{
    // A text such as "12/__/____" still has unfilled positions and is turned down before parsing.
    if (texto.contains(u'_') || texto.trimmed().isEmpty())
        return std::nullopt;
    const auto d = data::parseDateTime(texto);
    if (!d || !d->date.isValid())
        return std::nullopt;
    return d->date;
}

} // namespace reports
