// The sales query window driven by the keyboard, as a clerk uses it.

#include "cons_venda_fixture.h"
#include "linhas_por_execucao.h"
#include "titulos_inteiros.h"
#include "support/celulas_inteiras.h"

#include "app/ajuda.h"
#include "platform/os/format.h"
#include "platform/os/help.h"
#include "platform/print/printer.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "reports/FrmConsVenda.h"
#include "support/layer_clock.h"
#include "support/peer.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using namespace cons_venda_teste;
using namespace reports;
using namespace Qt::StringLiterals;
using ui::Answer;
using ui::testing::Script;
using registros_teste::aperta;
using registros_teste::ativa;
using registros_teste::digita;
using registros_teste::tecla;

namespace {

// A shortcut of the window's menus, as the keyboard gives it.
void atalho(QWidget* janela, const QKeySequence& seq)
{
    // Qt resolves a shortcut from the widget that has the focus, so the key goes there, and to the
    // window itself when nothing is focused. Only the first chord of `seq` is sent.
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : janela;
    QTest::keyClick(alvo, seq[0].key(), seq[0].keyboardModifiers());
    QApplication::processEvents();
}

// The base of the window tests. It builds the shop, the message script and a recording printer,
// but not the window: that waits for abre(), so that a test can first change the database or the
// user.
class JanelaDeConsultas : public ::testing::Test {
protected:
    JanelaDeConsultas()
    {
        // app::estado() is shared by the whole process, so the user and the shop name are set
        // again for each test. A test that needs another user overrides this before abre().
        app::estado().CodUsuario = 1;
        app::estado().NomeLoja = u"Loja Central"_s;
        // The recorder is held both here and by the printer's device. What the window prints can
        // therefore be read back through `gravacao`.
        gravacao = std::make_shared<print::Recording>();
        impressora = std::make_unique<print::Printer>(std::vector<print::Device>{print::Device::recorder(gravacao)});
    }
    void abre()
    {
        // The window works on this very printer, not on a copy: emptying its device list later,
        // with the window open, is enough for the window to find no printer.
        janela = std::make_unique<FrmConsVenda>(*impressora);
        janela->show();
        ativa(*janela);
    }
    template <class T>
    T* filho(const char* nome) const
    {
        // findChild gives null when no child has both this name and this type, and callers use the
        // result directly, so the name must match exactly. It is read as UTF-8 because some names
        // are accented, such as "MenBuscaRápida".
        return janela->findChild<T*>(QString::fromUtf8(nome));
    }
    QAction* menu(const char* nome) const { return filho<QAction>(nome); }
    ui::MaskedEdit* data(const char* nome) const { return filho<ui::MaskedEdit>(nome); }
    QLineEdit* caixa(const char* nome) const { return filho<QLineEdit>(nome); }
    ui::DataGrid* lista() const { return filho<ui::DataGrid>("Lista"); }
    // The click goes by the button's key and not by its position. The pending events run before
    // the caller looks at the window.
    void toolbar(const char* chave) { janela->Toolbar1()->click(QString::fromLatin1(chave)); QApplication::processEvents(); }
    QWidget* foco() const { return QApplication::focusWidget(); }
    QStringList linha(int r) const
    {
        // The row as the clerk reads it: one formatted text per column, in the order of the
        // model's columns, so that a whole row compares with a list of strings.
        QStringList l;
        for (int c = 0; c < lista()->recordsetModel()->columnCount(); ++c)
            l << lista()->cellText(r, c);
        return l;
    }
    // The period boxes typed and entered: the first moves on, the last runs.
    void periodo(const char* inicio, const char* fim)
    {
        // The focus must already be in the first date box. Only digits are typed, since the mask
        // supplies the slashes: "01012009" becomes 01/01/2009. The second Enter runs the query, so
        // the list is filled on return.
        digita(QString::fromLatin1(inicio));
        aperta();
        digita(QString::fromLatin1(fim));
        aperta();
    }
    // Lets the window's event loop run until a product history's totals
    // are complete: a bounded number of passes, never a wait on the clock.
    void esperaTotais()
    {
        // The totals are summed in steps taken from the event loop, so they advance only while
        // events are processed. The limit turns a sum that never ends into a failure instead of a
        // hang.
        for (int i = 0; i < 10000 && janela->somandoTotais(); ++i)
            QApplication::processEvents();
        ASSERT_FALSE(janela->somandoTotais());
    }
    // Another workstation (a process of its own) records sale 10 of
    // 05/01/2009: 10 of "X" at R$ 3,00.
    void outraEstacaoVende()
    {
        // The sale is written through a separate process with its own connection to the same
        // database file, opened as shared while the window's connection stays open. Each reply
        // must be "ok" before the next command goes out.
        testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
        ASSERT_EQ(outra.send(u"open %1 shared"_s.arg(db::databasePath(loja.pasta))), "ok");
        // Total 30 agrees with the line that follows, 10 at 3. The date falls in January 2009, so
        // the sale belongs to the periods that the tests calling this have on the screen.
        ASSERT_EQ(outra.send(u"exec INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, "
                             "QualPreço, CodiVenda, TipoDoc, VD) VALUES (10, 1, 1, 7, '2009-01-05', 30, '1', '01', 'V', 'V')"_s),
                  "ok");
        ASSERT_EQ(outra.send(u"exec INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário) "
                             "VALUES (10, 'X', 99, 10, 3)"_s),
                  "ok");
        outra.send(u"quit"_s);
    }
    QString legenda() const { return filho<QLabel>("LegendaLista")->text(); }
    bool consultasHabilitadas() const
    {
        // True only if buttons 1 to 8 and the eight menus are all on; the first one found off ends
        // the check.
        for (int i = 1; i <= 8; ++i)
            if (!janela->Toolbar1()->isButtonEnabled(i))
                return false;
        for (const char* m : {"MenVolta", "MenHist", "MenCompFun", "MenLoja", "MenCodv", "MenAcres", "mendesc",
                              "MenAgrupados"})
            if (!menu(m)->isEnabled())
                return false;
        return true;
    }
    bool consultasDesabilitadas() const
    {
        // Not the opposite of consultasHabilitadas(): here every one must be off, so a
        // half-enabled window fails both checks. Button 9 is passed over because it is the one
        // that is on while a question is open.
        for (int i = 1; i <= 9; ++i)
            if (i != 9 && janela->Toolbar1()->isButtonEnabled(i))
                return false;
        for (const char* m : {"MenVolta", "MenHist", "MenCompFun", "MenLoja", "MenCodv", "MenAcres", "mendesc",
                              "MenAgrupados"})
            if (menu(m)->isEnabled())
                return false;
        return true;
    }

