// The grid's query over a period with its totals, and the bill's
// instalments, preview and amount in words.

#include "finance/contas_fixture.h"
#include "finance/fatura.h"
#include "finance/filtro_contas.h"

#include "invoice/texto_nf.h"

using namespace financas_teste;
using data::Value;

namespace {

// The tests run the period's statement over a few stored rows and compare the codes, order and
// sums of a row-by-row walk with fixed figures and with what finance::filtra returns. A settled
// row counts by its settlement date and an open one by its due date, while the order is always by
// due date. The bill's tests share the fixture only where they need stored instalments; the
// preview and the amount in words are checked without a database.
class FiltroTest : public LojaComBanco {
protected:
    // The fixture of the receivables grid: five rows around January 2009.
    void cincoContas()
    {
        Linha r1;   // open, due in the period
        r1.Codigo = 1;
        r1.Vencimento = QDate(2009, 1, 10);
        r1.Valor = 100;
        Linha r2;   // settled in the period, due before it
        r2.Codigo = 2;
        r2.Vencimento = QDate(2008, 12, 1);
        r2.Valor = 50;
        r2.Pago = QStringLiteral("S");
        r2.Dtpgto = QDate(2009, 1, 15);
        Linha r3;   // due in the period, settled after it
        r3.Codigo = 3;
        r3.Vencimento = QDate(2009, 1, 12);
        r3.Valor = 30;
        r3.Pago = QStringLiteral("S");
        r3.Dtpgto = QDate(2009, 2, 20);
        Linha r4;   // a payable
        r4.Codigo = 4;
        r4.Vencimento = QDate(2009, 1, 11);
        r4.PagRec = QStringLiteral("P");
        Linha r5;   // Pago " ": listed by its settlement date, counted as open
        r5.Codigo = 5;
        r5.Vencimento = QDate(2009, 1, 5);
        r5.Valor = 20;
        r5.Pago = QStringLiteral(" ");
        r5.Dtpgto = QDate(2009, 1, 12);
        r5.Status = QStringLiteral("V");
        r5.CodOriginal = 123;
        r5.CodPessoa = 42;
        for (const Linha& l : {r1, r2, r3, r4, r5})
            insereConta(banco, l);
        insereFicha(banco, 42, QStringLiteral("ANA"));
    }
    struct Resultado {
        QStringList codigos;
        finance::Totais totais;
        data::Recordset rs;
    };
    // Walks the statement to its end, adding each row to the totals as it passes. The recordset
    // comes back past its last row, so a caller that wants the rows must call moveFirst.
    Resultado filtra(QDate inicio, QDate fim)
    {
        const finance::Consulta c = finance::consultaDoPeriodo(inicio, fim);
        Resultado r{{}, {}, banco.query(c.sql, c.valores)};
        for (; !r.rs.eof(); r.rs.moveNext()) {
            r.codigos << r.rs.value(0).toString();
            r.totais.soma(r.rs[QStringLiteral("pago")].toString(), r.rs[QStringLiteral("valor")]);
        }
        return r;
    }
};

TEST_F(FiltroTest, ThePeriodListsByDateOfReferenceInDueDateOrderWithItsTotals)
{
    cincoContas();
    Resultado r = filtra(QDate(2009, 1, 1), QDate(2009, 1, 31));
    // Row 2 is in by its settlement on 15 January and comes first by its due date in December;
    // then 5 (due on the 5th) and 1 (due on the 10th). Row 3 was settled in February and row 4 is
    // a payable.
    EXPECT_EQ(r.codigos, (QStringList{"2", "5", "1"}));
    // 100 from row 1 plus 20 from row 5, whose blank Pago is not "S"; the 50 paid is row 2.
    EXPECT_DOUBLE_EQ(r.totais.aPagar, 120);
    EXPECT_DOUBLE_EQ(r.totais.pagas, 50);
    EXPECT_EQ(filtra(QDate(2010, 1, 1), QDate(2010, 1, 31)).codigos, QStringList());
    // Both bounds belong to the period.
    EXPECT_EQ(filtra(QDate(2009, 1, 10), QDate(2009, 1, 10)).codigos, QStringList{"1"});
}

TEST_F(FiltroTest, TheFiltersSumsAreThoseOfTheRowsItShows)
{
    cincoContas();
    // Settled in lower case (counted as open, as the grid's walk counts it)
    // and a row without a value.
    Linha r6;
    r6.Codigo = 6;
    r6.Valor = 7;
    r6.Pago = QStringLiteral("s");
    r6.Dtpgto = QDate(2009, 1, 15);
    insereConta(banco, r6);
    Linha r7;
    r7.Codigo = 7;
    r7.Pago = QStringLiteral("S");
    r7.Dtpgto = QDate(2009, 1, 16);
    insereConta(banco, r7);
    // The row still counts as a line, and its NULL amount must leave the sums of finance::filtra
    // equal to those of the walk.
    banco.execute(QStringLiteral("UPDATE CatContasPR SET Valor = NULL WHERE Código = 7"));
    // Both full periods hold five rows, but not the same ones: January has 1, 2, 5, 6 and 7, while
    // the second drops 1 (due on the 10th) and gains 3 (settled on 20 February).
    const struct {
        QDate inicio, fim;
        long long linhas;
    } casos[] = {{QDate(2009, 1, 1), QDate(2009, 1, 31), 5},
                 {QDate(2009, 1, 12), QDate(2009, 2, 28), 5},
                 {QDate(2010, 1, 1), QDate(2010, 1, 31), 0}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.inicio.toString(Qt::ISODate).toStdString());
        const Resultado andadas = filtra(c.inicio, c.fim);
        finance::Filtro f = finance::filtra(banco, c.inicio, c.fim);
        // The fixed count keeps the comparisons below from passing when both readings are wrong in
        // the same way.
        EXPECT_EQ(f.totais.linhas, c.linhas);
        EXPECT_EQ(f.totais.linhas, andadas.codigos.size());
        EXPECT_DOUBLE_EQ(f.totais.aPagar, andadas.totais.aPagar);
        EXPECT_DOUBLE_EQ(f.totais.pagas, andadas.totais.pagas);
        QStringList codigos;
        for (; !f.linhas.eof(); f.linhas.moveNext())
            codigos << f.linhas.value(0).toString();
        EXPECT_EQ(codigos, andadas.codigos);
    }
}

