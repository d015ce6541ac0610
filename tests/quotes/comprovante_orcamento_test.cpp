#include "loja_orcamentos.h"

#include "app/gravacao.h"
#include "platform/print/paper.h"
#include "platform/ui/testing.h"
#include "quotes/FrmOrca.h"
#include "quotes/comprovante_orcamento.h"
#include "receipts/imprime.h"
#include "receipts/recibo_fixture.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

// A stored quotation of two lines with a discount, shown by the window, and
// a recording printer in place of the machine's.
struct ComprovanteOrcamento : LojaDeOrcamentos {
    ComprovanteOrcamento()
    {
        quotes::Orcamento o;
        o.numero = 1;
        o.codCli = 15;
        o.codFuncionario = 1;
        o.dtPedido = QDate(2026, 3, 10);
        o.percDesc = 10;
        o.linhas = {linha("P02", 2, 2.5), linha("P01", 3, 10)};
        o.total = 31.5;
        QStringList avisos;
        EXPECT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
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
                           u"                          CEP:"_s,
                           u"                             Estado :"_s,
                           u"CGC/CPF ......:"_s,
                           u"Insc.Estadual :"_s,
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
