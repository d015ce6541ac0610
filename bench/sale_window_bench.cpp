// The sale window's reads on a shop of 100,000 sales and 300,000 lines,
// against raw SQLite statements doing the same reads: showing one sale with
// its lines (laid out in plain widgets on the raw side, as the window lays
// them out, the lines' columns widened to their figures as the window's
// grid widens its own), moving to the previous and next sale, the number a
// new sale proposes, and the searches of "Procura Selecionada". The raw side
// prepares each statement once and reads each column as its type; prints
// each pair's ratio of elapsed and of processor time. Then every search the
// window can open (each key, with no heading and with each heading
// clicked): its first page and its walk against raw SQLite in interleaved
// pairs, and another workstation's longest wait while the layer reads it.
// QUELVO_BUSCA=<text> runs only the searches whose name holds it (nothing
// else); with QUELVO_SQL_TRACE set too, each is walked once more and the
// time of the layer's statements listed, summed by statement.

#include "app/estado.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "sales/FrmVendas.h"
#include "sales/venda_dados.h"
#include "bench_support.h"
#include "raw_sqlite.h"
#include "save_wait.h"

#include <sqlite3.h>

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStyle>
#include <QRegularExpression>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr int kVendas = 100000;
constexpr int kFichas = 2000;

// A folder of its own: the sale benchmark's shop is another one.
QString pasta()
{
    return QDir(QDir(bench::benchDir()).filePath(QStringLiteral("janela-vendas-v1"))).absolutePath() + QDir::separator();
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
    db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (1, 'Caixa', 'caixa')"));
    db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVTroco) VALUES ('01', 'A Vista', 'V', 0)"));
    for (int i = 1; i <= 100; ++i)
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, PreçoVenda1) VALUES (?, ?, 'P', ?)"),
                   {QStringLiteral("P%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("Produto %1").arg(i), 1.5 * i});
    const char* nomes[] = {"Ana", "Bruno", "Carla", "Daniel", "Elisa", "Fábio", "Gabriela", "Heitor", "Iara", "João",
                           "Karina", "Lucas", "Marina", "Nelson", "Olga", "Paulo", "Quésia", "Rafael", "Sônia", "Tiago"};
    for (int i = 1; i <= kFichas; ++i)
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES (?, ?, 'C', 0)"),
                   {i, QStringLiteral("%1 Cliente %2").arg(QString::fromUtf8(nomes[i % 20])).arg(i)});
    for (int i = 1; i <= kVendas; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres,"
                                  " PercDesc, Total, QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, ?, 1, 1, ?, 0, 0, ?,"
                                  " '1', '01', 'V', 'V')"),
                   {i, 1 + i % kFichas, QDate(2020, 1, 1).addDays(i % 1500), 10.0 + i % 97});
        for (int linha = 1; linha <= 3; ++linha)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                                      " VALUES (?, ?, ?, 1, 2.5)"),
                       {i, QStringLiteral("P%1").arg(1 + (i + linha) % 100, 4, 10, QLatin1Char('0')), linha});
    }
    t.commit();
    QFile f(pronto);
    f.open(QIODevice::WriteOnly);
}

// The window on the shop, as the start-up leaves it.
struct Janela {
    ui::testing::Script script;
    sales::FrmVendas w;
    Janela()
    {
        prepara();
        app::resetEstado();
        app::estado().CaminhoDados = pasta();
        app::estado().CodUsuario = 1;
        script.acknowledgeOkBoxes();
        w.IniciaDatas();
        w.preparaVenda();
    }
};

// The window and the careful programmer's screen are widgets: they are made
// on first use and go before the application does (see main).
std::optional<Janela> aJanela;

Janela& janela()
{
    if (!aJanela)
        aJanela.emplace();
    return *aJanela;
}

