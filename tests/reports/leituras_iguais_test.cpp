// The sales queries whose statements were written again for the layer to
// read them in slices give the rows of the statements they replace: same
// rows, same order, same figures, over sales with equal dates, equal
// totals, empty fields, both kinds, returns, a sale with no lines and lines
// with empty figures. The surcharges and discounts once summed each sale's
// items beside their select list; every product's history once named the
// lines first.

#include "cons_venda_fixture.h"

#include "platform/data/convert.h"
#include "platform/data/engine/sliced_result.h"
#include "support/layer_clock.h"

#include <chrono>

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// The statement as it stood before: the amount worked out in its own
// select list around a subquery summing the sale's items in cents.
app::Procura acrescimoOuDescontoAntes(const PeriodoConsulta& p, bool acrescimo)
{
    const QString q = data::singleAsDecimalSql(u"p.Quantidade"_s);
    const QString inteira = u"CAST(ABS(%1) AS INTEGER)"_s.arg(q);
    const QString decimais = u"CAST(ROUND((ABS(%1) - %2) * 1000000000) AS INTEGER)"_s.arg(q, inteira);
    const QString preco = u"CAST(ROUND(ABS(p.PreçoUnitário) * 100) AS INTEGER)"_s;
    const QString centavos = u"(%1 * %3 + (%2 * %3 + 500000000) / 1000000000)"_s.arg(inteira, decimais, preco);
    const QString soma = u"(SELECT IFNULL(SUM(CASE WHEN (%1 < 0) <> (p.PreçoUnitário < 0) THEN -%2 ELSE %2 END), 0)"
                         " FROM CatVendaProd p WHERE p.Documento = CatVenda.Documento)"_s.arg(q, centavos);
    const QString perc = acrescimo ? u"PercAcres"_s : u"PercDesc"_s;
    const QString total = u"CAST(ROUND(CatVenda.Total * 100) AS INTEGER)"_s;
    const QString valor =
        (acrescimo ? u"MAX(%1 - %2, 0) / 100.0"_s : u"MAX(%2 - %1, 0) / 100.0"_s).arg(total, soma);
    return {u"SELECT CatVenda.DtPedido, CatVenda.Documento,"
            " CASE WHEN CatVenda.TipoDoc = 'V' THEN 'Nota Fiscal' ELSE 'Cupom Fiscal' END AS Expr1002, CatVenda."_s
                + perc + u", IFNULL("_s + valor
                + u", 0) AS F1, CatVenda.Total, CatFicha.Nome AS Fichav, CatLoja.Nome AS Lojav, CatTecnico.Nome AS Tecnicov"
                  " FROM CatVenda LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
                  " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código"
                  " LEFT JOIN CatTecnico ON CatVenda.CodFuncionario = CatTecnico.Código WHERE"
                  " CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ? AND CatVenda."_s
                + perc + u" > 0 ORDER BY CatVenda.DtPedido, CatVenda.Documento"_s,
            {p.inicial, p.final_}};
}

// Every row of a result as "column=value" texts, each value with its kind.
std::vector<QStringList> valores(data::Recordset rs)
{
    std::vector<QStringList> todas;
    for (; !rs.eof(); rs.moveNext()) {
        QStringList l;
        for (int c = 0; c < rs.fieldCount(); ++c) {
            const data::Value v = rs.value(c);
            l << u"%1=%2:%3"_s.arg(rs.fieldName(c)).arg(int(v.kind())).arg(
                     v.kind() == data::Value::Kind::Double ? QString::number(v.toDouble(), 'g', 17) : v.toString());
        }
        todas.push_back(l);
    }
    return todas;
}

