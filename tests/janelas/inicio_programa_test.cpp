// The program's start as main() runs it, from empty program and system
// folders: the login comes first, the sale window shows behind it once the
// login has been painted (made then, or sooner when the start had
// something to show first). Run offscreen and once more under
// a real window manager (sob_gerenciador.sh), where the login must keep
// the keyboard as the window shows.

#include "app/app_fixture.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/testing.h"
#include "programa/inicio.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The login typed as a clerk types it on a first start: the store, Enter,
// the user, Enter, the password, Enter to "&Ok", Enter.
void digitaLogin(QDialog& login)
{
    for (const char* campo : {"Loja Central", "maria", "Abc12"}) {
        QTest::keyClicks(QApplication::focusWidget(), QString::fromUtf8(campo));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    if (login.isVisible())
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

// Turns the event loop until `feito` holds, for the window manager's
// answers (a window mapped, activated); at most a few seconds.
template <typename F>
bool espera(F feito)
{
    const QDeadlineTimer limite(5000);
    while (!feito() && !limite.hasExpired())
        QTest::qWait(10);
    return feito();
}

class InicioDoPrograma : public AppFolders {
protected:
    QString dataFolder() const { return QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator(); }
};

TEST_F(InicioDoPrograma, ALoginVemPrimeiroEAJanelaSeMostraAtrasDeleQuandoPintado)
{
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    bool janelaAtrasDoLogin = false;
    bool loginComOTeclado = false;
    script.modal([&](QDialog& login) {
        login.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
        janelaAtrasDoLogin = espera([&] { return inicio.janela() && inicio.janela()->isVisible(); });
        loginComOTeclado = espera([&] { return QApplication::activeWindow() == &login; });
        digitaLogin(login);
    });
    script.modal([](QDialog& dicas) { QTest::keyClick(&dicas, Qt::Key_Escape); });
    script.acknowledgeOkBoxes();
    const bool seguiu = inicio.executa(app::Carrega_PastaDados());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
    ASSERT_TRUE(seguiu);
    EXPECT_TRUE(janelaAtrasDoLogin);
    EXPECT_TRUE(loginComOTeclado);
    ASSERT_NE(inicio.janela(), nullptr);
    EXPECT_FALSE(inicio.encerrado());
    EXPECT_TRUE(inicio.janela()->isVisible());
    EXPECT_TRUE(inicio.janela()->painelInicialVisivel());
    EXPECT_EQ(inicio.janela()->StatusBar1()->panelText(5), QStringLiteral("Usuário : maria"));
    EXPECT_EQ(inicio.janela()->StatusBar1()->panelText(6), QStringLiteral("Loja : Loja Central"));
    EXPECT_TRUE(inicio.janela()->textoCarregando().contains(QStringLiteral("pronto para uso")));
}

// A message of the start before the login shows over the window, made and
// shown for it; the program then ends without a login.
TEST_F(InicioDoPrograma, UmaMensagemAntesDoLoginMostraAJanelaPrimeiro)
{
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    programa::InicioDoPrograma inicio;
    const app::LoadOutcome pasta = app::Carrega_PastaDados();
    QFile copia(QDir(dataFolder()).filePath(QStringLiteral("DRAVIKBACK.MDB")));
    ASSERT_TRUE(copia.open(QIODevice::WriteOnly));
    copia.close();
    EXPECT_FALSE(inicio.executa(pasta));
    EXPECT_TRUE(inicio.encerrado());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messageTexts().front().contains(QStringLiteral("DRAVIKBACK.MDB")));
    ASSERT_NE(inicio.janela(), nullptr);
    EXPECT_TRUE(inicio.janela()->isVisible());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// Where the start does not run (the data folder could not be settled), the
// window shows at once, on its start panel; where the folder was not
// chosen, the program ends with no window.
TEST_F(InicioDoPrograma, SemASequenciaAJanelaSeMostraDeUmaVez)
{
    programa::InicioDoPrograma semPasta;
    EXPECT_TRUE(semPasta.executa(app::LoadOutcome::Failed));
    ASSERT_NE(semPasta.janela(), nullptr);
    EXPECT_TRUE(semPasta.janela()->isVisible());
    EXPECT_TRUE(semPasta.janela()->painelInicialVisivel());

    programa::InicioDoPrograma cancelado;
    EXPECT_FALSE(cancelado.executa(app::LoadOutcome::Cancelled));
    EXPECT_EQ(cancelado.janela(), nullptr);
}

// "Sair" on the login ends the program; the window had shown behind it.
TEST_F(InicioDoPrograma, SairNoLoginEncerraOPrograma)
{
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    script.modal([&](QDialog& login) {
        login.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&login));
        QWidget* sair = login.findChild<QWidget*>(QStringLiteral("Command2"));
        ASSERT_NE(sair, nullptr);
        sair->setFocus();
        QTest::keyClick(sair, Qt::Key_Space);
    });
    script.acknowledgeOkBoxes();
    EXPECT_FALSE(inicio.executa(app::Carrega_PastaDados()));
    EXPECT_TRUE(inicio.encerrado());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
