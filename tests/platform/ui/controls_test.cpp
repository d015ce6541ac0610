/*
 * Checks the conversion from twips to pixels and the widgets built on it: fixed-size and centred
 * windows, toolbars with keyed buttons, numbered status panels, and a grid whose headings count as
 * cells. The window tests simulate the window manager, swapping one simulated frame for another
 * and sending move events by hand, then compare the final size and place. The toolbar and status
 * bar layout tests show a real window and process events before measuring, since the layout is
 * settled by then. The grid tests write through the grid's own row and column numbers and read
 * back both through those and through Qt's items, which start after the fixed rows and columns.
 */
#include "platform/ui/figuras.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMenuBar>
#include <QMoveEvent>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

// The result is rounded to the nearest pixel: 22 / 15 = 1.47 gives 1, while 23 / 15 = 1.53 gives
// 2. The way back is exact, 733 * 15 = 10995.
TEST(Twips, FifteenToAPixel)
{
    EXPECT_EQ(ui::twipsToPixels(15), 1);
    EXPECT_EQ(ui::twipsToPixels(10995), 733);
    EXPECT_EQ(ui::twipsToPixels(22), 1);
    EXPECT_EQ(ui::twipsToPixels(23), 2);
    EXPECT_EQ(ui::twipsToPixels(-30), -2);
    EXPECT_EQ(ui::pixelsToTwips(733), 10995);
    EXPECT_EQ(ui::sizeFromTwips(4185, 4545), QSize(279, 303));
}

TEST(Twips, PlacesControls)
{
    QWidget parent;
    QWidget child(&parent);
    // Place and size are rounded separately: 360 / 15 = 24, 1000 / 15 = 66.7 becomes 67, 3135 / 15
    // = 209 and 1935 / 15 = 129.
    ui::setGeometryTwips(&child, 360, 1000, 3135, 1935);
    EXPECT_EQ(child.geometry(), QRect(24, 67, 209, 129));
    ui::moveTwips(&child, 0, 600);
    EXPECT_EQ(child.pos(), QPoint(0, 40));
    // The size survives the move, and twips are rebuilt from whole pixels: 40 * 15 = 600 and 209 *
    // 15 = 3135. A value that had been rounded would not come back the same; 1000 would return as
    // 1005.
    EXPECT_EQ(ui::geometryTwips(&child), QRect(0, 600, 3135, 1935));
}

TEST(Twips, FixedSizeWindowCannotGrow)
{
    QWidget window;
    // 11355 / 15 = 757 and 6510 / 15 = 434. The later resize to 900 x 900 has to be held back by
    // the window's own limits.
    ui::setFixedSizeTwips(&window, 11355, 6510);
    EXPECT_EQ(window.size(), QSize(757, 434));
    window.resize(900, 900);
    EXPECT_EQ(window.size(), QSize(757, 434));
    EXPECT_FALSE(window.windowFlags() & Qt::WindowMaximizeButtonHint);
}

// A window manager draws every button unless the window names its own.
TEST(Twips, FixedSizeWindowsNameTheirTitleBarButtons)
{
    const struct {
        const char* caso;
        Qt::WindowType tipo;
        bool minimiza;
    } casos[] = {{"janela principal", Qt::Window, true}, {"caixa", Qt::Dialog, false}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QWidget janela(nullptr, c.tipo);
        ui::setFixedSizeTwips(&janela, 4800, 2250);
        const Qt::WindowFlags f = janela.windowFlags();
        // This flag switches off Qt's default set of title bar buttons, so that the hints beside
        // it are what decides; without it, leaving out the maximize hint would not be enough to
        // ask for its removal.
        EXPECT_TRUE(f & Qt::CustomizeWindowHint);
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(bool(f & Qt::WindowMinimizeButtonHint), c.minimiza);
    }
}

