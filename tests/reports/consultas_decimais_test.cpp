// Quantities and rates with decimals, stored in single-precision fields, as
// the sales and quotation queries and the charts' data sum them: each the
// decimal it was typed as, the figures rounded once to the cent.

#include "cons_venda_fixture.h"

#include "platform/print/printer.h"
#include "reports/FrmConsOrc_consultas.h"
#include "reports/FrmGrafVenda_consultas.h"
#include "reports/cons_venda_impressao.h"

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// Store 1, employee 10 (4,6 % of commission) and sale code 01; in February
// 2010 a sale of 2,3 × R$ 1,25 (R$ 2,88) and one of 1,15 + 0,3 units for
// R$ 12,50; in March a surcharge and a discount of 3,3333 %. Every single
// is stored widened, as older files hold them.
class ConsultasDecimais : public ::testing::Test {
protected:
    // The totals and the items are seeded apart and need not agree: sale 2 stores R$ 12,50 while
    // its lines make R$ 14,50. A figure expected in a test therefore tells which of the two a
    // query sums. Sales 3 and 4 start with no lines at all.
    ConsultasDecimais()
    {
        app::estado().CodUsuario = 1;
        auto sql = [&](const char* s, const data::Values& v = {}) { db.execute(QString::fromUtf8(s), v); };
        sql("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central')");
        // A rate of 4.6f widened to double is 4,5999999046…, so a query that multiplies the stored
        // number as it stands works with slightly less than 4,6.
        sql("INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido) VALUES"
            " (10, 'DORA', ?, 'I', 1, 'dora')",
            {double(4.6f)});
        sql("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco) VALUES"
            " ('01', 'A Vista', 'V', 'S', 0)");
        sql("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('X', 'Caneta', 'P'), ('P', 'Papel', 'P')");
        const struct {
            int doc;
            QDate data;
            double total, acres, desc;
        } vendas[] = {{1, {2010, 2, 1}, 2.88, 0, 0},
                      {2, {2010, 2, 2}, 12.5, 0, 0},
                      {3, {2010, 3, 1}, 516.93, 3.3333, 0},
                      {4, {2010, 3, 2}, 483.58, 0, 3.3333}};
        // Only the two percentages pass through float; the total is bound as the double written
        // above.
        for (const auto& v : vendas)
            sql("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
                " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, 0, 1, 10, ?, ?, ?, ?, '1', '01', 'V', 'V')",
                {v.doc, v.data, double(float(v.acres)), double(float(v.desc)), v.total});
        // 2.3f widened is 2,29999995…, and times 1,25 that gives 2,87499994, which rounds to R$
        // 2,87. The expected R$ 2,88 comes only from the typed 2,3, whose product is exactly
        // 2,875.
        const struct {
            int doc;
            const char* prod;
            double qtd, preco;
        } linhas[] = {{1, "X", 2.3, 1.25}, {2, "P", 1.15, 10}, {2, "P", 0.3, 10}};
        int n = 0;
        for (const auto& l : linhas)
            sql("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)",
                {l.doc, l.prod, ++n, double(float(l.qtd)), l.preco});
        // Unlike sale 2, the quotation's total agrees with its items: (1,15 + 0,3) × 10 is 14,50.
        sql("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total) VALUES"
            " (1, 0, 1, 10, '2010-02-01', 14.5)");
        for (double q : {1.15, 0.3})
            sql("INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário) VALUES (1, 'P', ?, 10)",
                {double(float(q))});
    }
    // Builds the query and reads its rows through the fixture's helper. The default filter names
    // no product, so both items come back.
    std::vector<QStringList> roda(int tipo, PeriodoConsulta p, FiltroProduto f = {})
    {
        return linhas(db, consultaDeVendas(tipo, p, f, TipoVenda::Todas, -1), tipo);
    }
    // Flattens each row into one string, its fields joined by a bar, so that a test can compare
    // whole rows. A field with no text still keeps its place, as in "I10||0,4".
    QStringList grafico(const ConsultaGrafico& c)
    {
        QStringList todas;
        for (data::Recordset rs = db.query(c.sql, c.valores); !rs.eof(); rs.moveNext()) {
            QStringList l;
            for (int i = 0; i < rs.fieldCount(); ++i)
                l << rs.value(i).toString();
            todas << l.join(u'|');
        }
        return todas;
    }

