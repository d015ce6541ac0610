/*
 * Checks the message boxes, input boxes and modal windows of the ui library without a user. A
 * Script is created first and loaded with answers and window handlers; msgBox, inputBox and
 * showModal then take their replies from it, and it records what was shown. A missing or
 * unsuitable reply throws Unscripted and is noted as an error, so a test fails where it would
 * otherwise wait. NameDialog and askThenOpen provide a flow in which a box opens from inside a
 * modal window. The last tests build ui::MessageBox itself and inspect the widget.
 */
#include "platform/ui/dialogs.h"
#include "platform/ui/message_box.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using ui::Answer;
using ui::MsgButtons;
using ui::MsgIcon;
using ui::testing::Script;

namespace {

const QString Title = QStringLiteral("Quelvo & Riradirozod");

// A small modal window: a name box and an OK button that confirms before
// closing, as the register windows do.
class NameDialog : public QDialog {
public:
    NameDialog()
    {
        // The script lists a modal window under this object name, which is what the tests compare
        // with modals().
        setObjectName(QStringLiteral("FrmNome"));
        auto* layout = new QVBoxLayout(this);
        name = new QLineEdit(this);
        name->setObjectName(QStringLiteral("TxtNome"));
        ok = new QPushButton(QStringLiteral("&Ok"), this);
        layout->addWidget(name);
        layout->addWidget(ok);
        // The question is asked while the window's own showModal is still running. Any answer but
        // Yes leaves the window open, so a handler that answers No has to close it by itself.
        connect(ok, &QPushButton::clicked, this, [this] {
            if (ui::msgBox(QStringLiteral("Confirma Inclusão ?"), MsgButtons::YesNo | MsgIcon::Question, Title)
                == Answer::Yes)
                accept();
        });
    }
    // Both widgets belong to the dialog through their Qt parent and are destroyed with it.
    QLineEdit* name;
    QPushButton* ok;
};

// Asks first; on Yes opens the window and reports what it did.
QString askThenOpen()
{
    if (ui::msgBox(QStringLiteral("Deseja cadastrar um nome ?"), MsgButtons::YesNo | MsgIcon::Question, Title)
        != Answer::Yes)
        return QStringLiteral("não");
    NameDialog dialog;
    if (ui::showModal(dialog) != QDialog::Accepted)
        return QStringLiteral("cancelado");
    ui::msgBox(QStringLiteral("Nome gravado !"), MsgIcon::Information, Title);
    // The dialog is a local that outlives its modal run, so its text can still be read after it
    // closes.
    return dialog.name->text();
}

} // namespace

TEST(MessageScript, AnswersInOrderAndRecordsEachBox)
{
    Script script;
    script.answer({Answer::Yes, Answer::No, Answer::Ok});

    EXPECT_EQ(ui::msgBox(QStringLiteral("Confirma a Alteração ?"), MsgButtons::YesNo | MsgIcon::Question, Title),
              Answer::Yes);
    EXPECT_EQ(ui::msgBox(QStringLiteral("Tentar gravação novamente ?"), MsgButtons::YesNo | MsgIcon::Exclamation,
                         QStringLiteral("Quelvo")),
              Answer::No);
    EXPECT_EQ(ui::msgBox(QStringLiteral("Venda excluída por outro usuário !")), Answer::Ok);

    // An assertion that stops the test, because the lines below index into the list.
    ASSERT_EQ(script.messages().size(), 3u);
    const auto& first = script.messages()[0];
    EXPECT_EQ(first.text, QStringLiteral("Confirma a Alteração ?"));
    EXPECT_EQ(first.caption, Title);
    EXPECT_EQ(first.buttons, MsgButtons::YesNo);
    EXPECT_EQ(first.icon, MsgIcon::Question);
    EXPECT_EQ(first.answer, Answer::Yes);
    EXPECT_EQ(script.messages()[1].caption, QStringLiteral("Quelvo"));
    EXPECT_EQ(script.messages()[1].icon, MsgIcon::Exclamation);
    EXPECT_EQ(script.messages()[2].buttons, MsgButtons::Ok);
    EXPECT_EQ(script.messages()[2].icon, MsgIcon::None);
    // The script records the caption as it was passed, empty here. A real MessageBox given an
    // empty caption shows the application title instead, as EscapeIsCancelOrTheOnlyButton checks.
    EXPECT_TRUE(script.messages()[2].caption.isEmpty());
    EXPECT_TRUE(script.finished());
}

