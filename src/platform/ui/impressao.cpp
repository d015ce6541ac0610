/*
 * Runs a print job and turns the printer failures it knows into message boxes, answering false for
 * them. Without a device the job never starts. A job that throws has its document killed first,
 * and any failure not reported here goes on to the caller.
 */
#include "platform/ui/impressao.h"

#include "platform/print/printer.h"
#include "platform/ui/ampulheta.h"
#include "platform/ui/dialogs.h"

#include <optional>

namespace ui {

namespace {

void semImpressora(const ComoImprimir& como)
{
    msgBox(QStringLiteral("Não existe impressora instalada !"), MsgIcon::Exclamation, como.titulo);
}

} // namespace

bool imprime(print::Printer& impressora, const std::function<void()>& trabalho, const ComoImprimir& como)
{
    if (impressora.devices().empty()) {
        semImpressora(como);
        return false;
    }
    std::optional<Ampulheta> ampulheta;
    if (como.ampulheta) {
        if (como.janela)
            ampulheta.emplace(como.janela);
        else
            ampulheta.emplace();
    }
    try {
        trabalho();
        return true;
    } catch (const print::Error& e) {
        impressora.killDoc();
        // The hourglass is ended before a message box waits for the user; otherwise it would last
        // until the function returns.
        ampulheta.reset();
        if (e.number() == print::err::FolderRefused) {
            msgBox(e.description(), MsgIcon::Exclamation, como.titulo);
            return false;
        }
        if (e.number() != print::err::PrinterError)
            throw;
        semImpressora(como);
        return false;
    } catch (...) {
        impressora.killDoc();
        throw;   // the hourglass goes as the exception leaves
    }
}

} // namespace ui
