/*
 * Drives a small entry window with key, clipboard, menu and drop events and checks how the shared
 * entry helpers work together. FieldWalk moves the focus between fields, the key filters decide
 * which typed or pasted text gets in, and the masked date and the grid hold their own text. The
 * Entry fixture shows a new window and puts the focus in the date field; type and press then send
 * keys to whatever has the focus at that moment. Many expectations therefore depend on the order
 * in which EntryWindow creates its fields. The typedThousands test needs no window.
 */
#include "platform/ui/entry.h"
#include "platform/ui/grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/twips.h"

#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMimeData>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A small entry window built from the shared pieces: a masked date, a
// money field, a customer code, a state list, a locked-out field, an item
// grid and an OK button that is the default button.
class EntryWindow : public QDialog {
public:
    // Qt's default tab order follows the order in which the widgets are created, and the tests
    // expect the walk to go the same way. Moving a field here changes where Enter, Tab and Up
    // lead.
    EntryWindow()
    {
        setObjectName(QStringLiteral("FrmTeste"));
        auto* layout = new QVBoxLayout(this);
        DtPedido = new ui::MaskedEdit(QStringLiteral("##/##/####"), this);
        Acrescimo = new QLineEdit(this);
        CodCli = new QLineEdit(this);
        Estado = new QComboBox(this);
        Estado->addItems({QStringLiteral("RJ"), QStringLiteral("SP")});
        Bloqueado = new QLineEdit(this);
        // Disabled and placed between Estado and Obs, so that the walk has something to skip.
        Bloqueado->setEnabled(false);
        Obs = new QLineEdit(this);
        ListaItens = new ui::Grid(this);
        BotOk = new QPushButton(QStringLiteral("&Ok"), this);
        // In a plain dialog, Enter in a line edit would press this button and accept the window.
        // That is what the walk has to prevent.
        BotOk->setDefault(true);
        // The list type is spelled out because the pointers have different types, from which a
        // braced list cannot deduce one.
        for (QWidget* w : std::initializer_list<QWidget*>{DtPedido, Acrescimo, CodCli, Estado, Bloqueado, Obs,
                                                         ListaItens, BotOk})
            layout->addWidget(w);
        connect(BotOk, &QPushButton::clicked, this, &QDialog::accept);

        ui::setFixedSizeTwips(this, 6000, 6000);
        // Acrescimo takes decimal input and CodCli digits; Obs gets no filter and serves as the
        // contrast in the paste tests.
        ui::setKeyFilter(Acrescimo, ui::decimalKeys());
        ui::setKeyFilter(CodCli, ui::digitKeys());
        walk = new ui::FieldWalk(this);
    }

    // The dialog is the Qt parent of these widgets and destroys them; the pointers are valid as
    // long as the window is.
    ui::MaskedEdit* DtPedido;
    QLineEdit* Acrescimo;
    QLineEdit* CodCli;
    QComboBox* Estado;
    QLineEdit* Bloqueado;
    QLineEdit* Obs;
    ui::Grid* ListaItens;
    QPushButton* BotOk;
    ui::FieldWalk* walk;
};

class Entry : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        // focusWidget() reports a field once its window is active, so the order is show, activate,
        // focus. If the assertion fails, the test body is not run and no key goes to a null
        // widget.
        QApplication::setActiveWindow(&w);
        w.DtPedido->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), w.DtPedido);
    }
    // Keys go where the focus is, as they do for the user.
    static void type(const QString& keys) { QTest::keyClicks(QApplication::focusWidget(), keys); }
    // The focus is looked up again on each call, so a press after a move reaches the new field.
    static void press(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }

    EntryWindow w;
};

} // namespace

TEST_F(Entry, EnterMovesOnAndUpMovesBack)
{
    // Eight digits are typed and the mask supplies the slashes.
    type(QStringLiteral("05032024"));
    EXPECT_EQ(w.DtPedido->text(), QStringLiteral("05/03/2024"));
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Acrescimo);
    // Return and the keypad's Enter are separate keys in Qt, and both have to move on.
    press(Qt::Key_Enter);
    EXPECT_EQ(QApplication::focusWidget(), w.CodCli);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.Acrescimo);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.DtPedido);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Acrescimo);
    EXPECT_TRUE(w.isVisible());   // Enter never reached the default button
    EXPECT_EQ(w.result(), QDialog::Rejected);
}

TEST_F(Entry, DisabledFieldsAreSkipped)
{
    w.Estado->setFocus();
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Obs);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.Estado);
}