    // Members are destroyed in reverse order, so the window goes first, while the printer, the
    // script and the database it uses still exist. Keep `janela` last.
    LojaDeConsultas loja;
    Script script;
    std::shared_ptr<print::Recording> gravacao;
    std::unique_ptr<print::Printer> impressora;
    std::unique_ptr<FrmConsVenda> janela;
};

// Checks the state before any query is chosen, then that Esc closes the window in that state but
// not while a question is open.
TEST_F(JanelaDeConsultas, OpensInTheChoiceStateWhereEscGoesBack)
{
    abre();
    EXPECT_EQ(janela->windowTitle(), u"Quelvo & Riradirozod - Consultas e Impressões de Vendas"_s);
    EXPECT_TRUE(consultasHabilitadas());
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(9));
    EXPECT_FALSE(janela->Toolbar1()->isButtonEnabled(10));
    for (const char* m : {"MenCancel", "MenProcess", "MenImprime"})
        EXPECT_FALSE(menu(m)->isEnabled()) << m;
    EXPECT_TRUE(menu("MenBuscaRápida")->isEnabled());
    EXPECT_EQ(menu("MenImprime")->shortcut(), QKeySequence(Qt::Key_F11));
    // The two lists take turns: "listaaux" shows while there is no result and "Lista" once a query
    // has run.
    EXPECT_TRUE(filho<QTableWidget>("listaaux")->isVisible());
    EXPECT_FALSE(lista()->isVisible());
    EXPECT_FALSE(filho<QWidget>("DadosSel")->isVisible());
    EXPECT_FALSE(filho<QWidget>("TipoVenda")->isVisible());
    // The product boxes are visible but disabled here; choosing the product history is what
    // enables them.
    EXPECT_FALSE(data("dataprodini")->isEnabled());
    EXPECT_FALSE(caixa("CodProd")->isEnabled());
    EXPECT_EQ(janela->TipoConsulta(), consulta::Nenhuma);
    // While a question is open "Volta" is off, and so is Esc.
    toolbar("KeyAgrup");
    tecla(janela.get(), Qt::Key_Escape);
    EXPECT_TRUE(janela->isVisible());
    // Cancelling brings back the choice state, which the second Esc needs in order to close the
    // window.
    toolbar("KeyCancelar");
    ASSERT_TRUE(consultasHabilitadas());
    tecla(janela.get(), Qt::Key_Escape);
    EXPECT_FALSE(janela->isVisible());
}

// Follows one query through its whole course: question, defaults, result, cancel. Each stage
// checks what is shown, what is enabled and where the focus is.
TEST_F(JanelaDeConsultas, GroupedProductsFromEmptyBoxesCoverEveryDateAndCancelGoesBack)
{
    abre();
    toolbar("KeyAgrup");
    EXPECT_EQ(janela->TipoConsulta(), consulta::Agrupados);
    EXPECT_TRUE(consultasDesabilitadas());
    EXPECT_TRUE(janela->Toolbar1()->isButtonEnabled(9));
    EXPECT_TRUE(menu("MenProcess")->isEnabled());
    EXPECT_EQ(filho<QLabel>("Label1_3")->text(), u"Consulta de Produtos Vendidos - Agrupado"_s);
    EXPECT_FALSE(caixa("CodProd")->isVisible());
    // At 15 twips a pixel, 5160 / 15 = 344.
    EXPECT_EQ(filho<QWidget>("DadosSel")->width(), 344);   // 5160 twips: the store and type pickers are off it
    ASSERT_EQ(foco(), data("DataI"));
    // Both boxes start with today's date, so a test that wants them empty has to clear them first.
    const QString hoje = QDate::currentDate().toString(u"dd/MM/yyyy"_s);
    EXPECT_EQ(data("DataI")->text(), hoje);
    EXPECT_EQ(data("DataF")->text(), hoje);

    // Emptied and entered, each box takes its default; Enter in the last runs.
    data("DataI")->clearEntry();
    aperta();
    EXPECT_EQ(data("DataI")->text(), u"01/01/1900"_s);
    ASSERT_EQ(foco(), data("DataF"));
    data("DataF")->clearEntry();
    aperta();
    EXPECT_EQ(data("DataF")->text(), u"31/12/3000"_s);
    ASSERT_TRUE(lista()->isVisible());
    EXPECT_EQ(foco(), lista());
    // For this kind of query the question is locked while the result shows. A product history
    // differs: its boxes stay open for another run.
    EXPECT_FALSE(filho<QWidget>("DadosSel")->isEnabled());
    EXPECT_TRUE(menu("MenImprime")->isEnabled());
    EXPECT_EQ(filho<QLabel>("LegendaLista")->text(), u"Consulta de Produtos Vendidos - Agrupado"_s);
    ASSERT_EQ(lista()->recordCount(), 3);
    EXPECT_EQ(linha(0), (QStringList{u"P"_s, u"Papel"_s, u"3"_s, u"R$ 30,00"_s}));
    EXPECT_EQ(linha(1), (QStringList{u"X"_s, u"Caneta"_s, u"18"_s, u"R$ 1.043,00"_s}));   // with the sales around January
    EXPECT_EQ(lista()->recordsetModel()->headerData(3, Qt::Horizontal).toString(), u"Valor Vendido"_s);
    // A width in whole pixels can't hit 4000 twips exactly: 4000 / 15 is 266.67, so 266 pixels
    // give 3990 and 267 give 4005. The tolerance is one pixel.
    EXPECT_NEAR(lista()->columnWidthTwips(1), 4000, 15);   // whole pixels

    atalho(janela.get(), QKeySequence(u"Ctrl+L"_s));
    EXPECT_TRUE(consultasHabilitadas());
    EXPECT_FALSE(lista()->isVisible());
    EXPECT_TRUE(filho<QTableWidget>("listaaux")->isVisible());
    EXPECT_FALSE(menu("MenImprime")->isEnabled());
    EXPECT_TRUE(filho<QLabel>("LegendaLista")->text().isEmpty());
    EXPECT_TRUE(caixa("CodProd")->isVisible());
    EXPECT_FALSE(caixa("CodProd")->isEnabled());
    // The kind of the last query survives a cancel, so TipoConsulta() alone can't tell whether a
    // question is open.
    EXPECT_EQ(janela->TipoConsulta(), consulta::Agrupados);   // kept by a cancel
}

