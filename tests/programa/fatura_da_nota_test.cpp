// The bill opened from the invoice window, as the program wires it: the
// sale window's invoice command, then the invoice window's "Imprimir
// Fatura", driven by the keyboard, prints one page per instalment of the
// sale shown; without right 79 nothing opens.

#include "app/rights.h"
#include "invoice/FrmPegaNF.h"
#include "janela_ligada.h"
#include "platform/print/printer.h"
#include "platform/print/recording.h"
#include "platform/ui/testing.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QPushButton>
#include <QTest>

using ui::Answer;
using ui::testing::Script;

namespace {

// Sets up a sale with two instalments and an employee without the bill's right; pedeFatura then
// walks the windows for both tests, which differ in who is logged in and in what the bill window
// is made to do.
class FaturaDaNota : public programa_teste::JanelaLigada {
protected:
    void SetUp() override
    {
        LojaVendas::SetUp();
        abreComVenda();
        // The sale's two instalments, stored out of due-date order.
        const struct {
            int linha;
            const char* vencimento;
            double valor;
        } parcelas[] = {{1, "2025-05-10", 6.0}, {2, "2025-04-10", 5.0}};
        for (const auto& p : parcelas)
            db_.execute(QStringLiteral("INSERT INTO CatContasPR (Código, CodPessoa, Cheque, Vencimento, Valor, "
                                       "Emissão, FormaPgto, Documento, Descrição, PagRec, Pago, CodOriginal, Status, "
                                       "NumParcelas, Linha, Caixa, Loja) VALUES (?, 1, ' ', ?, ?, '2025-03-10', "
                                       "'Boleto', ?, 'Parcela', 'R', 'N', 1, 'V', 2, ?, 'N', 1)"),
                        {p.linha, QString::fromLatin1(p.vencimento), p.valor, QStringLiteral("NF1-%1").arg(p.linha),
                         p.linha});
        // Employee 3 has every right but the bill's.
        QString direitos(app::NumeroDeDireitos, u'S');
        // Rights are numbered from 1 and the string from 0, hence the subtraction. This has no
        // effect until a test makes employee 3 the current user.
        direitos[79 - 1] = u'N';
        db_.execute(QStringLiteral("UPDATE CatTecnico SET uPermissaoVendas = ? WHERE Código = 3"), {direitos});
    }

    static void ativa(QWidget& janela)
    {
        // Key clicks are sent to the focused widget, and there is none until a window is active.
        janela.activateWindow();
        QApplication::setActiveWindow(&janela);
        QApplication::processEvents();
    }
    static void tecla(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // The focus is looked up at each call, and the pending events are run afterwards so that
        // the next key goes to wherever this one moved the focus.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), mods);
        QApplication::processEvents();
    }

    // The invoice window opened from the sale window's menu; in it, the
    // clerk takes "Parâmetros" and then "Imprimir Fatura" by their letters;
    // `naFatura` drives the bill window when it opens.
    void pedeFatura(const std::function<void(QDialog&)>& naFatura)
    {
        // The handlers must be registered before the menu is triggered, as the trigger opens the
        // windows they drive. They are listed in the order of opening: the invoice window, then
        // the bill.
        script.modal([&](QDialog& nota) {
            EXPECT_EQ(nota.objectName(), QStringLiteral("FrmPegaNF"));
            // Replaces the window's printer with the recording one, so the pages can be read
            // afterwards.
            if (auto* janela = qobject_cast<invoice::FrmPegaNF*>(&nota))
                janela->setImpressora(&impressora);
            ativa(nota);
            QTest::keyClick(&nota, Qt::Key_P, Qt::AltModifier);
            QApplication::processEvents();
            QWidget* menu = QApplication::activePopupWidget();
            EXPECT_TRUE(qobject_cast<QMenu*>(menu));
            if (menu)
                QTest::keyClick(menu, Qt::Key_F);
            QApplication::processEvents();
            // Closes the invoice window so that the command which opened it can finish.
            nota.reject();
        });
        // An empty function means that no bill window is expected, so no handler is left waiting
        // for one.
        if (naFatura)
            script.modal(naFatura);
        QAction* nf = w->findChild<QAction*>(QStringLiteral("MenNFAvulsa"));
        ASSERT_NE(nf, nullptr);
        nf->trigger();
        QApplication::processEvents();
    }

    Script script;
    std::shared_ptr<print::Recording> gravacao = std::make_shared<print::Recording>();
    // Has to stay below gravacao: members are initialised in the order of declaration, and this
    // one uses it.
    print::Printer impressora{{print::Device::recorder(gravacao)}};
};

TEST_F(FaturaDaNota, TheInvoiceWindowsBillCommandPrintsOnePagePerInstalment)
{
    pedeFatura([&](QDialog& fatura) {
        EXPECT_EQ(fatura.objectName(), QStringLiteral("FrmFatura"));
        ativa(fatura);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("TxtDataEmissao"));
        // Selects what the date box already holds, so that the typed date replaces it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("20/03/2025"));
        tecla(Qt::Key_Return);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Campinas"));
        // Return moves from box to box until the button has the focus. The limit of five keeps the
        // loop from running forever if it is never reached, and the assertion after it tells so.
        for (int campo = 0; campo < 5 && QApplication::focusWidget()->objectName() != QStringLiteral("Command1");
             ++campo)
            tecla(Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Command1"));
        // The answer is prepared first, since the question appears while the Return key is being
        // handled.
        script.answer(Answer::Yes);
        tecla(Qt::Key_Return);
        fatura.accept();
    });
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
    EXPECT_EQ(script.modals(), (QStringList{QStringLiteral("FrmPegaNF"), QStringLiteral("FrmFatura")}));
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma impressão da Fatura ?")});
    ASSERT_EQ(gravacao->ended().size(), 1u);
    const auto& paginas = gravacao->ended().front()->pages;
    // Fatal, because the loop below uses the page's index to pick from the two expected entries.
    ASSERT_EQ(paginas.size(), 2u);
    // In due-date order, each page with its instalment, the customer of the
    // sale and the place of payment typed.
    const struct {
        const char* documento;
        const char* valor;
        const char* vencimento;
        const char* extenso;
    } esperadas[] = {{"NF1-2", "R$ 5,00", "10/04/2025", "CINCO REAIS"}, {"NF1-1", "R$ 6,00", "10/05/2025", "SEIS REAIS"}};
    for (size_t i = 0; i < paginas.size(); ++i) {
        SCOPED_TRACE(i + 1);
        const QString texto = paginas[i].grid().join(u'\n');
        // The place was typed as Campinas and is looked for in capitals, as the bill prints it.
        for (const char* parte : {esperadas[i].documento, esperadas[i].valor, esperadas[i].vencimento,
                                  esperadas[i].extenso, "20/03/2025", "JOSÉ DA SILVA", "CAMPINAS"})
            EXPECT_TRUE(texto.contains(QString::fromUtf8(parte))) << parte << "\n" << texto.toStdString();
    }
}

TEST_F(FaturaDaNota, WithoutRight79TheBillCommandOpensNothing)
{
    // Changed after SetUp, so the sale window was opened under the earlier user and only the
    // commands that follow run as employee 3.
    app::estado().CodUsuario = 3;
    script.answer(Answer::Ok);
    pedeFatura({});
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
    EXPECT_EQ(script.modals(), QStringList{QStringLiteral("FrmPegaNF")});
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Você não tem permissão para acessar esta Rotina !")});
    // The refusal must come before any printing, so not even an empty document may have been
    // finished.
    EXPECT_TRUE(gravacao->ended().empty());
}

} // namespace
