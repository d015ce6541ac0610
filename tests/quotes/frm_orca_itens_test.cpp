// The quotation window's item panel, item commands, customer look-ups and
// surcharge box, typed as a clerk would.

#include "janela_orcamento.h"

#include "app/gravacao.h"
#include "app/procura_fixture.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/testing.h"
#include "support/peer.h"

#include <QAction>
#include <QGroupBox>
#include <QPushButton>
#include <QLabel>
#include <gtest/gtest.h>

using ui::testing::Script;

namespace {

struct ItensOrcamento : JanelaOrcamento {
    ItensOrcamento()
    {
        db().execute(u"INSERT INTO CatItem (Coditem, Descrição, Tipo, Bloqueio, PreçoVenda1) VALUES"
                     u" ('P04', 'TRAVA', 'P', -1, 7), ('S01', 'MONTAGEM', 'S', 0, 40)"_s);
        db().execute(u"INSERT INTO CatFicha (Código, Nome, ClienFornec, Bloqueio) VALUES"
                     u" (16, 'JOANA SILVA', 'A', 0), (17, 'JOAQUIM', 'F', 0), (18, 'JOAO BLOQ', 'C', -1)"_s);
    }

    // A new quotation with no customer, its item panel open.
    std::unique_ptr<quotes::FrmOrca> novoComPainel()
    {
        auto w = abre();
        tecla(Qt::Key_N, Qt::ControlModifier);
        enter(), enter();                      // no code, no name: the item panel
        return w;
    }

    // A stored quotation with `linhas`, shown and opened for alteration.
    std::unique_ptr<quotes::FrmOrca> alterando(std::vector<quotes::LinhaOrcamento> linhas)
    {
        quotes::Orcamento o;
        o.numero = 1;
        o.codFuncionario = 1;
        o.linhas = std::move(linhas);
        QStringList avisos;
        EXPECT_TRUE(app::gravaTudoOuNada(db(), [&] { quotes::gravaOrcamento(db(), o, true, avisos); }));
        auto w = abre();
        w->Alterar();
        EXPECT_EQ(w->ModoOrca(), 2);
        return w;
    }

    // A clerk without the right to alter products (right 8).
    void semDireito8()
    {
        db().execute(u"INSERT INTO CatTecnico (Código, Nome, uApelido, uPermissaoVendas) VALUES (2, 'Caixa', 'caixa', ?)"_s,
                     {QString(7, u'S') + u'N' + QString(71, u'S')});
        app::estado().CodUsuario = 2;
    }

    // Answers the pick list: notes column `coluna` of every row listed and
    // picks row `linha` with Enter (none when the list is empty).
    static Script::ModalHandler escolhe(QStringList& listados, int coluna, int linha = 0)
    {
        return [&listados, coluna, linha](QDialog& d) {
            auto* g = d.findChild<ui::DataGrid*>(u"DBGrid1"_s);
            QApplication::processEvents();   // an empty list reports itself and closes
            for (int r = 0; r < g->recordCount(); ++r)
                listados << g->cellText(r, coluna);
            if (!d.isVisible())
                return;
            procura_teste::solta(g, Qt::Key_Return);   // the Enter that opened it
            for (int i = 0; i < linha; ++i)
                procura_teste::tecla(g, Qt::Key_Down);
            procura_teste::tecla(g, Qt::Key_Return);
        };
    }

    // The focus put into a box, after what the window had asked for.
    static void vaiPara(QWidget* caixa)
    {
        foco();
        caixa->setFocus();
    }

    static void substitui(const QString& texto)
    {
        foco()->setProperty("text", QString());
        digita(texto);
    }
};

TEST_F(ItensOrcamento, ProductsAreFoundByPartOfTheirCodeOrDescriptionThroughThePickList)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    ASSERT_EQ(foco(), w->CodProd);
    auto* painel = w->findChild<QGroupBox*>(u"PainelProdutos"_s);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(painel->title(), u"Incluir Itens no Orçamento   "_s);
    EXPECT_EQ(w->findChild<QLabel*>(u"LabInfPreço"_s)->text(), u"Utilizando Preço de Venda 1"_s);
    EXPECT_FALSE(w->DtPedido->isVisible());

