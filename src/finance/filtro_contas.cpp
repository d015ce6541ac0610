#include "finance/filtro_contas.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace finance {

namespace {

// The receivables of the period, on CatContasPR ("c").
const QString kDoPeriodo =
    u"c.PagRec = 'R' AND (CASE WHEN c.Pago = 'N' THEN c.Vencimento ELSE c.Dtpgto END) BETWEEN ? AND ?"_s;

const QString kColunasDoPeriodo =
    u"SELECT c.Código AS código, c.PagRec AS pagrec, c.Pago AS pago, c.Vencimento AS vencimento, "
    "c.Dtpgto AS dtpgto, c.Valor AS valor, "
    "CASE WHEN c.CodPessoa = 0 THEN ' ' ELSE c.CodPessoa END AS codpessoa2, f.Nome AS nomepessoa, "
    "c.Emissão AS emissão, c.FormaPgto AS formapgto, c.Documento AS documento, c.Descrição AS descrição, "
    "CASE WHEN c.Status = 'A' THEN 'Avulso' WHEN c.Status = 'C' THEN 'Ped.Compra' "
    "WHEN c.Status = 'V' THEN 'Ped.Venda' WHEN c.Status = 'O' THEN 'Pgto.O.S.' ELSE ' ' END AS status2, "
    "CASE WHEN c.CodOriginal = 0 THEN ' ' ELSE c.CodOriginal END AS codoriginal2, "
    "c.Linha AS linha, c.NumParcelas AS numparcelas, l.Nome AS nomeloja "
    "FROM CatContasPR c LEFT JOIN CatFicha f ON c.CodPessoa = f.Código "
    "LEFT JOIN CatLoja l ON c.Loja = l.Código WHERE "_s;

const QString kOrdemDoPeriodo = u" ORDER BY c.Vencimento, c.PagRec, c.Pago"_s;

// The sums of Totais::soma, taken by the engine: Pago compared as the
// program compares it (letter case counts), a row without a value counting
// 0. The customer and store joins of the grid's statement meet one row
// each (by primary key), so they change no count.
const QString kSomas =
    u"SELECT COUNT(*), TOTAL(CASE WHEN c.Pago = 'S' COLLATE BINARY THEN 0 ELSE c.Valor END), "
    "TOTAL(CASE WHEN c.Pago = 'S' COLLATE BINARY THEN c.Valor ELSE 0 END)"_s;

} // namespace

Consulta consultaDoPeriodo(const QDate& inicio, const QDate& fim)
{
    static const QString sql = kColunasDoPeriodo + kDoPeriodo + kOrdemDoPeriodo;
    return {sql, {inicio, fim}};
}

Consulta consultaDoPeriodo(const QDate& inicio, const QDate& fim, const data::Value& vencimentoMin,
                           const data::Value& vencimentoMax)
{
    // The due date's range first: SQLite then starts its walk of the due
    // date's index (the order's first column) at the range's first date.
    static const QString sql =
        kColunasDoPeriodo + u"c.Vencimento BETWEEN ? AND ? AND "_s + kDoPeriodo + kOrdemDoPeriodo;
    return {sql, {vencimentoMin, vencimentoMax, inicio, fim}};
}

void Totais::soma(const QString& pago, const data::Value& valor)
{
    (pago == u"S"_s ? pagas : aPagar) += valor.isNull() ? 0.0 : valor.toDouble();
    ++linhas;
}

Consulta consultaDasSomas(const QDate& inicio, const QDate& fim)
{
    static const QString sql = kSomas + u" FROM CatContasPR c WHERE "_s + kDoPeriodo;
    return {sql, {inicio, fim}};
}

Passada somaPeriodo(data::Database& db, const QDate& inicio, const QDate& fim)
{
    // The table's row ids, then one short statement for each run of them:
    // none reads more than kTrechoDasSomas rows, so none keeps the file
    // from another workstation's save for longer than that takes. A row
    // another workstation adds meanwhile past the last row id is not
    // counted: the sums are those of the moment the pass began.
    data::Recordset ids = db.query(
        u"SELECT (SELECT MIN(rowid) FROM CatContasPR), (SELECT MAX(rowid) FROM CatContasPR)"_s);
    Passada p;
    if (ids.value(0).isNull())
        return p;
    const qint64 primeiro = ids.value(0).toInt();
    const qint64 ultimo = ids.value(1).toInt();
    static const QString sql = kSomas
                               + u", CAST(MIN(c.Vencimento) AS TEXT), CAST(MAX(c.Vencimento) AS TEXT), "
                                 "COUNT(c.Vencimento) FROM CatContasPR c WHERE c.rowid BETWEEN ? AND ? AND "_s
                               + kDoPeriodo;
    QString minimo, maximo;
    bool semVencimento = false;
    for (qint64 de = primeiro;;) {
        const qint64 ate = ultimo - de < kTrechoDasSomas ? ultimo : de + (kTrechoDasSomas - 1);
        data::Recordset r = db.query(sql, {de, ate, inicio, fim});
        const qint64 linhas = r.value(0).toInt();
        if (linhas > 0) {
            // The runs' sums added as the decimals they are, so no run's
            // binary tail reaches the total.
            const bool primeira = p.totais.linhas == 0;
            p.totais.linhas += linhas;
            for (auto [soma, coluna] : {std::pair{&p.totais.aPagar, 1}, std::pair{&p.totais.pagas, 2}})
                *soma = primeira ? r.value(coluna).toDouble() : os::somaDecimal(*soma, r.value(coluna).toDouble());
            semVencimento = semVencimento || r.value(5).toInt() < linhas;
            const QString menor = r.value(3).toString(), maior = r.value(4).toString();
            if (!menor.isEmpty() && (minimo.isEmpty() || menor < minimo))
                minimo = menor;
            if (maior > maximo)
                maximo = maior;
        }
        if (ate >= ultimo)
            break;
        de = ate + 1;
    }
    // The bound pays while the period holds a small share of the table:
    // the layer walks a larger share faster as the statement stands (over
    // a copy of its rows) than a step of the due date's index at a time.
    const bool poucas = p.totais.linhas <= (ultimo - primeiro + 1) / 2;
    if (!semVencimento && !minimo.isEmpty() && poucas) {
        p.vencimentoMin = minimo;
        p.vencimentoMax = maximo;
    }
    return p;
}

Filtro filtra(data::Database& db, const QDate& inicio, const QDate& fim)
{
    const Passada p = somaPeriodo(db, inicio, fim);
    // Every row the pass found has its due date between the least and the
    // greatest it saw. With none found the grid is not shown: a short read
    // of the period's open rows stands for it. A row without a due date
    // leaves the period read as it stands.
    const Consulta c = p.totais.linhas == 0 ? consultaDoPeriodo(inicio, fim, inicio, fim)
                       : p.vencimentoMin.isNull()
                           ? consultaDoPeriodo(inicio, fim)
                           : consultaDoPeriodo(inicio, fim, p.vencimentoMin, p.vencimentoMax);
    return {db.query(c.sql, c.valores), p.totais};
}

} // namespace finance
