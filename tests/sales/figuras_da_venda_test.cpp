// Every figure of a sale typed by a clerk is the one stored and shown again:
// a large discount reopened, quantities the line's field cannot keep, a
// price with three decimals written into the register, and the change.

#include "janela_de_vendas.h"
#include "platform/os/dinheiro.h"
#include "platform/ui/testing.h"

#include <QComboBox>

using ui::testing::Script;

namespace {

class FigurasDaVenda : public vendas_teste::JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        salvaSemImprimir();
        db_.execute(QStringLiteral("INSERT INTO CatItem (Coditem, CodOrigem, Tipo, Descrição, PreçoCompra, PreçoVenda1,"
                                   " PreçoVenda2, PreçoVenda3, Bloqueio) VALUES"
                                   " ('P999', 'O-P999', 'P', 'Gerador Industrial', 0, 999999, 999999, 999999, 0),"
                                   " ('P100', 'O-P100', 'P', 'Arruela Lisa', 0, 1, 1, 1, 0)"));
        db_.execute(QStringLiteral("INSERT INTO CatEstoque (CodProduto, CodLoja, Atual) VALUES ('P999', 1, 20),"
                                   " ('P100', 1, 30000000)"));
    }
    // From a new sale's customer code: customer 1, then `produto` at
    // `quantidade`, Enter on the price, Esc out of the item panel.
    void item(const QString& produto, const QString& quantidade)
    {
        digita(QStringLiteral("1"));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
        digita(produto);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
        substitui(quantidade);
        aperta(Qt::Key_Return);
    }
    void reabre(const char* documento)
    {
        venda(90, 1, 1, "01", {{"P001", 1, 1.25}}, 0, 0, 1.25);
        w->setFocus();
        aperta(Qt::Key_P, Qt::ControlModifier);   // "Próxima Venda"
        aperta(Qt::Key_A, Qt::ControlModifier);   // "Venda Anterior"
        ASSERT_EQ(texto("Documento"), QString::fromLatin1(documento));
    }
};

