#pragma once

#include <QSize>
#include <QString>
#include <QStringList>

// Small services of the desktop: the beep, opening addresses, the
// calculator, pauses and the screen's size.
namespace os {

// The system beep.
void beep();

// Opens a web address ("https://...", "mailto:...", "www.loja.com.br" as
// http) or a file or folder path with the desktop's handler for it. False
// when nothing could open it.
bool openAddress(const QString& address);

// The desktop calculators looked for on the PATH, in order of preference.
QStringList calculatorNames();

// The full path of the first calculator found on the PATH, or empty.
QString findCalculator();

// Starts the calculator without waiting for it. False when none is installed
// or it cannot be started; the caller then tells the user.
bool startCalculator();

// Blocks the calling thread for this many milliseconds (no events run).
void sleepMilliseconds(int milliseconds);

// Window sizes in twips convert at this many twips to a pixel.
inline constexpr int TwipsPerPixel = 15;

// The primary screen's width and height in twips; empty when there is no
// screen.
QSize screenSizeTwips();

} // namespace os
