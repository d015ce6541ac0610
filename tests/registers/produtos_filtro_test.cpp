// The grammar of the saved product filters and the price correction over
// the selection of a filter.

#include "produtos_fixture.h"

#include "registers/produtos_correcao.h"
#include "registers/produtos_filtro.h"

using namespace registers;

// Checks how a filter saved as text becomes SQL that can run on the product tables, and how the
// price correction then acts on the rows it selects. TraduzCondicao and TraduzOrdem accept or
// refuse the text; an accepted condition yields SQL with placeholders plus the list of values to
// bind. SelecaoSalva turns such a text into a selection and SelecaoFixa does so for the built-in
// filters; ContaSelecao, AbreSelecao and CorrigePrecos all work from that selection. The first
// tests need no database, while those on the LojaDeProdutos fixture seed items and stock and read
// the prices back.
TEST(FiltrosSalvos, AceitosERecusados)
{
    struct Caso {
        const char* filtro;
        bool aceito;
    } casos[] = {
        {"catitem.tipo = 'P'", true},
        {"(catitem.tipo = 'P' OR catitem.tipo = 'S') AND preçovenda1 > 10", true},
        {"descrição LIKE 'PARAF*' OR [CatItem].[Descrição] like \"*BUCHA?\"", true},
        {"CatItem.Tipo1 IN ('01', '02', '03') AND NOT CatItem.Bloqueio", true},
        {"CatFicha.Nome = 'FORNECEDOR OURO' AND CatEstoque.Atual >= -2.5", true},
        {"CatTipoProd_1.Tipo <> 'X' AND CatItem.ReData1 IS NOT NULL AND preçocompra BETWEEN 1 AND 5", true},
        {"Bloqueio = false AND preçovenda1 > preçocompra * 1.5", true},
        {"catitem.tipo = 'P'; DELETE FROM CatItem", false},
        {"coditem IN (SELECT CodProd FROM CatVendaProd)", false},
        {"catitem.senha = 'x'", false},
        {"CatTecnico.uSenha = 'x'", false},
        {"catitem.tipo = 'P' -- comentário", false},
        {"catitem.tipo = 'P' /* x */", false},
        {"catitem.tipo = 'P", false},
        {"catitem.tipo = upper('p')", false},
        {"", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.filtro);
        const FiltroTraduzido t = TraduzCondicao(QString::fromUtf8(c.filtro));
        EXPECT_EQ(t.aceito, c.aceito) << t.motivo.toStdString() << " / " << t.sql.toStdString();
        if (t.aceito) {
            // The ESCAPE clause is fixed text with quotes of its own, so it is removed first; a
            // quote still left would be a literal copied into the SQL instead of bound.
            EXPECT_FALSE(QString(t.sql).remove(QStringLiteral(" ESCAPE '\\'")).contains(u'\''));   // literals are bound
        }
    }
    // Pins the exact translation: a bare column gains its table and stored spelling, each literal
    // becomes a ?, and the wildcard * becomes %, so 'PARAF*' is bound as PARAF%.
    const FiltroTraduzido t = TraduzCondicao(QStringLiteral("descrição LIKE 'PARAF*' AND catitem.tipo IN ('P')"));
    EXPECT_EQ(t.sql, QStringLiteral("\"CatItem\".\"Descrição\" LIKE ? ESCAPE '\\' AND \"CatItem\".\"Tipo\" IN (?)"));
    // Fatal on a mismatch, because the next line indexes the vector.
    ASSERT_EQ(t.valores.size(), 2u);
    EXPECT_EQ(t.valores[0], data::Value(QStringLiteral("PARAF%")));

    // The sort order has its own, narrower grammar: columns with an optional direction pass, while
    // a second statement or a subquery is refused.
    EXPECT_TRUE(TraduzOrdem(QStringLiteral("descrição DESC, catitem.coditem")).aceito);
    EXPECT_FALSE(TraduzOrdem(QStringLiteral("descrição; DROP TABLE CatItem")).aceito);
    EXPECT_FALSE(TraduzOrdem(QStringLiteral("(SELECT 1)")).aceito);
}

