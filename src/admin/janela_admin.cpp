/*
 * Tests F1 first and leaves every other key to ui::escVolta(), whose answer becomes its own.
 */
#include "admin/janela_admin.h"

#include "app/ajuda.h"
#include "platform/ui/alteracoes.h"

#include <QKeyEvent>

namespace admin {

bool teclaDeJanela(QKeyEvent* event, const QString& topico, std::initializer_list<QObject*> saidas)
{
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(topico);
        return true;
    }
    return ui::escVolta(event, saidas);
}

} // namespace admin