    // Part of a code: the unblocked products containing it, in code order.
    QStringList listados;
    script.modal(escolhe(listados, 0, 1));
    digita(u"p0"_s), enter();
    EXPECT_EQ(listados, (QStringList{u"P01"_s, u"P02"_s, u"P03"_s}));
    EXPECT_EQ(w->CodProd->text(), u"P02"_s);
    EXPECT_EQ(w->DescProd->text(), u"PORCA"_s);
    ASSERT_EQ(foco(), w->DescProd);
    EXPECT_FALSE(w->Quantidade->isEnabled());
    enter();                                   // the description takes the product
    ASSERT_EQ(foco(), w->Quantidade);
    EXPECT_EQ(w->Disp->text(), u"100"_s);
    EXPECT_EQ(w->PrecoUnitario->text(), u"R$ 2,50"_s);
    digita(u"2"_s), enter(), enter();
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    ASSERT_EQ(foco(), w->CodProd);

    // Part of a description, from the description box.
    tecla(Qt::Key_Return);                     // an empty code moves on
    ASSERT_EQ(foco(), w->DescProd);
    listados.clear();
    script.modal(escolhe(listados, 2));
    digita(u"ru"_s), enter();
    EXPECT_EQ(listados, QStringList{u"ARRUELA"_s});
    ASSERT_EQ(foco(), w->Quantidade);
    EXPECT_EQ(w->CodProd->text(), u"P03"_s);

    // A service shows "Serviço"; a blocked product is refused by its code.
    tecla(Qt::Key_Up), tecla(Qt::Key_Up);
    ASSERT_EQ(foco(), w->CodProd);
    substitui(u"S01"_s), enter(), enter();
    EXPECT_EQ(w->Disp->text(), u"Serviço"_s);
    tecla(Qt::Key_Up), tecla(Qt::Key_Up);
    substitui(u"P04"_s), enter();
    EXPECT_EQ(script.messageTexts().last(), u"Item Bloqueado !"_s);
    EXPECT_EQ(w->CodProd->text(), QString());
    EXPECT_EQ(w->DescProd->text(), QString());

