// Saving a 20-line sale with 3 instalments, and reversing a sale, through
// the sale recording against the same writes done as hand-written SQLite
// statements in one transaction; the first page of the sale search against
// its statement with LIMIT. Both sides work on a shop with years of sales
// (generated once into $QUELVO_BENCH_DIR, default /tmp/quelvo-bench) and
// commit to disk every time. Prints each pair's time ratio; then eight
// workstation processes save sales at once for 30 s (--estacoes <s> sets
// how long, 0 leaves it out) and the waits of their saves are printed.

#include "bench_support.h"
#include "db/schema_check.h"
#include "db/upgrades.h"
#include "platform/data/atomic.h"
#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "documents/numeracao.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "sales/venda_dados.h"
#include "sales/venda_gravacao.h"

#include <QProcess>
#include <algorithm>
#include <chrono>
#include <memory>

#include <QDir>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <sqlite3.h>
#include <string>
#include <utility>
#include <vector>

namespace {

// The sale of venda() takes products 1 + i * 37 for i up to 19, so the highest is number 704;
// lowering this count below that would leave its last lines without a product in the shop.
constexpr int kProdutos = 2000;
// With three lines and three instalments for each sale, the generated shop holds 150000 rows in
// CatVendaProd and as many in CatContasPR.
constexpr int kVendasAntigas = 50000;
constexpr int kLinhas = 20;

// The number is padded with zeros to six digits: produto(7) is "B000007". The generated rows and
// both sides' sales get their codes here, so they match as text.
QString produto(int i) { return QStringLiteral("B%1").arg(i, 6, 10, QLatin1Char('0')); }

// Builds one instalment's plan as 16 characters at fixed places: the days as given (three
// characters), the percentage and a zero each right-aligned in six, then S or N. plano("030",
// "33,33", false) gives "030 33,33     0N". The days are not padded, so a shorter text would shift
// what follows.
QString plano(const char* dias, const char* pct, bool pago)
{
    return QStringLiteral("%1%2%3%4").arg(QLatin1String(dias)).arg(QLatin1String(pct), 6).arg(QStringLiteral("0"), 6)
        .arg(pago ? QLatin1Char('S') : QLatin1Char('N'));
}

QString pasta()
{
    const QString dir = QDir(bench::benchDir()).filePath(QStringLiteral("vendas-v1"));
    // A shop already on disk is used as it is. A change to the rows generated below reaches it
    // only if the folder's name changes or the old folder is removed.
    if (QFileInfo::exists(db::databasePath(dir)))
        return dir;
    std::fprintf(stderr, "Gerando a loja em %s ...\n", qPrintable(dir));
    data::Database db = bench::createShop(dir);
    // One transaction holds all the inserts, so the shop is committed to disk once and not once
    // per row.
    data::Transaction t(db);
    db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'LOJA CENTRAL')"));
    db.execute(QStringLiteral("INSERT INTO CatCC (CódigoCC, DescriçãoCC) VALUES (1, 'VENDAS')"));
    for (int i = 1; i <= kProdutos; ++i) {
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"),
                   {produto(i), QStringLiteral("PRODUTO %1").arg(i)});
        db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Minimo, Atual) VALUES (?, 1, 0, 100000)"),
                   {produto(i)});
    }
    // Code '03' is what both sides sell under: a first instalment paid at once and two more at 30
    // and 60 days. The percentages 33,33, 33,33 and 33,34 add up to 100.
    db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1,"
                              " CVParcela2, CVParcela3, CVConfirma, CVCaixa) VALUES ('03', 'TRES VEZES', 'V', 3, ?, ?, ?, 'N', 'V')"),
               {plano("000", "33,33", true), plano("030", "33,33", false), plano("060", "33,34", false)});
    for (int v = 1; v <= kVendasAntigas; ++v) {
        // The whole division puts thirty sales on a day: sale 60 falls on 3 January 2020 and the
        // last, 50000, on 24 July 2024, before the date of the sale being measured. The total of
        // 30 is the three lines of 10 below, and again the three instalments of 10.
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total,"
                                  " CodiVenda, TipoDoc, VD) VALUES (?, 0, 1, 1, ?, 30, '03', 'V', 'V')"),
                   {v, QDate(2020, 1, 1).addDays(v / 30)});
        for (int l = 1; l <= 3; ++l)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário)"
                                      " VALUES (?, ?, ?, 1, 10)"),
                       {v, l, produto(1 + (v * 7 + l) % kProdutos)});
        // The codes run on without gaps or repeats: sale 1 takes 1 to 3 and sale 2 takes 4 to 6.
        // Saves that take the highest code plus one therefore start at 150001.
        for (int p = 1; p <= 3; ++p)
            db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Valor, Status, PagRec, Linha)"
                                      " VALUES (?, ?, 10, 'V', 'R', ?)"),
                       {double((v - 1) * 3 + p), double(v), p});
    }
    t.commit();
    return dir;
}

