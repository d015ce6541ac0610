// The schema check of every start on a current file: with no sales and with
// 100,000 sales (and their lines) it should take the same small time, since
// it never reads rows.

#include "db/catalogue.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/database.h"

#include <QDir>
#include <QFileInfo>
#include "painel_nulo.h"

#include <benchmark/benchmark.h>
#include <cstdio>

namespace {

QString folderFor(int sales)
{
    const QString base = qEnvironmentVariableIsSet("QUELVO_BENCH_DIR") ? qEnvironmentVariable("QUELVO_BENCH_DIR")
                                                                       : QStringLiteral("/tmp/quelvo-bench");
    const QString dir = QDir(base).filePath(QStringLiteral("schema-%1-v1").arg(sales));
    if (QFileInfo::exists(db::databasePath(dir)))
        return dir + QDir::separator();
    QDir().mkpath(dir);
    NullPanel panel;
    data::Database::create(db::databasePath(dir));
    db::Verifica_Base(dir, panel);
    db::runStartupUpgrades(dir);
    data::Database db = data::Database::open(db::databasePath(dir));
    data::Transaction t(db);
    for (int i = 1; i <= sales; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, DtPedido, Total) VALUES (?, ?, ?)"),
                   {i, QDate(2020, 1, 1).addDays(i % 1500), 10.0 + i % 97});
        for (int line = 1; line <= 3; ++line)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade) VALUES (?, ?, ?, ?)"),
                       {i, QStringLiteral("0000000000001"), line, 1});
    }
    t.commit();
    return dir + QDir::separator();
}

void SchemaCheck(benchmark::State& state)
{
    const QString dir = folderFor(int(state.range(0)));
    for (auto _ : state) {
        NullPanel panel;
        db::Verifica_Base(dir, panel);
    }
}

BENCHMARK(SchemaCheck)->Arg(0)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
