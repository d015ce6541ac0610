#pragma once

// Internal: the fonts and metrics behind print::Font.

#include "platform/print/recording.h"

#include <QFont>

namespace print::detail {

// The family that serves a font name: Arial, Courier New and Times New Roman
// map to their metric-compatible Liberation fonts, so text keeps its widths.
QString familyFor(const QString& name);

// A QFont whose pixel size is the font size in twips (20 to the point), for
// drawing in a twips coordinate system.
QFont qFont(const Font& font);

struct Metrics {
    double ascent = 0;       // twips from the top of the line to the baseline
    double lineHeight = 0;   // twips from one line to the next
};
Metrics metrics(const Font& font);
double textWidth(const Font& font, const QString& text);  // twips

} // namespace print::detail
