// The quotation window's row of amounts and the empty states of its header
// and item grid, typed as a clerk would.

#include "janela_orcamento.h"

#include "app/gravacao.h"
#include "platform/ui/testing.h"

#include <QAction>
#include <QClipboard>
#include <QGuiApplication>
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
    static void cola(const QString& texto)
    {
        QGuiApplication::clipboard()->setText(texto);
        tecla(Qt::Key_A, Qt::ControlModifier);
        tecla(Qt::Key_V, Qt::ControlModifier);
    }
    // Each text pasted over the box leaves it as it was.
    static void recusaColados(QLineEdit* caixa, std::initializer_list<const char*> colados)
    {
        const QString antes = caixa->text();
        for (const char* colado : colados) {
            SCOPED_TRACE(colado);
            cola(QString::fromUtf8(colado));
            EXPECT_EQ(caixa->text(), antes);
        }
    }
    double totalGravado() { return db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(); }
    void salva(quotes::FrmOrca& w, Script& script)
    {
        script.answer(ui::Answer::Yes);   // "Confirma a Alteração ?"
        vaiPara(w.Acrescimo);
        tecla(Qt::Key_S, Qt::ControlModifier);
        ASSERT_EQ(w.ModoOrca(), 0) << script.messageTexts().join(u'\n').toStdString();
    }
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

    // Left untouched, the total is money again; the discount box is entered
    // plain, with the short typing limit, and left as money.
    vaiPara(w->Desconto);
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 180,00"_s);
    EXPECT_EQ(w->Desconto->text(), u"20"_s);
    EXPECT_EQ(w->Desconto->selectedText(), u"20"_s);
    vaiPara(w->PercDesc);
    EXPECT_EQ(w->Desconto->text(), u"R$ 20,00"_s);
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

// Entering an amount box and leaving it without typing changes no figure;
// what is typed is applied to the cent, and the total stored is the one
// the lines give, however long.
TEST_F(CaixasDeValores, TheAmountsKeepTheirFiguresWhenEnteredAndLeftWithoutTyping)
{
    struct Caso {
        const char* nome;
        double preco;                    // of the one line of P01
        QLineEdit* quotes::FrmOrca::*caixa;
        const char* digitado;
        const char* desconto;
        const char* total;
        double gravado;
    };
    const Caso casos[] = {
        {"amount", 2000, &quotes::FrmOrca::Desconto, "1234,56", "R$ 1.234,56", "R$ 765,44", 765.44},
        {"percentage", 24691357.82, &quotes::FrmOrca::PercDesc, "50", "R$ 12.345.678,91", "R$ 12.345.678,91",
         12345678.91},
        {"nothing", 24691357.82, nullptr, "", "R$ 0,00", "R$ 24.691.357,82", 24691357.82},
        {"amount over ten million", 99999999.99, &quotes::FrmOrca::Desconto, "0,01", "R$ 0,01",
         "R$ 99.999.999,98", 99999999.98},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        db().execute(u"DELETE FROM CatOrca"_s);
        db().execute(u"DELETE FROM CatOrcaProd"_s);
        guarda(1, {linha("P01", 1, c.preco)});
        Script script;
        script.acknowledgeOkBoxes();
        auto w = abre();
        w->MenAlt->trigger();
        ASSERT_EQ(w->ModoOrca(), 2);
        if (c.caixa) {
            vaiPara((*w).*c.caixa);
            substitui(QString::fromUtf8(c.digitado)), enter();
        }
        for (const Qt::Key k : {Qt::Key_Return, Qt::Key_Tab, Qt::Key_Return}) {
            vaiPara(w->Desconto);
            tecla(k);
            vaiPara(w->PercAcres);
            EXPECT_EQ(w->Desconto->text(), QString::fromUtf8(c.desconto));
            EXPECT_EQ(w->TotalCompra->text(), QString::fromUtf8(c.total));
        }
        salva(*w, script);
        EXPECT_DOUBLE_EQ(totalGravado(), c.gravado);
        EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
    }
}

// What the clerk types stops at the boxes' typing limits, though what the
// window shows there is longer.
TEST_F(CaixasDeValores, TheTypingLimitsHoldWhatIsTyped)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = alterando();
    const std::pair<QLineEdit*, int> limites[] = {{w->Acrescimo, 10}, {w->Desconto, 10}, {w->TotalCompra, 15}};
    for (const auto& [caixa, limite] : limites) {
        SCOPED_TRACE(caixa->objectName().toStdString());
        vaiPara(caixa);
        substitui(QString(20, u'1'));
        EXPECT_EQ(caixa->text(), QString(limite, u'1'));
        substitui(u"1"_s);
    }
}

// A pasted value must be what the boxes' keys would type: a minus, letters
// or an exponent leave the box as it was, and no line or figure takes them.
TEST_F(CaixasDeValores, PastedValuesAreThoseTheKeysWouldType)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = alterando();
    for (QLineEdit* caixa : {w->PercAcres, w->Acrescimo, w->PercDesc, w->Desconto, w->TotalCompra}) {
        SCOPED_TRACE(caixa->objectName().toStdString());
        vaiPara(caixa);
        recusaColados(caixa, {"-50", "1e5", "-", "5%"});
    }
    w->MenIncLista->trigger();
    ASSERT_EQ(foco(), w->CodProd);
    digita(u"P02"_s), enter();
    enter();
    ASSERT_EQ(foco(), w->Quantidade);
    recusaColados(w->Quantidade, {"-5", "1e5", "x"});
    cola(u"4"_s), enter();
    ASSERT_EQ(foco(), w->PrecoUnitario);
    recusaColados(w->PrecoUnitario, {"-10", "1e5", "-5"});
    enter();
    EXPECT_EQ(grade(*w).first().split(u'|').mid(2, 6).join(u'|'), u"P02|PORCA|4|0|R$ 2,50|R$ 10,00"_s);
    EXPECT_EQ(db().scalar(u"SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P02'"_s).toDouble(), 2.5);
}
