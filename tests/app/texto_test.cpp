/*
 * Drives the one-text and two-text input windows through simulated keys, clicks and closes, and
 * checks what reaches the caller and the shared app state. In the modal tests a handler is
 * registered with Script first, then a Pede... call opens the window and blocks while the handler
 * operates it. Results are therefore checked twice: inside the handler while the window exists,
 * and after the call returns. The fixture resets the shared state around each test, and many tests
 * seed it with old text to show that opening a window clears it.
 */
#include "app/FrmTexto.h"
#include "app/estado.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>
#include <optional>

using ui::testing::Script;

namespace {

// Delivers press and release straight to `w` with sendEvent, which returns only after they are
// handled, so a focus move or a closed window can be checked on the next line.
void tecla(QWidget* w, int key, const QString& texto = {})
{
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, texto);
    QApplication::sendEvent(w, &release);
}

// Types `texto` key by key into the widget that has the focus.
void digita(QWidget* w, const QString& texto)
{
    // The key code is the offset from A, so 'm' gives Key_A + 12, which is Key_M. Anything that
    // isn't a letter goes out as Key_Space, which does no harm because a line edit inserts the
    // event's text, not its key code.
    for (const QChar c : texto)
        tecla(w, c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : Qt::Key_Space, QString(c));
}

// The state outlives a single test, so it is reset on both sides: no test inherits text or leaves
// any behind.
class TextoTest : public ::testing::Test {
protected:
    TextoTest() { app::resetEstado(); }
    ~TextoTest() override { app::resetEstado(); }
};

// --- One text ---------------------------------------------------------------

TEST_F(TextoTest, TwoEntersHandOverTheTextAsTyped)
{
    app::estado().TextoDigitado = QStringLiteral("Relatório de vendas");   // left by a report title
    Script script;
    QStringList vistos;
    // Must be registered before PedeTexto, which doesn't return until the window is closed. A
    // failed ASSERT in here leaves only the lambda, not the test.
    script.modal([&](QDialog& d) {
        auto& f = dynamic_cast<app::FrmTexto&>(d);
        vistos << f.Label1()->text() << f.Command1()->text() << f.windowTitle();
        EXPECT_TRUE(f.Text1()->text().isEmpty());
        EXPECT_TRUE(app::estado().TextoDigitado.isEmpty());
        // Asks the window for its focus child, which doesn't depend on the window being the active
        // one on the desktop.
        ASSERT_EQ(f.focusWidget(), f.Text1());
        digita(f.Text1(), QStringLiteral(" Maria da Silva "));
        // The first Enter only moves the focus to the button; the second one, sent to the button,
        // accepts and hides the window.
        tecla(f.Text1(), Qt::Key_Return);
        ASSERT_EQ(f.focusWidget(), f.Command1());
        EXPECT_TRUE(f.isVisible());
        tecla(f.Command1(), Qt::Key_Return);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), QDialog::Accepted);
    });
    const QString resposta =
        app::PedeTexto(QStringLiteral("Digite o nome a procurar :"), QStringLiteral("&Procura Ficha"));
    // Expectations inside the handler count only if it ran, so this is checked along with the
    // answer.
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    EXPECT_EQ(resposta, QStringLiteral(" Maria da Silva "));
    EXPECT_EQ(app::estado().TextoDigitado, QStringLiteral(" Maria da Silva "));
    EXPECT_EQ(vistos, (QStringList{QStringLiteral("Digite o nome a procurar :"), QStringLiteral("&Procura Ficha"),
                                   QStringLiteral("Quelvo & Riradirozod")}));
}

