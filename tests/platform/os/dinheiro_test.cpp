/*
 * Pins the money arithmetic: doubles are turned into exact decimals, worked on as such, and
 * rounded to whole cents once, at the end. Decimal carries the exact values and Dinheiro the
 * cents. The sharing tests split a total among parts by two rules, reparte and reparteSemPassar,
 * and check that the parts add up to the total again. Fixed cases give the expected cents by hand,
 * and random ones check the rules over many sizes.
 */
#include "platform/os/dinheiro.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using os::Decimal;
using os::Dinheiro;
using namespace Qt::StringLiterals;

namespace {

// Amounts in these tests are written in cents, so c(123456) is 1.234,56.
Dinheiro c(std::int64_t centavos) { return Dinheiro::emCentavos(centavos); }

// Turns the shares into plain integers, so that a failed comparison prints the cents.
std::vector<std::int64_t> centavosDe(const std::vector<Dinheiro>& partes)
{
    std::vector<std::int64_t> v;
    for (Dinheiro p : partes)
        v.push_back(p.centavos());
    return v;
}

// A total shared among parts of exact values, and the parts it gives, in cents.
struct CasoDeReparte {
    const char* nome;
    std::int64_t total;
    // The unrounded value of each part, in the order in which the shares come back.
    std::vector<Decimal> exatos;
    std::vector<std::int64_t> partes;
};

} // namespace

TEST(Dinheiro, ValuesAreTakenAsTheDecimalsTheyWereWrittenAs)
{
    struct Caso { double valor; const char* texto; };
    // Binary noise in the last digits is dropped: 0.1 + 0.2 is stored as 0.30000000000000004 and
    // must read 0.3. A value as small as 1e-13 and one that is not a number both become 0.
    const Caso casos[] = {
        {1.99, "1.99"}, {0.1 + 0.2, "0.3"}, {-2.5, "-2.5"}, {14.499999999999998, "14.5"},
        {10999000.0, "10999000"}, {1234.5678, "1234.5678"}, {0.0, "0"}, {9.99442, "9.99442"},
        {1e-13, "0"}, {NAN, "0"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.texto);
        EXPECT_EQ(Decimal::de(k.valor).texto(), QString::fromLatin1(k.texto));
    }
}

TEST(Dinheiro, OneRoundingHalfAwayFromZeroOnTheExactDecimal)
{
    struct Caso { double base; double percentual; std::int64_t centavos; };
    const Caso casos[] = {
        {0.58, 25, 15},          // the binary product is 14,4999…: exactly 0,145
        {569.30, 25, 14233},     // 142,325
        {0.10, 12.5, 1},         // 0,0125
        {1.00, 12.5, 13},        // 0,125
        {-0.58, 25, -15},
        {999999.00, 18, 17999982},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.base);
        // The percentage is taken on the exact decimal and rounded once: 25 % of 0.58 is 0.145,
        // which gives 15 cents, where a product slightly below it would give 14.
        EXPECT_EQ(os::percentualDe(Dinheiro::de(k.base), k.percentual).centavos(), k.centavos);
    }
    EXPECT_EQ(os::valorDe(16777216, 1.25).centavos(), 2097152000);
    EXPECT_EQ(os::valorDe(1234.5678, 25.00).centavos(), 3086420);   // 30.864,195
    EXPECT_EQ(os::valorDe(3, 1.99).centavos(), 597);
    EXPECT_EQ(os::valorDe(0.5, 2.01).centavos(), 101);               // 1,005
    // The double nearest to 1.005 lies slightly below it, so rounding the binary value would give
    // 100 cents. The negative case shows that halves move away from zero, not upwards.
    EXPECT_EQ(Dinheiro::de(1.005).centavos(), 101);
    EXPECT_EQ(Dinheiro::de(-1.005).centavos(), -101);
}

