// The sale window's menu entries open the windows of the other folders, by
// their shortcuts, once the program has wired them; the charts window loads
// the library that draws its charts.

#include "janela_ligada.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "sales/FrmVendas.h"
#include "programa/janelas.h"
#include "reports/FrmGrafVenda.h"
#include "reports/FrmGrafVenda_grafico.h"

#include <QAction>
#include <QDialog>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

using ui::testing::Script;

namespace {

// The shared libraries this process has mapped.
QString bibliotecasCarregadas()
{
    // On Linux this file has a line for each mapped region, with the path of the library behind
    // it. If it can't be opened the result is an empty string, so a check that a library is
    // present fails instead of passing unnoticed.
    QFile mapas(QStringLiteral("/proc/self/maps"));
    return mapas.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(mapas.readAll()) : QString();
}

// Opens the wired window on its sale before each test and keeps one script to answer the dialogs
// and message boxes that follow.
class JanelasLigadas : public programa_teste::JanelaLigada {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        // Set before the window opens, so that an OK box raised while the shop is being opened
        // finds its answer and doesn't hold up the test.
        script.acknowledgeOkBoxes();
        abreComVenda();
    }

    Script script;
};

TEST_F(JanelasLigadas, RegisterEntriesOpenTheirWindows)
{
    // The object name of the menu action, and that of the dialog it must open.
    struct Caso {
        const char* menu;
        const char* janela;
    };
    // Two entries, MenRelVen and MenRelOrca, share the window FrmComprV, so the name alone doesn't
    // tell which of them opened it.
    const Caso casos[] = {
        {"MenFichas", "FrmFicha"},       {"MenProd", "FrmProdServ"},   {"MenFunc", "FrmTec"},
        {"MenLojas", "FrmLojas"},        {"MenCodVenda", "FrmCodVenda"}, {"MenICMSEst", "FrmTabelaICMS"},
        {"MenOp", "FrmOpera"},           {"MenRelVen", "FrmComprV"},   {"MenRelOrca", "FrmComprV"},
        {"MenNFAvulsa", "FrmPegaNF"},    {"MenOrca", "FrmOrca"},
    };
    for (const Caso& c : casos) {
        // Fresh for each entry: when no dialog opens it stays empty and the comparison fails,
        // where a name left from the previous entry could mislead.
        QString aberta;
        // The handler has to be in place before the trigger, because a modal dialog holds the
        // triggering call until it is closed; the reject lets that call return.
        script.modal([&](QDialog& d) {
            aberta = d.objectName();
            d.reject();
        });
        QAction* a = w->findChild<QAction*>(QString::fromUtf8(c.menu));
        ASSERT_NE(a, nullptr) << c.menu;
        EXPECT_TRUE(a->isEnabled()) << c.menu;
        a->trigger();
        QApplication::processEvents();
        EXPECT_EQ(aberta, QString::fromUtf8(c.janela)) << c.menu << ": " << script.messageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(script.errors().isEmpty()) << c.menu << ": " << script.errors().join('\n').toStdString();
    }
}

TEST_F(JanelasLigadas, QueriesReceivablesTaxFilesAndMaintenanceOpenTheirWindows)
{
    struct Caso {
        const char* menu;
        const char* janela;
    };
    // The tax file wants the store's identity filled in.
    db_.execute(QStringLiteral("UPDATE CatLoja SET Cgc = '12.345.678/0001-90', Insc = '123456789', Nome = 'Loja',"
                               " Endereço = 'Rua A, 1', Cidade = 'Santos', Cep = '11000-000', Contato = 'Ana'"
                               " WHERE Código = 1"));
    const Caso casos[] = {
        {"MenCR", "FrmCpr"},           {"MenCons", "FrmConsVenda"},   {"MenHist", "FrmHistVenda"},
        {"MenGraf", "FrmGrafVenda"},   {"MenReceita", "FrmFisco"},    {"MenCat102", "FrmCAT102"},
        {"MenConfSist", "FrmConfSist"}, {"MenExcFunc", "FrmExcFunc"}, {"MenBackup", "FrmBackup"},
        {"MenReiniciar", "FrmManTudo"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.menu);
        QString aberta;
        script.modal([&](QDialog& d) {
            // Keeps the first name seen, so a later dialog passing through this handler can't
            // replace it.
            if (aberta.isEmpty())
                aberta = d.objectName();
            d.reject();
        });
        QAction* a = w->findChild<QAction*>(QString::fromUtf8(c.menu));
        ASSERT_NE(a, nullptr);
        EXPECT_TRUE(a->isEnabled());
        a->trigger();
        QApplication::processEvents();
        EXPECT_EQ(aberta, QString::fromUtf8(c.janela)) << script.messageTexts().join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
    }
    EXPECT_TRUE(w->findChild<QAction*>(QStringLiteral("MenManut"))->isEnabled());
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyConsultas")));
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyHistorico")));
}

