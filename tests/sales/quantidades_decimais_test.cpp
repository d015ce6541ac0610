// Quantities with decimals, typed by a clerk: the stock moves by the decimal
// typed, and a stored line shows and adds up as the decimal it was typed as.

#include "janela_de_vendas.h"
#include "platform/ui/testing.h"

using ui::testing::Script;

namespace {

class QuantidadesDecimais : public vendas_teste::JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        salvaSemImprimir();
    }
    void estoqueDeP001(double atual)
    {
        db_.execute(QStringLiteral("UPDATE CatEstoque SET Atual = ? WHERE CodProduto = 'P001' AND CodLoja = 1"), {atual});
    }
    // A cash sale of `quantidade` of P001 to customer 1, typed and saved.
    void vendeP001(const QString& quantidade)
    {
        comecaVenda();
        completaVenda(QStringLiteral("A Vista"), quantidade);
        aperta(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->ModoTela(), 0);
    }
};

// A stock of 0,3 sold 0,1 at a time: 0,2, 0,1, then 0, the third sale
// accepted like the first; a reversal brings 0,1 back.
TEST_F(QuantidadesDecimais, AStockOfThreeTenthsSoldATenthAtATimeEndsAtZero)
{
    estoqueDeP001(0.3);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    const double esperado[] = {0.2, 0.1, 0};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i + 1);
        vendeP001(QStringLiteral("0,1"));
        EXPECT_EQ(estoqueP001(), esperado[i]);
        EXPECT_EQ(texto("Documento"), QStringLiteral("0000000%1").arg(i + 1));
        EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "0,1", "R$ 1,25", "R$ 0,13"}));
    }
    EXPECT_FALSE(script.messageTexts().contains(QStringLiteral("Quantidade não disponível no estoque da loja !")))
        << script.messageTexts().join('\n').toStdString();

    EXPECT_TRUE(estornaPelaBarra(script));
    EXPECT_EQ(estoqueP001(), 0.1);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// 2,3 sold from a stock of 10 leaves 7,7; the stored sale shows 2,3 and
// a subtotal of R$ 2,88 (2,3 × R$ 1,25 = 2,875), as its total says.
TEST_F(QuantidadesDecimais, TwoPointThreeIsStoredShownAndAddedUpAsTyped)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    vendeP001(QStringLiteral("2,3"));
    EXPECT_EQ(estoqueP001(), 7.7);
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 2,88"));

    // Reopened from the file by another sale's browsing.
    venda(2, 1, 1, "01", {{"P002", 1, 10}}, 0, 0, 10);
    w->setFocus();
    aperta(Qt::Key_P, Qt::ControlModifier);   // "Próxima Venda"
    aperta(Qt::Key_A, Qt::ControlModifier);   // "Venda Anterior"
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "2,3", "R$ 1,25", "R$ 2,88"}));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 2,88"));
    // What the invoice and the receipt take of it.
    const sales::VendaNaTela& vista = *w;
    ASSERT_EQ(vista.itens().size(), 1);
    EXPECT_EQ(vista.itens()[0].quantidade, QStringLiteral("2,3"));
    EXPECT_EQ(vista.itens()[0].subTotal, QStringLiteral("R$ 2,88"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
