// Invoice print runs on a shop's database and the recording printer.

#include "app/shop_database.h"
#include "arquivos_nf.h"
#include "invoice/impressao_nf.h"
#include "invoice/modelo_nf.h"
#include "loja_nf.h"
#include "platform/data/recordset.h"
#include "platform/os/convert.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/testing.h"
#include "registers/parcela_codvenda.h"
#include "support/pdf_text.h"

#include <QDir>
#include <QMap>
#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>

using namespace invoice;
using data::Value;

namespace {

// Natures of operation as the entry screen builds them: CFOP in 1-10, the
// description from 14, "S" at 67 (ISS), 80 (ICMS) and 92 (IPI).
QString natureza(bool iss, bool icms, bool ipi)
{
    // The pad to 13 characters puts the description at index 13, which is position 14 counting
    // from 1.
    QString n = QStringLiteral("5.102").leftJustified(13) + QStringLiteral("VENDA DE MERCADORIA");
    // The text must reach past index 91 before the flags are written. The indexes below are one
    // less than the positions named above, so 67 is written at 66.
    n = n.leftJustified(100);
    n[66] = iss ? QLatin1Char('S') : QLatin1Char('N');
    n[79] = icms ? QLatin1Char('S') : QLatin1Char('N');
    n[91] = ipi ? QLatin1Char('S') : QLatin1Char('N');
    return n;
}

// Fixture for one shop and one print run per test. SetUp leaves a sale that has its customer and
// sale code but no lines. A test adds its products and items, changes the entry values it cares
// about, calls imprime(), and then reads the figures left in run and the pages kept in gravacao.
class ImpressaoNFTest : public testing::Test, protected ExecucaoNF {
protected:
    void SetUp() override
    {
        auto& db = loja.db;
        preparaLojaNF(programa.path(), db);
        // An ASSERT inside preparaLojaNF only returns from that function, so SetUp has to look for
        // the failure itself and stop before it works on a half-prepared shop.
        if (HasFatalFailure())
            return;
        // SP is the state of store 1 and RJ that of the customer. Their rates differ, so a printed
        // or recorded rate tells which state the run went by.
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18), ('RJ', 19)"));
        db.execute(QStringLiteral(
            "INSERT INTO CatFicha (Código, Nome, Cpf_Cgc, Endereço, Bairro, Cep, Cidade, Telefone1, Estado, Insc_Rg) "
            "VALUES (15, 'MARIA SILVA', '123.456.789-09', 'RUA DAS FLORES 10', 'CENTRO', '01001-000', 'RIO', "
            "'(21) 5555-0000', 'RJ', 'ISENTO')"));
        // Sale code 01 makes no receivables. Tests about instalments switch the sale to code 03
        // through planoDeTres.
        db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1) "
                                  "VALUES ('01', 'A VISTA', 'N', ' ')"));
        // vendaPadrao points the sale at ficha 15 and at the code given here, so both rows are
        // inserted above.
        vendaPadrao("01");
        // This nature charges ICMS and IPI but no ISS, which suits products. Tests that sell
        // services replace it or add a second nature.
        entrada.Natureza = natureza(false, true, true);
        entrada.Emissão = QStringLiteral("05/03/2024");
    }

    // The defaults describe a plain product with no IPI and its full value in the ICMS base.
    // Services pass type S with both figures at zero.
    void produto(const QString& codigo, const QString& descricao, double ipi = 0, double base = 100,
                 const QString& tipo = QStringLiteral("P"))
    {
        loja.db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS, "
                                       "ClassFiscal, SituTribu) VALUES (?, ?, ?, 'UN', ?, ?, '8471.30', '000')"),
                        {codigo, descricao, tipo, ipi, base});
    }

    // Quantity and price stay text, as the sale holds them, so a test can also pass something that
    // is not a number. The code should belong to a product already registered with produto().
    void item(const QString& codigo, const QString& quantidade, const QString& preco)
    {
        venda.itens.push_back({codigo, quantidade, preco});
    }

    // Sale code 03, which makes receivables, with a plan of three
    // instalments of these shares.
    void planoDeTres(const std::vector<double>& partes)
    {
        // The old plan is removed first so that a test can call this once per case with other
        // shares. partes needs at least three values, because the indexes below are not checked.
        loja.db.execute(QStringLiteral("DELETE FROM CatCodVenda WHERE CodVenda = '03'"));
        loja.db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1, "
                                       "CVParcela2, CVParcela3) VALUES ('03', 'TRES VEZES', 'S', ?, ?, ?)"),
                        {registers::empacotaParcela({30, partes[0], 0, false}),
                         registers::empacotaParcela({60, partes[1], 0, false}),
                         registers::empacotaParcela({90, partes[2], 0, false})});
        // The sale stays on code 03 for the later prints of the same test.
        venda.Codivenda = Value(QStringLiteral("03"));
    }

    // The sale's receivables, in place of any there were, a month apart.
    void receber(const std::vector<double>& valores)
    {
        loja.db.execute(QStringLiteral("DELETE FROM CatContasPR"));
        // k gives the key, the month and the document number: the first value falls due on
        // 2024-04-10 as 42/1, the second on 2024-05-10 as 42/2. The month is written after a fixed
        // zero, so the list can hold at most six values (k + 3 up to 9).
        for (std::size_t k = 1; k <= valores.size(); ++k)
            loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, Status, CodOriginal, Vencimento, Valor, "
                                           "Documento) VALUES (?, 'V', 42, ?, ?, ?)"),
                            {qint64(k), QStringLiteral("2024-0%1-10").arg(k + 3), valores[k - 1],
                             QStringLiteral("42/%1").arg(k)});
    }

    // Instalments 1 to 3 as the last sheet printed them.
    QStringList parcelasImpressas()
    {
        // Needs at least one finished print. After a run of several sheets this is the last of
        // them.
        const print::RecordedPage& folha = gravacao->ended().back()->pages.at(0);
        QStringList impressas;
        // The layout fields read here lie three apart: 17, 20 and 23 for k = 1, 2 and 3. They are
        // located through the layout lines the run itself used.
        for (int k = 1; k <= 3; ++k)
            impressas << arquivos_nf::campoImpresso(folha, run.LinhasModelo, 16 + 3 * (k - 1) + 1);
        return impressas;
    }

    // Queues the Yes answers before the run starts, since the message boxes take them while
    // ImprimirNF is working. One answer covers the confirmation. Tests that expect another box, or
    // a refusal, fill the script themselves and call ImprimirNF directly.
    FimImpressao imprime(int respostas = 1)
    {
        for (int i = 0; i < respostas; ++i)
            script.answer(ui::Answer::Yes);
        return run.ImprimirNF(loja.db, impressora, venda, entrada);
    }

    // Short names for the members of ExecucaoNF. The references are valid because that base is
    // constructed before the members of this class.
    std::shared_ptr<print::Recording>& gravacao = impressao.gravacao;
    print::Printer& impressora = impressao.impressora;
};