TEST(Dinheiro, QuotientsRoundOnTheirExactDigits)
{
    const Decimal cem = Decimal::inteiro(100);
    // The second argument is the number of decimal places kept; zeros at the end are not written,
    // so 0.98900 reads 0.989.
    EXPECT_EQ(Decimal::de(98.9).dividido(cem, 5).texto(), u"0.989"_s);
    // 98900 / 11000000 is 0.0089909…, which rounds to 0.00899 at five places.
    EXPECT_EQ((Decimal::de(989) * cem).dividido(Decimal::de(11000000), 5).texto(), u"0.00899"_s);
    EXPECT_EQ(Decimal::inteiro(2).dividido(Decimal::inteiro(3), 2).texto(), u"0.67"_s);
    EXPECT_EQ(Decimal::inteiro(-2).dividido(Decimal::inteiro(3), 2).texto(), u"-0.67"_s);
    // 1 / 8 is 0.125, a half at the third place, and goes up to 0.13.
    EXPECT_EQ(Decimal::inteiro(1).dividido(Decimal::inteiro(8), 2).texto(), u"0.13"_s);
    // Division by zero gives 0 and raises no error.
    EXPECT_EQ(Decimal::inteiro(1).dividido(Decimal::inteiro(0), 2).texto(), u"0"_s);
}

TEST(Dinheiro, TextsAreGroupedWithTwoDecimals)
{
    EXPECT_EQ(c(1099999890).moeda(), u"R$ 10.999.998,90"_s);
    // The sign goes before the currency symbol, and amounts under one real keep their leading
    // zero.
    EXPECT_EQ(c(-5).moeda(), u"-R$ 0,05"_s);
    EXPECT_EQ(c(0).moeda(), u"R$ 0,00"_s);
    EXPECT_EQ(c(123456).padrao(), u"1.234,56"_s);
    EXPECT_EQ(c(1099999890).reais(), 10999998.90);
}

TEST(Dinheiro, SharesAddUpToTheirTotal)
{
    const Decimal terco = Decimal::de(33.33);
    // In these cases each part is rounded to the cent and the difference to the total is settled
    // from the first part on. Three times 33.33 make 99.99, so the first gets the missing cent. In
    // the third case the rounded parts 1, 100 and 2 exceed the total by 3 cents: the first gives
    // up its only cent, and the second the other two.
    const CasoDeReparte casos[] = {
        {"3 x 33,33 % of 100,00", 10000,
         {os::percentualExato(Decimal::inteiro(100), 33.33), os::percentualExato(Decimal::inteiro(100), 33.33),
          os::percentualExato(Decimal::inteiro(100), 33.33)},
         {3334, 3333, 3333}},
        {"three lines of 5,97 with a surcharge to 19,70", 1970,
         {Decimal::de(5.97) * Decimal::de(1.0999442), Decimal::de(5.97) * Decimal::de(1.0999442),
          Decimal::de(5.97) * Decimal::de(1.0999442)},
         {656, 657, 657}},
        {"a surplus larger than the first part goes on to the next", 100,
         {Decimal::de(0.01), Decimal::de(1.00), Decimal::de(0.02)},
         {0, 98, 2}},
        {"a negative total", -1000, {terco * Decimal::de(-0.1), terco * Decimal::de(-0.1), terco * Decimal::de(-0.1)},
         {-334, -333, -333}},
        {"no parts", 500, {}, {}},
    };
    for (const CasoDeReparte& k : casos) {
        SCOPED_TRACE(k.nome);
        const auto partes = os::reparte(c(k.total), k.exatos);
        EXPECT_EQ(centavosDe(partes), k.partes);
        // With no parts there is nowhere to put the total of 500, so the sum is checked only when
        // there are shares.
        if (!partes.empty()) {
            EXPECT_EQ(os::soma(partes).centavos(), k.total);
        }
    }
}

TEST(Dinheiro, RandomSharesAlwaysAddUp)
{
    // The fixed seed gives the same sequence on each run, so a failing case number can be
    // reproduced.
    std::mt19937_64 gerador(20261215);
    for (int i = 0; i < 2000; ++i) {
        const int n = 1 + int(gerador() % 12);
        std::vector<Decimal> exatos;
        Decimal soma;
        for (int j = 0; j < n; ++j) {
            exatos.push_back(Decimal::centesimos(std::int64_t(gerador() % 100000)) * Decimal::de(1.0999442));
            soma += exatos.back();
        }
        // The total is moved by -3 to 3 cents from the rounded sum, so the shares have both
        // missing and surplus cents to absorb.
        const Dinheiro total = Dinheiro::de(soma) + c(std::int64_t(gerador() % 7) - 3);
        const auto partes = os::reparte(total, exatos);
        ASSERT_EQ(os::soma(partes), total) << "caso " << i;
        // Taking back a surplus must not push a part below zero.
        for (Dinheiro p : partes)
            ASSERT_GE(p.centavos(), 0) << "caso " << i;
    }
}

