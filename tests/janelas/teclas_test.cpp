// How the windows answer the keys that leave: a close by the window manager
// (Alt+F4, the title bar's button) of the sale window asks what "&Sair"
// asks, and says so while a sale is being typed; Esc cancels or goes back
// as each window's "Cancelar" or "Voltar" would, and loses nothing typed;
// no window drops what was typed in it on a close or Esc without asking,
// and "Não" leaves it whole.
// Run offscreen and once more under a real window manager
// (sob_gerenciador.sh), where the close comes from the manager itself.

#include "loja_janelas.h"

#include "finance/FrmCpr.h"
#include "invoice/FrmPegaNF.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"
#include "sales/FrmVendas.h"

#include <QAction>
#include <QGuiApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QToolButton>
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
    EXPECT_EQ(script_.messages().back().defaultButton, ui::MsgDefault::Second);   // Enter keeps the sale
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(vendas.ModoTela(), 1);
    EXPECT_EQ(codCli->text(), u"1"_s);

    EXPECT_EQ(fecha(ui::Answer::Yes), u"Há uma venda sendo digitada, que não será gravada !\r\r"_s + sair);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 10000));
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

// Esc in the sale window leaves the search first; with a sale being typed
// it asks what the close asks, and "Não" keeps the sale.
TEST_F(Teclas, EscNaJanelaDeVendasFechaAProcuraEPerguntaPelaVenda)
{
    venda(1);
    auto w = mostra(daLista("FrmVendas"));
    auto& vendas = static_cast<sales::FrmVendas&>(*w);
    QApplication::setActiveWindow(w.get());
    const auto esc = [&] {
        QTest::keyClick(w->focusWidget() ? w->focusWidget() : w.get(), Qt::Key_Escape);
        QApplication::processEvents();
    };
    // The choice of key ("Procurar por:"), then the search's own panel.
    for (const char* procura : {"MenProcRap", "MenProcSel"}) {
        SCOPED_TRACE(procura);
        executa(*w, procura);
        ASSERT_TRUE(visivel(*w, "PainelEscProc"));
        esc();
        EXPECT_FALSE(visivel(*w, "PainelEscProc"));
        EXPECT_TRUE(w->findChild<QAction*>(u"MenVolta"_s)->isEnabled());
        executa(*w, procura);
        executa(*w, "OpDocumento");
        ASSERT_TRUE(visivel(*w, "PainelProcura"));
        esc();
        EXPECT_FALSE(visivel(*w, "PainelProcura"));
        EXPECT_TRUE(w->findChild<QAction*>(u"MenVolta"_s)->isEnabled());
        EXPECT_TRUE(w->isVisible());
    }
    EXPECT_TRUE(script_.messages().empty()) << script_.messageTexts().join(u'|').toStdString();
    const size_t antes = script_.messages().size();

    vendas.toolbar()->click(u"KeyIniciar"_s);
    QApplication::processEvents();
    executa(*w, "BotOkPreço");
    ASSERT_EQ(vendas.ModoTela(), 1);
    auto* codCli = w->findChild<QLineEdit*>(u"CodCli"_s);
    codCli->setFocus();
    QTest::keyClicks(codCli, u"1"_s);
    script_.answer(ui::Answer::No);
    esc();
    ASSERT_EQ(script_.messages().size(), antes + 1);
    EXPECT_EQ(script_.messages().back().text,
              u"Há uma venda sendo digitada, que não será gravada !\r\rDeseja realmente sair do sistema ?"_s);
    EXPECT_EQ(script_.messages().back().defaultButton, ui::MsgDefault::Second);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(vendas.ModoTela(), 1);
    EXPECT_EQ(codCli->text(), u"1"_s);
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
         [this](QWidget& j) {
             executa(j, "MenNovo");
             executa(j, "BotOkPreço");
             j.findChild<QLineEdit*>(u"CodCli"_s)->setText(u"1"_s);
             script_.answer(ui::Answer::No);
         },
         false,
         [this](QWidget& j) {
             EXPECT_EQ(script_.messages().back().text,
                       u"Há um orçamento sendo digitado, que não será gravado !\r\rDeseja realmente sair ?"_s);
             EXPECT_EQ(script_.messages().back().defaultButton, ui::MsgDefault::Second);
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
         [this](QWidget& j) {
             executa(j, "MenCadastrar");
             j.findChild<QLineEdit*>(u"Documento"_s)->setText(u"NF 12"_s);
             script_.answer(ui::Answer::No);
         },
         false,
         [this](QWidget& j) {
             EXPECT_EQ(script_.messageTexts().value(script_.messageTexts().size() - 1), ui::perguntaAbandonar());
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

// The text of a field as the clerk sees it.
QString textoDe(const QWidget* campo)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(campo))
        return e->text();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(campo))
        return t->toPlainText();
    if (const auto* c = qobject_cast<const QComboBox*>(campo))
        return c->currentText();
    if (const auto* b = qobject_cast<const QAbstractButton*>(campo); b && b->isCheckable())
        return b->isChecked() ? u"marcada"_s : u"desmarcada"_s;
    return {};
}

