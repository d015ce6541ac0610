#include "fiscal/periodo.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QRegularExpression>
#include <limits>

namespace fiscal {

namespace {

// Invoice data rows read by one statement: few enough that the rows the
// statements of a page read (a few fiscal register rows and items per
// invoice) stay under the rows a result keeps in memory.
constexpr int kPagina = 250;

} // namespace

void PercorrePeriodo(data::Database& db, const QString& colunas, const QString& juncoes, const QDate& inicio,
                     const QDate& fim, const std::function<void(const Pagina&)>& porPagina,
                     const std::function<void(const data::Recordset&)>& porLinha)
{
    if (!inicio.isValid() || !fim.isValid() || inicio > fim)
        return;
    // The rows after the last one read: from its date on (or the period's
    // start), so that the index on the date starts the read there.
    const QString depois = QStringLiteral("d.Emissão >= ? AND d.Emissão < ? AND (d.Emissão > ? OR d.rowid > ?)");
    const QString sql = QStringLiteral("SELECT d.rowid, d.Emissão, %1 FROM CatDadosNF d %2 WHERE %3 "
                                       "ORDER BY d.Emissão, d.rowid LIMIT %4")
                            .arg(colunas, juncoes, depois)
                            .arg(kPagina);
    // Dates with a time of day still belong to their day: the end is the
    // start of the next day, excluded.
    const data::Value ate(fim.addDays(1));
    data::Value ultimaData(inicio);
    qint64 ultimaLinha = std::numeric_limits<qint64>::min();
    for (;;) {
        data::Recordset r = db.query(sql, {ultimaData, ate, ultimaData, ultimaLinha});
        if (r.eof())
            return;
        Pagina pagina;
        int lidas = 0;
        for (; !r.eof(); r.moveNext())
            pagina.lugar.insert(r.value(0).toInt(), lidas++);
        r.moveLast();
        const data::Value dataFinal = r.value(1);
        const qint64 linhaFinal = r.value(0).toInt();
        // From the row after the last page's up to this page's last row.
        // The page's own dates come first, so that they are the bounds of the
        // read on the date's index: with the period's end among them the read
        // would go on to the end of the period for every page.
        pagina.condicao = QStringLiteral("d.Emissão >= ? AND d.Emissão <= ? AND (d.Emissão > ? OR d.rowid > ?) "
                                         "AND (d.Emissão < ? OR d.rowid <= ?)");
        pagina.valores = {ultimaData, dataFinal, ultimaData, ultimaLinha, dataFinal, linhaFinal};
        porPagina(pagina);
        for (r.moveFirst(); !r.eof(); r.moveNext())
            porLinha(r);
        if (lidas < kPagina)
            return;
        ultimaData = dataFinal;
        ultimaLinha = linhaFinal;
    }
}

LinhasDaPagina::LinhasDaPagina(data::Database& db, const QString& sql, const Pagina& pagina)
    // A page's rows are few: the statement runs whole in one go (a LIMIT
    // keeps the layer from reading it in slices, each a statement of its
    // own), which is what makes one statement per page cheap.
    : r_(db.query(sql.arg(pagina.condicao) + QStringLiteral(" LIMIT -1"), pagina.valores)), pagina_(pagina)
{
}

bool LinhasDaPagina::em(qint64 linha, std::optional<qint64> chave)
{
    if (!r_.isOpen())
        return false;
    const int alvo = pagina_.lugar.value(linha, -1);
    for (; !r_.eof(); r_.moveNext()) {
        const int lugar = pagina_.lugar.value(r_.value(0).toInt(), -1);
        if (lugar < 0 || lugar < alvo)
            continue;   // a row the walk has passed, or one it does not hold
        if (lugar > alvo)
            return false;
        if (!chave)
            return true;
        const qint64 segunda = r_.value(1).toInt();
        if (segunda == *chave)
            return true;
        if (segunda > *chave)
            return false;
    }
    return false;
}

QString JuncaoNatureza()
{
    return QStringLiteral("LEFT JOIN CatOpera o ON o.rowid = "
                          "(SELECT x.rowid FROM CatOpera x WHERE x.Código = d.Natureza ORDER BY x.rowid LIMIT 1)");
}

QDate LeData(const QString& texto)
{
    static const QRegularExpression forma(QStringLiteral("^\\s*(\\d{2})/(\\d{2})/(\\d{4})\\s*$"));
    const auto m = forma.match(texto);
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(3).toInt(), m.captured(2).toInt(), m.captured(1).toInt());
}

} // namespace fiscal
