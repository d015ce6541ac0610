// Sale recording on a real shop database: number reservation, the save of
// a new sale with its lines, stock and receivables, the instalment plan and
// the failures that must leave nothing behind.

#include "sales/gravacao_fixture.h"

#include "platform/data/atomic.h"
#include "platform/data/error.h"
#include "platform/ui/testing.h"
#include "documents/linhas.h"
#include "documents/numeracao.h"
#include "sales/parcelas.h"
#include "sales/venda_gravacao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using loja_gravacao::item;
using loja_gravacao::novaVenda;
using sales::FimSalvar;

namespace {

// Exercises sale recording layer by layer: picking a free number, turning plan strings into
// instalments, then the whole save through GravacaoVenda. The save tests build a sale, run Salvar
// under a scripted user and read the tables back; when Salvar ends on the panel, the instalments
// stay editable in memory until BotOk posts them. Refusals and failures are checked by comparing
// retrato snapshots from before and after, so a snapshot must follow the test's own setup writes
// and precede the call under test. valores reduces instalments to their amount texts, so a whole
// plan compares in one expectation.
QStringList valores(const std::vector<sales::Parcela>& ps)
{
    QStringList r;
    for (const auto& p : ps)
        r << p.valor;
    return r;
}

} // namespace

// --- Number reservation ---

class Reserva : public LojaDeVendas {};

// A free proposal is kept; a taken one moves up to the first unused number, so gaps are filled
// instead of continuing after the highest. With 1, 2 and 4 taken, a proposal of 1 ends at 3; with
// 123 to 125 taken, 123 ends at 126. A proposal of 0 counts as 1.
TEST_F(Reserva, TakesTheProposalOrTheNextFreeNumberAndAddsOnePlaceholder)
{
    struct Caso {
        std::vector<long> existentes;
        long proposto;
        long esperado;
    };
    const Caso casos[] = {
        {{}, 1, 1},
        {{123, 124, 125}, 123, 126},
        {{123, 124, 125}, 200, 200},
        {{1, 2, 4}, 1, 3},
        {{7}, 0, 1},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.proposto);
        // The cases share one database, so the rows of the previous case must go first; left in
        // place, they would change both the next free number and the row count.
        db.execute(u"DELETE FROM CatVenda"_s);
        for (long n : c.existentes)
            db.execute(u"INSERT INTO CatVenda (Documento, CodiVenda) VALUES (?, '01')"_s, {n});
        long numero = 0;
        data::runAtomically(db, [&] { numero = documentos::PegaNumVenda(db, c.proposto); });
        EXPECT_EQ(numero, c.esperado);
        EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatVenda"_s).toInt(), qint64(c.existentes.size() + 1));
        // The reserved row holds the number alone: its sale code stays null until the save fills
        // in the header with an update.
        EXPECT_TRUE(db.scalar(u"SELECT CodiVenda FROM CatVenda WHERE Documento = ?"_s, {numero}).isNull());
        EXPECT_EQ(documentos::formataNumero(numero).size(), 8);
    }
}

// Numbers have eight digits, so 99999999 is the last one. With it and 99999998 both taken, the
// search up from 99999998 has nowhere to go and throws Recusa; it does not wrap round to the free
// low numbers.
TEST_F(Reserva, StopsAtTheLimitWithoutAddingAnything)
{
    db.execute(u"INSERT INTO CatVenda (Documento) VALUES (99999998), (99999999)"_s);
    const auto antes = retrato();
    try {
        data::runAtomically(db, [&] { documentos::PegaNumVenda(db, 99999998); });
        FAIL() << "no refusal";
    } catch (const documentos::Recusa& r) {
        EXPECT_EQ(r.texto, documentos::mensagemLimiteVendas());
    }
    EXPECT_EQ(retrato(), antes);
}

TEST_F(Reserva, WorksOnAnyTableNumberedByDocumento)
{
    db.execute(u"INSERT INTO CatOrca (Documento) VALUES (5)"_s);
    long numero = 0;
    data::runAtomically(db, [&] { numero = documentos::PegaNumero(db, u"CatOrca"_s, 5, u"limite"_s); });
    EXPECT_EQ(numero, 6);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatOrca"_s).toInt(), 2);
}

