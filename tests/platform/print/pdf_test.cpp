// The PDF printer, checked with poppler's pdftotext: the text it finds must
// stand at the columns and rows the recording printer gives for the same
// document. Courier New 10 is exactly 12 characters to the inch, 6 points a
// column, which "pdftotext -fixed 6" maps back to columns one for one.

#include "platform/os/held_folder.h"
#include "platform/print/printer.h"
#include "support/outside_folder.h"
#include "support/pdf_text.h"
#include "support/temp_folder.h"
#include "test_page.h"

#include <QDir>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using print::Device;
using print::Printer;

struct Word {
    QString text;
    double x, y;  // points from the top left corner of the page
};

// Both measures and the word positions count in PDF points, 72 to the inch, so one point is 20 of
// the printer's twips.
struct PdfPage {
    double width, height;  // points
    std::vector<Word> words;
};

// pdftotext -bbox: the page sizes and the place of every word.
std::vector<PdfPage> boxes(const QString& file)
{
    // The last argument, "-", sends the result to standard output instead of a file, and that text
    // is what gets parsed below.
    const QString html = testing_support::runProgram(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), file, QStringLiteral("-")});
    // Two alternatives share one pattern, so matches come in document order and a word follows the
    // page it stands on. Groups 1 and 2 are filled by a page tag, groups 3 to 5 by a word tag; the
    // far corner of a word is matched but not captured.
    static const QRegularExpression tag(
        QString::fromLatin1(R"re(<page width="([\d.]+)" height="([\d.]+)">|)re"
                            R"re(<word xMin="(-?[\d.]+)" yMin="(-?[\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re"));
    std::vector<PdfPage> pages;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        // A word match leaves group 1 empty, which tells the two kinds of tag apart. A word found
        // before the first page tag would have no page to go to and is passed over.
        if (!m.captured(1).isEmpty()) {
            pages.push_back({m.captured(1).toDouble(), m.captured(2).toDouble(), {}});
        } else if (!pages.empty()) {
            QString text = m.captured(5);
            // The ampersand is decoded last: the escaped text "&amp;lt;" must become "&lt;", and
            // decoding it first would turn it into "<".
            text.replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"))
                .replace(QStringLiteral("&quot;"), QStringLiteral("\""))
                .replace(QStringLiteral("&amp;"), QStringLiteral("&"));
            pages.back().words.push_back({text, m.captured(3).toDouble(), m.captured(4).toDouble()});
        }
    }
    return pages;
}

// Each test gets a new temporary folder and a printer whose single device writes PDF files there,
// so counting the files in the folder counts what the test itself printed.
class PdfPrinter : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip in SetUp() keeps the test body from running. It applies to the whole fixture,
        // also to the tests that look at files without reading their text.
        if (!testing_support::hasPdfToText())
            GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    }

    // Hidden files are listed too, so a leftover whose name begins with a dot would also be
    // counted.
    QStringList files() const { return QDir(folder.path()).entryList(QDir::Files | QDir::Hidden); }

    // The folder must stay declared before the printer: the printer's initializer reads its path,
    // and members are destroyed in reverse order, so the folder outlives the printer.
    testing_support::TempFolder folder;
    Printer printer{{Device::pdf(folder.path())}};
};

TEST_F(PdfPrinter, TestPageShowsTheRecordedTextAtTheSameColumns)
{
    auto recording = std::make_shared<print::Recording>();
    Printer recorder({Device::recorder(recording)});
    print_test::printTestPage(recorder);
    print_test::printTestPage(printer);

    const QString file = printer.lastFile();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(QFileInfo(file).isFile());
    EXPECT_EQ(QFileInfo(file).dir(), QDir(folder.path()));
    EXPECT_TRUE(file.endsWith(QStringLiteral(".pdf")));

    // The recorder received the same calls as the PDF printer and serves as the reference. Rules
    // are taken out of its page, since pdftotext finds text and no drawn lines.
    const auto& recorded = recording->documents.at(0).pages;
    const std::vector<QStringList> pages = testing_support::pdfTextPages(file);
    ASSERT_EQ(pages.size(), 2u);
    for (std::size_t p = 0; p < pages.size(); ++p)
        EXPECT_EQ(pages[p].join(u'\n'), testing_support::nonEmptyLines(print_test::textOnly(recorded[p])).join(u'\n')) << "page " << p + 1;
}

TEST_F(PdfPrinter, WordsStandAtTheTopOfTheirRows)
{
    print_test::printTestPage(printer);
    const std::vector<PdfPage> pages = boxes(printer.lastFile());
    ASSERT_EQ(pages.size(), 2u);

    const QStringList grids[] = {print_test::expectedPage1(), print_test::expectedPage2()};
    int checked = 0;
    for (std::size_t p = 0; p < pages.size(); ++p) {
        for (const Word& w : pages[p].words) {
            // 20 twips to the point; cells of 120 x 240 twips.
            const double column = w.x * 20 / 120;
            // "FIM" stands at column 10, row 8, so its corner is 60 points across and 96 down: 60
            // x 20 / 120 = 10 and 96 x 20 / 240 = 8.
            const double row = w.y * 20 / 240;
            EXPECT_NEAR(column, qRound(column), 0.01) << qPrintable(w.text);
            EXPECT_NEAR(row, qRound(row), 0.01) << qPrintable(w.text);
            // value() gives an empty string for a row outside the grid, so a misplaced word fails
            // the comparison instead of reading past the list.
            EXPECT_EQ(grids[p].value(qRound(row)).mid(qRound(column), w.text.size()), w.text);
            ++checked;
        }
    }
    // Page 1 has 3 + 2 + 2 + 5 = 12 words and page 2 has 3 + 1 = 4. Without this count the loop
    // would pass on pages where no word was found.
    EXPECT_EQ(checked, 16);
}

