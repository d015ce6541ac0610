#pragma once

#include <QWidget>
#include <functional>

namespace reports {

struct DocumentoHistorico;

// The quotation history (FrmHisor): the memo "Histórico" of CatOrca.
// Editing asks right 45 and printing right 46; the quotation window's entry
// (right 44) is the gate for opening it.
const DocumentoHistorico& historicoDeOrcamento();

// Opens the quotation history modally over `pai`, on quotation
// `documento`. `recarregaOrcamentos` refreshes the quotation window's
// quotations before the history closes itself after the quotation shown
// was deleted and none is left to show.
void AbreHisor(QWidget* pai, long documento, std::function<void()> recarregaOrcamentos = {});

} // namespace reports