// The defaults depend on the boxes: the product history runs from 01/01/2000 to today, the other
// period boxes from 01/01/1900 to 31/12/3000.
TEST_F(JanelaDeConsultas, EmptyBoxesTakeTheirDefaultsOnEnterOrWhenTheQueryRuns)
{
    abre();
    toolbar("KeyHistorico");
    aperta();   // an empty code: no look-up, on to the description
    ASSERT_EQ(foco(), caixa("DescProd"));
    aperta();
    ASSERT_EQ(foco(), data("dataprodini"));
    data("dataprodini")->clearEntry();
    aperta();
    EXPECT_EQ(data("dataprodini")->text(), u"01/01/2000"_s);
    ASSERT_EQ(foco(), data("dataprodfin"));
    data("dataprodfin")->clearEntry();
    aperta();
    EXPECT_EQ(data("dataprodfin")->text(), QDate::currentDate().toString(u"dd/MM/yyyy"_s));
    // With no code the history covers every product, and the description box says so once the
    // query has run.
    EXPECT_EQ(caixa("DescProd")->text(), u"[Todos]"_s);
    EXPECT_EQ(lista()->recordCount(), 8);   // every product's TipoDoc V lines from 2000 on

    // Run from the menu with both period boxes empty: 01/01/1900 to 31/12/3000, shown in the boxes.
    atalho(janela.get(), QKeySequence(u"Ctrl+L"_s));
    toolbar("KeyLoja");
    data("DataI")->clearEntry();
    data("DataF")->clearEntry();
    // No box is left with Enter this time. The run itself has to fill in the defaults, and the
    // boxes must then show the period that was really queried.
    atalho(janela.get(), QKeySequence(u"Ctrl+S"_s));
    EXPECT_EQ(data("DataI")->text(), u"01/01/1900"_s);
    EXPECT_EQ(data("DataF")->text(), u"31/12/3000"_s);
    EXPECT_EQ(linha(0), (QStringList{u"1"_s, u"Loja Central"_s, u"R$ 2.190,00"_s, u"15"_s}));
}

// A refused date must not let the query run: the box falls back to today and keeps the focus.
TEST_F(JanelaDeConsultas, AnImpossibleDateSaysSoAndLeavesTodayInTheBox)
{
    abre();
    toolbar("KeyLoja");
    script.acknowledgeOkBoxes();
    // The first text fills the mask with a day that doesn't exist, 31 February. The second fills
    // only day and month, both zero; its underscores stand for the blanks and are removed before
    // typing.
    for (const char* texto : {"31022024", "0000____"}) {
        SCOPED_TRACE(texto);
        // The round before left today's date in the box, so it is emptied before typing.
        data("DataI")->clearEntry();
        digita(QString::fromLatin1(texto).remove(u'_'));
        aperta();
        ASSERT_FALSE(script.messages().empty());
        EXPECT_EQ(script.messages().back().text, u"Data Inválida !"_s);
        EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Exclamation);
        EXPECT_EQ(data("DataI")->text(), QDate::currentDate().toString(u"dd/MM/yyyy"_s));
        EXPECT_EQ(foco(), data("DataI"));
    }
    EXPECT_FALSE(lista()->isVisible());
    // Up in the last box goes back to the first.
    tecla(data("DataI"), Qt::Key_Tab);
    ASSERT_EQ(foco(), data("DataF"));
    aperta(Qt::Key_Up);
    EXPECT_EQ(foco(), data("DataI"));
}

