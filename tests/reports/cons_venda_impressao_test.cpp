// The printed sales query: golden pages on the recording printer, page
// breaks on every paper, and one report read back from the PDF printer.

#include "cons_venda_fixture.h"

#include "platform/print/printer.h"
#include "reports/cons_venda_impressao.h"
#include "support/pdf_text.h"

#include <QDir>
#include <optional>

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;

namespace {

// The heading prints the day it is given, so a fixed day keeps the golden pages stable.
// `cabecalho` below writes the same day as the literal 05/02/2009, and the two must change
// together.
const QDate kHoje(2009, 2, 5);

QString regua() { return QString(110, u'-'); }
QString brancos(int n) { return QString(n, u' '); }

// Runs each kind over the filled shop of the fixture, so every expected figure below can be worked
// out from the sales and lines that `enche` inserts.
class ImpressaoDeConsulta : public ::testing::Test {
protected:
    // Prints the kind over January 2009 on `papel` and answers the pages.
    std::vector<print::RecordedPage> imprime(int tipo, int papel = 1, FiltroProduto produto = {})
    {
        const app::Procura q = consultaDeVendas(tipo, janeiro2009(), produto);
        data::Recordset rs = loja.db.query(q.sql, q.valores);
        // The store name is given with a space on each side, while the expected heading has none:
        // the goldens also hold the printout to trimming it.
        CabecalhoConsultaVenda c{tipo, u"01/01/2009"_s, u"31/01/2009"_s, {}, u" Loja Central "_s, papel, kHoje};
        // The history carries its totals in the store line of the heading, so they must be known
        // before the first page is printed. They are summed from the same recordset that is then
        // printed, and the golden page still expects every row after that pass.
        if (tipo == consulta::Historico) {
            c.totais = somaHistorico(rs);
        }
        // The recorder shares this object with the test, which lets the pages be read once the
        // printing is over. They are returned by value because the recording does not outlive this
        // call.
        auto gravacao = std::make_shared<print::Recording>();
        print::Printer impressora({print::Device::recorder(gravacao)});
        imprimeConsultaVenda(impressora, rs, c);
        // Printing must use up the recordset and end exactly one document; a row left over or a
        // second document fails here for every kind.
        EXPECT_TRUE(rs.eof());
        EXPECT_EQ(gravacao->ended().size(), 1u);
        return gravacao->documents.back().pages;
    }
    // The heading rows 0 to 5 of a page.
    static QStringList cabecalho(const QString& titulo, int pagina, int largura = 72, int colunaData = 79,
                                 const QString& loja = u"Loja Central"_s)
    {
        // The title is right-aligned: the name before it has 20 characters, so with the default
        // `largura` of 72 the row ends at column 92, and with the 59 used for A5 at column 79.
        // `colunaData` is the column where the date begins, counted from zero.
        const QString data = u"Página : "_s + QString::number(pagina);
        return {regua(),
                u"Quelvo & Riradirozod"_s + brancos(largura - int(titulo.size())) + titulo,
                loja,
                regua(),
                data.leftJustified(colunaData) + u"Data : 05/02/2009"_s,
                regua()};
    }
    LojaDeConsultas loja;
};

TEST_F(ImpressaoDeConsulta, OneLineKindsPrintTheirGoldenPage)
{
    struct Caso {
        int tipo;
        QString titulos;
        QStringList linhas;
    };
    // This title hides the fixture's member `loja` inside the test body; `imprime` still reads the
    // member.
    const QString loja = u"Vendas por Loja-De 01/01/2009 a 31/01/2009"_s;
    // Returns count negative. Store 1 sells 1000 + 200 - 100 + 90 = 1190 and 5 + 10 - 3 + 1 = 13
    // items. Stores, sale codes and products count the fiscal coupon of sale 4, employees do not:
    // BETO, paid on the whole store, shows -20 and 2 % of it, -0,40. ANA sold 1100 but earns 5 %
    // of 900, because the 200 of code 02 give no commission. Registers without sales keep their
    // row with blank figures.
    const Caso casos[] = {
        {consulta::Loja,
         u"Código Loja                            Valor Vendido       Quantidade de Itens"_s,
         {u"00001  Loja Central                    R$ 1.190,00         13"_s,
          u"00002  Loja Norte                      R$ 90,00            8"_s,
          u"00003  Loja Vazia"_s}},
        {consulta::CodVenda,
         u"Código Código de Venda                 Valor Vendido       Quantidade de Itens"_s,
         {u"01     A Vista                         R$ 1.080,00         10"_s,
          u"02     Sem Comissão                    R$ 200,00           11"_s,
          u"03     Nunca Usado"_s}},
        {consulta::Funcionario,
         u"Código Nome                                          Valor Vendido   Comissão(%) Vr. da Comissão"_s,
         {u"00001  Caixa"_s + brancos(40) + u" R$ 90,00        000,00 (I)  R$ 0,00"_s,
          u"00007  ANA"_s + brancos(42) + u" R$ 1.100,00     005,00 (I)  R$ 45,00"_s,
          u"00008  BETO"_s + brancos(41) + u" -R$ 20,00       002,00 (T)  -R$ 0,40"_s,
          u"00009  CIDA"_s + brancos(41) + u" "_s + brancos(15) + u" 003,00 (I)"_s}},
        {consulta::Agrupados,
         u"Código         Descrição                                      Quantidade         Valor Vendido"_s,
         {u"P              Papel"_s + brancos(40) + u"  3                  R$ 30,00"_s,
          u"X              Caneta"_s + brancos(39) + u"  16                 R$ 43,00"_s,
          u"Z              Régua"_s + brancos(40) + u"  2                  R$ 100,00"_s}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const auto paginas = imprime(c.tipo);
        ASSERT_EQ(paginas.size(), 1u);
        CabecalhoConsultaVenda cab{c.tipo, u"01/01/2009"_s, u"31/01/2009"_s};
        QStringList esperada = cabecalho(tituloDaImpressao(cab), 1);
        // Titles take row 6 and a rule row 7, so data starts at row 8. The grid ends with the last
        // data row: a single page has no foot rule.
        esperada << c.titulos << regua() << c.linhas;
        EXPECT_EQ(paginas[0].grid(), esperada);
        EXPECT_EQ(paginas[0].paperSize, 1);
    }
    // The loop above takes its title from `tituloDaImpressao` itself, so a wrong title would pass
    // there; this pins one as literal text.
    EXPECT_EQ(tituloDaImpressao({consulta::Loja, u"01/01/2009"_s, u"31/01/2009"_s}), loja);
    const auto pagina = imprime(consulta::Loja)[0].grid();
    EXPECT_EQ(pagina[1].size(), 92);
}

TEST_F(ImpressaoDeConsulta, FourLineKindsPrintTheirGoldenPage)
{
    // Only sales 1, 2 and 3 appear: sale 4 also holds X but is a fiscal coupon, and 8 and 9 fall
    // outside January. The totals are 5 + 10 - 3 = 12 items and 15 + 25 - 9 = 31.
    const auto historico = imprime(consulta::Historico, 1, {false, u"X"_s});
    ASSERT_EQ(historico.size(), 1u);
    QStringList esperada = cabecalho(u"Histórico de Venda do Produto"_s, 1, 72, 79,
                                     u"Loja Central - Qtde. Total : 12 - Valor Total : R$ 31,00"_s);
    // These kinds have no title row, so entries start at row 6. Each takes four lines, with a
    // blank line between entries and none after the last.
    esperada << u"Código Produto : X Descrição : Caneta"_s
             << u"Quantidade : 5               Data da Venda : 01/01/2009 Preço Unitário : R$ 3,00"_s
             << u"Documento de Venda : 00000001 Loja : Loja Central"_s << u"Cliente : Maria"_s << QString()
             << u"Código Produto : X Descrição : Caneta"_s
             << u"Quantidade : 10              Data da Venda : 10/01/2009 Preço Unitário : R$ 2,50"_s
             << u"Documento de Venda : 00000002 Loja : Loja Central"_s << u"Cliente : José"_s << QString()
             << u"Código Produto : X Descrição : Caneta"_s
             << u"Quantidade : -3              Data da Venda : 20/01/2009 Preço Unitário : R$ 3,00"_s
             << u"Documento de Venda : 00000003 Loja : Loja Central"_s << u"Cliente : Maria"_s;
    EXPECT_EQ(historico[0].grid(), esperada);

    const auto acrescimos = imprime(consulta::Acrescimo);
    QStringList a = cabecalho(u"Acréscimos Cedidos-De 01/01/2009 a 31/01/2009"_s, 1);
    a << u"Data Venda : 15/01/2009 Venda N. : 00000004 Acréscimo(%) : 10         Vr.Acréscimo : R$ 48,00"_s
      << u"Valor Final : R$ 110,00          Cliente : Nenhum"_s << u"Loja : Loja Norte"_s << u"Funcionário : BETO"_s;
    EXPECT_EQ(acrescimos[0].grid(), a);

    // A5: the percentage moves to the third line.
    const auto descontos = imprime(consulta::Desconto, PapelA5);
    QStringList d = cabecalho(u"Descontos Cedidos-De 01/01/2009 a 31/01/2009"_s, 1, 59, 53);
    d << u"Data Venda : 12/01/2009 Venda N. : 00000006 Vr.Desconto : R$ 10,00"_s
      << u"Valor Final : R$ 90,00           Cliente : José"_s << u"Desconto(%) : 10           Loja : Loja Central"_s
      << u"Funcionário : Caixa"_s << QString()
      << u"Data Venda : 13/01/2009 Venda N. : 00000007 Vr.Desconto : R$ 0,00"_s
      << u"Valor Final : R$ 0,00            Cliente : Nenhum"_s << u"Desconto(%) : 100          Loja : Loja Norte"_s
      << u"Funcionário : Caixa"_s;
    EXPECT_EQ(descontos[0].grid(), d);
    EXPECT_EQ(descontos[0].paperSize, PapelA5);
    // On A5 the body text must be size 9; texts set in Arial are left out of the check.
    for (const auto& t : descontos[0].texts)
        if (!t.text.isEmpty() && t.font.name.compare(u"arial"_s, Qt::CaseInsensitive) != 0)
            EXPECT_EQ(t.font.size, 9);
}

// A shop of `lojas` stores, or of `vendas` sales with a surcharge.
class PaginasDaImpressao : public ::testing::Test {
protected:
    std::vector<print::RecordedPage> imprime(int tipo, int papel)
    {
        const app::Procura q = consultaDeVendas(tipo, janeiro2009());
        data::Recordset rs = loja->db.query(q.sql, q.valores);
        auto gravacao = std::make_shared<print::Recording>();
        print::Printer impressora({print::Device::recorder(gravacao)});
        imprimeConsultaVenda(impressora, rs,
                             {tipo, u"01/01/2009"_s, u"31/01/2009"_s, {}, u"Loja"_s, papel, kHoje});
        return gravacao->documents.back().pages;
    }
    void lojas(int n)
    {
        // Codes run from 1, so they would clash with stores already there; the shop must be a
        // fresh one.
        for (int i = 1; i <= n; ++i)
            loja->db.execute(u"INSERT INTO CatLoja (Código, Nome) VALUES (?, ?)"_s, {i, u"Loja %1"_s.arg(i)});
    }
    void vendas(int n)
    {
        // The remainder keeps the day between 1 and 28, so every sale falls inside January however
        // many are made. Store and employee 1 are not registered here, yet the entries must still
        // print all their lines.
        for (int i = 1; i <= n; ++i)
            loja->db.execute(u"INSERT INTO CatVenda (Documento, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc,"
                            " Total, VD, TipoDoc) VALUES (?, 1, 1, ?, 10, 0, 110, 'V', 'V')"_s,
                            {i, QDate(2009, 1, 1 + i % 28)});
    }
    static bool temRegua(const QStringList& grade, int linha)
    {
        // The last page's grid may end above the foot row, so the length is checked before the row
        // is read.
        return linha < grade.size() && grade[linha].startsWith(u"-----"_s);
    }
    // Optional so that each case can replace the shop with an empty one through `emplace`.
    std::optional<LojaDeTeste> loja{std::in_place};
};

TEST_F(PaginasDaImpressao, PagesBreakAfterTheirRowsOrEntriesWithAFootRuleOnFullPagesOnly)
{
    struct Caso {
        const char* nome;
        bool umaLinha;
        int quantos, papel;
        std::vector<int> porPagina;   // data rows or entries of each page
        int rodape;
    };
    // One-line kinds fill rows 8 to 59, 52 rows, with the foot rule at row 61; on A5 rows 8 to 46,
    // 39 rows, with the rule at 48. An entry takes five rows with its blank line, so the eleventh
    // starts at 6 + 10 x 5 = 56 and ends at 59. On A5 the eighth ends at 44, and a ninth would run
    // past the rule.
    const Caso casos[] = {
        {"52 stores fill one page", true, 52, 1, {52}, 61},
        {"53 stores make two", true, 53, 1, {52, 1}, 61},
        {"39 stores fill an A5 page", true, 39, PapelA5, {39}, 48},
        {"40 stores on A5", true, 40, PapelA5, {39, 1}, 48},
        {"11 entries fill a page", false, 11, 9, {11}, 61},
        {"23 entries", false, 23, 9, {11, 11, 1}, 61},
        {"9 entries on A5", false, 9, PapelA5, {8, 1}, 48},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        loja.emplace();
        if (c.umaLinha)
            lojas(c.quantos);
        else
            vendas(c.quantos);
        const int tipo = c.umaLinha ? consulta::Loja : consulta::Acrescimo;
        const auto paginas = imprime(tipo, c.papel);
        // Must stop the test on a mismatch, since `porPagina` is indexed by page below.
        ASSERT_EQ(paginas.size(), c.porPagina.size());
        for (size_t p = 0; p < paginas.size(); ++p) {
            SCOPED_TRACE(p + 1);
            const QStringList g = paginas[p].grid();
            EXPECT_EQ(paginas[p].paperSize, c.papel);
            // The space after the number keeps page 1 from matching page 10.
            EXPECT_TRUE(g[4].startsWith(u"Página : %1 "_s.arg(p + 1)));
            const bool ultima = p + 1 == paginas.size();
            // The rule marks a page that another follows: the last page has none, even when it is
            // full, as with 52 stores.
            EXPECT_EQ(temRegua(g, c.rodape), !ultima);
            int dados = 0;
            for (int r = c.umaLinha ? 8 : 6; r < g.size() && r < c.rodape; ++r)
                if (c.umaLinha ? g[r].startsWith(u"000"_s) : g[r].startsWith(u"Data Venda"_s))
                    ++dados;
            EXPECT_EQ(dados, c.porPagina[p]);
            if (!c.umaLinha && c.porPagina[p] == (c.papel == PapelA5 ? 8 : 11))
                EXPECT_TRUE(g[c.papel == PapelA5 ? 44 : 59].startsWith(u"Funcionário"_s));   // the last fourth line
        }
    }
}

TEST_F(PaginasDaImpressao, AnOverWideValueIsCutAndThePrintoutGoesOn)
{
    lojas(2);
    loja->db.execute(u"INSERT INTO CatVenda (Documento, CodLoja, DtPedido, Total, VD, TipoDoc)"
                    " VALUES (1, 1, '2009-01-05', 1e15, 'V', 'V')"_s);
    loja->db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário) VALUES (1, 'X', 1, 1)"_s);
    const auto paginas = imprime(consulta::Loja, 1);
    ASSERT_EQ(paginas.size(), 1u);
    const QStringList g = paginas[0].grid();
    ASSERT_GE(g.size(), 10);
    // The amount is cut to 18 characters, which leaves two spaces before the quantity and keeps
    // that column where the other rows have it. The second store's row shows that printing carried
    // on.
    EXPECT_EQ(g[8], u"00001  Loja 1                          R$ 1.000.000.000.0  1"_s);
    EXPECT_EQ(g[9], u"00002  Loja 2"_s);
}

TEST_F(ImpressaoDeConsulta, ThePdfPrinterWritesTheSameReport)
{
    if (!testing_support::hasPdfToText())
        GTEST_SKIP() << "pdftotext is not installed";
    // The folder lies inside the test shop's own data folder and is made before the printer is
    // given it.
    const QString pasta = QDir(loja.pasta).filePath(u"Impressos"_s);
    QDir().mkpath(pasta);
    const app::Procura q = consultaDeVendas(consulta::Loja, janeiro2009());
    data::Recordset rs = loja.db.query(q.sql, q.valores);
    print::Printer impressora({print::Device::pdf(pasta)});
    imprimeConsultaVenda(impressora, rs,
                         {consulta::Loja, u"01/01/2009"_s, u"31/01/2009"_s, {}, u"Loja Central"_s, 1, kHoje});
    const auto paginas = testing_support::pdfTextPages(impressora.lastFile());
    ASSERT_EQ(paginas.size(), 1u);
    const QStringList& l = paginas[0];
    // The 30 spaces are the 72 of the heading less the 42 characters of this title. Lines are
    // sought anywhere on the page, so their row positions are not checked here.
    EXPECT_TRUE(l.contains(u"Quelvo & Riradirozod"_s + brancos(30) + u"Vendas por Loja-De 01/01/2009 a 31/01/2009"_s))
        << l.join(u'\n').toStdString();
    EXPECT_TRUE(l.contains(u"00001  Loja Central                    R$ 1.190,00         13"_s));
    EXPECT_TRUE(l.contains(u"00003  Loja Vazia"_s));
}

} // namespace
