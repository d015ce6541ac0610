#pragma once

#include <QString>
#include <functional>

namespace data { class Database; }

namespace app {

// The question asked when other workstations keep the file longer than a
// write can wait.
QString perguntaTentarNovamente();   // "Tentar gravação novamente ?"

// Writes `work` all or nothing (data::runAtomically), waiting a bounded time
// for other workstations. When they still hold the file, asks
// `pergunta` (Yes/No) with nothing held: Yes tries again, No gives up.
// Answers true when the work was written, false when the user gave up (the
// database is then exactly as before). Any other error is thrown after the
// rollback; handlers show it with ui::mostraErro().
bool gravaTudoOuNada(data::Database& db, const std::function<void()>& work,
                     const QString& pergunta = perguntaTentarNovamente());

// Installs the pause between two tries of a refused write: it keeps the
// windows painted; no user input is taken and no timer fires meanwhile, so
// no other work starts inside it. Called once at start.
void instalaEsperaDeBloqueio();

} // namespace app
