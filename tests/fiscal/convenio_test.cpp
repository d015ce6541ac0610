// The convênio file: its records from plain values, and whole files of the
// sample shop compared byte for byte with the file kept beside the tests.

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/convenio.h"
#include "fiscal/convenio_registros.h"
#include "loja_fiscal.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace fiscal;
using namespace Qt::StringLiterals;
using fiscal_teste::conteudo;
using fiscal_teste::dadosConvenio;

namespace {


// Text fields have a fixed width and are filled with blanks on the right. The count is what the
// text leaves over: "LOJA TESTE LTDA" has 15 characters, so 20 blanks complete a field of 35.
QString brancos(int n) { return QString(n, u' '); }

// GoogleTest builds a new fixture for each test, so the rows one test changes or deletes in its
// shop do not reach the next.
class ConvenioTest : public testing::Test {
protected:
    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
    }

    // Gives the reason of the Cancelamento that stopped the run. A run that finishes is a failure
    // here, and the empty text returned then also fails the caller's comparison. Exceptions of
    // other types are not caught and fail the test by themselves.
    QString cancelamento(const DadosConvenio& d)
    {
        try {
            GeraConvenio(loja.db, d);
        } catch (const Cancelamento& c) {
            return c.motivo();
        }
        ADD_FAILURE() << "the run was not cancelled";
        return {};
    }

    LojaDeTeste loja;
};

TEST_F(ConvenioTest, TheSampleMonthMatchesTheKeptFileByteForByte)
{
    const ResultadoConvenio r = GeraConvenio(loja.db, dadosConvenio());
    EXPECT_EQ(r.caminho, CaminhoArquivo(QStringLiteral("Rece1108")));
    EXPECT_TRUE(r.caminho.endsWith(QStringLiteral("RECE1108.TXT")));
    const QByteArray obtido = conteudo(r.caminho);
    fiscal_teste::comparaComGuardado(obtido, QStringLiteral("RECE1108.TXT"));

    // Every line is 126 bytes and record 90 counts what the file holds.
    const QList<QByteArray> linhas = obtido.split('\n');
    // The file ends with a line break, so the split leaves an empty last piece. The counts below
    // rest on it: size() - 1 is the number of lines and size() - 2 the index of the last record.
    ASSERT_EQ(linhas.last(), QByteArray());
    std::map<QByteArray, int> porTipo;
    for (qsizetype i = 0; i + 1 < linhas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        // The split takes away only the line feed, so each piece is the 126 bytes of the record
        // and its carriage return.
        EXPECT_EQ(linhas[i].size(), 127);
        EXPECT_TRUE(linhas[i].endsWith('\r'));
        ++porTipo[linhas[i].left(2)];
    }
    const QByteArray r90 = linhas[linhas.size() - 2];
    // Positions are counted from 1, while mid() counts from 0. Each counter is a two-digit type
    // followed by eight digits, so the count of type 50, which stands at 31, is read from 33, and
    // the next one ten further on.
    const auto conta = [&](int pos) { return r90.mid(pos - 1, 8).toInt(); };
    EXPECT_EQ(conta(33), porTipo["50"]);
    // operator[] gives 0 for a type the file does not hold, so a type without lines must be
    // declared as zero.
    EXPECT_EQ(conta(43), porTipo["51"]);
    EXPECT_EQ(conta(53), porTipo["54"]);
    EXPECT_EQ(conta(63), porTipo["60"]);
    EXPECT_EQ(conta(73), porTipo["75"]);
    // The grand total takes in every line, records 10, 11 and 90 itself included.
    EXPECT_EQ(conta(83), int(linhas.size() - 1));
    EXPECT_EQ(r.contagem.Qtd60, 9);   // one 60M, six fixed 60A and two rates in use
    EXPECT_EQ(r.vendasSemRegistro, std::vector<qint64>{105});
}

TEST_F(ConvenioTest, AReversedPeriodMakesNoFile)
{
    DadosConvenio d = dadosConvenio();
    // Both dates are valid by themselves, so only their order can stop the run.
    d.DataI = QDate(2008, 11, 30);
    d.DataF = QDate(2008, 11, 1);
    EXPECT_EQ(cancelamento(d), QStringLiteral("Data inicial maior que data final!"));
    EXPECT_FALSE(QFileInfo::exists(CaminhoArquivo(d.Arquivo)));
}