// Nesting and length are bounded: a deep filter is refused with its reason,
// never taken down the stack or handed to the engine; a filter within the
// bounds reads as before, parentheses around values included.
TEST(FiltrosSalvos, ProfundidadeETamanhoLimitados)
{
    // aninhado(2, "x") gives "((x))".
    const auto aninhado = [](int niveis, const QString& dentro) {
        return QString(niveis, u'(') + dentro + QString(niveis, u')');
    };
    // The cases sit on both sides of the limit of 40. Parentheses and NOTs count together towards
    // nesting: 21 NOTs in 20 parentheses make 41 and are refused, as is one NOT with 40
    // parentheses. Length is judged before depth: 5000 levels are over 10000 characters and get
    // the length reason, while 3000 opened parentheses pass that check and get the parentheses
    // reason. The 300 joined terms have no nesting at all but come to 5696 characters.
    struct Caso {
        const char* nome;
        QString filtro;
        bool aceito;
        const char* motivo;
    } casos[] = {
        {"30 levels", aninhado(30, QStringLiteral("catitem.tipo = 'P'")), true, ""},
        {"values in parentheses", QStringLiteral("((preçovenda1) + (1)) * 2 > ((preçocompra))"), true, ""},
        {"a condition compared", QStringLiteral("(catitem.tipo = 'P') = True"), false, ""},
        {"41 levels", aninhado(41, QStringLiteral("catitem.tipo = 'P'")), false, "parênteses demais"},
        {"5000 levels", aninhado(5000, QStringLiteral("catitem.tipo = 'P'")), false, "filtro longo demais"},
        {"3000 opened", QString(3000, u'('), false, "parênteses demais"},
        {"91 NOTs", QStringLiteral("NOT ").repeated(91) + QStringLiteral("preçovenda1 > 1"), false,
         "aninhamento demais"},
        {"41 NOTs", QStringLiteral("NOT ").repeated(41) + QStringLiteral("preçovenda1 > 1"), false,
         "aninhamento demais"},
        {"40 NOTs", QStringLiteral("NOT ").repeated(40) + QStringLiteral("preçovenda1 > 1"), true, ""},
        {"21 NOTs in 20 parentheses",
         QStringLiteral("(NOT ").repeated(20) + QStringLiteral("NOT preçovenda1 > 1") + QString(20, u')'), false,
         "aninhamento demais"},
        {"a NOT before 40 parentheses",
         QStringLiteral("NOT ") + aninhado(40, QStringLiteral("catitem.tipo = 'P'")), false, "aninhamento demais"},
        {"a NOT beside a value of 40 parentheses",
         QStringLiteral("NOT ") + aninhado(40, QStringLiteral("preçovenda1")) + QStringLiteral(" > 1"), false,
         "aninhamento demais"},
        {"many terms", QStringLiteral("preçovenda1 > 1").repeated(300).replace(QStringLiteral("1p"), QStringLiteral("1 OR p")),
         false, "filtro longo demais"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const FiltroTraduzido t = TraduzCondicao(c.filtro);
        EXPECT_EQ(t.aceito, c.aceito) << t.motivo.toStdString();
        // An empty motivo means the reason is not compared, as for accepted filters and for the
        // refused comparison of a condition with True.
        if (*c.motivo)
            EXPECT_EQ(t.motivo, QString::fromUtf8(c.motivo));
    }
}

using CorrecaoDePrecos = LojaDeProdutos;

// The deepest filter the limits let through runs on the engine.
TEST_F(CorrecaoDePrecos, OFiltroMaisFundoQueOsLimitesAceitamRodaNoBanco)
{
    // Sale prices 1 and 5 put one product on each side of "preçovenda1 > 1". The NOTs below come
    // in even numbers, 40 and 20, so they cancel out and B is the one selected.
    item(QStringLiteral("A"), QStringLiteral("ALFA"), QStringLiteral("P"), 10, 1);
    item(QStringLiteral("B"), QStringLiteral("BETA"), QStringLiteral("P"), 10, 5);
    const struct {
        const char* nome;
        QString filtro;
        int selecionados;
    } casos[] = {
        {"40 NOTs", QStringLiteral("NOT ").repeated(40) + QStringLiteral("preçovenda1 > 1"), 1},
        {"20 NOTs in 20 parentheses",
         QStringLiteral("(NOT ").repeated(20) + QStringLiteral("preçovenda1 > 1") + QString(20, u')'), 1},
        {"40 parentheses around a value",
         QString(40, u'(') + QStringLiteral("preçovenda1") + QString(40, u')') + QStringLiteral(" > 1"), 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const Selecao s = SelecaoSalva(c.filtro, {});
        // Checked before counting, since a refused selection counts 0 and the mismatch would hide
        // the real reason.
        ASSERT_FALSE(s.recusado) << s.motivo.toStdString();
        EXPECT_EQ(ContaSelecao(db_, s), c.selecionados);
    }
}

TEST_F(CorrecaoDePrecos, PorcentagemSobreACompraRecalculaAMargemSoNaSelecao)
{
    item(QStringLiteral("A"), QStringLiteral("ALFA"), QStringLiteral("P"), 10, 1);
    item(QStringLiteral("B"), QStringLiteral("BETA"), QStringLiteral("P"), 3.33, 1);
    // C is a product but has stock in store 2 only, so the selection must leave it out.
    item(QStringLiteral("C"), QStringLiteral("GAMA"), QStringLiteral("P"), 5, 1, /*estoqueLoja1*/ false);
    estoque(QStringLiteral("C"), 2, 4);
    item(QStringLiteral("S"), QStringLiteral("SERVIÇO"), QStringLiteral("S"), 10, 1);
    estoque(QStringLiteral("A"), 2, 3);   // a second store does not repeat the product

    const Selecao s = SelecaoFixa(filtroTodosProdutos());
    // A and B remain: C has no stock row in store 1 and S is a service. ContaItens ignores both
    // conditions and gives 4.
    EXPECT_EQ(ContaSelecao(db_, s), 2);
    EXPECT_EQ(ContaItens(db_), 4);
    // The first number picks the price to change and the second the reference: here the sale price
    // is set from the purchase price. A goes from 10 to 11.
    ASSERT_EQ(CorrigePrecos(db_, s, {1, 0, Regra::Porcentagem, 10}), ResultadoCorrecao::Corrigido);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("PreçoVenda1")).toDouble(), 11);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("LucroBruto")).toDouble(), 10);
    // 3.33 plus 10 % is 3.663, stored as 3.66. The margin is then taken from the rounded price:
    // 0.33 / 3.33 gives 9.90991 %, not the 10 % asked for.
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("B"), QStringLiteral("PreçoVenda1")).toDouble(), 3.66);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("B"), QStringLiteral("LucroBruto")).toDouble(), 9.90991);
    // C and S keep their old price of 1, being outside the selection.
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("C"), QStringLiteral("PreçoVenda1")).toDouble(), 1);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("S"), QStringLiteral("PreçoVenda1")).toDouble(), 1);

    // Valor: every selected row the same price, whatever the reference.
    ASSERT_EQ(CorrigePrecos(db_, SelecaoFixa(filtroTodosItens()), {4, 2, Regra::Valor, 12.5}),
              ResultadoCorrecao::Corrigido);
    // A, B and S are stocked in store 1, so this filter takes the service as well; C is still left
    // out and its list price stays 0.
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem WHERE PreçoLista = 12.5")), 3);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("C"), QStringLiteral("PreçoLista")).toDouble(), 0);
}

