// The instalment panel driven by the keyboard, as a clerk uses it.

#include "sales/gravacao_fixture.h"

#include "platform/ui/masked_edit.h"
#include "platform/ui/testing.h"
#include "sales/GeraConta.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using sales::FimSalvar;

namespace {

// The panel's controls, by their names.
struct Controles {
    explicit Controles(QWidget& p)
        : Label4(p.findChild<QLabel*>(u"Label4"_s)), Option1(p.findChild<QRadioButton*>(u"Option1"_s)),
          Option2(p.findChild<QRadioButton*>(u"Option2"_s)), LblVencto(p.findChild<ui::MaskedEdit*>(u"LblVencto"_s)),
          Text2(p.findChild<QLineEdit*>(u"Text2"_s)), DtEmiss(p.findChild<ui::MaskedEdit*>(u"DtEmiss"_s)),
          CodCont(p.findChild<QComboBox*>(u"CodCont"_s)), Text6(p.findChild<QLineEdit*>(u"Text6"_s)),
          Text7(p.findChild<QLineEdit*>(u"Text7"_s)), Text8(p.findChild<QLineEdit*>(u"Text8"_s)),
          LojaV(p.findChild<QComboBox*>(u"LojaV"_s)), BotAvanca(p.findChild<QPushButton*>(u"BotAvanca"_s)),
          BotOk(p.findChild<QPushButton*>(u"BotOk"_s)), BotRetro(p.findChild<QPushButton*>(u"BotRetro"_s))
    {
    }
    QLabel* Label4;
    QRadioButton *Option1, *Option2;
    ui::MaskedEdit* LblVencto;
    QLineEdit* Text2;
    ui::MaskedEdit* DtEmiss;
    QComboBox* CodCont;
    QLineEdit *Text6, *Text7, *Text8;
    QComboBox* LojaV;
    QPushButton *BotAvanca, *BotOk, *BotRetro;
};

} // namespace

class PainelParcelas : public LojaDeVendas {
protected:
    void SetUp() override
    {
        LojaDeVendas::SetUp();
        g = std::make_unique<sales::GravacaoVenda>(db);
        g->venda = loja_gravacao::novaVenda({loja_gravacao::item(1, 3)}, u"04"_s, 1);
        ui::testing::Script script;
        ASSERT_EQ(g->Salvar(), FimSalvar::Painel);
        painel.aoTerminar = [this](FimSalvar f) { fim = f; };
        painel.abre(*g, db);
        QApplication::setActiveWindow(&painel);
        c = std::make_unique<Controles>(painel);
    }
    static void digita(const QString& teclas) { QTest::keyClicks(QApplication::focusWidget(), teclas); }
    static void tecla(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), k, m);
        QCoreApplication::processEvents();
    }
    QWidget* foco() const { return QApplication::focusWidget(); }
    // "O" pressed, the cash-book question answered Yes: the messages shown.
    QStringList confirma()
    {
        ui::testing::Script script;
        script.answer(ui::Answer::Yes);
        c->BotOk->setFocus();
        tecla(Qt::Key_Space);
        return script.messageTexts();
    }

    std::unique_ptr<sales::GravacaoVenda> g;
    sales::GeraConta painel;
    std::unique_ptr<Controles> c;
    std::optional<FimSalvar> fim;
};

TEST_F(PainelParcelas, OpensOnTheFirstInstalmentWithTheFocusOnConfirm)
{
    EXPECT_TRUE(painel.isVisible());
    EXPECT_EQ(foco(), c->BotOk);
    EXPECT_EQ(c->Label4->text(), u"1 / 3"_s);
    EXPECT_TRUE(c->Option2->isChecked());   // the first instalment is paid at the sale
    EXPECT_FALSE(c->Option1->isEnabled());
    EXPECT_EQ(c->LblVencto->text(), u"10/03/2025"_s);
    EXPECT_EQ(c->Text2->text(), u"R$ 10,00"_s);
    EXPECT_EQ(c->Text6->text(), u"00000001"_s);
    EXPECT_EQ(c->Text8->text(), u"Conta Originária de uma Venda"_s);
    EXPECT_EQ(c->CodCont->currentText(), u"<Nenhum>"_s);
    EXPECT_EQ(c->CodCont->count(), 2);
    EXPECT_EQ(c->LojaV->currentText(), u"LOJA CENTRAL"_s);
    EXPECT_EQ(c->LojaV->itemText(0), u"<Nenhuma>"_s);
    EXPECT_EQ(c->Text6->maxLength(), 15);
    EXPECT_EQ(c->Text7->maxLength(), 10);
}