    // The reference below binds to a member of this object, and members are initialised in the
    // order they are declared, so this one must come first.
    LojaDeTeste loja;
    data::Database& db = loja.db;
    // February holds sales 1 and 2, March sales 3 and 4; the tests that pass a whole year take in
    // all four.
    const PeriodoConsulta fevereiro{QDate(2010, 2, 1), QDate(2010, 2, 28)};
    const PeriodoConsulta marco{QDate(2010, 3, 1), QDate(2010, 3, 31)};
};

TEST_F(ConsultasDecimais, SalesQueriesSumTheDecimalsTyped)
{
    struct Caso {
        const char* nome;
        int tipo;
        PeriodoConsulta periodo;
        std::vector<QStringList> esperadas;
    };
    // The grouped query multiplies the items, hence R$ 14,50 for the paper; the employee, store
    // and sale code queries add the stored totals, 2,88 + 12,50 = R$ 15,38. Their quantity still
    // comes from the lines: 2,3 + 1,15 + 0,3 = 3,75.
    const Caso casos[] = {
        {"grouped: 2,3 × 1,25 is R$ 2,88; 1,15 + 0,3 is 1,45", consulta::Agrupados, fevereiro,
         {L({"P", "Papel", "1,45", "R$ 14,50"}), L({"X", "Caneta", "2,3", "R$ 2,88"})}},
        {"per employee: 3,75 units; 4,6 % of R$ 15,38 is R$ 0,71 (0,70748)", consulta::Funcionario, fevereiro,
         {L({"10", "DORA", "R$ 15,38", "3,75", "R$ 0,71", "4,6", "Sobre a Venda Individual"})}},
        {"per store", consulta::Loja, fevereiro, {L({"1", "Loja Central", "R$ 15,38", "3,75"})}},
        {"per sale code", consulta::CodVenda, fevereiro, {L({"01", "A Vista", "R$ 15,38", "3,75"})}},
        {"history", consulta::Historico, fevereiro,
         {L({"X", "Caneta", "2,3", "01/02/2010", "R$ 1,25", "", "Loja Central", "00000001", "Nota Fiscal"}),
          L({"P", "Papel", "1,15", "02/02/2010", "R$ 10,00", "", "Loja Central", "00000002", "Nota Fiscal"}),
          L({"P", "Papel", "0,3", "02/02/2010", "R$ 10,00", "", "Loja Central", "00000002", "Nota Fiscal"})}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(roda(c.tipo, c.periodo), c.esperadas);
    }

    // The history's caption.
    const app::Procura q = consultaDeVendas(consulta::Historico, fevereiro, {false, u"X"_s});
    data::Recordset rs = db.query(q.sql, q.valores);
    EXPECT_EQ(legendaDoHistorico(somaHistorico(rs)), u"Histórico de Venda do Produto - Quantidade Total de Produtos : 2,3"
                                                     " - Total do Valor Vendido : R$ 2,88"_s);
}

// A surcharge or a discount is what lies between the sum of the sale's
// items and its stored total: 3,3333 % on R$ 500,26 and off R$ 500,25 are
// R$ 16,67 each; 11 × R$ 999.999,00 less R$ 989,00 stores the percentage
// 0,00899, which would give R$ 988,90 again.
TEST_F(ConsultasDecimais, SurchargesAndDiscountsAreWhatLiesBetweenTheItemsAndTheTotal)
{
    // These lines give the March sales something to be compared with. 516,93 less 500,26 is 16,67,
    // whereas 3,3333 % of 500,26 is 16,675 and would round to 16,68, so the first case tells the
    // two methods apart.
    db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES"
               " (3, 'P', 1, 1, 500.26), (4, 'P', 1, 1, 500.25), (5, 'X', 1, 11, 999999)"_s);
    db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
               " QualPreço, CodiVenda, TipoDoc, VD) VALUES (5, 0, 1, 10, '2010-03-03', 0, ?, 10999000, '1', '01', 'V', 'V')"_s,
               {double(0.00899f)});
    // Sales 4 and 5 have a surcharge of zero and must not be listed here.
    EXPECT_EQ(roda(consulta::Acrescimo, marco),
              (std::vector<QStringList>{L({"01/03/2010", "00000003", "Nota Fiscal", "3,3333", "R$ 16,67", "R$ 516,93", "",
                                          "Loja Central", "DORA"})}));
    EXPECT_EQ(roda(consulta::Desconto, marco),
              (std::vector<QStringList>{L({"02/03/2010", "00000004", "Nota Fiscal", "3,3333", "R$ 16,67", "R$ 483,58", "",
                                          "Loja Central", "DORA"}),
                                        L({"03/03/2010", "00000005", "Nota Fiscal", "0,00899", "R$ 989,00",
                                          "R$ 10.999.000,00", "", "Loja Central", "DORA"})}));
}