TEST_F(CorrecaoDePrecos, UmFiltroComOuSoTocaProdutosDaLoja1)
{
    // A and X are stocked in store 1, B only in store 2 and S only in store 3.
    item(QStringLiteral("A"), QStringLiteral("ALFA"), QStringLiteral("P"), 10, 10);
    item(QStringLiteral("B"), QStringLiteral("BETA"), QStringLiteral("P"), 10, 10, false);
    estoque(QStringLiteral("B"), 2, 1);
    item(QStringLiteral("S"), QStringLiteral("SERVIÇO"), QStringLiteral("S"), 10, 10, false);
    estoque(QStringLiteral("S"), 3, 1);
    item(QStringLiteral("X"), QStringLiteral("XIS"), QStringLiteral("P"), 10, 10);

    // Each OR term matches one item: A, S and B. The store condition has to hold for the whole
    // filter; joined by a plain AND without parentheses it would bind to a single term, and B or S
    // would slip in.
    const Selecao s = SelecaoSalva(QStringLiteral("catitem.coditem = 'A' OR catitem.tipo = 'S' OR descrição LIKE 'BET*'"),
                                   QStringLiteral("descrição DESC"));
    ASSERT_FALSE(s.recusado) << s.motivo.toStdString();
    EXPECT_EQ(ContaSelecao(db_, s), 1);
    data::Recordset rs = AbreSelecao(db_, s);
    ASSERT_FALSE(rs.eof());
    EXPECT_EQ(rs.value(QStringLiteral("Coditem")).toString(), QStringLiteral("A"));
    EXPECT_EQ(rs.value(QStringLiteral("Expr1")).toString(), QStringLiteral("Produto"));
    EXPECT_EQ(rs.value(QStringLiteral("Qtde Total")).toDouble(), 0);
    // The recordset must end after A, which also shows that the count and the opened list agree.
    rs.moveNext();
    EXPECT_TRUE(rs.eof());

    // Reference and target are both the sale price, so A goes from 10 to 15. B and S match the
    // filter but not the store, X the store but not the filter, and all three stay at 10.
    ASSERT_EQ(CorrigePrecos(db_, s, {1, 1, Regra::Porcentagem, 50}), ResultadoCorrecao::Corrigido);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("PreçoVenda1")).toDouble(), 15);
    for (const char* k : {"B", "S", "X"})
        EXPECT_DOUBLE_EQ(campo(QString::fromLatin1(k), QStringLiteral("PreçoVenda1")).toDouble(), 10) << k;

    // A refused filter selects nothing and corrects nothing.
    const Selecao r = SelecaoSalva(QStringLiteral("1=1; DELETE FROM CatItem"), {});
    EXPECT_TRUE(r.recusado);
    EXPECT_EQ(ContaSelecao(db_, r), 0);
    // A price of 0 makes any touched row visible. The refused selection must not act like the
    // empty {} used elsewhere, which does correct items; the call still answers Corrigido although
    // it changes nothing.
    ASSERT_EQ(CorrigePrecos(db_, r, {1, 1, Regra::Valor, 0}), ResultadoCorrecao::Corrigido);
    EXPECT_EQ(conta(QStringLiteral("SELECT count(*) FROM CatItem WHERE PreçoVenda1 = 0")), 0);
}

