// Numbering, entry, alteration, deletion, settlement and reversal of
// receivables as stored, each with its cash-book row.

#include "finance/contas.h"
#include "finance/contas_fixture.h"

using namespace financas_teste;
using data::Value;

namespace {

// Receivables are stored through the fixture, changed by the finance functions and read back
// column by column with SQL, so most checks rest on what the tables hold. Alteration, deletion,
// settlement and reversal each take a Retrato, the row as leConta read it earlier; when the stored
// row has changed or gone since then, they throw data::Error and write nothing. A receivable
// points to its cash row through CodCaixa, which deletion and reversal follow and settlement
// leaves as it is.
class ContasTest : public LojaComBanco {
protected:
    // A missing row is recorded as a failure but does not stop the test: the caller goes on with a
    // default Retrato.
    finance::Retrato le(double codigo)
    {
        auto r = finance::leConta(banco, codigo);
        EXPECT_TRUE(r.has_value());
        return r.value_or(finance::Retrato{});
    }
    // SQL cannot bind a column name, so it is spliced into the text, while the code is bound. The
    // name is read as UTF-8 because some columns are accented, such as Descrição.
    Value campo(double codigo, const char* nome)
    {
        return banco.scalar(QStringLiteral("SELECT %1 FROM CatContasPR WHERE Código = ?").arg(QString::fromUtf8(nome)),
                            {codigo});
    }
    int caixas() { return banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCaixa")).toInt(); }
    // The alteration test compares all seven of these values with the stored columns, so a change
    // here needs the same change there.
    static finance::DadosConta dados()
    {
        finance::DadosConta d;
        d.CodPessoa = 42;
        d.Vencimento = QDate(2009, 3, 1);
        d.Valor = 12.5;
        d.Emissao = QDate(2009, 2, 1);
        d.FormaPgto = QStringLiteral("Dinheiro");
        d.Documento = QStringLiteral("NF9");
        d.Descricao = QStringLiteral("Mudada");
        return d;
    }
};

TEST_F(ContasTest, HandEntriesAreNumberedOverReceivablesAndPayablesAndStoreTheirDefaults)
{
    EXPECT_EQ(finance::ProximoCodigo(banco), 1);
    finance::DadosConta d;
    d.Vencimento = QDate(2009, 1, 10);
    d.Emissao = QDate(2009, 1, 2);
    d.Valor = 50;
    EXPECT_EQ(finance::IncluiConta(banco, d), 1);
    Linha pagar;
    pagar.Codigo = 9;
    pagar.PagRec = QStringLiteral("P");
    insereConta(banco, pagar);
    // The next code is one past the highest stored, whichever kind holds it: the payable has 9, so
    // this entry gets 10 although 2 to 8 are free.
    EXPECT_EQ(finance::IncluiConta(banco, d), 10);

    // Only the two dates and the amount were given. Value() stands for NULL, so an entry without a
    // cheque or form of payment stores one blank, while the settlement date, Caixa and CodCaixa
    // stay NULL.
    const struct {
        const char* campo;
        Value esperado;
    } casos[] = {
        {"Cheque", " "},         {"CodOriginal", 0.0}, {"NumParcelas", 1},  {"Linha", 1},   {"Cocont", 0.0},
        {"Loja", 1},             {"Status", "A"},      {"PagRec", "R"},     {"Pago", "N"},  {"CodPessoa", 0},
        {"Dtpgto", Value()},     {"Caixa", Value()},   {"CodCaixa", Value()}, {"Valor", 50.0},
        {"FormaPgto", " "},      {"Vencimento", QDate(2009, 1, 10)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campo(1, c.campo), c.esperado);
    }
}

TEST_F(ContasTest, TwoWorkstationsSavingAtOnceBothStoreWithDifferentNumbers)
{
    insereConta(banco, Linha{});
    finance::DadosConta d;
    d.Vencimento = d.Emissao = QDate(2009, 1, 2);
    d.Valor = 1;
    // The other station's row takes 2, the number that would follow the stored row 1, so the entry
    // has to end on 3. Both amounts are read back to show that neither row replaced the other.
    EscritaDeOutraEstacao outra(QStringLiteral(
        "INSERT INTO CatContasPR (Código, PagRec, Pago, Status, Valor) VALUES (2, 'R', 'N', 'A', 7)"));
    EXPECT_EQ(finance::IncluiConta(banco, d), 3);
    EXPECT_TRUE(outra.esperou());
    EXPECT_EQ(campo(2, "Valor"), Value(7.0));
    EXPECT_EQ(campo(3, "Valor"), Value(1.0));
}

TEST_F(ContasTest, AnAlteredSaleInstalmentStaysTiedToItsSale)
{
    // Instalment 2 of 3 of sale 123 in store 4: each value differs from what a hand entry stores
    // (1, 1, 0 and 1), so an alteration that wrote those defaults again would show.
    Linha parcela;
    parcela.Codigo = 5;
    parcela.Status = QStringLiteral("V");
    parcela.CodOriginal = 123;
    parcela.Linha_ = 2;
    parcela.NumParcelas = 3;
    parcela.Loja = 4;
    insereConta(banco, parcela);
    finance::AlteraConta(banco, le(5), dados());
    // Cocont and Cheque are set neither above nor in dados(); they come from the fixture's row and
    // must survive the alteration too.
    const struct {
        const char* campo;
        Value esperado;
    } casos[] = {
        {"Status", "V"},         {"CodOriginal", 123.0}, {"Linha", 2},           {"NumParcelas", 3},
        {"Loja", 4},             {"Cocont", 7.0},        {"Cheque", "CH1"},      {"CodPessoa", 42},
        {"Valor", 12.5},         {"Documento", "NF9"},   {"Descrição", "Mudada"}, {"FormaPgto", "Dinheiro"},
        {"Vencimento", QDate(2009, 3, 1)}, {"Emissão", QDate(2009, 2, 1)},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.campo);
        EXPECT_EQ(campo(5, c.campo), c.esperado);
    }
}

TEST_F(ContasTest, DeletionTakesTheCashRowOfItsCodeWhateverCaixaSays)
{
    // caixasDepois includes row 78. Without CodCaixa both rows stay (2); with it the single row 77
    // goes (1); with 77 stored twice both go, 3 - 2 = 1, where a reversal would delete just one.
    const struct {
        const char* nome;
        Value codCaixa;
        int linhas77;
        int caixasDepois;
    } casos[] = {{"sem CodCaixa", Value(), 1, 2}, {"com CodCaixa", 77.0, 1, 1}, {"código repetido", 77.0, 2, 1}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // Only the cash book needs emptying: ExcluiConta has already removed receivable 1, so the
        // next turn can store that code again.
        banco.execute(QStringLiteral("DELETE FROM CatCaixa"));
        for (int i = 0; i < c.linhas77; ++i)
            insereCaixa(banco, 77);
        insereCaixa(banco, 78);
        Linha l;
        l.CodCaixa = c.codCaixa;
        // Caixa reads "N" in each case, which leaves CodCaixa alone to decide whether cash rows
        // go.
        l.Caixa = QStringLiteral("N");
        insereConta(banco, l);
        finance::ExcluiConta(banco, le(1));
        EXPECT_FALSE(finance::leConta(banco, 1).has_value());
        EXPECT_EQ(caixas(), c.caixasDepois);
        EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCaixa WHERE Codigo = 78")).toInt(), 1);
    }
}

TEST_F(ContasTest, SettlementMarksPaidWithoutTouchingTheCashBook)
{
    Linha l;
    // Starting from "S" makes the "N" below a value that settlement wrote. CodCaixa has to stay
    // 77, since a later reversal finds the cash row by it.
    l.Caixa = QStringLiteral("S");
    l.CodCaixa = 77.0;
    insereConta(banco, l);
    insereCaixa(banco, 77);
    finance::BaixaConta(banco, le(1), QDate(2009, 1, 15));
    EXPECT_EQ(campo(1, "Pago"), Value("S"));
    EXPECT_EQ(campo(1, "Dtpgto"), Value(QDate(2009, 1, 15)));
    EXPECT_EQ(campo(1, "Caixa"), Value("N"));
    EXPECT_EQ(campo(1, "CodCaixa"), Value(77.0));
    EXPECT_EQ(caixas(), 1);
}

// The cash book's codes may repeat: a reversal deletes the one row of its
// code that a seek finds (the first stored), never the others.
TEST_F(ContasTest, ReversalReopensAndDeletesOneCashRowOfItsCodeWheneverTheCodeIsSet)
{
    // caixasDepois includes row 78: three rows of code 77 make 4 in all and 3 after the reversal.
    // A cash row already gone is no error, and without CodCaixa nothing is deleted.
    const struct {
        const char* nome;
        const char* caixa;
        Value codCaixa;
        int linhas77;
        int caixasDepois;
    } casos[] = {
        {"Caixa S com linha", "S", 77.0, 1, 1},
        {"Caixa N com CodCaixa (baixada depois de ligada)", "N", 77.0, 1, 1},
        {"Caixa N sem CodCaixa", "N", Value(), 1, 2},
        {"linha do caixa já apagada", "S", 77.0, 0, 1},
        {"código repetido no caixa", "S", 77.0, 2, 2},
        {"código três vezes no caixa", "S", 77.0, 3, 3},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        // A reversed receivable stays stored, unlike a deleted one, so both tables are emptied
        // before code 1 is used again.
        banco.execute(QStringLiteral("DELETE FROM CatCaixa"));
        banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
        // The rows get the amounts 10, 11 and 12 in the order they are stored, so the lowest
        // amount left tells which one was deleted.
        for (int i = 0; i < c.linhas77; ++i)
            insereCaixa(banco, 77, 10 + i);
        insereCaixa(banco, 78);
        Linha l;
        l.Pago = QStringLiteral("S");
        l.Dtpgto = QDate(2009, 1, 15);
        l.Caixa = QString::fromUtf8(c.caixa);
        l.CodCaixa = c.codCaixa;
        insereConta(banco, l);
        finance::EstornaConta(banco, le(1));
        EXPECT_EQ(campo(1, "Pago"), Value("N"));
        EXPECT_EQ(campo(1, "Dtpgto"), Value());
        // Caixa goes back to one blank, not to NULL as the settlement date and CodCaixa do.
        EXPECT_EQ(campo(1, "Caixa"), Value(" "));
        EXPECT_EQ(campo(1, "CodCaixa"), Value());
        EXPECT_EQ(caixas(), c.caixasDepois);
        EXPECT_EQ(banco.scalar(QStringLiteral("SELECT COUNT(*) FROM CatCaixa WHERE Codigo = 78")).toInt(), 1);
        if (c.linhas77 > 1 && !c.codCaixa.isNull()) {
            // The first stored is the one gone.
            EXPECT_EQ(banco.scalar(QStringLiteral("SELECT MIN(ValorMovim) FROM CatCaixa WHERE Codigo = 77")).toDouble(),
                      11.0);
        }
    }
}

TEST_F(ContasTest, AReceivableDeletedOrChangedElsewhereIsReportedAndNothingIsWritten)
{
    insereConta(banco, Linha{});
    // Read before the row changes, this snapshot is out of date for all four operations in both
    // turns.
    const finance::Retrato lida = le(1);
    banco.execute(QStringLiteral("UPDATE CatContasPR SET Pago = 'S', Dtpgto = '2009-01-20'"));
    const QStringList antes = fotografia(banco);
    const std::pair<const char*, std::function<void()>> operacoes[] = {
        {"alteração", [&] { finance::AlteraConta(banco, lida, dados()); }},
        {"exclusão", [&] { finance::ExcluiConta(banco, lida); }},
        {"baixa", [&] { finance::BaixaConta(banco, lida, QDate(2009, 1, 2)); }},
        {"estorno", [&] { finance::EstornaConta(banco, lida); }},
    };
    // The order matters: a conflict needs the changed row still there, and the second turn deletes
    // it for good.
    for (int numero : {data::err::WriteConflict, data::err::RecordDeleted}) {
        if (numero == data::err::RecordDeleted)
            banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
        const QStringList agora = fotografia(banco);
        for (const auto& [nome, operacao] : operacoes) {
            SCOPED_TRACE(std::string(nome) + " " + std::to_string(numero));
            try {
                operacao();
                // Without this an operation that returned normally would pass unnoticed.
                ADD_FAILURE() << "no error";
            } catch (const data::Error& e) {
                EXPECT_EQ(e.number(), numero);
            }
            EXPECT_EQ(fotografia(banco), agora);
        }
    }
    // Shows that fotografia does notice changes; if it did not, the equalities above would prove
    // nothing.
    EXPECT_NE(antes, fotografia(banco));
}

TEST_F(ContasTest, AFailureAtAnyStepLeavesTheReceivableAndTheCashBookAsBefore)
{
    const QString caixa = QStringLiteral("BEFORE DELETE ON CatCaixa");
    const QString apaga = QStringLiteral("BEFORE DELETE ON CatContasPR");
    const QString muda = QStringLiteral("BEFORE UPDATE ON CatContasPR");
    enum Operacao { Exclui, Baixa, Estorna };
    // Deletion and reversal write to both tables, so each is made to fail at either one;
    // settlement writes only the receivable.
    const struct {
        const char* nome;
        QString falha;
        Operacao operacao;
    } casos[] = {
        {"exclusão, linha do caixa", caixa, Exclui},  {"exclusão, conta", apaga, Exclui},
        {"baixa, conta", muda, Baixa},                 {"estorno, linha do caixa", caixa, Estorna},
        {"estorno, conta", muda, Estorna},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        banco.execute(QStringLiteral("DELETE FROM CatContasPR"));
        banco.execute(QStringLiteral("DELETE FROM CatCaixa"));
        Linha l;
        if (c.operacao == Estorna) {
            l.Pago = QStringLiteral("S");
            l.Dtpgto = QDate(2009, 1, 15);
        }
        l.Caixa = QStringLiteral("S");
        l.CodCaixa = 77.0;
        insereConta(banco, l);
        insereCaixa(banco, 77);
        const finance::Retrato lida = le(1);
        // RAISE(ABORT) undoes just the statement that fired the trigger, so steps done before it
        // vanish only if the operation rolls back as a whole. The trigger comes after the inserts
        // and the reading, when the starting state is complete.
        banco.execute(QStringLiteral("CREATE TRIGGER falha %1 BEGIN SELECT RAISE(ABORT, 'falha'); END").arg(c.falha));
        const QStringList antes = fotografia(banco);
        switch (c.operacao) {
        case Exclui: EXPECT_THROW(finance::ExcluiConta(banco, lida), data::Error); break;
        case Baixa: EXPECT_THROW(finance::BaixaConta(banco, lida, QDate(2009, 1, 2)), data::Error); break;
        case Estorna: EXPECT_THROW(finance::EstornaConta(banco, lida), data::Error); break;
        }
        EXPECT_EQ(fotografia(banco), antes);
        // Left in place, the trigger would refuse the deletions that open the next turn.
        banco.execute(QStringLiteral("DROP TRIGGER falha"));
    }
}

} // namespace
