/*
 * Checks CPF and CNPJ numbers by recomputing both check digits from weighted sums.
 * confereDocumento scans the characters, then picks the rule by kind of person; each rule passes
 * its positions and weights to digito and compares the result with the digit in the text.
 */
#include "registers/cpf_cnpj.h"

#include <array>
#include <cstddef>

namespace registers {

namespace {

// The digit at 1-based position `pos`; 0 for anything else or past the end.
int valor(QStringView texto, int pos)
{
    if (pos < 1 || pos > texto.size())
        return 0;
    const QChar c = texto[pos - 1];
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

// For "123.456.789-09" the first sum is 210, remainder 1, so the digit is 0; the second is 244,
// remainder 2, so it is 9.
template <std::size_t N>
int digito(QStringView texto, const std::array<int, N>& posicoes, const std::array<int, N>& pesos)
{
    int soma = 0;
    for (std::size_t i = 0; i < N; ++i)
        soma += valor(texto, posicoes[i]) * pesos[i];
    const int resto = soma % 11;
    return resto < 2 ? 0 : 11 - resto;
}

} // namespace

bool soCaracteresDeDocumento(QStringView texto)
{
    // Codes 45 to 57 are "-", ".", "/" and the digits, without a gap.
    for (QChar c : texto)
        if (c.unicode() < 45 || c.unicode() > 57)
            return false;
    return true;
}

bool cpfCorreto(QStringView t)
{
    constexpr std::array<int, 9> pos1{1, 2, 3, 5, 6, 7, 9, 10, 11};
    constexpr std::array<int, 9> pesos1{10, 9, 8, 7, 6, 5, 4, 3, 2};
    if (digito(t, pos1, pesos1) != valor(t, 13))
        return false;
    // The first digit is left out because its weight would be 11, which never changes the
    // remainder.
    constexpr std::array<int, 9> pos2{13, 11, 10, 9, 7, 6, 5, 3, 2};
    constexpr std::array<int, 9> pesos2{2, 3, 4, 5, 6, 7, 8, 9, 10};
    return digito(t, pos2, pesos2) == valor(t, 14);
}

bool cnpjCorreto(QStringView t)
{
    constexpr std::array<int, 12> pos1{1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15};
    constexpr std::array<int, 12> pesos1{5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    if (digito(t, pos1, pesos1) != valor(t, 17))
        return false;
    // Position 17, the first check digit, enters the second sum: "11.222.333/0001-81" gives 120,
    // remainder 10, digit 1.
    constexpr std::array<int, 13> pos2{1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 15, 17};
    constexpr std::array<int, 13> pesos2{6, 5, 4, 3, 2, 9, 8, 7, 6, 5, 4, 3, 2};
    return digito(t, pos2, pesos2) == valor(t, 18);
}

Documento confereDocumento(QStringView texto, TipoPessoa pessoa)
{
    if (!soCaracteresDeDocumento(texto))
        return Documento::CaracterInvalido;
    // Stays true for TipoPessoa::Nenhuma, where only the character scan counts.
    bool certo = true;
    if (pessoa == TipoPessoa::Fisica)
        certo = cpfCorreto(texto);
    else if (pessoa == TipoPessoa::Juridica)
        certo = cnpjCorreto(texto);
    return certo ? Documento::Correto : Documento::DigitoErrado;
}

} // namespace registers
