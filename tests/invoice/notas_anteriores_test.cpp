// Invoices printed before invoices kept what they were are kept at the
// upgrade as their month's files declared them, so that each month's files
// come out byte for byte the same through the upgrade and whatever is
// printed, edited or deleted afterwards; what a kept invoice holds of its
// customer and carrier is what its printing read; a ficha a kept invoice
// names stays.

#include "loja_anterior.h"

#include "db/schema_check.h"
#include "db/upgrades.h"
#include "fiscal/arquivo_fiscal.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/database.h"
#include "registers/FrmOpera.h"
#include "registers/fichas.h"
#include "registers/produtos_cadastro.h"
#include "platform/ui/toolbar.h"
#include "support/engine_reach.h"
#include "support/peer.h"

#include <QFile>
#include <QLineEdit>
#include <functional>
#include <sqlite3.h>
#include <tuple>
#include <utility>

namespace {

using nota_teste::LojaAnterior;

class NotasAnteriores : public LojaAnterior {
protected:
    // Makes the shop one of the program before invoices kept what they
    // were: no table of kept invoices, no product texts kept with the
    // items, the columns not marked current.
    void comoAntes()
    {
        semTextos();
        loja.db.dropTable(QStringLiteral("CatNFImpressa"));
        loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    }

    // The items lack the fields where each keeps its product's texts, as
    // before items kept them.
    void semTextos()
    {
        for (const char* campo :
             {"DescricaoImpressa", "NCMImpresso", "UnidadeImpressa", "ProcedenciaImpressa", "ForaDosArquivos"})
            loja.db.dropField(QStringLiteral("CatProdNF"), QString::fromLatin1(campo));
    }

    // As comoAntes, and the items lack the fields where each keeps the
    // figures its sheet printed, as before items kept them.
    void comoAntesDasFiguras()
    {
        for (const char* campo : {"VrImpresso", "VrLiquido", "BaseImpressa", "ICMSImpresso", "IPIImpresso",
                                  "AliqIPIImpressa", "SituacaoImpressa", "CSTImpresso", "PercBaseImpressa"})
            loja.db.dropField(QStringLiteral("CatProdNF"), QString::fromLatin1(campo));
        comoAntes();
    }

    // The shop's invoices printed and upgraded (its columns marked current),
    // then the sales `vendas` (document, invoice number) of customer 16
    // printed on 25/11/2026 by this program.
    void imprimeAposOUpgrade(std::initializer_list<std::pair<int, int>> vendas)
    {
        imprimeNotasAnteriores();
        ASSERT_FALSE(HasFatalFailure());
        comoAntes();
        db::runStartupUpgrades(loja.pasta);
        ASSERT_TRUE(db::colunasEmDia(loja.db));
        entrada.Emissão = QStringLiteral("25/11/2026");
        entrada.Natureza = nota_teste::natureza(true, true);
        entrada.Transportadora = 0;
        entrada.Frete.clear();
        venda.PercAcres = venda.PercDesc = QStringLiteral("00,00000");
        for (const auto& [documento, numero] : vendas) {
            vendaRegistrada(documento, 16);
            ASSERT_EQ(imprimeERegistra(numero).size(), 1);
        }
    }

    // The invoices `numeros` (a list of quoted numbers) as a workstation of
    // the oldest program prints them: no kept invoice, its items without
    // their figures, texts or code.
    void comoOMaisAntigoImprime(const QString& numeros)
    {
        loja.db.execute(QStringLiteral("DELETE FROM CatNFImpressa WHERE NúmeroNF IN (%1)").arg(numeros));
        loja.db.execute(QStringLiteral(
            "UPDATE CatProdNF SET VrImpresso = NULL, VrLiquido = NULL, BaseImpressa = NULL, ICMSImpresso = NULL, "
            "IPIImpresso = NULL, AliqIPIImpressa = NULL, SituacaoImpressa = NULL, CSTImpresso = NULL, "
            "PercBaseImpressa = NULL, DescricaoImpressa = NULL, NCMImpresso = NULL, UnidadeImpressa = NULL, "
            "ProcedenciaImpressa = NULL, CodProdImpresso = NULL WHERE NNf IN (%1)").arg(numeros));
    }

    // Both files of month `m` refused, the message naming `numeros` first.
    void recusaNomeando(const Mes& m, const QString& numeros)
    {
        for (const char* tipo : {"conv", "cat"}) {
            SCOPED_TRACE(tipo);
            try {
                arquivo(tipo, m);
                ADD_FAILURE() << "the file was written";
            } catch (const fiscal::Cancelamento& c) {
                EXPECT_TRUE(c.motivo().startsWith(
                    QStringLiteral("As Notas Fiscais abaixo foram impressas no período, mas não puderam ser guardadas, "
                                   "e o arquivo não foi gerado :\r\r")
                    + numeros))
                    << c.motivo().toStdString();
            }
        }
    }

