// Prices at the edge of what the product window takes: the correction
// stores none it could not show, the window shows every stored figure whole,
// and no check turns a stored figure into 0.

#include "produtos_fixture.h"

#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "registers/FrmCorrPreco.h"
#include "registers/FrmProdServ.h"
#include "registers/produtos_correcao.h"
#include "support/celulas_inteiras.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

using namespace registers;
using ui::Answer;

namespace {

template <typename T = QLineEdit>
T* caixa(QWidget& janela, const char* nome)
{
    T* w = janela.findChild<T*>(QString::fromUtf8(nome));
    if (!w)
        ADD_FAILURE() << "no control " << nome;
    return w;
}

void teclaEm(QWidget& janela, int k)
{
    QTest::keyClick(janela.focusWidget() ? janela.focusWidget() : &janela, Qt::Key(k));
    QApplication::processEvents();
}

} // namespace

using PrecosNoLimite = LojaDeProdutos;

// Each new price is the reference times the factor on the exact decimals,
// rounded once; a price past the window's limit, or below 0, refuses the
// whole run and names its products.
TEST_F(PrecosNoLimite, CorrecaoArredondaUmaVezERecusaOQueAJanelaNaoMostra)
{
    const struct {
        const char* nome;
        double compra, venda;
        Correcao correcao;
        double esperado;          // the product's new target price
        const char* fora;         // the products refused, "|" between them
        double margem;            // LucroBruto afterwards
    } casos[] = {
        {"0,58 + 25 % is 0,725, rounded once to 0,73", 0.58, 0.58, {1, 0, Regra::Porcentagem, 25}, 0.73, "", 25.86207},
        {"1,99 + 12,5 % is 2,23875: 2,24", 1.99, 0, {1, 0, Regra::Porcentagem, 12.5}, 2.24, "", 12.56281},
        {"the purchase price + 10 %", 10, 12, {0, 0, Regra::Porcentagem, 10}, 11, "", 9.09091},
        {"10 % on 999.999,00 is 1.099.998,90: refused", 999999, 999999, {1, 1, Regra::Porcentagem, 10}, 999999, "A - ALFA", 0},
        {"999.999,99 is the first sale price's limit", 999999, 999999, {1, 1, Regra::Valor, 999999.99}, 999999.99, "", 0.0001},
        {"the list price takes 999.999,99 too", 999999, 999999, {4, 1, Regra::Valor, 999999.99}, 999999.99, "", 0},
        {"and stops there", 999999, 999999, {4, 1, Regra::Valor, 1000000}, 0, "A - ALFA|B - BETA", 0},
        {"-150 % gives a negative price: refused", 10, 10, {1, 1, Regra::Porcentagem, -150}, 10, "A - ALFA|B - BETA", 0},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.nome);
        db_.execute(QStringLiteral("DELETE FROM CatItem"));
        db_.execute(QStringLiteral("DELETE FROM CatEstoque"));
        item(QStringLiteral("A"), QStringLiteral("ALFA"), QStringLiteral("P"), c.compra, c.venda);
        item(QStringLiteral("B"), QStringLiteral("BETA"), QStringLiteral("P"), 5, 5);
        const QString alvo = campoDoPreco(c.correcao.alvo);
        const double antes = campo(QStringLiteral("B"), alvo).toDouble();
        QStringList fora;
        const ResultadoCorrecao r = CorrigePrecos(db_, {}, c.correcao, &fora);
        if (*c.fora) {
            EXPECT_EQ(r, ResultadoCorrecao::ForaDoLimite);
            EXPECT_EQ(fora, QString::fromUtf8(c.fora).split(u'|'));
            // Nothing changed, not even a product that would have fitted.
            EXPECT_DOUBLE_EQ(campo(QStringLiteral("B"), alvo).toDouble(), antes);
            EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("PreçoVenda1")).toDouble(), c.venda);
            continue;
        }
        EXPECT_EQ(r, ResultadoCorrecao::Corrigido);
        EXPECT_TRUE(fora.isEmpty());
        EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), alvo).toDouble(), c.esperado);
        EXPECT_DOUBLE_EQ(campo(QStringLiteral("A"), QStringLiteral("LucroBruto")).toDouble(), c.margem);
    }
}