// --- Instalment plan ---

TEST(MontaParcelas, SharesRoundToCentsAndAddUpToTheTotal)
{
    using loja_gravacao::plano;
    struct Caso {
        const char* nome;
        double total;
        QStringList planos;
        QStringList esperados;
    };
    // Twelve shares of 8,33 %, the last 8,37 %.
    QStringList dozeAvos;
    // Eleven shares of 8,33 make 91,63, so the twelfth needs 8,37 for the plan to reach exactly
    // 100.
    for (int i = 0; i < 12; ++i)
        dozeAvos << plano(30 * i, i < 11 ? "8,33" : "8,37", "0", false);
    // Twelve instalments of `valor` but the first `zeradas`, which are 0.
    const auto doze = [](const QString& valor, int zeradas) {
        QStringList l;
        for (int i = 0; i < 12; ++i)
            l << (i < zeradas ? u"R$ 0,00"_s : valor);
        return l;
    };
    // Each share is rounded to the cent by itself, then the difference from the total is settled
    // from the first instalment on. For 10,00 the three shares round to 3,33 and make 9,99, so the
    // first becomes 3,34; for 99,99 they make 100,00, so the first drops to 33,32. No amount goes
    // below zero: 0,10 in twelve rounds to 0,12, and the 0,02 over empties the first instalment,
    // then the second. A surcharge comes on top and is not corrected away: 50,00 plus 2 % stays
    // 51,00.
    const Caso casos[] = {
        {"33,33+33,33+33,34 of 10,00", 10.0,
         {plano(0, "33,33", "0", false), plano(30, "33,33", "0", false), plano(60, "33,34", "0", false)},
         {"R$ 3,34", "R$ 3,33", "R$ 3,33"}},
        {"33,33 three times (within 0,05 of 100)", 10.0,
         {plano(0, "33,33", "0", false), plano(30, "33,33", "0", false), plano(60, "33,33", "0", false)},
         {"R$ 3,34", "R$ 3,33", "R$ 3,33"}},
        {"33,33 of 99,99 three times", 99.99,
         {plano(0, "33,33", "0", false), plano(30, "33,33", "0", false), plano(60, "33,34", "0", false)},
         {"R$ 33,32", "R$ 33,33", "R$ 33,34"}},
        {"half with 2% surcharge", 100.0, {plano(30, "50", "2", false), plano(60, "50", "0", false)},
         {"R$ 51,00", "R$ 50,00"}},
        {"0,10 in 12: the surplus empties the first two", 0.10, dozeAvos, doze(u"R$ 0,01"_s, 2)},
        {"0,12 in 12: one cent each", 0.12, dozeAvos, doze(u"R$ 0,01"_s, 0)},
        {"0,13 in 12: the first takes the cent over", 0.13, dozeAvos,
         QStringList{u"R$ 0,02"_s} + doze(u"R$ 0,01"_s, 0).mid(1)},
        {"shares short of 100 get no correction", 10.0, {plano(0, "50", "0", false), plano(30, "40", "0", false)},
         {"R$ 5,00", "R$ 4,00"}},
    };
    // The correction applies only when the shares come close enough to 100. Three times 33,33
    // gives 99,99 and is corrected; 50 and 40 give 90, so 5,00 and 4,00 stand although they fall
    // 1,00 short of the total.
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        const auto ps = sales::Monta_Parcelas({QDate(2025, 3, 10), c.total, u"00000042"_s, u"LOJA CENTRAL"_s, c.planos});
        EXPECT_EQ(valores(ps), c.esperados);
    }
}