// Goes through pasta(), so the first call may generate the whole shop before it answers.
QString caminho() { return db::databasePath(pasta()); }

// The sale both sides save: 20 lines of 2 units at 10.5, so 21 a line and 420 in all.
// Sqlite::grava writes the same quantity, price, total and date as literals; a change here must be
// made there too, or the two sides no longer do the same work.
sales::VendaTela venda()
{
    sales::VendaTela v;
    v.documento = QStringLiteral("00000001");
    v.codCli = QStringLiteral("0");
    v.dtPedido = QStringLiteral("10/03/2025");
    v.codVenda = QStringLiteral("03");
    v.nomeLoja = QStringLiteral("LOJA CENTRAL");
    for (int i = 0; i < kLinhas; ++i) {
        v.itens.push_back({produto(1 + i * 37), QStringLiteral("PRODUTO"), 2, 10.5});
        v.total += 21;
    }
    return v;
}

// The sale recording's side. The members are initialized in the order they are declared, and that
// order matters: codigo reads through db, parcelas needs v and codigo, and caixa needs parcelas
// and codigo. All of it is worked out once, when the object is built, so grava() costs only the
// number's lookup and the recording itself.
struct Camada {
    data::Database db = data::Database::open(caminho());
    sales::VendaTela v = venda();
    sales::CodigoVenda codigo = sales::leCodigoVenda(db, QStringLiteral("03"));
    std::vector<sales::Parcela> parcelas =
        sales::Monta_Parcelas({QDate(2025, 3, 10), v.total, v.documento, v.nomeLoja, codigo.planos});
    QStringList caixa = sales::decideCaixa(parcelas, codigo.caixa, [] { return true; });

    long grava()
    {
        QStringList avisos;
        long numero = 0;
        // Proposes the number after the highest saved, read before the transaction starts, as the
        // raw side does. The number to pass to estorna() is the one gravaVenda returns.
        v.documento = documentos::formataNumero(long(db.scalar(QStringLiteral("SELECT max(Documento) FROM CatVenda")).toInt()) + 1);
        data::runAtomically(db, [&] { numero = sales::gravaVenda(db, v, codigo, parcelas, caixa, avisos); });
        return numero;
    }
    void estorna(long numero)
    {
        data::runAtomically(db, [&] { sales::estornaVenda(db, numero); });
    }
};