TEST_F(ConvenioTest, Record10OfTheEstablishment)
{
    DadosConvenio d = dadosConvenio();
    d.Estado = QStringLiteral("SP");
    EXPECT_EQ(Registro10(d), QStringLiteral("10") + u"12345678000195"_s + u"110042490114  "_s + u"LOJA TESTE LTDA"_s
                                 + brancos(20) + u"SAO PAULO"_s + brancos(21) + u"SP"_s + u"0000000000"_s + u"20081101"_s
                                 + u"20081130"_s + u"3"_s + u"3"_s + u"1"_s);
    // The last three digits go from 331 to 322: the middle one follows the number that opens
    // Padrão and the last one the number that opens Finalidade, where "02" is written as a single
    // 2.
    d.Padrão = QStringLiteral("2-Interestaduais - operações com ou sem Substituição Tributária");
    d.Finalidade = QStringLiteral("02-Retificação total de arquivo");
    EXPECT_TRUE(Registro10(d).endsWith(QStringLiteral("322")));
    EXPECT_EQ(Registro11(d), QStringLiteral("11") + u"RUA DAS FLORES"_s + brancos(20) + u"00120"_s + u"SALA 2"_s
                                 + brancos(16) + u"CENTRO"_s + brancos(9) + u"01234567"_s + u"MARIA"_s + brancos(23)
                                 + u"001133334444"_s);
}

TEST_F(ConvenioTest, Records50And51OfAProductsRow)
{
    const DadosConvenio d = dadosConvenio();
    // Tax number and CFOP come punctuated, as a user would type them. The records keep the digits
    // only, and the eleven digits of a CPF are filled with zeros to 14.
    NotaConvenio nota{QStringLiteral("123.456.789-09"), QStringLiteral("ISENTO"), QDate(2008, 11, 5),
                      QStringLiteral("SP"), QStringLiteral("5.102")};
    LinhaFisco linha;
    linha.NúmeroNF = QStringLiteral("000123");
    // The declared total is TotalNFA plus FrSeDe, 100 + 10 = 110,00, written in cents as
    // 0000000011000. The IPI of 5 is not added to it; it has its own field in record 51. The ICMS
    // of record 50 is 18 % of the base of 100, so 1800 cents.
    linha.TotalNFA = 100;
    linha.FrSeDe = 10;
    linha.BaseICMS = 100;
    linha.Alíquota = 18;
    linha.VrIPI = 5;
    EXPECT_EQ(Registro50(d, nota, linha),
              QStringLiteral("50") + u"00012345678909"_s + u"ISENTO"_s + brancos(8) + u"20081105"_s + u"SP"_s + u"01"_s
                  + u"1  "_s + u"000123"_s + u"5102"_s + u"P"_s + u"0000000011000"_s + u"0000000010000"_s + u"0000000001800"_s
                  + u"0000000000000"_s + u"0000000001000"_s + u"1800"_s + u"N"_s);
    EXPECT_EQ(Registro51(d, nota, linha),
              QStringLiteral("51") + u"00012345678909"_s + u"ISENTO"_s + brancos(8) + u"20081105"_s + u"SP"_s + u"1  "_s
                  + u"000123"_s + u"5102"_s + u"0000000011000"_s + u"0000000000500"_s + u"0000000000000"_s + u"0000000001000"_s
                  + brancos(20) + u"N"_s);

    // A punctuated registration is written as its digits in both records.
    nota.IECliente = QStringLiteral("110.042.490.114");
    linha.cancelada = true;
    const QString r50 = Registro50(d, nota, linha), r51 = Registro51(d, nota, linha);
    // The registration starts after the two digits of the type and the 14 of the tax number, in
    // both records. It has 12 digits here, so two blanks complete its 14 places.
    EXPECT_EQ(r50.mid(16, 14), QStringLiteral("110042490114  "));
    EXPECT_EQ(r51.mid(16, 14), QStringLiteral("110042490114  "));
    // The last column tells a cancelled invoice: N in the records above, S once cancelada is set.
    EXPECT_EQ(r50.right(1), QStringLiteral("S"));
    EXPECT_EQ(r51.right(1), QStringLiteral("S"));
}

