// The sale window's commands around a save, driven by the keyboard with the
// program's windows wired in: the invoice and receipt offers after a save,
// the receipt reprint, the change of employee, the exit question, the grand
// total typed in the change panel, the sale-number limit and the caption of
// the search results.

#include "janela_de_vendas.h"
#include "app/password.h"
#include "platform/data/recordset.h"
#include "platform/print/printer.h"
#include "platform/print/recording.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"
#include "programa/janelas.h"
#include "receipts/imprime.h"
#include "sales/FrmVendas.h"
#include "support/legendas.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using ui::Answer;
using ui::testing::Script;

namespace {

using vendas_teste::JanelaDeVendas;

class ComandosDaVenda : public JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        auto& e = app::estado();
        e.config.NFImprimeAposVenda = QStringLiteral("N");
        e.config.VNFComp = QStringLiteral("N");
        e.config.EstoqueNegativoV = true;   // sale after sale of the same product
        e.CodFuncVenda = 1;
        if (db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatConfig")).toInt() == 0)
            db_.execute(QStringLiteral("INSERT INTO CatConfig (cPapel, cPapelNF) VALUES (1, 1)"));
        db_.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                                   "VALUES ('5.102', 'VENDA DE MERCADORIA', 0, 1, 0, '01')"));
        // Two instalments, half paid now, posted without the panel.
        db_.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1,"
                                   " CVParcela2, CVConfirma, CVCaixa, CVTroco) VALUES ('04', 'Duas Vezes', 'V', 2,"
                                   " '000 50,00  0,00S', '030 50,00  0,00N', 'N', 'V', 0)"));
        receipts::trocaImpressora(std::make_unique<print::Printer>(std::vector{print::Device::recorder(impressos)}));
        receipts::fixaHoraDeImpressao(QTime(10, 30));
    }
    void TearDown() override
    {
        JanelaDeVendas::TearDown();
        receipts::trocaImpressora(nullptr);
        receipts::fixaHoraDeImpressao(std::nullopt);
    }

    // The window with every window of the program wired to its menus and
    // to the offers after a save.
    void abreLigada()
    {
        abre([](sales::FrmVendas& janela) { programa::ligaJanelas(janela); });
        w->setFocus();
    }
    // A menu entry reached by the keyboard: Alt and the menu's letter, then
    // the entry's letter.
    void menu(int letraDoMenu, int letraDoItem)
    {
        aperta(letraDoMenu, Qt::AltModifier);
        QWidget* aberto = QApplication::activePopupWidget();
        ASSERT_NE(aberto, nullptr) << "no menu opened";
        QTest::keyClick(aberto, Qt::Key(letraDoItem));
        QApplication::processEvents();
        if (QApplication::activeWindow() != w.get())
            QApplication::setActiveWindow(w.get());
    }
    // Receipts printed to the end, and the lines of the last one.
    int recibos() const { return int(impressos->ended().size()); }
    QString ultimoRecibo() const
    {
        QStringList linhas;
        for (const print::RecordedPage& p : impressos->ended().back()->pages)
            linhas << p.grid();
        return linhas.join(QLatin1Char('\n'));
    }
    // Sets the password and the rights map of employee `codigo`.
    void senhaEDireitos(int codigo, const QString& senha, const QString& direitos)
    {
        data::Recordset tec = db_.openTable(QStringLiteral("CatTecnico"));
        tec.setIndex(QStringLiteral("iCódigo"));
        tec.seek(u"=", {codigo});
        ASSERT_FALSE(tec.noMatch());
        tec.edit();
        app::gravaSenha(tec, senha);
        tec.setValue(QStringLiteral("uPermissaoVendas"), direitos);
        tec.update();
    }

    std::shared_ptr<print::Recording> impressos = std::make_shared<print::Recording>();
};

