// The reprint of a stored sale: the sale, its lines and its instalments read
// back from the database give the page printed right after the save.

#include "recibo_fixture.h"

#include "app/estado.h"
#include "app/shop_database.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "receipts/fontes.h"
#include "receipts/imprime.h"
#include "support/temp_folder.h"

#include <QDir>
#include <string_view>

using namespace recibo_test;
using data::Value;
using ui::testing::Script;

namespace {

// Works against a fresh shop database in a temporary folder and a printer that records its pages.
// The constructor stores sale 42, tests change rows through banco() and print through the receipts
// functions, and what came out is read from gravacao. State, printer and print time are set
// through free functions and outlive a test, so the destructor puts them back.
class Reimpressao : public ::testing::Test {
protected:
    Reimpressao()
    {
        // Has to come before the assignments to estado() below, which the reset would otherwise
        // undo.
        app::resetEstado();
        pasta = QDir::toNativeSeparators(temp.path()) + QDir::separator();
        criaBancoDeLoja(pasta);
        app::estado().CaminhoDados = pasta;
        app::estado().CodUsuario = 1;
        // The device writes into the recording that gravacao also holds, so a test can read the
        // pages after the code under test has printed them.
        receipts::trocaImpressora(
            std::make_unique<print::Printer>(std::vector{print::Device::recorder(gravacao)}));
        // The reprint takes its time from here, while depoisDaGravacao passes kHora as an
        // argument. With two different times the pages could not be compared.
        receipts::fixaHoraDeImpressao(kHora);

        data::Database db = banco();
        db.execute(QStringLiteral("INSERT INTO CatLoja (Código, Nome) VALUES (1, 'Loja Centro')"));
        db.execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (7, 'Ana Souza', 'ana')"));
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Endereço, Bairro, Cidade, Cep, Estado, Telefone1, "
                                  "Fax, Cpf_Cgc, Insc_Rg) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {15, "MARIA SILVA", "RUA DAS FLORES 10", "CENTRO", "SAO PAULO", "01001-000", "SP", "(11) 5555-0000",
                    " ", "123.456.789-09", "ISENTO"});
        // Codes and descriptions come from the same sale that depoisDaGravacao prints, so the
        // descriptions joined from CatItem match those on the first receipt.
        for (const auto& item : vendaDeTres().itens)
            db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição) VALUES (?, ?)"),
                       {item.codigo, item.descricao});
        // The items come to 2 × 10.50 + 1 × 4.00 + 3 × 8.00 = 49.00. A discount of 4.00 is stored
        // as its percentage of those 49.00, about 8.163, beside the net total of 45.00.
        gravaVenda(db, 42, 7, 4.0 / 49 * 100, 45);
        const struct {
            const char* codigo;
            double quantidade, preco;
        } linhas[] = {{"7891000100103", 2, 10.5}, {"0000000000123", 1, 4}, {"0000000000456", 3, 8}};
        // Raised before each use, so the three sale lines are numbered 1, 2 and 3 in the order of
        // the table above.
        int linha = 0;
        for (const auto& l : linhas)
            db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha) "
                                      "VALUES (42, ?, ?, ?, ?)"),
                       {l.codigo, l.quantidade, l.preco, ++linha});
        // Sale 42's instalments, one settled, with a row of sale 43 posted
        // between them and a row of another kind under the same number.
        posta(db, 1, 42, "V", QDate(2024, 4, 5), 15, " ", 1, "S");
        posta(db, 2, 43, "V", QDate(2024, 4, 9), 99, " ", 1, "N");
        posta(db, 3, 42, "V", QDate(2024, 5, 5), 15, "123456", 2, "N");
        posta(db, 4, 42, "V", QDate(2024, 6, 5), 15, " ", 3, "N");
        posta(db, 5, 42, "A", QDate(2024, 7, 5), 77, " ", 1, "N");
    }
    ~Reimpressao() override
    {
        // Takes the recording printer out again, so that no later test prints into this fixture's
        // recording.
        receipts::trocaImpressora(nullptr);
        receipts::fixaHoraDeImpressao(std::nullopt);
        app::resetEstado();
    }

    // Opens a connection of its own on each call, on the database under pasta, the folder that
    // estado() names as well.
    data::Database banco() { return data::Database::open(db::databasePath(pasta)); }

    // Customer 15, store 1, the date and a surcharge of zero are fixed. percDesc is a percentage,
    // not an amount, and total is what remains after the discount. Items and instalments have to
    // be inserted separately.
    static void gravaVenda(data::Database& db, long documento, long funcionario, double percDesc, double total)
    {
        db.execute(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, PercAcres, "
                                  "PercDesc, Total) VALUES (?, 15, 1, ?, '2024-03-05', 0, ?, ?)"),
                   {documento, funcionario, percDesc, total});
    }

    // Writes one receivable row. codigo is the row's own key and gives the posting order; venda
    // and status together tie the row to a sale, so either one can differ to make a row that must
    // not be printed. The sale number is bound as a double.
    static void posta(data::Database& db, int codigo, long venda, const char* status, const QDate& vencimento,
                      double valor, const char* cheque, int linha, const char* pago)
    {
        db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodOriginal, Status, PagRec, Vencimento, Valor, "
                                  "Cheque, Linha, Pago) VALUES (?, ?, ?, 'R', ?, ?, ?, ?, ?)"),
                   {codigo, double(venda), status, vencimento, valor, cheque, linha, pago});
    }

    // The receipt printed right after the save of sale 42, as the sale
    // window would hand it over.
    const print::RecordedDocument& depoisDaGravacao(const QString& colunas)
    {
        Gravador g;
        // The recording moves into recibos so that the reference returned below outlives the local
        // g. Moving the shared pointer leaves the recording where it is, so g.impressora still
        // writes into it. Later growth of the vector does not disturb references returned earlier
        // either.
        recibos.push_back(std::move(g.gravacao));
        auto a = ajustes(colunas);
        receipts::imprimeComprovante(g.impressora, receipts::modeloVenda(), vendaDeTres(), a, kHora);
        return recibos.back()->documents.back();
    }

    // Returns the lines of the newest finished document, so a test may call it several times
    // without clearing the recording. A message box during the print counts as a failure.
    QStringList reimprime(long documento)
    {
        Script script;
        // EXPECT and not ASSERT: the fatal assertions of GoogleTest return without a value and so
        // compile in void functions only.
        EXPECT_TRUE(receipts::Imprime_Comprovante_Avulso(documento));
        EXPECT_TRUE(script.messages().empty());
        return linhasImpressas(*gravacao->ended().back());
    }

    testing_support::TempFolder temp;
    QString pasta;
    // Created with the member and not in the constructor's body, because the body already hands it
    // to the printer device.
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    // Keeps the recordings of depoisDaGravacao alive for as long as the fixture, since that method
    // returns references into them.
    std::vector<std::shared_ptr<print::Recording>> recibos;
};

