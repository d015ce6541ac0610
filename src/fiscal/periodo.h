#pragma once

#include <QDate>
#include <QString>
#include <functional>

namespace data { class Database; class Recordset; }

namespace fiscal {

// Walks the invoice data (CatDadosNF, alias "d") issued from `inicio` to
// `fim`, both included, in order of issue date and, on one date, in the
// order the rows were stored; a page of rows at a time, so that memory stays
// flat and no statement stays open between pages. Each row is handed to
// `porLinha` with the columns "d.rowid", "d.Emissão" and then `colunas` (a
// select list over "d" and the tables that `juncoes` joins), by position from
// 0. Dates are bound as dates.
void PercorrePeriodo(data::Database& db, const QString& colunas, const QString& juncoes, const QDate& inicio,
                     const QDate& fim, const std::function<void(const data::Recordset&)>& porLinha);

// The first row of CatOpera with the nature code "d.Natureza", as a seek of
// its index finds it: the join that PercorrePeriodo's `juncoes` use to reach
// the nature (alias "o") of an invoice.
QString JuncaoNatureza();

// A date typed in a masked field ("dd/mm/yyyy"): the date, or an invalid
// date when the text is incomplete or no calendar date.
QDate LeData(const QString& texto);

} // namespace fiscal