TEST(MontaParcelas, DatesDocumentAndTextsOfEachInstalment)
{
    const auto ps = sales::Monta_Parcelas({QDate(2025, 3, 10), 100.0, u"00000042"_s, u"LOJA CENTRAL"_s,
                                           {loja_gravacao::plano(30, "50", "2", true), loja_gravacao::plano(60, "50", "0", false)}});
    ASSERT_EQ(ps.size(), 2u);
    // Due dates count calendar days from the sale date, not months: 10/03 plus 30 days is 09/04,
    // and plus 60 days is 09/05.
    EXPECT_EQ(ps[0].vencimento, u"09/04/2025"_s);
    EXPECT_EQ(ps[1].vencimento, u"09/05/2025"_s);
    EXPECT_EQ(ps[0].emissao, u"10/03/2025"_s);
    EXPECT_EQ(ps[0].documento, u"00000042"_s);
    EXPECT_EQ(ps[0].descricao, u"Conta Originária de uma Venda"_s);
    // A text field with nothing to say holds a single space, not an empty string, and posting
    // stores that space as it is; the receivables row read back further down shows it in Cheque.
    EXPECT_EQ(ps[0].formaPgto, u" "_s);
    EXPECT_EQ(ps[0].cheque, u" "_s);
    EXPECT_EQ(ps[0].centroCusto, u"<Nenhum>"_s);
    EXPECT_EQ(ps[0].loja, u"LOJA CENTRAL"_s);
    EXPECT_TRUE(ps[0].pago);
    EXPECT_FALSE(ps[1].pago);
}

TEST(MontaParcelas, AnInvalidPlanStringStopsTheSave)
{
    // The first string lacks the closing letter, the second has days that are not a number, the
    // third a share that is not a number. Each is placed after a valid plan, so the refusal must
    // name plan 2: plans are counted from one in the message.
    for (const QString& ruim : {u"030 50,00  0,00"_s, u"0x0 50,00  0,00N"_s, u"030 abcde  0,00N"_s}) {
        SCOPED_TRACE(ruim.toStdString());
        try {
            sales::Monta_Parcelas({QDate(2025, 3, 10), 10.0, u"1"_s, u"L"_s, {loja_gravacao::plano(0, "50", "0", false), ruim}});
            FAIL() << "accepted";
        } catch (const documentos::Recusa& r) {
            EXPECT_EQ(r.texto, sales::mensagemPlanoInvalido(2));
        }
    }
}

// --- The save of a new sale ---

class Salvar : public LojaDeVendas {};

TEST_F(Salvar, NewSaleWritesLinesStockAndHeaderAndNothingElse)
{
    db.execute(u"INSERT INTO CatVenda (Documento, CodiVenda) VALUES (1, '01')"_s);
    const auto antes = retrato();
    sales::GravacaoVenda g(db);
    // The third item is only a filler, replaced below by a product without a stock row. One save
    // then covers both ways stock is written: updating a row and adding one.
    g.venda = novaVenda({item(1, 2), item(2, 1.5, 20), item(11 - 10, 1)}, u"01"_s, 1);
    g.venda.itens[2] = {u"SEMEST"_s, u"SEM ESTOQUE"_s, 3, 5};
    g.venda.percAcres = 10;
    // The header stores this total as the window gives it. The lines come to 20 + 30 + 15 = 65, or
    // 71,50 with the 10 % surcharge, so reading 60,5 back shows that the save does not recompute
    // it.
    g.venda.total = 60.5;
    ui::testing::Script script;
    EXPECT_EQ(g.Salvar(), FimSalvar::Venda);
    EXPECT_TRUE(script.finished()) << script.errors().join(u'\n').toStdString();
    EXPECT_EQ(g.numeroGravado, 2);   // 1 was taken: the next number
    EXPECT_EQ(g.venda.documento, u"00000002"_s);
    EXPECT_EQ(g.OrigemItens, u"A"_s);

    const auto depois = retrato();
    // The other tables are compared whole, so a stray row, such as a receivable for a sale code
    // that has no instalments, fails here.
    for (const QString& t : antes.keys())
        if (t != u"CatVenda"_s && t != u"CatVendaProd"_s && t != u"CatEstoque"_s)
            EXPECT_EQ(depois[t], antes[t]) << t.toStdString();
    auto cab = db.query(u"SELECT * FROM CatVenda WHERE Documento = 2"_s);
    ASSERT_TRUE(cab.hasCurrent());
    EXPECT_EQ(cab[u"CodLoja"_s].toInt(), 1);
    EXPECT_EQ(cab[u"CodFuncionario"_s].toInt(), 3);
    EXPECT_EQ(cab[u"CodCli"_s].toInt(), 15);
    EXPECT_EQ(cab[u"DtPedido"_s].toDate(), QDate(2025, 3, 10));
    EXPECT_EQ(cab[u"QualPreço"_s].toString(), u"1"_s);
    EXPECT_FLOAT_EQ(cab[u"PercAcres"_s].toDouble(), 10);
    EXPECT_DOUBLE_EQ(cab[u"Total"_s].toDouble(), 60.5);
    EXPECT_EQ(cab[u"CodiVenda"_s].toString(), u"01"_s);
    EXPECT_EQ(cab[u"TipoDoc"_s].toString(), u"V"_s);
    EXPECT_EQ(cab[u"VD"_s].toString(), u"V"_s);
    EXPECT_EQ(cab[u"Histórico"_s].toString(), u" "_s);
    EXPECT_TRUE(cab[u"PedOrcaOrigem"_s].isNull());

    QStringList linhas;
    for (auto rs = db.query(u"SELECT Linha, CodProd, Quantidade, PreçoUnitário, Status FROM CatVendaProd"
                            u" WHERE Documento = 2 ORDER BY Linha"_s);
         rs.hasCurrent(); rs.moveNext())
        linhas << u"%1 %2 %3 %4 %5"_s.arg(rs.value(0).toString(), rs.value(1).toString(), rs.value(2).toString(),
                                         rs.value(3).toString(), rs.value(4).debugText());
    EXPECT_EQ(linhas, (QStringList{u"1 P01 2 10 Null"_s, u"2 P02 1,5 20 Null"_s, u"3 SEMEST 3 5 Null"_s}));
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s), 998);
    EXPECT_DOUBLE_EQ(estoque(u"P02"_s), 998.5);
    // Stock is kept per store: the sale in store 1 leaves the same product in store 2 alone.
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s, 2), 50);
    // A missing stock row is added with the quantity sold taken off.
    auto novo = db.query(u"SELECT Minimo, Atual FROM CatEstoque WHERE CodProduto = 'SEMEST' AND CodLoja = 1"_s);
    ASSERT_TRUE(novo.hasCurrent());
    EXPECT_EQ(novo.value(0).toDouble(), 0);
    EXPECT_EQ(novo.value(1).toDouble(), -3);
}

