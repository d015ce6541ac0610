#pragma once

#include <QString>
#include <optional>

namespace data { class Database; }

namespace registers {

// Rules of the employee register that need no window: codes, login names,
// passwords and the checks of the commission and admission-date boxes.

// --- Codes ---

// The largest code the five-digit code box holds.
inline constexpr long LimiteDeFuncionarios = 99999;

// A code as the code box shows it: "00012".
QString formataCodigoFuncionario(long codigo);

// The code a new employee is offered: the highest code + 1. When the table
// is empty or the highest code is the limit, the lowest free code. Code 1
// belongs to the supervisor and is never offered. Nothing when every code
// up to the limit is taken.
std::optional<long> proximoCodigoFuncionario(data::Database& db);
// The lowest free code from 2 up ("Código Livre"); nothing when every code
// up to the limit is taken.
std::optional<long> codigoLivreFuncionario(data::Database& db);

QString mensagemLimiteFuncionarios();   // "O Cadastro alcançou o Limite de 99999 Fichas"
QString mensagemCodigoReservado();      // code 1 typed for a new employee

// --- Login names ---

// True when another employee (any code but `codigoProprio`) has the login
// name `apelido`, compared without the blanks around it and without regard
// to case or accents, as the login looks names up.
bool apelidoEmUso(data::Database& db, const QString& apelido, long codigoProprio);
QString mensagemApelidoEmUso();

// --- Passwords ---

// True when `digitada` is the current password of employee `codigo` (an
// employee without one accepts an empty or blank text). The row is read
// afresh. Throws data::Error 3167 when the employee no longer exists.
bool senhaAtualConfere(data::Database& db, long codigo, const QString& digitada);
// True when the new password and its confirmation agree, blanks around them
// and case aside.
bool confirmacaoConfere(const QString& nova, const QString& confirmacao);
// Stores `nova` as the password of employee `codigo` (a blank text leaves
// him without one), all or nothing, asking the retry question while other
// workstations hold the file. Answers true when stored, false when the user
// gave up. Throws data::Error 3167 when the employee no longer exists.
bool gravaNovaSenha(data::Database& db, long codigo, const QString& nova);

QString mensagemSenhaInvalida();        // "Senha Inválida !"
QString mensagemSenhaNaoConfere();      // "Nova senha não confere com a digitada anteriormente !"

// --- Field checks ---

// The commission box's text with two decimals ("7,5" → "7,50", "7,126" →
// "7,13"); nothing when it is not a number ("", ",", "1,2,3").
std::optional<QString> formataComissao(const QString& texto);
// A commission character as the box takes it: "." and "," become ",",
// digits and control characters pass, anything else is dropped (null).
QChar filtraComissao(QChar c);
// The admission date box's text when it is a whole valid date "dd/mm/yyyy";
// nothing otherwise ("12/__/____", "31/02/2008").
std::optional<QString> formataDataAdmissao(const QString& texto);

} // namespace registers
