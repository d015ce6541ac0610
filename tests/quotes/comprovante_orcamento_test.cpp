#include "janela_orcamento.h"

#include "app/gravacao.h"
#include "platform/print/paper.h"
#include "platform/ui/testing.h"
#include "quotes/FrmOrca.h"
#include "quotes/comprovante_orcamento.h"
#include "receipts/imprime.h"
#include "receipts/recibo_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

// A stored quotation of two lines with a discount, shown by the window, and
// a recording printer in place of the machine's.
struct ComprovanteOrcamento : JanelaOrcamento {
    ComprovanteOrcamento()
    {
        grava(1, 10, {linha("P02", 2, 2.5), linha("P01", 3, 10)}, 31.5);
        auto dono = std::make_unique<print::Printer>(std::vector<print::Device>{print::Device::recorder(gravacao)});
        receipts::trocaImpressora(std::move(dono));
        receipts::fixaHoraDeImpressao(recibo_test::kHora);
        auto& c = app::estado().config;
        c.ComprOrca4 = QString(26, u'S');
        c.ComprOrca8 = QString(19, u'S');
        c.OrcaInicial = 0;
        c.OrcaEjetar = 0;
        c.LinhasAntesOrca = 0;
        c.cPapel = 9;
    }
    ~ComprovanteOrcamento() override
    {
        receipts::trocaImpressora(nullptr);
        receipts::fixaHoraDeImpressao(std::nullopt);
    }

    // Stores quotation `numero` of customer 15 with a discount.
    void grava(long numero, double percDesc, std::vector<quotes::LinhaOrcamento> linhas, double total)
    {
        quotes::Orcamento o;
        o.numero = numero;
        o.codCli = 15;
        o.codFuncionario = 1;
        o.dtPedido = QDate(2026, 3, 10);
        o.percDesc = percDesc;
        o.linhas = std::move(linhas);
        o.total = total;
        QStringList avisos;
        EXPECT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }

    // Prints the quotation shown from the window's menu, on demand.
    QStringList imprimeAvulso(const QString& colunas)
    {
        app::estado().config.OrcaColunas = colunas;
        Script script;
        script.acknowledgeOkBoxes();
        quotes::FrmOrca w;
        script.answer(ui::Answer::Yes);   // "Confirma impressão do Orçamento ?"
        w.MenCompAvulso->trigger();
        EXPECT_TRUE(script.finished()) << script.errors().join(u'\n').toStdString();
        return recibo_test::linhasImpressas(gravacao->documents.back());
    }

    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
};

} // namespace

TEST_F(ComprovanteOrcamento, FortyColumnsOnDemand)
{
    const QString regra(40, u'-');
    EXPECT_EQ(imprimeAvulso(u"40"_s),
              (QStringList{regra,
                           u"10/03/26 Quelvo & Riradirozod  14:07"_s,
                           u"Orçamento                     # 00000001"_s,
                           u"LOJA CENTRAL                  Func:00001"_s,
                           regra,
                           u"JOAO"_s,
                           u""_s,
                           u""_s,
                           u"                             Estado :"_s,
                           u""_s,
                           u""_s,
                           regra,
                           u"Descrição do Produto"_s,
                           u"Codigo          Quantidade    $ Unitário"_s,
                           regra,
                           u"PORCA"_s,
                           u"P02             2                R$ 2,50"_s,
                           u"                                 R$ 5,00"_s,
                           regra,
                           u"PARAFUSO"_s,
                           u"P01             3               R$ 10,00"_s,
                           u"                                R$ 30,00"_s,
                           regra,
                           u"             Total --->         R$ 35,00"_s,
                           u"       - Desconto ---->          R$ 3,50"_s,
                           u"                        ----------------"_s,
                           u"       Total Geral --->         R$ 31,50"_s,
                           regra,
                           u""_s, u""_s, u""_s,
                           regra,
                           u"               Assinatura"_s}));
    // The roll: a page every six lines.
    EXPECT_EQ(gravacao->documents.back().pages.size(), 6u);
}