TEST_F(ConvenioTest, Records54And75OfAnItem)
{
    const DadosConvenio d = dadosConvenio();
    const NotaConvenio nota{QStringLiteral("123.456.789-09"), QStringLiteral("ISENTO"), QDate(2008, 11, 5),
                            QStringLiteral("SP"), QStringLiteral("5.102")};
    ItemConvenio item;
    item.Coditem = QStringLiteral("7891234567890");
    item.NCM = QStringLiteral("96081000");
    item.Descrição = QStringLiteral("CANETA AZUL");
    item.Unidade = QStringLiteral("UN");
    item.NumItem = 1;
    // The quantity is written with three decimals, 2,5 as 00000002500, while money has two, 100 as
    // 000000010000.
    item.Quantidade = 2.5;
    item.Valor = item.VrFull = 100;
    item.Alíquota = 18;
    // The base field comes from item.Base, which FigurasImpressas works out for the items of an
    // invoice; this test does not call it, so the base is set by hand.
    item.Base = 100;
    EXPECT_EQ(Registro54(d, nota, QStringLiteral("000123"), item),
              QStringLiteral("54") + u"00012345678909"_s + u"01"_s + u"1  "_s + u"000123"_s + u"5102"_s + u"000"_s + u"001"_s
                  + u"7891234567890 "_s + u"00000002500"_s + u"000000010000"_s + u"000000000000"_s + u"000000010000"_s
                  + u"000000000000"_s + u"000000000000"_s + u"1800"_s);

    // Each item's own situation: whatever else its sheet holds, an item at
    // a rate is taxed.
    struct Caso {
        const char* nome;
        double base, aliquota;
        int origem;
        const char* cst;
    };
    // The first digit is the origin and the other two the taxation: 00 for the full base, 20 for a
    // reduced one, 40 for rate 0. The rate is decisive: a base of 61,11 % gives 020 at 18 % but
    // 040 at rate 0.
    for (const Caso& c : {Caso{"full base at a rate", 100, 18, 0, "000"},
                          Caso{"exempt: printed at rate 0", 100, 0, 0, "040"},
                          Caso{"reduced base", 61.11, 18, 0, "020"}, Caso{"reduced base, exempt", 61.11, 0, 0, "040"},
                          Caso{"imported", 100, 18, 1, "100"}}) {
        SCOPED_TRACE(c.nome);
        item.BaseICMSProduto = c.base;
        item.Alíquota = c.aliquota;
        item.Procedencia = c.origem;
        EXPECT_EQ(Registro54(d, nota, QStringLiteral("000123"), item).mid(31, 3), QLatin1String(c.cst));
        EXPECT_EQ(SituacaoTributaria(item), QLatin1String(c.cst));
    }
    // The loop leaves the item with the figures of its last case, so rate and base are set again.
    // The reduction is declared as what the base lacks to 100 %: 100 - 61,11 = 38,89, written
    // 03889. The IPI of 10 % becomes 01000, and a blank NCM fills its eight places with blanks.
    item.Alíquota = 18;
    item.BaseICMSProduto = 61.11;
    item.IPI = 10;
    item.NCM = QStringLiteral(" ");
    EXPECT_EQ(Registro75(d, QStringLiteral("000123"), item),
              QStringLiteral("75") + u"20081101"_s + u"20081130"_s + u"7891234567890 "_s + brancos(8) + u"CANETA AZUL"_s
                  + brancos(42) + u"UN    "_s + u"01000"_s + u"1800"_s + u"03889"_s + u"0000000000000"_s);
}

