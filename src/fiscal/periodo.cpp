#include "fiscal/periodo.h"

#include "db/upgrades.h"
#include "fiscal/arquivo_fiscal.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/paging.h"
#include "platform/data/recordset.h"

#include <QRegularExpression>
#include <limits>

namespace fiscal {

namespace {

// Invoice data rows a page of the walk takes before the rest of its last
// issue date; with them, the rows a page takes at most.
constexpr int kPagina = 250;
constexpr int kPaginaCheia = 1000;

// The invoice data rows after the row of date ?1 and row id ?3, up to and
// including the row of date ?2 and row id ?4.
const QString kCondicaoDaPagina = data::rowsAfterKey(QStringLiteral("d.Emissão"), QStringLiteral("d.rowid"),
                                                     QStringLiteral("?1"), QStringLiteral("?3"))
                                  + QStringLiteral(" AND ")
                                  + data::rowsThroughKey(QStringLiteral("d.Emissão"), QStringLiteral("d.rowid"),
                                                         QStringLiteral("?2"), QStringLiteral("?4"));

// The same for a page that holds whole dates, from date ?1 to date ?2.
const QString kCondicaoDaPaginaInteira = QStringLiteral("d.Emissão >= ?1 AND d.Emissão <= ?2");

} // namespace

void PercorrePeriodo(data::Database& db, const FonteDoPeriodo& fonte, const QString& colunas, const QDate& inicio,
                     const QDate& fim, const std::function<void(const Pagina&)>& porPagina,
                     const std::function<void(const data::Recordset&)>& porLinha,
                     const std::function<void()>& fimDaPagina)
{
    if (!inicio.isValid() || !fim.isValid() || inicio > fim)
        return;
    // The rows after the last one read (its date, twice, and row id) and
    // before a date OP ?, so that the index on the date bounds the read at
    // both ends; only those of the source's condition.
    const QString filtro = fonte.filtro.isEmpty() ? QString() : QStringLiteral(" AND (") + fonte.filtro + u')';
    auto depois = [&](const char* ate) {
        return data::rowsAfterKey(QStringLiteral("d.Emissão"), QStringLiteral("d.rowid"), QStringLiteral("?"),
                                  QStringLiteral("?"))
               + QStringLiteral(" AND d.Emissão ") + QLatin1String(ate) + QStringLiteral(" ?") + filtro;
    };
    // The issue date of the kPagina-th of those rows before the period's
    // end: a page ends with the rows of that date, so that the reads of its
    // rows need not tell rows of one date apart by row id.
    const QString ultimaDataSql = QStringLiteral("SELECT d.Emissão FROM ") + fonte.tabela + QStringLiteral(" d WHERE ")
                                  + depois("<")
                                  + QStringLiteral(" ORDER BY d.Emissão, d.rowid LIMIT 1 OFFSET %1").arg(kPagina - 1);
    // The page: up to that date, or to the period's end.
    auto leitura = [&](const char* ate) {
        return QStringLiteral("SELECT d.rowid, d.Emissão, ") + colunas + QStringLiteral(" FROM ") + fonte.tabela
               + QStringLiteral(" d ") + fonte.juncoes + QStringLiteral(" WHERE ") + depois(ate)
               + QStringLiteral(" ORDER BY d.Emissão, d.rowid LIMIT %1").arg(kPaginaCheia);
    };
    const QString ateUmaData = leitura("<=");
    const QString ateOFim = leitura("<");
    // Dates with a time of day still belong to their day: the end is the
    // start of the next day, excluded.
    const data::Value ate(fim.addDays(1));
    data::Value ultimaData(inicio);
    qint64 ultimaLinha = std::numeric_limits<qint64>::min();
    bool comecoInteiro = true;   // the page starts where a date starts
    for (;;) {
        // Up to the date of the kPagina-th row, or to the period's end.
        const data::Value ateAData = db.scalar(ultimaDataSql, {ultimaData, ultimaData, ultimaLinha, ate});
        const bool ultima = ateAData.isNull();
        data::Recordset r = db.query(ultima ? ateOFim : ateUmaData,
                                     {ultimaData, ultimaData, ultimaLinha, ultima ? ate : ateAData});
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
            if (pagina.lugar.isEmpty())
                pagina.primeiraData = r.valueRef(1);
            pagina.lugar.insert(r.valueRef(0).toInt(), int(pagina.lugar.size()));
        }
        r.moveLast();
        pagina.ateData = r.valueRef(1);
        pagina.ateLinha = r.valueRef(0).toInt();
        // A full page may end inside a date crowded with more rows than a
        // page takes; the next one then starts inside it.
        const bool cheia = pagina.lugar.size() >= kPaginaCheia;
        pagina.inteira = comecoInteiro && !cheia;
        porPagina(pagina);
        for (r.moveFirst(); !r.eof(); r.moveNext())
            porLinha(r);
        if (fimDaPagina)
            fimDaPagina();
        if (ultima && !cheia)
            return;
        ultimaData = pagina.ateData;
        ultimaLinha = cheia ? pagina.ateLinha : std::numeric_limits<qint64>::max();
        comecoInteiro = !cheia;
    }
}