// A customer's Cep, Cpf_Cgc or Insc_Rg without any value blanks the whole
// line of its element, label included, on the roll and on sheets; an empty
// field (its blank) keeps the label. The line still takes its row.
TEST_F(ComprovanteOrcamento, ACustomerFieldWithoutValueBlanksItsWholeFortyColumnLine)
{
    const QString bairro = u"CENTRO                    CEP: 11000-000"_s;
    const QString cidade = u"SANTOS                       Estado : SP"_s;
    const QString cpf = u"CGC/CPF ......: 123.456.789-09"_s;
    const QString insc = u"Insc.Estadual : ISENTO"_s;
    struct Caso {
        const char* campo;
        const char* valor;   // nullptr for Null
        QStringList linhas;  // the four lines from Bairro to Insc_Rg
    };
    const Caso casos[] = {
        {"Cep", nullptr, {u""_s, cidade, cpf, insc}},
        {"Cpf_Cgc", nullptr, {bairro, cidade, u""_s, insc}},
        {"Insc_Rg", nullptr, {bairro, cidade, cpf, u""_s}},
        {"Cep", " ", {u"CENTRO                    CEP:"_s, cidade, cpf, insc}},
        {"Cpf_Cgc", " ", {bairro, cidade, u"CGC/CPF ......:"_s, insc}},
        {"Insc_Rg", " ", {bairro, cidade, cpf, u"Insc.Estadual :"_s}},
    };
    const auto o = quotes::carregaOrcamento(db(), 1).value();
    for (const Caso& c : casos) {
        db().execute(u"UPDATE CatFicha SET Endereço = 'RUA A 1', Bairro = 'CENTRO', Cep = '11000-000', Cidade = 'SANTOS', "
                     u"Estado = 'SP', Cpf_Cgc = '123.456.789-09', Insc_Rg = 'ISENTO' WHERE Código = 15"_s);
        db().execute(u"UPDATE CatFicha SET %1 = ? WHERE Código = 15"_s.arg(QString::fromUtf8(c.campo)),
                     {c.valor ? data::Value(QString::fromUtf8(c.valor)) : data::Value()});
        for (const QString& colunas : {u"40"_s, u"40j"_s}) {
            SCOPED_TRACE(std::string(c.campo) + (c.valor ? " vazio " : " nulo ") + colunas.toStdString());
            app::estado().config.OrcaColunas = colunas;
            ASSERT_TRUE(quotes::Imprime_Comprovante(quotes::dadosDoOrcamento(db(), o, u"LOJA CENTRAL"_s, 1, false)));
            const auto& doc = gravacao->documents.back();
            const QStringList linhas = recibo_test::linhasImpressas(doc);
            ASSERT_EQ(linhas.size(), 33);
            EXPECT_EQ(linhas.mid(5, 2), (QStringList{u"JOAO"_s, u"RUA A 1"_s}));
            EXPECT_EQ(linhas.mid(7, 4), c.linhas);
            EXPECT_EQ(linhas[11], QString(40, u'-'));
            if (colunas == QLatin1String("40j")) {
                // Every line in its own row: the blank one takes row 7, 9 or 10.
                ASSERT_EQ(doc.pages.size(), 1u);
                for (int i = 1; i < int(doc.pages[0].texts.size()); ++i)
                    EXPECT_EQ(doc.pages[0].texts[i].y, (i - 1) * 240.0) << i;
            } else {
                EXPECT_EQ(doc.pages.size(), 6u);
            }
        }
    }
}

TEST_F(ComprovanteOrcamento, EightyColumnsFitTheStoreNameAfterASaveAndOnDemandApart)
{
    db().execute(u"UPDATE CatLoja SET Nome = '  LOJA CENTRAL DO BAIRRO NORTE' WHERE Código = 1"_s);
    db().execute(u"DELETE FROM CatTecnico WHERE Código = 1"_s);
    const QStringList avulso = imprimeAvulso(u"80"_s);
    ASSERT_GE(avulso.size(), 4);
    EXPECT_EQ(avulso[1], u"Quelvo & Riradirozod  Orçamento  #00000001 10/03/26 14:07 LOJA CENTRAL DO B Func:-00001"_s);
    EXPECT_EQ(avulso[3], u"00015  -  JOAO"_s);
    EXPECT_EQ(avulso[7], u"Código        Descrição do Produto                    Qtde.  $ Unitário    Sub-Total"_s);
    EXPECT_EQ(avulso[9], u"P02           PORCA                                   2            R$ 2,50         R$ 5,00"_s);
    EXPECT_EQ(avulso.size(), 23);

    // After a save, the name is cut first: its two leading blanks take two of the 17 places.
    auto o = quotes::carregaOrcamento(db(), 1).value();
    app::estado().config.OrcaColunas = u"80"_s;
    ASSERT_TRUE(quotes::Imprime_Comprovante(
        quotes::dadosDoOrcamento(db(), o, u"  LOJA CENTRAL DO BAIRRO NORTE"_s, 7, false)));
    EXPECT_EQ(recibo_test::linhasImpressas(gravacao->documents.back())[1],
              u"Quelvo & Riradirozod  Orçamento  #00000001 10/03/26 14:07 LOJA CENTRAL DO   Func:00007"_s);
}

