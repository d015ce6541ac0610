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
#include "platform/ui/grid.h"
#include "platform/ui/toolbar.h"
#include "quotes/FrmOrca.h"
#include "sales/FrmVendas.h"

#include <QAction>
#include <QGuiApplication>
#include <QHeaderView>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimer>
#include <QMenuBar>
#include <QToolBar>
#include <QPlainTextEdit>
#include <QProcess>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QTabWidget>
#include <QTextEdit>
#include <iostream>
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

// The window manager's close answered "Sim" on a real question box (its
// own event loop running while the close is being delivered): one question,
// and the window goes. Only under a window manager; offscreen no close
// comes from the window system.
TEST_F(LojaJanelas, OFechamentoDoGerenciadorPerguntaUmaVezNaCaixaDeVerdade)
{
    if (!comGerenciador())
        GTEST_SKIP() << "sem gerenciador de janelas";
    const bool fechaOPrograma = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    ASSERT_EQ(ui::testing::Script::active(), nullptr);   // the questions are the real boxes
    // An earlier test may have ended the program (QCoreApplication::exit),
    // which leaves every later event loop, a box's included, to end at
    // once: the application's own loop, run once, starts them again.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // A window an earlier test left open (a modal one would hold the close).
    for (QWidget* outra : QApplication::topLevelWidgets())
        if (outra->isVisible())
            outra->hide();
    const auto& lista = todasAsJanelas();
    const auto j = std::find_if(lista.begin(), lista.end(), [](const Janela& x) { return qstrcmp(x.nome, "FrmCpr") == 0; });
    ASSERT_NE(j, lista.end());
    auto w = mostra(*j);
    ASSERT_TRUE(w->isActiveWindow());
    aciona(*w, "MenCadastrar");
    QApplication::processEvents();
    auto* documento = w->findChild<QLineEdit*>(u"Documento"_s);
    ASSERT_NE(documento, nullptr);
    documento->setFocus();
    QTest::keyClicks(documento, u"NF 12"_s);
    // Each box is answered "Sim" by a click, a moment after it shows.
    QStringList perguntas;
    QTimer vigia;
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QMessageBox* caixa = nullptr;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMessageBox*>(t); m && m->isVisible() && !m->property("respondida").isValid())
                caixa = m;
        if (!caixa)
            return;
        caixa->setProperty("respondida", true);
        perguntas << caixa->text();
        QTimer::singleShot(200, caixa, [caixa] {
            for (QAbstractButton* b : caixa->findChildren<QAbstractButton*>())
                if (b->text() == ui::buttonText(ui::Answer::Yes)) {
                    b->click();
                    return;
                }
        });
    });
    vigia.start(20);
    const QString id = QString::number(w->winId());
    QProcess::execute(u"xdotool"_s, {u"windowactivate"_s, u"--sync"_s, id});
    QProcess::execute(u"xdotool"_s, {u"key"_s, u"--clearmodifiers"_s, u"alt+F4"_s});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->isVisible(); }, 20000));
    QTest::qWait(1000);   // a second question would come meanwhile
    vigia.stop();
    EXPECT_EQ(perguntas, QStringList{ui::perguntaAbandonar()});
    QGuiApplication::setQuitOnLastWindowClosed(fechaOPrograma);
}

// Esc leaves a window wherever the focus is in it: on a button of its
// toolbar (where the keyboard's use of the menu bar may leave it), after a
// menu opened from the keyboard was closed (Alt+letter, then Esc), or on
// the window itself with no control focused (as a window may be found
// again when the one opened over it closes).
TEST_F(Teclas, EscDeixaAJanelaOndeEstiverOFoco)
{
    const auto esc = [](QWidget& w) {
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : &w;
        QTest::keyClick(alvo, Qt::Key_Escape);
        QApplication::processEvents();
    };
    for (const char* nome : {"FrmCpr", "FrmFicha", "FrmOrca"}) {
        SCOPED_TRACE(nome);
        {
            SCOPED_TRACE("num botão da barra de ferramentas");
            auto w = mostra(daLista(nome));
            QToolButton* botao = nullptr;
            for (QToolBar* barra : w->findChildren<QToolBar*>())
                for (QToolButton* b : barra->findChildren<QToolButton*>())
                    if (!botao && b->isVisible() && b->isEnabled())
                        botao = b;
            ASSERT_NE(botao, nullptr);
            botao->setFocus(Qt::OtherFocusReason);
            ASSERT_EQ(QApplication::focusWidget(), botao);
            esc(*w);
            EXPECT_FALSE(w->isVisible());
        }
        {
            SCOPED_TRACE("depois de um menu aberto pelo teclado");
            auto w = mostra(daLista(nome));
            QMenuBar* barra = w->findChild<QMenuBar*>();
            ASSERT_NE(barra, nullptr);
            QAction* menu = nullptr;
            for (QAction* a : barra->actions())
                if (!menu && a->menu() && a->isEnabled() && a->isVisible()
                    && !QKeySequence::mnemonic(a->text()).isEmpty())
                    menu = a;
            ASSERT_NE(menu, nullptr);
            const QKeySequence tecla = QKeySequence::mnemonic(menu->text());
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(),
                            Qt::Key(tecla[0].key()), Qt::AltModifier);
            QApplication::processEvents();
            EXPECT_NE(QApplication::activePopupWidget(), nullptr) << menu->text().toStdString();
            for (int i = 0; i < 3 && w->isVisible(); ++i)
                esc(*w);
            EXPECT_FALSE(w->isVisible());
        }
        {
            SCOPED_TRACE("sem controle com o foco");
            auto w = mostra(daLista(nome));
            if (QWidget* f = QApplication::focusWidget())
                f->clearFocus();
            esc(*w);
            EXPECT_FALSE(w->isVisible());
        }
    }
    for (const auto& m : script_.messages())
        EXPECT_EQ(m.buttons, ui::MsgButtons::Ok) << m.text.toStdString();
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

