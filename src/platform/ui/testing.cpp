/*
 * Stands in for the user: the boxes and modal windows handed to a Script are answered from queues
 * filled beforehand. active gives the newest script, whose onMessage, onInput and onModal record
 * what was shown and then take the front of their queue, decline or fail. fail notes the error
 * before it throws, so finished stays false even if the exception is caught on the way. current is
 * a plain global without a lock, so scripts and the windows they answer belong on one thread.
 */
#include "platform/ui/testing.h"

#include "platform/ui/twips.h"

#include <QDialog>

namespace ui::testing {

namespace {

Script* current = nullptr;

bool offers(MsgButtons buttons, Answer a)
{
    switch (buttons) {
    case MsgButtons::Ok: return a == Answer::Ok;
    case MsgButtons::OkCancel: return a == Answer::Ok || a == Answer::Cancel;
    case MsgButtons::AbortRetryIgnore: return a == Answer::Abort || a == Answer::Retry || a == Answer::Ignore;
    case MsgButtons::YesNoCancel: return a == Answer::Yes || a == Answer::No || a == Answer::Cancel;
    case MsgButtons::YesNo: return a == Answer::Yes || a == Answer::No;
    case MsgButtons::RetryCancel: return a == Answer::Retry || a == Answer::Cancel;
    }
    return false;
}

// The button of `buttons` that backs out.
Answer refusal(MsgButtons buttons)
{
    // The order decides when several fit: a box with Yes, No and Cancel is declined with No.
    for (Answer a : {Answer::No, Answer::Cancel, Answer::Abort})
        if (offers(buttons, a))
            return a;
    return Answer::Ok;
}

QString nameOf(const QDialog& dialog)
{
    return dialog.objectName().isEmpty() ? dialog.windowTitle() : dialog.objectName();
}

} // namespace

Script::Script() : previous_(current)
{
    current = this;
}

Script::~Script()
{
    // Scripts must go in the reverse order of their making, as locals do; otherwise current could
    // be left pointing at one already gone.
    current = previous_;
}

Script* Script::active()
{
    return current;
}

Script& Script::answer(Answer a)
{
    answers_.push_back(a);
    return *this;
}

Script& Script::answer(std::initializer_list<Answer> answers)
{
    answers_.insert(answers_.end(), answers.begin(), answers.end());
    return *this;
}

Script& Script::input(const QString& text)
{
    inputAnswers_.push_back(text);
    return *this;
}

Script& Script::cancelInput()
{
    inputAnswers_.push_back(std::nullopt);
    return *this;
}

Script& Script::modal(ModalHandler handler)
{
    handlers_.push_back(std::move(handler));
    return *this;
}

Script& Script::acknowledgeOkBoxes(bool on)
{
    autoOk_ = on;
    return *this;
}

Script& Script::declineUnscripted(bool on)
{
    decline_ = on;
    return *this;
}

QStringList Script::messageTexts() const
{
    QStringList texts;
    for (const auto& m : messages_)
        texts << m.text;
    return texts;
}

bool Script::finished() const
{
    return errors_.isEmpty() && answers_.empty() && inputAnswers_.empty() && handlers_.empty();
}

void Script::fail(const QString& what)
{
    errors_ << what;
    throw Unscripted(what.toStdString());
}

Answer Script::onMessage(const QString& text, MsgStyle style, const QString& caption)
{
    ShownMessage shown{text, caption, style.buttons, style.icon, style.defaultButton, Answer::Ok};
    // Looked at first, so an acknowledged OK box takes nothing from answers_: with Yes queued, an
    // OK box followed by a question gives Ok, then Yes.
    if (autoOk_ && style.buttons == MsgButtons::Ok) {
        messages_.push_back(shown);
        return Answer::Ok;
    }
    if (answers_.empty() && decline_) {
        shown.answer = refusal(style.buttons);
        messages_.push_back(shown);
        return shown.answer;
    }
    if (answers_.empty()) {
        // Recorded before the throw, with Ok in the answer field though no answer was given.
        messages_.push_back(shown);
        fail(QStringLiteral("message box without a scripted answer: ") + text);
    }
    shown.answer = answers_.front();
    // The answer is used up even when the box turns out not to offer it.
    answers_.pop_front();
    messages_.push_back(shown);
    if (!offers(style.buttons, shown.answer))
        fail(QStringLiteral("scripted answer %1 is not a button of the message box: %2")
                 .arg(int(shown.answer))
                 .arg(text));
    return shown.answer;
}

QString Script::onInput(const QString& prompt, const QString& caption, const QString& defaultText)
{
    ShownInput shown{prompt, caption, defaultText, {}};
    if (inputAnswers_.empty() && decline_) {
        inputs_.push_back(shown);
        return {};
    }
    if (inputAnswers_.empty()) {
        inputs_.push_back(shown);
        fail(QStringLiteral("input box without a scripted answer: ") + prompt);
    }
    // A cancelled box and one answered with an empty text both give and record "", and defaultText
    // plays no part in the answer.
    shown.answer = inputAnswers_.front().value_or(QString());
    inputAnswers_.pop_front();
    inputs_.push_back(shown);
    return shown.answer;
}

int Script::onModal(QDialog& dialog)
{
    modals_ << nameOf(dialog);
    if (handlers_.empty() && decline_)
        return QDialog::Rejected;
    if (handlers_.empty())
        fail(QStringLiteral("modal window without a scripted handler: ") + nameOf(dialog));
    // Taken off the queue before it runs, because the handler may itself open a modal window,
    // which then gets the next handler.
    ModalHandler handler = std::move(handlers_.front());
    handlers_.pop_front();

    // Shown like a modal window, but nothing waits here: the handler drives
    // it and closes it.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    dialog.activateWindow();
    handler(dialog);
    if (dialog.isVisible()) {
        // Noted without a throw: the caller goes on with the dialog's result, and finished turns
        // false.
        dialog.reject();
        errors_ << QStringLiteral("modal window left open by its handler: ") + nameOf(dialog);
    }
    return dialog.result();
}

SimulatedFrame::SimulatedFrame(QMargins frame) { ui::detail::setSimulatedFrame(frame); }
// Clears the frame instead of bringing back an earlier one, so unlike scripts these do not nest.
SimulatedFrame::~SimulatedFrame() { ui::detail::setSimulatedFrame(std::nullopt); }

} // namespace ui::testing
