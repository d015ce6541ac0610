/*
 * Turns this layer's error numbers into Portuguese messages, throws them as exceptions, and tells
 * lock refusals apart from other failures. A failing operation calls raise(), which takes the
 * standard text from describe(), adds the caller's detail and throws; a handler can then pass the
 * number it caught to isLockError(). Nothing here keeps state, so the functions can be called in
 * any order. The numbers come from error.h, and one added there needs its text here and, if it
 * means a lock held elsewhere, a place in isLockError().
 */
#include "platform/data/error.h"

namespace data {

QString describe(int number)
{
    switch (number) {
    case err::TypeMismatch: return QStringLiteral("Tipos incompatíveis");
    case err::Reserved: return QStringLiteral("Erro no mecanismo de banco de dados");
    case err::UpdateWithoutEdit: return QStringLiteral("Atualização ou cancelamento sem AddNew ou Edit.");
    case err::TableExists: return QStringLiteral("A tabela já existe.");
    case err::NoCurrentRecord: return QStringLiteral("Nenhum registro atual.");
    case err::DuplicateKey:
        // The two literals are joined as they stand, so the space ending the first one keeps
        // "valores" and "duplicados" apart.
        return QStringLiteral("As alterações solicitadas não foram bem-sucedidas porque criariam valores "
                              "duplicados no índice, chave primária ou relacionamento.");
    case err::FileNotFound: return QStringLiteral("Não foi possível encontrar o arquivo.");
    case err::FileInUse: return QStringLiteral("Não foi possível usar o arquivo; ele já está em uso.");
    case err::LockedSave: return QStringLiteral("Não foi possível salvar; bloqueado por outro usuário.");
    case err::NullInPrimaryKey: return QStringLiteral("O índice ou chave primária não pode conter um valor nulo.");
    case err::UnknownColumn: return QStringLiteral("Parâmetros insuficientes: a consulta cita um campo desconhecido.");
    case err::TableNotFound: return QStringLiteral("Não foi possível encontrar a tabela ou consulta de entrada.");
    case err::LockedSaveRecord: return QStringLiteral("Não foi possível salvar o registro; bloqueado por outro usuário.");
    case err::FieldTooSmall:
        return QStringLiteral("O campo é pequeno demais para aceitar a quantidade de dados que você tentou adicionar.");
    case err::RecordDeleted: return QStringLiteral("Registro excluído.");
    // Same wording as LockedSave: a user cannot tell the two apart by the message, only code can,
    // by the number.
    case err::LockedByUser: return QStringLiteral("Não foi possível salvar; bloqueado por outro usuário.");
    case err::LockedRead: return QStringLiteral("Não foi possível ler; bloqueado por outro usuário.");
    case err::LockedSession: return QStringLiteral("Não foi possível atualizar; bloqueado por outra sessão.");
    case err::LockedTable: return QStringLiteral("Não foi possível bloquear a tabela; ela está em uso por outro usuário.");
    case err::FieldExists: return QStringLiteral("Já existe um campo com este nome.");
    case err::WriteConflict:
        return QStringLiteral("Outro usuário alterou este registro depois que ele foi lido para edição; "
                              "a alteração não foi gravada.");
    case err::DatabaseExists: return QStringLiteral("O banco de dados já existe.");
    case err::LockedUpdate: return QStringLiteral("Não foi possível atualizar; bloqueado.");
    case err::InvalidOperation: return QStringLiteral("Operação inválida.");
    // stageDatabaseCopy() throws this number with a longer sentence of its own, so code that looks
    // for damage must compare the number, not this text.
    case err::DatabaseDamaged: return QStringLiteral("O banco de dados está danificado.");
    case err::LockedWrite: return QStringLiteral("Não foi possível atualizar; bloqueado por outro usuário.");
    case err::ItemNotFound: return QStringLiteral("Item não encontrado nesta coleção.");
    case err::IndexExists: return QStringLiteral("O índice já existe.");
    case err::ZeroLengthText: return QStringLiteral("O campo não pode ser uma seqüência de caracteres de comprimento zero.");
    case err::UnrecognizedFormat: return QStringLiteral("Formato de banco de dados não reconhecido.");
    case err::NumericOverflow: return QStringLiteral("Estouro de campo numérico.");
    case err::HeldExclusively: return QStringLiteral("O banco de dados já está aberto de forma exclusiva por outro usuário.");
    case err::ConversionError: return QStringLiteral("Erro de conversão de tipo de dados.");
    case err::NotAnIndex: return QStringLiteral("Não é um índice desta tabela.");
    case err::InvalidArgument: return QStringLiteral("Argumento inválido.");
    case err::NoCurrentIndex: return QStringLiteral("Operação inválida sem um índice atual.");
    case err::ReadOnly: return QStringLiteral("Não é possível atualizar: banco de dados ou objeto somente leitura.");
    case err::NoTransaction: return QStringLiteral("Tentativa de confirmar ou reverter uma transação que não foi iniciada.");
    case err::DiskError: return QStringLiteral("Erro de disco ou de rede.");
    case err::InvalidPath: return QStringLiteral("Caminho inválido.");
    case err::CannotLock: return QStringLiteral("Não foi possível bloquear o arquivo.");
    case err::CannotOpen: return QStringLiteral("Não foi possível abrir o arquivo: sem permissão ou em uso.");
    case err::NotSupported: return QStringLiteral("Operação não suportada por este tipo de objeto.");
    case err::NoFields: return QStringLiteral("Nenhum campo definido.");
    case err::FieldInIndex: return QStringLiteral("Não é possível excluir um campo que faz parte de um índice.");
    case err::PrimaryKeyExists: return QStringLiteral("A chave primária já existe.");
    case err::NullNotAllowed: return QStringLiteral("O campo não pode conter um valor nulo.");
    case err::ObjectClosed: return QStringLiteral("O objeto não é mais válido.");
    // The switch is over a plain int, so a constant without a case still compiles and ends up
    // here, with an empty text.
    default: return {};
    }
}

// Never returns, so whatever must be undone has to be undone before the call or by a handler, as
// stageDatabaseCopy() does with its partial copy. The engine code travels in the exception and is
// not put into the text.
void raise(int number, const QString& detail, int engineCode)
{
    QString text = describe(number);
    // With 3045 and the detail "a.db" the text becomes "Não foi possível usar o arquivo; ele já
    // está em uso. (a.db)". A number without a text, such as 9999, gives the bare detail, with no
    // parentheses; without a detail either, the message is empty and only the number tells what
    // happened.
    if (!detail.isEmpty())
        text = text.isEmpty() ? detail : text + QStringLiteral(" (") + detail + QLatin1Char(')');
    throw Error(number, text, engineCode);
}

bool isLockError(int number) noexcept
{
    switch (number) {
    // These are all the Locked constants of error.h.
    case err::LockedSave: case err::LockedSaveRecord: case err::LockedByUser: case err::LockedRead:
    case err::LockedSession: case err::LockedTable: case err::LockedUpdate: case err::LockedWrite:
        return true;
    // FileInUse, HeldExclusively and CannotLock land here although they too concern sharing the
    // file, and so does WriteConflict: there the record has already changed, which waiting does
    // not undo.
    default:
        return false;
    }
}

} // namespace data
