// The tax files declare what each sheet printed: an invoice printed on the
// recording printer, its numbers recorded, then the convênio and the NF
// Paulista files of its day, before and after its products are edited.

#include "nota_registrada.h"

#include "platform/data/database.h"

#include <optional>

using nota_teste::centavosDoRegistro;

namespace {

class ArquivosDeclaramImpresso : public nota_teste::NotaRegistrada {
protected:
    void SetUp() override
    {
        NotaRegistrada::SetUp();
        vendaRegistrada(42, 15);
    }

    // The records of one kind of `numero`, each as its text at `antes`
    // (position, width), its amounts in cents at `montantes` and its text at
    // `depois`, blank-separated.
    using Campo = std::pair<int, int>;
    static QStringList registros(const QStringList& arquivo, const char* tipo, const QString& numero,
                                 std::optional<Campo> antes, std::initializer_list<Campo> montantes, Campo depois)
    {
        QStringList lista;
        for (const QString& r : arquivos_nf::registros(arquivo, tipo, numero)) {
            QStringList campos;
            if (antes)
                campos << r.mid(antes->first, antes->second);
            for (const auto& [inicio, largura] : montantes)
                campos << QString::number(centavosDoRegistro(r, inicio, largura));
            lista << (campos << r.mid(depois.first, depois.second)).join(u' ');
        }
        return lista;
    }

    // Per record 54 of `numero`: tax situation, value, discount, ICMS base,
    // IPI (cents) and rate.
    static QStringList itens54(const QStringList& arquivo, const QString& numero)
    {
        return registros(arquivo, "54", numero, Campo{31, 3}, {{62, 12}, {74, 12}, {86, 12}, {110, 12}}, {122, 4});
    }

    // Per record 75 of the day: product code, IPI rate, ICMS rate and
    // reduction of the ICMS base, as written.
    static QStringList produtos75(const QStringList& arquivo)
    {
        QStringList lista;
        for (const QString& r : arquivo)
            if (r.startsWith(QLatin1String("75")))
                lista << QStringList{r.mid(18, 14).trimmed(), r.mid(99, 5), r.mid(104, 4), r.mid(108, 5)}.join(u' ');
        return lista;
    }

    // Per record 50 of `numero`: total, ICMS base, ICMS, exempt, other
    // (cents) and rate.
    static QStringList notas50(const QStringList& arquivo, const QString& numero)
    {
        return registros(arquivo, "50", numero, std::nullopt, {{56, 13}, {69, 13}, {82, 13}, {95, 13}, {108, 13}},
                         {121, 4});
    }

    // Per CAT102 record 30 of `numero`: value, tax situation, IPI rate, IPI.
    QStringList itens30(const QStringList& arquivo, const QString& numero)
    {
        QStringList itens;
        for (const QStringList& f : cat102De(arquivo, numero, "30"))
            itens << QStringList{f[7], f[8], f[10], f[11]}.join(u' ');
        return itens;
    }

    // CAT102 record 40 of `numero`: base, ICMS, products, freight, discount,
    // IPI, total.
    QString totais40(const QStringList& arquivo, const QString& numero)
    {
        const auto r = cat102De(arquivo, numero, "40");
        if (r.size() != 1)
            return QStringLiteral("%1 records 40").arg(r.size());
        const QStringList& f = r[0];
        return QStringList{f[1], f[2], f[5], f[6], f[8], f[9], f[11]}.join(u' ');
    }
};

// Taxed freight goes into its rate's row of the register and record 50, and
// into no item's base: each record 54 declares its item's own base.
TEST_F(ArquivosDeclaramImpresso, TaxedFreightIsInNoItemsBase)
{
    struct Caso {
        const char* nome;
        double aliquotaDoItem;      // the item's rate in SP; 18 is the state's
        QStringList registros50;
        QStringList registros54;
    };
    const Caso casos[] = {
        {"item com a alíquota do estado", 18, {"11000 11000 1980 0 10000 1800"}, {"000 1000 0 1000 0 1800"}},
        {"nenhum item com a alíquota do estado", 12,
         {"11000 1000 120 0 10000 1200", "0 10000 1800 0 0 1800"}, {"000 1000 0 1000 0 1200"}},
    };
    icmsSobreFrete(true);
    entrada.Natureza = nota_teste::natureza(true, false);
    entrada.Frete = QStringLiteral("100,00");
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 10,00")}};
    int numero = 700;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        loja.db.execute(QStringLiteral("DELETE FROM CatICMSDiferenciado"));
        loja.db.execute(QStringLiteral("INSERT INTO CatICMSDiferenciado (CodProd, Estado, ICMSDiferenciado) "
                                       "VALUES ('1', 'SP', ?)"),
                        {c.aliquotaDoItem});
        for (const char* t : {"CatFisco", "CatProdNF", "CatDadosNF"})
            loja.db.execute(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(t)));
        const QStringList numeros = imprimeERegistra(++numero);
        ASSERT_EQ(numeros.size(), 1);
        EXPECT_EQ(campo(0, 47), QStringLiteral("R$ 110,00"));
        EXPECT_EQ(campo(0, 53), QStringLiteral("R$ 110,00"));
        const QStringList arquivo = convenio();
        EXPECT_EQ(notas50(arquivo, numeros[0]), c.registros50);
        EXPECT_EQ(itens54(arquivo, numeros[0]), c.registros54);
    }
}