// 11 × R$ 999.999,00 less a discount of R$ 989,00: the total R$ 10.999.000,00
// and the percentage 0,00899 are stored; the reopened sale shows the
// discount that lies between them, R$ 989,00, not 0,00899 % of the items.
TEST_F(FigurasDaVenda, ALargeDiscountReopensAsTheAmountTyped)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    comecaVenda();
    item(QStringLiteral("P999"), QStringLiteral("11"));
    aperta(Qt::Key_Return);   // the list price
    aperta(Qt::Key_Escape);
    campo<QComboBox>("CodVenda")->setFocus();
    substitui(QStringLiteral("Prazo"));
    aperta(Qt::Key_Return);
    campo("Desconto")->setFocus();
    substitui(QStringLiteral("989"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TotalCompra"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("10999000"));   // plain while it has the focus
    EXPECT_EQ(texto("PercDesc"), QStringLiteral("00,00899"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = 1")).toDouble(), 10999000.0);

    reabre("00000001");
    EXPECT_EQ(linha(1), (QStringList{"001", "P999", "Gerador Industrial", "11", "R$ 999.999,00", "R$ 10.999.989,00"}));
    EXPECT_EQ(texto("Desconto"), QStringLiteral("R$ 989,00"));
    EXPECT_EQ(texto("PercDesc"), QStringLiteral("00,00899"));
    EXPECT_EQ(texto("Acréscimo"), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 10.999.000,00"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// A stored sale whose total lies above or below its items shows the
// difference as its surcharge or discount, whatever its percentage gives.
TEST_F(FigurasDaVenda, AStoredSaleShowsTheDifferenceToItsTotal)
{
    struct Caso {
        const char* nome;
        double percAcres, percDesc, total;
        const char* acrescimo;
        const char* desconto;
    } const casos[] = {
        {"surcharge 10 % of 33,33 settled to 3,33", 9.991, 0, 36.66, "R$ 3,33", "R$ 0,00"},
        {"discount kept below its percentage's five places", 0, 0.00899, 10999000, "R$ 0,00", "R$ 989,00"},
        {"no percentage, the total equal to the items", 0, 0, 33.33, "R$ 0,00", "R$ 0,00"},
    };
    Script script;
    script.acknowledgeOkBoxes();
    qint64 numero = 0;
    for (const Caso& c : casos) {
        const double preco = c.total > 1000 ? 999999 : 33.33;
        venda(++numero, 1, 1, "01", {{c.total > 1000 ? "P999" : "P001", c.total > 1000 ? 11.0 : 1.0, preco}},
              c.percAcres, c.percDesc, c.total);
    }
    abre();   // on the last sale
    for (qint64 n = numero; n >= 1; --n) {
        const Caso& c = casos[n - 1];
        SCOPED_TRACE(c.nome);
        if (n < numero) {
            w->setFocus();
            aperta(Qt::Key_A, Qt::ControlModifier);   // "Venda Anterior"
        }
        ASSERT_EQ(texto("Documento"), QStringLiteral("0000000%1").arg(n));
        EXPECT_EQ(texto("Acréscimo"), QString::fromUtf8(c.acrescimo));
        EXPECT_EQ(texto("Desconto"), QString::fromUtf8(c.desconto));
    }
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// A quantity the line's single-precision field would keep as another number
// is refused as a bad quantity; one it keeps is taken, and the line, the
// total and the stock agree on it.
TEST_F(FigurasDaVenda, AQuantityTheLineCannotKeepIsRefused)
{
    struct Caso {
        const char* produto;
        const char* quantidade;
        bool recusada;
        const char* subTotal;
    } const casos[] = {
        {"P100", "16777217", true, nullptr},
        {"P002", "1234,5678", true, nullptr},
        {"P100", "16777216", false, "R$ 16.777.216,00"},
        {"P001", "2,3", false, "R$ 2,88"},
    };
    db_.execute(QStringLiteral("UPDATE CatEstoque SET Atual = 30000000 WHERE CodProduto IN ('P001', 'P002')"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quantidade);
        comecaVenda();
        item(QString::fromUtf8(c.produto), QString::fromUtf8(c.quantidade));
        if (c.recusada) {
            EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Quantidade inválida"));
            EXPECT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
            EXPECT_EQ(texto("Quantidade"), QStringLiteral("0"));
            EXPECT_TRUE(grade()->textMatrix(1, 1).isEmpty());
            aperta(Qt::Key_Escape);
            aperta(Qt::Key_L, Qt::ControlModifier);   // "Limpar"
            continue;
        }
        const double antes = db_.scalar(QStringLiteral("SELECT Atual FROM CatEstoque WHERE CodProduto = ? AND CodLoja = 1"),
                                        {QString::fromUtf8(c.produto)})
                                 .toDouble();
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Escape);
        EXPECT_EQ(linha(1)[3], QString::fromUtf8(c.quantidade));
        EXPECT_EQ(linha(1)[5], QString::fromUtf8(c.subTotal));
        EXPECT_EQ(texto("TotalCompra"), QString::fromUtf8(c.subTotal));
        campo<QComboBox>("CodVenda")->setFocus();
        substitui(QStringLiteral("Prazo"));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->ModoTela(), 0);
        const double quantidade = *data::parseNumber(QString::fromUtf8(c.quantidade));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Atual FROM CatEstoque WHERE CodProduto = ? AND CodLoja = 1"),
                             {QString::fromUtf8(c.produto)})
                      .toDouble(),
                  os::somaDecimal(antes, -quantidade));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = ?"), {texto("Documento").toLongLong()})
                      .toDouble(),
                  *data::parseNumber(QString::fromUtf8(c.subTotal)));
        EXPECT_EQ(linha(1)[3], QString::fromUtf8(c.quantidade));
    }
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// A price typed with three decimals and written into the register with
// "Sim" is kept in cents there and in the line, which adds up from it.
TEST_F(FigurasDaVenda, APriceWithThreeDecimalsIsWrittenInCents)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    comecaVenda();
    item(QStringLiteral("P100"), QStringLiteral("3"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("PreçoUnitário"));
    substitui(QStringLiteral("1,005"));
    script.answer(ui::Answer::Yes);
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Deseja alterar o Preço de Venda do Cadastro de Produtos ?"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P100'")), data::Value(1.01));
    EXPECT_EQ(linha(1), (QStringList{"001", "P100", "Arruela Lisa", "3", "R$ 1,01", "R$ 3,03"}));
    aperta(Qt::Key_Escape);
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 3,03"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// R$ 1,015 handed over for R$ 1,00: the panel shows R$ 1,02 paid and the
// change that amount gives, R$ 0,02.
TEST_F(FigurasDaVenda, TheChangeComesFromTheAmountShown)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    comecaVenda();
    item(QStringLiteral("P100"), QStringLiteral("1"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Escape);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));
    EXPECT_EQ(texto("TxtTotalGeral"), QStringLiteral("R$ 1,00"));
    substitui(QStringLiteral("1,015"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("TxtValorPago"), QStringLiteral("R$ 1,02"));
    EXPECT_EQ(texto("TxtTroco"), QStringLiteral("R$ 0,02"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