// Gives one list of lines per page, so comparing two results compares the number of pages and
// where they break as well as the text.
std::vector<QStringList> grades(const print::RecordedDocument& doc)
{
    std::vector<QStringList> g;
    for (const auto& p : doc.pages)
        g.push_back(p.grid());
    return g;
}

TEST_F(Reimpressao, PrintsTheSamePagesAsRightAfterTheSave)
{
    for (const char* colunas : {"40", "40j", "80"}) {
        SCOPED_TRACE(colunas);
        app::estado().config.VNFColunas = QString::fromLatin1(colunas);
        app::estado().config.cPapel = 9;
        // Drops the document of the previous width. The count of one and the index 0 below then
        // refer to this round's print.
        gravacao->documents.clear();
        Script script;
        ASSERT_TRUE(receipts::Imprime_Comprovante_Avulso(42));
        // ASSERT, because the comparison below reads the first finished document.
        ASSERT_EQ(gravacao->ended().size(), 1u);
        const auto& depois = depoisDaGravacao(QString::fromLatin1(colunas));
        EXPECT_EQ(grades(*gravacao->ended()[0]), grades(depois));
    }
}

TEST_F(Reimpressao, ReadsTheStoredSaleAsTheWindowShowsIt)
{
    data::Database db = banco();
    const auto d = receipts::carregaVendaGravada(db, 42);
    ASSERT_TRUE(d);
    // The sale number comes back as text padded to eight digits.
    EXPECT_EQ(d->documento, QStringLiteral("00000042"));
    EXPECT_EQ(d->data, QDate(2024, 3, 5));
    EXPECT_EQ(d->loja, QStringLiteral("Loja Centro"));
    EXPECT_EQ(d->funcionario, 7);
    ASSERT_TRUE(d->cliente);
    EXPECT_EQ(d->cliente->Código, 15);
    EXPECT_EQ(d->acrescimo, QStringLiteral("R$ 0,00"));
    // The amount is 49.00 of items less the stored total of 45.00.
    EXPECT_EQ(d->desconto, QStringLiteral("R$ 4,00"));
    EXPECT_EQ(d->total, QStringLiteral("R$ 45,00"));
    ASSERT_EQ(d->itens.size(), 3u);
    EXPECT_EQ(d->itens[2].quantidade, QStringLiteral("3"));
    EXPECT_EQ(d->itens[2].subTotal, QStringLiteral("R$ 24,00"));
    EXPECT_TRUE(d->temParcelas);
    ASSERT_EQ(d->parcelas.size(), 3u);   // in posting order, the settled one included; not sale 43's
    EXPECT_EQ(d->parcelas[0].vencimento, QDate(2024, 4, 5));
    EXPECT_EQ(d->parcelas[1].cheque, QStringLiteral("123456"));
    EXPECT_EQ(d->parcelas[2].vencimento, QDate(2024, 6, 5));

    // A number with no row in CatVenda gives an empty result, which callers have to test before
    // reading from it.
    EXPECT_FALSE(receipts::carregaVendaGravada(db, 41));
}

