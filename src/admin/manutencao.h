#pragma once

#include "admin/acesso_exclusivo.h"

#include <QString>
#include <utility>
#include <vector>

class QWidget;

namespace data { class Database; }

namespace admin {

// The clean-up passes of table maintenance, each one all or nothing:
// 1, sales: lines without a product or without their header go; headers
// without lines, or with one of their main fields empty, go with their
// lines; a kept sale without a kind becomes a sale ("V").
// 2, quotations: the same, without the kind.
// 3, stock: rows of stores that do not exist go.
// 4, fichas: the masked fields (Cep, Telefone1, Telefone2, Fax, Pager) get
// "_" wherever they hold a character their mask does not take (an empty
// field takes its empty mask); missing optional texts become " ".
// Receivables, cash-book rows and stock quantities are not touched.
// The rows the passes removed, by table, in the order the tables were
// first touched.
struct Remocoes {
    std::vector<std::pair<QString, int>> porTabela;
};
// Answers every row the passes removed, table by table.
Remocoes passosDeManutencao(data::Database& db);

// The masked-field rule of pass 4: digits, "_" and "-" are kept, "(" and
// ")" too in a telephone; any other character becomes "_".
QString limpaMascara(const QString& texto, bool telefone);

// The sale window's "&Manutenção de Tabelas" (right 69, checked by the
// caller): under exclusive use of the database, repairs and compacts the
// file with the database layer (into a checked copy that replaces the file
// in one rename), then runs the passes. `janelaVendas` shows the hourglass.
void FazManutencao(QWidget* janelaVendas, const JanelaVendas& vendas);

} // namespace admin
