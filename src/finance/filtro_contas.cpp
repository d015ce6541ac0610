#include "finance/filtro_contas.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"

using namespace Qt::StringLiterals;

namespace finance {

namespace {

// The receivables of the period, on CatContasPR ("c").
const QString kDoPeriodo =
    u"c.PagRec = 'R' AND (CASE WHEN c.Pago = 'N' THEN c.Vencimento ELSE c.Dtpgto END) BETWEEN ? AND ?"_s;

} // namespace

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
        "WHERE "_s + kDoPeriodo + u" ORDER BY c.Vencimento, c.PagRec, c.Pago"_s;
    return {sql, {inicio, fim}};
}

void Totais::soma(const QString& pago, const data::Value& valor)
{
    (pago == u"S"_s ? pagas : aPagar) += valor.isNull() ? 0.0 : valor.toDouble();
    ++linhas;
}

Consulta consultaDasSomas(const QDate& inicio, const QDate& fim)
{
    // The sums of Totais::soma, taken by the engine: Pago compared as the
    // program compares it (letter case counts), a row without a value
    // counting 0. The customer and store joins of the grid's statement meet
    // one row each (by primary key), so they change no count.
    static const QString sql =
        u"SELECT COUNT(*), TOTAL(CASE WHEN c.Pago = 'S' COLLATE BINARY THEN 0 ELSE c.Valor END), "
        "TOTAL(CASE WHEN c.Pago = 'S' COLLATE BINARY THEN c.Valor ELSE 0 END) FROM CatContasPR c WHERE "_s
        + kDoPeriodo;
    return {sql, {inicio, fim}};
}

Totais somaPeriodo(data::Database& db, const QDate& inicio, const QDate& fim)
{
    const Consulta c = consultaDasSomas(inicio, fim);
    data::Recordset r = db.query(c.sql, c.valores);
    Totais t;
    t.linhas = r.value(0).toInt();
    t.aPagar = r.value(1).toDouble();
    t.pagas = r.value(2).toDouble();
    return t;
}

Filtro filtra(data::Database& db, const QDate& inicio, const QDate& fim)
{
    const Consulta c = consultaDoPeriodo(inicio, fim);
    Filtro f{db.query(c.sql, c.valores), {}};
    f.totais = somaPeriodo(db, inicio, fim);
    return f;
}

} // namespace finance