// The prompts of the sale window that hold it until they are answered
// (its exit is closed meanwhile): Esc and the window manager's close leave
// them as a cancel would, asking nothing.
constexpr const char* promptsQueSeguramAJanela[] = {"PainelPreço", "PainelQuant"};

TEST_F(Teclas, EscEOFechamentoDeixamOsPedidosDaJanelaDeVendas)
{
    struct Caso {
        const char* prompt;
        std::function<void(QWidget&)> abre;
        std::function<void(sales::FrmVendas&)> confere;   // after the prompt was left
    };
    const auto linha = [](sales::FrmVendas& j) {
        auto* g = j.findChild<ui::Grid*>(u"ListaItensOrc"_s);
        return QStringList{g->textMatrix(1, 1), g->textMatrix(1, 5)};
    };
    QStringList antesDoP;
    const Caso casos[] = {
        {"PainelPreço", [](QWidget& j) { executa(j, "MenNovo"); },
         [](sales::FrmVendas& j) {
             EXPECT_EQ(j.ModoTela(), 0);
             EXPECT_TRUE(j.findChild<QAction*>(u"MenNovo"_s)->isEnabled());
             EXPECT_TRUE(j.findChild<QAction*>(u"MenVolta"_s)->isEnabled());
             EXPECT_TRUE(visivel(j, "DtPedido"));
         }},
        {"PainelQuant",
         [&](QWidget& j) {
             quantidadeAVender().abre(j);
             // The line as it was before "P": every unit sold ("B").
             antesDoP = {u"B"_s, u"4"_s};
         },
         [&](sales::FrmVendas& j) {
             EXPECT_EQ(j.ModoTela(), 3);
             EXPECT_EQ(linha(j), antesDoP);
             EXPECT_TRUE(j.findChild<QAction*>(u"MenSalvar"_s)->isEnabled());
             EXPECT_EQ(QApplication::focusWidget(), j.findChild<QWidget*>(u"ListaItensOrc"_s));
         }},
    };
    for (const Caso& c : casos)
        for (bool peloGerenciador : {false, true}) {
            SCOPED_TRACE(std::string(c.prompt) + (peloGerenciador ? ", fechamento" : ", Esc"));
            auto w = mostra(daLista("FrmVendas"));
            auto& vendas = static_cast<sales::FrmVendas&>(*w);
            c.abre(*w);
            ASSERT_TRUE(visivel(*w, c.prompt));
            const size_t antes = script_.messages().size();
            script_.declineUnscripted();
            if (peloGerenciador) {
                fechaPeloGerenciador(*w);
                QTest::qWaitFor([&] { return !visivel(*w, c.prompt); }, comGerenciador() ? 20000 : 0);
            } else {
                QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : w.get(), Qt::Key_Escape);
            }
            QApplication::processEvents();
            QStringList perguntas;
            for (size_t i = antes; i < script_.messages().size(); ++i)
                if (script_.messages()[i].buttons != ui::MsgButtons::Ok)
                    perguntas << script_.messages()[i].text;
            EXPECT_TRUE(perguntas.isEmpty()) << perguntas.join(u" | "_s).toStdString();
            EXPECT_TRUE(w->isVisible());
            EXPECT_FALSE(visivel(*w, c.prompt));
            c.confere(vendas);
        }
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

