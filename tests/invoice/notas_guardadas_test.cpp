// Each printed invoice keeps what it was when its numbers were recorded: its
// date, nature and switches, customer and carrier. The tax files of its
// period declare it so, whatever is printed or edited afterwards; and an
// item's figures in record 54 are those its line printed.

#include "nota_registrada.h"

#include "db/upgrades.h"
#include "platform/data/database.h"

#include <QRegularExpression>

using nota_teste::centavosDoRegistro;

namespace {

class NotasGuardadas : public nota_teste::NotaRegistrada {
protected:
    void SetUp() override
    {
        NotaRegistrada::SetUp();
        vendaRegistrada(42, 15);
    }

    // Every CAT102 record of invoice `numero`: its 20 and what follows it up
    // to the next 20 or the 90.
    static QStringList cat102DaNota(const QStringList& linhas, const QString& numero)
    {
        QStringList achados;
        bool daNota = false;
        for (const QString& l : linhas) {
            const QStringList f = l.split(u'|');
            if (f[0] == QLatin1String("20"))
                daNota = f[5] == numero;
            else if (f[0] == QLatin1String("90"))
                daNota = false;
            if (daNota)
                achados << l;
        }
        return achados;
    }

    // The records 50, 51 and 54 of `numero` in a convênio file.
    static QStringList convenioDaNota(const QStringList& linhas, const QString& numero)
    {
        QStringList achados;
        for (const char* tipo : {"50", "54"})
            achados << arquivos_nf::registros(linhas, tipo, numero);
        for (const QString& l : linhas)
            if (l.startsWith(QLatin1String("51")) && l.mid(43, 6) == numero)
                achados << l;
        return achados;
    }

