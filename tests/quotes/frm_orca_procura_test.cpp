// The quotation window's searches driven from the keyboard: the quick search
// (F2), the selected search (F3) with its results grid, and a quotation
// deleted by another workstation before it is picked.

#include "loja_orcamentos.h"

#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "quotes/FrmOrca.h"
#include "support/peer.h"

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace Qt::StringLiterals;
using ui::testing::Script;

namespace {

// Drives the quotation window's searches with simulated keys and mouse events and checks what ends
// up visible, enabled, focused and loaded. The constructor stores four quotations with varied
// customers, stores and line statuses, so the searches have known answers. A test opens the window
// with abre(), sends keys to whatever holds the focus, and compares labels, grid rows and recorded
// messages; emConsulta() then confirms the return to browse mode. Because keys follow the focus,
// the order of key presses matters: one missed step sends the rest to the wrong control. Two tests
// add a second connection that deletes a quotation or holds a lock.
struct ProcuraNaJanela : LojaDeOrcamentos {
    ProcuraNaJanela()
    {
        // Stores 2 and 3 share the word "Filial", so the store search can put the end of its range
        // between them.
        auto& d = db();
        d.execute(u"INSERT INTO CatLoja (Código, Nome) VALUES (2, 'Filial Norte'), (3, 'Filial Sul')"_s);
        d.execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (2, 'Bruno', 'Bruno')"_s);
        // The names hold an apostrophe, doubled inside the SQL literal, and an underscore, which
        // is a wildcard in LIKE patterns; the tests expect both back as plain characters.
        d.execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (1, 'Maria D''Ávila', 'C'),"
                  u" (2, 'Casa_Nova', 'C'), (3, 'Ana Souza', 'C')"_s);
        // number, customer, store, employee, date, total, line statuses
        orcamento(3, 2, 2, 1, "2026-03-01", 30, {"N*"});
        // A P* line beside the B* line keeps quotation 8 among the pending ones; 12, whose single
        // line is B*, is the one converted quotation.
        orcamento(8, 1, 3, 2, "2026-03-02", 80, {"B*", "P*"});
        orcamento(12, 3, 2, 1, "2026-03-03", 12.5, {"B*"});
        orcamento(20, 15, 1, 2, "2026-03-04", 200, {"N*"});
    }

