// The sales queries on a small shop: each query's rows compared whole.

#include "cons_venda_fixture.h"

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Runs the sales queries against a small prepared shop and compares the rows as the texts a user
// would see, so selection, order and number format are checked together. `roda` is the common
// path: it builds the SQL and its values for a query kind, runs them on the shop's database and
// gets the rows back as lists of strings. The history totals go another way, from a record set
// that is summed into a caption. The text helpers at the end need no database and are tested
// without the fixture.
class ConsultasDeVenda : public ::testing::Test {
protected:
    // The kind is used twice, to build the query and to turn its columns into text, so both must
    // get the same one. The default `ordem` of -1 is no column, as headings count from 0, and
    // leaves the query in its own order.
    std::vector<QStringList> roda(int tipo, PeriodoConsulta p = janeiro2009(), FiltroProduto f = {},
                                  TipoVenda tv = TipoVenda::Todas, int ordem = -1)
    {
        return linhas(loja.db, consultaDeVendas(tipo, p, f, tv, ordem), tipo);
    }
    LojaDeConsultas loja;
};

TEST_F(ConsultasDeVenda, EachKindGivesItsRowsColumnsAndOrder)
{
    struct Caso {
        const char* nome;
        int tipo;
        std::vector<QStringList> esperadas;
    };
    // The figures check one another. Stores and sale codes both add up to R$ 1.280,00 and 21
    // units; employees give 1.170,00 and 12, which is less by the coupon 00000004 of 110,00 and 9
    // units. ANA's 45,00 is 5 % of 900,00, as 200,00 of her 1.100,00 earns nothing, and BETO's
    // -0,40 is 2 % of -20,00. At a 10 % discount, 90,00 is what remains of 100,00; at 100 % the
    // same way back would divide by zero. Pens: 5 + 10 - 3 + 4 = 16.
    const Caso casos[] = {
        {"per employee: every employee, a return lowers the sums, a code without commission adds no commission, "
         "the store-wide employee earns on the store's sales",
         consulta::Funcionario,
         {L({"1", "Caixa", "R$ 90,00", "2", "R$ 0,00", "0", "Sobre a Venda Individual"}),
          L({"7", "ANA", "R$ 1.100,00", "12", "R$ 45,00", "5", "Sobre a Venda Individual"}),
          L({"8", "BETO", "-R$ 20,00", "-2", "-R$ 0,40", "2", "Sobre a Venda Total da Loja"}),
          L({"9", "CIDA", "", "", "", "3", "Sobre a Venda Individual"})}},
        {"per store: every store, both sale kinds",
         consulta::Loja,
         {L({"1", "Loja Central", "R$ 1.190,00", "13"}), L({"2", "Loja Norte", "R$ 90,00", "8"}),
          L({"3", "Loja Vazia", "", ""})}},
        {"per sale code: every code",
         consulta::CodVenda,
         {L({"01", "A Vista", "R$ 1.080,00", "10"}), L({"02", "Sem Comissão", "R$ 200,00", "11"}),
          L({"03", "Nunca Usado", "", ""})}},
        {"surcharges: the total 110 lies 48 above its items (4 × 3 + 5 × 10)",
         consulta::Acrescimo,
         {L({"15/01/2009", "00000004", "Cupom Fiscal", "10", "R$ 48,00", "R$ 110,00", "", "Loja Norte", "BETO"})}},
        {"discounts: total 90 at 10 % had 10 taken off; a 100 % discount of items worth 0 shows 0 and the list goes on",
         consulta::Desconto,
         {L({"12/01/2009", "00000006", "Nota Fiscal", "10", "R$ 10,00", "R$ 90,00", "José", "Loja Central", "Caixa"}),
          L({"13/01/2009", "00000007", "Nota Fiscal", "100", "R$ 0,00", "R$ 0,00", "", "Loja Norte", "Caixa"})}},
        {"grouped: a fiscal coupon counts, 5 sold and 2 returned show 3",
         consulta::Agrupados,
         {L({"P", "Papel", "3", "R$ 30,00"}), L({"X", "Caneta", "16", "R$ 43,00"}), L({"Z", "Régua", "2", "R$ 100,00"})}},
        {"history of every product: only TipoDoc V, by date then code",
         consulta::Historico,
         {L({"X", "Caneta", "5", "01/01/2009", "R$ 3,00", "Maria", "Loja Central", "00000001", "Nota Fiscal"}),
          L({"X", "Caneta", "10", "10/01/2009", "R$ 2,50", "José", "Loja Central", "00000002", "Nota Fiscal"}),
          L({"Z", "Régua", "1", "12/01/2009", "R$ 100,00", "José", "Loja Central", "00000006", "Nota Fiscal"}),
          L({"Z", "Régua", "1", "13/01/2009", "R$ 0,00", "", "Loja Norte", "00000007", "Nota Fiscal"}),
          L({"X", "Caneta", "-3", "20/01/2009", "R$ 3,00", "Maria", "Loja Central", "00000003", "Nota Fiscal"}),
          L({"P", "Papel", "-2", "31/01/2009", "R$ 10,00", "José", "Loja Norte", "00000005", "Nota Fiscal"})}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Compares the whole list, so a missing row, an extra one or a different order fails.
        // Employees, stores and codes without sales are expected with empty sums, not zeros.
        EXPECT_EQ(roda(c.tipo), c.esperadas);
    }
}

TEST_F(ConsultasDeVenda, AProductHistoryTotalsItsSignedRowsInTheCaption)
{
    const app::Procura q = consultaDeVendas(consulta::Historico, janeiro2009(), {false, u"X"_s});
    data::Recordset rs = loja.db.query(q.sql, q.valores);
    // Reads the record set to its end, as the next line checks, so the rows are not there for a
    // second pass; the row count further down runs the query afresh.
    const TotaisHistorico t = somaHistorico(rs);
    EXPECT_TRUE(rs.eof());
    // The three rows of X give 5 + 10 - 3 = 12 units and 15,00 + 25,00 - 9,00 = R$ 31,00. The
    // return counts with its minus sign in both totals.
    EXPECT_EQ(legendaDoHistorico(t), u"Histórico de Venda do Produto - Quantidade Total de Produtos : 12"
                                     " - Total do Valor Vendido : R$ 31,00"_s);
    EXPECT_EQ(roda(consulta::Historico, janeiro2009(), {false, u"X"_s}).size(), 3u);   // the coupon line is left out

    // No rows: both totals zero.
    const app::Procura vazio = consultaDeVendas(consulta::Historico, janeiro2009(), {false, u"NADA"_s});
    data::Recordset rv = loja.db.query(vazio.sql, vazio.valores);
    EXPECT_EQ(legendaDoHistorico(somaHistorico(rv)), u"Histórico de Venda do Produto - Quantidade Total de Produtos : 0"
                                                     " - Total do Valor Vendido : R$ 0,00"_s);
}

TEST_F(ConsultasDeVenda, TypedProductTextIsAValueNeverSql)
{
    // Quotes must neither end the SQL text nor widen the condition, a percent sign is no wildcard,
    // and a leading blank is not trimmed away.
    for (const char* codigo : {"X' OR '1'='1", "'", "x", " X", "%", "X%"}) {
        SCOPED_TRACE(codigo);
        const auto r = roda(consulta::Historico, janeiro2009(), {false, QString::fromUtf8(codigo)});
        // Only the code itself matches, without regard to case.
        EXPECT_EQ(r.size(), QString::fromUtf8(codigo) == u"x"_s ? 3u : 0u);
    }
}

TEST_F(ConsultasDeVenda, BothEndsOfThePeriodCountAndAReversedPeriodGivesNothing)
{
    const PeriodoConsulta tudo{inicioPadrao(), fimPadrao()};
    // January alone gives this store 1.190,00 and 13 units; the default period adds 1.000,00 and 2
    // units from outside that month.
    EXPECT_EQ(roda(consulta::Loja, tudo)[0], L({"1", "Loja Central", "R$ 2.190,00", "15"}));
    // A period of one day still includes that day: the return of 2 units at 10,00 on the 31st
    // gives -20,00. Index 1 is the second store.
    EXPECT_EQ(roda(consulta::Loja, {QDate(2009, 1, 31), QDate(2009, 1, 31)})[1],
              L({"2", "Loja Norte", "-R$ 20,00", "-2"}));
    // With the dates reversed no sale matches, but the store query lists its stores all the same,
    // with empty sums. The grouped query lists only products with sales and so gives no rows.
    EXPECT_EQ(roda(consulta::Loja, {QDate(2009, 1, 31), QDate(2009, 1, 1)})[0], L({"1", "Loja Central", "", ""}));
    EXPECT_TRUE(roda(consulta::Agrupados, {QDate(2009, 1, 31), QDate(2009, 1, 1)}).empty());
}

TEST_F(ConsultasDeVenda, TheHiddenSaleKindPickerNarrowsTheGroupedProducts)
{
    // The two kinds split the full result: for paper, 5 units on coupons and -2 on invoices make
    // the 3 of the unfiltered query, and 50,00 - 20,00 its 30,00.
    EXPECT_EQ(roda(consulta::Agrupados, janeiro2009(), {}, TipoVenda::CupomFiscal),
              (std::vector<QStringList>{L({"P", "Papel", "5", "R$ 50,00"}), L({"X", "Caneta", "4", "R$ 12,00"})}));
    EXPECT_EQ(roda(consulta::Agrupados, janeiro2009(), {}, TipoVenda::NotaFiscal)[0], L({"P", "Papel", "-2", "-R$ 20,00"}));
}

TEST_F(ConsultasDeVenda, AHeadingClickReordersTheHistoryByItsColumn)
{
    struct Caso {
        int coluna;
        std::vector<QString> documentos;
    };
    // Product Z has just two rows, 00000006 for José at Loja Central and 00000007 without a
    // customer at Loja Norte. Sorting by customer is the one case here that turns them round,
    // because an empty name comes first.
    const Caso casos[] = {
        {0, {u"00000006"_s, u"00000007"_s}},   // by code, then store name
        {5, {u"00000007"_s, u"00000006"_s}},   // by customer: no customer first
        {6, {u"00000006"_s, u"00000007"_s}},   // by store name
        {7, {u"00000006"_s, u"00000007"_s}},
        {2, {u"00000006"_s, u"00000007"_s}},   // no order of its own: the run's
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.coluna);
        const auto r = roda(consulta::Historico, janeiro2009(), {false, u"Z"_s}, TipoVenda::Todas, c.coluna);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the same
        // counter.
        ASSERT_EQ(r.size(), c.documentos.size());
        for (size_t i = 0; i < r.size(); ++i)
            EXPECT_EQ(r[i][7], c.documentos[i]);
    }
    // Without a product filter the six history rows are sorted by customer across different
    // products, which two rows of one product could not show.
    const auto porCliente = roda(consulta::Historico, janeiro2009(), {}, TipoVenda::Todas, 5);
    QStringList clientes;
    for (const auto& l : porCliente)
        clientes << l[5];
    EXPECT_EQ(clientes, L({"", "José", "José", "José", "Maria", "Maria"}));
    EXPECT_TRUE(colunaOrdenaHistorico(1));
    EXPECT_FALSE(colunaOrdenaHistorico(3));
}