    // Nothing contains the text: the list says so and empties both boxes.
    tecla(Qt::Key_Up);
    listados.clear();
    script.modal(escolhe(listados, 0));
    substitui(u"XYZ"_s), enter();
    EXPECT_TRUE(listados.isEmpty());
    EXPECT_EQ(script.messageTexts().last(), u"Não existem Produtos cadastrados com esta condição !"_s);
    EXPECT_EQ(w->CodProd->text(), QString());
    EXPECT_EQ(script.modals(), QStringList(3, u"FrmFP"_s));
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

TEST_F(ItensOrcamento, CustomersAreFoundByCodeOrByPartOfTheirNameThroughThePickList)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = abre();
    tecla(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(foco(), w->CodCli);
    digita(u"16"_s), enter();                  // a customer and supplier
    EXPECT_EQ(w->NomeCli->text(), u"JOANA SILVA"_s);
    ASSERT_EQ(foco(), w->NomeCli);
    tecla(Qt::Key_Up);
    substitui(u"18"_s), enter();               // blocked: both boxes emptied, no message
    EXPECT_EQ(w->CodCli->text(), QString());
    EXPECT_EQ(w->NomeCli->text(), QString());
    EXPECT_EQ(script.messageTexts(), QStringList{u"Cadastro de Orçamentos está Vazio"_s});

    // Tab looks the code up quietly: a customer gives his name, anything else
    // empties both boxes.
    tecla(Qt::Key_Up);
    substitui(u"15"_s), tecla(Qt::Key_Tab);
    EXPECT_EQ(w->NomeCli->text(), u"JOAO"_s);
    tecla(Qt::Key_Up);
    substitui(u"17"_s), tecla(Qt::Key_Tab);    // a supplier only
    EXPECT_EQ(w->CodCli->text(), QString());
    EXPECT_EQ(w->NomeCli->text(), QString());

    // Part of a name: customers only, unblocked, in name order.
    ASSERT_EQ(foco(), w->NomeCli);
    QStringList listados;
    script.modal(escolhe(listados, 1, 1));
    digita(u"joa"_s), enter();
    EXPECT_EQ(listados, (QStringList{u"JOANA SILVA"_s, u"JOAO"_s}));
    EXPECT_EQ(w->CodCli->text(), u"00015"_s);
    EXPECT_EQ(w->NomeCli->text(), u"JOAO"_s);
    ASSERT_EQ(foco(), w->CodProd);             // item entry follows
    EXPECT_TRUE(w->findChild<QLabel*>(u"LblCli"_s)->isVisible());
    EXPECT_EQ(w->findChild<QLabel*>(u"Cliente"_s)->text(), u"JOAO"_s);
    tecla(Qt::Key_Escape);
    EXPECT_FALSE(w->findChild<QLabel*>(u"Cliente"_s)->isVisible());
    EXPECT_FALSE(w->findChild<QGroupBox*>(u"PainelProdutos"_s)->isVisible());
    EXPECT_TRUE(w->DtPedido->isVisible());
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

TEST_F(ItensOrcamento, TheUnitPriceBoxRefusesPricesOutOfRangeAndPutsBackTheListPrice)
{
    struct Caso {
        const char* digitado;
        bool aceito;
    };
    const Caso casos[] = {
        {"0", false}, {"", false}, {",", false}, {"1,2,3", false},
        {"1000000", false}, {"999999,995", false}, {"999999,99", true},
    };
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    digita(u"P01"_s), enter(), enter();
    digita(u"1"_s), enter();
    ASSERT_EQ(foco(), w->PrecoUnitario);
    EXPECT_EQ(w->PrecoUnitario->text(), u"10"_s);   // a plain number while typed
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        if (c.aceito)
            script.answer(ui::Answer::No);       // the price list stays as it is
        substitui(QString::fromUtf8(c.digitado)), enter();
        if (c.aceito)
            break;
        EXPECT_EQ(script.messageTexts().last(), u"Preço Inválido"_s);
        EXPECT_EQ(w->PrecoUnitario->text(), u"10"_s);
        ASSERT_EQ(foco(), w->PrecoUnitario);
        EXPECT_TRUE(w->orcamento().linhas.empty());
    }
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_EQ(w->orcamento().linhas[0].preco, 999999.99);
    EXPECT_EQ(db().scalar(u"SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P01'"_s).toDouble(), 10);

    // A price equal in value to the list price asks nothing.
    const auto perguntas = script.messageTexts().size();
    digita(u"P02"_s), enter(), enter();
    digita(u"1"_s), enter();
    substitui(u"2,50"_s), enter();
    EXPECT_EQ(script.messageTexts().size(), perguntas);
    EXPECT_EQ(w->orcamento().linhas.size(), 2u);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(ItensOrcamento, WithoutTheRightToAlterProductsTheListPriceIsTakenAndNeverWritten)
{
    semDireito8();
    app::estado().config.QtdeOrc = false;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    // The product taken by its description is entered at once: quantity 1, list price.
    enter();
    ASSERT_EQ(foco(), w->DescProd);
    digita(u"PORCA"_s), enter();
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_EQ(w->orcamento().linhas[0].quantidade, 1);
    EXPECT_EQ(w->orcamento().linhas[0].preco, 2.5);
    EXPECT_EQ(foco(), w->CodProd);             // ready for the next item
    // Nor can a line be altered: there is nothing he may change.
    tecla(Qt::Key_Escape);
    w->ListaItens->setCurrentCell(0, 0);
    tecla(Qt::Key_F7);
    EXPECT_EQ(script.messageTexts().last(), u"Não há nada a alterar nesta configuração !"_s);
    EXPECT_EQ(foco(), w->TotalCompra);
}

TEST_F(ItensOrcamento, AChangedPriceIsOfferedToTheListOfTheQuotation)
{
    // Table: list, purchase price, typed price → what the product register holds.
    struct Caso {
        const char* lista;
        double compra;
        const char* digitado;
        double venda1, venda2, lucro;
    };
    const Caso casos[] = {
        {"1", 10, "12,50", 12.5, 99, 25},      // list 1: the margin follows
        {"1", 0, "12", 12, 99, 0},             // no purchase price: no margin
        {"2", 10, "120", 10, 120, -1},         // list 2: the margin stays
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.lista);
        db().execute(u"UPDATE CatItem SET PreçoVenda1 = 10, PreçoVenda2 = 99, PreçoCompra = ?, LucroBruto = -1"
                     u" WHERE Coditem = 'P01'"_s,
                     {c.compra});
        app::estado().config.QualPreçoOrc = QString::fromUtf8(c.lista);
        Script script;
        script.acknowledgeOkBoxes();
        auto w = novoComPainel();
        digita(u"P01"_s), enter(), enter();
        digita(u"1"_s), enter();
        script.answer(ui::Answer::Yes);
        substitui(QString::fromUtf8(c.digitado)), enter();
        EXPECT_EQ(script.messageTexts().last(), u"Deseja alterar o Preço de Venda do Cadastro de Produtos ?"_s);
        auto r = db().query(u"SELECT PreçoVenda1, PreçoVenda2, LucroBruto FROM CatItem WHERE Coditem = 'P01'"_s);
        EXPECT_DOUBLE_EQ(r.value(0).toDouble(), c.venda1);
        EXPECT_DOUBLE_EQ(r.value(1).toDouble(), c.venda2);
        EXPECT_DOUBLE_EQ(r.value(2).toDouble(), c.lucro);
        ASSERT_EQ(w->orcamento().linhas.size(), 1u);
        EXPECT_EQ(w->orcamento().linhas[0].preco, data::parseNumber(QString::fromUtf8(c.digitado)).value());
    }
}

// A price typed with three decimals and written into the register with
// "Sim" is kept in cents there and in the line, which adds up from it.
TEST_F(ItensOrcamento, APriceWithThreeDecimalsIsWrittenInCents)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    digita(u"P01"_s), enter(), enter();
    digita(u"3"_s), enter();
    script.answer(ui::Answer::Yes);
    substitui(u"1,005"_s), enter();
    EXPECT_EQ(script.messageTexts().last(), u"Deseja alterar o Preço de Venda do Cadastro de Produtos ?"_s);
    EXPECT_EQ(db().scalar(u"SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P01'"_s).toDouble(), 1.01);
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_EQ(w->orcamento().linhas[0].preco, 1.01);
    EXPECT_EQ(w->ListaItens->item(0, 6)->text(), u"R$ 1,01"_s);
    EXPECT_EQ(w->ListaItens->item(0, 7)->text(), u"R$ 3,03"_s);
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 3,03"_s);
}