    // Writes the rows with plain SQL instead of through the window, so the fixture can give lines
    // any status without selling anything.
    void orcamento(long numero, long cliente, long loja, long funcionario, const char* data, double total,
                   std::initializer_list<const char*> status)
    {
        db().execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço,"
                     u" PercAcres, PercDesc) VALUES (?, ?, ?, ?, ?, ?, '1', 0, 0)"_s,
                     {numero, cliente, loja, funcionario, QString::fromUtf8(data), total});
        // Lines are numbered from 1 in list order, and each takes the whole header total as its
        // unit price: the two lines of quotation 8 cost 80 apiece while its Total is 80. Don't
        // derive totals from these lines.
        int l = 0;
        for (const char* s : status)
            db().execute(u"INSERT INTO CatOrcaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha, Status,"
                         u" QuantBaixada) VALUES (?, 'P01', 1, ?, ?, ?, 0)"_s,
                         {numero, total, ++l, QString::fromUtf8(s)});
    }

    // The window has to be active before the application reports a focus widget in it, and pending
    // events must run before the first key. The caller owns the window; held as a local of the
    // test, it is destroyed before the fixture.
    std::unique_ptr<quotes::FrmOrca> abre()
    {
        auto w = std::make_unique<quotes::FrmOrca>();
        w->show();
        QApplication::setActiveWindow(w.get());
        QApplication::processEvents();
        return w;
    }
    // Pending events run first, so a focus change queued by the previous key has settled before
    // the widget is read.
    static QWidget* foco()
    {
        QApplication::processEvents();
        return QApplication::focusWidget();
    }
    // The focus is looked up afresh for each key, so of two Enters in a row the second goes to the
    // control the first one moved to.
    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(foco(), k, m);
        QApplication::processEvents();
    }
    // The focus is read once, so the whole text goes to the control focused at the start, even if
    // a character moves the focus on the way.
    static void digita(const QString& texto) { QTest::keyClicks(foco(), texto); }
    static void enter() { tecla(Qt::Key_Return); }
    // On the kind panel the focus starts on "&Documento": Tab moves along the
    // kind buttons, Enter presses one.
    static void opcao(int tabs)
    {
        // In the selected search one Tab reaches the customers, two the stores, four the pending
        // list and five the converted one.
        for (int i = 0; i < tabs; ++i)
            tecla(Qt::Key_Tab);
        enter();
    }
    // Matches by object name and by class T, so a child of another class counts as missing. The
    // failed expectation logs the name but does not stop the test, and the null still goes back to
    // the caller.
    template <class T = QWidget>
    static T* filho(const QWidget& w, const char* nome)
    {
        T* f = w.findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(f, nullptr) << nome;
        return f;
    }
    static QStringList linhasDaGrade(const quotes::FrmOrca& w)
    {
        // Reads the text the cells display, so padding, dates and money are compared as the user
        // sees them: 12.5 has to appear as "R$ 12,50". Joining the six columns lets one string
        // stand for a row.
        auto* g = filho<ui::DataGrid>(w, "ListaProcura");
        QStringList out;
        for (int r = 0; r < g->recordCount(); ++r) {
            QStringList l;
            for (int c = 0; c < 6; ++c)
                l << g->cellText(r, c);
            out << l.join(u'|');
        }
        return out;
    }
    // Browse mode again: panels and grid gone, the header and the commands back.
    static void emConsulta(const quotes::FrmOrca& w)
    {
        // The panels stay children of the window while hidden, so the check is on visibility and
        // not on existence.
        for (const char* nome : {"PainelEscProc", "PainelProcura", "ListaProcura"})
            EXPECT_FALSE(filho(w, nome)->isVisible()) << nome;
        for (const char* nome : {"Documento", "DtPedido", "PanFuncionario", "ListaItens", "TotalCompra"})
            EXPECT_TRUE(filho(w, nome)->isVisible()) << nome;
        EXPECT_TRUE(w.ListaItens->isEnabled());
        // Tests also call this with quotation 3 shown, the lowest number, so Previous has to be
        // enabled even where nothing comes before.
        for (QAction* a : {w.MenProcRap, w.MenProcSel, w.MenNovo, w.MenVolta, w.MenAnt})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        for (const QString& b : {u"KeyVoltar"_s, u"KeyNovo"_s, u"KeyAnterior"_s})
            EXPECT_TRUE(w.toolbar()->isButtonEnabled(b)) << b.toStdString();
    }
    static void naoAchou(Script& script)
    {
        // Leaves this helper before back() is called on an empty list. Just the newest message is
        // examined, so a caller expecting the same text twice has to check the count too.
        ASSERT_FALSE(script.messages().empty());
        const auto& m = script.messages().back();
        EXPECT_EQ(m.text, u"Não existem orçamentos que atendam a essa procura"_s);
        EXPECT_EQ(m.icon, ui::MsgIcon::Information);
        EXPECT_EQ(m.caption, u"Quelvo & Riradirozod"_s);
    }
};

