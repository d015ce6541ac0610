#include "admin/janela_admin.h"

#include "app/ajuda.h"

#include <QKeyEvent>

namespace admin {

bool teclaDeJanela(QKeyEvent* event, const QString& topico)
{
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(topico);
        return true;
    }
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return false;
}

} // namespace admin