TEST_F(Salvar, ReturnCodeRaisesStockAndEndsWithoutOffers)
{
    // These settings are switched on so that the empty message list below means something: a
    // return must end without an offer even when the configuration has them enabled.
    app::estado().config.NFImprimeAposVenda = u"S"_s;
    app::estado().config.VNFComp = u"I"_s;
    sales::GravacaoVenda g(db);
    g.venda = novaVenda({item(3, 4)}, u"02"_s);
    ui::testing::Script script;
    EXPECT_EQ(g.Salvar(), FimSalvar::Devolucao);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_DOUBLE_EQ(estoque(u"P03"_s), 1004);
    EXPECT_EQ(db.scalar(u"SELECT VD FROM CatVenda WHERE Documento = 1"_s).toString(), u"D"_s);
    EXPECT_EQ(db.scalar(u"SELECT count(*) FROM CatContasPR"_s).toInt(), 0);
}

TEST_F(Salvar, RefusalsBeforeAnythingIsWritten)
{
    struct Caso {
        const char* nome;
        std::function<void(sales::VendaTela&)> muda;
        FimSalvar fim;
        QString mensagem;
    };
    const Caso casos[] = {
        {"no items", [](sales::VendaTela& v) { v.itens.clear(); }, FimSalvar::SemItens, u"Não existem produtos vendidos !"_s},
        {"empty date", [](sales::VendaTela& v) { v.dtPedido = u"__/__/____"_s; }, FimSalvar::Recusada, u"Data Inválida"_s},
        {"impossible date", [](sales::VendaTela& v) { v.dtPedido = u"31/02/2025"_s; }, FimSalvar::Recusada,
         u"Data Inválida"_s},
        {"sale code gone", [](sales::VendaTela& v) { v.codVenda = u"99"_s; }, FimSalvar::Recusada,
         sales::mensagemCodigoVendaAusente()},
    };
    const auto antes = retrato();
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case starts from a fresh, valid sale and spoils one thing, so the outcome can only
        // come from that change.
        sales::GravacaoVenda g(db);
        g.venda = novaVenda({item(1, 1)}, u"01"_s);
        c.muda(g.venda);
        ui::testing::Script script;
        script.acknowledgeOkBoxes();
        EXPECT_EQ(g.Salvar(), c.fim);
        EXPECT_EQ(script.messageTexts(), QStringList{c.mensagem});
        EXPECT_EQ(retrato(), antes);
    }
}

