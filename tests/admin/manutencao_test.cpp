/*
 * Exercises two administrative operations on a store's database: the purge of sales and received
 * accounts in a period of dates, and the table maintenance with its repair of a damaged file. A
 * shared fixture writes small sales, stands in for the sale window with callbacks that note their
 * names, and drives the purge window by keyboard. Answers to message boxes are queued in a Script
 * before the action that raises them, and afterwards the messages, the remaining rows and the
 * noted callbacks are compared. Some tests damage the file's bytes or let a peer hold the file,
 * and there the fixture's own connection has to be closed before the bytes change or the peer
 * opens the file exclusively.
 */
#include "admin_fixture.h"

#include "admin/FrmManTudo.h"
#include "admin/expurgo.h"
#include "admin/manutencao.h"
#include "app/estado.h"
#include "platform/data/atomic.h"
#include "platform/data/file/backup.h"
#include "platform/ui/masked_edit.h"
#include "support/damaged_pages.h"
#include "support/peer.h"

#include <QCheckBox>
#include <QPushButton>
#include <gtest/gtest.h>

using ui::testing::Script;
using data::Value;

namespace {

// Collects the first column of each row in the order the query returns them. SQL promises no order
// by itself, so the callers that expect more than one row add ORDER BY. Values pass through toInt
// before being widened, so they have to fit an int.
QList<qint64> inteiros(data::Database& db, const QString& sql)
{
    QList<qint64> out;
    data::Recordset rs = db.query(sql);
    for (; !rs.eof(); rs.moveNext())
        out << rs.value(0).toInt();
    return out;
}

class Manutencao : public ::testing::Test, public Teclado {
protected:
    Manutencao()
    {
        // Each callback only appends its own name, so a test can check both which ones ran and in
        // what order.
        vendas.libera = [this] { passos << QStringLiteral("libera"); };
        vendas.devolve = [this] { passos << QStringLiteral("devolve"); };
        vendas.recarrega = [this] { passos << QStringLiteral("recarrega"); };
        // The successful purge is expected to leave CodFuncVenda equal to this same 3, and the
        // purge refused by a held file is expected to leave it alone.
        app::estado().CodUsuario = 3;
        app::estado().NomeUsuario = QStringLiteral("Ana");
    }
    // Writes one header and one product line with the same Documento, which is the smallest pair
    // the maintenance keeps. The defaults write a sale; CatOrca with CatOrcaProd puts the same
    // pair in those tables. Table names cannot be bound as SQL parameters, so they go in through
    // arg while the values are bound.
    void venda(int n, const QDate& dia, const char* tabela = "CatVenda", const char* linhas = "CatVendaProd")
    {
        loja.db.execute(QStringLiteral("INSERT INTO %1 (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, "
                                       "PercDesc, Total, QualPreço) VALUES (?, 1, 1, 1, ?, 0, 0, 10, '1')")
                            .arg(QString::fromUtf8(tabela)),
                        {n, dia});
        // Only CatVenda gets these three columns. A sale needs them filled to count as sound: the
        // maintenance test blanks TipoDoc on one sale and expects that sale to be deleted.
        if (QString::fromUtf8(tabela) == QLatin1String("CatVenda"))
            loja.db.execute(QStringLiteral("UPDATE CatVenda SET CodiVenda = '01', TipoDoc = 'NF', VD = 'V' WHERE Documento = ?"), {n});
        loja.db.execute(QStringLiteral("INSERT INTO %1 (Documento, CodProd) VALUES (?, '0000000000001')").arg(QString::fromUtf8(linhas)), {n});
    }
    // kVendas sales of one line each, then a leaf of `tabela` lost to the
    // disk; answers the rows of `tabela` the engine still reads by row id.
    qint64 vendasComUmaFolhaPerdida(const char* tabela)
    {
        // Sale 1 is the pattern that the next statement copies, so it has to exist first.
        venda(1, QDate(2024, 5, 1));
        // The recursive part counts from 2 to kVendas, because number 1 is already taken, and
        // joins each number with the row of sale 1. Documento comes from the counter and the
        // columns in %3 from that row. The first arg fills %1; the later two-argument call fills
        // %2 and %3.
        const QString copia = QStringLiteral(
            "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
            "INSERT INTO %2 (Documento, %3) SELECT n.i, %3 FROM %2, n WHERE Documento = 1");
        loja.db.execute(copia.arg(kVendas).arg(QStringLiteral("CatVenda"),
                                                QStringLiteral("CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, "
                                                               "Total, Histórico, QualPreço, PedOrcaOrigem, CodiVenda, TipoDoc, VD")));
        // Same range as the headers, so each sale has exactly one line. That is why losing some
        // rows of one table later makes the clean-up remove the same number from the other.
        loja.db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) "
                                       "WITH RECURSIVE n(i) AS (SELECT 2 UNION ALL SELECT i + 1 FROM n WHERE i < %1) "
                                       "SELECT i, '0000000000001' FROM n").arg(kVendas));
        // The pages are about to be changed directly in the file, and an open connection could go
        // on answering from pages it has cached. It stays closed on return; the callers open the
        // database again after the maintenance.
        loja.db.close();
        const QString banco = db::databasePath(loja.pasta);
        const std::vector<int> folhas = testing_support::pagesOfTree(banco, tabela, "leaf", 1);
        // The sixth leaf is the one zeroed, so at least six must exist; asking for more than ten
        // also keeps the loss a small part of the table. The ASSERT macros of gtest cannot be used
        // in a function that returns a value, hence EXPECT.
        EXPECT_GT(folhas.size(), 10u);
        EXPECT_TRUE(testing_support::zeroPages(banco, {folhas.at(5)}));
        return testing_support::rowsReadableById(banco, tabela, kVendas);
    }
    // Large enough for either table to spread over more than ten leaf pages, and also the highest
    // row id tried when counting what can still be read.
    static constexpr int kVendas = 3000;
    // The end message of a maintenance whose repair could not read `perdidas`
    // rows of `perdida` and whose clean-up then removed as many of `removida`.
    QString avisoDePerda(const char* perdida, const char* removida, qint64 perdidas) const
    {
        return QStringLiteral("Manutenção das Tabelas executada, mas o Banco de Dados estava danificado e estas "
                              "linhas não puderam ser lidas:\r\n\r\n%1: %3 linhas\r\n\r\n"
                              "A limpeza das tabelas removeu depois estas linhas, que ficaram incompletas "
                              "(vendas sem itens, itens sem a sua venda):\r\n%2: %3 linhas\r\n\r\n%4\r\n\r\n"
                              "Restaure a última cópia de segurança para recuperar o que se perdeu.")
            .arg(QLatin1String(perdida), QLatin1String(removida), QString::number(perdidas),
                 testing_support::keptDamagedSentence(loja.pasta));
    }
    // Shows the purge window and types a one-day period of sales, up to
    // the focus on "&Apaga Período".
    void pedeVendasDoDia(admin::FrmManTudo& w, const QString& dia)
    {
        ativa(&w);
        // The date is typed as eight digits without slashes, 10012008 for 10/01/2008, and the same
        // text goes into both fields to make a period of one day.
        digita(dia);
        tecla(Qt::Key_Return);
        digita(dia);
        // Checking the box from code does not move the focus by itself, so the Return that follows
        // is still typed in the end date and leads on to the button.
        w.findChild<QCheckBox*>(QStringLiteral("CheckVendas"))->setChecked(true);
        tecla(Qt::Key_Return);
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE, or they would go on pressing keys with the
        // focus in the wrong place.
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("Command9"));
    }
    LojaDeTeste loja;
    // Stands in for the sale window. A purge that removed something is expected to call recarrega
    // alone; a maintenance is expected to call libera before its work and devolve after it, even
    // when it is refused.
    admin::JanelaVendas vendas;
    // Names of the callbacks in the order they ran; an empty list means the sale window was not
    // disturbed.
    QStringList passos;
};

