// Every window's searches (the sale window's by each key, with no heading
// and with each heading clicked), queries (the product history by each
// heading that orders it, the grouped products of each sale kind), charts
// and receivables on the data of a large shop:
// 50,000 products, 20,000 fichas, 500,000 sales with 2,000,000 lines over
// six years and 300,000 receivables and payables. Each read runs through
// the code the window runs (its statement through our database layer, its
// table walked in its index's order, its stepped sums) against the same
// statement prepared once on a raw SQLite connection: the first page (what
// a grid reads before it shows; LIMIT on the raw side) and the whole walk,
// each as the median of interleaved pairs; then the longest wait of another
// workstation's one-row save (a process of its own, one save every 5 ms)
// while the layer reads the first page and while it walks the whole. The
// shop is made once, outside any timing, into QUELVO_BENCH_DIR. With
// QUELVO_SQL_TRACE set, the layer's statements of each read's first round
// are listed beside the other workstation's saves (save_wait.h).

#include "app/procura.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "finance/filtro_contas.h"
#include "reports/FrmGrafVenda_consultas.h"
#include "reports/cons_venda_consultas.h"
#include "registers/fichas.h"
#include "sales/venda_dados.h"
#include "bench_support.h"
#include "large_shop_data.h"
#include "raw_sqlite.h"
#include "save_wait.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr long long kPagina = ui::RecordsetModel::BatchSize;

const QString& pasta()
{
    static const QString p = [] {
        const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("loja-grande-v1"));
        bench::prepareShopOnce(dir, [](data::Database& db) { bench::encheLojaGrande(db); });
        return QDir(dir).absolutePath() + QDir::separator();
    }();
    return p;
}

QString arquivo() { return db::databasePath(pasta()); }

data::Database& banco()
{
    static data::Database db = data::Database::open(arquivo());
    return db;
}

bench::RawConnection& cru()
{
    static bench::RawConnection c(arquivo());
    return c;
}

// Reads every column of the current row of `rs`.
void leLinha(const data::Recordset& rs)
{
    for (int c = 0; c < rs.fieldCount(); ++c)
        benchmark::DoNotOptimize(rs.valueRef(c));
}

// The first `limite` rows of `rs` (every row when 0), every column read:
// the rows read.
long long percorre(data::Recordset& rs, long long limite)
{
    long long n = 0;
    for (; !rs.eof() && (limite == 0 || n < limite); rs.moveNext(), ++n)
        leLinha(rs);
    return n;
}