    static QDate data(const char* texto) { return QDate::fromString(QString::fromLatin1(texto), u"dd/MM/yyyy"); }
};

// The products of a month's invoices edited and deleted after the month was
// filed: its files stay the same, their records 75 and 30 the description,
// NCM and unit the sheets printed, and record 54 the origin.
TEST_F(NotasGuardadas, ProductsEditedAfterTheirMonthWasFiledChangeNothingOfItsFiles)
{
    produto(QStringLiteral("P1"), QStringLiteral("PRODUTO P1"), 0, 100, QStringLiteral("000"), 1);
    produto(QStringLiteral("P2"), QStringLiteral("PRODUTO P2"), 10, 100);
    venda.itens = {{QStringLiteral("P1"), QStringLiteral("1"), QStringLiteral("R$ 10,00")},
                   {QStringLiteral("P2"), QStringLiteral("2"), QStringLiteral("R$ 3,00")}};
    ASSERT_EQ(imprimeERegistra(60), QStringList{QStringLiteral("000060")});
    const QDate inicio(2024, 3, 1), fim(2024, 3, 31);
    const QStringList conv = arquivos_nf::convenio(loja.db, inicio, fim);
    const QStringList cat = arquivos_nf::cat102(loja.db, inicio, fim);
    const auto r30 = cat102De(cat, QStringLiteral("000060"), "30");
    ASSERT_EQ(r30.size(), 2u);
    EXPECT_EQ(r30[0].mid(1, 4), (QStringList{QStringLiteral("P1"), QStringLiteral("PRODUTO P1"),
                                             QStringLiteral("84713012"), QStringLiteral("UN")}));
    QStringList r75;
    for (const QString& r : conv)
        if (r.startsWith(QLatin1String("75")))
            r75 << r;
    ASSERT_EQ(r75.size(), 2);
    EXPECT_TRUE(r75[0].contains(QStringLiteral("PRODUTO P1"))) << r75[0].toStdString();

    for (const char* sql :
         {"UPDATE CatItem SET Descrição = 'DESCRICAO NOVA P1', NCM = '99999999', Unidade = 'CX', Procedencia = 2 "
          "WHERE Coditem = 'P1'",
          "DELETE FROM CatItem WHERE Coditem = 'P2'"}) {
        SCOPED_TRACE(sql);
        loja.db.execute(QString::fromUtf8(sql));
        EXPECT_EQ(arquivos_nf::convenio(loja.db, inicio, fim), conv);
        EXPECT_EQ(arquivos_nf::cat102(loja.db, inicio, fim), cat);
    }
}

// One line, 1 × R$ 1,00, invoiced on 16/11/2026 as 000001 and then again on
// 16/12/2026 as 000002: November's files stay as they were, with 000001 on
// its own date; December's hold 000002 alone.
TEST_F(NotasGuardadas, InvoicingASaleAgainLeavesTheEarlierInvoiceInItsMonth)
{
    const QDate novembro = data("01/11/2026"), fimNovembro = data("30/11/2026");
    const QDate dezembro = data("01/12/2026"), fimDezembro = data("31/12/2026");
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 1,00")}};
    entrada.Emissão = QStringLiteral("16/11/2026");
    ASSERT_EQ(imprimeERegistra(1), QStringList{QStringLiteral("000001")});
    const QStringList convNovembro = arquivos_nf::convenio(loja.db, novembro, fimNovembro);
    const QStringList catNovembro = arquivos_nf::cat102(loja.db, novembro, fimNovembro);
    const QString numero = QStringLiteral("000001");
    ASSERT_EQ(arquivos_nf::registros(convNovembro, "50", numero).size(), 1);
    EXPECT_EQ(arquivos_nf::registros(convNovembro, "50", numero)[0].mid(30, 8), QStringLiteral("20261116"));
    EXPECT_EQ(arquivos_nf::registros(convNovembro, "54", numero).size(), 1);
    EXPECT_EQ(convNovembro.filter(QRegularExpression(QStringLiteral("^75"))).size(), 1);
    ASSERT_EQ(cat102De(catNovembro, numero, "20").size(), 1);
    EXPECT_EQ(cat102De(catNovembro, numero, "20")[0][6], QStringLiteral("16/11/2026 00:00:00"));
    EXPECT_EQ(cat102De(catNovembro, numero, "30").size(), 1);
    EXPECT_EQ(cat102De(catNovembro, numero, "40").size(), 1);

    entrada.Emissão = QStringLiteral("16/12/2026");
    ASSERT_EQ(imprimeERegistra(2), QStringList{QStringLiteral("000002")});
    EXPECT_EQ(arquivos_nf::convenio(loja.db, novembro, fimNovembro), convNovembro);
    EXPECT_EQ(arquivos_nf::cat102(loja.db, novembro, fimNovembro), catNovembro);

    const QStringList convDezembro = arquivos_nf::convenio(loja.db, dezembro, fimDezembro);
    const QStringList catDezembro = arquivos_nf::cat102(loja.db, dezembro, fimDezembro);
    EXPECT_TRUE(convenioDaNota(convDezembro, numero).isEmpty());
    EXPECT_TRUE(cat102DaNota(catDezembro, numero).isEmpty());
    ASSERT_EQ(arquivos_nf::registros(convDezembro, "50", QStringLiteral("000002")).size(), 1);
    EXPECT_EQ(arquivos_nf::registros(convDezembro, "50", QStringLiteral("000002"))[0].mid(30, 8),
              QStringLiteral("20261216"));
    ASSERT_EQ(cat102De(catDezembro, QStringLiteral("000002"), "20").size(), 1);
    EXPECT_EQ(cat102De(catDezembro, QStringLiteral("000002"), "20")[0][6], QStringLiteral("16/12/2026 00:00:00"));
}

// Records 30 and 40 of an invoice printed under nature 01 (ICMS and IPI)
// stay as printed when nature 01 is then edited to compute neither, and
// when the sale is invoiced again under nature 03 on another day.
TEST_F(NotasGuardadas, AnInvoiceKeepsItsNaturesSwitches)
{
    app::estado().config.CalculoIPI = 2;
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 10, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 1,00")}};
    entrada.Natureza = nota_teste::natureza(true, true);
    const QString numero = imprimeERegistra(1).value(0);
    ASSERT_EQ(numero, QStringLiteral("000001"));
    const QStringList cat = cat102DaNota(cat102(), numero);
    const QStringList conv = convenioDaNota(convenio(), numero);
    ASSERT_EQ(cat102De(cat, numero, "40").size(), 1);
    EXPECT_TRUE(cat102De(cat, numero, "40")[0].join(u'|').startsWith(QLatin1String("40|1,10|0,20|")));
    ASSERT_EQ(cat102De(cat, numero, "30").size(), 1);
    EXPECT_EQ(cat102De(cat, numero, "30")[0][10], QStringLiteral("10,00"));
    EXPECT_EQ(cat102De(cat, numero, "30")[0][11], QStringLiteral("0,10"));

    loja.db.execute(QStringLiteral("UPDATE CatOpera SET CalculaICMS = 0, CalculaIPI = 0, CFOP = '6.102', "
                                   "Natureza = 'OUTRA' WHERE Código = '01'"));
    EXPECT_EQ(cat102DaNota(cat102(), numero), cat);
    EXPECT_EQ(convenioDaNota(convenio(), numero), conv);

    const QDate primeiroDia = dia;
    dia = dia.addDays(3);
    entrada.Emissão = dia.toString(QStringLiteral("dd/MM/yyyy"));
    entrada.Natureza = nota_teste::natureza(false, true);
    ASSERT_EQ(imprimeERegistra(2).value(0), QStringLiteral("000002"));
    EXPECT_EQ(cat102DaNota(arquivos_nf::cat102(loja.db, primeiroDia), numero), cat);
    EXPECT_EQ(convenioDaNota(arquivos_nf::convenio(loja.db, primeiroDia), numero), conv);
    EXPECT_TRUE(cat102DaNota(cat102(), numero).isEmpty());
}

// The customer and the carrier move, change names and documents after the
// invoice: both files still declare them as the invoice printed them.
TEST_F(NotasGuardadas, AnInvoiceKeepsItsCustomerAndCarrier)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 5,00")}};
    entrada.Transportadora = 16;
    entrada.TransporteTexto = QStringLiteral("COMERCIAL NORTE LTDA");
    const QString numero = imprimeERegistra(10).value(0);
    ASSERT_EQ(numero, QStringLiteral("000010"));
    const QStringList cat = cat102DaNota(cat102(), numero);
    const QStringList conv = convenioDaNota(convenio(), numero);
    ASSERT_EQ(cat102De(cat, numero, "20").size(), 1);
    const QStringList r20 = cat102De(cat, numero, "20")[0];
    EXPECT_EQ(r20[13], QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(r20[14], QStringLiteral("RUA DAS FLORES 10"));
    ASSERT_EQ(cat102De(cat, numero, "50").size(), 1);
    EXPECT_EQ(cat102De(cat, numero, "50")[0][3], QStringLiteral("COMERCIAL NORTE LTDA"));
    EXPECT_EQ(cat102De(cat, numero, "50")[0][5], QStringLiteral("AV ATLANTICA 500"));

    loja.db.execute(QStringLiteral(
        "UPDATE CatFicha SET Nome = Nome || ' NOVO', Cpf_Cgc = '44.555.666/0001-81', Pessoa = 'J', "
        "Insc_Rg = '111.222.333.444', Endereço = 'RUA NOVA 99', Bairro = 'JARDIM', Cidade = 'CAMPINAS', "
        "Estado = 'MG', Cep = '13000-000', Telefone1 = '(019) 3333-4444' WHERE Código IN (15, 16)"));
    EXPECT_EQ(cat102DaNota(cat102(), numero), cat);
    EXPECT_EQ(convenioDaNota(convenio(), numero), conv);
}

// A surcharge spread over the lines: record 54 declares each line as the
// sheet printed it and the surcharge's share in its "discount or accessory
// expense" field, as it declares a discount; record 30, which has no field
// for it, declares the line with its share.
TEST_F(NotasGuardadas, ASurchargeIsDeclaredBesideThePrintedLine)
{
    entrada.Natureza = nota_teste::natureza(true, false);
    venda.PercAcres = QStringLiteral("07,50000");
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("0,5"), QStringLiteral("R$ 461,73")}};
    const QString numero = imprimeERegistra(20).value(0);
    ASSERT_EQ(numero, QStringLiteral("000020"));
    EXPECT_EQ(nota_teste::colunaDosItens(folhas[0], run.LinhasModelo, 6), QStringList{QStringLiteral("230,87")});
    const QString acrescimo = nota_teste::linhaDeAcrescimo(folhas[0], run.LinhasModelo);
    ASSERT_FALSE(acrescimo.isEmpty());

    const QStringList r54 = arquivos_nf::registros(convenio(), "54", numero);
    ASSERT_EQ(r54.size(), 1);
    EXPECT_EQ(centavosDoRegistro(r54[0], 62, 12), 23087);
    EXPECT_EQ(centavosDoRegistro(r54[0], 74, 12), nota_teste::centavos(acrescimo).value_or(-1));
    EXPECT_EQ(centavosDoRegistro(r54[0], 74, 12), 1732);

    const auto r30 = cat102De(cat102(), numero, "30");
    ASSERT_EQ(r30.size(), 1);
    EXPECT_EQ(r30[0][7], QStringLiteral("248,19"));
    const auto r40 = cat102De(cat102(), numero, "40");
    ASSERT_EQ(r40.size(), 1);
    EXPECT_EQ(r40[0][5], QStringLiteral("248,19"));
    EXPECT_EQ(r40[0][8], QStringLiteral("0,00"));
    EXPECT_EQ(r40[0][11], QStringLiteral("248,19"));
}

