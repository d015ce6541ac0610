#include "app/base_antecipada.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/fontes.h"
#include "app/gravacao.h"
#include "platform/ui/dialogs.h"
#include "sales/FrmVendas.h"
#include "programa/janelas.h"

#include <QApplication>

int main(int argc, char** argv)
{
    // The fonts are read, and the data folder settled and its database read,
    // while the window system starts and the window is made.
    app::comecaLeituraDasFontes();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("quelvo"));
    ui::setApplicationTitle(QStringLiteral("Quelvo & Riradirozod"));
    app::instalaEsperaDeBloqueio();
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    if (pasta == app::LoadOutcome::Continue)
        app::antecipaBase(app::estado().CaminhoDados);
    app::esperaLeituraDasFontes();
    sales::FrmVendas janela;
    programa::ligaJanelas(janela);
    if (!janela.Form_Load(pasta))
        return 0;
    app::centraNaTela(&janela);   // centred on the screen when first shown
    janela.show();
    return app.exec();
}
