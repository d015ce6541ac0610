#pragma once

// Internal: what the printer asks of the device that receives a document.

#include "platform/print/recording.h"

#include <QString>
#include <memory>

namespace print::detail {

struct PageSetup {
    double width = 0;   // twips
    double height = 0;  // twips
    int paperSize = 0;  // paper code, or paper::Custom
};

// One document on its way to a device. Coordinates are twips from the top
// left corner of the printable area; a text's y is the top of its line.
// Failures of the device throw print::Error 482.
class Backend {
public:
    virtual ~Backend() = default;
    virtual void beginPage(const PageSetup& page) = 0;
    virtual void text(double x, double y, const QString& text, const Font& font) = 0;
    virtual void line(double x1, double y1, double x2, double y2) = 0;
    virtual void endPage() {}
    // Hands the document over; answers the file written, if any.
    virtual QString finish() = 0;
    // Drops the document; nothing of it reaches the device.
    virtual void abort() noexcept = 0;
};

std::unique_ptr<Backend> makeRecordingBackend(std::shared_ptr<Recording> recording);
std::unique_ptr<Backend> makePdfBackend(const QString& folder);
std::unique_ptr<Backend> makeSystemBackend(const QString& printerName);

} // namespace print::detail