// What a careful programmer's window shows of one sale: its fields in text
// boxes, its user in a label, its sale code in an editable list, its lines
// in a table widget (item, code, product, quantity, unit price, subtotal)
// whose columns widen so that every figure shows whole.
struct TelaCru {
    QWidget janela;
    QLineEdit* documento = new QLineEdit(&janela);
    QLineEdit* data = new QLineEdit(&janela);
    QLineEdit* codCli = new QLineEdit(&janela);
    QLineEdit* nomeCli = new QLineEdit(&janela);
    QLineEdit* loja = new QLineEdit(&janela);
    QLabel* usuario = new QLabel(&janela);
    QComboBox* codVenda = new QComboBox(&janela);
    QTableWidget* linhas = new QTableWidget(1, 6, &janela);
    QLineEdit* percAcres = new QLineEdit(&janela);
    QLineEdit* percDesc = new QLineEdit(&janela);
    QLineEdit* total = new QLineEdit(&janela);
    QLineEdit* acrescimo = new QLineEdit(&janela);
    QLineEdit* desconto = new QLineEdit(&janela);
    QLabel* origem = new QLabel(&janela);
    QLocale local{QLocale::Portuguese, QLocale::Brazil};
    TelaCru()
    {
        auto* grade = new QGridLayout(&janela);
        int i = 0;
        for (QWidget* w : std::initializer_list<QWidget*>{documento, data, codCli, nomeCli, loja, usuario, codVenda,
                                                          percAcres, percDesc, total, acrescimo, desconto, origem})
            grade->addWidget(w, i / 4, i % 4), ++i;
        grade->addWidget(linhas, 4, 0, 1, 4);
        codVenda->setEditable(true);
        linhas->setHorizontalHeaderLabels({QStringLiteral("Item"), QStringLiteral("Código"), QStringLiteral("Produto"),
                                           QStringLiteral("Quantidade"), QStringLiteral("Preço Unitário"),
                                           QStringLiteral("Sub-Total")});
        janela.resize(800, 500);   // not shown, as the sale window is not
    }
    QString moeda(double v) const { return local.toCurrencyString(v, QStringLiteral("R$")); }
    // The columns of the lines (the item number's aside) widened to the
    // texts of the first `n` rows, each measured once, as the window's grid
    // widens its columns so that every figure shows whole.
    void alargaAsColunas(int n)
    {
        const QFontMetrics medida(linhas->font());
        const int margem = 2 * (linhas->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, linhas) + 1) + 1;
        for (int col = 1; col < 6; ++col) {
            int precisa = 0;
            for (int r = 0; r < n; ++r)
                precisa = std::max(precisa, medida.horizontalAdvance(linhas->item(r, col)->text()) + margem);
            if (linhas->columnWidth(col) < precisa)
                linhas->setColumnWidth(col, precisa);
        }
    }
};

// Raw statements on a connection of their own, each prepared once.
struct Cru : bench::RawConnection {
    Cru() : RawConnection((prepara(), db::databasePath(pasta()))) {}
    int le(const QString& sql, const data::Values& valores = {}) { return int(walk(sql, valores)); }
    static QString texto(sqlite3_stmt* st, int c)
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)), sqlite3_column_bytes(st, c));
    }
    // The reads that show one sale, as the window makes them: its row, its
    // customer, store, employee and sale code (one statement), its lines;
    // what they hold laid out in `tela` as the window lays it out.
    void mostra(qint64 documento)
    {
        TelaCru& t = tela();
        sqlite3_stmt* v = bound(QStringLiteral("SELECT Documento, CodCli, CodLoja, CodFuncionario, CodiVenda, DtPedido,"
                                               " QualPreço, PercAcres, PercDesc, Total, PedOrcaOrigem, TipoDoc"
                                               " FROM CatVenda WHERE Documento = ?"),
                                {documento});
        if (sqlite3_step(v) != SQLITE_ROW)
            qFatal("venda %lld", documento);
        const qint64 cliente = sqlite3_column_int64(v, 1);
        t.documento->setText(QStringLiteral("%1").arg(sqlite3_column_int64(v, 0), 8, 10, QLatin1Char('0')));
        t.data->setText(QDate::fromString(texto(v, 5).left(10), Qt::ISODate).toString(QStringLiteral("dd/MM/yyyy")));
        const double acres = sqlite3_column_double(v, 7), desc = sqlite3_column_double(v, 8);
        t.percAcres->setText(t.local.toString(acres, 'f', 5));
        t.percDesc->setText(t.local.toString(desc, 'f', 5));
        t.total->setText(t.moeda(sqlite3_column_double(v, 9)));
        const qint64 origem = sqlite3_column_int64(v, 10);
        const app::Procura c = sales::cadastrosDaVenda(cliente, sqlite3_column_int64(v, 2), sqlite3_column_int64(v, 3),
                                                       texto(v, 4));
        sqlite3_reset(v);
        sqlite3_stmt* k = bound(c.sql, c.valores);
        sqlite3_step(k);
        t.codCli->setText(QStringLiteral("%1").arg(cliente, 5, 10, QLatin1Char('0')));
        t.nomeCli->setText(texto(k, 1));
        t.loja->setText(texto(k, 3));
        t.usuario->setText(texto(k, 5));
        t.codVenda->setEditText(texto(k, 7));
        sqlite3_reset(k);
        const app::Procura p = sales::itensDaVenda(documento);
        sqlite3_stmt* l = bound(p.sql, p.valores);
        t.linhas->clearContents();
        int n = 0;
        double soma = 0;
        while (sqlite3_step(l) == SQLITE_ROW) {
            if (n >= t.linhas->rowCount())
                t.linhas->setRowCount(n + 1);
            const double quantidade = sqlite3_column_double(l, 3), preco = sqlite3_column_double(l, 4);
            const QString celulas[] = {QString::number(n + 1), texto(l, 1), texto(l, 2), texto(l, 3), t.moeda(preco),
                                       t.moeda(quantidade * preco)};
            for (int col = 0; col < 6; ++col)
                t.linhas->setItem(n, col, new QTableWidgetItem(celulas[col]));
            soma += quantidade * preco;
            ++n;
        }
        sqlite3_reset(l);
        t.linhas->setRowCount(std::max(n, 1));
        t.alargaAsColunas(n);
        t.acrescimo->setText(t.moeda(acres * soma / 100));
        t.desconto->setText(t.moeda(desc * soma / 100));
        t.origem->setText(QStringLiteral("Venda originária do Orçamento : %1").arg(origem, 8, 10, QLatin1Char('0')));
        t.origem->setVisible(origem != 0);
    }
    static std::optional<TelaCru> aTela;
    static TelaCru& tela()
    {
        if (!aTela)
            aTela.emplace();
        return *aTela;
    }
};