// The window asks, and a refused run says which products and why, and
// leaves the choices for the clerk to mend.
TEST_F(PrecosNoLimite, AJanelaDeCorrecaoNomeiaOsProdutosForaDoLimite)
{
    item(QStringLiteral("0000000000001"), QStringLiteral("TORNO"), QStringLiteral("P"), 999999, 999999);
    item(QStringLiteral("0000000000002"), QStringLiteral("BUCHA"), QStringLiteral("P"), 1, 1);
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmCorrPreco k;
    k.show();
    QComboBox* alvo = caixa<QComboBox>(k, "PrecoAtualizar");
    alvo->setFocus();
    teclaEm(k, Qt::Key_Down);   // Preço de Venda
    ASSERT_EQ(alvo->currentIndex(), 1);
    QLineEdit* p = caixa(k, "PorcentCorrecao");
    p->setFocus();
    p->selectAll();
    QTest::keyClicks(p, QStringLiteral("10"));
    script.answer(Answer::Yes);   // "Confirma Correção de Preços ?"
    teclaEm(k, Qt::Key_F6);
    ASSERT_EQ(script.messages().size(), 2u);
    EXPECT_EQ(script.messages()[1].text,
              QStringLiteral("Nenhum preço foi corrigido ! O novo Preço de Venda destes Produtos/Serviços ficaria "
                             "fora do limite de R$ 0,00 a R$ 999.999,99:\r0000000000001 - TORNO"));
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("0000000000001"), QStringLiteral("PreçoVenda1")).toDouble(), 999999);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("0000000000002"), QStringLiteral("PreçoVenda1")).toDouble(), 1);
    EXPECT_EQ(alvo->currentIndex(), 1);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();
}

// A figure stored past the box's limit (as an older correction or a sale's
// price update left it) shows whole; changing only the description saves it
// as it is, and a refused typed price gives the stored figure back.
TEST_F(PrecosNoLimite, OProdutoMostraEGuardaOPrecoGuardadoInteiro)
{
    item(QStringLiteral("P1"), QStringLiteral("TORNO"), QStringLiteral("P"), 999999, 1099998.9);
    db_.execute(QStringLiteral("UPDATE CatItem SET PreçoLista = 999999, LucroBruto = 10"));
    ui::testing::Script script;
    script.acknowledgeOkBoxes();
    FrmProdServ w;
    w.show();
    EXPECT_EQ(caixa(w, "PreçoVenda")->text(), QStringLiteral("R$ 1.099.998,90"));
    EXPECT_EQ(caixa(w, "PreçoLista")->text(), QStringLiteral("R$ 999.999,00"));

    w.acao(QStringLiteral("MenAlterar"))->trigger();
    QLineEdit* descricao = caixa(w, "Descrição");
    descricao->setFocus();
    descricao->selectAll();
    QTest::keyClicks(descricao, QStringLiteral("TORNO GRANDE"));
    script.answer(Answer::Yes);   // "Confirma a Alteração ?"
    w.acao(QStringLiteral("MenSalvar"))->trigger();
    EXPECT_EQ(script.messageTexts(), QStringList{QStringLiteral("Confirma a Alteração ?")});
    EXPECT_EQ(campo(QStringLiteral("P1"), QStringLiteral("Descrição")).toString(), QStringLiteral("TORNO GRANDE"));
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoVenda1")).toDouble(), 1099998.9);
    EXPECT_NEAR(campo(QStringLiteral("P1"), QStringLiteral("LucroBruto")).toDouble(), 10, 1e-9);
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoLista")).toDouble(), 999999);

    // A typed price past the limit is refused; the box goes back to the
    // stored figure, and saving keeps it.
    w.acao(QStringLiteral("MenAlterar"))->trigger();
    QLineEdit* venda = caixa(w, "PreçoVenda");
    venda->setFocus();
    venda->selectAll();
    QTest::keyClicks(venda, QStringLiteral("1000000"));
    teclaEm(w, Qt::Key_Return);
    EXPECT_EQ(script.messageTexts().last(), QStringLiteral("Valor inválido : o maior preço aceito é R$ 999.999,99"));
    EXPECT_EQ(venda->text(), QStringLiteral("R$ 1.099.998,90"));
    script.answer(Answer::Yes);
    w.acao(QStringLiteral("MenSalvar"))->trigger();
    EXPECT_DOUBLE_EQ(campo(QStringLiteral("P1"), QStringLiteral("PreçoVenda1")).toDouble(), 1099998.9);
    EXPECT_TRUE(script.finished()) << script.errors().join('\n').toStdString();

    // The correction window's list shows it whole too.
    FrmCorrPreco k;
    k.show();
    ASSERT_EQ(k.lista()->recordCount(), 1);
    EXPECT_EQ(k.lista()->cellText(0, 4), QStringLiteral("R$ 1.099.998,90"));
    confereCelulas(k.lista());
}
