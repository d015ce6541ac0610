// The receipts sent to the PDF printer: pdftotext finds the text the
// recording printer keeps for the same receipt, at the same columns and on
// the same pages.

#include "recibo_fixture.h"

#include "platform/print/paper.h"
#include "support/pdf_text.h"
#include "support/temp_folder.h"

using namespace recibo_test;

namespace {

// The text a page shows, as pdftotext lays it out: the grid's lines that
// hold more than blanks.
QStringList textoDaPagina(const print::RecordedPage& page)
{
    return testing_support::nonEmptyLines(page.grid());
}

TEST(ReciboEmPdf, SameTextAtTheSameColumnsAsTheRecording)
{
    if (!testing_support::hasPdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    struct {
        const char* nome;
        receipts::DadosComprovante dados;
        receipts::AjustesComprovante ajustes;
        std::size_t paginas;
    } casos[] = {
        {"40 colunas em bobina", vendaDeTres(), ajustes(QStringLiteral("40")), 7},
        {"40 colunas em folha", vendaDeTres(), ajustes(QStringLiteral("40j"), print::paper::A4, 3), 1},
        {"80 colunas, duas folhas", vendaDeTrinta(), ajustes(QStringLiteral("80"), print::paper::A4, 2), 2},
    };
    for (auto& c : casos) {
        SCOPED_TRACE(c.nome);
        Gravador g;
        const auto& gravado = g.imprime(c.dados, c.ajustes);

        testing_support::TempFolder pasta;
        print::Printer pdf({print::Device::pdf(pasta.path())});
        auto a = c.ajustes;
        receipts::imprimeComprovante(pdf, receipts::modeloVenda(), c.dados, a, kHora);
        ASSERT_FALSE(pdf.lastFile().isEmpty());

        const std::vector<QStringList> paginas = testing_support::pdfTextPages(pdf.lastFile());
        ASSERT_EQ(gravado.pages.size(), c.paginas);
        // pdftotext drops a page with no text at all at the end.
        std::size_t comTexto = gravado.pages.size();
        while (comTexto > 0 && textoDaPagina(gravado.pages[comTexto - 1]).isEmpty())
            --comTexto;
        ASSERT_EQ(paginas.size(), comTexto);
        for (std::size_t p = 0; p < comTexto; ++p)
            EXPECT_EQ(paginas[p].join(u'\n'), textoDaPagina(gravado.pages[p]).join(u'\n')) << "página " << p + 1;
    }
}

} // namespace
