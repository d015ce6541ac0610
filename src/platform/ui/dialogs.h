#pragma once

#include <QString>

class QDialog;

namespace ui {

// The button that closed a message box. Each has a fixed number (6 is Yes),
// the one the shop's code compares answers with.
enum class Answer { Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Which buttons a message box offers.
enum class MsgButtons { Ok = 0, OkCancel = 1, AbortRetryIgnore = 2, YesNoCancel = 3, YesNo = 4, RetryCancel = 5 };

// Its icon.
enum class MsgIcon { None = 0, Critical = 16, Question = 32, Exclamation = 48, Information = 64 };

// Which of its buttons Enter presses when the box opens (the first one
// unless told otherwise).
enum class MsgDefault { First = 0, Second = 256, Third = 512 };

// Buttons, icon and default button of a message box, written as
// `MsgButtons::YesNo | MsgIcon::Question`.
struct MsgStyle {
    MsgButtons buttons = MsgButtons::Ok;
    MsgIcon icon = MsgIcon::None;
    MsgDefault defaultButton = MsgDefault::First;

    constexpr MsgStyle() = default;
    constexpr MsgStyle(MsgButtons b) : buttons(b) {}
    constexpr MsgStyle(MsgIcon i) : icon(i) {}
    constexpr MsgStyle(MsgDefault d) : defaultButton(d) {}
    bool operator==(const MsgStyle&) const = default;
};

constexpr MsgStyle operator|(MsgStyle a, MsgStyle b)
{
    MsgStyle s = a;
    if (b.buttons != MsgButtons::Ok) s.buttons = b.buttons;
    if (b.icon != MsgIcon::None) s.icon = b.icon;
    if (b.defaultButton != MsgDefault::First) s.defaultButton = b.defaultButton;
    return s;
}
constexpr MsgStyle operator|(MsgButtons a, MsgIcon b) { return MsgStyle(a) | MsgStyle(b); }
constexpr MsgStyle operator|(MsgIcon a, MsgButtons b) { return MsgStyle(a) | MsgStyle(b); }
constexpr MsgStyle operator|(MsgButtons a, MsgDefault b) { return MsgStyle(a) | MsgStyle(b); }

// Shows a modal message box and answers the button pressed. A carriage
// return alone breaks the line, as "\n" does. An empty caption shows the
// application's title. Every message box of the program goes through here,
// so a test can answer it (ui::testing::Script).
Answer msgBox(const QString& text, MsgStyle style = {}, const QString& caption = {});

// Asks a question whose "Sim" destroys or undoes work (a deletion, a
// reversal, a file replaced): Sim/Não with the question icon, "Não" pressed
// by Enter, so that one key never loses anything. True for "Sim".
bool confirmaPerda(const QString& text, const QString& caption = {});

// Asks for one line of text; answers it, or "" when the user cancels.
QString inputBox(const QString& prompt, const QString& caption = {}, const QString& defaultText = {});

// Shows `dialog` modally and answers its result (QDialog::Accepted,
// QDialog::Rejected or the value given to done()). Every modal window of
// the program opens through here.
int showModal(QDialog& dialog);

// The caption an empty caption stands for: the application's title. It is
// kept here rather than as the toolkit's display name, which the window
// system would append to every window's title.
QString applicationTitle();
void setApplicationTitle(const QString& title);

// The text of a button as the user sees it ("&Sim", "&Não", "OK", "Cancelar", ...).
QString buttonText(Answer button);

} // namespace ui
