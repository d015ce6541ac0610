#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The instalment plan of a sale code as CatCodVenda stores it: each of the
// twelve fields CVParcela1 to CVParcela12 holds one instalment in 16
// characters with no separators, or one blank " " when the instalment is
// not used:
//
//   characters  1-3   days from the sale to the due date, "000" to "999"
//   characters  4-9   share of the sale total in percent, "000,00" to "999,99"
//   characters 10-15  surcharge on the instalment in percent, same form
//   character  16     "S" paid at the sale, "N" open
//
// "030050,00000,00N" is 30 days, half of the total, no surcharge, open.
// Every writer and reader of the plan (the sale-code window, the sale save,
// the invoice and the receivables) goes through these functions.
namespace registers {

inline constexpr int MaxParcelas = 12;
inline constexpr int TamanhoParcela = 16;

struct Parcela {
    int dias = 0;             // 0 to 999
    double percentual = 0;    // share of the sale total, 0 to 999,99
    double acrescimo = 0;     // surcharge percent, 0 to 999,99
    bool quitada = false;     // paid at the sale

    bool operator==(const Parcela&) const = default;
};

// The stored text of an instalment not used.
QString parcelaVazia();   // " "

// True for a stored text that trims to nothing: an instalment not used.
bool ehParcelaVazia(QStringView texto);

// True when the values fit the stored form: whole days 0 to 999, shares and
// surcharges 0 to 999,99 once rounded to cents.
bool parcelaCabe(const Parcela& parcela);

// The 16 characters of an instalment (shares and surcharges rounded to
// cents, half away from zero). Throws std::invalid_argument when the values
// do not fit (parcelaCabe), so no malformed plan is ever stored.
QString empacotaParcela(const Parcela& parcela);

// The instalment a stored text holds; nothing for an instalment not used
// and for a text that is not 16 characters of the form above.
std::optional<Parcela> desempacotaParcela(QStringView texto);

// The instalments of a plan, as a sale reads it: the first `quantidade`
// stored texts (at most twelve) that hold an instalment.
std::vector<Parcela> lePlano(int quantidade, const std::vector<QString>& campos);

// The shares, in percent, the sale-code window proposes for a plan of
// `quantidade` instalments (1 to 12): 100 divided in cents, the last
// instalment taking what is left, so they add up to exactly 100
// (3 instalments: 33,33 + 33,33 + 33,34). Empty for other counts.
std::vector<double> percentuaisPropostos(int quantidade);

} // namespace registers
