// The fiscal register: supplementary invoice data, the capture of printed
// numbers, their cancellation and the look-ups, on a shop's database.

#include "app/shop_database.h"
#include "invoice/registro_nf.h"
#include "platform/data/recordset.h"
#include "platform/ui/testing.h"
#include "support/peer.h"

#include <gtest/gtest.h>

using namespace invoice;
using data::Value;

namespace {

// Each test runs on its own fixture object, so rows and numbers recorded by one test are not there
// for the next.
class RegistroNFTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Client 15 lives in RJ and is the buyer; 20 serves as the carrier. The different states
        // let a test tell whose state was stored.
        loja.db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Estado) VALUES (15, 'MARIA SILVA', 'RJ'), "
                                       "(20, 'TRANSPORTES RAPIDO', 'SP')"));
        venda.Documento = QStringLiteral("00000123");
        venda.CodCli = QStringLiteral("00015");
        // The two-digit code starts at index 106, after the padded text. That code, not the 5.102
        // in front, is what GravaDadosNF stores as the nature.
        entrada.Natureza = QStringLiteral("5.102").leftJustified(106) + QStringLiteral("01");
        entrada.Natureza2 = QStringLiteral("5.933").leftJustified(106) + QStringLiteral("07");
        entrada.Emissão = QStringLiteral("05/03/2024");
    }

    Value campo(const QString& sql, const data::Values& p = {}) { return loja.db.scalar(sql, p); }
    // A table name cannot be a bound parameter in SQL, so it is joined to the text; the callers
    // pass literals.
    int conta(const QString& tabela) { return campo(QStringLiteral("SELECT COUNT(*) FROM ") + tabela).toInt(); }

    LojaDeTeste loja;
    ui::testing::Script script;
    VendaNF venda;
    EntradaNF entrada;
};

TEST(NumeroNF, OnlyOneToSixDigitsMakeANumber)
{
    // Surrounding spaces are dropped and short numbers filled with zeros to six places, so " 77 "
    // becomes 000077. A seventh digit, a sign, a comma or a letter has the whole entry refused,
    // not cut down.
    const std::pair<const char*, const char*> casos[] = {
        {"123", "000123"}, {"1", "000001"}, {"123456", "123456"}, {" 77 ", "000077"}, {"1234567", ""},
        {"-5", ""},        {"1,5", ""},     {"", ""},             {"12a", ""},        {"+5", ""}};
    for (const auto& [digitado, numero] : casos)
        EXPECT_EQ(NumeroNF(QString::fromUtf8(digitado)), QString::fromUtf8(numero)) << digitado;
}

TEST_F(RegistroNFTest, EveryFieldIsCheckedBeforePrinting)
{
    // The entry as SetUp leaves it passes, so each failure below comes from the one field changed
    // before it.
    EXPECT_TRUE(ConfereEntrada(entrada).campo.isEmpty());
    entrada.Seguro = QStringLiteral("1,,2");
    EXPECT_EQ(ConfereEntrada(entrada).campo, QStringLiteral("Seguro"));
    EXPECT_EQ(ConfereEntrada(entrada).mensagem, QStringLiteral("Valor inválido"));
    // The amount must be mended before the date is broken, so that the date is the only wrong
    // field left to report.
    entrada.Seguro = QStringLiteral("R$ 12,50");
    // April has 30 days, so the date is well formed but does not exist.
    entrada.Emissão = QStringLiteral("31/04/2024");
    EXPECT_EQ(ConfereEntrada(entrada).mensagem, QStringLiteral("Data Inválida !"));
    // An input mask left unfilled is refused like a wrong date: the issue date is required.
    entrada.Emissão = QStringLiteral("__/__/____");
    EXPECT_EQ(ConfereEntrada(entrada).campo, QStringLiteral("Emissão"));
}

