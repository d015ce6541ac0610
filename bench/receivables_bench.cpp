// The receivables grid's filter on a shop of 100,000 receivables and
// payables (open and settled): the period's rows made ready for the grid and
// their open and settled sums, against the grid's statement run by raw
// SQLite and walked, the period's rows read one by one and summed. Peak memory is reported beside each run, for a month
// and for the whole table, so a result's size shows whether it is held.

#include "finance/filtro_contas.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "bench_support.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

namespace {

constexpr int kContas = 100000;
const QDate kInicio(2015, 1, 1);

QString pasta()
{
    return QDir(QDir(bench::benchDir()).filePath(QStringLiteral("contas-v1"))).absolutePath() + QDir::separator();
}

void prepara()
{
    const QString pronto = pasta() + QStringLiteral("pronto");
    if (QFileInfo::exists(pronto))
        return;
    QDir(pasta()).removeRecursively();
    data::Database db = bench::createShop(pasta());
    data::Transaction t(db);
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central')"));
    for (int i = 1; i <= 2000; ++i)
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES (?, ?, 'C', 0)"),
                   {i, QStringLiteral("Cliente %1").arg(i)});
    for (int i = 1; i <= kContas; ++i) {
        const QDate vencimento = kInicio.addDays(i % 3650);
        const bool paga = i % 3 == 0;
        db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, "
                                  "FormaPgto, Documento, Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, "
                                  "NumParcelas, Linha, Caixa, Cocont, Loja) VALUES (?, ?, ' ', ?, ?, ?, 'Boleto', ?, "
                                  "'Parcela', ?, ?, ?, ?, ?, 3, ?, 'N', 0, 1)"),
                   {i, i % 7 == 0 ? 0 : 1 + i % 2000, vencimento, 10.0 + i % 500, vencimento.addDays(-30),
                    QStringLiteral("NF%1").arg(i / 3), i % 10 == 0 ? "P" : "R", paga ? "S" : "N",
                    paga ? data::Value(vencimento.addDays(3)) : data::Value(), i % 4 == 0 ? 0 : i / 3,
                    i % 4 == 0 ? "A" : "V", 1 + i % 3});
    }
    t.commit();
    QFile f(pronto);
    f.open(QIODevice::WriteOnly);
}

double picoMiB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss / 1024.0;
}

// The period of a run: a month (0) or the whole table (1).
QDate fimDe(int arg) { return arg == 0 ? kInicio.addMonths(1) : kInicio.addYears(11); }

data::Database& banco()
{
    static data::Database db = [] {
        prepara();
        return data::Database::open(db::databasePath(pasta()));
    }();
    return db;
}

void FilterPeriod(benchmark::State& state)
{
    data::Database& db = banco();
    const QDate fim = fimDe(int(state.range(0)));
    finance::Totais t;
    for (auto _ : state) {
        // What the grid's filter does: the rows for the grid and their sums.
        finance::Filtro f = finance::filtra(db, kInicio, fim);
        t = f.totais;
        benchmark::DoNotOptimize(f.linhas.eof());
        benchmark::DoNotOptimize(t.aPagar);
    }
    state.counters["linhas"] = double(t.linhas);
    state.counters["pico_MiB"] = picoMiB();
}
BENCHMARK(FilterPeriod)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void FilterPeriodRaw(benchmark::State& state)
{
    banco();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(db::databasePath(pasta())).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    data::detail::registerTextFunctions(db);
    const finance::Consulta c = finance::consultaDoPeriodo(kInicio, fimDe(int(state.range(0))));
    const QByteArray sql = c.sql.toUtf8();
    const QByteArray inicio = kInicio.toString(Qt::ISODate).toUtf8();
    const QByteArray fim = fimDe(int(state.range(0))).toString(Qt::ISODate).toUtf8();
    long long linhas = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
            qFatal("%s", sqlite3_errmsg(db));
        sqlite3_bind_text(st, 1, inicio.constData(), int(inicio.size()), SQLITE_STATIC);
        sqlite3_bind_text(st, 2, fim.constData(), int(fim.size()), SQLITE_STATIC);
        double aPagar = 0, pagas = 0;
        linhas = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            ++linhas;
            for (int col = 0; col < sqlite3_column_count(st); ++col)
                benchmark::DoNotOptimize(sqlite3_column_text(st, col));
            const bool paga = std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == "S";
            (paga ? pagas : aPagar) += sqlite3_column_double(st, 5);
        }
        sqlite3_finalize(st);
        benchmark::DoNotOptimize(aPagar + pagas);
    }
    sqlite3_close(db);
    state.counters["linhas"] = double(linhas);
    state.counters["pico_MiB"] = picoMiB();
}
BENCHMARK(FilterPeriodRaw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n(ratio: ours / raw SQLite, same statement walked)\n");
    for (const char* arg : {"0", "1"}) {
        const auto ours = reporter.times.find(std::string("FilterPeriod/") + arg);
        const auto raw = reporter.times.find(std::string("FilterPeriodRaw/") + arg);
        if (ours != reporter.times.end() && raw != reporter.times.end())
            std::printf("FilterPeriod/%s %10.3f ms %10.3f ms ratio %.2f\n", arg, ours->second, raw->second,
                        ours->second / raw->second);
    }
    return 0;
}
