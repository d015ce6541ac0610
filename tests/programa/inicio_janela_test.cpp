// The program's start from empty program and system folders, as main()
// runs it (programa::InicioDoPrograma), driven offscreen up to the sale
// window waiting on its start panel.

#include "app/app_fixture.h"
#include "db/catalogue.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "programa/inicio.h"
#include "sales/FrmVendas.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using data::Value;

namespace data {
inline void PrintTo(const Value& v, std::ostream* os) { *os << v.debugText().toStdString(); }
} // namespace data

namespace {

// Fills the login window and presses "&Ok".
ui::testing::Script::ModalHandler login(const QString& store, const QString& user, const QString& password)
{
    return [=](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FrmInicio"));
        auto* loja = d.findChild<QLineEdit*>(QStringLiteral("TxtLoja"));
        if (loja && !loja->isReadOnly() && loja->isEnabled())
            loja->setText(store);
        d.findChild<QComboBox*>(QStringLiteral("CmbUsuario"))->setEditText(user);
        d.findChild<QLineEdit*>(QStringLiteral("Senha"))->setText(password);
        d.findChild<QPushButton*>(QStringLiteral("Command1"))->click();
    };
}

} // namespace

class StartOnEmptyFolders : public AppFolders {
protected:
    QString dataFolder() const { return QDir(home()).filePath(QStringLiteral("dados")) + QDir::separator(); }

    // The program's start on the folders: the sale window it left shown,
    // null when it ended the program instead.
    static sales::FrmVendas* inicia(programa::InicioDoPrograma& inicio)
    {
        const bool seguiu = inicio.executa(app::Carrega_PastaDados());
        EXPECT_TRUE(seguiu);
        EXPECT_FALSE(inicio.encerrado());
        return seguiu ? inicio.janela() : nullptr;
    }
    // The same, on a first start: its tips closed unread, the messages on
    // the way acknowledged, none unexpected.
    static sales::FrmVendas* iniciaPelaPrimeiraVez(programa::InicioDoPrograma& inicio, ui::testing::Script& script)
    {
        script.modal([](QDialog& tips) { tips.reject(); });
        script.acknowledgeOkBoxes();
        sales::FrmVendas* janela = inicia(inicio);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
        return janela;
    }
};

TEST_F(StartOnEmptyFolders, FromEmptyFoldersToTheWindowWaitingOnItsStartPanel)
{
    {
        ui::testing::Script script;
        script.modal(login(QStringLiteral("Loja Central"), QStringLiteral("maria"), QStringLiteral("Abc12")));
        script.modal([](QDialog& tips) {   // the first start shows the tips
            EXPECT_EQ(tips.objectName(), QStringLiteral("FrmDica"));
            tips.reject();
        });
        script.acknowledgeOkBoxes();
        programa::InicioDoPrograma inicio;
        sales::FrmVendas* janela = inicia(inicio);
        ASSERT_NE(janela, nullptr);
        sales::FrmVendas& w = *janela;
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
        EXPECT_EQ(script.messageTexts(),
                  (QStringList{"Não Há Códigos de Vendas Cadastrados !", "Cadastro de Vendas está Vazio !"}));

        // The files of the data folder and of the program folder.
        EXPECT_EQ(bytes(inSystem(QStringLiteral("OSTRASYS.INI"))), dataFolder().toUtf8() + "\r\n");
        EXPECT_EQ(bytes(inHome(QStringLiteral("INTEGRA.TXT"))), QByteArray("NALONE\r\n"));
        EXPECT_EQ(bytes(inHome(QStringLiteral("QUELVO.INI"))), QByteArray("[NF]\r\nICMSSobreFreteSeguroDespesas=S\r\n"));

        // The progress box, newest first.
        const QString progress = w.findChild<QPlainTextEdit*>(QStringLiteral("TxtCarregando"))->toPlainText();
        EXPECT_TRUE(progress.startsWith(QStringLiteral("Quelvo & Riradirozod pronto para uso !\n\nBase de Dados OK !\n\n"
                                                       "Tabela CatRel60Mestre OK !\n")))
            << progress.left(200).toStdString();
        EXPECT_TRUE(progress.endsWith(QStringLiteral("DRAVIK.MDB criado com sucesso !\n- Criando Base de Dados DRAVIK.MDB ..."
                                                     "\n\n- Verificando Base de Dados ...")));

        // The status bar names the user and the store; the start panel stays.
        EXPECT_EQ(w.StatusBar1()->panelText(5), QStringLiteral("Usuário : maria"));
        EXPECT_EQ(w.StatusBar1()->panelText(6), QStringLiteral("Loja : Loja Central"));
        EXPECT_EQ(w.StatusBar1()->panelText(7), QStringLiteral("F1 - Ajuda On-Line"));
        EXPECT_EQ(app::estado().CodUsuario, 1);
        EXPECT_EQ(app::estado().CodFuncVenda, 1);
        EXPECT_TRUE(w.painelInicialVisivel());
        EXPECT_EQ(w.VendaMostrada(), 0);

        // The first click shows the working panel, once.
        w.TelaEntrada();
        EXPECT_FALSE(w.painelInicialVisivel());
        EXPECT_FALSE(app::estado().TelaEntradaPendente);
    }
    {
        data::Database db = data::Database::open(db::databasePath(dataFolder()));
        // The creators' tables and the ones the upgrades make.
        EXPECT_EQ(db.tables().size(), 29 + db::upgradeTables().size());
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT VersaoVendas FROM CatConfig")), Value("1.03"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT NFCOFINS FROM CatConfig")), Value(3.0));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT Nome FROM CatLoja WHERE Código = 1")), Value("Loja Central"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT uApelido FROM CatTecnico WHERE Código = 1")), Value("maria"));
        const QString hash = db.scalar(QStringLiteral("SELECT uSenhaHash FROM CatTecnico WHERE Código = 1")).toString();
        EXPECT_FALSE(hash.contains(QStringLiteral("Abc12"), Qt::CaseInsensitive));
    }

    // A second start logs in as the same user, the password typed in other case with blanks around it.
    app::resetEstado();
    ui::testing::Script script;
    script.modal(login(QString(), QStringLiteral("maria"), QStringLiteral("  aBC12 ")));
    script.acknowledgeOkBoxes();
    programa::InicioDoPrograma inicio;
    sales::FrmVendas* janela = inicia(inicio);
    ASSERT_NE(janela, nullptr);
    sales::FrmVendas& w = *janela;
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
    EXPECT_EQ(app::estado().CodUsuario, 1);
    EXPECT_EQ(w.StatusBar1()->panelText(5), QStringLiteral("Usuário : maria"));
    const QString progress = w.findChild<QPlainTextEdit*>(QStringLiteral("TxtCarregando"))->toPlainText();
    EXPECT_FALSE(progress.contains(QStringLiteral("Criando")));
}

