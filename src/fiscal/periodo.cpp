#include "fiscal/periodo.h"

#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <QRegularExpression>
#include <limits>

namespace fiscal {

namespace {

// Invoice data rows a page of the walk takes before the rest of its last
// issue date; with them, the rows a page takes at most.
constexpr int kPagina = 250;
constexpr int kPaginaCheia = 1000;

// Rows a statement of a page reads at most: a result up to that size stays
// in the database layer's memory whole, where a larger one would be copied
// to a temporary file; a page whose invoices have more rows than that is
// read in several statements.
constexpr int kLinhasPorLeitura = 1000;

// The invoice data rows after the row of date ?1 and row id ?3, up to and
// including the row of date ?2 and row id ?4, with the bounding dates first
// so that they bound the read on the date's index.
const QString kCondicaoDaPagina = QStringLiteral(
    "d.Emissão >= ?1 AND d.Emissão <= ?2 AND (d.Emissão > ?1 OR d.rowid > ?3) AND (d.Emissão < ?2 OR d.rowid <= ?4)");

// The same for a page that holds whole dates, from date ?1 to date ?2.
const QString kCondicaoDaPaginaInteira = QStringLiteral("d.Emissão >= ?1 AND d.Emissão <= ?2");

} // namespace

void PercorrePeriodo(data::Database& db, const QString& colunas, const QString& juncoes, const QDate& inicio,
                     const QDate& fim, const std::function<void(const Pagina&)>& porPagina,
                     const std::function<void(const data::Recordset&)>& porLinha)
{
    if (!inicio.isValid() || !fim.isValid() || inicio > fim)
        return;
    // The rows after the last one read: from its date on (or the period's
    // start) and before a date %1 ?, so that the index on the date bounds
    // the read at both ends.
    const QString depois = QStringLiteral("d.Emissão >= ? AND d.Emissão %1 ? AND (d.Emissão > ? OR d.rowid > ?)");
    // The issue date of the kPagina-th of those rows before the period's
    // end: a page ends with the rows of that date, so that the reads of its
    // rows need not tell rows of one date apart by row id.
    const QString ultimaDataSql = QStringLiteral("SELECT d.Emissão FROM CatDadosNF d WHERE %1 "
                                                 "ORDER BY d.Emissão, d.rowid LIMIT 1 OFFSET %2")
                                      .arg(depois.arg(QStringLiteral("<")))
                                      .arg(kPagina - 1);
    // The page: up to that date, or to the period's end.
    const QString leitura = QStringLiteral("SELECT d.rowid, d.Emissão, %1 FROM CatDadosNF d %2 WHERE %3 "
                                           "ORDER BY d.Emissão, d.rowid LIMIT %4")
                                .arg(colunas, juncoes);
    const QString ateUmaData = leitura.arg(depois.arg(QStringLiteral("<="))).arg(kPaginaCheia);
    const QString ateOFim = leitura.arg(depois.arg(QStringLiteral("<"))).arg(kPaginaCheia);
    // Dates with a time of day still belong to their day: the end is the
    // start of the next day, excluded.
    const data::Value ate(fim.addDays(1));
    data::Value ultimaData(inicio);
    qint64 ultimaLinha = std::numeric_limits<qint64>::min();
    bool comecoInteiro = true;   // the page starts where a date starts
    for (;;) {
        // Up to the date of the kPagina-th row, or to the period's end.
        const data::Value ateAData = db.scalar(ultimaDataSql, {ultimaData, ate, ultimaData, ultimaLinha});
        const bool ultima = ateAData.isNull();
        data::Recordset r = db.query(ultima ? ateOFim : ateUmaData,
                                     {ultimaData, ultima ? ate : ateAData, ultimaData, ultimaLinha});
        if (r.eof()) {
            if (ultima)
                return;
            // The rows up to that date went meanwhile: on past it.
            ultimaData = ateAData;
            ultimaLinha = std::numeric_limits<qint64>::max();
            comecoInteiro = true;
            continue;
        }
        Pagina pagina;
        pagina.deData = ultimaData;
        pagina.deLinha = ultimaLinha;
        for (; !r.eof(); r.moveNext()) {
            pagina.lugar.insert(r.valueRef(0).toInt(), int(pagina.datas.size()));
            pagina.datas.push_back(r.valueRef(1));
        }
        r.moveLast();
        pagina.ateData = r.valueRef(1);
        pagina.ateLinha = r.valueRef(0).toInt();
        // A full page may end inside a date crowded with more rows than a
        // page takes; the next one then starts inside it.
        const bool cheia = pagina.datas.size() >= size_t(kPaginaCheia);
        pagina.inteira = comecoInteiro && !cheia;
        porPagina(pagina);
        for (r.moveFirst(); !r.eof(); r.moveNext())
            porLinha(r);
        if (ultima && !cheia)
            return;
        ultimaData = pagina.ateData;
        ultimaLinha = cheia ? pagina.ateLinha : std::numeric_limits<qint64>::max();
        comecoInteiro = !cheia;
    }
}

LinhasDaPagina::LinhasDaPagina(data::Database& db, const LeituraDaPagina& leitura, const Pagina& pagina)
    : db_(&db), leitura_(leitura), pagina_(pagina)
{
    if (pagina_.inteira)
        le(kCondicaoDaPaginaInteira, QString(), {pagina_.datas.front(), pagina_.ateData});
    else
        le(kCondicaoDaPagina, QString(), {pagina_.deData, pagina_.ateData, pagina_.deLinha, pagina_.ateLinha});
}

// One statement: the page's rows (or, with `depois`, those of its rows from
// a given one on that `depois` lets through), as many as one read takes.
void LinhasDaPagina::le(const QString& condicao, const QString& depois, data::Values valores)
{
    const QString chaves = leitura_.chaves.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT d.rowid, ") + chaves + QStringLiteral(", ") + leitura_.colunas
                  + QStringLiteral(" FROM ") + leitura_.origem + QStringLiteral(" WHERE ") + condicao;
    if (!leitura_.filtro.isEmpty())
        sql += QStringLiteral(" AND ") + leitura_.filtro;
    sql += depois + QStringLiteral(" ORDER BY d.Emissão, d.rowid, ") + chaves
           + QStringLiteral(" LIMIT %1").arg(kLinhasPorLeitura);
    r_ = db_->query(sql, valores);
    ultima_.clear();
    if (r_.recordCount() < kLinhasPorLeitura)
        return;
    r_.moveLast();
    for (int i = 0; i <= int(leitura_.chaves.size()); ++i)
        ultima_.push_back(r_.valueRef(i));
    r_.moveFirst();
}

void LinhasDaPagina::proxima()
{
    r_.moveNext();
    if (!r_.eof() || ultima_.empty())
        return;
    // The rows after the last one read: those of its invoice data row with
    // later keys, then those of the page's rows after it.
    const qint64 linha = ultima_[0].toInt();
    const data::Value dataDaLinha = pagina_.datas[size_t(pagina_.lugar.value(linha))];
    QStringList marcas;
    for (qsizetype i = 0; i < leitura_.chaves.size(); ++i)
        marcas << QStringLiteral("?%1").arg(6 + i);
    const QString depois = QStringLiteral(" AND (d.rowid <> ?5 OR (") + leitura_.chaves.join(QStringLiteral(", "))
                           + QStringLiteral(") > (") + marcas.join(QStringLiteral(", ")) + QStringLiteral("))");
    data::Values valores{dataDaLinha, pagina_.ateData, linha - 1, pagina_.ateLinha};
    valores.insert(valores.end(), ultima_.begin(), ultima_.end());
    le(kCondicaoDaPagina, depois, std::move(valores));
}

bool LinhasDaPagina::em(qint64 linha, std::optional<qint64> chave)
{
    if (!r_.isOpen())
        return false;
    const int alvo = pagina_.lugar.value(linha, -1);
    for (; !r_.eof(); proxima()) {
        const int lugar = pagina_.lugar.value(r_.valueRef(0).toInt(), -1);
        if (lugar < 0 || lugar < alvo)
            continue;   // a row the walk has passed, or one it does not hold
        if (lugar > alvo)
            return false;
        if (!chave)
            return true;
        const qint64 segunda = r_.valueRef(1).toInt();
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