// The frame becomes known only once the window is shown (a window manager
// frames it after it appears): the inside is made the outer size less that
// frame, and a window centred by its size is centred again, frame included.
TEST(Twips, AFrameKnownAfterShowingResizesAndCentresAgain)
{
    // Optional, so that the test can end one simulated frame and begin another while the windows
    // stay alive.
    std::optional<ui::testing::SimulatedFrame> moldura;
    moldura.emplace(QMargins());   // not framed yet
    QDialog parte;   // an outer size in twips
    ui::setFixedSizeTwips(&parte, 4800, 2250);
    // The area is 1280 x 800 pixels and the window 4800 / 15 = 320 by 2250 / 15 = 150, so its
    // corner goes to (1280 - 320) / 2 = 480 and (800 - 150) / 2 = 325.
    ui::centreTwips(&parte, 1280 * 15, 800 * 15);
    QDialog formulario;   // a size of its own
    formulario.setFixedSize(400, 300);
    // This one has a fixed inside of 400 x 300 rather than an outer size: (1280 - 400) / 2 = 440
    // and (800 - 300) / 2 = 250 while there is no frame.
    ui::centreTwips(&formulario, 1280 * 15, 800 * 15);
    for (QDialog* w : {&parte, &formulario})
        w->show();
    QApplication::processEvents();
    EXPECT_EQ(parte.size(), QSize(320, 150));
    EXPECT_EQ(parte.pos(), QPoint(480, 325));
    EXPECT_EQ(formulario.pos(), QPoint(440, 250));

    moldura.reset();
    moldura.emplace(QMargins(1, 20, 1, 1));
    for (QDialog* w : {&parte, &formulario}) {   // framed where it stands
        // The old and new positions are equal: the event reports no movement, but gives the window
        // its occasion to notice that a frame is now there.
        QMoveEvent emoldurada(w->pos(), w->pos());
        QApplication::sendEvent(w, &emoldurada);
    }
    // The frame takes 1 + 1 from the width and 20 + 1 from the height, so 320 x 150 outside leaves
    // 318 x 129 inside. The outer size is unchanged, and so is the centred corner.
    EXPECT_EQ(parte.size(), QSize(318, 129));
    EXPECT_EQ(parte.pos(), QPoint(480, 325));
    EXPECT_EQ(formulario.size(), QSize(400, 300));
    // Here the inside stays and the outside grows to 402 x 321, so the corner moves: (1280 - 402)
    // / 2 = 439 and (800 - 321) / 2 = 239.5, cut to 239.
    EXPECT_EQ(formulario.pos(), QPoint(439, 239));
    QApplication::processEvents();

    // Moved by the user, it stays where it is put.
    formulario.move(10, 10);
    // Unlike the framing event above, this one carries a real change of place from (439, 239),
    // after the frame has been taken into account, so it must not start another centring.
    QMoveEvent movida(QPoint(10, 10), QPoint(439, 239));
    QApplication::sendEvent(&formulario, &movida);
    EXPECT_EQ(formulario.pos(), QPoint(10, 10));
}