std::optional<TelaCru> Cru::aTela;

Cru& cru()
{
    static Cru c;
    return c;
}

// One sale shown, a prime's stride away from the one before.
void mostraCamada(qint64& k)
{
    k = k % kVendas + 7919;
    janela().w.BcoVendas.seek(u"=", {k % kVendas + 1});
    janela().w.Carrega_Vendas();
}

void mostraCru(qint64& k)
{
    k = k % kVendas + 7919;
    cru().mostra(k % kVendas + 1);
}

// One move back or on, in turns, from the middle of the sales.
void navegaCamada(bool& volta)
{
    volta ? janela().w.Anterior() : janela().w.Proximo();
    volta = !volta;
}

void navegaCru(qint64& atual, bool& volta)
{
    cru().le(volta ? QStringLiteral("SELECT Documento FROM CatVenda WHERE Documento < ? ORDER BY Documento DESC LIMIT 1")
                   : QStringLiteral("SELECT Documento FROM CatVenda WHERE Documento > ? ORDER BY Documento LIMIT 1"),
             {atual});
    atual += volta ? -1 : 1;
    cru().mostra(atual);
    volta = !volta;
}

void Layer_ShowSale(benchmark::State& state)
{
    qint64 k = 1;
    for (auto _ : state)
        mostraCamada(k);
}
BENCHMARK(Layer_ShowSale)->Unit(benchmark::kMillisecond);

// The raw side's sales shown, "<times>" of them one after another.
const bench::RawWork mostraCrua("Raw_ShowSale", [](bench::RawCall& call) {
    static qint64 k = 1;
    for (long long i = 0; i < call.number(0); ++i)
        mostraCru(k);
});
void Raw_ShowSale(benchmark::State& state) { bench::iterateRaw(state, "Raw_ShowSale", "1"); }
BENCHMARK(Raw_ShowSale)->Unit(benchmark::kMillisecond)->UseManualTime();

void Layer_PreviousAndNext(benchmark::State& state)
{
    janela().w.BcoVendas.seek(u"=", {qint64(kVendas / 2)});
    bool volta = true;
    for (auto _ : state)
        navegaCamada(volta);
}
BENCHMARK(Layer_PreviousAndNext)->Unit(benchmark::kMillisecond);

// The raw side's moves back or on, "<times>" of them, from the middle of
// the sales.
const bench::RawWork navegaCrua("Raw_PreviousAndNext", [](bench::RawCall& call) {
    static qint64 atual = kVendas / 2;
    static bool volta = true;
    for (long long i = 0; i < call.number(0); ++i)
        navegaCru(atual, volta);
});
void Raw_PreviousAndNext(benchmark::State& state) { bench::iterateRaw(state, "Raw_PreviousAndNext", "1"); }
BENCHMARK(Raw_PreviousAndNext)->Unit(benchmark::kMillisecond)->UseManualTime();

