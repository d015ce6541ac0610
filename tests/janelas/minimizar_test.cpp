// A window that holds the program until it is answered (the login, a
// message box, a modal window) is never left minimised: minimised from
// outside, as a click on a minimise button the window manager draws anyway
// does, it comes back. Offscreen the window system's state change is
// played; under a real window manager the manager iconifies the window.

#include "loja_janelas.h"
#include "platform/ui/message_box.h"

#include <QDialog>
#include <QProcess>
#include <gtest/gtest.h>
#include <algorithm>

namespace janelas_teste {

namespace {

// Whether a window has been minimised since it was watched.
class Espia : public QObject {
public:
    explicit Espia(QWidget* w) : w_(w) { w->installEventFilter(this); }
    bool minimizada = false;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        if (obj == w_ && event->type() == QEvent::WindowStateChange && w_->isMinimized())
            minimizada = true;
        return false;
    }

private:
    QWidget* w_;
};

class Minimizar : public LojaJanelas {
protected:
    void SetUp() override
    {
        LojaJanelas::SetUp();
        script_.acknowledgeOkBoxes();
    }
    static void minimiza(QWidget& w)
    {
        if (comGerenciador())
            QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("windowminimize"), QString::number(w.winId())});
        else
            w.setWindowState(w.windowState() | Qt::WindowMinimized);
    }
    // The state the window manager keeps of a window: "Normal" or "Iconic".
    static QString estadoNoGerenciador(QWidget& w)
    {
        QProcess xprop;
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(w.winId()), QStringLiteral("WM_STATE")});
        xprop.waitForFinished();
        const QString saida = QString::fromLocal8Bit(xprop.readAllStandardOutput());
        return saida.contains(u"Iconic") ? QStringLiteral("Iconic") : saida.contains(u"Normal") ? QStringLiteral("Normal") : saida;
    }

    ui::testing::Script script_;
};

std::unique_ptr<QWidget> daLista(const char* nome)
{
    const auto& lista = todasAsJanelas();
    auto it = std::find_if(lista.begin(), lista.end(), [&](const Janela& j) { return qstrcmp(j.nome, nome) == 0; });
    return it == lista.end() ? nullptr : it->cria();
}

TEST_F(Minimizar, UmaJanelaModalMinimizadaVoltaAoSeuLugar)
{
    struct Caso {
        const char* nome;
        std::function<std::unique_ptr<QWidget>()> cria;
    };
    const Caso casos[] = {
        {"o login", [] { return daLista("FrmInicio"); }},
        {"uma caixa de mensagem",
         [] {
             return std::make_unique<ui::MessageBox>(QStringLiteral("Confirma a gravação ?"),
                                                     ui::MsgButtons::YesNo | ui::MsgIcon::Question, QString(), nullptr);
         }},
        {"uma janela modal", [] { return daLista("FrmGrafVenda"); }},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        std::unique_ptr<QWidget> w = c.cria();
        ASSERT_TRUE(w);
        w->setWindowModality(Qt::ApplicationModal);
        w->show();
        QApplication::setActiveWindow(w.get());
        // The manager has taken the window in once it has given it a state.
        if (comGerenciador())
            ASSERT_TRUE(QTest::qWaitFor([&] { return estadoNoGerenciador(*w) == u"Normal"; }, 10000))
                << "o gerenciador não mostrou a janela";
        Espia espia(w.get());
        // A manager still placing a window it has just taken in may pass
        // over the request: it is made again until the window goes.
        for (int vez = 0; vez < 20 && !espia.minimizada; ++vez) {
            minimiza(*w);
            QTest::qWaitFor([&] { return espia.minimizada; }, 500);
        }
        ASSERT_TRUE(espia.minimizada) << "a janela não chegou a ser minimizada";
        const auto deVolta = [&] {
            return w->isVisible() && !w->isMinimized() && (!comGerenciador() || estadoNoGerenciador(*w) == u"Normal");
        };
        EXPECT_TRUE(QTest::qWaitFor(deVolta, 10000))
            << "minimizada: " << w->isMinimized()
            << (comGerenciador() ? " no gerenciador: " + estadoNoGerenciador(*w).toStdString() : std::string());
    }
}

} // namespace

} // namespace janelas_teste
