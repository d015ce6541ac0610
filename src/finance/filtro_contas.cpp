#include "finance/filtro_contas.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"

using namespace Qt::StringLiterals;

namespace finance {

Consulta consultaDoPeriodo(const QDate& inicio, const QDate& fim)
{
    static const QString sql =
        u"SELECT c.Código AS código, c.PagRec AS pagrec, c.Pago AS pago, c.Vencimento AS vencimento, "
        "c.Dtpgto AS dtpgto, c.Valor AS valor, "
        "CASE WHEN c.CodPessoa = 0 THEN ' ' ELSE c.CodPessoa END AS codpessoa2, f.Nome AS nomepessoa, "
        "c.Emissão AS emissão, c.FormaPgto AS formapgto, c.Documento AS documento, c.Descrição AS descrição, "
        "CASE WHEN c.Status = 'A' THEN 'Avulso' WHEN c.Status = 'C' THEN 'Ped.Compra' "
        "WHEN c.Status = 'V' THEN 'Ped.Venda' WHEN c.Status = 'O' THEN 'Pgto.O.S.' ELSE ' ' END AS status2, "
        "CASE WHEN c.CodOriginal = 0 THEN ' ' ELSE c.CodOriginal END AS codoriginal2, "
        "c.Linha AS linha, c.NumParcelas AS numparcelas, l.Nome AS nomeloja "
        "FROM CatContasPR c LEFT JOIN CatFicha f ON c.CodPessoa = f.Código "
        "LEFT JOIN CatLoja l ON c.Loja = l.Código "
        "WHERE c.PagRec = 'R' AND (CASE WHEN c.Pago = 'N' THEN c.Vencimento ELSE c.Dtpgto END) BETWEEN ? AND ? "
        "ORDER BY c.Vencimento, c.PagRec, c.Pago"_s;
    return {sql, {inicio, fim}};
}

void Totais::soma(const QString& pago, const data::Value& valor)
{
    (pago == u"S"_s ? pagas : aPagar) += valor.isNull() ? 0.0 : valor.toDouble();
    ++linhas;
}

Totais somaLinhas(data::Recordset& r)
{
    const int pago = r.fieldIndex(u"pago"_s), valor = r.fieldIndex(u"valor"_s);
    Totais t;
    for (r.moveFirst(); !r.eof(); r.moveNext())
        t.soma(r.value(pago).toString(), r.value(valor));
    if (t.linhas > 0)
        r.moveFirst();
    return t;
}

Totais somaPeriodo(data::Database& db, const QDate& inicio, const QDate& fim)
{
    const Consulta c = consultaDoPeriodo(inicio, fim);
    data::Recordset r = db.query(c.sql, c.valores);
    return somaLinhas(r);
}

} // namespace finance