// Goes through the product history by keyboard: the code, the description and the two dates, with
// Enter as the step between them. The boxes then run a second period without a cancel in between.
TEST_F(JanelaDeConsultas, AProductHistoryTypedByCodeShowsItsRowsTotalsAndReordersByAHeading)
{
    abre();
    toolbar("KeyHistorico");
    ASSERT_EQ(foco(), caixa("CodProd"));
    EXPECT_TRUE(data("dataprodini")->isEnabled());
    // Typed in lower case and found all the same; the box then takes the spelling in the database.
    digita(u"x"_s);
    aperta();
    EXPECT_EQ(caixa("CodProd")->text(), u"X"_s);   // as stored
    EXPECT_EQ(caixa("DescProd")->text(), u"Caneta"_s);
    ASSERT_EQ(foco(), caixa("DescProd"));
    aperta();
    ASSERT_EQ(foco(), data("dataprodini"));
    periodo("01012009", "31012009");
    ASSERT_TRUE(lista()->isVisible());
    // The rows come before the totals are sure to be there, so the caption can be compared only
    // after this wait.
    esperaTotais();
    // The quantity is net of returns. The row with -3 counts against the others, so the other two
    // add up to 15 and the total is 12.
    EXPECT_EQ(filho<QLabel>("LegendaLista")->text(),
              u"Histórico de Venda do Produto - Quantidade Total de Produtos : 12 - Total do Valor Vendido : R$ 31,00"_s);
    ASSERT_EQ(lista()->recordCount(), 3);
    EXPECT_EQ(linha(2), (QStringList{u"X"_s, u"Caneta"_s, u"-3"_s, u"20/01/2009"_s, u"R$ 3,00"_s, u"Maria"_s,
                                     u"Loja Central"_s, u"00000003"_s, u"Nota Fiscal"_s}));
    EXPECT_EQ(lista()->recordsetModel()->headerData(5, Qt::Horizontal).toString(), u"Cliente"_s);

    // The signal is emitted directly in place of a mouse click on the heading. The column index
    // counts from 0.
    emit lista()->headClicked(5);   // "Cliente"
    QApplication::processEvents();
    ASSERT_EQ(lista()->recordCount(), 3);
    EXPECT_EQ(lista()->cellText(0, 5), u"José"_s);
    EXPECT_EQ(lista()->recordsetModel()->headerData(7, Qt::Horizontal).toString(), u"Venda"_s);
    EXPECT_TRUE(filho<QLabel>("LegendaLista")->text().endsWith(u"R$ 31,00"_s));
    // Not every heading orders the list. This one leaves the rows as "Cliente" put them, so the
    // first row is still José's.
    emit lista()->headClicked(2);   // "Quantidade Vendida": the order stays
    EXPECT_EQ(lista()->cellText(0, 5), u"José"_s);

    // The boxes stay open: another period, Enter in the last box runs again.
    data("dataprodfin")->setFocus();
    QApplication::processEvents();
    // Only the end date changes. Up to 09/01/2009 the period holds one sale of this product.
    data("dataprodfin")->setText(u"09/01/2009"_s);
    aperta();
    EXPECT_EQ(lista()->recordCount(), 1);
}

// Checks two things over a long history: exact totals in spite of fractional quantities, and short
// reads, so that no single statement goes through the whole product. The sums are kept here in
// integers, apart from the code under test.
TEST_F(JanelaDeConsultas, AProductsHistoryOverManyYearsIsReadInShortStatementsAndShowsWithItsTotals)
{
    // A sale of "X" every month from 2000 to 2019, of
    // decimal quantities at prices of cents: one in seven a return, one in
    // ten a fiscal coupon. With the shop's own, in thousandths and
    // hundred-thousandths of a real.
    long long milesimos = 14000, valor = 103100;   // valor in cents
    // The shop's own lines of "X" in the period, already counted in the two sums above: 14 units,
    // R$ 1.031,00, 5 lines.
    int linhasDoProduto = 5;
    {
        // Quantities are in thousandths and prices in cents. With five of one and three of the
        // other, the pairs repeat only every 15 sales.
        const int quantidades[] = {100, 300, 2300, 1150, 7000};
        const int precos[] = {125, 1000, 99, 330, 1};
        data::Transaction t(loja.db);
        for (int i = 0; i < 240; ++i) {
            // One sale a month on the 15th: the last, for i = 239, falls on 15/12/2019, inside the
            // period queried below.
            const QDate dia = QDate(2000, 1, 15).addMonths(i);
            const int doc = 100 + i;
            // Sales 3, 13, 23 and so on are coupons and stay out of the history; 2, 9, 16 and so
            // on are returns and count as negative. Of the 240 sales 216 are counted, which makes
            // 221 lines with the shop's own.
            const bool nota = i % 10 != 3, devolucao = i % 7 == 2;
            loja.db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço,"
                            " CodiVenda, TipoDoc, VD) VALUES (?, 1, 2, 7, ?, 1, '1', '01', ?, ?)"_s,
                            {doc, dia, nota ? "V" : "CF", devolucao ? "D" : "V"});
            const int q = quantidades[i % 5], c = precos[i % 3];
            loja.db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                            " VALUES (?, 'X', 1, ?, ?)"_s,
                            {doc, double(float(q / 1000.0)), c / 100.0});
            if (nota) {
                milesimos += devolucao ? -q : q;
                // Each line's value rounded half away from zero to the cent.
                valor += (devolucao ? -1LL : 1LL) * ((q * c + 500LL) / 1000);
                ++linhasDoProduto;
            }
        }
        // Committed before the window opens, so that its queries and those of the other process
        // see the sales.
        t.commit();
    }
    const testing_support::LayerClockHeld relogios;
    const int passoAntes = detail::linhasPorPasso;
    // Small against the 221 lines, so that reading them takes many steps. The setting belongs to
    // the whole process, hence the saved value that is put back below.
    detail::linhasPorPasso = 16;
    // Created before the window, so that it also sees the statements of the first query and of the
    // totals.
    LinhasPorExecucao contagem(loja.db.path());

    abre();
    toolbar("KeyHistorico");
    digita(u"x"_s);
    aperta();
    aperta();
    periodo("01012000", "31122019");
    ASSERT_TRUE(lista()->isVisible());
    // The totals show with the rows.
    EXPECT_FALSE(janela->somandoTotais());
    EXPECT_EQ(legenda(), u"Histórico de Venda do Produto - Quantidade Total de Produtos : "_s
                             + textoNumero(milesimos / 1000.0) + u" - Total do Valor Vendido : "_s
                             + os::format(valor / 100.0, "Currency"));
    ASSERT_EQ(lista()->recordCount(), linhasDoProduto);
    // Ordered by a heading, the whole list read: no statement read more than
    // a step's lines of the product and those of the sale that ends it.
    emit lista()->headClicked(5);   // "Cliente"
    QApplication::processEvents();
    // The model reads its rows as they are needed. Fetching them all brings the statements for the
    // end of the list under the limit too.
    lista()->recordsetModel()->fetchAll();
    // With a step of 16 the limit is 2 * (16 + 2) = 36 rows, while a single read of the whole
    // history would go through at least 221.
    EXPECT_LE(contagem.mais, 2 * (detail::linhasPorPasso + 2));
    detail::linhasPorPasso = passoAntes;

    // Another workstation sells the product meanwhile: ordered again, the
    // rows and their totals take the sale in.
    ASSERT_NO_FATAL_FAILURE(outraEstacaoVende());
    emit lista()->headClicked(7);   // "Venda"
    QApplication::processEvents();
    EXPECT_EQ(lista()->recordCount(), linhasDoProduto + 1);
    // Sale 10 adds 10 units, 10000 thousandths, and 10 at 3,00, which is 3000 cents.
    EXPECT_EQ(legenda(), u"Histórico de Venda do Produto - Quantidade Total de Produtos : "_s
                             + textoNumero((milesimos + 10000) / 1000.0) + u" - Total do Valor Vendido : "_s
                             + os::format((valor + 3000) / 100.0, "Currency"));
    emit lista()->headClicked(5);
    QApplication::processEvents();

    // The rows of its statement, ties in sale-number order.
    app::Procura q = consultaDeVendas(consulta::Historico, {QDate(2000, 1, 1), QDate(2019, 12, 31)}, {false, u"X"_s},
                                      TipoVenda::Todas, 5);
    // Many sales share a customer, so ordering by "Cliente" leaves ties. The sale number settles
    // them, and the rowid settles lines of one sale. The text can simply be appended because the
    // statement ends in its ORDER BY list.
    q.sql += u", CatVendaProd.Documento, CatVendaProd.rowid"_s;
    const auto esperadas = linhas(loja.db, q, consulta::Historico);
    ASSERT_EQ(lista()->recordCount(), int(esperadas.size()));
    for (int r = 0; r < int(esperadas.size()); ++r)
        EXPECT_EQ(linha(r), esperadas[size_t(r)]) << "row " << r;
    EXPECT_TRUE(script.messages().empty());
}

