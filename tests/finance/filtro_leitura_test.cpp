// How the receivables grid's filter reads a large table: the rows, order
// and sums it shows are those of the period's statement read whole, while
// no statement it runs does more than a small share of one pass over the
// table (another workstation's save waits for none of them long).

#include "finance/contas_fixture.h"
#include "finance/filtro_contas.h"

#include "db/schema_check.h"
#include "platform/data/connection.h"
#include "support/layer_clock.h"

#include <algorithm>
#include <cmath>
#include <sqlite3.h>

using namespace financas_teste;

namespace {

constexpr int kContasGrandes = 20'000;

// The most work (virtual-machine steps) that one run of any statement on
// `conn` did while it lived.
struct TrabalhoPorComando {
    explicit TrabalhoPorComando(std::shared_ptr<data::detail::Connection> c) : conn(std::move(c))
    {
        // Statements prepared before start counting from here.
        for (sqlite3_stmt* s = sqlite3_next_stmt(conn->handle(), nullptr); s; s = sqlite3_next_stmt(conn->handle(), s))
            sqlite3_stmt_status(s, SQLITE_STMTSTATUS_VM_STEP, 1);
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_PROFILE,
            [](unsigned, void* arg, void* stmt, void*) {
                auto* self = static_cast<TrabalhoPorComando*>(arg);
                const int n = sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 0);
                self->maior = std::max(self->maior, n);
                ++self->comandos;
                sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt), SQLITE_STMTSTATUS_VM_STEP, 1);
                return 0;
            },
            this);
    }
    ~TrabalhoPorComando() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    TrabalhoPorComando(const TrabalhoPorComando&) = delete;
    TrabalhoPorComando& operator=(const TrabalhoPorComando&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    int maior = 0;
    int comandos = 0;
};

class LeituraDoFiltro : public LojaComBanco {
protected:
    // Receivables and payables due over 2008 and 2009, open, settled ("S",
    // "s" and " ") with a settlement date around the due date or none, with
    // and without a customer; codes in no order of the due dates.
    void SetUp() override
    {
        banco.execute(QStringLiteral(
                          "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?), "
                          "d(i, venc, pago) AS (SELECT i, date('2008-01-01', '+' || (i * 37 % 730) || ' days'), "
                          "CASE WHEN i % 3 = 0 THEN 'S' WHEN i % 11 = 0 THEN ' ' WHEN i % 13 = 0 THEN 's' ELSE 'N' END "
                          "FROM k) "
                          "INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, "
                          "Documento, Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, NumParcelas, Linha, Caixa, "
                          "Cocont, Loja) SELECT (i * 7919) % 100003, CASE WHEN i % 7 = 0 THEN 0 ELSE i % 50 + 1 END, "
                          "'CH1', venc, (i * 7919 % 100000) / 100.0, venc, 'Boleto', 'NF' || i, 'Conta', "
                          "CASE WHEN i % 8 = 0 THEN 'P' ELSE 'R' END, pago, "
                          "CASE WHEN pago = 'N' OR i % 17 = 0 THEN NULL ELSE date(venc, '+' || (i % 40 - 10) || ' days') END, "
                          "i % 5, CASE WHEN i % 4 = 0 THEN 'A' ELSE 'V' END, 3, 1 + i % 3, 'N', 0, 1 FROM d"),
                      {kContasGrandes});
        for (int codigo = 1; codigo <= 50; codigo += 7)
            insereFicha(banco, codigo, QStringLiteral("CLIENTE %1").arg(codigo));
    }

    // The period's rows (their codes, in order) and sums, as the period's
    // statement read whole gives them.
    struct Visto {
        QStringList codigos;
        finance::Totais totais;
        long long centavosAPagar = 0, centavosPagos = 0;   // the sums added exactly, in cents
    };
    Visto lidoInteiro(const QDate& inicio, const QDate& fim)
    {
        const finance::Consulta c = finance::consultaDoPeriodo(inicio, fim);
        Visto v;
        for (data::Recordset rs = banco.query(c.sql, c.valores); !rs.eof(); rs.moveNext()) {
            v.codigos << rs.value(0).toString();
            v.totais.soma(rs[QStringLiteral("pago")].toString(), rs[QStringLiteral("valor")]);
            (rs[QStringLiteral("pago")].toString() == QStringLiteral("S") ? v.centavosPagos : v.centavosAPagar) +=
                std::llround(rs[QStringLiteral("valor")].toDouble() * 100);
        }
        return v;
    }
    Visto doFiltro(const QDate& inicio, const QDate& fim)
    {
        finance::Filtro f = finance::filtra(banco, inicio, fim);
        Visto v{{}, f.totais};
        for (; !f.linhas.eof(); f.linhas.moveNext())
            v.codigos << f.linhas.value(0).toString();
        return v;
    }
};

