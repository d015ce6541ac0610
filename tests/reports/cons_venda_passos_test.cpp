// The sums of the sales queries made in short statements, each over a run
// of the period's sales (or of one product's lines): the product history's
// totals and the sales per employee, store and sale code are the figures of
// the plain statements (the decimals typed, money to the cent), no
// statement reads more than a bounded number of rows, a short period's
// sums read no more than its own sales, and the products grouped, however
// many, hold the file no longer than a step at a time.

#include "cons_venda_fixture.h"
#include "linhas_por_execucao.h"

#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/convert.h"
#include "platform/data/row_reader.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "reports/soma_decimal.h"
#include "support/layer_clock.h"

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <sqlite3.h>

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

constexpr int kVendas = 900;

struct Venda {
    int doc;
    QDate data;
    bool nota;      // TipoDoc 'V'
    bool devolucao; // VD 'D'
};

struct Linha {
    int doc;
    QString prod;
    int milesimos;    // quantity in thousandths
    int centavos;     // unit price in cents
};

// 900 sales numbered 3, 6, 9 … over 2020, in four stores (a fifth without
// sales), six employees and three sale codes (a fourth never used), each
// with two lines of decimal quantities (0,1, 0,3, 2,3, 1,15, 7) at prices of
// cents (one in fifty a third, of a product not registered); one in ten a
// fiscal coupon, one in seven a return. Singles stored
// widened, as older files hold them.
class ConsultaEmPassos : public ::testing::Test {
protected:
    ConsultaEmPassos()
    {
        app::estado().CodUsuario = 1;
        auto sql = [&](const QString& s, const data::Values& v = {}) { db.execute(s, v); };
        data::Transaction t(db);
        for (int i = 1; i <= 5; ++i)
            sql(u"INSERT INTO CatLoja (Código, Nome) VALUES (?, ?)"_s, {i, u"Loja %1"_s.arg(i)});
        for (int i = 1; i <= 6; ++i)
            sql(u"INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido) VALUES (?, ?, ?, ?, ?, ?)"_s,
                {i, u"Func %1"_s.arg(i), double(float(i % 2 ? 4.6 : 2.5)), i % 3 == 0 ? "T" : "I", 1 + i % 4,
                 u"f%1"_s.arg(i)});
        const char* codigos[] = {"01", "02", "03", "04"};
        for (int i = 0; i < 4; ++i)
            sql(u"INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco) VALUES (?, ?, 'V', ?, 0)"_s,
                {codigos[i], u"Código %1"_s.arg(i + 1), i == 2 ? "N" : "S"});
        for (const char* p : {"A", "B", "C"})
            sql(u"INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"_s, {p, u"Item %1"_s.arg(p)});
        const int quantidades[] = {100, 300, 2300, 1150, 7000};
        const int precos[] = {125, 1000, 99, 330, 1};
        for (int i = 1; i <= kVendas; ++i) {
            const Venda v{3 * i, QDate(2020, 1, 1).addDays(i % 366), i % 10 != 1, i % 7 == 3};
            vendas.push_back(v);
            sql(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
                " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, 0, ?, ?, ?, 0, 0, ?, '1', ?, ?, ?)"_s,
                {v.doc, 1 + i % 4, 1 + i % 6, v.data, (i * 3137 % 100000) / 100.0, codigos[i % 3],
                 v.nota ? "V" : "CF", v.devolucao ? "D" : "V"});
            // One sale in fifty has a third line of a product no longer
            // registered ("D").
            for (int n = 0; n < (i % 50 == 0 ? 3 : 2); ++n) {
                const Linha l{v.doc, n == 2 ? u"D"_s : QString(QChar(u'A' + (i + n) % 3)), quantidades[(i + 2 * n) % 5],
                              precos[(i * 3 + n) % 5]};
                linhas.push_back(l);
                sql(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)"_s,
                    {l.doc, l.prod, n + 1, double(float(l.milesimos / 1000.0)), l.centavos / 100.0});
            }
        }
        t.commit();
        detail::linhasPorPasso = 60;
    }
    ~ConsultaEmPassos() override { detail::linhasPorPasso = passoAntes_; }

    // The totals of a history worked out here in whole thousandths and
    // hundred-thousandths: the decimals they are.
    TotaisHistorico exatos(const PeriodoConsulta& p, const FiltroProduto& f) const
    {
        long long milesimos = 0, valor = 0;
        for (const Linha& l : linhas) {
            const Venda& v = vendas[size_t(l.doc / 3 - 1)];
            if (!v.nota || v.data < p.inicial || v.data > p.final_ || (!f.todos && data::compareText(f.codigo, l.prod) != 0))
                continue;
            const int sinal = v.devolucao ? -1 : 1;
            milesimos += sinal * l.milesimos;
            // Each line's value rounded half away from zero to the cent.
            valor += sinal * (((long long)l.milesimos * l.centavos + 500) / 1000);
        }
        return {double(milesimos) / 1000, double(valor) / 100};
    }

    LojaDeTeste loja;
    data::Database& db = loja.db;
    std::vector<Venda> vendas;
    std::vector<Linha> linhas;
    const int passoAntes_ = detail::linhasPorPasso;
};

