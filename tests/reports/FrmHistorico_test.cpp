// The sale and quotation histories, driven by the keyboard as a clerk uses
// them, on a real shop database, with a second workstation where one is
// needed.

#include "FrmHistorico_fixture.h"

#include "db/schema_check.h"
#include "platform/ui/toolbar.h"
#include "support/peer.h"

#include <QAction>

using reports::DocumentoHistorico;
using ui::testing::Script;

namespace {

// Drives the history window by key presses and checks what it shows, what it stores and which
// messages it gives, mostly by running the same steps for sales and for quotations. A test stores
// its documents, sets up a script that answers the dialogs, opens the window and sends keys; the
// script has to exist before the key that brings up a dialog. Results are read from the number
// panel, the memo, the script's messages and the database. Where another workstation matters, a
// peer opens the same database file and changes or locks it between two key presses. `recargas`
// counts the calls to the opener's refresh callback.
struct Caso {
    const char* nome;
    // Only a reference is kept, so the object it names has to outlive the case; a temporary would
    // leave it dangling.
    const DocumentoHistorico& tipo;
};

std::vector<Caso> casos()
{
    return {{"venda", reports::historicoDeVenda()}, {"orçamento", reports::historicoDeOrcamento()}};
}

} // namespace

using Historicos = LojaDeHistoricos;

TEST_F(Historicos, ShowTheDocumentHandedOverAndWalkToBothEnds)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        // Both kinds use the same numbers without clashing, since each is stored in the table
        // named by its own `tipo`.
        documento(c.tipo.tabela, 12, QStringLiteral("Cliente ligou.\nRetornar amanhã."));
        documento(c.tipo.tabela, 17);   // never written: shows empty
        Script script;
        // The two walks past the ends each raise a message box, which the script has to close
        // before the next key can reach the window.
        script.acknowledgeOkBoxes();
        auto w = abre(c.tipo, 17);
        EXPECT_EQ(painel(*w), QStringLiteral("00000017"));
        EXPECT_EQ(memo(*w), QString());
        tecla(*w, Qt::CTRL | Qt::Key_P);   // next, on the last
        EXPECT_EQ(painel(*w), QStringLiteral("00000017"));
        tecla(*w, Qt::CTRL | Qt::Key_A);
        EXPECT_EQ(painel(*w), QStringLiteral("00000012"));
        EXPECT_EQ(memo(*w), QStringLiteral("Cliente ligou.\nRetornar amanhã."));
        tecla(*w, Qt::CTRL | Qt::Key_A);   // previous, on the first
        EXPECT_EQ(painel(*w), QStringLiteral("00000012"));
        // One message for each end, in the order of the keys: going next from 17 and going
        // previous from 12 leave the document shown as it was.
        EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Fim de Arquivo"), QStringLiteral("Início do Arquivo")}));
        EXPECT_EQ(script.messages().front().caption, QStringLiteral("Quelvo & Riradirozod"));
        EXPECT_EQ(w->windowTitle(), c.tipo.tituloJanela);
        // Walking through documents must not call the opener's refresh.
        EXPECT_EQ(recargas, 0);
    }
}

TEST_F(Historicos, SearchFindsTheLowestNumberNotBelowTheOneTyped)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        documento(c.tipo.tabela, 12, QStringLiteral("doze"));
        documento(c.tipo.tabela, 17, QStringLiteral("dezessete"));
        auto w = abre(c.tipo, 12);
        const QString naoHa = c.tipo.naoEncontrado;
        struct Procura {
            const char* digitado;
            const char* mostra;
            bool avisa;
        };
        // The searches run in one window, each starting where the one before ended, so their order
        // matters. "15" lies between 12 and 17 and finds 17; "99" finds nothing, warns and stays
        // on that 17. "17 e mais" is read as its leading number. The twenty-digit number warns and
        // keeps the 17 found by the row above it.
        const Procura procuras[] = {
            {"15", "00000017", false},
            {"99", "00000017", true},                    // above the highest: stays
            {"abc", "00000012", false},                  // no number: 0, the lowest
            {"", "00000012", false},
            {"17 e mais", "00000017", false},
            {"99999999999999999999", "00000017", true},  // beyond a document number
        };
        for (const Procura& p : procuras) {
            SCOPED_TRACE(p.digitado);
            Script script;
            script.acknowledgeOkBoxes();
            script.modal(digitaNaProcura(QString::fromUtf8(p.digitado)));
            tecla(*w, Qt::Key_F2);
            EXPECT_EQ(painel(*w), QString::fromUtf8(p.mostra));
            EXPECT_EQ(script.messageTexts(), p.avisa ? QStringList{naoHa} : QStringList{});
            EXPECT_TRUE(script.finished());
        }
        // The binding stands on the document shown: next moves on from it.
        Script script;
        // The last search failed with 17 on show. If it had moved the position, going next would
        // show something else instead of reporting the end.
        script.acknowledgeOkBoxes();
        tecla(*w, Qt::CTRL | Qt::Key_P);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Fim de Arquivo")});
        // The search window was worded for this kind of document.
        Script pergunta;
        pergunta.modal([&](QDialog& d) {
            auto& t = dynamic_cast<app::FrmTexto&>(d);
            EXPECT_EQ(t.Label1()->text(), c.tipo.perguntaProcura);
            EXPECT_EQ(t.Command1()->text(), c.tipo.botaoProcura);
            // The window stood on 17, so the 12 expected below proves that closing the box still
            // runs a search, for the lowest number.
            d.reject();   // closed by its close box: searches for 0
        });
        tecla(*w, Qt::Key_F2);
        EXPECT_EQ(painel(*w), QStringLiteral("00000012"));
    }
}

