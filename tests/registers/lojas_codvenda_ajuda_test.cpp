// F1 in the store, sale-code, ICMS and nature windows opens each one's
// help page.

#include "registers/FrmCodVenda.h"
#include "registers/FrmLojas.h"
#include "registers/FrmOpera.h"
#include "registers/FrmTabelaICMS.h"
#include "registers/lojas_codvenda_fixture.h"

#include "app/ajuda.h"
#include "platform/os/help.h"
#include "platform/ui/testing.h"

#include <QTest>
#include <functional>
#include <memory>

namespace {

using AjudaDasJanelas = LojaComBanco;

// Creates four register windows in turn, sends F1 to each and compares the help window's topic and
// title with the table's entry. The table holds functions and not windows, so each window is built
// in its own turn, after the fixture has prepared the database, and is destroyed when that turn
// ends. Fecha_Ajuda() runs before the next turn, so that the help window found there is the one
// its own F1 opened.
TEST_F(AjudaDasJanelas, F1OpensTheHelpPageOfEachWindow)
{
    const struct {
        std::function<std::unique_ptr<QWidget>()> cria;
        const char* topico;
        const char* titulo;
    } janelas[] = {
        {[] { return std::make_unique<registers::FrmLojas>(); }, "frmlojas", "Cadastro de Lojas"},
        {[] { return std::make_unique<registers::FrmCodVenda>(); }, "frmcodvenda", "Cadastro de Códigos de Venda"},
        {[] { return std::make_unique<registers::FrmTabelaICMS>(); }, "frmtabelaicms", "Tabela ICMS por Estado"},
        {[] { return std::make_unique<registers::FrmOpera>(); }, "frmopera", "Natureza da Operação"},
    };
    ui::testing::Script script;
    script.acknowledgeOkBoxes();   // the empty registers say so
    for (const auto& j : janelas) {
        SCOPED_TRACE(j.topico);
        auto w = j.cria();
        w->show();
        registros_teste::ativa(*w);
        QTest::keyClick(w.get(), Qt::Key_F1);
        os::HelpWindow* ajuda = os::currentHelpWindow();
        ASSERT_TRUE(ajuda);
        EXPECT_EQ(ajuda->currentTopic(), QString::fromLatin1(j.topico));
        EXPECT_EQ(ajuda->windowTitle(), QString::fromUtf8(j.titulo));
        app::Fecha_Ajuda();
    }
}

} // namespace