// ------------------------------------------------------------ the walk

// A command the walk can run in a window: a menu item or a toolbar button,
// a push button, or a page of a tabbed form. It is found again by its place
// among its kind in another copy of the window built the same way.
// A prompt no command alone opens is reached by the steps that open it.
struct Comando {
    enum Tipo { Acao, Botao, Aba, Prompt } tipo;
    int indice;    // among the window's actions, buttons or tabbed forms
    int aba = 0;   // the page, for a tabbed form
    QString nome;
    std::function<void(QWidget&)> abre = {};   // a prompt's steps
};

bool daJanela(const QWidget* w, const QWidget& janela)
{
    return w->window() == &janela;
}

// The first cell of the grid that takes typing; invalid when none does.
QModelIndex celulaEditavel(const QAbstractItemView& v)
{
    const QAbstractItemModel* m = v.model();
    if (!m)
        return {};
    for (int r = 0; r < std::min(m->rowCount(), 2); ++r)
        for (int c = 0; c < m->columnCount(); ++c)
            if (m->flags(m->index(r, c)) & Qt::ItemIsEditable)
                return m->index(r, c);
    return {};
}

// The inputs a window shows enabled, by their place among its widgets: text
// boxes that take typing, lists to pick from (editable or not), check and
// option boxes, spin boxes, grids that take typing.
std::vector<int> entradasHabilitadas(QWidget& janela)
{
    std::vector<int> lugares;
    const QList<QWidget*> todos = janela.findChildren<QWidget*>();
    for (int i = 0; i < todos.size(); ++i) {
        QWidget* c = todos[i];
        if (!c->isVisible() || !c->isEnabled() || !daJanela(c, janela))
            continue;
        bool entrada = false;
        if (auto* e = qobject_cast<QLineEdit*>(c))
            entrada = !e->isReadOnly() && !qobject_cast<QComboBox*>(e->parentWidget())
                      && !qobject_cast<QAbstractSpinBox*>(e->parentWidget());
        else if (auto* t = qobject_cast<QPlainTextEdit*>(c))
            entrada = !t->isReadOnly();
        else if (auto* x = qobject_cast<QTextEdit*>(c))
            entrada = !x->isReadOnly();
        else if (auto* b = qobject_cast<QAbstractButton*>(c))
            entrada = b->isCheckable() && !qobject_cast<QToolButton*>(b);
        else if (auto* s = qobject_cast<QAbstractSpinBox*>(c))
            entrada = !s->isReadOnly();
        else if (auto* v = qobject_cast<QAbstractItemView*>(c); v && !qobject_cast<QHeaderView*>(c))
            entrada = v->editTriggers() != QAbstractItemView::NoEditTriggers && celulaEditavel(*v).isValid();
        else
            entrada = qobject_cast<QComboBox*>(c) != nullptr;
        if (entrada)
            lugares.push_back(i);
    }
    return lugares;
}

QStringList nomesDasEntradas(QWidget& janela, const std::vector<int>& lugares)
{
    const QList<QWidget*> todos = janela.findChildren<QWidget*>();
    QStringList nomes;
    for (int lugar : lugares)
        nomes << todos.value(lugar)->objectName();
    return nomes;
}

// The value of an input as the clerk sees it.
QString valorDe(QWidget* campo)
{
    if (auto* e = qobject_cast<QLineEdit*>(campo))
        return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(campo))
        return t->toPlainText();
    if (auto* x = qobject_cast<QTextEdit*>(campo))
        return x->toPlainText();
    if (auto* c = qobject_cast<QComboBox*>(campo))
        return c->currentText();
    if (auto* b = qobject_cast<QAbstractButton*>(campo))
        return b->isChecked() ? u"marcada"_s : u"desmarcada"_s;
    if (auto* s = qobject_cast<QAbstractSpinBox*>(campo))
        return s->text();
    if (auto* v = qobject_cast<QAbstractItemView*>(campo))
        return v->currentIndex().data().toString();
    return {};
}

