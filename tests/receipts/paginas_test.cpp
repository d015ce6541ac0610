// Page breaks of the three layouts, the choice of the layout, and how a
// failed print ends.

#include "recibo_fixture.h"

#include "app/estado.h"
#include "platform/print/paper.h"
#include "platform/ui/testing.h"
#include "receipts/imprime.h"
#include "support/temp_folder.h"

#include <QApplication>
#include <QDir>

using namespace recibo_test;
using receipts::DadosComprovante;

namespace {

// A receipt of `n` lines: the top rule, then n - 1 blank lines fed after it.
std::pair<DadosComprovante, receipts::AjustesComprovante> reciboDeLinhas(const QString& colunas, int n)
{
    DadosComprovante d = vendaBase();
    auto a = ajustes(colunas);
    // The string stops after the first switch, so the rows beyond it count as off and only the top
    // rule prints.
    a.chaves40 = QStringLiteral("S");
    a.ejetar = n - 1;
    return {d, a};
}

// An empty page counts as 0 and stays in the result, so the blank page after a full last one can
// be checked.
std::vector<int> linhasPorPagina(const print::RecordedDocument& doc)
{
    std::vector<int> n;
    for (const auto& p : doc.pages)
        n.push_back(int(p.texts.size()) - 1);   // less the empty Arial line
    return n;
}

TEST(Paginacao, RollBreaksAfterEverySixthLineAlsoAfterTheLast)
{
    // The break comes right after the sixth line without waiting for a seventh. Six lines
    // therefore leave an empty second page, while thirteen give 6, 6 and 1.
    struct {
        int linhas;
        std::vector<int> paginas;
    } casos[] = {{5, {5}}, {6, {6, 0}}, {12, {6, 6, 0}}, {13, {6, 6, 1}}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linhas);
        auto [d, a] = reciboDeLinhas(QStringLiteral("40"), c.linhas);
        Gravador g;
        const auto& doc = g.imprime(d, a);
        EXPECT_EQ(linhasPorPagina(doc), c.paginas);
        for (const auto& p : doc.pages) {
            EXPECT_EQ(p.texts.front().font.name, QStringLiteral("arial"));
            // Six lines of 240 twips make the 1440 of the page height.
            EXPECT_NEAR(p.height, 1440, 0.5);
            EXPECT_NEAR(p.width, 12000, 0.5);
            // Index 0 is the Arial line, so receipt line i sits at (i - 1) * 240, and the count
            // starts again from 0 on each page.
            for (std::size_t i = 1; i < p.texts.size(); ++i)
                EXPECT_EQ(p.texts[i].y, (i - 1) * 240.0);
        }
    }
}

TEST(Paginacao, SheetsStartAtTheirFirstRowAndEndAtTheirLimit)
{
    // The rows before the receipt use up part of the sheet's limit. With a limit of 60 and 5 rows
    // skipped, rows 5 to 59 hold 55 lines; with a limit of 47 and 2 skipped, rows 2 to 46 hold 45.
    // A start beyond the limit still prints one line on each sheet.
    struct {
        const char* nome;
        QString colunas;
        int papel, linhasAntes, primeira, porPagina;
        double fonte;
    } casos[] = {
        {"40j a partir da linha 5: linhas 5 a 59", QStringLiteral("40j"), print::paper::A4, 5, 5, 55, 10},
        {"40j em A5 mantém 60 linhas", QStringLiteral("40j"), print::paper::A5, 0, 0, 60, 10},
        {"80 em A5: 47 linhas em corpo 7", QStringLiteral("80"), print::paper::A5, 0, 0, 47, 7},
        {"80 em A5 a partir da linha 2", QStringLiteral("80"), print::paper::A5, 2, 2, 45, 7},
        {"80 em Carta: 60 linhas", QStringLiteral("80"), print::paper::Letter, 0, 0, 60, 10},
        {"linhas antes além do limite: uma linha por folha", QStringLiteral("40j"), print::paper::A4, 70, 70, 1, 10},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosComprovante d = vendaDeTres();
        auto a = ajustes(c.colunas, c.papel, c.linhasAntes);
        // The two layouts are lengthened differently: 40j by the blank lines fed at the end, 80 by
        // repeating the items from 3 up to 33. tres is a copy taken once, so the insert never
        // reads from the container it is growing.
        if (c.colunas == QLatin1String("40j"))
            a.ejetar = 100;   // enough lines for several sheets
        else
            for (const auto tres = d.itens; d.itens.size() < 33;)   // 33 items: 90 lines
                d.itens.insert(d.itens.end(), tres.begin(), tres.end());
        Gravador g;
        const auto& doc = g.imprime(d, a);
        const int total = int(linhasImpressas(doc).size());
        // Guarantees at least one page break, without which the case would prove nothing.
        ASSERT_GT(total, c.porPagina);
        // The break follows the last line of a full sheet, so an exact multiple adds an empty
        // sheet: 90 lines at 45 a sheet give 45, 45 and 0. At 47 a sheet they give 47 and 43.
        ASSERT_EQ(int(doc.pages.size()), total / c.porPagina + 1);
        for (std::size_t n = 0; n < doc.pages.size(); ++n) {
            const auto& p = doc.pages[n];
            EXPECT_EQ(p.paperSize, c.papel);
            const int esperadas = n + 1 < doc.pages.size() ? c.porPagina : total % c.porPagina;
            ASSERT_EQ(int(p.texts.size()) - 1, esperadas) << "página " << n + 1;
            for (int i = 1; i < int(p.texts.size()); ++i) {
                // For a receipt starting at row 5 the first line lies at 5 * 240 = 1200 twips, and
                // it does so on every sheet, not just the first.
                EXPECT_EQ(p.texts[i].y, (c.primeira + i - 1) * 240.0);
                EXPECT_EQ(p.texts[i].font.size, c.fonte);
            }
        }
    }
}

