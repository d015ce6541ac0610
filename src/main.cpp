#include "app/centro_tela.h"
#include "app/gravacao.h"
#include "platform/ui/dialogs.h"
#include "sales/FrmVendas.h"
#include "programa/janelas.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    app::instalaEsperaDeBloqueio();
    sales::FrmVendas janela;
    programa::ligaJanelas(janela);
    if (!janela.Form_Load())
        return 0;
    app::centraNaTela(&janela);   // centred on the screen when first shown
    janela.show();
    return app.exec();
}