TEST_F(Salvar, AProductDeletedMeanwhileIsReportedAndDroppedWithNothingWritten)
{
    sales::GravacaoVenda g(db);
    g.venda = novaVenda({item(1, 2), item(2, 1), item(3, 1)}, u"01"_s);
    // The product must go after the sale is filled in, since the test is about a line that was
    // valid when entered and is no longer so when Salvar checks it.
    db.execute(u"DELETE FROM CatItem WHERE Coditem = 'P02'"_s);
    const auto antes = retrato();
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    EXPECT_EQ(g.Salvar(), FimSalvar::ItensRemovidos);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text,
              u"O item 'PRODUTO 2' foi Excluido por outro Usuário.\r\rSerá Excluido desse Pedido de Compra."_s);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Information);
    EXPECT_EQ(retrato(), antes);
    // Positions in removidos count from zero and refer to the list before the removal: P02 stood
    // at 1, the place P03 takes afterwards.
    EXPECT_EQ(g.removidos, std::vector<int>{1});
    ASSERT_EQ(g.venda.itens.size(), 2u);
    EXPECT_EQ(g.venda.itens[1].codigo, u"P03"_s);

    // Saved again, the two remaining lines are numbered without a gap.
    g.venda.total = 30;
    EXPECT_EQ(g.Salvar(), FimSalvar::Venda);
    EXPECT_EQ(db.scalar(u"SELECT group_concat(CAST(Linha AS INTEGER) || CodProd, ',') FROM CatVendaProd"_s).toString(), u"1P01,2P03"_s);
    EXPECT_DOUBLE_EQ(estoque(u"P02"_s), 1000);
}

// --- Instalments and their posting ---

TEST_F(Salvar, InstalmentsPostedAtOnceWhenTheCodeAsksNoConfirmation)
{
    // This row belongs to another status and another original, yet it still sets the highest code.
    // The new codes run from 42 to 44, and 42 is also the sale number here; Código and CodOriginal
    // match only by coincidence.
    db.execute(u"INSERT INTO CatContasPR (Código, Status, CodOriginal) VALUES (41, 'A', 9)"_s);
    sales::GravacaoVenda g(db);
    g.venda = novaVenda({item(1, 1)}, u"03"_s, 42);
    ui::testing::Script script;
    EXPECT_EQ(g.Salvar(), FimSalvar::Postada);
    EXPECT_TRUE(script.messages().empty());
    EXPECT_TRUE(g.TemParcelas);
    // UltimaParcela is an index from zero, so three instalments give 2, while NumParcelas and
    // Linha in the table count from one.
    EXPECT_EQ(g.UltimaParcela(), 2);

    QStringList linhas;
    for (auto rs = db.query(u"SELECT Código, CodPessoa, Cheque, Vencimento, Valor, Emissão, FormaPgto, Documento,"
                            u" Descrição, PagRec, Pago, Dtpgto, CodOriginal, Status, NumParcelas, Linha, Caixa,"
                            u" CodCaixa, Cocont, Loja, ImpBoleto FROM CatContasPR WHERE Status = 'V' ORDER BY Código"_s);
         rs.hasCurrent(); rs.moveNext()) {
        QStringList campos;
        for (int i = 0; i < rs.fieldCount(); ++i)
            campos << rs.value(i).debugText();
        linhas << campos.join(u'|');
    }
    ASSERT_EQ(linhas.size(), 3);
    // Codes follow the highest code; the first instalment, paid, is linked
    // to the cash book ("V") and dated; the store is found by name.
    EXPECT_TRUE(linhas[0].startsWith(u"42|15|\" \"|"_s)) << linhas[0].toStdString();
    for (const auto& l : linhas)
        EXPECT_TRUE(l.contains(u"|\"Conta Originária de uma Venda\"|\"R\"|"_s)) << l.toStdString();
    EXPECT_DOUBLE_EQ(db.scalar(u"SELECT sum(Valor) FROM CatContasPR WHERE CodOriginal = 42 AND Status = 'V'"_s).toDouble(), 10);
    auto p1 = db.query(u"SELECT * FROM CatContasPR WHERE Código = 42"_s);
    EXPECT_EQ(p1[u"Pago"_s].toString(), u"S"_s);
    EXPECT_EQ(p1[u"Caixa"_s].toString(), u"S"_s);
    EXPECT_EQ(p1[u"Dtpgto"_s].toDate(), QDate(2025, 3, 10));
    EXPECT_EQ(p1[u"Documento"_s].toString(), u"00000042"_s);
    EXPECT_EQ(p1[u"NumParcelas"_s].toInt(), 3);
    EXPECT_EQ(p1[u"Linha"_s].toInt(), 1);
    EXPECT_EQ(p1[u"Loja"_s].toInt(), 1);
    EXPECT_EQ(p1[u"Cocont"_s].toDouble(), 0);
    EXPECT_DOUBLE_EQ(p1[u"Valor"_s].toDouble(), 3.34);
    auto p3 = db.query(u"SELECT * FROM CatContasPR WHERE Código = 44"_s);
    EXPECT_EQ(p3[u"Pago"_s].toString(), u"N"_s);
    // An unpaid instalment keeps Caixa and Dtpgto null, which differs from a paid one left out of
    // the cash book, where Caixa is "N".
    EXPECT_TRUE(p3[u"Caixa"_s].isNull());
    EXPECT_TRUE(p3[u"Dtpgto"_s].isNull());
    EXPECT_EQ(p3[u"Vencimento"_s].toDate(), QDate(2025, 5, 9));
    EXPECT_EQ(p3[u"Linha"_s].toInt(), 3);
}

