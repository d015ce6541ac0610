#include "app/funcionarios.h"

#include "platform/data/collation.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"

#include <algorithm>

namespace app {

QStringList apelidosEmOrdem(data::Database& db)
{
    QStringList nomes;
    data::Recordset tecnico = db.openTable(QStringLiteral("CatTecnico"));
    for (tecnico.moveFirst(); !tecnico.eof(); tecnico.moveNext()) {
        const data::Value apelido = tecnico.value(QStringLiteral("uApelido"));
        if (!apelido.isNull())
            nomes << apelido.toString();
    }
    std::stable_sort(nomes.begin(), nomes.end(),
                     [](const QString& a, const QString& b) { return data::compareText(a, b) < 0; });
    return nomes;
}

} // namespace app