// A window manager frames a window after it appears and may put it where it
// likes as it does; the window system reports the place, the frame, the
// painting and the activation in any order. The window ends centred with its
// frame whatever the order; once framed and centred, a move is the user's
// and the window keeps the place it is moved to.
TEST(Twips, AWindowEndsCentredWithItsFrameWhateverTheOrderOfTheManagersEvents)
{
    // The things a window manager may do to a window just shown. The two framing steps differ in
    // the place: Emoldura leaves the window where it stands and reports it with an event,
    // EmolduraNoCanto also moves it to the corner.
    enum Passo { Ativa, Pinta, PoeNoCanto, Emoldura, EmolduraNoCanto };
    const struct {
        const char* caso;
        std::vector<Passo> passos;
    } casos[] = {
        {"ativada, posta no canto, emoldurada", {Ativa, PoeNoCanto, Emoldura}},
        {"posta no canto, ativada, emoldurada", {PoeNoCanto, Ativa, Emoldura}},
        {"posta no canto, emoldurada, ativada", {PoeNoCanto, Emoldura, Ativa}},
        {"ativada, emoldurada no canto", {Ativa, EmolduraNoCanto}},
        {"emoldurada no canto, ativada", {EmolduraNoCanto, Ativa}},
        {"pintada, posta no canto, pintada, emoldurada, pintada", {Pinta, PoeNoCanto, Pinta, Emoldura, Pinta}},
        {"ativada, pintada, emoldurada no canto, pintada", {Ativa, Pinta, EmolduraNoCanto, Pinta}},
        {"nunca ativada: posta no canto, emoldurada", {PoeNoCanto, Emoldura}},
        {"emoldurada onde está, ativada", {Emoldura, Ativa}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        std::optional<ui::testing::SimulatedFrame> moldura;
        moldura.emplace(QMargins());   // not framed yet
        QDialog janela;
        ui::setFixedSizeTwips(&janela, 4800, 2250);   // 320 x 150 with the frame
        janela.show();
        // Called after show, so the request to centre comes while the frame margins are still
        // zero; the steps below bring the real ones.
        ui::centreTwips(&janela, 1280 * 15, 800 * 15);   // centred as it shows
        QApplication::processEvents();
        for (Passo p : c.passos) {
            switch (p) {
            case Ativa:
                QApplication::setActiveWindow(&janela);
                break;
            case Pinta:
                janela.repaint();
                break;
            case PoeNoCanto:   // the manager's own place, before it frames the window
                janela.move(0, 0);
                break;
            case Emoldura: {   // framed where it stands
                moldura.reset();
                moldura.emplace(QMargins(1, 20, 1, 1));
                QMoveEvent emoldurada(janela.pos(), janela.pos());
                QApplication::sendEvent(&janela, &emoldurada);
                break;
            }
            case EmolduraNoCanto:   // framed and placed by the manager at once
                moldura.reset();
                moldura.emplace(QMargins(1, 20, 1, 1));
                janela.move(0, 0);
                break;
            }
            // Runs after each step, so that work the window put off is done before the next event
            // arrives and the order under test is really kept.
            QApplication::processEvents();
        }
        // The window system answers the last move with where the window
        // stands, as a window manager answers every request to move.
        QMoveEvent relatada(janela.pos(), janela.pos());
        QApplication::sendEvent(&janela, &relatada);
        QApplication::processEvents();
        // Every order must end alike: 318 x 129 inside, which with the frame is 320 x 150, its
        // outer corner at (480, 325).
        EXPECT_EQ(janela.size(), QSize(318, 129));
        EXPECT_EQ(janela.frameGeometry().topLeft(), QPoint(480, 325));

        janela.move(11, 60);   // the user's
        QApplication::processEvents();
        // Losing and regaining activation and painting again repeat the events that could lead to
        // centring earlier; now they must leave the window at (11, 60).
        QApplication::setActiveWindow(nullptr);
        QApplication::setActiveWindow(&janela);
        janela.repaint();
        QApplication::processEvents();
        EXPECT_EQ(janela.frameGeometry().topLeft(), QPoint(11, 60));
        // Leaves no active window behind, as this dialog is destroyed at the end of the turn and
        // the next case starts from a window not yet activated.
        QApplication::setActiveWindow(nullptr);
    }
}

TEST(Twips, ADialogsMenuBarSpansItsInside)
{
    ui::testing::SimulatedFrame moldura(QMargins(4, 30, 4, 4));
    QDialog janela;
    auto* menus = new QMenuBar(&janela);
    menus->setGeometry(0, 0, 632, 22);   // wider than the inside
    menus->addMenu(QStringLiteral("&Consulta"));
    // The outer width is 9480 / 15 = 632, the same as the menu bar's, but the frame takes 4 on
    // either side. The bar has to shrink to 624 and keep its height of 22.
    ui::setFixedSizeTwips(&janela, 9480, 4980);
    janela.show();
    QApplication::processEvents();
    EXPECT_EQ(janela.width(), 632 - 8);
    EXPECT_EQ(menus->geometry(), QRect(0, 0, janela.width(), 22));
}

// Positions count from 1 and pass over separators, so KeyNovo is button 2 although it is the third
// thing added. Keys are found without regard to case but given back as they were registered, and
// an unknown key or position yields null.
TEST(KeyedToolBar, ButtonsByKeyAndPosition)
{
    ui::KeyedToolBar bar;
    bar.addButton(QStringLiteral("KeyVoltar"), QStringLiteral("Voltar"));
    bar.addSeparator();
    bar.addButton(QStringLiteral("KeyNovo"), QStringLiteral("Cadastrar Novo"));
    bar.addButton(QStringLiteral("keyExcluir"), QStringLiteral("Excluir Orçamento"));

    EXPECT_EQ(bar.buttonCount(), 3);
    EXPECT_EQ(bar.button(2)->text(), QStringLiteral("Cadastrar Novo"));
    EXPECT_EQ(bar.indexOf(QStringLiteral("KEYEXCLUIR")), 3);
    EXPECT_EQ(bar.key(bar.button(3)), QStringLiteral("keyExcluir"));
    EXPECT_EQ(bar.button(4), nullptr);
    EXPECT_EQ(bar.button(QStringLiteral("KeyNada")), nullptr);
    EXPECT_EQ(bar.button(1)->toolTip(), QStringLiteral("Voltar"));

    // Disabled by position and asked by key, then the reverse: both ways must reach the same
    // button.
    bar.setButtonEnabled(2, false);
    EXPECT_FALSE(bar.isButtonEnabled(QStringLiteral("keynovo")));
    bar.setButtonEnabled(QStringLiteral("KeyNovo"), true);
    EXPECT_TRUE(bar.isButtonEnabled(2));
}

TEST(KeyedToolBar, TextsThatDoNotFitGoOnTwoLinesThenTakeASmallerFontAndEveryButtonShows)
{
    const QStringList cinco = {u"Histórico do Produto"_s, u"Vendas por Funcionário"_s,
                               u"Vendas por Códigos de Venda"_s, u"Processar Consulta"_s};
    const QStringList dez = {u"Histórico do Produto"_s, u"Vendas por Funcionário"_s, u"Vendas por Loja"_s,
                             u"Vendas por Códigos de Venda"_s, u"Acréscimos Cedidos"_s, u"Descontos Cedidos"_s,
                             u"Produtos Agrupados"_s, u"Cancelar"_s, u"Processar Consulta"_s};
    // The expected look goes in stages as room runs out: one line at the bar's font, then two
    // lines, then two lines in a smaller font. The lists are held by reference and must outlive
    // the table.
    const struct {
        const QStringList& textos;
        int largura;
        bool duasLinhas;
        bool menor;
    } casos[] = {{cinco, 900, false, false}, {cinco, 470, true, false}, {dez, 1600, false, false}, {dez, 640, true, true}};
    for (const auto& c : casos) {
        SCOPED_TRACE(std::to_string(c.textos.size() + 1) + " botões em " + std::to_string(c.largura));
        QWidget janela;
        ui::KeyedToolBar barra(&janela);
        barra.addButton(u"KeyVoltar"_s, u"Voltar"_s);
        // The texts share one key because nothing here looks a button up by key; the checks go
        // through the bar's actions.
        for (const QString& texto : c.textos)
            barra.addButton(u"KeyX"_s, texto);
        barra.setGeometry(0, 0, c.largura, 40);
        janela.resize(c.largura, 100);
        janela.show();
        QApplication::processEvents();
        // This is the name Qt gives the button that holds whatever did not fit in a toolbar. It
        // may be absent or hidden; if it shows, some command has been pushed out of sight.
        auto* mais = barra.findChild<QToolButton*>(u"qt_toolbar_ext_button"_s);
        EXPECT_FALSE(mais && mais->isVisible());
        for (QAction* a : barra.actions()) {
            SCOPED_TRACE(a->text().toStdString());
            QWidget* botao = barra.widgetForAction(a);
            ASSERT_TRUE(botao && botao->isVisible());
            EXPECT_TRUE(barra.rect().contains(botao->geometry()));
            const bool texto = true;   // "Voltar" has a picture, the others none: every button shows its text
            // The line break is put in the icon text, leaving the action's text and tooltip whole.
            // A single word such as "Cancelar" has no space to break at and stays on one line even
            // in the narrow cases.
            EXPECT_EQ(a->iconText().contains(u'\n'), c.duasLinhas && texto && a->text().contains(u' '));
            EXPECT_EQ(a->toolTip(), a->text());
            const double pontos = botao->font().pointSizeF();
            if (c.menor && texto) {
                EXPECT_LT(pontos, barra.font().pointSizeF());
                // The shrinking has a floor of 7 points, so texts stay readable however little
                // room there is.
                EXPECT_GE(pontos, 7.0);
            } else {
                EXPECT_EQ(pontos, barra.font().pointSizeF());
            }
        }
    }
}

// What a button shows: its picture alone, or its text.
static bool mostraTexto(const ui::KeyedToolBar& barra, QAction* a)
{
    auto* botao = qobject_cast<QToolButton*>(barra.widgetForAction(a));
    // Qt draws the text of an icon-only button that has no icon, so the style alone does not tell
    // what is seen. An action whose widget is not a tool button counts as showing no text.
    return botao && (botao->toolButtonStyle() != Qt::ToolButtonIconOnly || botao->icon().isNull());
}

// One button without a picture is enough to turn the whole bar to texts; pictures alone appear
// when all the keys have one. KeyProcessar is the key that has none in the mixed case.
TEST(KeyedToolBar, EveryButtonOfABarHasOneLook)
{
    const struct {
        const char* caso;
        QStringList chaves;
        bool textos;
    } casos[] = {
        {"todas com figura", {u"KeyVoltar"_s, u"KeySalvar"_s, u"KeyImprimir"_s}, false},
        {"uma sem figura", {u"KeyVoltar"_s, u"KeyProcessar"_s, u"KeySalvar"_s}, true},
        {"nenhuma com figura", {u"KeyProcessar"_s, u"KeyAgrup"_s}, true},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QWidget janela;
        ui::KeyedToolBar barra(&janela);
        for (const QString& chave : c.chaves)
            barra.addButton(chave, chave.mid(3));
        barra.setGeometry(0, 0, 600, 40);
        janela.resize(600, 100);
        janela.show();
        QApplication::processEvents();
        for (int i = 1; i <= barra.buttonCount(); ++i) {
            SCOPED_TRACE(barra.button(i)->text().toStdString());
            EXPECT_EQ(mostraTexto(barra, barra.button(i)), c.textos);
        }
    }
}

// The icon from figuraPadrao must be indistinguishable from the one the style gives, both when
// asked for a pixmap and when painted directly.
TEST(StandardPictures, ShowTheStylesOwnPictureAtEverySizeAndMode)
{
    QWidget janela;
    const QStyle::StandardPixmap figuras[] = {
        QStyle::SP_DialogCloseButton, QStyle::SP_FileIcon,           QStyle::SP_FileDialogContentsView,
        QStyle::SP_TrashIcon,         QStyle::SP_FileDialogDetailedView, QStyle::SP_ArrowDown,
        QStyle::SP_DialogResetButton, QStyle::SP_DialogSaveButton,   QStyle::SP_ArrowLeft,
        QStyle::SP_ArrowRight,        QStyle::SP_DriveFDIcon,        QStyle::SP_BrowserReload,
    };
    // Brings both images to one format, so that a difference in how the pixels are stored does not
    // pass for a difference in the picture.
    const auto imagem = [](const QPixmap& pm) { return pm.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied); };
    for (QStyle::StandardPixmap figura : figuras) {
        const QIcon esperado = janela.style()->standardIcon(figura, nullptr, &janela);
        const QIcon icone = ui::figuraPadrao(figura, &janela);
        for (int lado : {8, 16, 20, 24, 32, 48, 64, 128, 200})
            for (QIcon::Mode modo : {QIcon::Normal, QIcon::Disabled, QIcon::Active, QIcon::Selected})
                for (qreal dpr : {1.0, 2.0}) {
                    SCOPED_TRACE(testing::Message() << "picture " << int(figura) << ", side " << lado << ", mode "
                                                    << int(modo) << ", ratio " << dpr);
                    const QSize tamanho(lado, lado);
                    // An icon may offer less than the size asked for, so this answer is compared
                    // too; layouts that rely on it would otherwise shift.
                    EXPECT_EQ(icone.actualSize(tamanho, modo), esperado.actualSize(tamanho, modo));
                    const QPixmap a = icone.pixmap(tamanho, dpr, modo);
                    const QPixmap b = esperado.pixmap(tamanho, dpr, modo);
                    EXPECT_EQ(a.devicePixelRatio(), b.devicePixelRatio());
                    EXPECT_TRUE(imagem(a) == imagem(b));
                }
        // Painted into a rectangle, as a button draws it.
        QImage pintada(40, 40, QImage::Format_ARGB32_Premultiplied), esperada = pintada;
        // A new QImage holds uninitialized pixels. Without the same background in both, the parts
        // the icon does not cover could differ by chance.
        pintada.fill(Qt::white);
        esperada.fill(Qt::white);
        {
            // The inner block ends both painters before the images are compared.
            QPainter p(&pintada);
            icone.paint(&p, QRect(4, 4, 24, 24), Qt::AlignCenter, QIcon::Disabled);
            QPainter q(&esperada);
            esperado.paint(&q, QRect(4, 4, 24, 24), Qt::AlignCenter, QIcon::Disabled);
        }
        EXPECT_TRUE(pintada == esperada) << int(figura);
    }
}

