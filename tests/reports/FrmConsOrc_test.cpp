// The quotation queries: their statements' rows on a small shop, and the
// window driven by the keyboard as a clerk uses it.

#include "FrmConsOrc_fixture.h"

#include "FrmConsOrc_teclado.h"
#include "titulos_inteiros.h"
#include "app/FrmFP.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "reports/FrmConsOrc.h"

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using reports::ConsultaFuncionario;
using reports::ConsultaLoja;
using reports::CondicaoProduto;
using ui::testing::Script;

using ConsultasOrc = LojaDeConsultasOrc;

// Each case runs porFuncionarioOuLoja and compares its rows, the cells joined with "|". An
// employee or store with no quotation in the period keeps its row, with empty totals rather than
// zeros. March shows how the figures meet: ANA's 150,5 and 6,5 are the two stores' 100 + 50,5 and
// 5 + 1,5. The one-day case finds only the 50,5 quotation, so a bound that left out its own day
// would lose it.
TEST_F(ConsultasOrc, PerEmployeeAndPerStoreListEveryOneWithBothBoundsCounted)
{
    struct Caso {
        const char* nome;
        int tipo;
        QDate inicio, fim;
        QStringList linhas;
    };
    const Caso casos[] = {
        {"employees in March", ConsultaFuncionario, QDate(2008, 3, 1), QDate(2008, 3, 31),
         {"1|Supervisor||", "7|ANA|150,5|6,5", "8|BETO||"}},
        {"employees, April", ConsultaFuncionario, QDate(2008, 4, 1), QDate(2008, 4, 30),
         {"1|Supervisor|10|5", "7|ANA||", "8|BETO||"}},
        {"stores in March", ConsultaLoja, QDate(2008, 3, 1), QDate(2008, 3, 31),
         {"1|LOJA CENTRAL|100|5", "2|FILIAL|50,5|1,5"}},
        {"start after end", ConsultaLoja, QDate(2008, 3, 31), QDate(2008, 3, 1),
         {"1|LOJA CENTRAL||", "2|FILIAL||"}},
        {"one day, the end bound", ConsultaFuncionario, QDate(2008, 3, 31), QDate(2008, 3, 31),
         {"1|Supervisor||", "7|ANA|50,5|1,5", "8|BETO||"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(reports::porFuncionarioOuLoja(c.tipo, c.inicio, c.fim)), c.linhas);
    }
}

// Runs historicoDoProduto with a product condition and the column to order by, -1 standing for the
// default order. The row texts are shared by the cases, so a case differs only in which rows come
// and in what order.
TEST_F(ConsultasOrc, ProductHistoryRowsAndTheirOrders)
{
    struct Caso {
        const char* nome;
        CondicaoProduto produto;
        int coluna;
        QStringList linhas;
    };
    const QString l1p01 = QStringLiteral("P01|PARAFUSO|2|10/03/2008|10|JOAO|LOJA CENTRAL|1");
    const QString l1p02 = QStringLiteral("P02|PORCA|3||2,5|JOAO|LOJA CENTRAL|1");
    const QString l2p01 = QStringLiteral("P01|PARAFUSO|1,5||10|MARIA|FILIAL|2");
    const QString l3p02 = QStringLiteral("P02|PORCA|4|02/04/2008|2,5||LOJA CENTRAL|3");
    const QString l3x99 = QStringLiteral("X99||1||5||LOJA CENTRAL|3");
    // X99 comes up when no product is chosen, yet asking for its code gives no rows. Ordering by
    // column 3 follows the quotation's date, not the date shown in that column: the 02/04/2008 row
    // comes last, after rows whose date is empty. Rows that tie fall in order of description, an
    // empty one first, as with X99 before PORCA under quotation 3.
    const Caso casos[] = {
        {"every product", {}, -1, {l1p01, l2p01, l1p02, l3p02, l3x99}},
        {"one product", CondicaoProduto::daCaixa(QStringLiteral("P01")), -1, {l1p01, l2p01}},
        {"code case does not matter", CondicaoProduto::daCaixa(QStringLiteral("p01")), -1, {l1p01, l2p01}},
        {"a code with a quote finds nothing", CondicaoProduto::daCaixa(QStringLiteral("P0'1")), -1, {}},
        {"a deleted product is never chosen", CondicaoProduto::daCaixa(QStringLiteral("X99")), -1, {}},
        {"by quotation date", {}, 3, {l1p01, l1p02, l2p01, l3x99, l3p02}},
        {"by customer", {}, 5, {l3x99, l3p02, l1p01, l1p02, l2p01}},
        {"by store", {}, 6, {l2p01, l3x99, l1p01, l1p02, l3p02}},
        {"by quotation", {}, 7, {l1p01, l1p02, l2p01, l3x99, l3p02}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        EXPECT_EQ(linhas(reports::historicoDoProduto(c.produto, c.coluna)), c.linhas);
    }
    // Quantity and unit price are columns that give no order of their own.
    EXPECT_FALSE(reports::colunaReordena(2));
    EXPECT_FALSE(reports::colunaReordena(4));
}

TEST_F(ConsultasOrc, ProductHistoryTotalsAndCaption)
{
    // An empty condition totals all five lines, X99 included: 2 + 3 + 1,5 + 4 + 1 = 11,5 items.
    // The value below adds quantity times price line by line: 2 × 10, 3 × 2,5, 1,5 × 10, 4 × 2,5
    // and 1 × 5, which makes 57,5.
    auto t = reports::totaisDoHistorico(loja.db, {});
    EXPECT_DOUBLE_EQ(t.quantidade, 11.5);
    EXPECT_DOUBLE_EQ(t.valor, 20 + 7.5 + 15 + 10 + 5);
    // With no matching line the totals must come out as zeros that the caption can still format,
    // not as empty text.
    t = reports::totaisDoHistorico(loja.db, CondicaoProduto::daCaixa(QStringLiteral("NADA")));
    EXPECT_EQ(reports::legendaDoHistorico(t),
              QStringLiteral("Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : 0"
                             " - Total do Valor Orçado : R$ 0,00"));
    // Given figures, with no query behind them, pin the format: the quantity keeps just the
    // decimals it has, while money takes a thousands point and two places.
    EXPECT_EQ(reports::legendaDoHistorico({12.5, 1234.5}),
              QStringLiteral("Histórico de Orçamento do Produto - Quantidade de Produtos relacionados : 12,5"
                             " - Total do Valor Orçado : R$ 1.234,50"));
}

namespace {

// Holds the window under test, shown and active with the given printer, and sends it keys through
// the focus, so a test also checks where the focus went. The window gets the printer by address,
// so the printer must outlive its use there.
struct Janela {
    explicit Janela(print::Printer& impressora)
    {
        w.setImpressora(&impressora);
        w.show();
        QApplication::setActiveWindow(&w);
        QApplication::processEvents();
    }
    void tecla(QKeyCombination k) { teclaNoFoco(w, k); }
    // Types over whatever the focused box holds. Unlike tecla it does not fall back to the window,
    // so a widget must have the focus before the call.
    void digita(const QString& texto)
    {
        QApplication::processEvents();   // the box entered has selected its text
        QTest::keyClicks(QApplication::focusWidget(), texto);
        QApplication::processEvents();
    }
    // Reads the cells as the grid displays them, so money appears as "R$ 150,50" where the query's
    // own rows have 150,5.
    QStringList grade()
    {
        QStringList l;
        for (int r = 0; r < w.Lista()->recordCount(); ++r) {
            QStringList c;
            for (int col = 0; col < w.Lista()->model()->columnCount(); ++col)
                c << w.Lista()->cellText(r, col);
            l << c.join(u'|');
        }
        return l;
    }
    reports::FrmConsOrc w;
};

} // namespace

// Follows one employee query through its states: no mode chosen, period being typed, result shown,
// printed, and cleared again. The steps build on each other, so their order matters.
TEST_F(ConsultasOrc, PerEmployeeFromTheKeyboardThenPrinted)
{
    Script script;
    Janela j(impressora);
    auto& w = j.w;
    EXPECT_FALSE(w.acao(QStringLiteral("MenProcess"))->isEnabled());
    EXPECT_FALSE(w.acao(QStringLiteral("MenImprime"))->isEnabled());
    w.Toolbar1()->click(QStringLiteral("KeyOrcaFun"));
    EXPECT_EQ(w.TipoConsulta(), ConsultaFuncionario);
    EXPECT_TRUE(w.DadosSel()->isVisible());
    EXPECT_FALSE(w.CodProd()->isVisible());
    EXPECT_EQ(QApplication::focusWidget(), w.DataI());
    const QString hoje = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_EQ(w.DataI()->text(), hoje);
    // While a query is open, the other modes and the way back are closed until Ctrl+L clears it,
    // as checked at the end.
    for (const char* nome : {"MenVolta", "MenHist", "MenCompFun", "MenLoja"})
        EXPECT_FALSE(w.acao(QString::fromUtf8(nome))->isEnabled()) << nome;

    // Only digits are typed; the box's mask supplies the slashes. They replace today's date, which
    // the box selected on entry.
    j.digita(QStringLiteral("01032008"));
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), w.DataF());
    j.digita(QStringLiteral("31032008"));
    j.tecla(Qt::Key_Return);   // stays, runs nothing
    EXPECT_EQ(QApplication::focusWidget(), w.DataF());
    EXPECT_FALSE(w.Lista()->isVisible());
    j.tecla(Qt::CTRL | Qt::Key_S);
    EXPECT_TRUE(w.Lista()->isVisible());
    // Once the result is on screen the period is locked, so the dates printed later are those the
    // rows were read with.
    EXPECT_FALSE(w.DadosSel()->isEnabled());
    EXPECT_EQ(w.legenda()->text(), QStringLiteral("Orçamento por Funcionário"));
    EXPECT_EQ(j.grade(), (QStringList{QStringLiteral("1|Supervisor||"), QStringLiteral("7|ANA|R$ 150,50|6,5"),
                                      QStringLiteral("8|BETO||")}));
    EXPECT_EQ(w.Lista()->recordsetModel()->caption(3), QStringLiteral("Quantidade de Itens"));
    EXPECT_EQ(w.Lista()->editTriggers(), QAbstractItemView::NoEditTriggers);
    confereTitulos(w.Lista());

    // The answer is set before the key, because the confirmation opens while the key press is
    // still being handled.
    script.answer(ui::Answer::Yes);
    j.tecla(Qt::Key_F11);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma Impressão da Consulta ?")});
    // An assertion that stops the test, since the next line takes the first recorded print job and
    // there must be one.
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const QStringList pagina = gravacao->ended().front()->pages.at(0).grid();
    EXPECT_TRUE(pagina.value(1).endsWith(QStringLiteral("Orçamentos por Funcionário-De 01/03/2008 a 31/03/2008")));
    // Columns are fixed by padding: the code has five digits, the name starts at position 7, the
    // money at 7 + 45 + 2 = 54 and the quantity at 54 + 18 + 2 = 74, counted from 0.
    EXPECT_EQ(pagina.value(9), QStringLiteral("00007  ") + QStringLiteral("ANA").leftJustified(45) + QStringLiteral("  ")
                                   + QStringLiteral("R$ 150,50").leftJustified(18) + QStringLiteral("  6,5"));
    // Printing also leaves the report's title in the application's shared state.
    EXPECT_EQ(app::estado().TextoDigitado, QStringLiteral("Orçamentos por Funcionário-De 01/03/2008 a 31/03/2008"));

    j.tecla(Qt::CTRL | Qt::Key_L);
    EXPECT_FALSE(w.Lista()->isVisible());
    EXPECT_FALSE(w.DadosSel()->isVisible());
    EXPECT_TRUE(w.CodProd()->isVisible());
    EXPECT_FALSE(w.CodProd()->isEnabled());
    EXPECT_TRUE(w.acao(QStringLiteral("MenVolta"))->isEnabled());
    EXPECT_FALSE(w.acao(QStringLiteral("MenImprime"))->isEnabled());
}