// 2,3 × R$ 1,25 stored prints as typed on both widths: the quantity "2,3"
// and a subtotal of R$ 2,88, as the total says; the narrow receipt's lines
// keep to its 40 columns.
TEST_F(Reimpressao, ADecimalQuantityPrintsAsTyped)
{
    {
        data::Database db = banco();
        gravaVenda(db, 44, 7, 0, 2.88);
        // 2.3 in single precision, widened to double, is about 2.29999995. Taken as it stands it
        // would print as 2,29999... and give 2.29999995 × 1.25 = 2.87499994, which rounds to 2.87.
        // The quantity has to be brought back to 2.3 first, for 2.875 and so 2.88.
        db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha) "
                                  "VALUES (44, '0000000000123', ?, 1.25, 1)"),
                   {double(2.3f)});
        const auto d = receipts::carregaVendaGravada(db, 44);
        ASSERT_TRUE(d);
        ASSERT_EQ(d->itens.size(), 1u);
        EXPECT_EQ(d->itens[0].quantidade, QStringLiteral("2,3"));
        EXPECT_EQ(d->itens[0].subTotal, QStringLiteral("R$ 2,88"));
        EXPECT_EQ(d->total, QStringLiteral("R$ 2,88"));
    }
    for (const char* colunas : {"40", "80"}) {
        SCOPED_TRACE(colunas);
        app::estado().config.VNFColunas = QString::fromLatin1(colunas);
        app::estado().config.cPapel = 9;
        const QStringList linhas = reimprime(44);
        const QString texto = linhas.join(QLatin1Char('\n'));
        EXPECT_FALSE(texto.contains(QStringLiteral("2,29999"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("R$ 2,87"))) << texto.toStdString();
        // Twice at least: once as the line's sub-total and once as the sale's total.
        EXPECT_GE(texto.count(QStringLiteral("R$ 2,88")), 2) << texto.toStdString();
        bool quantidade = false;
        for (const QString& l : linhas) {
            // colunas is a plain char pointer, so comparing it directly with a literal would
            // compare addresses. The string_view makes it a comparison of text.
            if (colunas == std::string_view("40"))
                EXPECT_LE(l.size(), 40) << l.toStdString();
            // The blanks on both sides make sure that 2,3 stands alone as a quantity and is not a
            // piece of a longer number.
            quantidade = quantidade || l.contains(QStringLiteral(" 2,3 "));
        }
        EXPECT_TRUE(quantidade) << texto.toStdString();
    }
}