TEST(KeyedToolBar, AClickHandsTheKeyToOneHandler)
{
    ui::KeyedToolBar bar;
    bar.addButton(QStringLiteral("KeyVoltar"), QStringLiteral("Voltar"));
    bar.addButton(QStringLiteral("KeySalvar"), QStringLiteral("Salvar Dados"));
    QStringList clicked;
    QObject::connect(&bar, &ui::KeyedToolBar::buttonClicked, [&](const QString& key) { clicked << key; });

    bar.button(2)->trigger();
    // Asked for in lower case, yet the handler receives "KeyVoltar", the spelling given to
    // addButton.
    bar.click(QStringLiteral("keyvoltar"));
    bar.setButtonEnabled(QStringLiteral("KeySalvar"), false);
    bar.click(QStringLiteral("KeySalvar"));   // disabled: nothing
    // Two entries, in the order of the clicks: the third click fell on a disabled button and sent
    // no signal.
    EXPECT_EQ(clicked, QStringList({QStringLiteral("KeySalvar"), QStringLiteral("KeyVoltar")}));
}

TEST(PanelStatusBar, NumberedPanels)
{
    ui::PanelStatusBar bar;
    bar.setPanelCount(7);
    bar.setPanelText(5, QStringLiteral("Usuário : "));
    bar.setPanelText(6, QStringLiteral("Loja :"));
    // Panel 9 does not exist: the write is dropped and the count stays 7, and reading it gives an
    // empty text rather than an error.
    bar.setPanelText(9, QStringLiteral("ignorado"));
    EXPECT_EQ(bar.panelCount(), 7);
    EXPECT_EQ(bar.panelText(5), QStringLiteral("Usuário : "));
    EXPECT_EQ(bar.panelText(6), QStringLiteral("Loja :"));
    EXPECT_EQ(bar.panelText(9), QString());
    bar.setPanelText(6, QStringLiteral("Loja : Centro"));
    EXPECT_EQ(bar.panel(6)->text(), QStringLiteral("Loja : Centro"));

    // The new panel goes at the end and its number is returned, 7 + 1 = 8. Its width is given in
    // twips: 1500 / 15 = 100 pixels.
    const int n = bar.addPanel(QStringLiteral("F1 - Ajuda On-Line"), 1500);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(bar.panel(8)->width(), 100);
    bar.setPanelCount(2);
    EXPECT_EQ(bar.panelCount(), 2);
    EXPECT_EQ(bar.panel(3), nullptr);
}