TEST_F(JanelasLigadas, TheCustomerRegisterOpensByItsShortcut)
{
    QString aberta;
    script.modal([&](QDialog& d) {
        aberta = d.objectName();
        d.reject();
    });
    QAction* a = w->findChild<QAction*>(QStringLiteral("MenFichas"));
    // An empty shortcut would send no key at all, so the test stops here with the real cause.
    ASSERT_FALSE(a->shortcut().isEmpty());
    QTest::keySequence(w.get(), a->shortcut());
    QApplication::processEvents();
    EXPECT_EQ(aberta, QStringLiteral("FrmFicha"));
}

TEST_F(JanelasLigadas, TheChartsWindowOpensFromItsMenuAndDrawsTheMonthlySales)
{
    // Filled inside the dialog's handler and checked after the trigger returns. A failed ASSERT in
    // the handler leaves only the handler, and these starting values then make the later checks
    // fail too.
    QStringList textos;
    bool desenhado = false;
    script.modal([&](QDialog& d) {
        auto* g = qobject_cast<reports::FrmGrafVenda*>(&d);
        ASSERT_NE(g, nullptr) << d.objectName().toStdString();
        d.show();
        QApplication::setActiveWindow(&d);
        QApplication::processEvents();
        // The monthly chart of the year of sale 1 (two pieces in March).
        g->Toolbar1()->click(QStringLiteral("KeyMensal"));
        g->opcao(QStringLiteral("Quantidade2"))->setChecked(true);
        // Selecting the text first makes the typed year replace what the field holds instead of
        // being added to it.
        g->vAno()->selectAll();
        QTest::keyClicks(g->vAno(), QStringLiteral("2025"));
        auto* botao = g->findChild<QPushButton*>(QStringLiteral("BotDes2"));
        ASSERT_NE(botao, nullptr);
        botao->setFocus();
        // Space presses and releases the focused button, which clicks it as a keyboard user would.
        QTest::keyClick(botao, Qt::Key_Space);
        QApplication::processEvents();
        auto* vista = qobject_cast<QGraphicsView*>(g->grafico().vista());
        ASSERT_NE(vista, nullptr);
        const QImage imagem = vista->grab().toImage();
        // Samples every fourth pixel of every fourth row against the top left corner: a view of
        // 400 by 300 gives 7500 samples. A view of one flat colour counts 0, and more than 100
        // differing samples are taken as a drawn chart.
        int diferentes = 0;
        for (int y = 0; y < imagem.height(); y += 4)
            for (int x = 0; x < imagem.width(); x += 4)
                diferentes += imagem.pixel(x, y) != imagem.pixel(0, 0);
        desenhado = diferentes > 100;
        // Scene items aren't QObjects as such, hence the dynamic_cast. The visible texts are
        // copied out as strings, so they can be checked once the dialog has closed.
        for (QGraphicsItem* item : vista->scene()->items())
            if (auto* t = dynamic_cast<QGraphicsTextItem*>(item); t && t->isVisible())
                textos << t->toPlainText();
        d.reject();
    });
    QAction* a = w->findChild<QAction*>(QStringLiteral("MenGraf"));
    ASSERT_NE(a, nullptr);
    ASSERT_TRUE(a->isEnabled());
    a->trigger();
    QApplication::processEvents();
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
    // Stricter than the error check: even an OK box that the script acknowledged fails the test.
    EXPECT_TRUE(script.messageTexts().isEmpty()) << script.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(desenhado);
    EXPECT_TRUE(textos.contains(QStringLiteral("Venda Mensal - Ano: 2025"))) << textos.join('|').toStdString();
    EXPECT_TRUE(textos.contains(QStringLiteral("março"))) << textos.join('|').toStdString();
    // Read after the dialog has closed, so the library must still be mapped then.
    EXPECT_TRUE(bibliotecasCarregadas().contains(QStringLiteral(QUELVO_GRAFICOS_ARQUIVO)));
}

} // namespace
