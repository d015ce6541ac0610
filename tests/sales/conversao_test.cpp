// A quotation turned into a sale: the list of open quotations, the load,
// the B/P/N marks, the write-back and its reversal.

#include "sales/gravacao_fixture.h"

#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "sales/orcamento_baixa.h"
#include "documents/numeracao.h"
#include "sales/venda_gravacao.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sales::FimSalvar;

// Runs the conversion of a quotation into a sale against a database seeded with quotation 50,
// whose three lines are unsold, fully sold and partly sold. The usual path is carrega, which loads
// the quotation into the sale window's state, then marks on its lines, then salva, which answers
// the confirmation and saves. Results are read back from the tables through linhaOrc, estoque and
// whole-data snapshots from retrato. Tests outside the fixture exercise the marking rules and the
// printing offers without a database, the latter through shared application settings.
class Conversao : public LojaDeVendas {
protected:
    void SetUp() override
    {
        // The base set-up has to run first, because the inserts below go into the database it
        // prepares.
        LojaDeVendas::SetUp();
        // The stored total of 99 and the 10 percent discount disagree with what the load yields
        // (60.38 and 0), so a load that merely copied them would be noticed.
        db.execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, PercDesc, Total,"
                   u" QualPreço) VALUES (50, 15, 2, 3, '2025-01-05', 5, 10, 99, '2')"_s);
        const QString linha = u"INSERT INTO CatOrcaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário, Status,"
                              u" QuantBaixada, DataBaixada) VALUES (50, ?, ?, ?, ?, ?, ?, ?)"_s;
        db.execute(linha, {1, u"P01"_s, 5, 10.0, u"N*"_s, 0, {}});
        db.execute(linha, {2, u"P02"_s, 2, 20.0, u"B*"_s, 2, QDate(2025, 1, 6)});
        db.execute(linha, {3, u"P03"_s, 4, 2.5, u"P*"_s, 1, QDate(2025, 1, 7)});
    }

    // The sale window's state after the quotation was picked.
    sales::VendaTela carrega(long orcamento = 50)
    {
        const auto o = sales::Carrega_Orcamento(db, orcamento, QDate(2025, 3, 10));
        // An EXPECT rather than an ASSERT, since a fatal gtest assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(o.encontrado);
        sales::VendaTela v;
        v.modo = 3;
        v.documento = u"00000001"_s;
        v.codLoja = o.codLoja;
        v.codFuncionario = o.codFuncionario;
        v.codCli = o.codCli;
        // This date, kept as day/month/year text, is also the one the save writes into DataBaixada
        // of the lines it sells.
        v.dtPedido = u"10/03/2025"_s;
        v.qualPreco = o.qualPreco;
        v.percAcres = o.percAcres;
        v.percDesc = o.percDesc;
        v.total = o.total;
        v.codVenda = u"01"_s;
        v.nomeLoja = u"LOJA FILIAL"_s;
        // Links the sale to its quotation; the saved header carries it as PedOrcaOrigem.
        v.orcamentoOrigem = orcamento;
        v.itensOrc = o.itens;
        return v;
    }

    FimSalvar salva(sales::GravacaoVenda& g, QStringList* mensagens = nullptr)
    {
        // The script has to exist before Salvar opens its first box. It holds a single Yes, for
        // the confirmation, while plain OK boxes are acknowledged without an answer of their own.
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        script.acknowledgeOkBoxes();
        const auto fim = g.Salvar();
        // The texts are copied out here because the script ends with this function.
        if (mensagens)
            *mensagens = script.messageTexts();
        return fim;
    }

    QString linhaOrc(int linha)
    {
        // Packs status, quantity sold and date into one string, such as "P* 3,5 #2025-03-10#".
        // Quantities show a decimal comma, and a missing date reads Null.
        auto rs = db.query(u"SELECT Status, QuantBaixada, DataBaixada FROM CatOrcaProd WHERE Documento = 50 AND Linha = ?"_s,
                           {linha});
        return rs.value(0).toString() + u' ' + rs.value(1).toString() + u' ' + rs.value(2).debugText();
    }
};

