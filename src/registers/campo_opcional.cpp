/*
 * Trims text both ways between field and box; only the way back turns nothing into one blank.
 */
#include "registers/campo_opcional.h"

#include "platform/data/value.h"

namespace registers {

QString textoDoCampo(const data::Value& valor) { return valor.toString().trimmed(); }

QString textoParaCampo(const QString& caixa)
{
    const QString t = caixa.trimmed();
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

} // namespace registers
