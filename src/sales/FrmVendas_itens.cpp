// The sale window: the item panel, its look-ups, prices and stock.

#include "sales/FrmVendas.h"
#include "sales/FrmVendas_interno.h"

#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmInicio.h"
#include "app/FrmOutrosTitulos.h"
#include "app/FrmSobre.h"
#include "app/ajuda.h"
#include "app/config_cache.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/linha_produtos.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "documents/linhas.h"
#include "platform/data/convert.h"
#include "platform/data/error.h"
#include "platform/os/desktop.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "sales/GeraConta.h"
#include "sales/venda_dados.h"
#include "sales/venda_gravacao.h"
#include "sales/FrmVendas_ui.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace sales {

using namespace interno;

// ---------------------------------------------------------------- items

void FrmVendas::BotIncProd_Click()
{
    // Opens the item panel for a new line. From here the product is looked up, its price and stock
    // are filled in by identificaProduto, the quantity and price are checked, and gravaItem writes
    // the row.
    if (MostraTroco_)
        ui_->Troco->hide();
    ui_->DtPedido->hide();
    ui_->MenUtil->menuAction()->setEnabled(false);
    ui_->MenPedCompras->menuAction()->setEnabled(false);
    Desabilita_Campos();
    BcoProdutos.refresh();
    // Both ends at once means the recordset holds no product at all. The menus and the date hidden
    // above are put back before leaving, because the panel that would restore them on closing is
    // not opened.
    if (BcoProdutos.eof() && BcoProdutos.bof()) {
        aviso(QStringLiteral("Não existem itens no estoque desta loja !"));
        ui_->MenUtil->menuAction()->setEnabled(true);
        ui_->MenPedCompras->menuAction()->setEnabled(true);
        ui_->DtPedido->show();
        Limpar();
        return;
    }
    // Price list 1 and 2 are taken as they are and every other value counts as 3, the same rule as
    // in precoDaLista, so the label names the list the price comes from.
    ui_->LabInfPreço->setText(QStringLiteral("Utilizando Preço de Venda %1").arg(QualPrecoVenda_ == 1 ? 1 : QualPrecoVenda_ == 2 ? 2 : 3));
    // Mode 0 makes gravaItem insert a row; BotAlProduto_Click sets 1 to overwrite the selected
    // one.
    ModoItem = 0;
    ui_->PainelProdutos->setTitle(QStringLiteral("Incluir Itens na Venda   "));
    ui_->Quantidade->setText(QStringLiteral("0"));
    ui_->PreçoFinal->setText(moeda(0));
    Fecha_Botoes_2();
    ui_->PainelProdutos->show();
    ui_->PainelProdutos->raise();
    ui_->Cliente->setText(ui_->NomeCli->text());
    ui_->LblCli->show();
    ui_->Cliente->show();
    ui_->CodProd->setEnabled(true);
    ui_->DescProd->setEnabled(true);
    ui_->CodProd->clear();
    ui_->DescProd->clear();
    ui_->Disp->clear();
    poeFoco(app::estado().config.ItemCodDesc ? ui_->CodProd : ui_->DescProd);
}

void FrmVendas::CodProd_Entrou()
{
    // Drops the figures of the previous product and locks quantity and price, which stay locked
    // until identificaProduto opens them for the next product.
    if (!ui_->CodProd->isEnabled())
        return;   // altering: the line's values stay
    ui_->Quantidade->setText(QStringLiteral("0"));
    ui_->PreçoUnitário->setText(QStringLiteral("0"));
    ui_->PreçoFinal->setText(QStringLiteral("0"));
    ui_->Disp->clear();
    ui_->Quantidade->setEnabled(false);
    ui_->PreçoUnitário->setEnabled(false);
}

