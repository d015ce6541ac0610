#pragma once

#include <QString>

namespace app {

// Access rights and the record-lock test.
//
// A user's rights string is CatTecnico.uPermissaoVendas: character n
// (counted from 1) grants right n when it is exactly "S". Any other
// character, a position past the end and an empty or Null field refuse it.
// The master user (code 1) holds every right and is answered without
// reading the database. Everyone else's rights are read from the database
// file at every call, so a change saved on any workstation applies at the
// next check.
//
// The checks fail closed: when the database or the employee row cannot be
// read, the answer is no and the error is shown ("número - descrição"),
// also by the silent form, since it is a fault and not a refusal.

inline constexpr int NumeroDeDireitos = 79;

// The refusal texts: position 1 is the right to use the system at all.
QString mensagemSemPermissao(int posicao);

// May the logged-in user (estado().CodUsuario) run routine `posicao`?
// When not, shows the refusal message (critical icon) and answers false.
bool TemPermissao(int posicao);
// The same, without the refusal message.
bool TemPermissaoSemAviso(int posicao);

// The same questions for a given user instead of the logged-in one (the
// login checks right 1 of a user before that user takes over).
bool TemPermissaoDe(long codUsuario, int posicao);
bool TemPermissaoDeSemAviso(long codUsuario, int posicao);

// True when the database error `numero` means another workstation, or
// another connection, holds the file, table or record.
bool ErroDeBloqueio(int numero);

} // namespace app