TEST_F(Historicos, EditAndSaveTheMemoFromTheKeyboard)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        documento(c.tipo.tabela, 5);
        Script script;
        auto w = abre(c.tipo, 5);
        EXPECT_TRUE(w->Historico()->isReadOnly());
        tecla(*w, Qt::Key_F4);
        ASSERT_TRUE(w->editando());
        EXPECT_FALSE(w->Historico()->isReadOnly());
        // F4 has to move the focus into the memo as well, so that the clerk can type at once.
        EXPECT_EQ(QApplication::focusWidget(), w->Historico());
        // Only cancel and save while editing.
        for (const char* nome : {"MenVoltar", "MenEditHist", "MenImprimir", "MenAnterior", "MenProcura", "MenProxima"})
            EXPECT_FALSE(w->acao(QString::fromUtf8(nome))->isEnabled()) << nome;
        // Toolbar buttons count from 1. Cancel and save, at 3 and 4, are the only ones enabled
        // during an edit, in line with the menu actions above.
        for (int b = 1; b <= 8; ++b)
            EXPECT_EQ(w->Toolbar1()->isButtonEnabled(b), b == 3 || b == 4) << b;
        // Goes to the end and deletes one character back. The history was null, so nothing may be
        // left in front of the typed text, which is compared whole below.
        QTest::keyClick(w->Historico(), Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(w->Historico(), Qt::Key_Backspace);
        QTest::keyClicks(w->Historico(), QStringLiteral("Entregar na obra."));
        tecla(*w, Qt::CTRL | Qt::Key_S);
        EXPECT_FALSE(w->editando());
        // Read from the database and not from the window, so the save itself is checked and not
        // just the display.
        EXPECT_EQ(historico(c.tipo.tabela, 5), data::Value(QStringLiteral("Entregar na obra.")));
        EXPECT_EQ(memo(*w), QStringLiteral("Entregar na obra."));

        // Cancelling shows the stored text again.
        tecla(*w, Qt::Key_F4);
        QTest::keyClicks(w->Historico(), QStringLiteral(" Urgente."));
        tecla(*w, Qt::CTRL | Qt::Key_L);
        EXPECT_EQ(memo(*w), QStringLiteral("Entregar na obra."));
        EXPECT_TRUE(w->Historico()->isReadOnly());

        // An emptied history is stored as one blank, not refused.
        tecla(*w, Qt::Key_F4);
        w->Historico()->selectAll();
        QTest::keyClick(w->Historico(), Qt::Key_Delete);
        tecla(*w, Qt::CTRL | Qt::Key_S);
        EXPECT_FALSE(w->editando());
        EXPECT_EQ(historico(c.tipo.tabela, 5), data::Value(QStringLiteral(" ")));
        // Covers both saves and the cancel: none of them may ask or report anything.
        EXPECT_TRUE(script.messages().empty());
    }
}