// The clerk changes the input by the keyboard, as far as it lets him:
// types over a text, picks another item, flips a box, steps a number,
// types into a grid's cell. Answers whether its value changed.
bool muda(QWidget* campo)
{
    ui::testing::Script respostas;   // what the typing itself asks, declined
    respostas.acknowledgeOkBoxes().declineUnscripted();
    QApplication::setActiveWindow(campo->window());
    campo->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    const QString antes = valorDe(campo);
    const auto mudou = [&] {
        QApplication::processEvents();
        return campo && valorDe(campo) != antes;
    };
    if (auto* e = qobject_cast<QLineEdit*>(campo)) {
        // A text the box does not hold already, even written its way ("07").
        for (const QString& texto : {u"7"_s, u"8"_s, u"X"_s}) {
            if (antes.contains(texto))
                continue;
            e->selectAll();
            QTest::keyClicks(e, texto);
            if (mudou())
                return true;
        }
        return false;
    }
    if (qobject_cast<QPlainTextEdit*>(campo) || qobject_cast<QTextEdit*>(campo)) {
        QTest::keyClicks(campo, u"7"_s);
        return mudou();
    }
    if (auto* c = qobject_cast<QComboBox*>(campo)) {
        if (c->isEditable()) {
            c->lineEdit()->selectAll();
            QTest::keyClicks(c->lineEdit(), u"7"_s);
            if (mudou())
                return true;
        }
        QTest::keyClick(c, Qt::Key_Down);
        if (!mudou())
            QTest::keyClick(c, Qt::Key_Up);
        return mudou();
    }
    if (qobject_cast<QAbstractButton*>(campo)) {
        QTest::keyClick(campo, Qt::Key_Space);
        return mudou();
    }
    if (qobject_cast<QAbstractSpinBox*>(campo)) {
        QTest::keyClick(campo, Qt::Key_Up);
        if (!mudou())
            QTest::keyClick(campo, Qt::Key_Down);
        return mudou();
    }
    if (auto* v = qobject_cast<QAbstractItemView*>(campo)) {
        v->setCurrentIndex(celulaEditavel(*v));
        QTest::keyClicks(v, u"7"_s);
        QApplication::processEvents();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : v, Qt::Key_Return);
        return mudou();
    }
    return false;
}

// The commands the window offers now: its enabled menu items and toolbar
// buttons, its enabled push buttons shown, the other pages of its tabbed
// forms.
std::vector<Comando> comandosDe(QWidget& janela)
{
    std::vector<Comando> comandos;
    const QList<QAction*> acoes = janela.findChildren<QAction*>();
    for (int i = 0; i < acoes.size(); ++i) {
        QAction* a = acoes[i];
        if (a->isEnabled() && a->isVisible() && !a->isSeparator() && !a->menu() && !a->associatedObjects().isEmpty())
            comandos.push_back({Comando::Acao, i, 0, a->objectName().isEmpty() ? a->text() : a->objectName()});
    }
    const QList<QAbstractButton*> botoes = janela.findChildren<QAbstractButton*>();
    for (int i = 0; i < botoes.size(); ++i) {
        QAbstractButton* b = botoes[i];
        auto* t = qobject_cast<QToolButton*>(b);
        if (b->isVisible() && b->isEnabled() && !b->isCheckable() && daJanela(b, janela)
            && !(t && t->defaultAction()) && !b->objectName().startsWith(u"qt_"_s)
            && !qobject_cast<QAbstractSpinBox*>(b->parentWidget()))
            comandos.push_back({Comando::Botao, i, 0, b->objectName().isEmpty() ? b->text() : b->objectName()});
    }
    const QList<QTabWidget*> formas = janela.findChildren<QTabWidget*>();
    for (int i = 0; i < formas.size(); ++i) {
        QTabWidget* f = formas[i];
        if (!f->isVisible() || !f->isEnabled() || !daJanela(f, janela))
            continue;
        for (int p = 0; p < f->count(); ++p)
            if (p != f->currentIndex() && f->isTabEnabled(p))
                comandos.push_back({Comando::Aba, i, p, f->objectName() + u'/' + f->tabText(p)});
    }
    return comandos;
}

// The questions the walk's commands asked (more than an OK), each with the
// window and command that asked it.
struct PerguntaVista {
    QString onde;
    ui::testing::ShownMessage mensagem;
};
std::vector<PerguntaVista>& perguntasVistas()
{
    static std::vector<PerguntaVista> vistas;
    return vistas;
}

// Runs the command as a clerk would; what it asks is declined (a
// deletion, a print, a leaving answered "Não") and kept in
// perguntasVistas(), a window it opens closed.
void executa(QWidget& janela, const Comando& c)
{
    ui::testing::Script respostas;
    respostas.acknowledgeOkBoxes().declineUnscripted();
    struct Guarda {
        QWidget& janela;
        const Comando& c;
        ui::testing::Script& respostas;
        ~Guarda()
        {
            for (const auto& m : respostas.messages())
                if (m.buttons != ui::MsgButtons::Ok)
                    perguntasVistas().push_back({janela.objectName() + u", "_s + c.nome, m});
        }
    } guarda{janela, c, respostas};
    switch (c.tipo) {
    case Comando::Acao:
        if (auto* a = janela.findChildren<QAction*>().value(c.indice); a && a->isEnabled())
            a->trigger();
        break;
    case Comando::Botao:
        if (auto* b = janela.findChildren<QAbstractButton*>().value(c.indice); b && b->isEnabled())
            b->click();
        break;
    case Comando::Aba:
        if (auto* f = janela.findChildren<QTabWidget*>().value(c.indice))
            f->setCurrentIndex(c.aba);
        break;
    case Comando::Prompt:
        c.abre(janela);
        break;
    }
    QApplication::processEvents();
}

