// A total is the sum of the line figures beside it: each line's quantity
// times its unit price rounded once to the cent, the cents added up. Three
// half-unit lines at R$ 5,75, R$ 1,99 and R$ 6,25 are worth 2,88 + 1,00 +
// 3,13 = R$ 7,01 (never the R$ 7,00 of their exact sum rounded), and half a
// unit at R$ 2,01 is R$ 1,01 wherever it is shown.

#include "cons_venda_fixture.h"

#include "reports/FrmConsOrc_consultas.h"
#include "reports/FrmGrafVenda_consultas.h"

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

class TotaisDasLinhas : public ::testing::Test {
protected:
    TotaisDasLinhas()
    {
        app::estado().CodUsuario = 1;
        auto sql = [&](const char* s, const data::Values& v = {}) { db.execute(QString::fromUtf8(s), v); };
        sql("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central')");
        sql("INSERT INTO CatTecnico (Código, Nome, Comissão, TipoComissão, uLoja, uApelido) VALUES"
            " (10, 'DORA', 0, 'I', 1, 'dora')");
        sql("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraComissao, CVTroco) VALUES"
            " ('01', 'A Vista', 'V', 'S', 0)");
        sql("INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('X', 'Caneta', 'P'), ('Y', 'Lápis', 'P')");
        const struct {
            int doc;
            const char* prod;
            double preco;
        } linhas[] = {{1, "X", 5.75}, {2, "X", 1.99}, {3, "X", 6.25}, {4, "Y", 2.01}};
        for (const auto& l : linhas) {
            sql("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
                " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, 0, 1, 10, '2010-02-01', 0, 0, 0, '1', '01', 'V', 'V')",
                {l.doc});
            sql("INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, 1, ?, ?)",
                {l.doc, l.prod, double(0.5f), l.preco});
            sql("INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total) VALUES"
                " (?, 0, 1, 10, '2010-02-01', 0)",
                {l.doc});
            sql("INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?)",
                {l.doc, l.prod, double(0.5f), l.preco});
        }
    }

    LojaDeTeste loja;
    data::Database& db = loja.db;
    const PeriodoConsulta fevereiro{QDate(2010, 2, 1), QDate(2010, 2, 28)};
};

const QString kLegendaX = u"Histórico de Venda do Produto - Quantidade Total de Produtos : 1,5"
                          " - Total do Valor Vendido : R$ 7,01"_s;

} // namespace

TEST_F(TotaisDasLinhas, AProductHistorysTotalIsTheSumOfItsLinesCents)
{
    // One product's history, as the window opens it.
    HistoricoAberto h = abreHistorico(db, fevereiro, {false, u"X"_s});
    ASSERT_TRUE(h.totais);
    EXPECT_EQ(legendaDoHistorico(*h.totais), kLegendaX);
    // The same rows walked.
    EXPECT_EQ(legendaDoHistorico(somaHistorico(h.linhas)), kLegendaX);
    // Every product's, summed in steps: X's three lines and Y's R$ 1,01.
    const TotaisHistorico todos = totaisDoHistorico(db, fevereiro, {});
    EXPECT_DOUBLE_EQ(todos.valor, 8.02);
    EXPECT_DOUBLE_EQ(todos.quantidade, 2);
    // The quotation history.
    EXPECT_EQ(legendaDoHistorico(totaisDoHistorico(db, CondicaoProduto::daCaixa(u"X"_s))),
              u"Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : 1,5"
              " - Total do Valor Orçado : R$ 7,01"_s);
}

TEST_F(TotaisDasLinhas, GroupedProductsAndChartsAddTheLinesCents)
{
    data::Recordset agrupados = abreConsultaDeVendas(db, consulta::Agrupados, fevereiro, TipoVenda::Todas);
    QStringList vistos;
    for (; !agrupados.eof(); agrupados.moveNext())
        vistos << agrupados.value(0).toString() + u'|' + textoDaCelula(agrupados.value(3), u"currency"_s, false);
    EXPECT_EQ(vistos, (QStringList{u"X|R$ 7,01"_s, u"Y|R$ 1,01"_s}));

    for (int tipo : {GraficoDezMais, GraficoFuncionario, GraficoCodVenda}) {
        SCOPED_TRACE(tipo);
        QStringList valores;
        for (data::Recordset rs = abreGraficoDoPeriodo(db, tipo, Medida::Valor, fevereiro.inicial, fevereiro.final_);
             !rs.eof(); rs.moveNext())
            valores << QString::number(rs.value(u"Valor"_s).toDouble(), 'g', 15);
        EXPECT_EQ(valores, (tipo == GraficoDezMais ? QStringList{u"7.01"_s, u"1.01"_s} : QStringList{u"8.02"_s}));
    }
}
