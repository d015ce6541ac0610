// The sales charts summed in short statements, each over a run of the
// period's documents in the order of their dates: every chart kind gives
// the rows and figures of its plain statement (the decimals typed, money to
// the cent, shares to two places), and no statement reads more than a
// bounded number of rows.

#include "app/estado.h"
#include "app/shop_database.h"
#include "platform/data/connection.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "reports/FrmGrafVenda_consultas.h"
#include "reports/cons_venda_consultas.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Counts, while it lives, the calls that one run of a statement makes to
// decimal_single (once or twice a line's quantity) and to substr (once or
// twice a document's month), keeping the most of any run of each; both
// still answer as before.
struct ChamadasPorExecucao {
    explicit ChamadasPorExecucao(const QString& caminho) : conn(data::detail::Connection::acquire(caminho))
    {
        sqlite3_create_function(
            conn->handle(), data::kSingleDecimalFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
            [](sqlite3_context* ctx, int, sqlite3_value** v) {
                auto* self = static_cast<ChamadasPorExecucao*>(sqlite3_user_data(ctx));
                self->maisDecimais = std::max(self->maisDecimais, ++self->decimais);
                if (sqlite3_value_type(v[0]) == SQLITE_NULL)
                    sqlite3_result_null(ctx);
                else
                    sqlite3_result_double(ctx, data::singleAsDecimal(sqlite3_value_double(v[0])));
            },
            nullptr, nullptr);
        // The months' substr: a stored date's ASCII characters from a
        // position, counted from 1.
        sqlite3_create_function(
            conn->handle(), "substr", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, this,
            [](sqlite3_context* ctx, int, sqlite3_value** v) {
                auto* self = static_cast<ChamadasPorExecucao*>(sqlite3_user_data(ctx));
                self->maisMeses = std::max(self->maisMeses, ++self->meses);
                const auto* texto = reinterpret_cast<const char*>(sqlite3_value_text(v[0]));
                if (!texto) {
                    sqlite3_result_null(ctx);
                    return;
                }
                const int tamanho = int(std::strlen(texto));
                const int de = std::clamp(sqlite3_value_int(v[1]) - 1, 0, tamanho);
                const int quantos = std::clamp(sqlite3_value_int(v[2]), 0, tamanho - de);
                sqlite3_result_text(ctx, texto + de, quantos, SQLITE_TRANSIENT);
            },
            nullptr, nullptr);
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT,
            [](unsigned, void* self, void*, void*) {
                auto* c = static_cast<ChamadasPorExecucao*>(self);
                c->decimais = c->meses = 0;
                return 0;
            },
            this);
    }
    ~ChamadasPorExecucao()
    {
        sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr);
        // SQLite's own substr again.
        sqlite3_create_function(conn->handle(), "substr", 3, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, nullptr,
                                nullptr, nullptr);
    }
    ChamadasPorExecucao(const ChamadasPorExecucao&) = delete;
    ChamadasPorExecucao& operator=(const ChamadasPorExecucao&) = delete;

    void zera() { maisDecimais = maisMeses = 0; }

    std::shared_ptr<data::detail::Connection> conn;
    int decimais = 0, meses = 0;
    int maisDecimais = 0, maisMeses = 0;
};

constexpr int kVendasDoGrafico = 1500;