TEST(Paginacao, PaperZeroIsTakenAsOneAndKeptInTheCache)
{
    app::resetEstado();
    Gravador g;
    auto a = ajustes(QStringLiteral("40j"), 0);
    // Called directly and not through Gravador::imprime, which takes the settings by value: the
    // corrected paper code is written back into a, and the copy would hide it.
    receipts::imprimeComprovante(g.impressora, receipts::modeloVenda(), vendaDeTres(), a, kHora);
    EXPECT_EQ(g.gravacao->documents.at(0).pages.at(0).paperSize, print::paper::Letter);
    EXPECT_EQ(a.papel, print::paper::Letter);

    // The roll uses no paper code and leaves it alone.
    a = ajustes(QStringLiteral("40"), 0);
    receipts::imprimeComprovante(g.impressora, receipts::modeloVenda(), vendaDeTres(), a, kHora);
    EXPECT_EQ(a.papel, 0);

    // Through the sale receipt, the cache keeps the 1.
    auto gravacao = std::make_shared<print::Recording>();
    // Imprime_Comprovante uses the program's own printer, so a recording one is put in its place
    // for this part.
    receipts::trocaImpressora(std::make_unique<print::Printer>(std::vector{print::Device::recorder(gravacao)}));
    app::estado().config.cPapel = 0;
    app::estado().config.VNFColunas = QStringLiteral("80");
    EXPECT_TRUE(receipts::Imprime_Comprovante(vendaDeTres()));
    EXPECT_EQ(app::estado().config.cPapel, std::optional<int>(1));
    EXPECT_EQ(gravacao->ended().size(), 1u);
    // This test has no fixture to clean up after it, so it takes its printer out and resets the
    // state itself.
    receipts::trocaImpressora(nullptr);
    app::resetEstado();
}

TEST(Paginacao, OnlyTheThreeLayoutNamesPrint)
{
    // The name is compared exactly: a capital J, a blank before or after, an empty name or a part
    // of one matches no layout. The call then returns without starting a document.
    for (const char* colunas : {"40J", " 40j", "", "80 ", "4"}) {
        SCOPED_TRACE(colunas);
        Gravador g;
        auto a = ajustes(QString::fromLatin1(colunas));
        receipts::imprimeComprovante(g.impressora, receipts::modeloVenda(), vendaDeTres(), a, kHora);
        EXPECT_TRUE(g.gravacao->documents.empty());
        EXPECT_FALSE(g.impressora.printing());
    }
}

// The sale receipt printed through the program's printer.
class ImpressaoDoRecibo : public ::testing::Test {
protected:
    // The time is printed in the heading, so it is fixed at 14:07 to make that line predictable.
    ImpressaoDoRecibo()
    {
        app::resetEstado();
        receipts::fixaHoraDeImpressao(kHora);
    }
    // The printer, the fixed time and the state are global and would carry over into the next
    // test.
    ~ImpressaoDoRecibo() override
    {
        receipts::trocaImpressora(nullptr);
        receipts::fixaHoraDeImpressao(std::nullopt);
        app::resetEstado();
    }
    // Replaces the program's printer with one on these devices; an empty list stands for a machine
    // with no printer installed.
    void usa(std::vector<print::Device> devices)
    {
        receipts::trocaImpressora(std::make_unique<print::Printer>(std::move(devices)));
    }
};