bool FrmVendas::aceitaProduto(bool avisa)
{
    // Judges the record BcoProdutos stands on, so the caller must have found the product first. A
    // product without a stock record in the store is refused without a message even when avisa is
    // true; a blocked one gives the message.
    const auto& config = app::estado().config;
    const bool bloqueado = BcoProdutos[QStringLiteral("Bloqueio")].toBool();
    // With this setting off, the product needs a stock record for the store of the sale. The
    // amount in it does not matter here; Quantidade_Confere looks at that later.
    if (!config.ItemNDisponivelV) {
        BcoEstoque.refresh();
        BcoEstoque.setIndex(QStringLiteral("iProdutoLoja"));
        BcoEstoque.seek(u"=", {BcoProdutos[QStringLiteral("Coditem")], qint64(CodLojaVenda_)});
        if (BcoEstoque.noMatch())
            return false;
    }
    if (bloqueado) {
        if (avisa)
            aviso(QStringLiteral("Item Bloqueado !"));
        return false;
    }
    return true;
}

void FrmVendas::procuraProduto(bool porCodigo, bool recheca)
{
    // Tries an exact match first and falls back to a choice list. The outcome is left in the two
    // boxes: both filled from the record when the product is accepted, both empty when it is
    // refused.
    QLineEdit* box = porCodigo ? ui_->CodProd : ui_->DescProd;
    const bool achou =
        achaNaTabela(BcoProdutos, porCodigo ? QStringLiteral("iCódigo") : QStringLiteral("iSóNome"), box->text());
    if (achou && aceitaProduto(true)) {
        ui_->DescProd->setText(BcoProdutos[QStringLiteral("Descrição")].toString());
        ui_->CodProd->setText(BcoProdutos[QStringLiteral("Coditem")].toString());
        return;
    }
    // Refused, or gone while the line was being written: nothing to write.
    if (achou || recheca) {
        // Empty boxes are the sign of refusal that Inclui_Item and DescProd_Procura test for. With
        // recheca true the method ends here at the latest, so no choice list opens in the middle
        // of writing a line.
        ui_->CodProd->clear();
        ui_->DescProd->clear();
        return;
    }
    if (!porCodigo) {
        // Out of the tab order until a key in the description; still taken by a click.
        ui_->CodProd->setFocusPolicy(Qt::ClickFocus);
        ui_->BotCancelaInclusao->setFocusPolicy(Qt::ClickFocus);
    }
    setCursor(Qt::WaitCursor);
    app::estado().MostraPreçoCompra = false;
    const QString t = box->text();
    // The same setting that aceitaProduto uses picks the search, so the list follows the same
    // rule: products in general with the blocked ones left out, or those of the sale's store.
    const bool todos = app::estado().config.ItemNDisponivelV;
    const app::Procura procura =
        porCodigo ? (todos ? app::procuraItensPorCodigo(t, app::Bloqueados::Fora)
                           : app::procuraItensDaLojaPorCodigo(t, CodLojaVenda_))
                  : (todos ? app::procuraItensPorDescricao(t, app::Bloqueados::Fora)
                           : app::procuraItensDaLojaPorDescricao(t, CodLojaVenda_));
    app::preparaListaEscolha(procura, app::TipoProcuraProdutos, ui_->CodProd, ui_->DescProd, this,
                             porCodigo ? ui_->DescProd : ui_->CodProd);
    app::mostraListaEscolha();
    unsetCursor();
}

void FrmVendas::CodProd_Procura(bool recheca)
{
    if (!ui_->CodProd->text().isEmpty())
        procuraProduto(true, recheca);
}

void FrmVendas::DescProd_Procura()
{
    // Whatever text the search leaves in the box decides the next step: an empty box keeps the
    // focus here, any other text goes on to identificaProduto.
    if (!ui_->DescProd->text().isEmpty())
        procuraProduto(false, false);
    if (ui_->DescProd->text().isEmpty()) {
        poeFoco(ui_->DescProd);
        return;
    }
    identificaProduto();
}

