/*
 * Checks how quotations are numbered, stored, altered and deleted, and how their totals and prices
 * are worked out, all without a window. The database tests run gravaOrcamento or apagaOrcamento
 * inside gravaTudoOuNada, then read the tables back by SQL or through carregaOrcamento.
 * gravaOrcamento also changes the Orcamento it is given, so several tests compare both the stored
 * rows and the object. The last two tests are pure arithmetic and need no shop.
 */
#include "loja_orcamentos.h"

#include "app/gravacao.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "documents/numeracao.h"
#include "support/peer.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using quotes::Orcamento;

namespace {

// numeros are the documents already stored, livre is the lowest unused number and proposto the one
// offered for a new quotation.
struct Caso {
    const char* nome;
    std::vector<long> numeros;
    std::optional<long> livre, proposto;
};

// One text per stored line, in line order. The date comes last, so a line with nothing sold ends
// in a bare bar, as in "1|P01|3|N*|0|".
QStringList linhasGravadas(data::Database& db, long numero)
{
    QStringList out;
    auto r = db.query(u"SELECT Linha, CodProd, Quantidade, Status, QuantBaixada, DataBaixada FROM CatOrcaProd"
                      u" WHERE Documento = ? ORDER BY Linha"_s,
                      {numero});
    for (; r.hasCurrent(); r.moveNext())
        out << QStringList{r.value(0).toString(), r.value(1).toString(), r.value(2).toString(), r.value(3).toString(),
                           r.value(4).toString(), r.value(5).toString()}
                   .join(u'|');
    return out;
}

} // namespace

using OrcamentoTest = LojaDeOrcamentos;

TEST_F(OrcamentoTest, ProposesTheNextNumberOrTheFirstFreeOne)
{
    // With 1, 2 and 4 stored the first gap is 3, while the proposal is one past the highest, 5.
    // Once 99999999 is taken there is no higher eight-digit number, and the proposal falls back to
    // the first gap.
    const Caso casos[] = {
        {"empty", {}, 1, 1},
        {"1 2 4", {1, 2, 4}, 3, 5},
        {"1 2 3", {1, 2, 3}, 4, 4},
        {"5 6 7", {5, 6, 7}, 1, 8},
        {"limit", {1, 2, 99999999}, 3, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The cases share one database, so the numbers of the previous case must go first.
        db().execute(u"DELETE FROM CatOrca"_s);
        for (long n : c.numeros)
            db().execute(u"INSERT INTO CatOrca (Documento) VALUES (?)"_s, {n});
        EXPECT_EQ(quotes::Verifica_Cod_Livre(db()), c.livre);
        EXPECT_EQ(quotes::numeroProposto(db()), c.proposto);
    }
    EXPECT_EQ(documentos::formataNumero(1), u"00000001"_s);
}

TEST_F(OrcamentoTest, SavesANewQuotationUnderTheNextFreeNumberWithItsLines)
{
    db().execute(u"INSERT INTO CatOrca (Documento) VALUES (7)"_s);   // taken by another workstation
    Orcamento o;
    o.numero = 7;
    o.codCli = 15;
    o.codFuncionario = 1;
    o.dtPedido = QDate(2026, 3, 10);
    o.linhas = {linha("P01", 3, 10), linha("P02", 2, 2.5), linha("P03", 4, 0.5)};
    // 3 x 10 + 2 x 2.5 + 4 x 0.5 = 37.
    o.total = 37;
    QStringList avisos;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    // The number asked for was taken, so the save moves on to 8 and writes it back into the
    // object. The caller must read o.numero after saving, not before.
    EXPECT_EQ(o.numero, 8);
    EXPECT_TRUE(avisos.isEmpty());
    EXPECT_EQ(linhasGravadas(db(), 8),
              (QStringList{u"1|P01|3|N*|0|"_s, u"2|P02|2|N*|0|"_s, u"3|P03|4|N*|0|"_s}));
    // No history was set on the object, yet the column holds a single space rather than an empty
    // text.
    EXPECT_EQ(db().scalar(u"SELECT Histórico FROM CatOrca WHERE Documento = 8"_s).toString(), u" "_s);
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 8"_s).toDouble(), 37);

    const auto lido = quotes::carregaOrcamento(db(), 8);
    ASSERT_TRUE(lido);
    EXPECT_EQ(lido->codCli, 15);
    EXPECT_EQ(lido->linhas.size(), 3u);
    // linha() gave no description, so this one can only have been brought in by the load.
    // linhaGravada is the stored line number and counts from 1, hence 2 at index 1.
    EXPECT_EQ(lido->linhas[1].descricao, u"PORCA"_s);
    EXPECT_EQ(lido->linhas[1].linhaGravada, 2);
}

TEST_F(OrcamentoTest, AFailedSaveLeavesNothingBehind)
{
    Orcamento o;
    o.numero = 1;
    o.linhas = {linha("P01", 1, 10)};
    QStringList avisos;
    EXPECT_THROW(app::gravaTudoOuNada(db(),
                                      [&] {
                                          quotes::gravaOrcamento(db(), o, true, avisos);
                                          // Thrown after gravaOrcamento has returned but still
                                          // inside the same unit of work. Header and lines must
                                          // both be undone, and the exception must reach the
                                          // caller instead of becoming a false result.
                                          throw std::runtime_error("disk full");
                                      }),
                 std::runtime_error);
    EXPECT_TRUE(db().scalar(u"SELECT count(*) FROM CatOrca"_s).toInt() == 0);
    EXPECT_TRUE(db().scalar(u"SELECT count(*) FROM CatOrcaProd"_s).toInt() == 0);
}

TEST_F(OrcamentoTest, DropsLinesOfDeletedProductsAndWorksTheTotalOutAgain)
{
    struct Caso {
        const char* nome;
        double preco01;
        double total;   // as stored: in cents
    };
    // Once GONE and its 50 are dropped, the first case leaves 10 + 2 x 5 = 20, less 10 % = 18. The
    // second leaves 13.33 + 10 = 23.33, less 10 % = 20.997, stored as 21.
    const Caso casos[] = {
        {"10 % off 20,00", 10, 18},
        {"10 % off 23,33: 20,997", 13.33, 21},
    };
    long numero = 0;
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Orcamento o;
        o.numero = ++numero;
        o.percDesc = 10;
        o.linhas = {linha("P01", 1, c.preco01), linha("GONE", 1, 50), linha("P02", 2, 5)};
        // Matches neither expected total, so the test passes only if the save works the total out
        // itself.
        o.total = 54;
        QStringList avisos;
        ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
        EXPECT_EQ(avisos, QStringList{u"O item 'GONE' foi Excluido por outro Usuário.\r\rSerá Excluido desse Orçamento."_s});
        EXPECT_EQ(linhasGravadas(db(), numero), (QStringList{u"1|P01|1|N*|0|"_s, u"2|P02|2|N*|0|"_s}));
        EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = ?"_s, {numero}).toDouble(), c.total);
        EXPECT_EQ(o.total, c.total);
    }
}