TEST(MessageScript, AnswerValuesAreTheClassicNumbers)
{
    // These are the return codes of the Windows MessageBox function, so the enumerators cannot be
    // renumbered freely.
    EXPECT_EQ(int(Answer::Ok), 1);
    EXPECT_EQ(int(Answer::Cancel), 2);
    EXPECT_EQ(int(Answer::Yes), 6);
    EXPECT_EQ(int(Answer::No), 7);
    EXPECT_EQ(ui::buttonText(Answer::Yes), QStringLiteral("&Sim"));
    EXPECT_EQ(ui::buttonText(Answer::No), QStringLiteral("&Não"));
    EXPECT_EQ(ui::buttonText(Answer::Cancel), QStringLiteral("Cancelar"));
    // The operator joins three different enum types into one MsgStyle, and each part must come
    // back from its own field.
    const ui::MsgStyle style = MsgButtons::YesNoCancel | MsgIcon::Critical | ui::MsgDefault::Second;
    EXPECT_EQ(style.buttons, MsgButtons::YesNoCancel);
    EXPECT_EQ(style.icon, MsgIcon::Critical);
    EXPECT_EQ(style.defaultButton, ui::MsgDefault::Second);
}

TEST(MessageScript, ModalWindowOpenedFromAnAnswer)
{
    Script script;
    script.answer(Answer::Yes);            // "Deseja cadastrar um nome ?"
    // The handler runs inside showModal with the window already visible. The cast holds because
    // askThenOpen opens a NameDialog and no other window.
    script.modal([](QDialog& d) {
        auto& dialog = static_cast<NameDialog&>(d);
        EXPECT_TRUE(dialog.isVisible());
        QTest::keyClicks(dialog.name, QStringLiteral("Maria"));
        QTest::mouseClick(dialog.ok, Qt::LeftButton);   // asks "Confirma Inclusão ?"
    });
    // Queued ahead of the run although it is used from inside the handler: the mouse click does
    // not return until its box is answered.
    script.answer(Answer::Yes);            // "Confirma Inclusão ?"
    script.answer(Answer::Ok);             // "Nome gravado !"

    EXPECT_EQ(askThenOpen(), QStringLiteral("Maria"));
    EXPECT_EQ(script.messageTexts(),
              QStringList({QStringLiteral("Deseja cadastrar um nome ?"), QStringLiteral("Confirma Inclusão ?"),
                           QStringLiteral("Nome gravado !")}));
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmNome")});
    EXPECT_TRUE(script.finished()) << script.errors().join(QLatin1Char('\n')).toStdString();
}

TEST(MessageScript, NoAnswerOpensNoWindow)
{
    Script script;
    // No further replies are queued, so finished() also shows that the flow stopped after the
    // first question.
    script.answer(Answer::No);
    EXPECT_EQ(askThenOpen(), QStringLiteral("não"));
    EXPECT_TRUE(script.modals().isEmpty());
    EXPECT_TRUE(script.finished());
}

TEST(MessageScript, WindowClosedByItsHandlerWithCancel)
{
    Script script;
    script.answer(Answer::Yes).modal([](QDialog& d) {
        auto& dialog = static_cast<NameDialog&>(d);
        QTest::mouseClick(dialog.ok, Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());   // answered No: it stays open
        // The handler must close the window before it returns; one left open would be recorded as
        // an error and finished() would fail.
        dialog.reject();
    });
    script.answer(Answer::No);
    EXPECT_EQ(askThenOpen(), QStringLiteral("cancelado"));
    EXPECT_TRUE(script.finished());
}

TEST(MessageScript, AMessageWithoutAnAnswerFailsInsteadOfBlocking)
{
    Script script;
    EXPECT_THROW(ui::msgBox(QStringLiteral("Sem resposta")), ui::testing::Unscripted);
    // The box is recorded both as a message and as an error before the exception leaves msgBox.
    // That error makes finished() false even though no reply is left in the queue.
    ASSERT_EQ(script.errors().size(), 1);
    EXPECT_TRUE(script.errors()[0].contains(QStringLiteral("Sem resposta")));
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_FALSE(script.finished());
}