    // Each month's two files compared with those the shop's program wrote
    // (`prefixo` names the shop's kind among the kept files).
    void comparaComOsAnteriores(const char* quando, const char* prefixo = "anterior")
    {
        comparaCom(quando, [&](const char* tipo, const Mes& m) { return conteudo(guardado(tipo, m, prefixo)); });
    }

    // Each month's two files, in the order meses() and then "conv", "cat"
    // give, compared with what `esperado` gives for them.
    void comparaCom(const char* quando, const std::function<QByteArray(const char*, const Mes&)>& esperado)
    {
        SCOPED_TRACE(quando);
        for (const Mes& m : meses())
            for (const char* tipo : {"conv", "cat"}) {
                SCOPED_TRACE(std::string(tipo) + m.nome);
                const QByteArray e = esperado(tipo, m);
                ASSERT_FALSE(e.isEmpty());
                EXPECT_EQ(QString::fromLatin1(arquivo(tipo, m)), QString::fromLatin1(e));
            }
    }
};

// The central case: every month's files before the upgrade (kept beside the
// tests), after it, and after the sales are printed again, natures and
// fichas edited and deleted, are the same bytes.
TEST_F(NotasAnteriores, EachMonthsFilesStayByteForByteThroughTheUpgradeAndAfter)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    comoAntes();
    db::runStartupUpgrades(loja.pasta);
    EXPECT_TRUE(db::colunasEmDia(loja.db));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatNFImpressa")).toInt(), 5);
    comparaComOsAnteriores("after the upgrade");

    // Record 54 of the line with a surcharge, 1 × R$ 1,00 at 10 %, declared
    // as the files of its day did: 1,10 and nothing beside it.
    const QStringList r54 = arquivos_nf::registros(
        arquivos_nf::convenio(loja.db, QDate(2026, 10, 1), QDate(2026, 10, 31)), "54", QStringLiteral("000008"));
    ASSERT_EQ(r54.size(), 1);
    EXPECT_EQ(nota_teste::centavosDoRegistro(r54[0], 62, 12), 110);
    EXPECT_EQ(nota_teste::centavosDoRegistro(r54[0], 74, 12), 0);

    // Sale 42 (000007, October, nature 01) printed again in December under
    // nature 03; sale 44 again in December too.
    for (const auto& [documento, cliente, numero] : {std::tuple{42, 15, 20}, std::tuple{44, 16, 21}}) {
        venda.Documento = QStringLiteral("%1").arg(documento, 8, 10, QLatin1Char('0'));
        venda.CodCli = QStringLiteral("%1").arg(cliente, 5, 10, QLatin1Char('0'));
        entrada.Natureza = nota_teste::natureza(false, false);
        entrada.Emissão = QStringLiteral("15/12/2026");
        ASSERT_EQ(imprimeERegistra(numero).size(), 1);
    }
    comparaComOsAnteriores("after printing again");

    loja.db.execute(QStringLiteral("UPDATE CatOpera SET Natureza = 'VENDA SEM ICMS', CFOP = '5.405', "
                                   "CalculaICMS = 0, CalculaIPI = 0 WHERE Código = '01'"));
    loja.db.execute(QStringLiteral("DELETE FROM CatOpera WHERE Código = '02'"));
    loja.db.execute(QStringLiteral("UPDATE CatFicha SET Nome = 'OUTRO NOME', Endereço = 'RUA NOVA 1', Estado = 'SP', "
                                   "Cpf_Cgc = '44.555.666/0001-81' WHERE Código IN (16, 19)"));
    loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código IN (15, 17)"));
    comparaComOsAnteriores("after natures and fichas were edited and deleted");

    // A later start finds nothing left to keep and changes nothing.
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatNFImpressa")).toInt(), 7);
    comparaComOsAnteriores("after a later start");
}

// A shop whose items were recorded before they kept the figures their
// sheets printed: the upgrade keeps each item's figures as that day's files
// worked them out from the register and the product, so that editing the
// products afterwards moves nothing.
TEST_F(NotasAnteriores, ItemsRecordedBeforeTheyKeptTheirFiguresKeepThoseOfTheirDay)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    comoAntesDasFiguras();
    db::runStartupUpgrades(loja.pasta);
    EXPECT_TRUE(db::colunasEmDia(loja.db));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE VrLiquido IS NULL")).toInt(), 0);
    comparaComOsAnteriores("after the upgrade", "semfiguras");

    // The products' price, IPI, ICMS base reduction, tax situations and
    // origin edited.
    loja.db.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 99, IPI = 15, BaseICMS = 41.67, "
                                   "SituTribu = '060', Procedencia = 2 WHERE Coditem = '1'"));
    loja.db.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 7, IPI = 5, BaseICMS = 100, "
                                   "SituTribu = '000' WHERE Coditem = '2'"));
    comparaComOsAnteriores("after the products were edited", "semfiguras");

    // A later start keeps nothing again.
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    comparaComOsAnteriores("after a later start", "semfiguras");
}