QString FrmVendas::precoDaLista() const
{
    // Builds the field name of the price list in use: 2 gives PreçoVenda2, while 0 or 7 gives
    // PreçoVenda3.
    return QStringLiteral("PreçoVenda%1").arg(QualPrecoVenda_ == 1 ? 1 : QualPrecoVenda_ == 2 ? 2 : 3);
}

void FrmVendas::identificaProduto()
{
    // Fills price and stock for the product named in the description box, then chooses how far the
    // user has to go: quantity, price, or straight to the written line.
    ui_->Quantidade->setEnabled(true);
    ui_->PreçoUnitário->setEnabled(true);
    BcoProdutos.refresh();
    BcoProdutos.setIndex(QStringLiteral("iSóNome"));
    BcoProdutos.seek(u"=", {ui_->DescProd->text()});
    if (BcoProdutos.noMatch())
        return;
    ui_->PreçoUnitário->setText(moeda(BcoProdutos[precoDaLista()].toDouble()));
    ui_->PreçoFinal->setText(moeda(0));
    // The list price is kept as shown, so that PrecoUnitario_Confere can put it back when a typed
    // price is refused.
    PrecoTabela = ui_->PreçoUnitário->text();
    mostraEstoque();
    // Right 8 allows a price to be typed. The enabled state of the box is read again by
    // Quantidade_Confere and Inclui_Item, so it steers the flow as well as the input.
    if (!app::TemPermissaoSemAviso(8))
        ui_->PreçoUnitário->setEnabled(false);
    if (app::estado().config.ConfQtde) {
        poeFoco(ui_->Quantidade);
    } else {
        // Without quantity entry the line takes 1 and is checked at once. If the price box is open
        // the focus stops there; if it is locked too, this call writes the line with no further
        // key.
        ui_->Quantidade->setText(QStringLiteral("1"));
        ui_->Quantidade->setEnabled(false);
        Quantidade_Confere(true);
    }
}

void FrmVendas::mostraEstoque()
{
    // Works on the product BcoProdutos stands on. Anything but type P has no stock to show, and
    // the word takes the place of the number in the box that Quantidade_Confere later passes on as
    // the available amount.
    if (BcoProdutos[QStringLiteral("Tipo")].toString() != u"P") {
        ui_->Disp->setText(QStringLiteral("Serviço"));
        return;
    }
    // Set before the seek, so a product with no stock record in this store shows 0.
    ui_->Disp->setText(QStringLiteral("0"));
    const data::Value codigo = BcoProdutos[QStringLiteral("Coditem")];
    BcoEstoque.refresh();
    BcoEstoque.setIndex(QStringLiteral("iProdutoLoja"));
    BcoEstoque.seek(u"=", {codigo, qint64(CodLojaVenda_)});
    if (!BcoEstoque.noMatch())
        ui_->Disp->setText(numeroSimples(BcoEstoque[QStringLiteral("Atual")].toDouble()));
}

