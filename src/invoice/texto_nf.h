#pragma once

#include <QString>
#include <QStringList>
#include <vector>

// The texts the invoice printers put on paper.
namespace invoice {

// The amount cut two characters after its first comma ("R$ 1.234,567" →
// "R$ 1.234,56"; "1,2,3,4" → "1,2,"); a text without a comma, or with fewer
// than two characters after it, comes back whole. Throws data::Error 6 on a
// text of 256 characters or more, and on one of 255 with no cut before its
// end.
QString DuasCasas(const QString& texto);

// A money or number figure in a field of `largura` characters: whole when
// it fits; else without its "R$ " and then without its thousands dots
// ("R$ 1.676.537,87" → "1.676.537,87" → "1676537,87"); a figure that still
// does not fit is printed whole past its field, never cut into another
// number.
QString FiguraNoCampo(const QString& figura, int largura);

// The text in capitals, accented letters included, when the configuration
// prints invoices in capitals (NFLetra); otherwise unchanged.
QString MaiusculaNF(const QString& texto);
QString MaiusculaNF(const QString& texto, bool nfLetra);

// A telephone or CEP without the entry mask's "_" and blanks: walks as many
// characters of the text as it has without its outer blanks, keeps those
// that are neither "_" nor blank, and drops a leading "()". Throws
// data::Error 6 when the trimmed text has 255 characters or more.
QString TrataTelefone(const QString& texto);

// True when a masked entry holds nothing typed: no letter or digit, only the
// mask's placeholders and punctuation ("_____-___", "(______)____-____") or
// blanks. Such a value prints blank.
bool MascaraVazia(const QString& texto);

// The amount in Portuguese words in capitals, in Reais and Centavos ("UM MIL
// E CEM REAIS"); empty for zero: app::ValorPorExtenso, which throws for a
// negative amount or one above R$ 999.999.999,99, so that a sheet is
// never printed with wrong words.
QString FExtenso(double valor);

// An item's description in the lines of its column, `largura` characters
// each at most: each line ends at a blank where there is one to end at (the
// blank is dropped), else at the width. At least one line; a width of 0 or
// less gives one empty line.
QStringList LinhasDescricao(const QString& texto, int largura);

// How the items split into sheets of `linhasFolha` item lines: item i takes
// linhasItem[i] lines (at least one); a sheet takes the items that fit
// whole, and at least one. Answers the first item of each sheet and, last,
// the number of items, so sheet k (from 0) holds [inicio[k], inicio[k+1]);
// no items still make one sheet ({0, 0}).
std::vector<int> DivideFolhas(const std::vector<int>& linhasItem, int linhasFolha);

} // namespace invoice