TEST_F(ItensOrcamento, ALineIsAlteredInTheGridUnlessItWasAlreadySold)
{
    auto w = alterando({linha("P01", 3, 10), linha("P02", 2, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    w->ListaItens->setCurrentCell(0, 0);       // P01, the top line
    vaiPara(w->ListaItens);
    digita(u"001"_s);                          // typing in the grid changes nothing
    EXPECT_EQ(w->ListaItens->currentRow(), 0);
    tecla(Qt::Key_F7);
    ASSERT_EQ(foco(), w->Quantidade);
    EXPECT_EQ(w->findChild<QGroupBox*>(u"PainelProdutos"_s)->title(), u"Alterar Item do Orçamento   "_s);
    EXPECT_EQ(w->CodProd->text(), u"P01"_s);
    EXPECT_FALSE(w->CodProd->isEnabled());
    EXPECT_FALSE(w->DescProd->isEnabled());
    EXPECT_EQ(w->Disp->text(), u"100"_s);
    EXPECT_EQ(w->PrecoFinal->text(), u"R$ 30,00"_s);
    EXPECT_FALSE(w->MenSalvar->isEnabled());
    substitui(u"5"_s), enter();
    ASSERT_EQ(foco(), w->PrecoUnitario);
    script.answer(ui::Answer::No);
    substitui(u"9"_s), enter();
    EXPECT_EQ(grade(*w), (QStringList{u"002|N*|P01|PARAFUSO|5|0|R$ 9,00|R$ 45,00| "_s,
                                      u"001|N*|P02|PORCA|2|0|R$ 2,50|R$ 5,00| "_s}));
    EXPECT_EQ(w->TotalCompra->text(), u"50"_s);   // typed plain while it has the focus
    EXPECT_EQ(foco(), w->TotalCompra);         // the panel closed
    EXPECT_TRUE(w->MenSalvar->isEnabled());
    EXPECT_EQ(db().scalar(u"SELECT PreçoVenda1 FROM CatItem WHERE Coditem = 'P01'"_s).toDouble(), 10);

    // Without the right to alter products only the quantity changes; the
    // button does what F7 does.
    semDireito8();
    w->ListaItens->setCurrentCell(1, 0);
    w->findChild<QPushButton*>(u"BotAlProduto"_s)->click();
    EXPECT_FALSE(w->PrecoUnitario->isEnabled());
    substitui(u"4"_s), enter();
    EXPECT_EQ(grade(*w)[1], u"001|N*|P02|PORCA|4|0|R$ 2,50|R$ 10,00| "_s);

    // A line sold in part is refused; so is an empty list.
    db().execute(u"UPDATE CatOrcaProd SET Status = 'P*', QuantBaixada = 1 WHERE CodProd = 'P02'"_s);
    w.reset();
    w = abre();
    w->Alterar();
    w->ListaItens->setCurrentCell(1, 0);
    tecla(Qt::Key_F7);
    EXPECT_EQ(script.messageTexts().last(), u"Produto já baixado ou baixado parcialmente !"_s);
    EXPECT_FALSE(w->CodProd->isEnabled());
    w.reset();
    w = novoComPainel();
    tecla(Qt::Key_Escape);
    tecla(Qt::Key_F7);
    EXPECT_EQ(script.messageTexts().last(), u"Não existem produtos no Orçamento !"_s);
    EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Information);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

// Esc in the item panel drops a typed quantity or price only by the
// question; "Não" goes back to the panel with everything typed. With
// nothing typed the panel closes asking nothing.
TEST_F(ItensOrcamento, EscInTheItemPanelAsksBeforeDroppingWhatWasTyped)
{
    auto w = alterando({linha("P01", 3, 10), linha("P02", 2, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    auto* painel = w->findChild<QGroupBox*>(u"PainelProdutos"_s);
    w->ListaItens->setCurrentCell(0, 0);
    vaiPara(w->ListaItens);
    tecla(Qt::Key_F7);
    ASSERT_EQ(foco(), w->Quantidade);
    tecla(Qt::Key_Escape);                     // nothing typed
    EXPECT_FALSE(painel->isVisible());
    EXPECT_TRUE(script.messages().empty());

    w->ListaItens->setCurrentCell(0, 0);
    w->findChild<QPushButton*>(u"BotAlProduto"_s)->click();
    ASSERT_EQ(foco(), w->Quantidade);
    substitui(u"5"_s);
    script.answer(ui::Answer::No);
    tecla(Qt::Key_Escape);
    ASSERT_EQ(script.messageTexts(), QStringList{u"Deseja abandonar as alterações ?"_s});
    EXPECT_EQ(script.messages().back().buttons, ui::MsgButtons::YesNo);
    EXPECT_EQ(script.messages().back().defaultButton, ui::MsgDefault::Second);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(w->Quantidade->text(), u"5"_s);
    EXPECT_EQ(foco(), w->Quantidade);
    enter();
    ASSERT_EQ(foco(), w->PrecoUnitario);
    substitui(u"9"_s);
    script.answer(ui::Answer::No);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(script.messageTexts().size(), 2);
    EXPECT_TRUE(painel->isVisible());
    EXPECT_EQ(w->Quantidade->text(), u"5"_s);
    EXPECT_EQ(w->PrecoUnitario->text(), u"9"_s);
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(script.messageTexts().size(), 3);
    EXPECT_FALSE(painel->isVisible());
    EXPECT_EQ(grade(*w), (QStringList{u"002|N*|P01|PARAFUSO|3|0|R$ 10,00|R$ 30,00| "_s,
                                      u"001|N*|P02|PORCA|2|0|R$ 2,50|R$ 5,00| "_s}));
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(ItensOrcamento, WithoutTypedQuantitiesAnAlterationChangesThePriceOnly)
{
    app::estado().config.QtdeOrc = false;
    auto w = alterando({linha("P02", 3, 2.5)});
    Script script;
    script.acknowledgeOkBoxes();
    w->ListaItens->setCurrentCell(0, 0);
    tecla(Qt::Key_F7);
    ASSERT_EQ(foco(), w->PrecoUnitario);
    EXPECT_FALSE(w->Quantidade->isEnabled());
    EXPECT_EQ(w->PrecoFinal->text(), u"R$ 7,50"_s);
    script.answer(ui::Answer::No);
    substitui(u"3"_s), enter();
    EXPECT_EQ(grade(*w), QStringList{u"001|N*|P02|PORCA|3|0|R$ 3,00|R$ 9,00| "_s});
    EXPECT_EQ(foco(), w->TotalCompra);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(ItensOrcamento, DeletingALineAsksFirstRenumbersAndDropsSurchargeAndDiscount)
{
    auto w = alterando({linha("P01", 1, 10), linha("P02", 2, 2.5), linha("P03", 4, 0.5)});
    Script script;
    script.acknowledgeOkBoxes();
    vaiPara(w->PercDesc);
    substitui(u"10"_s), enter();
    EXPECT_EQ(w->TotalCompra->text(), u"15,3"_s);   // the focus moved on to it: a plain number

    // No keeps the line, and leaves the entry open all the same.
    w->ListaItens->setCurrentCell(1, 0);
    script.answer(ui::Answer::No);
    tecla(Qt::Key_F4);
    EXPECT_EQ(script.messageTexts().last(), u"Confirma a exclusão do item '002' do Orçamento ?"_s);
    EXPECT_EQ(w->orcamento().linhas.size(), 3u);
    EXPECT_TRUE(w->MenSalvar->isEnabled());
    EXPECT_EQ(foco(), w->TotalCompra);

    // Yes: the middle line goes, the others are numbered again from the top.
    w->ListaItens->setCurrentCell(1, 0);
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_F4);
    EXPECT_EQ(grade(*w), (QStringList{u"002|N*|P01|PARAFUSO|1|0|R$ 10,00|R$ 10,00| "_s,
                                      u"001|N*|P03|ARRUELA|4|0|R$ 0,50|R$ 2,00| "_s}));
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 12,00"_s);
    EXPECT_EQ(w->PercDesc->text(), u"00,00000"_s);
    EXPECT_EQ(w->Desconto->text(), u"R$ 0,00"_s);

    // Down to no line at all: the total is 0.
    for (int i = 0; i < 2; ++i) {
        w->ListaItens->setCurrentCell(0, 0);
        script.answer(ui::Answer::Yes);
        tecla(Qt::Key_F4);
    }
    EXPECT_EQ(grade(*w), QStringList{QString(8, u'|')});   // the heading and one empty row
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 0,00"_s);
    tecla(Qt::Key_F4);
    EXPECT_EQ(script.messageTexts().last(), u"Não existem produtos no Orçamento !"_s);
    EXPECT_EQ(script.pendingAnswers(), 0);
}

TEST_F(ItensOrcamento, TheSurchargeBoxTurnsAnAmountIntoAPercentageOfTheLines)
{
    // Lines summing R$ 200,00; each case typed into the surcharge box.
    struct Caso {
        const char* digitado;
        const char* percAcres;
        const char* total;
        const char* mensagem;
    };
    const Caso casos[] = {
        // The total, where the focus moves on, is typed as a plain number.
        {"10", "05,00000", "210", nullptr},
        {"", "00,00000", "200", nullptr},      // empty counts as 0
        {"5.5", "02,75000", "205,5", nullptr},   // the dot is the decimal comma
        {"12x5", "07,50000", "215", nullptr},  // a letter acts as Backspace
    };
    auto w = alterando({linha("P01", 20, 10)});
    Script script;
    script.acknowledgeOkBoxes();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.digitado);
        vaiPara(w->PercDesc);
        substitui(u"10"_s), enter();               // a discount first: the surcharge replaces it
        vaiPara(w->Acrescimo);
        EXPECT_EQ(foco(), w->Acrescimo);
        EXPECT_EQ(w->Acrescimo->selectedText(), w->Acrescimo->text());
        EXPECT_FALSE(w->Acrescimo->text().startsWith(u"R$"_s));   // a plain number while typed
        QTest::keyClick(foco(), Qt::Key_Backspace);
        digita(QString::fromUtf8(c.digitado)), enter();
        EXPECT_EQ(w->PercAcres->text(), QString::fromUtf8(c.percAcres));
        EXPECT_EQ(w->TotalCompra->text(), QString::fromUtf8(c.total));
        EXPECT_EQ(w->Desconto->text(), u"R$ 0,00"_s);
        EXPECT_EQ(w->PercDesc->text(), u"00,00000"_s);
        EXPECT_EQ(foco(), w->TotalCompra);
        EXPECT_TRUE(w->Acrescimo->text().startsWith(u"R$"_s));    // money once left
    }
    EXPECT_TRUE(script.messageTexts().isEmpty());
    // The Up arrows: from the percentage to the amount, from the amount to
    // the customer's name.
    vaiPara(w->PercAcres);
    tecla(Qt::Key_Up);
    EXPECT_EQ(foco(), w->Acrescimo);
    tecla(Qt::Key_Up);
    EXPECT_EQ(foco(), w->NomeCli);
}

TEST_F(ItensOrcamento, TheSurchargeBoxRefusesAnEmptyListAndLinesSummingZero)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    tecla(Qt::Key_Escape);
    vaiPara(w->Acrescimo);
    digita(u"5"_s), enter();
    EXPECT_EQ(script.messageTexts().last(), u"Não existem produtos no Orçamento !"_s);
    EXPECT_EQ(script.messages().back().icon, ui::MsgIcon::Information);
    EXPECT_EQ(w->Acrescimo->text(), u"R$ 0,00"_s);

    // Lines that sum to zero leave nothing to take a percentage of.
    w.reset();
    w = alterando({linha("P01", 2, 0)});
    vaiPara(w->Acrescimo);
    digita(u"5"_s), enter();
    EXPECT_EQ(script.messageTexts().last(), u"Valor Inválido !"_s);
    EXPECT_EQ(foco(), w->Acrescimo);
    EXPECT_EQ(w->Acrescimo->text(), QString());
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 0,00"_s);
}

TEST_F(ItensOrcamento, InclusionRefusesARepeatedProductAndAShopWithoutProducts)
{
    app::estado().config.RepeteOrc = false;
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    item(u"P01"_s, u"1"_s);
    item(u"P01"_s, u"2"_s);
    EXPECT_EQ(script.messageTexts().last(), u"Produto já incluso no Orçamento !"_s);
    EXPECT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_EQ(foco(), w->CodProd);

    // The refused line stays typed in the panel: Esc drops it by the question.
    script.answer(ui::Answer::Yes);
    tecla(Qt::Key_Escape);
    EXPECT_EQ(script.messageTexts().last(), u"Deseja abandonar as alterações ?"_s);
    db().execute(u"DELETE FROM CatItem"_s);
    tecla(Qt::Key_F6);
    EXPECT_EQ(script.messageTexts().last(), u"Não existem itens no estoque desta loja !"_s);
    EXPECT_FALSE(w->CodProd->isEnabled());
    EXPECT_EQ(foco(), w->TotalCompra);
}

TEST_F(ItensOrcamento, TheProductIsReadAgainWhenItsPriceIsConfirmed)
{
    Script script;
    script.acknowledgeOkBoxes();
    auto w = novoComPainel();
    testing_support::Peer outro(QStringLiteral(QUELVO_DATA_PEER));   // another workstation
    ASSERT_EQ(outro.send(u"open "_s + db().path() + u" shared"_s), u"ok"_s);
    // The list price changed meanwhile: the price shown now differs from it.
    digita(u"P01"_s), enter(), enter();
    digita(u"1"_s), enter();
    ASSERT_EQ(outro.send(u"exec UPDATE CatItem SET PreçoVenda1 = 12 WHERE Coditem = 'P01'"_s), u"ok"_s);
    script.answer(ui::Answer::No);
    enter();
    EXPECT_EQ(script.messageTexts().last(), u"Deseja alterar o Preço de Venda do Cadastro de Produtos ?"_s);
    ASSERT_EQ(w->orcamento().linhas.size(), 1u);
    EXPECT_EQ(w->orcamento().linhas[0].preco, 10);

    // Blocked or deleted before the line was written: no line.
    const std::pair<const char*, const char*> mudancas[] = {
        {"P02", "UPDATE CatItem SET Bloqueio = -1 WHERE Coditem = 'P02'"},
        {"P03", "DELETE FROM CatItem WHERE Coditem = 'P03'"},
    };
    for (const auto& [codigo, mudanca] : mudancas) {
        SCOPED_TRACE(mudanca);
        ASSERT_EQ(foco(), w->CodProd);
        digita(QString::fromUtf8(codigo)), enter(), enter();
        digita(u"1"_s), enter();
        ASSERT_EQ(outro.send(u"exec "_s + QString::fromUtf8(mudanca)), u"ok"_s);
        enter();
        EXPECT_EQ(w->orcamento().linhas.size(), 1u);
        EXPECT_EQ(w->CodProd->text(), QString());
        EXPECT_EQ(foco(), w->DescProd);
        tecla(Qt::Key_Up);
    }
    EXPECT_TRUE(script.messageTexts().contains(u"Item Bloqueado !"_s));
    EXPECT_EQ(script.pendingAnswers(), 0);
    EXPECT_TRUE(script.errors().isEmpty()) << script.errors().join(u'\n').toStdString();
}

TEST_F(ItensOrcamento, TheQuantityIsCheckedAgainstTheStockOfTheQuotationsStore)
{
    db().execute(u"UPDATE CatEstoque SET Atual = 12.5 WHERE CodProduto = 'P01'"_s);
    db().execute(u"DELETE FROM CatEstoque WHERE CodProduto = 'P02'"_s);
    struct Caso {
        const char* codigo;
        const char* quantidade;
        bool negativo;   // EstoqueNegativo
        const char* disp;
        const char* mensagem;   // null: accepted
    };
    const Caso casos[] = {
        {"P01", "12,5", false, "12,5", nullptr},
        {"P01", "12,9", false, "12,5", "Quantidade não disponível no estoque da loja !"},
        {"P01", "12,9", true, "12,5", nullptr},
        {"P02", "0,5", false, "0", "Quantidade não disponível no estoque da loja !"},
        {"S01", "1000", false, "Serviço", nullptr},
        {"P03", "0", false, "100", "Quantidade não deve ser igual a 0"},
        {"P03", ",", false, "100", "Quantidade inválida"},
        // What the line's single-precision field would keep as another number.
        {"P03", "16777217", true, "100", "Quantidade inválida"},
        {"P03", "1234,5678", true, "100", "Quantidade inválida"},
        {"P03", "16777216", true, "100", nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(std::string(c.codigo) + " " + c.quantidade);
        app::estado().config.EstoqueNegativo = c.negativo;
        Script script;
        script.acknowledgeOkBoxes();
        auto w = novoComPainel();
        digita(QString::fromUtf8(c.codigo)), enter(), enter();
        EXPECT_EQ(w->Disp->text(), QString::fromUtf8(c.disp));
        digita(QString::fromUtf8(c.quantidade)), enter();
        if (c.mensagem) {
            EXPECT_EQ(script.messageTexts().last(), QString::fromUtf8(c.mensagem));
            EXPECT_EQ(foco(), w->Quantidade);
        } else {
            EXPECT_EQ(script.messageTexts().size(), 1);   // the window's opening message only
            EXPECT_EQ(foco(), w->PrecoUnitario);
        }
    }
}

} // namespace

// The total box: an empty or unreadable total is refused and rebuilt from the
// lines, surcharge and discount; nothing wrong is stored; leaving the box
// takes a typed total as Enter does.
TEST_F(ItensOrcamento, TheTotalBoxNeverTakesAnEmptyOrUnreadableTotal)
{
    auto w = alterando({linha("P01", 20, 10)});   // lines summing R$ 200,00
    Script script;
    script.acknowledgeOkBoxes();
    vaiPara(w->PercAcres);
    substitui(u"5"_s), enter();
    ASSERT_EQ(w->TotalCompra->text(), u"210"_s);   // the focus moved on to it: a plain number
    for (const char* digitado : {"", "1,,2"}) {
        SCOPED_TRACE(digitado);
        vaiPara(w->TotalCompra);
        substitui(QString::fromUtf8(digitado)), enter();
        EXPECT_EQ(script.messageTexts().last(), u"Valor Inválido !"_s);
        EXPECT_EQ(w->TotalCompra->text(), u"R$ 210,00"_s);
        EXPECT_EQ(w->PercAcres->text(), u"05,00000"_s);
        EXPECT_EQ(w->PercDesc->text(), u"00,00000"_s);
        EXPECT_EQ(foco(), w->TotalCompra);
    }
    script.answer(ui::Answer::Yes);                // "Confirma a Alteração ?"
    tecla(Qt::Key_S, Qt::ControlModifier);
    ASSERT_EQ(w->ModoOrca(), 0);
    EXPECT_EQ(db().scalar(u"SELECT Total FROM CatOrca WHERE Documento = 1"_s).toDouble(), 210);
    EXPECT_NEAR(db().scalar(u"SELECT PercDesc FROM CatOrca WHERE Documento = 1"_s).toDouble(), 0, 1e-9);
    EXPECT_NEAR(db().scalar(u"SELECT PercAcres FROM CatOrca WHERE Documento = 1"_s).toDouble(), 5, 1e-4);

    // A total typed and left with the mouse becomes a discount.
    w->Alterar();
    ASSERT_EQ(w->ModoOrca(), 2);
    vaiPara(w->TotalCompra);
    substitui(u"180"_s);
    w->TotalCompra->setModified(true);
    w->PercAcres->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w->Desconto->text(), u"R$ 20,00"_s);
    EXPECT_EQ(w->PercDesc->text(), u"10,00000"_s);
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 180,00"_s);
    // An unreadable total left the same way is rebuilt without a message.
    const auto mensagens = script.messages().size();
    vaiPara(w->TotalCompra);
    substitui(u"1,,2"_s);
    w->TotalCompra->setModified(true);
    w->PercAcres->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(w->TotalCompra->text(), u"R$ 180,00"_s);
    EXPECT_EQ(script.messages().size(), mensagens);
}
