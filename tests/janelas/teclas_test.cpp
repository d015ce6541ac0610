// How the windows answer the keys that leave: a close by the window manager
// (Alt+F4, the title bar's button) of the sale window asks what "&Sair"
// asks, and says so while a sale is being typed; Esc cancels or goes back
// as each window's "Cancelar" or "Voltar" would, and loses nothing typed.
// Run offscreen and once more under a real window manager
// (sob_gerenciador.sh), where the close comes from the manager itself.

#include "loja_janelas.h"

#include "finance/FrmCpr.h"
#include "invoice/FrmPegaNF.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"
#include "sales/FrmVendas.h"

#include <QAction>
#include <QGuiApplication>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>

namespace janelas_teste {

namespace {

using namespace Qt::StringLiterals;

class Teclas : public LojaJanelas {
protected:
    void SetUp() override
    {
        LojaJanelas::SetUp();
        script_.acknowledgeOkBoxes();
        fechaOPrograma_ = QGuiApplication::quitOnLastWindowClosed();
        QGuiApplication::setQuitOnLastWindowClosed(false);
    }
    void TearDown() override
    {
        QGuiApplication::setQuitOnLastWindowClosed(fechaOPrograma_);
        LojaJanelas::TearDown();
    }

    static const Janela& daLista(const char* nome)
    {
        const auto& lista = todasAsJanelas();
        const auto it =
            std::find_if(lista.begin(), lista.end(), [&](const Janela& j) { return qstrcmp(j.nome, nome) == 0; });
        EXPECT_NE(it, lista.end()) << nome;
        return *it;
    }

    // The window manager's close (Alt+F4 on the window); offscreen, the
    // close the platform would deliver.
    static void fechaPeloGerenciador(QWidget& w)
    {
        if (!comGerenciador()) {
            w.close();
            return;
        }
        const QString id = QString::number(w.winId());
        QProcess::execute(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, id});
        QProcess::execute(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"alt+F4"_s});
    }

    ui::testing::Script script_;
    bool fechaOPrograma_ = true;
};

// A command run, and what it set off (a focus asked for later) done.
void executa(QWidget& janela, const char* nome)
{
    aciona(janela, nome);
    QApplication::processEvents();
}

bool visivel(QWidget& janela, const char* nome)
{
    auto* w = janela.findChild<QWidget*>(QString::fromUtf8(nome));
    return w && w->isVisible();
}

TEST_F(Teclas, OFechamentoDaJanelaDeVendasPerguntaComoOSair)
{
    auto w = mostra(daLista("FrmVendas"));
    auto& vendas = static_cast<sales::FrmVendas&>(*w);
    const QString sair = u"Deseja realmente sair do sistema ?"_s;
    // Closed and answered: the question asked, and the window's state after.
    const auto fecha = [&](ui::Answer resposta) {
        const size_t antes = script_.messages().size();
        script_.answer(resposta);
        fechaPeloGerenciador(*w);
        EXPECT_TRUE(QTest::qWaitFor([&] { return script_.messages().size() > antes; }, 20000))
            << "a janela não recebeu o fechamento";
        QApplication::processEvents();
        return script_.messages().size() > antes ? script_.messages().back().text : QString();
    };

    EXPECT_EQ(fecha(ui::Answer::No), sair);
    EXPECT_TRUE(w->isVisible());

    // A sale begun: the price list confirmed, a customer's code typed.
    vendas.toolbar()->click(u"KeyIniciar"_s);
    QApplication::processEvents();
    executa(*w, "BotOkPreço");
    ASSERT_EQ(vendas.ModoTela(), 1);
    auto* codCli = w->findChild<QLineEdit*>(u"CodCli"_s);
    codCli->setText(u"1"_s);
    EXPECT_EQ(fecha(ui::Answer::No), u"Há uma venda sendo digitada, que não será gravada !\r\r"_s + sair);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(vendas.ModoTela(), 1);
    EXPECT_EQ(codCli->text(), u"1"_s);

    EXPECT_EQ(fecha(ui::Answer::Yes), u"Há uma venda sendo digitada, que não será gravada !\r\r"_s + sair);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 10000));
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

