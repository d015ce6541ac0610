// The history printouts: golden pages on the recording printer, the page
// breaks of a long history, the paper and the printer's failure, and one
// printout read back from the PDF printer.

#include "FrmHistorico_fixture.h"

#include "platform/print/paper.h"
#include "reports/FrmHistorico_impressao.h"
#include "support/pdf_text.h"

#include <QDate>
#include <QDir>

using ui::testing::Script;

namespace {

// Checks the printed history from three sides: as rows of text on the recording printer, through
// the window's print command, and as text read back from a PDF file. A test first stores a
// document with its history, then prints it either by calling the print function directly or by
// pressing F11 in the window, and at last reads the pages from the recording. Recordings pile up
// within one test, so a test that prints in a loop clears them between cases. The helpers below
// build numbered lines, which lets a lost or repeated line show up by its number.
QString linha(int n) { return QStringLiteral("linha %1 do histórico").arg(n); }

// Joins with CR LF and puts no break after the last line, so asking for 50 gives exactly 50
// printed lines and not an empty one at the end.
QString muitasLinhas(int quantas)
{
    QStringList l;
    for (int i = 1; i <= quantas; ++i)
        l << linha(i);
    return l.join(QStringLiteral("\r\n"));
}

} // namespace

using ImpressaoDeHistoricos = LojaDeHistoricos;

TEST_F(ImpressaoDeHistoricos, TheSaleHistoryPageAsPrinted)
{
    // The stored document is dated 05/03/2024 and the printout 09/03/2024, so a page that mixed up
    // the two dates would not match.
    documento(QStringLiteral("CatVenda"), 123, QStringLiteral("Cliente pediu entrega.\nLigar antes."));
    // The store name goes in with blanks around it and is expected on the page without them.
    reports::ImpressaoHistorico pedido{QStringLiteral("CatVenda"), true, 123, print::paper::Letter,
                                       QStringLiteral("  LOJA CENTRAL "), QDate(2024, 3, 9)};
    reports::imprimeHistorico(db(), impressora, pedido);
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const auto& pagina = gravacao->ended().front()->pages.at(0);
    const QString regua(110, u'-');
    const QStringList esperado{
        QString(),   // the Arial empty line; the rule is drawn over row 0
        QStringLiteral("Quelvo & Riradirozod") + QString(72 - 27, u' ') + QStringLiteral("Histórico da Venda 00000123"),
        QStringLiteral("LOJA CENTRAL"),
        regua,
        QStringLiteral("Página : 1") + QString(69, u' ') + QStringLiteral("Data : 09/03/2024"),
        regua,
        QStringLiteral("Venda : 00000123   Data : 05/03/2024"),
        QStringLiteral("Cliente : 00015   Loja : 00001   Funcionário : 00007"),
        QStringLiteral("Acréscimo : 0,00 %   Desconto : 10,00 %   Total : R$ 1.234,50"),
        regua,
        QStringLiteral("Cliente pediu entrega."),
        QStringLiteral("Ligar antes."),
    };
    // Row 0 holds the rule as well as the empty line, so it is blanked before the comparison and
    // stays unchecked. Rows 1 to 11 must match to the character, and a further row would fail too,
    // as the lists are compared whole.
    QStringList grade = pagina.grid();
    grade[0] = QString();
    EXPECT_EQ(grade, esperado);
    EXPECT_EQ(pagina.paperSize, print::paper::Letter);
    // The empty text is set in another font, so only texts with content have to be in the
    // fixed-width one that the column positions rely on.
    for (const auto& t : pagina.texts)
        if (!t.text.isEmpty())
            EXPECT_EQ(t.font.name.toLower(), QStringLiteral("courier new"));
}

