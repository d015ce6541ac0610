#pragma once

// Texts and small rules of the receivables window shared by its files.

#include <QString>
#include "app/titulo.h"

namespace finance {

// The caption of the window's message boxes.
inline QString titulo() { return app::titulo(); }

inline const QString kNenhum = QStringLiteral("<Nenhum>");
inline const QString kVazioAoAbrir = QStringLiteral("Cadastro de Contas a Receber está Vazio !");
inline const QString kVazioNavegando = QStringLiteral("Cadastro de Contas está Vazio");
inline const QString kSemContas = QStringLiteral("Não existem contas cadastradas !");
inline const QString kJaBaixada = QStringLiteral("Esta conta já está Baixada !");
inline const QString kApagadaNaGravacao = QStringLiteral("Esta Conta foi Apagada por outro Usuário ! ");
inline const QString kAlteradaPorOutro =
    QStringLiteral("Esta Conta foi alterada por outro Usuário ! Confira os dados e refaça a operação.");

// The origin panel's texts for a receivable's Status and CodOriginal.
struct Origem {
    QString descricao;
    QString documento;
};
Origem origem(const QString& status, double codOriginal);

} // namespace finance
