/*
 * Drives the printer through its settings, its position and its document calls, and checks the
 * state it reports and the error numbers it throws. Many tests print to a recorder, which needs
 * neither paper nor a file. Refusals go through errorNumberOf(), so one test can check both the
 * number and that the earlier setting survived: 482 when there is no usable printer, 380 when a
 * value is refused. Positions are often set in one scale and read in another, which tests the
 * conversion through twips. The tests share no state, as each builds its own printer.
 */
#include "platform/print/fonts.h"
#include "platform/print/printer.h"
#include "support/temp_folder.h"
#include "test_page.h"

#include <QFontInfo>
#include <gtest/gtest.h>

namespace {

using print::Device;
using print::Printer;
using print::ScaleMode;

// The recording is reachable through the device alone, so this suits tests that read the printer's
// own state. Tests that inspect the recorded pages keep their own pointer to the recording.
Printer recordingPrinter()
{
    return Printer{{Device::recorder(std::make_shared<print::Recording>())}};
}

// Gives the number of the print::Error that f throws, or 0 when it returns normally. Another type
// of exception is not caught here and fails the test in GoogleTest.
template <typename F>
int errorNumberOf(F&& f)
{
    try {
        // The result of the call is dropped, so getters such as device() can be checked in the
        // same way as setters.
        f();
    } catch (const print::Error& e) {
        return e.number();
    }
    return 0;
}

// Describes a system printer without asking the system whether it exists. That is enough for tests
// about choosing a printer; starting a document on an unknown name gives error 482.
Device systemPrinter(const QString& name, bool isDefault = false)
{
    Device d;
    d.name = name;
    d.kind = Device::Kind::System;
    d.isDefault = isDefault;
    return d;
}

// --- printer list ---------------------------------------------------------

TEST(PrinterList, AlwaysHoldsThePdfPrinter)
{
    testing_support::TempFolder folder;
    // This is the list of the machine running the test, which may hold any number of system
    // printers. The checks therefore count the PDF entry and look at its place, not at the size of
    // the list.
    const std::vector<Device> devices = print::availablePrinters(folder.path());
    ASSERT_FALSE(devices.empty());
    int pdfs = 0;
    for (const Device& d : devices) {
        if (d.kind == Device::Kind::Pdf) {
            ++pdfs;
            EXPECT_EQ(d.folder, folder.path());
        }
    }
    EXPECT_EQ(pdfs, 1);
    EXPECT_EQ(devices.back().kind, Device::Kind::Pdf);
    EXPECT_NO_THROW(print::defaultPrinter(devices));
}

TEST(PrinterList, DefaultIsTheSystemDefaultElseThePdfPrinter)
{
    const Device pdf = Device::pdf(QStringLiteral("/tmp"));
    // The result is an index into the list: "b" is marked as default and gives 1; with no mark the
    // PDF printer is taken, at index 2 behind two others and at 0 when alone.
    EXPECT_EQ(print::defaultPrinter({systemPrinter("a"), systemPrinter("b", true), pdf}), 1u);
    EXPECT_EQ(print::defaultPrinter({systemPrinter("a"), systemPrinter("b"), pdf}), 2u);
    EXPECT_EQ(print::defaultPrinter({pdf}), 0u);

    // A new Printer starts on the same default: "a" is not marked, so the PDF printer is current
    // until select() is called.
    Printer printer({systemPrinter("a"), pdf});
    EXPECT_EQ(printer.device().kind, Device::Kind::Pdf);
    EXPECT_TRUE(printer.select(QStringLiteral("a")));
    EXPECT_EQ(printer.device().name, QStringLiteral("a"));
    // An unknown name is reported by the return value, not by an error, and the printer chosen
    // before stays.
    EXPECT_FALSE(printer.select(QStringLiteral("nenhuma")));
    EXPECT_EQ(printer.device().name, QStringLiteral("a"));
}

TEST(PrinterList, EmptyListGivesError482)
{
    EXPECT_EQ(errorNumberOf([] { print::defaultPrinter({}); }), 482);

    // Without a device even the setters fail, although a device that merely cannot be opened still
    // accepts settings.
    Printer printer;
    EXPECT_EQ(errorNumberOf([&] { printer.device(); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setScaleMode(ScaleMode::Characters); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setPaperSize(print::paper::A4); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setHeight(1440); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setFontName(QStringLiteral("arial")); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setFontSize(10); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.setCurrentY(3); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.printLine(); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.printText(QStringLiteral("x")); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.line(0, 0, 1, 0); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.newPage(); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.endDoc(); }), 482);
    EXPECT_EQ(errorNumberOf([&] { printer.textWidth(QStringLiteral("x")); }), 482);
    // Cancelling is the exception: with no document open there is nothing to drop, so it must not
    // throw even without a printer.
    EXPECT_NO_THROW(printer.killDoc());
    EXPECT_FALSE(printer.printing());

    // An empty list given later must leave the printer as unusable as one built without devices.
    printer.setDevices({});
    EXPECT_EQ(errorNumberOf([&] { printer.printLine(); }), 482);
}

TEST(PrinterList, UnusablePrinterGivesError482WhenTheDocumentStarts)
{
    Printer printer({systemPrinter(QStringLiteral("não existe esta impressora"))});
    printer.setScaleMode(ScaleMode::Characters);  // settings need no device
    EXPECT_EQ(errorNumberOf([&] { printer.printLine(QStringLiteral("x")); }), 482);
    // The failed start must leave no document half open, or later calls would take it for one in
    // progress.
    EXPECT_FALSE(printer.printing());
}

// --- scale and position ---------------------------------------------------

TEST(PrinterPosition, CharacterCellsAre120By240Twips)
{
    Printer printer = recordingPrinter();
    printer.setScaleMode(ScaleMode::Characters);
    printer.setCurrentX(23);
    printer.setCurrentY(9);
    printer.setScaleMode(ScaleMode::Twips);
    // Changing the scale keeps the place on the page and converts the numbers: column 23 is 23 x
    // 120 = 2760 twips, row 9 is 9 x 240 = 2160 twips, which is 2160 / 1440 = 1.5 inches or 2160 /
    // 20 = 108 points.
    EXPECT_DOUBLE_EQ(printer.currentX(), 2760);
    EXPECT_DOUBLE_EQ(printer.currentY(), 2160);
    printer.setScaleMode(ScaleMode::Inches);
    EXPECT_DOUBLE_EQ(printer.currentX(), 23.0 / 12);
    EXPECT_DOUBLE_EQ(printer.currentY(), 1.5);
    printer.setScaleMode(ScaleMode::Points);
    EXPECT_DOUBLE_EQ(printer.currentY(), 108);
}

TEST(PrinterPosition, PrintLineReturnsToColumnZeroOneLineDown)
{
    Printer printer = recordingPrinter();
    printer.setScaleMode(ScaleMode::Characters);
    printer.setFontName(QStringLiteral("courier new"));
    printer.setFontSize(10);
    printer.setCurrentX(7);
    printer.setCurrentY(2);
    printer.printText(QStringLiteral("abc"));
    // printText() leaves the position after the text: column 7 plus three characters of one cell
    // each gives 10. The tolerance is there because the width is measured from the font.
    EXPECT_NEAR(printer.currentX(), 10, 0.001);
    EXPECT_DOUBLE_EQ(printer.currentY(), 2);

    const double lineHeight = printer.textHeight();
    printer.printLine(QStringLiteral("def"));
    EXPECT_DOUBLE_EQ(printer.currentX(), 0);
    // One line down means the height of the font, not a character row. At this size that is a
    // little less than one row, so the position falls short of row 3, and text meant for a row
    // needs setCurrentY().
    EXPECT_DOUBLE_EQ(printer.currentY(), 2 + lineHeight);

    // Drawing a line moves the position to its end point, so text printed next would start there
    // unless the position is set again.
    printer.line(0, 5, 110, 5);
    EXPECT_DOUBLE_EQ(printer.currentX(), 110);
    EXPECT_DOUBLE_EQ(printer.currentY(), 5);

    printer.newPage();
    EXPECT_DOUBLE_EQ(printer.currentX(), 0);
    EXPECT_DOUBLE_EQ(printer.currentY(), 0);
    // Moved off zero first, so that the check after endDoc() shows a real reset.
    printer.setCurrentY(3);
    printer.endDoc();
    EXPECT_DOUBLE_EQ(printer.currentY(), 0);
}

TEST(PrinterPosition, UnknownScaleIsRefused)
{
    Printer printer = recordingPrinter();
    // The cast is needed to pass a number that setScaleMode() refuses. The scale must stay at
    // twips, which a new printer starts with.
    EXPECT_EQ(errorNumberOf([&] { printer.setScaleMode(static_cast<ScaleMode>(3)); }), 380);
    EXPECT_EQ(printer.scaleMode(), ScaleMode::Twips);
}

// --- fonts and text size --------------------------------------------------

TEST(PrinterFont, KeepsNameSizeAndStyle)
{
    Printer printer = recordingPrinter();
    EXPECT_EQ(printer.fontName(), QStringLiteral("Arial"));
    EXPECT_EQ(printer.fontSize(), 10);
    // The name is kept exactly as given, in lower case here; finding the installed font is left to
    // familyFor().
    printer.setFontName(QStringLiteral("courier new"));
    printer.setFontSize(7);
    printer.setFontBold(true);
    printer.setFontItalic(true);
    printer.setFontUnderline(true);
    EXPECT_EQ(printer.fontName(), QStringLiteral("courier new"));
    EXPECT_EQ(printer.fontSize(), 7);
    EXPECT_TRUE(printer.fontBold());
    EXPECT_TRUE(printer.fontItalic());
    EXPECT_TRUE(printer.fontUnderline());
    // A size of zero is refused and the 7 set before remains.
    EXPECT_EQ(errorNumberOf([&] { printer.setFontSize(0); }), 380);
    EXPECT_EQ(printer.fontSize(), 7);
}

TEST(PrinterFont, CommonFontNamesAreServedByMetricCompatibleFonts)
{
    // Names match whatever their case. A name without a substitute, such as "DejaVu Sans", comes
    // back unchanged.
    EXPECT_EQ(print::detail::familyFor(QStringLiteral("courier new")), QStringLiteral("Liberation Mono"));
    EXPECT_EQ(print::detail::familyFor(QStringLiteral("Arial")), QStringLiteral("Liberation Sans"));
    EXPECT_EQ(print::detail::familyFor(QStringLiteral("Times New Roman")), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(print::detail::familyFor(QStringLiteral("DejaVu Sans")), QStringLiteral("DejaVu Sans"));

    print::Font font;
    font.name = QStringLiteral("Courier New");
    // QFontInfo reports the font Qt really uses, not the one asked for, so this also fails on a
    // machine where the Liberation fonts are not installed.
    EXPECT_EQ(QFontInfo(print::detail::qFont(font)).family(), QStringLiteral("Liberation Mono"));
    font.name = QStringLiteral("arial");
    EXPECT_EQ(QFontInfo(print::detail::qFont(font)).family(), QStringLiteral("Liberation Sans"));
}

TEST(PrinterFont, CourierNew10IsOneCharacterCellPerCharacter)
{
    Printer printer = recordingPrinter();
    printer.setFontName(QStringLiteral("courier new"));
    printer.setFontSize(10);
    const QString text = QStringLiteral("Código 0001");

    printer.setScaleMode(ScaleMode::Characters);
    // The text has 11 characters, and the accented letter takes one cell like the others. The
    // wider tolerance for 80 characters leaves room for small differences that add up along the
    // line.
    EXPECT_NEAR(printer.textWidth(text), 11, 0.01);
    EXPECT_NEAR(printer.textWidth(QString(80, QLatin1Char('W'))), 80, 0.05);
    printer.setScaleMode(ScaleMode::Twips);
    EXPECT_NEAR(printer.textWidth(text), 11 * 120, 1);
    printer.setScaleMode(ScaleMode::Inches);
    EXPECT_NEAR(printer.textWidth(QString(12, QLatin1Char('x'))), 1, 0.001);

    // At 9 and 7 points a character is 9/10 and 7/10 of a cell.
    printer.setScaleMode(ScaleMode::Characters);
    printer.setFontSize(9);
    EXPECT_NEAR(printer.textWidth(QString(10, QLatin1Char('x'))), 9, 0.01);
    printer.setFontSize(7);
    EXPECT_NEAR(printer.textWidth(QString(10, QLatin1Char('x'))), 7, 0.01);
}

TEST(PrinterFont, TextHeightIsTheLineHeightOfTheFont)
{
    Printer printer = recordingPrinter();
    printer.setFontName(QStringLiteral("courier new"));
    printer.setFontSize(10);
    printer.setScaleMode(ScaleMode::Twips);
    const double twips = printer.textHeight(QStringLiteral("Ág"));
    EXPECT_GT(twips, 200);  // taller than the 10 points of the font
    EXPECT_LT(twips, 240);  // and shorter than a character row
    // A line break in the text adds one full line height, and calling without text gives the
    // height of one line.
    EXPECT_DOUBLE_EQ(printer.textHeight(QStringLiteral("a\nb")), 2 * twips);
    printer.setScaleMode(ScaleMode::Characters);
    EXPECT_DOUBLE_EQ(printer.textHeight(), twips / 240);

    printer.setScaleMode(ScaleMode::Twips);
    printer.setFontName(QStringLiteral("arial"));
    // The three numbers are the widths of A, B and C on an em of 2048 units. The em is 10 points
    // or 200 twips, so the text is 4211 x 200 / 2048 = about 411.2 twips wide.
    EXPECT_NEAR(printer.textWidth(QStringLiteral("ABC")), (1366 + 1366 + 1479) * 200.0 / 2048, 1);
}

// --- paper ----------------------------------------------------------------

TEST(PrinterPaper, CodesMapToTheirPageSizes)
{
    struct Case {
        int code;
        double width, height;  // twips
    };
    // Twips in a millimetre. A4 comes to 210 x 1440 / 25.4 = about 11905.51 twips, so the
    // tolerance of 0.001 below also shows that sizes are not rounded to whole twips.
    const double mm = 1440 / 25.4;
    const Case cases[] = {
        {1, 12240, 15840},          // Letter 8 1/2 x 11 in
        {5, 12240, 20160},          // Legal 8 1/2 x 14 in
        {7, 10440, 15120},          // Executive 7 1/4 x 10 1/2 in
        {9, 210 * mm, 297 * mm},    // A4
        {11, 148 * mm, 210 * mm},   // A5
        {14, 12240, 18720},         // Folio 8 1/2 x 13 in
        {40, 12240, 17280},         // German standard fanfold 8 1/2 x 12 in
    };
    Printer printer = recordingPrinter();
    for (const Case& c : cases) {
        printer.setPaperSize(c.code);
        EXPECT_EQ(printer.paperSize(), c.code);
        EXPECT_NEAR(printer.width(), c.width, 0.001) << c.code;
        EXPECT_NEAR(printer.height(), c.height, 0.001) << c.code;
    }
}

TEST(PrinterPaper, UnknownCodeIsRefused)
{
    Printer printer = recordingPrinter();
    // A known paper is set first, to show that a refused code leaves it in place.
    printer.setPaperSize(print::paper::Legal);
    EXPECT_EQ(errorNumberOf([&] { printer.setPaperSize(50); }), 380);
    EXPECT_EQ(errorNumberOf([&] { printer.setPaperSize(0); }), 380);
    EXPECT_EQ(printer.paperSize(), print::paper::Legal);
}

TEST(PrinterPaper, HeightAndWidthInTwipsMakeACustomPage)
{
    Printer printer = recordingPrinter();
    printer.setScaleMode(ScaleMode::Inches);  // sizes stay in twips whatever the scale
    // The paper code turns to Custom by itself once the size is given directly. A width of zero is
    // refused with 380, like an unknown paper code.
    printer.setHeight(15840 - 240);
    printer.setWidth(14568);
    EXPECT_EQ(printer.paperSize(), print::paper::Custom);
    EXPECT_EQ(printer.height(), 15600);
    EXPECT_EQ(printer.width(), 14568);
    EXPECT_EQ(errorNumberOf([&] { printer.setWidth(0); }), 380);
}

// --- documents and printers -----------------------------------------------

TEST(PrinterDocument, ThePrinterIsChosenWhenADocumentStarts)
{
    auto first = std::make_shared<print::Recording>();
    auto second = std::make_shared<print::Recording>();
    Device a = Device::recorder(first);
    a.name = QStringLiteral("a");
    Device b = Device::recorder(second);
    b.name = QStringLiteral("b");
    // Neither device is marked as default and there is no PDF printer; the first document goes to
    // "a".
    Printer printer({a, b});

    printer.printLine(QStringLiteral("1"));
    // select() takes effect at once for the choice but not for the open document, so "1" and "2"
    // both land on "a" and "3" is the first text on "b".
    ASSERT_TRUE(printer.select(QStringLiteral("b")));
    printer.printLine(QStringLiteral("2"));  // the open document stays where it started
    printer.endDoc();
    printer.printLine(QStringLiteral("3"));
    printer.endDoc();

    ASSERT_EQ(first->documents.size(), 1u);
    EXPECT_EQ(first->documents[0].pages[0].texts.size(), 2u);
    ASSERT_EQ(second->documents.size(), 1u);
    EXPECT_EQ(second->documents[0].pages[0].texts[0].text, QStringLiteral("3"));
}

TEST(PrinterDocument, DestroyingThePrinterDropsAnOpenDocument)
{
    auto recording = std::make_shared<print::Recording>();
    {
        // The inner block destroys the printer before the checks, with no endDoc(). The recording
        // survives because the test holds its own shared pointer, and it must show the document as
        // killed, not ended.
        Printer printer({Device::recorder(recording)});
        printer.printLine(QStringLiteral("x"));
    }
    ASSERT_EQ(recording->documents.size(), 1u);
    EXPECT_EQ(recording->documents[0].state, print::RecordedDocument::State::Killed);
}

} // namespace
