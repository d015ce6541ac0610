#include "platform/ui/alteracoes.h"
#include "platform/ui/testing.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A window whose guard watches what the clerk types: a text box and a list.
struct JanelaDaLoja {
    QDialog janela;
    QLineEdit* nome = new QLineEdit(&janela);
    QComboBox* estado = new QComboBox(&janela);
    int cancelada = 0;

    explicit JanelaDaLoja(bool comCancelar)
    {
        estado->addItems({u"SP"_s, u"RJ"_s});
        ui::Alteracoes regras;
        regras.titulo = u"Loja"_s;
        if (comCancelar)
            regras.cancela = [this] { ++cancelada; };
        ui::guardaAlteracoes(&janela, regras);
        janela.show();
        QApplication::setActiveWindow(&janela);
        nome->setFocus();
        QApplication::processEvents();
    }
    ui::GuardaAlteracoes& guarda() { return *ui::guardaDe(&janela); }
    void esc() { QTest::keyClick(nome, Qt::Key_Escape); }
};

// What the window puts in its fields is not the clerk's: closing it asks
// nothing. Once the clerk has typed or chosen, the close and Esc ask, "Não"
// keeps the window and the text, and "Sim" lets the close go on or runs the
// window's Cancelar.
TEST(GuardaAlteracoes, OQueOFuncionarioDigitouNaoSePerdeSemPergunta)
{
    {
        SCOPED_TRACE("texto posto pela janela");
        JanelaDaLoja j(false);
        j.nome->setText(u"LOJA UM"_s);
        j.estado->setCurrentIndex(1);
        ui::testing::Script script;
        EXPECT_FALSE(j.guarda().pendentes());
        j.janela.close();
        EXPECT_FALSE(j.janela.isVisible());
        EXPECT_TRUE(script.messages().empty());
    }
    const struct {
        const char* como;
        void (*digita)(JanelaDaLoja&);
    } casos[] = {
        {"texto digitado", [](JanelaDaLoja& j) { QTest::keyClicks(j.nome, u"ABC"_s); }},
        {"item escolhido", [](JanelaDaLoja& j) { QTest::keyClick(j.estado, Qt::Key_Down); }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.como);
        JanelaDaLoja j(true);
        c.digita(j);
        const QString texto = j.nome->text(), estado = j.estado->currentText();
        EXPECT_TRUE(j.guarda().pendentes());
        ui::testing::Script script;
        script.answer({ui::Answer::No, ui::Answer::No, ui::Answer::Yes});
        j.janela.close();
        j.esc();
        EXPECT_TRUE(j.janela.isVisible());
        EXPECT_EQ(j.nome->text(), texto);
        EXPECT_EQ(j.estado->currentText(), estado);
        EXPECT_EQ(j.cancelada, 0);
        j.esc();
        EXPECT_EQ(j.cancelada, 1);
        EXPECT_TRUE(j.janela.isVisible());
        ASSERT_EQ(script.messages().size(), 3u);
        for (const auto& m : script.messages()) {
            EXPECT_EQ(m.text, u"Deseja abandonar as alterações ?"_s);
            EXPECT_EQ(m.caption, u"Loja"_s);
            EXPECT_EQ(m.buttons, ui::MsgButtons::YesNo);
            EXPECT_EQ(m.defaultButton, ui::MsgDefault::Second);   // Enter keeps the text
        }
        script.answer(ui::Answer::Yes);
        j.janela.close();
        EXPECT_FALSE(j.janela.isVisible());
        EXPECT_TRUE(script.finished());
    }
}

// A window without a Cancelar of its own: Esc, agreed, closes it.
TEST(GuardaAlteracoes, SemCancelarOEscConcordadoFechaAJanela)
{
    JanelaDaLoja j(false);
    QTest::keyClicks(j.nome, u"ABC"_s);
    ui::testing::Script script;
    script.answer(ui::Answer::Yes);
    j.esc();
    EXPECT_FALSE(j.janela.isVisible());
    EXPECT_TRUE(script.finished());
}

// A window that saves on its exit: the close and Esc run that exit and ask
// nothing; the exit decides whether the window closes.
TEST(GuardaAlteracoes, AJanelaQueGravaAoSairGravaNoFechamentoENoEsc)
{
    QDialog janela;
    int saidas = 0;
    bool gravou = false;
    ui::guardaAlteracoes(&janela, {{}, {}, {}, {}, [&] {
                                       ++saidas;
                                       if (gravou)
                                           janela.accept();
                                   }});
    janela.show();
    ui::testing::Script script;
    janela.close();   // the save refused: the window stays
    EXPECT_TRUE(janela.isVisible());
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_TRUE(janela.isVisible());
    gravou = true;
    QTest::keyClick(&janela, Qt::Key_Escape);
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(janela.result(), QDialog::Accepted);
    janela.show();
    janela.close();
    EXPECT_FALSE(janela.isVisible());
    EXPECT_EQ(saidas, 4);
    EXPECT_TRUE(ui::guardaDe(&janela)->salvaAoSair());
    EXPECT_TRUE(script.messages().empty());
}

// Esc goes back by the window's commands, the first that can be used: in a
// window with a guard once nothing is pending (typed text asks first), and
// alike in a window that holds nothing to guard.
TEST(GuardaAlteracoes, EscVoltaPeloPrimeiroComandoQueSePodeUsar)
{
    for (const bool comGuarda : {true, false}) {
        SCOPED_TRACE(comGuarda ? "janela com guarda" : "janela sem guarda");
        QDialog janela;
        auto* nome = new QLineEdit(&janela);
        auto* cancela = new QPushButton(u"Cancelar"_s, &janela);
        auto* volta = new QPushButton(u"Volta"_s, &janela);
        int canceladas = 0;
        int voltas = 0;
        QObject::connect(cancela, &QPushButton::clicked, [&] { ++canceladas; });
        QObject::connect(volta, &QPushButton::clicked, [&] { ++voltas; });
        if (comGuarda)
            ui::guardaAlteracoes(&janela, {.titulo = u"Loja"_s});
        ui::escVolta(&janela, {nullptr, cancela, volta});
        EXPECT_EQ(ui::guardaDe(&janela) != nullptr, comGuarda);
        janela.show();
        QApplication::setActiveWindow(&janela);
        nome->setFocus();
        ui::testing::Script script;

        QTest::keyClick(nome, Qt::Key_Escape);
        EXPECT_EQ(canceladas, 1);
        cancela->setEnabled(false);
        QTest::keyClick(nome, Qt::Key_Escape);
        EXPECT_EQ(voltas, 1);
        volta->setEnabled(false);
        QTest::keyClick(nome, Qt::Key_Escape);   // none can be used: nothing happens
        EXPECT_TRUE(janela.isVisible());
        EXPECT_EQ(canceladas + voltas, 2);

        volta->setEnabled(true);
        QTest::keyClicks(nome, u"ABC"_s);
        if (comGuarda)
            script.answer(ui::Answer::No);
        QTest::keyClick(nome, Qt::Key_Escape);
        EXPECT_EQ(int(script.messages().size()), comGuarda ? 1 : 0);
        EXPECT_EQ(voltas, comGuarda ? 1 : 2);
        EXPECT_EQ(nome->text(), u"ABC"_s);
    }
}

} // namespace