// Leaving an empty start box fills in the earliest date, while an impossible date is reported and
// keeps the focus in its box. Running the query settles for a default instead of stopping.
TEST_F(ConsultasOrc, PeriodBoxesDefaultAndRefuseInvalidDates)
{
    Script script;
    script.acknowledgeOkBoxes();
    Janela j(impressora);
    auto& w = j.w;
    w.Toolbar1()->click(QStringLiteral("KeyOrcaLoja"));
    w.DataI()->clearEntry();
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(w.DataI()->text(), QStringLiteral("01/01/1900"));
    w.DataF()->clearEntry();
    j.digita(QStringLiteral("31022024"));
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Data Inválida !")});
    EXPECT_EQ(QApplication::focusWidget(), w.DataF());
    EXPECT_EQ(w.DataF()->text(), QStringLiteral("31/02/2024"));   // stays for correction
    j.tecla(Qt::Key_Up);
    EXPECT_EQ(QApplication::focusWidget(), w.DataI());
    // The run reads the boxes: an invalid end becomes 31/12/3000.
    j.tecla(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(w.DataF()->text(), QStringLiteral("31/12/3000"));
    // From 01/01/1900 to 31/12/3000 every quotation counts, so the central store adds March and
    // April: 100 + 10 = 110 and 5 + 5 = 10 items.
    EXPECT_EQ(j.grade(), (QStringList{QStringLiteral("1|LOJA CENTRAL|R$ 110,00|10"),
                                      QStringLiteral("2|FILIAL|R$ 50,50|1,5")}));
    EXPECT_EQ(w.Lista()->recordsetModel()->caption(1), QStringLiteral("Loja"));
}

// Goes from one product to a new order and then to all products in the same window, so each run
// must replace what the one before it left.
TEST_F(ConsultasOrc, ProductHistoryFromTheKeyboardWithTheResort)
{
    Script script;
    Janela j(impressora);
    auto& w = j.w;
    j.w.acao(QStringLiteral("MenHist"))->trigger();
    EXPECT_EQ(QApplication::focusWidget(), w.CodProd());
    j.digita(QStringLiteral("P01"));
    j.tecla(Qt::Key_Return);
    EXPECT_EQ(w.DescProd()->text(), QStringLiteral("PARAFUSO"));
    EXPECT_EQ(QApplication::focusWidget(), w.DescProd());
    j.tecla(Qt::CTRL | Qt::Key_S);
    // The caption totals only the chosen product's lines: 2 + 1,5 = 3,5 items and 20 + 15 = 35.
    EXPECT_EQ(w.legenda()->text(), QStringLiteral("Histórico de Orçamento do Produto - Quantidade de Produtos"
                                                  " relacionados : 3,5 - Total do Valor Orçado : R$ 35,00"));
    // The grid pads the quotation number to eight digits, where the query itself gives a plain 1
    // or 2.
    EXPECT_EQ(j.grade(), (QStringList{QStringLiteral("P01|PARAFUSO|2|10/03/2008|R$ 10,00|JOAO|LOJA CENTRAL|00000001"),
                                      QStringLiteral("P01|PARAFUSO|1,5||R$ 10,00|MARIA|FILIAL|00000002")}));
    EXPECT_EQ(w.Lista()->recordsetModel()->caption(2), QStringLiteral("Quantidade Recebida"));

    // A click on "Loja" orders by store; the caption stays.
    emit w.Lista()->headClicked(6);
    EXPECT_EQ(j.grade().value(0).section(u'|', 6, 6), QStringLiteral("FILIAL"));
    EXPECT_EQ(w.Lista()->recordsetModel()->caption(7), QStringLiteral("Orçamento"));

    // Every product: the description box shows "[Todos]".
    w.CodProd()->setFocus();
    w.CodProd()->clear();
    j.tecla(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(w.DescProd()->text(), QStringLiteral("[Todos]"));
    EXPECT_EQ(w.Lista()->recordCount(), 5);
    // No message may have appeared at any step, the run with an empty code included.
    EXPECT_TRUE(script.messages().empty());
}

// 2,3 has no exact single-precision form, so widened to double it is about 2,29999995. Both the
// grid and the printed page must still show 2,3.
TEST_F(ConsultasOrc, ASinglePrecisionQuantityShowsAndPrintsAsTheFieldHoldsIt)
{
    // 2,3 as a single-precision field holds it.
    linha(2, "P02", double(2.3f), 4, {});
    Script script;
    Janela j(impressora);
    auto& w = j.w;
    j.w.acao(QStringLiteral("MenHist"))->trigger();
    j.digita(QStringLiteral("P02"));
    j.tecla(Qt::Key_Return);
    j.tecla(Qt::CTRL | Qt::Key_S);
    // P02 already has lines in quotations 1 and 3; the one added to quotation 2 makes three.
    ASSERT_EQ(w.Lista()->recordCount(), 3);
    QStringList quantidades;
    for (int r = 0; r < w.Lista()->recordCount(); ++r)
        quantidades << w.Lista()->cellText(r, 2);
    EXPECT_TRUE(quantidades.contains(QStringLiteral("2,3"))) << quantidades.join(u' ').toStdString();
    confereTitulos(w.Lista());

    script.answer(ui::Answer::Yes);
    j.tecla(Qt::Key_F11);
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const QStringList pagina = gravacao->ended().front()->pages.at(0).grid();
    // The quantity fills a field of 15 characters, 3 for "2,3" and 12 blanks. Only the start of
    // the line is compared, so what follows the date label does not matter.
    const QString esperada = QStringLiteral("Quantidade : 2,3") + QString(12, u' ') + QStringLiteral(" Data da Venda : ");
    EXPECT_TRUE(std::any_of(pagina.begin(), pagina.end(), [&](const QString& l) { return l.startsWith(esperada); }))
        << pagina.join(u'\n').toStdString();
}

TEST_F(ConsultasOrc, AnUnknownCodeOpensThePickListOnTheTypedText)
{
    Script script;
    Janela j(impressora);
    j.w.Toolbar1()->click(QStringLiteral("KeyHistorico"));
    j.digita(QStringLiteral("0"));   // in both codes
    // Set before Return is pressed, because the dialog blocks that key press until it is closed;
    // the reject lets the press return.
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FrmFP"));
        EXPECT_EQ(app::estado().SQLProcuraValores.size(), 1u);
        d.reject();
    });
    j.tecla(Qt::Key_Return);
    // Proves that the dialog did open; without it the checks inside the handler could be skipped
    // unnoticed.
    EXPECT_EQ(script.modals().size(), 1);
}