TEST_F(Historicos, TextTypedIntoANewDocumentsHistoryIsStoredAsTyped)
{
    // A new sale or quotation is stored with one blank, or with nothing.
    const std::pair<const char*, data::Value> guardados[] = {{"one blank", QStringLiteral(" ")}, {"null", {}}};
    // Counts on through both loops, so each of the four combinations gets a document and a number
    // of its own: sales 1 and 2, quotations 3 and 4.
    long numero = 0;
    for (const Caso& c : casos()) {
        for (const auto& [nome, guardado] : guardados) {
            SCOPED_TRACE(std::string(c.nome) + ", " + nome);
            documento(c.tipo.tabela, ++numero, guardado);
            Script script;
            auto w = abre(c.tipo, numero);
            // The stored blank must not appear in the memo. If it did, the typed text would be
            // saved with a blank beside it and the comparison below would fail.
            EXPECT_EQ(memo(*w), QString());
            tecla(*w, Qt::Key_F4);
            // Typing starts wherever F4 leaves the cursor, with no key to move it or to delete
            // anything first.
            QTest::keyClicks(w->Historico(), QStringLiteral("Entregar na obra."));
            tecla(*w, Qt::CTRL | Qt::Key_S);
            EXPECT_FALSE(w->editando());
            EXPECT_EQ(historico(c.tipo.tabela, numero), data::Value(QStringLiteral("Entregar na obra.")));
            EXPECT_TRUE(script.messages().empty());
        }
    }
}

TEST_F(Historicos, QuotationEditAndPrintAskTheirRights)
{
    // Builds 79 flags of S and sets the two at positions 44 and 45, counted from 0, to N. The rest
    // stay granted, so the refusals below can only come from these two.
    db().execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'ANA', 'ana', ?)"),
                 {QString(79, u'S').replace(44, 2, QStringLiteral("NN"))});
    // Replaces the user number 1 set by the fixture, and does so before the window opens.
    app::estado().CodUsuario = 2;
    documento(QStringLiteral("CatOrca"), 3);
    documento(QStringLiteral("CatVenda"), 3);
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre(reports::historicoDeOrcamento(), 3);
    tecla(*w, Qt::Key_F4);
    tecla(*w, Qt::Key_F11);
    EXPECT_FALSE(w->editando());
    // One refusal for F4 and one for F11. The print question is not among them, so the right is
    // checked before the user is asked to confirm.
    EXPECT_EQ(script.messageTexts(), QStringList(2, QStringLiteral("Você não tem permissão para acessar esta Rotina !")));
    EXPECT_TRUE(gravacao->documents.empty());

    // The sale history asks no right of its own.
    Script venda;
    venda.answer(ui::Answer::Yes);
    auto v = abre(reports::historicoDeVenda(), 3);
    tecla(*v, Qt::Key_F4);
    EXPECT_TRUE(v->editando());
    // Printing is disabled during an edit, so the edit has to be cancelled before F11 can do
    // anything.
    tecla(*v, Qt::CTRL | Qt::Key_L);
    tecla(*v, Qt::Key_F11);
    EXPECT_EQ(venda.messageTexts(), QStringList{QStringLiteral("Confirma a Impressão do Histórico da Venda 00000003 ?")});
    EXPECT_EQ(gravacao->ended().size(), 1u);
}

TEST_F(Historicos, ADocumentDeletedByAnotherWorkstationIsReportedAndTheOneBeforeShown)
{
    for (const Caso& c : casos()) {
        SCOPED_TRACE(c.nome);
        // Three documents give each deletion below a different outcome: from 20 the window falls
        // back to 10, from 10 it moves on to 30, and after 30 nothing is left.
        for (long n : {10, 20, 30})
            documento(c.tipo.tabela, n, QStringLiteral("texto %1").arg(n));
        Script script;
        script.acknowledgeOkBoxes();
        auto w = abre(c.tipo, 20);
        // The peer works on the same database file through its own connection, so the window
        // learns of the deletions only when it next goes to the database.
        testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
        ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");

        // While its history is being edited: the save finds it gone.
        tecla(*w, Qt::Key_F4);
        QTest::keyClicks(w->Historico(), QStringLiteral(" mais"));
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM %1 WHERE Documento = 20").arg(c.tipo.tabela)), "ok");
        tecla(*w, Qt::CTRL | Qt::Key_S);
        // The typed text is given up along with the document: the window reports the deletion,
        // leaves edit mode and shows the neighbour's stored history.
        EXPECT_EQ(script.messageTexts(), QStringList{c.tipo.apagado});
        EXPECT_EQ(script.messages().front().icon, ui::MsgIcon::Exclamation);
        EXPECT_FALSE(w->editando());
        EXPECT_EQ(painel(*w), QStringLiteral("00000010"));
        EXPECT_EQ(memo(*w), QStringLiteral("texto 10"));

        // While it is only shown: the next display step finds it gone; the
        // first document has no one before it, so the one after is shown.
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM %1 WHERE Documento = 10").arg(c.tipo.tabela)), "ok");
        tecla(*w, Qt::Key_F4);
        tecla(*w, Qt::CTRL | Qt::Key_L);
        // Two in all: the one from the save and one more for document 10. Starting the edit and
        // cancelling it must not report the same loss twice.
        EXPECT_EQ(script.messageTexts().size(), 2);
        EXPECT_EQ(painel(*w), QStringLiteral("00000030"));
        EXPECT_TRUE(w->isVisible());
        // As long as a document is left to show, the opener's callback is not called.
        EXPECT_EQ(recargas, 0);

        // The last one gone: the opener's list is refreshed and the window closes.
        ASSERT_EQ(outra.send(QStringLiteral("exec DELETE FROM %1 WHERE Documento = 30").arg(c.tipo.tabela)), "ok");
        tecla(*w, Qt::CTRL | Qt::Key_A);
        EXPECT_EQ(script.messageTexts().last(), c.tipo.apagado);
        EXPECT_FALSE(w->isVisible());
        EXPECT_EQ(recargas, 1);
        // The counter belongs to the fixture and lasts through the loop; the second kind expects
        // it to be 0 again.
        recargas = 0;
    }
}

