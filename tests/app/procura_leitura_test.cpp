// How the product pick list of a store and the quick search read a shop of
// some thousands of items: every row in the order of the description (or
// code), items of one description by their code, and
// no statement looking at more than a small part of the rows (another
// workstation's save waits only for the statement running at the time).

#include "app/procura.h"
#include "db/schema_check.h"
#include "platform/data/connection.h"
#include "platform/data/engine/sliced_result.h"
#include "procura_fixture.h"

#include <QRegularExpression>
#include <chrono>
#include <cstring>
#include <sqlite3.h>

using namespace procura_teste;
using app::Procura;

namespace {

constexpr int kMuitosItens = 2000;

// Counts, while it lives, the rows for which one run of a statement on
// `conn` calls the SQL function "visto" (which gives its argument back),
// and keeps the most of any run, and the most rows a run of a statement
// that calls it stepped through scanning a whole table or index.
struct LinhasDeUmaExecucao {
    explicit LinhasDeUmaExecucao(std::shared_ptr<data::detail::Connection> c) : conn(std::move(c))
    {
        sqlite3_create_function(
            conn->handle(), "visto", 1, SQLITE_UTF8, this,
            [](sqlite3_context* ctx, int, sqlite3_value** v) {
                auto* self = static_cast<LinhasDeUmaExecucao*>(sqlite3_user_data(ctx));
                self->mais = std::max(self->mais, ++self->atual);
                sqlite3_result_value(ctx, v[0]);
            },
            nullptr, nullptr);
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
            [](unsigned what, void* arg, void* stmt, void*) {
                auto* self = static_cast<LinhasDeUmaExecucao*>(arg);
                if (what == SQLITE_TRACE_STMT) {
                    self->atual = 0;
                } else if (std::strstr(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)), "visto(")) {
                    const int varridas = sqlite3_stmt_status(static_cast<sqlite3_stmt*>(stmt),
                                                             SQLITE_STMTSTATUS_FULLSCAN_STEP, 1);
                    self->maisVarridas = std::max(self->maisVarridas, varridas);
                }
                return 0;
            },
            this);
    }
    ~LinhasDeUmaExecucao() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    LinhasDeUmaExecucao(const LinhasDeUmaExecucao&) = delete;
    LinhasDeUmaExecucao& operator=(const LinhasDeUmaExecucao&) = delete;

    std::shared_ptr<data::detail::Connection> conn;
    int atual = 0;
    int mais = 0;
    int maisVarridas = 0;
};

// Words of descriptions, some alike but for case and accents; a
// description is a number from 0 to 36 and one of them, so that the
// descriptions tie in runs of a few items and each word comes again and
// again in their order.
const char* const kDescricoesDeLeitura[] = {"Arruela Inox", "ARRUELA INOX", "Parafuso Zincado", "Porca inox", "Bucha Nylon",
                                 "Água Sanitária", "AGUA SANITARIA", "Prego Aço"};

struct CasoDeLeitura {
    const char* nome;
    Procura procura;
};

std::vector<CasoDeLeitura> casosDeLeitura()
{
    return {
        {"store 1 by description 'a'", app::procuraItensDaLojaPorDescricao(QStringLiteral("a"), 1)},
        {"store 1 by description 'inox'", app::procuraItensDaLojaPorDescricao(QStringLiteral("inox"), 1)},
        {"store 2 by code 'm0'", app::procuraItensDaLojaPorCodigo(QStringLiteral("m0"), 2)},
        {"quick search 'inox'", app::buscaRapidaItens(QStringLiteral("inox"))},
        {"quick search 'água'", app::buscaRapidaItens(QStringLiteral("água"))},
    };
}

// Every row of `p` as a list reads it, each its values joined by '|'.
QStringList linhasDe(data::Database& db, const Procura& p)
{
    data::Recordset rs = db.query(p.sql, p.valores);
    QStringList out;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList linha;
        for (int c = 0; c < rs.fieldCount(); ++c)
            linha << rs.value(c).debugText();
        out << linha.join(QLatin1Char('|'));
    }
    return out;
}

// The statement of `p` ordered by its first order column, then by the
// item's code, then by the stock row as stored, and run by one statement:
// what the list must show.
QStringList linhasEsperadas(data::Database& db, const Procura& p)
{
    static const QRegularExpression ordem(QStringLiteral("ORDER BY ([^ ,]+).*$"));
    QString sql = p.sql;
    sql.replace(ordem, QStringLiteral("ORDER BY \\1, CatItem.Coditem, CatEstoque.rowid LIMIT -1"));
    return linhasDe(db, {sql, p.valores});
}

} // namespace

