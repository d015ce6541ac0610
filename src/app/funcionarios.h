#pragma once

#include <QStringList>

namespace data { class Database; }

namespace app {

// The login names of CatTecnico, from the first row to the last, sorted as
// the database sorts text (without regard to case or accents; ties keep
// their order). Throws data::Error when the table cannot be read.
QStringList apelidosEmOrdem(data::Database& db);

} // namespace app