void Layer_NewSaleNumber(benchmark::State& state)
{
    Janela& j = janela();
    for (auto _ : state)
        benchmark::DoNotOptimize(sales::numeroPropostoVenda(j.w.banco()));
}
BENCHMARK(Layer_NewSaleNumber)->Unit(benchmark::kMillisecond);

const bench::RawWork numeroCru("Raw_NewSaleNumber",
                               [](bench::RawCall&) { cru().le(QStringLiteral("SELECT MAX(Documento) FROM CatVenda")); });
void Raw_NewSaleNumber(benchmark::State& state) { bench::iterateRaw(state, "Raw_NewSaleNumber"); }
BENCHMARK(Raw_NewSaleNumber)->Unit(benchmark::kMillisecond)->UseManualTime();

// The searches of "Procura Selecionada": customers "Marina …" to "Nelson …"
// (a tenth of the sales, 10,000 rows), every customer (every sale), the
// store (every sale, ordered by the store's name) and every number
// ordered by date. Second argument 256: the first page, what the result
// grid reads before it is shown; 0: every row.
struct Busca {
    int chave;
    const char* inicio;
    const char* fim;
    int coluna;
};
const Busca kBuscas[] = {
    {sales::PorCliente, "Marina", "Nelson", -1},
    {sales::PorCliente, "A", "Z", -1},
    {sales::PorLoja, "Loja", "Loja", -1},
    {sales::PorDocumento, "1", "100000", 3},
};

// Every search the window can open: each key over every sale (numbers 1
// to 100,000; names "A" to "Z"), with no heading clicked and with each of
// the grid's six headings clicked.
std::vector<Busca> todasAsBuscas()
{
    std::vector<Busca> todas;
    const Busca chaves[] = {{sales::PorDocumento, "1", "100000", -1},
                            {sales::PorCliente, "A", "Z", -1},
                            {sales::PorLoja, "A", "Z", -1},
                            {sales::PorFuncionario, "A", "Z", -1}};
    for (const Busca& c : chaves)
        for (int coluna = -1; coluna < 6; ++coluna)
            todas.push_back({c.chave, c.inicio, c.fim, coluna});
    return todas;
}

std::optional<app::Procura> busca(const Busca& b)
{
    return sales::procuraSelecionada(b.chave, QString::fromUtf8(b.inicio), QString::fromUtf8(b.fim), b.coluna);
}

std::optional<app::Procura> busca(int i) { return busca(kBuscas[i]); }

// A search through the layer, the first `limite` rows (every row when 0)
// read, every column: the rows read.
int buscaCamada(const std::optional<app::Procura>& p, int limite)
{
    int n = 0;
    for (data::Recordset rs = janela().w.banco().query(p->sql, p->valores); !rs.eof() && (limite == 0 || n < limite);
         rs.moveNext()) {
        for (int c = 0; c < 6; ++c)
            benchmark::DoNotOptimize(rs.value(c));
        ++n;
    }
    return n;
}

// The same statement with LIMIT `limite` (none when 0), raw.
int buscaCru(const std::optional<app::Procura>& p, int limite)
{
    return cru().le(limite == 0 ? p->sql : p->sql + QStringLiteral(" LIMIT %1").arg(limite), p->valores);
}

// Search `i` of kBuscas, the same way.
int buscaCamada(int i, int limite) { return buscaCamada(busca(i), limite); }
int buscaCru(int i, int limite) { return buscaCru(busca(i), limite); }

void Layer_RangeSearch(benchmark::State& state)
{
    for (auto _ : state)
        state.counters["rows"] = buscaCamada(int(state.range(0)), int(state.range(1)));
}
BENCHMARK(Layer_RangeSearch)->ArgsProduct({{0, 1, 2, 3}, {256, 0}})->Unit(benchmark::kMillisecond);

// The raw side's search "<i> <limit> <times>" (kBuscas' `i`th, `times`
// times); it answers the rows read.
const bench::RawWork buscaCrua("Raw_RangeSearch", [](bench::RawCall& call) {
    for (long long v = 0; v < call.number(2); ++v)
        call.answer = std::to_string(buscaCru(int(call.number(0)), int(call.number(1))));
});
void Raw_RangeSearch(benchmark::State& state)
{
    bench::iterateRaw(state, "Raw_RangeSearch", bench::rawArg(state, 2) + " 1", "rows");
}
BENCHMARK(Raw_RangeSearch)->ArgsProduct({{0, 1, 2, 3}, {256, 0}})->Unit(benchmark::kMillisecond)->UseManualTime();