// A shop whose items were kept before they kept their products' texts: the
// upgrade keeps each item's description, NCM, unit and origin from the
// product as it stands then, once, so that the files stay the bytes they
// were and editing or deleting the products afterwards moves nothing.
TEST_F(NotasAnteriores, ItemsKeptBeforeTheirProductsTextsKeepThoseOfTheUpgrade)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    std::vector<QByteArray> antes;
    for (const Mes& m : meses())
        for (const char* tipo : {"conv", "cat"})
            antes.push_back(arquivo(tipo, m));
    auto comparaComOsDeAntes = [&](const char* quando) {
        std::size_t i = 0;
        comparaCom(quando, [&](const char*, const Mes&) { return antes.at(i++); });
    };
    semTextos();
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    EXPECT_TRUE(db::colunasEmDia(loja.db));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE ProcedenciaImpressa IS NULL")).toInt(),
              0);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE DescricaoImpressa = 'CANETA' "
                                            "AND NCMImpresso = '84713012' AND UnidadeImpressa = 'UN'"))
                  .toInt(),
              5);
    comparaComOsDeAntes("after the upgrade");

    loja.db.execute(QStringLiteral("UPDATE CatItem SET Descrição = 'DESCRICAO NOVA', NCM = '99999999', "
                                   "Unidade = 'CX', Procedencia = 2 WHERE Coditem = '1'"));
    loja.db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '2'"));
    comparaComOsDeAntes("after the products were edited and deleted");

    // A later start keeps nothing again.
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    comparaComOsDeAntes("after a later start");
}

// After the upgrade, the program before this one prints two invoices on
// another workstation, recording them as it does: no kept invoice, no
// figures or texts kept with the items. Before each file of their month is
// written they are kept as the upgrade keeps them, so both files hold them,
// after the invoices of their day kept before them; the order stays through
// later files and starts. A number that cannot be kept refuses the file,
// naming it.
TEST_F(NotasAnteriores, InvoicesTheEarlierProgramPrintsAfterTheUpgradeAreInTheirMonthsFiles)
{
    // 000013 printed by this program, then 000012 and 000014 by the earlier one,
    // all on 25/11/2026.
    imprimeAposOUpgrade({{46, 13}, {47, 12}, {48, 14}});
    ASSERT_FALSE(HasFatalFailure());
    comoOMaisAntigoImprime(QStringLiteral("'000012', '000014'"));

    // A keeping that fails refuses the file, naming the numbers.
    loja.db.execute(QStringLiteral("CREATE TEMP TRIGGER recusa BEFORE INSERT ON CatNFImpressa "
                                   "BEGIN SELECT RAISE(ABORT, 'recusada'); END"));
    const Mes novembro = meses()[1];
    recusaNomeando(novembro, QStringLiteral("000012\r000014"));
    loja.db.execute(QStringLiteral("DROP TRIGGER recusa"));

    const QByteArray conv = arquivo("conv", novembro), cat = arquivo("cat", novembro);
    QStringList numeros50, numeros20;
    for (const QString& l : QString::fromLatin1(conv).split(QStringLiteral("\r\n")))
        if (l.startsWith(QLatin1String("50")) && !numeros50.contains(l.mid(45, 6)))
            numeros50 << l.mid(45, 6);
    for (const QString& l : QString::fromLatin1(cat).split(QStringLiteral("\r\n")))
        if (l.startsWith(QLatin1String("20|")))
            numeros20 << l.split(u'|')[5];
    const QStringList esperados{QStringLiteral("000009"), QStringLiteral("000010"), QStringLiteral("000011"),
                                QStringLiteral("000013"), QStringLiteral("000012"), QStringLiteral("000014")};
    EXPECT_EQ(numeros50, esperados);
    EXPECT_EQ(numeros20, esperados);
    EXPECT_EQ(arquivos_nf::registros(arquivos_nf::convenio(loja.db, novembro.inicio, novembro.fim), "54",
                                     QStringLiteral("000012"))
                  .size(),
              2);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE VrLiquido IS NULL "
                                            "OR ProcedenciaImpressa IS NULL"))
                  .toInt(),
              0);

    // The same bytes again, and after a later start.
    EXPECT_EQ(arquivo("conv", novembro), conv);
    EXPECT_EQ(arquivo("cat", novembro), cat);
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    EXPECT_EQ(arquivo("conv", novembro), conv);
    EXPECT_EQ(arquivo("cat", novembro), cat);
}