// The items of an invoice number take the base of their rate's row and the
// number's IPI, shared as the sheet worked them out, each to the cent and
// adding up to the row.
TEST(FigurasImpressasTest, TheItemsOfARateAddUpToItsRowToTheCent)
{
    // ipi and base are percentages of the product, not amounts: 10 is an IPI of 10 % and 80 a base
    // reduced to 80 % of the value.
    auto item = [](double valor, double aliquota, double ipi = 0, double base = 100) {
        ItemConvenio i;
        i.Valor = i.VrFull = valor;
        i.Alíquota = aliquota;
        i.IPI = ipi;
        i.BaseICMSProduto = base;
        return i;
    };
    // Here base and ipi are amounts in reais, the figures of the row that the items must add up
    // to.
    auto linha = [](double base, double aliquota, double ipi = 0) {
        LinhaFisco l;
        l.NúmeroNF = QStringLiteral("000001");
        l.BaseICMS = base;
        l.Alíquota = aliquota;
        l.VrIPI = ipi;
        return l;
    };
    struct Caso {
        const char* nome;
        std::vector<ItemConvenio> itens;
        std::vector<LinhaFisco> linhas;
        std::vector<double> bases, ipis;
    };
    // The row tells whether a price holds its IPI. An item of 110 at 10 % is 100 + 10 when the
    // row's base is 155, that is 100 + 55; an item of 100 takes a base of 110 when the row says
    // 110. The row also wins over the product: 80 % of 100 is 80, but a row of 90 gives its only
    // item 90. When no product has an IPI rate, the row's 3 is shared by value, 2 to the item of
    // 100 and 1 to that of 50.
    const Caso casos[] = {
        {"three equal items and a base that does not split evenly", {item(3.33, 18), item(3.33, 18), item(3.34, 18)},
         {linha(10, 18)}, {3.33, 3.33, 3.34}, {0, 0, 0}},
        {"a reduced base and an item at rate 0", {item(100, 18, 0, 80), item(30, 0)}, {linha(80, 18)}, {80, 0}, {0, 0}},
        {"IPI inside the price, base without it", {item(110, 18, 10), item(55, 18)}, {linha(155, 18, 10)},
         {100, 55}, {10, 0}},
        {"IPI on top, base with it", {item(100, 18, 10), item(20, 0)}, {linha(110, 18, 10)}, {110, 0}, {10, 0}},
        {"two rates", {item(100, 18), item(55, 12)}, {linha(100, 18), linha(55, 12)}, {100, 55}, {0, 0}},
        {"freight in the state's rate", {item(100, 18, 0, 80)}, {linha(90, 18)}, {90}, {0}},
        {"no ICMS", {item(100, 0), item(55, 0, 10)}, {linha(0, 0, 5)}, {0, 0}, {0, 5}},
        {"IPI of three items in cents", {item(1, 18, 10), item(1, 18, 10), item(1, 18, 10)}, {linha(3, 18, 0.27)},
         {1, 1, 1}, {0.09, 0.09, 0.09}},
        {"IPI that does not split evenly", {item(10, 18, 10), item(10, 18, 10), item(10, 18, 10)},
         {linha(30, 18, 2.73)}, {10, 10, 10}, {0.91, 0.91, 0.91}},
        {"IPI the products no longer have, by value", {item(100, 0), item(50, 0)}, {linha(0, 0, 3)}, {0, 0}, {2, 1}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // FigurasImpressas writes Base and ValorIPI into the items themselves, so it works on a
        // copy of the case's constant list.
        std::vector<ItemConvenio> itens = c.itens;
        FigurasImpressas(itens, c.linhas);
        // Stops the test when the sizes differ, since the loop below indexes the expected bases by
        // item.
        ASSERT_EQ(itens.size(), c.bases.size());
        for (std::size_t i = 0; i < itens.size(); ++i) {
            EXPECT_DOUBLE_EQ(itens[i].Base, c.bases[i]) << i;
            EXPECT_DOUBLE_EQ(itens[i].ValorIPI, c.ipis[i]) << i;
        }
    }
    // Ten cents in three equal parts are 3 each with one left over, which goes to the first part,
    // so the parts still add up to 0,10.
    EXPECT_EQ(Reparte(0.10, {1, 1, 1}), (std::vector<double>{0.04, 0.03, 0.03}));
    // Weights that add up to zero give no proportion to share by: each part is zero and the 5 is
    // not handed out.
    EXPECT_EQ(Reparte(5, {0, 0}), (std::vector<double>{0, 0}));
}

// A line is declared at its full value: one that lost a discount with the
// discount, one that gained a surcharge with the surcharge in the same
// field (the discount or accessory expense), which is never negative.
TEST(FigurasImpressasTest, ASurchargeIsDeclaredAsAnAccessoryExpense)
{
    const DadosConvenio d = dadosConvenio();
    const NotaConvenio nota{QStringLiteral("123.456.789-09"), QStringLiteral("ISENTO"), QDate(2008, 11, 5),
                            QStringLiteral("SP"), QStringLiteral("5.102")};
    struct Caso {
        const char* nome;
        double valor, cheio;
        const char *declarado, *desconto;
    };
    // A price 0,60 above the full value and one 0,60 below it give the same two fields, 597 and 60
    // cents. The second field has no sign, so the record alone does not tell a surcharge from a
    // discount.
    for (const Caso& c : {Caso{"surcharge", 6.57, 5.97, "000000000597", "000000000060"},
                          Caso{"discount", 5.37, 5.97, "000000000597", "000000000060"},
                          Caso{"neither", 5.97, 5.97, "000000000597", "000000000000"}}) {
        SCOPED_TRACE(c.nome);
        ItemConvenio item;
        item.Coditem = QStringLiteral("1");
        item.Valor = c.valor;
        item.VrFull = c.cheio;
        const QString r = Registro54(d, nota, QStringLiteral("000123"), item);
        EXPECT_EQ(r.mid(62, 12), QLatin1String(c.declarado));
        EXPECT_EQ(r.mid(74, 12), QLatin1String(c.desconto));
    }
}

TEST_F(ConvenioTest, Records60And90)
{
    ResumoECF r;
    r.Emissao = QDate(2009, 3, 5);
    r.Serie = QStringLiteral("BE0123");
    r.Equipamento = QStringLiteral("7");
    r.ModeloDoc = QStringLiteral("2");
    r.VendaBruta = 1234.5;
    // A totalizer is four digits of rate and ten of cents: 17000000012345 is 123,45 at 17,00 %.
    // The marker of an unused one and an empty text give no record, but 07000000000000 does, since
    // a rate with nothing sold is still in use.
    r.T = {QStringLiteral("17000000012345"), QString::fromLatin1(TotalizadorSemUso), QString(),
           QStringLiteral("07000000000000")};
    const QString m = Registro60M(r);
    EXPECT_EQ(m.mid(3, 8), QStringLiteral("20090305"));
    EXPECT_EQ(m.mid(11, 20), QStringLiteral("BE0123") + brancos(14));
    EXPECT_EQ(m.mid(31, 3), QStringLiteral("007"));
    EXPECT_EQ(m.mid(34, 2), QStringLiteral("2 "));
    EXPECT_EQ(m.mid(57, 16), QStringLiteral("0000000000123450"));
    EXPECT_EQ(m.size(), TamanhoRegistro);
    r.Equipamento = QStringLiteral("12345");
    // An equipment number wider than its three places keeps its last digits, 12345 as 345, while a
    // short one is filled with zeros, 7 as 007.
    EXPECT_EQ(Registro60M(r).mid(31, 3), QStringLiteral("345"));

    const QStringList a = Registros60A(r);
    ASSERT_EQ(a.size(), 8);   // six fixed, then the two rates in use
    const char* codigos[] = {"CANC", "DESC", "F   ", "I   ", "N   ", "ISS ", "1700", "0700"};
    const char* montantes[] = {"000000000000", "000000000000", "000000000000", "000000000000",
                               "000000000000", "000000000000", "000000012345", "000000000000"};
    for (int i = 0; i < a.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(a[i].left(11), QStringLiteral("60A20090305"));
        EXPECT_EQ(a[i].mid(31, 4), QLatin1String(codigos[i]));
        EXPECT_EQ(a[i].mid(35, 12), QLatin1String(montantes[i]));
        EXPECT_EQ(a[i].size(), TamanhoRegistro);
    }

    DadosConvenio d = dadosConvenio();
    d.IE = QStringLiteral("ISENTO");
    // The counts are those of types 50, 51, 54, 60 and 75. They add up to 34, and the total of 37
    // also counts the single records 10, 11 and 90.
    const QString n = Registro90(d, {1, 0, 2, 27, 4});
    // An exempt establishment leaves its registration blank here, unlike the customer of record
    // 50, whose ISENTO is written out.
    EXPECT_EQ(n.mid(16, 14), brancos(14));
    EXPECT_EQ(n.mid(30, 60), QStringLiteral("50000000015100000000540000000260000000277500000004") + u"9900000037"_s);
    EXPECT_EQ(n.right(36), brancos(35) + u"1"_s);
}

TEST_F(ConvenioTest, AnInvoiceNumberMetAgainBringsItsItemsOnce)
{
    const qint64 antes = GeraConvenio(loja.db, dadosConvenio()).contagem.Qtd54;
    // Later sales with a number met before ("000102"), one with the same
    // digits written short ("102"), and two with a number that is not only
    // digits ("A7"): each number's items are written for its first sale.
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatDadosNF (NVenda, Natureza, Emissão, EstadoCliente, CodCli, SaídaEntrada, VrFrete, VrSeguro, "
        "VrDespesas, Transportadora) VALUES (107, '01', '2008-11-21', 'SP', 10, 'S', 0, 0, 0, 999999), "
        "(108, '01', '2008-11-22', 'SP', 10, 'S', 0, 0, 0, 999999), "
        "(109, '01', '2008-11-23', 'SP', 10, 'S', 0, 0, 0, 999999), "
        "(110, '01', '2008-11-24', 'SP', 10, 'S', 0, 0, 0, 999999)"));
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, FrSeDe, IsenICMS, TotalNFA, ProdSer) "
        "VALUES ('000102', 10, 18, 107, 0, 0, 0, 10, 'P'), ('102', 10, 18, 108, 0, 0, 0, 10, 'P'), "
        "('A7', 10, 18, 109, 0, 0, 0, 10, 'P'), ('A7', 10, 18, 110, 0, 0, 0, 10, 'P')"));
    // Only '102' and 'A7' get new items; the '000102' of sale 107 already has its own from the
    // sample shop.
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, NumItem, VrFull) VALUES "
        "('102', '7891234567890', 18, 1, 10, 1, 10), ('A7', '7890000000011', 18, 1, 10, 1, 10), "
        "('A7', '7891234567890', 18, 1, 10, 2, 10)"));
    fiscal_teste::guardaNotas(loja.db);
    const ResultadoConvenio r = GeraConvenio(loja.db, dadosConvenio());
    // The three new records are one item of "102", which counts as a number of its own beside
    // "000102", and the two items of "A7", written for sale 109 and not again for 110.
    EXPECT_EQ(r.contagem.Qtd54, antes + 3);
    int daA7 = 0;
    // The invoice number follows type, tax number, model and series, 2 + 14 + 2 + 3 = 21
    // characters. Only its digits are written, filled with zeros to six, so "A7" is looked for as
    // 000007.
    for (const QByteArray& linha : conteudo(r.caminho).split('\n'))
        daA7 += linha.startsWith("54") && linha.mid(21, 6) == "000007";
    EXPECT_EQ(daA7, 2);
}