TEST_F(RegistroNFTest, TheSaleKeepsOneRowOverwrittenByEachPrinting)
{
    // The screen's choices are numbers and the table keeps letters: with 1 in these four fields,
    // the row reads E, R, S and D.
    entrada.ES = 1;
    entrada.RC = 1;
    entrada.Reduzido = 1;
    entrada.Frete12 = 1;
    entrada.Frete = QStringLiteral("R$ 1.012,50");
    entrada.Obs1 = QStringLiteral("ENTREGAR PELA MANHÃ");
    // The parties as a printing reads them.
    auto partes = [&] {
        // The lambda captures by reference and looks the parties up again when called, so the
        // second printing sees the carrier set in between. A carrier of 0 means none and gives a
        // blank record without a look-up.
        return PartesNF{FichaDeCodigo(loja.db, venda.CodCli.toLongLong()),
                        entrada.Transportadora != 0 ? FichaDeCodigo(loja.db, entrada.Transportadora) : FichaNF{}};
    };
    // The last argument tells whether the services' nature is written as well; it is true here and
    // false for the second printing.
    ASSERT_TRUE(GravaDadosNF(loja.db, {venda, entrada, partes(), true}));
    auto r = loja.db.query(QStringLiteral("SELECT * FROM CatDadosNF"));
    EXPECT_EQ(r[QStringLiteral("NVenda")].toInt(), 123);
    EXPECT_EQ(r[QStringLiteral("Natureza")].toString(), QStringLiteral("01"));
    EXPECT_EQ(r[QStringLiteral("Natureza2")].toString(), QStringLiteral("07"));
    EXPECT_EQ(r[QStringLiteral("SaídaEntrada")].toString(), QStringLiteral("E"));
    EXPECT_EQ(r[QStringLiteral("RevCons")].toString(), QStringLiteral("R"));
    EXPECT_EQ(r[QStringLiteral("Reducao")].toString(), QStringLiteral("S"));
    // With no carrier chosen the column gets 999999 instead of 0 or null, and the vehicle's state
    // gets the word "Nenhum".
    EXPECT_EQ(r[QStringLiteral("Transportadora")].toInt(), 999999);
    EXPECT_EQ(r[QStringLiteral("Frete")].toString(), QStringLiteral("D"));
    EXPECT_EQ(r[QStringLiteral("UFVeiculo")].toString(), QStringLiteral("Nenhum"));
    EXPECT_EQ(r[QStringLiteral("VrFrete")].toDouble(), 1012.5);
    EXPECT_EQ(r[QStringLiteral("EstadoCliente")].toString(), QStringLiteral("RJ"));
    EXPECT_EQ(r[QStringLiteral("CodCli")].toInt(), 15);
    EXPECT_EQ(r[QStringLiteral("Emissão")].toDate(), QDate(2024, 3, 5));
    EXPECT_EQ(r[QStringLiteral("Obs1")].toString(), QStringLiteral("ENTREGAR PELA MANHÃ"));
    // The recordset is done with before the same table is written again.
    r.close();

    // A products-only printing of the same sale keeps the services' nature.
    entrada.Natureza = QStringLiteral("6.102").leftJustified(106) + QStringLiteral("02");
    entrada.Transportadora = 20;
    entrada.TransporteTexto = QStringLiteral("TRANSPORTES RAPIDO");
    entrada.UF = 3;
    entrada.UFTexto = QStringLiteral("MG");
    ASSERT_TRUE(GravaDadosNF(loja.db, {venda, entrada, partes(), false}));
    // The second printing of sale 123 updates the row found by its number; an insert would make
    // this 2.
    EXPECT_EQ(conta(QStringLiteral("CatDadosNF")), 1);
    EXPECT_EQ(campo(QStringLiteral("SELECT Natureza FROM CatDadosNF")).toString(), QStringLiteral("02"));
    EXPECT_EQ(campo(QStringLiteral("SELECT Natureza2 FROM CatDadosNF")).toString(), QStringLiteral("07"));
    EXPECT_EQ(campo(QStringLiteral("SELECT Transportadora FROM CatDadosNF")).toInt(), 20);
    EXPECT_EQ(campo(QStringLiteral("SELECT UFVeiculo FROM CatDadosNF")).toString(), QStringLiteral("MG"));
}

