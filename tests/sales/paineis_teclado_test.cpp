// Each panel that opens over the sale window, completed by the keyboard
// alone: Enter presses the focused button, and the panel's access keys win
// over the menu bar's ("&Confirma" over "&Cadastros", "&Avança Conta" over
// "&Ajuda", "&Procurar" over "&Procuras").

#include "janela_vendas.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QComboBox>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

using ui::testing::Script;

namespace {

class PaineisPeloTeclado : public vendas_teste::JanelaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        auto& c = app::estado().config;
        c.ConfirmaPreço = true;
        c.CVO_Cod_Nome = QStringLiteral("C");
        c.CodVendaPadrão = QStringLiteral("01");
        c.NFImprimeAposVenda = QStringLiteral("N");
        c.VNFComp = QStringLiteral("N");
        app::estado().CodFuncVenda = 1;
        // Two instalments on a panel: half now, half in 30 days.
        db_.execute(QStringLiteral("INSERT INTO CatCodVenda (CodVenda, CVDescrição, CVV_D, CVQtdeParcelas, CVParcela1,"
                                   " CVParcela2, CVConfirma, CVCaixa, CVTroco) VALUES ('04', 'Duas Vezes', 'V', 2,"
                                   " '000 50,00  0,00S', '030 50,00  0,00N', 'S', 'V', 0)"));
        script_.acknowledgeOkBoxes();
    }

    void aperta(int tecla, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(foco(), Qt::Key(tecla), m);
        QApplication::processEvents();
    }
    void alt(char letra) { aperta(Qt::Key_A + (letra - 'A'), Qt::AltModifier); }
    void digita(const char* teclas) { QTest::keyClicks(foco(), QString::fromLatin1(teclas)); }
    bool aberto(const char* painel) const { return campo<QWidget>(painel)->isVisible(); }
    // No menu of the menu bar was opened by a key meant for a panel.
    bool menuAberto() const { return QApplication::activePopupWidget() != nullptr; }

    // A new sale up to the item panel, the price list confirmed by Enter.
    void ateOsItens()
    {
        w->toolbar()->click(QStringLiteral("KeyIniciar"));
        QApplication::processEvents();
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotOkPreço"));
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
        digita("1");
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_TRUE(aberto("PainelProdutos"));
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    }
    // Two of P001 (R$ 1,25 each) on the item panel.
    void doisParafusos()
    {
        digita("P001");
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_A, Qt::ControlModifier);
        digita("2");
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    }

    // Two of P001 in two instalments, saved: the instalments' panel open.
    void ateAsParcelas()
    {
        ateOsItens();
        doisParafusos();
        aperta(Qt::Key_Escape);
        campo<QComboBox>("CodVenda")->setFocus();
        aperta(Qt::Key_A, Qt::ControlModifier);
        digita("Duas Vezes");
        aperta(Qt::Key_Return);
        aperta(Qt::Key_S, Qt::ControlModifier);
        ASSERT_TRUE(aberto("GeraConta"));
    }

    Script script_;
};

