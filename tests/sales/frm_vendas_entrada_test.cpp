// The sale window driven by the keyboard as a clerk drives it: entering a
// sale, browsing stored ones, searching.

#include "janela_de_vendas.h"
#include "platform/data/error.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "sales/FrmVendas.h"
#include "support/legendas.h"
#include "support/peer.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QComboBox>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPoint>
#include <QProcess>
#include <QSignalSpy>
#include <QStyle>
#include <QPushButton>
#include <QTest>
#include <tuple>

using ui::testing::Script;

namespace {

using vendas_teste::JanelaDeVendas;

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

TEST_F(JanelaDeVendas, BrowsingStoredSalesWithGoneRecords)
{
    // Sale 1: items A, B, C entered in that order (C on top, line 1).
    venda(1, 1, 1, "01", {{"S001", 1, 80}, {"P002", 1, 10}, {"P001", 2, 1.25}}, 0, 0, 92.5);
    // Sale 2: customer 12, employee 7 and sale code 05 are gone; from
    // quotation 123; surcharge 5 % over lines of 200,00; made at the till.
    venda(2, 12, 7, "05", {{"P001", 100, 2}}, 5, 0, 210, 123, "CF");
    venda(3, 9, 3, "03", {}, 0, 0, 0, 0, "V", 2);
    Script script;
    script.acknowledgeOkBoxes();
    abre();

    // The last sale, recorded in store 2, shows store 1; no lines: one row "001".
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("Carla Rocha"));
    EXPECT_EQ(texto("Loja"), QStringLiteral("Loja Central"));
    EXPECT_EQ(w->CodLojaVenda(), 1);
    EXPECT_EQ(campo<QLabel>("lblUsuarioCompra")->text(), QStringLiteral("O'Neil"));
    EXPECT_EQ(grade()->rows(), 2);
    EXPECT_EQ(grade()->textMatrix(1, 0), QStringLiteral("001"));
    EXPECT_FALSE(w->CF());

    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);   // "Venda Anterior"
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000002"));
    EXPECT_TRUE(w->CF());
    EXPECT_EQ(campo("Documento")->width(), 65);   // 975 twips beside the mark
    EXPECT_EQ(texto("CodCli"), QStringLiteral("00012"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("Apagado"));
    EXPECT_EQ(campo<QLabel>("lblUsuarioCompra")->text(), QStringLiteral("<Usuário Excluido>"));
    EXPECT_EQ(w->CodFuncAtual(), -7);
    EXPECT_EQ(campo<QComboBox>("CodVenda")->currentText(), QStringLiteral("<Código de Venda Excluido>"));
    EXPECT_EQ(w->CodVendaAtual(), QStringLiteral("*05"));
    EXPECT_EQ(texto("PercAcres"), QStringLiteral("05,00000"));
    EXPECT_EQ(texto("Acréscimo"), QStringLiteral("R$ 10,00"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 210,00"));
    EXPECT_TRUE(campo<QLabel>("Label1_12")->isVisibleTo(w.get()));
    EXPECT_EQ(campo<QLabel>("Label1_12")->text(), QStringLiteral("Venda originária do Orçamento : 00000123"));

    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_FALSE(w->CF());
    EXPECT_EQ(campo("Documento")->width(), 85);
    EXPECT_FALSE(campo<QLabel>("Label1_12")->isVisibleTo(w.get()));
    EXPECT_EQ(linha(1), (QStringList{"003", "S001", "Instalação Elétrica", "1", "R$ 80,00", "R$ 80,00"}));
    EXPECT_EQ(linha(2)[0], QStringLiteral("002"));
    EXPECT_EQ(linha(3), (QStringList{"001", "P001", "Parafuso Sextavado", "2", "R$ 1,25", "R$ 2,50"}));
    EXPECT_EQ(w->itens().size(), 3);

    const auto n = script.messages().size();
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts().mid(int(n)), QStringList{QStringLiteral("Início do Arquivo !")});
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));

    // Another workstation deletes sale 2: the next sale is 3; at the end the last one stays.
    db_.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento = 2"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Fim de Arquivo !"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    EXPECT_EQ(w->DocumentoAtual(), 3);

    // The sale shown is deleted elsewhere while a new one is entered:
    // cancelling the entry says so and shows the previous sale.
    app::estado().config.ConfirmaPreço = false;
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000004"));
    db_.execute(QStringLiteral("DELETE FROM CatVenda WHERE Documento = 3"));
    w->toolbar()->click(QStringLiteral("KeyLimpar"));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Esta Venda foi Apagada por outro Usuário ! "));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
    EXPECT_FALSE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyLimpar")));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// Another workstation changes what a shown sale reads: moving away and back