// A refusal at the first question must leave the printer without a document and the shared counter
// at its starting number.
TEST_F(ImpressaoNFTest, NotConfirmedChangesNothing)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"));
    item(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 2,00"));
    script.answer(ui::Answer::No);
    EXPECT_EQ(run.ImprimirNF(loja.db, impressora, venda, entrada), FimImpressao::Recusada);
    EXPECT_TRUE(gravacao->documents.empty());
    EXPECT_EQ(contador(), 1000);
}

// The invoice carries the sale's total: the sale's stored total shared among
// the lines of all its sheets by their exact values (quantity times price,
// with the sale's surcharge or discount), so the lines, the sheets, the
// surcharge or discount line and the register add up to it. A stored total
// these lines cannot come to leaves them their own exact sum, rounded once.
TEST_F(ImpressaoNFTest, TheLinesOfTheInvoiceAddUpToTheSalesTotal)
{
    // One sale and what its print must give. An empty totalGravado means the sale has no CatVenda
    // row. valores covers only the first lines, and the lines after them are expected to hold
    // valorDemais. folhas has one total per sheet.
    struct Caso {
        const char* nome;
        int linhas;
        const char *quantidade, *preco;
        std::optional<double> totalGravado;   // CatVenda.Total
        const char *acrescimo, *desconto;
        std::vector<double> valores;          // each line's value, first lines first
        double valorDemais;                   // the value of the lines after those
        QStringList folhas;
        const char* linhaAcrescimo;           // the surcharge or discount line of the first sheet
    };
    // In the first case a line is 3 x 1,99 = 5,97, or about 6,5667 with the surcharge. Three lines
    // make 19,70, shared as 6,56 + 6,57 + 6,57, and the surcharge line is 19,70 - 17,91 = 1,79. In
    // the third case 25 x 2,189 gives 54,73, which is 2,17 + 24 x 2,19. The first sheet takes 20
    // lines (43,78) and the second the other five (10,95).
    const Caso casos[] = {
        {"acréscimo acertado pelo total", 3, "3", "1,99", 19.70, "09,99442", "00,00000", {6.56}, 6.57,
         {"R$ 19,70"}, "R$ 1,79"},
        {"desconto de 5 %", 3, "1", "0,10", 0.29, "00,00000", "05,00000", {0.09}, 0.10, {"R$ 0,29"}, "R$ 0,01"},
        {"acréscimo em duas folhas", 25, "1", "1,99", 54.73, "10,00000", "00,00000", {2.17}, 2.19,
         {"R$ 43,78", "R$ 10,95"}, "R$ 3,98"},
        // Without a stored total to carry, each line is its own value
        // rounded once: 6,567 is 6,57.
        {"venda não gravada", 3, "3", "1,99", std::nullopt, "10,00000", "00,00000", {6.57}, 6.57, {"R$ 19,71"},
         "R$ 1,80"},
        {"total gravado de outra venda", 3, "3", "1,99", 20.70, "10,00000", "00,00000", {6.57}, 6.57,
         {"R$ 19,71"}, "R$ 1,80"},
        // Lines worth nothing take their total in no percentage: the stored
        // total is carried, on the first line, and the sheet says so.
        {"itens sem valor e total gravado", 2, "0,1", "0,01", 33.35, "00,00000", "00,00000", {33.35}, 0,
         {"R$ 33,35"}, "ACRÉSCIMO                                            R$ 33,35"},
    };
    // Registered once for the longest case; shorter ones sell only the first products of the list.
    for (int i = 1; i <= 25; ++i)
        produto(QString::number(i), QStringLiteral("PRODUTO %1").arg(i));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Removes the row of the case before, so that a case without a stored total really finds
        // none.
        loja.db.execute(QStringLiteral("DELETE FROM CatVenda"));
        if (c.totalGravado)
            loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, PercAcres, PercDesc, Total) "
                                           "VALUES (42, ?, ?, ?)"),
                            {os::toNumberOrThrow(QString::fromLatin1(c.acrescimo)),
                             os::toNumberOrThrow(QString::fromLatin1(c.desconto)), *c.totalGravado});
        venda.PercAcres = QString::fromLatin1(c.acrescimo);
        venda.PercDesc = QString::fromLatin1(c.desconto);
        // The sale object is shared by the cases, so its lines would otherwise pile up.
        venda.itens.clear();
        for (int i = 1; i <= c.linhas; ++i)
            item(QString::number(i), QString::fromLatin1(c.quantidade), QString::fromLatin1(c.preco));
        // The recording keeps the sheets of earlier cases too. The count taken before printing is
        // the index of this case's first sheet, which back() would miss when the case prints two.
        const std::size_t antes = gravacao->ended().size();
        ASSERT_EQ(imprime(), FimImpressao::Impressa);
        ASSERT_EQ(run.ItensNF.size(), std::size_t(c.linhas));
        // The comparison is exact on purpose: a line must already hold its value rounded to cents,
        // not a figure such as 6,5667 that only looks right once formatted.
        for (std::size_t i = 0; i < run.ItensNF.size(); ++i)
            EXPECT_EQ(run.ItensNF[i].valor, i < c.valores.size() ? c.valores[i] : c.valorDemais) << i;
        EXPECT_EQ(run.Folhas, std::vector<QString>(c.folhas.begin(), c.folhas.end()));
        // The register's rows of each sheet hold the sheet's total.
        ASSERT_EQ(run.AliquotasNF.size(), std::size_t(c.folhas.size()));
        // The products share one ICMS rate, so each sheet gives a single row. With a full base and
        // no IPI, the row's base must equal its total.
        for (std::size_t f = 0; f < run.AliquotasNF.size(); ++f) {
            EXPECT_EQ(os::format(run.AliquotasNF[f].total, "Currency"), c.folhas[int(f)]);
            EXPECT_EQ(run.AliquotasNF[f].base, run.AliquotasNF[f].total);
        }
        const QString folha = gravacao->ended()[antes]->pages.at(0).grid().join(QLatin1Char('\n'));
        EXPECT_TRUE(folha.contains(QString::fromUtf8(c.linhaAcrescimo))) << folha.toStdString();
    }
}