// An invoice keeps its customer and nature: deleting them, or pointing the
// sale's invoice data elsewhere, changes nothing of the file.
TEST_F(ConvenioTest, ADeletedCustomerOrNatureChangesNothingOfTheFile)
{
    const QByteArray antes = conteudo(GeraConvenio(loja.db, dadosConvenio()).caminho);
    // Without this, two runs that both came out empty would compare as equal.
    ASSERT_FALSE(antes.isEmpty());
    loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código = 11"));
    loja.db.execute(QStringLiteral("DELETE FROM CatOpera WHERE Código = '02'"));
    loja.db.execute(QStringLiteral("UPDATE CatDadosNF SET CodCli = 42, Natureza = '99' WHERE NVenda = 102"));
    // The second run writes to the same path, which is why the first file's bytes were read before
    // it.
    EXPECT_EQ(conteudo(GeraConvenio(loja.db, dadosConvenio()).caminho), antes);
}

TEST_F(ConvenioTest, AValueTooWideStopsTheRunNamingTheInvoice)
{
    // This run puts a good file in place, so the last check can tell whether the stopped run
    // touched it.
    GeraConvenio(loja.db, dadosConvenio());
    const QByteArray antes = conteudo(CaminhoArquivo(QStringLiteral("Rece1108")));
    loja.db.execute(QStringLiteral("UPDATE CatFisco SET TotalNFA = 123456789012 WHERE NúmeroNF = '000102'"));
    // The value named is the declared total, TotalNFA plus the 15,00 of the row's FrSeDe. In cents
    // it has 14 digits and the field holds 13.
    EXPECT_EQ(cancelamento(dadosConvenio()),
              QStringLiteral("O valor 123456789027,00 (Valor Total) da Nota Fiscal 000102 não cabe no arquivo !"));
    // The file of the earlier run is left as it was.
    EXPECT_EQ(conteudo(CaminhoArquivo(QStringLiteral("Rece1108"))), antes);
}

