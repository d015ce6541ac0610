#include "platform/core/file_error.h"

#include "platform/core/error.h"

namespace core {

QString describe(int number)
{
    switch (number) {
    case err::TypeMismatch: return QStringLiteral("Tipos incompatíveis");
    case err::FileNotFound: return QStringLiteral("Arquivo não encontrado");
    case err::DiskFull: return QStringLiteral("Disco cheio");
    case err::InputPastEnd: return QStringLiteral("Entrada após o final do arquivo");
    case err::PermissionDenied: return QStringLiteral("Permissão negada");
    case err::PathFileAccess: return QStringLiteral("Erro de acesso a caminho/arquivo");
    case err::PathNotFound: return QStringLiteral("Caminho não encontrado");
    default: return {};
    }
}

void fail(int number, const QString& detail)
{
    QString text = describe(number);
    if (!detail.isEmpty())
        text += QStringLiteral(" (") + detail + QLatin1Char(')');
    throw Error(number, text);
}

} // namespace core