// A lock refusal is reported after a short wait here, not ten seconds.
struct Paciencia {
    Paciencia() { data::setLockPatience(std::chrono::milliseconds(400)); }
    // Runs also when a failed ASSERT leaves the test early, so the short wait does not leak into
    // the tests that follow.
    ~Paciencia() { data::setLockPatience(data::kLockPatience); }
};

// The worked purge: 01/12/2007 to 31/01/2008, sales only.
TEST_F(Manutencao, PurgeRemovesTheSalesOfThePeriodWithEverythingTheyWrote)
{
    // One sale on each side of the period, one on each limit and one inside. Both limits belong to
    // the period, so sales 2, 3 and 4 go while 1 and 5 stay.
    const QDate antesDoInicio(2007, 11, 30), inicio(2007, 12, 1), meio(2008, 1, 1), fim(2008, 1, 31), depois(2008, 2, 1);
    venda(1, antesDoInicio);
    venda(2, inicio);
    venda(3, meio);
    venda(4, fim);
    venda(5, depois);
    // Counts across all the sales, so sale n owns accounts 2n-1 (paid) and 2n (unpaid). Purging
    // sales 2 to 4 takes accounts 3 to 8 whether paid or not, which leaves 1, 2, 9 and 10.
    int conta = 0;
    for (int n : {1, 2, 3, 4, 5}) {
        for (const char* pago : {"S", "N"})
            loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Status, PagRec, Pago) VALUES (?, ?, 'V', 'R', ?)"),
                            {++conta, n, QString::fromUtf8(pago)});
        loja.db.execute(QStringLiteral("INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem) VALUES (?, 'V', ?)"), {100 + n, n});
    }
    // Account 50 names document 3, which is purged, but its Status is 'M' and not 'V'. It has to
    // survive: a matching number alone does not make an account part of the sale.
    loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Status, PagRec, Pago) VALUES (50, 3, 'M', 'R', 'N')"));
    // Purging old sales must not give their products back to stock, so the whole table is compared
    // before and after.
    loja.db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) VALUES ('0000000000001', 1, 7)"));
    const auto estoque = tabelaInteira(loja.db, QStringLiteral("CatEstoque"));

    Script script;
    admin::FrmManTudo w(vendas);
    ativa(&w);
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("DataI"));
    EXPECT_EQ(w.DataI()->text(), QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")));
    digita(QStringLiteral("01122007"));
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("DataF"));
    digita(QStringLiteral("31012008"));
    w.findChild<QCheckBox*>(QStringLiteral("CheckVendas"))->setChecked(true);
    tecla(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Command9"));
    // Both answers are queued first because the confirmation and the end message come up while the
    // key press below is still being handled.
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    tecla(Qt::Key_Space);
    ASSERT_EQ(script.messageTexts().size(), 2);
    EXPECT_TRUE(script.messageTexts()[0].contains(QStringLiteral("01/12/2007 a 31/01/2008")));
    EXPECT_EQ(script.messageTexts()[1], QStringLiteral("Operação finalizada com sucesso !"));
    EXPECT_EQ(w.result(), QDialog::Accepted);
    EXPECT_EQ(passos, QStringList{QStringLiteral("recarrega")});
    EXPECT_EQ(app::estado().CodFuncVenda, 3);

    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatVenda ORDER BY 1")), (QList<qint64>{1, 5}));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatVendaProd ORDER BY 1")), (QList<qint64>{1, 5}));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Código FROM CatContasPR ORDER BY 1")), (QList<qint64>{1, 2, 9, 10, 50}));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Codigo FROM CatCaixa ORDER BY 1")), (QList<qint64>{101, 105}));
    EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatEstoque")), estoque);
}