const PeriodoConsulta kAno{QDate(2020, 1, 1), QDate(2020, 12, 31)};
const PeriodoConsulta kTrimestre{QDate(2020, 3, 1), QDate(2020, 5, 31)};
const PeriodoConsulta kSemVendas{QDate(2019, 1, 1), QDate(2019, 12, 31)};

// A number as the grid shows a quantity, to six places: the plain SUM adds
// doubles, whose last digits wander over many rows.
QString aSeisCasas(const data::Value& v)
{
    if (v.kind() != data::Value::Kind::Double)
        return v.toString();
    return textoNumero(std::round(v.toDouble() * 1e6) / 1e6);
}

// Compares the answer of a kind as the window shows it with the rows of
// its plain statement, cell by cell as the grid shows them: the rows
// compared.
int linhasIguaisAsDoPlano(data::Database& db, int tipo, const PeriodoConsulta& p)
{
    const auto colunas = colunasDaConsulta(tipo);
    const app::Procura q = consultaDeVendas(tipo, p);
    data::Recordset plano = db.query(q.sql, q.valores);
    data::Recordset passos = abreConsultaDeVendas(db, tipo, p);
    EXPECT_EQ(passos.fieldCount(), plano.fieldCount());
    if (passos.fieldCount() != plano.fieldCount())
        return 0;
    for (int c = 0; c < plano.fieldCount(); ++c)
        EXPECT_EQ(passos.fieldName(c), plano.fieldName(c));
    int n = 0;
    for (; !plano.eof(); plano.moveNext(), passos.moveNext(), ++n) {
        EXPECT_FALSE(passos.eof()) << "row " << n;
        if (passos.eof())
            return n;
        for (int c = 0; c < plano.fieldCount(); ++c) {
            SCOPED_TRACE("row " + std::to_string(n) + ", column " + std::to_string(c));
            const ColunaConsulta& col = colunas[size_t(c)];
            const data::Value a = passos.value(c), b = plano.value(c);
            EXPECT_EQ(a.isNull(), b.isNull());
            if (col.formato.isEmpty() && b.kind() == data::Value::Kind::Double) {
                // A quantity: the decimal typed, where the plain sum's
                // last digits may wander.
                EXPECT_EQ(aSeisCasas(a), aSeisCasas(b));
                EXPECT_EQ(textoDaCelula(a, {}), aSeisCasas(a));
            } else {
                EXPECT_EQ(textoDaCelula(a, col.formato, col.simples), textoDaCelula(b, col.formato, col.simples));
            }
        }
    }
    EXPECT_TRUE(passos.eof());
    return n;
}

} // namespace