TEST_F(ConsultasOrc, ModesAskTheirRights)
{
    // Gives user 2 a string of 79 rights with "NNN" at positions 40 to 42, counted from 0, which
    // denies the three modes tried below.
    loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'C', 'c', ?)"),
                    {QString(79, u'S').replace(40, 3, QStringLiteral("NNN"))});
    app::estado().CodUsuario = 2;
    Script script;
    script.acknowledgeOkBoxes();
    Janela j(impressora);
    for (const char* chave : {"KeyHistorico", "KeyOrcaFun", "KeyOrcaLoja"})
        j.w.Toolbar1()->click(QString::fromUtf8(chave));
    // One refusal for each key: a refused mode leaves the window free to try the next, with no
    // query type set.
    EXPECT_EQ(script.messageTexts(), QStringList(3, QStringLiteral("Você não tem permissão para acessar esta Rotina !")));
    EXPECT_EQ(j.w.TipoConsulta(), 0);
    EXPECT_TRUE(j.w.acao(QStringLiteral("MenVolta"))->isEnabled());
}

TEST_F(ConsultasOrc, TheReportSaysWhenThereIsNothingOrNoPrinter)
{
    Script script;
    script.acknowledgeOkBoxes();
    Janela j(impressora);
    auto& w = j.w;
    w.Toolbar1()->click(QStringLiteral("KeyHistorico"));
    // A code typed and run without leaving its box: nothing matches.
    w.CodProd()->setText(QStringLiteral("NADA"));
    j.tecla(Qt::CTRL | Qt::Key_S);
    EXPECT_EQ(w.Lista()->recordCount(), 0);
    j.tecla(Qt::Key_F11);
    // This is the only message so far, so an empty result is reported without first asking to
    // confirm the printing.
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não existem informações a serem impressas !")});

    // No printer at all: said, nothing left printing, the pointer back.
    print::Printer nenhuma{std::vector<print::Device>{}};
    w.setImpressora(&nenhuma);
    w.CodProd()->setFocus();
    w.CodProd()->clear();
    j.tecla(Qt::CTRL | Qt::Key_S);
    script.answer(ui::Answer::Yes);
    j.tecla(Qt::Key_F11);
    // Index 2 is the third message of the test, after the notice of the empty result and the
    // confirmation answered just above.
    EXPECT_EQ(script.messageTexts().value(2), QStringLiteral("Não existe impressora instalada !"));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(nenhuma.printing());
    EXPECT_TRUE(w.isVisible());
}