// The goals' pairs again, one side beside the other in each round, so that
// a machine whose speed drifts moves both alike; with `so` not empty only
// the pairs whose name holds it.
void rodadasPareadas(const QString& so = {})
{
    constexpr int kRodadas = 15;
    constexpr int kVezes = 200;
    const auto pedido = [&](const char* nome) { return so.isEmpty() || QString::fromUtf8(nome).contains(so); };
    bench::printPairedHeading("Layer", "Raw", kRodadas);
    qint64 k = 1;
    if (pedido("ShowSale_x200"))
        bench::printPairedRatios(
            "ShowSale_x200", kRodadas, [&] { for (int i = 0; i < kVezes; ++i) mostraCamada(k); },
            {"Raw_ShowSale", std::to_string(kVezes)});
    janela().w.BcoVendas.seek(u"=", {qint64(kVendas / 2)});
    bool volta = true;
    if (pedido("PreviousAndNext_x200"))
        bench::printPairedRatios(
            "PreviousAndNext_x200", kRodadas, [&] { for (int i = 0; i < kVezes; ++i) navegaCamada(volta); },
            {"Raw_PreviousAndNext", std::to_string(kVezes)});
    for (int i : {0, 1}) {
        const char* nome = i == 0 ? "RangeSearch/0/256_x20" : "RangeSearch/1/256_x20";
        if (pedido(nome))
            bench::printPairedRatios(
                nome, kRodadas, [&] { for (int v = 0; v < 20; ++v) buscaCamada(i, 256); },
                {"Raw_RangeSearch", std::to_string(i) + " 256 20"});
    }
}

// The longest wait of another workstation's one-row save (one every 5 ms,
// from a process of its own) while each search reads its first page, then
// while it is walked whole, 3 times each.
void esperasDasBuscas()
{
    std::printf("\nanother workstation's one-row save (a process of its own) while each search runs\n"
                "%-16s %10s %10s %10s\n",
                "search", "wait 1st", "wait walk", "alone ms");
    for (int i = 0; i < int(std::size(kBuscas)); ++i) {
        const bench::PhaseWaits w = bench::saveWaitsByPhase(
            db::databasePath(pasta()), QStringLiteral("UPDATE CatVenda SET Total = Total WHERE Documento = 1"), 3,
            [&] { buscaCamada(i, 256); }, [&] { buscaCamada(i, 0); });
        std::printf("%-16s %10.2f %10.2f %10.2f\n", QStringLiteral("RangeSearch/%1").arg(i).toUtf8().constData(),
                    w.firstPage, w.walk, w.alone);
    }
}

// With QUELVO_SQL_TRACE set, one more read of `p` through the layer (its
// first `limite` rows, every row when 0), and on the standard error the time
// its statements ran, summed by statement (their numbers and quoted names
// made alike), the longest first.
void tempoPorComando(const app::Procura& p, int limite)
{
    if (!qEnvironmentVariableIsSet("QUELVO_SQL_TRACE"))
        return;
    struct Soma {
        double ms = 0;
        int vezes = 0;
    };
    static std::map<std::string, Soma> somas;
    somas.clear();
    sqlite3* db = data::detail::Connection::acquire(db::databasePath(pasta()))->handle();
    sqlite3_trace_v2(
        db, SQLITE_TRACE_PROFILE,
        [](unsigned, void*, void* st, void* ns) {
            static const QRegularExpression numeros(QStringLiteral("\\d+"));
            const QString sql = QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(st))).replace(numeros, QStringLiteral("N"));
            Soma& s = somas[sql.toStdString()];
            s.ms += double(*static_cast<long long*>(ns)) / 1e6;
            ++s.vezes;
            return 0;
        },
        nullptr);
    const auto inicio = std::chrono::steady_clock::now();
    buscaCamada(p, limite);
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - inicio).count();
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    std::vector<std::pair<std::string, Soma>> lista(somas.begin(), somas.end());
    std::sort(lista.begin(), lista.end(), [](const auto& a, const auto& b) { return a.second.ms > b.second.ms; });
    double emComandos = 0;
    for (const auto& [sql, soma] : lista)
        emComandos += soma.ms;
    std::fprintf(stderr, "%s %.2f ms, %.2f ms in statements\n", limite == 0 ? "walk" : "first page", total, emComandos);
    for (const auto& [sql, soma] : lista)
        std::fprintf(stderr, "%9.2f ms %6d x  %.300s\n", soma.ms, soma.vezes, sql.c_str());
}