// On an upgraded file a workstation of an earlier program prints 000012,
// its items without their kept texts, and the product of one of them is
// deleted before any file is written: neither file leaves that item out,
// each refuses naming the number. Items whose product was gone when the
// upgrade first kept the texts stay out, as their day's files left them.
TEST_F(NotasAnteriores, AnItemWithoutItsTextsWhoseProductWasDeletedRefusesItsPeriodsFiles)
{
    imprimeAposOUpgrade({{47, 12}});
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE ForaDosArquivos = 1")).toInt(), 0);
    loja.db.execute(QStringLiteral("UPDATE CatProdNF SET DescricaoImpressa = NULL, NCMImpresso = NULL, "
                                   "UnidadeImpressa = NULL, ProcedenciaImpressa = NULL WHERE NNf = '000012'"));
    loja.db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '1'"));
    const Mes novembro = meses()[1];
    recusaNomeando(novembro, QStringLiteral("000012"));
}

// A product deleted before the upgrade: its items are left out of the
// files as the earlier program's files left them, and no file is refused.
TEST_F(NotasAnteriores, ItemsWhoseProductWasGoneAtTheUpgradeStayOutWithoutRefusingTheFiles)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    comoAntes();
    loja.db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '2'"));
    db::runStartupUpgrades(loja.pasta);
    EXPECT_GT(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE ForaDosArquivos = 1")).toInt(), 0);
    for (const Mes& m : meses())
        for (const char* tipo : {"conv", "cat"}) {
            SCOPED_TRACE(tipo);
            EXPECT_NO_THROW(arquivo(tipo, m));
        }
}

// A product's code changed after its invoices were printed, their items
// kept by this program (October) or by the program before it, which kept no
// code with them (November): the items' code is the new one, and every
// month's files stay what they were, the old code in them.
TEST_F(NotasAnteriores, AProductsCodeChangeMovesNoPrintedMonth)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    comoAntes();
    db::runStartupUpgrades(loja.pasta);
    comparaComOsAnteriores("after the upgrade");
    loja.db.execute(QStringLiteral("UPDATE CatProdNF SET CodProdImpresso = NULL WHERE NNf IN ('000010', '000011')"));
    ASSERT_EQ(registers::TrocaCodigo(loja.db, QStringLiteral("1"), QStringLiteral("1NOVO"), {}),
              registers::Troca::Trocado);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE CodProd = '1'")).toInt(), 0);
    EXPECT_GT(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE CodProd = '1NOVO'")).toInt(), 0);
    comparaComOsAnteriores("after the code change");
}

// An item left out of the files because its product was gone at the
// upgrade stays out once a product takes its code again.
TEST_F(NotasAnteriores, AnItemLeftOutOfTheFilesStaysOutWhenItsCodeIsTakenAgain)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    comoAntes();
    loja.db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '2'"));
    db::runStartupUpgrades(loja.pasta);
    ASSERT_GT(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE ForaDosArquivos = 1")).toInt(), 0);
    std::vector<QByteArray> antes;
    for (const Mes& m : meses())
        for (const char* tipo : {"conv", "cat"})
            antes.push_back(arquivo(tipo, m));
    produto(QStringLiteral("2"), QStringLiteral("OUTRO PRODUTO"), 0, 100);
    std::size_t k = 0;
    for (const Mes& m : meses())
        for (const char* tipo : {"conv", "cat"}) {
            SCOPED_TRACE(std::string(tipo) + m.nome);
            EXPECT_EQ(QString::fromLatin1(arquivo(tipo, m)), QString::fromLatin1(antes[k++]));
        }
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatProdNF WHERE ForaDosArquivos = 1 "
                                            "AND ProcedenciaImpressa IS NOT NULL")).toInt(),
              0);
}

// The numbers of a CAT 102 file's invoices, each with the descriptions,
// NCMs and units of its items (records 30 after its record 20).
std::vector<std::pair<QString, QStringList>> itensDoCat(const QByteArray& cat)
{
    std::vector<std::pair<QString, QStringList>> notas;
    for (const QString& l : QString::fromLatin1(cat).split(QStringLiteral("\r\n"))) {
        const QStringList c = l.split(u'|');
        if (c[0] == u"20")
            notas.push_back({c.value(5), {}});
        else if (c[0] == u"30" && !notas.empty())
            notas.back().second << c.value(2) + u'/' + c.value(3) + u'/' + c.value(4);
    }
    return notas;
}