// The inputs a window shows enabled: text boxes that take typing, lists to
// pick from, check and option boxes, grids that take typing.
QStringList entradasHabilitadas(QWidget& janela)
{
    QStringList nomes;
    for (QWidget* c : janela.findChildren<QWidget*>()) {
        if (!c->isVisible() || !c->isEnabled())
            continue;
        bool entrada = false;
        if (auto* e = qobject_cast<QLineEdit*>(c))
            entrada = !e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget());
        else if (auto* t = qobject_cast<QPlainTextEdit*>(c))
            entrada = !t->isReadOnly();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            entrada = b->isCheckable() && !qobject_cast<QToolButton*>(b);
        else if (auto* v = qobject_cast<QAbstractItemView*>(c))
            entrada = v->editTriggers() != QAbstractItemView::NoEditTriggers;
        else
            entrada = qobject_cast<QComboBox*>(c) != nullptr;
        if (entrada)
            nomes << c->objectName();
    }
    return nomes;
}

// The clerk opens the window's fields and types over one of them; answers
// that field.
QWidget* digitaNa(QWidget& janela, const Edicao& edicao)
{
    for (const char* c : edicao.comandos)
        executa(janela, c);
    auto* campo = janela.findChild<QWidget*>(QString::fromUtf8(edicao.campo));
    if (!campo)
        return nullptr;
    campo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    if (auto* e = qobject_cast<QLineEdit*>(campo))
        e->selectAll();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(campo))
        t->selectAll();
    QTest::keyClicks(campo, QString::fromUtf8(edicao.texto));
    QApplication::processEvents();
    return campo;
}