// With the IPI in the price, an item of R$ 110,00 with IPI 10 % prints its
// line at 100,00, products 100,00, IPI 10,00 and total 110,00: both files
// declare the item at 100,00 with IPI 10,00, and the NF Paulista's products
// and IPI make its total.
TEST_F(ArquivosDeclaramImpresso, WithTheIpiInThePriceTheItemIsDeclaredAsItsLinePrinted)
{
    app::estado().config.CalculoIPI = 1;
    produto(QStringLiteral("M"), QStringLiteral("MONITOR"), 10, 100);
    venda.itens = {{QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("R$ 110,00")}};
    const QStringList numeros = imprimeERegistra(800);
    ASSERT_EQ(numeros.size(), 1);
    EXPECT_EQ(nota_teste::colunaDosItens(folhas[0], run.LinhasModelo, 6), QStringList{QStringLiteral("100,00")});
    EXPECT_EQ(campo(0, 49), QStringLiteral("R$ 100,00"));
    EXPECT_EQ(campo(0, 74), QStringLiteral("R$ 10,00"));
    EXPECT_EQ(campo(0, 53), QStringLiteral("R$ 110,00"));

    EXPECT_EQ(itens54(convenio(), numeros[0]), QStringList{QStringLiteral("000 10000 0 11000 1000 1800")});
    const QStringList cat = cat102();
    EXPECT_EQ(itens30(cat, numeros[0]), QStringList{QStringLiteral("100,00 000 10,00 10,00")});
    EXPECT_EQ(totais40(cat, numeros[0]), QStringLiteral("110,00 19,80 100,00 0,00 0,00 10,00 110,00"));
}

// With the IPI in the prices, each item's line prints the one figure both
// files declare for it, the surcharge or discount line what the lines lost
// or gained without their IPI, and the sheet adds up: products + IPI =
// total. Under a nature that computes no IPI no IPI is taken out of a unit
// price, a line or the products total, since the sheet charges none.
TEST_F(ArquivosDeclaramImpresso, WithTheIpiInThePricesTheSheetAddsUpToWhatTheFilesDeclare)
{
    struct Caso {
        const char* nome;
        bool calculaIPI;
        const char* desconto;
        QStringList unitarios;      // column 5
        QStringList linhas;         // column 6
        const char* linhaDesconto;  // the area's last line, column 6
        const char* produtos;       // record 49
        const char* ipi;            // record 74
        const char* total;          // record 53
        QStringList registros54;
        QString totais40;
    };
    const Caso casos[] = {
        {"com IPI, sem desconto", true, "00,00000", {"9,77", "100,00"}, {"29,31", "100,00"}, "", "R$ 129,31", "R$ 13,66", "R$ 142,97",
         {"000 2931 0 3297 366 1800", "000 10000 0 11000 1000 1800"},
         QStringLiteral("142,97 25,73 129,31 0,00 0,00 13,66 142,97")},
        {"com IPI e desconto de 10 %", true, "10,00000", {"9,77", "100,00"}, {"29,31", "100,00"}, "R$ 12,94", "R$ 116,37",
         "R$ 12,30", "R$ 128,67", {"000 2931 294 2967 330 1800", "000 10000 1000 9900 900 1800"},
         QStringLiteral("128,67 23,16 129,31 0,00 12,94 12,30 128,67")},
        {"natureza sem IPI", false, "00,00000", {"10,99", "110,00"}, {"32,97", "110,00"}, "", "R$ 142,97", "", "R$ 142,97",
         {"000 3297 0 3297 0 1800", "000 11000 0 11000 0 1800"},
         QStringLiteral("142,97 25,73 142,97 0,00 0,00 0,00 142,97")},
    };
    app::estado().config.CalculoIPI = 1;
    produto(QStringLiteral("C"), QStringLiteral("CABO"), 12.5, 100);
    produto(QStringLiteral("M"), QStringLiteral("MONITOR"), 10, 100);
    venda.itens = {{QStringLiteral("C"), QStringLiteral("3"), QStringLiteral("R$ 10,99")},
                   {QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("R$ 110,00")}};
    int numero = 1000;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        entrada.Natureza = nota_teste::natureza(true, c.calculaIPI);
        venda.PercDesc = QString::fromLatin1(c.desconto);
        const QStringList numeros = imprimeERegistra(numero += 10);
        ASSERT_EQ(numeros.size(), 1);
        EXPECT_EQ(nota_teste::colunaDosItens(folhas[0], run.LinhasModelo, 5), c.unitarios);
        EXPECT_EQ(nota_teste::colunaDosItens(folhas[0], run.LinhasModelo, 6), c.linhas);
        EXPECT_EQ(nota_teste::linhaDeAcrescimo(folhas[0], run.LinhasModelo), QString::fromUtf8(c.linhaDesconto));
        EXPECT_EQ(campo(0, 49), QString::fromUtf8(c.produtos));
        EXPECT_EQ(campo(0, 74), QString::fromUtf8(c.ipi));
        EXPECT_EQ(campo(0, 53), QString::fromUtf8(c.total));
        EXPECT_EQ(itens54(convenio(), numeros[0]), c.registros54);
        EXPECT_EQ(totais40(cat102(), numeros[0]), c.totais40);
    }
}