TEST_F(StartOnEmptyFolders, TheLoginComesBeforeTheWorkingPanelsAreMadeAndTheyAreThereWhenTheStartEnds)
{
    // The panels the start panel hides, and a control of each.
    const char* const paineis[] = {"PainelBasico", "ListaItens", "PainelProdutos", "Troco", "PainelProcura",
                                   "ListaProcura", "ListaOrçamento", "PainelPreço"};
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    auto nenhum = [&](const sales::FrmVendas& w) {
        for (const char* nome : paineis) {
            SCOPED_TRACE(nome);
            EXPECT_EQ(w.findChild<QWidget*>(QString::fromUtf8(nome)), nullptr);
        }
    };
    auto todos = [&](const sales::FrmVendas& w) {
        for (const char* nome : paineis) {
            SCOPED_TRACE(nome);
            EXPECT_NE(w.findChild<QWidget*>(QString::fromUtf8(nome)), nullptr);
        }
    };
    script.modal([&](QDialog& d) {
        // The login shows while the start panel is all there is, painted
        // before the window is made and shown behind it.
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::processEvents();
        ASSERT_NE(inicio.janela(), nullptr);
        nenhum(*inicio.janela());
        login(QStringLiteral("Loja Central"), QStringLiteral("maria"), QStringLiteral("Abc12"))(d);
    });
    sales::FrmVendas* janela = iniciaPelaPrimeiraVez(inicio, script);
    ASSERT_NE(janela, nullptr);
    sales::FrmVendas& w = *janela;
    todos(w);   // the sale is loaded behind the start panel
    EXPECT_TRUE(w.painelInicialVisivel());
    w.TelaEntrada();
    EXPECT_TRUE(w.findChild<QWidget*>(QStringLiteral("PainelBasico"))->isVisible());
    EXPECT_FALSE(w.findChild<QWidget*>(QStringLiteral("Troco"))->isVisible());

    // A window whose start never ran makes them at the first click.
    sales::FrmVendas outra;
    EXPECT_EQ(outra.findChild<QWidget*>(QStringLiteral("PainelBasico")), nullptr);
    outra.show();
    app::estado().TelaEntradaPendente = true;
    outra.TelaEntrada();
    ASSERT_NE(outra.findChild<QWidget*>(QStringLiteral("PainelBasico")), nullptr);
    EXPECT_TRUE(outra.findChild<QWidget*>(QStringLiteral("PainelBasico"))->isVisible());
}

