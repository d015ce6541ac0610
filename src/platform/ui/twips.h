#pragma once

#include <QMargins>
#include <QRect>
#include <QSize>
#include <optional>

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
// be resized or maximised, and snaps back to that size. A dialog's menu
// bar is stretched across its inside.
void setFixedSizeTwips(QWidget* window, int width, int height);

// The frame the window system draws around a top-level window (title bar
// and borders): known once the window is shown, none before. Tests on a
// platform that draws no frame stand one in (ui::testing::SimulatedFrame).
QMargins frameMargins(const QWidget* window);
// A top-level window's size with its frame.
QSize outerSize(const QWidget* window);

// Centres a top-level window, frame included, on a screen of the given
// size in twips (nothing happens for an empty size). A window manager that
// frames the window later, or puts it elsewhere as it does, finds it put
// back in the middle until the window system reports it framed there;
// moved after that, the window keeps its place.
void centreTwips(QWidget* window, int screenWidth, int screenHeight);

namespace detail {
// Used by ui::testing::SimulatedFrame.
void setSimulatedFrame(std::optional<QMargins> frame);
} // namespace detail

// Places a control inside its parent, in twips.
void setGeometryTwips(QWidget* widget, int left, int top, int width, int height);
void moveTwips(QWidget* widget, int left, int top);

// Sets a control's font size in points, fractions included (the forms give
// sizes such as 9.75 and 8.25, which form files cannot hold), and its weight.
void setFontPoints(QWidget* widget, double points, bool bold = false);

// The size and position of a widget, in twips.
QRect geometryTwips(const QWidget* widget);

} // namespace ui
