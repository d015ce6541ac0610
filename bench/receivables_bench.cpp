// The receivables grid's filter on a shop of 100,000 receivables and
// payables (open and settled): the period's rows made ready for the grid and
// their open and settled sums, against the same work on raw SQLite (the
// grid's statement read for the rows of its first read, the sums' statement
// run), both statements prepared once. Peak memory is reported beside each
// run, for a month and for the whole table, so a result's size shows whether
// it is held.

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
// The rows of a grid's first read (a page and a little more); the rest is
// read when the grid moves past them.
constexpr int kPrimeiraLeitura = 261;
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

// A statement prepared once, its dates bound.
sqlite3_stmt* preparaCru(sqlite3* db, const finance::Consulta& c)
{
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = c.sql.toUtf8();
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        qFatal("%s", sqlite3_errmsg(db));
    for (int i = 0; i < int(c.valores.size()); ++i) {
        const QByteArray d = c.valores[size_t(i)].toDate().toString(Qt::ISODate).toUtf8();
        sqlite3_bind_text(st, i + 1, d.constData(), int(d.size()), SQLITE_TRANSIENT);
    }
    return st;
}

// The same work done directly: the grid's statement limited to the rows the
// grid's first read takes, each column read as its type, and the sums'
// aggregate statement; both prepared once.
void FilterPeriodRaw(benchmark::State& state)
{
    banco();
    sqlite3* db = nullptr;
    sqlite3_open_v2(QFile::encodeName(db::databasePath(pasta())).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
    data::detail::registerTextFunctions(db);
    const QDate fim = fimDe(int(state.range(0)));
    finance::Consulta grade = finance::consultaDoPeriodo(kInicio, fim);
    grade.sql += QStringLiteral("\nLIMIT ?");
    sqlite3_stmt* linhas = preparaCru(db, grade);
    sqlite3_bind_int(linhas, int(grade.valores.size()) + 1, kPrimeiraLeitura);
    sqlite3_stmt* somas = preparaCru(db, finance::consultaDasSomas(kInicio, fim));
    long long total = 0;
    for (auto _ : state) {
        int lidas = 0;
        while (sqlite3_step(linhas) == SQLITE_ROW) {
            ++lidas;
            for (int col = 0; col < sqlite3_column_count(linhas); ++col)
                switch (sqlite3_column_type(linhas, col)) {
                case SQLITE_INTEGER: benchmark::DoNotOptimize(sqlite3_column_int64(linhas, col)); break;
                case SQLITE_FLOAT: benchmark::DoNotOptimize(sqlite3_column_double(linhas, col)); break;
                case SQLITE_TEXT: benchmark::DoNotOptimize(sqlite3_column_text(linhas, col)); break;
                default: break;
                }
        }
        sqlite3_reset(linhas);
        benchmark::DoNotOptimize(lidas);
        if (sqlite3_step(somas) == SQLITE_ROW) {
            total = sqlite3_column_int64(somas, 0);
            benchmark::DoNotOptimize(sqlite3_column_double(somas, 1) + sqlite3_column_double(somas, 2));
        }
        sqlite3_reset(somas);
    }
    sqlite3_finalize(linhas);
    sqlite3_finalize(somas);
    sqlite3_close(db);
    state.counters["linhas"] = double(total);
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
    std::printf("\n(ratio: ours / raw SQLite, the same statements)\n");
    for (const auto& [what, times] : {std::pair{"elapsed", &reporter.times}, std::pair{"CPU", &reporter.cpuTimes}})
        for (const char* arg : {"0", "1"}) {
            const auto ours = times->find(std::string("FilterPeriod/") + arg);
            const auto raw = times->find(std::string("FilterPeriodRaw/") + arg);
            if (ours != times->end() && raw != times->end())
                std::printf("FilterPeriod/%s %-8s %10.3f ms %10.3f ms ratio %.2f\n", arg, what, ours->second,
                            raw->second, ours->second / raw->second);
        }
    return 0;
}