TEST_F(CorrecaoDePrecos, MargensComoFator)
{
    item(QStringLiteral("A"), QStringLiteral("ALFA"), QStringLiteral("P"), 10, 10);
    // The two margins differ so that the result tells which column supplied the factor: 20 would
    // give 12, 30 gives 13.
    db_.execute(QStringLiteral("UPDATE CatItem SET LucroBruto = 20, LucroPretendido = 30"));
    // With this rule the percentage comes from the item's own LucroPretendido, not from the 0
    // passed: 10 x 1.30 = 13. LucroBruto is then recomputed from 10 and 13 as 30, replacing the
    // seeded 20.
    ASSERT_EQ(CorrigePrecos(db_, {}, {1, 0, Regra::LucroPretendido, 0}), ResultadoCorrecao::Corrigido);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("PreçoVenda1")).toDouble(), 13);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("LucroBruto")).toDouble(), 30);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("LucroPretendido")).toDouble(), 30);
    // Uses the LucroBruto of 30 left by the previous correction, so the purchase price goes from
    // 10 to 13. It now equals the sale price, and the recomputed margin falls to 0.
    ASSERT_EQ(CorrigePrecos(db_, {}, {0, 0, Regra::LucroBruto, 0}), ResultadoCorrecao::Corrigido);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("PreçoCompra")).toDouble(), 13);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("LucroBruto")).toDouble(), 0);
}