// Covers the ways out of the two product boxes: Tab with an unknown code, Enter with part of a
// code, Enter with a description, and Up to go back.
TEST_F(JanelaDeConsultas, ProductBoxesClearAnUnknownCodeAndOfferThePickList)
{
    abre();
    toolbar("KeyHistorico");
    digita(u"QQ"_s);
    tecla(caixa("CodProd"), Qt::Key_Tab);
    EXPECT_TRUE(caixa("CodProd")->text().isEmpty());
    EXPECT_TRUE(caixa("DescProd")->text().isEmpty());

    // Enter on a part of a code opens the pick list over the codes holding it.
    caixa("CodProd")->setFocus();
    QApplication::processEvents();
    QString lista_sql;
    // The handler runs while the pick list is open. It copies the search from the shared state at
    // that moment, then refuses the list so that no product is chosen.
    script.modal([&](QDialog& d) {
        lista_sql = app::estado().SQLProcura;
        EXPECT_EQ(app::estado().SQLProcuraValores.size(), 1u);
        d.reject();
    });
    digita(u"AN"_s);
    aperta();
    ativa(*janela);   // back from the pick list
    EXPECT_EQ(script.modals().size(), 1);
    // The typed text must not be part of the SQL; it travels separately, as the single value
    // counted in the handler.
    EXPECT_FALSE(lista_sql.contains(u"AN"_s));
    EXPECT_EQ(foco(), caixa("DescProd"));

    // A description found by Enter fills both boxes; Up goes back to the code.
    digita(u"regua"_s);
    aperta();
    EXPECT_EQ(caixa("CodProd")->text(), u"Z"_s);
    EXPECT_EQ(caixa("DescProd")->text(), u"Régua"_s);
    EXPECT_EQ(foco(), data("dataprodini"));
    aperta(Qt::Key_Up);
    EXPECT_EQ(foco(), caixa("DescProd"));
    aperta(Qt::Key_Up);
    EXPECT_EQ(foco(), caixa("CodProd"));

    // An empty code queries every product and says "[Todos]", which entering the box clears.
    caixa("CodProd")->clear();
    atalho(janela.get(), QKeySequence(u"Ctrl+S"_s));
    EXPECT_EQ(caixa("DescProd")->text(), u"[Todos]"_s);
    caixa("DescProd")->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(caixa("DescProd")->text().isEmpty());
}

// Without the right, the button must change nothing: no query is chosen, the choice buttons stay
// on, and a query the user does have the right to can still be started.
TEST_F(JanelaDeConsultas, ARefusedRightLeavesTheWindowIdle)
{
    loja.db.execute(u"UPDATE CatTecnico SET uPermissaoVendas = ? WHERE Código = 7"_s,
                    {QString(52, u'S') + u"N"_s + QString(26, u'S')});
    app::estado().CodUsuario = 7;
    abre();
    script.acknowledgeOkBoxes();
    toolbar("KeyFunc");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, u"Você não tem permissão para acessar esta Rotina !"_s);
    EXPECT_EQ(janela->TipoConsulta(), consulta::Nenhuma);
    EXPECT_TRUE(consultasHabilitadas());
    toolbar("KeyLoja");   // right 54 is held
    EXPECT_EQ(janela->TipoConsulta(), consulta::Loja);
}

// After a failure the question stays open, so the same shortcut can run it again once the cause is
// gone.
TEST_F(JanelaDeConsultas, AFailingQueryIsReportedAndTheWindowStaysUsable)
{
    abre();
    toolbar("KeyCodVenda");
    // Renaming a table that the query reads makes it fail on the next run, and renaming it back
    // restores the data untouched.
    loja.db.execute(u"ALTER TABLE CatCodVenda RENAME TO CatCodVendaFora"_s);
    script.acknowledgeOkBoxes();
    atalho(janela.get(), QKeySequence(u"Ctrl+S"_s));
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    loja.db.execute(u"ALTER TABLE CatCodVendaFora RENAME TO CatCodVenda"_s);
    atalho(janela.get(), QKeySequence(u"Ctrl+S"_s));
    EXPECT_EQ(lista()->recordCount(), 3);
    EXPECT_EQ(linha(0)[1], u"A Vista"_s);
}

