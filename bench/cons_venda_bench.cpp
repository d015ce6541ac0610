// The sales query window's seven queries on a shop of 100,000 sales and
// 300,000 lines, each run through our database layer and walked (every
// column of every row read), against the same statement with the same
// bound values run by raw SQLite and walked; the first page of the history
// and of the grouped products against the raw statement with LIMIT (both
// pairs again in paired rounds, one side beside the other); and the
// printed report of 10,000 rows on the recording printer. Then each query's
// first page against the raw statement with LIMIT, and the longest wait of
// another workstation's one-row save while the layer walks it whole; and the
// history until its totals are shown too, against the raw statement summing
// its rows. With QUELVO_SQL_TRACE set, the statements of each query's first
// round are listed beside the other workstation's saves (save_wait.h).

#include "app/estado.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/print/printer.h"
#include "reports/cons_venda_consultas.h"
#include "reports/cons_venda_impressao.h"
#include "bench_support.h"
#include "save_wait.h"
#include "raw_sqlite.h"

#include <QApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int kVendas = 100000;
constexpr int kLojas = 5;
constexpr int kFuncionarios = 20;
constexpr int kProdutos = 500;
constexpr int kFichas = 2000;

QString pasta()
{
    return QDir(QDir(bench::benchDir()).filePath(QStringLiteral("consultas-vendas-v1"))).absolutePath()
           + QDir::separator();
}

// Sales over 2020-2023: one in 20 a return, one in 10 a fiscal coupon, one
// in 10 with a surcharge and one in 10 with a discount; three lines each.
void enche(data::Database& db)
{
    data::Transaction t(db);
    for (int i = 1; i <= kLojas; ++i)
        db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (?, ?)"), {i, QStringLiteral("Loja %1").arg(i)});
    for (int i = 1; i <= kFuncionarios; ++i)
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido)"
                                  " VALUES (?, ?, ?, ?, ?, ?)"),
                   {i, QStringLiteral("Funcionário %1").arg(i), 1 + i % 5, i % 4 == 0 ? "T" : "I", 1 + i % kLojas,
                    QStringLiteral("f%1").arg(i)});
    const char* codigos[] = {"01", "02", "03", "04"};
    for (int i = 0; i < 4; ++i)
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco)"
                                  " VALUES (?, ?, 'V', ?, 0)"),
                   {codigos[i], QStringLiteral("Código %1").arg(i + 1), i == 3 ? "N" : "S"});
    for (int i = 1; i <= kProdutos; ++i)
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"),
                   {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Produto %1").arg(i)});
    for (int i = 1; i <= kFichas; ++i)
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES (?, ?, 'C', 0)"),
                   {i, QStringLiteral("Cliente %1").arg(i)});
    for (int i = 1; i <= kVendas; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres,"
                                  " PercDesc, Total, QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, ?, ?, ?, ?, ?, ?, ?,"
                                  " '1', ?, ?, ?)"),
                   {i, 1 + i % kFichas, 1 + i % kLojas, 1 + i % kFuncionarios, QDate(2020, 1, 1).addDays(i % 1461),
                    i % 10 == 3 ? 5 : 0, i % 10 == 7 ? 10 : 0, 10.0 + i % 97, codigos[i % 4],
                    i % 10 == 1 ? "CF" : "V", i % 20 == 9 ? "D" : "V"});
        for (int linha = 1; linha <= 3; ++linha)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                                      " VALUES (?, ?, ?, ?, ?)"),
                       {i, QStringLiteral("P%1").arg(1 + (i * 7 + linha) % kProdutos, 4, 10, QLatin1Char('0')), linha,
                        1 + linha, 2.5 * linha});
    }
    t.commit();
}

void prepara() { bench::prepareShopOnce(pasta(), enche); }

const reports::PeriodoConsulta kAno{QDate(2021, 1, 1), QDate(2021, 12, 31)};

app::Procura consulta(int tipo) { return reports::consultaDeVendas(tipo, kAno); }

data::Database& banco()
{
    static data::Database db = [] {
        prepara();
        return data::Database::open(db::databasePath(pasta()));
    }();
    return db;
}

