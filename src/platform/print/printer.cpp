/*
 * Drives one print document at a time, passing text, lines and page breaks from Printer to a
 * backend made for the selected device. Position, font, paper and the running document live in
 * State, where positions and sizes are held in twips and positions are converted to the current
 * scale at the interface. The first output makes the backend and opens a page; later output reuses
 * both until newPage closes the page, or endDoc or killDoc closes the document.
 */
#include "platform/print/printer.h"

#include "platform/print/backend.h"
#include "platform/print/fonts.h"

namespace print {

Device Device::pdf(const QString& folder)
{
    Device device;
    device.name = QStringLiteral("Imprimir em PDF");
    device.kind = Kind::Pdf;
    device.folder = folder;
    return device;
}

Device Device::recorder(std::shared_ptr<Recording> recording)
{
    Device device;
    device.name = QStringLiteral("Gravação de páginas");
    device.kind = Kind::Recording;
    device.recording = std::move(recording);
    return device;
}

std::size_t defaultPrinter(const std::vector<Device>& devices)
{
    if (devices.empty())
        raise(err::PrinterError, QStringLiteral("nenhuma impressora instalada"));
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].kind == Device::Kind::System && devices[i].isDefault)
            return i;
    for (std::size_t i = 0; i < devices.size(); ++i)
        if (devices[i].kind == Device::Kind::Pdf)
            return i;
    // Reached when no system printer is marked default and there is no PDF printer, as in a list
    // of recorders alone.
    return 0;
}

namespace {

double twipsPerUnitX(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::Twips: return 1;
    case ScaleMode::Points: return 20;
    case ScaleMode::Characters: return 120;
    case ScaleMode::Inches: return TwipsPerInch;
    case ScaleMode::Millimeters: return TwipsPerInch / 25.4;
    case ScaleMode::Centimeters: return TwipsPerInch / 2.54;
    }
    return 1;
}

// Only the character cell is taller than it is wide: 2 characters down are 480 twips, 2 across are
// 240.
double twipsPerUnitY(ScaleMode mode)
{
    return mode == ScaleMode::Characters ? 240 : twipsPerUnitX(mode);
}

// An enum can hold a cast integer that names no scale, such as 3, which falls between Points and
// Characters.
bool known(ScaleMode mode)
{
    switch (mode) {
    case ScaleMode::Twips: case ScaleMode::Points: case ScaleMode::Characters:
    case ScaleMode::Inches: case ScaleMode::Millimeters: case ScaleMode::Centimeters:
        return true;
    }
    return false;
}

} // namespace

struct Printer::State {
    std::vector<Device> devices;
    std::size_t selected = 0;

    ScaleMode scale = ScaleMode::Twips;
    double x = 0;  // twips
    double y = 0;
    Font font;
    int paper = paper::A4;
    // The dereference relies on paperSizeTwips knowing A4. Size and paper code must change
    // together.
    QSizeF size = *paperSizeTwips(paper::A4);

    // The line height of the last font asked, measured once per font.
    Font lineFont;
    double lineHeightOfFont = -1;

    std::unique_ptr<detail::Backend> backend;  // set while a document is printing
    // False after newPage while the backend lives on; the next output begins the page, with the
    // paper set by then.
    bool pageOpen = false;
    int page = 1;
    QString lastFile;

    void require() const
    {
        if (devices.empty())
            raise(err::PrinterError, QStringLiteral("nenhuma impressora instalada"));
    }

    void openPage()
    {
        require();
        if (!backend) {
            // The selection is read only when a document starts, so select() during printing
            // affects the next one.
            const Device& device = devices[selected];
            switch (device.kind) {
            case Device::Kind::System: backend = detail::makeSystemBackend(device.name); break;
            case Device::Kind::Pdf: backend = detail::makePdfBackend(device.folder); break;
            case Device::Kind::Recording: backend = detail::makeRecordingBackend(device.recording); break;
            }
            page = 1;
        }
        if (!pageOpen) {
            backend->beginPage({size.width(), size.height(), paper});
            pageOpen = true;
        }
    }

    double lineHeight()
    {
        // Comparing the whole font here spares the font setters from clearing the cached height.
        if (lineHeightOfFont < 0 || !(lineFont == font)) {
            lineFont = font;
            lineHeightOfFont = detail::metrics(font).lineHeight;
        }
        return lineHeightOfFont;
    }

    // Font, scale, paper and lastFile are left alone, so they carry over to the next document.
    void reset()
    {
        backend.reset();
        pageOpen = false;
        page = 1;
        x = y = 0;
    }
};

Printer::Printer() : d_(std::make_unique<State>()) {}

Printer::Printer(std::vector<Device> devices) : Printer()
{
    setDevices(std::move(devices));
}

Printer::~Printer()
{
    killDoc();
}

void Printer::setDevices(std::vector<Device> devices)
{
    d_->devices = std::move(devices);
    // defaultPrinter raises on an empty list, which is accepted here and reported when the printer
    // is used.
    d_->selected = d_->devices.empty() ? 0 : defaultPrinter(d_->devices);
}

const std::vector<Device>& Printer::devices() const { return d_->devices; }

bool Printer::select(const QString& name)
{
    for (std::size_t i = 0; i < d_->devices.size(); ++i) {
        // The first of equal names wins; a miss keeps the earlier choice.
        if (d_->devices[i].name == name) {
            d_->selected = i;
            return true;
        }
    }
    return false;
}

const Device& Printer::device() const
{
    d_->require();
    return d_->devices[d_->selected];
}

ScaleMode Printer::scaleMode() const { return d_->scale; }

void Printer::setScaleMode(ScaleMode mode)
{
    d_->require();
    if (!known(mode))
        raise(err::InvalidValue, QStringLiteral("escala %1").arg(int(mode)));
    d_->scale = mode;
}