// One way of charging IPI and one choice of ICMS base, with the sheet totals expected for a single
// line of quantity 1.
struct CasoImposto {
    int calculoIPI;
    int reduzido;
    double preco;
    double base, icms, ipi, semIPI;
};

// Runs the same one-line invoice on the shop of ImpressaoNFTest for each set of figures.
class ImpostosNF : public ImpressaoNFTest, public testing::WithParamInterface<CasoImposto> {};

TEST_P(ImpostosNF, BaseIcmsAndIpiOfALine)
{
    const CasoImposto c = GetParam();
    // Setting it here does not carry over to other tests of this fixture, because vendaPadrao puts
    // it back to 1 in SetUp.
    app::estado().config.CalculoIPI = static_cast<quint8>(c.calculoIPI);
    entrada.Reduzido = c.reduzido;
    produto(QStringLiteral("1"), QStringLiteral("MONITOR"), 10, 100);
    // Items hold their price as text, so the number is formatted as the sale would carry it, for
    // instance R$ 110,00.
    item(QStringLiteral("1"), QStringLiteral("1"), os::format(c.preco, "Currency"));
    entrada.RC = 0;   // store 1's state: SP, 18 %
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    EXPECT_NEAR(run.BaseICMSFolha, c.base, 1e-9);
    EXPECT_NEAR(run.ValorICMSFolha, c.icms, 1e-9);
    EXPECT_NEAR(run.ValorIPIFolha, c.ipi, 1e-9);
    EXPECT_NEAR(run.ValorSemIPIFolha, c.semIPI, 1e-9);
}

