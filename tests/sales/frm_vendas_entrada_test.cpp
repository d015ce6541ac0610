// The sale window driven by the keyboard as a clerk drives it: entering a
// sale, browsing stored ones, searching.

#include "loja_vendas.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "sales/FrmVendas.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using ui::testing::Script;

namespace {

class JanelaDeVendas : public vendas_teste::LojaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        app::estado().config.ConfirmaPreço = true;
        app::estado().config.CVO_Cod_Nome = QStringLiteral("C");
        app::estado().config.CodVendaPadrão = QStringLiteral("01");
    }

    // The window as the start-up leaves it, its working panel shown.
    void abre()
    {
        w = std::make_unique<sales::FrmVendas>();
        w->IniciaDatas();
        w->preparaVenda();
        w->show();
        QApplication::setActiveWindow(w.get());
        app::estado().TelaEntradaPendente = true;
        w->TelaEntrada();
    }
    void TearDown() override
    {
        w.reset();
        LojaVendas::TearDown();
    }

    template <class T = QLineEdit>
    T* campo(const char* nome) const
    {
        T* c = w->findChild<T*>(QString::fromUtf8(nome));
        EXPECT_NE(c, nullptr) << nome;
        return c;
    }
    QString texto(const char* nome) const { return campo(nome)->text(); }
    QWidget* foco() const { return QApplication::focusWidget(); }
    QString nomeDoFoco() const { return foco() ? foco()->objectName() : QString(); }
    // Typed characters, accented ones included.
    void digita(const QString& teclas)
    {
        for (QChar c : teclas) {
            if (c.unicode() < 128) {
                QTest::keyClick(foco(), c.toLatin1());
                continue;
            }
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(foco(), &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(foco(), &release);
        }
    }
    void aperta(int tecla, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(foco(), Qt::Key(tecla), m);
        QApplication::processEvents();
        // A modal window closed by a script does not give the activation back.
        if (QApplication::activeWindow() != w.get())
            QApplication::setActiveWindow(w.get());
    }
    void substitui(const QString& teclas)
    {
        aperta(Qt::Key_A, Qt::ControlModifier);   // select all in the box
        digita(teclas);
    }
    ui::Grid* grade() const { return campo<ui::Grid>("ListaItens"); }
    QStringList linha(int r) const
    {
        QStringList l;
        for (int c = 0; c < 6; ++c)
            l << grade()->textMatrix(r, c);
        return l;
    }

    std::unique_ptr<sales::FrmVendas> w;
};

