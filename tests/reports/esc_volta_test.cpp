// Esc in the quotation query and history windows, pressed as a clerk
// presses it: in the query window it cancels the query chosen or shown, as
// "Cancelar" does, and otherwise goes back as "Volta" does; in the history
// it goes back while "Volta" is offered and does nothing while a history
// is being edited, so no typed text is lost by it.

#include "FrmConsOrc_fixture.h"
#include "FrmHistorico_fixture.h"

#include "reports/FrmConsOrc.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/toolbar.h"

#include <QAction>

using ui::testing::Script;

namespace {

struct EscNaConsultaOrc : LojaDeConsultasOrc {
    void SetUp() override
    {
        w.setImpressora(&impressora);
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    void tecla(QKeyCombination k) { teclaNoFoco(w, k); }
    bool voltaLigada() { return w.acao(QStringLiteral("MenVolta"))->isEnabled(); }

    reports::FrmConsOrc w;
};

using EscNoHistorico = LojaDeHistoricos;

} // namespace

TEST_F(EscNaConsultaOrc, EscCancelsTheQueryThenGoesBack)
{
    Script script;
    // Each query chosen turns "Volta" off; Esc cancels it, as "Cancelar" does.
    const char* modos[] = {"KeyHistorico", "KeyOrcaFun", "KeyOrcaLoja"};
    for (const char* chave : modos) {
        SCOPED_TRACE(chave);
        w.Toolbar1()->click(QString::fromUtf8(chave));
        ASSERT_FALSE(voltaLigada());
        tecla(Qt::Key_Escape);
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(voltaLigada());
        EXPECT_FALSE(w.acao(QStringLiteral("MenCancel"))->isEnabled());
    }
    // A query shown is cancelled the same way.
    w.Toolbar1()->click(QStringLiteral("KeyOrcaFun"));
    tecla(Qt::CTRL | Qt::Key_S);
    ASSERT_TRUE(w.Lista()->isVisible());
    tecla(Qt::Key_Escape);
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.Lista()->isVisible());
    EXPECT_TRUE(voltaLigada());
    // Back in the choice state, Esc goes back as "Volta" does.
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u';').toStdString();
}

TEST_F(EscNoHistorico, EscKeepsTheTextBeingTypedAndGoesBackWhileBrowsing)
{
    const reports::DocumentoHistorico* tipos[] = {&reports::historicoDeVenda(), &reports::historicoDeOrcamento()};
    for (const reports::DocumentoHistorico* tipo : tipos) {
        SCOPED_TRACE(tipo->tabela.toStdString());
        documento(tipo->tabela, 12, QStringLiteral("Cliente ligou."));
        Script script;
        auto w = abre(*tipo, 12);
        tecla(*w, Qt::Key_F4);   // "Editar Histórico"
        ASSERT_FALSE(w->findChild<QAction*>(QStringLiteral("MenVoltar"))->isEnabled());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral(" Volta sexta."));
        // Esc asks before it drops the text; "Não" keeps it.
        script.answer(ui::Answer::No);
        tecla(*w, Qt::Key_Escape);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Deseja abandonar as alterações ?")});
        EXPECT_TRUE(w->isVisible());
        EXPECT_TRUE(memo(*w).contains(QStringLiteral(" Volta sexta."))) << memo(*w).toStdString();
        EXPECT_FALSE(w->Historico()->isReadOnly());
        tecla(*w, Qt::CTRL | Qt::Key_L);   // "Cancelar Edição"
        ASSERT_TRUE(w->findChild<QAction*>(QStringLiteral("MenVoltar"))->isEnabled());
        EXPECT_EQ(memo(*w), QStringLiteral("Cliente ligou."));
        tecla(*w, Qt::Key_Escape);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(historico(tipo->tabela, 12).toString(), QStringLiteral("Cliente ligou."));
        EXPECT_EQ(script.messages().size(), 1u) << script.messageTexts().join(u';').toStdString();
    }
}
