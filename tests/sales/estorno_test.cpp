// The reversal of a sale: every table the save touched goes back to what it
// was, in one unit, or nothing changes at all.

#include "sales/gravacao_fixture.h"

#include "platform/data/error.h"
#include "platform/ui/testing.h"
#include "documents/numeracao.h"
#include "sales/venda_gravacao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using loja_gravacao::item;
using loja_gravacao::novaVenda;
using sales::FimEstorno;

// Drives the reversal of a saved sale against a test database and checks what it leaves behind.
// The tests save a sale through the fixture's helper, reverse it by the number that came back, and
// compare a snapshot of the database taken before with one taken after. Dialogs are answered from
// a script queued before the call, so the messages shown can be checked as well as the data. The
// cases cover a full undo, stock by store and sale code, refusals, a repeated reversal, and a
// failure forced at each table.
class Estorno : public LojaDeVendas {
protected:
    // Saves a sale and answers its number.
    long salva(const sales::VendaTela& v)
    {
        sales::GravacaoVenda g(db);
        g.venda = v;
        ui::testing::Script script;
        script.answer({ui::Answer::Yes, ui::Answer::Yes, ui::Answer::Yes});
        const auto fim = g.Salvar();
        // Any of these four endings counts as saved. It is an EXPECT because a gtest ASSERT cannot
        // be used in a function that returns a value.
        EXPECT_TRUE(fim == sales::FimSalvar::Venda || fim == sales::FimSalvar::Postada ||
                    fim == sales::FimSalvar::Devolucao || fim == sales::FimSalvar::Conversao)
            << int(fim);
        return g.numeroGravado;
    }
    FimEstorno estorna(long numero, QStringList* mensagens = nullptr, bool cf = false)
    {
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        script.acknowledgeOkBoxes();
        const auto fim = sales::Estornar(db, documentos::formataNumero(numero), false, cf);
        // The texts are copied out here because the script ends with this function.
        if (mensagens)
            *mensagens = script.messageTexts();
        return fim;
    }
};

TEST_F(Estorno, UndoesTheSaleInEveryTable)
{
    // Rows the reversal must leave: a receivable of another kind with the
    // same original number, and a cash-book row of another nature.
    db.execute(u"INSERT INTO CatContasPR (Código, Status, CodOriginal, Valor) VALUES (100, 'A', 1, 5)"_s);
    // Nature 'C' shares origin number 1 with the sale, so a delete by number alone would take this
    // row too; the 'V' row added after the save must go.
    db.execute(u"INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem, ValorMovim) VALUES (1, 'C', 1, 5)"_s);
    db.execute(u"INSERT INTO CatVenda (Documento, CodiVenda, TipoDoc) VALUES (7, '01', 'V')"_s);
    const auto antes = retrato();

    // P01 stands on two lines, 2 and 1, so the reversal has to undo both movements of the same
    // stock row.
    const long numero = salva(novaVenda({item(1, 2), item(2, 1.5, 7.25), item(1, 1)}, u"03"_s, 1));
    // The rows inserted by hand carry the number 1, so the test means nothing if the sale gets
    // another.
    ASSERT_EQ(numero, 1);
    // The receivables window linked the paid instalment to the cash book.
    db.execute(u"INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem, ValorMovim) VALUES (2, 'V', 1, 5)"_s);
    // Without this, a save that wrote nothing would let the final comparison pass.
    EXPECT_NE(retrato(), antes);

    QStringList mensagens;
    EXPECT_EQ(estorna(numero, &mensagens), FimEstorno::Estornada);
    EXPECT_EQ(mensagens, (QStringList{u"Confirma Estorno desta Venda ?"_s, u"Venda Estornada com Sucesso !"_s}));
    EXPECT_EQ(retrato(), antes);
}

TEST_F(Estorno, MovesStockBackByTheSaleCodeInTheSalesOwnStore)
{
    struct Caso {
        const char* codigo;
        // Only the distance from 1000 is used: 997 means the sale takes 3 out, 1003 that it brings
        // 3 in.
        double depoisDaVenda;
    };
    for (const Caso c : {Caso{"01", 997}, Caso{"02", 1003}}) {
        SCOPED_TRACE(c.codigo);
        auto v = novaVenda({item(4, 3)}, QString::fromLatin1(c.codigo));
        v.codLoja = 2;
        v.nomeLoja = u"LOJA FILIAL"_s;
        const double antes2 = estoque(u"P04"_s, 2);
        const long numero = salva(v);
        EXPECT_DOUBLE_EQ(estoque(u"P04"_s, 2), antes2 + (c.depoisDaVenda - 1000));
        EXPECT_EQ(estorna(numero), FimEstorno::Estornada);
        EXPECT_DOUBLE_EQ(estoque(u"P04"_s, 2), antes2);
        // Store 1 must not move, since the sale belongs to store 2.
        EXPECT_DOUBLE_EQ(estoque(u"P04"_s, 1), 1000);
    }
}

TEST_F(Estorno, AStockRowAddedByTheSaleStaysAndNoneIsAdded)
{
    const long numero = salva(novaVenda({{u"SEMEST"_s, u"SEM ESTOQUE"_s, 3, 10}}, u"01"_s));
    EXPECT_DOUBLE_EQ(estoque(u"SEMEST"_s), -3);
    EXPECT_EQ(estorna(numero), FimEstorno::Estornada);
    EXPECT_DOUBLE_EQ(estoque(u"SEMEST"_s), 0);

    const long outro = salva(novaVenda({item(5, 1)}, u"01"_s));
    // With the row gone after the sale, the reversal has nothing to update and must not insert
    // one.
    db.execute(u"DELETE FROM CatEstoque WHERE CodProduto = 'P05' AND CodLoja = 1"_s);
    EXPECT_EQ(estorna(outro), FimEstorno::Estornada);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatEstoque WHERE CodProduto = 'P05' AND CodLoja = 1"_s).toInt(), 0);
}

