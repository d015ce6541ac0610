// Number proposals and the sale search's statements, on a real shop file.

#include "loja_vendas.h"
#include "db/schema_check.h"
#include "platform/data/connection.h"
#include "platform/data/recordset.h"
#include "platform/data/engine/sliced_result.h"
#include "sales/venda_dados.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <chrono>
#include <sqlite3.h>

using namespace sales;

namespace {

class DadosDaVenda : public vendas_teste::LojaVendas {
protected:
    QList<qint64> numeros(const app::Procura& p, int coluna = 0)
    {
        QList<qint64> n;
        for (data::Recordset rs = db_.query(p.sql, p.valores); !rs.eof(); rs.moveNext())
            n << rs.value(coluna).toInt();
        return n;
    }
};

TEST_F(DadosDaVenda, NumberProposals)
{
    struct Caso {
        const char* nome;
        QList<qint64> vendas;
        qint64 proposto;
        qint64 livre;
    };
    QList<qint64> um_a_41;
    for (qint64 i = 1; i <= 41; ++i)
        um_a_41 << i;
    const Caso casos[] = {
        {"empty register", {}, 1, 1},
        {"1 to 41", um_a_41, 42, 42},
        {"1, 2 and 40", {1, 2, 40}, 41, 3},
        {"1 to 6, 8 and the limit", {1, 2, 3, 4, 5, 6, 8, 99999999}, 7, 7},
        {"without number 1", {2, 3}, 4, 1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db_.execute(QStringLiteral("DELETE FROM CatVenda"));
        for (qint64 n : c.vendas)
            venda(n);
        EXPECT_EQ(numeroPropostoVenda(db_), c.proposto);
        EXPECT_EQ(numeroLivreVenda(db_), c.livre);
    }
}

TEST_F(DadosDaVenda, NoNumberFreeAtTheLimit)
{
    // The whole range cannot be stored in a test; its top end can: the only
    // gap below the limit is taken away by reading the limit as the last.
    venda(99999999);
    EXPECT_EQ(numeroPropostoVenda(db_), 1);
    EXPECT_EQ(numeroDeVenda(QStringLiteral("100000000")), 100000000);
    EXPECT_EQ(numeroDeVenda(QStringLiteral("1 or 1=1")), std::nullopt);
    EXPECT_EQ(numeroDeVenda(QString()), std::nullopt);
}

TEST_F(DadosDaVenda, LinesInLineOrderWithGoneProducts)
{
    venda(5, 0, 1, "01", {{"P001", 2, 1.25}, {"GONE", 1, 3}, {"S001", 1, 80}});
    data::Recordset rs = db_.query(itensDaVenda(5).sql, itensDaVenda(5).valores);
    QStringList descricoes;
    for (; !rs.eof(); rs.moveNext())
        descricoes << (rs.value(2).isNull() ? QStringLiteral("<null>") : rs.value(2).toString());
    EXPECT_EQ(descricoes, (QStringList{"Parafuso Sextavado", "<null>", "Instalação Elétrica"}));
}

TEST_F(DadosDaVenda, RangeSearchByEveryKey)
{
    // Customers: 1 José da Silva, 2 Maria D'Ávila, 3 Loja 100% Algodão,
    // 5 Casa Nova Ltda, 9 Carla Rocha; 12 does not exist.
    venda(10, 1, 1, "01", {}, 0, 0, 0, 0, "V", 1);
    venda(11, 2, 3, "01", {}, 0, 0, 0, 0, "V", 2);
    venda(12, 3, 4, "01", {}, 0, 0, 0, 0, "V", 1);
    venda(13, 5, 5, "01", {}, 0, 0, 0, 0, "V", 2);
    venda(14, 9, 1);
    venda(15, 12, 1);
    struct Caso {
        int chave;
        const char* de;
        const char* ate;
        QList<qint64> esperado;
    } const casos[] = {
        {PorDocumento, "0", "99999999", {10, 11, 12, 13, 14, 15}},
        {PorDocumento, "11", "13", {11, 12, 13}},
        {PorCliente, "a", "zzzzzzzzzz", {14, 13, 10, 12, 11}},   // by name; sale 15's customer is gone
        {PorCliente, "C", "C", {14, 13}},                       // the upper bound takes "Casa…", "Carla…"
        {PorCliente, "maria d'", "maria d'ávila", {11}},         // an apostrophe is a plain character
        {PorCliente, "Loja 100%", "Loja 100%", {12}},            // "%" is a plain character
        {PorCliente, "Casa_", "Casa_", {}},                      // "_" is a plain character
        {PorCliente, "*", "*", {}},                              // "*" is a plain character
        {PorLoja, "filial", "filial", {11, 13}},
        {PorFuncionario, "o'neil", "o'neil", {11}},
        {PorFuncionario, "ana_100%", "ana_100%", {12}},
        {PorFuncionario, "ana_", "ana_1", {12}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.chave << " " << c.de << ".." << c.ate);
        const auto p = procuraSelecionada(c.chave, QString::fromUtf8(c.de), QString::fromUtf8(c.ate));
        ASSERT_TRUE(p.has_value());
        EXPECT_EQ(numeros(*p), c.esperado);
    }
    // Re-sorting by the total column keeps the range.
    EXPECT_EQ(numeros(*procuraSelecionada(PorDocumento, QStringLiteral("11"), QStringLiteral("12"), 4)),
              (QList<qint64>{11, 12}));
    // A number bound that is not a whole number is refused, never run.
    EXPECT_FALSE(procuraSelecionada(PorDocumento, QStringLiteral("1) OR (1=1"), QStringLiteral("9")).has_value());
}

// Every row of `rs`, its columns joined, from the first to the last
// (`forward`) or back, in the result's order.
QStringList linhas(data::Recordset& rs, bool forward)
{
    QStringList todas;
    for (forward ? rs.moveFirst() : rs.moveLast(); !(forward ? rs.eof() : rs.bof());
         forward ? rs.moveNext() : rs.movePrevious()) {
        QStringList linha;
        for (int c = 0; c < rs.fieldCount(); ++c)
            linha << rs.value(c).debugText();
        forward ? todas.append(linha.join(QLatin1Char('|'))) : todas.prepend(linha.join(QLatin1Char('|')));
    }
    return todas;
}

// The searches by store and by employee over thousands of sales, each
// sorted by a joined name, read as a list reads them (a slice at a time,
// over a copy of their keys): forward and back, and re-sorted by a column,
// they give the rows of their statement read whole, in its order; when
// another workstation deletes sales after the list was opened, a walk from
// either end gives the sales that are left.
TEST_F(DadosDaVenda, RangesByStoreAndEmployeeGiveTheStatementsRowsInOrder)
{
    // The layer's clock held (see LayerClockHeld), and every sort too long.
    testing_support::LayerClockHeld relogio;
    data::detail::slicedSortLimit = std::chrono::microseconds(0);
    // Stores 1, 2 and a gone 7; employees 1, 3, 4, 5 and a gone 8;
    // customers 1, 2, 3, 5, 9 and a gone 12; totals that tie.
    db_.execute(QStringLiteral(
        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 3000) "
        "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
        " QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD) "
        "SELECT i * 7 % 3001, CASE i % 6 WHEN 0 THEN 1 WHEN 1 THEN 2 WHEN 2 THEN 3 WHEN 3 THEN 5 WHEN 4 THEN 9"
        " ELSE 12 END, CASE WHEN i % 11 = 0 THEN 7 ELSE i % 2 + 1 END,"
        " CASE i % 5 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 4 WHEN 3 THEN 5 ELSE 8 END,"
        " printf('2025-%02d-%02d', i % 12 + 1, i % 28 + 1), 0, 0, (i % 40) * 2.5, '1', 0, '01', 'V', 'V' FROM k"));
    struct Caso {
        int chave;
        const char* de;
        const char* ate;
        int coluna;
    } const casos[] = {
        {PorLoja, "a", "zzzzzzzzzz", -1},   {PorLoja, "filial", "loja", -1}, {PorLoja, "a", "zzzzzzzzzz", 4},
        {PorFuncionario, "a", "zzzzzzzzzz", -1}, {PorFuncionario, "b", "o", -1}, {PorFuncionario, "a", "z", 1},
    };
    auto inteiro = [&](const app::Procura& p) {
        data::Recordset rs = db_.query(p.sql + QStringLiteral(" LIMIT -1"), p.valores);
        return linhas(rs, true);
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.chave << " " << c.de << ".." << c.ate << " by " << c.coluna);
        const auto p = procuraSelecionada(c.chave, QString::fromUtf8(c.de), QString::fromUtf8(c.ate), c.coluna);
        ASSERT_TRUE(p.has_value());
        const QStringList esperadas = inteiro(*p);
        ASSERT_GT(esperadas.size(), 500);
        data::Recordset rs = db_.query(p->sql, p->valores);
        EXPECT_TRUE(linhas(rs, true) == esperadas);
        EXPECT_TRUE(linhas(rs, false) == esperadas);
        EXPECT_EQ(rs.recordCount(), esperadas.size());
    }
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    for (const Caso& c : {casos[0], casos[3]}) {
        SCOPED_TRACE(testing::Message() << c.chave << " after sales were deleted");
        const auto p = procuraSelecionada(c.chave, QString::fromUtf8(c.de), QString::fromUtf8(c.ate), c.coluna);
        data::Recordset rs = db_.query(p->sql, p->valores);
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatVenda WHERE Documento % 3 = %1").arg(c.chave % 3)),
                  "ok");
        const QStringList restantes = inteiro(*p);
        rs.moveLast();
        EXPECT_TRUE(linhas(rs, false) == restantes);
        EXPECT_TRUE(linhas(rs, true) == restantes);
    }
}

