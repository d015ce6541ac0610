#include "fiscal/periodo.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QRegularExpression>

namespace fiscal {

namespace {

// Rows read by one statement: well under the rows a result keeps in memory.
constexpr int kPagina = 500;

} // namespace

void PercorrePeriodo(data::Database& db, const QString& colunas, const QString& juncoes, const QDate& inicio,
                     const QDate& fim, const std::function<void(const data::Recordset&)>& porLinha)
{
    if (!inicio.isValid() || !fim.isValid() || inicio > fim)
        return;
    const QString sql = QStringLiteral("SELECT d.rowid, d.Emissão, %1 FROM CatDadosNF d %2 "
                                       "WHERE d.Emissão >= ? AND d.Emissão < ? "
                                       "AND (? OR d.Emissão > ? OR (d.Emissão = ? AND d.rowid > ?)) "
                                       "ORDER BY d.Emissão, d.rowid LIMIT %3")
                            .arg(colunas, juncoes)
                            .arg(kPagina);
    // Dates with a time of day still belong to their day: the end is the
    // start of the next day, excluded.
    const data::Value de(inicio), ate(fim.addDays(1));
    bool primeira = true;
    data::Value ultimaData;
    qint64 ultimaLinha = 0;
    for (;;) {
        data::Recordset r = db.query(sql, {de, ate, primeira, ultimaData, ultimaData, ultimaLinha});
        int lidas = 0;
        for (; !r.eof(); r.moveNext()) {
            ++lidas;
            ultimaLinha = r.value(0).toInt();
            ultimaData = r.value(1);
            porLinha(r);
        }
        if (lidas < kPagina)
            return;
        primeira = false;
    }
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