// After a sale is saved, the invoice window and the receipt are offered as
// the configuration says; the invoice always comes first, and a return
// offers neither.
TEST_F(ComandosDaVenda, TheInvoiceAndTheReceiptAreOfferedAfterASave)
{
    Script inicio;
    inicio.acknowledgeOkBoxes();
    abreLigada();
    const QString nf = QStringLiteral("Deseja imprimir a N.F. ?");
    const QString comprovante = QStringLiteral("Confirma impressão do Comprovante de Venda ?");
    struct Caso {
        const char* codigo;
        const char* notaFiscal;   // NFImprimeAposVenda
        const char* recibo;       // VNFComp
        std::vector<Answer> respostas;
        QStringList perguntas;
        bool abreNotaFiscal;
        bool imprime;
    };
    const Caso casos[] = {
        {"A Vista", "S", "I", {}, {}, true, true},
        {"A Vista", "O", "O", {Answer::Yes, Answer::Yes}, {nf, comprovante}, true, true},
        {"A Vista", "O", "O", {Answer::No, Answer::No}, {nf, comprovante}, false, false},
        {"A Vista", "N", "O", {Answer::Yes}, {comprovante}, false, true},
        {"A Vista", "O", "N", {Answer::Yes}, {nf}, true, false},
        {"A Vista", "N", "N", {}, {}, false, false},
        {"Devolução", "S", "I", {}, {}, false, false},
        {"Duas Vezes", "S", "I", {}, {}, true, true},   // after the instalments are posted
    };
    int numero = 0;
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + c.notaFiscal + c.recibo);
        app::estado().config.NFImprimeAposVenda = QString::fromUtf8(c.notaFiscal);
        app::estado().config.VNFComp = QString::fromUtf8(c.recibo);
        Script script;
        script.acknowledgeOkBoxes();
        for (Answer a : c.respostas)
            script.answer(a);
        const int antes = recibos();
        int recibosComANotaAberta = -1;
        if (c.abreNotaFiscal)
            script.modal([&](QDialog& d) {
                recibosComANotaAberta = recibos();
                d.reject();
            });
        entraVenda(QString::fromUtf8(c.codigo));
        aperta(Qt::Key_S, Qt::ControlModifier);
        ++numero;

        EXPECT_EQ(w->ModoTela(), 0);
        EXPECT_EQ(texto("Documento"), QStringLiteral("%1").arg(numero, 8, 10, QLatin1Char('0')));
        EXPECT_EQ(script.messageTexts(), c.perguntas) << script.messageTexts().join('\n').toStdString();
        EXPECT_EQ(script.modals(), c.abreNotaFiscal ? QStringList{QStringLiteral("FrmPegaNF")} : QStringList());
        if (c.abreNotaFiscal)
            EXPECT_EQ(recibosComANotaAberta, antes);   // the invoice before the receipt
        ASSERT_EQ(recibos(), antes + (c.imprime ? 1 : 0));
        if (c.imprime) {
            const QString recibo = ultimoRecibo();
            EXPECT_TRUE(recibo.contains(QStringLiteral("Parafuso Sextavado"))) << recibo.toStdString();
            EXPECT_TRUE(recibo.contains(QStringLiteral("José da Silva"))) << recibo.toStdString();
        }
        EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
    }
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR WHERE CodOriginal = 8")).toInt(), 2);
}