// Items at one rate whose exact bases leave a cent to share: the cent goes
// to an item whose base was cut, never past an item's own value less
// discount plus IPI, and the items still add up to the rate's base.
TEST_F(NotasGuardadas, NoItemsBasePassesItsOwnFigure)
{
    entrada.Natureza = nota_teste::natureza(true, false);
    produto(QStringLiteral("A"), QStringLiteral("ARRUELA"), 0, 100);
    produto(QStringLiteral("B"), QStringLiteral("BUCHA"), 0, 40);
    venda.itens = {{QStringLiteral("A"), QStringLiteral("1"), QStringLiteral("R$ 587,73")}};
    // Each bucha's base is 0,004: together 0,012, rounded 0,01.
    for (int k = 0; k < 3; ++k)
        venda.itens.push_back({QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("R$ 0,01")});
    const QString numero = imprimeERegistra(30).value(0);
    ASSERT_EQ(numero, QStringLiteral("000030"));
    EXPECT_EQ(campo(0, 47), QStringLiteral("R$ 587,74"));
    const QStringList conv = convenio();
    const QStringList r54 = arquivos_nf::registros(conv, "54", numero);
    ASSERT_EQ(r54.size(), 4);
    qint64 bases = 0;
    for (const QString& r : r54) {
        SCOPED_TRACE(r.toStdString());
        const qint64 base = centavosDoRegistro(r, 86, 12);
        EXPECT_LE(base, centavosDoRegistro(r, 62, 12) - centavosDoRegistro(r, 74, 12) + centavosDoRegistro(r, 110, 12));
        bases += base;
    }
    EXPECT_EQ(centavosDoRegistro(r54[0], 86, 12), 58773);
    EXPECT_EQ(bases, 58774);
    const QStringList r50 = arquivos_nf::registros(conv, "50", numero);
    ASSERT_EQ(r50.size(), 1);
    EXPECT_EQ(centavosDoRegistro(r50[0], 69, 13), 58774);
}