// With calculation 1 the price contains the 10 % IPI: 110 / 1,1 = 100, leaving 10 of IPI. Reduzido
// 1 keeps that IPI out of the ICMS base (100 x 18 % = 18), while 0 puts it in (110 x 18 % = 19,8).
// With calculation 2 the IPI comes on top of the price, so 100 gives 10 of IPI and a base of 110.
// The value without IPI is the price divided by 1,1 in both calculations.
INSTANTIATE_TEST_SUITE_P(Casos, ImpostosNF,
                         testing::Values(CasoImposto{1, 1, 110, 100, 18, 10, 100},
                                         CasoImposto{1, 0, 110, 110, 19.8, 10, 100},
                                         CasoImposto{2, 0, 100, 110, 19.8, 10, 100 / 1.1}));

// Products 1 and 2 come to 10 + 2 x 5 = 20 at the state's 18 %. Product 3 has its own rate of zero
// in SP, so its 30 goes to the exempt value of the same row instead of opening a second one.
TEST_F(ImpressaoNFTest, TwoRatesOnASheetGiveOneFiscalRowAndTheExemptValue)
{
    produto(QStringLiteral("1"), QStringLiteral("CADERNO"));
    produto(QStringLiteral("2"), QStringLiteral("LAPIS"));
    produto(QStringLiteral("3"), QStringLiteral("LIVRO"));
    loja.db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) "
                                   "VALUES ('3', 'SP', 0)"));
    item(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("10,00"));
    item(QStringLiteral("2"), QStringLiteral("2"), QStringLiteral("5,00"));
    item(QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("30,00"));
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    ASSERT_EQ(run.AliquotasNF.size(), 1u);
    EXPECT_EQ(run.AliquotasNF[0].folha, QStringLiteral("01"));
    EXPECT_EQ(run.AliquotasNF[0].aliquota, 18);
    EXPECT_NEAR(run.AliquotasNF[0].base, 20, 1e-9);
    EXPECT_NEAR(run.AliquotasNF[0].isento, 30, 1e-9);
    EXPECT_NEAR(run.IsentoFolha, 30, 1e-9);
}

TEST_F(ImpressaoNFTest, TwentyFiveProductsOnModelZeroTakeTwoSheetsAndTwoNumbers)
{
    // A sheet of layout 0 holds 20 product lines, so 25 products are enough to force a second
    // sheet.
    for (int i = 1; i <= 25; ++i) {
        produto(QString::number(i), QStringLiteral("PRODUTO %1").arg(i));
        item(QString::number(i), QStringLiteral("1"), QStringLiteral("R$ 1,00"));
    }
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    // Each sheet uses up a number: 1000 and 1001 are printed, and 1002 is the next to be given.
    EXPECT_EQ(contador(), 1002);
    ASSERT_EQ(gravacao->ended().size(), 2u);
    ASSERT_EQ(run.Folhas.size(), 2u);
    EXPECT_EQ(run.Folhas[0], QStringLiteral("R$ 20,00"));
    EXPECT_EQ(run.Folhas[1], QStringLiteral("R$ 5,00"));

    const QStringList primeira = gravacao->ended()[0]->pages.at(0).grid();
    const QStringList segunda = gravacao->ended()[1]->pages.at(0).grid();
    // The whole page is joined into one text because these checks ask only which sheet a text is
    // on, not where on the sheet it stands.
    const QString tudo1 = primeira.join(QLatin1Char('\n')), tudo2 = segunda.join(QLatin1Char('\n'));
    EXPECT_TRUE(tudo1.contains(QStringLiteral("00001000")));
    EXPECT_TRUE(tudo2.contains(QStringLiteral("00001001")));
    EXPECT_TRUE(tudo1.contains(QStringLiteral("MARIA SILVA")));
    EXPECT_TRUE(tudo1.contains(QStringLiteral("PRODUTO 20")));
    EXPECT_FALSE(tudo1.contains(QStringLiteral("PRODUTO 21")));
    EXPECT_TRUE(tudo2.contains(QStringLiteral("PRODUTO 21")));
    EXPECT_TRUE(tudo2.contains(QStringLiteral("PRODUTO 25")));
    // The phone without its mask's blanks; the customer's state.
    EXPECT_TRUE(tudo1.contains(QStringLiteral("(21)5555-0000")));
}