// 11 × R$ 999.999,00 less R$ 989,00, stored as the total R$ 10.999.000,00
// and the percentage 0,00899: both widths print the items' R$ 10.999.989,00
// as the total before the discount, and the discount that lies between
// that and the stored total, R$ 989,00.
TEST_F(Reimpressao, TheDiscountIsWhatLiesBetweenTheItemsAndTheStoredTotal)
{
    {
        data::Database db = banco();
        // The stored percentage is rounded: 0.00899 % of 10,999,989.00 gives 988.90, ten cents
        // short of the real 989.00. The amount therefore has to come from the difference between
        // items and total.
        gravaVenda(db, 45, 7, 0.00899, 10999000);
        db.execute(QStringLiteral("INSERT INTO CatVendaProd (Documento, CodProd, Quantidade, PreçoUnitário, Linha) "
                                  "VALUES (45, '0000000000123', 11, 999999, 1)"));
        const auto d = receipts::carregaVendaGravada(db, 45);
        ASSERT_TRUE(d);
        EXPECT_EQ(d->desconto, QStringLiteral("R$ 989,00"));
        EXPECT_EQ(d->acrescimo, QStringLiteral("R$ 0,00"));
        EXPECT_EQ(d->total, QStringLiteral("R$ 10.999.000,00"));
    }
    for (const char* colunas : {"40", "80"}) {
        SCOPED_TRACE(colunas);
        app::estado().config.VNFColunas = QString::fromLatin1(colunas);
        app::estado().config.cPapel = 9;
        const QStringList linhas = reimprime(45);
        const QString texto = linhas.join(QLatin1Char('\n'));
        // 988,90 is the discount as the percentage gives it, and 10.999.988,90 is the stored total
        // with that amount added back. Either one on the page means that the percentage was used.
        EXPECT_FALSE(texto.contains(QStringLiteral("988,90"))) << texto.toStdString();
        EXPECT_FALSE(texto.contains(QStringLiteral("10.999.988,90"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Total ---> R$ 10.999.989,00"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("- Desconto ---->        R$ 989,00"))) << texto.toStdString();
        EXPECT_TRUE(texto.contains(QStringLiteral("Total Geral ---> R$ 10.999.000,00"))) << texto.toStdString();
    }
}

TEST_F(Reimpressao, ADeletedEmployeeAndADeletedProductAsTheWindowShowsThem)
{
    data::Database db = banco();
    db.execute(QStringLiteral("DELETE FROM CatTecnico WHERE Código = 7"));
    db.execute(QStringLiteral("DELETE FROM CatItem WHERE Coditem = '0000000000123'"));
    db.execute(QStringLiteral("DELETE FROM CatLoja"));
    app::estado().config.VNFColunas = QStringLiteral("40");
    const QStringList linhas = reimprime(42);
    // The deleted employee's code 7 is printed with a minus sign and five digits, and the missing
    // store has a fixed text in place of its name.
    EXPECT_EQ(linhas.at(3), QStringLiteral("<Loja Excluida>               Func:-00007"));
    EXPECT_EQ(linhas.at(19), QString());   // the description of the deleted product is a blank
    // Code, quantity and sub-total survive the deletion because they come from the sale line; the
    // description alone needed CatItem.
    EXPECT_EQ(linhas.at(20), QStringLiteral("0000000000123   1                R$ 4,00"));
}

TEST_F(Reimpressao, InstalmentsAreTheStoredRowsOfTheSale)
{
    data::Database db = banco();
    // Makes the second instalment differ from an equal share of the total, 45.00 / 3 = 15.00. The
    // 17,50 expected below can come from the stored row alone.
    db.execute(QStringLiteral("UPDATE CatContasPR SET Valor = 17.5 WHERE Código = 3"));
    app::estado().config.VNFColunas = QStringLiteral("40");
    QStringList linhas = reimprime(42);
    // The five lines are compared as one block. A row of sale 43 or of kind "A" slipping in would
    // push the closing rule out of its place.
    EXPECT_EQ(linhas.mid(31, 5), (QStringList{QStringLiteral("Vencimento            Valor       Cheque"),
                                              QStringLiteral("05/04/24           R$ 15,00"),
                                              QStringLiteral("05/05/24           R$ 17,50       123456"),
                                              QStringLiteral("05/06/24           R$ 15,00"),
                                              QStringLiteral("----------------------------------------")}));

    // A sale without instalment rows prints neither caption, lines nor
    // the rule after them (nor items, nor any surcharge on them).
    gravaVenda(db, 44, 7, 0, 0);
    linhas = reimprime(44);
    EXPECT_FALSE(linhas.contains(QStringLiteral("Vencimento            Valor       Cheque")));
    // The sum is 22 lines. Counting them also catches a stray blank or rule that the check for the
    // caption would miss.
    EXPECT_EQ(linhas.size(), 5 + 7 + 2 + 1 + 1 + 1 + 5);   // header, customer, captions, rule, total, rule, signature
}

TEST_F(Reimpressao, TheMenuChecksTheRightAsksAndPrints)
{
    app::estado().config.VNFColunas = QStringLiteral("40");
    {
        Script script;
        script.answer(ui::Answer::Ok);
        // Sale number 0 stands for no sale at all: it ends in this message, with no question
        // asked.
        receipts::MenComprovante_Click(0);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Não foi realizada nenhuma venda !")});
        EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Exclamation);
    }
    {
        Script script;
        script.answer(ui::Answer::No);
        receipts::MenComprovante_Click(42);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma impressão do Relatório de Venda ?")});
        EXPECT_EQ(script.messages()[0].buttons, ui::MsgButtons::YesNo);
        // Looks at documents, not ended(), so a document merely begun before the answer would fail
        // too.
        EXPECT_TRUE(gravacao->documents.empty());
    }
    {
        Script script;
        script.answer(ui::Answer::Yes);
        receipts::MenComprovante_Click(42);
        EXPECT_EQ(gravacao->ended().size(), 1u);
    }
    {
        // A sale deleted by another workstation meanwhile.
        banco().execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento = 42"));
        Script script;
        // One answer for each box, in the order they appear: the question comes first, and the
        // missing sale is noticed after the Yes.
        script.answer({ui::Answer::Yes, ui::Answer::Ok});
        receipts::MenComprovante_Click(42);
        EXPECT_EQ(script.messageTexts(), (QStringList{QStringLiteral("Confirma impressão do Relatório de Venda ?"),
                                                      QStringLiteral("Venda excluída por outro usuário !")}));
        // Still the one document from the Yes above; the deleted sale added none.
        EXPECT_EQ(gravacao->ended().size(), 1u);
    }
    {
        // A user without right 67.
        banco().execute(QStringLiteral("INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (8, 'B', 'b', ?)"),
                        {QString(79, u'N')});
        app::estado().CodUsuario = 8;
        Script script;
        script.answer(ui::Answer::Ok);
        // Sale 42 is already gone at this point, yet the refusal is the single message. The right
        // is thus checked before the question and before the sale is looked for.
        receipts::MenComprovante_Click(42);
        EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Você não tem permissão para acessar esta Rotina !")});
    }
}

} // namespace

namespace {

TEST_F(Reimpressao, TheCustomerIsFoundByTheCodeAsTheWindowShowsIt)
{
    data::Database db = banco();
    // The code arrives as text with leading zeros and has to match the numeric key 15.
    const auto c = receipts::buscaCliente(db, QStringLiteral("00015"));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Código, 15);
    EXPECT_EQ(c->Nome, QStringLiteral("MARIA SILVA"));
    EXPECT_EQ(c->Telefone1, QStringLiteral("(11) 5555-0000"));
    EXPECT_EQ(c->Insc_Rg, QStringLiteral("ISENTO"));
    // Empty text, a code without a row, letters and a decimal all find nobody. In particular
    // "15,5" must not be cut down to 15, which exists.
    for (const char* codigo : {"", "00016", "abc", "15,5"})
        EXPECT_FALSE(receipts::buscaCliente(db, QString::fromLatin1(codigo))) << codigo;
}

// The sale window's grids after a save: every row of ListaItens; of
// ListaItensOrc only the lines sold ("P" or "B" with a quantity sold).
TEST(ItensDaJanela, TheGridAndTheRowsTheReceiptTakes)
{
    ui::Grid lista;
    // Six columns, filled by the tab-separated texts below. Two rows are added and two items are
    // expected, so no heading row may come out as an item.
    lista.setShape(1, 6, 1, 0);
    lista.addItem(QStringLiteral("002\t7891000100103\tCAFE TORRADO 500G\t2\tR$ 10,50\tR$ 21,00"));
    lista.addItem(QStringLiteral("001\t0000000000123\tACUCAR 1KG\t1\tR$ 4,00\tR$ 4,00"));
    const auto itens = receipts::itensDeListaItens(lista);
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].codigo, QStringLiteral("7891000100103"));
    EXPECT_EQ(itens[0].descricao, QStringLiteral("CAFE TORRADO 500G"));
    EXPECT_EQ(itens[0].quantidade, QStringLiteral("2"));
    EXPECT_EQ(itens[0].precoUnitario, QStringLiteral("R$ 10,50"));
    EXPECT_EQ(itens[0].subTotal, QStringLiteral("R$ 21,00"));
    EXPECT_EQ(itens[1].codigo, QStringLiteral("0000000000123"));

    ui::Grid orc;
    orc.setShape(1, 9, 1, 0);
    orc.addItem(QStringLiteral("004\tB\t0000000000001\tUM\t2\t2\tR$ 1,00\tR$ 2,00\t"));
    orc.addItem(QStringLiteral("003\tN\t0000000000002\tDOIS\t1\t1\tR$ 2,00\tR$ 2,00\t"));
    orc.addItem(QStringLiteral("002\tP\t0000000000003\tTRES\t5\t0\tR$ 3,00\tR$ 0,00\t"));
    orc.addItem(QStringLiteral("001\tP\t0000000000004\tQUATRO\t5\t1,5\tR$ 4,00\tR$ 6,00\t"));
    const auto vendidos = receipts::itensDeListaItensOrc(orc);
    ASSERT_EQ(vendidos.size(), 2u);
    EXPECT_EQ(vendidos[0].codigo, QStringLiteral("0000000000001"));
    EXPECT_EQ(vendidos[1].codigo, QStringLiteral("0000000000004"));
    EXPECT_EQ(vendidos[1].descricao, QStringLiteral("QUATRO"));
    // The quantity is the sold one from the sixth column, not the 5 before it, and it agrees with
    // the sub-total: 1.5 × 4.00 = 6.00.
    EXPECT_EQ(vendidos[1].quantidade, QStringLiteral("1,5"));
    EXPECT_EQ(vendidos[1].precoUnitario, QStringLiteral("R$ 4,00"));
    EXPECT_EQ(vendidos[1].subTotal, QStringLiteral("R$ 6,00"));
}

} // namespace