TEST_F(FiltroTest, TheGridHasItsSeventeenColumnsWithBlanksForNoCustomerAndNoOrigin)
{
    cincoContas();
    Resultado r = filtra(QDate(2009, 1, 1), QDate(2009, 1, 31));
    const QStringList nomes{"código", "pagrec",    "pago",      "vencimento", "dtpgto",       "valor",
                            "codpessoa2", "nomepessoa", "emissão", "formapgto",  "documento",    "descrição",
                            "status2", "codoriginal2", "linha",  "numparcelas", "nomeloja"};
    // The loop indexes both lists, so a different count has to stop the test here. The order
    // matters as well: other tests read the code as column 0.
    ASSERT_EQ(r.rs.fieldCount(), nomes.size());
    for (int i = 0; i < nomes.size(); ++i)
        EXPECT_EQ(r.rs.fieldName(i).toLower(), nomes[i]);
    // filtra left the recordset at its end, so it has to go back before any field is read.
    r.rs.moveFirst();   // R2: by hand, no customer
    // Having no customer shows as one blank, not as 0. The name is compared as text, so NULL and
    // an empty string both pass.
    EXPECT_EQ(r.rs[QStringLiteral("codpessoa2")], Value(" "));
    EXPECT_EQ(r.rs[QStringLiteral("nomepessoa")].toString(), QString());
    EXPECT_EQ(r.rs[QStringLiteral("status2")], Value("Avulso"));
    EXPECT_EQ(r.rs[QStringLiteral("codoriginal2")], Value(" "));
    r.rs.moveNext();    // R5: a sale's instalment of ANA
    EXPECT_EQ(r.rs[QStringLiteral("codpessoa2")].toInt(), 42);
    EXPECT_EQ(r.rs[QStringLiteral("nomepessoa")], Value("ANA"));
    EXPECT_EQ(r.rs[QStringLiteral("status2")], Value("Ped.Venda"));
    EXPECT_EQ(r.rs[QStringLiteral("codoriginal2")].toInt(), 123);
}

