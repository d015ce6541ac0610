#pragma once

#include <QString>
#include <functional>

namespace ui {

// The text the program shows for the exception being handled: a
// data::Error (database, printer and file failures) as "número - descrição",
// anything else by its own text. Call only inside a catch block.
QString textoDoErro();

// Shows the exception being handled in a message box with the critical
// icon: the one way an event handler reports a failure it cannot handle
// itself. Call only inside a catch block:
//     catch (...) { ui::mostraErro(); }
void mostraErro(const QString& caption = {});

// Runs `handler` and shows any exception it lets out (mostraErro), so that
// no exception ever leaves an event handler. Answers whether it ran to the
// end.
bool guarda(const std::function<void()>& handler, const QString& caption = {});

} // namespace ui
