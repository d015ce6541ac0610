#pragma once

#include "platform/data/value.h"
#include "platform/os/dinheiro.h"

#include <QString>
#include <QStringList>

namespace data { class Database; class Recordset; }

// The price correction without its window: the selection of a filter (the
// products and services with a stock row in store 1 that meet its
// condition) and the correction of one price over the whole selection in
// one all-or-nothing unit.
namespace registers {

// The fixed entries of the filter list.
QString filtroTodosItens();      // "<Todos os Itens>"
QString filtroTodosProdutos();   // "<Todos os Produtos>"
QString filtroTodosServicos();   // "<Todos os Serviços>"

// The five prices, in the order of the window's lists, and their fields.
const QStringList& itensPreco();          // "Preço de Compra" ... "Preço de Lista"
QString campoDoPreco(int item);           // "PreçoCompra", "PreçoVenda1", ...

// A selection: the saved condition and ordering as the filter grammar wrote
// them anew. A filter the grammar refused leaves `recusado` with its reason
// and selects nothing.
struct Selecao {
    QString condicao;        // empty: every item
    data::Values valores;
    QString ordem;           // empty: by code
    QStringList tabelas;     // tables of the join the condition names
    bool recusado = false;
    QString motivo;
};

// The selection of a fixed entry, or of a saved filter's Filtro and Ordem.
Selecao SelecaoFixa(const QString& entrada);
Selecao SelecaoSalva(const QString& filtro, const QString& ordem);
// The message of a refused saved filter.
QString mensagemFiltroRecusado(const QString& nome, const QString& motivo);

// The selection's rows: Coditem, Descrição, Expr1 ("Produto"/"Serviço"),
// the five prices, LucroBruto, LucroPretendido, "Qtde na Loja" (store 1)
// and "Qtde Total" (every store).
data::Recordset AbreSelecao(data::Database& db, const Selecao& s);
long long ContaSelecao(data::Database& db, const Selecao& s);
long long ContaItens(data::Database& db);

enum class Regra { Porcentagem = 0, LucroBruto = 1, LucroPretendido = 2, Valor = 3 };
const QStringList& itensRegra();   // "Porcentagem", "Lucro Bruto", "Lucro Pretendido", "Valor"

struct Correcao {
    int alvo = 0;          // position in itensPreco()
    int referencia = 0;
    Regra regra = Regra::Porcentagem;
    double numero = 0;     // the percentage, or the value under Valor
};

enum class ResultadoCorrecao { Corrigido, Bloqueado, ForaDoLimite };

// Sets the target price of every selected row to the reference times the
// rule's factor, worked out on the exact decimals stored and rounded once to
// the cent, and, when the target is the purchase or the first sale price,
// the gross margin again from the new prices (rounded once to 5 decimals; 0
// when the purchase price is 0 or less). The whole selection is one unit.
// Bloqueado: other workstations held the file past the wait; nothing
// changed. ForaDoLimite: some new price would be negative or past
// app::kMaiorPreco; nothing changed, and `foraDoLimite` (when given) gets those
// products, each as "código - descrição", in code order.
ResultadoCorrecao CorrigePrecos(data::Database& db, const Selecao& s, const Correcao& c,
                                QStringList* foraDoLimite = nullptr);
// The message of a correction refused for prices out of the limit.
QString mensagemPrecosForaDoLimite(int alvo, const QStringList& produtos);
// The message of a correction refused by a lock.
QString mensagemCorrecaoBloqueada();

} // namespace registers