TEST_F(JanelaDeConsultas, F11PrintsTheResultAndF12OpensTheQuickSearch)
{
    abre();
    toolbar("KeyLoja");
    periodo("01012009", "31012009");
    // The answer has to be in place before the key is sent, because the question opens and waits
    // inside the keystroke.
    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const QStringList pagina = gravacao->ended()[0]->pages[0].grid();
    EXPECT_TRUE(pagina[1].endsWith(u"Vendas por Loja-De 01/01/2009 a 31/01/2009"_s));
    EXPECT_EQ(pagina[8], u"00001  Loja Central                    R$ 1.190,00         13"_s);
    EXPECT_EQ(script.messages().back().text, u"Confirma Impressão da Consulta ?"_s);
    EXPECT_EQ(lista()->currentRecord(), 2);   // the last row
    EXPECT_EQ(janela->cursor().shape(), Qt::ArrowCursor);

    // No: nothing printed.
    script.answer(Answer::No);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    // Counts every document begun, not only those ended, so a print job started and then dropped
    // would show up here.
    EXPECT_EQ(gravacao->documents.size(), 1u);

    script.modal([](QDialog& d) {
        EXPECT_EQ(d.objectName(), u"FrmF2"_s);
        d.accept();
    });
    atalho(janela.get(), QKeySequence(Qt::Key_F12));
    EXPECT_EQ(script.modals().size(), 1);
}

// The printout must match the rows on the screen. A sale recorded after the query ran appears
// neither on paper nor in the list until the query runs again.
TEST_F(JanelaDeConsultas, F11PrintsTheResultOnTheScreenEvenWhenAnotherWorkstationSoldMeanwhile)
{
    abre();
    toolbar("KeyHistorico");
    digita(u"X"_s);
    aperta();
    aperta();
    periodo("01012009", "31012009");
    ASSERT_EQ(lista()->recordCount(), 3);
    esperaTotais();

    ASSERT_NO_FATAL_FAILURE(outraEstacaoVende());

    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    int entradas = 0;
    // Each printed sale has one such line, so counting them over all the pages gives the number of
    // entries, wherever the page breaks fall.
    for (const auto& pagina : gravacao->ended()[0]->pages)
        for (const QString& l : pagina.grid())
            entradas += l.contains(u"Documento de Venda : "_s) ? 1 : 0;
    EXPECT_EQ(entradas, 3);
    const QStringList primeira = gravacao->ended()[0]->pages[0].grid();
    // The space after 12 matters: without it, 120 or 12,5 would pass as well.
    EXPECT_TRUE(primeira[2].contains(u"Qtde. Total : 12 "_s)) << primeira[2].toStdString();
    // Sale numbers print with eight digits, so this is how sale 10 would look.
    EXPECT_FALSE(primeira.join(u'\n').contains(u"00000010"_s));
    EXPECT_EQ(lista()->recordCount(), 3);
}

// The product history summed one sale's lines a step, so that the window
// is seen between its first page and its totals.
class HistoricoEmPassos : public JanelaDeConsultas {
protected:
    // The step is set before the window exists, so the first query already uses it. The destructor
    // puts the old value back even when a test ends early.
    HistoricoEmPassos() { detail::linhasPorPasso = 1; }
    ~HistoricoEmPassos() override { detail::linhasPorPasso = passoAntes_; }

    // The history of `produto` (every product when "") typed and run.
    void historico(const char* produto, const char* inicio, const char* fim)
    {
        // The window must be in the choice state. An empty `produto` types nothing, and the two
        // Enters then pass through the code and the description to the first date.
        toolbar("KeyHistorico");
        digita(QString::fromLatin1(produto));
        aperta();
        aperta();
        periodo(inicio, fim);
    }
    // Another period typed in the last box and run.
    void outroFim(const char* fim)
    {
        // Works from the result of an earlier history, whose boxes are still enabled. The digits
        // typed replace the date that the box held.
        data("dataprodfin")->setFocus();
        QApplication::processEvents();
        digita(QString::fromLatin1(fim));
        aperta();
    }
    // Runs the sum to its end, checking at every pass that the caption
    // shows nothing while the sum is incomplete.
    void esperaTotaisSemLegenda()
    {
        // An empty caption is the sign of an unfinished sum: a partial total must never be shown,
        // so it is checked before each pass and not just at the end.
        for (int i = 0; i < 10000 && janela->somandoTotais(); ++i) {
            ASSERT_TRUE(legenda().isEmpty()) << legenda().toStdString();
            QApplication::processEvents();
        }
        ASSERT_FALSE(janela->somandoTotais());
    }

    static QString totais(const char* quantidade, const char* valor)
    {
        // The full caption of a history whose sum is complete; the figures are given as formatted
        // text.
        return u"Histórico de Venda do Produto - Quantidade Total de Produtos : "_s + QString::fromUtf8(quantidade)
               + u" - Total do Valor Vendido : "_s + QString::fromUtf8(valor);
    }

    // A member's initializer runs before the constructor's body, so this keeps the step as it was
    // before the constructor sets it to 1.
    const int passoAntes_ = detail::linhasPorPasso;
};

TEST_F(HistoricoEmPassos, TheRowsShowFirstAndTheTotalsOnceSummedWhateverTheOrder)
{
    abre();
    historico("", "01012009", "31012009");
    ASSERT_TRUE(lista()->isVisible());
    EXPECT_EQ(caixa("DescProd")->text(), u"[Todos]"_s);
    EXPECT_EQ(lista()->recordCount(), 6);
    // By date the fourth row is sale 7, by number it is sale 5. The difference between the two
    // shows that the heading click really reordered the list.
    EXPECT_EQ(lista()->cellText(3, 7), u"00000007"_s);   // by sale date
    ASSERT_TRUE(janela->somandoTotais());
    EXPECT_TRUE(legenda().isEmpty());

    // A heading click mid-sum orders the rows again; the sum goes on.
    emit lista()->headClicked(7);   // "Venda"
    QApplication::processEvents();
    EXPECT_EQ(lista()->cellText(3, 7), u"00000005"_s);
    esperaTotaisSemLegenda();
    // In the same period "X" alone gives 12 and R$ 31,00. The other three rows cancel out in
    // quantity and add R$ 80,00.
    EXPECT_EQ(legenda(), totais("12", "R$ 111,00"));
    EXPECT_EQ(lista()->cellText(3, 7), u"00000005"_s);
    EXPECT_TRUE(script.messages().empty());
}

