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

// The period's sums: a row counts as settled when Pago is "S", as open
// otherwise (Pago " " included); a row without a value counts 0.
struct Totais {
    double aPagar = 0;
    double pagas = 0;
    long long linhas = 0;
    void soma(const QString& pago, const data::Value& valor);
};

// The aggregate statement of somaPeriodo(): one row of three columns, the
// count of the period's rows, the open sum and the settled sum.
Consulta consultaDasSomas(const QDate& inicio, const QDate& fim);

// The period's sums (what Totais::soma gives over the rows of
// consultaDoPeriodo), taken by one aggregate statement over the same rows,
// so that no row is read into the program.
Totais somaPeriodo(data::Database& db, const QDate& inicio, const QDate& fim);

// What the grid's filter shows: the period's rows (consultaDoPeriodo) and
// their sums (somaPeriodo).
struct Filtro {
    data::Recordset linhas;
    Totais totais;
};
Filtro filtra(data::Database& db, const QDate& inicio, const QDate& fim);

} // namespace finance