// On a file this program upgraded and marked, workstations of earlier
// programs go on printing: one keeps the invoice but not its items' texts
// (000012), an older one keeps neither the invoice nor its items' figures
// or texts (000014). Both months' files hold every item of both, with its
// texts, and a printing of 000014's sale in December keeps 000014 in
// November's files and out of December's.
TEST_F(NotasAnteriores, WhatEarlierWorkstationsPrintOnAnUpgradedFileStaysWholeInItsMonth)
{
    imprimeAposOUpgrade({{47, 12}, {48, 14}});
    ASSERT_FALSE(HasFatalFailure());
    const Mes novembro = meses()[1], dezembro{"202612", QDate(2026, 12, 1), QDate(2026, 12, 31)};
    const QStringList textos12{QStringLiteral("CANETA/84713012/UN"), QStringLiteral("CADERNO/84713012/UN")};
    const auto numerosDoConvenio = [&](const Mes& m) {
        QStringList numeros;
        for (const QString& l : arquivos_nf::convenio(loja.db, m.inicio, m.fim))
            if (l.startsWith(QLatin1String("50")) && !numeros.contains(l.mid(45, 6)))
                numeros << l.mid(45, 6);
        return numeros;
    };
    // Both files of November hold both invoices, every item with its texts.
    const auto confereNovembro = [&](const char* quando) {
        SCOPED_TRACE(quando);
        for (const char* numero : {"000012", "000014"})
            EXPECT_EQ(arquivos_nf::registros(arquivos_nf::convenio(loja.db, novembro.inicio, novembro.fim), "54",
                                             QString::fromLatin1(numero))
                          .size(),
                      2)
                << numero;
        std::vector<std::pair<QString, QStringList>> achadas;
        for (const auto& n : itensDoCat(arquivo("cat", novembro)))
            if (n.first == u"000012" || n.first == u"000014")
                achadas.push_back(n);
        EXPECT_EQ(achadas, (std::vector<std::pair<QString, QStringList>>{{"000012", textos12}, {"000014", textos12}}));
        EXPECT_EQ(numerosDoConvenio(novembro), (QStringList{"000009", "000010", "000011", "000012", "000014"}));
    };
    // 000012 as the earlier program writes it: its items without texts.
    const QString textos = QStringLiteral("DescricaoImpressa = NULL, NCMImpresso = NULL, UnidadeImpressa = NULL, "
                                          "ProcedenciaImpressa = NULL");
    loja.db.execute(QStringLiteral("UPDATE CatProdNF SET %1 WHERE NNf = '000012'").arg(textos));
    confereNovembro("000012 as the earlier program left it");

    // 000014 as the older program writes it: no kept invoice, its items
    // without figures or texts. Its sale is printed again in December, by
    // this program, before any file is written.
    loja.db.execute(QStringLiteral("DELETE FROM CatNFImpressa WHERE NúmeroNF = '000014'"));
    loja.db.execute(QStringLiteral(
        "UPDATE CatProdNF SET VrImpresso = NULL, VrLiquido = NULL, BaseImpressa = NULL, ICMSImpresso = NULL, "
        "IPIImpresso = NULL, AliqIPIImpressa = NULL, SituacaoImpressa = NULL, CSTImpresso = NULL, "
        "PercBaseImpressa = NULL, %1 WHERE NNf = '000014'").arg(textos));
    entrada.Emissão = QStringLiteral("05/12/2026");
    venda.Documento = QStringLiteral("00000048");
    ASSERT_EQ(imprimeERegistra(15), QStringList{QStringLiteral("000015")});
    confereNovembro("after the sale of 000014 was printed again in December");
    EXPECT_EQ(numerosDoConvenio(dezembro), QStringList{"000015"});
    EXPECT_EQ(itensDoCat(arquivo("cat", dezembro)),
              (std::vector<std::pair<QString, QStringList>>{{"000015", textos12}}));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Emissão FROM CatNFImpressa WHERE NúmeroNF = '000014'")).toDate(),
              QDate(2026, 11, 25));
}

