/*
 * Checks the windows and files that present the product line: the about box, the tips, the window
 * of other titles, the settings window, and the search for a presentation to open. Navegador
 * catches the URLs that would go to the desktop, and Script handlers act inside modal dialogs
 * while the call that showed them is still running. LinhaTest gives a test its own program and
 * data folders. The settings tests work on PRAVVEN.TXT in the data folder, whose line is a date
 * followed by a flag, S or N, and compare its bytes before and after.
 */
#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmOutrosTitulos.h"
#include "app/FrmSobre.h"
#include "app/linha_produtos.h"

#include "app_fixture.h"
#include "support/outside_folder.h"
#include "support/temp_folder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QDesktopServices>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <functional>
#include <optional>

using ui::testing::Script;

namespace {

// Receives what the desktop would have opened, while it lives.
class Navegador : public QObject {
    Q_OBJECT
public:
    // Qt calls the handler by method name, so "abre" must remain a slot taking one QUrl, and the
    // class needs Q_OBJECT and the moc file included at the end.
    Navegador()
    {
        for (const char* esquema : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(esquema), this, "abre");
    }
    // The handlers are global to the process; without this, later URLs would still be directed at
    // an object that is gone.
    ~Navegador() override
    {
        for (const char* esquema : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(esquema));
    }
    // URLs in the order they were opened, so a test can check both their number and their targets.
    QList<QUrl> abertos;
public slots:
    void abre(const QUrl& url) { abertos.append(url); }
};

// sendEvent delivers the key straight to the widget and returns once it has been handled, so the
// caller can check the result on the next line without running the event loop.
void tecla(QWidget* w, int key)
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

// A key pressed and let go, as a button takes the space bar.
void teclaSolta(QWidget* w, int key)
{
    tecla(w, key);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Presses and releases the left button at the centre of the widget: for one of 40 by 20 that is
// (20, 10). The release reports NoButton as still held, as a real one does after the only button
// goes up.
void clica(QWidget* w)
{
    const QPointF centro(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent aperta(QEvent::MouseButtonPress, centro, w->mapToGlobal(centro), Qt::LeftButton, Qt::LeftButton,
                       Qt::NoModifier);
    QApplication::sendEvent(w, &aperta);
    QMouseEvent solta(QEvent::MouseButtonRelease, centro, w->mapToGlobal(centro), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &solta);
}

// A program folder (QUELVO_HOME) and a data folder of the test's own.
class LinhaTest : public AppFolders {
protected:
    // The base class is built first, so folder_ is ready when dados() uses it. CaminhoDados gets
    // its closing separator here, the form in which the start of the program leaves it.
    LinhaTest()
    {
        QDir().mkpath(dados());
        app::estado().CaminhoDados = QDir::toNativeSeparators(dados()) + QDir::separator();
        app::estado().config.VersaoVendas = QStringLiteral("1.03");
    }
    QString dados() const { return folder_.file(QStringLiteral("dados")); }
    QString pravven() const { return QDir(dados()).filePath(QStringLiteral("PRAVVEN.TXT")); }

    // An executable that does nothing once started.
    static void programa(const QString& caminho)
    {
        // A link cannot be made over an existing file, so a caller that plants the program again
        // must remove the old one first. A failed assertion leaves only this helper, not the test
        // that called it.
        QDir().mkpath(QFileInfo(caminho).path());
        ASSERT_TRUE(QFile::link(QStringLiteral("/bin/true"), caminho));
    }
    static void pagina(const QString& caminho)
    {
        QDir().mkpath(QFileInfo(caminho).path());
        write(caminho, "<html><body>Linha de produtos</body></html>");
    }
};

// --- Version texts ----------------------------------------------------------

TEST_F(LinhaTest, AboutAndTipsShowTheVersionWithItsFinalOne)
{
    // The fixture sets VersaoVendas to "1.03"; both windows add ".1" when they show it.
    app::FrmSobre sobre;
    EXPECT_EQ(sobre.versaoMostrada(), QStringLiteral("1.03.1"));
    EXPECT_EQ(sobre.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Sobre o Produto"));
    app::FrmDica dica;
    EXPECT_EQ(dica.linhaVersao(), QStringLiteral("* Você está utilizando a versão 1.03.1 do Quelvo & Riradirozod"));
    EXPECT_EQ(dica.windowTitle(), QStringLiteral("Quelvo - Lembre-se"));
}

// --- About window -----------------------------------------------------------

TEST_F(LinhaTest, EnterEscAndOkCloseTheAboutWindow)
{
    // The 0 stands for no key: that round presses BotOk instead.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter), int(Qt::Key_Escape), 0}) {
        Script script;
        script.modal([key](QDialog& d) {
            if (key)
                tecla(&d, key);
            else
                d.findChild<QPushButton*>(QStringLiteral("BotOk"))->click();
            // Checked inside the handler, so it is the key or the button that closed the window
            // and not the end of the script.
            EXPECT_FALSE(d.isVisible()) << key;
        });
        app::MostraSobre();
        EXPECT_TRUE(script.finished()) << key << script.errors().join(u'|').toStdString();
    }
}

TEST_F(LinhaTest, AboutPictureStartsTheProductLinePresentation)
{
    // Only the page is planted and no program, so the click has to end in a file URL that
    // Navegador can catch.
    pagina(inHome(QStringLiteral("linha-produtos.html")));
    Navegador navegador;
    app::FrmSobre sobre;
    sobre.show();
    auto* figura = sobre.findChild<QLabel*>(QStringLiteral("Image2"));
    ASSERT_TRUE(figura);
    EXPECT_EQ(figura->cursor().shape(), Qt::PointingHandCursor);
    clica(figura);
    ASSERT_EQ(navegador.abertos.size(), 1);
    EXPECT_EQ(navegador.abertos[0], QUrl::fromLocalFile(inHome(QStringLiteral("linha-produtos.html"))));
    // Opening the presentation must leave the about window on the screen.
    EXPECT_TRUE(sobre.isVisible());
}

// --- Tips window ------------------------------------------------------------

TEST_F(LinhaTest, TipsLinkOpensTheUpdatesPage)
{
    Navegador navegador;
    Script script;
    script.modal([&](QDialog& d) {
        auto* link = d.findChild<QLabel*>(QStringLiteral("LblLink"));
        ASSERT_TRUE(link);
        EXPECT_EQ(link->text(), QStringLiteral("Clique aqui para acessar nosso site"));
        clica(link);
        d.findChild<QPushButton*>(QStringLiteral("BotFechar"))->click();
        EXPECT_FALSE(d.isVisible());
    });
    app::MostraDica();
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    ASSERT_EQ(navegador.abertos.size(), 1);
    EXPECT_EQ(navegador.abertos[0], QUrl(app::EnderecoAtualizacoes()));
    EXPECT_EQ(navegador.abertos[0].path(), QStringLiteral("/updates"));
    // The updates page and the site are two separate addresses in the program; this keeps them on
    // the same host.
    EXPECT_EQ(QUrl(app::EnderecoSite()).host(), navegador.abertos[0].host());
}

// "&Fechar", Esc and a close by the window manager (Alt+F4, the close box
// it draws) each close the tips window.
TEST_F(LinhaTest, TipsWindowClosesByFecharEscAndTheWindowManager)
{
    const std::pair<const char*, std::function<void(QDialog&)>> saidas[] = {
        {"Fechar", [](QDialog& d) { d.findChild<QPushButton*>(QStringLiteral("BotFechar"))->click(); }},
        {"Esc", [](QDialog& d) { tecla(&d, Qt::Key_Escape); }},
        {"fechamento", [](QDialog& d) { d.close(); }},
    };
    for (const auto& [nome, sai] : saidas) {
        SCOPED_TRACE(nome);
        app::FrmDica dica;
        dica.show();
        sai(dica);
        EXPECT_FALSE(dica.isVisible());
        // QDialog by itself answers Esc and close() with Rejected, which is also its result before
        // it is closed. Accepted therefore shows that the window ended in its own way through each
        // of the three exits.
        EXPECT_EQ(dica.result(), QDialog::Accepted);
    }
}

TEST_F(LinhaTest, TipsWindowHasNoTitleBarButtons)
{
    app::FrmDica dica;
    // Without a close box in the title bar, the close event of the test above can still come from
    // the window manager.
    EXPECT_FALSE(dica.windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(dica.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(dica.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// --- Product-line window ----------------------------------------------------

TEST_F(LinhaTest, EveryTitleOpensTheWebSite)
{
    Navegador navegador;
    app::FrmOutrosTitulos f;
    f.show();
    // The pictures are found by name, Image1 to Image6; one that is missing or renamed stops the
    // test with its number.
    for (int n = 1; n <= 6; ++n) {
        auto* figura = f.findChild<QLabel*>(QStringLiteral("Image%1").arg(n));
        ASSERT_TRUE(figura) << n;
        EXPECT_FALSE(figura->pixmap().isNull()) << n;
        EXPECT_EQ(figura->cursor().shape(), Qt::PointingHandCursor);
        clica(figura);
    }
    ASSERT_EQ(navegador.abertos.size(), 6);
    for (const QUrl& url : navegador.abertos)
        EXPECT_EQ(url, QUrl(app::EnderecoSite()));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Conheça outros títulos"));
}

// --- The presentation: only from the program's own folder ------------------

TEST_F(LinhaTest, PresentationIsLookedForOnlyInTheProgramFolder)
{
    // One arrangement of files and what must be opened from it. The program is preferred to the
    // page, and the page is used when no program is there.
    struct Caso {
        const char* nome;
        bool programaNoPrograma;
        bool paginaNoPrograma;
        bool copiasNosDados;   // a program and a page planted in the data folder
        app::LinhaAberta esperado;
    };
    // In the last two rows the data folder holds a program and a page. With nothing in the program
    // folder the result is Nada, and with only a page there that page is opened while the planted
    // program stays unused.
    const Caso casos[] = {
        {"program", true, true, false, app::LinhaAberta::Programa},
        {"page when the program is missing", false, true, false, app::LinhaAberta::Pagina},
        {"nothing at all", false, false, false, app::LinhaAberta::Nada},
        {"data-folder copies are never used", false, false, true, app::LinhaAberta::Nada},
        {"data-folder program is never run", false, true, true, app::LinhaAberta::Pagina},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Files of the row before would change the outcome, and the link made by programa cannot
        // be made again while the old one exists.
        for (const QString& f : {inHome(QStringLiteral("linha-produtos")), inHome(QStringLiteral("linha-produtos.html"))})
            QFile::remove(f);
        testing_support::emptyFolder(dados());
        if (c.programaNoPrograma)
            programa(inHome(QStringLiteral("linha-produtos")));
        if (c.paginaNoPrograma)
            pagina(inHome(QStringLiteral("linha-produtos.html")));
        if (c.copiasNosDados) {
            // The copies go both directly into the data folder and into a subfolder laid out like
            // an installation, so that a search of either place would find them.
            for (const QString& pasta : {dados(), QDir(dados()).filePath(QStringLiteral("Arquivos de programas/Pravenco"))}) {
                programa(QDir(pasta).filePath(QStringLiteral("linha-produtos")));
                pagina(QDir(pasta).filePath(QStringLiteral("linha-produtos.html")));
            }
            // With the data folder as working directory, a lookup by relative name would find the
            // copies too.
            QDir::setCurrent(dados());
        }
        Navegador navegador;
        Script script;   // nothing may be reported
        EXPECT_EQ(app::AbreLinhaProdutos(), c.esperado);
        EXPECT_TRUE(script.messages().empty());
        if (c.esperado == app::LinhaAberta::Pagina) {
            ASSERT_EQ(navegador.abertos.size(), 1);
            EXPECT_EQ(navegador.abertos[0], QUrl::fromLocalFile(inHome(QStringLiteral("linha-produtos.html"))));
        } else {
            // When the program is started, the page must not be opened as well, even though the
            // first row has both.
            EXPECT_TRUE(navegador.abertos.isEmpty());
        }
    }
}

TEST_F(LinhaTest, APresentationThatWillNotStartIsPassedOverQuietly)
{
    // The presence of the file settles the choice: a program that will not start gives Nada, with
    // no message, and the page beside it is not opened in its place.
    write(inHome(QStringLiteral("linha-produtos")), "não é um programa");   // not executable
    pagina(inHome(QStringLiteral("linha-produtos.html")));
    Navegador navegador;
    Script script;
    EXPECT_EQ(app::AbreLinhaProdutos(), app::LinhaAberta::Nada);
    EXPECT_TRUE(navegador.abertos.isEmpty());
    EXPECT_TRUE(script.messages().empty());
}

// --- Settings window and the schedule file ---------------------------------

TEST_F(LinhaTest, SettingsWindowChangesOnlyTheFlag)
{
    // One run of the settings window, from the bytes of PRAVVEN.TXT before it to those after it.
    // An absent file and an empty one are different cases, which is why the contents are optional.
    struct Caso {
        const char* nome;
        std::optional<QByteArray> antes;   // nothing: no file
        bool primeiraMarcada;              // the option selected on opening
        int escolha;                       // 1 or 2: the option chosen before "&Ok"
        std::optional<QByteArray> depois;  // the file afterwards
    };
    // Only S and N can be exchanged. With X, a small s, an empty file or none, the second option
    // is selected on opening and "&Ok" changes nothing. The two kept rows end in a bare line feed,
    // so a rewrite ending in CR LF would show. A real change also drops blanks round the line: "
    // 05/11/25S  " becomes "05/11/25N".
    const Caso casos[] = {
        {"S to N", QByteArray("12/03/24S\r\n"), true, 2, QByteArray("12/03/24N\r\n")},
        {"N to S", QByteArray("12/03/24N\r\n"), false, 1, QByteArray("12/03/24S\r\n")},
        {"S kept", QByteArray("12/03/24S\n"), true, 1, QByteArray("12/03/24S\n")},
        {"N kept", QByteArray("12/03/24N\n"), false, 2, QByteArray("12/03/24N\n")},
        {"blanks around the line", QByteArray("  05/11/25S  \r\n"), true, 2, QByteArray("05/11/25N\r\n")},
        {"unknown flag, first option", QByteArray("12/03/24X\r\n"), false, 1, QByteArray("12/03/24X\r\n")},
        {"unknown flag, second option", QByteArray("12/03/24X\r\n"), false, 2, QByteArray("12/03/24X\r\n")},
        {"lower-case flag", QByteArray("12/03/24s\r\n"), false, 1, QByteArray("12/03/24s\r\n")},
        {"empty file", QByteArray(), false, 1, QByteArray()},
        {"no file", std::nullopt, false, 1, std::nullopt},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QFile::remove(pravven());
        // An empty value still writes a file of no bytes; only nullopt leaves the file absent.
        if (c.antes)
            write(pravven(), *c.antes);
        Script script;
        script.modal([&](QDialog& d) {
            // The cast to a reference throws if some other dialog opens, so the handler cannot go
            // on with the wrong window.
            auto& f = dynamic_cast<app::FrmConfOutros&>(d);
            EXPECT_EQ(f.Option1()->isChecked(), c.primeiraMarcada);
            EXPECT_EQ(f.Option2()->isChecked(), !c.primeiraMarcada);
            (c.escolha == 1 ? f.Option1() : f.Option2())->setChecked(true);
            f.BotOk()->click();
            EXPECT_FALSE(f.isVisible());
        });
        app::MostraConfOutros();
        EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
        // Also proves that "&Ok" does not create the schedule where there was none.
        EXPECT_EQ(QFile::exists(pravven()), c.depois.has_value());
        if (c.depois) {
            EXPECT_EQ(bytes(pravven()), *c.depois);
        }
    }
}

TEST_F(LinhaTest, SettingsChangedTwiceKeepTheDate)
{
    // Written once, before the loop: the second round starts from the N that the first one left,
    // so a date damaged by the first change would show in the second.
    write(pravven(), "20/08/25S\r\n");
    for (const auto& [escolha, esperado] : {std::pair{2, "20/08/25N\r\n"}, std::pair{1, "20/08/25S\r\n"}}) {
        // A new window for each round has to read the flag again from the file.
        app::FrmConfOutros f;
        (escolha == 1 ? f.Option1() : f.Option2())->setChecked(true);
        f.BotOk()->click();
        EXPECT_EQ(bytes(pravven()), QByteArray(esperado));
    }
}

// The schedule made a link to a file elsewhere, or to nothing: the window
// never reads nor writes through it, and what it pointed to keeps its bytes.
TEST_F(LinhaTest, SettingsNeverWriteThroughALink)
{
    testing_support::TempFolder alheia;
    // Remembers the bytes of the files added to it, so that a later call to untouched() can tell
    // whether anything was changed through the link.
    testing_support::OutsideFolder fora{alheia.file(QStringLiteral("outro"))};
    fora.add(QStringLiteral("agenda.txt"), "20/08/25S\r\n");
    const QString nada = alheia.file(QStringLiteral("nada"));
    // The second target does not exist. Opening such a link for writing would create the file it
    // names, which the last check of the loop looks for.
    for (const QString& alvo : {fora.file(QStringLiteral("agenda.txt")), nada}) {
        SCOPED_TRACE(alvo.toStdString());
        // Removing a link takes away only the link and leaves its target as it was.
        QFile::remove(pravven());
        ASSERT_TRUE(testing_support::makeLink(alvo, pravven()));
        app::FrmConfOutros f;
        f.show();
        // Focus belongs to the active window, so the window is made active before the buttons are
        // given focus and worked with the space bar, as a user at the keyboard would do.
        QApplication::setActiveWindow(&f);
        f.Option2()->setFocus();
        teclaSolta(f.Option2(), Qt::Key_Space);
        f.BotOk()->setFocus();
        teclaSolta(f.BotOk(), Qt::Key_Space);
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(QFileInfo::exists(nada));
    }
}

TEST_F(LinhaTest, SettingsCloseBoxWritesNothing)
{
    write(pravven(), "12/03/24S\r\n");
    app::FrmConfOutros f;
    f.show();
    // The choice is changed before closing, because with S still selected an unwanted save could
    // leave the same bytes and pass unseen.
    f.Option2()->setChecked(true);
    f.close();
    EXPECT_EQ(bytes(pravven()), QByteArray("12/03/24S\r\n"));
    EXPECT_EQ(f.windowTitle(), QStringLiteral("Quelvo & Riradirozod - Outros títulos"));
}

} // namespace

#include "linha_produtos_test.moc"