TEST_F(JanelaDeVendas, AClerkEntersASale)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Cadastro de Vendas está Vazio !")});

    // New sale: number proposed, price list asked; list 1 confirmed.
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();
    EXPECT_EQ(w->ModoTela(), 1);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_TRUE(campo<QWidget>("PainelPreço")->isVisible());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotOkPreço"));
    aperta(Qt::Key_Space);
    EXPECT_FALSE(campo<QWidget>("PainelPreço")->isVisible());
    EXPECT_EQ(w->QualPrecoVenda(), 1);
    EXPECT_EQ(w->CodVendaAtual(), QStringLiteral("01"));

    // The customer by code, then Enter on the name starts the items.
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
    digita(QStringLiteral("1"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("CodCli"), QStringLiteral("00001"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("José da Silva"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("NomeCli"));
    aperta(Qt::Key_Return);
    EXPECT_TRUE(campo<QWidget>("PainelProdutos")->isVisible());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));

    // Item 1 by code.
    digita(QStringLiteral("P001"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("DescProd"), QStringLiteral("Parafuso Sextavado"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("DescProd"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Disp"), QStringLiteral("10"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
    substitui(QStringLiteral("3"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("PreçoUnitário"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "3", "R$ 1,25", "R$ 3,75"}));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));

    // Item 2 by its description, at a price of its own kept out of the register.
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("DescProd"));
    digita(QStringLiteral("instalação elétrica"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Disp"), QStringLiteral("Serviço"));
    substitui(QStringLiteral("2"));
    aperta(Qt::Key_Return);
    substitui(QStringLiteral("75"));
    script.answer(ui::Answer::No);
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Deseja alterar o Preço de Venda do Cadastro de Produtos ?"));
    EXPECT_EQ(linha(1), (QStringList{"002", "S001", "Instalação Elétrica", "2", "R$ 75,00", "R$ 150,00"}));
    EXPECT_EQ(linha(2)[0], QStringLiteral("001"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'S001'")), data::Value(80.0));

    // Item 3 through the pick list on part of its description: 2,5 in stock,
    // so 3 is refused for a sale.
    aperta(Qt::Key_Return);
    digita(QStringLiteral("50%"));
    QStringList listados;
    script.modal([&](QDialog& d) {
        auto* g = d.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1"));
        QApplication::processEvents();
        for (int r = 0; r < g->recordCount(); ++r)
            listados << g->cellText(r, 0);
        procura_teste::solta(g, Qt::Key_Return);
        procura_teste::tecla(g, Qt::Key_Return);
    });
    aperta(Qt::Key_Return);
    EXPECT_EQ(listados, QStringList{QStringLiteral("P002")});
    EXPECT_EQ(texto("DescProd"), QStringLiteral("Parafuso 50% Desconto"));
    EXPECT_EQ(texto("Disp"), QStringLiteral("2,5"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
    substitui(QStringLiteral("3"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Quantidade não disponível no estoque da loja !"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("Quantidade"));
    EXPECT_EQ(grade()->rows(), 3);

    // Esc closes the panel; the cash sale code opens the change panel.
    aperta(Qt::Key_Escape);
    EXPECT_FALSE(campo<QWidget>("PainelProdutos")->isVisible());
    EXPECT_TRUE(campo<QWidget>("Troco")->isVisible());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));

    // A return code takes the quantity beyond the stock.
    campo<QComboBox>("CodVenda")->setFocus();
    substitui(QStringLiteral("Devolução"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(w->VDCodVenda(), QStringLiteral("D"));
    EXPECT_FALSE(campo<QWidget>("Troco")->isVisible());
    aperta(Qt::Key_F6);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    digita(QStringLiteral("P002"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    substitui(QStringLiteral("3"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    EXPECT_EQ(linha(1), (QStringList{"003", "P002", "Parafuso 50% Desconto", "3", "R$ 1.234,56", "R$ 3.703,68"}));
    EXPECT_EQ(linha(2)[0], QStringLiteral("002"));
    EXPECT_EQ(linha(3)[0], QStringLiteral("001"));
    aperta(Qt::Key_Escape);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TotalCompra"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("3857,43"));   // plain while being typed over

    // A typed total becomes a discount.
    substitui(QStringLiteral("3800"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Desconto"), QStringLiteral("R$ 57,43"));
    EXPECT_EQ(texto("PercDesc"), QStringLiteral("01,48882"));
    EXPECT_EQ(texto("Acréscimo"), QStringLiteral("R$ 0,00"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 3.800,00"));

    // Back to the cash code: the change panel opens on the total.
    campo<QComboBox>("CodVenda")->setFocus();
    substitui(QStringLiteral("A Vista"));
    aperta(Qt::Key_Return);
    EXPECT_TRUE(campo<QWidget>("Troco")->isVisible());
    EXPECT_EQ(texto("TxtTotalGeral"), QStringLiteral("R$ 3.800,00"));
    EXPECT_EQ(texto("TxtValorPago"), QStringLiteral("R$ 3.800,00"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("DtPedido"));   // Enter in the sale code goes on to the date
    campo("TxtValorPago")->setFocus();
    substitui(QStringLiteral("4000"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("TxtValorPago"), QStringLiteral("R$ 4.000,00"));
    EXPECT_EQ(texto("TxtTroco"), QStringLiteral("R$ 200,00"));

    // What the other subsystems read of it.
    const sales::VendaNaTela& vista = *w;
    EXPECT_EQ(vista.itens().size(), 3);
    EXPECT_EQ(vista.CodCli(), QStringLiteral("00001"));
    EXPECT_EQ(vista.CodLojaVenda(), 1);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