// The same writes as hand-written statements, prepared once.
struct Sqlite {
    sqlite3* db = nullptr;
    // Keyed by the statement's text: each distinct text is prepared at its first use and finalized
    // only in the destructor.
    std::map<std::string, sqlite3_stmt*> cache;
    Sqlite()
    {
        sqlite3_open_v2(QFile::encodeName(caminho()).constData(), &db, SQLITE_OPEN_READWRITE, nullptr);
        data::detail::registerTextFunctions(db);
        // A statement that finds the database locked by another connection keeps trying for up to
        // 2 seconds before it fails.
        sqlite3_busy_timeout(db, 2000);
    }
    ~Sqlite()
    {
        // The statements go before the connection, because sqlite3_close refuses to close one that
        // still has statements not finalized.
        for (auto& [_, st] : cache)
            sqlite3_finalize(st);
        sqlite3_close(db);
    }
    // Gives the statement ready to bind and step. The same text gives the same statement, so
    // asking for it again ends a reading still under way through it.
    sqlite3_stmt* st(const char* sql)
    {
        auto& s = cache[sql];
        if (!s)
            sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        // SQLite does not accept new bindings on a statement that was stepped and not reset.
        // Clearing then makes a parameter left unbound NULL instead of the previous call's value.
        sqlite3_reset(s);
        sqlite3_clear_bindings(s);
        return s;
    }
    void exec(const char* sql) { sqlite3_exec(db, sql, nullptr, nullptr, nullptr); }
    // Resets every statement left stepped, so this connection holds no
    // lock between works.
    void idle()
    {
        for (auto& [_, s] : cache)
            sqlite3_reset(s);
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the caller's buffer need not outlive the
    // call.
    static void texto(sqlite3_stmt* s, int i, const char* t) { sqlite3_bind_text(s, i, t, -1, SQLITE_TRANSIENT); }
    // Reads the first column of the first row. The max() of an empty table is NULL, which reads as
    // 0, so the callers' "+ 1" starts at 1.
    long long inteiro(const char* sql)
    {
        auto* s = st(sql);
        sqlite3_step(s);
        return sqlite3_column_int64(s, 0);
    }

    long grava()
    {
        const long proposto = long(inteiro("SELECT max(Documento) FROM CatVenda")) + 1;
        // Takes the write lock at once. From here no other connection can add a sale, so a number
        // found free by the loop below stays free until the commit.
        exec("BEGIN IMMEDIATE");
        long numero = proposto;
        // The proposal was read before the lock, so another process may have used it meanwhile: if
        // 50001 was proposed and has been saved, the loop moves on to 50002.
        for (;; ++numero) {
            auto* s = st("SELECT 1 FROM CatVenda WHERE Documento = ?");
            sqlite3_bind_int64(s, 1, numero);
            if (sqlite3_step(s) != SQLITE_ROW)
                break;
        }
        // The row goes in with its number alone; the UPDATE after the lines fills in the rest.
        auto* s = st("INSERT INTO CatVenda (Documento) VALUES (?)");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        s = st("DELETE FROM CatVendaProd WHERE Documento = ?");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        // The row read is not used here; the statement is run as part of the work being timed,
        // like the lookups of the product, the cost centre and the shop below.
        s = st("SELECT CVV_D, CVQtdeParcelas FROM CatCodVenda WHERE CodVenda = '03'");
        sqlite3_step(s);
        for (int i = 0; i < kLinhas; ++i) {
            const QByteArray p = produto(1 + i * 37).toUtf8();
            s = st("SELECT 1 FROM CatItem WHERE Coditem = ?");
            texto(s, 1, p.constData());
            sqlite3_step(s);
            s = st("INSERT INTO CatVendaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário) VALUES (?, ?, ?, 2, 10.5)");
            sqlite3_bind_int64(s, 1, numero);
            sqlite3_bind_double(s, 2, i + 1);
            texto(s, 3, p.constData());
            sqlite3_step(s);
            // The stock row is found first and then changed by its rowid, so exactly one row loses
            // the 2 units even if a product had several for the shop.
            s = st("SELECT rowid FROM CatEstoque WHERE CodProduto = ? AND CodLoja = 1 ORDER BY rowid LIMIT 1");
            texto(s, 1, p.constData());
            sqlite3_step(s);
            const long long id = sqlite3_column_int64(s, 0);
            s = st("UPDATE CatEstoque SET Atual = Atual - 2 WHERE rowid = ?");
            sqlite3_bind_int64(s, 1, id);
            sqlite3_step(s);
        }
        s = st("UPDATE CatVenda SET CodLoja = 1, CodFuncionario = 0, CodCli = 0, DtPedido = '2025-03-10', QualPreço = '1',"
               " PercAcres = 0, PercDesc = 0, Total = 420, CodiVenda = '03', TipoDoc = 'V', VD = 'V', Histórico = ' '"
               " WHERE Documento = ?");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        // Read inside the transaction, so no other process can take the three consecutive codes
        // used below.
        const double primeiro = double(inteiro("SELECT max(Código) FROM CatContasPR")) + 1;
        for (int i = 0; i < 3; ++i) {
            s = st("SELECT CódigoCC FROM CatCC WHERE DescriçãoCC = '<Nenhum>'");
            sqlite3_step(s);
            s = st("SELECT Código FROM CatLoja WHERE Nome = 'LOJA CENTRAL'");
            sqlite3_step(s);
            // Each instalment is 140, a third of the sale's 420. CodOriginal ties it to the sale,
            // and that is what estorna() deletes by.
            s = st("INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, Documento,"
                   " Descrição, CodOriginal, NumParcelas, Linha, Cocont, Loja, PagRec, Pago, Dtpgto, Status, Caixa)"
                   " VALUES (?, 0, ' ', '2025-04-09', 140, '2025-03-10', ' ', '00000001', 'Conta Originária de uma Venda',"
                   " ?, 3, ?, 0, 1, 'R', 'N', NULL, 'V', NULL)");
            sqlite3_bind_double(s, 1, primeiro + i);
            sqlite3_bind_double(s, 2, double(numero));
            sqlite3_bind_int(s, 3, i + 1);
            sqlite3_step(s);
        }
        // SELECTs left on a row keep this connection's read open even after the commit; idle() is
        // what ends it.
        exec("COMMIT");
        return numero;
    }

    // Undoes what grava() wrote, in one transaction. The sale's lines must be read before they are
    // deleted, as they alone say how much stock to give back.
    void estorna(long numero)
    {
        exec("BEGIN IMMEDIATE");
        auto* s = st("SELECT CodiVenda, PedOrcaOrigem, CodLoja, TipoDoc FROM CatVenda WHERE Documento = ?");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        s = st("SELECT CVV_D FROM CatCodVenda WHERE CodVenda = '03'");
        sqlite3_step(s);
        s = st("DELETE FROM CatContasPR WHERE CodOriginal = ? AND Status = 'V'");
        sqlite3_bind_double(s, 1, double(numero));
        sqlite3_step(s);
        s = st("DELETE FROM CatCaixa WHERE Natureza = 'V' AND CodOrigem = ?");
        sqlite3_bind_double(s, 1, double(numero));
        sqlite3_step(s);
        // The lines are copied out before the updates start. The text SQLite returns is valid only
        // until the next step, so each code is kept in a string of its own.
        std::vector<std::pair<std::string, double>> linhas;
        s = st("SELECT CodProd, Quantidade FROM CatVendaProd WHERE Documento = ? ORDER BY rowid");
        sqlite3_bind_int64(s, 1, numero);
        while (sqlite3_step(s) == SQLITE_ROW)
            linhas.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)), sqlite3_column_double(s, 1));
        for (const auto& [p, q] : linhas) {
            s = st("SELECT rowid FROM CatEstoque WHERE CodProduto = ? AND CodLoja = 1 ORDER BY rowid LIMIT 1");
            texto(s, 1, p.c_str());
            sqlite3_step(s);
            const long long id = sqlite3_column_int64(s, 0);
            // Adds back the quantity read from the line, so the 2 units taken by the save return
            // to the same stock row.
            s = st("UPDATE CatEstoque SET Atual = Atual + ? WHERE rowid = ?");
            sqlite3_bind_double(s, 1, q);
            sqlite3_bind_int64(s, 2, id);
            sqlite3_step(s);
        }
        s = st("DELETE FROM CatVendaProd WHERE Documento = ?");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        // Once the highest sale's row is gone, the next grava() proposes the same number again, so
        // repeated reversals do not make the shop grow.
        s = st("DELETE FROM CatVenda WHERE Documento = ?");
        sqlite3_bind_int64(s, 1, numero);
        sqlite3_step(s);
        exec("COMMIT");
    }
};

