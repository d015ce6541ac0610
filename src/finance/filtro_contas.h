#pragma once

// The receivables grid's query over a period and the totals of its
// rows.

#include "platform/data/recordset.h"
#include "platform/data/value.h"

#include <QDate>
#include <QString>

namespace data { class Database; }

namespace finance {

// A statement with its bound values.
struct Consulta {
    QString sql;
    data::Values valores;
};

// The receivables (never payables) whose date of reference lies in the
// closed period [inicio, fim]: the due date while Pago is "N", the
// settlement date for any other Pago (a settled row without one is never
// listed). Seventeen columns, in this order: código, pagrec, pago,
// vencimento, dtpgto, valor, codpessoa2 (" " for no customer), nomepessoa,
// emissão, formapgto, documento, descrição, status2 ("Avulso", "Ped.Compra",
// "Ped.Venda", "Pgto.O.S." or " "), codoriginal2 (" " for none), linha,
// numparcelas, nomeloja; sorted by due date, then PagRec, then Pago.
Consulta consultaDoPeriodo(const QDate& inicio, const QDate& fim);

// The same rows, in the same order, of those whose due date lies in
// [vencimentoMin, vencimentoMax] (canonical date texts, as stored): when
// every row of the period lies there, the same result, read along the due
// date's index from the first of them instead of from the table's first
// due date.
Consulta consultaDoPeriodo(const QDate& inicio, const QDate& fim, const data::Value& vencimentoMin,
                           const data::Value& vencimentoMax);

// The period's sums: a row counts as settled when Pago is "S", as open
// otherwise (Pago " " included); a row without a value counts 0.
struct Totais {
    double aPagar = 0;
    double pagas = 0;
    long long linhas = 0;
    void soma(const QString& pago, const data::Value& valor);
};

// The aggregate statement of the period's sums over the whole table: one
// row of three columns, the count of the period's rows, the open sum and
// the settled sum.
Consulta consultaDasSomas(const QDate& inicio, const QDate& fim);

// The most rows of CatContasPR (by row id) that one statement of
// somaPeriodo() looks at: it keeps the file's read lock that short a time.
inline constexpr long long kTrechoDasSomas = 2048;

// The period's sums (what Totais::soma gives over the rows of
// consultaDoPeriodo) and the least and greatest due date of its rows,
// taken by aggregate statements over the same rows, each over a run of
// kTrechoDasSomas row ids of the table, so that no row is read into the
// program and another workstation's save never waits for a whole pass.
struct Passada {
    Totais totais;
    // The due dates that bound the period's rows: Null when no row is
    // listed, when one without a due date is, or when the period holds
    // more than half of the table's rows (by the span of its row ids).
    data::Value vencimentoMin;
    data::Value vencimentoMax;
};
Passada somaPeriodo(data::Database& db, const QDate& inicio, const QDate& fim);

// What the grid's filter shows: the period's rows (consultaDoPeriodo,
// bounded by the due dates somaPeriodo found) and their sums.
struct Filtro {
    data::Recordset linhas;
    Totais totais;
};
Filtro filtra(data::Database& db, const QDate& inicio, const QDate& fim);

} // namespace finance
