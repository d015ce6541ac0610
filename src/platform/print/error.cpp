#include "platform/print/error.h"

namespace print {

void raise(int number, const QString& detail)
{
    QString text;
    switch (number) {
    case err::InvalidValue: text = QStringLiteral("Valor de propriedade inválido"); break;
    case err::PrinterError: text = QStringLiteral("Erro de impressora"); break;
    default: break;
    }
    // A number without a text here, such as FolderRefused, carries the detail alone; PrinterError
    // with "x" reads "Erro de impressora (x)".
    if (!detail.isEmpty())
        text = text.isEmpty() ? detail : text + QStringLiteral(" (") + detail + QLatin1Char(')');
    throw Error(number, text);
}

} // namespace print