TEST_F(Historicos, ANumberNotOnFileClosesAfterTheMessage)
{
    documento(QStringLiteral("CatVenda"), 4);
    Script script;
    script.acknowledgeOkBoxes();
    // Sale 4 lies before 9, yet the window does not fall back to it as it does after a deletion: a
    // number that is missing from the start closes the window. That happens while `abre` processes
    // events, so the window comes back already hidden but still owned here.
    auto w = abre(reports::historicoDeVenda(), 9);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Esta Venda foi Apagada por outro Usuário ! ")});
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(recargas, 1);
}

TEST_F(Historicos, OpenerShowsTheWindowModallyOverTheDocument)
{
    documento(QStringLiteral("CatOrca"), 8, QStringLiteral("oito"));
    Script script;
    // The handler has to be registered before `AbreHisor` is called, because that call returns
    // only once the modal window has closed.
    script.modal([](QDialog& d) {
        EXPECT_EQ(d.objectName(), QStringLiteral("FrmHisor"));
        // The first display is done from the event queue; before it has run, the memo does not yet
        // hold the stored text.
        QApplication::processEvents();
        auto& w = dynamic_cast<reports::FrmHistorico&>(d);
        EXPECT_EQ(w.Historico()->toPlainText(), QStringLiteral("oito"));
        // Closes the window from inside the handler, which lets the modal call end.
        w.Toolbar1()->click(QStringLiteral("KeyVoltar"));
    });
    reports::AbreHisor(nullptr, 8);
    EXPECT_TRUE(script.finished());
}

TEST_F(Historicos, ASaveRefusedByAnotherWorkstationsLockAsksToTryAgain)
{
    documento(QStringLiteral("CatVenda"), 5, QStringLiteral("antes"));
    Script script;
    // A Yes would try again while the peer still holds its lock, as the rollback comes only after
    // the key press has returned.
    script.answer(ui::Answer::No);
    auto w = abre(reports::historicoDeVenda(), 5);
    tecla(*w, Qt::Key_F4);
    QTest::keyClicks(w->Historico(), QStringLiteral(" e depois"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    // Sets a value to itself: the data stays the same, but the open transaction now holds a write
    // lock. It writes to another table than the sale's, so the lock that stops the save reaches
    // beyond the edited row.
    ASSERT_EQ(outra.send(QStringLiteral("exec UPDATE CatConfig SET cPapel = cPapel")), "ok");
    tecla(*w, Qt::CTRL | Qt::Key_S);
    // Ends the peer's transaction before the results are checked, so the reading at the end meets
    // no lock.
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              QStringLiteral("Venda sendo atualizada por outro Usuário !\rTentar gravação novamente ?"));
    EXPECT_EQ(script.messages()[0].buttons, ui::MsgButtons::YesNo);
    // "No" drops the edit: the stored text is shown again.
    EXPECT_FALSE(w->editando());
    EXPECT_EQ(memo(*w), QStringLiteral("antes"));
    EXPECT_EQ(historico(QStringLiteral("CatVenda"), 5), data::Value(QStringLiteral("antes")));
}