TEST_F(Conversao, LoadsTheQuotationWithEveryLineMarkedToSellWhatIsPending)
{
    const auto o = sales::Carrega_Orcamento(db, 50, QDate(2025, 3, 10));
    ASSERT_TRUE(o.encontrado);
    EXPECT_EQ(o.codCli, u"00015"_s);
    EXPECT_EQ(o.nomeCli, u"JOAO"_s);
    EXPECT_EQ(o.codLoja, 2);
    EXPECT_EQ(o.codFuncionario, 3);
    EXPECT_EQ(o.qualPreco, u"2"_s);
    // The date passed to the load replaces the quotation's own 2025-01-05.
    EXPECT_EQ(o.dtPedido, QDate(2025, 3, 10));
    ASSERT_EQ(o.itens.size(), 3u);
    EXPECT_EQ(o.itens[0].descricao, u"PRODUTO 1"_s);
    EXPECT_EQ(o.itens[0].marca, u"B"_s);
    EXPECT_DOUBLE_EQ(o.itens[0].pendente, 5);
    EXPECT_DOUBLE_EQ(o.itens[1].pendente, 0);
    EXPECT_EQ(o.itens[1].dataBaixada, u"06/01/2025"_s);
    EXPECT_DOUBLE_EQ(o.itens[2].vendida, 3);
    // A line never sold gives a single space as its date, not an empty string.
    EXPECT_EQ(o.itens[0].dataBaixada, u" "_s);
    // 50,00 + 0 + 7,50 with the quotation's surcharge; its discount is dropped.
    EXPECT_DOUBLE_EQ(o.somaItens, 57.5);
    // 5 percent of 57.50 is 2.875, rounded to 2.88 before it is added, hence 60.38.
    EXPECT_DOUBLE_EQ(o.acrescimo, 2.88);
    EXPECT_DOUBLE_EQ(o.total, 60.38);
    EXPECT_EQ(o.percDesc, 0);

    // A missing customer record does not stop the load: the quotation is still found and a
    // placeholder stands in for the name.
    db.execute(u"DELETE FROM CatFicha"_s);
    EXPECT_EQ(sales::Carrega_Orcamento(db, 50, QDate(2025, 3, 10)).nomeCli, u"Apagado"_s);
    EXPECT_FALSE(sales::Carrega_Orcamento(db, 51, QDate(2025, 3, 10)).encontrado);
}