// The two refusals end differently: wrong dates keep the window open with the focus back on the
// start date, while an empty choice closes it. Neither removes a sale nor calls the sale window.
TEST_F(Manutencao, PurgeRefusesAnEndBeforeTheStartAndAnEmptyChoice)
{
    venda(1, QDate(2008, 1, 10));
    Script script;
    {
        admin::FrmManTudo w(vendas);
        ativa(&w);
        w.DataI()->setText(QStringLiteral("10/01/2008"));
        w.DataF()->setText(QStringLiteral("09/01/2008"));
        w.findChild<QCheckBox*>(QStringLiteral("CheckVendas"))->setChecked(true);
        script.answer(ui::Answer::Ok);
        w.findChild<QPushButton*>(QStringLiteral("Command9"))->click();
        // Lets pending events run before the visibility and the focus are looked at.
        QCoreApplication::processEvents();
        EXPECT_EQ(script.messageTexts().value(0), QStringLiteral("Data Final menor que data Inicial !"));
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(nomeDoFoco(), QStringLiteral("DataI"));
    }
    {
        admin::FrmManTudo w(vendas);
        ativa(&w);
        script.answer(ui::Answer::Ok);
        w.findChild<QPushButton*>(QStringLiteral("Command9"))->click();
        // The script is shared by both blocks, so this window's message is the second one, at
        // index 1.
        EXPECT_EQ(script.messageTexts().value(1),
                  QStringLiteral("Não existem dados selecionados para exclusão ! Reinício cancelado."));
        EXPECT_EQ(w.result(), QDialog::Rejected);
    }
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatVenda")), QList<qint64>{1});
    EXPECT_TRUE(passos.isEmpty());
}

