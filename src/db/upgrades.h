#pragma once

#include <QString>
#include <exception>

namespace data { class Database; }

namespace db {

// The upgrades of every start, after the schema check and the configuration
// row, in this order. Each is all or nothing and may run again at any
// start without changing what is already current.

// CatItem gains Procedencia (0) and NCM (" "); every start gives rows that
// lack them those values. A failure is left for the next start.
void Atualiza_CatItem(const QString& caminhoDados);
// CatConfig gains the tax settings NFCOFINS (3), NFPIS (0,65), NFCSLL (1),
// NFIRRF (1,5) and ImprNFServ ("NN"); the first row's empty ones get those
// values. A failure is left for the next start.
void Atualiza_CatConfig(const QString& caminhoDados);
// Widens CatOpera.CFOP from 7 to 10 characters, keeping every value; a
// widening left half-done is finished. Failures are thrown.
void Atualiza_CFOP(const QString& caminhoDados);
// Deletes the CatICMS rows whose Aliquota is 0. Failures are thrown.
void Limpa_ICMS_Zero(const QString& caminhoDados);
// CatTecnico gains uSenhaHash, where passwords are kept as salted hashes.
// Failures are thrown.
void Atualiza_SenhaHash(const QString& caminhoDados);

// CatProdNF gains the figures kept of each printed item; the items
// recorded before keep them empty. Failures are thrown.
void Atualiza_CatProdNF(const QString& caminhoDados);

// Every printed item keeps, once, the description, NCM, unit and origin of
// its product as it stands (GuardaTextosAnteriores), in one unit, so that
// editing a product afterwards changes nothing its invoices declared.
// Failures are thrown.
void Atualiza_TextosNF(const QString& caminhoDados);

// Creates CatNFImpressa, where each printed invoice keeps what it was, and
// keeps there every invoice recorded before it as the tax files declared it
// that day (through its sale's invoice data, its nature and its fichas as
// they stand, its records 54 in their form of then), in one unit. Failures
// are thrown.
void Atualiza_NFImpressa(const QString& caminhoDados);

// Keeps, in one unit, every register number that has no CatNFImpressa row
// and whose sale has invoice data, as the tax files declared it through
// that invoice data, the printed figures of every item that has none
// (GuardaFigurasAnteriores) and the product's texts of every item that has
// none (GuardaTextosAnteriores): the step of Atualiza_NFImpressa that fills
// the table, and what the tax files run before they write a period.
void GuardaNotasAnteriores(data::Database& db);
// The same, inside the caller's unit (a failure is the caller's).
void GuardaNotasNaUnidade(data::Database& db);
// Before a product, a nature or a ficha (customer or carrier) is saved,
// inside the save's unit: every printed number and item not kept yet (as
// another workstation's earlier program prints) is kept first
// (GuardaNotasNaUnidade), from the rows the save is about to change.
void GuardaNotasAntesDeGravar(data::Database& db);
// Whether any register number of sale `venda` has no kept row while the
// sale has invoice data: what GuardaNotasNaUnidade keeps before the sale's
// invoice data are written again.
bool VendaTemNotaPorGuardar(data::Database& db, qint64 venda);

// The version of the file's layout this program writes and knows. Each
// start's upgrades write it in the file (CatLeiaute) unless the file holds
// a later one; a file that holds a later one was upgraded by a newer
// program, and this one refuses it: it would write rows that program's
// layout needs otherwise (an invoice without what it keeps).
inline constexpr int kVersaoDoLeiaute = 1;

// The layout version the file holds: 0 for a file no program marked.
int versaoDoLeiaute(data::Database& db);
// Throws (3343, textoLeiauteMaisNovo()) when the file holds a layout newer
// than this program's.
void confereVersaoDoLeiaute(data::Database& db);
// "Este Banco de Dados foi atualizado por uma versão mais nova do sistema
// ..." : this workstation must be updated to use it.
QString textoLeiauteMaisNovo();
// Whether `e` is the refusal of confereVersaoDoLeiaute().
bool ehLeiauteMaisNovo(const std::exception& e);
// From now on every opening of a file and every write turn pass
// confereVersaoDoLeiaute() (data::Database::setOpeningCheck and
// setWriteTurnCheck): a workstation that runs while a newer program marks
// the file stops before its next write. The start installs it.
void instalaConferenciaDoLeiaute();

// All of the above, in order, and the file's layout version written last.
// A file of a newer layout is left untouched (the start refuses it first).
void runStartupUpgrades(const QString& caminhoDados);

} // namespace db