template <class Lado>
void salva(benchmark::State& state)
{
    // Built before the loop, so opening the database and working out the instalments are not
    // timed. Each pass leaves one more sale in the shop.
    Lado lado;
    for (auto _ : state)
        benchmark::DoNotOptimize(lado.grava());
}

// Each reversal undoes a sale saved just before, outside the timing.
template <class Lado>
void estorna(benchmark::State& state)
{
    Lado lado;
    for (auto _ : state) {
        state.PauseTiming();
        const long numero = lado.grava();
        state.ResumeTiming();
        lado.estorna(numero);
    }
}

void Layer_SaveSale(benchmark::State& state) { salva<Camada>(state); }
void Layer_Reversal(benchmark::State& state) { estorna<Camada>(state); }

// The raw side's connection, made at its first work.
Sqlite& cru()
{
    static Sqlite lado;
    return lado;
}

const bench::RawWork salvaCru("Raw_SaveSale", [](bench::RawCall&) {
    benchmark::DoNotOptimize(cru().grava());
    cru().idle();
});
const bench::RawWork estornaCru("Raw_Reversal", [](bench::RawCall& call) {
    long numero = 0;
    // The save that gives the reversal something to undo is left out of the time, as PauseTiming
    // does on the other side.
    call.untimed([&] { numero = cru().grava(); });
    cru().estorna(numero);
    cru().idle();
});
void Raw_SaveSale(benchmark::State& state) { bench::iterateRaw(state, "Raw_SaveSale"); }
void Raw_Reversal(benchmark::State& state) { bench::iterateRaw(state, "Raw_Reversal"); }