TEST_F(ImpressaoNFTest, ASheetThatFailsTakesNoNumberAndRecordsNothing)
{
    // The bad quantity is on item 23, which belongs to the second sheet (items 21 to 25). The
    // first sheet is therefore already finished when the run fails.
    for (int i = 1; i <= 25; ++i) {
        produto(QString::number(i), QStringLiteral("PRODUTO %1").arg(i));
        item(QString::number(i), i == 23 ? QStringLiteral("abc") : QStringLiteral("1"), QStringLiteral("R$ 1,00"));
    }
    // The first answer confirms the print and the second closes the error message.
    script.answer(ui::Answer::Yes);
    script.answer(ui::Answer::Ok);
    EXPECT_EQ(run.ImprimirNF(loja.db, impressora, venda, entrada), FimImpressao::Falhou);
    EXPECT_EQ(contador(), 1001);
    EXPECT_EQ(gravacao->ended().size(), 1u);
    EXPECT_EQ(run.Folhas.size(), 1u);
    EXPECT_EQ(run.ItensNF.size(), 20u);
    ASSERT_FALSE(script.messages().empty());
}

TEST_F(ImpressaoNFTest, AStateWithoutRateCancelsBeforeAnything)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"));
    item(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("2,00"));
    // The run now looks for the rate of RJ. SP still has its own, so the cancellation can only
    // come from the customer's state.
    entrada.RC = 1;   // the customer's state, RJ
    loja.db.execute(QStringLiteral("DELETE FROM CatICMS WHERE Estado = 'RJ'"));
    script.answer(ui::Answer::Yes);
    script.answer(ui::Answer::Ok);
    // A missing rate ends as Cancelada, not Falhou, because it is found before the first sheet.
    // That is why neither a number nor a page is used.
    EXPECT_EQ(run.ImprimirNF(loja.db, impressora, venda, entrada), FimImpressao::Cancelada);
    EXPECT_EQ(script.messages().back().text,
              QStringLiteral("Atenção ! Alíquota de ICMS não cadastrada.\r\rImpressão da NF cancelada !"));
    EXPECT_EQ(contador(), 1000);
    EXPECT_TRUE(gravacao->ended().empty());
}

TEST_F(ImpressaoNFTest, ServicesWithWithholdingNotes)
{
    // With this setting the sheet is expected to carry both withholding notes checked below.
    app::estado().config.ImprNFServ = QStringLiteral("SS");
    produto(QStringLiteral("S1"), QStringLiteral("MONTAGEM"), 0, 0, QStringLiteral("S"));
    item(QStringLiteral("S1"), QStringLiteral("2"), QStringLiteral("50,00"));
    entrada.Natureza = natureza(true, false, false);
    entrada.Frete = QStringLiteral("10,00");
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    // The service total leaves the freight out: 2 x 50,00 = 100. ISS is the 5 % registered for
    // store 1, so 5,00.
    EXPECT_NEAR(run.TotalServicosFolha, 100, 1e-9);
    EXPECT_NEAR(run.ValorISSFolha, 5, 1e-9);
    const QString folha = gravacao->ended()[0]->pages.at(0).grid().join(QLatin1Char('\n'));
    EXPECT_TRUE(folha.contains(QStringLiteral("PIS/COFINS/CSLL = 4,65 % DO VALOR DA NF")));
    EXPECT_TRUE(folha.contains(QStringLiteral("IRRF = 1,50 % DO VALOR DA NF")));
    // The first sheet of a services-only run computes the notes on services and freight.
    EXPECT_TRUE(folha.contains(QStringLiteral("R$ 5,12"))) << folha.toStdString();
    EXPECT_TRUE(folha.contains(QStringLiteral("R$ 110,00")));   // invoice total with the freight
}