// Esc in each window, from the state a clerk leaves it in: whether the
// window closes, and what is left open or kept.
TEST_F(Teclas, EscCancelaOuVoltaComoOBotaoDaJanela)
{
    struct Caso {
        const char* janela;
        const char* estado;
        std::function<void(QWidget&)> prepara;   // none: as it opens
        bool fecha;
        std::function<void(QWidget&)> confere = {};   // after the key, the window still open
    };
    const auto comandos = [](std::initializer_list<const char*> nomes) {
        std::vector<const char*> lista(nomes);
        return [lista](QWidget& j) {
            for (const char* n : lista)
                executa(j, n);
        };
    };
    const auto cancelada = [](QWidget& j) {
        EXPECT_FALSE(j.findChild<QAction*>(u"MenCancel"_s)->isEnabled());
        EXPECT_TRUE(j.findChild<QAction*>(u"MenVolta"_s)->isEnabled());
    };
    const Caso casos[] = {
        {"FrmConsVenda", "aberta", {}, true},
        {"FrmConsVenda", "consulta escolhida", comandos({"MenCompFun"}), false, cancelada},
        {"FrmConsOrc", "aberta", {}, true},
        {"FrmConsOrc", "consulta escolhida", comandos({"MenCompFun"}), false, cancelada},
        {"FrmOrca", "aberta", {}, true},
        {"FrmOrca", "orçamento sendo digitado",
         [](QWidget& j) {
             executa(j, "MenNovo");
             executa(j, "BotOkPreço");
             j.findChild<QLineEdit*>(u"CodCli"_s)->setText(u"1"_s);
         },
         false,
         [](QWidget& j) {
             EXPECT_EQ(static_cast<quotes::FrmOrca&>(j).ModoOrca(), 1);
             EXPECT_EQ(j.findChild<QLineEdit*>(u"CodCli"_s)->text(), u"1"_s);
         }},
        {"FrmCpr", "aberta", {}, true},
        {"FrmCpr", "procura rápida", comandos({"MenRapida"}), false,
         [](QWidget& j) {
             EXPECT_FALSE(visivel(j, "Paineldtproc"));
             EXPECT_TRUE(j.findChild<QAction*>(u"MenVoltar"_s)->isEnabled());
         }},
        {"FrmCpr", "quitação", comandos({"MenQuitar"}), false,
         [](QWidget& j) {
             EXPECT_FALSE(visivel(j, "Pandtpgto"));
             EXPECT_TRUE(j.findChild<QAction*>(u"MenVoltar"_s)->isEnabled());
         }},
        {"FrmCpr", "conta sendo digitada",
         [](QWidget& j) {
             executa(j, "MenCadastrar");
             j.findChild<QLineEdit*>(u"Documento"_s)->setText(u"NF 12"_s);
         },
         false,
         [](QWidget& j) {
             EXPECT_TRUE(j.findChild<QAction*>(u"MenSalvar"_s)->isEnabled());
             EXPECT_EQ(j.findChild<QLineEdit*>(u"Documento"_s)->text(), u"NF 12"_s);
         }},
        {"FrmPegaNF", "aberta", {}, true},
        {"FrmPegaNF", "cancelamento de N.F.", comandos({"MenCancela"}), false,
         [](QWidget& j) {
             EXPECT_FALSE(visivel(j, "CancelaNF"));
             EXPECT_TRUE(j.findChild<QAction*>(u"MenVolta"_s)->isEnabled());
         }},
        {"FrmPegaNF", "consulta de N.F.", comandos({"MenConsulta"}), false,
         [](QWidget& j) { EXPECT_FALSE(visivel(j, "Consulta")); }},
        {"FrmBackup", "backup", {}, true},
        {"FrmBackup", "restauração", comandos({"Option2"}), true},
        {"FrmManTudo", "aberta", {}, true},
        {"FrmExcFunc", "aberta", {}, true},
        {"FrmTexto", "aberta", {}, true},
        {"FrmTexto2", "aberta", {}, true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.janela) + ", " + c.estado);
        auto w = mostra(daLista(c.janela));
        ASSERT_TRUE(w->isVisible());
        if (c.prepara)
            c.prepara(*w);
        QApplication::setActiveWindow(w.get());
        QWidget* alvo = w->focusWidget() ? w->focusWidget() : w.get();
        QTest::keyClick(alvo, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_EQ(!w->isVisible(), c.fecha);
        if (!c.fecha && c.confere)
            c.confere(*w);
    }
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

} // namespace

} // namespace janelas_teste