// The first page (as the search window's list reads it) of "Procura
// Selecionada" over every sale number, ordered by number.
constexpr int kPagina = 256;

app::Procura procuraDeTodas()
{
    return *sales::procuraSelecionada(sales::PorDocumento, QStringLiteral("0"), QStringLiteral("99999999"));
}

void Layer_SearchFirstPage(benchmark::State& state)
{
    data::Database db = data::Database::open(caminho());
    const app::Procura p = procuraDeTodas();
    for (auto _ : state) {
        // This query has no LIMIT; the loop stops after 256 rows instead, while the raw statement
        // below carries LIMIT 256. Both read every column of the rows they take.
        auto rs = db.query(p.sql, p.valores);
        for (int i = 0; i < kPagina && !rs.eof(); ++i, rs.moveNext())
            for (int c = 0; c < rs.fieldCount(); ++c)
                benchmark::DoNotOptimize(rs.value(c));
    }
}

const bench::RawWork procuraCrua("Raw_SearchFirstPage", [](bench::RawCall&) {
    // The three statics are made in this order at the first call, each from the one before. The
    // statement is not in the connection's cache, so idle() does not reach it and the work resets
    // it itself.
    static const app::Procura p = procuraDeTodas();
    static const QByteArray sql = (p.sql + QStringLiteral(" LIMIT %1").arg(kPagina)).toUtf8();
    static sqlite3_stmt* st = [] {
        sqlite3_stmt* prepared = nullptr;
        sqlite3_prepare_v2(cru().db, sql.constData(), -1, &prepared, nullptr);
        return prepared;
    }();
    // SQLite numbers parameters from 1 and the list from 0. The values are bound as integers,
    // which suits a search by sale number.
    for (int i = 0; i < int(p.valores.size()); ++i)
        sqlite3_bind_int64(st, i + 1, p.valores[size_t(i)].toInt());
    while (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                // The text is copied into a string so that making a value from it counts in the
                // raw time, as it does in a caller that keeps what it reads.
                std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
                benchmark::DoNotOptimize(text);
            } else {
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
            }
        }
    // Ends the read and puts the statement back at its start for the next call.
    sqlite3_reset(st);
});
void Raw_SearchFirstPage(benchmark::State& state) { bench::iterateRaw(state, "Raw_SearchFirstPage"); }

