#pragma once

#include <QString>


// Money amounts in Portuguese words, one group of digits at a time.
//
// The invoice and bill printers cut an amount into zero-padded groups (three
// of three digits for millions, thousands and units, one of two digits for
// the cents), empty the buffer Extenso(), call the converters below group by
// group, add the scale and currency words themselves and turn the whole text
// into capitals at the end. The converters only append to the buffer; they
// never clear or read it.
//
// Words of a group, with the capitals the drivers later discard: hundreds
// and tens begin with a capital ("Cento", "Cem", "Vinte", "Dez"), teens and
// units do not ("onze", "três"); the parts of a group are joined by " e ".
namespace app {

// The shared buffer the converters append to. It lives in this module for
// the whole run; the drivers clear it before they start.
QString& Extenso();

// Appends the words of a group of exactly three digits, "000" to "999"
// ("100" → "Cem", "115" → "Cento e quinze", "305" → "Trezentos e cinco");
// "000" appends nothing. Anything other than three digits appends nothing.
void ExtensoCentena(const QString& grupo);

// Appends the words of a group of exactly two digits, "00" to "99" (the
// cents): the same words as ExtensoCentena gives for "0" and those two
// digits; "00" appends nothing. Anything other than two digits appends
// nothing.
void ExtensoDezena(const QString& grupo);

// The largest amount ValorPorExtenso writes: R$ 999.999.999,99. The words
// of any amount up to it take at most 151 characters, which the two lines
// the invoice and bill forms give them hold; words of billions would not.
inline constexpr double MaiorValorPorExtenso = 999999999.99;

// True when ValorPorExtenso writes the words of `valor`: a number from 0 to
// MaiorValorPorExtenso once rounded to the cent.
bool CabePorExtenso(double valor);

// Why `valor` has no words: "O valor -R$ 5,00 não pode ser escrito por
// extenso (só de R$ 0,00 a R$ 999.999.999,99) !".
QString mensagemSemExtenso(double valor);

// The amount in Portuguese words in capitals, in Reais and Centavos, by
// groups of three digits up to the millions ("DUZENTOS E TRINTA E QUATRO
// MILHÕES, ... REAIS E DOZE CENTAVOS"); empty for zero. Built in
// the buffer Extenso(), which holds the result afterwards. An amount that
// CabePorExtenso refuses throws data::Error 6 with mensagemSemExtenso and
// leaves the buffer empty: no words are better than wrong ones.
QString ValorPorExtenso(double valor);

} // namespace app
