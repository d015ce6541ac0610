// The sale window's menu entries open the windows of the other folders, by
// their shortcuts, once the program has wired them.

#include "janela_ligada.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "sales/FrmVendas.h"
#include "programa/janelas.h"

#include <QAction>
#include <QDialog>
#include <QTest>

using ui::testing::Script;

namespace {

class JanelasLigadas : public programa_teste::JanelaLigada {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        script.acknowledgeOkBoxes();
        abreComVenda();
    }

    Script script;
};

TEST_F(JanelasLigadas, RegisterEntriesOpenTheirWindows)
{
    struct Caso {
        const char* menu;
        const char* janela;
    };
    const Caso casos[] = {
        {"MenFichas", "FrmFicha"},       {"MenProd", "FrmProdServ"},   {"MenFunc", "FrmTec"},
        {"MenLojas", "FrmLojas"},        {"MenCodVenda", "FrmCodVenda"}, {"MenICMSEst", "FrmTabelaICMS"},
        {"MenOp", "FrmOpera"},           {"MenRelVen", "FrmComprV"},   {"MenRelOrca", "FrmComprV"},
        {"MenNFAvulsa", "FrmPegaNF"},    {"MenOrca", "FrmOrca"},
    };
    for (const Caso& c : casos) {
        QString aberta;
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
    ASSERT_FALSE(a->shortcut().isEmpty());
    QTest::keySequence(w.get(), a->shortcut());
    QApplication::processEvents();
    EXPECT_EQ(aberta, QStringLiteral("FrmFicha"));
}

} // namespace
