#include "platform/core/file_error.h"

#include "platform/core/error.h"

#include <cerrno>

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

QString systemCause(int error)
{
    switch (error) {
    case ELOOP: return QStringLiteral("é um link para outro lugar, que o sistema não segue");
    case EMLINK: return QStringLiteral("tem outro nome além deste (um link fixo), que pode ser arquivo de outro usuário");
    case ENOENT: return QStringLiteral("não existe");
    case ENOTDIR: return QStringLiteral("tem no caminho algo que não é uma pasta");
    case EISDIR: return QStringLiteral("é uma pasta");
    case EACCES:
    case EPERM: return QStringLiteral("não pode ser usado: sem permissão");
    case EROFS: return QStringLiteral("está num disco somente leitura");
    case ENOSPC:
    case EDQUOT: return QStringLiteral("não coube: disco cheio");
    case EEXIST: return QStringLiteral("já existe");
    case EBUSY:
    case ETXTBSY: return QStringLiteral("está em uso");
    case EIO: return QStringLiteral("não pôde ser lido ou gravado: erro do disco ou da rede");
    case ESTALE:
    case ENOTCONN:
    case EHOSTDOWN:
    case ETIMEDOUT: return QStringLiteral("não pôde ser alcançado: a conexão com o compartilhamento caiu");
    case EMFILE:
    case ENFILE: return QStringLiteral("não pôde ser aberto: arquivos abertos demais");
    case ENAMETOOLONG: return QStringLiteral("tem um nome longo demais");
    case EINVAL: return QStringLiteral("não é um arquivo comum");
    case 0: return QStringLiteral("não pôde ser usado");
    default: return QStringLiteral("não pôde ser usado (erro %1 do sistema)").arg(error);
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