// The raw statement: with LIMIT for a first page (unless it has its own),
// whole for a walk.
long long cruDe(const app::Procura& q, long long limite)
{
    static const QRegularExpression temLimite(QStringLiteral("\\bLIMIT\\s+\\d+\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    return cru().walk(limite == 0 || q.sql.contains(temLimite) ? q.sql : q.sql + QStringLiteral("\nLIMIT %1").arg(limite),
                      q.valores);
}

// One read a window makes: through the layer and raw, to `limite` rows
// (0: every row); each answers the rows it read.
struct Trabalho {
    std::string nome;
    std::function<long long(long long)> camada;
    std::function<long long(long long)> direto;
};

// A window's statement run through the layer as a list reads it.
Trabalho porSql(std::string nome, const app::Procura& q)
{
    return {std::move(nome),
            [q](long long limite) {
                data::Recordset rs = banco().query(q.sql, q.valores);
                return percorre(rs, limite);
            },
            [q](long long limite) { return cruDe(q, limite); }};
}

// A register browsed in the order of one of its indexes, as its window
// moves on; raw, the same rows by the index's fields.
Trabalho porTabela(std::string nome, const QString& tabela, const QString& indice, const QString& ordem)
{
    const app::Procura q{QStringLiteral("SELECT * FROM %1 ORDER BY %2").arg(tabela, ordem), {}};
    return {std::move(nome),
            [tabela, indice](long long limite) {
                data::Recordset rs = banco().openTable(tabela);
                rs.setIndex(indice);
                rs.moveFirst();
                return percorre(rs, limite);
            },
            [q](long long limite) { return cruDe(q, limite); }};
}

// The product register's selected search (FrmProdServ::ProcuraSelecionada)
// from `inicio` to `fim`, in code or description order.
app::Procura procuraDeProdutos(const QString& inicio, const QString& fim, bool porCodigo)
{
    return {QStringLiteral(
                "SELECT CatItem.Coditem, CatItem.CodOrigem, CatItem.Descrição, "
                "CASE WHEN CatItem.Tipo = 'S' THEN 'Serviço' ELSE 'Produto' END AS TipoPS, "
                "CASE WHEN CatItem.ICMS <> 0 THEN 'Sim' ELSE 'Não' END AS ICMSSN, CatItem.Unidade, CatItem.Tamanho, "
                "CatItem.Peso, CatItem.Local, CatItem.LucroPretendido, CatItem.BaseICMS, CatItem.PreçoLista, "
                "CatItem.PreçoCompra, CatItem.LucroBruto, CatItem.PreçoVenda1, CatItem.PreçoVenda2, "
                "CatItem.PreçoVenda3, CatItem.IPI, CatItem.ClassFiscal, CatItem.SituTribu, CatTipoProd.Tipo, "
                "CatTipoProd_1.Tipo AS Tipo_1, CatFicha.Nome FROM ((CatItem LEFT JOIN CatFicha ON "
                "CatItem.CodFornec = CatFicha.Código) LEFT JOIN CatTipoProd ON CatItem.Tipo1 = CatTipoProd.Código) "
                "LEFT JOIN CatTipoProd AS CatTipoProd_1 ON CatItem.Tipo2 = CatTipoProd_1.Código "
                "WHERE CatItem.Descrição >= ? AND (CatItem.Descrição <= ? OR CatItem.Descrição LIKE ? ESCAPE '\\') "
                "ORDER BY ")
                + (porCodigo ? QStringLiteral("CatItem.Coditem") : QStringLiteral("CatItem.Descrição, CatItem.Coditem")),
            {inicio, fim, data::likeStartingWith(fim)}};
}

const reports::PeriodoConsulta kAno{QDate(2024, 1, 1), QDate(2024, 12, 31)};
const reports::PeriodoConsulta kTudo{reports::inicioPadrao(), reports::fimPadrao()};

// The history's totals as a careful programmer takes them: one aggregate
// over the history's own rows (its statement without its columns and order).
app::Procura totaisDoHistoricoCru(const app::Procura& historico)
{
    const QString quantidade = QStringLiteral("CASE WHEN CatVenda.VD = 'V' THEN %1 ELSE -(%1) END")
                                   .arg(data::singleAsDecimalSql(QStringLiteral("CatVendaProd.Quantidade")));
    const qsizetype de = historico.sql.indexOf(QStringLiteral(" FROM CatVenda"));
    const qsizetype ordem = historico.sql.lastIndexOf(QStringLiteral(" ORDER BY "));
    return {QStringLiteral("SELECT SUM(%1), SUM(CatVendaProd.PreçoUnitário * %1)").arg(quantidade)
                + historico.sql.mid(de, ordem - de),
            historico.valores};
}

// A sales query as its window opens it (the stepped sums of the sales per
// employee, store and sale code and of the products grouped; every
// product's history shown before its totals, which are summed while the
// clerk looks at it and so belong to the whole walk; one product's read in
// runs of its lines with its totals, which the window shows with its first
// page), raw its one statement (and the history's totals in one more,
// wherever the window has them: with one product's first page, and with
// every walk).
Trabalho consultaDaJanela(std::string nome, int tipo, const reports::PeriodoConsulta& periodo,
                          const reports::FiltroProduto& produto = {}, int colunaOrdem = -1,
                          reports::TipoVenda tipoVenda = reports::TipoVenda::Todas)
{
    using namespace reports;
    const app::Procura q = reports::consultaDeVendas(tipo, periodo, produto, tipoVenda, colunaOrdem);
    const bool historico = tipo == consulta::Historico;
    const bool somada = !historico;
    const app::Procura totais = historico ? totaisDoHistoricoCru(q) : app::Procura{};
    const bool totaisNaPrimeiraPagina = historico && !produto.todos;
    return {std::move(nome),
            [=](long long limite) {
                if (historico) {
                    HistoricoAberto h = abreHistorico(banco(), periodo, produto, colunaOrdem);
                    if (!h.totais && limite == 0)
                        benchmark::DoNotOptimize(totaisDoHistorico(banco(), periodo, produto));
                    return percorre(h.linhas, limite);
                }
                data::Recordset rs = somada ? abreConsultaDeVendas(banco(), tipo, periodo, tipoVenda)
                                            : banco().query(q.sql, q.valores);
                return percorre(rs, limite);
            },
            [=](long long limite) {
                if (historico && (limite == 0 || totaisNaPrimeiraPagina))
                    cru().walk(totais.sql, totais.valores);
                return cruDe(q, limite);
            }};
}

// A period chart as its window reads it (summed in short steps, then
// ranked); raw its one statement.
Trabalho grafico(std::string nome, int tipo, reports::Medida medida, const QDate& inicio, const QDate& fim)
{
    const reports::ConsultaGrafico c = reports::consultaDoPeriodo(tipo, medida, inicio, fim);
    return {std::move(nome),
            [=](long long limite) {
                data::Recordset rs = reports::abreGraficoDoPeriodo(banco(), tipo, medida, inicio, fim);
                return percorre(rs, limite);
            },
            [c](long long limite) { return cruDe({c.sql, c.valores}, limite); }};
}

// A year chart as its window reads it (each month summed in short steps);
// raw its one statement.
Trabalho graficoDoAno(std::string nome, reports::Serie serie, reports::Medida medida, int ano)
{
    const reports::ConsultaGrafico c = reports::consultaDoAno(serie, medida, ano);
    return {std::move(nome),
            [=](long long) {
                const reports::MesesDaSerie meses = reports::mesesDaSerie(banco(), serie, medida, ano);
                benchmark::DoNotOptimize(meses.valores);
                return static_cast<long long>(meses.valores.size());
            },
            [c](long long limite) { return cruDe({c.sql, c.valores}, limite); }};
}

// The receivables grid's filter: the period's rows and their sums; raw the
// same two statements.
Trabalho contas(std::string nome, const QDate& inicio, const QDate& fim)
{
    return {std::move(nome),
            [=](long long limite) {
                finance::Filtro f = finance::filtra(banco(), inicio, fim);
                benchmark::DoNotOptimize(f.totais.aPagar + f.totais.pagas);
                return percorre(f.linhas, limite);
            },
            [=](long long limite) {
                const finance::Consulta q = finance::consultaDoPeriodo(inicio, fim);
                const long long n = cruDe({q.sql, q.valores}, limite);
                const finance::Consulta s = finance::consultaDasSomas(inicio, fim);
                cru().walk(s.sql, s.valores);
                return n;
            }};
}

Trabalho busca(std::string nome, int chave, const char* inicio, const char* fim, int coluna = -1)
{
    return porSql(std::move(nome),
                  *sales::procuraSelecionada(chave, QString::fromUtf8(inicio), QString::fromUtf8(fim), coluna));
}

// The sale window's "Procura Selecionada" by every key over every sale
// (numbers 1 to 500,000; names "A" to "Z"), with no heading clicked and
// with each of the grid's six headings clicked.
void buscasDaJanelaDeVendas(std::vector<Trabalho>& t)
{
    struct Chave {
        const char* nome;
        int chave;
        const char* inicio;
        const char* fim;
    };
    const Chave chaves[] = {{"number", sales::PorDocumento, "1", "500000"},
                            {"cust", sales::PorCliente, "A", "Z"},
                            {"store", sales::PorLoja, "A", "Z"},
                            {"employee", sales::PorFuncionario, "A", "Z"}};
    for (const Chave& c : chaves)
        for (int coluna = -1; coluna < 6; ++coluna)
            t.push_back(busca(std::string("sale ") + c.nome + (coluna < 0 ? std::string(" no heading")
                                                                          : " heading " + std::to_string(coluna)),
                              c.chave, c.inicio, c.fim, coluna));
}

// The product history, every product's of a year and one product's of
// every year, with each heading that orders it clicked.
void historicosPorColuna(std::vector<Trabalho>& t)
{
    namespace c = reports::consulta;
    for (int coluna = 0; coluna < 8; ++coluna) {
        if (!reports::colunaOrdenaHistorico(coluna))
            continue;
        const std::string h = " heading " + std::to_string(coluna);
        t.push_back(consultaDaJanela("query history 2024" + h, c::Historico, kAno, {}, coluna));
        t.push_back(consultaDaJanela("query product history" + h, c::Historico, kTudo,
                                     {false, bench::codigoDoProduto(1)}, coluna));
    }
}

std::vector<Trabalho> trabalhos()
{
    using app::Bloqueados;
    using app::Fichas;
    using reports::Medida;
    namespace c = reports::consulta;
    const QDate ini(2024, 1, 1), fim(2024, 12, 31);
    std::vector<Trabalho> t{
        // Products: the register walked, its selected search, the pick list and the quick search.
        porTabela("prod walk by descr", QStringLiteral("CatItem"), QStringLiteral("iDescrição"),
                  QStringLiteral("Descrição, Coditem")),
        porTabela("prod walk by code", QStringLiteral("CatItem"), QStringLiteral("iCódigo"), QStringLiteral("Coditem")),
        porSql("prod range A-Z code", procuraDeProdutos(QStringLiteral("A"), QStringLiteral("Z"), true)),
        porSql("prod range A-Z descr", procuraDeProdutos(QStringLiteral("A"), QStringLiteral("Z"), false)),
        porSql("prod range P descr", procuraDeProdutos(QStringLiteral("P"), QStringLiteral("P"), false)),
        porSql("prod pick 'parafuso'", app::procuraItensPorDescricao(QStringLiteral("parafuso"), Bloqueados::Fora)),
        porSql("prod pick code '12'", app::procuraItensPorCodigo(QStringLiteral("12"), Bloqueados::Dentro)),
        porSql("prod pick store 1 'a'", app::procuraItensDaLojaPorDescricao(QStringLiteral("a"), 1)),
        porSql("prod quick 'inox'", app::buscaRapidaItens(QStringLiteral("inox"))),
        // Fichas: the register walked, its range search, the pick list and the quick search.
        porTabela("fichas walk by name", QStringLiteral("CatFicha"), QStringLiteral("iNome"),
                  QStringLiteral("Nome, Código")),
        porSql("fichas range A-Z name", registers::faixaDeFichas(QStringLiteral("A"), QStringLiteral("Z"), false)),
        porSql("fichas range M code", registers::faixaDeFichas(QStringLiteral("M"), QStringLiteral("M"), true)),
        porSql("fichas pick 'silva'", app::procuraFichasPorNome(QStringLiteral("silva"), Fichas::Clientes)),
        porSql("fichas pick code '12'", app::procuraFichasPorCodigo(QStringLiteral("12"), Fichas::Todas)),
        porSql("fichas quick 'santos'", app::buscaRapidaFichas(QStringLiteral("santos"))),
        // The sale window's searches.
        busca("sale cust Maria", sales::PorCliente, "Maria", "Maria"),
        busca("sale cust A-Z", sales::PorCliente, "A", "Z"),
        busca("sale store Loja", sales::PorLoja, "Loja", "Loja"),
        busca("sale number by date", sales::PorDocumento, "1", "500000", 3),
        busca("sale employee A-Z", sales::PorFuncionario, "A", "Z"),
        porSql("sale quick cust", sales::procuraRapidaPorNome(sales::PorCliente, QStringLiteral("Paulo"))),
        // The sales queries of a year, and a product's history over every year.
        consultaDaJanela("query history 2024", c::Historico, kAno),
        consultaDaJanela("query product history", c::Historico, kTudo, {false, bench::codigoDoProduto(1)}),
        consultaDaJanela("query employee 2024", c::Funcionario, kAno),
        consultaDaJanela("query store 2024", c::Loja, kAno),
        consultaDaJanela("query sale code 2024", c::CodVenda, kAno),
        consultaDaJanela("query surcharge 2024", c::Acrescimo, kAno),
        consultaDaJanela("query discount 2024", c::Desconto, kAno),
        consultaDaJanela("query grouped 2024", c::Agrupados, kAno),
        // The sales charts of a year.
        grafico("chart top10 value", reports::GraficoDezMais, Medida::Valor, ini, fim),
        grafico("chart top10 share", reports::GraficoDezMais, Medida::Porcentagem, ini, fim),
        grafico("chart employee qty", reports::GraficoFuncionario, Medida::Quantidade, ini, fim),
        grafico("chart sale code value", reports::GraficoCodVenda, Medida::Valor, ini, fim),
        graficoDoAno("chart year value", reports::Serie::Vendas, Medida::Valor, 2024),
        graficoDoAno("chart year qty", reports::Serie::Vendas, Medida::Quantidade, 2024),
        // The receivables grid.
        contas("receivables month", QDate(2024, 3, 1), QDate(2024, 3, 31)),
        contas("receivables year", ini, fim),
        contas("receivables all", QDate(1900, 1, 1), QDate(3000, 12, 31)),
        // The products grouped of a year, of each sale kind.
        consultaDaJanela("query grouped 2024 NF", c::Agrupados, kAno, {}, -1, reports::TipoVenda::NotaFiscal),
        consultaDaJanela("query grouped 2024 CF", c::Agrupados, kAno, {}, -1, reports::TipoVenda::CupomFiscal),
        // The registers' searches in their other order.
        porSql("prod range P code", procuraDeProdutos(QStringLiteral("P"), QStringLiteral("P"), true)),
        porSql("fichas range A-Z code", registers::faixaDeFichas(QStringLiteral("A"), QStringLiteral("Z"), true)),
        porSql("fichas range M name", registers::faixaDeFichas(QStringLiteral("M"), QStringLiteral("M"), false)),
    };
    buscasDaJanelaDeVendas(t);
    historicosPorColuna(t);
    return t;
}

double msDesde(std::chrono::steady_clock::time_point t)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

// The milliseconds `leitura` takes to read `limite` rows.
double mede(const std::function<long long(long long)>& leitura, long long limite)
{
    const auto t0 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(leitura(limite));
    return msDesde(t0);
}

// Rounds of a pair whose one side took `ms`: fewer for the slow ones.
int rodadasPara(double ms) { return ms > 1000 ? 3 : ms > 300 ? 5 : ms > 30 ? 9 : 15; }

// The raw side's read "<i> <limit>": trabalhos()'s `i`th to `limit` rows
// (every row when 0), raw; it answers the rows read.
const bench::RawWork leituraCrua("Raw", [](bench::RawCall& call) {
    static const std::vector<Trabalho> todos = trabalhos();
    call.answer = std::to_string(todos.at(size_t(call.number(0))).direto(call.number(1)));
});

// Interleaved rounds of trabalhos()'s `i`th, `t`, through the layer then
// raw SQLite in the raw side, to `limite` rows.
bench::PairedTimes pareado(const Trabalho& t, size_t i, long long limite, int rodadas)
{
    return bench::pairedTimes([&] { benchmark::DoNotOptimize(t.camada(limite)); },
                              {"Raw", std::to_string(i) + " " + std::to_string(limite)}, rodadas);
}

constexpr double kMetaPagina = 2.0, kMetaPasseio = 1.25, kMetaEspera = 50.0;

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::serveRawSide();
    // The shop and both sides' connections are made before any timing.
    pasta();
    banco();
    bench::runRaw("Raw", "0 1");
    // An argument: a pattern; only the reads whose names it matches run.
    const QRegularExpression filtro(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString());
    std::printf("large shop: %s\nfirst page = %lld rows (LIMIT on the raw side); walk = every row; each ms the median "
                "of interleaved pairs;\nwaits: another workstation's one-row save every 5 ms (a process of its own) "
                "while the layer reads\ngoals: 1st <= %.2fx raw, walk <= %.2fx raw, waits <= %.0f ms\n\n",
                qPrintable(pasta()), kPagina, kMetaPagina, kMetaPasseio, kMetaEspera);
    std::printf("%-24s %9s %9s %6s %9s %9s %6s %9s %9s %8s  %s\n", "work", "1st ms", "raw ms", "ratio", "walk ms",
                "raw ms", "ratio", "wait 1st", "wait walk", "rows", "misses");
    std::fflush(stdout);
    std::vector<std::string> faltas;
    double esperaSo = 0;
    const auto inicio = std::chrono::steady_clock::now();
    const std::vector<Trabalho> todos = trabalhos();
    for (size_t i = 0; i < todos.size(); ++i) {
        const Trabalho& t = todos[i];
        if (!filtro.match(QString::fromStdString(t.nome)).hasMatch())
            continue;
        // One untimed walk of each side sizes the rounds and counts the rows.
        const auto t0 = std::chrono::steady_clock::now();
        const long long linhas = t.camada(0);
        const double umPasseio = msDesde(t0);
        const double umaPagina = mede(t.camada, kPagina);
        const bench::PairedTimes pagina = pareado(t, i, kPagina, rodadasPara(umaPagina));
        const bench::PairedTimes passeio = pareado(t, i, 0, rodadasPara(umPasseio));
        const bench::PhaseWaits espera = bench::saveWaitsByPhase(
            arquivo(), QStringLiteral("UPDATE CatVenda SET Total = Total WHERE Documento = 1"),
            umPasseio > 1000 ? 1 : 3, [&] { t.camada(kPagina); }, [&] { t.camada(0); },
            data::detail::Connection::acquire(arquivo())->handle());
        esperaSo = std::max(esperaSo, espera.alone);
        std::string falta;
        auto marca = [&](bool falhou, const char* qual) {
            if (falhou)
                falta += (falta.empty() ? "" : ",") + std::string(qual);
        };
        marca(pagina.ratio > kMetaPagina, "1st");
        marca(passeio.ratio > kMetaPasseio, "walk");
        marca(espera.firstPage > kMetaEspera, "wait1st");
        marca(espera.walk > kMetaEspera, "waitwalk");
        std::printf("%-24s %9.2f %9.2f %6.2f %9.2f %9.2f %6.2f %9.2f %9.2f %8lld  %s\n", t.nome.c_str(), pagina.ours,
                    pagina.theirs, pagina.ratio, passeio.ours, passeio.theirs, passeio.ratio, espera.firstPage,
                    espera.walk, linhas, falta.c_str());
        std::fflush(stdout);
        if (!falta.empty())
            faltas.push_back(t.nome + " (" + falta + ")");
    }
    std::printf("\nlongest wait of the other workstation's save with nobody else about: %.2f ms\n", esperaSo);
    std::printf("reads that miss a goal: %zu\n", faltas.size());
    for (const std::string& f : faltas)
        std::printf("  %s\n", f.c_str());
    std::printf("run time: %.0f s; peak memory of this process: %.1f MiB\n", msDesde(inicio) / 1000,
                bench::peakMemoryKiB() / 1024.0);
    return 0;
}