// The statement run by raw SQLite on a connection of its own (with the
// layer's text functions, the collation the columns declare), prepared once,
// every column of every row read as its type.
long long cru(const app::Procura& q)
{
    static bench::RawConnection conexao((prepara(), db::databasePath(pasta())));
    return conexao.walk(q.sql, q.valores);
}

// The result of `q` as the window opens it: the sales per employee, store
// and sale code with their sums made in short steps.
data::Recordset abre(const app::Procura& q)
{
    for (int tipo : {reports::consulta::Funcionario, reports::consulta::Loja, reports::consulta::CodVenda})
        if (q.sql == consulta(tipo).sql)
            return reports::abreConsultaDeVendas(banco(), tipo, kAno);
    return banco().query(q.sql, q.valores);
}

// The first `limite` rows of `q` (every row when 0) through the layer,
// every column read: the rows read.
long long percorre(const app::Procura& q, long long limite)
{
    data::Recordset rs = abre(q);
    long long linhas = 0;
    const int n = rs.fieldCount();
    for (; !rs.eof() && (limite == 0 || linhas < limite); rs.moveNext()) {
        ++linhas;
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(rs.value(c));
    }
    return linhas;
}

long long camada(const app::Procura& q) { return percorre(q, 0); }

// One query kind walked by `walk` (the layer or raw SQLite).
template <int Tipo, long long (*Walk)(const app::Procura&)>
void Roda(benchmark::State& state)
{
    const app::Procura q = consulta(Tipo);
    long long linhas = 0;
    for (auto _ : state)
        linhas = Walk(q);
    state.counters["rows"] = double(linhas);
}

long long primeiraPaginaCrua(const app::Procura& q);
long long totaisCrus(const app::Procura& q);

// The raw walks, run in the raw side: "<walk> <query kind>", the walk 0
// (every row), 1 (the first page) or 2 (the history's totals); it answers
// the rows read.
enum CruDe { Tudo = 0, PrimeiraPagina = 1, Totais = 2 };
const bench::RawWork walkCru("Raw", [](bench::RawCall& call) {
    long long (*const walks[])(const app::Procura&) = {cru, primeiraPaginaCrua, totaisCrus};
    call.answer = std::to_string(walks[call.number(0)](consulta(int(call.number(1)))));
});
bench::RawSideWork cruDe(CruDe walk, int tipo) { return {"Raw", std::to_string(walk) + " " + std::to_string(tipo)}; }

template <int Tipo, CruDe Walk>
void RodaCru(benchmark::State& state)
{
    const bench::RawSideWork w = cruDe(Walk, Tipo);
    bench::iterateRaw(state, w.name, w.arg, "rows");
}

using namespace reports;
BENCHMARK(Roda<consulta::Historico, camada>)->Name("Layer_Historico")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Historico, Tudo>)->Name("Raw_Historico")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Funcionario, camada>)->Name("Layer_Funcionario")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Funcionario, Tudo>)->Name("Raw_Funcionario")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Loja, camada>)->Name("Layer_Loja")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Loja, Tudo>)->Name("Raw_Loja")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::CodVenda, camada>)->Name("Layer_CodVenda")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::CodVenda, Tudo>)->Name("Raw_CodVenda")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Acrescimo, camada>)->Name("Layer_Acrescimo")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Acrescimo, Tudo>)->Name("Raw_Acrescimo")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Desconto, camada>)->Name("Layer_Desconto")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Desconto, Tudo>)->Name("Raw_Desconto")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Agrupados, camada>)->Name("Layer_Agrupados")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Agrupados, Tudo>)->Name("Raw_Agrupados")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();

// The first page of a query, what the window's grid reads before it shows
// (256 rows, every column), against the raw statement with LIMIT 256.
constexpr int kPrimeiraPagina = 256;

bool ehHistorico(const app::Procura& q) { return q.sql == consulta(consulta::Historico).sql; }

// What the window does before its first page shows (FrmConsVenda::Processar):
// the grid reads its page, then the history's sum is set up (its first and
// last sale numbers read); the sum's steps come after the page shows.
long long primeiraPaginaCamada(const app::Procura& q)
{
    const long long linhas = percorre(q, kPrimeiraPagina);
    if (ehHistorico(q))
        benchmark::DoNotOptimize(SomaDoHistorico(banco(), kAno, {}).completa());
    return linhas;
}