TEST(MarcaLinha, KeysAndQuantitiesOfALine)
{
    // One typed quantity and its outcome. For a refused entry, marca and vendida describe the
    // state the line is left in: still P, with nothing to sell.
    struct Caso {
        const char* nome;
        double pendente;
        QString digitado;
        bool aceita;
        QString marca;
        double vendida;
        QStringList mensagens;
    };
    const QString zero = u"Quantidade a Vender igual a Zero.\n\nProduto Não Baixado."_s;
    const QString total = u"Quantidade a Vender é igual a Quantidade Pedida.\n\nProduto Baixado Totalmente."_s;
    // The typed amount decides the final mark: zero gives N, the full pending amount gives B,
    // anything between stays P. When pending is itself zero, typing 0 meets both conditions, so
    // both messages appear and B, the later one, wins.
    const Caso casos[] = {
        {"part of it, typed with a point", 4, u"2.5"_s, true, u"P"_s, 2.5, {}},
        {"all that is pending", 2.5, u"2,5"_s, true, u"B"_s, 2.5, {total}},
        {"empty box", 4, u""_s, true, u"N"_s, 0, {zero}},
        {"nothing pending, zero typed", 0, u"0"_s, true, u"B"_s, 0, {zero, total}},
        {"more than pending", 4, u"5"_s, false, u"P"_s, 0,
         {u"Quantidade a Vender não pode ser maior que a Quantidade Pedida"_s}},
        {"not a number", 4, u"1,,2"_s, false, u"P"_s, 0, {u"Quantidade inválida"_s}},
        {"more decimals than the line keeps", 2000, u"1234,5678"_s, false, u"P"_s, 0, {u"Quantidade inválida"_s}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        sales::ItemOrcamento item;
        item.pendente = c.pendente;
        // Starting from the full pending amount makes the reset visible: pressing P must bring it
        // to 0 before a quantity is asked for.
        item.vendida = c.pendente;
        EXPECT_EQ(sales::marcaLinha(item, u'p'), sales::Marcacao::PedeQuantidade);
        EXPECT_EQ(item.vendida, 0);
        const auto r = sales::QuantABaixar(item, c.digitado);
        EXPECT_EQ(r.aceita, c.aceita);
        // The box text returns to "0" whether the entry was accepted or refused.
        EXPECT_EQ(r.textoCaixa, u"0"_s);
        // Accepted entries may carry several information messages, while a refused one carries a
        // single warning.
        EXPECT_EQ(r.aceita ? r.informacoes : QStringList{r.aviso}, c.mensagens);
        EXPECT_EQ(item.marca, c.marca);
        EXPECT_DOUBLE_EQ(item.vendida, c.vendida);
    }
    sales::ItemOrcamento item;
    item.pendente = 3;
    item.vendida = 3;
    item.precoUnitario = 2.5;
    // Keys work in either case. N drops the line from the total, and B restores the whole pending
    // amount, 3 x 2.50 = 7.50.
    EXPECT_EQ(sales::marcaLinha(item, u'n'), sales::Marcacao::Marcou);
    EXPECT_EQ(item.subTotal(), 0);
    EXPECT_EQ(sales::marcaLinha(item, u'B'), sales::Marcacao::Marcou);
    EXPECT_DOUBLE_EQ(item.subTotal(), 7.5);
    // A key that is not a mark is reported as Outra, leaving it to the caller.
    EXPECT_EQ(sales::marcaLinha(item, u'\r'), sales::Marcacao::Outra);
}

TEST_F(Conversao, SavesTheSoldLinesMarksTheQuotationAndLowersTheStoreStock)
{
    sales::GravacaoVenda g(db);
    g.venda = carrega();
    sales::marcaLinha(g.venda.itensOrc[2], u'P');
    sales::QuantABaixar(g.venda.itensOrc[2], u"2,5"_s);
    // The total must be recomputed after the marks change: 5 x 10 + 2.5 x 2.50 = 56.25. The
    // surcharge is cleared below so that the header holds this same figure.
    g.venda.total = sales::Soma_Orcamento(g.venda.itensOrc);
    g.venda.percAcres = 0;
    QStringList mensagens;
    EXPECT_EQ(salva(g, &mensagens), FimSalvar::Conversao);
    EXPECT_EQ(mensagens, QStringList{u"Confirma a baixa do Orçamento ?"_s});
    EXPECT_EQ(g.HouveBaixa, 1);
    EXPECT_EQ(g.OrigemItens, u"B"_s);

    EXPECT_EQ(db.scalar(u"SELECT group_concat(CAST(Linha AS INTEGER) || CodProd || '=' || Quantidade, ',')"
                        u" FROM CatVendaProd WHERE Documento = 1"_s)
                  .toString(),
              u"1P01=5.0,2P03=2.5"_s);
    EXPECT_EQ(linhaOrc(1), u"B* 5 #2025-03-10#"_s);
    // A line with nothing sold in this conversion keeps its earlier date.
    EXPECT_EQ(linhaOrc(2), u"B* 2 #2025-01-06#"_s);
    // The new quantity adds to the 1 already sold, giving 3.5 of 4, so the line stays partly sold.
    EXPECT_EQ(linhaOrc(3), u"P* 3,5 #2025-03-10#"_s);
    // Stock leaves the quotation's store, 2, going from 50 to 45; store 1 keeps its 1000.
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s, 2), 45);
    EXPECT_DOUBLE_EQ(estoque(u"P03"_s, 2), 47.5);
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s, 1), 1000);
    auto cab = db.query(u"SELECT * FROM CatVenda WHERE Documento = 1"_s);
    EXPECT_EQ(cab[u"PedOrcaOrigem"_s].toInt(), 50);
    EXPECT_TRUE(cab[u"Histórico"_s].isNull());
    EXPECT_EQ(cab[u"CodLoja"_s].toInt(), 2);
    EXPECT_EQ(cab[u"QualPreço"_s].toString(), u"2"_s);
    EXPECT_DOUBLE_EQ(cab[u"Total"_s].toDouble(), 56.25);

    // Saving again shows the stored sale only.
    EXPECT_EQ(g.Salvar(), FimSalvar::JaGravada);
}