struct Periodo {
    const char* nome;
    QDate inicio, fim;
};

const Periodo kPeriodos[] = {
    {"a late month", QDate(2009, 11, 1), QDate(2009, 11, 30)},
    {"an early month", QDate(2008, 1, 1), QDate(2008, 1, 31)},
    {"a year", QDate(2009, 1, 1), QDate(2009, 12, 31)},
    {"one day", QDate(2009, 6, 15), QDate(2009, 6, 15)},
    {"every date", QDate(1900, 1, 1), QDate(3000, 12, 31)},
    {"after every row", QDate(2015, 1, 1), QDate(2015, 12, 31)},
};

} // namespace

TEST_F(LeituraDoFiltro, ShowsTheRowsOrderAndSumsOfThePeriodsStatement)
{
    // Then a row with no due date settled in the late month, and one due
    // long before every other.
    const struct {
        const char* nome;
        const char* sql;
    } acrescimos[] = {
        {"as generated", nullptr},
        {"a settled row without a due date",
         "INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Valor, Emissão, FormaPgto, Documento, Descrição, PagRec, "
         "Pago, Dtpgto, CodOriginal, Status, NumParcelas, Linha, Caixa, Cocont, Loja) VALUES (200001, 0, 'CH1', 12.5, "
         "'2009-01-02', 'Boleto', 'NF0', 'Conta', 'R', 'S', '2009-11-10', 0, 'A', 1, 1, 'N', 0, 1)"},
        {"an open row due in 1990",
         "INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, Documento, "
         "Descrição, PagRec, Pago, CodOriginal, Status, NumParcelas, Linha, Caixa, Cocont, Loja) VALUES (200002, 8, "
         "'CH1', '1990-05-05', 3.25, '1990-01-02', 'Boleto', 'NF00', 'Conta', 'R', 'N', 0, 'A', 1, 1, 'N', 0, 1)"},
    };
    for (const auto& a : acrescimos) {
        SCOPED_TRACE(a.nome);
        if (a.sql)
            banco.execute(QString::fromUtf8(a.sql));
        for (const Periodo& p : kPeriodos) {
            SCOPED_TRACE(p.nome);
            const Visto esperado = lidoInteiro(p.inicio, p.fim);
            const Visto visto = doFiltro(p.inicio, p.fim);
            EXPECT_EQ(visto.codigos, esperado.codigos);
            EXPECT_EQ(visto.totais.linhas, esperado.codigos.size());
            // The cents the rows hold, with no binary tail of a run's sum.
            EXPECT_EQ(visto.totais.aPagar, double(esperado.centavosAPagar) / 100);
            EXPECT_EQ(visto.totais.pagas, double(esperado.centavosPagos) / 100);
        }
    }
}

TEST_F(LeituraDoFiltro, NoStatementDoesMoreThanAQuarterOfReadingThePeriodWhole)
{
    // The same statements wherever the test runs (see LayerClockHeld).
    testing_support::LayerClockHeld relogio;
    auto conn = data::detail::Connection::acquire(db::databasePath(app::estado().CaminhoDados));
    for (const Periodo& p : kPeriodos) {
        SCOPED_TRACE(p.nome);
        // The work of the period's statement read whole, by one statement.
        const finance::Consulta inteira = finance::consultaDoPeriodo(p.inicio, p.fim);
        sqlite3_stmt* st = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(conn->handle(), inteira.sql.toUtf8().constData(), -1, &st, nullptr), SQLITE_OK);
        for (int i = 0; i < 2; ++i) {
            const QByteArray data = inteira.valores[size_t(i)].toDate().toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st, i + 1, data.constData(), int(data.size()), SQLITE_TRANSIENT);
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
        }
        const int inteiro = sqlite3_stmt_status(st, SQLITE_STMTSTATUS_VM_STEP, 0);
        sqlite3_finalize(st);
        const QStringList esperados = lidoInteiro(p.inicio, p.fim).codigos;

        // The filter and a walk of every row it shows, as the grid reads them.
        TrabalhoPorComando medida(conn);
        EXPECT_EQ(doFiltro(p.inicio, p.fim).codigos, esperados);
        EXPECT_GT(medida.comandos, 0);
        EXPECT_LE(medida.maior, inteiro / 4) << "the whole: " << inteiro;
    }
}