// Another workstation of an earlier program (a connection of its own past
// this program's layer) commits its printing of 000012 just as the walk of a
// file of November begins, after that file kept the period's numbers: in
// the earlier program's form (the invoice kept, its items without their
// texts) or the older one's (neither the invoice nor its items' figures or
// texts kept). Both files hold 000012 whole, as they do when the printing
// comes before the file.
TEST_F(NotasAnteriores, APrintingAnotherWorkstationCommitsAsTheWalkBeginsIsInTheFilesWhole)
{
    imprimeAposOUpgrade({{47, 12}});
    ASSERT_FALSE(HasFatalFailure());
    const Mes novembro = meses()[1];
    const QString caminho = db::databasePath(loja.pasta);
    const testing_support::EngineReach reach(caminho);
    sqlite3* outra = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(caminho).constData(), &outra, SQLITE_OPEN_READWRITE, nullptr),
              SQLITE_OK);
    data::detail::registerTextFunctions(outra);
    const auto conexao = data::detail::Connection::acquire(caminho);
    struct Forma {
        const char* nome;
        bool guardaANota;   // the earlier program keeps the invoice
    };
    for (const Forma forma : {Forma{"earlier", true}, Forma{"older", false}}) {
        SCOPED_TRACE(forma.nome);
        // 000012's rows set aside, as they are before the other workstation
        // commits them, in the form it writes them.
        const QByteArray aparte =
            QStringLiteral(
                "DROP TABLE IF EXISTS temp.f; DROP TABLE IF EXISTS temp.p; DROP TABLE IF EXISTS temp.k; "
                "CREATE TEMP TABLE f AS SELECT * FROM CatFisco WHERE NúmeroNF = '000012'; "
                "CREATE TEMP TABLE p AS SELECT * FROM CatProdNF WHERE NNf = '000012'; "
                "CREATE TEMP TABLE k AS SELECT * FROM CatNFImpressa WHERE NúmeroNF = '000012'; "
                "UPDATE temp.p SET DescricaoImpressa = NULL, NCMImpresso = NULL, UnidadeImpressa = NULL, "
                "ProcedenciaImpressa = NULL, CodProdImpresso = NULL%1; "
                "DELETE FROM CatFisco WHERE NúmeroNF = '000012'; DELETE FROM CatProdNF WHERE NNf = '000012'; "
                "DELETE FROM CatNFImpressa WHERE NúmeroNF = '000012';")
                .arg(forma.guardaANota ? QString()
                                       : QStringLiteral(", VrImpresso = NULL, VrLiquido = NULL, BaseImpressa = NULL, "
                                                        "IPIImpresso = NULL, AliqIPIImpressa = NULL, "
                                                        "SituacaoImpressa = NULL, CSTImpresso = NULL, "
                                                        "PercBaseImpressa = NULL"))
                .toUtf8();
        struct Captura {
            sqlite3* outra;
            QByteArray sql;
            bool feita = false;
        } captura{outra, QStringLiteral("BEGIN; INSERT INTO CatFisco SELECT * FROM temp.f; "
                                        "INSERT INTO CatProdNF SELECT * FROM temp.p; %1 COMMIT;")
                             .arg(forma.guardaANota ? QStringLiteral("INSERT INTO CatNFImpressa SELECT * FROM temp.k;")
                                                    : QString())
                             .toUtf8()};
        // The walk's first statement: the first page's end.
        auto aoComecar = [](unsigned, void* c, void*, void* x) -> int {
            auto* cap = static_cast<Captura*>(c);
            if (!cap->feita && QByteArray(static_cast<const char*>(x)).contains("OFFSET")) {
                cap->feita = true;
                EXPECT_EQ(sqlite3_exec(cap->outra, cap->sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                    << sqlite3_errmsg(cap->outra);
            }
            return 0;
        };
        for (const char* tipo : {"conv", "cat"}) {
            SCOPED_TRACE(tipo);
            // The printing committed before the file.
            ASSERT_EQ(sqlite3_exec(outra, aparte.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(outra);
            ASSERT_EQ(sqlite3_exec(outra, captura.sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(outra);
            const QByteArray esperado = arquivo(tipo, novembro);
            ASSERT_TRUE(esperado.contains("000012"));

            // As the walk begins.
            ASSERT_EQ(sqlite3_exec(outra, aparte.constData(), nullptr, nullptr, nullptr), SQLITE_OK)
                << sqlite3_errmsg(outra);
            captura.feita = false;
            sqlite3_trace_v2(conexao->handle(), SQLITE_TRACE_STMT, aoComecar, &captura);
            QByteArray escrito;
            try {
                escrito = arquivo(tipo, novembro);
            } catch (const fiscal::Cancelamento& c) {
                ADD_FAILURE() << c.motivo().toStdString();
            }
            sqlite3_trace_v2(conexao->handle(), 0, nullptr, nullptr);
            EXPECT_TRUE(captura.feita);
            EXPECT_EQ(QString::fromLatin1(escrito), QString::fromLatin1(esperado));
        }
    }
    sqlite3_close(outra);
}

// 000012 as a workstation of an older program prints it (no kept invoice,
// its items without figures or texts); then, before any file is written,
// its product and its nature are edited on this workstation. November's
// files declare what they declare when nothing comes between.
TEST_F(NotasAnteriores, EditsBetweenAnEarlierWorkstationsPrintingAndItsKeepingChangeNothingItDeclares)
{
    imprimeAposOUpgrade({{47, 12}});
    ASSERT_FALSE(HasFatalFailure());
    const Mes novembro = meses()[1];
    const auto comoOOutroImprime = [&] { comoOMaisAntigoImprime(QStringLiteral("'000012'")); };
    // The files as they are when nothing comes between.
    comoOOutroImprime();
    const QByteArray convenio = arquivo("conv", novembro), cat = arquivo("cat", novembro);
    comoOOutroImprime();

    // The product: its texts, IPI and base.
    registers::CamposProduto c;
    c.Codigo = QStringLiteral("1");
    c.Descricao = QStringLiteral("EDITADO APOS A FOLHA");
    c.Peso = c.LucroPret = c.PrecoLista = c.PrecoCompra = c.PrecoVenda = c.LucroBruto = c.PrecoVenda2 =
        c.PrecoVenda3 = QStringLiteral("0");
    c.IPI = QStringLiteral("5");
    c.BaseICMS = QStringLiteral("50");
    c.Unidade = QStringLiteral("LT");
    c.TxtNCM = QStringLiteral("12121212");
    c.Procedencia = 2;
    c.CodigoOriginal = c.Tamanho = c.Localizacao = c.CLFiscal = c.SituTribu = QStringLiteral(" ");
    for (int i = 0; i < 27; ++i)
        c.Estados << registers::textoPadrao();
    ASSERT_FALSE(registers::Verifica_Campos(loja.db, c, registers::OperacaoAlteracao, QStringLiteral("1"),
                                            QStringLiteral("CANETA")));
    ASSERT_EQ(registers::GravaProduto(loja.db, c, registers::OperacaoAlteracao), registers::Gravacao::Gravado);
    ASSERT_EQ(loja.db.scalar(QStringLiteral("SELECT Descrição FROM CatItem WHERE Coditem = '1'")).toString(),
              QStringLiteral("EDITADO APOS A FOLHA"));

    // The nature, in its window.
    app::estado().CaminhoDados = loja.pasta;
    app::estado().CodUsuario = 1;
    {
        registers::FrmOpera janela;
        janela.show();
        QLineEdit* codigo = janela.findChild<QLineEdit*>(QStringLiteral("Código"));
        ASSERT_TRUE(codigo);
        ASSERT_EQ(codigo->text(), QStringLiteral("01"));
        janela.Toolbar1()->click(QStringLiteral("KeyAlterar"));
        janela.findChild<QLineEdit*>(QStringLiteral("CFOP"))->setText(QStringLiteral("6.108"));
        script.answer(ui::Answer::Yes);
        janela.Toolbar1()->click(QStringLiteral("KeySalvar"));
    }
    ASSERT_EQ(loja.db.scalar(QStringLiteral("SELECT CFOP FROM CatOpera WHERE Código = '01'")).toString(),
              QStringLiteral("6.108"));

    EXPECT_EQ(QString::fromLatin1(arquivo("cat", novembro)), QString::fromLatin1(cat));
    EXPECT_EQ(QString::fromLatin1(arquivo("conv", novembro)), QString::fromLatin1(convenio));
}

// A shop whose kept invoices began with the program before this one: its
// table gains the field it lacks, and only the numbers without a kept row
// are kept at the upgrade, in the form of their day.
TEST_F(NotasAnteriores, AShopThatKeptSomeInvoicesKeepsTheRest)
{
    imprimeNotasAnteriores();
    ASSERT_FALSE(HasFatalFailure());
    loja.db.execute(QStringLiteral("DELETE FROM CatNFImpressa WHERE NúmeroNF IN ('000007', '000008')"));
    loja.db.dropField(QStringLiteral("CatNFImpressa"), QStringLiteral("AcrescimoNoValor"));
    loja.db.execute(QStringLiteral("PRAGMA user_version = 0"));
    db::runStartupUpgrades(loja.pasta);
    EXPECT_TRUE(db::colunasEmDia(loja.db));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatNFImpressa")).toInt(), 5);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatNFImpressa WHERE AcrescimoNoValor <> 0")).toInt(),
              2);
    const QStringList r54 = arquivos_nf::registros(
        arquivos_nf::convenio(loja.db, QDate(2026, 10, 1), QDate(2026, 10, 31)), "54", QStringLiteral("000008"));
    ASSERT_EQ(r54.size(), 1);
    EXPECT_EQ(nota_teste::centavosDoRegistro(r54[0], 62, 12), 110);
}

// Another workstation edits the customer and the carrier while the number
// frame is open: the invoice keeps them as its sheet printed them.
TEST_F(NotasAnteriores, AnInvoiceKeepsThePartiesItsPrintingRead)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("R$ 5,00")}};
    entrada.Transportadora = 16;
    entrada.TransporteTexto = QStringLiteral("COMERCIAL NORTE LTDA");
    script.answer(ui::Answer::Yes);
    ASSERT_EQ(run.ImprimirNF(loja.db, impressao.impressora, venda, entrada), invoice::FimImpressao::Impressa);
    ASSERT_EQ(run.Folhas.size(), 1u);

    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral(
                  "exec UPDATE CatFicha SET Nome = 'NOME EDITADO', Endereço = 'RUA EDITADA 9', Estado = 'AM' "
                  "WHERE Código IN (15, 16)")),
              "ok");
    outra.send(QStringLiteral("quit"));

    const invoice::DadosNF dados{venda, entrada, run.Partes, false};
    ASSERT_EQ(invoice::GravaNumerosNF(loja.db, {QStringLiteral("000030")}, run.AliquotasNF, run.ItensNF, 42, 0, &dados)
                  .fim,
              invoice::Captura::Gravada);

    const auto r20 = cat102De(cat102(), QStringLiteral("000030"), "20");
    ASSERT_EQ(r20.size(), 1u);
    EXPECT_EQ(r20[0][13], QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(r20[0][14], QStringLiteral("RUA DAS FLORES 10"));
    EXPECT_EQ(r20[0][19], QStringLiteral("SP"));
    const auto r50 = cat102De(cat102(), QStringLiteral("000030"), "50");
    ASSERT_EQ(r50.size(), 1u);
    EXPECT_EQ(r50[0][3], QStringLiteral("COMERCIAL NORTE LTDA"));
    EXPECT_EQ(r50[0][5], QStringLiteral("AV ATLANTICA 500"));
    EXPECT_EQ(r50[0][7], QStringLiteral("RJ"));
    const QStringList c50 = arquivos_nf::registros(convenio(), "50", QStringLiteral("000030"));
    ASSERT_EQ(c50.size(), 1);
    EXPECT_EQ(c50[0].mid(38, 2), QStringLiteral("SP"));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT EstadoCliente FROM CatDadosNF WHERE NVenda = 42")).toString(),
              QStringLiteral("SP"));
}