// The fixed widths add up to 100 + 3 * 60 + 2 * 160 = 600 pixels before the last panel's text and
// the spacing. A window of 900 has room for all that; at 730 and 560 the panels may leave their
// widths, but no text may be cut.
TEST(PanelStatusBar, PanelsKeepTheirWidthsWithRoomAndGiveWayToTheirTextsWithout)
{
    struct Caso {
        int larguraJanela;
        bool larguras;   // every panel at its own width
    };
    for (const Caso c : {Caso{900, true}, Caso{730, false}, Caso{560, false}}) {
        SCOPED_TRACE(c.larguraJanela);
        QMainWindow janela;
        auto* barra = new ui::PanelStatusBar(&janela);
        janela.setStatusBar(barra);
        const int larguras[] = {1500, 900, 900, 900, 2400, 2400, 0};
        const char* textos[] = {"13/12/2026", "CAPS", "NUM", "INS", "Usuário : ", "Loja :", "F1 - Ajuda On-Line"};
        for (int i = 0; i < 7; ++i)
            barra->addPanel(QString::fromUtf8(textos[i]), larguras[i]);
        janela.setFixedSize(c.larguraJanela, 200);
        janela.show();
        QApplication::processEvents();
        EXPECT_EQ(barra->width(), janela.width());
        for (int i = 1; i <= 7; ++i) {
            QLabel* p = barra->panel(i);
            SCOPED_TRACE(i);
            EXPECT_LE(p->fontMetrics().horizontalAdvance(p->text()), p->contentsRect().width());
            EXPECT_LE(p->geometry().right(), barra->width());
            // A width of 0 sets none, so the last panel is judged just by whether its text fits.
            if (c.larguras && larguras[i - 1] > 0)
                EXPECT_EQ(p->width(), ui::twipsToPixels(larguras[i - 1]));
        }
    }
}