TEST_F(ComprovanteOrcamento, FortyColumnsOnAnA5SheetBreakAtItsPrintableHeight)
{
    auto o = quotes::carregaOrcamento(db(), 1).value();
    for (int i = 0; i < 20; ++i)
        o.linhas.push_back(o.linhas[1]);
    auto& c = app::estado().config;
    c.OrcaColunas = u"40j"_s;
    c.cPapel = print::paper::A5;
    c.LinhasAntesOrca = 3;
    ASSERT_TRUE(quotes::Imprime_Comprovante(quotes::dadosDoOrcamento(db(), o, u"LOJA CENTRAL"_s, 1, false)));
    const auto& doc = gravacao->documents.back();
    ASSERT_GE(doc.pages.size(), 2u);
    EXPECT_EQ(doc.pages[0].texts.size(), 1u + 44u);   // the opening line, then rows 3 to 46
    // Every line lies on the sheet, 210 mm high (49.6 rows of 1/6 inch):
    // sixty rows would end 44 mm below it; the 47th ends at 199 mm.
    const double altura = print::paperSizeTwips(print::paper::A5)->height();
    for (const auto& pagina : doc.pages)
        for (const auto& t : pagina.texts)
            EXPECT_LE(t.y + 240.0, altura);
}

TEST_F(ComprovanteOrcamento, SavingPrintsAtOnceOrAfterTheQuestionAsConfigured)
{
    auto& c = app::estado().config;
    c.OrcaColunas = u"40"_s;
    for (const char* modo : {"I", "O", "N"}) {
        SCOPED_TRACE(modo);
        c.OrcaComp = QString::fromUtf8(modo);
        const size_t antes = gravacao->documents.size();
        Script script;
        script.acknowledgeOkBoxes();
        quotes::FrmOrca w;
        w.show();
        QApplication::setActiveWindow(&w);
        w.Alterar();
        script.answer(ui::Answer::Yes);            // "Confirma a Alteração ?"
        if (c.OrcaComp == u"O"_s)
            script.answer(ui::Answer::Yes);        // "Confirma impressão do Orçamento ?"
        w.Salvar();
        EXPECT_EQ(gravacao->documents.size(), antes + (c.OrcaComp == u"N"_s ? 0 : 1));
        EXPECT_EQ(script.pendingAnswers(), 0);
    }
}

namespace {

// The quotation window printing on demand from its menu, chosen with the
// access keys ("&Orçamento", "Imprimir &Relatório Avulso"), as the shop's
// switches stand at that moment.
struct ChavesDoOrcamento : ComprovanteOrcamento {
    // The lines printed, or none when no document reached the printer.
    std::optional<QStringList> imprimePeloMenu(quotes::FrmOrca& w)
    {
        const size_t antes = gravacao->documents.size();
        Script script;
        script.acknowledgeOkBoxes();
        script.answer(ui::Answer::Yes);   // "Confirma impressão do Orçamento ?"
        QTest::keyClick(foco() ? foco() : &w, Qt::Key_O, Qt::AltModifier);
        QWidget* menu = QApplication::activePopupWidget();
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return std::nullopt;
        QTest::keyClick(menu, Qt::Key_R);
        QApplication::processEvents();
        EXPECT_TRUE(script.finished()) << script.errors().join(u'\n').toStdString();
        EXPECT_EQ(script.messageTexts(), QStringList{u"Confirma impressão do Orçamento ?"_s});
        if (gravacao->documents.size() == antes)
            return std::nullopt;
        return recibo_test::linhasImpressas(gravacao->documents.back());
    }

    // One position of a switch string turned off ("N"), the others on.
    struct Posicao {
        int posicao;
        std::vector<int> somem;   // lines of the printout with every switch on that go
    };