// Because the position is held in twips, it stays put when the scale changes: 1440 reads as 1 in
// Inches and 72 in Points.
double Printer::currentX() const { return d_->x / twipsPerUnitX(d_->scale); }
double Printer::currentY() const { return d_->y / twipsPerUnitY(d_->scale); }

void Printer::setCurrentX(double x)
{
    d_->require();
    d_->x = x * twipsPerUnitX(d_->scale);
}

void Printer::setCurrentY(double y)
{
    d_->require();
    d_->y = y * twipsPerUnitY(d_->scale);
}

QString Printer::fontName() const { return d_->font.name; }
double Printer::fontSize() const { return d_->font.size; }
bool Printer::fontBold() const { return d_->font.bold; }
bool Printer::fontItalic() const { return d_->font.italic; }
bool Printer::fontUnderline() const { return d_->font.underline; }
const Font& Printer::font() const { return d_->font; }

void Printer::setFontName(const QString& name)
{
    d_->require();
    d_->font.name = name;
}

void Printer::setFontSize(double points)
{
    d_->require();
    // Written as a negation so that NaN, which fails both comparisons, is refused as well.
    if (!(points > 0 && points <= 2048))
        raise(err::InvalidValue, QStringLiteral("tamanho de fonte %1").arg(points));
    d_->font.size = points;
}

void Printer::setFontBold(bool on)
{
    d_->require();
    d_->font.bold = on;
}

void Printer::setFontItalic(bool on)
{
    d_->require();
    d_->font.italic = on;
}

void Printer::setFontUnderline(bool on)
{
    d_->require();
    d_->font.underline = on;
}

int Printer::paperSize() const { return d_->paper; }

void Printer::setPaperSize(int code)
{
    d_->require();
    const auto size = paperSizeTwips(code);
    // paper::Custom has no listed size, so it is refused here; it comes about through setWidth or
    // setHeight.
    if (!size)
        raise(err::InvalidValue, QStringLiteral("papel %1").arg(code));
    d_->paper = code;
    d_->size = *size;
}

double Printer::width() const { return d_->size.width(); }
double Printer::height() const { return d_->size.height(); }

void Printer::setWidth(double twips)
{
    d_->require();
    if (!(twips >= 1))
        raise(err::InvalidValue, QStringLiteral("largura %1").arg(twips));
    d_->size.setWidth(twips);
    d_->paper = paper::Custom;
}

void Printer::setHeight(double twips)
{
    d_->require();
    if (!(twips >= 1))
        raise(err::InvalidValue, QStringLiteral("altura %1").arg(twips));
    d_->size.setHeight(twips);
    d_->paper = paper::Custom;
}

void Printer::printText(const QString& text)
{
    d_->openPage();
    d_->backend->text(d_->x, d_->y, text, d_->font);
    d_->x += detail::textWidth(d_->font, text);
}

void Printer::printLine(const QString& text)
{
    // The line ends at once: the text's width would move nothing.
    d_->openPage();
    d_->backend->text(d_->x, d_->y, text, d_->font);
    d_->x = 0;
    d_->y += d_->lineHeight();
}

void Printer::line(double x1, double y1, double x2, double y2)
{
    d_->openPage();
    // In Characters, an end at (10, 2) becomes 1200 by 480 twips.
    const double fx = twipsPerUnitX(d_->scale);
    const double fy = twipsPerUnitY(d_->scale);
    d_->backend->line(x1 * fx, y1 * fy, x2 * fx, y2 * fy);
    d_->x = x2 * fx;
    d_->y = y2 * fy;
}

void Printer::newPage()
{
    // With no page open this begins one first, so two calls in a row leave a blank page.
    d_->openPage();
    d_->backend->endPage();
    d_->pageOpen = false;
    ++d_->page;
    d_->x = d_->y = 0;
}

void Printer::endDoc()
{
    d_->require();
    if (!d_->backend)
        return;
    // The document leaves the Printer before the calls that may throw, so a failure still leaves
    // it idle and ready for another. The page flag is copied first because reset() clears it.
    std::unique_ptr<detail::Backend> backend = std::move(d_->backend);
    const bool pageOpen = d_->pageOpen;
    d_->reset();
    try {
        // After a newPage with no output since, no page is open, and no blank one is added at the
        // end.
        if (pageOpen)
            backend->endPage();
        d_->lastFile = backend->finish();
    } catch (...) {
        backend->abort();
        throw;
    }
}

void Printer::killDoc() noexcept
{
    if (d_->backend)
        d_->backend->abort();
    d_->reset();
}

double Printer::textWidth(const QString& text) const
{
    d_->require();
    return detail::textWidth(d_->font, text) / twipsPerUnitX(d_->scale);
}

double Printer::textHeight(const QString& text) const
{
    d_->require();
    // Two line feeds make 3 lines; empty text still counts as 1.
    const double lines = text.isEmpty() ? 1 : text.count(QLatin1Char('\n')) + 1;
    return lines * d_->lineHeight() / twipsPerUnitY(d_->scale);
}

bool Printer::printing() const { return d_->backend != nullptr; }
int Printer::page() const { return d_->page; }
QString Printer::lastFile() const { return d_->lastFile; }

ChosenPrinter::ChosenPrinter(Printer* chosen, const QString& pdfFolder) : printer_(chosen)
{
    if (!printer_) {
        // Only a printer made here is owned; one passed in must outlive this object.
        own_ = std::make_unique<Printer>(availablePrinters(pdfFolder));
        printer_ = own_.get();
    }
}

ChosenPrinter::~ChosenPrinter() = default;

} // namespace print