class LeiturasIguais : public ::testing::Test {
protected:
    LeiturasIguais()
    {
        auto sql = [&](const QString& s, const data::Values& v = {}) { db.execute(s, v); };
        sql(u"INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Central'), (2, 'Loja Norte')"_s);
        sql(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (1, 'Ana', 'ana'), (2, 'Beto', 'beto')"_s);
        sql(u"INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES (1, 'Maria', 'C', 0), (2, 'José', 'C', 0)"_s);
        const data::Value nulo;
        struct Venda {
            int doc;
            QDate data;
            data::Value cli, loja, func, total, acres, desc;
            const char* tipo;
            const char* vd;
        };
        // Numbers out of date order; equal dates and totals; a customer,
        // store and employee not registered or empty.
        const Venda vendas[] = {
            {12, {2021, 3, 5}, 1, 1, 1, 115.5, 10.0, 0.0, "V", "V"},
            {3, {2021, 3, 5}, 2, 2, 2, 115.5, 10.0, 0.0, "CF", "V"},
            {7, {2021, 3, 5}, nulo, nulo, nulo, 90.0, 0.0, 10.0, "V", "D"},
            {5, {2021, 3, 1}, 99, 9, 9, 80.0, 0.0, 20.0, "CF", "D"},
            {9, {2021, 3, 2}, 1, 1, 1, 50.0, 5.0, 5.0, "V", "V"},          // no lines
            {1, {2021, 3, 2}, 2, 1, 2, nulo, 5.0, 5.0, "V", "V"},          // no total
            {4, {2021, 3, 3}, 1, 2, 1, 33.33, nulo, nulo, "V", "V"},       // no percentages
            {6, {2021, 3, 3}, 1, 2, 1, 12.34, 2.5, 0.0, "V", "V"},        // lines with empty figures
            {8, {2021, 3, 4}, 2, 1, 2, 7.0, 0.0, 12.5, "CF", "V"},        // a discount below the items
            {10, {2021, 3, 4}, 2, 1, 2, 100.0, 0.0, 0.0, "V", "V"},
            {11, {2021, 2, 28}, 1, 1, 1, 200.0, 10.0, 10.0, "V", "V"},   // before the period
            {2, {2021, 4, 1}, 1, 1, 1, 200.0, 10.0, 10.0, "V", "V"},     // after it
        };
        data::Transaction t(db);
        for (const Venda& v : vendas)
            sql(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
                " QualPreço, CodiVenda, TipoDoc, VD) VALUES (?, ?, ?, ?, ?, ?, ?, ?, '1', '01', ?, ?)"_s,
                {v.doc, v.cli, v.loja, v.func, v.data, v.acres, v.desc, v.total, v.tipo, v.vd});
        struct Linha {
            int doc;
            data::Value qtd, preco;
        };
        const Linha linhas[] = {
            {12, double(float(2.3)), 45.0}, {12, 1.0, 15.0},  {3, double(float(0.1)), 1050.0},
            {7, 1.0, 100.0},                {5, 4.0, 25.0},   {1, 3.0, 1.5},
            {4, 1.0, 33.33},                {6, nulo, 10.0},  {6, double(float(1.15)), nulo},
            {6, double(float(-0.5)), 3.3},  {8, 2.0, 3.75},   {10, 1.0, 100.0},
            {11, 1.0, 150.0},               {2, 1.0, 150.0},
        };
        int n = 0;
        for (const Linha& l : linhas)
            sql(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, 'X', ?, ?, ?)"_s,
                {l.doc, ++n, l.qtd, l.preco});
        t.commit();
    }

    LojaDeTeste loja;
    data::Database& db = loja.db;
};

TEST_F(LeiturasIguais, RowsAreTheOldStatementsRowsReadWholeOrInSlices)
{
    const PeriodoConsulta marco{QDate(2021, 3, 1), QDate(2021, 3, 31)};
    for (const bool acrescimo : {true, false}) {
        SCOPED_TRACE(acrescimo ? "surcharges" : "discounts");
        const app::Procura antes = acrescimoOuDescontoAntes(marco, acrescimo);
        const int tipo = acrescimo ? consulta::Acrescimo : consulta::Desconto;
        const std::vector<QStringList> esperadas = valores(db.query(antes.sql, antes.valores));
        ASSERT_EQ(esperadas.size(), 5u);
        for (const auto fatia : {std::chrono::microseconds(0), std::chrono::microseconds(std::chrono::hours(1))}) {
            SCOPED_TRACE(fatia.count() == 0 ? "a slice a row" : "slices of their full length");
            testing_support::LayerClockHeld relogio;
            data::detail::slicedReadTime = fatia;
            EXPECT_EQ(valores(abreConsultaDeVendas(db, tipo, marco)), esperadas);
            const app::Procura q = consultaDeVendas(tipo, marco);
            EXPECT_EQ(valores(db.query(q.sql, q.valores)), esperadas);
        }
    }
}