// "&Cancelar", Esc and the close box leave the window without the text:
// the caller is told it was cancelled, and the answer stays empty.
TEST_F(TextoTest, CancelEscAndCloseBoxLeaveWithoutTheText)
{
    struct Caso {
        const char* como;
        // One way of leaving the window, run after text has been typed.
        std::function<void(app::FrmTexto&)> sai;
    };
    const Caso casos[] = {
        {"Esc", [](app::FrmTexto& f) { tecla(f.Text1(), Qt::Key_Escape); }},
        {"Cancelar", [](app::FrmTexto& f) { f.Command2()->click(); }},
        {"Tab, Tab e Enter no Cancelar",
         [](app::FrmTexto& f) {
             tecla(f.Text1(), Qt::Key_Tab);
             // Sent to whichever widget the first Tab reached, since the second Tab has to start
             // from there to arrive at "&Cancelar".
             tecla(f.focusWidget(), Qt::Key_Tab);
             ASSERT_EQ(f.focusWidget(), f.Command2());
             tecla(f.Command2(), Qt::Key_Return);
         }},
        {"botão de fechar", [](app::FrmTexto& f) { f.close(); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.como);
        // Seeded again on each pass; otherwise the empty state left by the previous pass would
        // satisfy the last check.
        app::estado().TextoDigitado = QStringLiteral("Relatório de vendas");
        Script script;
        script.modal([&](QDialog& d) {
            auto& f = dynamic_cast<app::FrmTexto&>(d);
            EXPECT_EQ(f.Command2()->text(), QStringLiteral("&Cancelar"));
            // Gives the window something to discard, so an empty result can't come from an
            // untouched box.
            digita(f.Text1(), QStringLiteral("abc"));
            c.sai(f);
            EXPECT_FALSE(f.isVisible());
            EXPECT_EQ(f.result(), QDialog::Rejected);
        });
        EXPECT_EQ(app::PedeTextoOuCancela(QStringLiteral("Documento :"), QStringLiteral("&OK")), std::nullopt);
        EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
        EXPECT_TRUE(app::estado().TextoDigitado.isEmpty());
    }
    // Through the plain call the answer is an empty text.
    Script script;
    script.modal([](QDialog& d) { d.reject(); });
    EXPECT_TRUE(app::PedeTexto(QStringLiteral("Documento :"), QStringLiteral("&OK")).isEmpty());
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    // An empty text handed over by the button is not a cancel.
    Script vazio;
    vazio.modal([](QDialog& d) { dynamic_cast<app::FrmTexto&>(d).Command1()->click(); });
    // An optional holding an empty string differs from nullopt, so this fails if an empty answer
    // is reported as a cancel.
    EXPECT_EQ(app::PedeTextoOuCancela(QStringLiteral("Documento :"), QStringLiteral("&OK")), QString());
}

TEST_F(TextoTest, CallerLimitHoldsForOneUseOnly)
{
    struct Uso {
        int limite;
        int aceitos;
    };
    // The order matters: with 13 first, a limit that stuck would cut the second answer to 13
    // characters instead of 40.
    for (const Uso uso : {Uso{13, 13}, Uso{40, 40}}) {
        Script script;
        script.modal([](QDialog& d) {
            auto& f = dynamic_cast<app::FrmTexto&>(d);
            // 45 characters exceed both limits, so the length of the answer is the limit itself.
            digita(f.Text1(), QString(45, u'x'));
            f.Command1()->click();
        });
        EXPECT_EQ(app::PedeTexto(QStringLiteral("Novo código :"), QStringLiteral("&OK"), uso.limite).size(),
                  uso.aceitos);
    }
    // A window made by a caller that sets no limit takes 40.
    app::FrmTexto f;
    EXPECT_EQ(f.Text1()->maxLength(), 40);
}

TEST_F(TextoTest, EveryUseStartsEmptyAgain)
{
    app::FrmTexto f;
    f.show();
    f.Text1()->setText(QStringLiteral("primeira"));
    f.Command1()->click();
    EXPECT_EQ(app::estado().TextoDigitado, QStringLiteral("primeira"));
    // The click has hidden the window, so this is a real second showing of the same object.
    // Clearing must therefore happen on show, not just on construction.
    f.show();
    EXPECT_TRUE(f.Text1()->text().isEmpty());
    EXPECT_TRUE(app::estado().TextoDigitado.isEmpty());
    f.close();
    EXPECT_TRUE(app::estado().TextoDigitado.isEmpty());
}

// --- Two texts --------------------------------------------------------------

TEST_F(TextoTest, RangeWindowWalksBothBoxesAndHandsOverBoth)
{
    app::estado().TextoInicial = QStringLiteral("velho");
    app::estado().TextoFinal = QStringLiteral("velho");
    Script script;
    script.modal([](QDialog& d) {
        auto& f = dynamic_cast<app::FrmTexto2&>(d);
        EXPECT_TRUE(app::estado().TextoInicial.isEmpty());
        EXPECT_TRUE(app::estado().TextoFinal.isEmpty());
        EXPECT_EQ(f.Label1()->text(), QStringLiteral("Nome inicial :"));
        EXPECT_EQ(f.Label2()->text(), QStringLiteral("Nome final :"));
        ASSERT_EQ(f.focusWidget(), f.Text1());
        digita(f.Text1(), QStringLiteral("Ana"));
        f.Text2()->setText(QStringLiteral("antigo"));
        // Moving the cursor drops any selection, so the selected text found after Enter must come
        // from the move into this box.
        f.Text2()->setCursorPosition(0);
        tecla(f.Text1(), Qt::Key_Return);
        ASSERT_EQ(f.focusWidget(), f.Text2());
        EXPECT_EQ(f.Text2()->selectedText(), QStringLiteral("antigo"));   // typing replaces it
        // The first key replaces the selected "antigo" and the rest append, giving "Zeca " with
        // its trailing space kept.
        digita(f.Text2(), QStringLiteral("Zeca "));
        EXPECT_EQ(f.Text2()->text(), QStringLiteral("Zeca "));
        tecla(f.Text2(), Qt::Key_Return);
        ASSERT_EQ(f.focusWidget(), f.Command1());
        tecla(f.Command1(), Qt::Key_Return);
        EXPECT_EQ(f.result(), QDialog::Accepted);
    });
    const auto [inicial, final_] =
        app::PedeFaixa(QStringLiteral("Nome inicial :"), QStringLiteral("Nome final :"), QStringLiteral("&OK"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    // Both routes must agree: the returned pair and the two fields in the shared state.
    EXPECT_EQ(inicial, QStringLiteral("Ana"));
    EXPECT_EQ(final_, QStringLiteral("Zeca "));
    EXPECT_EQ(app::estado().TextoInicial, QStringLiteral("Ana"));
    EXPECT_EQ(app::estado().TextoFinal, QStringLiteral("Zeca "));
}

TEST_F(TextoTest, RangeWindowCloseBoxLeavesBothEmpty)
{
    // The old range and the texts set in the handler all differ from empty, so neither can pass
    // for a cancelled answer.
    app::estado().TextoInicial = QStringLiteral("A");
    app::estado().TextoFinal = QStringLiteral("Z");
    Script script;
    script.modal([](QDialog& d) {
        auto& f = dynamic_cast<app::FrmTexto2&>(d);
        f.Text1()->setText(QStringLiteral("B"));
        f.Text2()->setText(QStringLiteral("C"));
        tecla(f.Text2(), Qt::Key_Escape);   // cancels, as "&Cancelar" does
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(f.result(), QDialog::Rejected);
    });
    const auto [inicial, final_] = app::PedeFaixa(QStringLiteral("De :"), QStringLiteral("Até :"), QStringLiteral("&OK"));
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    EXPECT_TRUE(inicial.isEmpty());
    EXPECT_TRUE(final_.isEmpty());
}

TEST_F(TextoTest, WindowsKeepTheirSizesInTwips)
{
    app::FrmTexto um;
    app::FrmTexto2 dois;
    // At 15 twips to the pixel, 6705 / 15 = 447 and 1800 / 15 = 120. The sizes must hold from
    // construction, as neither window is shown here.
    EXPECT_EQ(um.size(), QSize(447, 120));    // 6705 x 1800 twips
    EXPECT_EQ(dois.size(), QSize(447, 134));  // 6705 x 2010 twips
    EXPECT_EQ(dois.Text1()->maxLength(), 40);
    EXPECT_EQ(dois.Text2()->maxLength(), 40);
    EXPECT_EQ(um.Text1()->width(), 321);      // 4815 twips
    EXPECT_EQ(um.Command1()->size(), QSize(97, 25));
}

} // namespace
