// The 16-character instalment of a sale code: packing, unpacking and the
// shares proposed for a new plan.

#include "registers/parcela_codvenda.h"

#include <gtest/gtest.h>
#include <numeric>
#include <stdexcept>

using registers::Parcela;

// Checks packing and unpacking against the same table. The text is three digits of days, six
// characters of share, six of surcharge and a flag, 3 + 6 + 6 + 1 = 16, so 090025,00002,50N splits
// into 090, 025,00, 002,50 and N.
TEST(ParcelaCodVenda, PacksAndUnpacksEveryFormOfTheStoredText)
{
    const struct {
        Parcela parcela;
        const char* texto;
    } casos[] = {
        {{30, 50, 0, false}, "030050,00000,00N"},
        {{0, 100, 0, false}, "000100,00000,00N"},
        {{90, 25, 2.5, false}, "090025,00002,50N"},
        {{30, 50, 0, true}, "030050,00000,00S"},
        {{7, 33.33, 0, false}, "007033,33000,00N"},
        {{999, 999.99, 999.99, true}, "999999,99999,99S"},
        {{0, 0, 0, false}, "000000,00000,00N"},
        {{1, 12.5, 0.05, false}, "001012,50000,05N"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        const QString texto = registers::empacotaParcela(c.parcela);
        EXPECT_EQ(texto, QString::fromUtf8(c.texto));
        EXPECT_EQ(texto.size(), registers::TamanhoParcela);
        const auto lida = registers::desempacotaParcela(texto);
        ASSERT_TRUE(lida);
        // Equality can hold because the table's values have at most two decimals; 100/3 would come
        // back as 33.33.
        EXPECT_EQ(*lida, c.parcela);
    }
}

TEST(ParcelaCodVenda, RoundsSharesToCentsHalfAwayFromZero)
{
    EXPECT_EQ(registers::empacotaParcela({0, 100.0 / 3, 0, false}), QStringLiteral("000033,33000,00N"));
    // Both values lie on half a cent as written and go up, 14.285 to 014,29 and 2.345 to 002,35.
    EXPECT_EQ(registers::empacotaParcela({0, 14.285, 2.345, false}), QStringLiteral("000014,29002,35N"));
    EXPECT_EQ(registers::empacotaParcela({0, 8.333333, 0, false}), QStringLiteral("000008,33000,00N"));
}

TEST(ParcelaCodVenda, RefusesValuesThatDoNotFitSixteenCharacters)
{
    // The limit applies after rounding: 999.995 becomes 1000,00, one character too many, while
    // 999.99 still fits. Negative values are refused even when they are as small as one cent.
    const Parcela foraDoFormato[] = {
        {-1, 10, 0, false}, {1000, 10, 0, false}, {0, 1000, 0, false},
        {0, 999.995, 0, false}, {0, -0.01, 0, false}, {0, 10, 1000, false},
    };
    for (const auto& p : foraDoFormato) {
        SCOPED_TRACE(testing::Message() << p.dias << " " << p.percentual << " " << p.acrescimo);
        // The check and the packing must agree, so that a caller can ask parcelaCabe first instead
        // of catching the exception.
        EXPECT_FALSE(registers::parcelaCabe(p));
        EXPECT_THROW(registers::empacotaParcela(p), std::invalid_argument);
    }
}

TEST(ParcelaCodVenda, UnusedAndMalformedTextsHoldNoInstalment)
{
    EXPECT_EQ(registers::parcelaVazia(), QStringLiteral(" "));
    // Besides blanks, the list has a text one character short and one too long, a wrong flag, a
    // letter or blanks among the days, an unfilled input mask and a point in place of the comma.
    for (const char* texto : {" ", "", "   ", "000100,00000,00", "000100,00000,00X", "0a0100,00000,00N",
                              "000___,__000,00N", "000100.00000,00N", "000100,00000,00N ", "   100,00000,00N"}) {
        SCOPED_TRACE(texto);
        EXPECT_FALSE(registers::desempacotaParcela(QString::fromUtf8(texto)));
    }
    EXPECT_TRUE(registers::ehParcelaVazia(u" "));
    EXPECT_TRUE(registers::ehParcelaVazia(u""));
    EXPECT_FALSE(registers::ehParcelaVazia(u"000100,00000,00N"));
}

TEST(ParcelaCodVenda, APlanReadsTheFirstCountInstalments)
{
    std::vector<QString> campos(12, QStringLiteral(" "));
    campos[0] = QStringLiteral("030050,00000,00S");
    campos[1] = QStringLiteral("060025,00000,00N");
    campos[2] = QStringLiteral("090025,00002,50N");
    campos[3] = QStringLiteral("120010,00000,00N");   // beyond the count
    const auto plano = registers::lePlano(3, campos);
    // Also keeps plano[2] below within bounds.
    ASSERT_EQ(plano.size(), 3u);
    EXPECT_EQ(plano[0], (Parcela{30, 50, 0, true}));
    EXPECT_EQ(plano[2], (Parcela{90, 25, 2.5, false}));
    EXPECT_TRUE(registers::lePlano(0, campos).empty());
    // A count above the twelve fields is tolerated, and the eight blank fields add no entry, which
    // leaves the four filled ones.
    EXPECT_EQ(registers::lePlano(40, campos).size(), 4u);
}

// Shares are cut down to whole cents, not rounded, and the last takes the remainder. For 6, 100/6
// gives 16.66, five of them make 83.30, and the last is 16.70.
TEST(ParcelaCodVenda, ProposedSharesAddUpToExactlyOneHundredForEveryCount)
{
    // Count → the share of every instalment but the last, and the last.
    const struct {
        int n;
        double cada;
        double ultima;
    } tabela[] = {
        {1, 100, 100},       {2, 50, 50},         {3, 33.33, 33.34},  {4, 25, 25},
        {5, 20, 20},         {6, 16.66, 16.70},   {7, 14.28, 14.32},  {8, 12.5, 12.5},
        {9, 11.11, 11.12},   {10, 10, 10},        {11, 9.09, 9.10},   {12, 8.33, 8.37},
    };
    for (const auto& linha : tabela) {
        SCOPED_TRACE(linha.n);
        const auto partes = registers::percentuaisPropostos(linha.n);
        ASSERT_EQ(int(partes.size()), linha.n);
        // Stops before the last share; for a count of 1 it does not run and only the last is
        // checked.
        for (int i = 0; i + 1 < linha.n; ++i)
            EXPECT_DOUBLE_EQ(partes[size_t(i)], linha.cada);
        EXPECT_DOUBLE_EQ(partes.back(), linha.ultima);
        // Packed as the window stores them, the shares add up to 100,00.
        long centavos = 0;
        // The sum is kept in whole cents because adding doubles could miss 100 by a tiny error.
        // For 3 it is 3333 + 3333 + 3334 = 10000.
        for (double p : partes) {
            const auto lida = registers::desempacotaParcela(registers::empacotaParcela({0, p, 0, false}));
            ASSERT_TRUE(lida);
            centavos += std::lround(lida->percentual * 100);
        }
        EXPECT_EQ(centavos, 10000);
    }
    // Counts outside 1 to 12 get no proposal, neither an exception nor a division by zero.
    EXPECT_TRUE(registers::percentuaisPropostos(0).empty());
    EXPECT_TRUE(registers::percentuaisPropostos(13).empty());
}