TEST(ConsultasDeVendaTextos, PeriodBoxesAndPlainNumbers)
{
    struct Caixa {
        const char* texto;
        QDate esperada;
    };
    // The value handed in as the fallback; a box that holds no complete, real date must give back
    // exactly this.
    const QDate padrao(1900, 1, 1);
    // An empty mask, a day that does not exist, a missing year and plain letters all fall back;
    // only the complete, real date is taken.
    for (const Caixa& c : {Caixa{"__/__/____", padrao}, Caixa{"31/02/2024", padrao}, Caixa{"12/03/____", padrao},
                           Caixa{"05/03/2024", QDate(2024, 3, 5)}, Caixa{"abc", padrao}}) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(dataDaCaixa(QString::fromUtf8(c.texto), padrao), c.esperada);
    }
    struct Numero {
        double valor;
        bool simples;
        const char* texto;
    };
    // Numbers get a decimal comma and no thousands separator. A single-precision 0.1 widened to
    // double shows its error at 15 significant digits, 0,100000001490116, unless `simples` is set,
    // which gives 0,1. The double sum 0.1 + 0.2 differs from 0.3 only beyond those 15 digits and
    // so shows as 0,3.
    for (const Numero& n : {Numero{12, false, "12"}, Numero{-3, true, "-3"}, Numero{0.5, false, "0,5"},
                            Numero{double(0.1f), true, "0,1"}, Numero{double(0.1f), false, "0,100000001490116"},
                            Numero{double(0.1f) + double(0.2f), false, "0,300000004470348"},
                            Numero{0.1 + 0.2, false, "0,3"}, Numero{1234567.25, false, "1234567,25"}}) {
        SCOPED_TRACE(n.texto);
        EXPECT_EQ(textoNumero(n.valor, n.simples), QString::fromUtf8(n.texto));
    }
}

} // namespace
