// The quotation query report on the recording printer: its header and
// record layouts, its page breaks on Letter and A5.

#include "FrmConsOrc_fixture.h"

#include "platform/print/paper.h"
#include "reports/FrmConsOrc_impressao.h"

#include <QDate>

using reports::RelatorioOrcamentos;

namespace {

// `n` rows of a per-employee (or per-store) result: codes 1..n, names
// "NOME i", a value on odd rows and nothing on even ones.
QString linhasPorFuncionario(int n)
{
    // The rows come from a recursive query, so any number of them can be had without filling
    // tables. The CASE has no ELSE, so even rows hold null in both value columns; row 1 holds
    // 100.5 and 1.5. The first row does not depend on the limit, so even n = 0 would give one row.
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT i AS Código, 'NOME ' || i AS Nome, CASE WHEN i % 2 = 1 THEN i * 100.5 END AS TotalC, "
                          "CASE WHEN i % 2 = 1 THEN i * 1.5 END AS F2 FROM n")
        .arg(n);
}

// Only the first row has a sale date and a customer. The nulls in the others lead to the texts
// "Pendente" and "Nenhum" in the printed record.
QString linhasDeHistorico(int n)
{
    return QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                          "SELECT 'P' || i AS CodProd, 'PRODUTO ' || i AS Descrição, 2.5 AS Quantidade, "
                          "CASE WHEN i = 1 THEN '2008-03-10' END AS DataBaixada, 10 AS PreçoUnitário, "
                          "CASE WHEN i = 1 THEN 'JOAO' END AS Fichav, 'LOJA' AS Lojav, i AS Documento FROM n")
        .arg(n);
}

// The date is fixed so that the page header does not change with the day the test runs. The store
// name has blanks around it on purpose: the header must print it trimmed.
RelatorioOrcamentos relatorio(int tipo, int papel)
{
    RelatorioOrcamentos r;
    r.tipo = tipo;
    r.dataI = QStringLiteral("01/03/2008");
    r.dataF = QStringLiteral("31/03/2008");
    r.qtdeTotal = 57.5;
    r.valorTotal = 1234.5;
    r.papel = papel;
    r.nomeLoja = QStringLiteral(" LOJA CENTRAL ");
    r.hoje = QDate(2024, 3, 9);
    return r;
}

// Tells whether a rule was drawn on a given text row. Rows are 240 units high, so row 61 lies at
// 14640; whole numbers of this size are exact in a double, which makes the plain comparison valid.
bool temRegua(const print::RecordedPage& p, int linha)
{
    return std::any_of(p.lines.begin(), p.lines.end(), [&](const auto& l) { return l.y1 == linha * 240.0; });
}

} // namespace

using RelatorioDeOrcamentos = LojaDeConsultasOrc;

TEST_F(RelatorioDeOrcamentos, PerEmployeeHeaderAndLines)
{
    data::Recordset rs = loja.db.query(linhasPorFuncionario(2));
    reports::imprimeConsultaOrcamentos(impressora, relatorio(reports::ConsultaFuncionario, print::paper::Letter), rs);
    ASSERT_EQ(gravacao->ended().size(), 1u);
    QStringList g = gravacao->ended().front()->pages.at(0).grid();
    const QString regua(110, u'-');
    const QString titulo = QStringLiteral("Orçamentos por Funcionário-De 01/03/2008 a 31/03/2008");
    EXPECT_EQ(titulo.size(), 53);
    // The title is pushed right so that gap and title together take 72 columns: 19 blanks and 53
    // characters here. In a record, the code and its blanks take 7 columns, the name 45 and the
    // gap 2, which puts the value at 54; 18 more and another gap of 2 put the quantity at 74. The
    // second employee has null values, so the line ends after the name.
    const QStringList esperado{
        regua,
        QStringLiteral("Quelvo & Riradirozod") + QString(19, u' ') + titulo,
        QStringLiteral("LOJA CENTRAL"),
        regua,
        QStringLiteral("Página : 1") + QString(69, u' ') + QStringLiteral("Data : 09/03/2024"),
        regua,
        QStringLiteral("Código Nome") + QString(43, u' ') + QStringLiteral("Valor Orçado") + QString(8, u' ')
            + QStringLiteral("Quantidade de Itens"),
        regua,
        QStringLiteral("00001  ") + QStringLiteral("NOME 1").leftJustified(45) + QStringLiteral("  ")
            + QStringLiteral("R$ 100,50").leftJustified(18) + QStringLiteral("  1,5"),
        QStringLiteral("00002  NOME 2"),
    };
    EXPECT_EQ(g, esperado);
    // The value starts at column 54 and the quantity at 74.
    EXPECT_EQ(esperado[8].indexOf(QStringLiteral("R$")), 54);
    EXPECT_EQ(esperado[8].indexOf(QStringLiteral("1,5")), 74);
}

