/*
 * Centres a window using the screen size kept in estado(), and replaces both dimensions with the
 * screen's own when either one is zero or less.
 */
#include "app/centro_tela.h"

#include "app/estado.h"
#include "platform/os/desktop.h"
#include "platform/ui/twips.h"

#include <QWidget>

namespace app {

void centraNaTela(QWidget* janela)
{
    if (!janela)
        return;
    double largura = estado().LarguraTela;
    double altura = estado().AlturaTela;
    if (largura <= 0 || altura <= 0) {
        const QSize tela = os::screenSizeTwips();
        largura = tela.width();
        altura = tela.height();
    }
    ui::centreTwips(janela, int(largura), int(altura));
}

} // namespace app