TEST_F(ImpressaoDeHistoricos, LongHistoriesBreakPagesWithAClosingRuleOnAllButTheLast)
{
    // `porPagina` holds the number of history lines expected on each page, `reguaFinal` the row of
    // the closing rule on a page that is followed by another.
    struct Caso {
        int papel;
        int linhas;
        std::vector<int> porPagina;
        int reguaFinal;
    };
    // History starts at row 10. On Letter and A4, 50 lines fill rows 10 to 59 and the rule lies at
    // 61; on A5, 37 lines fill rows 10 to 46 and the rule lies at 48. Exactly 50 lines must not
    // open a second, empty page, while 51 put one line on it.
    const Caso casos[] = {
        {print::paper::Letter, 50, {50}, 61},
        {print::paper::Letter, 51, {50, 1}, 61},
        {print::paper::A4, 120, {50, 50, 20}, 61},
        {print::paper::A5, 75, {37, 37, 1}, 48},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.linhas);
        SCOPED_TRACE(c.papel);
        // Without this, the earlier cases' printouts would still be counted and the check for a
        // single finished document would fail from the second case on.
        gravacao->documents.clear();
        // Each case stores number 17 again with a different history, so the row of the case before
        // has to go first.
        db().execute(QStringLiteral("DELETE FROM CatOrca"));
        documento(QStringLiteral("CatOrca"), 17, muitasLinhas(c.linhas));
        reports::imprimeHistorico(db(), impressora, {QStringLiteral("CatOrca"), false, 17, c.papel,
                                                    QStringLiteral("LOJA"), QDate(2024, 3, 9)});
        ASSERT_EQ(gravacao->ended().size(), 1u);
        const auto& paginas = gravacao->ended().front()->pages;
        ASSERT_EQ(paginas.size(), c.porPagina.size());
        // Runs on across the pages of one printout: a line dropped or printed twice at a page
        // break shifts the rows after it.
        int n = 0;
        for (size_t p = 0; p < paginas.size(); ++p) {
            const QStringList grade = paginas[p].grid();
            EXPECT_TRUE(grade.value(1).endsWith(QStringLiteral("Histórico do Orçamento 00000017")));
            // Eleven characters hold the label and a page number of up to two digits; with one
            // digit the last is a filling blank, which the trim removes.
            EXPECT_EQ(grade.value(4).left(11).trimmed(), QStringLiteral("Página : %1").arg(p + 1));
            EXPECT_EQ(grade.value(6), QStringLiteral("Orçamento : 00000017   Data : 05/03/2024"));
            for (int i = 0; i < c.porPagina[p]; ++i)
                EXPECT_EQ(grade.value(10 + i), linha(++n));
            // Rules are recorded by their vertical position, 240 units to a row: row 61 is 14640
            // and row 48 is 11520.
            const bool fechada = std::any_of(paginas[p].lines.begin(), paginas[p].lines.end(),
                                             [&](const auto& l) { return l.y1 == c.reguaFinal * 240; });
            // With `p` counted from 0, this expects the rule on each page but the last; a printout
            // of a single page has none.
            EXPECT_EQ(fechada, p + 1 < paginas.size()) << "page " << p + 1;
            EXPECT_EQ(paginas[p].paperSize, c.papel);
        }
        EXPECT_EQ(n, c.linhas);
    }
}

