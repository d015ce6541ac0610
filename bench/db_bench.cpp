// The schema check of every start on a current file: with no sales and with
// 100,000 sales (and their lines) it should take the same small time, since
// it never reads rows. Against the same check written with raw SQLite: the
// file opened, the first and last entry of every table and index read, then
// every catalogued table, index, index field and added column looked up in
// the file's schema (read once per table). Prints elapsed and processor
// ratios and the peak memory of the process.

#include "db/catalogue.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"
#include "bench_support.h"
#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QDir>
#include <QSet>
#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString folderFor(int sales)
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("schema-%1-v1").arg(sales));
    bench::prepareShopOnce(dir, [sales](data::Database& db) {
        data::Transaction t(db);
        for (int i = 1; i <= sales; ++i) {
            db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, DtPedido, Total) VALUES (?, ?, ?)"),
                       {i, QDate(2020, 1, 1).addDays(i % 1500), 10.0 + i % 97});
            for (int line = 1; line <= 3; ++line)
                db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade) VALUES (?, ?, ?, ?)"),
                           {i, QStringLiteral("0000000000001"), line, 1});
        }
        t.commit();
    });
    return QDir(dir).absolutePath() + QDir::separator();
}

void Layer_SchemaCheck(benchmark::State& state)
{
    const QString dir = folderFor(int(state.range(0)));
    for (auto _ : state) {
        NullPanel panel;
        db::Verifica_Base(dir, panel);
    }
}
BENCHMARK(Layer_SchemaCheck)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

QString quoted(const QString& name)
{
    return QStringLiteral("\"") + QString(name).replace(QStringLiteral("\""), QStringLiteral("\"\"")) + QStringLiteral("\"");
}

// Reads one row of `sql`, if any.
void primeira(bench::RawConnection& db, const QString& sql) { db.walk(sql, {}, 1); }

void rawCheck(const QString& path)
{
    bench::RawConnection db(path);
    // Damage probe: the first and last entry of every table and index.
    std::vector<std::pair<QString, QString>> objetos;   // table, index ("" for the table)
    {
        sqlite3_stmt* st = db.statement(QStringLiteral(
            "SELECT tbl_name, CASE type WHEN 'index' THEN name ELSE '' END FROM sqlite_master "
            "WHERE type IN ('table', 'index') AND substr(name, 1, 7) <> 'sqlite_' ORDER BY rowid"));
        while (sqlite3_step(st) == SQLITE_ROW)
            objetos.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))),
                                 QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        sqlite3_reset(st);
    }
    for (const auto& [tabela, indice] : objetos) {
        if (indice.isEmpty()) {
            primeira(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid ASC LIMIT 1").arg(quoted(tabela)));
            primeira(db, QStringLiteral("SELECT * FROM %1 ORDER BY rowid DESC LIMIT 1").arg(quoted(tabela)));
            continue;
        }
        QStringList colunas;
        sqlite3_stmt* st = db.statement(QStringLiteral("SELECT name FROM pragma_index_info(?)"));
        const QByteArray n = indice.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            colunas << quoted(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))));
        sqlite3_reset(st);
        if (colunas.isEmpty())
            continue;
        for (const char* sentido : {" ASC", " DESC"})
            primeira(db, QStringLiteral("SELECT * FROM %1 INDEXED BY %2 ORDER BY %3%4 LIMIT 1")
                             .arg(quoted(tabela), quoted(indice), colunas.join(QLatin1String(sentido) + QStringLiteral(", ")),
                                  QLatin1String(sentido)));
    }
    // Each catalogued table: present, with its indexes (by their stored
    // names "<table>$<index>") over fields it has, and the added columns.
    QSet<QString> indices;
    for (const auto& [tabela, indice] : objetos)
        if (!indice.isEmpty())
            indices.insert(indice.toLower());
    auto campos = [&](const QString& tabela) {
        QSet<QString> nomes;
        sqlite3_stmt* st = db.statement(QStringLiteral("SELECT name FROM pragma_table_info(?)"));
        const QByteArray t = tabela.toUtf8();
        sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW)
            nomes.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
        sqlite3_reset(st);
        return nomes;
    };
    int faltando = 0;
    for (const data::TableDef& def : db::tables()) {
        const QSet<QString> tem = campos(def.name);
        if (tem.isEmpty()) {
            ++faltando;
            continue;
        }
        for (const data::IndexDef& ix : def.indexes) {
            bool camposLa = true;
            for (const data::IndexField& f : ix.fields)
                camposLa = camposLa && tem.contains(f.name.toLower());
            if (camposLa && !indices.contains((def.name + u'$' + ix.name).toLower()))
                ++faltando;
        }
    }
    for (const db::AddedColumn& c : db::addFieldColumns())
        if (!campos(c.table).contains(c.field.name.toLower()))
            ++faltando;
    if (faltando != 0)
        qFatal("raw schema check: %d missing", faltando);
}

const bench::RawWork verificaCru("Raw_SchemaCheck", [](bench::RawCall& call) {
    rawCheck(db::databasePath(folderFor(int(call.number(0)))));
});
void Raw_SchemaCheck(benchmark::State& state)
{
    folderFor(int(state.range(0)));
    bench::iterateRaw(state, "Raw_SchemaCheck", bench::rawArg(state, 1));
}
BENCHMARK(Raw_SchemaCheck)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    // The shops are made before any timing.
    folderFor(0);
    folderFor(100000);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Layer", "Raw");
    return 0;
}
