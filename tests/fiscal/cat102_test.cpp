// The Nota Fiscal Paulista file: whole files of the sample shop compared
// byte for byte with the file kept beside the tests, and the worked cases.

#include "fiscal/arquivo_fiscal.h"
#include "fiscal/cat102.h"
#include "fiscal/convenio.h"
#include "fiscal/convenio_registros.h"
#include "fiscal/formatos.h"
#include "loja_fiscal.h"
#include "platform/data/error.h"
#include "platform/os/dinheiro.h"
#include "platform/os/error.h"
#include "support/outside_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace fiscal;
using namespace Qt::StringLiterals;
using fiscal_teste::conteudo;
using fiscal_teste::dadosCAT102;

namespace {

QStringList linhas(const QString& caminho)
{
    QFile f(caminho);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = f.readAll();
    EXPECT_TRUE(bytes.endsWith("\r\n"));
    QStringList l = QString::fromLatin1(bytes).split(QStringLiteral("\r\n"));
    l.removeLast();
    return l;
}


class CAT102Test : public testing::Test {
protected:
    void SetUp() override
    {
        fiscal_teste::preencheLoja(loja.db);
        fiscal_teste::preencheNotas(loja.db);
    }
    QStringList gera(const DadosCAT102& d = dadosCAT102()) { return linhas(GeraCAT102(loja.db, d).caminho); }
    static QStringList comInicio(const QStringList& l, const QString& inicio)
    {
        QStringList achadas;
        for (const QString& x : l)
            if (x.startsWith(inicio))
                achadas << x;
        return achadas;
    }

