// The sales charts on a shop of 100,000 sales and 300,000 lines (and 20,000
// quotations), each read as the window reads it (a period chart's rows
// walked, every column read; a year chart's twelve months), against the
// chart's plain statement with the same bound values run by SQLite directly
// and walked; then each chart's first page against the raw statement with
// LIMIT, and how long another workstation's one-row save waits while it
// runs (with QUELVO_SQL_TRACE set, its statements listed beside the saves,
// save_wait.h).

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "reports/FrmGrafVenda_consultas.h"
#include "bench_support.h"
#include "raw_sqlite.h"
#include "save_wait.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kVendas = 100000;
constexpr int kOrcamentos = 20000;
constexpr int kProdutos = 500;

QString pasta()
{
    return QDir(QDir(bench::benchDir()).filePath(QStringLiteral("graficos-v1"))).absolutePath() + QDir::separator();
}

void prepara()
{
    const QString pronto = pasta() + QStringLiteral("pronto");
    if (QFileInfo::exists(pronto))
        return;
    QDir(pasta()).removeRecursively();
    std::fprintf(stderr, "Gerando a loja em %s ...\n", qPrintable(pasta()));
    data::Database db = bench::createShop(pasta());
    data::Transaction t(db);
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central'), (2, 'Filial')"));
    for (int i = 1; i <= 20; ++i)
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"),
                   {i, QStringLiteral("Funcionário %1").arg(i), QStringLiteral("f%1").arg(i)});
    for (int i = 1; i <= 5; ++i)
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D) VALUES (?, ?, 'V')"),
                   {QStringLiteral("0%1").arg(i), QStringLiteral("Código %1").arg(i)});
    for (int i = 1; i <= kProdutos; ++i)
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"),
                   {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Produto %1").arg(i)});
    for (int i = 1; i <= kVendas; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total,"
                                  " CodiVenda, TipoDoc, VD, PedOrcaOrigem) VALUES (?, 0, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {i, i % 10 == 0 ? 2 : 1, 1 + i % 20, QDate(2020, 1, 1).addDays(i % 1800), 10.0 + i % 97,
                    QStringLiteral("0%1").arg(1 + i % 5), i % 25 == 0 ? QStringLiteral("CF") : QStringLiteral("V"),
                    i % 50 == 0 ? QStringLiteral("D") : QStringLiteral("V"), i % 4 == 0 ? i / 4 : 0});
        for (int linha = 1; linha <= 3; ++linha)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                                      " VALUES (?, ?, ?, ?, ?)"),
                       {i, QStringLiteral("P%1").arg(1 + (i * 7 + linha) % kProdutos, 4, 10, QLatin1Char('0')), linha,
                        1 + (i + linha) % 5, 2.5 + linha});
    }
    for (int i = 1; i <= kOrcamentos; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total)"
                                  " VALUES (?, 0, 1, ?, ?, ?)"),
                   {i, 1 + i % 20, QDate(2020, 1, 1).addDays(i % 1800), 20.0 + i % 31});
        db.execute(QStringLiteral("INSERT INTO CatOrcaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                                  " VALUES (?, 'P0001', 1, 2, 3)"),
                   {i});
    }
    t.commit();
    QFile f(pronto);
    f.open(QIODevice::WriteOnly);
}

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
    static bench::RawConnection db((prepara(), db::databasePath(pasta())), SQLITE_OPEN_READONLY);
    return db;
}

// A chart: its plain statement, and its rows as the window reads them (at
// most `limite` of them, every column read; 0 for every row).
struct Grafico {
    reports::ConsultaGrafico plana;
    std::function<void(int limite)> le;
};

void nosso(benchmark::State& state, const Grafico& g)
{
    for (auto _ : state)
        g.le(0);
}

