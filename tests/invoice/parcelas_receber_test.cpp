// The instalments of an invoice whose sale code makes receivables: taken
// from the sale's receivables in due-date order, shared out by the sale
// code's plan, printed in the bill's records, and written in words on the
// forms that carry the first instalment's value in words.

#include "app/estado.h"
#include "loja_nf.h"
#include "platform/data/database.h"
#include "platform/print/recording.h"
#include "registers/parcela_codvenda.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace invoice;
using data::Value;

namespace {

// A nature of operation that computes ICMS and no IPI, as the entry screen
// builds it.
QString naturezaDasParcelas()
{
    // The flags are set by position, so the text is first padded to 100 characters; without the
    // padding, indexes 66, 79 and 91 would lie beyond its end.
    QString n = (QStringLiteral("5.102").leftJustified(13) + QStringLiteral("VENDA DE MERCADORIA")).leftJustified(100);
    n[66] = QLatin1Char('N');
    n[79] = QLatin1Char('S');
    n[91] = QLatin1Char('N');
    return n;
}

// One receivable to post. The tests list these in posting order, which may differ from due-date
// order.
struct Receber {
    const char* vencimento;   // ISO date
    double valor;
    const char* documento;
};

// A shop with one client, one item and sale 42 worth R$ 200,00. Tests post receivables with
// receber(), may replace the plan with plano(), then call imprime() once and read either run or
// the recorded sheet.
class ParcelasDoReceber : public testing::Test, protected ExecucaoNF {
protected:
    void SetUp() override
    {
        auto& db = loja.db;
        preparaLojaNF(programa.path(), db);
        // A fatal assertion inside a helper leaves only that helper, so the failure has to be
        // looked for here before the rows below are inserted.
        if (HasFatalFailure())
            return;
        db.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
        db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome, Cpf_Cgc, Endereço, Bairro, Cep, Cidade, "
                                  "Telefone1, Estado, Insc_Rg) VALUES (15, 'MARIA SILVA', '123.456.789-09', "
                                  "'RUA DAS FLORES 10', 'CENTRO', '01001-000', 'SAO PAULO', '(11) 5555-0000', 'SP', "
                                  "'ISENTO')"));
        db.execute(QStringLiteral("INSERT INTO CatItem (Coditem, Descrição, Tipo, Unidade, IPI, BaseICMS, "
                                  "ClassFiscal, SituTribu) VALUES ('1', 'MONITOR', 'P', 'UN', 0, 100, '8471.30', "
                                  "'000')"));
        // Receivables are made but no instalment is planned, so by default the shares come from
        // the receivables themselves.
        plano({});
        vendaPadrao("03");
        // One unit at R$ 200,00 fixes the total, so a share of p per cent prints as twice p in
        // reais.
        venda.itens.push_back({QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("R$ 200,00")});
        entrada.Natureza = naturezaDasParcelas();
        entrada.Emissão = QStringLiteral("05/03/2024");
        // Receivables of other sales and of other kinds are not the sale's.
        conta(43, "V", {"2024-01-05", 70, "OUTRA"});
        // Right sale but another status, while the row above has the right status but another
        // sale; together they show that both columns are part of the selection.
        conta(42, "A", {"2024-01-06", 80, "AVULSA"});
    }

    // Sale code 03, which makes receivables, with these instalments of its
    // plan (none: no plan).
    void plano(const std::vector<registers::Parcela>& parcelas, const char* geraCR = "S")
    {
        // SetUp has already stored a sale code 03, so a test that calls this again must replace
        // that row, not add a second one.
        loja.db.execute(QStringLiteral("DELETE FROM CatCodVenda"));
        QStringList campos;
        // The table has nine instalment columns. The given instalments fill the first ones and the
        // rest get the packed form of an empty instalment, so a list of three leaves six empty.
        for (int n = 0; n < 9; ++n)
            campos << (n < int(parcelas.size()) ? registers::empacotaParcela(parcelas[std::size_t(n)])
                                                 : registers::parcelaVazia());
        loja.db.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVGeraCR, CVParcela1, "
                                       "CVParcela2, CVParcela3, CVParcela4, CVParcela5, CVParcela6, CVParcela7, "
                                       "CVParcela8, CVParcela9) VALUES ('03', 'A PRAZO', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                        {QString::fromLatin1(geraCR), campos[0], campos[1], campos[2], campos[3], campos[4],
                         campos[5], campos[6], campos[7], campos[8]});
    }

    void conta(long venda, const char* status, const Receber& r)
    {
        // The code grows by one with each row, so it records the order of posting. SetUp uses 1
        // and 2; a test's own receivables start at 3.
        loja.db.execute(QStringLiteral("INSERT INTO CatContasPR (Código, Status, CodOriginal, Vencimento, Valor, "
                                       "Documento) VALUES (?, ?, ?, ?, ?, ?)"),
                        {++codigo_, QString::fromLatin1(status), qint64(venda), QString::fromLatin1(r.vencimento),
                         r.valor, QString::fromLatin1(r.documento)});
    }
    void receber(std::initializer_list<Receber> contas)
    {
        for (const Receber& r : contas)
            conta(42, "V", r);
    }

    FimImpressao imprime()
    {
        // The answer must be queued before ImprimirNF runs, because the question is asked during
        // the call.
        script.answer(ui::Answer::Yes);
        return run.ImprimirNF(loja.db, impressora, venda, entrada);
    }

    // The texts printed on the one sheet, trimmed, in the order printed.
    QStringList impressos() const
    {
        QStringList textos;
        // ASSERT macros cannot be used in a function that returns a value, so the failure is added
        // by hand and the empty list returned before pages[0] is touched.
        if (gravacao->documents.size() != 1 || gravacao->documents[0].pages.size() != 1) {
            ADD_FAILURE() << "not one sheet";
            return textos;
        }
        // Blank texts are dropped and the others trimmed, so the tests can look for a field's
        // value without knowing how it was padded.
        for (const print::RecordedText& t : gravacao->documents[0].pages[0].texts)
            if (!t.text.trimmed().isEmpty())
                textos << t.text.trimmed();
        return textos;
    }

    // References, not copies: what the run sends to the printer is seen here at once, through the
    // same recording.
    std::shared_ptr<print::Recording>& gravacao = impressao.gravacao;
    print::Printer& impressora = impressao.impressora;
    qint64 codigo_ = 0;
};

} // namespace