    LojaDeTeste loja;
};

TEST_F(CAT102Test, TheSampleMonthMatchesTheKeptFileByteForByte)
{
    const ResultadoCAT102 r = GeraCAT102(loja.db, dadosCAT102());
    EXPECT_TRUE(r.caminho.endsWith(QStringLiteral("CAT102_1108.TXT")));
    fiscal_teste::comparaComGuardado(conteudo(r.caminho), QStringLiteral("CAT102_1108.TXT"));
    EXPECT_EQ(r.contagem.Qtd20, 4);
    EXPECT_EQ(r.contagem.Qtd30, 5);
    EXPECT_EQ(r.contagem.Qtd40, 3);
}

TEST_F(CAT102Test, HeaderAndItemOfTheWorkedExample)
{
    loja.db.execute(QStringLiteral("UPDATE CatProdNF SET Quantidade = 2.5, Valor = 100, VrFull = 100, VrLiquido = 100, "
                                   "VrImpresso = 100 WHERE NNf = '000102'"));
    const QStringList l = gera();
    EXPECT_EQ(l.first(), QStringLiteral("10|1,00|12345678000195|01/11/2008|30/11/2008"));
    const QStringList itens = comInicio(l, QStringLiteral("30|7891234567890|CANETA AZUL 6102|"));
    ASSERT_EQ(itens.size(), 1);
    EXPECT_EQ(itens[0], QStringLiteral("30|7891234567890|CANETA AZUL 6102|96081000|UN|2,5000|40,0000|100,00|000|18,00|0,00|0,00"));
    const QStringList notas = comInicio(l, QStringLiteral("20|I||Venda com substituição|1|000102|"));
    ASSERT_EQ(notas.size(), 1);
    EXPECT_EQ(notas[0].split(u'|')[9], QStringLiteral("5102"));
}

TEST_F(CAT102Test, EverySheetOfASaleHasItsOwnGroupAndSums)
{
    const QStringList l = gera();
    QStringList sequencia;
    for (const QString& x : l)
        sequencia << x.left(2) + (x.startsWith(u"20|") ? u':' + x.split(u'|')[5] : QString());
    EXPECT_EQ(sequencia.join(u' '), QStringLiteral("10 20:000101 30 30 30 40 50 60 20:000102 30 40 50 60 "
                                                   "20:000103 30 40 50 60 20:000104 90"));
    const QStringList totais = comInicio(l, QStringLiteral("40|"));
    ASSERT_EQ(totais.size(), 3);
    EXPECT_EQ(totais[1], QStringLiteral("40|300,00|54,00|0,00|0,00|300,00|0,00|2,50|0,00|0,00|12,50|315,00|0,00|0,00|0,00"));
    // Freight, insurance and expenses of the sale go with its first sheet,
    // as the fiscal register keeps them.
    EXPECT_EQ(totais[2], QStringLiteral("40|0,00|0,00|0,00|0,00|50,00|0,00|0,00|0,00|0,00|0,00|50,00|0,00|0,00|0,00"));
}

TEST_F(CAT102Test, ACancelledInvoiceAndTextsWithAPipe)
{
    const QStringList l = gera();
    const QStringList cancelada = comInicio(l, QStringLiteral("20|C|"));
    ASSERT_EQ(cancelada.size(), 1);
    EXPECT_TRUE(cancelada[0].startsWith(QStringLiteral("20|C|Justificativa do cancelamento|Venda de mercadoria|1|000104|")));
    EXPECT_EQ(cancelada[0].split(u'|').size(), 24);
    EXPECT_EQ(cancelada[0].split(u'|')[13], QStringLiteral("BAR   LANCHES"));
    EXPECT_EQ(cancelada[0].split(u'|')[23], QStringLiteral("00000000000000"));   // "ISENTO" gives zeros
    EXPECT_EQ(comInicio(l, QStringLiteral("60|"))[0], QStringLiteral("60|||Pedido 55   Entregar   portaria  "));
    EXPECT_EQ(comInicio(l, QStringLiteral("60|"))[1], QStringLiteral("60|||     "));
}

TEST_F(CAT102Test, CarrierAndVolumes)
{
    const QStringList t = comInicio(gera(), QStringLiteral("50|"));
    ASSERT_EQ(t.size(), 3);
    EXPECT_EQ(t[0], QStringLiteral("50|0|22333444000181|TRANSPORTES RÁPIDO||AV B, 200|CAMPINAS|SP|ABC1234|SP|"
                                   "000000000000005|CAIXA|ACME|1||"));
    EXPECT_EQ(t[1], QStringLiteral("50|1|||||||||0|||||"));
}

TEST_F(CAT102Test, AnEmptyPeriodAndAPeriodTheWrongWayRound)
{
    DadosCAT102 d = dadosCAT102();
    d.DataI = d.DataF = QDate(2008, 11, 30);
    EXPECT_EQ(gera(d), (QStringList{QStringLiteral("10|1,00|12345678000195|30/11/2008|30/11/2008"),
                                    QStringLiteral("90|00000|00000|00000|00000|00000")}));
    d.DataI = QDate(2008, 12, 1);
    QString motivo;
    try {
        GeraCAT102(loja.db, d);
    } catch (const Cancelamento& c) {
        motivo = c.motivo();
    }
    EXPECT_EQ(motivo, QStringLiteral("Data inicial maior que data final!"));
}

// Record 40 declares the ICMS each rate's row of the register comes to as
// its sheet and record 50 of the convênio file declare it: the base at the
// rate, exact, rounded once to the cent (0,58 at 25 % is 0,145, so 0,15).
TEST_F(CAT102Test, TheICMSOfRecord40IsTheOneTheSheetAndRecord50Declare)
{
    struct Caso {
        double base, aliquota;
        const char *icms, *icms50;   // record 40's field, record 50's 13 digits
    };
    const Caso casos[] = {
        {0.58, 25, "0,15", "0000000000015"},
        {569.30, 25, "142,33", "0000000014233"},
        {0.04, 12.5, "0,01", "0000000000001"},
        {1000.04, 12.5, "125,01", "0000000012501"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.base);
        loja.db.execute(QStringLiteral("DELETE FROM CatFisco WHERE NumVenda = 105"));
        loja.db.execute(QStringLiteral("DELETE FROM CatProdNF WHERE NNf = '000777'"));
        loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, BaseICMS, Alíquota, NumVenda, VrIPI, FrSeDe, "
                                       "IsenICMS, TotalNFA, ProdSer) VALUES ('000777', ?, ?, 105, 0, 0, 0, ?, 'P')"),
                        {c.base, c.aliquota, c.base});
        loja.db.execute(QStringLiteral("INSERT INTO CatProdNF (NNf, CodProd, Alíquota, Quantidade, Valor, NumItem, "
                                       "VrFull) VALUES ('000777', '7891234567890', ?, 1, ?, 1, ?)"),
                        {c.aliquota, c.base, c.base});
        fiscal_teste::guardaNotas(loja.db);
        const QStringList l = gera();
        QString registro40;
        bool daNota = false;
        for (const QString& x : l) {
            if (x.startsWith(u"20|"))
                daNota = x.split(u'|')[5] == QLatin1String("000777");
            else if (daNota && x.startsWith(u"40|"))
                registro40 = x;
        }
        ASSERT_FALSE(registro40.isEmpty());
        EXPECT_EQ(registro40.split(u'|')[2], QString::fromLatin1(c.icms));