// A sale with no stored total: each line is its own value rounded once, the
// total their sum, and no line takes a cent of another.
TEST_F(ArquivosDeclaramImpresso, WithoutAStoredTotalEachLineIsItsOwnRoundedValue)
{
    entrada.Natureza = nota_teste::natureza(true, false);
    venda.PercDesc = QStringLiteral("12,50000");
    produto(QStringLiteral("A"), QStringLiteral("ARRUELA"), 0, 100);
    produto(QStringLiteral("P"), QStringLiteral("PORCA"), 0, 100);
    // Each line 0,05 less 12,5 %: 0,04375, rounded 0,04; their sum 0,08.
    venda.itens = {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("R$ 0,05")},
                   {QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("R$ 0,05")}};
    const QStringList numeros = imprimeERegistra(1100);
    ASSERT_EQ(numeros.size(), 1);
    EXPECT_EQ(campo(0, 49), QStringLiteral("R$ 0,08"));
    EXPECT_EQ(campo(0, 53), QStringLiteral("R$ 0,08"));
    EXPECT_EQ(itens54(convenio(), numeros[0]),
              (QStringList{QStringLiteral("000 5 1 4 0 1800"), QStringLiteral("000 5 1 4 0 1800")}));
    EXPECT_EQ(totais40(cat102(), numeros[0]), QStringLiteral("0,08 0,01 0,10 0,00 0,02 0,00 0,08"));
}

// A monitor (IPI 10 %, base 61,11 %) and a keyboard (IPI 0, base 100 %) on
// one invoice, then the monitor changed to IPI 0, base 100 % and another
// tax situation: each file declares what the sheet printed, before and
// after the change, the products' records 75 too.
TEST_F(ArquivosDeclaramImpresso, EditingAProductAfterItsInvoiceChangesNoFigureTheFilesDeclare)
{
    app::estado().config.CalculoIPI = 2;
    produto(QStringLiteral("M"), QStringLiteral("MONITOR"), 10, 61.11, QStringLiteral("020"));
    produto(QStringLiteral("T"), QStringLiteral("TECLADO"), 0, 100);
    venda.itens = {{QStringLiteral("M"), QStringLiteral("1"), QStringLiteral("R$ 400,00")},
                   {QStringLiteral("T"), QStringLiteral("1"), QStringLiteral("R$ 80,00")}};
    const QStringList numeros = imprimeERegistra(900);
    ASSERT_EQ(numeros.size(), 1);
    // The monitor's base: 244,44 and its IPI's 10 %, 24,44.
    EXPECT_EQ(campo(0, 47), QStringLiteral("R$ 348,88"));
    EXPECT_EQ(campo(0, 74), QStringLiteral("R$ 40,00"));
    EXPECT_EQ(campo(0, 53), QStringLiteral("R$ 520,00"));

    const QStringList itens = {QStringLiteral("020 40000 0 26888 4000 1800"),
                               QStringLiteral("000 8000 0 8000 0 1800")};
    const QStringList itensCAT = {QStringLiteral("400,00 020 10,00 40,00"), QStringLiteral("80,00 000 0,00 0,00")};
    const QString totaisCAT = QStringLiteral("348,88 62,80 480,00 0,00 0,00 40,00 520,00");
    // Each product's IPI rate and base reduction as the sheet printed them.
    const QStringList produtos = {QStringLiteral("M 01000 1800 03889"), QStringLiteral("T 00000 1800 00000")};
    EXPECT_EQ(itens54(convenio(), numeros[0]), itens);
    EXPECT_EQ(produtos75(convenio()), produtos);
    EXPECT_EQ(itens30(cat102(), numeros[0]), itensCAT);
    EXPECT_EQ(totais40(cat102(), numeros[0]), totaisCAT);

    loja.db.execute(QStringLiteral("UPDATE CatItem SET IPI = 0, BaseICMS = 100, SituTribu = '000', Procedencia = 1 "
                                   "WHERE Coditem = 'M'"));
    EXPECT_EQ(itens54(convenio(), numeros[0]), itens);
    EXPECT_EQ(produtos75(convenio()), produtos);
    EXPECT_EQ(itens30(cat102(), numeros[0]), itensCAT);
    EXPECT_EQ(totais40(cat102(), numeros[0]), totaisCAT);
}

} // namespace