// "Imprimir &Relatório Avulso" prints the receipt of the sale shown, after
// its question.
TEST_F(ComandosDaVenda, TheReceiptOfTheSaleShownIsReprintedFromTheMenu)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    venda(2, 2, 1, "01", {{"S001", 1, 80}}, 0, 0, 80);
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000002"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    ASSERT_EQ(texto("Documento"), QStringLiteral("00000001"));

    const QString pergunta = QStringLiteral("Confirma impressão do Relatório de Venda ?");
    script.answer(Answer::No);
    menu(Qt::Key_E, Qt::Key_R);   // "V&enda de Itens", "Imprimir &Relatório Avulso"
    EXPECT_EQ(script.messageTexts(), QStringList{pergunta});
    EXPECT_EQ(recibos(), 0);

    script.answer(Answer::Yes);
    menu(Qt::Key_E, Qt::Key_R);
    EXPECT_EQ(script.messageTexts(), (QStringList{pergunta, pergunta}));
    ASSERT_EQ(recibos(), 1);
    const QString recibo = ultimoRecibo();
    EXPECT_TRUE(recibo.contains(QStringLiteral("Parafuso Sextavado"))) << recibo.toStdString();
    EXPECT_FALSE(recibo.contains(QStringLiteral("Instalação Elétrica"))) << recibo.toStdString();
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// With no sale on record the reprint says so, asks nothing and prints nothing.
TEST_F(ComandosDaVenda, TheReprintWithNoSaleShown)
{
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    const auto inicio = int(script.messages().size());
    menu(Qt::Key_E, Qt::Key_R);
    EXPECT_EQ(script.messageTexts().mid(inicio), QStringList{QStringLiteral("Não foi realizada nenhuma venda !")});
    EXPECT_EQ(recibos(), 0);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// Ctrl+U during a new sale logs another user in: the sale is credited to
// that user. A user without the right to the system does not take over.
TEST_F(ComandosDaVenda, CtrlUCreditsTheSaleToTheUserWhoLogsIn)
{
    senhaEDireitos(5, QStringLiteral("b5"), QStringLiteral("S") + QString(78, u'N'));
    senhaEDireitos(3, QStringLiteral("o3"), QString(79, u'N'));
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    const auto inicio = int(script.messages().size());
    // The clerk types the user's name, Enter, the password, Enter, and Enter
    // on "&Ok"; a refused user leaves the window open, and the clerk closes it.
    const auto entra = [&](const QString& usuario, const QString& senha) {
        return [=](QDialog& d) {
            QApplication::setActiveWindow(&d);
            auto* nome = d.findChild<QComboBox*>(QStringLiteral("CmbUsuario"));
            ASSERT_NE(nome, nullptr);
            nome->setFocus();
            QTest::keyClick(nome, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(nome, usuario);
            QTest::keyClick(nome, Qt::Key_Return);
            ASSERT_NE(d.focusWidget(), nullptr);
            ASSERT_EQ(d.focusWidget()->objectName(), QStringLiteral("Senha"));
            QTest::keyClicks(d.focusWidget(), senha);
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            ASSERT_EQ(d.focusWidget()->objectName(), QStringLiteral("Command1"));
            QTest::keyClick(d.focusWidget(), Qt::Key_Return);
            if (d.isVisible())
                d.reject();
        };
    };
    aperta(Qt::Key_N, Qt::ControlModifier);
    aperta(Qt::Key_Space);   // price list 1
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
    auto* funcionario = campo<QLabel>("lblUsuarioCompra");
    EXPECT_EQ(funcionario->text(), QStringLiteral("maria"));

    script.modal(entra(QStringLiteral("O'Neil"), QStringLiteral("o3")));
    aperta(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts().mid(inicio),
              QStringList{QStringLiteral("Você não tem permissão para acessar o sistema !")})
        << script.messageTexts().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(funcionario->text(), QStringLiteral("maria"));
    EXPECT_EQ(app::estado().CodUsuario, 1);

    script.modal(entra(QStringLiteral("Bruno"), QStringLiteral("b5")));
    aperta(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(funcionario->text(), QStringLiteral("Bruno"));
    EXPECT_EQ(app::estado().CodUsuario, 5);
    EXPECT_EQ(w->ModoTela(), 1);

    campo("CodCli")->setFocus();
    completaVenda(QStringLiteral("A Vista"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT CodFuncionario FROM CatVenda WHERE Documento = 1")).toInt(), 5);
    EXPECT_EQ(funcionario->text(), QStringLiteral("Bruno"));
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// "&Sair" asks first: No leaves everything as it was, Yes closes the window.
TEST_F(ComandosDaVenda, TheExitQuestion)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    const bool fechaOPrograma = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);

    script.answer(Answer::No);
    aperta(Qt::Key_S, Qt::AltModifier);
    ASSERT_EQ(script.messages().size(), 1u);
    EXPECT_EQ(script.messages()[0].text, QStringLiteral("Deseja realmente sair do sistema ?"));
    EXPECT_EQ(script.messages()[0].caption, QStringLiteral("Quelvo & Riradirozod"));
    EXPECT_EQ(script.messages()[0].icon, ui::MsgIcon::Question);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000001"));

    script.answer(Answer::Yes);
    aperta(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(script.messages().size(), 2u);
    EXPECT_FALSE(w->isVisible());
    QGuiApplication::setQuitOnLastWindowClosed(fechaOPrograma);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// The item grid shows its headings whenever it shows: as the window opens
// on a stored sale, on a new sale, and on the sale just saved.
TEST_F(ComandosDaVenda, TheItemGridKeepsItsHeadings)
{
    venda(1, 1, 1, "01", {{"P001", 2, 1.25}}, 0, 0, 2.5);
    Script script;
    script.acknowledgeOkBoxes();
    script.answer({Answer::No, Answer::No, Answer::No});   // no invoice nor receipt
    abreLigada();
    const QStringList titulos{"Item", "Código", "Produto", "Quantidade", "Preço Unitário", "Sub-Total"};
    const auto cabecalhos = [this] {
        QStringList t;
        for (int c = 0; c < grade()->cols(); ++c)
            t << grade()->textMatrix(0, c);
        return t;
    };
    {
        SCOPED_TRACE("stored sale");
        EXPECT_EQ(cabecalhos(), titulos);
        EXPECT_EQ(grade()->textMatrix(1, 1), QStringLiteral("P001"));
    }
    aperta(Qt::Key_N, Qt::ControlModifier);
    {
        SCOPED_TRACE("new sale");
        EXPECT_EQ(cabecalhos(), titulos);
        EXPECT_EQ(grade()->rows(), 2);
        EXPECT_EQ(grade()->textMatrix(1, 1), QString());
    }
    aperta(Qt::Key_Space);   // price list 1
    completaVenda(QStringLiteral("A Vista"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    {
        SCOPED_TRACE("sale saved");
        ASSERT_EQ(w->ModoTela(), 0);
        EXPECT_EQ(cabecalhos(), titulos);
        EXPECT_EQ(grade()->textMatrix(1, 1), QStringLiteral("P001"));
    }
}

// A grand total typed in the change panel becomes a discount or a
// surcharge over the items' sum, and the amount paid starts from it.
TEST_F(ComandosDaVenda, AGrandTotalTypedInTheChangePanel)
{
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    const auto inicio = int(script.messages().size());
    aperta(Qt::Key_N, Qt::ControlModifier);
    aperta(Qt::Key_Space);
    aperta(Qt::Key_Return);   // no customer
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    digita(QStringLiteral("S001"));   // a service at 80,00: 1,5 of it makes 120,00
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    substitui(QStringLiteral("1.5"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Escape);
    ASSERT_TRUE(campo<QWidget>("Troco")->isVisible());
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));
    EXPECT_EQ(texto("TxtTotalGeral"), QStringLiteral("R$ 120,00"));

    struct Caso {
        const char* total;
        const char* desconto;
        const char* percDesc;
        const char* acrescimo;
        const char* percAcres;
        const char* mostrado;
    };
    const Caso casos[] = {
        {"100", "R$ 20,00", "16,66667", "R$ 0,00", "00,00000", "R$ 100,00"},
        {"120", "R$ 0,00", "00,00000", "R$ 0,00", "00,00000", "R$ 120,00"},
        {"150", "R$ 0,00", "00,00000", "R$ 30,00", "25,00000", "R$ 150,00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.total);
        aperta(Qt::Key_Up);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtTotalGeral"));
        digita(QString::fromUtf8(c.total));   // the whole text was selected
        aperta(Qt::Key_Return);
        EXPECT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));
        EXPECT_EQ(texto("Desconto"), QString::fromUtf8(c.desconto));
        EXPECT_EQ(texto("PercDesc"), QString::fromUtf8(c.percDesc));
        EXPECT_EQ(texto("Acréscimo"), QString::fromUtf8(c.acrescimo));
        EXPECT_EQ(texto("PercAcres"), QString::fromUtf8(c.percAcres));
        EXPECT_EQ(texto("TxtTotalGeral"), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(texto("TotalCompra"), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(texto("TxtValorPago"), QString::fromUtf8(c.mostrado));
        EXPECT_EQ(texto("TxtTroco"), QStringLiteral("R$ 0,00"));
    }

    // Not a number: the message, and the total as it stands comes back.
    aperta(Qt::Key_Up);
    digita(QStringLiteral(",,"));
    aperta(Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().mid(inicio), QStringList{QStringLiteral("Valor Inválido !")});
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("TxtTotalGeral"));
    EXPECT_EQ(texto("TxtTotalGeral"), QStringLiteral("R$ 150,00"));

    // What is stored is the total typed, with its surcharge.
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(w->ModoTela(), 0);
    EXPECT_DOUBLE_EQ(db_.scalar(QStringLiteral("SELECT Total FROM CatVenda WHERE Documento = 1")).toDouble(), 150);
    EXPECT_DOUBLE_EQ(db_.scalar(QStringLiteral("SELECT PercAcres FROM CatVenda WHERE Documento = 1")).toDouble(), 25);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// The last sale number is proposed and another workstation takes it before
// the save: there is no number left, the limit message says so and nothing
// is stored.
TEST_F(ComandosDaVenda, NoSaleNumberLeftAtTheSave)
{
    venda(99999998, 1, 1, "01", {{"P001", 1, 1.25}}, 0, 0, 1.25);
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    const double estoque = estoqueP001();
    entraVenda(QStringLiteral("A Vista"));
    ASSERT_EQ(texto("Documento"), QStringLiteral("99999999"));
    outroPosto(QStringLiteral("INSERT INTO CatVenda (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total,"
                              " QualPreço, CodiVenda, TipoDoc, VD) VALUES (99999999, 9, 1, 1, '2025-03-11', 7, '1',"
                              " '01', 'V', 'V')"));
    aperta(Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(script.messageTexts(),
              QStringList{QStringLiteral("O Cadastro de Vendas alcançou o Limite de 99999999 Vendas")});
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 2);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVendaProd WHERE Documento > 99999998")).toInt(), 0);
    EXPECT_DOUBLE_EQ(estoqueP001(), estoque);
    EXPECT_EQ(w->ModoTela(), 1);   // the entry stays on screen
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// The results of "Procura Selecionada" carry their caption above the rows.
TEST_F(ComandosDaVenda, TheSearchResultsShowTheirCaption)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    Script script;
    script.acknowledgeOkBoxes();
    abreLigada();
    auto* legenda = campo<QLabel>("LegendaProcura");
    auto* lista = campo<ui::DataGrid>("ListaProcura");
    ASSERT_NE(legenda, nullptr);
    EXPECT_FALSE(legenda->isVisible());

    aperta(Qt::Key_F3);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("OpDocumento"));
    aperta(Qt::Key_Space);
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
    aperta(Qt::Key_Space);
    ASSERT_TRUE(lista->isVisible());
    EXPECT_TRUE(legenda->isVisible());
    EXPECT_EQ(legenda->text(), QStringLiteral("Duplo Clique ou [ENTER] para selecionar a Venda"));
    EXPECT_FALSE(legenda->geometry().intersects(lista->geometry()));
    EXPECT_EQ(legenda->geometry().bottom() + 1, lista->geometry().top());
    EXPECT_EQ(legenda->width(), lista->width());
    const QStringList cortados = legendasCortadas(*w);
    EXPECT_TRUE(cortados.isEmpty()) << cortados.join(QLatin1Char('\n')).toStdString();

    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("Documento"), QStringLiteral("00000003"));
    EXPECT_FALSE(lista->isVisible());
    EXPECT_FALSE(legenda->isVisible());

    // A range with nothing in it shows neither.
    aperta(Qt::Key_F3);
    aperta(Qt::Key_Space);
    digita(QStringLiteral("10"));
    aperta(Qt::Key_Return);
    digita(QStringLiteral("20"));
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Space);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Não existem vendas que atendam a essa procura"));
    EXPECT_FALSE(legenda->isVisible());
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

} // namespace
