#pragma once

// The sale window driven by the keyboard as a clerk drives it: typed text,
// keys, the item grid's rows, another workstation's statement.

#include "janela_vendas.h"
#include "platform/ui/grid.h"
#include "platform/ui/testing.h"
#include "platform/ui/toolbar.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QProcess>
#include <QTest>

namespace vendas_teste {

class JanelaDeVendas : public vendas_teste::JanelaVendas {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        app::estado().config.ConfirmaPreço = true;
        app::estado().config.CVO_Cod_Nome = QStringLiteral("C");
        app::estado().config.CodVendaPadrão = QStringLiteral("01");
    }

    // A save asks nothing of the invoice or the receipt, for employee 1.
    static void salvaSemImprimir()
    {
        app::estado().config.NFImprimeAposVenda = QStringLiteral("N");
        app::estado().config.VNFComp = QStringLiteral("N");
        app::estado().CodFuncVenda = 1;
    }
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
    // A new sale on price list 1, the focus in the customer's code.
    void comecaVenda()
    {
        w->toolbar()->click(QStringLiteral("KeyIniciar"));
        QApplication::processEvents();
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("BotOkPreço"));
        aperta(Qt::Key_Space);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodCli"));
    }
    // From the customer's code on: customer 1, `quantidade` of P001, sale
    // code `codigo`.
    void completaVenda(const QString& codigo, const QString& quantidade = QStringLiteral("3"))
    {
        digita(QStringLiteral("1"));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        ASSERT_EQ(nomeDoFoco(), QStringLiteral("CodProd"));
        digita(QStringLiteral("P001"));
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        substitui(quantidade);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Return);
        aperta(Qt::Key_Escape);
        campo<QComboBox>("CodVenda")->setFocus();
        substitui(codigo);
        aperta(Qt::Key_Return);
    }
    // A new sale of 3 of P001 to customer 1, with sale code `codigo`.
    void entraVenda(const QString& codigo)
    {
        comecaVenda();
        completaVenda(codigo);
    }
    // Reverses the sale shown from the toolbar, confirming; whether it says
    // it was reversed.
    bool estornaPelaBarra(ui::testing::Script& script)
    {
        script.answer(ui::Answer::Yes);
        w->toolbar()->click(QStringLiteral("KeyEstornar"));
        QApplication::processEvents();
        return script.messageTexts().contains(QStringLiteral("Venda Estornada com Sucesso !"));
    }
    double estoqueP001()
    {
        return db_.scalar(QStringLiteral("SELECT Atual FROM CatEstoque WHERE CodProduto = 'P001' AND CodLoja = 1"))
            .toDouble();
    }
    // Another workstation runs one statement on the shop's file.
    void outroPosto(const QString& sql)
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(QStringLiteral(QUELVO_SALES_PEER), {QStringLiteral("executa"), db::databasePath(pasta_), sql});
        ASSERT_TRUE(p.waitForStarted(20000));
        p.write("vai\n");
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).split(u'\n').value(1), QStringLiteral("feito"))
            << sql.toStdString();
    }
};

} // namespace vendas_teste