// One sheet: 18 % on 100,00 (base 80), 12 % on 55,00 with IPI 5,00, and an
// exempt item of 30,00 (on the sheet's first row); freight, insurance and
// expenses of 15,00.
TEST_F(RegistroNFTest, ASheetIsRecordedPerRateWithItsItems)
{
    // Fields run sheet, rate, base, exempt, total, IPI. The exempt 30 has no row of its own and
    // sits in the 18 % row, the sheet's first.
    const std::vector<AliquotaNF> aliquotas = {{"01", 18, 80, 30, 100, 0}, {"01", 12, 55, 0, 55, 5}};
    const std::vector<ItemNF> itens = {{"01", "A", 18, "1", 100, 100}, {"01", "B", 12, "2", 55, 55},
                                       {"01", "C", 0, "3", 30, 30}};
    // Sheet "01" in the rates and items stands for the first number in the list, here 000123.
    const Captura c = GravaNumerosNF(loja.db, {QStringLiteral("000123")}, aliquotas, itens, 123, 15);
    EXPECT_EQ(c.fim, Captura::Gravada);
    auto r = loja.db.query(QStringLiteral("SELECT * FROM CatFisco ORDER BY rowid"));
    // Columns in the order checked below: base, rate, IPI, freight and expenses, exempt, total.
    // The 15 is recorded once, on the first row, with 0 on the second, so that adding up the rows
    // does not count it twice.
    const double esperado[2][7] = {{80, 18, 0, 15, 30, 100}, {55, 12, 5, 0, 0, 55}};
    for (const auto& e : esperado) {
        // Fatal, because the fields below can only be read while there is a current row.
        ASSERT_TRUE(r.hasCurrent());
        EXPECT_EQ(r[QStringLiteral("NúmeroNF")].toString(), QStringLiteral("000123"));
        EXPECT_EQ(r[QStringLiteral("NumVenda")].toInt(), 123);
        EXPECT_EQ(r[QStringLiteral("BaseICMS")].toDouble(), e[0]);
        EXPECT_EQ(r[QStringLiteral("Alíquota")].toDouble(), e[1]);
        EXPECT_EQ(r[QStringLiteral("VrIPI")].toDouble(), e[2]);
        EXPECT_EQ(r[QStringLiteral("FrSeDe")].toDouble(), e[3]);
        EXPECT_EQ(r[QStringLiteral("IsenICMS")].toDouble(), e[4]);
        EXPECT_EQ(r[QStringLiteral("TotalNFA")].toDouble(), e[5]);
        EXPECT_EQ(r[QStringLiteral("ProdSer")].toString(), QStringLiteral("P"));
        EXPECT_TRUE(r[QStringLiteral("Cancela")].isNull());
        r.moveNext();
    }
    // Two rates make two rows; the exempt item adds none.
    EXPECT_TRUE(r.eof());
    // Items are numbered from 1 in the order given and keep their own rate, so C is recorded with
    // 0 although its value is counted in the 18 % row.
    EXPECT_EQ(campo(QStringLiteral("SELECT group_concat(NumItem || ':' || CodProd || ':' || Alíquota, ' ') "
                                   "FROM (SELECT * FROM CatProdNF WHERE NNf = '000123' ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("1:A:18.0 2:B:12.0 3:C:0.0"));
}

TEST_F(RegistroNFTest, ServiceSheetsAndSheetsWithoutRatesGetOneRowAndItemsRestartPerSheet)
{
    const std::vector<AliquotaNF> aliquotas = {{"02", 18, 10, 0, 10, 0}};
    const std::vector<ItemNF> itens = {{"01", "Z", 0, "1", 5, 5}, {"01", "Y", 0, "1", 5, 5},
                                       {"02", "A", 18, "1", 10, 10}};
    // The sheets "01", "02" and "03" become 7, 8 and 9. Sheet 7 has items but no rate, 8 has an 18
    // % rate, and 9 has neither and still gets a row.
    ASSERT_EQ(GravaNumerosNF(loja.db, {"7", "8", "9"}, aliquotas, itens, 123, 12).fim, Captura::Gravada);
    // The sheets without rates are marked S and the one with a rate P. The 12 goes to the first
    // row of the whole capture, sheet 7; 8 gets 0, and 9 has null, shown as "-".
    EXPECT_EQ(campo(QStringLiteral("SELECT group_concat(NúmeroNF || ProdSer || ifnull(FrSeDe, '-'), ' ') FROM "
                                   "(SELECT * FROM CatFisco ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("7S12.0 8P0.0 9S-"));
    // Item numbers start again at 1 on sheet 8. Sheet 9 has no items, so no row here.
    EXPECT_EQ(campo(QStringLiteral("SELECT group_concat(NNf || ':' || NumItem, ' ') FROM "
                                   "(SELECT * FROM CatProdNF ORDER BY rowid)"))
                  .toString(),
              QStringLiteral("7:1 7:2 8:1"));
}

TEST_F(RegistroNFTest, AMissingOrRepeatedNumberWritesNothing)
{
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Cancela) VALUES "
                                   "('000123', 1, 'S', 'S')"));
    // With an item to record on the first sheet, a capture that wrote as it went would leave a row
    // in CatProdNF.
    const std::vector<ItemNF> itens = {{"01", "A", 0, "1", 5, 5}};
    struct Caso {
        std::vector<QString> numeros;
        Captura::Fim fim;
        int folha;
    };
    // The last column is the position, counted from 1, of the sheet at fault. In the second case
    // 000010 comes back as the third number, so the answer is 3, not 1.
    const Caso casos[] = {
        {{"000010", "", "000012"}, Captura::SemNumero, 2},
        {{"000010", "000011", "000010"}, Captura::Repetido, 3},
        {{"000010", "000123"}, Captura::Repetido, 2},   // cancelled numbers count too
    };
    for (const Caso& caso : casos) {
        const Captura c = GravaNumerosNF(loja.db, caso.numeros, {}, itens, 2, 0);
        EXPECT_EQ(c.fim, caso.fim);
        EXPECT_EQ(c.folha, caso.folha);
        // Only the row inserted above remains, even though 000010 was acceptable in all three
        // cases: one bad number stops the whole capture. The next case therefore starts from the
        // same table.
        EXPECT_EQ(conta(QStringLiteral("CatFisco")), 1);
        EXPECT_EQ(conta(QStringLiteral("CatProdNF")), 0);
    }
}

TEST_F(RegistroNFTest, ANumberRecordedByAnotherWorkstationIsNotRecordedAgain)
{
    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(loja.pasta))), "ok");
    // The peer holds its transaction open with the row inserted but not committed, so this
    // connection cannot yet write to the database.
    ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
    ASSERT_EQ(outra.send(QStringLiteral("exec INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer) "
                                        "VALUES ('000500', 77, 'S')")),
              "ok");
    // While the other capture is not finished, this one cannot start.
    script.answer(ui::Answer::No);
    EXPECT_EQ(GravaNumerosNF(loja.db, {"000500"}, {}, {}, 123, 0).fim, Captura::Desistiu);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Tentar gravação novamente ?"));
    ASSERT_EQ(outra.send(QStringLiteral("commit")), "ok");
    // Once the peer has committed, the same call can start and finds the number taken. The check
    // has to see what others recorded up to that moment, not what was there when the shop was
    // opened.
    const Captura c = GravaNumerosNF(loja.db, {"000500"}, {}, {}, 123, 0);
    EXPECT_EQ(c.fim, Captura::Repetido);
    EXPECT_EQ(campo(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000500'")).toInt(), 1);
    outra.send(QStringLiteral("quit"));
}

TEST_F(RegistroNFTest, CancellingMarksEveryRowOfTheNumber)
{
    // Number 000077 is half cancelled, one row marked and one not, and 000078 belongs to the same
    // sale. This separates marking by number from marking by sale.
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Alíquota, Cancela) VALUES "
                                   "('000077', 5, 'P', 18, 'S'), ('000077', 5, 'P', 12, NULL), "
                                   "('000078', 5, 'S', NULL, NULL)"));
    EXPECT_EQ(CancelaNF(loja.db, QStringLiteral("000099")), Cancelamento::NaoEncontrado);
    // One marked row is not enough for JaCancelado: while a row is still unmarked the call does
    // the work and marks the rest, giving 2 rows below.
    EXPECT_EQ(CancelaNF(loja.db, QStringLiteral("000077")), Cancelamento::Cancelado);
    EXPECT_EQ(campo(QStringLiteral("SELECT COUNT(*) FROM CatFisco WHERE NúmeroNF = '000077' AND Cancela = 'S'")).toInt(), 2);
    EXPECT_EQ(CancelaNF(loja.db, QStringLiteral("000077")), Cancelamento::JaCancelado);
    // The other number of sale 5 stays valid.
    EXPECT_TRUE(campo(QStringLiteral("SELECT Cancela FROM CatFisco WHERE NúmeroNF = '000078'")).isNull());
}