TEST_F(OrcamentoTest, AnAlterationKeepsAConversionMadeMeanwhileByAnotherWorkstation)
{
    Orcamento o;
    o.numero = 1;
    o.linhas = {linha("P01", 5, 10), linha("P02", 2, 2.5)};
    QStringList avisos;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));

    auto aberto = quotes::carregaOrcamento(db(), 1).value();   // this workstation opens it for alteration

    testing_support::Peer outro(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outro.send(u"open "_s + db().path() + u" shared"_s), u"ok"_s);
    ASSERT_EQ(outro.send(u"exec UPDATE CatOrcaProd SET Status = 'P*', QuantBaixada = 3, DataBaixada = '2026-03-11'"
                         u" WHERE Documento = 1 AND Linha = 1"_s),
              u"ok"_s);

    aberto.linhas[1].quantidade = 4;                        // alters the other line
    aberto.linhas.push_back(linha("P03", 1, 0.5));          // and adds one
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), aberto, false, avisos); }));
    EXPECT_EQ(linhasGravadas(db(), 1),
              (QStringList{u"1|P01|5|P*|3|11/03/2026"_s, u"2|P02|4|N*|0|"_s, u"3|P03|1|N*|0|"_s}));
    // The save also brings the newer status and sold quantity back into the object, so it agrees
    // with the table afterwards.
    EXPECT_EQ(aberto.linhas[0].status, u"P*"_s);
    EXPECT_EQ(aberto.linhas[0].quantBaixada, 3);
}

TEST_F(OrcamentoTest, SavingADeletedQuotationOrDeletingOneIsRefusedOrWhole)
{
    Orcamento o;
    o.numero = 1;
    o.linhas = {linha("P01", 1, 10)};
    QStringList avisos;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    // Carries the result of apagaOrcamento out of the lambda, since gravaTudoOuNada returns only
    // its own outcome.
    bool apagou = false;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { apagou = quotes::apagaOrcamento(db(), 1); }));
    EXPECT_TRUE(apagou);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM CatOrcaProd"_s).toInt(), 0);
    // Passing false means altering a quotation that must still exist. When it is gone the save
    // throws instead of storing it anew, and leaves no orphan lines.
    EXPECT_THROW(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, false, avisos); }),
                 quotes::OrcamentoApagado);
    EXPECT_EQ(db().scalar(u"SELECT count(*) FROM CatOrcaProd"_s).toInt(), 0);
}

