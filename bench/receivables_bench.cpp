// The receivables grid's filter on a shop of 100,000 receivables and
// payables (open and settled): the period's rows made ready for the grid and
// their open and settled sums, the grid's first page or every row read,
// against the period's statement and its sums run by raw SQLite and read
// the same way,
// for a month and for the whole table. Prints elapsed and processor ratios
// and the peak memory of the process.

#include "finance/filtro_contas.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/ui/data_grid.h"
#include "bench_support.h"
#include "raw_sqlite.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>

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

// The period of a run: a month (0) or the whole table (1).
QDate fimDe(int arg) { return arg == 0 ? kInicio.addMonths(1) : kInicio.addYears(11); }

// The rows a run reads of the grid's result: its first page (what the grid
// reads before it is shown) or every row.
long long linhasLidas(int arg) { return arg == 0 ? ui::RecordsetModel::BatchSize : 0; }

data::Database& banco()
{
    static data::Database db = [] {
        prepara();
        return data::Database::open(db::databasePath(pasta()));
    }();
    return db;
}

bench::RawConnection& cru()
{
    static bench::RawConnection c((prepara(), db::databasePath(pasta())));
    return c;
}

// What the grid's filter does: the period's rows and their sums; the grid's
// first page or every row of it read, every column. The rows read.
long long filtraCamada(int periodo, int leitura)
{
    const long long limite = linhasLidas(leitura);
    finance::Filtro f = finance::filtra(banco(), kInicio, fimDe(periodo));
    long long linhas = 0;
    for (data::Recordset& rs = f.linhas; !rs.eof() && (limite == 0 || linhas < limite); rs.moveNext()) {
        ++linhas;
        for (int c = 0; c < rs.fieldCount(); ++c)
            benchmark::DoNotOptimize(rs.valueRef(c));
    }
    benchmark::DoNotOptimize(f.totais.aPagar + f.totais.pagas);
    return linhas;
}

// The period's statement (with LIMIT for the first page) and its sums over
// the whole table, each one statement prepared once on a connection of its
// own, read the same way: what the filter's bounded read and its sums in
// short runs of rows stand against.
long long filtraCru(int periodo, int leitura)
{
    bench::RawConnection& db = cru();
    const QDate fim = fimDe(periodo);
    const long long limite = linhasLidas(leitura);
    finance::Consulta c = finance::consultaDoPeriodo(kInicio, fim);
    if (limite != 0)
        c.sql += QStringLiteral(" LIMIT %1").arg(limite);
    const finance::Consulta soma = finance::consultaDasSomas(kInicio, fim);
    const long long linhas = db.walk(c.sql, c.valores);
    sqlite3_stmt* st = db.bound(soma.sql, soma.valores);
    if (sqlite3_step(st) == SQLITE_ROW)
        benchmark::DoNotOptimize(sqlite3_column_int64(st, 0) + sqlite3_column_double(st, 1)
                                 + sqlite3_column_double(st, 2));
    sqlite3_reset(st);
    return linhas;
}

void FilterPeriod(benchmark::State& state)
{
    long long linhas = 0;
    for (auto _ : state)
        linhas = filtraCamada(int(state.range(0)), int(state.range(1)));
    state.counters["linhas"] = double(linhas);
}
BENCHMARK(FilterPeriod)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond);

const bench::RawWork filtroCru("FilterPeriodRaw", [](bench::RawCall& call) {
    call.answer = std::to_string(filtraCru(int(call.number(0)), int(call.number(1))));
});
void FilterPeriodRaw(benchmark::State& state)
{
    bench::iterateRaw(state, "FilterPeriodRaw", bench::rawArg(state, 2), "linhas");
}
BENCHMARK(FilterPeriodRaw)->ArgsProduct({{0, 1}, {0, 1}})->Unit(benchmark::kMillisecond)->UseManualTime();

// The four pairs again, one side beside the other in each round, so that a
// machine whose speed drifts moves both alike.
void rodadasPareadas()
{
    constexpr int kRodadas = 15;
    bench::printPairedHeading("FilterPeriod", "Raw", kRodadas);
    for (int periodo : {0, 1})
        for (int leitura : {0, 1}) {
            const std::string nome = "FilterPeriod/" + std::to_string(periodo) + "/" + std::to_string(leitura);
            bench::printPairedRatios(
                nome.c_str(), kRodadas, [&] { benchmark::DoNotOptimize(filtraCamada(periodo, leitura)); },
                {"FilterPeriodRaw", std::to_string(periodo) + " " + std::to_string(leitura)});
        }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    // The shop and both connections are made before any timing.
    banco();
    bench::runRaw("FilterPeriodRaw", "0 0");
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n(ratio: ours / raw SQLite, same statements read the same way;"
                " first argument: a month (0) or the whole table (1); second: the first page (0) or every row (1))\n");
    for (const auto& [nome, ours] : reporter.times) {
        if (nome.rfind("FilterPeriod/", 0) != 0)
            continue;
        const std::string resto = nome.substr(std::string("FilterPeriod/").size());
        const auto raw = reporter.times.find("FilterPeriodRaw/" + resto);
        if (raw != reporter.times.end())
            std::printf("FilterPeriod/%-10s %10.3f ms %10.3f ms ratio %.2f  CPU %10.3f ms %10.3f ms ratio %.2f\n",
                        resto.c_str(), ours, raw->second, ours / raw->second, reporter.cpuTimes.at(nome),
                        reporter.cpuTimes.at("FilterPeriodRaw/" + resto),
                        reporter.cpuTimes.at(nome) / reporter.cpuTimes.at("FilterPeriodRaw/" + resto));
    }
    rodadasPareadas();
    std::printf("\npeak memory of this process: %.1f MiB\n", bench::peakMemoryKiB() / 1024.0);
    return 0;
}