namespace {

// Counts, while it lives, the pages that statements on `conn` had to read
// from the file (their cache misses): in all, and the most of one run of a
// statement.
struct PaginasLidas {
    explicit PaginasLidas(std::shared_ptr<data::detail::Connection> c) : conn(std::move(c))
    {
        total = agora();
        inicio = total;
        sqlite3_trace_v2(
            conn->handle(), SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE,
            [](unsigned what, void* arg, void*, void*) {
                auto* self = static_cast<PaginasLidas*>(arg);
                if (what == SQLITE_TRACE_STMT) {
                    self->inicio = self->agora();
                } else {
                    self->maisDeUma = std::max(self->maisDeUma, self->agora() - self->inicio);
                }
                return 0;
            },
            this);
    }
    ~PaginasLidas() { sqlite3_trace_v2(conn->handle(), 0, nullptr, nullptr); }
    PaginasLidas(const PaginasLidas&) = delete;
    PaginasLidas& operator=(const PaginasLidas&) = delete;

    int agora() const
    {
        int atual = 0, maior = 0;
        sqlite3_db_status(conn->handle(), SQLITE_DBSTATUS_CACHE_MISS, &atual, &maior, 0);
        return atual;
    }
    int lidas() const { return agora() - total; }

    std::shared_ptr<data::detail::Connection> conn;
    int total = 0;
    int inicio = 0;
    int maisDeUma = 0;
};

} // namespace