// A state of a window: the commands that reach it from the window as it
// opens, and the inputs it enables that the state before did not.
struct Estado {
    std::vector<Comando> caminho;
    std::vector<int> entradas;
    QStringList nomes;   // of the inputs
};

QString nomeDoCaminho(const std::vector<Comando>& caminho)
{
    QStringList nomes;
    for (const Comando& c : caminho)
        nomes << c.nome;
    return nomes.isEmpty() ? u"como abre"_s : nomes.join(u" > "_s);
}

// Whether the window says it only prepares an action in every state.
bool janelaSoPrepara(const Janela& j)
{
    const auto& lista = janelasQueSoPreparamUmaAcao();
    return std::any_of(lista.begin(), lista.end(), [&](const SoPreparaUmaAcao& m) {
        return qstrcmp(m.janela, j.nome) == 0 && !m.estado && !m.entrada;
    });
}

// Whether the window says the input `entrada` of the state only prepares
// an action; with no input named, whether every input of the state does.
bool soPrepara(const Janela& j, const std::vector<Comando>& caminho, const QString& entrada = {})
{
    const QString ultimo = caminho.empty() ? QString() : caminho.back().nome;
    const auto& lista = janelasQueSoPreparamUmaAcao();
    return std::any_of(lista.begin(), lista.end(), [&](const SoPreparaUmaAcao& m) {
        return qstrcmp(m.janela, j.nome) == 0 && (!m.estado || QString::fromUtf8(m.estado) == ultimo)
               && (!m.entrada || (!entrada.isEmpty() && QString::fromUtf8(m.entrada) == entrada));
    });
}

std::vector<int> alem(const std::vector<int>& agora, const std::vector<int>& antes)
{
    std::vector<int> novas;
    for (int e : agora)
        if (std::find(antes.begin(), antes.end(), e) == antes.end())
            novas.push_back(e);
    return novas;
}

bool mesmoComando(const Comando& a, const Comando& b)
{
    return a.tipo == b.tipo && a.indice == b.indice && a.aba == b.aba;
}

class CaminhadaDasJanelas : public Teclas {
protected:
    // A new copy of the window, shown. Under a window manager it is waited
    // for (framed and given the focus) only when the manager is to close it:
    // the keys reach its controls without that.
    std::unique_ptr<QWidget> abre(const Janela& j)
    {
        if (altF4_)
            return mostra(j);
        auto w = j.cria();
        w->show();
        QApplication::setActiveWindow(w.get());
        if (j.aoMostrar)
            j.aoMostrar(*w);
        QApplication::processEvents();
        return w;
    }

    // A new copy of the window, brought to the state by its commands.
    std::unique_ptr<QWidget> abreNo(const Janela& j, const std::vector<Comando>& caminho)
    {
        auto w = abre(j);
        for (const Comando& c : caminho)
            if (w->isVisible())
                executa(*w, c);
        return w;
    }