TEST_F(ImpressaoDeHistoricos, LinesWrapAtABlankOrAtTheWidth)
{
    struct Caso {
        const char* texto;
        int largura;
        QStringList linhas;
    };
    // At width 7, "abc def" fits exactly and the blank at the break is dropped. At width 6, "a
    // bcdefghij" is cut at the width and not at its early blank; the word after that blank has 9
    // letters and would not fit on a line of its own. CR LF counts as one break, a lone CR or LF
    // as one each. An empty text still gives one empty line.
    const Caso casos[] = {
        {"abc def ghi", 7, {QStringLiteral("abc def"), QStringLiteral("ghi")}},
        {"abcdefghij", 4, {QStringLiteral("abcd"), QStringLiteral("efgh"), QStringLiteral("ij")}},
        {"a bcdefghij", 6, {QStringLiteral("a bcde"), QStringLiteral("fghij")}},
        {"um\r\ndois\rtrês\nquatro", 10,
         {QStringLiteral("um"), QStringLiteral("dois"), QStringLiteral("três"), QStringLiteral("quatro")}},
        {" ", 10, {QStringLiteral(" ")}},
        {"", 10, {QString()}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        EXPECT_EQ(reports::linhasDoHistorico(QString::fromUtf8(c.texto), c.largura), c.linhas);
    }
}

TEST_F(ImpressaoDeHistoricos, ThePrintCommandAsksAndReportsAMissingPrinter)
{
    documento(QStringLiteral("CatVenda"), 7, QStringLiteral("sete"));
    {
        Script script;
        script.answer(ui::Answer::No);
        auto w = abre(reports::historicoDeVenda(), 7);
        tecla(*w, Qt::Key_F11);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma a Impressão do Histórico da Venda 00000007 ?")});
        EXPECT_EQ(script.messages().front().buttons, ui::MsgButtons::YesNo);
        EXPECT_TRUE(gravacao->documents.empty());
    }
    {
        // No printer at all.
        print::Printer nenhuma{std::vector<print::Device>{}};
        // The window asks before it looks for the printer, so the script needs a Yes for the
        // question and then an acknowledgement for the message that follows.
        Script script;
        script.answer(ui::Answer::Yes).acknowledgeOkBoxes();
        auto w = abre(reports::historicoDeVenda(), 7);
        // The fixture has already given the window its recording printer, so this must come after
        // opening. `nenhuma` is declared before the window and therefore outlives it.
        w->setImpressora(&nenhuma);
        tecla(*w, Qt::Key_F11);
        // Message 0 is the confirmation; the complaint about the printer comes second.
        EXPECT_EQ(script.messageTexts().value(1), QStringLiteral("Não existe impressora instalada !"));
        // Null means that no override cursor is left on the application after the failed print.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    }
    {
        // Paper 0 prints on Letter and keeps Letter.
        app::estado().config.cPapel = 0;
        Script script;
        script.answer(ui::Answer::Yes);
        auto w = abre(reports::historicoDeVenda(), 7);
        tecla(*w, Qt::Key_F11);
        ASSERT_EQ(gravacao->ended().size(), 1u);
        EXPECT_EQ(gravacao->ended().front()->pages.at(0).paperSize, print::paper::Letter);
        EXPECT_EQ(app::estado().config.cPapel, 1);
    }
}

TEST_F(ImpressaoDeHistoricos, OnThePdfPrinter)
{
    // Reading the file back depends on an external tool, so the test is skipped on a machine that
    // lacks it.
    if (!testing_support::hasPdfToText())
        GTEST_SKIP() << "pdftotext missing";
    documento(QStringLiteral("CatOrca"), 17, QStringLiteral("Orçamento aprovado pelo cliente."));
    // The output folder lies inside the shop's temporary directory, apart from the other files
    // there.
    const QString pasta = QDir(loja.temp.path()).filePath(QStringLiteral("pdf"));
    QDir().mkpath(pasta);
    print::Printer pdf{{print::Device::pdf(pasta)}};
    reports::imprimeHistorico(db(), pdf, {QStringLiteral("CatOrca"), false, 17, print::paper::A4,
                                          QStringLiteral("LOJA CENTRAL"), QDate(2024, 3, 9)});
    const auto paginas = testing_support::pdfTextPages(pdf.lastFile());
    ASSERT_EQ(paginas.size(), 1u);
    const QStringList& l = paginas.front();
    EXPECT_TRUE(l.contains(QStringLiteral("Orçamento aprovado pelo cliente.")));
    EXPECT_TRUE(l.contains(QStringLiteral("Orçamento : 00000017   Data : 05/03/2024")));
    // Only the end of the row is compared, because the heading shares its row with the text
    // printed at the left.
    EXPECT_TRUE(std::any_of(l.begin(), l.end(), [](const QString& s) {
        return s.endsWith(QStringLiteral("Histórico do Orçamento 00000017"));
    }));
}