// Starting a query must drop both the totals shown and any sum still running, or figures of the
// old period would pass for those of the new one.
TEST_F(HistoricoEmPassos, ANewQueryShowsOnlyItsOwnTotals)
{
    abre();
    historico("", "01012009", "31012009");
    esperaTotais();
    ASSERT_EQ(legenda(), totais("12", "R$ 111,00"));

    // Another period: the totals shown are gone at once, and the new ones
    // appear when summed.
    outroFim("09012009");
    EXPECT_EQ(lista()->recordCount(), 1);
    ASSERT_TRUE(janela->somandoTotais());
    EXPECT_TRUE(legenda().isEmpty());

    // And another before that sum completes.
    outroFim("31012009");
    EXPECT_EQ(lista()->recordCount(), 6);
    ASSERT_TRUE(janela->somandoTotais());
    esperaTotaisSemLegenda();
    EXPECT_EQ(legenda(), totais("12", "R$ 111,00"));

    outroFim("09012009");
    esperaTotaisSemLegenda();
    EXPECT_EQ(legenda(), totais("5", "R$ 15,00"));
    EXPECT_TRUE(script.messages().empty());
}

// Ends the sum in three ways: by cancelling, by closing the window and by destroying it. The event
// passes after each give a step left in the queue its chance to run and be noticed.
TEST_F(HistoricoEmPassos, CancellingOrClosingMidSumDropsTheSum)
{
    abre();
    historico("", "01012009", "31012009");
    ASSERT_TRUE(janela->somandoTotais());
    atalho(janela.get(), QKeySequence(u"Ctrl+L"_s));   // "Cancelar"
    EXPECT_FALSE(janela->somandoTotais());
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(legenda().isEmpty());

    historico("", "01012009", "31012009");
    ASSERT_TRUE(janela->somandoTotais());
    // Closing only hides the window, since the fixture owns it. That is why its caption can still
    // be read until reset().
    janela->close();   // the title bar's close button
    EXPECT_FALSE(janela->isVisible());
    EXPECT_FALSE(janela->somandoTotais());
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(legenda().isEmpty());
    // From here on a step still queued would reach a window that no longer exists.
    janela.reset();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    EXPECT_TRUE(script.messages().empty());
}

// Printing needs the totals, so F11 completes the sum at once instead of waiting for the event
// loop, and the caption gets the same figures.
TEST_F(HistoricoEmPassos, F11MidSumPrintsTheTotalsOfTheRowsShown)
{
    abre();
    historico("", "01012009", "31012009");
    ASSERT_EQ(lista()->recordCount(), 6);
    ASSERT_TRUE(janela->somandoTotais());

    // Another workstation sells in the period meanwhile.
    ASSERT_NO_FATAL_FAILURE(outraEstacaoVende());
    // The other sale has to arrive while the sum is unfinished, or the test would prove nothing
    // about the steps still to come.
    ASSERT_TRUE(janela->somandoTotais());

    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const QStringList primeira = gravacao->ended()[0]->pages[0].grid();
    // With sale 10 counted these would be 22 and R$ 141,00. The remaining steps must keep to the
    // rows already listed.
    EXPECT_TRUE(primeira[2].contains(u"Qtde. Total : 12 - Valor Total : R$ 111,00"_s)) << primeira[2].toStdString();
    EXPECT_FALSE(janela->somandoTotais());
    EXPECT_EQ(legenda(), totais("12", "R$ 111,00"));
}

// A failed step stops the sum without losing what was added so far, and printing later takes it up
// again.
TEST_F(HistoricoEmPassos, AFailingStepIsReportedOnceAndPrintingFinishesTheSum)
{
    abre();
    historico("", "01012009", "31012009");
    ASSERT_TRUE(janela->somandoTotais());
    loja.db.execute(u"ALTER TABLE CatVendaProd RENAME TO CatVendaProdFora"_s);
    script.acknowledgeOkBoxes();
    // Far more passes than one step needs. If the failing step were tried again on each of them,
    // there would be more than one message.
    for (int i = 0; i < 50; ++i)
        QApplication::processEvents();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(janela->somandoTotais());   // where it stood
    EXPECT_TRUE(legenda().isEmpty());

    loja.db.execute(u"ALTER TABLE CatVendaProdFora RENAME TO CatVendaProd"_s);
    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const QStringList primeira = gravacao->ended()[0]->pages[0].grid();
    // The exact totals show that resuming neither counts a sale twice nor leaves out the one whose
    // step failed.
    EXPECT_TRUE(primeira[2].contains(u"Qtde. Total : 12 - Valor Total : R$ 111,00"_s)) << primeira[2].toStdString();
    EXPECT_EQ(legenda(), totais("12", "R$ 111,00"));
}

TEST_F(JanelaDeConsultas, EveryKindShowsItsHeadingsWhole)
{
    abre();
    for (const char* chave : {"KeyFunc", "KeyLoja", "KeyCodVenda", "KeyAcres", "KeyDesconto", "KeyAgrup"}) {
        SCOPED_TRACE(chave);
        // Each round has to begin in the choice state, which is why it ends with a cancel: while a
        // question is open the other query buttons are off.
        toolbar(chave);
        periodo("01012009", "31012009");
        ASSERT_TRUE(lista()->isVisible());
        confereTitulos(lista());
        toolbar("KeyCancelar");
    }
    toolbar("KeyHistorico");
    // The history is handled apart from the loop because its code and description boxes come
    // before the dates; two Enters pass them empty.
    aperta();
    aperta();
    periodo("01012009", "31012009");
    ASSERT_TRUE(lista()->isVisible());
    confereTitulos(lista());
}