// The names pair up by what follows "Layer_" and "Raw_", and imprimeFaltas looks for them in that
// form. UseManualTime makes the library count the time handed to it for the raw works instead of
// measuring the loop itself. MinTime(2) keeps a benchmark running for at least 2 seconds.
BENCHMARK(Layer_SearchFirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(Raw_SearchFirstPage)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK(Layer_SaveSale)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Raw_SaveSale)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();
BENCHMARK(Layer_Reversal)->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK(Raw_Reversal)->Unit(benchmark::kMillisecond)->MinTime(2)->UseManualTime();

// ---------------------------------------------------------------- workstations

// One workstation's side: saves sales until `segundos` have passed and
// prints one line per save, "<ms> ok" or "<ms> recusada <number>".
int estacao(int segundos)
{
    Camada camada;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::seconds(segundos);
    // The time is tested only between saves, so the last one may end after the limit.
    while (std::chrono::steady_clock::now() < fim) {
        const auto t0 = std::chrono::steady_clock::now();
        QString resultado = QStringLiteral("ok");
        try {
            camada.grava();
        } catch (const data::Error& e) {
            resultado = QStringLiteral("recusada %1").arg(e.number());
        }
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        // estacoes() reads these lines back: the time is the text before the first space, and a
        // line without " ok" counts as refused. The two must change together.
        std::printf("%.2f %s\n", ms, qPrintable(resultado));
    }
    return 0;
}

// Starts this same program eight times as a workstation, waits for all of them and sums up the
// lines they print.
void estacoes(const char* self, int segundos)
{
    constexpr int kEstacoes = 8;
    std::vector<std::unique_ptr<QProcess>> filhos;
    // All are started before any is waited for; waiting inside this loop would run them one after
    // another, with nothing to contend for.
    for (int i = 0; i < kEstacoes; ++i) {
        filhos.push_back(std::make_unique<QProcess>());
        filhos.back()->start(QString::fromLocal8Bit(self), {QStringLiteral("--estacao"), QString::number(segundos)});
    }
    std::vector<double> esperas;
    int recusadas = 0;
    for (auto& f : filhos) {
        // -1 waits without limit, since a workstation runs for as long as the caller asked.
        f->waitForFinished(-1);
        for (const QByteArray& linha : f->readAllStandardOutput().split('\n')) {
            if (linha.isEmpty())
                continue;
            // The times of refused saves go into the percentiles too.
            esperas.push_back(linha.split(' ').value(0).toDouble());
            if (!linha.contains(" ok"))
                ++recusadas;
        }
    }
    // Without any time, the percentiles and the maximum below would read from an empty vector.
    if (esperas.empty()) {
        std::printf("\nworkstations: no save\n");
        return;
    }
    std::sort(esperas.begin(), esperas.end());
    // Picks from the sorted times: of 200, p50 is the one at index 100. The smaller of the two
    // indexes keeps it inside the vector.
    auto pct = [&](double p) { return esperas[std::min(esperas.size() - 1, size_t(p * double(esperas.size())))]; };
    // Exists on Linux; elsewhere the load is printed as "?".
    QFile carga(QStringLiteral("/proc/loadavg"));
    const QByteArray load = carga.open(QIODevice::ReadOnly) ? carga.readLine().trimmed() : QByteArray("?");
    // Only accepted saves count in the rate: 2430 saves with 30 refused in 30 s make 80.0 sales/s.
    std::printf("\n%d workstations saving 20-line sales for %d s: %zu saves, %.1f sales/s, %d refused\n"
                "  time of a save (its wait for the others included): p50 %.1f ms, p99 %.1f ms, max %.1f ms\n"
                "  load average at the end: %s\n",
                kEstacoes, segundos, esperas.size(), double(esperas.size() - size_t(recusadas)) / segundos, recusadas,
                pct(0.50), pct(0.99), esperas.back(), load.constData());
}