TEST(Extenso, TheBillWritesTheAmountInWords)
{
    // After the thousands, a rest below one hundred or an exact hundred is joined by "E" (1050,
    // 1100) and any other by a comma (1250). After a million even a rest of 1 takes the comma, and
    // a round million takes "DE" before REAIS. An amount below one real names only its centavos.
    const struct {
        double valor;
        const char* texto;
    } casos[] = {
        {1234.56, "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA E SEIS CENTAVOS"},
        {1000.50, "UM MIL REAIS E CINQUENTA CENTAVOS"},
        {1250.00, "UM MIL, DUZENTOS E CINQUENTA REAIS"},
        {1100.00, "UM MIL E CEM REAIS"},
        {1050.00, "UM MIL E CINQUENTA REAIS"},
        {2000000.00, "DOIS MILHÕES DE REAIS"},
        {1.00, "UM REAL"},
        {2.00, "DOIS REAIS"},
        {0.01, "UM CENTAVO"},
        {150.50, "CENTO E CINQUENTA REAIS E CINQUENTA CENTAVOS"},
        {1001.00, "UM MIL E UM REAIS"},
        {1000001.00, "UM MILHÃO, UM REAIS"},
        {1000000.00, "UM MILHÃO DE REAIS"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        EXPECT_EQ(invoice::FExtenso(c.valor), QString::fromUtf8(c.texto));
    }
}

TEST(Fatura, ThePreviewLinesUpUnderItsHeading)
{
    const finance::Parcela p{QDate(2009, 1, 30), 1234.5, QStringLiteral("NF123")};
    const QString linha = finance::linhaPrevia(p);
    // The document fills 15 places (5 letters and 10 blanks) and one blank follows, so the date
    // starts at 16; its 8 characters and three blanks put "R$" at 27.
    EXPECT_EQ(linha, QStringLiteral("NF123") + QString(10, u' ') + QStringLiteral(" 30/01/09   R$ 1.234,50"));
    EXPECT_EQ(linha.indexOf(QStringLiteral("30/01")), 16);
    EXPECT_EQ(linha.indexOf(QStringLiteral("R$")), 27);
    // Padded by the stored length, shown trimmed.
    EXPECT_EQ(finance::linhaPrevia({QDate(2009, 1, 30), 1, QStringLiteral(" A ")}),
              QStringLiteral("A") + QString(12, u' ') + QStringLiteral(" 30/01/09   R$ 1,00"));
    // The heading has Vencto. at 16 and Valor at 27, the same places as in the line. A change to
    // the padding must move both.
    EXPECT_EQ(finance::textoPrevia({p}), QStringLiteral("Documento       Vencto.    Valor\r\n\r\n") + linha + "\r\n");
}

TEST_F(FiltroTest, TheBillTakesItsSalesInstalmentsByDueDateKeepingTiesInPostedOrder)
{
    // B and D fall due on the same day and keep the order of their codes, 2 before 4. X has the
    // earliest date of all, so it would come first if the other sale's rows were let in.
    const struct {
        double codigo;
        QDate vencimento;
        const char* documento;
        double venda;
    } linhas[] = {
        {1, QDate(2009, 3, 30), "A", 77}, {2, QDate(2009, 2, 28), "B", 77}, {3, QDate(2009, 1, 30), "C", 77},
        {4, QDate(2009, 2, 28), "D", 77}, {5, QDate(2009, 1, 1), "X", 78},
    };
    for (const auto& l : linhas) {
        Linha c;
        c.Codigo = l.codigo;
        c.Vencimento = l.vencimento;
        c.Documento = QString::fromUtf8(l.documento);
        c.Status = QStringLiteral("V");
        c.CodOriginal = l.venda;
        insereConta(banco, c);
    }
    QStringList ordem;
    for (const finance::Parcela& p : finance::leParcelas(banco, 77))
        ordem << p.Documento;
    EXPECT_EQ(ordem, (QStringList{"C", "B", "D", "A"}));
    // A sale without instalments gives an empty list, and customer code 0 gives an empty name;
    // neither is an error.
    EXPECT_TRUE(finance::leParcelas(banco, 79).empty());
    EXPECT_EQ(finance::leSacado(banco, 0).Nome, QString());
}

} // namespace