    // Each position turned off alone takes exactly its lines out of the
    // printout with every switch on.
    void confere(quotes::FrmOrca& w, const QString& colunas, int tamanho, const std::vector<Posicao>& posicoes)
    {
        auto& c = app::estado().config;
        c.OrcaColunas = colunas;
        QString& chaves = colunas == u"80"_s ? c.ComprOrca8 : c.ComprOrca4;
        chaves = QString(tamanho, u'S');
        const auto todas = imprimePeloMenu(w);
        ASSERT_TRUE(todas);
        ASSERT_EQ(int(posicoes.size()), tamanho);
        for (const Posicao& p : posicoes) {
            SCOPED_TRACE(p.posicao);
            chaves = QString(tamanho, u'S');
            chaves[p.posicao - 1] = u'N';
            QStringList esperado = *todas;
            for (auto i = p.somem.rbegin(); i != p.somem.rend(); ++i)
                esperado.removeAt(*i);
            EXPECT_EQ(imprimePeloMenu(w), std::optional<QStringList>(esperado));
        }
        chaves = QString(tamanho, u'S');
    }
};

// Forty columns with the discount: 33 lines, the items from line 14.
const std::vector<ChavesDoOrcamento::Posicao> kPosicoes40 = {
    {1, {0}},   {2, {1}},   {3, {2}},   {4, {3}},   {5, {4}},   {6, {5}},   {7, {6}},
    {8, {7}},   {9, {8}},   {10, {9}},  {11, {10}}, {12, {11}},
    {13, {12, 15, 19}},           // the heading and every description line
    {14, {13, 16, 17, 20, 21}},   // the heading, every code line and sub-total
    {15, {18}},                   // the rule between items, not the one before the first
    {16, {}},   {17, {}},   {18, {22}}, {19, {23}},
    {20, {}},                     // no surcharge to leave out
    {21, {24}}, {22, {25}}, {23, {26}}, {24, {27}},
    {25, {28, 29, 30, 31}},       // three blank lines and the rule to sign on
    {26, {32}},
};

// Eighty columns with the discount: 23 lines.
const std::vector<ChavesDoOrcamento::Posicao> kPosicoes80 = {
    {1, {0}},  {2, {1}},  {3, {2}},  {4, {3}},  {5, {4}},  {6, {5}},  {7, {6}},
    {8, {7, 9, 11}},   // the heading and every item line
    {9, {10}},         // the rule between items
    {10, {}},  {11, {12}}, {12, {13}},
    {13, {}},          // no surcharge to leave out
    {14, {14}}, {15, {15}}, {16, {16}}, {17, {17}},
    {18, {18, 19, 20, 21}},
    {19, {22}},
};

} // namespace

TEST_F(ChavesDoOrcamento, EachFortyColumnSwitchLeavesOutItsOwnLinesOnly)
{
    auto w = abre();
    confere(*w, u"40"_s, 26, kPosicoes40);
    // The same switches on sheets.
    confere(*w, u"40j"_s, 26, kPosicoes40);
}

TEST_F(ChavesDoOrcamento, EachEightyColumnSwitchLeavesOutItsOwnLinesOnly)
{
    auto w = abre();
    confere(*w, u"80"_s, 19, kPosicoes80);
}

TEST_F(ChavesDoOrcamento, TheSurchargeLineHasASwitchOfItsOwn)
{
    db().execute(u"UPDATE CatOrca SET PercDesc = 0, PercAcres = 10, Total = 38.5 WHERE Documento = 1"_s);
    auto w = abre();
    auto& c = app::estado().config;
    struct Caso {
        const char* colunas;
        int tamanho, acrescimo, desconto, linha;
        const char* texto;
    };
    const Caso casos[] = {
        {"40", 26, 20, 21, 24, "       + Acréscimo --->          R$ 3,50"},
        {"80", 19, 13, 14, 14,
         "                                                         + Acréscimo --->          R$ 3,50"},
    };
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.colunas);
        c.OrcaColunas = QString::fromUtf8(k.colunas);
        QString& chaves = c.OrcaColunas == u"80"_s ? c.ComprOrca8 : c.ComprOrca4;
        chaves = QString(k.tamanho, u'S');
        const auto todas = imprimePeloMenu(*w);
        ASSERT_TRUE(todas);
        EXPECT_EQ(todas->at(k.linha), QString::fromUtf8(k.texto));
        // The discount's switch changes nothing; the surcharge's takes its line.
        chaves[k.desconto - 1] = u'N';
        EXPECT_EQ(imprimePeloMenu(*w), todas);
        chaves = QString(k.tamanho, u'S');
        chaves[k.acrescimo - 1] = u'N';
        QStringList sem = *todas;
        sem.removeAt(k.linha);
        EXPECT_EQ(imprimePeloMenu(*w), std::optional<QStringList>(sem));
    }
}

