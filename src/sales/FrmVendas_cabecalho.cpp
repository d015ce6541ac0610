// The sale window: the header boxes (number, date, customer, store).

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

// ---------------------------------------------------------------- header

void FrmVendas::Documento_Confere()
{
    // A blank, unreadable or zero number is refused. ErroEntrada carries the outcome out of the
    // method: 1 on each refusal and 0 once the entry is accepted. DtPedido_Confere sets it the
    // same way.
    const QString texto = ui_->Documento->text();
    const std::optional<qint64> numero = numeroDeVenda(texto);
    if (!numero || *numero == 0) {
        aviso(QStringLiteral("Código da Venda não deve estar em Branco ou ser igual a Zero"));
        ErroEntrada = 1;
        poeFoco(ui_->Documento);
        return;
    }
    // Only mode 1 checks for a number already in use. The index has to be chosen before the seek,
    // since the seek compares its key with the current index.
    if (ModoTela_ == 1) {
        BcoVendas.setIndex(QStringLiteral("Documento"));
        BcoVendas.seek(u"=", {*numero});
        if (!BcoVendas.noMatch()) {
            aviso(QStringLiteral("Código do Documento Já Cadastrado"));
            ErroEntrada = 1;
            mostraNumero(*numero);
            poeFoco(ui_->Documento);
            return;
        }
    }
    ErroEntrada = 0;
    mostraNumero(*numero);
    // In a conversion the customer, store, lines and adjustments come from the quotation, so their
    // boxes are locked. Focus skips to the date, and DtPedido_Confere sends it on to the
    // quotation's grid.
    if (ModoTela_ == 3) {
        ui_->ListaItensOrc->setEnabled(true);
        for (QWidget* w : {static_cast<QWidget*>(ui_->BotIncProd), static_cast<QWidget*>(ui_->BotAlProduto),
                           static_cast<QWidget*>(ui_->Loja), static_cast<QWidget*>(ui_->CodCli),
                           static_cast<QWidget*>(ui_->NomeCli), static_cast<QWidget*>(ui_->Acréscimo),
                           static_cast<QWidget*>(ui_->PercAcres), static_cast<QWidget*>(ui_->Desconto),
                           static_cast<QWidget*>(ui_->PercDesc)})
            w->setEnabled(false);
        poeFoco(ui_->DtPedido);
    } else {
        poeFoco(ui_->CodVenda);
    }
}

// An untouched date box is filled with today's date before it is checked, so leaving it blank is a
// valid entry.
void FrmVendas::DtPedido_Confere()
{
    if (ui_->DtPedido->text() == kDataVazia)
        ui_->DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    const QString texto = ui_->DtPedido->text();
    // QDate wants the month as MM, while os::format above writes it as mm. The parse also rejects
    // dates that don't exist: 31/02/2024 fits the pattern but gives an invalid QDate, so the box
    // goes back to the empty mask.
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    if (d.isValid()) {
        ui_->DtPedido->setCursorPosition(texto.size());
        ErroEntrada = 0;
        if (ModoTela_ == 3) {
            ui_->ListaItensOrc->setCell(1, 1);
            poeFoco(ui_->ListaItensOrc);
        } else {
            poeFoco(ui_->CodCli);
        }
        return;
    }
    aviso(QStringLiteral("Data Inválida"));
    ui_->DtPedido->setText(kDataVazia);
    ErroEntrada = 1;
    poeFoco(ui_->DtPedido);
}

// The key has two parts, the value and a type letter. "C" is tried first and "A" only when "C"
// finds nothing. On success BcoFichas stays on the record found, and the callers read its fields
// from there, so nothing may move it in between.
bool FrmVendas::buscaCliente(const QString& indice, const data::Value& chave)
{
    BcoFichas.refresh();
    BcoFichas.setIndex(indice);
    BcoFichas.seek(u"=", {chave, QStringLiteral("C")});
    if (BcoFichas.noMatch())
        BcoFichas.seek(u"=", {chave, QStringLiteral("A")});
    return !BcoFichas.noMatch();
}

