#pragma once

#include "app/procura.h"

#include <QString>
#include <optional>

namespace data { class Database; }

namespace sales {

// Reads of the sale window that need no control: number proposals and the
// statements of its searches and of a sale's lines. Typed text is always a
// bound value, never SQL text.

inline constexpr qint64 NumeroMaximoVenda = 99999999;

// The lowest sale number not on record (1 for an empty register); none when
// every number up to the limit is taken.
std::optional<qint64> numeroLivreVenda(data::Database& banco);
// The number a new sale proposes: the highest stored number plus one, or the
// lowest free number when the register is empty or the highest number is
// the limit; none when no number is free.
std::optional<qint64> numeroPropostoVenda(data::Database& banco);

// The keys of the sale search.
enum ChaveProcura { PorDocumento = 1, PorCliente = 2, PorLoja = 3, PorFuncionario = 4 };

// The lines of a sale in line order (lines of the same number in the order
// they were stored): Linha, CodProd, Descrição (Null when the product is
// gone), Quantidade, PreçoUnitário.
app::Procura itensDaVenda(qint64 documento);

// The rows a sale shows beside its codes, by their primary keys, in one
// row: customer Código and Nome, store Código and Nome, employee Código and
// uApelido, sale code CodVenda and CVDescrição. A pair is Null when its row
// is not on record.
app::Procura cadastrosDaVenda(qint64 cliente, qint64 loja, qint64 funcionario, const QString& codVenda);

// "Procura Rápida" by a name key (2 to 4): the number of the first sale at
// or after the text (customer and store: the first name at or after it and
// that name's lowest-numbered sale; employee: the lowest-numbered sale of
// any nickname at or after it). One column, Documento.
app::Procura procuraRapidaPorNome(int chave, const QString& texto);

// "Procura Selecionada": every sale whose key lies between the two bounds,
// the upper name bound taking every name that begins with it. Columns:
// NDocumento, store Nome, customer Nome, DtPedido, Total, uApelido.
// `coluna` 0 to 5 orders by that column, -1 by the key. None when a number
// bound is not a whole number.
std::optional<app::Procura> procuraSelecionada(int chave, const QString& inicio, const QString& fim,
                                               int coluna = -1);

// The text of a number bound read as a sale number, or none.
std::optional<qint64> numeroDeVenda(const QString& texto);

} // namespace sales
