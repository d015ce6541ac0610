#pragma once

#include <QString>

namespace app {

// The version the configuration row carries once this program has started.
inline constexpr char16_t VersaoConfig[] = u"1.03";

// Gives the configuration row (CatConfig) its settings at start-up, on a
// connection of its own to the database in the data folder `caminhoDados`:
//
// - when `bancoNovo` (the start-up created the database file) or the table
//   holds no row, adds a row with the defaults of a new shop, including the
//   settings only the product line's other programs use;
// - otherwise gives each sale, quotation, receipt, invoice and paper setting
//   of the first row that is empty (Null) its default, leaving every value
//   present, blanks and empty texts included, as it is (a Yes/No field is
//   never empty: it reads False until set);
// and in both cases sets VersaoVendas to VersaoConfig.
//
// All of it is one transaction: after a failure the row is as it was. The
// row is written only when something changes: a row with nothing to change
// is only read, without waiting for another workstation's write. Failures
// are thrown as data::Error.
void Completa_CatConfig(const QString& caminhoDados, bool bancoNovo);

} // namespace app
