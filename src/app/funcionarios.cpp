#include "app/funcionarios.h"

#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/row_reader.h"

#include <algorithm>

namespace app {

QStringList apelidosEmOrdem(data::Database& db)
{
    // The one column, in stored order, in one read: the list is shown
    // before anything else of the table is needed.
    QStringList nomes;
    data::RowReader tecnico = db.read(QStringLiteral("SELECT uApelido FROM CatTecnico WHERE uApelido IS NOT NULL "
                                                     "ORDER BY rowid"));
    while (tecnico.next())
        nomes << tecnico.valueRef(0).toString();
    std::stable_sort(nomes.begin(), nomes.end(),
                     [](const QString& a, const QString& b) { return data::compareText(a, b) < 0; });
    return nomes;
}

} // namespace app