// Two fichas of one name: the sheet, the sale's invoice data and the kept
// invoice all name the one chosen, by its code.
TEST_F(NotasAnteriores, OneCarrierOfAName)
{
    // Code 31 stored before code 30.
    loja.db.execute(QStringLiteral(
        "INSERT INTO CatFicha (Código, Nome, Pessoa, Cpf_Cgc, Endereço, Cidade, Estado, Insc_Rg) VALUES "
        "(31, 'TRANSPORTES IRMAOS', 'J', '55.666.777/0001-81', 'RUA B 31', 'SANTOS', 'SP', 'ISENTO'), "
        "(30, 'TRANSPORTES IRMAOS', 'J', '66.777.888/0001-81', 'RUA A 30', 'CAMPINAS', 'SP', 'ISENTO')"));
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 5,00")}};
    entrada.Transportadora = 30;
    entrada.TransporteTexto = QStringLiteral("TRANSPORTES IRMAOS");
    ASSERT_EQ(imprimeERegistra(40), QStringList{QStringLiteral("000040")});
    EXPECT_EQ(campo(0, 59).trimmed(), QStringLiteral("RUA A 30"));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Transportadora FROM CatDadosNF WHERE NVenda = 42")).toInt(), 30);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Transportadora FROM CatNFImpressa")).toInt(), 30);
    const auto r50 = cat102De(cat102(), QStringLiteral("000040"), "50");
    ASSERT_EQ(r50.size(), 1u);
    EXPECT_EQ(r50[0][5], QStringLiteral("RUA A 30"));
}

