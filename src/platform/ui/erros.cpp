/*
 * Sorts the exception being handled by type, takes its text and shows it, so an event handler
 * needs one catch block for everything.
 */
#include "platform/ui/erros.h"

#include "platform/data/error.h"
#include "platform/ui/dialogs.h"

#include <exception>

namespace ui {

QString textoDoErro()
{
    try {
        // Rethrowing without an operand needs an exception being handled; with none the program
        // ends in std::terminate.
        throw;
    } catch (const data::Error& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Erro inesperado.");
    }
}

void mostraErro(const QString& caption)
{
    const QString texto = textoDoErro();
    try {
        msgBox(texto, MsgButtons::Ok | MsgIcon::Critical, caption);
    } catch (...) {
        // A failing message box has nowhere left to report to.
    }
}

bool guarda(const std::function<void()>& handler, const QString& caption)
{
    try {
        handler();
        return true;
    } catch (...) {
        mostraErro(caption);
        return false;
    }
}

} // namespace ui