TEST_F(ParcelasDoReceber, TheSalesReceivablesInDueDateOrderMakeTheBillsInstalments)
{
    // Posted out of date order on purpose, March first, so the order checked below can only come
    // from sorting by due date.
    receber({{"2024-03-10", 30, "NF42-3"}, {"2024-01-10", 50, "NF42-1"}, {"2024-02-10", 20, "NF42-2"}});
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    ASSERT_EQ(run.ParcelasNF.size(), 3u);
    // The index ends one past the last instalment: 4 after three of them.
    EXPECT_EQ(run.IndiceParcela, 4);
    // The receivables add up to 100, so each percentage equals its own value; applied to the
    // sale's 200, the 50 % share prints as R$ 100,00, the 20 % as R$ 40,00 and the 30 % as R$
    // 60,00.
    const struct {
        const char* vencimento;
        double valor;
        const char* documento;
        double percentual;
        const char* impresso;
        const char* data;
    } esperadas[] = {
        {"2024-01-10", 50, "NF42-1", 50, "R$ 100,00", "10/01/24"},
        {"2024-02-10", 20, "NF42-2", 20, "R$ 40,00", "10/02/24"},
        {"2024-03-10", 30, "NF42-3", 30, "R$ 60,00", "10/03/24"},
    };
    const QStringList textos = impressos();
    for (std::size_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k + 1);
        const ParcelaNF& p = run.ParcelasNF[k];
        EXPECT_EQ(p.Vencimento.toQDateTime().date().toString(Qt::ISODate), QString::fromLatin1(esperadas[k].vencimento));
        EXPECT_DOUBLE_EQ(p.Valor, esperadas[k].valor);
        EXPECT_EQ(p.Documento, QString::fromLatin1(esperadas[k].documento));
        EXPECT_DOUBLE_EQ(p.Percentual, esperadas[k].percentual);
        // Records 16 to 24: document, value of the share, due date.
        for (const char* t : {esperadas[k].documento, esperadas[k].impresso, esperadas[k].data})
            EXPECT_TRUE(textos.contains(QString::fromLatin1(t))) << t << " in " << textos.join(u'|').toStdString();
    }
    for (const char* t : {"OUTRA", "AVULSA"})
        EXPECT_FALSE(textos.contains(QString::fromLatin1(t))) << t;
    // One sheet takes one number: the counter stood at 1000 before printing.
    EXPECT_EQ(contador(), 1001);
}