// Calls the purge directly, without its window, over a period of a single day.
TEST_F(Manutencao, PurgeOfReceivedAccountsTakesOnlySettledReceivablesOfThePeriod)
{
    struct Conta { int codigo; const char* pagRec; const char* pago; QDate pagamento; std::optional<int> caixa; bool sai; };
    const QDate dia(2008, 3, 5);
    // Accounts 1 and 6 meet every condition, and 6 shows that a missing cash entry is no obstacle.
    // Each of the others fails one: 2 was paid a day later, 3 has PagRec 'P', 4 is unpaid and 5
    // has no payment date.
    const std::vector<Conta> contas{{1, "R", "S", dia, 900, true}, {2, "R", "S", dia.addDays(1), 901, false},
                                    {3, "P", "S", dia, 902, false},  {4, "R", "N", dia, std::nullopt, false},
                                    {5, "R", "S", QDate(), std::nullopt, false}, {6, "R", "S", dia, std::nullopt, true}};
    for (const Conta& c : contas) {
        loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, PagRec, Pago, Dtpgto, CodCaixa) VALUES (?, ?, ?, ?, ?)"),
                        {c.codigo, QString::fromUtf8(c.pagRec), QString::fromUtf8(c.pago),
                         c.pagamento.isValid() ? Value(c.pagamento) : Value(), c.caixa ? Value(*c.caixa) : Value()});
        if (c.caixa)
            loja.db.execute(QStringLiteral("INSERT INTO CatCaixa (Codigo, Natureza) VALUES (?, 'R')"), {*c.caixa});
    }
    admin::ResultadoExpurgo feito;
    // Only the third choice is on, the one for received accounts. Cash entry 900 has to go
    // together with account 1, while 901 and 902 stay with accounts 2 and 3.
    admin::expurga(loja.db, {false, false, true, dia, dia}, feito);
    EXPECT_EQ(feito.recebidas, 2);
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Código FROM CatContasPR ORDER BY 1")), (QList<qint64>{2, 3, 4, 5}));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Codigo FROM CatCaixa ORDER BY 1")), (QList<qint64>{901, 902}));
}