TEST(Grid, FixedRowAndColumnAreCellsOfTheGrid)
{
    ui::Grid g;
    // The arguments are total rows, total columns, fixed rows and fixed columns. Qt's own counts
    // leave the fixed ones out: 3 - 1 = 2 rows and 4 - 1 = 3 columns.
    g.setShape(3, 4, 1, 1);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.cols(), 4);
    EXPECT_EQ(g.rowCount(), 2);      // the scrolling part
    EXPECT_EQ(g.columnCount(), 3);

    g.setTextMatrix(0, 0, QStringLiteral("UF"));
    g.setTextMatrix(0, 1, QStringLiteral("Alíquota"));
    g.setTextMatrix(1, 0, QStringLiteral("AC"));
    g.setTextMatrix(1, 1, QStringLiteral("17,00"));
    g.setTextMatrix(2, 3, QStringLiteral("x"));
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("UF"));
    EXPECT_EQ(g.textMatrix(0, 1), QStringLiteral("Alíquota"));
    // With one fixed row and one fixed column, grid cell (0, 1) is horizontal heading 0, (1, 0) is
    // vertical heading 0 and (1, 1) is Qt's item (0, 0). The corner (0, 0) belongs to neither
    // header and still has to keep its text.
    EXPECT_EQ(g.horizontalHeaderItem(0)->text(), QStringLiteral("Alíquota"));
    EXPECT_EQ(g.verticalHeaderItem(0)->text(), QStringLiteral("AC"));
    EXPECT_EQ(g.item(0, 0)->text(), QStringLiteral("17,00"));
    EXPECT_EQ(g.textMatrix(2, 3), QStringLiteral("x"));
    EXPECT_EQ(g.textMatrix(2, 2), QString());
    EXPECT_EQ(g.textMatrix(5, 5), QString());
    // The grid is not shown in this test, so isVisible would be false; isVisibleTo asks whether
    // the header would appear along with it.
    EXPECT_TRUE(g.horizontalHeader()->isVisibleTo(&g));
    EXPECT_TRUE(g.verticalHeader()->isVisibleTo(&g));
}

