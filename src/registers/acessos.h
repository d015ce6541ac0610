#pragma once

#include "app/rights.h"
#include "platform/data/value.h"

#include <QString>
#include <array>

namespace data { class Database; }

namespace registers {

// The access rights of the employees, who are the system's users.
//
// A user's rights string (CatTecnico.uPermissaoVendas) has one character per
// routine of the system: character n grants routine n when it is exactly
// "S" (app::TemPermissao reads it at every check). The access panel of the
// employee window shows the routines with their labels, lets them be marked
// one at a time or all at once, and writes the whole string back: 79
// characters, each "S" or "N". The supervisor (employee 1) holds every right
// whatever his string says, and his string is never edited.

inline constexpr int NumeroDeRotinas = app::NumeroDeDireitos;   // 79
inline constexpr long CodigoSupervisor = 1;

// One routine: the blanks that indent it under its group's head (0, 7 or 8)
// and its label.
struct Rotina {
    int recuo;
    const char16_t* rotulo;
};

// Routine `posicao` (1 to 79).
const Rotina& rotina(int posicao);
// Its label as the panel shows it, indent included: "        Incluir Nova Ficha".
QString rotuloDaRotina(int posicao);
// Its position as the panel shows it: "003".
QString ordemDaRotina(int posicao);

// The marks of the 79 routines, index 0 for routine 1.
using Marcas = std::array<bool, NumeroDeRotinas>;

// The marks a stored rights string grants: routine n is marked when
// character n is exactly "S"; a shorter string, a Null field or any other
// character leaves it unmarked.
Marcas leMapaDeAcessos(const data::Value& mapa);
// The string the panel stores: "S" for a marked routine, "N" otherwise.
QString montaMapaDeAcessos(const Marcas& marcas);
// The [F4] key: when routine 1 is marked every routine is unmarked,
// otherwise every routine is marked.
void alternaTodas(Marcas& marcas);

// What a new employee receives: the use of the system alone.
QString mapaDeNovoFuncionario();          // "S" + 78 × "N" (uPermissaoVendas)
QString permissaoDeNovoFuncionario();     // "S" + 133 × "N" (uPermissao)

// The supervisor's rights cannot be changed.
QString mensagemSupervisor();   // "O Supervisor do Sistema não pode ter seus acessos alterados !"

// What the lock question of the employee register says before "Tentar
// gravação novamente ?".
QString avisoFuncionarioBloqueado();   // "Funcionário sendo atualizado por outro Usuário !"

// Writes `mapa` into the rights string of employee `codigo`, all or nothing,
// asking the register's lock question while other workstations hold the
// file. Answers true when written, false when the user gave up (nothing
// changed). Throws data::Error 3167 when the employee no longer exists and
// std::invalid_argument for the supervisor or a string that is not 79 × S/N.
bool gravaAcessos(data::Database& db, long codigo, const QString& mapa);

} // namespace registers
