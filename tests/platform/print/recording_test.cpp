/*
 * Checks what the recorder keeps of a document: pages with their paper, texts and lines in twips,
 * and whether the document was ended or killed. Output goes in through a printer and is read back
 * from the recording it shares, mostly after endDoc() or killDoc(). The shared test document is
 * compared both as a character grid and by exact positions, while smaller documents cover page and
 * document boundaries. One test fills a page by hand to check the grid drawing without a printer.
 */
#include "platform/print/printer.h"
#include "test_page.h"

#include <gtest/gtest.h>

namespace {

using print::RecordedDocument;

// The recording must be declared before the printer, whose initializer hands it to the device.
// Both then hold the same object, so the test sees the output as it is printed.
struct Recorded {
    std::shared_ptr<print::Recording> recording = std::make_shared<print::Recording>();
    print::Printer printer{{print::Device::recorder(recording)}};
};

TEST(Recording, TestPageMatchesGoldenGrid)
{
    Recorded r;
    print_test::printTestPage(r.printer);

    ASSERT_EQ(r.recording->documents.size(), 1u);
    const RecordedDocument& doc = r.recording->documents[0];
    EXPECT_EQ(doc.state, RecordedDocument::State::Ended);
    ASSERT_EQ(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].grid().join(u'\n'), print_test::expectedPage1().join(u'\n'));
    EXPECT_EQ(doc.pages[1].grid().join(u'\n'), print_test::expectedPage2().join(u'\n'));
}

TEST(Recording, KeepsPositionsInTwipsWithTheirFonts)
{
    Recorded r;
    print_test::printTestPage(r.printer);
    const print::RecordedPage& page = r.recording->documents[0].pages[0];

    // The empty Arial line that opens the page, then the texts in order.
    ASSERT_GE(page.texts.size(), 4u);
    // An empty line is recorded as a text of its own, which is why the title has index 1 and not
    // 0.
    EXPECT_EQ(page.texts[0].text, QString());
    EXPECT_EQ(page.texts[0].font.name, QStringLiteral("arial"));
    EXPECT_EQ(page.texts[0].x, 0);
    EXPECT_EQ(page.texts[0].y, 0);

    const print::RecordedText& title = page.texts[1];
    EXPECT_EQ(title.text, QStringLiteral("Quelvo & Riradirozod"));
    EXPECT_EQ(title.x, 0);
    // Row 1 in character cells is 1 x 240 twips.
    EXPECT_EQ(title.y, 240);
    EXPECT_EQ(title.font.name, QStringLiteral("courier new"));
    EXPECT_EQ(title.font.size, 10);
    EXPECT_FALSE(title.font.bold);

    // Text printed without a line end continues where the previous one ended.
    EXPECT_EQ(page.texts[2].x, 600);
    // "Código" starts at column 5, or 600 twips, and takes six cells, so " Produto" begins at 600
    // + 720 = 1320. Both stand in row 3, at 3 x 240 = 720.
    EXPECT_NEAR(page.texts[3].x, 600 + 6 * 120, 1);
    EXPECT_EQ(page.texts[3].y, 720);

    ASSERT_EQ(page.lines.size(), 2u);
    EXPECT_EQ(page.lines[1].x1, 0);
    // The second rule runs over 40 columns in row 5: 40 x 120 = 4800 and 5 x 240 = 1200.
    EXPECT_EQ(page.lines[1].x2, 4800);
    EXPECT_EQ(page.lines[1].y1, 1200);
    EXPECT_EQ(page.lines[1].y2, 1200);
}

TEST(Recording, PagesKeepThePaperTheyStartedWith)
{
    Recorded r;
    r.printer.setPaperSize(print::paper::A5);
    r.printer.printLine(QStringLiteral("a"));
    r.printer.newPage();
    // Set after newPage() but before any output on page 2, so the new size belongs to that page
    // and the first one stays A5.
    r.printer.setHeight(1440);
    r.printer.setWidth(12000);
    r.printer.printLine(QStringLiteral("b"));
    r.printer.endDoc();

    const auto& pages = r.recording->documents.at(0).pages;
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0].paperSize, print::paper::A5);
    EXPECT_NEAR(pages[0].width, 148 * 1440 / 25.4, 0.01);
    EXPECT_EQ(pages[1].paperSize, print::paper::Custom);
    EXPECT_EQ(pages[1].width, 12000);
    EXPECT_EQ(pages[1].height, 1440);
}

