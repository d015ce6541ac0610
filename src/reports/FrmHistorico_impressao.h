#pragma once

#include <QDate>
#include <QString>

namespace data { class Database; }
namespace print { class Printer; }

namespace reports {

// What the printout of a history needs besides the document itself.
struct ImpressaoHistorico {
    QString tabela;            // "CatVenda" or "CatOrca"
    bool venda = true;         // "Venda" or "Orçamento" in the texts
    long documento = 0;
    int papel = 1;             // report paper code; 11 (A5) prints smaller pages
    QString nomeLoja;          // printed, trimmed, under the title
    QDate hoje;                // printed after "Data : "
};

// Columns a history line takes before it wraps: on A5 and on other paper.
inline constexpr int kLarguraHistoricoA5 = 64;
inline constexpr int kLarguraHistorico = 90;

// Prints the history of one sale or quotation in character cells (120 ×
// 240 twips), Courier New: on every page a header (title with the
// document's number, store, page number and date between rules) and the
// document's own fields (number and date, customer, store and employee
// codes, surcharge, discount and total); then the history text, each line
// wrapped at the paper's width (at a blank when one is near), page after
// page. A page followed by another gets a closing rule. Only the one
// document's row is read, by its number, as a bound value. Throws 3021
// when the document is not on file. Ends the document when done; on any
// error the document is dropped and the error is thrown.
void imprimeHistorico(data::Database& banco, print::Printer& impressora, const ImpressaoHistorico& pedido);

// The history text as printed: its lines (CR LF, LF or CR end one), each
// cut into pieces of at most `largura` characters, at the last blank of a
// piece when there is one in its second half.
QStringList linhasDoHistorico(const QString& texto, int largura);

} // namespace reports