// 1,500 sales numbered 2, 4, 6 … over 2020, about four a day and numbered
// out of the order of their dates (one in eleven at 10:30 of its day), in
// two stores, of six employees and an unknown one, three sale codes and
// none; one in ten a fiscal coupon, one in four from a quotation, one in
// thirteen without lines, the others with one to three lines of fourteen
// items in decimal quantities (0,1, 0,3, 2,3, 1,15, 7) at prices of cents,
// singles stored widened. And 300 quotations of 2020, a line each.
class GraficosEmPassos : public ::testing::Test {
protected:
    GraficosEmPassos()
    {
        app::estado().CodUsuario = 1;
        auto sql = [&](const QString& s, const data::Values& v = {}) { db.execute(s, v); };
        data::Transaction t(db);
        sql(u"INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central'), (2, 'Filial')"_s);
        for (int i = 1; i <= 6; ++i)
            sql(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"_s,
                {i, u"Func %1"_s.arg(i), u"f%1"_s.arg(i)});
        const char* codigos[] = {"01", "02", "03"};
        for (int i = 0; i < 3; ++i)
            sql(u"INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D) VALUES (?, ?, 'V')"_s,
                {codigos[i], u"Código %1"_s.arg(i + 1)});
        for (int i = 0; i < 14; ++i)
            sql(u"INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"_s,
                {QString(QChar(u'A' + i)), u"Item %1"_s.arg(QChar(u'A' + i))});
        const int quantidades[] = {100, 300, 2300, 1150, 7000};
        const int precos[] = {125, 1000, 99, 330, 1};
        for (int i = 1; i <= kVendasDoGrafico; ++i) {
            QString dia = QDate(2020, 1, 1).addDays(i * 7 % 366).toString(u"yyyy-MM-dd"_s);
            if (i % 11 == 0)
                dia += u" 10:30:00"_s;
            sql(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, CodiVenda,"
                " TipoDoc, VD, PedOrcaOrigem) VALUES (?, 0, ?, ?, ?, ?, ?, ?, 'V', ?)"_s,
                {2 * i, i % 5 == 0 ? 2 : 1, i % 97 == 0 ? 99 : 1 + i % 6, dia, (i * 3137 % 100000) / 100.0,
                 i % 89 == 0 ? data::Value() : data::Value(codigos[i % 3]), i % 10 == 1 ? "CF" : "V",
                 i % 4 == 0 ? i : 0});
            const int linhas = i % 13 == 0 ? 0 : 1 + i % 3;
            for (int n = 0; n < linhas; ++n)
                sql(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)"_s,
                    {2 * i, QString(QChar(u'A' + (i + 5 * n) % 14)), n + 1,
                     double(float(quantidades[(i + 2 * n) % 5] / 1000.0)), precos[(i * 3 + n) % 5] / 100.0});
        }
        for (int i = 1; i <= 300; ++i) {
            sql(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total)"
                " VALUES (?, 0, 1, 1, ?, ?)"_s,
                {i, QDate(2020, 1, 1).addDays(i * 5 % 366), (i * 731 % 10000) / 100.0});
            sql(u"INSERT INTO CatOrcaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, 'A', 1, ?, 3)"_s,
                {i, double(float(quantidades[i % 5] / 1000.0))});
        }
        t.commit();
        detail::linhasPorPasso = 60;
    }
    ~GraficosEmPassos() override { detail::linhasPorPasso = passoAntes_; }

    LojaDeTeste loja;
    data::Database& db = loja.db;
    const int passoAntes_ = detail::linhasPorPasso;
};

struct PeriodoDoGrafico {
    const char* nome;
    QDate inicio, fim;
};
const PeriodoDoGrafico kPeriodosDoGrafico[] = {{"the year", {2020, 1, 1}, {2020, 12, 31}},
                                              {"a quarter", {2020, 3, 1}, {2020, 5, 31}},
                                              {"one day", {2020, 2, 10}, {2020, 2, 10}},
                                              {"a year without sales", {2019, 1, 1}, {2019, 12, 31}}};

const std::pair<const char*, int> kTiposDoGrafico[] = {
    {"top items", GraficoDezMais}, {"per employee", GraficoFuncionario}, {"per sale code", GraficoCodVenda}};
const std::pair<const char*, Medida> kMedidasDoGrafico[] = {
    {"quantity", Medida::Quantidade}, {"value", Medida::Valor}, {"share", Medida::Porcentagem}};

// A number rounded to `casas` decimal places, as text.
QString aCasas(double v, int casas)
{
    const double escala = std::pow(10.0, casas);
    return data::numberToText(std::round(v * escala) / escala);
}

// A month's figure as its table shows it: a quantity to six places (the
// plain SUM adds doubles, whose last digits wander over many rows), money to
// the cent, a share to two places.
QString textoDoMes(Medida medida, double v)
{
    switch (medida) {
    case Medida::Quantidade: return aCasas(v, 6);
    case Medida::Valor: return os::format(os::roundHalfAway(v, 2), "Currency");
    default: return os::format(os::roundHalfAway(v, 2), "00.00");
    }
}

} // namespace