TEST_F(PaineisPeloTeclado, ListaDePrecosEscolhidaEConfirmada)
{
    struct Caso {
        const char* nome;
        std::vector<std::pair<int, Qt::KeyboardModifiers>> teclas;
        int lista;
    };
    const Caso casos[] = {
        {"Enter no Confirma", {{Qt::Key_Return, Qt::NoModifier}}, 1},
        {"Alt+3, Alt+C", {{Qt::Key_3, Qt::AltModifier}, {Qt::Key_C, Qt::AltModifier}}, 3},
        {"Alt+2, Tab até o Confirma, Enter",
         {{Qt::Key_2, Qt::AltModifier}, {Qt::Key_Tab, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}}, 2},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre();
        w->toolbar()->click(QStringLiteral("KeyIniciar"));
        QApplication::processEvents();
        ASSERT_TRUE(aberto("PainelPreço"));
        for (const auto& [tecla, mod] : c.teclas)
            aperta(tecla, mod);
        EXPECT_FALSE(menuAberto());
        EXPECT_FALSE(aberto("PainelPreço"));
        EXPECT_EQ(w->QualPrecoVenda(), c.lista);
        EXPECT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
    }
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

TEST_F(PaineisPeloTeclado, ItensEntramEOPainelFechaPelaSuaTecla)
{
    abre();
    ateOsItens();
    doisParafusos();
    alt('V');   // "&Voltar  [ESC]"
    EXPECT_FALSE(menuAberto());
    EXPECT_FALSE(aberto("PainelProdutos"));
    EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(1, 1), QStringLiteral("P001"));

    // The cash code opens the change panel on the amount paid.
    ASSERT_TRUE(aberto("Troco"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    digita("10");
    aperta(Qt::Key_Return);
    EXPECT_EQ(texto("TxtTroco"), QStringLiteral("R$ 7,50"));
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

TEST_F(PaineisPeloTeclado, ParcelasPercorridasEConfirmadas)
{
    abre();
    ateAsParcelas();
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotOk"));

    alt('A');   // "&Avança Conta", not the menu "&Ajuda"
    EXPECT_FALSE(menuAberto());
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("2 / 2"));
    alt('R');   // "&Retrocede Conta"
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("1 / 2"));
    alt('C');   // "&Confirma", not the menu "&Cadastros"
    EXPECT_FALSE(menuAberto());
    EXPECT_FALSE(aberto("GeraConta"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR WHERE CodOriginal = 1")).toInt(), 2);
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

// Esc on the instalments' panel leaves it, asking nothing and writing
// nothing: the sale being typed is back whole, and saved again it opens
// the panel anew.
TEST_F(PaineisPeloTeclado, EscDeixaAsParcelasSemGravar)
{
    abre();
    ateAsParcelas();
    alt('A');
    const size_t perguntas = script_.messages().size();
    aperta(Qt::Key_Escape);
    EXPECT_EQ(script_.messages().size(), perguntas) << script_.messageTexts().join(u'|').toStdString();
    EXPECT_TRUE(w->isVisible());
    EXPECT_FALSE(aberto("GeraConta"));
    EXPECT_EQ(w->ModoTela(), 1);
    EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(1, 1), QStringLiteral("P001"));
    EXPECT_TRUE(campo<QWidget>("TotalCompra")->isEnabled());
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(8));   // "Salvar"
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 0);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR")).toInt(), 0);

    aperta(Qt::Key_S, Qt::ControlModifier);
    ASSERT_TRUE(aberto("GeraConta"));
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("1 / 2"));
    alt('C');
    EXPECT_FALSE(aberto("GeraConta"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 1);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR WHERE CodOriginal = 1")).toInt(), 2);
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

// A close by the window manager asks what "&Sair" asks; with a sale being
// typed (here on its instalments' panel) it says so first, and "Não" goes
// back to the sale whole: the panel on the instalment shown, nothing stored,
// the sale then confirmed as before.
TEST_F(PaineisPeloTeclado, OFechamentoPeloGerenciadorPerguntaComoOSair)
{
    abre();
    const bool fechaOPrograma = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    const QString sair = QStringLiteral("Deseja realmente sair do sistema ?");

    script_.answer(ui::Answer::No);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script_.messageTexts().last(), sair);
    EXPECT_TRUE(w->isVisible());

    ateAsParcelas();
    alt('A');
    ASSERT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("2 / 2"));

    script_.answer(ui::Answer::No);
    EXPECT_FALSE(w->close());
    EXPECT_EQ(script_.messageTexts().last(), QStringLiteral("Há uma venda sendo digitada, que não será gravada !\r\r") + sair);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->ModoTela(), 1);
    EXPECT_TRUE(aberto("GeraConta"));
    EXPECT_EQ(campo<QLabel>("Label4")->text(), QStringLiteral("2 / 2"));
    EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(1, 1), QStringLiteral("P001"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 0);

    alt('C');
    EXPECT_FALSE(aberto("GeraConta"));
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatContasPR WHERE CodOriginal = 1")).toInt(), 2);

    script_.answer(ui::Answer::Yes);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(script_.messageTexts().last(), sair);
    EXPECT_FALSE(w->isVisible());
    QGuiApplication::setQuitOnLastWindowClosed(fechaOPrograma);
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

