// The sale receipt on the recording printer: whole pages of the 40-column
// receipt on a roll and on sheets, and of the 80-column receipt across two
// sheets, row by row, with their fonts and page sizes.

#include "recibo_fixture.h"

#include "platform/print/paper.h"

#include <algorithm>
#include <cstring>

using namespace recibo_test;
using receipts::DadosComprovante;

namespace {

const QString kRegra40(40, QLatin1Char('-'));
const QString kRegra90(90, QLatin1Char('-'));

// The 40-column receipt of vendaDeTres(), every switch on.
const QStringList kRecibo40 = {
    QStringLiteral("----------------------------------------"),
    QStringLiteral("05/03/24 Quelvo & Riradirozod  14:07"),
    QStringLiteral("Relatório de Venda            # 00000042"),
    QStringLiteral("Loja Centro                   Func:00007"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("MARIA SILVA"),
    QStringLiteral("RUA DAS FLORES 10"),
    QStringLiteral("CENTRO                    CEP: 01001-000"),
    QStringLiteral("SAO PAULO                    Estado : SP"),
    QStringLiteral("CGC/CPF ......: 123.456.789-09"),
    QStringLiteral("Insc.Estadual : ISENTO"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("Descrição do Produto"),
    QStringLiteral("Codigo          Quantidade    $ Unitário"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("CAFE TORRADO 500G"),
    QStringLiteral("7891000100103   2               R$ 10,50"),
    QStringLiteral("                                R$ 21,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("ACUCAR 1KG"),
    QStringLiteral("0000000000123   1                R$ 4,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("FEIJAO CARIOCA TIPO 1 SELECIONADO ESPECI"),
    QStringLiteral("0000000000456   3                R$ 8,00"),
    QStringLiteral("                                R$ 24,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("             Total --->         R$ 49,00"),
    QStringLiteral("       - Desconto ---->          R$ 4,00"),
    QStringLiteral("                        ----------------"),
    QStringLiteral("       Total Geral --->         R$ 45,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("Vencimento            Valor       Cheque"),
    QStringLiteral("05/04/24           R$ 15,00"),
    QStringLiteral("05/05/24           R$ 15,00       123456"),
    QStringLiteral("05/06/24           R$ 15,00"),
    QStringLiteral("----------------------------------------"),
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral(""),
    QStringLiteral("----------------------------------------"),
    QStringLiteral("              Assinatura"),
};

// The grid a page shows when `linhas` stand from row `primeira` on.
QStringList gradeEsperada(const QStringList& linhas, int primeira)
{
    // Builds `primeira` empty rows, then the lines, then drops empty rows from the end, since a
    // page's grid is expected to stop at its last row with text. The trimming can reach the
    // leading rows too: with primeira = 3 and no lines the result is an empty list.
    QStringList g;
    for (int i = 0; i < primeira; ++i)
        g << QString();
    g << linhas;
    while (!g.isEmpty() && g.last().isEmpty())
        g.removeLast();
    return g;
}

// Row numbers count from 0, and the page sizes are in twips, 1440 to the inch. `linhasPorPagina`
// counts receipt lines only, without the empty Arial line that opens each page.
struct Paginacao {
    int primeiraLinha;    // row of the first receipt line of every page
    int linhasPorPagina;
    double largura, altura;
    int papel;
    double fonte;
};

// Checks every page of `doc`: size and paper, the empty Arial line at its
// top, every receipt line in Courier New at column 0 of its row, and the
// page's character grid.
void confere(const print::RecordedDocument& doc, const QStringList& linhas, const Paginacao& p)
{
    // The ASSERT checks leave only this function when they fail, not the test that called it, so a
    // caller should not rely on the page count or the texts after it returns.
    ASSERT_EQ(doc.state, print::RecordedDocument::State::Ended);
    // The division rounds up and the remainder test adds the empty page. The 41 lines of kRecibo40
    // at 6 a page give 46 / 6 = 7 pages with no extra one; 42 lines would give 7 + 1 = 8.
    const int paginas = int(linhas.size() + p.linhasPorPagina - 1) / p.linhasPorPagina
        + (linhas.size() % p.linhasPorPagina == 0 ? 1 : 0);   // a full last page is followed by an empty one
    // This has to stop the check on failure, because the loop indexes doc.pages up to the expected
    // count.
    ASSERT_EQ(int(doc.pages.size()), paginas);
    for (int n = 0; n < paginas; ++n) {
        SCOPED_TRACE("página " + std::to_string(n + 1));
        const print::RecordedPage& page = doc.pages[n];
        EXPECT_EQ(page.paperSize, p.papel);
        // Paper sizes come as floating-point twips and need not be whole numbers, so half a twip
        // of difference is accepted.
        EXPECT_NEAR(page.width, p.largura, 0.5);
        EXPECT_NEAR(page.height, p.altura, 0.5);
        ASSERT_FALSE(page.texts.empty());
        EXPECT_EQ(page.texts[0].font.name, QStringLiteral("arial"));
        EXPECT_EQ(page.texts[0].text, QString());
        // Past the last line mid() returns an empty list. The empty page after a full one
        // therefore passes with nothing but its Arial line.
        const QStringList daPagina = linhas.mid(n * p.linhasPorPagina, p.linhasPorPagina);
        // Blank receipt lines count as texts of their own, so the number must match exactly. A
        // failure has to stop here, as the loop reads texts[i + 1].
        ASSERT_EQ(page.texts.size(), std::size_t(daPagina.size() + 1));
        for (int i = 0; i < daPagina.size(); ++i) {
            const print::RecordedText& t = page.texts[i + 1];
            EXPECT_EQ(t.font.name, QStringLiteral("courier new"));
            EXPECT_EQ(t.font.size, p.fonte);
            EXPECT_EQ(t.x, 0);
            // A row is 240 twips high, which is six rows to the inch. Rows restart at
            // `primeiraLinha` on every page, because `i` counts within the page.
            EXPECT_EQ(t.y, (p.primeiraLinha + i) * 240.0);
        }
        // The loop above checks fonts and places but not wording; the grid compares what the page
        // reads.
        EXPECT_EQ(page.grid(), gradeEsperada(daPagina, p.primeiraLinha));
    }
}

TEST(Recibo40, OnARollSixLinesAPageOneInchHigh)
{
    Gravador g;
    const auto& doc = g.imprime(vendaDeTres(), ajustes(QStringLiteral("40")));
    // Six rows of 240 twips fill the 1440 of the page height. The 41 lines take seven pages, the
    // last one holding five lines.
    confere(doc, kRecibo40, {0, 6, 12000, 1440, print::paper::Custom, 10});
}

TEST(Recibo40, OnInkJetSheetsFromTheConfiguredRow)
{
    Gravador g;
    const auto& doc = g.imprime(vendaDeTres(), ajustes(QStringLiteral("40j"), print::paper::A4, 3));
    const QSizeF a4 = *print::paperSizeTwips(print::paper::A4);
    // The first row and the page's capacity go together: 3 + 57 here and 2 + 58 in the two-sheet
    // test both end at row 60. All 41 lines fit on this one sheet.
    confere(doc, kRecibo40, {3, 57, a4.width(), a4.height(), print::paper::A4, 10});
}

TEST(Recibo40, StartsAtTheFirstColumnAndFeedsBlankLinesAfterTheSignature)
{
    Gravador g;
    auto a = ajustes(QStringLiteral("40j"), print::paper::Letter);
    a.inicial = 5;
    a.ejetar = 2;
    const auto& doc = g.imprime(vendaDeTres(), a);
    ASSERT_EQ(doc.pages.size(), 1u);
    const auto& texts = doc.pages[0].texts;
    // Starts at 1 to skip the Arial line, whose position is not checked. A column is 120 twips
    // wide, so starting column 5 puts each line at x = 600.
    for (std::size_t i = 1; i < texts.size(); ++i)
        EXPECT_EQ(texts[i].x, 5 * 120.0) << i;
    QStringList esperadas = kRecibo40;
    // The two lines fed after the signature count as receipt lines, making 43 in all.
    esperadas << QString() << QString();
    EXPECT_EQ(linhasImpressas(doc), esperadas);
    // Each fed line is sent as a single space, not as an empty text. linhasImpressas drops
    // trailing blanks, so the comparison above cannot tell the two apart and the recorded text is
    // looked at directly.
    EXPECT_EQ(texts.back().text, QStringLiteral(" "));
}

QStringList recibo80DeTrinta()
{
    const DadosComprovante d = vendaDeTrinta();
    QStringList l = {
        kRegra90,
        QStringLiteral("Quelvo    Rel.Venda #00000042 05/03/24 14:07 Loja Centro                    Func:00007"),
        kRegra90,
        QStringLiteral("00015  -  MARIA SILVA"),
        QStringLiteral("RUA DAS FLORES 10                       -CENTRO            -SAO PAULO        -SP-01001-000"),
        QStringLiteral("Tel:(11) 5555-0000    Fax:                  CGC/CPF:123.456.789-09      IE:ISENTO"),
        kRegra90,
        QStringLiteral("Código        Descrição do Produto                    Qtde.  $ Unitário    Sub-Total"),
    };
    for (const auto& item : d.itens) {
        l << kRegra90;
        // The widths add up to the full row: 13 + 39 + 6 + 13 + 15 and four spaces make 90. A
        // negative width aligns to the left. arg() pads but never cuts, so the items of
        // vendaDeTrinta() must fit these widths for the expected columns to hold.
        l << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(item.codigo, -13)
                 .arg(item.descricao, -39)
                 .arg(item.quantidade, -6)
                 .arg(item.precoUnitario, 13)
                 .arg(item.subTotal, 15);
    }
    // The amounts are padded to end at column 90, for example 63 + 11 + 16 for the total and 57 +
    // 21 + 12 for the discount. In the instalment rows the value ends at column 38 (8 + 15 + 15)
    // and the cheque number at 63 (38 + 15 + 10). arg() replaces every occurrence of the lowest
    // marker, so one call fills both %1 gaps in the row with the cheque.
    l << kRegra90
      << QString(63, u' ') + QStringLiteral("Total ---> %1").arg(QStringLiteral("R$ 1.010,00"), 16)
      << QString(57, u' ') + QStringLiteral("- Desconto ---->     %1").arg(QStringLiteral("R$ 10,00"), 12)
      << QString(74, u' ') + QString(16, u'-')
      << QString(57, u' ') + QStringLiteral("Total Geral ---> %1").arg(QStringLiteral("R$ 1.000,00"), 16)
      << kRegra90
      << QStringLiteral("Vencimento                       Valor                   Cheque")
      << QStringLiteral("05/04/24%1%2").arg(QString(15, u' ')).arg(QStringLiteral("R$ 15,00"), 15)
      << QStringLiteral("05/05/24%1%2%1%3").arg(QString(15, u' ')).arg(QStringLiteral("R$ 15,00"), 15).arg(QStringLiteral("123456"), 10)
      << QStringLiteral("05/06/24%1%2").arg(QString(15, u' ')).arg(QStringLiteral("R$ 15,00"), 15)
      << kRegra90 << QString() << QString() << QString() << kRegra90
      << QString(41, u' ') + QStringLiteral("Assinatura");
    return l;
}

TEST(Recibo80, ThirtyItemsAcrossTwoSheets)
{
    Gravador g;
    const auto& doc = g.imprime(vendaDeTrinta(), ajustes(QStringLiteral("80"), print::paper::A4, 2));
    const QStringList linhas = recibo80DeTrinta();
    // Guards the expected list itself: 8 heading rows, two for each of the 30 items and 16 from
    // the totals to the signature make 84.
    ASSERT_EQ(linhas.size(), 84);
    const QSizeF a4 = *print::paperSizeTwips(print::paper::A4);
    // The first sheet takes 58 lines and ends with the 25th item; the second opens with the rule
    // before the 26th and holds the other 26 lines.
    confere(doc, linhas, {2, 58, a4.width(), a4.height(), print::paper::A4, 10});
}

TEST(Recibo80, FullLinesAreNinetyCharactersWide)
{
    Gravador g;
    const auto& doc = g.imprime(vendaDeTrinta(), ajustes(QStringLiteral("80"), print::paper::A4));
    const auto& texts = doc.pages.at(0).texts;
    // Text 0 is the Arial line, so text 5 is receipt row 4 and text 10 is row 9. The raw texts are
    // measured because they keep their trailing blanks: the signature caption has only 51
    // characters of its own and is padded to 90.
    EXPECT_EQ(texts.at(5).text.size(), 90);   // the address
    EXPECT_EQ(texts.at(10).text.size(), 90);  // an item line
    EXPECT_EQ(doc.pages.back().texts.back().text.size(), 90);   // the signature caption
}

TEST(Recibo80, LongFieldsAreCutWhereTheLayoutSays)
{
    DadosComprovante d = vendaDeTres();
    // One item is enough, and its line stays at row 9 because the rows above do not depend on the
    // number of items.
    d.itens.resize(1);
    d.itens[0].descricao = QStringLiteral("DESCRICAO COM QUARENTA E CINCO CARACTERES XYZ");
    d.cliente->Cidade = QStringLiteral("SAO JOSE DOS CAMPO");   // 18 characters
    d.loja = QStringLiteral("Loja do Centro da Cidade de Sao Paulo");
    Gravador g;
    const QStringList linhas = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("80"))));
    // The city field holds 17 characters from column 60, so the last letter of the 18 is lost and
    // the state still starts at column 77.
    EXPECT_EQ(linhas.at(4).mid(60, 17), QStringLiteral("SAO JOSE DOS CAMP"));
    EXPECT_EQ(linhas.at(4).mid(77), QStringLiteral("-SP-01001-000"));
    // The description is cut at 39 characters; the 40th column read here is the space before the
    // quantity.
    EXPECT_EQ(linhas.at(9).mid(14, 40), QStringLiteral("DESCRICAO COM QUARENTA E CINCO CARACTER "));
    // The 37-character store name is not cut in this layout, whereas the 40-column one below keeps
    // 29 characters so that the space and "Func:00007" still end at column 40.
    EXPECT_TRUE(linhas.at(1).endsWith(QStringLiteral("Loja do Centro da Cidade de Sao Paulo Func:00007")));

    const QStringList quarenta = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("40"))));
    EXPECT_EQ(quarenta.at(3), QStringLiteral("Loja do Centro da Cidade de S Func:00007"));
}

// The figures of a large sale's item line are printed whole and end where
// the caption's columns end; the description gives up the room they take,
// so the line stays 90 columns wide on the page's character grid.
TEST(Recibo80, ALargeSalesFiguresPrintWholeInTheLine)
{
    // Set against the usual widths of 6, 13 and 15, the first case is one column too wide (a
    // 16-character subtotal). The last is eight too wide: three for the quantity and five for the
    // subtotal. The figures reach the receipt as text, so the test does no arithmetic on them.
    const struct {
        const char* nome;
        const char* quantidade;
        const char* preco;
        const char* subTotal;
    } casos[] = {
        {"11 x R$ 999.999,00", "11", "R$ 999.999,00", "R$ 10.999.989,00"},
        {"an eight-digit quantity", "16777217", "R$ 1,25", "R$ 20.971.521,25"},
        {"a decimal quantity at the largest price", "99999,999", "R$ 999.999,99", "R$ 99.999.997.999,99"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosComprovante d = vendaDeTres();
        d.itens.resize(1);
        d.itens[0].descricao = QStringLiteral("DESCRICAO COM QUARENTA E CINCO CARACTERES XYZ");
        d.itens[0].quantidade = QString::fromUtf8(c.quantidade);
        d.itens[0].precoUnitario = QString::fromUtf8(c.preco);
        d.itens[0].subTotal = QString::fromUtf8(c.subTotal);
        Gravador g;
        const auto& doc = g.imprime(d, ajustes(QStringLiteral("80"), print::paper::A4));
        const QStringList grade = doc.pages.at(0).grid();
        // Finds the row by the item's code, so the test does not depend on the sheet's first row.
        const auto linha = std::find_if(grade.begin(), grade.end(),
                                        [](const QString& l) { return l.startsWith(u"7891000100103"); });
        // Must stop the test when no row is found, because the lines below dereference the
        // iterator.
        ASSERT_NE(linha, grade.end());
        EXPECT_EQ(linha->size(), 90) << linha->toStdString();
        EXPECT_TRUE(linha->endsWith(u' ' + QString::fromUtf8(c.subTotal))) << linha->toStdString();
        // Cuts off the subtotal and the space before it, then trims, so that the price should be
        // what the rest ends with. strlen counts bytes, which equals characters only while the
        // amounts in the table are plain ASCII. The space required before each figure proves that
        // it is printed from its first digit and does not run into its neighbour.
        const QString antes = linha->left(linha->size() - int(strlen(c.subTotal)) - 1).trimmed();
        EXPECT_TRUE(antes.endsWith(u' ' + QString::fromUtf8(c.preco))) << linha->toStdString();
        EXPECT_TRUE(linha->contains(u' ' + QString::fromUtf8(c.quantidade) + u' ')) << linha->toStdString();
    }
}

TEST(Recibos, PhonesAndCepWhereNothingWasTypedPrintBlank)
{
    DadosComprovante d = vendaDeTres();
    // These are input masks with nothing typed in, holding only placeholders and punctuation. The
    // phone mask is 17 characters long, and the receipt prints 17 blanks in its place, so the
    // fields after it keep their columns.
    d.cliente->Telefone1 = QStringLiteral("(______)____-____");
    d.cliente->Fax = QStringLiteral("(______)____-____");
    d.cliente->Cep = QStringLiteral("_____-___");
    Gravador g;
    const QStringList oitenta = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("80"))));
    // The blank postal code stands at the end of the row, where linhasImpressas drops it, leaving
    // the dash after the state as the last character.
    EXPECT_EQ(oitenta.at(4), QStringLiteral("RUA DAS FLORES 10                       -CENTRO            -SAO PAULO        -SP-"));
    EXPECT_EQ(oitenta.at(5), QStringLiteral("Tel:%1 Fax:%1 CGC/CPF:123.456.789-09      IE:ISENTO").arg(QString(17, u' ')));
    const QStringList quarenta = linhasImpressas(g.imprime(d, ajustes(QStringLiteral("40"))));
    EXPECT_TRUE(quarenta.contains(QStringLiteral("CENTRO                    CEP:")));
    // Searches both layouts whole, so a placeholder left in any other row is caught as well.
    for (const QStringList* recibo : {&oitenta, &quarenta})
        EXPECT_FALSE(recibo->join(u'\n').contains(u'_'));
}

} // namespace