TEST_F(GraficosEmPassos, EveryPeriodChartIsThatOfItsPlainStatement)
{
    for (const auto& [nomeTipo, tipo] : kTiposDoGrafico) {
        for (const auto& [nomeMedida, medida] : kMedidasDoGrafico) {
            for (const PeriodoDoGrafico& p : kPeriodosDoGrafico) {
                SCOPED_TRACE(std::string(nomeTipo) + ", " + nomeMedida + ", " + p.nome);
                const ConsultaGrafico c = consultaDoPeriodo(tipo, medida, p.inicio, p.fim);
                data::Recordset plano = db.query(c.sql, c.valores);
                data::Recordset passos = abreGraficoDoPeriodo(db, tipo, medida, p.inicio, p.fim);
                ASSERT_EQ(passos.fieldCount(), plano.fieldCount());
                for (int f = 0; f < plano.fieldCount(); ++f)
                    EXPECT_EQ(passos.fieldName(f), plano.fieldName(f));
                int n = 0;
                for (; !plano.eof(); plano.moveNext(), passos.moveNext(), ++n) {
                    ASSERT_FALSE(passos.eof()) << "row " << n;
                    for (int f = 0; f < plano.fieldCount(); ++f) {
                        SCOPED_TRACE("row " + std::to_string(n) + ", " + plano.fieldName(f).toStdString());
                        const data::Value a = passos.value(f), b = plano.value(f);
                        const QString campo = plano.fieldName(f);
                        EXPECT_EQ(a.isNull(), b.isNull());
                        if (b.kind() != data::Value::Kind::Double) {
                            EXPECT_EQ(a.toString(), b.toString());
                            continue;
                        }
                        // The same number, but for the last digits of the
                        // plain statement's binary sum: where those fall
                        // just short of a half cent, the plain figure shows
                        // a cent less than the sum it stands for.
                        EXPECT_NEAR(a.toDouble(), b.toDouble(), 1e-9 * std::max(1.0, std::fabs(b.toDouble())));
                        // Summed in steps, a quantity (thousandths) and a
                        // value (thousandths at cents) is the decimal it
                        // adds up to.
                        if (campo == u"Quantidade")
                            EXPECT_EQ(data::numberToText(a.toDouble()), aCasas(a.toDouble(), 3));
                        if (campo == u"Valor" || campo == u"TVenda")
                            EXPECT_EQ(data::numberToText(a.toDouble()), aCasas(a.toDouble(), 5));
                    }
                }
                EXPECT_TRUE(passos.eof());
                EXPECT_EQ(n > 0, p.inicio.year() == 2020);
            }
        }
    }
}

TEST_F(GraficosEmPassos, EveryYearChartIsThatOfItsPlainStatement)
{
    const std::pair<const char*, Serie> series[] = {{"sales", Serie::Vendas},
                                                    {"sales from quotations", Serie::VendasDeOrcamentos},
                                                    {"quotations", Serie::Orcamentos}};
    for (const auto& [nomeSerie, serie] : series) {
        for (const auto& [nomeMedida, medida] : kMedidasDoGrafico) {
            for (int ano : {2020, 2019}) {
                SCOPED_TRACE(std::string(nomeSerie) + ", " + nomeMedida + ", " + std::to_string(ano));
                const MesesDaSerie passos = mesesDaSerie(db, serie, medida, ano);
                // The twelve months as the plain statement gives them.
                const ConsultaGrafico c = consultaDoAno(serie, medida, ano);
                const QString campo = medida == Medida::Quantidade ? u"Quantidade"_s
                                      : medida == Medida::Valor    ? u"Venda"_s
                                                                   : u"Porcentagem"_s;
                std::array<double, 12> plano{};
                for (data::Recordset rs = db.query(c.sql, c.valores); !rs.eof(); rs.moveNext())
                    plano[size_t(rs[u"Mes"_s].toString().toInt() - 1)] = rs[campo].toDouble();
                bool algum = false;
                for (size_t m = 0; m < 12; ++m) {
                    SCOPED_TRACE("month " + std::to_string(m + 1));
                    EXPECT_EQ(passos.textos[m], textoDoMes(medida, plano[m]));
                    EXPECT_EQ(textoDoMes(medida, passos.valores[m]), textoDoMes(medida, plano[m]));
                    algum = algum || plano[m] != 0;
                }
                EXPECT_EQ(algum, ano == 2020);
            }
        }
    }
}

