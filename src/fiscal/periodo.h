#pragma once

#include "platform/data/recordset.h"
#include "platform/data/value.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <functional>
#include <optional>

namespace data { class Database; }

namespace fiscal {

// One page of the period walk: the invoice data rows it holds, as a
// condition over "d" (CatDadosNF) that another statement puts in its WHERE to
// read, in one go, what belongs to those rows, and each row's place in the
// page by its "d.rowid".
struct Pagina {
    QString condicao;
    data::Values valores;
    QHash<qint64, int> lugar;
};

// Walks the invoice data (CatDadosNF, alias "d") issued from `inicio` to
// `fim`, both included, in order of issue date and, on one date, in the
// order the rows were stored; a page of rows at a time, so that memory stays
// flat and no statement stays open between pages. `porPagina` is told of
// each page before its rows; each row is then handed to `porLinha` with the
// columns "d.rowid", "d.Emissão" and then `colunas` (a select list over "d"
// and the tables that `juncoes` joins), by position from 0. Dates are bound
// as dates.
void PercorrePeriodo(data::Database& db, const QString& colunas, const QString& juncoes, const QDate& inicio,
                     const QDate& fim, const std::function<void(const Pagina&)>& porPagina,
                     const std::function<void(const data::Recordset&)>& porLinha);

// The rows of another statement over the invoice data of one page, read
// alongside the walk. The statement puts "%1" where the page's condition
// goes in its WHERE, binds nothing else, gives "d.rowid" as its first column
// and, when rows of one invoice data row are told apart by a second key, that
// key (ascending) as its second; it is ordered as the walk, then by that key.
class LinhasDaPagina {
public:
    LinhasDaPagina() = default;
    LinhasDaPagina(data::Database& db, const QString& sql, const Pagina& pagina);

    // Moves on to the rows of the walk's row `linha` (and, with `chave`, to
    // those of that second key), passing over the rows of the walk's earlier
    // rows and of rows the walk does not hold; true when the current row is
    // one of them.
    bool em(qint64 linha, std::optional<qint64> chave = std::nullopt);
    void proxima() { r_.moveNext(); }
    const data::Recordset& r() const { return r_; }

private:
    data::Recordset r_;
    Pagina pagina_;   // shares the page's data
};

// The first row of CatOpera with the nature code "d.Natureza", as a seek of
// its index finds it: the join that PercorrePeriodo's `juncoes` use to reach
// the nature (alias "o") of an invoice.
QString JuncaoNatureza();

// A date typed in a masked field ("dd/mm/yyyy"): the date, or an invalid
// date when the text is incomplete or no calendar date.
QDate LeData(const QString& texto);

} // namespace fiscal
