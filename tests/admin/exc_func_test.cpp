/*
 * Drives the window that deletes employees and checks the dialogs it raises, the rows left in
 * CatTecnico and the sales employee kept in the shared application state. A fixture seeds five
 * employees and records each call the window makes to its sales-window hooks. Every test queues
 * its dialog answers in a Script before the action that raises the dialogs, then compares the
 * messages and the table. The cases run from a normal deletion through refusal and an empty list
 * to interference from another connection.
 */
#include "admin_fixture.h"

#include "admin/FrmExcFunc.h"
#include "admin/acesso_exclusivo.h"
#include "app/estado.h"
#include "support/peer.h"

#include <QComboBox>
#include <QPushButton>
#include <gtest/gtest.h>

using ui::testing::Script;

namespace {

// Starts each test with employee 4 logged in and employee 5 set as the sales employee, so a switch
// from 5 to 4 shows up in the state.
class ExcFunc : public ::testing::Test, public Teclado {
protected:
    ExcFunc()
    {
        // Codes 1 (the master) and 4 (the logged-in user) must not be offered, which leaves 3, 2
        // and 5 in alphabetical order. Codes 2 and 4 differ only in the case of the first letter,
        // so matching by name without regard to case would confuse them.
        for (auto [codigo, apelido] : std::initializer_list<std::pair<int, const char*>>{
                 {1, "MESTRE"}, {2, "carla"}, {3, "Bruno"}, {4, "Carla"}, {5, "Zeca"}})
            loja.db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (?, ?, ?)"),
                            {codigo, QStringLiteral("Funcionário %1").arg(codigo), QString::fromUtf8(apelido)});
        // The state outlives a single test and the window changes it, so it is set again here for
        // each one.
        app::estado().CodUsuario = 4;
        app::estado().NomeUsuario = QStringLiteral("Carla");
        app::estado().CodFuncVenda = 5;
        app::estado().NomeFuncVenda = QStringLiteral("Zeca");
        // The hooks only log their names, which lets a test check both that they ran and in what
        // order.
        vendas.libera = [this] { passos << QStringLiteral("libera"); };
        vendas.devolve = [this] { passos << QStringLiteral("devolve"); };
    }
    QStringList itens(const QComboBox* c)
    {
        QStringList out;
        for (int i = 0; i < c->count(); ++i)
            out << c->itemText(i);
        return out;
    }
    // Reads the table itself rather than the window's list, so a row dropped only from the list
    // would not pass as deleted.
    QList<qint64> codigos()
    {
        QList<qint64> out;
        data::Recordset rs = loja.db.query(QStringLiteral("SELECT Código FROM CatTecnico ORDER BY Código"));
        for (; !rs.eof(); rs.moveNext())
            out << rs.value(0).toInt();
        return out;
    }

    LojaDeTeste loja;
    admin::JanelaVendas vendas;
    QStringList passos;
};

TEST_F(ExcFunc, OffersAllButTheMasterAndTheLoggedInUserAndDeletesByCode)
{
    Script script;
    admin::FrmExcFunc w(vendas);
    ativa(&w);
    // "carla" (code 2) differs from the logged-in "Carla" only in case: she is
    // offered, and deleting her leaves the logged-in user alone.
    ASSERT_EQ(itens(w.Combo1()), (QStringList{QStringLiteral("Bruno"), QStringLiteral("carla"), QStringLiteral("Zeca")}));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Combo1"));
    // The first entry starts selected, so one Down reaches code 2; Return then moves to the
    // button, and a second Return presses it.
    tecla(Qt::Key_Down);
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotApagar"));
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    tecla(Qt::Key_Return);
    ASSERT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Confirma a exclusão do funcionário carla (código 00002) ?"),
                                                  QStringLiteral("Funcionário Excluído com sucesso !")}));
    EXPECT_EQ(script.messages()[0].buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Information);
    EXPECT_EQ(codigos(), (QList<qint64>{1, 3, 4, 5}));
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));
    // The sales employee becomes the logged-in user although the deleted row was code 2, not the
    // sales employee's 5.
    EXPECT_EQ(app::estado().CodFuncVenda, 4);
    EXPECT_EQ(app::estado().NomeFuncVenda, QStringLiteral("Carla"));
    EXPECT_EQ(itens(w.Combo1()), (QStringList{QStringLiteral("Bruno"), QStringLiteral("Zeca")}));
    EXPECT_EQ(w.Combo1()->currentIndex(), 0);
    EXPECT_TRUE(w.isVisible());
}

TEST_F(ExcFunc, NoAnswerDeletesNothingAndTheLastDeletionClosesTheWindow)
{
    loja.db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código IN (2, 3)"));
    Script script;
    admin::FrmExcFunc w(vendas);
    ativa(&w);
    script.answer(ui::Answer::No);
    w.BotApagar()->click();
    EXPECT_EQ(codigos(), (QList<qint64>{1, 4, 5}));
    // Answering No must end the work before the sales window is asked to release anything.
    EXPECT_TRUE(passos.isEmpty());
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    w.BotApagar()->click();
    EXPECT_EQ(codigos(), (QList<qint64>{1, 4}));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_TRUE(script.finished());
}

TEST_F(ExcFunc, NothingToOfferSaysSoAndCloses)
{
    loja.db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código IN (2, 3, 5)"));
    Script script;
    // The constructor itself raises the message, so the answer has to be queued before the window
    // exists.
    script.answer(ui::Answer::Ok);
    admin::FrmExcFunc w(vendas);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não existem funcionários a excluir !")});
    EXPECT_FALSE(w.temFuncionarios());
    ativa(&w);
    QCoreApplication::processEvents();
    EXPECT_FALSE(w.isVisible());
}

TEST_F(ExcFunc, AnotherWorkstationOnTheFileGetsTheWarningAndNothingIsDeleted)
{
    // A second process holds the database open in shared mode, which keeps the window from getting
    // the file alone.
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    Script script;
    admin::FrmExcFunc w(vendas);
    ativa(&w);
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    w.BotApagar()->click();
    EXPECT_EQ(script.messageTexts().value(1), admin::avisoOcupado(QStringLiteral("o Backup seja efetuado.")));
    EXPECT_TRUE(script.messageTexts().value(1).endsWith(QStringLiteral("o Backup seja efetuado.\r\rOperação cancelada.")));
    EXPECT_EQ(codigos(), (QList<qint64>{1, 2, 3, 4, 5}));
    // The hooks run as a pair even when the deletion is refused, so the sales window gets its turn
    // back.
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));
    EXPECT_EQ(app::estado().CodFuncVenda, 4);
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.Combo1()->count(), 3);
}

TEST_F(ExcFunc, AnEmployeeDeletedElsewhereMeanwhileIsReportedNotCelebrated)
{
    Script script;
    admin::FrmExcFunc w(vendas);
    ativa(&w);
    // The row goes after the window has filled its list, so the selected entry, code 3, no longer
    // exists when the button is pressed.
    loja.db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 3"));
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    w.BotApagar()->click();
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_TRUE(script.messages()[1].text.startsWith(QStringLiteral("3167")) || script.messages()[1].text.contains(QStringLiteral("3167")))
        << script.messages()[1].text.toStdString();
    // The list is read again after the failure too: the vanished employee is gone from it and the
    // other two remain.
    EXPECT_EQ(itens(w.Combo1()), (QStringList{QStringLiteral("carla"), QStringLiteral("Zeca")}));
}

} // namespace