// Takes one window through hits, misses, the empty box and the cancel button. The steps build on
// the quotation the previous step left on screen, so they can't be reordered freely.
TEST_F(ProcuraNaJanela, QuickSearchByNumberAndByCustomerName)
{
    // Declared before the window, so it is destroyed after it and still exists while the window
    // closes.
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    EXPECT_EQ(w->Documento->text(), u"00000020"_s);

    tecla(Qt::Key_F2);
    auto* painel = filho<QGroupBox>(*w, "PainelEscProc");
    ASSERT_TRUE(painel->isVisible());
    EXPECT_EQ(foco(), filho(*w, "OpDocumento"));
    // The pending and converted kinds produce lists, while the quick search goes straight to one
    // quotation, so F2 leaves them disabled.
    EXPECT_FALSE(filho(*w, "OpPendente")->isEnabled());
    EXPECT_FALSE(filho(*w, "OpBaixado")->isEnabled());
    EXPECT_FALSE(w->MenNovo->isEnabled());
    EXPECT_FALSE(w->MenProcSel->isEnabled());
    EXPECT_FALSE(w->MenBuscaRapida->isEnabled());
    for (int b = 1; b <= 10; ++b)
        EXPECT_FALSE(w->toolbar()->isButtonEnabled(b)) << b;
    EXPECT_FALSE(filho(*w, "PanFuncionario")->isVisible());
    enter();                                             // "&Documento"
    auto* procura = filho<QGroupBox>(*w, "PainelProcura");
    ASSERT_TRUE(procura->isVisible());
    EXPECT_EQ(procura->title(), u"Procura Rápida"_s);
    EXPECT_EQ(filho<QLabel>(*w, "Titulo")->text(), u"Digite o Número do Documento para procura :"_s);
    // The second box holds the end of a range, and a quick search takes a single value.
    EXPECT_FALSE(filho(*w, "Nomproc2")->isVisible());
    EXPECT_FALSE(w->DtPedido->isVisible());
    EXPECT_EQ(foco(), filho(*w, "Nomproc"));
    digita(u"5x"_s);                                      // a letter erases as Backspace does
    EXPECT_EQ(filho<QLineEdit>(*w, "Nomproc")->text(), QString());
    digita(u"5"_s);
    // Enter in the box merely moves to the search button, and a second Enter runs the search. The
    // shorter enter(), enter() further down relies on these two steps.
    enter();
    EXPECT_EQ(foco(), filho(*w, "BotProcurar"));
    enter();
    EXPECT_EQ(w->Documento->text(), u"00000008"_s);      // the next stored number
    EXPECT_EQ(w->NomeCli->text(), u"Maria D'Ávila"_s);
    emConsulta(*w);
    EXPECT_TRUE(script.messages().size() == 0u);

    // A number above every stored one: the message, and 8 stays shown.
    tecla(Qt::Key_F2), enter();
    // 21 lies past 20, the last stored number, so there is no next one to go to.
    digita(u"21"_s), enter(), enter();
    naoAchou(script);
    EXPECT_EQ(w->Documento->text(), u"00000008"_s);
    emConsulta(*w);

    // By customer: the first name at or after the text, its lowest number.
    tecla(Qt::Key_F2), opcao(1);                          // "&Cliente"
    EXPECT_EQ(filho<QLabel>(*w, "Titulo")->text(), u"Digite o Nome do Cliente para procura :"_s);
    // Lower case has to find "Casa_Nova", with the underscore counting as itself; quotation 3 is
    // the one this customer has.
    digita(u"casa_"_s), enter(), enter();
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    EXPECT_EQ(w->NomeCli->text(), u"Casa_Nova"_s);
    emConsulta(*w);

    // A name nobody has: the message, and 3 stays shown.
    const size_t antes = script.messages().size();
    tecla(Qt::Key_F2), opcao(1);                          // "&Cliente"
    digita(u"zz"_s), enter(), enter();
    // The number search above left the same text as the last message, so the count must grow by
    // one to prove that this search reported its own failure.
    ASSERT_EQ(script.messages().size(), antes + 1);
    naoAchou(script);
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    emConsulta(*w);

    // An empty name searches from "a" and leaves "a" in the box.
    tecla(Qt::Key_F2), opcao(1);
    // From "a" on, the first name is Ana Souza, which brings up quotation 12.
    enter(), enter();
    EXPECT_EQ(filho<QLineEdit>(*w, "Nomproc")->text(), u"a"_s);
    EXPECT_EQ(w->NomeCli->text(), u"Ana Souza"_s);
    emConsulta(*w);
    // Moves away from 12 first: the cancelled search below types 12, and staying there would look
    // the same whether it ran or not.
    tecla(Qt::Key_F2), opcao(1);
    digita(u"casa_"_s), enter(), enter();
    ASSERT_EQ(w->Documento->text(), u"00000003"_s);

    // "&Cancelar" leaves without searching.
    tecla(Qt::Key_F2), enter();
    digita(u"12"_s);
    // With the second box hidden, Tab goes from the first box to the search button and then to the
    // cancel button.
    tecla(Qt::Key_Tab);
    ASSERT_EQ(foco(), filho(*w, "BotProcurar"));
    tecla(Qt::Key_Tab);
    ASSERT_EQ(foco(), filho(*w, "BotCancelar"));
    enter();
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    EXPECT_EQ(script.messages().size(), antes + 1);
    emConsulta(*w);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Limits the list by a range of store names, reorders it from its headings and opens a row from
// it, checking layout and cell text on the way.
TEST_F(ProcuraNaJanela, SelectedSearchByStoreListsResortsAndPicks)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_F3);
    EXPECT_TRUE(filho(*w, "OpPendente")->isEnabled());
    EXPECT_TRUE(filho(*w, "OpBaixado")->isEnabled());
    opcao(2);                                            // "&Loja"
    EXPECT_EQ(filho<QGroupBox>(*w, "PainelProcura")->title(), u"Procura Selecionada"_s);
    EXPECT_EQ(filho<QLabel>(*w, "Titulo")->text(), u"Digite o Nome da Loja Inicial para procura :"_s);
    EXPECT_EQ(filho<QLabel>(*w, "Titulo2")->text(), u"Digite o Nome da Loja final para procura :"_s);
    digita(u"filial"_s), enter();
    EXPECT_EQ(foco(), filho(*w, "Nomproc2"));
    // The final name has to work as a prefix: compared as a whole string, "Filial Norte" sorts
    // after "filial n" and would drop out. The range takes in 3 and 12 and leaves out 8, which is
    // in "Filial Sul".
    digita(u"filial n"_s), enter();
    EXPECT_EQ(foco(), filho(*w, "BotProcurar"));
    enter();

    auto* grade = filho<ui::DataGrid>(*w, "ListaProcura");
    ASSERT_TRUE(grade->isVisible());
    EXPECT_EQ(foco(), grade);
    // The list's caption is on screen, right above its headings.
    auto* legenda = filho<QLabel>(*w, "LegendaProcura");
    EXPECT_TRUE(legenda->isVisible());
    EXPECT_EQ(legenda->text(), u"Duplo clique ou [ENTER] para selecionar o Orçamento"_s);
    // QRect::bottom() is the last row inside the rectangle, so one more pixel gives the top of a
    // grid that touches the caption.
    EXPECT_EQ(legenda->geometry().bottom() + 1, grade->geometry().top());
    EXPECT_EQ(legenda->x(), grade->x());
    for (const char* nome : {"PainelProcura", "PanFuncionario", "Documento", "NomeCli", "ListaItens", "TotalCompra"})
        EXPECT_FALSE(filho(*w, nome)->isVisible()) << nome;
    EXPECT_FALSE(w->MenNovo->isEnabled());
    const QStringList cabecalhos = {u"Documento"_s,      u"Loja"_s,            u"Cliente"_s,
                                    u"Data do Pedido"_s, u"Total do Pedido"_s, u"Nome do Funcionário"_s};
    // Widths are in twips, 1440 to the inch, so 1200 comes to 80 pixels on a screen of 96 dots per
    // inch.
    const int larguras[] = {1200, 4000, 4000, 1600, 1650, 4000};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(grade->model()->headerData(c, Qt::Horizontal).toString(), cabecalhos[c]);
        EXPECT_EQ(grade->columnWidth(c), ui::twipsToPixels(larguras[c]));
    }
    // Store "Filial Norte" (3 and 12), by store name, then number.
    EXPECT_EQ(linhasDaGrade(*w), (QStringList{u"00000003|Filial Norte|Casa_Nova|01/03/2026|R$ 30,00|super"_s,
                                              u"00000012|Filial Norte|Ana Souza|03/03/2026|R$ 12,50|super"_s}));

    // A click on "Cliente" orders the same range by customer name.
    QHeaderView* h = grade->horizontalHeader();
    // The header draws its sections in a viewport, so the click goes there, a few pixels inside
    // column 2.
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(2) + 5, 5));
    QApplication::processEvents();
    // Ana Souza sorts before Casa_Nova, so 12 moves ahead of 3; the range still holds the same two
    // quotations.
    EXPECT_EQ(linhasDaGrade(*w), (QStringList{u"00000012|Filial Norte|Ana Souza|03/03/2026|R$ 12,50|super"_s,
                                              u"00000003|Filial Norte|Casa_Nova|01/03/2026|R$ 30,00|super"_s}));
    EXPECT_EQ(filho<QLineEdit>(*w, "Nomproc")->text(), u"filial"_s);
    EXPECT_TRUE(grade->isVisible());

    // Enter picks the current row: browse mode on quotation 12.
    grade->setFocus();
    // The first row is current after the reordering, and that is now 12. Opening 3 would mean the
    // pick still used the earlier order.
    enter();
    EXPECT_EQ(w->Documento->text(), u"00000012"_s);
    EXPECT_EQ(w->NomeCli->text(), u"Ana Souza"_s);
    EXPECT_EQ(w->DocumentoAtual(), 12);
    EXPECT_FALSE(legenda->isVisible());
    emConsulta(*w);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// Covers the ways to a list without typing a range, and the ways to pick from it: a letter, Enter