TEST_F(Conversao, ALineSoldInTwoSalesAndReversedBackStepByStep)
{
    db.execute(u"UPDATE CatOrcaProd SET Status = 'B*' WHERE Linha = 3"_s);
    auto vende = [&](double quantidade, const QString& data) {
        // Each call loads the quotation anew, so the second sale sees 3 pending, the 5 quoted less
        // the 2 of the first.
        sales::GravacaoVenda g(db);
        g.venda = carrega();
        g.venda.dtPedido = data;
        sales::marcaLinha(g.venda.itensOrc[0], u'P');
        sales::QuantABaixar(g.venda.itensOrc[0], QString::number(quantidade));
        sales::marcaLinha(g.venda.itensOrc[2], u'N');
        EXPECT_EQ(salva(g), FimSalvar::Conversao);
        return g.numeroGravado;
    };
    const long primeira = vende(2, u"10/03/2025"_s);
    EXPECT_EQ(linhaOrc(1), u"P* 2 #2025-03-10#"_s);
    ASSERT_TRUE(sales::orcamentosAbertos(db).hasCurrent());
    const long segunda = vende(3, u"12/03/2025"_s);
    // 2 + 3 reaches the 5 quoted, which turns the status from P* to B*.
    EXPECT_EQ(linhaOrc(1), u"B* 5 #2025-03-12#"_s);
    EXPECT_FALSE(sales::orcamentosAbertos(db).hasCurrent());   // no open line left

    ui::testing::Script script;
    script.answer({ui::Answer::Yes, ui::Answer::Yes});
    script.acknowledgeOkBoxes();
    EXPECT_EQ(sales::Estornar(db, documentos::formataNumero(segunda), false, false), sales::FimEstorno::Estornada);
    // Reversal subtracts this sale's 3 and recomputes the status, but the date stays that of the
    // reversed sale and does not return to 2025-03-10.
    EXPECT_EQ(linhaOrc(1), u"P* 2 #2025-03-12#"_s);
    EXPECT_EQ(sales::Estornar(db, documentos::formataNumero(primeira), false, false), sales::FimEstorno::Estornada);
    // Only when the sold quantity is back to 0 does the line return to N* with its date cleared.
    EXPECT_EQ(linhaOrc(1), u"N* 0 Null"_s);
    EXPECT_DOUBLE_EQ(estoque(u"P01"_s, 2), 50);
}

// A quoted 2,3 converted moves the store's stock by 2,3 exactly (1000 leaves
// 997,7), marks the line sold as 2,3, and its reversal brings 1000 back.
TEST_F(Conversao, ADecimalQuantityMovesTheStockByTheDecimalTyped)
{
    db.execute(u"UPDATE CatEstoque SET Atual = 1000 WHERE CodProduto = 'P01' AND CodLoja = 2"_s);
    // 2.3f widened to double is about 2.29999995. The load must turn it back into 2.3, or the
    // stock would end slightly off 997.7; that is why these checks compare exactly instead of with
    // a tolerance.
    db.execute(u"UPDATE CatOrcaProd SET Quantidade = ? WHERE Documento = 50 AND Linha = 1"_s, {double(2.3f)});
    sales::GravacaoVenda g(db);
    g.venda = carrega();
    EXPECT_EQ(g.venda.itensOrc[0].pendente, 2.3);
    sales::marcaLinha(g.venda.itensOrc[2], u'N');
    EXPECT_EQ(salva(g), FimSalvar::Conversao);
    EXPECT_EQ(estoque(u"P01"_s, 2), 997.7);
    EXPECT_EQ(linhaOrc(1), u"B* 2,3 #2025-03-10#"_s);
    EXPECT_EQ(db.scalar(u"SELECT Quantidade FROM CatVendaProd WHERE Documento = ? AND CodProd = 'P01'"_s,
                        {qint64(g.numeroGravado)})
                  .toString(),
              u"2,3"_s);

    ui::testing::Script script;
    script.answer({ui::Answer::Yes, ui::Answer::Yes});
    script.acknowledgeOkBoxes();
    EXPECT_EQ(sales::Estornar(db, documentos::formataNumero(g.numeroGravado), false, false),
              sales::FimEstorno::Estornada);
    EXPECT_EQ(estoque(u"P01"_s, 2), 1000);
    EXPECT_EQ(linhaOrc(1), u"N* 0 Null"_s);
}