TEST(Recording, PageStartsWithItsFirstOutputAndNewPageEndsIt)
{
    Recorded r;
    EXPECT_FALSE(r.printer.printing());
    r.printer.setScaleMode(print::ScaleMode::Characters);
    // Settings alone start no document; the first output does.
    EXPECT_TRUE(r.recording->documents.empty());

    r.printer.printLine();  // an empty line opens the page
    EXPECT_TRUE(r.printer.printing());
    EXPECT_EQ(r.printer.page(), 1);
    r.printer.newPage();
    EXPECT_EQ(r.printer.page(), 2);
    // Page 2 still counts although nothing was printed on it, so the document ends with three
    // pages, the middle one without texts.
    r.printer.newPage();  // nothing printed on page 2: it stays an empty page
    r.printer.printLine();
    r.printer.endDoc();

    EXPECT_FALSE(r.printer.printing());
    // The page number goes back to 1 when the document ends, ready for the next one.
    EXPECT_EQ(r.printer.page(), 1);
    ASSERT_EQ(r.recording->documents.size(), 1u);
    const auto& pages = r.recording->documents[0].pages;
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[1].texts.size(), 0u);
    EXPECT_EQ(pages[2].texts.size(), 1u);
}

TEST(Recording, EndDocWithoutOutputMakesNoDocument)
{
    Recorded r;
    r.printer.setScaleMode(print::ScaleMode::Characters);
    r.printer.setPaperSize(print::paper::Letter);
    r.printer.endDoc();
    EXPECT_TRUE(r.recording->documents.empty());
}

TEST(Recording, KillDocMarksTheDocumentKilled)
{
    Recorded r;
    r.printer.printLine(QStringLiteral("metade"));
    r.printer.killDoc();
    EXPECT_FALSE(r.printer.printing());
    r.printer.printLine(QStringLiteral("inteiro"));
    r.printer.endDoc();

    ASSERT_EQ(r.recording->documents.size(), 2u);
    EXPECT_EQ(r.recording->documents[0].state, RecordedDocument::State::Killed);
    EXPECT_EQ(r.recording->documents[1].state, RecordedDocument::State::Ended);
    // A killed document stays in the documents list, and ended() leaves it out.
    ASSERT_EQ(r.recording->ended().size(), 1u);
    EXPECT_EQ(r.recording->ended()[0]->pages[0].texts[0].text, QStringLiteral("inteiro"));
}

TEST(Recording, InchScalePlacesTwelfthsOfAnInch)
{
    // Forms printed in inches address column c as c x 120 / 1440 inch and
    // line n as (n - 1) / 8 inch.
    Recorded r;
    r.printer.setScaleMode(print::ScaleMode::Inches);
    r.printer.setFontName(QStringLiteral("courier new"));
    r.printer.setFontSize(9);
    // Column 23 is 2760 / 1440 inch, about 1.917, and must come back as 2760 twips; the tolerance
    // absorbs the rounding of the float.
    r.printer.setCurrentX(float(23 * 120) / 1440.0f);
    r.printer.setCurrentY(float((9 - 1) * 0.125));
    r.printer.printText(QStringLiteral("X"));
    r.printer.endDoc();

    const print::RecordedText& t = r.recording->documents.at(0).pages.at(0).texts.at(0);
    EXPECT_NEAR(t.x, 2760, 0.01);
    EXPECT_NEAR(t.y, 1440, 0.01);
    EXPECT_EQ(r.recording->documents[0].pages[0].grid().value(6), QStringLiteral("                       X"));
}

TEST(Recording, GridDrawsVerticalLinesUnderTexts)
{
    print::RecordedPage page;
    // The upright line at x 240 falls in column 2 and covers rows 0 to 2. It shows in row 0 alone:
    // the rule hides it in row 1, and the "c" of "abc" in row 2.
    page.lines.push_back({240, 0, 240, 3 * 240});
    page.lines.push_back({0, 240, 5 * 120, 240});
    page.texts.push_back({0, 480, QStringLiteral("abc"), {}});
    EXPECT_EQ(page.grid(), (QStringList{QStringLiteral("  |"), QStringLiteral("-----"), QStringLiteral("abc")}));
}

} // namespace
