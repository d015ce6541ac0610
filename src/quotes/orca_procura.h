#pragma once

#include "app/procura.h"

#include <QString>
#include <optional>

namespace data { class Database; }

// The quotation searches without their window: the prompts and defaults of
// the search panel, the quick search, and the statements of the listed
// (selected, pending and converted) searches. Typed text is always a bound
// value, never SQL text.
namespace quotes {

// The search kinds, numbered as the kind buttons set OpcaoProcura.
enum OpcaoProcura {
    ProcuraDocumento = 1,
    ProcuraCliente = 2,
    ProcuraLoja = 3,
    ProcuraPendentes = 4,
    ProcuraBaixados = 5,
    ProcuraFuncionario = 6,
};

// "Não existem orçamentos que atendam a essa procura"
QString mensagemProcuraVazia();

// True for the kinds that ask for a text or a range (1, 2, 3 and 6); the
// pending and converted lists run at once.
bool pedeTexto(int opcao);

// The prompts of the search panel and the longest text its boxes take.
struct PromptsProcura {
    QString titulo;    // above the first box
    QString titulo2;   // above the second box (selected search only)
    int tamanho = 0;
};
PromptsProcura promptsProcura(int opcao, bool rapida);

// Fills the boxes left empty (after trimming) with the kind's defaults, as
// the window then shows them: number range "0" to "99999999"; names from
// "a" (quick and selected) to ten letters z (selected). A filled box keeps
// its text untrimmed.
void preencheVazios(int opcao, bool rapida, QString& inicio, QString& fim);

// The quick search: the number of the quotation to show, or none when
// nothing matches. Number: the first quotation numbered at or after the
// text (none when the text is not a whole number). Customer and store: the
// lowest-numbered quotation of the first name at or after the text.
// Employee: the lowest-numbered quotation of any nickname at or after it.
std::optional<long> procuraRapida(data::Database& db, int opcao, const QString& texto);

// The list of a selected search (kinds 1, 2, 3, 6 over the range `inicio`
// to `fim`; the upper name bound takes every name that begins with it) or
// of the pending (4: some line not wholly sold) and converted (5: lines, all
// wholly sold) quotations, whose texts are not used. Columns: NDocumento,
// store Nome, customer Nome, DtPedido, Total, uApelido; a gone customer,
// store or employee leaves its cell Null. `coluna` 0 to 5 orders by that
// column (ascending), -1 by the kind's own order; ties by number. None when
// a number bound is not a whole number: nothing is searched.
std::optional<app::Procura> procuraSelecionada(int opcao, const QString& inicio, const QString& fim,
                                               int coluna = -1);

// The results grid: heading and width (twips) of column 0 to 5, and the
// text a cell shows ("0000000#", "dd/mm/yyyy", currency; "" for Null).
struct ColunaProcura {
    QString titulo;
    int largura = 0;
};
ColunaProcura colunaProcura(int coluna);
QString textoDaCelula(int coluna, const data::Value& valor);

} // namespace quotes
