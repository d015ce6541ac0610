// The sale window: totals, surcharge and discount, the sale code and the change.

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

// ---------------------------------------------------------------- totals

double FrmVendas::somaDosItens()
{
    // The items are added afresh from the grid on each call. SomaItens cannot simply be reused:
    // totalDigitado and TotalCompra_LostFocus may have left a whole total in it, surcharge and
    // discount included.
    if (ModoTela_ == 3)
        Soma_Orcamento();
    else
        Soma_Lista();
    return SomaItens;
}

// Tells whether the list is still blank: a single row below the heading, with the current row's
// first cell empty or being the heading itself. If so it warns, zeroes the box and moves on to
// adding a product. Mode 3 is not tested here.
bool FrmVendas::semItens(QLineEdit* box)
{
    const ui::Grid* g = ui_->ListaItens;
    if (ModoTela_ == 3 || g->rows() != 2)
        return false;
    const QString primeira = g->textMatrix(g->cellRow(), 0).trimmed();
    if (!primeira.isEmpty() && primeira != u"Item")
        return false;
    aviso(kSemProdutos);
    // The two amount boxes go back to zero as money, the two others as a percentage.
    box->setText(box == ui_->Acréscimo || box == ui_->Desconto ? moeda(0) : percentual(0));
    poeFoco(ui_->BotIncProd);
    return true;
}

// The five boxes and SomaItens are written together from one result, so they cannot disagree with
// each other.
void FrmVendas::aplicaTotais(const Totais& t)
{
    ui_->Acréscimo->setText(t.acrescimo);
    ui_->PercAcres->setText(t.percAcres);
    ui_->Desconto->setText(t.desconto);
    ui_->PercDesc->setText(t.percDesc);
    ui_->TotalCompra->setText(t.total);
    SomaItens = t.somaItens;
}

void FrmVendas::depoisDosTotais()
{
    if (!abreTrocoSeUsado())
        poeFoco(ui_->TotalCompra);
}

// Serves four boxes. The one just typed in leads, and the other figures are recalculated from the
// sum of the items and that value, not from what the other boxes held. An empty box counts as 0.
void FrmVendas::valorDigitado(QLineEdit* box)
{
    if (semItens(box))
        return;
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    const std::optional<double> valor = leNumero(box->text());
    if (!valor) {
        aviso(QStringLiteral("Valor Inválido"));
        // Stays raised until Limpa_Campos resets it.
        ErroEntrada = 1;
        box->clear();
        poeFoco(box);
        return;
    }
    const double soma = somaDosItens();
    if (box == ui_->Acréscimo)
        aplicaTotais(porAcrescimo(soma, *valor));
    else if (box == ui_->Desconto)
        aplicaTotais(porDesconto(soma, *valor));
    else if (box == ui_->PercAcres)
        aplicaTotais(porPercAcres(soma, *valor));
    else
        aplicaTotais(porPercDesc(soma, *valor));
    // The box being left shows its amount as typed, in its own form.
    if (box == ui_->Acréscimo || box == ui_->Desconto)
        box->setText(numeroSimples(*valor));
    depoisDosTotais();
}

// Here the typed total leads and surcharge and discount follow from it. Without items there is
// nothing to spread it over, so it goes back to zero.
void FrmVendas::TotalCompra_Enter()
{
    const double soma = somaDosItens();
    if (soma == 0) {
        aviso(kSemProdutos);
        ui_->TotalCompra->setText(moeda(0));
        if (ModoTela_ != 3)
            poeFoco(ui_->BotIncProd);
        return;
    }
    const std::optional<double> total = totalDigitado(ui_->TotalCompra, soma);
    if (!total)
        return;
    aplicaTotais(porTotal(soma, *total));
    abreTrocoSeUsado();
}

// Items plus surcharge minus discount, each rounded to money before the sum: 100,00 + 5,00 - 2,00
// gives 103,00.
double FrmVendas::totalDasCaixas(double soma) const
{
    using os::Dinheiro;
    return (Dinheiro::de(soma) + Dinheiro::de(leNumeroOuZero(ui_->Acréscimo->text()))
            - Dinheiro::de(leNumeroOuZero(ui_->Desconto->text())))
        .reais();
}

// On unreadable text it puts back the total implied by the other boxes, selects it for retyping
// and returns nothing, at which the callers stop.
std::optional<double> FrmVendas::totalDigitado(QLineEdit* box, double soma)
{
    const std::optional<double> total = leNumero(box->text());
    if (!total) {
        aviso(QStringLiteral("Valor Inválido !"));
        SomaItens = totalDasCaixas(soma);
        box->setText(moeda(SomaItens));
        box->selectAll();
        poeFoco(box);
    }
    return total;
}