TEST_F(Conversao, EndingsThatWriteNothing)
{
    // One snapshot serves the next two blocks, since neither may change what is stored.
    const auto antes = retrato();
    {   // not confirmed
        sales::GravacaoVenda g(db);
        g.venda = carrega();
        ui::testing::Script script;
        script.answer(ui::Answer::No);
        EXPECT_EQ(g.Salvar(), FimSalvar::ConversaoNao);
    }
    {   // every line marked N
        sales::GravacaoVenda g(db);
        g.venda = carrega();
        for (auto& i : g.venda.itensOrc)
            sales::marcaLinha(i, u'N');
        QStringList mensagens;
        EXPECT_EQ(salva(g, &mensagens), FimSalvar::NadaBaixado);
        EXPECT_EQ(mensagens.last(), u"Não houve nenhuma Baixa no Orçamento ! "_s);
        // HouveBaixa is 1 here too, so it does not by itself show that a line was sold.
        EXPECT_EQ(g.HouveBaixa, 1);
    }
    EXPECT_EQ(retrato(), antes);
    {   // a line of the quotation removed on another workstation
        sales::GravacaoVenda g(db);
        g.venda = carrega();
        db.execute(u"DELETE FROM CatOrcaProd WHERE Linha = 3"_s);
        const auto semLinha = retrato();
        QStringList mensagens;
        EXPECT_EQ(salva(g, &mensagens), FimSalvar::OrcamentoAlterado);
        EXPECT_EQ(mensagens.last(),
                  u"Este Orçamento foi alterado/baixado por outro Usuário !\rRefaça a baixa deste Orçamento ..."_s);
        EXPECT_EQ(retrato(), semLinha);
    }
}

TEST_F(Conversao, TwoWorkstationsCannotSellMoreThanWasQuoted)
{
    sales::GravacaoVenda primeira(db), segunda(db);
    // Both load before either saves, so each believes 5 of P01 are pending. The second save has to
    // check the stored lines again rather than rely on what it loaded.
    primeira.venda = carrega();
    segunda.venda = carrega();
    EXPECT_EQ(salva(primeira), FimSalvar::Conversao);
    const auto depois = retrato();
    QStringList mensagens;
    EXPECT_EQ(salva(segunda, &mensagens), FimSalvar::OrcamentoAlterado);
    EXPECT_EQ(mensagens.last(), sales::mensagemOrcamentoAlterado());
    EXPECT_EQ(retrato(), depois);
    EXPECT_EQ(linhaOrc(1), u"B* 5 #2025-03-10#"_s);
}

TEST_F(Conversao, AFailureInTheWriteBackLeavesEverythingAsItWas)
{
    // Each trigger aborts the save at a different table, so the rollback is tested with differing
    // amounts of work already done.
    for (const QString& quando : {u"BEFORE UPDATE ON CatOrcaProd"_s, u"BEFORE INSERT ON CatVendaProd"_s,
                                  u"BEFORE UPDATE ON CatEstoque"_s, u"BEFORE UPDATE ON CatVenda"_s}) {
        SCOPED_TRACE(quando.toStdString());
        db.execute(u"CREATE TRIGGER falha "_s + quando + u" BEGIN SELECT RAISE(ABORT, 'falha'); END"_s);
        const auto antes = retrato();
        sales::GravacaoVenda g(db);
        g.venda = carrega();
        EXPECT_THROW(salva(g), data::Error);
        EXPECT_EQ(retrato(), antes);
        // After an exception the flag remains 0, unlike the ending where every line was marked N.
        EXPECT_EQ(g.HouveBaixa, 0);
        // The trigger name is reused on the next pass, and only one failure point may be active at
        // a time.
        db.execute(u"DROP TRIGGER falha"_s);
    }
}