TEST(Grid, CurrentCellByRowAndCol)
{
    ui::Grid g;
    g.setShape(3, 3, 1, 0);
    // A new shape puts the current cell on the first row below the heading.
    EXPECT_EQ(g.cellRow(), 1);
    EXPECT_EQ(g.cellCol(), 0);
    QSignalSpy moved(&g, &ui::Grid::rowColChanged);
    g.setCell(2, 1);
    g.setText(QStringLiteral("Sim"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("Sim"));
    EXPECT_EQ(g.currentRow(), 1);
    EXPECT_EQ(g.currentColumn(), 1);
    // Row and column both changed, yet listeners hear of it once, with the grid's row number 2 and
    // not Qt's 1.
    EXPECT_EQ(moved.count(), 1);
    EXPECT_EQ(moved.at(0).at(0).toInt(), 2);

    g.setCurrentCell(0, 2);   // as the user would
    EXPECT_EQ(g.cellRow(), 1);
    EXPECT_EQ(g.cellCol(), 2);
    // The heading is not an item Qt can make current, so the grid has to remember this row by
    // itself.
    g.setCellRow(0);          // code may put it on the heading
    EXPECT_EQ(g.cellRow(), 0);
    EXPECT_EQ(g.text(), QString());
}

TEST(Grid, RowsAddedRemovedAndCleared)
{
    ui::Grid g;
    g.setShape(2, 3, 1, 1);
    g.setTextMatrix(1, 0, QStringLiteral("1"));
    g.setTextMatrix(1, 1, QStringLiteral("A"));
    // Tabs split the text from column 0 on, the fixed column included: "2" becomes the row's
    // heading. The next call has fewer texts than columns and a position, and pushes the row
    // holding "A" from 1 to 2.
    g.addItem(QStringLiteral("2\tB\tb"));
    g.addItem(QStringLiteral("0\tZ"), 1);   // before row 1
    EXPECT_EQ(g.rows(), 4);
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("Z"));
    EXPECT_EQ(g.textMatrix(1, 0), QStringLiteral("0"));
    EXPECT_EQ(g.textMatrix(2, 1), QStringLiteral("A"));
    EXPECT_EQ(g.textMatrix(3, 2), QStringLiteral("b"));

    g.removeItem(1);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("A"));
    g.removeItem(0);   // the heading stays
    EXPECT_EQ(g.rows(), 3);

    // Clearing empties the row's heading as well as its cells, but the row itself stays in place.
    g.clearRow(2);
    EXPECT_EQ(g.textMatrix(2, 0), QString());
    EXPECT_EQ(g.textMatrix(2, 1), QString());

    g.setRows(5);
    EXPECT_EQ(g.rows(), 5);
    // The item has to exist and be empty; where a header item is missing, Qt shows the row's
    // number instead.
    EXPECT_EQ(g.verticalHeaderItem(3)->text(), QString());   // no row numbers
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("A"));
}