// Another workstation takes the file between two sales of the purge and
// keeps it: the sale purged before stays purged with everything it wrote,
// the refused sale and those after it stay whole, the user is told what was
// purged and why it stopped, and a later run over the period removes the rest.
TEST_F(Manutencao, PurgeStoppedByAnotherWorkstationLeavesEveryDocumentWhole)
{
    const QDate dia(2008, 1, 10);
    for (int n = 1; n <= 4; ++n) {
        venda(n, dia);
        loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Status, PagRec, Pago) VALUES (?, ?, 'V', 'R', 'N')"),
                        {n, n});
        loja.db.execute(QStringLiteral("INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem) VALUES (?, 'V', ?)"), {100 + n, n});
    }
    const QStringList tabelas{QStringLiteral("CatVenda"), QStringLiteral("CatVendaProd"), QStringLiteral("CatContasPR"),
                              QStringLiteral("CatCaixa")};
    // Each table as it must be once sale 1 alone is gone.
    const auto semAVenda1 = [&](const QString& tabela) {
        auto linhas = tabelaInteira(loja.db, tabela);
        // One test serves all four tables: a row lacking one of these columns yields an empty text
        // for it, which never equals "1". Accounts point to their sale by CodOriginal and cash
        // entries by CodOrigem.
        std::erase_if(linhas, [](const QMap<QString, QString>& l) {
            return l.value(QStringLiteral("Documento")) == QLatin1String("1") || l.value(QStringLiteral("CodOriginal")) == QLatin1String("1")
                   || l.value(QStringLiteral("CodOrigem")) == QLatin1String("1");
        });
        return linhas;
    };
    std::map<QString, std::vector<QMap<QString, QString>>> esperado;
    // Worked out before the purge starts, while all four sales are still in the tables.
    for (const QString& t : tabelas)
        esperado[t] = semAVenda1(t);
    ASSERT_EQ(esperado[QStringLiteral("CatCaixa")].size(), 3u);

    Paciencia paciencia;
    loja.db.setBusyTimeout(50);
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    // Opened shared, so the purge can start and meets the refusal only when both want to write.
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");

    Script script;
    admin::FrmManTudo w(vendas);
    ASSERT_NO_FATAL_FAILURE(pedeVendasDoDia(w, QStringLiteral("10012008")));

    // Once the first sale is gone, the other workstation writes to the lines
    // of the next one and keeps its transaction open.
    QString travou;
    // Queued rather than called, so it runs once events are processed after the key press, between
    // the first sale and the second. It is posted only after the window has been filled in, since
    // the typing could process events too and run it early.
    QMetaObject::invokeMethod(
        qApp,
        [&] {
            // If sale 1 is still there the call came too soon. The text stored then makes the
            // check on travou fail with the cause instead of letting the test measure something
            // else.
            if (loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM CatVenda WHERE Documento = 1")).toInt() != 0) {
                travou = QStringLiteral("antes do expurgo");
                return;
            }
            // Sets the column to its own value: the write takes the lock, yet no data differs when
            // the tables are compared later.
            travou = outra.send(QStringLiteral("begin")) + QLatin1Char(' ')
                     + outra.send(QStringLiteral("exec UPDATE CatVendaProd SET CodProd = CodProd WHERE Documento = 2"));
        },
        Qt::QueuedConnection);
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    tecla(Qt::Key_Space);
    ASSERT_EQ(travou, QStringLiteral("ok ok"));

    ASSERT_EQ(script.messageTexts().size(), 2);
    EXPECT_TRUE(script.messageTexts()[1].startsWith(
        QStringLiteral("O reinício foi interrompido. Foram apagados: 1 venda(s), 0 orçamento(s) e 0 conta(s) recebida(s).")))
        << script.messageTexts()[1].toStdString();
    // A result of 0 is also the value of QDialog::Rejected, so it is the visible window that shows
    // the purge stopped without closing it.
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.result(), 0);
    // The reload is due even after an interrupted purge, because one sale is already gone.
    EXPECT_EQ(passos, QStringList{QStringLiteral("recarrega")});

    // Ends the open transaction so that the second run below can write. The peer keeps the file
    // open, which does not hinder the purge.
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    for (const QString& t : tabelas) {
        SCOPED_TRACE(t.toStdString());
        const auto agora = tabelaInteira(loja.db, t);
        EXPECT_EQ(agora, esperado[t]) << diferencas(agora, esperado[t]);
    }
    EXPECT_TRUE(data::isSoundDatabase(db::databasePath(loja.pasta)));

    // With the file free again, the same period is purged to its end.
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    // The window still holds the dates and the checked box, so pressing the button again is
    // enough.
    w.findChild<QPushButton*>(QStringLiteral("Command9"))->setFocus();
    tecla(Qt::Key_Space);
    // Index 3 because the first run left two messages and this run's confirmation is the third.
    EXPECT_EQ(script.messageTexts().value(3), QStringLiteral("Operação finalizada com sucesso !"));
    for (const QString& t : tabelas)
        EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(t)).toInt(), 0) << t.toStdString();
}