void LinhasDaPagina::abre(data::Database& db, const LeituraDaPagina& leitura, const Pagina& pagina)
{
    fecha();
    lugar_ = pagina.lugar;
    const QString chaves = leitura.chaves.join(QStringLiteral(", "));
    QString sql = QStringLiteral("SELECT d.rowid, ") + chaves + QStringLiteral(", ") + leitura.colunas
                  + QStringLiteral(" FROM ") + leitura.origem + QStringLiteral(" WHERE ")
                  + (pagina.inteira ? kCondicaoDaPaginaInteira : kCondicaoDaPagina);
    if (!leitura.filtro.isEmpty())
        sql += QStringLiteral(" AND ") + leitura.filtro;
    sql += QStringLiteral(" ORDER BY d.Emissão, d.rowid, ") + chaves;
    data::RowReader r = pagina.inteira
                            ? db.read(sql, {pagina.primeiraData, pagina.ateData})
                            : db.read(sql, {pagina.deData, pagina.ateData, pagina.deLinha, pagina.ateLinha});
    // The values of the page before are written over in place.
    colunas_ = size_t(r.columnCount());
    while (r.next()) {
        const size_t inicio = linhas_ * colunas_;
        if (valores_.size() < inicio + colunas_)
            valores_.resize(inicio + colunas_);
        r.readRowInto(valores_.data() + inicio);
        ++linhas_;
    }
}

bool LinhasDaPagina::em(qint64 linha, std::optional<qint64> chave)
{
    const int alvo = lugar_.value(linha, -1);
    for (; atual_ < linhas_; ++atual_) {
        const data::Value* r = valores_.data() + atual_ * colunas_;
        const int lugar = lugar_.value(r[0].toInt(), -1);
        if (lugar < 0 || lugar < alvo)
            continue;   // a row the walk has passed, or one it does not hold
        if (lugar > alvo)
            return false;
        if (!chave)
            return true;
        const qint64 segunda = r[1].toInt();
        if (segunda == *chave)
            return true;
        if (segunda > *chave)
            return false;
    }
    return false;
}

FonteDoPeriodo FonteNotasImpressas()
{
    return {QStringLiteral("CatNFImpressa"), {}, {}};
}