// The printed queries carry the same figures.
TEST_F(ConsultasDecimais, PrintedQueriesCarryTheDecimalsTyped)
{
    struct Caso {
        int tipo;
        QStringList esperados;
    };
    // The spaces around a quantity are part of the match: " 0,3 " is not found in a longer number
    // such as 0,300000012.
    const Caso casos[] = {
        {consulta::Agrupados, {u" 2,3 "_s, u" 1,45 "_s, u"R$ 2,88"_s, u"R$ 14,50"_s}},
        {consulta::Funcionario, {u"R$ 15,38"_s, u"004,60 (I)  R$ 0,71"_s}},
        {consulta::Loja, {u"R$ 15,38"_s, u" 3,75"_s}},
        {consulta::Historico, {u"Quantidade : 2,3 "_s, u"Quantidade : 1,15 "_s, u"Quantidade : 0,3 "_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const app::Procura q = consultaDeVendas(c.tipo, fevereiro);
        data::Recordset rs = db.query(q.sql, q.valores);
        CabecalhoConsultaVenda cabecalho{c.tipo, u"01/02/2010"_s, u"28/02/2010"_s, {}, u" Loja Central "_s, 1,
                                         QDate(2010, 3, 5)};
        // The totals are summed from the same recordset that is printed next. If its rows were
        // left consumed, the quantities expected on the page would be missing.
        if (c.tipo == consulta::Historico)
            cabecalho.totais = somaHistorico(rs);
        // The recording is shared with the printer's device, so the test can read the finished
        // document after printing.
        auto gravacao = std::make_shared<print::Recording>();
        print::Printer impressora({print::Device::recorder(gravacao)});
        imprimeConsultaVenda(impressora, rs, cabecalho);
        // Must stop the test on failure, since front() on an empty list is undefined.
        ASSERT_EQ(gravacao->ended().size(), 1u);
        const QString pagina = gravacao->ended().front()->pages.at(0).grid().join(u'\n');
        for (const QString& e : c.esperados)
            EXPECT_TRUE(pagina.contains(e)) << e.toStdString() << "\n" << pagina.toStdString();
        // Catches widened singles that fall just below the decimal, such as 2,29999995 for 2,3.
        EXPECT_FALSE(pagina.contains(u"9999"_s)) << pagina.toStdString();
    }
}

// 4,6 % of R$ 12,50 is 0,575: R$ 0,58, rounded once.
TEST_F(ConsultasDecimais, ACommissionIsTheExactRateOfTheTotalRoundedOnce)
{
    // Leaves only the R$ 12,50 sale in February. With the widened rate the commission would be
    // 0,57499999 and round to R$ 0,57.
    db.execute(u"DELETE FROM CatVenda WHERE Documento = 1"_s);
    const auto l = roda(consulta::Funcionario, fevereiro);
    ASSERT_EQ(l.size(), 1u);
    EXPECT_EQ(l[0].value(2), u"R$ 12,50"_s);
    EXPECT_EQ(l[0].value(4), u"R$ 0,58"_s);
}

TEST_F(ConsultasDecimais, QuotationTotalsSumTheDecimalsTyped)
{
    const TotaisHistoricoOrc t = totaisDoHistorico(db, CondicaoProduto::daCaixa(u"P"_s));
    EXPECT_EQ(legendaDoHistorico(t), u"Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : 1,45"
                                     " - Total do Valor Orçado : R$ 14,50"_s);
    // Column 3 of the first row is the quantity, again 1,15 + 0,3.
    const ConsultaOrc c = porFuncionarioOuLoja(ConsultaFuncionario, QDate(2010, 1, 1), QDate(2010, 12, 31));
    data::Recordset rs = db.query(c.sql, c.valores);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(3).toString(), u"1,45"_s);
}

TEST_F(ConsultasDecimais, ChartDataSumTheDecimalsTyped)
{
    const QDate inicio(2010, 1, 1), fim(2010, 12, 31);
    EXPECT_EQ(grafico(consultaDoPeriodo(GraficoFuncionario, Medida::Quantidade, inicio, fim)),
              QStringList{u"10|DORA|3,75"_s});
    // The value charted is that of the items, 2,88 + 14,50 = 17,38, not the stored totals.
    EXPECT_EQ(grafico(consultaDoPeriodo(GraficoFuncionario, Medida::Valor, inicio, fim)),
              QStringList{u"10|DORA|3,75|17,38"_s});
    const MesesDaSerie m = mesesDaSerie(db, Serie::Vendas, Medida::Quantidade, 2010);
    // Months count from zero, so index 1 is February.
    EXPECT_EQ(m.textos[1], u"3,75"_s);
}

// Ten items sold, the tenth 0,4 in one line; an eleventh sold 0,3 + 0,1
// ties with it and stays in the top ten.
TEST_F(ConsultasDecimais, TheTopTenKeepsAnItemTiedWithTheTenthInDecimals)
{
    db.execute(u"DELETE FROM CatVendaProd"_s);
    // Hangs each line on sale 1, whose date lies in the year charted.
    auto linha = [&](const QString& produto, double quantidade) {
        db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário) VALUES (1, ?, ?, 1)"_s,
                   {produto, double(float(quantidade))});
    };
    // Items I01 to I09 sell 11 to 19 units, well clear of the tie.
    for (int i = 1; i <= 9; ++i)
        linha(u"I%1"_s.arg(i, 2, 10, QLatin1Char('0')), 10 + i);
    linha(u"I10"_s, 0.4);
    // As widened singles 0,3 + 0,1 is 0,4000000134 and 0,4 is 0,4000000060, so compared raw I11
    // would pass I10 and push it out.
    linha(u"I11"_s, 0.3);
    linha(u"I11"_s, 0.1);
    linha(u"I12"_s, 0.2);
    const QStringList l =
        grafico(consultaDoPeriodo(GraficoDezMais, Medida::Quantidade, QDate(2010, 1, 1), QDate(2010, 12, 31)));
    // Eleven rows: the tie lets in one more than ten, while I12 with 0,2 stays out.
    ASSERT_EQ(l.size(), 11) << l.join(u' ').toStdString();
    EXPECT_EQ(l.value(9), u"I10||0,4"_s);
    EXPECT_EQ(l.value(10), u"I11||0,4"_s);
}

} // namespace
