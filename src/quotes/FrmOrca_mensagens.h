#pragma once

#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "app/titulo.h"

#include <QString>

// The quotation window's message boxes and display formats, shared by the
// files that make up the window.
namespace quotes {

inline const QString kTitulo = app::titulo();

inline void aviso(const QString& texto, ui::MsgIcon icone = ui::MsgIcon::Exclamation)
{
    ui::msgBox(texto, ui::MsgStyle(icone), kTitulo);
}

inline bool pergunta(const QString& texto)
{
    return ui::msgBox(texto, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo) == ui::Answer::Yes;
}

inline QString moeda(double v) { return os::format(v, "Currency"); }
inline QString percentual(double v) { return os::format(v, "0#.00000"); }

} // namespace quotes