// An invoice recorded before each kept what it was (here: its kept row taken
// away) is kept at the upgrade through its sale's invoice data and the
// registers as they stand; in a period holding both kinds, the files take
// them all in order of issue date.
TEST_F(NotasGuardadas, InvoicesRecordedBeforeAreKeptAtTheUpgradeBesideTheOthers)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 1,00")}};
    const struct {
        qint64 venda;
        int cliente;
        const char* emissao;
        const char* numero;
    } notas[] = {{43, 16, "03/03/2024", "000042"}, {42, 15, "04/03/2024", "000043"}, {44, 17, "05/03/2024", "000044"}};
    for (const auto& n : notas) {
        if (n.venda == 42) {   // registered by the fixture
            venda.Documento = QStringLiteral("00000042");
            venda.CodCli = QStringLiteral("00015");
        } else {
            vendaRegistrada(n.venda, n.cliente);
        }
        entrada.Emissão = QString::fromLatin1(n.emissao);
        ASSERT_EQ(imprimeERegistra(QString::fromLatin1(n.numero).toInt()), QStringList{QString::fromLatin1(n.numero)});
    }
    // 000043 was recorded before invoices kept what they were.
    loja.db.execute(QStringLiteral("DELETE FROM CatNFImpressa WHERE NúmeroNF = '000043'"));
    loja.db.execute(QStringLiteral("UPDATE CatFicha SET Cpf_Cgc = '44.555.666/0001-81', Pessoa = 'J' WHERE Código IN (15, 16, 17)"));
    db::GuardaNotasAnteriores(loja.db);

    const QStringList conv = arquivos_nf::convenio(loja.db, data("01/03/2024"), data("31/03/2024"));
    QStringList notas50;
    for (const QString& r : conv)
        if (r.startsWith(QLatin1String("50")))
            notas50 << r.mid(45, 6) + u' ' + r.mid(30, 8) + u' ' + r.mid(2, 14);
    EXPECT_EQ(notas50, (QStringList{QStringLiteral("000042 20240303 98765432000198"),
                                    QStringLiteral("000043 20240304 44555666000181"),
                                    QStringLiteral("000044 20240305 11222333000181")}));
    QStringList notas20;
    for (const QString& r : arquivos_nf::cat102(loja.db, data("01/03/2024"), data("31/03/2024")))
        if (r.startsWith(QLatin1String("20|")))
            notas20 << r.split(u'|')[5] + u' ' + r.split(u'|')[12];
    EXPECT_EQ(notas20, (QStringList{QStringLiteral("000042 98765432000198"), QStringLiteral("000043 44555666000181"),
                                    QStringLiteral("000044 11222333000181")}));
}

} // namespace