TEST_F(ImpressaoNFTest, AMixedSalePrintsProductSheetsBeforeServiceSheets)
{
    app::estado().config.ImprNFServ = QStringLiteral("NN");
    produto(QStringLiteral("1"), QStringLiteral("IMPRESSORA"), 10, 100);
    produto(QStringLiteral("S1"), QStringLiteral("INSTALACAO"), 0, 0, QStringLiteral("S"));
    // The service is sold first on purpose: the product sheet must still come out first and take
    // the lower number.
    item(QStringLiteral("S1"), QStringLiteral("1"), QStringLiteral("80,00"));
    item(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 550,00"));
    // In a mixed sale the first nature rules the product sheets and the second the service sheets.
    entrada.Natureza = natureza(false, true, true);
    entrada.Natureza2 = natureza(true, false, false);
    entrada.Frete = QStringLiteral("20,00");
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    ASSERT_EQ(gravacao->ended().size(), 2u);
    EXPECT_EQ(contador(), 1002);
    // Freight goes on the first product sheet only; the service sheet's ISS
    // follows the services' nature.
    ASSERT_EQ(run.Folhas.size(), 2u);
    // 550,00 already contains its IPI, because SetUp leaves IPI calculation 1, so only the freight
    // of 20,00 is added.
    EXPECT_EQ(run.Folhas[0], QStringLiteral("R$ 570,00"));
    EXPECT_EQ(run.Folhas[1], QStringLiteral("R$ 80,00"));
    // The figures named Folha belong to the last sheet printed, here the service one: 5 % of 80,00
    // is 4,00.
    EXPECT_NEAR(run.ValorISSFolha, 4, 1e-9);
    const QString produtos = gravacao->ended()[0]->pages.at(0).grid().join(QLatin1Char('\n'));
    const QString servicos = gravacao->ended()[1]->pages.at(0).grid().join(QLatin1Char('\n'));
    EXPECT_TRUE(produtos.contains(QStringLiteral("IMPRESSORA")));
    EXPECT_FALSE(produtos.contains(QStringLiteral("INSTALACAO")));
    EXPECT_TRUE(servicos.contains(QStringLiteral("INSTALACAO")));
    EXPECT_TRUE(produtos.contains(QStringLiteral("00001000")));
    EXPECT_TRUE(servicos.contains(QStringLiteral("00001001")));
}

// The instalments a sheet prints add up to its total: each share in cents,
// the cents left over on the first instalment that can take them without
// going below zero.
TEST_F(ImpressaoNFTest, TheInstalmentsOfASheetAddUpToItsTotal)
{
    struct Caso {
        const char* preco;
        std::vector<double> partes;   // percent of the total
        QStringList impressas;        // instalments 1, 2, 3 as printed
    };
    // 73,85 gives 24,61 + 24,61 + 24,62 = 73,84, and the missing cent goes to the first
    // instalment. 0,03 gives 0,00 + 0,02 + 0,02, a cent too many. The first instalment is at zero
    // and cannot lose it, so the second drops to 0,01.
    const Caso casos[] = {
        {"73,85", {33.33, 33.33, 33.34}, {"R$ 24,62", "R$ 24,61", "R$ 24,62"}},
        {"100,00", {33.33, 33.33, 33.34}, {"R$ 33,33", "R$ 33,33", "R$ 33,34"}},
        {"0,03", {0, 50, 50}, {"R$ 0,00", "R$ 0,01", "R$ 0,02"}},
        // Shares that make up the whole within 0,05 %, as a sale takes them.
        {"100,00", {33.33, 33.33, 33.33}, {"R$ 33,34", "R$ 33,33", "R$ 33,33"}},
    };
    produto(QStringLiteral("S1"), QStringLiteral("MONTAGEM"), 0, 0, QStringLiteral("S"));
    entrada.Natureza = natureza(true, false, false);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.preco);
        planoDeTres(c.partes);
        // The stored receivables are 1,00 each, unlike any amount expected, so a pass shows that
        // the sheet worked out its own split from the plan's shares.
        receber({1, 1, 1});
        venda.itens.clear();
        item(QStringLiteral("S1"), QStringLiteral("1"), QString::fromLatin1(c.preco));
        ASSERT_EQ(imprime(), FimImpressao::Impressa);
        EXPECT_EQ(parcelasImpressas(), c.impressas);
        EXPECT_EQ(run.Folhas.back(), QStringLiteral("R$ ") + QString::fromLatin1(c.preco));
    }
}