// Another workstation holds the file alone: the purge opens nothing, shows
// the busy warning with its own tail and closes; the sale window is not
// reloaded and the employee chosen for the next sale stays.
TEST_F(Manutencao, PurgeOnAFileHeldElsewhereWarnsAndLeavesTheSaleWindowAlone)
{
    venda(1, QDate(2008, 1, 10));
    const auto antes = tabelaInteira(loja.db, QStringLiteral("CatVenda"));
    // Different from the CodUsuario of 3 set by the fixture, so an overwritten value would show.
    app::estado().CodFuncVenda = 9;
    Paciencia paciencia;
    // The peer cannot have the file alone while this connection is open.
    loja.db.close();
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 exclusive").arg(db::databasePath(loja.pasta))), "ok");

    Script script;
    admin::FrmManTudo w(vendas);
    ASSERT_NO_FATAL_FAILURE(pedeVendasDoDia(w, QStringLiteral("10012008")));
    script.answer({ui::Answer::Yes, ui::Answer::Ok});
    tecla(Qt::Key_Space);

    ASSERT_EQ(script.messageTexts().size(), 2);
    EXPECT_EQ(script.messageTexts()[1], admin::avisoOcupado(QStringLiteral("o reinício seja efetuado.")));
    // The line above takes its expected text from the admin code's own function; this one pins the
    // wording itself.
    EXPECT_TRUE(script.messageTexts()[1].endsWith(QStringLiteral("para que o reinício seja efetuado.\r\rOperação cancelada.")));
    EXPECT_EQ(script.messages()[1].icon, ui::MsgIcon::Exclamation);
    EXPECT_EQ(w.result(), QDialog::Rejected);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(passos.isEmpty()) << passos.join(u' ').toStdString();
    EXPECT_EQ(app::estado().CodFuncVenda, 9);

    ASSERT_EQ(outra.send(QStringLiteral("close")), "ok");
    loja.db = data::Database::open(db::databasePath(loja.pasta));
    EXPECT_EQ(tabelaInteira(loja.db, QStringLiteral("CatVenda")), antes);
}

// The worked maintenance run.
TEST_F(Manutencao, MaintenancePassesCleanWhatTheyShouldAndNothingElse)
{
    venda(1, QDate(2024, 5, 1));                                     // sound: kept
    venda(2, QDate(2024, 5, 1));
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET TipoDoc = ' ' WHERE Documento = 2"));   // deleted with its lines
    venda(3, QDate(2024, 5, 1));
    // A zero total is no reason to delete a sale, and its missing VD has to be filled with 'V'.
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET Total = 0, PercAcres = 0, PercDesc = 0, VD = NULL WHERE Documento = 3"));
    venda(4, QDate(2024, 5, 1));
    loja.db.execute(QStringLiteral("UPDATE CatVendaProd SET CodProd = ' ' WHERE Documento = 4"));   // line, then header
    loja.db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) VALUES (77, '1')"));   // no header
    loja.db.execute(QStringLiteral("INSERT INTO CatVenda (Documento) VALUES (8)"));                  // number only
    loja.db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd) VALUES (8, '1')"));
    venda(5, QDate(2024, 5, 1));
    // A VD that is already filled must be left as it is, not replaced by 'V'.
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET VD = 'D' WHERE Documento = 5"));
    venda(1, QDate(2024, 5, 1), "CatOrca", "CatOrcaProd");
    venda(2, QDate(2024, 5, 1), "CatOrca", "CatOrcaProd");
    loja.db.execute(QStringLiteral("UPDATE CatOrca SET CodFuncionario = NULL WHERE Documento = 2"));
    // The second row belongs to store 9, which has no row in CatLoja, and is the one expected to
    // go. The next statement makes sure that store 1 exists, so the first row has a reason to
    // stay.
    loja.db.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) VALUES ('1', 1, 5), ('1', 9, 5)"));
    loja.db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) SELECT 1, 'Loja' WHERE NOT EXISTS (SELECT 1 FROM CatLoja WHERE Código = 1)"));
    // Record 1 has a letter in its Cep and a space in its phone, both to become '_', a NULL Email
    // to become one space, and a NULL Estado to stay NULL. Record 2 has a NULL phone, which
    // becomes the empty mask, and an Email that must not change.
    loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cep, Telefone1, Email, Estado) VALUES "
                                   "(1, 'A', 'O1234-567', '(011) 555-1234', NULL, NULL), (2, 'B', '01234-567', NULL, 'a@b', 'SP')"));
    // Points to sale 2, which the maintenance deletes. Unlike the purge, the maintenance leaves
    // the account in place.
    loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Status) VALUES (1, 2, 'V')"));

    Script script;
    script.answer(ui::Answer::Ok);
    QWidget janela;
    admin::FazManutencao(&janela, vendas);
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Manutenção das Tabelas executada com sucesso !")});
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));

    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatVenda ORDER BY 1")), (QList<qint64>{1, 3, 5}));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatVendaProd ORDER BY 1")), (QList<qint64>{1, 3, 5}));
    // Reads the VD of sales 1, 3 and 5 in that order. group_concat skips NULL, so an unfilled sale
    // 3 would give "VD" instead of "VVD".
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT group_concat(VD, '') FROM (SELECT VD FROM CatVenda ORDER BY Documento)")).toString(),
              QStringLiteral("VVD"));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Documento FROM CatOrca")), QList<qint64>{1});
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT CodLoja FROM CatEstoque")), QList<qint64>{1});
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Cep FROM CatFicha WHERE Código = 1")).toString(), QStringLiteral("_1234-567"));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Telefone1 FROM CatFicha WHERE Código = 1")).toString(), QStringLiteral("(011)_555-1234"));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Email FROM CatFicha WHERE Código = 1")).toString(), QStringLiteral(" "));
    EXPECT_TRUE(loja.db.scalar(QStringLiteral("SELECT Estado FROM CatFicha WHERE Código = 1")).isNull());
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Telefone1 FROM CatFicha WHERE Código = 2")).toString(), QStringLiteral("(______)____-____"));
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT Email FROM CatFicha WHERE Código = 2")).toString(), QStringLiteral("a@b"));
    EXPECT_EQ(inteiros(loja.db, QStringLiteral("SELECT Código FROM CatContasPR")), QList<qint64>{1});   // receivables stay
    EXPECT_TRUE(data::isSoundDatabase(db::databasePath(loja.pasta)));
}