TEST_F(RegistroNFTest, QueriesBySaleAndByNumber)
{
    // Number 000123 has two rows, as a sheet with two rates would.
    loja.db.execute(QStringLiteral("INSERT INTO CatFisco (NúmeroNF, NumVenda, ProdSer, Cancela) VALUES "
                                   "('000123', 123, 'P', NULL), ('000123', 123, 'P', NULL), "
                                   "('000124', 123, 'S', 'S')"));
    // A number is named once however many rows it has, so the two rows of 000123 give one entry;
    // the cancelled one is listed too, with its mark.
    EXPECT_EQ(ConsultaPorVenda(loja.db, 123), QStringLiteral("Nota Fiscal 000123 / Nota Fiscal 000124 (cancelada)"));
    EXPECT_EQ(ConsultaPorVenda(loja.db, 9), QStringLiteral("Não foi encontrada nenhuma N.F. impressa para esta venda"));
    // A cancelled number still leads to its sale, with a warning added. The sale number is shown
    // with eight digits, 123 as 00000123.
    EXPECT_EQ(ConsultaPorNumero(loja.db, QStringLiteral("000124")),
              QStringLiteral("Venda número : 00000123 - Atenção, este número de N.F. está cancelado !"));
    EXPECT_EQ(ConsultaPorNumero(loja.db, QStringLiteral("000123")), QStringLiteral("Venda número : 00000123"));
    EXPECT_EQ(ConsultaPorNumero(loja.db, QStringLiteral("000001")),
              QStringLiteral("Não foi encontrada nenhuma venda para este número de N.F. !"));
}

} // namespace