TEST(Grid, WidthsInTwipsAndAlignments)
{
    ui::Grid g;
    g.setShape(2, 2, 1, 0);
    g.setColWidthTwips(0, 900);
    g.setColWidthTwips(1, 5500);
    EXPECT_EQ(g.columnWidth(0), 60);
    // 5500 / 15 = 366.7 becomes 367 pixels, and 367 * 15 = 5505 is what reads back.
    EXPECT_EQ(g.colWidthTwips(1), 5505);   // whole pixels
    // Set before the cell is written, so the alignment must be kept for the column and given to
    // items made later. Column 0, left alone, falls to the left, and its heading is centred.
    g.setColAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
    g.setTextMatrix(1, 1, QStringLiteral("10,00"));
    g.setTextMatrix(1, 0, QStringLiteral("Sim"));
    EXPECT_EQ(Qt::Alignment(g.item(0, 1)->textAlignment()), Qt::AlignRight | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(g.item(0, 0)->textAlignment()), Qt::AlignLeft | Qt::AlignVCenter);
    EXPECT_EQ(Qt::Alignment(g.horizontalHeaderItem(0)->textAlignment()), Qt::AlignCenter);
    EXPECT_FALSE(g.verticalHeader()->isVisibleTo(&g));

    ui::Grid h;
    h.setShape(2, 2, 1, 1);
    // With a fixed column, column 0 is the vertical header, so the width goes there: 600 / 15 = 40
    // pixels.
    h.setColWidthTwips(0, 600);
    EXPECT_EQ(h.verticalHeader()->width(), 40);
    EXPECT_EQ(h.colWidthTwips(0), 600);
}

// A new shape is an empty grid, whatever the old one held and whatever
// rows the two shapes share.
TEST(Grid, ANewShapeStartsWithEveryCellEmpty)
{
    const struct {
        const char* nome;
        int linhas, colunas, fixasL, fixasC;
    } casos[] = {
        {"same shape", 3, 3, 1, 1}, {"fewer rows", 2, 3, 1, 1}, {"more rows", 5, 4, 1, 1},
        {"no fixed column", 2, 3, 1, 0}, {"nothing fixed", 2, 2, 0, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui::Grid g;
        g.setShape(3, 3, 1, 1);
        // Fills the headings and the corner too, so that text left over in any of them would be
        // seen under the new shape.
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k)
                g.setTextMatrix(r, k, QStringLiteral("%1.%2").arg(r).arg(k));
        g.setShape(c.linhas, c.colunas, c.fixasL, c.fixasC);
        EXPECT_EQ(g.rows(), c.linhas);
        EXPECT_EQ(g.cols(), c.colunas);
        for (int r = 0; r < g.rows(); ++r)
            for (int k = 0; k < g.cols(); ++k)
                EXPECT_EQ(g.textMatrix(r, k), QString()) << r << "," << k;
        // Asks the model directly, since Qt answers with the column's number when a heading has no
        // item. That matters where a heading row exists to show it.
        if (g.columnCount() > 0 && c.fixasL == 1)
            EXPECT_EQ(g.model()->headerData(0, Qt::Horizontal).toString(), QString());
    }
}

TEST(Grid, ChangingFixedRowsKeepsTheTexts)
{
    ui::Grid g;
    g.setShape(3, 2, 0, 0);
    g.setTextMatrix(0, 0, QStringLiteral("Imprime"));
    g.setTextMatrix(1, 1, QStringLiteral("Título"));
    // The texts have to change home: "Imprime" goes from an item to a heading, and then to the
    // corner once column 0 is fixed as well, while its grid position stays (0, 0).
    g.setFixedRows(1);
    g.setFixedCols(1);
    EXPECT_EQ(g.rows(), 3);
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("Imprime"));
    EXPECT_EQ(g.textMatrix(1, 1), QStringLiteral("Título"));
    EXPECT_EQ(g.rowCount(), 2);
}

// A cell written for the first time is one change to the grid's model, as
// is a cell written again: a heading is one change to its header.
TEST(Grid, WritingACellTellsTheModelsListenersOnce)
{
    // The same grid serves all the cases in order, which is what makes the second one a rewrite of
    // the cell the first one created.
    ui::Grid g;
    g.setShape(3, 3, 1, 1);
    QSignalSpy celulas(g.model(), &QAbstractItemModel::dataChanged);
    QSignalSpy titulos(g.model(), &QAbstractItemModel::headerDataChanged);
    const struct {
        const char* nome;
        int linha, coluna;
        qsizetype celulas, titulos;
    } casos[] = {
        {"célula nova", 1, 1, 1, 0},
        {"célula escrita de novo", 1, 1, 1, 0},
        {"outra célula nova", 2, 2, 1, 0},
        {"título", 0, 2, 0, 1},
        {"título da linha", 2, 0, 0, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // The spies add up over the whole test, so they are emptied to count the signals of one
        // write.
        celulas.clear();
        titulos.clear();
        g.setTextMatrix(c.linha, c.coluna, QString::fromUtf8(c.nome));
        EXPECT_EQ(celulas.size(), c.celulas);
        EXPECT_EQ(titulos.size(), c.titulos);
        EXPECT_EQ(g.textMatrix(c.linha, c.coluna), QString::fromUtf8(c.nome));
    }
}
