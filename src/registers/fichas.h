#pragma once

// What the ficha window does with the stored fichas, apart from its
// controls: codes, the records that point to a ficha, its deletion and the
// range search's statement.

#include "app/procura.h"

#include <QString>
#include <QStringView>

namespace data { class Database; }

namespace registers {

// Codes of fichas run from 1 to this.
inline constexpr long LimiteFichas = 99999;

// A ficha's code as the window shows it: at least five digits, leading
// zeros ("00012").
QString formataCodigoFicha(long codigo);

// The value of the leading digits of a code box's text: "12___" is 12, a
// text that begins with anything but a digit is 0.
long leCodigoFicha(QStringView texto);

// The code "Código Livre" proposes: the lowest code from 1 up that no ficha
// holds and no invoice data names (FichaEmNotaFiscal); 0 when there is none
// up to LimiteFichas.
long codigoLivreFicha(data::Database& db);

// The code a new ficha is offered first: one above the largest code that a
// ficha holds or invoice data names; 0 for an empty register with no
// invoice data (the caller then asks for the free code).
long ultimoCodigoFicha(data::Database& db);

// True when invoice data names the code: the customer or the carrier of an
// invoice's data (CatDadosNF), or the customer of a sale that has invoice
// data. The tax files read that ficha for every such invoice, so it is never
// deleted and its code is never given to another ficha.
bool FichaEmNotaFiscal(data::Database& db, long codigo);
QString mensagemFichaEmNotaFiscal();
QString mensagemCodigoEmNotaFiscal();

// How many records of each table point to a ficha.
struct FichasRelacionadas {
    long pedidos = 0;      // CatCompra.CodFornec
    long produtos = 0;     // CatItem.CodFornec
    long contas = 0;       // CatContasPR.CodPessoa
    long vendas = 0;       // CatVenda.CodCli
    long orcamentos = 0;   // CatOrca.CodCli
    bool nenhuma() const { return !(pedidos || produtos || contas || vendas || orcamentos); }
};

// Counts the records that point to ficha `codigo`.
FichasRelacionadas Fichas_Relacionadas(data::Database& db, long codigo);

// The text that heads the deletion question: empty when nothing points to
// the ficha, else the heading, one line per table that does, and the warning
// that those records will hold code 0.
QString textoRelacionadas(const FichasRelacionadas& r);

enum class ExclusaoFicha { Apagada, Desistiu, EmNotaFiscal };

// Sets the ficha's code to 0 in every record of the five tables that holds
// it, then deletes the ficha, as one all-or-nothing write with bounded
// waits for other workstations (and their question). Desistiu: the user
// gave up on a held file. EmNotaFiscal: invoice data names the ficha (it
// may have been printed meanwhile). Nothing changed in either case. Throws
// 3167 when the ficha is no longer stored; any other failure leaves
// everything as it was.
ExclusaoFicha Fichas_Relacionadas_Del(data::Database& db, long codigo);

// The range search: the fichas whose name lies between `inicial` and
// `fim` (both included, case and accents ignored), or begins with `fim`
// (an empty `fim` adds none), with the nine columns of
// the window's grid, by code or by name. The names are bound values.
app::Procura faixaDeFichas(const QString& inicial, const QString& fim, bool porCodigo);

} // namespace registers
