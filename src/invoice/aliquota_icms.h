#pragma once

#include <QString>
#include <optional>

namespace data { class Database; }

namespace invoice {

// The ICMS rate of a product on an invoice: the product's own rate for the
// state, else the state's rate. The state is store 1's for a final consumer
// (kind "C") and the customer's (codCli) for any other kind. When there is
// no store 1 or no rate, says so (the print is cancelled) and answers nothing.
std::optional<double> PegaAliquotaICMS(data::Database& db, const QString& codigo, const QString& tipo,
                                       const QString& codCli);

} // namespace invoice