// Every product's history as it stood before: the lines named first, each
// joined to its product, its sale, the sale's customer and store.
app::Procura historicoAntes(const PeriodoConsulta& p, int colunaOrdem)
{
    static const QStringList colunas{u"CatVendaProd.CodProd"_s, u"CatItem.Descrição"_s, {}, u"CatVenda.DtPedido"_s, {},
                                     u"CatFicha.Nome"_s, u"CatLoja.Nome"_s, u"CatVenda.Documento"_s};
    std::vector<int> lugares;
    switch (colunaOrdem) {
    case 0: lugares = {0, 6}; break;
    case 1: lugares = {1, 6}; break;
    case 5: lugares = {5, 1, 6}; break;
    case 6: lugares = {6, 1}; break;
    case 7: lugares = {7, 1, 6}; break;
    default: lugares = {3, 0}; break;
    }
    QStringList ordem;
    for (int i : lugares)
        ordem << colunas[i];
    const QString q = data::singleAsDecimalSql(u"CatVendaProd.Quantidade"_s);
    return {u"SELECT CatVendaProd.CodProd, CatItem.Descrição, CASE WHEN CatVenda.VD = 'V' THEN %1 ELSE -(%1) END"
            " AS Quantidade, CatVenda.DtPedido, CatVendaProd.PreçoUnitário, CatFicha.Nome AS Fichav,"
            " CatLoja.Nome AS Lojav, CatVenda.Documento,"
            " CASE WHEN CatVenda.TipoDoc = 'CF' THEN 'Cupom Fiscal' ELSE 'Nota Fiscal' END AS Expr1008"
            " FROM CatVendaProd LEFT JOIN CatItem ON CatVendaProd.CodProd = CatItem.Coditem"
            " LEFT JOIN CatVenda ON CatVendaProd.Documento = CatVenda.Documento"
            " LEFT JOIN CatFicha ON CatVenda.CodCli = CatFicha.Código"
            " LEFT JOIN CatLoja ON CatVenda.CodLoja = CatLoja.Código WHERE CatVenda.TipoDoc = 'V' AND"
            " CatVenda.DtPedido >= ? AND CatVenda.DtPedido <= ? ORDER BY "_s.arg(q)
                + ordem.join(u", "_s),
            {p.inicial, p.final_}};
}

TEST_F(LeiturasIguais, EveryProductsHistoryIsTheOldStatementsRowsInItsOrderByEveryHeading)
{
    // More lines: ties of product and store within a sale and across
    // sales, written out of their sales' order; a line of a product not
    // registered, lines of a sale that is not there, a line of the same
    // product and store in a sale of no date.
    auto sql = [&](const QString& s, const data::Values& v = {}) { db.execute(s, v); };
    sql(u"INSERT INTO CatItem (Coditem, Descrição, Tipo) VALUES ('Y', 'caneta', 'P'), ('X', 'Caneta', 'P'),"
        " ('W', 'Papel', 'P')"_s);
    sql(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço, CodiVenda,"
        " TipoDoc, VD) VALUES (20, 1, 1, 1, NULL, 5, '1', '01', 'V', 'V')"_s);
    struct Linha {
        int doc;
        const char* prod;
        double qtd, preco;
    };
    const Linha linhas[] = {{10, "X", 1, 2},  {12, "Y", 2, 3}, {9, "X", 1, 2},   {10, "X", 1, 2}, {12, "X", 5, 1},
                            {3, "W", 1, 4},   {8, "Q", 1, 1},  {40, "X", 1, 1},  {1, "Y", 2, 2},  {20, "X", 1, 1},
                            {4, "W", 3, 3},   {5, "X", 2, 2},  {12, "Y", 2, 3},  {3, "X", 1, 2}};
    int n = 100;
    for (const Linha& l : linhas)
        sql(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) VALUES (?, ?, ?, ?, ?)"_s,
            {l.doc, QString::fromLatin1(l.prod), ++n, l.qtd, l.preco});
    const PeriodoConsulta marco{QDate(2021, 3, 1), QDate(2021, 3, 31)};
    for (const int coluna : {-1, 0, 1, 5, 6, 7}) {
        SCOPED_TRACE(coluna);
        const app::Procura antes = historicoAntes(marco, coluna);
        std::vector<QStringList> esperadas;
        {
            testing_support::LayerClockHeld relogio;
            esperadas = valores(db.query(antes.sql, antes.valores));
        }
        ASSERT_EQ(esperadas.size(), 17u);
        for (const auto fatia : {std::chrono::microseconds(0), std::chrono::microseconds(std::chrono::hours(1))}) {
            SCOPED_TRACE(fatia.count() == 0 ? "a slice a row" : "slices of their full length");
            testing_support::LayerClockHeld relogio;
            data::detail::slicedReadTime = fatia;
            const app::Procura q = consultaDeVendas(consulta::Historico, marco, {}, TipoVenda::Todas, coluna);
            EXPECT_EQ(valores(db.query(q.sql, q.valores)), esperadas);
            EXPECT_EQ(valores(abreHistorico(db, marco, {}, coluna).linhas), esperadas);
        }
    }
}

} // namespace
