// The printed list of sale codes as pages of the recording printer.

#include "registers/FrmCodVenda.h"
#include "registers/codvenda_lista.h"
#include "registers/lojas_codvenda_fixture.h"

#include "platform/print/printer.h"
#include "platform/ui/testing.h"

#include <QAction>

using ui::Answer;
using ui::testing::Script;

namespace {

// Prints through a recording device instead of a real printer. The test and the printer share one
// recording, so what imprimeCodigosVenda or the window sends can be read back as text grids and
// compared row by row.
class ListaCodVendaTest : public LojaComBanco {
protected:
    ListaCodVendaTest() : gravacao(std::make_shared<print::Recording>()), impressora({print::Device::recorder(gravacao)}) {}

    // Each entry of parcelas is an already packed instalment text. CVQtdeParcelas takes the size
    // of the list, and the rest of the twelve columns get a single blank, the form of an unused
    // instalment. The list should hold at most twelve entries, since a longer one would raise the
    // count without storing the extra texts.
    void insere(const QString& codigo, const QString& descricao, const QString& tipo, const QStringList& parcelas)
    {
        // These values must stay in the order of the seven columns named in the INSERT. The fixed
        // S, N, S fill CVGeraCR, CVGeraComissao and CVConfirma, which is why the expected blocks
        // show Sim for receivables, Não for commission and Sim for confirmation.
        data::Values v{codigo, descricao, tipo, QStringLiteral("S"), QStringLiteral("N"), int(parcelas.size()),
                       QStringLiteral("S")};
        QString colunas;
        for (int i = 0; i < 12; ++i) {
            // The leading comma lets the names follow CVConfirma directly. Name and value are
            // added in the same pass, so they cannot get out of step.
            colunas += QStringLiteral(", CVParcela%1").arg(i + 1);
            v.push_back(i < parcelas.size() ? parcelas[i] : QStringLiteral(" "));
        }
        // Seven fixed placeholders and twelve repeated ones match the nineteen values in v.
        banco.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVGeraCR, CVGeraComissao, "
                                     "CVQtdeParcelas, CVConfirma%1) VALUES (?, ?, ?, ?, ?, ?, ?%2)")
                          .arg(colunas, QStringLiteral(", ?").repeated(12)),
                      v);
    }

    std::vector<QStringList> paginas() const
    {
        // A function that returns a value cannot use ASSERT, so the count is checked with EXPECT
        // and the emptiness test below keeps front() from being called on an empty list.
        std::vector<QStringList> p;
        EXPECT_EQ(gravacao->ended().size(), 1u);
        if (!gravacao->ended().empty())
            for (const auto& pagina : gravacao->ended().front()->pages)
                p.push_back(pagina.grid());
        return p;
    }

    // Must be declared before impressora, because members are initialised in declaration order and
    // the printer's device is built from this pointer.
    std::shared_ptr<print::Recording> gravacao;
    print::Printer impressora;
};

const QString kRegua = QString(110, u'-');   // columns 0 to 110

// With two lines in contas the block has 19 lines: three headings, the two account lines, a blank,
// the table heading and twelve instalments. The page tests cut out 19 rows on that basis. Entries
// of parcelas carry their own leading spaces, as they are joined straight to the label.
QStringList bloco(const QString& tipo, const QString& codigo, const QString& comissao, const QStringList& contas,
                  const QStringList& parcelas)
{
    QStringList l{QStringLiteral("Tipo : ") + tipo, QStringLiteral("Código : ") + codigo,
                  QStringLiteral("Gera Comissão para Funcionário : ") + comissao};
    l << contas << QString()
      << QStringLiteral("               Dias   (%)s/Total da Venda   Acresc.na Parcela  Quitada");
    // The number is padded to two digits, 01 to 12, and an instalment without an entry keeps its
    // bare label.
    for (int i = 0; i < 12; ++i)
        l << (QStringLiteral("Parcela %1").arg(i + 1, 2, 10, QLatin1Char('0')) + (i < parcelas.size() ? parcelas[i] : QString()));
    return l;
}

TEST_F(ListaCodVendaTest, AnA5PageWithOneSaleCodeAndItsRuleBelow)
{
    // The first text reads as 030 days, 050,00 percent, 000,00 surcharge and S, printed as Sim;
    // the second ends in N and prints Não.
    insere(QStringLiteral("1"), QStringLiteral("30/60"), QStringLiteral("V"),
           {QStringLiteral("030050,00000,00S"), QStringLiteral("060050,00002,50N")});
    // The spaces around the shop name are deliberate: the heading is expected to show it trimmed.
    registers::imprimeCodigosVenda(banco, impressora, {11, QStringLiteral("  Loja Central "),
                                                       QStringLiteral("Relatório de Códigos de Venda"), QDate(2026, 12, 13)});
    const auto p = paginas();
    ASSERT_EQ(p.size(), 1u);
    QStringList esperado{kRegua,
                         QStringLiteral("Quelvo & Riradirozod") + QString(30, u' ') + QStringLiteral("Relatório de Códigos de Venda"),
                         QStringLiteral("Loja Central"),
                         kRegua,
                         QStringLiteral("Página :  1") + QString(53 - 11, u' ') + QStringLiteral("Data : 13/12/2026"),
                         kRegua};
    esperado << bloco(QStringLiteral("Venda"), QStringLiteral("1           30/60"), QStringLiteral("Não"),
                      {QStringLiteral("Gera Contas a Receber : Sim"), QStringLiteral("Confirma Contas após a Venda : Sim")},
                      {QStringLiteral("     030           050,00              000,00          Sim"),
                       QStringLiteral("     060           050,00              002,50          Não")});
    esperado << QString() << kRegua;
    EXPECT_EQ(p[0], esperado) << p[0].join(u'\n').toStdString();
    EXPECT_EQ(gravacao->ended().front()->pages[0].paperSize, 11);
}

