#pragma once

#include <QRect>
#include <QSize>

class QWidget;

namespace ui {

// Window sizes and positions are given in twips: 15 twips to a pixel.
inline constexpr int TwipsPerPixel = 15;

constexpr int twipsToPixels(int twips)
{
    return twips >= 0 ? (twips + TwipsPerPixel / 2) / TwipsPerPixel
                      : -((-twips + TwipsPerPixel / 2) / TwipsPerPixel);
}
constexpr int pixelsToTwips(int pixels) { return pixels * TwipsPerPixel; }

inline QSize sizeFromTwips(int width, int height) { return {twipsToPixels(width), twipsToPixels(height)}; }
inline QRect rectFromTwips(int left, int top, int width, int height)
{
    return {twipsToPixels(left), twipsToPixels(top), twipsToPixels(width), twipsToPixels(height)};
}

// Gives a window a fixed size in twips: for a top-level window its outer
// size, frame and title bar included (its inside is that less the frame the
// window system draws, once known); for a child widget its size. It cannot
// be resized or maximised, and snaps back to that size.
void setFixedSizeTwips(QWidget* window, int width, int height);

// Places a control inside its parent, in twips.
void setGeometryTwips(QWidget* widget, int left, int top, int width, int height);
void moveTwips(QWidget* widget, int left, int top);

// Sets a control's font size in points, fractions included (the forms give
// sizes such as 9.75 and 8.25, which form files cannot hold), and its weight.
void setFontPoints(QWidget* widget, double points, bool bold = false);

// The size and position of a widget, in twips.
QRect geometryTwips(const QWidget* widget);

} // namespace ui
