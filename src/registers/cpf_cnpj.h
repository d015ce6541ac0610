#pragma once

// The CPF and CNPJ check digits (modulus 11), read at the fixed character
// positions of the punctuated forms "123.456.789-09" and
// "11.222.333/0001-81". A character that is not a digit, and a position past
// the end of the text, count as 0, so an unpunctuated number is read at the
// wrong positions and, as a rule, fails. Numbers of one repeated digit are
// not treated specially. The caller only warns about a wrong number.

#include <QStringView>

namespace registers {

enum class TipoPessoa { Nenhuma, Fisica, Juridica };

enum class Documento {
    Correto,            // the rule passed (or no rule applies)
    CaracterInvalido,   // a character other than "-", ".", "/" or a digit
    DigitoErrado,       // a check digit differs
};

// True when every character is "-", ".", "/" or a digit (the empty text too).
bool soCaracteresDeDocumento(QStringView texto);

// The rules alone.
bool cpfCorreto(QStringView texto);
bool cnpjCorreto(QStringView texto);

// The check of a "CNPJ / CPF" box: the character scan first, then the CPF
// rule for a natural person, the CNPJ rule for a company, none otherwise.
Documento confereDocumento(QStringView texto, TipoPessoa pessoa);

} // namespace registers