TEST_F(ListaCodVendaTest, ThreeCodesOnA4TakeTwoPagesWithAClosingRuleOnTheFirst)
{
    insere(QStringLiteral("01"), QStringLiteral("À vista"), QStringLiteral("V"), {QStringLiteral("000100,00000,00N")});
    insere(QStringLiteral("02"), QStringLiteral("Troca"), QStringLiteral("D"), {});
    insere(QStringLiteral("03"), QStringLiteral("Trinta"), QStringLiteral("V"), {QStringLiteral("030100,00000,00N")});
    registers::imprimeCodigosVenda(banco, impressora, {9, QStringLiteral("Loja"), QStringLiteral("Relatório de Códigos de Venda"),
                                                       QDate(2026, 1, 2)});
    const auto p = paginas();
    ASSERT_EQ(p.size(), 2u);
    // Stops the test here if the page is short, since row 61 is indexed below.
    ASSERT_EQ(p[0].size(), 62);   // rows 0 to 61, the closing rule last
    EXPECT_EQ(p[0][1], QStringLiteral("Quelvo & Riradirozod") + QString(43, u' ') + QStringLiteral("Relatório de Códigos de Venda"));
    EXPECT_EQ(p[0][4], QStringLiteral("Página :  1") + QString(79 - 11, u' ') + QStringLiteral("Data : 02/01/2026"));
    // The heading takes rows 0 to 5, so the first block fills rows 6 to 24.
    EXPECT_EQ(p[0].mid(6, 19), bloco(QStringLiteral("Venda"), QStringLiteral("01          À vista"), QStringLiteral("Não"),
                                     {QStringLiteral("Gera Contas a Receber : Sim"), QStringLiteral("Confirma Contas após a Venda : Sim")},
                                     {QStringLiteral("     000           100,00              000,00          Não")}));
    EXPECT_EQ(p[0][29], kRegua);
    // A return: two blank lines and the labels alone.
    EXPECT_EQ(p[0].mid(32, 19), bloco(QStringLiteral("Devolução"), QStringLiteral("02          Troca"), QStringLiteral("Não"),
                                      {QString(), QString()}, {}));
    EXPECT_EQ(p[0][61], kRegua);
    EXPECT_EQ(p[1][4].left(11), QStringLiteral("Página :  2"));
    // The block starts at row 6 again on the new page, which puts the code on row 7.
    EXPECT_EQ(p[1][7], QStringLiteral("Código : 03          Trinta"));
    EXPECT_EQ(p[1].size(), 30);   // the rule under the page's only code, no closing rule
    EXPECT_EQ(p[1].last(), kRegua);
}

TEST_F(ListaCodVendaTest, TheMenuAsksItsRightItsQuestionAndLeavesThePaperCodeAndTitleBehind)
{
    Script script;
    script.answer(Answer::Ok);   // the empty register on opening
    registers::FrmCodVenda janela;
    janela.setImpressora(&impressora);
    janela.show();
    // With no sale code stored, the menu shows only this notice and never reaches the question.
    script.answer(Answer::Ok);
    janela.MenImprimir()->trigger();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existe Código de Venda cadastrado !"));

    insere(QStringLiteral("01"), QStringLiteral("À vista"), QStringLiteral("V"), {QStringLiteral("000100,00000,00N")});
    // Cleared so that the 1 checked at the end cannot be a leftover from earlier.
    app::estado().config.cPapel = 0;
    script.answer(Answer::No);
    janela.MenImprimir()->trigger();
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma impressão do cadastro de Códigos de Vendas ?"));
    // Answering No must leave the recording without even a started document.
    EXPECT_TRUE(gravacao->documents.empty());

    script.answer(Answer::Yes);
    janela.MenImprimir()->trigger();
    EXPECT_TRUE(script.finished()) << script.errors().join(u'|').toStdString();
    ASSERT_EQ(gravacao->ended().size(), 1u);
    EXPECT_EQ(gravacao->ended().front()->pages[0].paperSize, 1);
    EXPECT_EQ(app::estado().config.cPapel, 1);
    EXPECT_EQ(app::estado().TextoDigitado, QStringLiteral("Relatório de Códigos de Venda"));
}

TEST_F(ListaCodVendaTest, WithoutAPrinterTheRunStopsWithItsMessageAndNothingIsSent)
{
    // Stored before the window opens, so the empty-register notice does not appear and the
    // complete message list below holds just the two texts.
    insere(QStringLiteral("01"), QStringLiteral("À vista"), QStringLiteral("V"), {QStringLiteral("000100,00000,00N")});
    Script script;
    registers::FrmCodVenda janela;
    // An empty device list plays the part of a machine with no printer installed.
    print::Printer nenhuma{std::vector<print::Device>{}};
    janela.setImpressora(&nenhuma);
    janela.show();
    // Yes accepts the question, then Ok closes the notice about the missing printer.
    script.answer({Answer::Yes, Answer::Ok});
    janela.MenImprimir()->trigger();
    EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Confirma impressão do cadastro de Códigos de Vendas ?"),
                                                  QStringLiteral("Não existe impressora instalada !")}));
    EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
    EXPECT_FALSE(nenhuma.printing());
    EXPECT_EQ(janela.cursor().shape(), Qt::ArrowCursor);   // the pointer is back to normal
}

} // namespace
