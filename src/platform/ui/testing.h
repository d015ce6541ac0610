#pragma once

#include "platform/ui/dialogs.h"

#include <QMargins>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <stdexcept>
#include <vector>

class QDialog;

namespace ui::testing {

// Thrown when a message box, input box or modal window opens and the
// installed script has nothing left to answer it with.
class Unscripted : public std::logic_error {
public:
    using std::logic_error::logic_error;
};

// A message box as the program showed it, and the answer it got.
struct ShownMessage {
    QString text;
    QString caption;      // as passed; empty means the application's title
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::First;
    Answer answer = Answer::Ok;
};

// An input box as the program showed it, and the text it answered.
struct ShownInput {
    QString prompt;
    QString caption;
    QString defaultText;
    QString answer;
};

// Answers the program's message boxes, input boxes and modal windows while
// it lives, so no test ever waits on a real modal loop.
//
// Message boxes take their answers in order; each one is recorded. Input
// boxes likewise. Each modal window is shown (not run modally) and handed to
// the next handler, which drives it and closes it (accept(), reject(),
// done(), or a button that does so); a window left open is rejected and
// reported. A box or window that finds no answer left, or an answer that is
// not one of the box's buttons, is recorded in errors() and Unscripted is
// thrown: a test fails instead of blocking.
//
// Scripts nest: a new one stands in for the one before until it is gone.
class Script {
public:
    using ModalHandler = std::function<void(QDialog&)>;

    Script();
    ~Script();
    Script(const Script&) = delete;
    Script& operator=(const Script&) = delete;

    // --- What to answer, in order ---
    Script& answer(Answer a);
    Script& answer(std::initializer_list<Answer> answers);
    Script& input(const QString& text);      // the text typed, then OK
    Script& cancelInput();                   // Cancel: the box answers ""
    Script& modal(ModalHandler handler);
    // Boxes whose only button is OK take it without a scripted answer (they
    // are still recorded). Off by default.
    Script& acknowledgeOkBoxes(bool on = true);
    // Boxes and windows with nothing scripted left for them decline, as a
    // clerk backing out would, and are recorded all the same: a message box
    // takes "Não", else "Cancelar", else "Abortar" (OK when it has only
    // that), an input box is cancelled, a modal window is rejected. Off by
    // default.
    Script& declineUnscripted(bool on = true);

    // --- What happened ---
    const std::vector<ShownMessage>& messages() const { return messages_; }
    QStringList messageTexts() const;
    const std::vector<ShownInput>& inputs() const { return inputs_; }
    // Object names (or titles, when unnamed) of the modal windows shown.
    const QStringList& modals() const { return modals_; }
    // Boxes and windows that found no answer, windows left open.
    const QStringList& errors() const { return errors_; }
    // Answers and handlers not used yet.
    int pendingAnswers() const { return int(answers_.size()); }
    int pendingInputs() const { return int(inputAnswers_.size()); }
    int pendingModals() const { return int(handlers_.size()); }
    // True when everything scripted was used and nothing went wrong.
    bool finished() const;

    // --- Used by ui::msgBox, ui::inputBox and ui::showModal ---
    static Script* active();
    Answer onMessage(const QString& text, MsgStyle style, const QString& caption);
    QString onInput(const QString& prompt, const QString& caption, const QString& defaultText);
    int onModal(QDialog& dialog);

private:
    [[noreturn]] void fail(const QString& what);

    Script* previous_ = nullptr;
    std::deque<Answer> answers_;
    std::deque<std::optional<QString>> inputAnswers_;
    std::deque<ModalHandler> handlers_;
    std::vector<ShownMessage> messages_;
    std::vector<ShownInput> inputs_;
    QStringList modals_;
    QStringList errors_;
    bool autoOk_ = false;
    bool decline_ = false;
};

// While it lives, every top-level window is taken to have this frame (title
// bar and borders) around its inside, as a window manager would draw it:
// windows held at an outer size get that size less the frame, and centring
// counts it. The offscreen platform draws no title bar of its own.
class SimulatedFrame {
public:
    explicit SimulatedFrame(QMargins frame);
    ~SimulatedFrame();
    SimulatedFrame(const SimulatedFrame&) = delete;
    SimulatedFrame& operator=(const SimulatedFrame&) = delete;
};

} // namespace ui::testing
