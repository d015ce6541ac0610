// The quotation window's row of amounts and the empty states of its header
// and item grid, typed as a clerk would.

#include "janela_orcamento.h"

#include "app/gravacao.h"
#include "platform/ui/testing.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <gtest/gtest.h>

using ui::testing::Script;

namespace {

struct CaixasDeValores : JanelaOrcamento {
    CaixasDeValores() { app::estado().NomeLoja = u"LOJA CENTRAL"_s; }

    void guarda(long numero, std::vector<quotes::LinhaOrcamento> linhas)
    {
        quotes::Orcamento o;
        o.numero = numero;
        o.codFuncionario = 1;
        o.codLoja = 1;
        o.dtPedido = QDate(2026, 3, 10);
        o.linhas = std::move(linhas);
        o.total = quotes::somaItens(o.linhas);
        QStringList avisos;
        EXPECT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
    }

    // Quotation 1 with lines summing R$ 200,00, shown and opened for alteration.
    std::unique_ptr<quotes::FrmOrca> alterando()
    {
        guarda(1, {linha("P01", 20, 10)});
        auto w = abre();
        w->MenAlt->trigger();
        EXPECT_EQ(w->ModoOrca(), 2);
        return w;
    }

    static void vaiPara(QWidget* caixa)
    {
        foco();
        caixa->setFocus();
        QApplication::processEvents();
    }
    static void substitui(const QString& texto)
    {
        foco()->setProperty("text", QString());
        digita(texto);
    }
    // A command of the window's menu bar chosen with its access keys.
    static void menu(Qt::Key barra, Qt::Key item)
    {
        tecla(barra, Qt::AltModifier);
        QWidget* aberto = QApplication::activePopupWidget();
        ASSERT_NE(aberto, nullptr);
        QTest::keyClick(aberto, item);
        QApplication::processEvents();
    }
    static QString vazia() { return QString(8, u'|'); }
};

} // namespace

TEST_F(CaixasDeValores, TheAmountsAreTypedAsPlainNumbersAndShownAsMoneyOnceLeft)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = alterando();
    vaiPara(w->PercDesc);
    substitui(u"10"_s), enter();
    ASSERT_EQ(w->Desconto->text(), u"R$ 20,00"_s);
    ASSERT_EQ(w->Acrescimo->text(), u"R$ 0,00"_s);

    // The confirmed percentage moves on to the total, which is typed plain.
    ASSERT_EQ(foco(), w->TotalCompra);
    EXPECT_EQ(w->TotalCompra->text(), u"180"_s);
    EXPECT_EQ(w->TotalCompra->selectedText(), u"180"_s);
    EXPECT_EQ(w->TotalCompra->maxLength(), 15);

    // Left untouched, the total is money again; the discount box is entered
    // plain, with the short typing limit, and left as money.
    vaiPara(w->Desconto);
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 180,00"_s);
    EXPECT_EQ(w->Desconto->text(), u"20"_s);
    EXPECT_EQ(w->Desconto->selectedText(), u"20"_s);
    EXPECT_EQ(w->Desconto->maxLength(), 10);
    vaiPara(w->PercDesc);
    EXPECT_EQ(w->Desconto->text(), u"R$ 20,00"_s);
    EXPECT_EQ(w->Desconto->maxLength(), 18);
    EXPECT_EQ(w->PercDesc->selectedText(), w->PercDesc->text());

    // A discount typed as an amount goes on to the total like the percentage.
    vaiPara(w->Desconto);
    substitui(u"50"_s), enter();
    EXPECT_EQ(foco(), w->TotalCompra);
    EXPECT_EQ(w->PercDesc->text(), u"25,00000"_s);
    EXPECT_EQ(w->TotalCompra->text(), u"150"_s);
    EXPECT_EQ(w->Desconto->text(), u"R$ 50,00"_s);
    EXPECT_TRUE(script.messageTexts().isEmpty());
}

TEST_F(CaixasDeValores, TheUpArrowGoesBackAlongTheAmounts)
{
    auto w = alterando();
    struct Caso {
        QLineEdit* de;
        QLineEdit* para;
    };
    const Caso casos[] = {{w->PercDesc, w->Desconto}, {w->Desconto, w->PercAcres}, {w->PercAcres, w->Acrescimo}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.de->objectName().toStdString());
        vaiPara(c.de);
        const QString antes = c.de->text();
        c.de->setCursorPosition(1);
        tecla(Qt::Key_Up);
        EXPECT_EQ(foco(), c.para);
        EXPECT_EQ(c.de->text(), c.de == w->Desconto ? u"R$ 0,00"_s : antes);
    }
    // From the total the arrow does nothing.
    vaiPara(w->TotalCompra);
    tecla(Qt::Key_Up);
    EXPECT_EQ(foco(), w->TotalCompra);
}