        const QStringList convenio = linhas(GeraConvenio(loja.db, fiscal_teste::dadosConvenio()).caminho);
        QStringList registros50;
        for (const QString& x : convenio)
            if (x.startsWith(u"50") && x.mid(45, 6) == QLatin1String("000777"))
                registros50 << x.mid(82, 13);
        EXPECT_EQ(registros50, QStringList{QString::fromLatin1(c.icms50)});
    }
}

// Over every base from R$ 0,01 to R$ 2.000,00 at 12,5 % and 25 %, the ICMS
// record 50 declares for a rate's row is the base at the rate rounded once
// to the cent, the figure record 40 and the sheet take.
TEST(ICMSDaAliquota, Record50DeclaresTheBaseAtTheRateRoundedOnceOverEveryBase)
{
    const DadosConvenio d = fiscal_teste::dadosConvenio();
    const NotaConvenio nota{QStringLiteral("123.456.789-09"), QStringLiteral("ISENTO"), QDate(2008, 11, 20),
                            QStringLiteral("SP"), QStringLiteral("5102")};
    Campos c(TamanhoRegistro);
    LinhaFisco linha;
    linha.NúmeroNF = QStringLiteral("000777");
    // The rate in thousandths of a percent: the ICMS in cents is
    // base × milesimos / 100000, rounded half up (all positive).
    int diferentes = 0;
    QStringList primeiras;
    for (const qint64 milesimos : {12500, 25000}) {
        linha.Alíquota = double(milesimos) / 1000;
        for (qint64 centavos = 1; centavos <= 200000; ++centavos) {
            const os::Dinheiro base = os::Dinheiro::emCentavos(centavos);
            linha.BaseICMS = linha.TotalNFA = base.reais();
            Registro50(c, d, nota, linha);
            const qint64 icms = (centavos * milesimos + 50000) / 100000;
            const QStringView declarado = c.vista().mid(82, 13);
            if (declarado.toLongLong() != icms && ++diferentes <= 5)
                primeiras << base.padrao() + QStringLiteral(" a ") + QString::number(linha.Alíquota) + u' '
                                 + declarado.toString();
        }
    }
    EXPECT_EQ(diferentes, 0) << primeiras.join(QStringLiteral("; ")).toStdString();
}

TEST_F(CAT102Test, TheCFOPOfANature)
{
    EXPECT_EQ(PartesCFOP(QStringLiteral("5102/6102")), std::make_pair(QStringLiteral("5102"), QStringLiteral("6102")));
    EXPECT_EQ(PartesCFOP(QStringLiteral("5.102")), std::make_pair(QStringLiteral("5.102"), QString()));
    EXPECT_EQ(Registro({QStringLiteral("60"), QString(), QStringLiteral("a|b\r\nc")}), QStringLiteral("60||a b  c"));
}