// The goal of a save and of a reversal: within kMetaGravacao of raw
// SQLite, in elapsed and in processor time alike. Prints each miss.
constexpr double kMetaGravacao = 1.25;

void imprimeFaltas(const bench::RatioReporter& reporter)
{
    // A run's name is its work's, then its arguments after a '/'.
    const auto tempo = [](const std::map<std::string, double>& tempos, const std::string& nome) {
        // The name is cut at the first '/' and compared whole, so "Layer_SaveSale/min_time:2.000"
        // is found as "Layer_SaveSale". A name without '/' is compared as it is.
        for (const auto& [run, ms] : tempos)
            if (run.substr(0, run.find('/')) == nome)
                return ms;
        return 0.0;
    };
    std::vector<std::string> faltas;
    for (const char* trabalho : {"SaveSale", "Reversal"})
        for (const auto& [qual, tempos] : {std::pair{"time", &reporter.times}, std::pair{"CPU", &reporter.cpuTimes}}) {
            const double nosso = tempo(*tempos, std::string("Layer_") + trabalho);
            const double cru = tempo(*tempos, std::string("Raw_") + trabalho);
            // A time of 0 means that the benchmark did not run, for example because a filter left
            // it out; its pair is passed over and not counted as a miss.
            if (nosso <= 0 || cru <= 0)
                continue;
            const double razao = nosso / cru;
            // A ratio of exactly 1.25 still meets the goal.
            if (razao > kMetaGravacao)
                faltas.push_back(std::string(trabalho) + " " + qual + " " + std::to_string(razao));
        }
    std::printf("\ngoal: a save and a reversal <= %.2fx raw (time and CPU); misses: %zu\n", kMetaGravacao,
                faltas.size());
    for (const std::string& f : faltas)
        std::printf("  %s\n", f.c_str());
}

} // namespace

int main(int argc, char** argv)
{
    bench::serveRawSide();
    // Makes the shop, if there is none yet, before any workstation is started, so the eight find
    // it ready and do not each generate it.
    pasta();
    // A workstation must leave before the copying and restoring below, or it would replace the
    // database under the others.
    if (argc > 2 && std::string(argv[1]) == "--estacao")
        return estacao(std::atoi(argv[2]));
    int segundos = 30;
    // The bound leaves room for the value after the option. If the option is repeated the last one
    // counts, and a value that is not a number reads as 0, which leaves the workstations out.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--estacoes")
            segundos = std::atoi(argv[i + 1]);
    // The shop goes back as it was found when the run ends (or when the
    // next one starts, after a run cut short): the saves add sales to it.
    const QString banco = caminho(), antes = caminho() + QStringLiteral(".antes");
    // The copy exists here only if an earlier run did not reach its end. QFile::rename does not
    // overwrite, so the used database is removed first; the rename also frees the copy's name,
    // which QFile::copy would not overwrite either.
    if (QFileInfo::exists(antes)) {
        QFile::remove(banco);
        QFile::rename(antes, banco);
    }
    QFile::copy(banco, antes);
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.printRatios("Layer", "Raw");
    reporter.printCpuRatios("Layer", "Raw");
    imprimeFaltas(reporter);
    // Runs before the shop is put back, as the workstations' saves must be undone along with the
    // benchmarks'.
    if (segundos > 0)
        estacoes(argv[0], segundos);
    QFile::remove(banco);
    QFile::rename(antes, banco);
    return 0;
}