TEST_F(ConsultaEmPassos, HistoryTotalsAreTheExactSumsOfItsRows)
{
    const struct {
        const char* nome;
        PeriodoConsulta periodo;
        FiltroProduto produto;
    } casos[] = {{"every product, the year", kAno, {}},
                 {"every product, a quarter", kTrimestre, {}},
                 {"one product, the year", kAno, {false, u"B"_s}},
                 {"one product, a quarter", kTrimestre, {false, u"C"_s}},
                 {"a product never sold", kAno, {false, u"NADA"_s}},
                 {"a period without sales", kSemVendas, {}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const TotaisHistorico t = totaisDoHistorico(db, c.periodo, c.produto);
        const TotaisHistorico e = exatos(c.periodo, c.produto);
        EXPECT_EQ(t.quantidade, e.quantidade);
        EXPECT_EQ(t.valor, e.valor);
        // The one plain statement summing every row of the history agrees,
        // money to the cent.
        const app::Procura q = consultaDeVendas(consulta::Historico, c.periodo, c.produto);
        data::Recordset rs = db.query(u"SELECT SUM(Quantidade), "_s + somaDosValoresSql(u"Quantidade"_s, u"PreçoUnitário"_s)
                                          + u" FROM ("_s + q.sql + u")"_s,
                                      q.valores);
        EXPECT_EQ(textoNumero(t.quantidade), aSeisCasas(data::Value(rs.value(0).toDouble())));
        EXPECT_EQ(os::format(t.valor, "Currency"), os::format(rs.value(1).toDouble(), "Currency"));
    }
}

TEST_F(ConsultaEmPassos, SalesPerEmployeeStoreAndCodeAndProductsGroupedAreThoseOfThePlainStatements)
{
    for (int tipo : {consulta::Funcionario, consulta::Loja, consulta::CodVenda, consulta::Agrupados}) {
        for (const PeriodoConsulta& p : {kAno, kTrimestre, kSemVendas}) {
            SCOPED_TRACE(tituloDaConsulta(tipo).toStdString() + " from " + p.inicial.toString().toStdString());
            const int n = linhasIguaisAsDoPlano(db, tipo, p);
            // Every register row is listed; products only when sold.
            if (tipo != consulta::Agrupados || p.inicial != kSemVendas.inicial)
                EXPECT_GT(n, 0);
        }
    }
}

TEST_F(ConsultaEmPassos, NoStatementOfTheSumsReadsMoreThanAStepOfRows)
{
    LinhasPorExecucao contagem(db.path());
    // The bound: a step's lines and those of the sale that shares its last
    // sale number, each naming decimal_single twice at most.
    const int limite = 2 * (detail::linhasPorPasso + 2);
    {
        SCOPED_TRACE("history, every product");
        contagem.mais = 0;
        totaisDoHistorico(db, kAno, {});
        EXPECT_LE(contagem.mais, limite);
    }
    {
        SCOPED_TRACE("history, one product");
        contagem.mais = 0;
        totaisDoHistorico(db, kAno, {false, u"A"_s});
        EXPECT_LE(contagem.mais, limite);
    }
    for (int tipo : {consulta::Funcionario, consulta::Loja, consulta::CodVenda, consulta::Agrupados}) {
        SCOPED_TRACE(tituloDaConsulta(tipo).toStdString());
        contagem.mais = 0;
        for (data::Recordset rs = abreConsultaDeVendas(db, tipo, kAno); !rs.eof(); rs.moveNext())
            for (int c = 0; c < rs.fieldCount(); ++c)
                rs.value(c);
        EXPECT_LE(contagem.mais, limite);
        EXPECT_GT(contagem.mais, 0);
        // The plain statement, run once as it stands (not through the
        // layer, which may read it in steps of its own on a loaded machine),
        // reads every line of the year in one run.
        contagem.mais = 0;
        const app::Procura q = consultaDeVendas(tipo, kAno);
        {
            data::detail::Stmt plano = contagem.conn->prepare(q.sql, data::detail::Access::Read);
            plano.bindAll(q.valores);
            while (plano.step())
                plano.column(2, std::nullopt);
        }
        EXPECT_GT(contagem.mais, 10 * limite);
    }
}

TEST_F(ConsultaEmPassos, OneProductsHistoryIsReadInShortStatementsWithItsStatementsRowsOrderAndTotals)
{
    const testing_support::LayerClockHeld relogios;
    LinhasPorExecucao contagem(db.path());
    const int limite = 2 * (detail::linhasPorPasso + 2);
    const struct {
        const char* nome;
        PeriodoConsulta periodo;
        const char* produto;
    } casos[] = {{"the year", kAno, "B"},
                 {"a quarter", kTrimestre, "C"},
                 {"typed in small letters", kAno, "a"},
                 {"a product never sold", kAno, "NADA"},
                 {"a period without sales", kSemVendas, "A"}};
    for (const auto& c : casos) {
        const FiltroProduto produto{false, QString::fromLatin1(c.produto)};
        // The run's own order and every heading that orders the rows.
        for (int ordem : {-1, 0, 1, 5, 6, 7}) {
            SCOPED_TRACE(std::string(c.nome) + ", heading " + std::to_string(ordem));
            contagem.mais = contagem.maisDadas = 0;
            HistoricoAberto h = abreHistorico(db, c.periodo, produto, ordem);
            std::vector<QStringList> lidas;
            for (; !h.linhas.eof(); h.linhas.moveNext()) {
                QStringList l;
                for (int col = 0; col < h.linhas.fieldCount(); ++col)
                    l << h.linhas.value(col).debugText();
                lidas.push_back(l);
            }
            EXPECT_LE(contagem.mais, limite);
            // Its rows are given with the file let go.
            EXPECT_LE(contagem.maisDadas, 1);
            // The plain statement's rows, its ties in sale-number order.
            app::Procura q = consultaDeVendas(consulta::Historico, c.periodo, produto, TipoVenda::Todas, ordem);
            q.sql += u", CatVendaProd.Documento, CatVendaProd.rowid"_s;
            data::Recordset plano = db.query(q.sql, q.valores);
            ASSERT_EQ(h.linhas.fieldCount(), plano.fieldCount());
            for (int col = 0; col < plano.fieldCount(); ++col)
                EXPECT_EQ(h.linhas.fieldName(col), plano.fieldName(col));
            size_t n = 0;
            for (; !plano.eof(); plano.moveNext(), ++n) {
                ASSERT_LT(n, lidas.size());
                for (int col = 0; col < plano.fieldCount(); ++col)
                    ASSERT_EQ(lidas[n][col], plano.value(col).debugText()) << "row " << n << ", column " << col;
            }
            EXPECT_EQ(n, lidas.size());
            if (std::string(c.nome) == "the year")
                EXPECT_GT(int(n), 3 * limite);
            // Its totals are those of its rows, to the decimal.
            ASSERT_TRUE(h.totais);
            const TotaisHistorico e = exatos(c.periodo, produto);
            EXPECT_EQ(h.totais->quantidade, e.quantidade);
            EXPECT_EQ(h.totais->valor, e.valor);
        }
    }
    // The plain statement of the year's "B", run once as it stands, reads
    // every line of the product in one run.
    contagem.mais = 0;
    const app::Procura q = consultaDeVendas(consulta::Historico, kAno, {false, u"B"_s});
    {
        data::detail::Stmt plano = contagem.conn->prepare(q.sql, data::detail::Access::Read);
        plano.bindAll(q.valores);
        while (plano.step())
            plano.column(2, std::nullopt);
    }
    EXPECT_GT(contagem.mais, 3 * limite);
}

TEST_F(ConsultaEmPassos, OneProductsHistoryCopiesAsManyLinesAStatementAsTheLayersTimeAllows)
{
    const testing_support::LayerClockHeld relogios;
    int linhasDeB = 0;
    for (const Linha& l : linhas)
        linhasDeB += l.prod == u"B"_s;
    ASSERT_GT(linhasDeB, 8 * detail::linhasPorPasso);
    const struct {
        const char* nome;
        std::chrono::microseconds tempo;
        int porExecucao;   // the most lines one statement copies
        int execucoes;     // the most statements that copy lines
    } casos[] = {
        // Time enough: the least step first, then whole steps.
        {"time enough", std::chrono::hours(1), detail::linhasPorPasso, linhasDeB / detail::linhasPorPasso + 2},
        // No time at all: the least step each time.
        {"no time", std::chrono::microseconds(0), detail::linhasPorPasso / 16, linhasDeB},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        data::detail::slicedReadTime = c.tempo;
        LinhasPorExecucao contagem(db.path());
        HistoricoAberto h = abreHistorico(db, kAno, {false, u"B"_s});
        // A sale holds one line of "B" at most: a step ends at a line.
        EXPECT_LE(contagem.mais, c.porExecucao);
        EXPECT_LE(contagem.execucoes, c.execucoes);
        EXPECT_GE(contagem.execucoes, linhasDeB / (2 * c.porExecucao));
        ASSERT_TRUE(h.totais);
        EXPECT_EQ(h.totais->quantidade, exatos(kAno, {false, u"B"_s}).quantidade);
    }
}

TEST_F(ConsultaEmPassos, OneProductsHistoryNamesItsCustomersAndStoresFromARegisterSmallerOrLargerThanIt)
{
    const testing_support::LayerClockHeld relogios;
    // Every cell of every row, as its statement gives it.
    auto celulas = [](data::Recordset& rs) {
        std::vector<QStringList> linhas;
        for (; !rs.eof(); rs.moveNext()) {
            QStringList l;
            for (int c = 0; c < rs.fieldCount(); ++c)
                l << rs.value(c).debugText();
            linhas.push_back(l);
        }
        return linhas;
    };
    // Read whole (a few customers), or by the codes the history holds
    // (more customers than the history has lines); a sale's customer may
    // be missing from the register, and store 5 has no sales.
    for (int fichas : {4, 3000}) {
        SCOPED_TRACE(std::to_string(fichas) + " customers");
        {
            data::Transaction t(db);
            db.execute(u"DELETE FROM CatFicha"_s);
            for (int i = 1; i <= fichas; ++i)
                db.execute(u"INSERT INTO CatFicha (Código, Nome) VALUES (?, ?)"_s, {i, u"Cliente %1"_s.arg(i)});
            db.execute(u"UPDATE CatVenda SET CodCli = Documento % ?"_s, {fichas + 2});
            t.commit();
        }
        for (int ordem : {-1, 5, 6}) {
            SCOPED_TRACE("heading " + std::to_string(ordem));
            HistoricoAberto h = abreHistorico(db, kAno, {false, u"B"_s}, ordem);
            app::Procura q = consultaDeVendas(consulta::Historico, kAno, {false, u"B"_s}, TipoVenda::Todas, ordem);
            q.sql += u", CatVendaProd.Documento, CatVendaProd.rowid"_s;
            data::Recordset plano = db.query(q.sql, q.valores);
            const std::vector<QStringList> esperadas = celulas(plano);
            ASSERT_GT(esperadas.size(), 100u);
            EXPECT_EQ(celulas(h.linhas), esperadas);
        }
    }
}

TEST_F(ConsultaEmPassos, AHistorySummedStepByStepCountsTheSalesThatStoodWhenItBegan)
{
    SomaDoHistorico soma(db, kAno, {});
    ASSERT_FALSE(soma.passo());
    ASSERT_FALSE(soma.completa());
    // Another sale of the year is recorded while the sum is under way.
    const int nova = 3 * kVendas + 3;
    db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
               " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, 0, 1, 1, ?, 0, 0, 7, '1', '01', 'V', 'V')"_s,
               {nova, QDate(2020, 6, 1)});
    db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, 'A', 1, 7, 1)"_s,
               {nova});
    int passos = 1;
    while (!soma.passo())
        ++passos;
    EXPECT_GT(passos, 10);   // one short statement a step, not one for all
    EXPECT_TRUE(soma.completa());
    const TotaisHistorico e = exatos(kAno, {});
    EXPECT_EQ(soma.totais().quantidade, e.quantidade);
    EXPECT_EQ(soma.totais().valor, e.valor);
    // A complete sum takes no more steps.
    EXPECT_TRUE(soma.passo());
    EXPECT_EQ(soma.totais().quantidade, e.quantidade);

    // A sum begun afterwards counts the new sale.
    const TotaisHistorico depois = totaisDoHistorico(db, kAno, {});
    EXPECT_EQ(depois.quantidade, os::somaDecimal(e.quantidade, 7));
    EXPECT_EQ(depois.valor, os::somaDecimal(e.valor, 7));
}