// A leaf of the sales' lines lost to the disk: every line the engine still
// reads is kept, and the end message says which lines were lost and which
// sales went with them, never a plain success.
TEST_F(Manutencao, MaintenanceOfADamagedFileSaysWhatWasLost)
{
    const QString banco = db::databasePath(loja.pasta);
    // The lines the engine still reads from the damaged file, by row id.
    const qint64 legiveis = vendasComUmaFolhaPerdida("CatVendaProd");
    const qint64 perdidas = kVendas - legiveis;
    // These two limits keep the test meaningful: enough lines lost to be worth reporting, yet more
    // than half left for the repair to keep.
    ASSERT_GT(perdidas, 10);
    ASSERT_LT(perdidas, kVendas / 2);

    Script script;
    script.answer(ui::Answer::Ok);
    admin::FazManutencao(nullptr, vendas);
    EXPECT_EQ(script.messageTexts(), QStringList{avisoDePerda("CatVendaProd", "CatVenda", perdidas)});
    loja.db = data::Database::open(banco);
    // Each lost line leaves its sale without lines, and that sale is then removed. With 40 lost,
    // both tables end with 2960 rows.
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT count(*) FROM CatVendaProd")).toInt(), legiveis);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), legiveis);
    EXPECT_TRUE(data::isSoundDatabase(banco));
}

// A leaf of the sales lost: the lines whose sale could not be read are
// removed by the clean-up, and the end message counts them by table.
TEST_F(Manutencao, MaintenanceCountsEveryRowItsCleanUpRemoves)
{
    const QString banco = db::databasePath(loja.pasta);
    const qint64 legiveis = vendasComUmaFolhaPerdida("CatVenda");
    const qint64 perdidas = kVendas - legiveis;
    ASSERT_GT(perdidas, 10);

    Script script;
    script.answer(ui::Answer::Ok);
    // The warning comes before the sale window is given the file back (and
    // says, perhaps, that its sales are empty).
    qsizetype mensagensAntesDaDevolucao = -1;
    vendas.devolve = [&] { mensagensAntesDaDevolucao = script.messageTexts().size(); };
    admin::FazManutencao(nullptr, vendas);
    EXPECT_EQ(mensagensAntesDaDevolucao, 1);
    EXPECT_EQ(script.messageTexts(), QStringList{avisoDePerda("CatVenda", "CatVendaProd", perdidas)});
    loja.db = data::Database::open(banco);
    EXPECT_EQ(loja.db.scalar(QStringLiteral("SELECT count(*) FROM CatVendaProd")).toInt(), legiveis);
    // The lines removed are still in the damaged file kept.
    EXPECT_EQ(testing_support::rowsReadableById(testing_support::keptDamagedFile(loja.pasta), "CatVendaProd", kVendas),
              kVendas);
}