TEST_F(Estorno, RefusalsChangeNothing)
{
    const long numero = salva(novaVenda({item(1, 1)}, u"01"_s));
    db.execute(u"INSERT INTO CatVenda (Documento, CodiVenda, TipoDoc) VALUES (50, '01', 'CF')"_s);
    db.execute(u"INSERT INTO CatVenda (Documento, CodiVenda, TipoDoc) VALUES (60, '77', 'V')"_s);
    // Taken after the two hand-made sales, so one snapshot serves every case.
    const auto antes = retrato();
    const QString cupom = u"Atenção ! Esta venda deve ser estornada em:\r\r* Venda de Itens - Brenquia *"_s;
    struct Caso {
        const char* nome;
        // Each case gets the script so it can queue its own answer; those that queue none are
        // refused before the question.
        std::function<FimEstorno(ui::testing::Script&)> roda;
        QStringList mensagens;
    };
    const Caso casos[] = {
        {"not confirmed",
         [&](ui::testing::Script& s) {
             s.answer(ui::Answer::No);
             return sales::Estornar(db, documentos::formataNumero(numero), false, false);
         },
         {u"Confirma Estorno desta Venda ?"_s}},
        {"empty register", [&](ui::testing::Script&) { return sales::Estornar(db, {}, true, false); },
         {u"Cadastro de Vendas está vazio !"_s}},
        {"fiscal-coupon marker shown",
         [&](ui::testing::Script&) { return sales::Estornar(db, u"00000050"_s, false, true); }, {cupom}},
        {"fiscal-coupon sale",
         [&](ui::testing::Script& s) {
             s.answer(ui::Answer::Yes);
             return sales::Estornar(db, u"00000050"_s, false, false);
         },
         {u"Confirma Estorno desta Venda ?"_s, cupom}},
        {"sale code gone",
         [&](ui::testing::Script& s) {
             s.answer(ui::Answer::Yes);
             return sales::Estornar(db, u"00000060"_s, false, false);
         },
         {u"Confirma Estorno desta Venda ?"_s,
          u"O Código de Venda desta venda não está mais cadastrado !\rEstorno não realizado."_s}},
        {"without right 49",
         [&](ui::testing::Script&) {
             app::estado().CodUsuario = 2;
             const auto fim = sales::Estornar(db, documentos::formataNumero(numero), false, false);
             // The user is global state, put back before the checks and any later case run.
             app::estado().CodUsuario = 1;
             return fim;
         },
         {u"Você não tem permissão para acessar esta Rotina !"_s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        ui::testing::Script script;
        script.acknowledgeOkBoxes();
        EXPECT_EQ(c.roda(script), FimEstorno::NaoFeito);
        EXPECT_EQ(script.messageTexts(), c.mensagens);
        EXPECT_EQ(retrato(), antes);
    }
}

TEST_F(Estorno, ASaleAlreadyReversedElsewhereIsReported)
{
    const long numero = salva(novaVenda({item(1, 1)}, u"01"_s));
    EXPECT_EQ(estorna(numero), FimEstorno::Estornada);
    QStringList mensagens;
    EXPECT_EQ(estorna(numero, &mensagens), FimEstorno::JaApagada);
    EXPECT_EQ(mensagens.last(), u"Venda Estornada por Outro Usuário !"_s);
    // A second reversal that moved stock again would leave 1001.
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s), 1000);
}

TEST_F(Estorno, AFailureAtAnyStepLeavesTheSaleWhole)
{
    const long numero = salva(novaVenda({item(1, 2), item(2, 1)}, u"03"_s));
    // SQLite fires a delete trigger once per row, so the cash book needs a row of this sale for
    // its step to fail.
    db.execute(u"INSERT INTO CatCaixa (Codigo, Natureza, CodOrigem, ValorMovim) VALUES (2, 'V', ?, 5)"_s, {numero});
    const QString gatilhos[] = {
        u"BEFORE DELETE ON CatContasPR"_s, u"BEFORE DELETE ON CatCaixa"_s,  u"BEFORE UPDATE ON CatEstoque"_s,
        u"BEFORE DELETE ON CatVendaProd"_s, u"BEFORE DELETE ON CatVenda"_s,
    };
    const auto antes = retrato();
    for (const auto& quando : gatilhos) {
        SCOPED_TRACE(quando.toStdString());
        // RAISE(ABORT) undoes just the failing statement and leaves the transaction open, so the
        // earlier steps go back only if the reversal rolls back its whole unit.
        db.execute(u"CREATE TRIGGER falha "_s + quando + u" BEGIN SELECT RAISE(ABORT, 'falha'); END"_s);
        // Taken with the trigger in place, so its creation cannot count as a difference.
        const auto comGatilho = retrato();
        EXPECT_THROW(estorna(numero), data::Error);
        EXPECT_EQ(db.transactionDepth(), 0);
        EXPECT_EQ(retrato(), comGatilho);
        // The next round creates a trigger of the same name.
        db.execute(u"DROP TRIGGER falha"_s);
    }
    EXPECT_EQ(retrato(), antes);
    // After five failed attempts the sale can still be reversed normally.
    EXPECT_EQ(estorna(numero), FimEstorno::Estornada);
}