void FrmVendas::Quantidade_Confere(bool gravaNoFim)
{
    // Checks the quantity and works out the line total. The result is left in ErroEntrada, 1 for
    // refused and 0 for accepted; gravaNoFim says whether a good quantity also moves on to the
    // price or to writing the line.
    if (ui_->Quantidade->text().isEmpty())
        ui_->Quantidade->setText(QStringLiteral("0"));
    const std::optional<double> q = leNumero(ui_->Quantidade->text());
    // A quantity the line's field would keep as another number is refused
    // like any other bad quantity: the line, the total and the stock take
    // one quantity, the one typed.
    if (!q || *q < 0 || !documentos::quantidadeCabe(*q)) {
        aviso(QStringLiteral("Quantidade inválida"));
        ErroEntrada = 1;
        ui_->Quantidade->setText(QStringLiteral("0"));
        poeFoco(ui_->Quantidade);
        return;
    }
    // An empty box was turned into 0 above, so it ends here with this message.
    if (*q == 0) {
        aviso(QStringLiteral("Quantidade não deve ser igual a 0"));
        ErroEntrada = 1;
        poeFoco(ui_->Quantidade);
        return;
    }
    if (quantidadeRecusada(VDCodVenda_, ui_->Disp->text(), *q, app::estado().config.EstoqueNegativoV)) {
        aviso(QStringLiteral("Quantidade não disponível no estoque da loja !"));
        ErroEntrada = 1;
        // A locked quantity cannot be corrected by the user, so the product's figures are dropped
        // and the focus goes back to the description to choose another one. An open box keeps the
        // rest and is simply asked again.
        if (ui_->Quantidade->isEnabled()) {
            poeFoco(ui_->Quantidade);
        } else {
            ui_->Quantidade->setText(QStringLiteral("0"));
            ui_->PreçoUnitário->setText(QStringLiteral("0"));
            ui_->Quantidade->setEnabled(false);
            ui_->PreçoUnitário->setEnabled(false);
            ui_->PreçoFinal->setText(QStringLiteral("0"));
            ui_->Disp->clear();
            poeFoco(ui_->DescProd);
        }
        return;
    }
    ErroEntrada = 0;
    // The unit price is taken to cents before it is multiplied, so the total agrees with the price
    // the line stores: 3 at 2,50 gives 7,50.
    ui_->PreçoFinal->setText(os::valorDe(*q, emCentavos(leNumeroOuZero(ui_->PreçoUnitário->text()))).moeda());
    ui_->Quantidade->setText(numeroSimples(*q));
    if (!gravaNoFim)
        return;
    // With an open price box the line is not written yet: PrecoUnitario_Confere does it once the
    // price is confirmed. A locked one leaves nothing more to ask.
    if (ui_->PreçoUnitário->isEnabled()) {
        poeFoco(ui_->PreçoUnitário);
        return;
    }
    ui_->PreçoUnitário->setText(moeda(leNumeroOuZero(ui_->PreçoUnitário->text())));
    gravaItem();
}