// and a double click.
TEST_F(ProcuraNaJanela, DefaultsPendingListsAndALetterThatPicks)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // Both boxes empty: every number, and the defaults stay in the boxes.
    tecla(Qt::Key_F3), enter();
    // The three presses go from the first box to the second, then to the search button, and then
    // press it.
    enter(), enter(), enter();
    auto* grade = filho<ui::DataGrid>(*w, "ListaProcura");
    ASSERT_TRUE(grade->isVisible());
    EXPECT_EQ(filho<QLineEdit>(*w, "Nomproc")->text(), u"0"_s);
    EXPECT_EQ(filho<QLineEdit>(*w, "Nomproc2")->text(), u"99999999"_s);
    EXPECT_EQ(grade->recordCount(), 4);
    tecla(Qt::Key_Down);                                  // moves, does not pick
    EXPECT_TRUE(grade->isVisible());
    digita(u"x"_s);                                       // a letter picks the current row
    EXPECT_EQ(w->Documento->text(), u"00000008"_s);
    emConsulta(*w);

    // Pending (some line not wholly sold): 3, 8 and 20; 12 is wholly sold.
    tecla(Qt::Key_F3);
    opcao(4);                                            // "&Pendentes"
    ASSERT_TRUE(grade->isVisible());
    // These kinds need no range, so the grid comes up without the search panel in between.
    EXPECT_FALSE(filho(*w, "PainelProcura")->isVisible());
    QStringList numeros;
    for (int r = 0; r < grade->recordCount(); ++r)
        numeros << grade->cellText(r, 0);
    EXPECT_EQ(numeros, (QStringList{u"00000003"_s, u"00000008"_s, u"00000020"_s}));
    enter();
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    emConsulta(*w);

    // Converted (every line wholly sold): 12 alone; a double click picks it.
    tecla(Qt::Key_F3), opcao(5);                          // "&Baixados"
    ASSERT_EQ(grade->recordCount(), 1);
    // visualRect() answers in viewport coordinates, which is why the mouse events below go to the
    // viewport and not to the grid.
    const QRect celula = grade->visualRect(grade->model()->index(0, 2));
    QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    // A real double click arrives as press, release, double click, release, so the click before
    // and the release after complete the sequence.
    QTest::mouseDClick(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QTest::mouseRelease(grade->viewport(), Qt::LeftButton, {}, celula.center());
    QApplication::processEvents();
    EXPECT_EQ(w->Documento->text(), u"00000012"_s);
    emConsulta(*w);
    ASSERT_TRUE(script.messages().empty());
    tecla(Qt::Key_A, Qt::ControlModifier);                // back to 8, then to 3
    tecla(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(w->Documento->text(), u"00000003"_s);

    // A range with nothing in it: the message, and 3 stays shown.
    tecla(Qt::Key_F3), opcao(1);
    // Of the three Enters, the first moves to the second box, the next to the search button, and
    // the last one searches.
    digita(u"x"_s), enter(), digita(u"y"_s), enter(), enter();
    naoAchou(script);
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);
    emConsulta(*w);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

// The list is filled first and the row removed afterwards, so the pick works from a grid that no
// longer matches the tables.
TEST_F(ProcuraNaJanela, AQuotationDeletedByAnotherWorkstationBeforeThePick)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_F3), enter();
    // Both ends belong to the range, so 8 and 20 are listed along with 12.
    digita(u"8"_s), enter(), digita(u"20"_s), enter(), enter();
    auto* grade = filho<ui::DataGrid>(*w, "ListaProcura");
    ASSERT_EQ(grade->recordCount(), 3);                  // 8, 12, 20
    tecla(Qt::Key_Down);
    ASSERT_EQ(grade->text(0), u"00000012"_s);

    // The peer opens the same data file, so the deletion comes in over a connection other than the
    // window's.
    testing_support::Peer outro(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outro.send(u"open "_s + db().path() + u" shared"_s), u"ok"_s);
    // The lines go before their header, so no lines are left without a quotation in between.
    ASSERT_EQ(outro.send(u"exec DELETE FROM CatOrcaProd WHERE Documento = 12"_s), u"ok"_s);
    ASSERT_EQ(outro.send(u"exec DELETE FROM CatOrca WHERE Documento = 12"_s), u"ok"_s);

    enter();
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, u"Orçamento excluído por outro usuário !"_s);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
    // The window showed 20 before the search, so 3 proves that it went to the first quotation and
    // did not simply stay where it was.
    EXPECT_EQ(w->Documento->text(), u"00000003"_s);      // the first quotation
    EXPECT_EQ(w->DocumentoAtual(), 3);
    emConsulta(*w);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}