TEST_F(ConvenioTest, TheNameTheDatesAndTheNumberAreCheckedBeforeAnyFile)
{
    struct Caso {
        const char* nome;
        // Each case spoils a single field of data that is otherwise good, so the reason can come
        // only from that field.
        std::function<void(DadosConvenio&)> muda;
        const char* motivo;
    };
    const Caso casos[] = {
        {"a path in the name", [](DadosConvenio& d) { d.Arquivo = QStringLiteral("../x"); }, "Nome do arquivo inválido !"},
        {"an empty name", [](DadosConvenio& d) { d.Arquivo.clear(); }, "Nome do arquivo inválido !"},
        {"a name of nine", [](DadosConvenio& d) { d.Arquivo = QStringLiteral("ABCDEFGHI"); }, "Nome do arquivo inválido !"},
        {"no initial date", [](DadosConvenio& d) { d.DataI = {}; }, "Data Inicial Inválida !"},
        {"no final date", [](DadosConvenio& d) { d.DataF = {}; }, "Data Final Inválida !"},
        {"a number that is none", [](DadosConvenio& d) { d.Numero = QStringLiteral("12A"); },
         "Número do Estabelecimento inválido !"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        DadosConvenio d = dadosConvenio();
        c.muda(d);
        EXPECT_EQ(cancelamento(d), QString::fromUtf8(c.motivo));
        // The folder may not exist yet, or may exist empty. Files of any name are looked for,
        // because in the first three cases the name itself is the invalid part.
        EXPECT_FALSE(QDir(PastaArquivos()).exists() && !QDir(PastaArquivos()).entryList(QDir::Files).isEmpty());
    }
}

TEST_F(ConvenioTest, PeriodsAndKinds)
{
    // Gives the types of the lines in file order. Type 60 keeps its third letter, so that 60M and
    // 60A can be told apart.
    const auto tipos = [&](const DadosConvenio& d) {
        const QList<QByteArray> linhas = conteudo(GeraConvenio(loja.db, d).caminho).split('\n');
        QStringList t;
        for (const QByteArray& l : linhas)
            if (!l.isEmpty())
                t << QString::fromLatin1(l.left(l.startsWith("60") ? 3 : 2));
        return t.join(u' ');
    };
    DadosConvenio d = dadosConvenio();
    d.DataI = d.DataF = QDate(2008, 11, 30);
    // A day without movement still makes a file, with its two opening records and the closing one.
    EXPECT_EQ(tipos(d), QStringLiteral("10 11 90"));
    d.DataI = d.DataF = QDate(2008, 11, 10);
    EXPECT_EQ(tipos(d), QStringLiteral("10 11 50 50 54 54 75 75 90"));
    d.DataF = QDate(2008, 12, 1);
    // The types are joined with blanks, so a "50" found in the text is always a whole type and
    // never the end of one and the start of another.
    EXPECT_EQ(tipos(d).count(QStringLiteral("50")), 4);   // the last day included
    // Interstate only: the sale to RJ; a state stored in lower case is the
    // store's own.
    loja.db.execute(QStringLiteral("UPDATE CatDadosNF SET EstadoCliente = 'sp' WHERE NVenda = 103"));
    d = dadosConvenio();
    d.DataI = QDate(2008, 11, 6);
    d.Padrão = QStringLiteral("2-Interestaduais - operações com ou sem Substituição Tributária");
    // Sale 103, now stored as 'sp', is left out like the other sales within the store's state, so
    // the state is compared without regard to case.
    EXPECT_EQ(tipos(d), QStringLiteral("10 11 50 50 54 54 75 75 90"));
}

} // namespace
