#pragma once

#include "receipts/comprovante.h"

#include <QTime>
#include <memory>
#include <optional>

namespace print { class Printer; }

// The sale receipts as the sale window prints them: the process's printer,
// the receipt right after a save and the reprint of a stored sale.
namespace receipts {

// The printer receipts go to: this machine's printers as they are now and
// the PDF printer, which writes into the folder "Impressos" of the data
// folder; or the one put in place by trocaImpressora.
print::Printer& impressora();
// Puts `outra` in its place (a recording printer in tests); nullptr makes
// the next use build the machine's printer again.
void trocaImpressora(std::unique_ptr<print::Printer> outra);

// The time the receipts show as their time of printing: the clock's, or
// the one fixed here (tests); nothing returns to the clock.
QTime horaDeImpressao();
void fixaHoraDeImpressao(std::optional<QTime> hora);

// The sale receipt's settings from the configuration cache (VNFColunas,
// ComprVNF4, ComprVNF8, VNFInicial, VNFEjetar, LinhasAntesVNF, cPapel).
AjustesComprovante ajustesDeVenda();

// Prints one receipt with `modelo` and `ajustes` on impressora(), with the
// hourglass meanwhile. Nothing is left half sent: a failure drops the
// document, restores the pointer and is shown: "Não existe impressora
// instalada !" for a missing or unusable printer, the error's number and
// text for anything else. Answers whether the receipt was printed.
bool imprime(const ModeloComprovante& modelo, const DadosComprovante& dados, AjustesComprovante& ajustes);

// The receipt of the sale just saved (the caller fills `dados` from the
// sale window, with CodFuncVenda as the employee), with the sale settings.
// A paper code 0 used by a sheet layout becomes 1 in the cache.
bool Imprime_Comprovante(const DadosComprovante& dados);

// The reprint of the stored sale `documento`, read back from the database
// (carregaVendaGravada): the same receipt, with the employee recorded with
// the sale and its instalments from the receivables. A sale no longer on
// record is reported ("Venda excluída por outro usuário !") and nothing is
// printed.
bool Imprime_Comprovante_Avulso(long documento);

// The receipt right after sale `documento` was saved: the sale as stored,
// credited to the employee of the sale being made (CodFuncVenda).
bool Imprime_Comprovante_Da_Venda_Salva(long documento);

// The sale window's "Imprimir &Relatório Avulso" for the sale it shows
// (`documento` 0 or less: no stored sale shown): right 67, then "Não foi
// realizada nenhuma venda !" when there is no sale, else the question
// "Confirma impressão do Relatório de Venda ?" and on Yes the reprint.
void MenComprovante_Click(long documento);

} // namespace receipts
