// A quantity with decimals from the sale window to the tax files: sales of
// 2,3, 0,1 and 0,3 of a R$ 1,25 item typed by a clerk and stored, reopened
// by browsing, and an invoice printed from each through the invoice window
// and its number capture. The sheet, the register and the convênio file
// show the quantity typed and its value rounded once to the cent.

#include "arquivos_nf.h"
#include "invoice/FrmPegaNF.h"
#include "janela_de_vendas.h"
#include "loja_nf.h"
#include "programa/janelas.h"

#include <QAction>
#include <QDate>
#include <QDialog>
#include <QFrame>

using ui::Answer;
using ui::testing::Script;

namespace {

class QuantidadeDecimalNF : public vendas_teste::JanelaDeVendas {
protected:
    void SetUp() override
    {
        JanelaDeVendas::SetUp();
        preparaLojaNF(programa.path(), db_);
        if (HasFatalFailure())
            return;
        db_.execute(QStringLiteral("UPDATE CatConfig SET mNFPadrao = 0, mNF1 = 'Formulário A5'"));
        db_.execute(QStringLiteral("INSERT INTO CatICMS (Estado, Aliquota) VALUES ('SP', 18)"));
        db_.execute(QStringLiteral("INSERT INTO CatOpera (CFOP, Natureza, CalculaISS, CalculaICMS, CalculaIPI, Código) "
                                   "VALUES ('5.102', 'Venda', 0, 1, 0, '01')"));
        db_.execute(QStringLiteral("UPDATE CatItem SET IPI = 0, BaseICMS = 100 WHERE Coditem = 'P001'"));
        auto& e = app::estado();
        e.config.NFImprimeAposVenda = QStringLiteral("N");
        e.config.VNFComp = QStringLiteral("N");
        e.config.cPapelNF = 1;
        e.config.cPapel = 9;
        e.config.CalculoIPI = 1;
        e.CodFuncVenda = 1;
    }

    // A cash sale of `quantidade` of P001 to customer 1, typed and saved.
    void vendeP001(const QString& quantidade)
    {
        comecaVenda();
        completaVenda(QStringLiteral("A Vista"), quantidade);
        aperta(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w->ModoTela(), 0);
    }

    // What the invoice printed and recorded for one sale.
    struct Nota {
        QStringList textos;   // every text of the sheet, trimmed
        QString total;        // the sheet's total field
    };

    // The sale shown, invoiced from the sale window's menu: the invoice
    // window prints from its last observation field, and the number
    // capture records `numero` for the sheet; all from the keyboard.
    Nota imprimeNota(const QString& numero)
    {
        Nota nota;
        script.modal([&](QDialog& d) {
            auto* janela = qobject_cast<invoice::FrmPegaNF*>(&d);
            ASSERT_NE(janela, nullptr) << d.objectName().toStdString();
            janela->setImpressora(&impressao.impressora);
            d.activateWindow();
            QApplication::setActiveWindow(&d);
            QApplication::processEvents();
            d.findChild<QWidget*>(QStringLiteral("Obs3"))->setFocus();
            QApplication::processEvents();
            const std::size_t antes = impressao.gravacao->ended().size();
            script.answer(Answer::Yes);
            tecla(Qt::Key_Return);
            ASSERT_EQ(impressao.gravacao->ended().size(), antes + 1);
            const print::RecordedPage& folha = impressao.gravacao->ended().back()->pages.at(0);
            for (const print::RecordedText& t : folha.texts)
                nota.textos << t.text.trimmed();
            nota.total = arquivos_nf::campoImpresso(folha, janela->impressao().LinhasModelo, 53);
            ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("NúmeroNF"));
            QTest::keyClicks(QApplication::focusWidget(), numero);
            tecla(Qt::Key_Return);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_G, Qt::AltModifier);   // "&Grava Números ..."
            QApplication::processEvents();
            EXPECT_FALSE(d.findChild<QFrame*>(QStringLiteral("Receita"))->isVisible());
            d.reject();
        });
        // "V&enda de Itens", then "&Imprimir Nota Fiscal Avulsa".
        QApplication::setActiveWindow(w.get());
        w->setFocus();
        aperta(Qt::Key_E, Qt::AltModifier);
        if (!QApplication::activePopupWidget()) {
            ADD_FAILURE() << "the sale menu did not open";
            return nota;
        }
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_I);
        QApplication::processEvents();
        return nota;
    }
    static void tecla(int key)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QApplication::processEvents();
    }

    testing_support::TempFolder programa;
    ImpressoraDeTeste impressao;
    Script script;
};