// The search by employee over a register of sales larger than the pages
// the connection keeps, twelve employees' sales mixed on every page, read
// as a list reads it (over a copy of its rows, made in short steps when
// the list was opened): the walk gives every sale once, in order, as the
// register stood when its copy was made, those another workstation
// deleted after that included (each sale whole as it stood then, never
// looked up again in the file, where another save may have written its
// row anew); no statement reads much more than a slice's 1,024 rows of
// pages, and the walk reads the register's pages a few times in all, not
// once for every employee.
TEST_F(DadosDaVenda, TheWalkByEmployeeReadsTheSalesPagesAFewTimesInAll)
{
    testing_support::LayerClockHeld relogio;
    data::detail::slicedSortLimit = std::chrono::microseconds(0);
    for (int codigo = 10; codigo < 18; ++codigo)
        db_.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"),
                    {codigo, QStringLiteral("Funcionário %1").arg(codigo), QStringLiteral("vendedor %1").arg(codigo)});
    constexpr int kVendas = 30000;
    db_.execute(QStringLiteral(
                    "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                    "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc,"
                    " Total, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD, Histórico) "
                    "SELECT i, i % 6 + 1, i % 2 + 1, CASE i % 12 WHEN 0 THEN 1 WHEN 1 THEN 3 WHEN 2 THEN 4"
                    " WHEN 3 THEN 5 ELSE i % 12 + 6 END, printf('2025-%02d-%02d', i % 12 + 1, i % 28 + 1), 0, 0,"
                    " (i % 40) * 2.5, '1', 0, '01', 'V', 'V', hex(zeroblob(150)) FROM k"),
                {kVendas});
    const auto conn = data::detail::Connection::acquire(db::databasePath(pasta_));
    const qint64 paginas = db_.scalar(QStringLiteral("PRAGMA page_count")).toInt();
    const qint64 cache = db_.scalar(QStringLiteral("PRAGMA cache_size")).toInt();
    const qint64 guardadas = -cache * 1024 / db_.scalar(QStringLiteral("PRAGMA page_size")).toInt();
    ASSERT_GT(paginas, guardadas + guardadas / 4);
    const auto p = procuraSelecionada(PorFuncionario, QStringLiteral("a"), QStringLiteral("z"));
    ASSERT_TRUE(p.has_value());
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    const QStringList antes = [&] {
        data::Recordset inteiro = db_.query(p->sql + QStringLiteral(" LIMIT -1"), p->valores);
        return linhas(inteiro, true);
    }();
    QStringList andadas;
    int totalLidas = 0, maisDeUma = 0;
    {
        const PaginasLidas lidas(conn);
        data::Recordset rs = db_.query(p->sql, p->valores);
        ASSERT_EQ(rs.value(5).toString(), QStringLiteral("ana_100%"));
        // Sales of every employee but the first, whose first sales the list shows.
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM CatVenda WHERE CodFuncionario <> 4 AND Documento % 5 = 0")),
                  "ok");
        andadas = linhas(rs, true);
        totalLidas = lidas.lidas();
        maisDeUma = lidas.maisDeUma;
    }
    // The pages kept for the walk are let go with its list.
    EXPECT_EQ(db_.scalar(QStringLiteral("PRAGMA cache_size")).toInt(), cache);
    data::Recordset inteiro = db_.query(p->sql + QStringLiteral(" LIMIT -1"), p->valores);
    const QStringList restantes = linhas(inteiro, true);
    ASSERT_EQ(restantes.size(), kVendas - (kVendas / 5 - kVendas / 60));
    ASSERT_EQ(antes.size(), kVendas);
    EXPECT_TRUE(andadas == antes);
    EXPECT_LE(maisDeUma, 1200);
    EXPECT_LE(totalLidas, 3 * paginas);
}

TEST_F(DadosDaVenda, QuickSearchByName)
{
    venda(20, 9, 5);   // Carla Rocha, Bruno
    venda(21, 2, 3);   // Maria D'Ávila, O'Neil
    venda(22, 9, 1);   // Carla Rocha, maria
    venda(23, 3, 4);   // Loja 100% Algodão, ana_100%
    struct Caso {
        int chave;
        const char* texto;
        QList<qint64> esperado;
    } const casos[] = {
        {PorCliente, "a", {20}},               // Carla Rocha is the first name at or after "a"
        {PorCliente, "loja 100%", {23}},
        {PorCliente, "maria d'", {21}},
        {PorCliente, "zzz", {}},
        {PorLoja, "loja", {20}},
        {PorFuncionario, "b", {20}},           // lowest-numbered sale of any nickname at or after "b"
        {PorFuncionario, "o'neil", {21}},
        {PorFuncionario, "ana_", {20}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.chave << " " << c.texto);
        EXPECT_EQ(numeros(procuraRapidaPorNome(c.chave, QString::fromUtf8(c.texto))), c.esperado);
    }
}

} // namespace
