// The arithmetic of the sale window's totals, change and item rules.

#include "sales/venda_totais.h"
#include "platform/os/format.h"

#include <gtest/gtest.h>
#include <cstring>

using namespace sales;

namespace {

// Checks that whichever total box the user types in, the matching function recomputes the other
// boxes from the sum of the items, and that the resulting texts can be read back as numbers. The
// functions under test work on their arguments alone, so the tests need no database and can run in
// any order. Most tests are tables of inputs with expected texts; a row here carries the function
// to call, so one loop serves the five entry boxes.
struct CasoTotais {
    const char* nome;
    Totais (*passo)(double, double);
    double soma;
    double digitado;
    const char* acrescimo;
    const char* percAcres;
    const char* desconto;
    const char* percDesc;
    const char* total;
};

TEST(TotaisDaVenda, EachBoxGivesTheOtherFour)
{
    // Surcharge and discount exclude each other: the side not in use shows zero in both amount and
    // percentage. The percentage is taken on the sum of the items, not on the new total: 100 over
    // 120 is a discount of 20 / 120 = 16,66667 %. Amounts are rounded only for display, so 10 % of
    // 33,33 is 3,333, shown as 3,33, and the total 36,663 shows as 36,66.
    const CasoTotais casos[] = {
        {"total below the sum", porTotal, 100, 90, "R$ 0,00", "00,00000", "R$ 10,00", "10,00000", "R$ 90,00"},
        {"total above the sum", porTotal, 100, 110, "R$ 10,00", "10,00000", "R$ 0,00", "00,00000", "R$ 110,00"},
        {"total equal to the sum", porTotal, 100, 100, "R$ 0,00", "00,00000", "R$ 0,00", "00,00000", "R$ 100,00"},
        {"grand total 100 over 120", porTotal, 120, 100, "R$ 0,00", "00,00000", "R$ 20,00", "16,66667", "R$ 100,00"},
        {"grand total 150 over 120", porTotal, 120, 150, "R$ 30,00", "25,00000", "R$ 0,00", "00,00000", "R$ 150,00"},
        {"surcharge percentage", porPercAcres, 33.33, 10, "R$ 3,33", "10,00000", "R$ 0,00", "00,00000", "R$ 36,66"},
        {"discount percentage", porPercDesc, 200, 5, "R$ 0,00", "00,00000", "R$ 10,00", "05,00000", "R$ 190,00"},
        {"surcharge amount", porAcrescimo, 80, 20, "R$ 20,00", "25,00000", "R$ 0,00", "00,00000", "R$ 100,00"},
        {"discount amount", porDesconto, 80, 20, "R$ 0,00", "00,00000", "R$ 20,00", "25,00000", "R$ 60,00"},
        {"empty surcharge box", porAcrescimo, 80, 0, "R$ 0,00", "00,00000", "R$ 0,00", "00,00000", "R$ 80,00"},
        // Nothing to divide by: the percentage is zero, never a division by zero.
        {"surcharge on a zero sum", porAcrescimo, 0, 5, "R$ 5,00", "00,00000", "R$ 0,00", "00,00000", "R$ 5,00"},
        {"discount on a zero sum", porDesconto, 0, 5, "R$ 0,00", "00,00000", "R$ 5,00", "00,00000", "-R$ 5,00"},
        {"total on a zero sum", porTotal, 0, 7, "R$ 7,00", "00,00000", "R$ 0,00", "00,00000", "R$ 7,00"},
    };
    for (const CasoTotais& c : casos) {
        SCOPED_TRACE(c.nome);
        const Totais t = c.passo(c.soma, c.digitado);
        EXPECT_EQ(t.acrescimo, QString::fromUtf8(c.acrescimo));
        EXPECT_EQ(t.percAcres, QString::fromUtf8(c.percAcres));
        EXPECT_EQ(t.desconto, QString::fromUtf8(c.desconto));
        EXPECT_EQ(t.percDesc, QString::fromUtf8(c.percDesc));
        EXPECT_EQ(t.total, QString::fromUtf8(c.total));
    }
}

TEST(TotaisDaVenda, APercentageSettledFromTheRoundedTotal)
{
    // 33,33 plus 10 %: 3,33 and 36,66 shown; settling the total keeps 3,33
    // and stores the percentage 9,991.
    const Totais primeiro = porPercAcres(33.33, 10);
    // After a percentage, somaItens holds the sum with the unrounded surcharge, 36,663, while
    // porTotal leaves it at the plain 33,33. The percentage drifts because it is worked out again
    // from the rounded amount: 3,33 / 33,33 gives 9,991 %.
    EXPECT_DOUBLE_EQ(primeiro.somaItens, 33.33 + 3.333);
    const Totais acerto = porTotal(33.33, leNumeroOuZero(primeiro.total));
    EXPECT_EQ(acerto.acrescimo, QStringLiteral("R$ 3,33"));
    EXPECT_EQ(acerto.percAcres, QStringLiteral("09,99100"));
    EXPECT_DOUBLE_EQ(acerto.somaItens, 33.33);
    // A typed percentage is rounded to five decimals before the amount.
    EXPECT_EQ(porPercAcres(1000, 1.234567).acrescimo, QStringLiteral("R$ 12,35"));
    EXPECT_EQ(porPercAcres(1000, 1.234567).percAcres, QStringLiteral("01,23457"));
}

TEST(TotaisDaVenda, ChangeMayBeNegative)
{
    EXPECT_EQ(moeda(troco(200, 150)), QStringLiteral("R$ 50,00"));
    EXPECT_EQ(moeda(troco(100, 150)), QStringLiteral("-R$ 50,00"));
    EXPECT_EQ(moeda(troco(0, 150)), QStringLiteral("-R$ 150,00"));
}

TEST(TotaisDaVenda, TextsReadAsTheWindowShowsThem)
{
    EXPECT_EQ(leNumero(QStringLiteral("R$ 1.234,56")), 1234.56);
    EXPECT_EQ(leNumero(QStringLiteral("12,5")), 12.5);
    // Empty and malformed texts give no value rather than zero, so a caller can tell a blank box
    // from a typed 0. somaSubTotais below simply skips over a blank subtotal.
    EXPECT_EQ(leNumero(QStringLiteral("")), std::nullopt);
    EXPECT_EQ(leNumero(QStringLiteral("1,,2")), std::nullopt);
    EXPECT_DOUBLE_EQ(somaSubTotais({QStringLiteral("R$ 10,00"), QString(), QStringLiteral("R$ 2,50")}), 12.5);
    EXPECT_EQ(percentualGravado(5), QStringLiteral("05,00000"));
    EXPECT_EQ(percentual(0), QStringLiteral("00,00000"));
}

TEST(RegrasDoItem, StockCheck)
{
    // Only a sale that takes more than the stock is refused: 2,5 out of 2,5 passes and 2,6 does
    // not. A return ("D"), the flag that permits negative stock, or an availability text that is
    // not a number, such as "Serviço", lifts the check.
    struct Caso {
        const char* vd;
        const char* disponivel;
        double quantidade;
        bool negativo;
        bool recusada;
    } const casos[] = {
        {"V", "2,5", 2.5, false, false}, {"V", "2,5", 2.6, false, true},  {"D", "2,5", 2.6, false, false},
        {"V", "2,5", 2.6, true, false},  {"V", "Serviço", 50, false, false}, {"V", "0", 1, false, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.vd << " " << c.disponivel << " " << c.quantidade);
        EXPECT_EQ(quantidadeRecusada(QString::fromUtf8(c.vd), QString::fromUtf8(c.disponivel), c.quantidade,
                                     c.negativo),
                  c.recusada);
    }
}

TEST(RegrasDoItem, PriceAndMargin)
{
    EXPECT_TRUE(precoValido(999999));
    EXPECT_TRUE(precoValido(999999.99));
    EXPECT_FALSE(precoValido(999999.995));
    EXPECT_FALSE(precoValido(1000000));
    EXPECT_FALSE(precoValido(0));
    // The margin is a percentage of the cost, (15 - 10) / 10 = 50 %, and a zero cost gives 0
    // instead of a division by zero.
    EXPECT_DOUBLE_EQ(lucroBruto(15, 10), 50);
    EXPECT_DOUBLE_EQ(lucroBruto(15, 0), 0);
    // The comparison is on the text, not the value: "12,50" counts as different from 12.5, which
    // is written "12,5".
    EXPECT_TRUE(precoDiferente(12.5, QStringLiteral("12,50")));
    EXPECT_FALSE(precoDiferente(12.5, QStringLiteral("12,5")));
    // Numbers run down from the line count: of three lines, the first gets 003 and the last 001.
    EXPECT_EQ(numeroLinha(1, 3), QStringLiteral("003"));
    EXPECT_EQ(numeroLinha(3, 3), QStringLiteral("001"));
}

// Sale numbers, customer codes and line numbers shown with their zeros are
// what the patterns "0000000#", "0000#" and "00#" give, whatever the number.
TEST(VendaTotais, NumbersWithTheirZerosAreWhatTheirPatternsGive)
{
    // The values include a negative one and some with more digits than the pattern has places,
    // where padding and formatting could most easily disagree.
    for (const char* padrao : {"00#", "0000#", "0000000#"})
        for (qint64 n : {qint64(-12), qint64(0), qint64(1), qint64(7), qint64(99), qint64(100), qint64(12345),
                         qint64(99999999), qint64(123456789), qint64(2147483647)}) {
            SCOPED_TRACE(testing::Message() << padrao << " " << n);
            EXPECT_EQ(comZeros(n, int(std::strlen(padrao))), os::format(double(n), padrao));
        }
    EXPECT_EQ(comZeros(42, 8), QStringLiteral("00000042"));
    EXPECT_EQ(numeroLinha(1, 12), QStringLiteral("012"));
}

} // namespace
