#pragma once

#include "platform/data/value.h"

#include <QString>
#include <functional>
#include <optional>
#include <utility>

namespace data { class Database; }

// Sums made in short statements over runs of a period's documents in the
// order of their dates' index (the date, then the row id, which tells apart
// the documents of one day), so no statement reads every document of the
// period, nor any document outside it.
namespace reports {

// The documents a stepped sum reads: those of `tabela` dated from `inicio`
// to `fim` (`fim` included when `fimIncluso`, else only what is before it).
struct PeriodoDosPassos {
    QString tabela;
    data::Value inicio, fim;
    bool fimIncluso = true;
};

// One statement of a stepped sum: the documents of a period after `de` up
// to `ate` in the order of the dates' index; none before the first step,
// none after the last.
struct PassoNoPeriodo {
    using Ponto = std::pair<data::Value, data::Value>;   // a date as stored, a row id
    std::optional<Ponto> de, ate;

    // The step's condition on the documents' dates, its values added to
    // `valores`. Each end is one bound on the date (which the index seeks)
    // and the row id among the documents of that date.
    QString datas(const PeriodoDosPassos& periodo, data::Values& valores) const;
};

// The steps over the documents of a period, each holding `documentos` of
// them (the last fewer), from the first to the last, taken one at a time.
// Only the dates' index is read to find them, and only over the period.
// A copy goes on from where the original stood.
class PassosNoPeriodo {
public:
    PassosNoPeriodo(PeriodoDosPassos periodo, int documentos);

    // The next step; none once the last (which has no `ate`) was given.
    std::optional<PassoNoPeriodo> proximo(data::Database& db);
    bool acabou() const { return acabou_; }
    const PeriodoDosPassos& periodo() const { return periodo_; }

private:
    PeriodoDosPassos periodo_;
    int documentos_;
    std::optional<PassoNoPeriodo::Ponto> de_;
    bool acabou_ = false;
};

// The groups of a stepped sum as GROUP BY tells them: Null alone, numbers
// by value, text without regard to case or accents (the columns' collation).
struct OrdemDosGrupos {
    bool operator()(const data::Value& a, const data::Value& b) const;
};

// Calls `passo` with every step of PassosNoPeriodo, in order.
void porPassosNoPeriodo(data::Database& db, const PeriodoDosPassos& periodo, int documentos,
                        const std::function<void(const PassoNoPeriodo&)>& passo);

} // namespace reports
