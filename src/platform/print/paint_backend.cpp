// The devices that put documents on paper or into a PDF file: both paint
// the pages with a QPainter whose coordinates are twips.

#include "platform/print/backend.h"
#include "platform/print/fonts.h"
#include "platform/print/printer.h"
#include "platform/os/held_folder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <cerrno>
#include <unistd.h>

namespace print {

std::vector<Device> availablePrinters(const QString& pdfFolder)
{
    std::vector<Device> devices;
    const QString systemDefault = QPrinterInfo::defaultPrinterName();
    for (const QString& name : QPrinterInfo::availablePrinterNames()) {
        Device device;
        device.name = name;
        device.kind = Device::Kind::System;
        device.isDefault = name == systemDefault;
        devices.push_back(device);
    }
    devices.push_back(Device::pdf(pdfFolder));
    return devices;
}

namespace detail {

namespace {

[[noreturn]] void fail(const QString& detail) { raise(err::PrinterError, detail); }

// The paper codes as the print system names them, so a printer feeds the
// right media; other sizes go as custom pages.
QPageSize pageSize(const PageSetup& page)
{
    switch (page.paperSize) {
    case paper::Letter: return QPageSize(QPageSize::Letter);
    case paper::Legal: return QPageSize(QPageSize::Legal);
    case paper::Executive: return QPageSize(QPageSize::ExecutiveStandard);
    case paper::A4: return QPageSize(QPageSize::A4);
    case paper::A5: return QPageSize(QPageSize::A5);
    case paper::Folio: return QPageSize(QPageSize::FanFoldGermanLegal);
    case paper::GermanFanfold: return QPageSize(QPageSize::FanFoldGerman);
    default:
        return QPageSize(QSizeF(page.width, page.height) / TwipsPerInch, QPageSize::Inch,
                         QStringLiteral("Formulário %1 x %2").arg(qRound(page.width)).arg(qRound(page.height)),
                         QPageSize::ExactMatch);
    }
}

class PaintBackend : public Backend {
public:
    void beginPage(const PageSetup& page) override
    {
        QPagedPaintDevice& device = this->device();
        applyPage(page);
        const bool started = painter_.isActive() ? device.newPage() : painter_.begin(&device);
        if (!started)
            fail(QStringLiteral("a página não pôde começar"));
        painter_.resetTransform();
        painter_.scale(device.logicalDpiX() / TwipsPerInch, device.logicalDpiY() / TwipsPerInch);
        painter_.setPen(QPen(Qt::black, 10));
    }

    void text(double x, double y, const QString& text, const Font& font) override
    {
        if (text.isEmpty())
            return;
        const QFont f = qFont(font);
        painter_.setFont(f);
        painter_.drawText(QPointF(x, y + QFontMetricsF(f).ascent()), text);
    }

    void line(double x1, double y1, double x2, double y2) override
    {
        painter_.drawLine(QPointF(x1, y1), QPointF(x2, y2));
    }

protected:
    virtual QPagedPaintDevice& device() = 0;
    virtual void applyPage(const PageSetup& page) = 0;

    QPainter painter_;
};

// Every document becomes a new file in the folder. It is written under a
// temporary name and appears only when the document ends. The folder is
// reached through os::HeldFolder: in the data folder, from the data folder
// held open, never through a link.
class PdfBackend : public PaintBackend {
public:
    explicit PdfBackend(const QString& folder) : folder_(os::HeldFolder::forWriting(folder))
    {
        // The folder is often in a share that other programs write to: a
        // link there may lead anywhere, and no document goes through it.
        if (!folder_.isOpen() && errno == ELOOP)
            raise(err::FolderRefused,
                  QStringLiteral("A pasta %1 é um link para outro lugar: por segurança, o PDF não é gravado através "
                                 "dele. Apague o link e a pasta será criada na próxima impressão.")
                      .arg(QDir::toNativeSeparators(QDir::cleanPath(folder))));
        if (!folder_.isOpen())
            fail(QStringLiteral("pasta %1").arg(QDir::toNativeSeparators(folder)));
        const QString stem = QStringLiteral("impressao-")
            + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
        name_ = stem + QStringLiteral(".pdf");
        for (int n = 2; folder_.kind(name_) != os::HeldFolder::Kind::Nothing; ++n)
            name_ = stem + QStringLiteral("-%1.pdf").arg(n);
        temp_ = QStringLiteral(".%1.%2.novo").arg(name_).arg(QCoreApplication::applicationPid());
        if (!folder_.openNew(file_, temp_))
            fail(QStringLiteral("arquivo %1").arg(QDir::toNativeSeparators(folder_.filePath(name_))));
        writer_ = std::make_unique<QPdfWriter>(&file_);
        writer_->setCreator(QStringLiteral("Quelvo"));
    }

    ~PdfBackend() override { abort(); }

    QString finish() override
    {
        painter_.end();
        writer_.reset();
        // In place only once whole: a link put at the name meanwhile is
        // replaced as a link.
        const bool written = file_.flush() && ::fsync(file_.handle()) == 0;
        file_.close();
        if (!written || file_.error() != QFileDevice::NoError || !folder_.rename(temp_, folder_, name_)) {
            folder_.remove(temp_);
            fail(QStringLiteral("arquivo %1").arg(QDir::toNativeSeparators(folder_.filePath(name_))));
        }
        return folder_.filePath(name_);
    }

    void abort() noexcept override
    {
        if (painter_.isActive())
            painter_.end();
        writer_.reset();
        if (file_.isOpen()) {
            file_.close();
            folder_.remove(temp_);
        }
    }

protected:
    QPagedPaintDevice& device() override { return *writer_; }

    void applyPage(const PageSetup& page) override
    {
        writer_->setPageLayout(QPageLayout(pageSize(page), QPageLayout::Portrait, QMarginsF()));
    }

private:
    os::HeldFolder folder_;
    QString name_;
    QString temp_;   // the file's name while it is written
    QFile file_;
    std::unique_ptr<QPdfWriter> writer_;
};

// A printer of the print system; positions start at its printable area.
class SystemBackend : public PaintBackend {
public:
    explicit SystemBackend(const QString& name)
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(name);
        if (info.isNull())
            fail(QStringLiteral("impressora %1").arg(name));
        printer_ = std::make_unique<QPrinter>(info, QPrinter::HighResolution);
        if (!printer_->isValid())
            fail(QStringLiteral("impressora %1").arg(name));
        printer_->setDocName(QStringLiteral("Quelvo"));
        printer_->setFullPage(false);
    }

    ~SystemBackend() override { abort(); }

    QString finish() override
    {
        if (!painter_.end())
            fail(QStringLiteral("impressora %1").arg(printer_->printerName()));
        return {};
    }

    void abort() noexcept override
    {
        if (painter_.isActive()) {
            printer_->abort();
            painter_.end();
        }
    }

protected:
    QPagedPaintDevice& device() override { return *printer_; }

    void applyPage(const PageSetup& page) override
    {
        printer_->setPageOrientation(QPageLayout::Portrait);
        printer_->setPageSize(pageSize(page));
        printer_->setPageMargins(printer_->pageLayout().minimumMargins(), printer_->pageLayout().units());
    }

private:
    std::unique_ptr<QPrinter> printer_;
};

} // namespace

std::unique_ptr<Backend> makePdfBackend(const QString& folder)
{
    return std::make_unique<PdfBackend>(folder);
}

std::unique_ptr<Backend> makeSystemBackend(const QString& printerName)
{
    return std::make_unique<SystemBackend>(printerName);
}

} // namespace detail

} // namespace print