TEST_F(Salvar, ThePanelWritesNothingUntilConfirmedAndRefusesWrongInstalments)
{
    // The second instalment is made a paid one so that two of the three raise the cash book
    // question. This has to precede Salvar, which builds the instalments from the plans.
    db.execute(u"UPDATE CatCodVenda SET CVParcela2 = ? WHERE CodVenda = '04'"_s, {loja_gravacao::plano(30, "33,33", "0", true)});
    sales::GravacaoVenda g(db);
    g.venda = novaVenda({item(1, 3)}, u"04"_s, 7);
    const auto antes = retrato();
    ui::testing::Script script;
    ASSERT_EQ(g.Salvar(), FimSalvar::Painel);
    EXPECT_EQ(retrato(), antes);
    EXPECT_EQ(g.contador(), u"1 / 3"_s);
    g.BotRetro();
    EXPECT_EQ(g.contador(), u"1 / 3"_s);
    g.BotAvanca();
    // Three steps from the first of three instalments would pass the end; the position stops at
    // the last one, just as BotRetro stopped at the first.
    g.BotAvanca();
    g.BotAvanca();
    EXPECT_EQ(g.contador(), u"3 / 3"_s);

    struct Caso {
        const char* nome;
        std::function<void(sales::Parcela&)> muda;
        QString campo, mensagem;
    };
    const Caso casos[] = {
        {"due date left blank", [](sales::Parcela& p) { p.vencimento = u"__/__/____"_s; }, u"LblVencto"_s, u"Data Inválida"_s},
        {"amount not a number", [](sales::Parcela& p) { p.valor = u"abc"_s; }, u"Text2"_s, u"Valor Inválido !"_s},
        {"impossible issue date", [](sales::Parcela& p) { p.emissao = u"30/02/2025"_s; }, u"DtEmiss"_s, u"Data Inválida"_s},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        auto certo = g.parcelas;
        c.muda(g.parcelas[1]);
        ui::testing::Script s;
        s.acknowledgeOkBoxes();
        EXPECT_EQ(g.BotOk(), FimSalvar::Painel);
        EXPECT_EQ(s.messageTexts(), QStringList{c.mensagem});
        ASSERT_TRUE(g.erroParcela);
        EXPECT_EQ(g.erroParcela->campo, c.campo);
        // The panel stood on the third instalment, so in the first case it has to move to the
        // faulty one for the user to correct it.
        EXPECT_EQ(g.ParcelaAtual, 1);
        EXPECT_EQ(retrato(), antes);
        // The good instalments are put back because the same object goes on to the next case and
        // then to the successful posting.
        g.parcelas = certo;
    }

    // "O": the question is asked for each paid instalment, each row takes
    // its own answer; a value typed on the panel is stored to the cent.
    g.parcelas[2].valor = u"3,3"_s;
    g.parcelas[2].cheque = u"123456"_s;
    g.parcelas[0].centroCusto = u"vendas"_s;
    g.parcelas[1].loja = u"LOJA QUE NAO EXISTE"_s;
    ui::testing::Script s;
    s.answer({ui::Answer::Yes, ui::Answer::No});
    EXPECT_EQ(g.BotOk(), FimSalvar::Postada);
    EXPECT_EQ(s.messageTexts(), (QStringList{sales::perguntaVinculaCaixa(), sales::perguntaVinculaCaixa()}));
    // Each entry reads code, paid, cash book, store, cost centre. "1SS17" is linked after the Yes,
    // with store 1 and cost centre 7; "2SN00" got the No, and its unknown store became 0; "3N-10"
    // is unpaid, so no question was asked and the dash stands for a null Caixa.
    EXPECT_EQ(db.scalar(u"SELECT group_concat(printf('%d%s%s%d%d', Código, Pago, coalesce(Caixa, '-'), Loja, Cocont), ',')"
                        u" FROM CatContasPR"_s)
                  .toString(),
              u"1SS17,2SN00,3N-10"_s);
    EXPECT_DOUBLE_EQ(db.scalar(u"SELECT Valor FROM CatContasPR WHERE Código = 3"_s).toDouble(), 3.3);
    EXPECT_EQ(db.scalar(u"SELECT Cheque FROM CatContasPR WHERE Código = 3"_s).toString(), u"123456"_s);
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s), 997);
}