TEST_F(RelatorioDeOrcamentos, PageBreaksByPaperAndKind)
{
    struct Caso {
        const char* nome;
        int tipo;
        int papel;
        int linhas;
        std::vector<int> porPagina;   // records on each page
        int reguaFinal;
    };
    // The employee header takes rows 0 to 7, so 52 records fill rows 8 to 59 on Letter and 39 fill
    // rows 8 to 46 on A5. History records start at row 6 and take five rows each, the blank one
    // included: 11 of them end at row 60 on Letter, and 8 end at row 45 on A5. Exactly 52
    // employees must not open an empty second page.
    const Caso casos[] = {
        {"52 employees fill one page", reports::ConsultaFuncionario, print::paper::Letter, 52, {52}, 61},
        {"53 employees make two", reports::ConsultaFuncionario, print::paper::Letter, 53, {52, 1}, 61},
        {"stores on A4", reports::ConsultaLoja, print::paper::A4, 60, {52, 8}, 61},
        {"A5: 39 rows a page", reports::ConsultaFuncionario, print::paper::A5, 40, {39, 1}, 48},
        {"23 history rows", reports::ConsultaHistorico, print::paper::Letter, 23, {11, 11, 1}, 61},
        {"history on A5", reports::ConsultaHistorico, print::paper::A5, 9, {8, 1}, 48},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The recorder keeps its documents from case to case, so they are cleared for the count of
        // one to hold.
        gravacao->documents.clear();
        data::Recordset rs = loja.db.query(c.tipo == reports::ConsultaHistorico ? linhasDeHistorico(c.linhas)
                                                                                : linhasPorFuncionario(c.linhas));
        reports::imprimeConsultaOrcamentos(impressora, relatorio(c.tipo, c.papel), rs);
        ASSERT_EQ(gravacao->ended().size(), 1u);
        const auto& paginas = gravacao->ended().front()->pages;
        ASSERT_EQ(paginas.size(), c.porPagina.size());
        for (size_t p = 0; p < paginas.size(); ++p) {
            const QStringList g = paginas[p].grid();
            EXPECT_TRUE(g.value(4).startsWith(QStringLiteral("Página : %1").arg(p + 1)));
            // Records are counted by how their first line begins. Employee codes are printed with
            // five digits, so the prefix 000 matches only up to code 99, enough for the 60 rows
            // used here.
            int registros = 0;
            for (const QString& l : g)
                registros += l.startsWith(c.tipo == reports::ConsultaHistorico ? QStringLiteral("Código Produto : ")
                                                                               : QStringLiteral("000"));
            EXPECT_EQ(registros, c.porPagina[p]) << "page " << p + 1;
            // The closing rule belongs to pages that are followed by another one, so the last
            // page, or a single page, must not have it.
            EXPECT_EQ(temRegua(paginas[p], c.reguaFinal), p + 1 < paginas.size()) << "page " << p + 1;
            EXPECT_EQ(paginas[p].paperSize, c.papel);
            for (const auto& t : paginas[p].texts)
                if (!t.text.isEmpty())
                    EXPECT_EQ(t.font.size, c.papel == print::paper::A5 ? 9 : 10);
        }
    }
}

TEST_F(RelatorioDeOrcamentos, HistoryRecordsAndA5NamesCut)
{
    {
        data::Recordset rs = loja.db.query(linhasDeHistorico(2));
        reports::imprimeConsultaOrcamentos(impressora, relatorio(reports::ConsultaHistorico, print::paper::Letter), rs);
        // The earlier document is not cleared between the two blocks, so each block reads the last
        // one recorded.
        const QStringList g = gravacao->ended().back()->pages.at(0).grid();
        EXPECT_EQ(g.value(1), QStringLiteral("Quelvo & Riradirozod") + QString(72 - 29, u' ')
                                  + QStringLiteral("Histórico de Produtos Orçados"));
        EXPECT_EQ(g.value(2), QStringLiteral("LOJA CENTRAL - Qtde. Total : 57,5 - Valor Total : R$ 1.234,50"));
        // Nine rows from row 6 cover two records: four lines, a blank one, and four more. The
        // quantity is padded to 15 columns, which leaves 12 blanks after 2,5.
        EXPECT_EQ(g.mid(6, 9), (QStringList{
                                   QStringLiteral("Código Produto : P1 Descrição : PRODUTO 1"),
                                   QStringLiteral("Quantidade : 2,5") + QString(12, u' ')
                                       + QStringLiteral(" Data da Venda : 10/03/2008 Preço Unitário : R$ 10,00"),
                                   QStringLiteral("Orçamento : 00000001 Loja : LOJA"),
                                   QStringLiteral("Cliente : JOAO"),
                                   QString(),
                                   QStringLiteral("Código Produto : P2 Descrição : PRODUTO 2"),
                                   QStringLiteral("Quantidade : 2,5") + QString(12, u' ')
                                       + QStringLiteral(" Data da Venda : Pendente Preço Unitário : R$ 10,00"),
                                   QStringLiteral("Orçamento : 00000002 Loja : LOJA"),
                                   QStringLiteral("Cliente : Nenhum"),
                               }));
    }
    {
        // The name has 44 letters, which would fit the 45 columns used on Letter but is cut to 35
        // on A5. The value column therefore moves ten places left, from 54 to 44, and the heading
        // closes up equally: 33 blanks after "Nome" instead of 43.
        data::Recordset rs = loja.db.query(
            QStringLiteral("SELECT 7 AS Código, '%1' AS Nome, 1234.5 AS TotalC, 12 AS F2").arg(QString(44, u'N')));
        reports::imprimeConsultaOrcamentos(impressora, relatorio(reports::ConsultaFuncionario, print::paper::A5), rs);
        const QStringList g = gravacao->ended().back()->pages.at(0).grid();
        EXPECT_EQ(g.value(6), QStringLiteral("Código Nome") + QString(33, u' ') + QStringLiteral("Valor Orçado")
                                  + QString(8, u' ') + QStringLiteral("Quantidade de Itens"));
        EXPECT_EQ(g.value(8), QStringLiteral("00007  ") + QString(35, u'N') + QStringLiteral("  ")
                                  + QStringLiteral("R$ 1.234,50").leftJustified(18) + QStringLiteral("  12"));
        EXPECT_EQ(g.value(4), QStringLiteral("Página : 1") + QString(43, u' ') + QStringLiteral("Data : 09/03/2024"));
    }
}