// A sheet that carries the whole sale prints the sale's receivables as they
// are stored; a sheet that carries more (the freight) splits its own total
// as the sale splits its total.
TEST_F(ImpressaoNFTest, TheSheetOfTheWholeSalePrintsTheSalesReceivables)
{
    struct Caso {
        const char* nome;
        std::vector<double> receber;   // CatContasPR.Valor, by due date
        const char* frete;
        QStringList impressas;         // instalments 1, 2, 3 as printed
    };
    // The second case no longer follows the plan's equal shares, yet it must print as stored. With
    // freight the sheet comes to 110,00: 33,33 % is 36,66 three times, or 109,98, and the two
    // cents left over make the first instalment 36,68.
    const Caso casos[] = {
        {"como a venda as lançou", {33.34, 33.33, 33.33}, "", {"R$ 33,34", "R$ 33,33", "R$ 33,33"}},
        {"parcela alterada", {50, 25, 25}, "", {"R$ 50,00", "R$ 25,00", "R$ 25,00"}},
        {"com frete", {33.34, 33.33, 33.33}, "10,00", {"R$ 36,68", "R$ 36,66", "R$ 36,66"}},
    };
    produto(QStringLiteral("1"), QStringLiteral("CANETA"));
    item(QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("100,00"));
    planoDeTres({33.33, 33.33, 33.33});
    // The stored total equals the sheet's total while there is no freight, which makes that sheet
    // one that carries the whole sale.
    loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodiVenda, Total) VALUES (42, '03', 100)"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        receber(c.receber);
        // Set in each case, including to an empty text, so that no freight remains from the case
        // before.
        entrada.Frete = QString::fromLatin1(c.frete);
        ASSERT_EQ(imprime(), FimImpressao::Impressa);
        EXPECT_EQ(parcelasImpressas(), c.impressas);
    }
}

// Each line's IPI is worked out once, from the line's value after the sale's
// surcharge or discount, and rounded once: the sheet's IPI column adds up to
// the IPI total printed under it.
TEST_F(ImpressaoNFTest, TheIpiColumnAddsUpToTheIpiTotalPrinted)
{
    struct Caso {
        const char* nome;
        int calculoIPI;
        const char* acrescimo;
        std::vector<std::pair<const char*, const char*>> itens;   // quantity, price
        QStringList coluna;                                       // the IPI column, line by line
        const char* total;                                        // field 74
    };
    // In the first case 0,5 x 322,69 = 161,345 becomes 161,35, and 10 % of it is 16,14. The two
    // lines make 32,28, where 10 % of 322,69 would give 32,27. In the second, 110,00 rises to
    // 121,00 and contains 11,00 of IPI. In the third, the lines of 2,19 and 6,57 give 0,22 and
    // 0,66.
    const Caso casos[] = {
        {"IPI por fora, quantidade decimal", 2, "00,00000", {{"0,5", "322,69"}, {"0,5", "322,69"}},
         {"16,14", "16,14"}, "R$ 32,28"},
        {"IPI no preço, com acréscimo", 1, "10,00000", {{"1", "110,00"}}, {"11,00"}, "R$ 11,00"},
        {"IPI por fora, com acréscimo", 2, "10,00000", {{"1", "1,99"}, {"3", "1,99"}}, {"0,22", "0,66"}, "R$ 0,88"},
    };
    produto(QStringLiteral("1"), QStringLiteral("MONITOR"), 10, 100);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        app::estado().config.CalculoIPI = static_cast<quint8>(c.calculoIPI);
        venda.PercAcres = QString::fromLatin1(c.acrescimo);
        venda.itens.clear();
        for (const auto& [quantidade, preco] : c.itens)
            item(QStringLiteral("1"), QString::fromLatin1(quantidade), QString::fromLatin1(preco));
        ASSERT_EQ(imprime(), FimImpressao::Impressa);
        const print::RecordedPage& folha = gravacao->ended().back()->pages.at(0);
        // The place of the product area is read from the layout the run used, so the test does not
        // fix any coordinates of its own.
        const AreaItens area = AreaProdutos(run.LinhasModelo[43]);
        // If the layout did not print this column, the position worked out below would mean
        // nothing, so the test stops here.
        ASSERT_TRUE(area.colunas[11].imprime);
        // Recorded positions count 120 units for a character column and 240 for a line, so column
        // 5 starts at 600.
        const double x = area.colunas[11].coluna * 120.0, primeira = area.linha.toInt() * 240.0;
        QStringList coluna;
        // Keeps the texts that start at the IPI column within the rows of the product area. The
        // slack of one unit absorbs rounding in the coordinates, and the upper bound leaves out
        // the area's last row.
        for (const print::RecordedText& t : folha.texts)
            if (std::abs(t.x - x) < 1 && t.y >= primeira - 1 && t.y < primeira + (area.linhasArea - 1) * 240.0)
                coluna << t.text.trimmed();
        EXPECT_EQ(coluna, c.coluna);
        EXPECT_EQ(arquivos_nf::campoImpresso(folha, run.LinhasModelo, 74), QString::fromLatin1(c.total));
        // The run's own IPI total must agree with the printed field, so that what is recorded and
        // what is on paper are the same amount.
        EXPECT_EQ(os::format(run.ValorIPIFolha, "Currency"), QString::fromLatin1(c.total));
    }
}