void FrmVendas::PrecoUnitario_Confere()
{
    // Last check before the line is written: validates the price, offers to carry it over to the
    // product record, recalculates the total and calls gravaItem.
    if (ui_->PreçoUnitário->text().isEmpty())
        ui_->PreçoUnitário->setText(QStringLiteral("0"));
    const std::optional<double> digitado = leNumero(ui_->PreçoUnitário->text());
    if (!digitado)
        return;
    // The price is kept in cents, by the line and by the register alike.
    const double preco = emCentavos(*digitado);
    // Both forms are tested because taking the typed number to cents can change it, and the cents
    // value is the one that gets stored.
    if (!precoValido(*digitado) || !precoValido(preco)) {
        aviso(QStringLiteral("Preço Inválido !"));
        ErroEntrada = 1;
        ui_->PreçoUnitário->setText(numeroSimples(leNumeroOuZero(PrecoTabela)));
        ui_->PreçoUnitário->selectAll();
        poeFoco(ui_->PreçoUnitário);
        return;
    }
    // Sought again by code, so that both the comparison and a possible edit below act on the
    // product of this line, with its current price.
    BcoProdutos.refresh();
    BcoProdutos.setIndex(QStringLiteral("iCódigo"));
    BcoProdutos.seek(u"=", {ui_->CodProd->text()});
    if (BcoProdutos.noMatch())
        return;   // the product is gone: nothing is written
    // Answering no leaves the product record alone, and the sale line still takes the typed price.
    if (precoDiferente(BcoProdutos[precoDaLista()].toDouble(), ui_->PreçoUnitário->text())
        && ui::msgBox(QStringLiteral("Deseja alterar o Preço de Venda do Cadastro de Produtos ?"),
                      ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
               == ui::Answer::Yes) {
        try {
            BcoProdutos.edit();
            BcoProdutos.setValue(precoDaLista(), preco);
            // The gross profit field is recalculated for price list 1 alone; a change to list 2 or
            // 3 leaves it as it was.
            if (QualPrecoVenda_ == 1)
                BcoProdutos.setValue(QStringLiteral("LucroBruto"),
                                     lucroBruto(preco, BcoProdutos[QStringLiteral("PreçoCompra")].toDouble()));
            BcoProdutos.update();
            BcoProdutos.refresh();
        } catch (const data::Error& e) {
            // The pending edit is dropped first, so the record is not left in edit state whether
            // the error is swallowed or passed on.
            BcoProdutos.cancelUpdate();
            // Another workstation holds the record: nothing is written, a
            // second Enter asks again.
            if (app::ErroDeBloqueio(e.number()))
                return;
            throw;
        }
    }
    if (ui_->Quantidade->text().isEmpty())
        ui_->Quantidade->setText(QStringLiteral("0"));
    ui_->PreçoFinal->setText(os::valorDe(leNumeroOuZero(ui_->Quantidade->text()), preco).moeda());
    ui_->PreçoUnitário->setText(moeda(preco));
    // gravaItem stops on a leftover 1, and Altera_Item does not reset the flag itself, so an
    // earlier refusal has to be cleared here.
    ErroEntrada = 0;
    gravaItem();
}

bool FrmVendas::Procura_Item()
{
    // Starts at 1 because row 0 is the heading. Codes are compared as text, exactly as they stand
    // in the box.
    for (int r = 1; r < ui_->ListaItens->rows(); ++r)
        if (ui_->ListaItens->textMatrix(r, 1) == ui_->CodProd->text()) {
            aviso(QStringLiteral("Produto já incluso na Venda !"));
            return true;
        }
    return false;
}

void FrmVendas::gravaItem()
{
    // Common end of both ways into writing, from Quantidade_Confere with the price locked and from
    // PrecoUnitario_Confere otherwise.
    const bool codigoPrimeiro = app::estado().config.ItemCodDesc;
    if (ModoItem == 0) {
        // Repeated products are looked for among new lines alone; in an alteration the product's
        // own row would match.
        if (!app::estado().config.cProdutoRepetido && Procura_Item()) {
            poeFoco(codigoPrimeiro ? ui_->CodProd : ui_->DescProd);
            return;
        }
        Inclui_Item();
    } else {
        Altera_Item();
    }
    // A refused line is not in the grid, so the steps that prepare the next entry are skipped.
    if (ErroEntrada == 1)
        return;
    ui_->CodProd->clear();
    ui_->DescProd->clear();
    // After an insertion the panel stays open for the next product. After an alteration
    // Altera_Item has already closed it and placed the focus.
    if (ModoItem == 0)
        poeFoco(codigoPrimeiro ? ui_->CodProd : ui_->DescProd);
    ui_->ListaItens->setCell(ui_->ListaItens->rows() - 1, 1);
}

void FrmVendas::Inclui_Item()
{
    // The product is looked up again: a product blocked, out of the store or
    // gone meanwhile writes no line.
    const QString codigo = ui_->CodProd->text();
    // The lookup may rewrite or empty the code box, which is why the code was saved before it. An
    // empty or different code afterwards means the product on screen is not the one that would be
    // written.
    CodProd_Procura(true);
    if (ui_->CodProd->text().isEmpty() || ui_->CodProd->text() != codigo) {
        ErroEntrada = 1;
        poeFoco(app::estado().config.ItemCodDesc ? ui_->CodProd : ui_->DescProd);
        return;
    }
    // An open price box means the user has moved on since the quantity was checked, so it is
    // checked again and the total redone. With the box locked, Quantidade_Confere itself has just
    // led here. False keeps it from calling gravaItem a second time.
    if (ui_->PreçoUnitário->isEnabled()) {
        Quantidade_Confere(false);
        if (ErroEntrada == 1)
            return;
    }
    ui::Grid* g = ui_->ListaItens;
    // An empty list still has one blank row under the heading, which the first item fills. Later
    // items go on top: with two items the rows grow from 3 to 4, then row 2 moves to 3 and row 1
    // to 2. Copying from the bottom up keeps a row from being overwritten before it is copied.
    if (!g->textMatrix(1, 1).isEmpty()) {
        g->setRows(g->rows() + 1);
        for (int r = g->rows() - 2; r >= 1; --r)
            for (int c = 0; c <= 5; ++c)
                g->setTextMatrix(r + 1, c, g->textMatrix(r, c));
    }
    // The number is the count of items, so the third one gets 003 at the top while the older rows
    // keep theirs.
    g->setTextMatrix(1, 0, os::format(double(g->rows() - 1), "00#"));
    g->setTextMatrix(1, 1, ui_->CodProd->text());
    g->setTextMatrix(1, 2, ui_->DescProd->text());
    g->setTextMatrix(1, 3, ui_->Quantidade->text());
    g->setTextMatrix(1, 4, moeda(leNumeroOuZero(ui_->PreçoUnitário->text())));
    g->setTextMatrix(1, 5, ui_->PreçoFinal->text());
    totaisDosItens();
}

void FrmVendas::Altera_Item()
{
    // Overwrites the selected row in place. Column 0 is left out, so the line keeps its number.
    ui::Grid* g = ui_->ListaItens;
    const int r = g->cellRow();
    g->setTextMatrix(r, 1, ui_->CodProd->text());
    g->setTextMatrix(r, 2, ui_->DescProd->text());
    g->setTextMatrix(r, 3, ui_->Quantidade->text());
    g->setTextMatrix(r, 4, moeda(leNumeroOuZero(ui_->PreçoUnitário->text())));
    g->setTextMatrix(r, 5, ui_->PreçoFinal->text());
    totaisDosItens();
    BotCancelaInclusao_Click();
}

void FrmVendas::totaisDosItens()
{
    // The total becomes the bare sum of the lines, so surcharge and discount, in value and in
    // percent, go back to zero and have to be entered again after any change to the items.
    Soma_Lista();
    ui_->TotalCompra->setText(moeda(SomaItens));
    ui_->Acréscimo->setText(moeda(0));
    ui_->Desconto->setText(moeda(0));
    ui_->PercAcres->setText(percentual(0));
    ui_->PercDesc->setText(percentual(0));
}

void FrmVendas::BotAlProduto_Click()
{
    const auto& config = app::estado().config;
    // Quantity entry is off and the price needs right 8, so without both there would be no field
    // left to change.
    if (!config.ConfQtde && !app::TemPermissaoSemAviso(8)) {
        aviso(QStringLiteral("Não há nada a alterar nesta configuração !"));
        poeFoco(ui_->TotalCompra);
        return;
    }
    ui::Grid* g = ui_->ListaItens;
    // Two rows are the heading and one line; a blank number in that line marks the empty list.
    if ((g->rows() == 2 && g->textMatrix(1, 0).trimmed().isEmpty()) || (g->rows() == 2 && g->cellRow() == 0)) {
        aviso(kSemProdutos);
        poeFoco(ui_->BotIncProd);
        return;
    }
    if (g->cellRow() == 0)
        return;
    if (MostraTroco_)
        ui_->Troco->hide();
    ui_->DtPedido->hide();
    ui_->MenUtil->menuAction()->setEnabled(false);
    ui_->MenPedCompras->menuAction()->setEnabled(false);
    ui_->PainelProdutos->show();
    ui_->PainelProdutos->raise();
    Fecha_Botoes_2();
    // The product of an existing line is fixed. CodProd_Entrou also relies on the disabled code
    // box to leave the loaded values alone.
    ui_->CodProd->setEnabled(false);
    ui_->DescProd->setEnabled(false);
    Desabilita_Campos();
    ModoItem = 1;
    ui_->PainelProdutos->setTitle(QStringLiteral("Alterar Item da Venda   "));
    const int r = g->cellRow();
    ui_->CodProd->setText(g->textMatrix(r, 1));
    ui_->DescProd->setText(g->textMatrix(r, 2));
    ui_->Quantidade->setText(g->textMatrix(r, 3));
    ui_->PreçoUnitário->setText(g->textMatrix(r, 4));
    ui_->PreçoFinal->setText(g->textMatrix(r, 5));
    BcoProdutos.refresh();
    BcoProdutos.setIndex(QStringLiteral("iSóNome"));
    BcoProdutos.seek(u"=", {ui_->DescProd->text()});
    if (BcoProdutos.noMatch())
        ui_->Disp->setText(QStringLiteral("0"));
    else
        mostraEstoque();
    ui_->Quantidade->setEnabled(true);
    ui_->PreçoUnitário->setEnabled(true);
    // The loaded line is recalculated with false, which refreshes the total without writing
    // anything. When the price is locked, confirming the quantity later writes the line directly.
    if (config.ConfQtde) {
        if (!app::TemPermissaoSemAviso(8))
            ui_->PreçoUnitário->setEnabled(false);
        else
            Quantidade_Confere(false);
        poeFoco(ui_->Quantidade);
    } else {
        // Checked while the quantity box is still open: with it locked, a refusal for lack of
        // stock would wipe the line's values.
        Quantidade_Confere(false);
        ui_->Quantidade->setEnabled(false);
        poeFoco(ui_->PreçoUnitário);
    }
}

void FrmVendas::BotExclui_Click()
{
    if (MostraTroco_)
        ui_->Troco->hide();
    ui::Grid* g = ui_->ListaItens;
    if (g->rows() == 2 && (g->textMatrix(1, 0).trimmed().isEmpty() || g->cellRow() == 0)) {
        aviso(kSemProdutos);
        poeFoco(ui_->BotIncProd);
        return;
    }
    if (g->cellRow() == 0)
        return;
    // The second button is the default, so a hasty Enter keeps the item.
    const ui::Answer resposta =
        ui::msgBox(QStringLiteral("Confirma a exclusão do item '") + g->textMatrix(g->cellRow(), 0)
                       + QStringLiteral("' da Venda ?"),
                   ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo);
    Habilita_Campos();
    if (resposta == ui::Answer::Yes) {
        // The grid keeps one row under the heading. Removing the last item therefore adds a blank
        // row first: 2 rows become 3, then 2 again, the remaining one blank.
        if (g->rows() == 2)
            g->setRows(3);
        g->removeItem(g->cellRow());
        const int n = g->rows() - 1;
        // New lines are numbered by count, so a gap would lead to a repeated number: after
        // deleting 002 of three, the next item would be 003 again. The blank row of an empty list
        // stays unnumbered.
        for (int r = 1; r <= n; ++r)
            if (!g->textMatrix(r, 0).isEmpty())
                g->setTextMatrix(r, 0, numeroLinha(r, n));
        totaisDosItens();
    }
    Abre_Botoes_2();
    painelItensFechado();
}

void FrmVendas::BotCancelaInclusao_Click()
{
    // Closes the panel and undoes what opening it disabled or hid, for a new line and an
    // alteration alike. Altera_Item also ends through here, after the row has been written.
    ui_->ListaItens->setEnabled(true);
    Habilita_Campos();
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    ui_->DtPedido->show();
    ui_->CodProd->setEnabled(true);
    ui_->DescProd->setEnabled(true);
    ui_->PainelProdutos->hide();
    Abre_Botoes_2();
    ui_->LblCli->hide();
    ui_->Cliente->hide();
    painelItensFechado();
}

void FrmVendas::painelItensFechado()
{
    // A total of zero sends the user to add an item. Otherwise the change panel gets the first
    // chance, and the total takes the focus when abreTrocoSeUsado returns false.
    if (ui_->TotalCompra->text() == moeda(0))
        poeFoco(ui_->BotIncProd);
    else if (!abreTrocoSeUsado())
        poeFoco(ui_->TotalCompra);
}

} // namespace sales