TEST_F(ChavesDoOrcamento, BlankLinesAfterTheFortyColumnReceiptsOnly)
{
    auto w = abre();
    auto& c = app::estado().config;
    for (const char* colunas : {"40", "40j", "80"}) {
        SCOPED_TRACE(colunas);
        c.OrcaColunas = QString::fromUtf8(colunas);
        c.OrcaEjetar = 0;
        const auto sem = imprimePeloMenu(*w);
        ASSERT_TRUE(sem);
        c.OrcaEjetar = 3;
        QStringList com = *sem;
        if (c.OrcaColunas != u"80"_s)
            com << QString() << QString() << QString();
        EXPECT_EQ(imprimePeloMenu(*w), std::optional<QStringList>(com));
        // The blank lines count for the page: the roll breaks after every
        // sixth line, the last one included.
        if (c.OrcaColunas == u"40"_s) {
            EXPECT_EQ(gravacao->documents.back().pages.size(), size_t(com.size() / 6 + 1));
        }
    }
    c.OrcaEjetar = 0;
}

TEST_F(ChavesDoOrcamento, FortyColumnsOnSheetsOtherThanA5BreakAfterTheSixtiethRow)
{
    // A quotation long enough for two sheets: 20 lines of four printed lines each.
    quotes::Orcamento o = quotes::carregaOrcamento(db(), 1).value();
    o.numero = 2;
    for (int i = 0; i < 18; ++i)
        o.linhas.push_back(o.linhas[1]);
    QStringList avisos;
    ASSERT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    auto w = abre();
    ASSERT_EQ(w->orcamento().numero, 2);
    auto& c = app::estado().config;
    c.OrcaColunas = u"40j"_s;
    c.LinhasAntesOrca = 3;
    for (int papel : {print::paper::Letter, print::paper::A4, print::paper::Legal}) {
        SCOPED_TRACE(papel);
        c.cPapel = papel;
        ASSERT_TRUE(imprimePeloMenu(*w));
        const auto& doc = gravacao->documents.back();
        ASSERT_GE(doc.pages.size(), 2u);
        EXPECT_EQ(doc.pages[0].texts.size(), 1u + 57u);   // the opening line, then rows 3 to 59
        EXPECT_EQ(doc.pages[0].texts.back().y, 59 * 240.0);
        EXPECT_EQ(doc.pages[1].texts[1].y, 3 * 240.0);
        EXPECT_EQ(doc.pages[1].paperSize, papel);
    }
}

TEST_F(ChavesDoOrcamento, AnUnknownLayoutPrintsNothingAndSaysNothing)
{
    auto w = abre();
    auto& c = app::estado().config;
    for (const char* colunas : {"40J", " 40", "", "80 ", "4", "120"}) {
        SCOPED_TRACE(colunas);
        c.OrcaColunas = QString::fromUtf8(colunas);
        EXPECT_EQ(imprimePeloMenu(*w), std::nullopt);
        EXPECT_FALSE(receipts::impressora().printing());
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// 11 × R$ 999.999,00 less R$ 989,00, stored as the total R$ 10.999.000,00
// and the percentage 0,00899: the window shows, and both receipt widths
// print, the discount that lies between the items and that total.
TEST_F(ComprovanteOrcamento, TheDiscountIsWhatLiesBetweenTheItemsAndTheStoredTotal)
{
    db().execute(u"UPDATE CatItem SET PreçoVenda1 = 999999 WHERE Coditem = 'P01'"_s);
    grava(2, 0.00899, {linha("P01", 11, 999999)}, 10999000);
    {
        quotes::FrmOrca w;   // on the last quotation
        ASSERT_EQ(w.Documento->text(), u"00000002"_s);
        EXPECT_EQ(w.Desconto->text(), u"R$ 989,00"_s);
        EXPECT_EQ(w.PercDesc->text(), u"00,00899"_s);
        EXPECT_EQ(w.Acrescimo->text(), u"R$ 0,00"_s);
        EXPECT_EQ(w.TotalCompra->text(), u"R$ 10.999.000,00"_s);
    }
    for (const char* colunas : {"40", "80"}) {
        SCOPED_TRACE(colunas);
        const QString texto = imprimeAvulso(QString::fromLatin1(colunas)).join(u'\n');
        EXPECT_FALSE(texto.contains(u"988,90"_s)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"Total ---> R$ 10.999.989,00"_s)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"- Desconto ---->        R$ 989,00"_s)) << texto.toStdString();
        EXPECT_TRUE(texto.contains(u"Total Geral ---> R$ 10.999.000,00"_s)) << texto.toStdString();
    }
}