namespace {

// Counts, while it lives, the virtual-machine steps of every statement run
// on the connection: the work of reading the rows they read.
struct PassosDaMaquina {
    explicit PassosDaMaquina(const QString& caminho) : conn(data::detail::Connection::acquire(caminho))
    {
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* self, void* stmt, void*) {
                static_cast<PassosDaMaquina*>(self)->passos +=
                    sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
                return 0;
            },
            this);
    }
    ~PassosDaMaquina() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    PassosDaMaquina(const PassosDaMaquina&) = delete;
    PassosDaMaquina& operator=(const PassosDaMaquina&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    long long passos = 0;
};

} // namespace

TEST_F(ConsultaEmPassos, TheSumsReadThePeriodsSalesAloneNotEverySaleOfTheFile)
{
    // A month holds about a twelfth of the year's sales.
    const PeriodoConsulta mes{QDate(2020, 3, 1), QDate(2020, 3, 31)};
    const struct {
        const char* nome;
        std::function<void(const PeriodoConsulta&)> soma;
    } casos[] = {
        {"history, every product", [&](const PeriodoConsulta& p) { totaisDoHistorico(db, p, {}); }},
        {"per employee", [&](const PeriodoConsulta& p) { abreConsultaDeVendas(db, consulta::Funcionario, p); }},
        {"per store", [&](const PeriodoConsulta& p) { abreConsultaDeVendas(db, consulta::Loja, p); }},
        {"per sale code", [&](const PeriodoConsulta& p) { abreConsultaDeVendas(db, consulta::CodVenda, p); }},
        {"products grouped", [&](const PeriodoConsulta& p) { abreConsultaDeVendas(db, consulta::Agrupados, p); }},
    };
    PassosDaMaquina trabalho(db.path());
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        trabalho.passos = 0;
        c.soma(kAno);
        const long long ano = trabalho.passos;
        trabalho.passos = 0;
        c.soma(mes);
        EXPECT_LT(trabalho.passos * 4, ano);
        trabalho.passos = 0;
        c.soma(kSemVendas);
        EXPECT_LT(trabalho.passos * 20, ano);
    }
}