// A carrier named only by an earlier invoice of a sale printed again
// without it, and a customer named only by a kept invoice: neither is
// deleted, nor is its code given to a new ficha.
TEST_F(NotasAnteriores, AFichaNamedOnlyByAKeptInvoiceStays)
{
    produto(QStringLiteral("1"), QStringLiteral("CANETA"), 0, 100);
    venda.itens = {{QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 5,00")}};
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Pessoa, Estado) VALUES "
                                   "(1, 'PRIMEIRA', 'F', 'SP'), (2, 'TRANSPORTES DOIS', 'J', 'SP')"));
    entrada.Transportadora = 2;
    entrada.TransporteTexto = QStringLiteral("TRANSPORTES DOIS");
    ASSERT_EQ(imprimeERegistra(50).size(), 1);
    entrada.Transportadora = 0;
    entrada.TransporteTexto = QStringLiteral("Nenhuma");
    ASSERT_EQ(imprimeERegistra(51).size(), 1);
    ASSERT_EQ(loja.db.scalar(QStringLiteral("SELECT Transportadora FROM CatDadosNF WHERE NVenda = 42")).toInt(),
              999999);
    // The sale's invoice data, and the sale itself, gone: only the kept
    // invoices name customer 15.
    loja.db.execute(QStringLiteral("DELETE FROM CatDadosNF"));
    loja.db.execute(QStringLiteral("DELETE FROM CatVenda"));

    EXPECT_TRUE(registers::FichaEmNotaFiscal(loja.db, 2));
    EXPECT_TRUE(registers::FichaEmNotaFiscal(loja.db, 15));
    EXPECT_FALSE(registers::FichaEmNotaFiscal(loja.db, 1));
    loja.db.execute(QStringLiteral("DELETE FROM CatFicha WHERE Código IN (2, 15)"));
    EXPECT_EQ(registers::codigoLivreFicha(loja.db), 3);
}

} // namespace