// The invoice's customer is the one its invoice data name: after its sale
// is reversed, or given to another customer, record 20 still names the
// customer the sheet and the convênio file name.
TEST_F(CAT102Test, TheCustomerIsTheInvoicesWhateverBecomesOfTheSale)
{
    struct Caso {
        const char* nome;
        const char* venda;   // what is done to sale 101 (customer 10) after its invoice
    };
    const Caso casos[] = {
        {"venda como estava", "UPDATE CatVenda SET CodCli = 10 WHERE Documento = 101"},
        {"venda estornada", "DELETE FROM CatVenda WHERE Documento = 101"},
        {"venda passada a outro cliente", "UPDATE CatVenda SET CodCli = 11 WHERE Documento = 101"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        loja.db.execute(QString::fromLatin1(c.venda));
        const QStringList notas = comInicio(gera(), QStringLiteral("20|I||Venda de mercadoria|1|000101|"));
        ASSERT_EQ(notas.size(), 1);
        const QStringList campos = notas[0].split(u'|');
        EXPECT_EQ(campos[12], QStringLiteral("12345678909"));
        EXPECT_EQ(campos[13], QStringLiteral("JOSÉ DA SILVA"));
        EXPECT_EQ(campos[19], QStringLiteral("SP"));
        EXPECT_EQ(campos[23], QStringLiteral("00000000000000"));
    }
}

} // namespace

// The tax files' folder is in the data folder, which other programs may
// write to: a link there, to a folder or in place of the file, is never
// written through. Both runs stop with a message that says why, and what
// the link led to keeps its bytes.
TEST(ArquivoFiscalPorLink, ALinkedFolderOrFileIsRefusedWithItsReason)
{
    LojaDeTeste loja;
    fiscal_teste::preencheLoja(loja.db);
    fiscal_teste::preencheNotas(loja.db);
    testing_support::OutsideFolder fora(loja.temp.file(QStringLiteral("outro")));
    const QString pasta = PastaArquivos();
    const QString arquivo = CaminhoPrevisto(dadosCAT102().Arquivo);
    struct Caso {
        const char* nome;
        QString link, alvo, mensagem;
    };
    const Caso casos[] = {
        {"folder to a folder", pasta, fora.path(), u"A pasta "_s + pasta + u" é um link para outro lugar"_s},
        {"folder to nothing", pasta, loja.temp.file(QStringLiteral("nada")),
         u"A pasta "_s + pasta + u" é um link para outro lugar"_s},
        {"file to a file", arquivo, fora.file(QStringLiteral("keep.txt")),
         u"O arquivo "_s + arquivo + u" é um link para outro lugar"_s},
        {"file to nothing", arquivo, fora.file(QStringLiteral("novo.txt")),
         u"O arquivo "_s + arquivo + u" é um link para outro lugar"_s},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        QDir(pasta).removeRecursively();
        QFile::remove(pasta);
        if (c.link == arquivo)
            QDir().mkpath(pasta);
        ASSERT_TRUE(testing_support::makeLink(c.alvo, c.link));
        try {
            GeraCAT102(loja.db, dadosCAT102());
            ADD_FAILURE() << "the run went through the link";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), os::err::PathFileAccess);
            EXPECT_TRUE(e.description().startsWith(c.mensagem)) << e.description().toStdString();
        }
        EXPECT_TRUE(fora.untouched());
        EXPECT_FALSE(QFile::exists(loja.temp.file(QStringLiteral("nada"))));
        QFile::remove(c.link);
    }
    // Once the link is gone, the run makes its folder and file again.
    QDir(pasta).removeRecursively();
    EXPECT_FALSE(GeraCAT102(loja.db, dadosCAT102()).caminho.isEmpty());
    EXPECT_TRUE(QFileInfo(arquivo).isFile());
}
