/*
 * Cuts a period of one table into consecutive runs of rows ordered by DtPedido and rowid, so a
 * caller can work through it in short statements. proximo looks up the key of the row that closes
 * the next run, remembers it as the start of the following one, and hands both ends over; datas
 * turns them into a condition with its bound values, for that lookup and for the caller's
 * statement alike. The condition's question marks and the values must stay in the same order.
 */
#include "reports/passos_no_periodo.h"

#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/row_reader.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace reports {

QString PassoNoPeriodo::datas(const PeriodoDosPassos& periodo, data::Values& valores) const
{
    const QString& t = periodo.tabela;
    QString sql;
    if (de) {
        // After row 40 of a day, row 41 of that day is in and row 40 is not.
        sql = u"%1.DtPedido >= ? AND (%1.DtPedido > ? OR %1.rowid > ?)"_s.arg(t);
        valores.insert(valores.end(), {de->first, de->first, de->second});
    } else {
        sql = u"%1.DtPedido >= ?"_s.arg(t);
        valores.push_back(periodo.inicio);
    }
    if (ate) {
        sql += u" AND %1.DtPedido <= ? AND (%1.DtPedido < ? OR %1.rowid <= ?)"_s.arg(t);
        valores.insert(valores.end(), {ate->first, ate->first, ate->second});
    } else {
        sql += u" AND %1.DtPedido %2 ?"_s.arg(t, periodo.fimIncluso ? u"<="_s : u"<"_s);
        valores.push_back(periodo.fim);
    }
    return sql;
}

PassosNoPeriodo::PassosNoPeriodo(PeriodoDosPassos periodo, int documentos)
    : periodo_(std::move(periodo)), documentos_(std::max(1, documentos))
{
}

std::optional<PassoNoPeriodo> PassosNoPeriodo::proximo(data::Database& db)
{
    if (acabou_)
        return std::nullopt;
    // The date as the text it is stored as, so the next step starts exactly
    // past it.
    const QString& t = periodo_.tabela;
    PassoNoPeriodo p;
    p.de = de_;
    data::Values v;
    const QString sql = u"SELECT CAST(%1.DtPedido AS TEXT), %1.rowid FROM %1 WHERE "_s.arg(t) + p.datas(periodo_, v)
                        + u" ORDER BY %1.DtPedido, %1.rowid LIMIT 1 OFFSET ?"_s.arg(t);
    // With 500 documents a step, the lookup skips 499 rows and takes the 500th as the end.
    v.emplace_back(documentos_ - 1);
    {
        data::RowReader limite = db.read(sql, v);
        if (limite.next())
            p.ate = PassoNoPeriodo::Ponto{limite.value(0), limite.value(1)};
    }
    // Too few rows left means no end: the step runs to the period's own limit, and is empty when
    // the count divided evenly.
    acabou_ = !p.ate;
    de_ = p.ate;
    return p;
}

namespace {

int classeDoGrupo(const data::Value& v)
{
    switch (v.kind()) {
    case data::Value::Kind::Null: return 0;
    case data::Value::Kind::Text:
    case data::Value::Kind::Date: return 2;
    default: return 1;
    }
}

} // namespace

bool OrdemDosGrupos::operator()(const data::Value& a, const data::Value& b) const
{
    const int ca = classeDoGrupo(a), cb = classeDoGrupo(b);
    if (ca != cb)
        return ca < cb;
    if (ca == 1)
        return a.toDouble() < b.toDouble();
    // Two Nulls give false both ways, so they count as one group.
    return ca == 2 && data::compareText(a.toString(), b.toString()) < 0;
}

void porPassosNoPeriodo(data::Database& db, const PeriodoDosPassos& periodo, int documentos,
                        const std::function<void(const PassoNoPeriodo&)>& passo)
{
    PassosNoPeriodo passos(periodo, documentos);
    while (const auto p = passos.proximo(db))
        passo(*p);
}

} // namespace reports