std::vector<std::pair<std::string, Grafico>> consultas()
{
    using reports::Medida;
    const std::pair<const char*, Medida> medidas[] = {
        {"Qtde", Medida::Quantidade}, {"Valor", Medida::Valor}, {"Pct", Medida::Porcentagem}};
    const std::pair<const char*, int> periodos[] = {
        {"Top10", reports::GraficoDezMais}, {"Func", reports::GraficoFuncionario}, {"CodV", reports::GraficoCodVenda}};
    const QDate inicio(2021, 1, 1), fim(2022, 12, 31);
    std::vector<std::pair<std::string, Grafico>> todas;
    for (const auto& [np, tipo] : periodos)
        for (const auto& [nm, m] : medidas) {
            const auto le = [tipo = tipo, m = m, inicio, fim](int limite) {
                data::Recordset rs = reports::abreGraficoDoPeriodo(banco(), tipo, m, inicio, fim);
                for (int n = 0; (limite == 0 || n < limite) && !rs.eof(); ++n, rs.moveNext())
                    for (int f = 0; f < rs.fieldCount(); ++f)
                        benchmark::DoNotOptimize(rs.value(f));
            };
            todas.emplace_back(std::string(np) + nm, Grafico{reports::consultaDoPeriodo(tipo, m, inicio, fim), le});
        }
    const std::pair<const char*, reports::Serie> series[] = {{"AnoVendas", reports::Serie::Vendas},
                                                             {"AnoDeOrc", reports::Serie::VendasDeOrcamentos},
                                                             {"AnoOrc", reports::Serie::Orcamentos}};
    for (const auto& [ns, s] : series)
        for (const auto& [nm, m] : medidas) {
            const auto le = [s = s, m = m](int) {
                benchmark::DoNotOptimize(reports::mesesDaSerie(banco(), s, m, 2022));
            };
            todas.emplace_back(std::string(ns) + nm, Grafico{reports::consultaDoAno(s, m, 2022), le});
        }
    return todas;
}

// The raw side's read of chart "<i> <limit>" (consultas()'s `i`th): its
// plain statement, with LIMIT `limit` unless 0, prepared once on a
// connection of its own, every column of every row read as its type.
const bench::RawWork leituraCrua("Raw", [](bench::RawCall& call) {
    static const std::vector<std::pair<std::string, Grafico>> todas = consultas();
    const reports::ConsultaGrafico& c = todas.at(size_t(call.number(0))).second.plana;
    const long long limite = call.number(1);
    benchmark::DoNotOptimize(
        cru().walk(limite == 0 ? c.sql : c.sql + QStringLiteral("\nLIMIT %1").arg(limite), c.valores));
});
bench::RawSideWork graficoCru(size_t i, int limite) { return {"Raw", std::to_string(i) + " " + std::to_string(limite)}; }

void direto(benchmark::State& state, size_t i)
{
    const bench::RawSideWork w = graficoCru(i, 0);
    bench::iterateRaw(state, w.name, w.arg);
}

void registra()
{
    const auto todas = consultas();
    for (size_t i = 0; i < todas.size(); ++i) {
        const auto& [nome, g] = todas[i];
        benchmark::RegisterBenchmark(("Ours_" + nome).c_str(), nosso, g)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Raw_" + nome).c_str(), direto, i)->Unit(benchmark::kMillisecond)->UseManualTime();
    }
}

constexpr int kPrimeiraPagina = 256;   // the rows a chart's list shows first, at the most

// Each chart's first page as the window reads it against the raw statement
// with LIMIT (prepared once; the median of the ratios of 5 interleaved
// pairs, after one not counted), and the longest wait of another
// workstation's one-row save (one every 5 ms, from a process of its own)
// while the chart is read whole 3 times.
void primeiraPaginaEEspera()
{
    std::printf("\nfirst page (at most %d rows) and another workstation's one-row save while each statement "
                "runs\n%-16s %10s %10s %7s %10s %10s\n",
                kPrimeiraPagina, "statement", "1st ms", "raw LIMIT", "ratio", "wait ms", "alone ms");
    const auto todas = consultas();
    for (size_t i = 0; i < todas.size(); ++i) {
        const auto& [nome, g] = todas[i];
        const bench::PairedTimes m =
            bench::pairedTimes([&, &g = g] { g.le(kPrimeiraPagina); }, graficoCru(i, kPrimeiraPagina), 5);
        const bench::SaveWaits espera = bench::longestSaveWaits(
            db::databasePath(pasta()), QStringLiteral("UPDATE CatVenda SET Total = Total WHERE Documento = 1"), [&] {
                for (int vez = 0; vez < 3; ++vez)
                    g.le(0);
            },
            data::detail::Connection::acquire(db::databasePath(pasta()))->handle());
        std::printf("%-16s %10.2f %10.2f %7.2f %10.2f %10.2f\n", nome.c_str(), m.ours, m.theirs, m.ratio,
                    espera.during, espera.alone);
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    // The shop and both connections are made before any timing.
    banco();
    bench::runRaw("Raw", "0 1");
    registra();
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Ours", "Raw");
    primeiraPaginaEEspera();
    benchmark::Shutdown();
    return 0;
}