TEST_F(GraficosEmPassos, NoStatementOfTheSumsReadsMoreThanAStepOfRows)
{
    ChamadasPorExecucao contagem(db.path());
    // A step's documents read with their lines (at most three a sale, a
    // quarter of the step's rows in sales) or alone (the step's rows), each
    // row naming each function twice at most.
    const int limite = 2 * detail::linhasPorPasso;
    const auto confere = [&](const ConsultaGrafico& plana, const std::function<void()>& emPassos) {
        contagem.zera();
        emPassos();
        EXPECT_LE(contagem.maisDecimais, limite);
        EXPECT_LE(contagem.maisMeses, limite);
        EXPECT_GT(contagem.maisDecimais + contagem.maisMeses, 0);
        // The plain statement, run once as it stands (not through the
        // layer, which may read it in steps of its own on a loaded machine),
        // reads every document of the year in one run.
        contagem.zera();
        {
            data::detail::Stmt plano = contagem.conn->prepare(plana.sql, data::detail::Access::Read);
            plano.bindAll(plana.valores);
            while (plano.step())
                plano.column(0, std::nullopt);
        }
        EXPECT_GT(std::max(contagem.maisDecimais, contagem.maisMeses), 2 * limite);
    };
    const QDate inicio(2020, 1, 1), fim(2020, 12, 31);
    for (const auto& [nomeTipo, tipo] : kTiposDoGrafico) {
        for (const auto& [nomeMedida, medida] : kMedidasDoGrafico) {
            SCOPED_TRACE(std::string(nomeTipo) + ", " + nomeMedida);
            confere(consultaDoPeriodo(tipo, medida, inicio, fim), [&] {
                for (data::Recordset rs = abreGraficoDoPeriodo(db, tipo, medida, inicio, fim); !rs.eof(); rs.moveNext())
                    for (int f = 0; f < rs.fieldCount(); ++f)
                        rs.value(f);
            });
        }
    }
    for (const auto& [nomeSerie, serie] : {std::pair{"year's sales", Serie::Vendas},
                                           std::pair{"year's sales from quotations", Serie::VendasDeOrcamentos}}) {
        for (const auto& [nomeMedida, medida] : kMedidasDoGrafico) {
            SCOPED_TRACE(std::string(nomeSerie) + ", " + nomeMedida);
            confere(consultaDoAno(serie, medida, 2020), [&] { mesesDaSerie(db, serie, medida, 2020); });
        }
    }
}

// A year in which more items sold than one statement can take as values
// (12,000, three to a sale): the top ten, ties at the tenth place included,
// are those of the plain statement, and no statement of the chart reads
// more than a step of lines.
TEST_F(GraficosEmPassos, TheTopTenAmongMoreItemsThanAStatementTakesReadsInSteps)
{
    constexpr int kItens = 12'000;
    {
        data::Transaction t(db);
        for (int k = 0; k < kItens; ++k)
            db.execute(u"INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES (?, ?, 'P')"_s,
                       {u"Z%1"_s.arg(k, 5, 10, QChar(u'0')), u"Item Z%1"_s.arg(k)});
        for (int v = 0; v < kItens / 3; ++v) {
            const int doc = 100'000 + v;
            db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, CodiVenda,"
                       " TipoDoc, VD, PedOrcaOrigem) VALUES (?, 0, 1, 1, ?, 1, '01', 'V', 'V', 0)"_s,
                       {doc, QDate(2021, 1, 1).addDays(v % 365)});
            for (int n = 0; n < 3; ++n) {
                // Items 0 to 8 sell 100 down to 92; 9, 10 and 11 tie at 50
                // for the tenth place; the others sell a few thousandths.
                const int k = 3 * v + n;
                const double quantidade = k < 9 ? 100 - k : k < 12 ? 50 : (k % 997 + 1) / 1000.0;
                db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                           " VALUES (?, ?, ?, ?, 1)"_s,
                           {doc, u"Z%1"_s.arg(k, 5, 10, QChar(u'0')), n + 1, double(float(quantidade))});
            }
        }
        t.commit();
    }
    const QDate inicio(2021, 1, 1), fim(2021, 12, 31);
    ChamadasPorExecucao contagem(db.path());
    for (const auto& [nomeMedida, medida] : kMedidasDoGrafico) {
        SCOPED_TRACE(nomeMedida);
        const ConsultaGrafico c = consultaDoPeriodo(GraficoDezMais, medida, inicio, fim);
        QStringList plano;
        for (data::Recordset rs = db.query(c.sql, c.valores); !rs.eof(); rs.moveNext())
            plano << rs.value(u"Código"_s).toString() + u" "_s + aCasas(rs.value(u"Quantidade"_s).toDouble(), 3);
        ASSERT_EQ(plano.size(), 12);
        contagem.zera();
        QStringList passos;
        for (data::Recordset rs = abreGraficoDoPeriodo(db, GraficoDezMais, medida, inicio, fim); !rs.eof();
             rs.moveNext())
            passos << rs.value(u"Código"_s).toString() + u" "_s + aCasas(rs.value(u"Quantidade"_s).toDouble(), 3);
        EXPECT_EQ(passos, plano);
        EXPECT_LE(contagem.maisDecimais, 2 * detail::linhasPorPasso);
    }
}
