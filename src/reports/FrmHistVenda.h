#pragma once

#include <QWidget>
#include <functional>

namespace reports {

struct DocumentoHistorico;

// The sale history (FrmHistVenda): the memo "Histórico" of CatVenda. Its
// commands ask no right of their own: the sale window's entry (right 59)
// is the gate; only the quick search asks right 78.
const DocumentoHistorico& historicoDeVenda();

// Opens the sale history modally over `pai`, on sale `documento`.
// `recarregaVendas` refreshes the sale window's sales before the history
// closes itself after the sale shown was deleted and none is left to show.
void AbreHistVenda(QWidget* pai, long documento, std::function<void()> recarregaVendas = {});

} // namespace reports