// A total rounded from its parts' exact values, shared so that no part
// passes its exact value raised to the cent: the cents go to the parts
// whose cut took the most, never to a part that was whole.
TEST(Dinheiro, ASharedRoundedTotalPassesNoPartsRaisedValue)
{
    // Here parts are first cut to the cent, and the cents left over go to the largest cuts. For
    // 1.002, 1.006 and 0.999 the cuts leave 100, 100 and 99, two short of 301; the third part lost
    // 0.9 of a cent and the second 0.6, so those two get one each. Equal cuts are served in order,
    // as the first case shows.
    const CasoDeReparte casos[] = {
        {"a whole part first, three small ones", 58774,
         {Decimal::de(587.73), Decimal::de(0.004), Decimal::de(0.004), Decimal::de(0.004)},
         {58773, 1, 0, 0}},
        {"the largest cut first", 301, {Decimal::de(1.002), Decimal::de(1.006), Decimal::de(0.999)}, {100, 101, 100}},
        {"a cent to the part cut most", 300, {Decimal::de(1.001), Decimal::de(1.004), Decimal::de(0.995)}, {100, 100, 100}},
        {"no parts", 500, {}, {}},
    };
    for (const CasoDeReparte& k : casos) {
        SCOPED_TRACE(k.nome);
        EXPECT_EQ(centavosDe(os::reparteSemPassar(c(k.total), k.exatos)), k.partes);
    }
    std::mt19937_64 gerador(20260611);
    for (int i = 0; i < 2000; ++i) {
        std::vector<Decimal> exatos;
        Decimal soma;
        for (int j = 0, n = 1 + int(gerador() % 12); j < n; ++j) {
            exatos.push_back(Decimal::centesimos(std::int64_t(gerador() % 100000)) * Decimal::de(0.6111));
            soma += exatos.back();
        }
        // The total must be the rounded sum of these same parts. Each cut is less than a cent, so
        // the cents left over never outnumber the parts that were cut, and one each is enough.
        const auto partes = os::reparteSemPassar(Dinheiro::de(soma), exatos);
        ASSERT_EQ(os::soma(partes), Dinheiro::de(soma)) << "caso " << i;
        for (std::size_t j = 0; j < partes.size(); ++j) {
            const Decimal cortado = exatos[j].truncado(2);
            // The ceiling is the exact value itself when it is whole cents, and otherwise the next
            // cent: 1.002 may reach 1.01, but 587.73 may not pass 587.73.
            const Decimal teto = cortado == exatos[j] ? cortado : cortado + Decimal::centesimos(1);
            ASSERT_TRUE(partes[j].decimal() <= teto) << "caso " << i;
        }
    }
}

TEST(DecimalSum, IsTheDecimalTheTermsAddUpTo)
{
    struct Case {
        double a, b, sum;
    };
    const Case cases[] = {
        {0.3, -0.1, 0.2}, {0.2, -0.1, 0.1}, {0.1, -0.1, 0}, {10, -2.3, 7.7}, {1000, -2.3, 997.7},
        {997.7, 2.3, 1000}, {1.15, 0.3, 1.45}, {0.1, 0.2, 0.3}, {0, 0.1, 0.1}, {-0.1, 0, -0.1},
        {0.3 - 0.1, -0.1, 0.1},   // a stock that drifted before is set right by its next move
        {1e-7, 0.2, 0.2000001},   {123456.789, 0.001, 123456.79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << " + " << c.b);
        // EXPECT_EQ is meant here: the sum must be the very double that the literal gives, not one
        // close to it.
        EXPECT_EQ(os::somaDecimal(c.a, c.b), c.sum);
    }
    // Negative zero compares equal to zero, so the cases above cannot tell them apart; only the
    // sign bit shows it.
    EXPECT_FALSE(std::signbit(os::somaDecimal(0.1, -0.1)));
}