TEST(MessageScript, AnAnswerThatIsNotAButtonFails)
{
    Script script;
    // A box without a style has just an OK button, so Yes is refused and not passed back as an
    // impossible result.
    script.answer(Answer::Yes);
    EXPECT_THROW(ui::msgBox(QStringLiteral("Só OK")), ui::testing::Unscripted);
    EXPECT_EQ(script.errors().size(), 1);
}

TEST(MessageScript, AModalWindowWithoutAHandlerFails)
{
    Script script;
    QDialog dialog;
    // With no object name set, modals() lists the window by its title.
    dialog.setWindowTitle(QStringLiteral("Sem roteiro"));
    EXPECT_THROW(ui::showModal(dialog), ui::testing::Unscripted);
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("Sem roteiro")});
}

TEST(MessageScript, AWindowLeftOpenIsRejectedAndReported)
{
    Script script;
    // A handler that does nothing is treated more mildly than a missing one: showModal hides the
    // window and returns Rejected, with an error in the script but no exception.
    script.modal([](QDialog&) {});
    QDialog dialog;
    EXPECT_EQ(ui::showModal(dialog), QDialog::Rejected);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(script.errors().size(), 1);
}

TEST(MessageScript, HandlerResultComesBack)
{
    Script script;
    // A result other than Accepted (1) or Rejected (0) passes through unchanged.
    script.modal([](QDialog& d) { d.done(3); });
    QDialog dialog;
    EXPECT_EQ(ui::showModal(dialog), 3);
    EXPECT_TRUE(script.finished());
}

TEST(MessageScript, OkBoxesCanBeAcknowledgedWithoutAnswers)
{
    Script script;
    // Boxes with OK as their one button are answered without touching the queue, so No is still
    // there for the Yes/No box. Both boxes are recorded all the same.
    script.acknowledgeOkBoxes().answer(Answer::No);
    EXPECT_EQ(ui::msgBox(QStringLiteral("Aviso !"), MsgIcon::Exclamation), Answer::Ok);
    EXPECT_EQ(ui::msgBox(QStringLiteral("Confirma ?"), MsgButtons::YesNo), Answer::No);
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(script.finished());
}

TEST(MessageScript, ScriptsNest)
{
    Script outer;
    outer.answer(Answer::Yes);
    {
        // The newest script takes over until its scope ends, then the outer one is active again.
        // The outer Yes is not used up by box "a" and is still there for box "b".
        Script inner;
        inner.answer(Answer::No);
        EXPECT_EQ(Script::active(), &inner);
        EXPECT_EQ(ui::msgBox(QStringLiteral("a"), MsgButtons::YesNo), Answer::No);
    }
    EXPECT_EQ(Script::active(), &outer);
    EXPECT_EQ(ui::msgBox(QStringLiteral("b"), MsgButtons::YesNo), Answer::Yes);
}

TEST(InputScript, AnswersTypedTextAndCancel)
{
    Script script;
    // Typed text comes back with its spaces untrimmed, so callers get "  123  ". Cancelling
    // returns an empty string and not the default "1" offered by the second box.
    script.input(QStringLiteral("  123  ")).cancelInput();

    EXPECT_EQ(ui::inputBox(QStringLiteral("Digite o número do documento a procurar"), Title),
              QStringLiteral("  123  "));
    EXPECT_EQ(ui::inputBox(QStringLiteral("Digite o numero desejado"), Title, QStringLiteral("1")), QString());

    ASSERT_EQ(script.inputs().size(), 2u);
    EXPECT_EQ(script.inputs()[0].prompt, QStringLiteral("Digite o número do documento a procurar"));
    EXPECT_EQ(script.inputs()[0].caption, Title);
    EXPECT_EQ(script.inputs()[1].defaultText, QStringLiteral("1"));
    EXPECT_EQ(script.inputs()[1].answer, QString());
    EXPECT_TRUE(script.finished());
}

TEST(InputScript, AnInputBoxWithoutAnAnswerFails)
{
    Script script;
    EXPECT_THROW(ui::inputBox(QStringLiteral("?")), ui::testing::Unscripted);
    EXPECT_EQ(script.errors().size(), 1);
}