// A file whose list of tables cannot be read, or whose first page is lost
// (no file the maintenance can open): nothing is repaired, the file stays
// as it was, and the message says what to do next.
TEST_F(Manutencao, ARefusedRepairSaysWhatToDoNext)
{
    struct Caso {
        const char* nome;
        qint64 onde;
        QByteArray bytes;
        QString proximoPasso;
    };
    // The two kinds of damage lead to different advice: restoring the last backup in the first
    // case, leaving the system and entering again in the second.
    const Caso casos[] = {
        {"the first page's kind damaged", 100, QByteArray("\x0A", 1),
         QStringLiteral("O Banco de Dados ficou como estava. Para voltar a trabalhar, restaure a última cópia de "
                        "segurança (Backup, opção Restauração).")},
        {"the first page lost", 0, QByteArray(4096, '\0'),
         QStringLiteral("O Banco de Dados ficou como estava. Para repará-lo, saia do sistema e entre de novo: a entrada "
                        "no sistema repara o Banco de Dados ou, se não puder, oferece a última cópia de segurança.")},
    };
    venda(1, QDate(2024, 5, 1));
    loja.db.close();
    const QString banco = db::databasePath(loja.pasta);
    QByteArray som;
    {
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        som = f.readAll();
    }
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts again from the sound bytes, so the damage of one does not carry over to
        // the next. The replacement has the same length as what it covers, which keeps the file's
        // size.
        QByteArray antes = som;
        antes.replace(c.onde, c.bytes.size(), c.bytes);
        QFile f(banco);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(antes);
        // Closed before the maintenance runs, so the damaged bytes have left the QFile buffer.
        f.close();
        Script script;
        script.answer(ui::Answer::Ok);
        admin::FazManutencao(nullptr, vendas);
        ASSERT_EQ(script.messageTexts().size(), 1);
        EXPECT_TRUE(script.messageTexts()[0].startsWith(QStringLiteral("A manutenção das tabelas foi interrompida.")));
        EXPECT_TRUE(script.messageTexts()[0].endsWith(c.proximoPasso)) << script.messageTexts()[0].toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        // Compares everything after the first 4096 bytes. The comparison sits inside EXPECT_TRUE
        // so that a failure does not print the whole file.
        EXPECT_TRUE(f.readAll().mid(4096) == antes.mid(4096));
    }
}

// Even a peer that only shares the file is enough to refuse the maintenance, whereas the purge can
// run beside one.
TEST_F(Manutencao, MaintenanceWithAnotherWorkstationChangesNothing)
{
    venda(1, QDate(2024, 5, 1));
    // A complete run would turn this NULL into 'V', so finding it still NULL shows that the
    // clean-up did not touch the sale.
    loja.db.execute(QStringLiteral("UPDATE CatVenda SET VD = NULL"));
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    Script script;
    script.answer(ui::Answer::Ok);
    admin::FazManutencao(nullptr, vendas);
    ASSERT_EQ(script.messageTexts().size(), 1);
    EXPECT_TRUE(script.messageTexts()[0].endsWith(QStringLiteral("para que a recuperação seja efetuada.\r\rOperação cancelada.")));
    EXPECT_TRUE(loja.db.scalar(QStringLiteral("SELECT VD FROM CatVenda")).isNull());
    // The sale window gets the file back after a refusal as well.
    EXPECT_EQ(passos, (QStringList{QStringLiteral("libera"), QStringLiteral("devolve")}));
}

TEST(LimpaMascara, KeepsTheMaskCharactersAndReplacesTheRest)
{
    struct Caso { const char* antes; bool telefone; const char* depois; };
    // The text keeps its length, since each character outside the mask becomes one '_'. Digits and
    // the hyphen pass in both modes, parentheses only for a phone: "(011)5555-1234" is unchanged
    // with the flag and becomes "_011_5555-1234" without it. An empty text stays empty.
    for (const Caso c : {Caso{"01234-567", false, "01234-567"}, Caso{" ", false, "_"}, Caso{"O1234-567", false, "_1234-567"},
                         Caso{"(011)5555-1234", true, "(011)5555-1234"}, Caso{"(011)5555-1234", false, "_011_5555-1234"},
                         Caso{"", true, ""}}) {
        SCOPED_TRACE(c.antes);
        EXPECT_EQ(admin::limpaMascara(QString::fromUtf8(c.antes), c.telefone), QString::fromUtf8(c.depois));
    }
}

} // namespace