// The history until its totals are shown too: the first page, then every
// step of the sum (which the window takes between the user's events).
long long totaisMostrados(const app::Procura& q)
{
    const long long linhas = percorre(q, kPrimeiraPagina);
    SomaDoHistorico soma(banco(), kAno, {});
    soma.termina();
    benchmark::DoNotOptimize(soma.totais());
    return linhas;
}

// The raw statement summing the history's rows as its totals do.
long long totaisCrus(const app::Procura& q)
{
    return cru({QStringLiteral("SELECT SUM(Quantidade), SUM(PreçoUnitário * Quantidade) FROM (") + q.sql
                    + QStringLiteral(")"),
                q.valores});
}

long long primeiraPaginaCrua(const app::Procura& q)
{
    return cru({q.sql + QStringLiteral(" LIMIT %1").arg(kPrimeiraPagina), q.valores});
}

BENCHMARK(Roda<consulta::Historico, primeiraPaginaCamada>)->Name("Layer_FirstPage_Historico")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Historico, PrimeiraPagina>)->Name("Raw_FirstPage_Historico")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Historico, totaisMostrados>)->Name("Layer_TotalsShown_Historico")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Historico, Totais>)->Name("Raw_TotalsShown_Historico")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();
BENCHMARK(Roda<consulta::Agrupados, primeiraPaginaCamada>)->Name("Layer_FirstPage_Agrupados")->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(RodaCru<consulta::Agrupados, PrimeiraPagina>)->Name("Raw_FirstPage_Agrupados")->Unit(benchmark::kMillisecond)->MinTime(3)->UseManualTime();

// The surcharges of every sale (10,000 rows, four lines each) printed on
// the recording printer; the pages go nowhere after each run.
void PrintTenThousandRows(benchmark::State& state)
{
    const app::Procura q = consultaDeVendas(consulta::Acrescimo, {inicioPadrao(), fimPadrao()});
    long long paginas = 0, linhas = 0;
    for (auto _ : state) {
        data::Recordset rs = banco().query(q.sql, q.valores);
        linhas = rs.recordCount();
        auto gravacao = std::make_shared<print::Recording>();
        print::Printer impressora({print::Device::recorder(gravacao)});
        imprimeConsultaVenda(impressora, rs,
                             {consulta::Acrescimo, QStringLiteral("01/01/1900"), QStringLiteral("31/12/3000"), {},
                              QStringLiteral("Loja 1"), 1, QDate(2024, 1, 1)});
        paginas = qint64(gravacao->documents.back().pages.size());
    }
    state.counters["rows"] = double(linhas);
    state.counters["pages"] = double(paginas);
}
BENCHMARK(PrintTenThousandRows)->Unit(benchmark::kMillisecond);

// Peak memory of walking the largest answer (every line of every sale)
// through the layer: the rows past the first thousand wait in a temporary
// file, not in memory.
void WalkEveryLineMemory(benchmark::State& state)
{
    const app::Procura q = consultaDeVendas(consulta::Historico, {inicioPadrao(), fimPadrao()});
    // The peak from here on, over what the process holds now (the peak of
    // the work before, the shop's making, would hide it).
    bench::restartPeakMemory();
    const long antes = bench::residentMemoryKiB();
    long long linhas = 0;
    for (auto _ : state)
        linhas = camada(q);
    state.counters["rows"] = double(linhas);
    state.counters["peakRssGrowthKB"] = double(bench::peakMemoryKiB() - antes);
}
BENCHMARK(WalkEveryLineMemory)->Unit(benchmark::kMillisecond)->Iterations(1);