// The raw side's search "<i> <limit>" of todasAsBuscas(); it answers the
// rows read.
const bench::RawWork cadaBuscaCrua("Raw_EverySearch", [](bench::RawCall& call) {
    static const std::vector<Busca> todas = todasAsBuscas();
    call.answer = std::to_string(buscaCru(busca(todas.at(size_t(call.number(0)))), int(call.number(1))));
});

// Every search the window can open (todasAsBuscas): its first page and its
// whole walk against raw SQLite in interleaved pairs, and the longest wait
// of another workstation's one-row save while the layer reads each, with
// QUELVO_BUSCA=<text> only the searches whose name holds it.
void cadaBusca()
{
    static const char* const chaves[] = {"", "number", "cust", "store", "employee"};
    std::printf("\nevery search of the window: the first page (%d rows) and the walk, medians of interleaved pairs; "
                "another workstation's save every 5 ms while the layer reads\n"
                "%-20s %8s %8s %6s %9s %9s %6s %9s %9s %7s\n",
                256, "search", "1st ms", "raw ms", "ratio", "walk ms", "raw ms", "ratio", "wait 1st", "wait walk",
                "rows");
    const QString so = qEnvironmentVariable("QUELVO_BUSCA");
    const std::vector<Busca> todas = todasAsBuscas();
    for (size_t i = 0; i < todas.size(); ++i) {
        const Busca& b = todas[i];
        const std::string nome = std::string(chaves[b.chave])
                                 + (b.coluna < 0 ? std::string(" no heading") : " heading " + std::to_string(b.coluna));
        if (!so.isEmpty() && !QString::fromStdString(nome).contains(so))
            continue;
        const auto p = busca(b);
        int linhas = 0;
        const bench::PairedTimes pagina
            = bench::pairedTimes([&] { buscaCamada(p, 256); }, {"Raw_EverySearch", std::to_string(i) + " 256"}, 9);
        const bench::PairedTimes passeio
            = bench::pairedTimes([&] { linhas = buscaCamada(p, 0); }, {"Raw_EverySearch", std::to_string(i) + " 0"}, 3);
        const bench::PhaseWaits w = bench::saveWaitsByPhase(
            db::databasePath(pasta()), QStringLiteral("UPDATE CatVenda SET Total = Total WHERE Documento = 1"), 1,
            [&] { buscaCamada(p, 256); }, [&] { buscaCamada(p, 0); });
        std::printf("%-20s %8.2f %8.2f %6.2f %9.2f %9.2f %6.2f %9.2f %9.2f %7d\n", nome.c_str(), pagina.ours,
                    pagina.theirs, pagina.ratio, passeio.ours, passeio.theirs, passeio.ratio, w.firstPage, w.walk,
                    linhas);
        std::fflush(stdout);
        tempoPorComando(*p, 256);
        tempoPorComando(*p, 0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    struct AntesDaAplicacao {
        ~AntesDaAplicacao()
        {
            Cru::aTela.reset();
            aJanela.reset();
        }
    } antesDaAplicacao;
    bench::serveRawSide();
    benchmark::Initialize(&argc, argv);
    // The shop, the window and the raw side's connection and window are
    // made before any timing.
    janela();
    bench::runRaw("Raw_NewSaleNumber");
    bench::runRaw("Raw_ShowSale", "1");
    // QUELVO_PARES=<text>: only the paired rounds whose name holds it, and nothing else.
    if (qEnvironmentVariableIsSet("QUELVO_PARES")) {
        rodadasPareadas(qEnvironmentVariable("QUELVO_PARES"));
        return 0;
    }
    // QUELVO_BUSCA=<text>: only the searches of every search whose name holds it.
    if (qEnvironmentVariableIsSet("QUELVO_BUSCA")) {
        cadaBusca();
        return 0;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    bench::printRatiosAndMemory(reporter, "Layer", "Raw");
    rodadasPareadas();
    esperasDasBuscas();
    cadaBusca();
    return 0;
}
