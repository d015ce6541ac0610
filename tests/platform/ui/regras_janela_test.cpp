// The rules every window follows: Enter presses the focused button, a
// panel's access keys win over the menu bar's, disabled captions stay
// legible, the fixed column's heading shows, and outer sizes count the
// frame.

#include "platform/ui/grid.h"
#include "platform/ui/regras_janela.h"
#include "platform/ui/testing.h"
#include "platform/ui/twips.h"

#include <algorithm>

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QHeaderView>
#include <QImage>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A main window with a menu "&Cadastros" and a panel over its central area
// holding a box and the buttons "&Confirma" and "&Avança".
class Principal : public QMainWindow {
public:
    Principal()
    {
        auto* menu = menuBar()->addMenu(QStringLiteral("&Cadastros"));
        menu->addAction(QStringLiteral("Fichas"));
        auto* centro = new QWidget(this);
        setCentralWidget(centro);
        Fora = new QLineEdit(centro);
        Fora->setGeometry(10, 10, 100, 22);
        Painel = new QFrame(centro);
        Painel->setGeometry(10, 40, 300, 100);
        Caixa = new QLineEdit(Painel);
        Caixa->setGeometry(5, 5, 100, 22);
        Confirma = new QPushButton(QStringLiteral("&Confirma"), Painel);
        Confirma->setGeometry(5, 40, 90, 28);
        Avanca = new QPushButton(QStringLiteral("&Avança"), Painel);
        Avanca->setGeometry(100, 40, 90, 28);
        ui::setFixedSizeTwips(this, 6000, 4500);
    }
    QLineEdit* Fora;
    QFrame* Painel;
    QLineEdit* Caixa;
    QPushButton* Confirma;
    QPushButton* Avanca;
};

class Regras : public ::testing::Test {
protected:
    void SetUp() override
    {
        w.show();
        QApplication::setActiveWindow(&w);
    }
    Principal w;
};

TEST_F(Regras, EnterPressesTheFocusedButtonOfAMainWindow)
{
    QSignalSpy confirmado(w.Confirma, &QPushButton::clicked);
    w.Confirma->setFocus();
    QTest::keyClick(w.Confirma, Qt::Key_Return);
    QTest::keyClick(w.Confirma, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(confirmado.count(), 2);
}

TEST_F(Regras, APanelsAccessKeysWinOverTheMenuBarWhileItHoldsTheFocus)
{
    QSignalSpy confirmado(w.Confirma, &QPushButton::clicked);
    QSignalSpy avancado(w.Avanca, &QPushButton::clicked);
    w.Caixa->setFocus();
    QTest::keyClick(w.Caixa, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(confirmado.count(), 1);
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), w.Confirma);
    QTest::keyClick(w.Confirma, Qt::Key_A, Qt::AltModifier);
    EXPECT_EQ(avancado.count(), 1);

    // Outside the panel the key is the menu bar's.
    w.Fora->setFocus();
    QTest::keyClick(w.Fora, Qt::Key_C, Qt::AltModifier);
    EXPECT_EQ(confirmado.count(), 1);
    if (QWidget* menu = QApplication::activePopupWidget())
        menu->close();
}

// The darkest grey of a check box's caption as it is drawn on screen.
int tintaDaLegenda(QCheckBox& caixa)
{
    caixa.resize(caixa.sizeHint());
    QStyleOptionButton opcao;
    opcao.initFrom(&caixa);
    const QRect legenda = caixa.style()->subElementRect(QStyle::SE_CheckBoxContents, &opcao, &caixa);
    const QImage imagem = caixa.grab(legenda).toImage();
    int tinta = 255;
    for (int y = 0; y < imagem.height(); ++y)
        for (int x = 0; x < imagem.width(); ++x)
            tinta = std::min(tinta, qGray(imagem.pixel(x, y)));
    return tinta;
}

TEST(RegrasDeJanela, DisabledCaptionsKeepADarkGrey)
{
    ui::instalaRegrasDeJanela();
    QCheckBox ligada(QStringLiteral("Produto"));
    QCheckBox desligada(QStringLiteral("Produto"));
    desligada.setEnabled(false);
    const int tintaLigada = tintaDaLegenda(ligada);
    const int tintaDesligada = tintaDaLegenda(desligada);
    EXPECT_GT(tintaDesligada, tintaLigada);   // a disabled caption is told apart
    EXPECT_LE(tintaDesligada, 0x60);          // and stays dark enough to read
}

TEST(RegrasDeJanela, TheFixedColumnsHeadingIsDrawnInTheCorner)
{
    ui::Grid g;
    g.setShape(2, 3, 1, 1);
    g.setColWidthTwips(0, 1500);
    g.resize(300, 120);
    g.show();
    const auto tinta = [&g] {
        const QImage img = g.grab(QRect(2, 2, g.verticalHeader()->width() - 4, g.horizontalHeader()->height() - 4))
                               .toImage();
        int escuros = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                escuros += qGray(img.pixel(x, y)) < 100;
        return escuros;
    };
    const int vazio = tinta();
    g.setTextMatrix(0, 0, QStringLiteral("Item"));
    EXPECT_EQ(g.textMatrix(0, 0), QStringLiteral("Item"));
    EXPECT_GT(tinta(), vazio + 10);
}

TEST(RegrasDeJanela, AnOuterSizeCountsTheFrame)
{
    ui::testing::SimulatedFrame moldura(QMargins(4, 30, 4, 4));
    QWidget janela;
    ui::setFixedSizeTwips(&janela, 6000, 4500);
    janela.show();
    EXPECT_EQ(janela.size(), QSize(400 - 8, 300 - 34));
    EXPECT_EQ(ui::outerSize(&janela), QSize(400, 300));
    ui::centreTwips(&janela, 12000, 9000);
    EXPECT_EQ(janela.pos(), QPoint(200, 150));
}

} // namespace