namespace {

// Counts, while it lives, the virtual-machine steps of each run of a
// statement that holds the file's read lock while it gives its rows (a
// statement of bound values alone holds none), keeping the most of any
// run and how many runs there were.
struct TrabalhoSobOArquivo {
    explicit TrabalhoSobOArquivo(const QString& caminho) : conn(data::detail::Connection::acquire(caminho))
    {
        sqlite3_trace_v2(conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_ROW | SQLITE_TRACE_PROFILE,
                         &TrabalhoSobOArquivo::nota, this);
    }
    ~TrabalhoSobOArquivo() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    TrabalhoSobOArquivo(const TrabalhoSobOArquivo&) = delete;
    TrabalhoSobOArquivo& operator=(const TrabalhoSobOArquivo&) = delete;

    static int nota(unsigned tipo, void* self, void* p, void*)
    {
        auto* t = static_cast<TrabalhoSobOArquivo*>(self);
        auto* st = static_cast<sqlite3_stmt*>(p);
        switch (tipo) {
        case SQLITE_TRACE_STMT:
            sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
            t->segura[st] = false;
            break;
        case SQLITE_TRACE_ROW:
            if (sqlite3_txn_state(sqlite3_db_handle(st), "main") != SQLITE_TXN_NONE)
                t->segura[st] = true;
            break;
        default: {
            const int passos = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 1);
            if (t->segura[st]) {
                t->maior = std::max(t->maior, passos);
                ++t->comandos;
            }
            t->segura.erase(st);
        }
        }
        return 0;
    }