TEST_F(ImpressaoDoRecibo, PrintsWithTheSaleSettingsOfTheCache)
{
    auto gravacao = std::make_shared<print::Recording>();
    usa({print::Device::recorder(gravacao)});
    app::ConfigCache& c = app::estado().config;
    c.VNFColunas = QStringLiteral("40j");
    c.cPapel = print::paper::A4;
    // Three rows before the receipt put its first line at y = 3 * 240 = 720, and the starting
    // column of 2 set below puts it at x = 2 * 120 = 240.
    c.LinhasAntesVNF = 3;
    c.VNFInicial = 2;
    c.VNFEjetar = 1;
    c.ComprVNF4 = QStringLiteral("SSSSSSSSSSSSNSSNSSSSSSSSSSSS");
    ui::testing::Script script;
    EXPECT_TRUE(receipts::Imprime_Comprovante(vendaDeTres()));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const auto& page = gravacao->ended()[0]->pages.at(0);
    EXPECT_EQ(page.texts.at(1).y, 3 * 240.0);
    EXPECT_EQ(page.texts.at(1).x, 2 * 120.0);
    EXPECT_EQ(page.texts.at(2).text, QStringLiteral("05/03/24 Quelvo & Riradirozod  14:07"));
    EXPECT_FALSE(linhasImpressas(*gravacao->ended()[0]).contains(QStringLiteral("Descrição do Produto")));
    // The one line fed after the receipt is recorded as a single blank, which makes it the last
    // text on the page.
    EXPECT_EQ(page.texts.back().text, QStringLiteral(" "));
    EXPECT_TRUE(script.messages().empty());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ImpressaoDoRecibo, NoPrinterIsReportedAndNothingIsLeftPending)
{
    // The unknown layout xx gets the same message as the valid ones, so the printer is checked
    // before the layout name.
    for (const char* colunas : {"40", "80", "xx"}) {
        SCOPED_TRACE(colunas);
        usa({});
        app::estado().config.VNFColunas = QString::fromLatin1(colunas);
        ui::testing::Script script;
        script.answer(ui::Answer::Ok);
        EXPECT_FALSE(receipts::Imprime_Comprovante(vendaDeTres()));
        ASSERT_EQ(script.messages().size(), 1u);
        EXPECT_EQ(script.messages()[0].text, QStringLiteral("Não existe impressora instalada !"));
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
        // The wait cursor must be gone on the failing path too, or the whole application would
        // keep showing it.
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        EXPECT_FALSE(receipts::impressora().printing());
    }
}

TEST_F(ImpressaoDoRecibo, APdfPrinterThatCannotWriteLeavesNoFile)
{
    testing_support::TempFolder pasta;
    // An ordinary file takes the place where the PDF device expects a folder. Nothing can be
    // created below it, so the device cannot write, and the receipt is refused with the same
    // message as when no printer exists.
    const QString bloqueio = pasta.file(QStringLiteral("arquivo"));
    QFile f(bloqueio);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    usa({print::Device::pdf(bloqueio + QStringLiteral("/sub"))});
    ui::testing::Script script;
    script.answer(ui::Answer::Ok);
    EXPECT_FALSE(receipts::Imprime_Comprovante(vendaDeTres()));
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não existe impressora instalada !")});
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(ImpressaoDoRecibo, AFailureMidwayDropsTheDocumentAndSaysSo)
{
    auto gravacao = std::make_shared<print::Recording>();
    usa({print::Device::recorder(gravacao)});
    DadosComprovante d = vendaDeTres();
    // The discount is text that does not convert to an amount. It is only reached while printing,
    // so the failure comes after the document has started.
    d.desconto = QStringLiteral("cinco reais");
    ui::testing::Script script;
    script.answer(ui::Answer::Ok);
    EXPECT_FALSE(receipts::Imprime_Comprovante(d));
    // One document exists but it was killed and not ended, which shows that printing had begun and
    // that the partial receipt was dropped.
    ASSERT_EQ(gravacao->documents.size(), 1u);
    EXPECT_EQ(gravacao->documents[0].state, print::RecordedDocument::State::Killed);
    EXPECT_TRUE(gravacao->ended().empty());
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.messages()[0].text.startsWith(QStringLiteral("13 - "))) << script.messages()[0].text.toStdString();
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(receipts::impressora().printing());

    // The next receipt prints whole.
    EXPECT_TRUE(receipts::Imprime_Comprovante(vendaDeTres()));
    // Only the second receipt counts as ended; the killed one stays in documents and does not
    // block the printer.
    EXPECT_EQ(gravacao->ended().size(), 1u);
}

} // namespace