void FrmVendas::CodCli_Procura()
{
    if (ui_->CodCli->text().isEmpty()) {
        poeFoco(ui_->NomeCli);
        return;
    }
    // Text that isn't a number converts to 0, and the box is rewritten from the converted value,
    // so 42 becomes 00042.
    const qint64 codigo = ui_->CodCli->text().toLongLong();
    ui_->CodCli->setText(os::format(double(codigo), "00000"));
    if (buscaCliente(QStringLiteral("iCódigoFornec"), codigo)) {
        // A blocked customer counts as found, so the choice list isn't opened. Both boxes are
        // emptied instead, and the sale may go on without a customer.
        if (BcoFichas[QStringLiteral("Bloqueio")].toBool()) {
            ui_->CodCli->clear();
            ui_->NomeCli->clear();
        } else {
            ui_->NomeCli->setText(BcoFichas[QStringLiteral("Nome")].toString());
        }
        poeFoco(ui_->NomeCli);
        return;
    }
    setCursor(Qt::WaitCursor);
    // With no exact match the user picks from a list. It is handed both boxes, so that code and
    // name can be filled together.
    app::preparaListaEscolha(app::procuraFichasPorCodigo(ui_->CodCli->text(), app::Fichas::Clientes),
                             app::TipoProcuraFichas, ui_->CodCli, ui_->NomeCli, this, ui_->NomeCli);
    app::mostraListaEscolha();
    unsetCursor();
    poeFoco(ui_->NomeCli);
}

void FrmVendas::NomeCli_Procura()
{
    // Each path through this method ends in BotIncProd_Click. A missing or blocked customer
    // therefore doesn't stop the user from reaching the products.
    if (ui_->NomeCli->text().isEmpty()) {
        BotIncProd_Click();
        return;
    }
    // The search uses the name exactly as typed. On a match only the code box needs filling, from
    // the record buscaCliente left current.
    if (buscaCliente(QStringLiteral("iSóNomeFornec"), ui_->NomeCli->text())) {
        if (BcoFichas[QStringLiteral("Bloqueio")].toBool()) {
            ui_->CodCli->clear();
            ui_->NomeCli->clear();
        } else {
            ui_->CodCli->setText(os::format(BcoFichas[QStringLiteral("Código")].toDouble(), "00000"));
        }
        BotIncProd_Click();
        return;
    }
    setCursor(Qt::WaitCursor);
    app::preparaListaEscolha(app::procuraFichasPorNome(ui_->NomeCli->text(), app::Fichas::Clientes),
                             app::TipoProcuraFichas, ui_->CodCli, ui_->NomeCli, this, ui_->BotIncProd);
    app::mostraListaEscolha();
    unsetCursor();
    BotIncProd_Click();
}

// Same lookup as CodCli_Procura, but without the list, messages or focus changes. A code that is
// unknown or blocked clears both boxes, so a name never stays beside a code that was turned down.
void FrmVendas::CodCli_Silencio()
{
    // A disabled box is left alone. This matters in a conversion, where CodCli is locked and holds
    // the quotation's customer.
    if (!ui_->CodCli->isEnabled() || ui_->CodCli->text().trimmed().isEmpty())
        return;
    const qint64 codigo = ui_->CodCli->text().trimmed().toLongLong();
    ui_->CodCli->setText(os::format(double(codigo), "00000"));
    if (buscaCliente(QStringLiteral("iCódigoFornec"), codigo) && !BcoFichas[QStringLiteral("Bloqueio")].toBool()) {
        ui_->NomeCli->setText(BcoFichas[QStringLiteral("Nome")].toString());
    } else {
        ui_->CodCli->clear();
        ui_->NomeCli->clear();
    }
}

void FrmVendas::NomeCli_Silencio()
{
    if (!ui_->NomeCli->isEnabled() || ui_->NomeCli->text().trimmed().isEmpty())
        return;
    // The order of the two tests matters: "Bloqueio" is read only after a match, when BcoFichas is
    // on a valid record.
    if (buscaCliente(QStringLiteral("iSóNomeFornec"), ui_->NomeCli->text())
        && !BcoFichas[QStringLiteral("Bloqueio")].toBool()) {
        ui_->CodCli->setText(os::format(BcoFichas[QStringLiteral("Código")].toDouble(), "00000"));
    } else {
        ui_->CodCli->clear();
        ui_->NomeCli->clear();
    }
}

void FrmVendas::Loja_Click()
{
    BcoLoja.refresh();
    BcoLoja.setIndex(QStringLiteral("iSóNome"));
    BcoLoja.seek(u"=", {ui_->Loja->text()});
    // An unknown store name falls back to the store with code 1. If that one is missing too, the
    // box and CodLojaVenda_ keep their earlier values.
    if (BcoLoja.noMatch()) {
        BcoLoja.setIndex(QStringLiteral("iCódigo"));
        BcoLoja.seek(u"=", {1});
    }
    if (BcoLoja.noMatch())
        return;
    // Name and code are taken from the same record, so the text shown and the code that
    // vendaDaTela saves agree.
    ui_->Loja->setText(BcoLoja[QStringLiteral("Nome")].toString());
    CodLojaVenda_ = long(BcoLoja[QStringLiteral("Código")].toInt());
}

} // namespace sales