// The answer tells depoisDosTotais whether the focus has gone to the change panel; if not, it goes
// to the total.
bool FrmVendas::abreTrocoSeUsado()
{
    if (!MostraTroco_ || ModoTela_ == 3)
        return false;
    ui_->Troco->show();
    ui_->Troco->raise();
    Abre_Troco();
    return true;
}

// Leaving the box repairs unreadable text silently, with no message and no pull of the focus,
// unlike TotalCompra_Enter.
void FrmVendas::TotalCompra_LostFocus()
{
    if (!leNumero(ui_->TotalCompra->text())) {
        SomaItens = totalDasCaixas(somaDosItens());
        ui_->TotalCompra->setText(moeda(SomaItens));
    }
    const double total = leNumeroOuZero(ui_->TotalCompra->text());
    ui_->TotalCompra->setText(moeda(total));
    // Summed again because SomaItens may have just been given the total above.
    const double soma = somaDosItens();
    if (soma == 0)
        return;
    aplicaTotais(porTotal(soma, total));
}

// ---------------------------------------------------------------- sale code and change

void FrmVendas::CodVenda_Click()
{
    BcoCodVenda.refresh();
    BcoCodVenda.setIndex(QStringLiteral("iCVDescrição"));
    BcoCodVenda.seek(u"=", {ui_->CodVenda->currentText()});
    if (BcoCodVenda.noMatch()) {
        // A text matching no description falls back to the first code in description order.
        BcoCodVenda.moveFirst();
        if (BcoCodVenda.eof())
            return;   // no sale code on record: nothing to choose
    }
    const QString descricao = BcoCodVenda[QStringLiteral("CVDescrição")].toString();
    const int i = ui_->CodVenda->findText(descricao);
    // The code may be missing from the entries, as mode 3 lists only some; its description is then
    // set as plain text.
    if (i >= 0)
        ui_->CodVenda->setCurrentIndex(i);
    ui_->CodVenda->setEditText(descricao);
    CodVendaAtual_ = BcoCodVenda[QStringLiteral("CodVenda")].toString();
    VDCodVenda_ = BcoCodVenda[QStringLiteral("CVV_D")].toString();
    MostraTroco_ = ModoTela_ == 3 ? false : BcoCodVenda[QStringLiteral("CVTroco")].toBool();
    if (ui_->Troco->isVisible()) {
        ui_->Troco->setVisible(MostraTroco_);
        if (!MostraTroco_)
            poeFoco(ui_->TotalCompra);
        return;
    }
    const ui::Grid* g = ui_->ListaItens;
    const QString primeira = g->textMatrix(g->cellRow(), 0).trimmed();
    // The panel opens by itself only during entry, when button 2 is off, and once the list's
    // current row is numbered. Filling the codes for a new, empty sale therefore does not bring it
    // up.
    if (!Toolbar1->isButtonEnabled(2) && g->rows() >= 2 && !primeira.isEmpty() && primeira != u"Item") {
        ui_->Troco->setVisible(MostraTroco_);
        if (MostraTroco_) {
            ui_->Troco->raise();
            Abre_Troco();
        } else {
            poeFoco(ui_->TotalCompra);
        }
    }
}

// The amount paid starts equal to the total, so the change starts at zero: a total of 37,50 shows
// 37,50 paid and 0,00 back.
void FrmVendas::Abre_Troco()
{
    ui_->TxtTotalGeral->setText(moeda(leNumeroOuZero(ui_->TotalCompra->text())));
    ui_->TxtTroco->setText(moeda(0));
    ui_->TxtValorPago->setText(ui_->TxtTotalGeral->text());
    poeFoco(ui_->TxtValorPago);
}

// A total typed in the panel is carried back to the sale's own boxes, and the payment starts over
// from it. ListaItens is summed directly because the panel is not opened in mode 3.
void FrmVendas::TxtTotalGeral_Enter()
{
    Soma_Lista();
    const double soma = SomaItens;
    const std::optional<double> total = totalDigitado(ui_->TxtTotalGeral, soma);
    if (!total)
        return;
    aplicaTotais(porTotal(soma, *total));
    ui_->TxtTotalGeral->setText(moeda(*total));
    ui_->TxtValorPago->setText(ui_->TxtTotalGeral->text());
    ui_->TxtTroco->setText(moeda(0));
    poeFoco(ui_->TxtValorPago);
}

void FrmVendas::TxtValorPago_Saiu()
{
    // The change is worked out from the amounts as the panel shows them.
    const os::Dinheiro pago = os::Dinheiro::de(leNumero(ui_->TxtValorPago->text()).value_or(0.0));
    // Unreadable text counts as nothing paid. With a total of 37,50, typing 50 shows 50,00 paid
    // and 12,50 in change.
    ui_->TxtValorPago->setText(pago.moeda());
    ui_->TxtTroco->setText(moeda(troco(pago.reais(), leNumeroOuZero(ui_->TxtTotalGeral->text()))));
}

} // namespace sales