TEST(MessageScript, AnUnansweredBoxInsideAClickStillFails)
{
    Script script;
    script.answer(Answer::Yes).modal([](QDialog& d) {
        auto& dialog = static_cast<NameDialog&>(d);
        // "Confirma Inclusão ?" has no answer: the click fails the test
        // instead of waiting for a user.
        EXPECT_THROW(QTest::mouseClick(dialog.ok, Qt::LeftButton), ui::testing::Unscripted);
        // The exception left the click handler before accept() could run, so the window is still
        // open and has to be closed here. It is caught inside the handler, which lets showModal
        // return normally.
        dialog.reject();
    });
    EXPECT_EQ(askThenOpen(), QStringLiteral("cancelado"));
    EXPECT_EQ(script.errors().size(), 1);
}

TEST(MessageBoxWindow, PortugueseButtonsIconAndDefault)
{
    ui::MessageBox box(QStringLiteral("Linha 1\rLinha 2"), MsgButtons::YesNo | MsgIcon::Question | ui::MsgDefault::Second,
                       Title);
    EXPECT_EQ(box.windowTitle(), Title);
    // A lone carriage return in the message becomes a line feed, so the text shows on two lines.
    EXPECT_EQ(box.text(), QStringLiteral("Linha 1\nLinha 2"));
    EXPECT_EQ(box.icon(), QMessageBox::Question);
    ASSERT_NE(box.buttonFor(Answer::Yes), nullptr);
    EXPECT_EQ(box.buttonFor(Answer::Yes)->text(), QStringLiteral("&Sim"));
    EXPECT_EQ(box.buttonFor(Answer::No)->text(), QStringLiteral("&Não"));
    // A button that is not part of the set gives a null pointer, so check the result before using
    // it.
    EXPECT_EQ(box.buttonFor(Answer::Cancel), nullptr);
    // Second counts in button order: Yes comes first, which makes No the default.
    EXPECT_EQ(box.defaultButton(), box.buttonFor(Answer::No));
    box.buttonFor(Answer::Yes)->click();
    EXPECT_EQ(box.answer(), Answer::Yes);
}

TEST(MessageBoxWindow, EscapeIsCancelOrTheOnlyButton)
{
    ui::MessageBox ask(QStringLiteral("?"), MsgButtons::YesNoCancel, {});
    EXPECT_EQ(ask.escapeButton(), ask.buttonFor(Answer::Cancel));
    EXPECT_EQ(ask.buttonFor(Answer::Cancel)->text(), QStringLiteral("Cancelar"));
    // Nothing was clicked, and answer() falls back to the escape button's value.
    EXPECT_EQ(ask.answer(), Answer::Cancel);   // closed without a button

    ui::MessageBox note(QStringLiteral("Aviso !"), MsgIcon::Exclamation, {});
    EXPECT_EQ(note.icon(), QMessageBox::Warning);
    EXPECT_EQ(note.buttonFor(Answer::Ok)->text(), QStringLiteral("OK"));
    // With a single button, Escape has to mean that one; here it stands for OK.
    EXPECT_EQ(note.escapeButton(), note.buttonFor(Answer::Ok));
    EXPECT_EQ(note.windowTitle(), ui::applicationTitle());
}

// A message box as the window manager frames it: a title bar with the
// title and a close button only, wide enough for the whole title even when
// the message is short.
TEST(MessageBoxLook, TitleBarHasNoMinimiseOrMaximiseAndTheTitleFits)
{
    // The one-character message is the hard case: the text asks for almost no width, so the title
    // has to set it. The longer ones check that the same rule holds when the text is wider.
    for (const char* texto : {"?", "Aviso !", "Confirma impressão da Fatura ?"}) {
        SCOPED_TRACE(texto);
        ui::MessageBox box(QString::fromUtf8(texto), MsgButtons::Ok | MsgIcon::Exclamation, Title);
        // Shown without a modal loop, so the test goes on. Events are processed before flags and
        // width are read, to let the window take its final size.
        box.show();
        QApplication::processEvents();
        const Qt::WindowFlags f = box.windowFlags();
        EXPECT_TRUE(f & Qt::CustomizeWindowHint);
        EXPECT_TRUE(f & Qt::WindowTitleHint);
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint);
        QFont negrito = box.font();
        negrito.setBold(true);
        // The title is measured in a bold copy of the box's font. If it came to 200 pixels, the
        // box would have to be at least 260 wide.
        EXPECT_GE(box.width(), QFontMetrics(negrito).horizontalAdvance(Title) + 60);
        box.close();
    }
}