TEST_F(ImpressaoNFTest, OnThePdfPrinterEveryFieldReadsAtItsColumn)
{
    // The text is read back with an external tool, so a machine without it skips the test and does
    // not report a failure.
    if (!testing_support::hasPdfToText())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    for (int i = 1; i <= 25; ++i) {
        produto(QString::number(i), QStringLiteral("PRODUTO %1").arg(i));
        item(QString::number(i), QStringLiteral("1"), QStringLiteral("R$ 1,00"));
    }
    ASSERT_EQ(imprime(), FimImpressao::Impressa);

    // The same invoice again, on the PDF printer, from the same number.
    loja.db.execute(QStringLiteral("UPDATE CatConfig SET NFNumeroInicial = 1000"));
    testing_support::TempFolder pasta;
    print::Printer pdf({print::Device::pdf(pasta.path())});
    // A separate run and printer are used, so the recording made above stays as it was and serves
    // as the reference for the PDF.
    ImpressaoNF outra;
    script.answer(ui::Answer::Yes);
    ASSERT_EQ(outra.ImprimirNF(loja.db, pdf, venda, entrada), FimImpressao::Impressa);
    const QStringList arquivos = QDir(pasta.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    // Each sheet is a document of its own, so two sheets make two files.
    ASSERT_EQ(arquivos.size(), 2);
    // Each sheet's file, known by the invoice number it shows.
    std::vector<QStringList> folhasPdf(2);
    for (const QString& arquivo : arquivos) {
        const std::vector<QStringList> paginas = testing_support::pdfTextPages(QDir(pasta.path()).filePath(arquivo));
        ASSERT_EQ(paginas.size(), 1u);
        // File names are not relied on for the order: the sheet showing 00001000 goes to index 0
        // and the other to index 1, matching the order of the recording.
        folhasPdf[paginas[0].join(QLatin1Char(' ')).contains(QStringLiteral("00001000")) ? 0 : 1] = paginas[0];
    }

    for (int folha = 0; folha < 2; ++folha) {
        SCOPED_TRACE(folha + 1);
        const QStringList linhasPdf = folhasPdf[folha];
        // The recorded rows that hold text, top first, each with its texts.
        const print::RecordedPage& gravada = gravacao->ended()[folha]->pages.at(0);
        // The map keeps its keys sorted, so walking it gives the rows from top to bottom whatever
        // order they were printed in. Blank texts are dropped because they would create rows with
        // nothing to find in the PDF.
        QMap<int, QList<print::RecordedText>> linhas;
        for (const print::RecordedText& t : gravada.texts)
            if (!t.text.trimmed().isEmpty())
                linhas[qRound(t.y / 240)].append(t);
        // The rows are paired by position below, so a different count must stop the test before it
        // compares the wrong lines or runs past the end.
        ASSERT_EQ(linhasPdf.size(), linhas.size()) << linhasPdf.join(QLatin1Char('\n')).toStdString() << "\n----\n" << gravada.grid().join(QLatin1Char('\n')).toStdString();
        int n = 0;
        for (const auto& textos : linhas) {
            const QString& linhaPdf = linhasPdf[n++];
            for (const print::RecordedText& t : textos) {
                // Only the first word is looked for, since the spacing between words may come back
                // different from the PDF.
                const QString palavra = t.text.trimmed().section(QLatin1Char(' '), 0, 0);
                // Leading blanks count towards the column: a text that starts at x = 1200 with two
                // blanks has its first word at 10 + 2 = 12.
                const int coluna = qRound(t.x / 120) + int(t.text.indexOf(palavra));
                // The search starts two columns early to allow for a small shift to the left, but
                // no earlier, so that the same word further left on the line, such as another R$,
                // is not taken for this one.
                const int achada = int(linhaPdf.indexOf(palavra, std::max(0, coluna - 2)));
                EXPECT_GE(achada, 0) << palavra.toStdString() << " em " << linhaPdf.toStdString();
                EXPECT_LE(std::abs(achada - coluna), 2) << palavra.toStdString() << " em " << linhaPdf.toStdString();
            }
        }
    }
}

} // namespace