class LeituraDaProcura : public BaseProcura {
protected:
    void SetUp() override
    {
        BaseProcura::SetUp();
        data::Transaction t(db_);
        // Codes stored out of their order; every 7th item blocked.
        for (int i = 0; i < kMuitosItens; ++i) {
            const QString codigo = QStringLiteral("M%1").arg(i * 1789 % kMuitosItens, 5, 10, QLatin1Char('0'));
            db_.execute(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, PreçoCompra,"
                                       " PreçoVenda1, PreçoVenda2, PreçoVenda3, Tamanho, Unidade, Bloqueio)"
                                       " VALUES (?, ?, ?, ?, ?, ?, ?, ?, 'M', 'UN', ?)"),
                        {codigo, codigo, i % 5 ? QStringLiteral("P") : QStringLiteral("S"),
                         QStringLiteral("%1 %2").arg(i % 37).arg(QString::fromUtf8(kDescricoesDeLeitura[i % 8])), i, i + 1,
                         i + 2, i + 3, i % 7 == 0});
        }
        // Stock rows in another order: store 1 for all but every 10th
        // item, store 2 for every 3rd, and a second row of store 1 for
        // every 50th.
        for (int i = kMuitosItens - 1; i >= 0; --i) {
            const QString codigo = QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0'));
            if (i % 10)
                estoque(codigo, 1, i);
            if (i % 3 == 0)
                estoque(codigo, 2, -i);
        }
        for (int i = 0; i < kMuitosItens; i += 50)
            estoque(QStringLiteral("M%1").arg(i, 5, 10, QLatin1Char('0')), 1, 0.5);
        t.commit();
    }

    void TearDown() override
    {
        data::detail::slicedReadTime = tempoAntes_;
        BaseProcura::TearDown();
    }

    void estoque(const QString& codigo, int loja, double atual)
    {
        db_.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) VALUES (?, ?, ?)"),
                    {codigo, loja, atual});
    }

    const std::chrono::microseconds tempoAntes_ = data::detail::slicedReadTime;
};

// Every row the statement finds, in its order, items of one description
// (case and accents aside) by their code, whether read in the usual slices
// or a row a slice.
TEST_F(LeituraDaProcura, EveryRowInOrderWithTiesByCode)
{
    for (const CasoDeLeitura& c : casosDeLeitura()) {
        SCOPED_TRACE(c.nome);
        const QStringList todas = linhasEsperadas(db_, c.procura);
        ASSERT_GT(todas.size(), 100);
        EXPECT_TRUE(linhasDe(db_, c.procura) == todas);
        data::detail::slicedReadTime = std::chrono::microseconds(0);
        EXPECT_TRUE(linhasDe(db_, c.procura) == todas);
        data::detail::slicedReadTime = tempoAntes_;
    }
}

// Read a row a slice, no statement tests more than a few dozen items (nor
// steps through more of a table or index): none sorts the whole result.
TEST_F(LeituraDaProcura, NoStatementLooksAtMoreThanAFewRows)
{
    static const QRegularExpression descricao(QStringLiteral("(\\S*Descrição) LIKE"));
    static const QRegularExpression codigo(QStringLiteral("(\\S*CodItem) LIKE"),
                                           QRegularExpression::CaseInsensitiveOption);
    for (const CasoDeLeitura& c : casosDeLeitura()) {
        SCOPED_TRACE(c.nome);
        Procura contada = c.procura;
        contada.sql.replace(descricao, QStringLiteral("visto(\\1) LIKE")).replace(codigo, QStringLiteral("visto(\\1) LIKE"));
        ASSERT_NE(contada.sql, c.procura.sql);
        const QStringList todas = linhasEsperadas(db_, c.procura);
        auto conn = data::detail::Connection::acquire(db::databasePath(pasta_));
        LinhasDeUmaExecucao contadas(conn);
        data::detail::slicedReadTime = std::chrono::microseconds(0);
        EXPECT_EQ(linhasDe(db_, contada).size(), todas.size());
        EXPECT_GT(contadas.mais, 0);
        EXPECT_LE(contadas.mais, kMuitosItens / 20);
        EXPECT_LE(contadas.maisVarridas, kMuitosItens / 20);
        data::detail::slicedReadTime = tempoAntes_;
    }
}