    std::shared_ptr<data::detail::Connection> conn;
    std::map<sqlite3_stmt*, bool> segura;
    int maior = 0;
    int comandos = 0;
};

} // namespace

TEST_F(ConsultaEmPassos, ProductsGroupedOfManyProductsHoldTheFileForNoMoreThanAStepEach)
{
    // 2,000 more products sold over the year, a line each in a sale of its
    // own, nine in ten of them registered.
    constexpr int kProdutos = 2000;
    {
        data::Transaction t(db);
        for (int i = 0; i < kProdutos; ++i) {
            const QString codigo = u"P%1"_s.arg(i, 4, 10, QChar(u'0'));
            if (i % 10 != 0)
                db.execute(u"INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"_s,
                           {codigo, u"Produto %1"_s.arg(i)});
            db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)"_s,
                       {3 * (1 + i % kVendas), codigo, 4 + i / kVendas, double(float((i % 7 + 1) / 10.0)), (i % 900 + 1) / 100.0});
        }
        t.commit();
    }
    // The same statements wherever the test runs (see LayerClockHeld).
    testing_support::LayerClockHeld relogio;
    {
        TrabalhoSobOArquivo trabalho(db.path());
        int linhas = 0;
        for (data::Recordset rs = abreConsultaDeVendas(db, consulta::Agrupados, kAno); !rs.eof(); rs.moveNext(), ++linhas)
            for (int c = 0; c < rs.fieldCount(); ++c)
                rs.value(c);
        EXPECT_EQ(linhas, kProdutos + 4);
        EXPECT_GT(trabalho.comandos, 0);
        // The bound: a step's lines or a slice of the products' names, some
        // dozen machine steps a row; the groups, many more rows than a
        // step, are given with the file let go.
        EXPECT_LE(trabalho.maior, 25 * detail::linhasPorPasso);
    }
    EXPECT_EQ(linhasIguaisAsDoPlano(db, consulta::Agrupados, kAno), kProdutos + 4);
}