// 11 × R$ 999.999,00 less a discount of R$ 989,00: every figure of the
// discount list shows whole ("Valor Final" R$ 10.999.000,00), as do those
// of the other kinds over the same sale.
TEST_F(JanelaDeConsultas, TheFiguresOfALargeSaleShowWhole)
{
    loja.db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc,"
                    " Total, QualPreço, CodiVenda, TipoDoc, VD) VALUES (20, 1, 1, 7, '2009-01-21', 0, ?, 10999000, '1',"
                    " '01', 'V', 'V')"_s,
                    {double(0.00899f)});
    loja.db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                    " VALUES (20, 'Z', 1, 11, 999999)"_s);
    abre();
    for (const char* chave : {"KeyDesconto", "KeyFunc", "KeyLoja", "KeyCodVenda", "KeyAgrup"}) {
        SCOPED_TRACE(chave);
        toolbar(chave);
        periodo("01012009", "31012009");
        ASSERT_TRUE(lista()->isVisible());
        confereCelulas(lista());
        toolbar("KeyCancelar");
    }
    toolbar("KeyDesconto");
    periodo("01012009", "31012009");
    bool achou = false;
    // The sale is searched for in every row, so the test doesn't depend on the order of the list.
    // Column 5 holds "Valor Final".
    for (int r = 0; r < lista()->recordsetModel()->rowCount(); ++r)
        achou = achou || linha(r).value(5) == u"R$ 10.999.000,00"_s;
    EXPECT_TRUE(achou);
}

// Goes through the reasons for not printing, one after another in the same window. Each must give
// its own message and leave the window ready for the next attempt.
TEST_F(JanelaDeConsultas, PrintingAnEmptyResultOrWithoutPrinterOrPaperSaysSoAndRestoresThePointer)
{
    abre();
    toolbar("KeyAcres");
    // A period without sales of this kind gives an empty list, and F11 must stop before a document
    // is begun.
    periodo("01022009", "28022009");
    script.acknowledgeOkBoxes();
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(script.messages().back().text, u"Não existem informações a serem impressas !"_s);
    EXPECT_TRUE(gravacao->documents.empty());

    // Paper 0 prints on Letter and stays 1 afterwards.
    toolbar("KeyCancelar");
    toolbar("KeyLoja");
    periodo("01012009", "31012009");
    app::estado().config.cPapel = 0;
    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    ASSERT_EQ(gravacao->ended().size(), 1u);
    EXPECT_EQ(gravacao->ended()[0]->pages[0].paperSize, 1);
    EXPECT_EQ(app::estado().config.cPapel, 1);

    // A paper the printer does not know: the error is shown, the document dropped.
    app::estado().config.cPapel = 999;
    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Critical);
    EXPECT_TRUE(script.messages().back().text.startsWith(u"380"_s));
    // Still the one from the Letter printout: the failed document never counts as ended.
    EXPECT_EQ(gravacao->ended().size(), 1u);
    EXPECT_EQ(janela->cursor().shape(), Qt::ArrowCursor);

    // No printer at all.
    app::estado().config.cPapel = 9;
    impressora->setDevices({});
    script.answer(Answer::Yes);
    atalho(janela.get(), QKeySequence(Qt::Key_F11));
    EXPECT_EQ(script.messages().back().text, u"Não existe impressora instalada !"_s);
    EXPECT_EQ(janela->cursor().shape(), Qt::ArrowCursor);
    EXPECT_TRUE(lista()->isEnabled());
}

TEST_F(JanelaDeConsultas, F1OpensTheWindowsHelpPage)
{
    abre();
    script.acknowledgeOkBoxes();
    atalho(janela.get(), QKeySequence(Qt::Key_F1));
    ASSERT_TRUE(os::currentHelpWindow());
    EXPECT_EQ(os::currentHelpWindow()->currentTopic(), u"frmconsvenda"_s);
    EXPECT_EQ(os::findHelpPage(u"frmconsvenda"_s), u":/help/frmconsvenda.html"_s);
    // The help window belongs to the application and not to this window, so it is closed here
    // instead of being left open for the tests that follow.
    app::Fecha_Ajuda();
}

} // namespace

// The discounts list shows every figure of a sale whole, each on one line:
// the customer's long name as much as "Valor Final"; the list scrolls
// sideways instead of cutting a column.
TEST_F(JanelaDeConsultas, TheDiscountListShowsTheCustomerAndTheFinalValueWhole)
{
    loja.db.execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES"
                    " (9, 'Comercial de Ferragens e Materiais Ltda.', 'C', 0)"_s);
    // Total agrees with the discount: 999.999,00 less 10% is 899.999,10.
    loja.db.execute(u"INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc,"
                    " Total, QualPreço, CodiVenda, TipoDoc, VD) VALUES (21, 9, 1, 7, '2009-01-22', 0, 10, 899999.1, '1',"
                    " '01', 'V', 'V')"_s);
    loja.db.execute(u"INSERT INTO CatVendaProd (Documento, CodProd, Linha, Quantidade, PreçoUnitário)"
                    " VALUES (21, 'Z', 1, 1, 999999)"_s);
    abre();
    toolbar("KeyDesconto");
    periodo("01012009", "31012009");
    ASSERT_TRUE(lista()->isVisible());
    bool achou = false;
    // Column 6 holds the customer. Finding the full name proves only that the data is there;
    // whether it fits on the screen is left to the cell check below.
    for (int r = 0; r < lista()->recordsetModel()->rowCount(); ++r)
        achou = achou || linha(r).value(6) == u"Comercial de Ferragens e Materiais Ltda."_s;
    EXPECT_TRUE(achou);
    confereCelulas(lista());
    confereTitulos(lista());
}