TEST_F(PdfPrinter, PagesHaveThePaperSize)
{
    // Each size is set before the first output of its page, because a page keeps the paper it
    // started with.
    printer.setPaperSize(print::paper::A4);
    printer.printLine(QStringLiteral("A4"));
    printer.newPage();
    printer.setPaperSize(print::paper::Letter);
    printer.printLine(QStringLiteral("Carta"));
    printer.newPage();
    printer.setHeight(8880);
    printer.setWidth(14568);
    printer.printLine(QStringLiteral("Fatura"));
    printer.endDoc();

    const std::vector<PdfPage> pages = boxes(printer.lastFile());
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_NEAR(pages[0].width, 210 / 25.4 * 72, 0.5);
    EXPECT_NEAR(pages[0].height, 297 / 25.4 * 72, 0.5);
    EXPECT_NEAR(pages[1].width, 612, 0.5);
    EXPECT_NEAR(pages[1].height, 792, 0.5);
    // Height and width are given in twips: 14568 / 20 = 728.4 points wide and 8880 / 20 = 444
    // points high.
    EXPECT_NEAR(pages[2].width, 14568 / 20.0, 0.5);
    EXPECT_NEAR(pages[2].height, 8880 / 20.0, 0.5);
}

TEST_F(PdfPrinter, KillDocLeavesNoFile)
{
    printer.printLine(QStringLiteral("cancelado"));
    // The document is cancelled on its second page, so a finished first page must vanish with it.
    printer.newPage();
    printer.printLine(QStringLiteral("cancelado"));
    printer.killDoc();
    EXPECT_TRUE(files().isEmpty()) << qPrintable(files().join(u' '));
    EXPECT_TRUE(printer.lastFile().isEmpty());

    // After killDoc() the same printer must be able to start and finish another document.
    printer.printLine(QStringLiteral("impresso"));
    printer.endDoc();
    EXPECT_EQ(files().size(), 1);
}

TEST_F(PdfPrinter, EachDocumentIsANewFile)
{
    printer.printLine(QStringLiteral("um"));
    printer.endDoc();
    // The name is copied, since lastFile() gives another name once the second document has ended.
    const QString first = printer.lastFile();
    printer.printLine(QStringLiteral("dois"));
    printer.endDoc();
    EXPECT_NE(printer.lastFile(), first);
    EXPECT_EQ(files().size(), 2);

    printer.endDoc();  // nothing printed: no file
    EXPECT_EQ(files().size(), 2);
}

TEST_F(PdfPrinter, CreatesItsFolder)
{
    // Two levels are missing here, "pdf" and "novo" inside it, and both have to be made.
    const QString sub = folder.file(QStringLiteral("pdf/novo"));
    Printer p({Device::pdf(sub)});
    p.printLine(QStringLiteral("x"));
    p.endDoc();
    EXPECT_TRUE(p.lastFile().startsWith(sub));
}

TEST_F(PdfPrinter, UnwritableFolderGivesError482)
{
    // A plain file stands where a parent folder is needed. No folder can be made below it whatever
    // rights the test runs with, which a read-only folder would not ensure for root.
    const QString blocker = folder.file(QStringLiteral("arquivo"));
    QFile f(blocker);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Printer p({Device::pdf(blocker + QStringLiteral("/sub"))});
    try {
        // The error is expected from the first output, not from endDoc().
        p.printLine(QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const print::Error& e) {
        EXPECT_EQ(e.number(), 482);
    }
}

// A folder of a held folder (the data folder's PDF) is reached through it:
// swapped for a link while a document prints, the document still goes into
// the folder it began in, and the folder the link leads to keeps every byte.
TEST_F(PdfPrinter, AFolderOfTheHeldFolderSwappedForALinkMidwayIsNeverEntered)
{
    testing_support::TempFolder alheia;
    testing_support::OutsideFolder fora(alheia.file(QStringLiteral("outro")));
    // Asserted before anything prints, since the rest of the test rests on the parent folder being
    // held.
    ASSERT_TRUE(os::HeldFolder::held(folder.path()).isOpen());
    const QString pdf = folder.file(QStringLiteral("PDF"));
    const QString movida = folder.file(QStringLiteral("PDF.antiga"));
    Printer p({Device::pdf(pdf)});
    // The first line starts the document, so its folder already exists when the rename below moves
    // it away and frees the name for the link.
    p.printLine(QStringLiteral("TOTAL 12,50"));
    ASSERT_TRUE(QDir().rename(pdf, movida));
    ASSERT_TRUE(testing_support::makeLink(fora.path(), pdf));
    p.endDoc();
    EXPECT_TRUE(fora.untouched());
    // The folder is looked up by its new name, because the old one now leads to the outside
    // folder.
    const QStringList feitos = QDir(movida).entryList(QDir::Files | QDir::Hidden);
    ASSERT_EQ(feitos.size(), 1);
    EXPECT_TRUE(feitos.front().startsWith(QStringLiteral("impressao-")));
    const auto paginas = testing_support::pdfTextPages(QDir(movida).filePath(feitos.front()));
    ASSERT_EQ(paginas.size(), 1u);
    EXPECT_TRUE(paginas.front().join(u'\n').contains(QStringLiteral("TOTAL 12,50")));
}

} // namespace