TEST(TotaisOrcamento, SplitsPercentagesAmountsAndTypedTotals)
{
    // An empty t means the split was refused. Otherwise a surcharge and a discount exclude each
    // other: the side not used is zero in both amount and percentage.
    struct Linha {
        const char* nome;
        std::optional<quotes::Totais> t;
        double acrescimo, percAcres, desconto, percDesc, total;
    };
    // The first argument is the sum of the items, the second what was typed. A typed total below
    // the sum becomes a discount: 33.33 - 30 = 3.33, which is 9.991 % of 33.33. One above it
    // becomes a surcharge, as 110 on 100 gives 10.
    const Linha casos[] = {
        {"10 % off 33,33", quotes::porPercDesc(33.33, 10), 0, 0, 3.333, 10, 29.997},
        {"total 30 on 33,33", quotes::porTotal(33.33, 30.00), 0, 0, 3.33, 9.991, 30},
        {"total 90 on 100", quotes::porTotal(100, 90), 0, 0, 10, 10, 90},
        {"total 110 on 100", quotes::porTotal(100, 110), 10, 10, 0, 0, 110},
        {"total 100 on 100", quotes::porTotal(100, 100), 0, 0, 0, 0, 100},
        {"total 99,99 on 100", quotes::porTotal(100, 99.99), 0, 0, 0.01, 0.01, 99.99},
        {"5 % on 200", quotes::porPercAcres(200, 5), 10, 5, 0, 0, 210},
        {"discount 20 on 80", quotes::porDesconto(80, 20), 0, 0, 20, 25, 60},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ASSERT_TRUE(c.t);
        EXPECT_NEAR(c.t->acrescimo, c.acrescimo, 1e-9);
        // Looser than the amounts, because the table gives 9.991 for a percentage that is really
        // 9.990999...
        EXPECT_NEAR(c.t->percAcres, c.percAcres, 1e-3);
        EXPECT_NEAR(c.t->desconto, c.desconto, 1e-9);
        EXPECT_NEAR(c.t->percDesc, c.percDesc, 1e-3);
        EXPECT_NEAR(c.t->total, c.total, 1e-9);
    }
    // The split keeps fractions of a cent, 3.333 and 29.997 here; they are rounded only when
    // formatted, to 3,33 and 30,00.
    EXPECT_EQ(os::format(quotes::porPercDesc(33.33, 10)->desconto, "Currency"), u"R$ 3,33"_s);
    EXPECT_EQ(os::format(quotes::porPercDesc(33.33, 10)->total, "Currency"), u"R$ 30,00"_s);
    EXPECT_EQ(os::format(quotes::porTotal(33.33, 30)->percDesc, "0#.00000"), u"09,99100"_s);
    // Refused: a discount beyond the items, anything on an empty quotation.
    EXPECT_FALSE(quotes::porPercDesc(100, 100.01));
    EXPECT_FALSE(quotes::porDesconto(100, 100.01));
    EXPECT_FALSE(quotes::porDesconto(0, 0));
    EXPECT_FALSE(quotes::porTotal(0, 10));
    EXPECT_FALSE(quotes::porAcrescimo(0, 1));
}

TEST(PrecosOrcamento, AcceptsPricesUpToTheLimitAndWorksOutTheMargin)
{
    // An empty optional means the text is refused. 999999,995 would round to 1000000,00, which is
    // over the limit. 1,005 must give 1.01 although the nearest double lies just below 1.005, so
    // simply rounding a hundred times the value would give 1.00.
    const std::pair<const char*, std::optional<double>> precos[] = {
        {"12,50", 12.5}, {"999999", 999999.0}, {"999999,99", 999999.99}, {"999999,995", std::nullopt},
        {"1000000", std::nullopt},
        {"0", std::nullopt}, {",", std::nullopt}, {"1,2,3", std::nullopt},
        // What the box's keys would never let through: a sign, an exponent.
        {"-5", std::nullopt}, {"-0,01", std::nullopt}, {"1e5", std::nullopt},
        // Kept in cents; what rounds to nothing is no price.
        {"1,005", 1.01}, {"R$ 1.234,56", 1234.56}, {"0,004", std::nullopt},
    };
    for (const auto& [texto, valor] : precos) {
        SCOPED_TRACE(texto);
        EXPECT_EQ(quotes::precoValido(QString::fromUtf8(texto)), valor);
    }
    // Each row is price, cost and expected margin in percent of the cost: (12.5 - 10) / 10 = 25 %.
    // Selling below cost gives a negative margin, and a cost of zero gives 0 instead of a division
    // by zero.
    const double margens[][3] = {{12.5, 10, 25}, {10, 10, 0}, {5, 10, -50}, {12.5, 0, 0}};
    for (const auto& m : margens)
        EXPECT_DOUBLE_EQ(quotes::lucroBruto(m[0], m[1]), m[2]);
}