    // The states of the window that enable inputs: as it opens, after each
    // command that enables more, and after each command that state adds
    // which enables more again.
    std::vector<Estado> estadosDe(const Janela& j)
    {
        std::vector<Estado> estados;
        altF4_ = false;
        auto w = abre(j);
        const std::vector<int> iniciais = entradasHabilitadas(*w);
        estados.push_back({{}, iniciais, nomesDasEntradas(*w, iniciais)});
        for (size_t i = 0; i < j.prompts.size(); ++i) {
            const Comando prompt{Comando::Prompt, int(i), 0, QString::fromUtf8(j.prompts[i].nome), j.prompts[i].abre};
            auto outra = abreNo(j, {prompt});
            // The prompt's own inputs: what else the steps to it enable is
            // reached by the window's commands.
            QWidget* painel = outra->findChild<QWidget*>(QString::fromUtf8(j.prompts[i].nome));
            std::vector<int> novas;
            const QList<QWidget*> todos = outra->findChildren<QWidget*>();
            for (int lugar : alem(entradasHabilitadas(*outra), iniciais))
                if (painel && painel->isAncestorOf(todos.value(lugar)))
                    novas.push_back(lugar);
            EXPECT_FALSE(novas.empty()) << j.nome << ": o pedido " << j.prompts[i].nome << " não abriu";
            if (!novas.empty())
                estados.push_back({{prompt}, novas, nomesDasEntradas(*outra, novas)});
        }
        const std::vector<Comando> comandos = comandosDe(*w);
        for (const Comando& c : comandos) {
            if (!w || !w->isVisible())
                w = abre(j);
            executa(*w, c);
            if (!w->isVisible())
                continue;   // it leaves the window
            const std::vector<int> agora = entradasHabilitadas(*w);
            const std::vector<int> novas = alem(agora, iniciais);
            if (novas.empty()) {
                if (agora != iniciais || comandosDe(*w).size() != comandos.size())
                    w.reset();
                continue;
            }
            estados.push_back({{c}, novas, nomesDasEntradas(*w, novas)});
            std::vector<int> vistas = iniciais;
            vistas.insert(vistas.end(), novas.begin(), novas.end());
            for (const Comando& d : comandosDe(*w)) {
                // The pages of a tabbed form are all reached from the window as it opens.
                const bool jaVisto = std::any_of(comandos.begin(), comandos.end(),
                                                 [&](const Comando& x) { return mesmoComando(x, d); });
                if (d.tipo == Comando::Aba || jaVisto)
                    continue;
                auto outra = abreNo(j, {c});
                executa(*outra, d);
                if (!outra->isVisible())
                    continue;
                const std::vector<int> depois = alem(entradasHabilitadas(*outra), vistas);
                if (!depois.empty())
                    estados.push_back({{c, d}, depois, nomesDasEntradas(*outra, depois)});
            }
            w.reset();
        }
        return estados;
    }

    // Sends Esc or the close with "Não" ready for a question; answers the
    // questions asked (message boxes with more than an OK).
    std::vector<ui::testing::ShownMessage> sai(QWidget& w, bool peloGerenciador, ui::Answer resposta)
    {
        ui::testing::Script passo;
        passo.acknowledgeOkBoxes().answer(resposta).declineUnscripted();
        if (peloGerenciador && !altF4_) {
            w.close();   // the event the manager's close brings
        } else if (peloGerenciador) {
            fechaPeloGerenciador(w);
            if (comGerenciador())
                QTest::qWaitFor([&] { return !passo.messages().empty() || !w.isVisible(); }, 20000);
        } else {
            QApplication::setActiveWindow(&w);
            QTest::keyClick(w.focusWidget() ? w.focusWidget() : &w, Qt::Key_Escape);
        }
        QApplication::processEvents();
        if (comGerenciador() && altF4_ && peloGerenciador && !passo.messages().empty())
            QTest::qWaitFor([&] { return !w.isVisible(); }, 200);
        std::vector<ui::testing::ShownMessage> perguntas;
        for (const auto& m : passo.messages())
            if (m.buttons != ui::MsgButtons::Ok)
                perguntas.push_back(m);
        return perguntas;
    }