// --- Failures midway ---

// A write refused at one step of the save (a trigger stands in for any
// failure of the engine there) rolls the whole save back.
TEST_F(Salvar, AFailureAtAnyStepLeavesTheDatabaseAsItWas)
{
    const QString gatilhos[] = {
        u"BEFORE INSERT ON CatVenda"_s,        // the reservation
        u"BEFORE INSERT ON CatVendaProd"_s,    // the lines
        u"BEFORE UPDATE ON CatEstoque"_s,      // stock moved
        u"BEFORE INSERT ON CatEstoque"_s,      // stock row added
        u"BEFORE UPDATE ON CatVenda"_s,        // the header
        u"BEFORE INSERT ON CatContasPR"_s,     // the receivables
    };
    for (const auto& quando : gatilhos) {
        SCOPED_TRACE(quando.toStdString());
        // RAISE(ABORT) in SQLite undoes the failing statement alone and leaves the transaction
        // open with its earlier writes. An unchanged snapshot therefore proves that the save
        // rolled back by itself.
        db.execute(u"CREATE TRIGGER falha "_s + quando + u" BEGIN SELECT RAISE(ABORT, 'falha'); END"_s);
        const auto antes = retrato();
        sales::GravacaoVenda g(db);
        // The sale is chosen to reach each trigger: P01 has a stock row to update, SEMEST needs
        // one inserted, and code 03 produces receivables. Without one of these, its trigger would
        // never fire and EXPECT_THROW would fail.
        g.venda = novaVenda({item(1, 1), {u"SEMEST"_s, u"SEM ESTOQUE"_s, 1, 10}}, u"03"_s, 5);
        ui::testing::Script script;
        EXPECT_THROW(g.Salvar(), data::Error);
        EXPECT_EQ(db.transactionDepth(), 0);
        EXPECT_EQ(retrato(), antes);
        // The sale in memory keeps its proposed number after the rollback, so it can be saved
        // again.
        EXPECT_EQ(g.venda.documento, u"00000005"_s);
        // The trigger must go before the next round, which creates another under the same name and
        // has to get past this step.
        db.execute(u"DROP TRIGGER falha"_s);
    }
}
