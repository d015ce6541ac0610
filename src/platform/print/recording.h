#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace print {

// The font of a printed text, by the names the program uses ("Arial",
// "Courier New"); the printer serves them with metric-compatible fonts.
struct Font {
    QString name = QStringLiteral("Arial");
    double size = 10;  // points
    bool bold = false;
    bool italic = false;
    bool underline = false;

    friend bool operator==(const Font&, const Font&) = default;
};

// Positions and sizes below are in twips from the top left corner of the
// page's printable area; a text's y is the top of its line.
struct RecordedText {
    double x = 0;
    double y = 0;
    QString text;
    Font font;
};

struct RecordedLine {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

struct RecordedPage {
    double width = 0;   // page size in twips
    double height = 0;
    int paperSize = 0;  // paper code, or paper::Custom
    std::vector<RecordedText> texts;
    std::vector<RecordedLine> lines;

    // The page as a character grid: a cell is 120 twips wide and 240 high.
    // Each text starts in the cell nearest its position and takes one cell a
    // character; horizontal lines show as '-', vertical ones as '|', under
    // the texts. Rows lose their trailing blanks; the grid ends with its last
    // row that is not empty.
    QStringList grid() const;
};

struct RecordedDocument {
    enum class State { Printing, Ended, Killed };
    std::vector<RecordedPage> pages;
    State state = State::Printing;
};

// Where a recording printer puts its documents, in the order they started;
// tests read them back.
struct Recording {
    std::vector<RecordedDocument> documents;

    // Documents that were ended (not killed, not still printing).
    std::vector<const RecordedDocument*> ended() const;
};

} // namespace print