// Runs the same search twice, once against a locked file and once after the release, to show that
// a failed attempt leaves the panel ready for another.
TEST_F(ProcuraNaJanela, ALockHeldByAnotherWorkstationEndsTheSearchQuietly)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    // A short wait lets the locked read give up quickly and keeps the test from sitting through a
    // longer timeout.
    db().setBusyTimeout(50);
    tecla(Qt::Key_F3), enter();
    // The range is typed in full before the lock is taken, so the next Enter does nothing but
    // search.
    digita(u"3"_s), enter(), digita(u"12"_s), enter();
    ASSERT_EQ(foco(), filho(*w, "BotProcurar"));

    testing_support::Peer outro(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outro.send(u"open "_s + db().path() + u" shared"_s), u"ok"_s);
    // The mode alone locks nothing yet; SQLite takes the lock at the next access and then holds on
    // to it, hence the update that follows.
    ASSERT_EQ(outro.send(u"exec PRAGMA locking_mode = EXCLUSIVE"_s), u"ok"_s);
    // A write in exclusive locking mode keeps the file locked after it.
    ASSERT_EQ(outro.send(u"exec UPDATE CatOrca SET Total = Total WHERE Documento = 3"_s), u"ok"_s);

    enter();
    EXPECT_TRUE(script.messages().empty()) << script.messageTexts().join(u'\n').toStdString();
    // The panel stays up with the commands still disabled: the window remains in search mode and
    // does not fall back to browsing.
    EXPECT_TRUE(filho(*w, "PainelProcura")->isVisible());
    EXPECT_FALSE(filho(*w, "ListaProcura")->isVisible());
    EXPECT_FALSE(w->MenNovo->isEnabled());
    EXPECT_NE(w->cursor().shape(), Qt::WaitCursor);      // the pointer is back to normal

    ASSERT_EQ(outro.send(u"exec PRAGMA locking_mode = NORMAL"_s), u"ok"_s);
    // SQLite gives up the exclusive lock at the first access after the mode returns to normal, so
    // this query is what frees the file. Without it the second search would still be locked out.
    ASSERT_EQ(outro.send(u"scalar SELECT count(*) FROM CatOrca"_s), u"ok 4"_s);
    enter();                                             // the focus stayed on "&Procurar"
    ASSERT_TRUE(filho(*w, "ListaProcura")->isVisible());
    EXPECT_EQ(filho<ui::DataGrid>(*w, "ListaProcura")->recordCount(), 3);   // 3, 8 and 12
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

} // namespace