TEST_F(ParcelasDoReceber, InstalmentsDueTheSameDayKeepTheOrderTheyWerePosted)
{
    // Three receivables share a due date, and the earlier one is posted between them. A must move
    // to the front while B-1, B-2 and B-3 keep their relative order.
    receber({{"2024-02-10", 10, "B-1"}, {"2024-02-10", 20, "B-2"}, {"2024-01-10", 30, "A"}, {"2024-02-10", 40, "B-3"}});
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    QStringList documentos;
    for (const ParcelaNF& p : run.ParcelasNF)
        documentos << p.Documento;
    EXPECT_EQ(documentos, (QStringList{QStringLiteral("A"), QStringLiteral("B-1"), QStringLiteral("B-2"),
                                       QStringLiteral("B-3")}));
}

TEST_F(ParcelasDoReceber, ASaleWhoseReceivablesComeToZeroPrintsNothing)
{
    // A share is a receivable's part of their sum, so with a sum of zero there is nothing to
    // divide by, whether there are no rows or only rows of zero.
    const struct {
        const char* como;
        std::vector<Receber> contas;
    } casos[] = {
        {"no receivable", {}},
        {"receivables of zero", {{"2024-01-10", 0, "NF42-1"}, {"2024-02-10", 0, "NF42-2"}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        // Only the previous case's rows go. The AVULSA row of 80 posted by SetUp stays, so the sum
        // is zero only if that status is left out.
        loja.db.execute(QStringLiteral("DELETE FROM CatContasPR WHERE CodOriginal = 42 AND Status = 'V'"));
        for (const Receber& r : c.contas)
            conta(42, "V", r);
        // A new script per case makes the message indexes start again: 0 is the question before
        // printing, 1 the refusal.
        ui::testing::Script roteiro;
        roteiro.answer(ui::Answer::Yes);
        roteiro.answer(ui::Answer::Ok);
        EXPECT_EQ(run.ImprimirNF(loja.db, impressora, venda, entrada), FimImpressao::Cancelada);
        ASSERT_EQ(roteiro.messages().size(), 2u);
        EXPECT_EQ(roteiro.messages()[1].text,
                  QStringLiteral("O Código de Venda utilizado pega 0 (zero) % do valor total da venda !\r\r"
                                 "Impressão da NF cancelada"));
        EXPECT_EQ(roteiro.messages()[1].icon, ui::MsgIcon::Exclamation);
        // The refusal comes before a document is started, so the recording is empty and not merely
        // without a finished sheet.
        EXPECT_TRUE(gravacao->documents.empty());
        EXPECT_EQ(contador(), 1000);
        EXPECT_TRUE(run.Folhas.empty());
    }
}

TEST_F(ParcelasDoReceber, TheSaleCodesPlanGivesTheSharesAndSurchargesOverTheReceivables)
{
    receber({{"2024-03-10", 30, "NF42-3"}, {"2024-01-10", 50, "NF42-1"}, {"2024-02-10", 20, "NF42-2"}});
    // Days, share, surcharge. From the receivables alone the shares would be 50, 20 and 30, so the
    // 30, 30 and 40 expected below can only come from this plan.
    plano({{30, 30, 0, false}, {60, 30, 10, false}, {90, 40, 0, false}});
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    ASSERT_EQ(run.ParcelasNF.size(), 3u);
    EXPECT_DOUBLE_EQ(run.ParcelasNF[0].Percentual, 30);
    EXPECT_DOUBLE_EQ(run.ParcelasNF[1].Percentual, 30);
    EXPECT_DOUBLE_EQ(run.ParcelasNF[2].Percentual, 40);
    // This array is indexed from 1, unlike ParcelasNF: element 2 is the second instalment's
    // surcharge. It gives 200 * 30 % = 60, plus 10 % = 66.
    EXPECT_DOUBLE_EQ(run.AcrescimoParcela[2], 10);
    // The documents and dates stay the receivables'; the values are the
    // plan's shares of 200, the second with its 10 % surcharge.
    const QStringList textos = impressos();
    for (const char* t : {"NF42-1", "R$ 60,00", "10/01/24", "NF42-2", "R$ 66,00", "10/02/24", "NF42-3", "R$ 80,00",
                          "10/03/24"})
        EXPECT_TRUE(textos.contains(QString::fromLatin1(t))) << t << " in " << textos.join(u'|').toStdString();
}

TEST_F(ParcelasDoReceber, ASaleCodeWithoutReceivablesPrintsNoInstalments)
{
    receber({{"2024-01-10", 50, "NF42-1"}});
    // Both a receivable and a full plan exist, so the "N" alone must keep the instalments off the
    // sheet. The sheet itself still prints.
    plano({{30, 100, 0, false}}, "N");
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    const QStringList textos = impressos();
    for (const char* t : {"NF42-1", "10/01/24"})
        EXPECT_FALSE(textos.contains(QString::fromLatin1(t))) << t;
}

TEST_F(ParcelasDoReceber, ModelNineWritesTheFirstInstalmentInWords)
{
    app::estado().config.mNFPadrao = 9;
    // Two equal receivables make shares of 50 %, so the first instalment is 100 of the 200, "CEM
    // REAIS". The words follow the invoice's share, not the receivable's own value of 50.
    receber({{"2024-01-10", 50, "NF42-1"}, {"2024-02-10", 50, "NF42-2"}});
    ASSERT_EQ(imprime(), FimImpressao::Impressa);
    EXPECT_TRUE(impressos().contains(QStringLiteral("CEM REAIS"))) << impressos().join(u'|').toStdString();
}

// An instalment the words cannot be written for (a negative share, a
// billion) stops the sheet with a message: nothing printed, no number taken.
TEST_F(ParcelasDoReceber, ModelNineRefusesAnInstalmentWithoutWords)
{
    app::estado().config.mNFPadrao = 9;
    // First case: the sum is -100 + 200 = 100, so the first share is -100 % and comes to -200 of
    // 200. Second case: a single receivable takes 100 % of one billion, one cent above the largest
    // amount that can be written.
    const struct {
        const char* preco;
        std::vector<Receber> contas;
        const char* valor;
    } casos[] = {
        {"R$ 200,00", {{"2024-01-10", -100, "NF42-1"}, {"2024-02-10", 200, "NF42-2"}}, "-R$ 200,00"},
        {"R$ 1.000.000.000,00", {{"2024-01-10", 100, "NF42-1"}}, "R$ 1.000.000.000,00"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.valor);
        loja.db.execute(QStringLiteral("DELETE FROM CatContasPR WHERE CodOriginal = 42 AND Status = 'V'"));
        for (const Receber& r : c.contas)
            conta(42, "V", r);
        // The price sets the sale's total, and through it the first instalment's value.
        venda.itens[0].preco = QString::fromUtf8(c.preco);
        ui::testing::Script roteiro;
        roteiro.answer(ui::Answer::Yes);
        roteiro.answer(ui::Answer::Ok);
        // Falhou, not Cancelada as for a zero sum: the shares can be worked out here, and it is
        // the writing of the sheet that cannot be done.
        EXPECT_EQ(run.ImprimirNF(loja.db, impressora, venda, entrada), FimImpressao::Falhou);
        ASSERT_EQ(roteiro.messages().size(), 2u);
        EXPECT_TRUE(roteiro.messages()[1].text.contains(QStringLiteral("O valor ") + QString::fromUtf8(c.valor)
                                                        + QStringLiteral(" não pode ser escrito por extenso (só de "
                                                                         "R$ 0,00 a R$ 999.999.999,99) !")))
            << roteiro.messages()[1].text.toStdString();
        EXPECT_TRUE(gravacao->ended().empty());
        EXPECT_EQ(contador(), 1000);
        EXPECT_TRUE(run.Folhas.empty());
    }
}