TEST_F(PainelParcelas, TypedFieldsAreKeptPerInstalmentAndPostedOnConfirm)
{
    const auto antes = retrato();
    tecla(Qt::Key_Right);   // onto "&Retrocede Conta": it stays on the first instalment
    // Paging: Avança on the last one stays there.
    c->BotAvanca->setFocus();
    for (int i = 0; i < 3; ++i)
        tecla(Qt::Key_Space);
    EXPECT_EQ(c->Label4->text(), u"3 / 3"_s);
    EXPECT_TRUE(c->Option1->isChecked());

    // The third instalment: a new due date, an amount typed with a point,
    // a cheque number; Enter walks the fields.
    c->LblVencto->setFocus();
    digita(u"15042025"_s);
    tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), c->Text2);
    digita(u"3.3"_s);
    tecla(Qt::Key_Return);
    EXPECT_EQ(c->Text2->text(), u"R$ 3,30"_s);
    EXPECT_EQ(foco(), c->DtEmiss);
    tecla(Qt::Key_Up);
    EXPECT_EQ(foco(), c->Text2);
    for (int i = 0; i < 5; ++i)
        tecla(Qt::Key_Return);
    EXPECT_EQ(foco(), c->Text7);
    digita(u"123456"_s);
    tecla(Qt::Key_Return);
    EXPECT_EQ(g->parcelas[2].cheque, u"123456"_s);
    EXPECT_EQ(g->parcelas[2].vencimento, u"15/04/2025"_s);

    // Back to the first and forward again: what was typed is still there.
    c->BotRetro->setFocus();
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Space);
    EXPECT_EQ(c->Label4->text(), u"1 / 3"_s);
    c->BotAvanca->setFocus();
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Space);
    EXPECT_EQ(c->Text7->text(), u"123456"_s);
    EXPECT_EQ(retrato(), antes);   // nothing written while the panel is open

    // "O": the paid instalment asks about the cash book.
    const QStringList mensagens = confirma();
    ASSERT_TRUE(fim);
    EXPECT_EQ(*fim, FimSalvar::Postada);
    EXPECT_FALSE(painel.isVisible());
    EXPECT_EQ(mensagens, QStringList{u"Deseja vincular a Conta Recebida ao Caixa ?"_s});
    auto rs = db.query(u"SELECT Vencimento, Valor, Cheque FROM CatContasPR WHERE Linha = 3"_s);
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_EQ(rs.value(0).toDate(), QDate(2025, 4, 15));
    EXPECT_DOUBLE_EQ(rs.value(1).toDouble(), 3.3);
    EXPECT_EQ(rs.value(2).toString(), u"123456"_s);
    EXPECT_EQ(db.scalar(u"SELECT Caixa FROM CatContasPR WHERE Linha = 1"_s).toString(), u"S"_s);
}

TEST_F(PainelParcelas, AWrongFieldKeepsThePanelOpenOnIt)
{
    c->BotAvanca->setFocus();
    tecla(Qt::Key_Space);
    c->DtEmiss->setFocus();
    tecla(Qt::Key_Backspace, Qt::NoModifier);
    c->DtEmiss->clearEntry();
    tecla(Qt::Key_Return);
    const auto antes = retrato();
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    c->BotOk->setFocus();
    tecla(Qt::Key_Space);
    EXPECT_FALSE(fim);
    EXPECT_TRUE(painel.isVisible());
    EXPECT_EQ(script.messageTexts(), QStringList{u"Data Inválida"_s});
    EXPECT_EQ(c->Label4->text(), u"2 / 3"_s);
    EXPECT_EQ(foco(), c->DtEmiss);
    EXPECT_EQ(retrato(), antes);
}