// A description that finds no product takes the code box out of the tab
// order, not out of the mouse's reach: a click puts the caret in it.
TEST_F(PaineisPeloTeclado, UmCliqueNoCodigoDepoisDeUmaDescricaoSemProduto)
{
    abre();
    ateOsItens();
    QTest::mouseClick(campo<QWidget>("DescProd"), Qt::LeftButton);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("DescProd"));
    script_.modal([](QDialog&) { QApplication::processEvents(); });   // the empty list reports itself and closes
    digita("XYZ");
    aperta(Qt::Key_Return);
    EXPECT_EQ(script_.messageTexts().last(), QStringLiteral("Não existem Produtos cadastrados com esta condição !"));
    QApplication::setActiveWindow(w.get());
    QApplication::processEvents();
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("DescProd"));
    QTest::mouseClick(campo<QWidget>("CodProd"), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

TEST_F(PaineisPeloTeclado, ProcuraEscolhidaDigitadaEFeita)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    struct Caso {
        const char* nome;
        char chave;       // the search's key on the choice panel
        const char* texto;
        bool enter;       // Enter on "Procurar" (else Alt+P)
        const char* documento;
    };
    const Caso casos[] = {
        {"cliente, Enter no Procurar", 'C', "maria d'", true, "00000007"},
        {"cliente, Alt+P", 'C', "jos", false, "00000003"},
        {"documento, Alt+P", 'D', "5", false, "00000007"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        abre();
        aperta(Qt::Key_F2);
        ASSERT_TRUE(aberto("PainelEscProc"));
        alt(c.chave);
        EXPECT_FALSE(menuAberto());
        ASSERT_TRUE(aberto("PainelProcura"));
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("Nomproc"));
        digita(c.texto);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
        if (c.enter)
            aperta(Qt::Key_Return);
        else
            alt('P');   // "&Procurar", not the menu "&Procuras"
        EXPECT_FALSE(menuAberto());
        EXPECT_FALSE(aberto("PainelProcura"));
        EXPECT_EQ(texto("Documento"), QString::fromLatin1(c.documento));
    }

    // "&Cancelar" closes the panel, not the menu "&Cadastros".
    aperta(Qt::Key_F2);
    alt('C');
    alt('C');
    EXPECT_FALSE(menuAberto());
    EXPECT_FALSE(aberto("PainelProcura"));
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

// Esc leaves the list of the sales a search found, back on the sale shown
// before it, and the change panel, back on the sale being typed with all
// its items; neither asks, and the sale typed goes only by the exit's
// question, answered "Não" by Enter.
TEST_F(PaineisPeloTeclado, EscDeixaAListaDeVendasEOPainelDeTroco)
{
    venda(3, 1, 1);
    venda(7, 2, 3);
    abre();
    const QString mostrada = texto("Documento");
    aperta(Qt::Key_F3);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("OpDocumento"));
    aperta(Qt::Key_Space);
    aperta(Qt::Key_Return);
    aperta(Qt::Key_Return);
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotProcurar"));
    aperta(Qt::Key_Space);
    ASSERT_TRUE(aberto("ListaProcura"));
    aperta(Qt::Key_Down);
    aperta(Qt::Key_Escape);
    EXPECT_FALSE(aberto("ListaProcura"));
    EXPECT_TRUE(aberto("PainelBasico"));
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(texto("Documento"), mostrada);
    EXPECT_TRUE(w->toolbar()->isButtonEnabled(QStringLiteral("KeyIniciar")));
    EXPECT_TRUE(script_.messages().empty()) << script_.messageTexts().join('|').toStdString();

    ateOsItens();
    doisParafusos();
    alt('V');
    ASSERT_TRUE(aberto("Troco"));
    ASSERT_EQ(nomeDoFoco(), QStringLiteral("TxtValorPago"));
    aperta(Qt::Key_A, Qt::ControlModifier);
    digita("10");
    aperta(Qt::Key_Escape);
    EXPECT_FALSE(aberto("Troco"));
    EXPECT_EQ(nomeDoFoco(), QStringLiteral("TotalCompra"));
    EXPECT_TRUE(script_.messages().empty()) << script_.messageTexts().join('|').toStdString();
    const auto vendaInteira = [&] {
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(w->ModoTela(), 1);
        EXPECT_EQ(texto("CodCli"), QStringLiteral("00001"));
        EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(1, 1), QStringLiteral("P001"));
        EXPECT_EQ(campo<ui::Grid>("ListaItens")->textMatrix(1, 3), QStringLiteral("2"));
    };
    vendaInteira();

    // Esc once more: the sale's question, whose Enter keeps it.
    script_.answer(ui::Answer::No);
    aperta(Qt::Key_Escape);
    ASSERT_EQ(script_.messages().size(), 1u);
    EXPECT_EQ(script_.messages().back().text,
              QStringLiteral("Há uma venda sendo digitada, que não será gravada !\r\rDeseja realmente sair do sistema ?"));
    EXPECT_EQ(script_.messages().back().defaultButton, ui::MsgDefault::Second);
    vendaInteira();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatVenda")).toInt(), 2);
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join('\n').toStdString();
}

} // namespace