namespace {

// The register numbers without a kept invoice whose sale's invoice data
// were issued from ?1 to before ?2, each once, in the order they were
// recorded; `LIMIT ?3`.
const QString kNumerosSemNota = QStringLiteral(
    "SELECT f.NúmeroNF FROM CatDadosNF d INNER JOIN CatFisco f ON f.NumVenda = d.NVenda "
    "WHERE d.Emissão >= ?1 AND d.Emissão < ?2 "
    "AND NOT EXISTS (SELECT 1 FROM CatNFImpressa k WHERE k.NúmeroNF = f.NúmeroNF) "
    "GROUP BY f.NúmeroNF ORDER BY MIN(f.rowid) LIMIT ?3");

// The kept invoices issued from ?1 to before ?2 with an item that lacks
// its kept figures, texts or code (kItemPorGuardar), each once, in the
// order they were kept; `LIMIT ?3`. An item the upgrade found without its
// product stays out of the files, as the files of its day left it, even
// once a product takes its code again.
const QString kNumerosComItemPorGuardar =
    QStringLiteral("SELECT k.NúmeroNF FROM CatNFImpressa k INNER JOIN CatProdNF p ON p.NNf = k.NúmeroNF "
                   "WHERE k.Emissão >= ?1 AND k.Emissão < ?2 AND ")
    + kItemPorGuardar + QStringLiteral(" GROUP BY k.NúmeroNF ORDER BY MIN(k.rowid) LIMIT ?3");

constexpr int kNumerosListados = 20;

// The period's numbers that are not kept whole: without a kept invoice,
// then with an item not kept; at most `quantos`.
QStringList numerosSemNota(data::Database& db, const QDate& inicio, const QDate& fim, int quantos)
{
    QStringList numeros;
    for (const QString& sql : {kNumerosSemNota, kNumerosComItemPorGuardar})
        for (data::Recordset r = db.query(sql, {data::Value(inicio), data::Value(fim.addDays(1)), quantos});
             !r.eof() && numeros.size() < quantos; r.moveNext())
            if (!numeros.contains(r.valueRef(0).toString()))
                numeros << r.valueRef(0).toString();
    return numeros;
}

// The numbers a refusal names, after `cabeca`, at most kNumerosListados.
QString nomeiaNumeros(const QString& cabeca, const QStringList& numeros)
{
    QString texto = cabeca;
    for (qsizetype i = 0; i < numeros.size() && i < kNumerosListados; ++i)
        texto += QStringLiteral("\r") + numeros[i];
    if (numeros.size() > kNumerosListados)
        texto += QStringLiteral("\re outras.");
    return texto;
}

// The kept invoices issued from ?1 to before ?2 kept after the one of row
// id ?3 whose number has a row of the fiscal register up to row id ?4,
// each once, in the order they were kept; `LIMIT ?5`.
const QString kGuardadasDuranteALeitura = QStringLiteral(
    "SELECT k.NúmeroNF FROM CatNFImpressa k WHERE k.Emissão >= ?1 AND k.Emissão < ?2 AND k.rowid > ?3 "
    "AND EXISTS (SELECT 1 FROM CatFisco f WHERE f.NúmeroNF = k.NúmeroNF AND f.rowid <= ?4) "
    "GROUP BY k.NúmeroNF ORDER BY MIN(k.rowid) LIMIT ?5");

} // namespace

void GuardaNotasDoPeriodo(data::Database& db, const QDate& inicio, const QDate& fim)
{
    if (!inicio.isValid() || !fim.isValid() || numerosSemNota(db, inicio, fim, 1).isEmpty())
        return;
    QString erro;
    try {
        db::GuardaNotasAnteriores(db);
    } catch (const data::Error& e) {
        erro = e.message();
    }
    const QStringList faltam = numerosSemNota(db, inicio, fim, kNumerosListados + 1);
    if (faltam.isEmpty())
        return;
    QString texto = nomeiaNumeros(QStringLiteral("As Notas Fiscais abaixo foram impressas no período, mas não "
                                                 "puderam ser guardadas, e o arquivo não foi gerado :\r"),
                                  faltam);
    if (!erro.isEmpty())
        texto += QStringLiteral("\r\r") + erro;
    throw Cancelamento(texto);
}

LeituraDoPeriodo::LeituraDoPeriodo(data::Database& db, const QDate& inicio, const QDate& fim)
    : db_(db), inicio_(inicio), fim_(fim)
{
    data::Recordset r = db.query(QStringLiteral("SELECT (SELECT IFNULL(MAX(rowid), 0) FROM CatNFImpressa), "
                                                "(SELECT IFNULL(MAX(rowid), 0) FROM CatFisco)"));
    ultimaNota_ = r.valueRef(0).toInt();
    ultimoRegistro_ = r.valueRef(1).toInt();
}

void LeituraDoPeriodo::itemPorGuardar(const QString& numero)
{
    if (!lidasIncompletas_.contains(numero) && lidasIncompletas_.size() <= kNumerosListados)
        lidasIncompletas_ << numero;
}

void LeituraDoPeriodo::confere()
{
    QStringList numeros = lidasIncompletas_;
    for (const QString& n : numerosSemNota(db_, inicio_, fim_, kNumerosListados + 1))
        if (!numeros.contains(n))
            numeros << n;
    for (data::Recordset r = db_.query(kGuardadasDuranteALeitura,
                                       {data::Value(inicio_), data::Value(fim_.addDays(1)), ultimaNota_,
                                        ultimoRegistro_, kNumerosListados + 1});
         !r.eof(); r.moveNext())
        if (!numeros.contains(r.valueRef(0).toString()))
            numeros << r.valueRef(0).toString();
    if (numeros.isEmpty())
        return;
    throw LeituraMudou(nomeiaNumeros(QStringLiteral("As Notas Fiscais abaixo foram impressas por outra estação "
                                                    "enquanto o arquivo era gerado, e o arquivo não foi gerado; "
                                                    "gere o arquivo de novo :\r"),
                                     numeros));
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