// The amount typed with a thousands point reads as the other amount boxes
// read it; the payment method and the description take no more than their
// fields hold, typed or pasted.
TEST_F(PainelParcelas, TypedAndPastedTextFitsTheInstalmentsFields)
{
    c->BotAvanca->setFocus();
    tecla(Qt::Key_Space);
    tecla(Qt::Key_Space);
    EXPECT_EQ(c->Label4->text(), u"3 / 3"_s);
    c->Text2->setFocus();
    tecla(Qt::Key_A, Qt::ControlModifier);
    digita(u"1.234,56"_s);
    EXPECT_EQ(c->Text2->text(), u"1,234,56"_s);   // the point is typed as a comma
    tecla(Qt::Key_Return);
    EXPECT_EQ(c->Text2->text(), u"R$ 1.234,56"_s);

    auto* Text5 = painel.findChild<QLineEdit*>(u"Text5"_s);
    const QString longo = QString(51, u'X');
    Text5->setFocus();
    tecla(Qt::Key_A, Qt::ControlModifier);
    digita(longo + u"YZ"_s);
    EXPECT_EQ(Text5->text(), longo.left(50));
    c->Text8->setFocus();
    QGuiApplication::clipboard()->setText(u"Conta de uma venda\n"_s + longo);
    tecla(Qt::Key_A, Qt::ControlModifier);
    tecla(Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(c->Text8->text(), (u"Conta de uma venda "_s + longo).left(50));

    confirma();
    ASSERT_TRUE(fim);
    EXPECT_EQ(*fim, FimSalvar::Postada);
    auto rs = db.query(u"SELECT Valor, FormaPgto, Descrição FROM CatContasPR WHERE Linha = 3"_s);
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_DOUBLE_EQ(rs.value(0).toDouble(), 1234.56);
    EXPECT_EQ(rs.value(1).toString(), longo.left(50));
    EXPECT_EQ(rs.value(2).toString(), (u"Conta de uma venda "_s + longo).left(50));
}

// A payment method or a cheque number pasted or typed into its empty box,
// reached by a click, is stored as typed, with no blank in front; a box left
// empty still stores its blank.
TEST_F(PainelParcelas, TextPutIntoAnEmptyBoxIsStoredAsTyped)
{
    auto* Text5 = painel.findChild<QLineEdit*>(u"Text5"_s);
    const auto clica = [](QLineEdit* caixa) {
        QTest::mouseClick(caixa, Qt::LeftButton, {}, QPoint(caixa->width() - 4, caixa->height() / 2));
        QCoreApplication::processEvents();
    };
    EXPECT_TRUE(Text5->text().isEmpty());
    EXPECT_TRUE(c->Text7->text().isEmpty());
    clica(Text5);
    ASSERT_EQ(foco(), Text5);
    QGuiApplication::clipboard()->setText(u"Dinheiro Pix"_s);
    tecla(Qt::Key_V, Qt::ControlModifier);
    clica(c->Text7);
    ASSERT_EQ(foco(), c->Text7);
    digita(u"000123"_s);

    confirma();
    ASSERT_TRUE(fim);
    EXPECT_EQ(*fim, FimSalvar::Postada);
    auto rs = db.query(u"SELECT Linha, FormaPgto, Cheque FROM CatContasPR ORDER BY Linha"_s);
    const QStringList esperado{u"1|Dinheiro Pix|000123"_s, u"2| | "_s, u"3| | "_s};
    QStringList gravado;
    for (; rs.hasCurrent(); rs.moveNext())
        gravado << rs.value(0).toString() + u'|' + rs.value(1).toString() + u'|' + rs.value(2).toString();
    EXPECT_EQ(gravado, esperado);
}
