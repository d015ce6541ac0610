#pragma once

#include "platform/data/value.h"

#include <QString>

class QLineEdit;
class QWidget;

namespace app {

// Statements of the pick list (FrmFP) and of the quick search (FrmF2).
//
// Text typed by the user never becomes SQL text: it travels as a bound LIKE
// pattern ("LIKE ? ESCAPE '\'"). The typed text sits between two "*", and
// the user's own "*" and "?" act as wildcards, while "%", "_", "\" and
// apostrophes are plain characters. The layer's LIKE and ORDER BY ignore
// case and accents. Yes/No fields hold -1 for true and 0 for false.

// A statement and the values bound to its "?" in order.
struct Procura {
    QString sql;
    data::Values valores;
};

// The kinds of pick list (TipoProcura).
inline constexpr int TipoProcuraFichas = 1;
inline constexpr int TipoProcuraProdutos = 2;

// The LIKE pattern that finds `digitado` anywhere, its "*" and "?" acting
// as wildcards: likeFromWildcards("*" + digitado + "*").
QString padraoContendo(const QString& digitado);

// --- Fichas (kind 1): Código, Nome, Endereço, Bairro, Cidade, Estado,
// Telefone1, Telefone2, Fax of the unblocked fichas ---

// Which fichas a caller lists.
enum class Fichas {
    Clientes,      // ClienFornec "C" or "A" (sale and quotation windows)
    Fornecedores,  // ClienFornec "F" or "A" (supplier of a product)
    Todas,         // any ClienFornec (receivables)
};

// Fichas whose name contains the typed text, in name order.
Procura procuraFichasPorNome(const QString& nomeDigitado, Fichas quais);
// Fichas whose code, read as text, contains the code box's text as the box
// shows it (a code padded to "00012" therefore matches only codes whose
// digits contain "00012"), in code order.
Procura procuraFichasPorCodigo(const QString& codigoDigitado, Fichas quais);

// --- Products and services (kind 2): Coditem, CodOrigem, Descrição,
// PreçoCompra, PreçoVenda1, PreçoVenda2, PreçoVenda3 of CatItem ---

enum class Bloqueados {
    Fora,    // blocked items are left out (sale and quotation windows)
    Dentro,  // every item (query windows)
};

// Items whose code contains the typed text, in code order.
Procura procuraItensPorCodigo(const QString& codigoDigitado, Bloqueados bloqueados);
// Items whose description contains the typed text, in description order.
Procura procuraItensPorDescricao(const QString& descricaoDigitada, Bloqueados bloqueados);
// The sale window's lists when unavailable items may not be sold: unblocked
// items with a stock row for store `codLoja`, an eighth column CodLoja, in
// code order or in description order (items of one description by code).
Procura procuraItensDaLojaPorCodigo(const QString& codigoDigitado, long codLoja);
Procura procuraItensDaLojaPorDescricao(const QString& descricaoDigitada, long codLoja);

// --- Quick search ---

// Every ficha of any kind, blocked or not, whose name contains the typed
// text, in name order; the computed columns are named expr1013 (customer,
// supplier or both) and expr1014 (blocked or not).
Procura buscaRapidaFichas(const QString& texto);
// Every product and service, blocked or not, with a stock row for store 1,
// whose description contains the typed text, in description order (items
// of one description by code), with its stock in store 1 (Atual); the computed columns are named expr1007
// (product or service) and Bloq.
Procura buscaRapidaItens(const QString& texto);

// --- Opening the pick list ---

// Sets the pick list's hand-over variables: the statement, the kind, the
// caller's code and name boxes, the calling window (whose hourglass the
// list puts back) and the control that takes the focus after a pick or a
// cancel. MostraPreçoCompra is left as it is: the sale and quotation
// windows set it false themselves before a product list.
void preparaListaEscolha(const Procura& procura, int tipoProcura, QLineEdit* controleCodigo,
                         QLineEdit* controleNome, QWidget* formChamador, QWidget* controleFoco);

// Shows the one pick list modally (ui::showModal), above the window of
// FormChamador, over the hand-over variables. When it returns, the choice
// is in the caller's boxes: a pick leaves the code and the name there, a
// cancel or an empty result leaves both empty.
void mostraListaEscolha();

// The quick search, opened by "Busca Rápida" (F12) of the sale, quotation,
// sales query and sale history windows: checks right 78 and, when allowed,
// shows a fresh quick search modally over the calling window.
void abreBuscaRapida(QWidget* chamador = nullptr);

} // namespace app