TEST_F(Conversao, TheListOfOpenQuotations)
{
    db.execute(u"INSERT INTO CatOrca (Documento, CodLoja, CodCli, DtPedido, Total) VALUES (7, 1, 15, '2025-02-01', 10),"
               u" (12, 2, 0, '2025-02-03', 30), (9, 1, 15, '2025-02-02', 20), (8, 1, 15, '2025-02-02', 20)"_s);
    const QString linha = u"INSERT INTO CatOrcaProd (Documento, Linha, CodProd, Quantidade, Status) VALUES (?, ?, 'P01', 1, ?)"_s;
    // One open line, N* or P*, is enough to list a quotation, and several do not repeat it: 7 has
    // two open lines and appears once, while 9 is listed for its P* despite a B*.
    for (const auto& [doc, lin, status] : std::vector<std::tuple<int, int, QString>>{
             {7, 1, u"N*"_s}, {7, 2, u"P*"_s}, {12, 1, u"N*"_s}, {9, 1, u"B*"_s}, {9, 2, u"P*"_s},
             {8, 1, u"B*"_s}, {30, 1, u"N*"_s}})
        db.execute(linha, {doc, lin, status});
    auto numeros = [&](int coluna) {
        QStringList r;
        for (auto rs = sales::orcamentosAbertos(db, coluna); rs.hasCurrent(); rs.moveNext())
            r << rs.value(0).toString();
        return r;
    };
    // 8 has every line sold; 30 has lines and no header.
    EXPECT_EQ(numeros(-1), (QStringList{u"50"_s, u"30"_s, u"12"_s, u"9"_s, u"7"_s}));
    // Numbers sort as numbers: as text, 12 would come before 7. Column -1, the default order,
    // gives the highest number first.
    EXPECT_EQ(numeros(0), (QStringList{u"7"_s, u"9"_s, u"12"_s, u"30"_s, u"50"_s}));
    EXPECT_EQ(numeros(1).first(), u"30"_s);   // no store sorts first
    // Sorted by number, the first row is quotation 7, which belongs to store 1 and customer 15.
    auto rs = sales::orcamentosAbertos(db, 0);
    EXPECT_EQ(rs.fieldCount(), 6);
    EXPECT_EQ(rs.value(1).toString(), u"LOJA CENTRAL"_s);
    EXPECT_EQ(rs.value(2).toString(), u"JOAO"_s);
    EXPECT_EQ(sales::colunasOrcamentosAbertos().size(), 6u);
}

TEST_F(Conversao, BaixarOrChecksRightsQuotationsAndSaleCodes)
{
    // One script spans all five calls, so its messages add up to four; the first call, which
    // reaches the list, shows none.
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    EXPECT_EQ(sales::BaixarOr(db), sales::FimBaixarOr::Lista);
    // The obstacles pile up without being undone, and each new one is reported in place of the
    // last. This fixes the order of the checks: permission, any quotation at all, sale codes, then
    // open lines.
    db.execute(u"UPDATE CatOrcaProd SET Status = 'B*'"_s);
    EXPECT_EQ(sales::BaixarOr(db), sales::FimBaixarOr::SemOrcamentos);
    db.execute(u"DELETE FROM CatCodVenda"_s);
    EXPECT_EQ(sales::BaixarOr(db), sales::FimBaixarOr::NaoIniciada);
    db.execute(u"DELETE FROM CatOrca"_s);
    EXPECT_EQ(sales::BaixarOr(db), sales::FimBaixarOr::NaoIniciada);
    app::estado().CodUsuario = 2;
    EXPECT_EQ(sales::BaixarOr(db), sales::FimBaixarOr::NaoIniciada);
    EXPECT_EQ(script.messageTexts(),
              (QStringList{u"Não existem Orçamentos a serem baixados !"_s, u"Não Há Códigos de Vendas Cadastrados !"_s,
                           u"Cadastro de Orçamentos está Vazio !"_s, u"Você não tem permissão para acessar esta Rotina !"_s}));
}

TEST(OfereceNFComprovante, InvoiceFirstThenReceiptAsConfigured)
{
    struct Caso {
        const char* nf;
        const char* comprovante;
        std::vector<ui::Answer> respostas;
        QStringList feitos;
        int perguntas;
    };
    const Caso casos[] = {
        {"S", "I", {}, {u"NF"_s, u"comprovante"_s}, 0},
        {"O", "O", {ui::Answer::No, ui::Answer::Yes}, {u"comprovante"_s}, 2},
        {"O", "N", {ui::Answer::Yes}, {u"NF"_s}, 1},
        {"N", "X", {}, {}, 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(std::string(c.nf) + c.comprovante);
        app::estado().config.NFImprimeAposVenda = QString::fromLatin1(c.nf);
        app::estado().config.VNFComp = QString::fromLatin1(c.comprovante);
        ui::testing::Script script;
        for (auto a : c.respostas)
            script.answer(a);
        QStringList feitos;
        sales::Oferece_NF_Comprovante([&] { feitos << u"NF"_s; }, [&] { feitos << u"comprovante"_s; });
        EXPECT_EQ(feitos, c.feitos);
        EXPECT_EQ(int(script.messages().size()), c.perguntas);
        // Every scripted answer must have been used, so a question that was skipped fails the
        // case.
        EXPECT_TRUE(script.finished());
    }
    // The settings are shared by the whole program, and this test has no fixture to restore them
    // for the tests that follow.
    app::resetEstado();
}