TEST_F(CaixasDeValores, AHundredPercentDiscountIsShownWholeAndKeptBySaving)
{
    struct Caso {
        const char* nome;
        QLineEdit* quotes::FrmOrca::*caixa;
        const char* digitado;
    };
    const Caso casos[] = {
        {"percentage", &quotes::FrmOrca::PercDesc, "100"},
        {"amount", &quotes::FrmOrca::Desconto, "200"},
        {"total", &quotes::FrmOrca::TotalCompra, "0"},
    };
    Script script;
    script.acknowledgeOkBoxes();
    auto w = alterando();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        vaiPara(w->PercAcres);
        substitui(u"5"_s), enter();                     // a surcharge first: the discount replaces it
        vaiPara((*w).*c.caixa);
        substitui(QString::fromUtf8(c.digitado)), enter();
        EXPECT_EQ(w->PercDesc->text(), u"100,00000"_s);
        EXPECT_EQ(w->Desconto->text(), u"R$ 200,00"_s);
        // Where the focus moved on to the total, it is a plain number.
        EXPECT_EQ(w->TotalCompra->text(), c.caixa == &quotes::FrmOrca::TotalCompra ? u"R$ 0,00"_s : u"0"_s);
        EXPECT_EQ(w->PercAcres->text(), u"00,00000"_s);
    }
    EXPECT_TRUE(script.messageTexts().isEmpty());
    script.answer(ui::Answer::Yes);                      // "Confirma a Alteração ?"
    tecla(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_NEAR(db().scalar(u"SELECT PercDesc FROM CatOrca WHERE Documento = 1"_s).toDouble(), 100, 1e-9);
    w.reset();
    w = abre();
    EXPECT_EQ(w->PercDesc->text(), u"100,00000"_s);
    EXPECT_EQ(w->Desconto->text(), u"R$ 200,00"_s);

    // What the clerk types there still stops at 8 characters.
    w->MenAlt->trigger();
    vaiPara(w->PercDesc);
    substitui(u"123456789"_s);
    EXPECT_EQ(w->PercDesc->text(), u"12345678"_s);
    vaiPara(w->PercAcres);
    substitui(u"1234,56789"_s);
    EXPECT_EQ(w->PercAcres->text(), u"1234,567"_s);
}

TEST_F(CaixasDeValores, TheEmptyGridHoldsOneRowNumberedOnlyForAStoredQuotation)
{
    Script script;
    script.acknowledgeOkBoxes();
    {
        // An empty register: the heading and one empty row.
        auto w = abre();
        EXPECT_EQ(grade(*w), QStringList{vazia()});
        EXPECT_EQ(script.messageTexts(), QStringList{u"Cadastro de Orçamentos está Vazio"_s});
    }
    // A stored quotation without lines: its empty row is numbered "001".
    db().execute(u"INSERT INTO CatOrca (Documento, CodCli, CodLoja, CodFuncionario, PercAcres, PercDesc, Total)"
                 u" VALUES (1, 0, 1, 1, 0, 0, 0)"_s);
    auto w = abre();
    EXPECT_EQ(grade(*w), QStringList{u"001"_s + vazia()});

    // A new quotation starts with an unnumbered empty row, and its first
    // item fills it as "001".
    guarda(2, {linha("P01", 1, 10), linha("P02", 2, 2.5)});
    w->Proximo();
    ASSERT_EQ(grade(*w).size(), 2);
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 1);
    EXPECT_EQ(grade(*w), QStringList{vazia()});
    EXPECT_TRUE(w->CodCli->text().isEmpty());
    EXPECT_TRUE(w->NomeCli->text().isEmpty());
    enter(), enter();                                    // no customer: the item panel
    item(u"P03"_s, u"4"_s);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(grade(*w), QStringList{u"001|N*|P03|ARRUELA|4|0|R$ 0,50|R$ 2,00| "_s});
}

TEST_F(CaixasDeValores, DeletingTheLastQuotationLeavesTheHeaderOfAnEmptyOne)
{
    db().execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec) VALUES (16, 'MARIA', 'C')"_s);
    db().execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido) VALUES (2, 'Vendedor', 'vend')"_s);
    guarda(1, {linha("P01", 20, 10)});
    db().execute(u"UPDATE CatOrca SET CodCli = 16, CodFuncionario = 2, PercDesc = 10, Total = 180"_s);
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    ASSERT_EQ(w->NomeCli->text(), u"MARIA"_s);
    ASSERT_EQ(w->lblUsuarioCompra->text(), u"vend"_s);
    script.answer(ui::Answer::Yes);                      // "Confirma Exclusão deste Orçamento ?"
    menu(Qt::Key_O, Qt::Key_E);                          // "&Orçamento", "&Excluir Orçamento"
    ASSERT_TRUE(db().scalar(u"SELECT 1 FROM CatOrca"_s).isNull());
    EXPECT_EQ(w->Documento->text(), u"0"_s);
    EXPECT_EQ(w->Loja->text(), u"LOJA CENTRAL"_s);
    EXPECT_EQ(w->lblUsuarioCompra->text(), u"super"_s);
    EXPECT_EQ(w->DtPedido->displayText(), u"__/__/____"_s);
    EXPECT_EQ(w->Acrescimo->text(), u"R$ 0,00"_s);
    EXPECT_EQ(w->Desconto->text(), u"R$ 0,00"_s);
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 0,00"_s);
    EXPECT_EQ(w->PercAcres->text(), u"00,00000"_s);
    EXPECT_EQ(w->PercDesc->text(), u"00,00000"_s);
    // Nothing of the deleted quotation stays shown.
    EXPECT_TRUE(w->CodCli->text().isEmpty());
    EXPECT_TRUE(w->NomeCli->text().isEmpty());
    EXPECT_EQ(grade(*w), QStringList{vazia()});
    EXPECT_EQ(script.pendingAnswers(), 0);
}
