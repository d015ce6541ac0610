// The sale window's amount boxes: what they show, what the clerk brings
// into them by the keyboard or by pasting, and what the save stores.

#include "janela_de_vendas.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QClipboard>
#include <QGuiApplication>

using namespace vendas_teste;
using ui::testing::Script;

namespace {

class CaixasDaVenda : public JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        app::estado().config.ConfirmaPreço = false;
        app::estado().config.CVO_Cod_Nome = QStringLiteral("P");   // straight to the items
        app::estado().CodFuncVenda = 1;
        app::estado().config.NFImprimeAposVenda = QStringLiteral("N");
        app::estado().config.VNFComp = QStringLiteral("N");
        db_.execute(QStringLiteral("UPDATE CatEstoque SET Atual = 5000 WHERE CodProduto = 'P001'"));
    }
    // A new sale with `quantidade` of P001 at its list price, the item
    // panel closed, on the sale code "Prazo" (no change panel).
    void vendaDeP001(const QString& quantidade)
    {
        w->toolbar()->click(QStringLiteral("KeyIniciar"));
        QApplication::processEvents();
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
        digita(QStringLiteral("P001"));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
        substitui(quantidade);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Escape);
        campo<QComboBox>("CodVenda")->setFocus();
        substitui(QStringLiteral("Prazo"));
        aperta(Qt::Key_Return);
    }
    void entraEm(const char* nome)
    {
        campo(nome)->setFocus();
        QApplication::processEvents();
    }
    void cola(const QString& texto)
    {
        QGuiApplication::clipboard()->setText(texto);
        aperta(Qt::Key_A, Qt::ControlModifier);
        aperta(Qt::Key_V, Qt::ControlModifier);
    }
    // Each text pasted over the box leaves it as it was.
    void recusaColados(const char* caixa, std::initializer_list<const char*> colados)
    {
        const QString antes = texto(caixa);
        for (const char* colado : colados) {
            SCOPED_TRACE(colado);
            cola(QString::fromUtf8(colado));
            EXPECT_EQ(texto(caixa), antes);
        }
    }
    data::Value totalGravado()
    {
        return db_.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = 1"));
    }
};

} // namespace

// Entering the surcharge or discount box and leaving it by Enter or Tab,
// typing nothing, changes no figure, and the total stored is the one shown.
TEST_F(CaixasDaVenda, AmountBoxesEnteredAndLeftWithoutTypingKeepTheirFigures)
{
    struct Caso {
        const char* caixa;
        const char* digitado;
        const char* mostrado;
        const char* total;
        double gravado;
    };
    // Three of P001 at R$ 12.345,56: the items sum R$ 37.036,68.
    const Caso casos[] = {
        {"Acréscimo", "1234,56", "R$ 1.234,56", "R$ 38.271,24", 38271.24},
        {"Desconto", "1234,56", "R$ 1.234,56", "R$ 35.802,12", 35802.12},
        {"Acréscimo", "123456,78", "R$ 123.456,78", "R$ 160.493,46", 160493.46},
        {"Acréscimo", "12345678", "R$ 12.345.678,00", "R$ 12.382.714,68", 12382714.68},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        db_.execute(QStringLiteral("DELETE FROM CatVenda"));
        db_.execute(QStringLiteral("DELETE FROM CatVendaProd"));
        db_.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 12345.56 WHERE Coditem = 'P001'"));
        Script script;
        script.acknowledgeOkBoxes();
        abre();
        vendaDeP001(QStringLiteral("3"));
        entraEm(c.caixa);
        substitui(QString::fromUtf8(c.digitado));
        aperta(Qt::Key_Return);
        entraEm("PercAcres");   // the boxes left show money
        EXPECT_EQ(texto(c.caixa), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(texto("TotalCompra"), QString::fromUtf8(c.total));
        for (const int tecla : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Return}) {
            entraEm(c.caixa);
            aperta(tecla);
            entraEm("PercAcres");
            EXPECT_EQ(texto(c.caixa), QString::fromUtf8(c.mostrado));
            EXPECT_EQ(texto("TotalCompra"), QString::fromUtf8(c.total));
        }
        aperta(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->ModoTela(), 0) << script.messageTexts().join(u'\n').toStdString();
        EXPECT_EQ(totalGravado().toDouble(), c.gravado);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
        w.reset();
    }
}

// A total of ten million or more is shown whole and stored to the cent.
TEST_F(CaixasDaVenda, ALargeTotalIsShownWholeAndStoredToTheCent)
{
    db_.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 99999.99 WHERE Coditem = 'P001'"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    vendaDeP001(QStringLiteral("1234"));
    EXPECT_EQ(linha(1)[5], QStringLiteral("R$ 123.399.987,66"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 123.399.987,66"));
    entraEm("TotalCompra");
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("123399987,66"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Acréscimo"), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(texto("Desconto"), QStringLiteral("R$ 0,00"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoTela(), 0) << script.messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(totalGravado().toDouble(), 123399987.66);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// What is pasted into an amount or quantity box must be what its keys would
// type: a minus, letters or an exponent leave the box as it was.
TEST_F(CaixasDaVenda, PastedValuesAreThoseTheKeysWouldType)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();
    digita(QStringLiteral("P001"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
    recusaColados("Quantidade", {"-5", "1e5", "5x", "-"});
    cola(QStringLiteral("2"));
    EXPECT_EQ(texto("Quantidade"), QStringLiteral("2"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("PreçoUnitário"));
    recusaColados("PreçoUnitário", {"-1,25", "1e1", "R$ 2"});
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Escape);
    EXPECT_EQ(linha(1)[5], QStringLiteral("R$ 2,50"));
    for (const char* caixa : {"Acréscimo", "Desconto", "PercAcres", "PercDesc", "TotalCompra"}) {
        SCOPED_TRACE(caixa);
        entraEm(caixa);
        recusaColados(caixa, {"-1", "1e2", "abc"});
    }
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("2,5"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// The largest price the product register keeps, R$ 999.999,99, is sold as
// it is: the price box takes it, and the line and the sale store it.
TEST_F(CaixasDaVenda, TheLargestPriceTheRegisterKeepsIsSold)
{
    Script script;
    script.acknowledgeOkBoxes();
    db_.execute(QStringLiteral("UPDATE CatItem SET PreçoVenda1 = 999999.99 WHERE Coditem = 'P001'"));
    abre();
    vendaDeP001(QStringLiteral("1"));
    EXPECT_FALSE(script.messageTexts().contains(QStringLiteral("Preço Inválido !")));
    EXPECT_EQ(linha(1)[5], QStringLiteral("R$ 999.999,99"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}