    // One input of one state changed, then Esc and the close each tried:
    // each asks with "Não" as the default and "Não" keeps the change, or
    // (a window that saves on its exit) saves it. What went wrong is added
    // to `perdas`; an input the keyboard cannot change by a rule of its
    // window (entradasQueRecusamAMudanca), to `fixas`.
    void prova(const Janela& j, const Estado& e, int lugar, bool comSim, QStringList& perdas, QStringList& fixas)
    {
        // The manager's own close (Alt+F4) on the first input of each state.
        altF4_ = comSim;
        auto w = abreNo(j, e.caminho);
        const QString onde = QString::fromUtf8(j.nome) + u", "_s + nomeDoCaminho(e.caminho) + u", "_s;
        for (bool peloGerenciador : {false, true}) {
            const QString saida = peloGerenciador ? u"fechamento"_s : u"Esc"_s;
            // The first exit may have left the state (a panel closed): the
            // second starts again from a new copy.
            const auto alcancavel = [&](QWidget* c) { return c && c->isVisible() && c->isEnabled(); };
            if (!w || !w->isVisible() || !alcancavel(w->findChildren<QWidget*>().value(lugar)))
                w = abreNo(j, e.caminho);
            QWidget* campo = w->findChildren<QWidget*>().value(lugar);
            const QString rotulo = !campo                           ? u"?"_s
                                   : !campo->objectName().isEmpty() ? campo->objectName()
                                                                    : QString::fromLatin1(campo->metaObject()->className());
            const QString nome = onde + rotulo;
            if (!alcancavel(campo)) {
                perdas << nome + u": a entrada não aparece de novo pelo mesmo caminho"_s;
                return;
            }
            // A chosen option changes by choosing another, tried on its own.
            if (auto* b = qobject_cast<QAbstractButton*>(campo); b && b->autoExclusive() && b->isChecked())
                return;
            const QString antes = valorDe(campo);
            if (!muda(campo)) {
                const auto& regras = entradasQueRecusamAMudanca();
                const bool porRegra = std::any_of(regras.begin(), regras.end(), [&](const EntradaFixa& f) {
                    return qstrcmp(f.janela, j.nome) == 0 && campo->objectName() == QString::fromUtf8(f.controle);
                });
                (porRegra ? fixas : perdas) << nome + u": o teclado não muda a entrada"_s;
                return;
            }
            const QString digitado = valorDe(campo);
            const auto comValores = [&](QWidget* c) {
                return u" (digitado «"_s + digitado + u"», depois «"_s + (c ? valorDe(c) : QString()) + u"»)"_s;
            };
            ui::GuardaAlteracoes* guarda = ui::guardaDe(w.get());
            const auto perguntas = sai(*w, peloGerenciador, ui::Answer::No);
            if (perguntas.size() > 1) {
                QStringList textos;
                for (const auto& m : perguntas)
                    textos << m.text;
                perdas << nome + u", "_s + saida + u": "_s + QString::number(perguntas.size()) + u" perguntas: "_s
                              + textos.join(u" | "_s);
            }
            if (!perguntas.empty()) {
                if (perguntas.front().defaultButton != ui::MsgDefault::Second)
                    perdas << nome + u", "_s + saida + u": Enter na pergunta responde \"Sim\": "_s
                                  + perguntas.front().text;
                if (!w->isVisible() || valorDe(campo) != digitado)
                    perdas << nome + u", "_s + saida + u": \"Não\" não manteve o que se digitou"_s;
                continue;
            }
            if (guarda && guarda->salvaAoSair() && !w->isVisible()) {
                const QString campoNome = campo->objectName();
                w.reset();
                auto outra = abreNo(j, e.caminho);
                QWidget* salvo = outra->findChildren<QWidget*>().value(lugar);
                // Saved as the window writes it ("7" as "07").
                if (valorDe(salvo) == antes)
                    perdas << nome + u", "_s + saida + u": a janela salva ao sair, mas não salvou "_s + campoNome
                                  + comValores(salvo);
                w = std::move(outra);
                continue;
            }
            if (!w->isVisible() || valorDe(campo) != digitado)
                perdas << nome + u", "_s + saida + u": perdeu o que se digitou sem perguntar"_s
                              + (w->isVisible() ? comValores(campo) : u" (a janela fechou)"_s);
        }
        if (!comSim || !w->isVisible())
            return;
        // Agreed, Esc leaves the change (the window's Cancelar, or the close).
        ui::GuardaAlteracoes* guarda = ui::guardaDe(w.get());
        if (guarda && !guarda->salvaAoSair() && guarda->pendentes()) {
            // Esc leaves the panels open first (asking only where one holds
            // what was typed in it), then the window's change.
            for (int i = 0; i < 3 && w->isVisible() && guarda->pendentes(); ++i)
                sai(*w, false, ui::Answer::Yes);
            if (w->isVisible() && guarda->pendentes())
                perdas << onde + u"Esc respondido \"Sim\" não deixou a alteração"_s;
        }
        w.reset();
        fechaComSim(j, e, lugar, onde, perdas);
    }

    // The input changed on a new copy of the window, then the manager's
    // close answered "Sim": one question, and the window goes.
    void fechaComSim(const Janela& j, const Estado& e, int lugar, const QString& onde, QStringList& perdas)
    {
        auto w = abreNo(j, e.caminho);
        QWidget* campo = w->findChildren<QWidget*>().value(lugar);
        if (!campo || !campo->isVisible() || !campo->isEnabled() || !muda(campo))
            return;
        ui::GuardaAlteracoes* guarda = ui::guardaDe(w.get());
        if (!guarda || guarda->salvaAoSair() || !guarda->pendentes())
            return;
        ui::testing::Script passo;
        passo.acknowledgeOkBoxes().answer(ui::Answer::Yes).answer(ui::Answer::Yes).declineUnscripted();
        // A close while a prompt waits for its answer leaves the prompt,
        // asking nothing; the next close leaves the window.
        if (QWidget* prompt = promptAberto(*w)) {
            fechaPeloGerenciador(*w);
            QTest::qWaitFor([&] { return !prompt->isVisible(); }, comGerenciador() ? 20000 : 0);
            QApplication::processEvents();
            if (prompt->isVisible() || !w->isVisible() || !passo.messages().empty()) {
                perdas << onde + u"o fechamento não deixou o pedido "_s + prompt->objectName() + u" sem perguntar"_s;
                return;
            }
        }
        fechaPeloGerenciador(*w);
        // Whatever the close sets off comes while the window goes, and
        // just after.
        QTest::qWaitFor([&] { return !w->isVisible(); }, comGerenciador() ? 20000 : 0);
        QTest::qWait(comGerenciador() ? 300 : 0);
        // The manager may deliver its close once more, to the window gone.
        w->close();
        QApplication::processEvents();
        QStringList perguntas;
        for (const auto& m : passo.messages())
            if (m.buttons != ui::MsgButtons::Ok)
                perguntas << m.text;
        if (perguntas.size() != 1)
            perdas << onde + u"fechamento respondido \"Sim\": "_s + QString::number(perguntas.size())
                          + u" perguntas: "_s + perguntas.join(u" | "_s);
        if (w->isVisible())
            perdas << onde + u"fechamento respondido \"Sim\" não fechou a janela"_s;
    }