TEST_F(Entry, DropDownListMovesBackWithLeftAndKeepsUpForItsItems)
{
    w.Estado->setFocus();
    // Starts on the second item so that Up has one to go to: it selects "RJ" and the focus stays.
    // Left is then the key that goes back to CodCli.
    w.Estado->setCurrentIndex(1);
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.Estado);
    EXPECT_EQ(w.Estado->currentText(), QStringLiteral("RJ"));
    press(Qt::Key_Left);
    EXPECT_EQ(QApplication::focusWidget(), w.CodCli);
}

TEST_F(Entry, MoneyFieldTurnsDotIntoComma)
{
    press(Qt::Key_Return);
    type(QStringLiteral("12.5"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("12,5"));
}

TEST_F(Entry, RefusedKeyActsAsBackspace)
{
    press(Qt::Key_Return);
    // The refused "a" erases the 5 before it, leaving "12". In "1x2" the x erases the 1, and the 2
    // is then typed into an empty field.
    type(QStringLiteral("125a"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("12"));
    press(Qt::Key_Return);
    type(QStringLiteral("1x2"));
    EXPECT_EQ(w.CodCli->text(), QStringLiteral("2"));
}

// Ctrl+V into a box whose whole text is selected.
static void pasteInto(QLineEdit* box, const QString& text)
{
    box->setFocus();
    // With the old text selected, an accepted paste replaces it and a refused one leaves it as it
    // was, so the two outcomes are easy to tell apart.
    box->selectAll();
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
}

TEST_F(Entry, PastedTextMustBeWhatTheKeysWouldTake)
{
    // colado is the text to paste and fica is what the box must hold afterwards.
    struct Caso {
        QLineEdit* box;
        QString colado;
        QString fica;
    };
    const QString antes = QStringLiteral("7");
    // "-5" and "1e5" would pass as numbers, but they hold characters that the keys refuse. One
    // such character, even a trailing space, refuses the whole paste; nothing is stripped. A
    // pasted "1.234,56" keeps its point, although a typed point becomes a comma.
    const Caso casos[] = {
        {w.Acrescimo, QStringLiteral("-5"), antes},
        {w.Acrescimo, QStringLiteral("1e5"), antes},
        {w.Acrescimo, QStringLiteral("5,00 "), antes},
        {w.Acrescimo, QStringLiteral("R$ 5"), antes},
        {w.Acrescimo, QStringLiteral("1.234,56"), QStringLiteral("1.234,56")},
        {w.Acrescimo, QStringLiteral("12,5"), QStringLiteral("12,5")},
        {w.CodCli, QStringLiteral("12a"), antes},
        {w.CodCli, QStringLiteral("-12"), antes},
        {w.CodCli, QStringLiteral("123"), QStringLiteral("123")},
        {w.Obs, QStringLiteral("-5 e 1e5"), QStringLiteral("-5 e 1e5")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.colado.toStdString());
        c.box->setText(antes);
        pasteInto(c.box, c.colado);
        EXPECT_EQ(c.box->text(), c.fica);
    }
}

// The context menu's Paste follows the rules of Ctrl+V.
TEST_F(Entry, TheContextMenusPasteFollowsTheSameRules)
{
    const std::pair<QLineEdit*, const char*> casos[] = {
        {w.Acrescimo, "7"},                 // "-5" refused
        {w.Obs, "Rua A Apto 3"},            // one line
    };
    for (const auto& [box, fica] : casos) {
        SCOPED_TRACE(box->objectName().toStdString());
        box->setFocus();
        box->setText(QStringLiteral("7"));
        box->selectAll();
        QGuiApplication::clipboard()->setText(box == w.Acrescimo ? QStringLiteral("-5")
                                                                 : QStringLiteral("Rua A\nApto 3"));
        // Once the menu is up, its Paste is chosen.
        QMetaObject::invokeMethod(
            qApp,
            [] {
                auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
                // This assertion leaves the lambda and not the test, whose own check on the box's
                // text still follows.
                ASSERT_NE(menu, nullptr);
                // Paste is found by the shortcut after the tab in its label, so the search does
                // not depend on the language of the menu.
                const QString ctrlV = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                for (QAction* a : menu->actions())
                    if (a->text().endsWith(u'\t' + ctrlV))
                        a->trigger();
                menu->close();
            },
            Qt::QueuedConnection);
        // Sent after the call above is queued, so that the call can run while the menu is open.
        // The text is checked straight after sendEvent, by which time the paste must be done.
        QContextMenuEvent menu(QContextMenuEvent::Keyboard, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
        QCoreApplication::sendEvent(box, &menu);
        EXPECT_EQ(box->text(), QString::fromUtf8(fica));
    }
}

TEST_F(Entry, ARefusedPasteShowsTheFieldsRefusalMessage)
{
    int mostradas = 0;
    // The callback counts refusals: "-5" raises it to 1 and the accepted "5" leaves it there.
    // Setting an empty function removes it, so the refused "x" is not counted.
    ui::setRefusalMessage(w.Acrescimo, [&] { ++mostradas; });
    w.Acrescimo->setText(QStringLiteral("7"));
    pasteInto(w.Acrescimo, QStringLiteral("-5"));
    EXPECT_EQ(mostradas, 1);
    pasteInto(w.Acrescimo, QStringLiteral("5"));
    EXPECT_EQ(mostradas, 1);
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("5"));
    ui::setRefusalMessage(w.Acrescimo, {});
    pasteInto(w.Acrescimo, QStringLiteral("x"));
    EXPECT_EQ(mostradas, 1);   // back to a beep
}

TEST(TypedThousands, CommasTypedForThousandsPointsArePointsAgain)
{
    // The last comma is the decimal one; those before it become points when they mark groups of
    // three digits. "1,234,56" is therefore read as "1.234,56". "1,23,45" has a group of two and
    // ",234,5" nothing before its first comma, so both stay as typed.
    const std::pair<QString, QString> casos[] = {
        {QStringLiteral("1,234,56"), QStringLiteral("1.234,56")},
        {QStringLiteral("1,234,567,8"), QStringLiteral("1.234.567,8")},
        {QStringLiteral("1234,56"), QStringLiteral("1234,56")},
        {QStringLiteral("1,23,45"), QStringLiteral("1,23,45")},
        {QStringLiteral(",234,5"), QStringLiteral(",234,5")},
        {QStringLiteral("R$ 1.234,56"), QStringLiteral("R$ 1.234,56")},
    };
    for (const auto& [digitado, lido] : casos) {
        SCOPED_TRACE(digitado.toStdString());
        EXPECT_EQ(ui::typedThousands(digitado), lido);
    }
}

TEST_F(Entry, ALineEditTakesOneLineOfPastedOrDroppedText)
{
    struct Caso {
        QString trazido;
        QString fica;
    };
    // A line break or tab becomes a space, and the pair "\r\n" gives one space, not two. The
    // control character at the end of the last case leaves nothing behind.
    const Caso casos[] = {
        {QStringLiteral("Rua São Bento, 12\nApto 3 - fundos"), QStringLiteral("Rua São Bento, 12 Apto 3 - fundos")},
        {QStringLiteral("Rua A\r\nApto 3"), QStringLiteral("Rua A Apto 3")},
        {QStringLiteral("Rua A\tApto\r3\x01"), QStringLiteral("Rua A Apto 3")},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.trazido.toStdString());
        w.Obs->clear();
        pasteInto(w.Obs, c.trazido);
        EXPECT_EQ(w.Obs->text(), c.fica);

        // Cleared again so that the drop is checked by itself and not added to the pasted text.
        w.Obs->clear();
        QMimeData mime;
        mime.setText(c.trazido);
        // A drop is preceded by a drag enter, as in a real drag. The events keep a pointer to
        // mime, which is fine here because sendEvent finishes before mime goes out of scope.
        QDragEnterEvent entra(QPoint(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Obs, &entra);
        QDropEvent drop(QPointF(2, 2), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.Obs, &drop);
        EXPECT_EQ(w.Obs->text(), c.fica);
    }
}

TEST_F(Entry, ATypingLimitHoldsWhatIsTypedOrPastedButNotWhatIsShown)
{
    ui::setTypingLimit(w.Acrescimo, 10);
    ui::setTypingLimit(w.Obs, 5);
    // Sixteen characters set by the program stay whole under a limit of 10. QLineEdit's own
    // maxLength would cut them, so it cannot replace setTypingLimit.
    w.Acrescimo->setText(QStringLiteral("R$ 12.345.678,90"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("R$ 12.345.678,90"));

    w.Acrescimo->setFocus();
    w.Acrescimo->clear();
    // Twelve digits are typed and the last two are dropped without erasing anything, unlike a
    // refused key.
    type(QStringLiteral("123456789012"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("1234567890"));
    type(QStringLiteral("a"));   // a refused key still erases
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("123456789"));

    // A pasted amount that does not fit is refused whole; plain text is cut.
    w.Acrescimo->setText(QStringLiteral("7"));
    pasteInto(w.Acrescimo, QStringLiteral("12345678,901"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("7"));
    // Exactly ten characters, the comma included, so it just fits. The paste before it has twelve.
    pasteInto(w.Acrescimo, QStringLiteral("1234567,89"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("1234567,89"));
    pasteInto(w.Obs, QStringLiteral("abcdefgh"));
    EXPECT_EQ(w.Obs->text(), QStringLiteral("abcde"));
}

TEST_F(Entry, EnteringAFieldSelectsItsText)
{
    w.Acrescimo->setText(QStringLiteral("99,90"));
    // Return moves from the date into Acrescimo, whose text is selected on arrival; the next key
    // replaces all of it.
    press(Qt::Key_Return);
    EXPECT_EQ(w.Acrescimo->selectedText(), QStringLiteral("99,90"));
    type(QStringLiteral("5"));
    EXPECT_EQ(w.Acrescimo->text(), QStringLiteral("5"));

    w.DtPedido->setText(QStringLiteral("05/03/2024"));
    press(Qt::Key_Up);
    EXPECT_EQ(w.DtPedido->selectedText(), QStringLiteral("05/03/2024"));
    // Typing over the selected date empties the other positions too, which then show the mask's
    // blanks.
    type(QStringLiteral("1"));
    EXPECT_EQ(w.DtPedido->text(), QStringLiteral("1_/__/____"));
}

TEST_F(Entry, ACheckThatRefusesKeepsTheFocus)
{
    int checks = 0;
    // The check runs when a key tries to leave the field, not while typing. The blank date refuses
    // the first Return and the full one lets the second pass, which makes two calls.
    w.walk->setCheck(w.DtPedido, [&] {
        ++checks;
        return !w.DtPedido->isBlank();
    });
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.DtPedido);
    type(QStringLiteral("05032024"));
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.Acrescimo);
    EXPECT_EQ(checks, 2);
}

TEST_F(Entry, ACheckOnEnterOnlyLetsTabMoveOnUnchecked)
{
    int checks = 0;
    // This check never agrees, so the focus leaving on Tab shows that it was not asked; the count
    // stays at 1.
    w.walk->setCheck(w.DtPedido, [&] {
        ++checks;
        return false;
    }, ui::FieldWalk::CheckKeys::EnterOnly);
    press(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.DtPedido);
    EXPECT_EQ(checks, 1);
    press(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), w.Acrescimo);
    EXPECT_EQ(checks, 1);
}

TEST_F(Entry, FieldsLeftOutOfTheWalkKeepTheirKeys)
{
    // Once removed, the field handles Up itself and the focus stays; the other fields remain in
    // the walk.
    w.walk->remove(w.Obs);
    w.Obs->setFocus();
    press(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.Obs);
    EXPECT_TRUE(w.walk->contains(w.CodCli));
    EXPECT_FALSE(w.walk->contains(w.Obs));
}

TEST_F(Entry, FocusRequestedDuringAHandlerMovesAfterIt)
{
    QWidget* seenInHandler = nullptr;
    // Returning false keeps the walk from moving the focus itself, so the later change can come
    // from setFocusLater alone.
    w.walk->setCheck(w.DtPedido, [&] {
        ui::setFocusLater(w.Estado);
        ui::setFocusLater(w.CodCli);   // the last request wins
        seenInHandler = QApplication::focusWidget();
        return false;
    });
    press(Qt::Key_Return);
    EXPECT_EQ(seenInHandler, w.DtPedido);
    EXPECT_EQ(QApplication::focusWidget(), w.DtPedido);
    // The request waits for the event loop. Until this call the focus is still on the date field,
    // even after the key press has returned.
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.CodCli);
}

TEST_F(Entry, GridInTheWindowHoldsCellText)
{
    ui::Grid& g = *w.ListaItens;
    g.setShape(2, 5, 1, 1);
    g.setTextMatrix(0, 0, QStringLiteral("Item"));
    g.setTextMatrix(0, 1, QStringLiteral("Código"));
    g.setTextMatrix(1, 1, QStringLiteral("0000000000012"));
    // setCell selects the cell that text() reads. The code is kept as text, so its leading zeros
    // survive.
    g.setCell(1, 1);
    EXPECT_EQ(g.text(), QStringLiteral("0000000000012"));
    g.setCell(0, 0);
    EXPECT_EQ(g.text(), QStringLiteral("Item"));
    EXPECT_TRUE(w.isVisible());
}

TEST_F(Entry, WindowHasItsFixedSizeInTwips)
{
    // 6000 twips at 15 to a pixel make 400. The size is that of the outer frame, and equal minimum
    // and maximum sizes keep the window from being resized.
    EXPECT_EQ(w.frameGeometry().size(), QSize(400, 400));
    EXPECT_EQ(w.minimumSize(), w.maximumSize());
}
