#pragma once

#include <QString>
#include <compare>
#include <cstdint>
#include <vector>

// The one way money is computed. Figures come from fields and boxes as
// doubles; each is taken as the decimal it was written as (its shortest form
// to 15 significant digits: 1,99 is 1,99, never 1,98999999999999999), all
// arithmetic is done on those exact decimals, and a result is rounded once,
// half away from zero, to the cent. 0,58 × 25 % is exactly 0,145 and gives
// 0,15, where the binary product 0,14499999… would give 0,14.
//
// A total shared among lines or instalments is split by reparte(), so that
// the parts add up to it exactly.
namespace os {

// An exact decimal number: mantissa × 10^−casas. Sums, differences and
// products are exact; a quotient is rounded to the places asked for.
class Decimal {
public:
    constexpr Decimal() = default;
    // The decimal a double was written as: its shortest form to 15
    // significant digits, and at most 12 decimal places. Not-a-number and
    // infinities give zero.
    static Decimal de(double valor);
    // A whole number, or a number of hundredths (cents).
    static constexpr Decimal inteiro(std::int64_t n) { return Decimal(n, 0); }
    static constexpr Decimal centesimos(std::int64_t n) { return Decimal(n, 2); }

    // The double nearest the decimal (what a field stores).
    double paraDouble() const;
    // The decimal with a dot, every place it has: "-12.345".
    QString texto() const;
    int casas() const { return casas_; }
    bool zero() const { return mantissa_ == 0; }
    bool negativo() const { return mantissa_ < 0; }

    // Rounded half away from zero to `casas` decimal places.
    Decimal arredondado(int casas) const;
    // Rounded toward zero (cut) to `casas` decimal places.
    Decimal truncado(int casas) const;
    // This divided by `divisor`, rounded half away from zero to `casas`
    // places. A zero divisor gives zero.
    Decimal dividido(const Decimal& divisor, int casas) const;

    Decimal operator-() const { return Decimal(-mantissa_, casas_); }
    friend Decimal operator+(const Decimal& a, const Decimal& b);
    friend Decimal operator-(const Decimal& a, const Decimal& b) { return a + -b; }
    friend Decimal operator*(const Decimal& a, const Decimal& b);
    Decimal& operator+=(const Decimal& b) { return *this = *this + b; }
    Decimal& operator-=(const Decimal& b) { return *this = *this - b; }
    friend std::strong_ordering operator<=>(const Decimal& a, const Decimal& b);
    friend bool operator==(const Decimal& a, const Decimal& b) { return (a <=> b) == 0; }

private:
    constexpr Decimal(__int128 mantissa, int casas) : mantissa_(mantissa), casas_(casas) {}
    static Decimal normalizado(__int128 mantissa, int casas);

    __int128 mantissa_ = 0;
    int casas_ = 0;

    friend class Dinheiro;
};

// An amount of money in whole cents.
class Dinheiro {
public:
    constexpr Dinheiro() = default;
    static constexpr Dinheiro emCentavos(std::int64_t centavos) { return Dinheiro(centavos); }
    // A figure (typed, stored or computed) rounded once to the cent.
    static Dinheiro de(double reais);
    static Dinheiro de(const Decimal& exato);

    std::int64_t centavos() const { return centavos_; }
    // The double nearest the amount, as a money field stores it.
    double reais() const;
    Decimal decimal() const { return Decimal::centesimos(centavos_); }
    bool zero() const { return centavos_ == 0; }

    // "R$ 1.234,56" ("-R$ 1.234,56"), as every window and printout shows it.
    QString moeda() const;
    // "1.234,56" ("-1.234,56"): grouped, two decimals, no symbol.
    QString padrao() const;

    Dinheiro operator-() const { return Dinheiro(-centavos_); }
    friend Dinheiro operator+(Dinheiro a, Dinheiro b) { return Dinheiro(a.centavos_ + b.centavos_); }
    friend Dinheiro operator-(Dinheiro a, Dinheiro b) { return Dinheiro(a.centavos_ - b.centavos_); }
    Dinheiro& operator+=(Dinheiro b) { centavos_ += b.centavos_; return *this; }
    Dinheiro& operator-=(Dinheiro b) { centavos_ -= b.centavos_; return *this; }
    friend auto operator<=>(Dinheiro a, Dinheiro b) = default;

private:
    constexpr explicit Dinheiro(std::int64_t centavos) : centavos_(centavos) {}
    std::int64_t centavos_ = 0;
};

// A quantity times a unit price, exact, rounded once to the cent.
Dinheiro valorDe(double quantidade, double preco);
// The sum of two figures as the decimals they were written as, kept as the
// double nearest it (not rounded to the cent): 0,3 − 0,1 is 0,2, not
// 0,19999999999999998, and a stock or a sum made in steps never gathers the
// terms' binary tails.
double somaDecimal(double a, double b);
// `percentual` % of `base`, exact, rounded once to the cent
// (0,58 at 25 % is 0,15).
Dinheiro percentualDe(Dinheiro base, double percentual);
// The exact `percentual` % of an exact value, not rounded.
Decimal percentualExato(const Decimal& base, double percentual);

// Splits `total` among parts whose exact values are given: each part is its
// value rounded to the cent, and the cents the roundings leave over (the
// total minus the parts' sum) go to the first part; where that would carry
// the first part past zero, it stops at zero and the rest goes on to the
// next part, and so on. The parts always add up to the total.
std::vector<Dinheiro> reparte(Dinheiro total, const std::vector<Decimal>& exatos);

// Splits `total` among parts whose exact values are given, so that no part
// goes past its exact value raised to the cent: each part is its value cut
// to the cent, and the cents the total holds above the cut parts go one
// each to the parts with the largest cut-off fractions (the first of equal
// ones). A total outside what the cut and raised parts can add up to
// leaves the rest as reparte() would. The parts always add up to the total.
std::vector<Dinheiro> reparteSemPassar(Dinheiro total, const std::vector<Decimal>& exatos);

// The sum of amounts, in cents.
Dinheiro soma(const std::vector<Dinheiro>& partes);

} // namespace os