    // The prompt open now in the window, if any.
    static QWidget* promptAberto(QWidget& w)
    {
        for (const char* nome : promptsQueSeguramAJanela)
            if (auto* aberto = w.findChild<QWidget*>(QString::fromUtf8(nome)); aberto && aberto->isVisible())
                return aberto;
        return nullptr;
    }

    bool altF4_ = false;
};

// Every window the menus open, in every state its commands lead to: each
// input it enables there is changed by the keyboard, then Esc and the
// window manager's close are tried. Neither drops the change without a
// question whose default (Enter) is "Não", and "Não" keeps it; a window
// that saves on its exit saves it. A window or state whose inputs only set
// up an action says why (janelasQueSoPreparamUmaAcao) and is passed over.
TEST_F(CaminhadaDasJanelas, NenhumaJanelaPerdeOQueFoiDigitadoSemPerguntar)
{
    // A sale and a quotation for the histories to edit; the quotation's
    // line for its item panel to alter.
    venda(1);
    db_.execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, DtPedido, Total)"
                " VALUES (1, 0, 1, 1, '2025-03-10', 2)"_s);
    db_.execute(u"INSERT INTO CatOrcaProd (Documento, Linha, CodProd, Quantidade, PreçoUnitário, Status, QuantBaixada)"
                " VALUES (1, 1, 'P001', 1, 2, 'N*', 0)"_s);
    perguntasVistas().clear();
    QStringList perdas, fixas, passadas;
    int provadas = 0;
    for (const Janela& j : todasAsJanelas()) {
        SCOPED_TRACE(j.nome);
        if (janelaSoPrepara(j))
            continue;
        for (const Estado& e : estadosDe(j)) {
            if (soPrepara(j, e.caminho)) {
                passadas << QString::fromUtf8(j.nome) + u", "_s + nomeDoCaminho(e.caminho);
                continue;
            }
            bool primeira = true;
            for (size_t i = 0; i < e.entradas.size(); ++i) {
                if (soPrepara(j, e.caminho, e.nomes.value(int(i))))
                    continue;
                prova(j, e, e.entradas[i], primeira, perdas, fixas);
                primeira = false;
                ++provadas;
            }
        }
    }
    EXPECT_TRUE(perdas.isEmpty()) << perdas.join(u'\n').toStdString();
    EXPECT_GE(provadas, 300);
    // Every question the commands asked: "Não" is its default (Enter), but
    // where its "Sim" only goes on and loses nothing.
    QStringList comSim;
    const auto& seguem = perguntasQueSoSeguem();
    for (const PerguntaVista& p : perguntasVistas()) {
        const bool segue = std::any_of(seguem.begin(), seguem.end(), [&](const PerguntaQueSegue& q) {
            return p.mensagem.text.startsWith(QString::fromUtf8(q.texto));
        });
        if (!segue && p.mensagem.defaultButton != ui::MsgDefault::Second)
            comSim << p.onde + u": "_s + p.mensagem.text;
    }
    comSim.removeDuplicates();
    EXPECT_TRUE(comSim.isEmpty()) << "Enter responde \"Sim\":\n" << comSim.join(u'\n').toStdString();
    // What the walk passed over, for whoever reads the log.
    std::cout << provadas << " entradas provadas; estados que só preparam uma ação: "
              << passadas.join(u"; "_s).toStdString() << "\nentradas que a janela não deixa mudar: "
              << fixas.join(u"; "_s).toStdString() << '\n';
    EXPECT_TRUE(script_.errors().isEmpty()) << script_.errors().join(u'\n').toStdString();
}

} // namespace

} // namespace janelas_teste