// Every window of the program, in its editing state with something typed:
// a close by the window manager and Esc drop nothing without a question,
// and "Não" leaves the window as it was, the typing whole. A window that
// saves on its exit saves instead, and shows what was typed when opened
// again. A window that guards typed changes names its editing state in the
// list, so that every one comes under this test.
TEST_F(Teclas, NenhumaJanelaPerdeOQueFoiDigitadoSemPerguntar)
{
    const auto fecha = [](QWidget& w) { fechaPeloGerenciador(w); };
    const auto esc = [](QWidget& w) {
        QApplication::setActiveWindow(&w);
        QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Escape);
    };
    struct Saida {
        const char* nome;
        std::function<void(QWidget&)> envia;
        bool peloGerenciador;
    };
    const Saida saidas[] = {{"fechamento", fecha, true}, {"Esc", esc, false}};
    // The key sent with `resposta` ready for a question; answers whether
    // one was asked (under a window manager the close comes later).
    const auto envia = [](QWidget& w, const Saida& s, ui::Answer resposta) {
        ui::testing::Script passo;
        passo.acknowledgeOkBoxes();
        passo.answer(resposta);
        s.envia(w);
        if (s.peloGerenciador && comGerenciador())
            QTest::qWaitFor([&] { return !passo.messages().empty() || !w.isVisible(); }, 20000);
        QApplication::processEvents();
        EXPECT_TRUE(passo.errors().isEmpty()) << passo.errors().join(u'\n').toStdString();
        if (passo.messages().empty())
            return QString();
        // One Enter on the question keeps what was typed.
        EXPECT_EQ(passo.messages().front().defaultButton, ui::MsgDefault::Second) << passo.messages().front().text.toStdString();
        return passo.messages().front().text;
    };
    const auto fechada = [](QWidget& w) {
        if (comGerenciador())
            QTest::qWaitFor([&] { return !w.isVisible(); }, 10000);
        return !w.isVisible();
    };

    // A sale and a quotation for the histories to edit.
    venda(1);
    db_.execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total)"
                " VALUES (1, 0, 1, 1, '2025-03-10', 0)"_s);
    int editadas = 0;
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        auto w = mostra(j);
        ui::GuardaAlteracoes* guarda = ui::guardaDe(w.get());
        if (!j.edicao) {
            // A window whose close and Esc only do what its exit does holds
            // nothing typed (Busca Rápida, Lembre-se) or is walked in its
            // own folder's tests (the receipt switches).
            EXPECT_TRUE(guarda == nullptr || guarda->salvaAoSair())
                << "a janela guarda o que se digita nela: sua edição falta na lista";
            // A window with an input and no editing state says why.
            const auto& motivos = janelasQueSoPreparamUmaAcao();
            const bool explicada = std::any_of(motivos.begin(), motivos.end(), [&](const SoPreparaUmaAcao& m) {
                return qstrcmp(m.janela, j.nome) == 0;
            });
            const QStringList entradas = entradasHabilitadas(*w);
            EXPECT_TRUE(entradas.isEmpty() || explicada || (guarda && guarda->salvaAoSair()))
                << "entradas sem caminho para o teste: " << entradas.join(u", ").toStdString();
            continue;
        }
        ASSERT_TRUE(w->isVisible());
        ++editadas;
        if (guarda && guarda->salvaAoSair()) {
            for (const Saida& s : saidas) {
                SCOPED_TRACE(s.nome);
                auto janela = s.peloGerenciador ? std::move(w) : mostra(j);
                QWidget* campo = digitaNa(*janela, *j.edicao);
                ASSERT_NE(campo, nullptr);
                const QString digitado = textoDe(campo);
                EXPECT_EQ(envia(*janela, s, ui::Answer::No), QString());
                EXPECT_TRUE(fechada(*janela));
                auto outra = mostra(j);
                EXPECT_EQ(textoDe(outra->findChild<QWidget*>(campo->objectName())), digitado);
            }
            continue;
        }
        QWidget* campo = digitaNa(*w, *j.edicao);
        ASSERT_NE(campo, nullptr);
        const QString digitado = textoDe(campo);
        if (!qobject_cast<QAbstractButton*>(campo))
            EXPECT_TRUE(digitado.contains(QString::fromUtf8(j.edicao->texto))) << digitado.toStdString();
        QString perguntaDoEsc;
        for (const Saida& s : saidas) {
            SCOPED_TRACE(s.nome);
            const QString pergunta = envia(*w, s, ui::Answer::No);
            EXPECT_FALSE(pergunta.isEmpty()) << "nada foi perguntado";
            if (!s.peloGerenciador)
                perguntaDoEsc = pergunta;
            EXPECT_TRUE(w->isVisible());
            EXPECT_EQ(textoDe(campo), digitado);
            if (guarda)
                EXPECT_TRUE(guarda->pendentes());
        }
        if (guarda) {
            // Esc answered "Sim" cancels the entry as the window's Cancelar
            // does (or leaves the window); typed again, the close answered
            // "Sim" closes it.
            SCOPED_TRACE("Esc, Sim");
            EXPECT_EQ(envia(*w, saidas[1], ui::Answer::Yes), perguntaDoEsc);
            EXPECT_TRUE(!w->isVisible() || !guarda->pendentes());
            if (!w->isVisible())
                continue;
            campo = digitaNa(*w, *j.edicao);
            EXPECT_TRUE(guarda->pendentes());
        }
        SCOPED_TRACE("fechamento, Sim");
        EXPECT_FALSE(envia(*w, saidas[0], ui::Answer::Yes).isEmpty());
        EXPECT_TRUE(fechada(*w));
    }
    EXPECT_GE(editadas, 13);
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

} // namespace

} // namespace janelas_teste