// The grouped products and the history, walked whole and to their first
// page, one side beside the other in each round, so that a machine whose
// speed drifts moves both alike.
void rodadasPareadas()
{
    constexpr int kRodadas = 15;
    bench::printPairedHeading("Layer", "Raw", kRodadas);
    const std::pair<const char*, int> consultas[] = {{"Historico", consulta::Historico},
                                                     {"Agrupados", consulta::Agrupados}};
    for (const auto& [nome, tipo] : consultas) {
        const app::Procura q = consulta(tipo);
        bench::printPairedRatios(
            nome, kRodadas, [&] { benchmark::DoNotOptimize(camada(q)); }, cruDe(Tudo, tipo));
        bench::printPairedRatios(
            (std::string("FirstPage_") + nome).c_str(), kRodadas,
            [&] { benchmark::DoNotOptimize(primeiraPaginaCamada(q)); },
            cruDe(PrimeiraPagina, tipo));
        if (tipo == consulta::Historico)
            bench::printPairedRatios(
                "TotalsShown_Historico", kRodadas, [&] { benchmark::DoNotOptimize(totaisMostrados(q)); },
                cruDe(Totais, tipo));
    }
}

// The other workstation's one-row save, a process of its own.
const QString kGravacaoDaOutra = QStringLiteral("UPDATE CatVenda SET Total = Total WHERE Documento = 1");

// Each query's first page through the layer against the raw statement
// with LIMIT (paired rounds), and the longest wait of another
// workstation's one-row save (one every 5 ms) while the layer reads the
// first page and walks the query whole, 3 times. Then the history until
// its totals are shown, against the raw statement summing its rows, and
// the longest wait of the save while the totals are summed.
void primeiraPaginaEEspera()
{
    std::printf("\nfirst page (at most %d rows; the history's before its totals, as the window shows it) and "
                "another workstation's\n(a process of its own) one-row save while each query's first page is "
                "read, then while it is walked whole\n%-16s %10s %10s %7s %10s %10s %10s\n",
                kPrimeiraPagina, "query", "1st ms", "raw LIMIT", "ratio", "wait 1st", "wait walk", "alone ms");
    const std::pair<const char*, int> consultas[] = {
        {"Historico", consulta::Historico}, {"Funcionario", consulta::Funcionario}, {"Loja", consulta::Loja},
        {"CodVenda", consulta::CodVenda},   {"Acrescimo", consulta::Acrescimo},     {"Desconto", consulta::Desconto},
        {"Agrupados", consulta::Agrupados}};
    for (const auto& [nome, tipo] : consultas) {
        const app::Procura q = consulta(tipo);
        const bench::PairedTimes m = bench::pairedTimes(
            [&] { benchmark::DoNotOptimize(primeiraPaginaCamada(q)); }, cruDe(PrimeiraPagina, tipo), 5);
        // Its longest wait while the first page is read, then while the
        // query is walked whole.
        const bench::PhaseWaits espera = bench::saveWaitsByPhase(
            db::databasePath(pasta()), kGravacaoDaOutra, 3, [&] { benchmark::DoNotOptimize(primeiraPaginaCamada(q)); },
            [&] { benchmark::DoNotOptimize(camada(q)); },
            data::detail::Connection::acquire(db::databasePath(pasta()))->handle());
        std::printf("%-16s %10.2f %10.2f %7.2f %10.2f %10.2f %10.2f\n", nome, m.ours, m.theirs, m.ratio,
                    espera.firstPage, espera.walk, espera.alone);
    }

    const app::Procura q = consulta(consulta::Historico);
    const bench::PairedTimes m = bench::pairedTimes([&] { benchmark::DoNotOptimize(totaisMostrados(q)); },
                                                    cruDe(Totais, consulta::Historico), 5);
    const bench::PhaseWaits espera = bench::saveWaitsByPhase(
        db::databasePath(pasta()), kGravacaoDaOutra, 3, [&] { benchmark::DoNotOptimize(totaisMostrados(q)); }, [] {});
    std::printf("\nhistory until its totals are shown: %.2f ms, the raw statement summing its rows %.2f ms, ratio %.2f;"
                " another workstation's longest save wait meanwhile %.2f ms (alone %.2f ms)\n",
                m.ours, m.theirs, m.ratio, espera.firstPage, espera.alone);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    banco();   // the shop is made before any timing
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Layer", "Raw");
    rodadasPareadas();
    primeiraPaginaEEspera();
    benchmark::Shutdown();
    return 0;
}