// shows the change.
TEST_F(JanelaDeVendas, BrowsingShowsWhatAnotherWorkstationChanged)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    venda(2, 9, 1, "01", {{"P002", 1, 10}}, 0, 0, 10);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000002"));
    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(texto("NomeCli"), QStringLiteral("José da Silva"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(texto("NomeCli"), QStringLiteral("Carla Rocha"));

    outroPosto(QStringLiteral("UPDATE CatFicha SET Nome = 'José Lima' WHERE Código = 1"));
    outroPosto(QStringLiteral("UPDATE CatVenda SET Total = 3 WHERE Documento = 1"));
    outroPosto(QStringLiteral("UPDATE CatVendaProd SET Quantidade = 3 WHERE Documento = 1"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("José Lima"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 3,00"));
    EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "3", "R$ 1,25", "R$ 3,75"}));

    outroPosto(QStringLiteral("UPDATE CatFicha SET Nome = 'Carla Reis' WHERE Código = 9"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("Carla Reis"));

    // The employee, the sale code and the store as stored now, the store gone.
    outroPosto(QStringLiteral("UPDATE CatTecnico SET uApelido = 'Caixa Dois' WHERE Código = 1"));
    outroPosto(QStringLiteral("UPDATE CatCodVenda SET CVDescrição = 'Dinheiro' WHERE CodVenda = '01'"));
    outroPosto(QStringLiteral("DELETE FROM CatLoja WHERE Código = 1"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_EQ(campo<QLabel>("lblUsuarioCompra")->text(), QStringLiteral("Caixa Dois"));
    EXPECT_EQ(w->CodFuncAtual(), 1);
    EXPECT_EQ(campo<QComboBox>("CodVenda")->currentText(), QStringLiteral("Dinheiro"));
    EXPECT_EQ(w->CodVendaAtual(), QStringLiteral("01"));
    EXPECT_EQ(texto("Loja"), QStringLiteral("<Loja Excluida>"));
    EXPECT_EQ(w->CodLojaVenda(), -1);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// Browsing to a sale whose figures are wider than their columns widens the
// columns, so each figure shows whole; the grid shows every line's cells.
TEST_F(JanelaDeVendas, BrowsingShowsEveryFigureOfTheSaleWhole)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    venda(2, 1, 1, "01", {{"P001", 123456.79, 99999.99}, {"S001", 1, 80}, {"P002", 1, 10}}, 0, 0, 12345678901.5);
    venda(3, 1, 1, "01", {{"P002", 1, 10}}, 0, 0, 10);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000002"));
    EXPECT_EQ(linha(1), (QStringList{"003", "P001", "Parafuso Sextavado", "123456,79", "R$ 99.999,99",
                                     "R$ 12.345.677.765,43"}));
    EXPECT_EQ(linha(3), (QStringList{"001", "P002", "Parafuso 50% Desconto", "1", "R$ 10,00", "R$ 10,00"}));

    // Each cell's text within its column, as the grid draws it (a margin on
    // either side, the grid line in the column's last pixel).
    ui::Grid* g = grade();
    const int margem = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1) + 1;
    for (int r = 1; r < g->rows(); ++r)
        for (int c : {1, 3, 4, 5}) {
            SCOPED_TRACE(testing::Message() << "row " << r << ", column " << c);
            const QString t = g->textMatrix(r, c);
            EXPECT_GE(g->columnWidth(c - 1), QFontMetrics(g->font()).horizontalAdvance(t) + margem) << t.toStdString();
        }
    EXPECT_GT(g->columnWidth(4), ui::twipsToPixels(1800));   // the sub-total's column, widened
    // The grid's model tells its view and its column widener of a shown
    // sale's cells once, all of them together: each of its listeners does
    // its work once a sale, not once a cell.
    for (const auto& [tecla, documento, linhas] :
         {std::tuple{Qt::Key_P, "00000003", 1}, std::tuple{Qt::Key_A, "00000002", 3}}) {
        SCOPED_TRACE(documento);
        QSignalSpy mudou(g->model(), &QAbstractItemModel::dataChanged);
        aperta(tecla, Qt::ControlModifier);
        EXPECT_EQ(texto("Documento"), QString::fromUtf8(documento));
        ASSERT_EQ(mudou.size(), 1);
        const QModelIndex de = mudou[0].at(0).value<QModelIndex>(), ate = mudou[0].at(1).value<QModelIndex>();
        EXPECT_EQ(QPoint(de.column(), de.row()), QPoint(0, 0));
        EXPECT_EQ(QPoint(ate.column(), ate.row()), QPoint(4, linhas - 1));
    }
    EXPECT_EQ(linha(3), (QStringList{"001", "P002", "Parafuso 50% Desconto", "1", "R$ 10,00", "R$ 10,00"}));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// Another workstation adds and deletes sales while the clerk browses: each
// move shows the sales as stored now, down to an empty register.
TEST_F(JanelaDeVendas, BrowsingWhileAnotherWorkstationAddsAndDeletesSales)
{
    venda(10, 1, 1, "01", {{"P001", 1, 1.25}}, 0, 0, 1.25);
    venda(20, 9, 1, "01", {{"P002", 1, 10}}, 0, 0, 10);
    venda(30, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000030"));
    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000020"));

    const QString nova = QStringLiteral(
        "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço, CodiVenda,"
        " TipoDoc, VD) VALUES (%1, 9, 1, 1, '2025-03-11', 7, '1', '01', 'V', 'V')");
    outroPosto(nova.arg(25));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000025"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("Carla Rocha"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 7,00"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000030"));
    EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", "2", "R$ 1,25", "R$ 2,50"}));

    // A sale added between the one left and the one come back to.
    aperta(Qt::Key_A, Qt::ControlModifier);
    aperta(Qt::Key_P, Qt::ControlModifier);
    outroPosto(nova.arg(27));
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000027"));

    // The sale shown and the one before it are deleted elsewhere.
    outroPosto(QStringLiteral("DELETE FROM CatVenda WHERE Documento IN (25, 27)"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000020"));
    EXPECT_EQ(w->DocumentoAtual(), 20);

    // Every sale is deleted elsewhere: the clerk is told, nothing breaks.
    outroPosto(QStringLiteral("DELETE FROM CatVenda"));
    const auto n = script.messages().size();
    aperta(Qt::Key_A, Qt::ControlModifier);
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_FALSE(script.messageTexts().mid(int(n)).isEmpty());
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Cadastro de Vendas está vazio !"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeVendas, CustomerLookUpsTakeTypedTextAsText)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    app::estado().config.ConfirmaPreço = false;
    app::estado().config.CVO_Cod_Nome = QStringLiteral("N");
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();

    struct Caso {
        const char* digitado;
        bool listaAbre;
        QStringList listados;   // names in the pick list
        const char* codigo;     // CodCli afterwards
    } const casos[] = {
        {"maria d'ávila", false, {}, "00002"},   // exact name of an "A" ficha
        {"d'á", true, {"Maria D'Ávila"}, "00002"},
        {"100%", true, {"Loja 100% Algodão"}, "00003"},
        {"casa_", true, {}, ""},                 // the "_" ficha is a supplier; "_" is no wildcard
        {"Fornecedor Ouro", true, {}, ""},       // suppliers are never found or listed
        {"pedro bloqueado", false, {}, ""},      // blocked: both boxes emptied silently
        {"casa nova ltda", false, {}, "00005"},  // the customer, not the supplier of the same name
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("NomeCli"));
        substitui(QString::fromUtf8(c.digitado));
        QStringList listados;
        if (c.listaAbre)
            script.modal([&](QDialog& d) {
                auto* g = d.findChild<ui::DataGrid*>(QStringLiteral("DBGrid1"));
                for (int r = 0; r < g->recordCount(); ++r)
                    listados << g->cellText(r, 1);
                QApplication::processEvents();   // an empty list reports itself and closes
                if (d.isVisible()) {
                    procura_teste::solta(g, Qt::Key_Return);
                    procura_teste::tecla(g, Qt::Key_Return);
                }
            });
        aperta(Qt::Key_Return);
        EXPECT_EQ(listados, c.listados);
        EXPECT_EQ(texto("CodCli"), QString::fromUtf8(c.codigo));
        EXPECT_EQ(script.pendingModals(), 0);
        // Item entry started; Esc leaves it, and the name box is taken again.
        ASSERT_TRUE(campo<QWidget>("PainelProdutos")->isVisible());
        aperta(Qt::Key_Escape);
        campo("NomeCli")->setFocus();
    }
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeVendas, SearchingSales)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    venda(9, 9, 4, "01", {}, 0, 0, 0, 0, "CF");
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    auto procura = [&](int tecla, const char* botao, const QString& de, const QString& ate = {}) {
        w->setFocus();
        aperta(tecla);
        EXPECT_TRUE(campo<QWidget>("PainelEscProc")->isVisible());
        EXPECT_FALSE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
        campo<QPushButton>(botao)->setFocus();
        aperta(Qt::Key_Space);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("Nomproc"));
        digita(de);
        aperta(Qt::Key_Return);
        if (campo("Nomproc2")->isVisible()) {
            digita(ate);
            aperta(Qt::Key_Return);
        }
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
        aperta(Qt::Key_Space);
    };
    const QString semVendas = QStringLiteral("Não existem vendas que atendam a essa procura !");

    // "Procura Rápida" by number: the next number at or above the one typed.
    procura(Qt::Key_F2, "OpDocumento", QStringLiteral("5"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
    procura(Qt::Key_F2, "OpDocumento", QStringLiteral("10"));
    EXPECT_EQ(script.messageTexts().value(script.messageTexts().size() - 1), semVendas);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    const auto n = script.messages().size();
    procura(Qt::Key_F2, "OpDocumento", QString());                // nothing typed: nothing sought
    EXPECT_EQ(script.messageTexts().mid(int(n)), QStringList{semVendas});
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));

    // By customer name, an apostrophe in the text.
    procura(Qt::Key_F2, "OpFornecedor", QStringLiteral("maria d'"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    // By nickname: the lowest-numbered sale of any nickname at or after the text.
    procura(Qt::Key_F2, "OpFunc", QStringLiteral("ana_100%"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    procura(Qt::Key_F2, "OpFunc", QStringLiteral("o'neil"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    procura(Qt::Key_F2, "OpFornecedor", QStringLiteral("carla"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000009"));
    EXPECT_TRUE(w->CF());

    // "Procura Selecionada" by number with both bounds empty lists them all.
    procura(Qt::Key_F3, "OpDocumento", QStringLiteral("12x"));   // a letter erases the digit before it
    EXPECT_EQ(texto("Nomproc"), QStringLiteral("1"));
    EXPECT_EQ(texto("Nomproc2"), QStringLiteral("99999999"));
    aperta(Qt::Key_Return);
    procura(Qt::Key_F3, "OpDocumento", QString());
    EXPECT_EQ(texto("Nomproc"), QStringLiteral("0"));
    EXPECT_EQ(texto("Nomproc2"), QStringLiteral("99999999"));
    auto* lista = campo<ui::DataGrid>("ListaProcura");
    ASSERT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->recordCount(), 3);
    EXPECT_EQ(lista->cellText(0, 0), QStringLiteral("00000003"));
    EXPECT_EQ(lista->cellText(1, 2), QStringLiteral("Maria D'Ávila"));
    aperta(Qt::Key_Down);    // arms the grid and moves to the second sale
    aperta(Qt::Key_Return);
    EXPECT_FALSE(lista->isVisible());
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    EXPECT_TRUE(campo<QWidget>("PainelBasico")->isVisible());

    // By customer range, the upper bound taking every name that begins with it.
    procura(Qt::Key_F3, "OpFornecedor", QStringLiteral("C"), QStringLiteral("J"));
    ASSERT_TRUE(lista->isVisible());
    EXPECT_EQ(lista->recordCount(), 2);   // Carla Rocha, José da Silva
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000009"));

    // Nothing in the range: the message without " !", back to browsing.
    procura(Qt::Key_F3, "OpLoja", QStringLiteral("x"), QStringLiteral("y"));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem vendas que atendam a essa procura"));
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// Another workstation holds the file while the clerk searches and browses:
// the search gives up and the panel stays, cancelling it leaves the clerk
// browsing from the sale shown; a refused move is reported and stays there.
TEST_F(JanelaDeVendas, AFileHeldByAnotherWorkstationLeavesTheClerkOnTheSaleShown)
{
    venda(10, 1, 1);
    venda(20, 9, 1);
    venda(30, 1, 1);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000020"));

    testing_support::Peer outra(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(outra.send(QStringLiteral("open %1 shared").arg(db::databasePath(pasta_))), "ok");
    // More than the other workstation's cache holds: it writes to the file
    // and keeps it to itself until the end of its transaction.
    const auto prende = [&] {
        ASSERT_EQ(outra.send(QStringLiteral("begin")), "ok");
        ASSERT_EQ(outra.send(QStringLiteral(
                      "exec WITH RECURSIVE n(i) AS (SELECT 1000 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
                      "INSERT INTO CatFicha (Código, Nome, ClienFornec) SELECT i, printf('%040d', i), 'C' FROM n")),
                  "ok");
    };
    prende();
    aperta(Qt::Key_F2);
    campo<QPushButton>("OpDocumento")->setFocus();
    aperta(Qt::Key_Space);
    digita(QStringLiteral("25"));
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
    aperta(Qt::Key_Space);
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    if (!campo<QWidget>("PainelProcura")->isVisible())
        GTEST_SKIP() << "the other workstation did not hold the file alone";
    EXPECT_TRUE(script.messages().empty());

    campo<QPushButton>("BotCancelar")->setFocus();
    aperta(Qt::Key_Space);
    EXPECT_FALSE(campo<QWidget>("PainelProcura")->isVisible());
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000020"));
    w->setFocus();
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000030"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000010"));
    EXPECT_TRUE(script.messages().empty());

    // Browsing meanwhile: the refused read is shown as "número - texto" and
    // the clerk stays on the sale shown.
    aperta(Qt::Key_P, Qt::ControlModifier);
    prende();
    aperta(Qt::Key_P, Qt::ControlModifier);
    ASSERT_EQ(outra.send(QStringLiteral("rollback")), "ok");
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Critical);
    bool numero = false;
    const int erro = script.messages()[0].text.section(QStringLiteral(" - "), 0, 0).toInt(&numero);
    EXPECT_TRUE(numero && data::isLockError(erro)) << script.messages()[0].text.toStdString();
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000020"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000030"));
    EXPECT_EQ(script.messages().size(), 1u);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeVendas, MenusCheckRightsAndOpenTheirWindows)
{
    venda(1);
    venda(2);
    venda(4, 0, 1, "01", {}, 0, 0, 0, 0, "CF");
    if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
        db_.execute(QStringLiteral("INSERT INTO CatConfig (cPapel, cPapelNF) VALUES (1, 1)"));
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    auto menu = [&](const char* nome) { return w->findChild<QAction*>(QString::fromUtf8(nome)); };

    // Entries of windows not wired yet stay off; an opener turns them on.
    EXPECT_FALSE(menu("MenProd")->isEnabled());
    QStringList abertos;
    for (const char* nome : {"MenProd", "MenNFAvulsa", "MenFichas"})
        w->defineAbridor(QString::fromUtf8(nome), [&abertos, nome](QWidget*) { abertos << QString::fromUtf8(nome); });
    EXPECT_TRUE(menu("MenProd")->isEnabled());
    menu("MenProd")->trigger();
    EXPECT_EQ(abertos, QStringList{QStringLiteral("MenProd")});

    // The loose invoice refuses a sale made at the till.
    EXPECT_TRUE(w->CF());
    menu("MenNFAvulsa")->trigger();
    EXPECT_EQ(script.messageTexts().last(),
              QStringLiteral("Venda realizada através de Cupom Fiscal !\n\nNão será possível emitir a N.F. !"));
    EXPECT_EQ(abertos.size(), 1);
    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    menu("MenNFAvulsa")->trigger();
    EXPECT_EQ(abertos.last(), QStringLiteral("MenNFAvulsa"));

    // Report paper: the third item stores 5 and alone is marked.
    QMenu* papel = w->findChild<QMenu*>(QStringLiteral("MenRelatórios"));
    papel->actions()[2]->trigger();
    EXPECT_EQ(app::estado().config.cPapel, 5);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT cPapel FROM CatConfig")).toInt(), 5);
    for (int i = 0; i < papel->actions().size(); ++i)
        EXPECT_EQ(papel->actions()[i]->isChecked(), i == 2) << i;
    w->findChild<QMenu*>(QStringLiteral("MenPapelNFP"))->actions()[2]->trigger();
    EXPECT_EQ(app::estado().config.cPapelNF, 98);

    // A new sale proposes the last number plus one; "Código Livre" the lowest gap.
    app::estado().config.ConfirmaPreço = false;
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000005"));
    EXPECT_FALSE(menu("MenNFAvulsa")->isEnabled());
    aperta(Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    w->toolbar()->click(QStringLiteral("KeyLimpar"));

    // Another user without rights: nothing opens, no sale starts.
    app::estado().CodUsuario = 5;
    const auto n = script.messages().size();
    menu("MenFichas")->trigger();
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    EXPECT_EQ(script.messageTexts().mid(int(n)),
              QStringList(2, QStringLiteral("Você não tem permissão para acessar esta Rotina !")));
    EXPECT_EQ(abertos.size(), 2);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeVendas, ItemPricesLinesAndTotalsRefusals)
{
    app::estado().config.ConfirmaPreço = false;
    app::estado().config.CVO_Cod_Nome = QStringLiteral("P");   // straight to the items
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    w->toolbar()->click(QStringLiteral("KeyIniciar"));
    QApplication::processEvents();
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    auto item = [&](const char* codigo, const char* quantidade) {
        digita(QString::fromUtf8(codigo));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        substitui(QString::fromUtf8(quantidade));
        aperta(Qt::Key_Return);
    };

    // Prices: 1000000, 999999,995 and 0 are refused and the list price
    // comes back; a new price written into the register with its margin.
    item("P001", "2");
    for (const char* preco : {"1000000", "999999,995", "0"}) {
        SCOPED_TRACE(preco);
        substitui(QString::fromUtf8(preco));
        aperta(Qt::Key_Return);
        EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Preço Inválido !"));
        EXPECT_EQ(texto("PreçoUnitário"), QStringLiteral("1,25"));
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("PreçoUnitário"));
    }
    substitui(QStringLiteral("1.5"));   // "." is typed as ","
    EXPECT_EQ(texto("PreçoUnitário"), QStringLiteral("1,5"));
    script.answer(ui::Answer::Yes);
    aperta(Qt::Key_Return);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P001'")), data::Value(1.5));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT LucroBruto FROM CatItem WHERE Coditem = 'P001'")).toDouble(), 200);
    EXPECT_EQ(linha(1)[5], QStringLiteral("R$ 3,00"));

    // The same product again is refused; a product blocked meanwhile writes no line.
    item("P001", "1");
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Produto já incluso na Venda !"));
    EXPECT_EQ(grade()->rows(), 2);
    aperta(Qt::Key_Escape);
    aperta(Qt::Key_F6);
    digita(QStringLiteral("S001"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    substitui(QStringLiteral("1"));
    db_.execute(QStringLiteral("UPDATE CatItem SET Bloqueio = -1 WHERE Coditem = 'S001'"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Item Bloqueado !"));
    EXPECT_EQ(grade()->rows(), 2);
    db_.execute(QStringLiteral("UPDATE CatItem SET Bloqueio = 0 WHERE Coditem = 'S001'"));
    item("S001", "1");
    aperta(Qt::Key_Return);
    item("P002", "1");
    aperta(Qt::Key_Return);
    EXPECT_EQ(grade()->rows(), 4);
    aperta(Qt::Key_Escape);

    // Deleting the middle line renumbers the others.
    grade()->setCell(2, 1);
    script.answer(ui::Answer::Yes);
    aperta(Qt::Key_F4);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Confirma a exclusão do item '002' da Venda ?"));
    EXPECT_EQ(grade()->rows(), 3);
    EXPECT_EQ(linha(1)[0] + linha(1)[1], QStringLiteral("002P002"));
    EXPECT_EQ(linha(2)[0] + linha(2)[1], QStringLiteral("001P001"));
    EXPECT_EQ(texto("TotalCompra"), QStringLiteral("R$ 1.237,56"));

    // Totals: a bad percentage and a bad total bring their two messages.
    campo("PercAcres")->setFocus();
    substitui(QStringLiteral("1,,2"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor Inválido"));
    substitui(QStringLiteral("10"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("PercAcres"), QStringLiteral("10,00000"));
    EXPECT_EQ(texto("Acréscimo"), QStringLiteral("R$ 123,76"));
    campo("TotalCompra")->setFocus();
    QApplication::processEvents();
    substitui(QStringLiteral(",,"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor Inválido !"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(JanelaDeVendas, CaptionsFitTheirControls)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Quelvo & Riradirozod  -  Venda de Itens - Módulo emissão de N.F."));
    const QStringList cortados = legendasCortadas(*w);
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(QLatin1Char('\n')).toStdString();
}

// --- Saving and reversing from the window ----------------------------------

class GravacaoNaJanela : public JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        app::estado().config.NFImprimeAposVenda = QStringLiteral("N");
        app::estado().config.VNFComp = QStringLiteral("N");
        app::estado().CodFuncVenda = 1;
        // Two instalments, half now (paid) and half in 30 days, on a panel.
        db_.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1,"
                                   " CVParcela2, CVConfirma, CVCaixa, CVTroco) VALUES ('04', 'Duas Vezes', 'V', 2,"
                                   " '000 50,00  0,00S', '030 50,00  0,00N', 'S', 'V', 0)"));
    }
};

TEST_F(GravacaoNaJanela, ACashSaleIsSavedWithCtrlSAndReversedFromTheToolbar)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    const double estoque = estoqueP001();
    entraVenda(QStringLiteral("Duas Vezes"));
    campo<QComboBox>("CodVenda")->setFocus();
    substitui(QStringLiteral("A Vista"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(campo("Documento")->text(), QStringLiteral("00000001"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVendaProd WHERE Documento = 1")).toInt(), 1);
    EXPECT_DOUBLE_EQ(estoqueP001(), estoque - 3);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT CodCli FROM CatVenda WHERE Documento = 1")).toInt(), 1);

    EXPECT_TRUE(estornaPelaBarra(script));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 0);
    EXPECT_DOUBLE_EQ(estoqueP001(), estoque);
}

// After a reversal the window's sale is the one it shows: the reprint goes to
// it, and a new sale abandoned comes back to it.
TEST_F(GravacaoNaJanela, AfterAReversalTheReprintAndLimparTakeTheSaleShown)
{
    venda(1, 1, 1, "01", {{"P001", 1, 1.25}}, 0, 0, 1.25);
    Script script;
    script.acknowledgeOkBoxes();
    QList<double> reimpressas;
    abre([&](sales::FrmVendas& j) {
        j.defineAbridor(QStringLiteral("MenComprovante"), [&](QWidget*) { reimpressas << w->VendaMostrada(); });
    });
    entraVenda(QStringLiteral("A Vista"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000002"));

    ASSERT_TRUE(estornaPelaBarra(script));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_EQ(w->VendaMostrada(), 1);

    w->findChild<QAction*>(QStringLiteral("MenComprovante"))->trigger();
    EXPECT_EQ(reimpressas, QList<double>{1});

    const auto antes = script.messages().size();
    aperta(Qt::Key_N, Qt::ControlModifier);
    aperta(Qt::Key_Space);
    aperta(Qt::Key_L, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));
    EXPECT_TRUE(script.messageTexts().mid(int(antes)).isEmpty()) << script.messageTexts().join('\n').toStdString();
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

// A clerk's session while another workstation saves a sale, sells from the
// same stock and deletes a sale: the number, the stock and the browsing all
// follow what is stored.
TEST_F(GravacaoNaJanela, ASessionWhileAnotherWorkstationSavesSellsAndDeletes)
{
    venda(5, 9, 1, "01", {{"P002", 1, 10}}, 0, 0, 10);
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000005"));
    outroPosto(QStringLiteral(
        "INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total, QualPreço, CodiVenda,"
        " TipoDoc, VD) VALUES (6, 9, 1, 1, '2025-03-11', 7, '1', '01', 'V', 'V')"));
    outroPosto(QStringLiteral("UPDATE CatEstoque SET Atual = Atual - 1 WHERE CodProduto = 'P001' AND CodLoja = 1"));
    const double estoque = estoqueP001();

    entraVenda(QStringLiteral("A Vista"));
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    EXPECT_DOUBLE_EQ(estoqueP001(), estoque - 3);

    w->setFocus();
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000006"));
    EXPECT_EQ(texto("NomeCli"), QStringLiteral("Carla Rocha"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000005"));
    aperta(Qt::Key_P, Qt::ControlModifier);
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000007"));
    EXPECT_EQ(linha(1)[1], QStringLiteral("P001"));

    // The sale before is deleted elsewhere; the clerk reverses the one shown.
    outroPosto(QStringLiteral("DELETE FROM CatVenda WHERE Documento = 6"));
    EXPECT_TRUE(estornaPelaBarra(script));
    EXPECT_DOUBLE_EQ(estoqueP001(), estoque);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000005"));
    w->setFocus();
    aperta(Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000005"));
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Fim de Arquivo !"));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

TEST_F(GravacaoNaJanela, InstalmentsGoThroughThePanelAndAreStoredWithTheSaleOnConfirm)
{
    Script script;
    script.acknowledgeOkBoxes();
    abre();
    entraVenda(QStringLiteral("Duas Vezes"));
    ASSERT_EQ(w->CodVendaAtual(), QStringLiteral("04"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    auto* painel = campo<QWidget>("GeraConta");
    ASSERT_TRUE(painel->isVisible());
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("BotOk"));
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("1 / 2"));
    EXPECT_TRUE(campo<QWidget>("DtPedido")->isHidden());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 0);   // nothing yet

    // The second instalment's cheque number, typed on the panel.
    aperta(Qt::Key_Tab, Qt::ShiftModifier);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotAvanca"));
    aperta(Qt::Key_Space);
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("2 / 2"));
    campo("Text7")->setFocus();
    digita(QStringLiteral("998877"));
    aperta(Qt::Key_Return);
    campo<QPushButton>("BotOk")->setFocus();
    aperta(Qt::Key_Space);

    EXPECT_FALSE(painel->isVisible());
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_FALSE(campo<QWidget>("DtPedido")->isHidden());
    EXPECT_EQ(campo("Documento")->text(), QStringLiteral("00000001"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR WHERE CodOriginal = 1 AND Status = 'V'")).toInt(),
              2);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Cheque FROM CatContasPR WHERE Linha = 2")).toString(),
              QStringLiteral("998877"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Caixa FROM CatContasPR WHERE Linha = 1")).toString(), QStringLiteral("S"));
    EXPECT_DOUBLE_EQ(db_.scalar(QStringLiteral("SELECT sum(Valor) FROM CatContasPR")).toDouble(),
                     db_.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = 1")).toDouble());
}

} // namespace