TEST_F(StartOnEmptyFolders, TheLoginTypedWithEnterOpensTheWindowWithItsMenusAndPanels)
{
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    QStringList focos;   // where each Enter of the login left the focus
    script.modal([&](QDialog& d) {
        ASSERT_EQ(d.objectName(), QStringLiteral("FrmInicio"));
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::processEvents();   // the turn of the loop after the painting
        QApplication::setActiveWindow(&d);
        // Once painted, the login shows over the sale window on its start
        // panel, whose menus, toolbar and status bar are there already.
        ASSERT_NE(inicio.janela(), nullptr);
        const sales::FrmVendas& w = *inicio.janela();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(w.painelInicialVisivel());
        EXPECT_EQ(w.menuBar()->actions().size(), 7);
        EXPECT_EQ(w.toolbar()->buttonCount(), 10);
        EXPECT_EQ(w.StatusBar1()->panelText(7), QStringLiteral("F1 - Ajuda On-Line"));
        ASSERT_NE(d.focusWidget(), nullptr);
        EXPECT_EQ(d.focusWidget()->objectName(), QStringLiteral("TxtLoja"));
        const QString digitado[] = {QStringLiteral("Loja Central"), QStringLiteral("maria"), QStringLiteral("Abc12"), {}};
        for (const QString& texto : digitado) {
            QTest::keyClicks(d.focusWidget(), texto);
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            if (d.isVisible() && d.focusWidget())
                focos << d.focusWidget()->objectName();
        }
        EXPECT_FALSE(d.isVisible());   // Enter on "&Ok" pressed it
    });
    sales::FrmVendas* janela = iniciaPelaPrimeiraVez(inicio, script);
    ASSERT_NE(janela, nullptr);
    sales::FrmVendas& w = *janela;
    EXPECT_EQ(script.modals(), (QStringList{QStringLiteral("FrmInicio"), QStringLiteral("FrmDica")}));
    ASSERT_EQ(focos.size(), 3);
    EXPECT_EQ(focos.last(), QStringLiteral("Command1"));
    EXPECT_EQ(app::estado().NomeUsuario, QStringLiteral("maria"));
    EXPECT_EQ(w.StatusBar1()->panelText(5), QStringLiteral("Usuário : maria"));
    EXPECT_EQ(w.StatusBar1()->panelText(6), QStringLiteral("Loja : Loja Central"));

    // The menus and their entries, the paper menus checked as configured.
    QStringList titulos;
    for (QAction* a : w.menuBar()->actions())
        titulos << a->text();
    EXPECT_EQ(titulos, (QStringList{QStringLiteral("&Sair"), QStringLiteral("&Cadastros"), QStringLiteral("V&enda de Itens"),
                                    QStringLiteral("&Procuras"), QStringLiteral("&Utilitários"),
                                    QStringLiteral("Con&figurações"), QStringLiteral("&Ajuda")}));
    for (const char* nome : {"MenRelatórios", "MenPapelNFP"}) {
        SCOPED_TRACE(nome);
        const auto* papel = w.findChild<QMenu*>(QString::fromUtf8(nome));
        ASSERT_NE(papel, nullptr);
        int marcados = 0;
        for (QAction* a : papel->actions())
            marcados += a->isChecked() ? 1 : 0;
        EXPECT_FALSE(papel->actions().isEmpty());
        EXPECT_EQ(marcados, 1);
    }

    // The first click on the start panel shows the working panels, and the
    // employee panel beside the toolbar, a pixel under the menu bar.
    QTest::mouseClick(w.findChild<QWidget*>(QStringLiteral("CaixaDravik")), Qt::LeftButton);
    EXPECT_FALSE(w.painelInicialVisivel());
    const char* const paineis[] = {"PainelBasico", "ListaItens", "PanFuncionario"};
    for (const char* nome : paineis) {
        SCOPED_TRACE(nome);
        const QWidget* painel = w.findChild<QWidget*>(QString::fromUtf8(nome));
        ASSERT_NE(painel, nullptr);
        EXPECT_TRUE(painel->isVisible());
    }
    const QWidget* funcionario = w.findChild<QWidget*>(QStringLiteral("PanFuncionario"));
    EXPECT_EQ(funcionario->pos(), QPoint(ui::twipsToPixels(6120), w.menuBar()->geometry().bottom() + 2));
}

// As the program starts, the window waits for the login to be painted: it
// is made and shows behind the login once the login is on screen, and
// stays for the sale.
TEST_F(StartOnEmptyFolders, TheWindowShowsBehindTheLoginOnceTheLoginIsPainted)
{
    ui::testing::Script script;
    programa::InicioDoPrograma inicio;
    bool visivelAoPintar = false;
    script.modal([&](QDialog& d) {
        d.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&d));
        QApplication::processEvents();   // the turn of the loop after the painting
        visivelAoPintar = inicio.janela() && inicio.janela()->isVisible();
        login(QStringLiteral("Loja Central"), QStringLiteral("maria"), QStringLiteral("Abc12"))(d);
    });
    sales::FrmVendas* w = iniciaPelaPrimeiraVez(inicio, script);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(visivelAoPintar);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->painelInicialVisivel());
    EXPECT_EQ(w->StatusBar1()->panelText(5), QStringLiteral("Usuário : maria"));
}
