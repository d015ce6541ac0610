#pragma once

#include "platform/print/error.h"
#include "platform/print/paper.h"
#include "platform/print/recording.h"

#include <QString>
#include <memory>
#include <vector>

namespace print {

// A printer that documents can go to.
struct Device {
    enum class Kind { System, Pdf, Recording };

    QString name;
    Kind kind = Kind::Pdf;
    bool isDefault = false;                // the system's default printer
    QString folder;                        // Pdf: the folder the files go to
    std::shared_ptr<Recording> recording;  // Recording: where the pages go

    // The PDF printer: every document becomes a new file in `folder`.
    static Device pdf(const QString& folder);
    // A printer that keeps every page as positioned texts and lines.
    static Device recorder(std::shared_ptr<Recording> recording);
};

// The printers of this machine: the system's printers (its default marked)
// followed by the PDF printer writing into `pdfFolder`, which is always there.
std::vector<Device> availablePrinters(const QString& pdfFolder);

// Index of the printer documents go to when none is chosen: the system's
// default, else the PDF printer, else the first. Throws Error 482 when the
// list is empty.
std::size_t defaultPrinter(const std::vector<Device>& devices);

// Units of positions and text sizes.
enum class ScaleMode {
    Twips = 1,
    Points = 2,
    Characters = 4,   // a cell 120 twips wide, 240 twips high
    Inches = 5,
    Millimeters = 6,
    Centimeters = 7,
};

// The printer the program prints through. Settings and position are kept
// between documents; a document starts with the first text, line or new
// page, goes to the printer chosen at that moment, and is handed over by
// endDoc() or dropped by killDoc().
//
// Positions are in the current scale, counted from the top left corner of
// the printable area; currentY is the top of the next line of text. Page
// width and height are always in twips. With no printer in the list, every
// setting, output and measure throws Error 482.
//
// Text drawn below the page is not carried over to a new page: the caller
// breaks pages. Needs a QGuiApplication (fonts).
class Printer {
public:
    Printer();
    explicit Printer(std::vector<Device> devices);
    ~Printer();  // a document still printing is dropped
    Printer(const Printer&) = delete;
    Printer& operator=(const Printer&) = delete;

    // The printer list; setting it chooses its default printer.
    void setDevices(std::vector<Device> devices);
    const std::vector<Device>& devices() const;
    // Chooses the printer for the next document; false when no printer has
    // that name.
    bool select(const QString& name);
    // The chosen printer; throws Error 482 when the list is empty.
    const Device& device() const;

    ScaleMode scaleMode() const;
    void setScaleMode(ScaleMode mode);

    double currentX() const;
    double currentY() const;
    void setCurrentX(double x);
    void setCurrentY(double y);

    QString fontName() const;
    double fontSize() const;
    bool fontBold() const;
    bool fontItalic() const;
    bool fontUnderline() const;
    const Font& font() const;
    void setFontName(const QString& name);
    void setFontSize(double points);
    void setFontBold(bool on);
    void setFontItalic(bool on);
    void setFontUnderline(bool on);

    // A paper code of print::paper (Error 380 for an unknown one); setting
    // the width or height makes the paper paper::Custom. Changes take effect
    // on the next page started.
    int paperSize() const;
    void setPaperSize(int code);
    double width() const;   // twips
    double height() const;  // twips
    void setWidth(double twips);
    void setHeight(double twips);

    // Prints text at the current position; currentX moves past it.
    void printText(const QString& text);
    // Prints text, then ends the line: currentX returns to 0 and currentY
    // moves down by the line height of the current font.
    void printLine(const QString& text = {});
    // A straight line; the current position moves to its end.
    void line(double x1, double y1, double x2, double y2);
    // Ends the page (starting the document if need be); the position returns
    // to the top left corner.
    void newPage();
    // Hands the document to the printer; nothing happens when none started.
    void endDoc();
    // Drops the document being printed, if any; never throws.
    void killDoc() noexcept;

    // Size of a text in the current font and scale.
    double textWidth(const QString& text) const;
    double textHeight(const QString& text = {}) const;

    bool printing() const;  // a document has started and not ended
    int page() const;       // number of the page being printed, from 1
    // The file the last ended document was written to (PDF printer only).
    QString lastFile() const;

private:
    struct State;
    std::unique_ptr<State> d_;
};

// The printer a window prints on: the one set for it when there is one (a
// recording printer in tests), else a printer of its own over this
// machine's printers, whose PDF printer writes into `pdfFolder`.
class ChosenPrinter {
public:
    ChosenPrinter(Printer* chosen, const QString& pdfFolder);
    ~ChosenPrinter();
    ChosenPrinter(const ChosenPrinter&) = delete;
    ChosenPrinter& operator=(const ChosenPrinter&) = delete;

    Printer& operator*() const { return *printer_; }
    Printer* operator->() const { return printer_; }

private:
    std::unique_ptr<Printer> own_;
    Printer* printer_;
};

} // namespace print
