#pragma once

// What the windows of this folder share: their opening and the keys that
// every one of them handles alike.

#include "app/centro_tela.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "app/titulo.h"

#include <QString>
#include <initializer_list>

class QKeyEvent;
class QObject;
class QWidget;

namespace admin {

// F1 opens the window's help page `topico`; Esc presses the first of
// `saidas` (the window's "Cancelar" or "Sair" buttons) shown and enabled
// (ui::escVolta). Answers whether the key was one of these (and so
// consumed).
bool teclaDeJanela(QKeyEvent* event, const QString& topico, std::initializer_list<QObject*> saidas);

// Makes a window of this folder (its arguments first, the parent last),
// centres it and shows it modally; a failure to make it is shown.
template <class Janela, class... Argumentos>
void abreJanela(QWidget* pai, const Argumentos&... argumentos)
{
    ui::guarda([&] {
        Janela janela(argumentos..., pai);
        app::centraNaTela(&janela);
        ui::showModal(janela);
    }, app::titulo());
}

} // namespace admin
