#pragma once

namespace ui {

// The rules every window of the program follows, whatever window it is:
// - Enter on a focused push button or tool button presses it, as Space
//   does, in main windows as in dialogs;
// - while the focus is inside a panel of a window (a frame or group box
//   standing on the window, or on a main window's central area), the access
//   keys (Alt+letter) of the buttons, check boxes, option buttons and labels
//   in that panel win over the menu bar's and the rest of the window's, so
//   a panel opened over a window is worked without the mouse;
// - disabled text (captions of disabled check boxes, option buttons,
//   labels and boxes) keeps a dark grey that reads on the windows' grey
//   backgrounds;
// - text the user pastes or drops into a line edit follows the entry rules
//   (ui::installEntryRules);
// - a modal window (the login, a message box, a dialog shown modally) that
//   gets minimised is restored at once, so the program never hides behind
//   a window the user cannot see.
// Installed once for the running application; later calls do nothing.
// ui::setFixedSizeTwips installs them, so every window held at its size
// in twips follows them; so do the message and input boxes and
// ui::showModal.
void instalaRegrasDeJanela();

// The grey of disabled text.
inline constexpr unsigned CorDesabilitado = 0x505050;

} // namespace ui