TEST_F(QuantidadeDecimalNF, TheSheetTheRegisterAndTheConvenioFileShowTheQuantityTypedAndItsValueToTheCent)
{
    struct Caso {
        const char *quantidade, *valor, *total, *campo;   // campo: a record's 12-digit amount
        double valorRegistro;
    };
    const Caso casos[] = {
        {"2,3", "2,88", "R$ 2,88", "000000000288", 2.88},
        {"0,1", "0,13", "R$ 0,13", "000000000013", 0.13},
        {"0,3", "0,38", "R$ 0,38", "000000000038", 0.38},
    };
    script.acknowledgeOkBoxes();
    abre([](sales::FrmVendas& janela) { programa::ligaJanelas(janela); });
    for (const Caso& c : casos)
        vendeP001(QString::fromLatin1(c.quantidade));
    // Back to the first sale, read again from the file.
    aperta(Qt::Key_A, Qt::ControlModifier);   // "Venda Anterior"
    aperta(Qt::Key_A, Qt::ControlModifier);
    int venda = 1;
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.quantidade);
        ASSERT_EQ(texto("Documento"), QStringLiteral("0000000%1").arg(venda));
        EXPECT_EQ(linha(1), (QStringList{"001", "P001", "Parafuso Sextavado", QString::fromLatin1(c.quantidade),
                                         "R$ 1,25", QString::fromLatin1(c.total)}));
        const QString nf = QStringLiteral("00070%1").arg(venda);
        const Nota nota = imprimeNota(nf);
        EXPECT_TRUE(nota.textos.contains(QString::fromLatin1(c.quantidade))) << nota.textos.join('|').toStdString();
        EXPECT_TRUE(nota.textos.contains(QString::fromLatin1(c.valor))) << nota.textos.join('|').toStdString();
        EXPECT_EQ(nota.total, QString::fromLatin1(c.total));

        auto p = db_.query(QStringLiteral("SELECT Quantidade, Valor FROM CatProdNF WHERE NNf = ?"), {nf});
        ASSERT_TRUE(p.hasCurrent());
        EXPECT_EQ(p[QStringLiteral("Valor")].toDouble(), c.valorRegistro);

        const QStringList arquivo = arquivos_nf::convenio(db_, QDate::currentDate());
        const QStringList registros54 = arquivos_nf::registros(arquivo, "54", nf);
        ASSERT_EQ(registros54.size(), 1);
        EXPECT_EQ(registros54[0].mid(51, 11), QStringLiteral("%1").arg(
                                                  qRound(QString::fromLatin1(c.quantidade).replace(u',', u'.').toDouble() * 1000),
                                                  11, 10, QLatin1Char('0')));
        EXPECT_EQ(registros54[0].mid(62, 12), QString::fromLatin1(c.campo));   // value of the item
        EXPECT_EQ(registros54[0].mid(86, 12), QString::fromLatin1(c.campo));   // its ICMS base
        const QStringList registros50 = arquivos_nf::registros(arquivo, "50", nf);
        ASSERT_EQ(registros50.size(), 1);
        EXPECT_EQ(registros50[0].mid(56, 13), QLatin1Char('0') + QString::fromLatin1(c.campo));   // total
        EXPECT_EQ(registros50[0].mid(69, 13), QLatin1Char('0') + QString::fromLatin1(c.campo));   // ICMS base

        // The invoice window closed, the sale window is the clerk's again.
        QApplication::setActiveWindow(w.get());
        w->setFocus();
        aperta(Qt::Key_P, Qt::ControlModifier);   // "Próxima Venda"
        ++venda;
    }
    EXPECT_EQ(script.modals(), QStringList(3, QStringLiteral("FrmPegaNF")));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join('\n').toStdString();
}

} // namespace