TEST_F(ConsultaEmPassos, SurchargesAndDiscountsHoldTheFileForASliceOfSalesAtATime)
{
    // Two sales in three with a surcharge and a discount.
    db.execute(u"UPDATE CatVenda SET PercAcres = 2.5, PercDesc = 1.5, Total = Total + 7 WHERE Documento % 9 <> 0"_s);
    const int comPercentual = kVendas - kVendas / 3;
    // Each slice as short as it can be, so that the bound below does not
    // hang on how many rows a slice of some milliseconds holds.
    testing_support::LayerClockHeld relogio;
    data::detail::slicedReadTime = std::chrono::microseconds(0);
    for (const int tipo : {consulta::Acrescimo, consulta::Desconto}) {
        SCOPED_TRACE(tipo);
        int todos = 0;
        {
            // The plain statement read whole: the work of every row.
            const app::Procura q = consultaDeVendas(tipo, kAno);
            TrabalhoSobOArquivo inteiro(db.path());
            for (data::RowReader rs = db.read(q.sql, q.valores); rs.next();)
                ++todos;
            ASSERT_EQ(todos, comPercentual);
            ASSERT_GT(inteiro.maior, 0);
            todos = inteiro.maior;
        }
        TrabalhoSobOArquivo trabalho(db.path());
        int linhas = 0;
        for (data::Recordset rs = abreConsultaDeVendas(db, tipo, kAno); !rs.eof(); rs.moveNext(), ++linhas)
            for (int c = 0; c < rs.fieldCount(); ++c)
                rs.value(c);
        EXPECT_EQ(linhas, comPercentual);
        // No statement holds the file for half the work of the whole: the
        // first page's rows, then slices of a few sales each.
        EXPECT_GT(trabalho.comandos, 10);
        EXPECT_LT(trabalho.maior, todos / 2);
    }
}
