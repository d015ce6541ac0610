// The sale window: saving, reversal and the conversion of a quotation.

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

// ---------------------------------------------------------------- save, reversal, write-off

VendaTela FrmVendas::vendaDaTela() const
{
    // Text that can't be read as a number counts as 0, so a blank percentage or total doesn't stop
    // the sale from being collected.
    auto numero = [](const QString& t) { return data::parseNumber(t).value_or(0); };
    VendaTela v;
    v.modo = ModoTela_;
    v.documento = ui_->Documento->text();
    v.codLoja = CodLojaVenda_;
    v.codFuncionario = app::estado().CodFuncVenda;
    v.codCli = ui_->CodCli->text();
    v.dtPedido = ui_->DtPedido->text();
    v.qualPreco = QString::number(QualPrecoVenda_);
    v.percAcres = numero(ui_->PercAcres->text());
    v.percDesc = numero(ui_->PercDesc->text());
    v.total = numero(ui_->TotalCompra->text());
    v.codVenda = CodVendaAtual_;
    v.nomeLoja = ui_->Loja->text();
    v.orcamentoOrigem = OrcamentoOrigem_;
    // Only a conversion carries the quotation's lines. They are copied, so itensOrc_ stays
    // available to the window after the save.
    if (ModoTela_ == 3)
        v.itensOrc = itensOrc_;
    // Row 0 holds the headings, so lines start at row 1. Rows whose column 1 is blank are
    // placeholders and are left out.
    const ui::Grid* g = ui_->ListaItens;
    for (int r = 1; r < g->rows(); ++r)
        if (!g->textMatrix(r, 1).trimmed().isEmpty())
            v.itens.push_back({g->textMatrix(r, 1), g->textMatrix(r, 2), numero(g->textMatrix(r, 3)),
                               numero(g->textMatrix(r, 4))});
    return v;
}

void FrmVendas::Salvar()
{
    // This must run before vendaDaTela, which reads the total and percentage boxes as they stand
    // at that moment.
    TotalCompra_LostFocus();
    const ui::Grid* g = ui_->ListaItens;
    const QString primeira = g->textMatrix(g->cellRow(), 0).trimmed();
    // Two rows mean the headings and a single line. If the current row's first column is empty or
    // reads "Item", no product was entered, and the screen is cleared instead of saved.
    // Conversions skip the test because their lines are in the other grid.
    if (ModoTela_ != 3 && g->rows() == 2 && (primeira.isEmpty() || primeira == u"Item")) {
        aviso(kSemProdutos);
        ui_->Troco->hide();
        Limpar();
        return;
    }
    // Mostra_Venda_Salva leaves the mode at 0, so pressing save again on a sale that is only being
    // shown does nothing.
    if (ModoTela_ != 1 && ModoTela_ != 3)
        return;
    // A conversion already written keeps its save: saving again only shows it.
    if (!(ModoTela_ == 3 && gravacao_ && gravacao_->HouveBaixa == 1))
        gravacao_ = std::make_unique<GravacaoVenda>(banco_);
    // The screen is read again on each save, even when an earlier GravacaoVenda is kept, and the
    // result decides how the window continues.
    gravacao_->venda = vendaDaTela();
    terminaGravacao(gravacao_->Salvar());
}

// Brings the window into line with the outcome of a save. Some outcomes finish inside the switch;
// those that break out go on to the common ending below, which shows the sale just written.
void FrmVendas::terminaGravacao(FimSalvar fim)
{
    switch (fim) {
    case FimSalvar::Painel:
        // Nothing is written until the panel's "&Confirma".
        guardaAntesDasParcelas();
        // The enabled states were recorded just before this call. Recording them afterwards would
        // store everything as disabled, and deixaAsParcelas would then restore a locked window.
        Desabilita_Campos();
        Toolbar1->setButtonEnabled(7, false);
        for (QAction* a : {ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction(), ui_->MenIncLista,
                           ui_->MenExcLista, ui_->MenAltLista})
            a->setEnabled(false);
        ui_->Troco->hide();
        ui_->DtPedido->hide();
        ui_->PanFuncionario->hide();
        painelParcelas_->move(painelParcelas_->x(), 0);
        // The panel works on the window's own GravacaoVenda, so gravacao_ must not be replaced
        // while the panel is open.
        painelParcelas_->abre(*gravacao_, banco_);
        return;
    case FimSalvar::ItensRemovidos: {
        ui::Grid* g = ui_->ListaItens;
        // Rows are removed from the last to the first, so that a removal doesn't shift the rows
        // still to go. The positions count from 0 and the grid's lines from 1: with removidos {1,
        // 3}, row 4 goes first and then row 2.
        for (auto it = gravacao_->removidos.rbegin(); it != gravacao_->removidos.rend(); ++it) {
            // When only the headings and one line are left, a blank row is added first. The grid
            // goes from 2 rows to 3 and back to 2, so it always keeps a row under the headings.
            if (g->rows() == 2)
                g->setRows(3);
            g->removeItem(*it + 1);
        }
        const int n = g->rows() - 1;
        // The remaining lines are renumbered to close the gaps. A row with an empty first column
        // is a placeholder and gets no number.
        for (int r = 1; r <= n; ++r)
            if (!g->textMatrix(r, 0).isEmpty())
                g->setTextMatrix(r, 0, numeroLinha(r, n));
        totaisDosItens();
        ui_->DtPedido->show();
        ui_->PanFuncionario->show();
        Habilita_Campos();
        Abre_Botoes_2();
        return;
    }
    // These outcomes all have a written sale to show, so they share the ending after the switch.
    case FimSalvar::Venda:
    case FimSalvar::Devolucao:
    case FimSalvar::Conversao:
    case FimSalvar::Postada:
        break;
    case FimSalvar::ConversaoNao:
    case FimSalvar::OrcamentoAlterado:
    case FimSalvar::NadaBaixado:
        // Nothing was written: back to the sale shown before the conversion.
        voltaAVendaMostrada();
        return;
    case FimSalvar::JaGravada:
        // The sale was written by an earlier save, so it is only loaded and shown again, under the
        // number kept in gravacao_.
        Volta_Lista_Itens();
        Limpa_Campos();
        Mostra_Venda_Salva(gravacao_->numeroGravado);
        Abre_Botoes_2();
        Desabilita_Campos();
        ui_->Troco->hide();
        return;
    default:
        // Refused or given up: nothing was written and the entry stays.
        if (painelParcelas_->isHidden()) {
            // While the instalment panel is open these two stay hidden, as the Painel case left
            // them. deixaAsParcelas shows them again.
            ui_->DtPedido->show();
            ui_->PanFuncionario->show();
        }
        return;
    }
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
    // This test must come before Mostra_Venda_Salva, which sets ModoTela_ to 0. After that call a
    // conversion could no longer be recognised, and its grid would stay on screen.
    if (ModoTela_ == 3)
        Volta_Lista_Itens();
    Habilita_Campos();
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    // Runs after Habilita_Campos because it ends by disabling the fields: the written sale is
    // shown locked.
    Mostra_Venda_Salva(gravacao_->numeroGravado);
    for (QAction* a : {ui_->MenIncLista, ui_->MenExcLista, ui_->MenAltLista})
        a->setEnabled(false);
    ui_->Troco->hide();
    // A return gets no offer of an invoice or receipt.
    if (fim != FimSalvar::Devolucao)
        Oferece_NF_Comprovante(NotaFiscalAposVenda, ComprovanteAposVenda);
    // Carrega_Orcamento switched several of these off for the conversion, so they are opened again
    // at the end of the save.
    for (QAction* a : {ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(), ui_->MenAjuda->menuAction(),
                       ui_->MenComprovante, ui_->MenManut, ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar,
                       ui_->MenReceita})
        habilita(a, true);
}

void FrmVendas::guardaAntesDasParcelas()
{
    AntesDasParcelas& a = antesDasParcelas_;
    // The list is emptied first, so that opening the panel a second time doesn't add to the states
    // of the first.
    a.habilitados.clear();
    for (QWidget* w : camposDaVenda())
        a.habilitados.emplace_back(w, w->isEnabled());
    for (QAction* c : {ui_->MenSalvar, ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction(), ui_->MenIncLista,
                       ui_->MenExcLista, ui_->MenAltLista})
        a.habilitados.emplace_back(c, c->isEnabled());
    // Toolbar buttons are addressed by number, not as objects, so their two states are kept apart
    // from the list.
    a.limpar = Toolbar1->isButtonEnabled(7);
    a.salvar = Toolbar1->isButtonEnabled(8);
}

void FrmVendas::deixaAsParcelas()
{
    painelParcelas_->hide();
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
    // Each object gets back the state it had, instead of everything being enabled. A field that
    // was locked before the panel opened, such as the customer in a conversion, stays locked.
    for (const auto& [objeto, habilitado] : antesDasParcelas_.habilitados) {
        // The list mixes widgets and menu actions, which share no setEnabled in their common base,
        // so the cast finds out which one each entry is.
        if (auto* w = qobject_cast<QWidget*>(objeto))
            w->setEnabled(habilitado);
        else if (auto* c = qobject_cast<QAction*>(objeto))
            c->setEnabled(habilitado);
    }
    Toolbar1->setButtonEnabled(7, antesDasParcelas_.limpar);
    Toolbar1->setButtonEnabled(8, antesDasParcelas_.salvar);
    // Focus comes last, because Qt gives no focus to a disabled widget and the total may have been
    // disabled until the loop above.
    poeFoco(ui_->TotalCompra);
}

void FrmVendas::Mostra_Venda_Salva(long numero)
{
    // The refresh comes first so that the sale just written can be found, then the index, then the
    // seek. Carrega_Vendas runs only once the record is in place.
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    DocumentoAtual_ = numero;
    BcoVendas.seek(u"=", {qint64(numero)});
    Carrega_Vendas();
    Habilita_Botoes();
    Desabilita_Campos();
    // Mode 0 means a sale is being shown, not entered, and Salvar ignores it.
    ModoTela_ = 0;
}

void FrmVendas::Estornar()
{
    // The sales:: prefix is needed: without it the name would resolve to this method. When nothing
    // was reversed, the screen stays as it is.
    if (sales::Estornar(banco_, ui_->Documento->text(), semVenda(), CF()) == FimEstorno::NaoFeito)
        return;
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    // The record that was on screen no longer exists, so the window moves to the first sale. The
    // test avoids moving in an empty table.
    if (!BcoVendas.eof())
        BcoVendas.moveFirst();
    Limpa_Campos();
    Carrega_Vendas();
    // The reversed sale is gone: the window's sale is now the one it shows.
    DocumentoAtual_ = ui_->Documento->text().toDouble();
}

void FrmVendas::BaixarOr()
{
    // Starts turning a quotation into a sale: it picks out the open quotations and shows them as a
    // list. Carrega_Orcamento then loads the chosen one.
    TeclaLiberada = false;
    ui_->Label1_12->hide();
    gravacao_.reset();   // nothing of this conversion is written yet
    const FimBaixarOr fim = sales::BaixarOr(banco_);
    // Leaving here keeps the current mode, because ModoTela_ changes to 3 only after this test.
    if (fim == FimBaixarOr::NaoIniciada)
        return;
    ModoTela_ = 3;
    ui_->MenLimpa->setEnabled(false);
    Desabilita_Botoes();
    ui_->Troco->hide();
    // With no open quotations there is nothing to list, so the menus are opened again and the
    // screen is cleared.
    if (fim == FimBaixarOr::SemOrcamentos) {
        for (QAction* a : {ui_->MenLimpa, ui_->MenPedCompras->menuAction(), ui_->MenUtil->menuAction()})
            a->setEnabled(true);
        Limpar();
        return;
    }
    mostraOrcamentos(-1);
    // The normal grid and panels make way for the list. deixaOsOrcamentos brings them back, so
    // anything newly hidden here needs its counterpart there.
    ui_->ListaItens->hide();
    ui_->ListaItens->setEnabled(false);
    Mostra_Campos(false);
    if (CF())
        mostraMarcaCF(false);
    ui_->CF->hide();
    ui_->PainelBasico->hide();
    ui_->ListaOrçamento->setEnabled(true);
    // The list's caption heads it, in the place the list is given.
    ui_->LegendaOrçamento->move(ui_->ListaOrçamento->x(), ui::twipsToPixels(600));
    ui_->LegendaOrçamento->show();
    ui_->LegendaOrçamento->raise();
    // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1. A caption at
    // y 40 and 20 high has its bottom at 59, and the list starts at 60, touching it without
    // overlap.
    ui_->ListaOrçamento->move(ui_->ListaOrçamento->x(), ui_->LegendaOrçamento->geometry().bottom() + 1);
    ui_->ListaOrçamento->show();
    ui_->ListaOrçamento->raise();
    // A record is selected from the start, so that Carrega_Orcamento has a number to read in
    // column 0.
    ui_->ListaOrçamento->setCurrentRecord(0);
    poeFoco(ui_->ListaOrçamento);
}

// The open quotations, in the order of column `coluna` (-1: newest first).
void FrmVendas::mostraOrcamentos(int coluna)
{
    ui::DataGrid* lista = ui_->ListaOrçamento;
    lista->setRecordset(orcamentosAbertos(banco_, coluna));
    const auto& colunas = colunasOrcamentosAbertos();
    for (int c = 0; c < int(colunas.size()); ++c) {
        const ColunaLista& col = colunas[size_t(c)];
        // The column's format text picks the function that draws its cells. Null values show as
        // blank instead of zero, and a column with any other format text keeps the default
        // CellFormat.
        ui::CellFormat formato;
        if (col.formato == u"0000000#")
            formato = [](const data::Value& v) { return v.isNull() ? QString() : os::format(v.toDouble(), "0000000#"); };
        else if (col.formato == u"dd/mm/yyyy")
            formato = [](const data::Value& v) { return v.isNull() ? QString() : os::format(v.toDate(), "dd/mm/yyyy"); };
        else if (col.formato == u"currency")
            formato = [](const data::Value& v) { return v.isNull() ? QString() : moeda(v.toDouble()); };
        lista->setColumn(c, col.titulo, col.largura, formato);
    }
}

void FrmVendas::mostraLinhaOrcamento(int linha)
{
    // Grid rows count from 1 and the vector from 0, so linha must lie between 1 and the number of
    // items. Column 0 isn't written here; Carrega_Orcamento numbers it once.
    const ItemOrcamento& i = itensOrc_[size_t(linha - 1)];
    ui::Grid* g = ui_->ListaItensOrc;
    g->setTextMatrix(linha, 1, i.marca);
    g->setTextMatrix(linha, 2, i.codigo);
    g->setTextMatrix(linha, 3, i.descricao.isEmpty() ? QStringLiteral(" ") : i.descricao);
    g->setTextMatrix(linha, 4, numeroSimples(i.pendente));
    g->setTextMatrix(linha, 5, numeroSimples(i.vendida));
    g->setTextMatrix(linha, 6, moeda(i.precoUnitario));
    // The subtotal is worked out from the item at each redraw, so the row must be drawn again
    // after its item changes.
    g->setTextMatrix(linha, 7, moeda(i.subTotal()));
    g->setTextMatrix(linha, 8, i.dataBaixada);
}

void FrmVendas::deixaOsOrcamentos()
{
    // Undoes what BaixarOr did to the screen and ends in Limpar, which also has to drop the
    // started conversion.
    Toolbar1->setButtonEnabled(7, true);
    for (QAction* a : {ui_->MenLimpa, ui_->MenPedCompras->menuAction(), ui_->MenUtil->menuAction()})
        a->setEnabled(true);
    Mostra_Campos(true);
    ui_->ListaOrçamento->hide();
    ui_->LegendaOrçamento->hide();
    ui_->ListaOrçamento->setEnabled(false);
    ui_->ListaItens->show();
    ui_->ListaItens->setEnabled(true);
    ui_->PainelBasico->show();
    Limpar();
}

void FrmVendas::Carrega_Orcamento()
{
    ui_->Label1_12->hide();
    const long numero = long(ui_->ListaOrçamento->value(0).toInt());
    // The list may be out of date: a quotation deleted since it was shown isn't found, and the
    // user is told before the list is closed.
    OrcamentoCarregado o = sales::Carrega_Orcamento(banco_, numero, QDate::currentDate());
    if (!o.encontrado) {
        aviso(mensagemOrcamentoExcluido());
        deixaOsOrcamentos();
        return;
    }
    // The header, from the quotation.
    if (!Verifica_Cod_Livre())
        return;
    // Nothing of the quotation is copied until Verifica_Cod_Livre has agreed, so a refusal leaves
    // the list on screen and the boxes untouched.
    ui_->CodCli->setText(o.codCli);
    // The name is shown only together with a code, so a quotation without a customer leaves both
    // boxes empty.
    ui_->NomeCli->setText(o.codCli.isEmpty() ? QString() : o.nomeCli);
    Chama_Qual_Loja(o.codLoja);
    CodFuncionarioVenda_ = o.codFuncionario;
    Chama_Qual_Usuario(o.codFuncionario);
    const int qual = o.qualPreco.toInt();
    // Only price choices 1 to 3 are accepted. Text such as "7", or text that isn't a number and so
    // converts to 0, becomes 1.
    QualPrecoVenda_ = qual >= 1 && qual <= 3 ? qual : 1;
    ui_->DtPedido->setText(os::format(o.dtPedido, "dd/mm/yyyy"));

    // The lines.
    ModoTela_ = 3;
    itensOrc_ = std::move(o.itens);
    ui::Grid* g = ui_->ListaItensOrc;
    g->setEnabled(true);
    g->show();
    // One row per item plus the headings, but never fewer than two: 3 items give 4 rows, and an
    // empty quotation still gives 2. The 9 columns are the row number and the eight that
    // mostraLinhaOrcamento fills.
    g->setShape(std::max<int>(2, int(itensOrc_.size()) + 1), 9, 1, 1);
    Monta_Cabecalho_Lista();
    ui_->ListaOrçamento->hide();
    ui_->LegendaOrçamento->hide();
    ui_->ListaOrçamento->setEnabled(false);
    const int n = int(itensOrc_.size());
    for (int r = 1; r <= n; ++r) {
        mostraLinhaOrcamento(r);
        g->setTextMatrix(r, 0, os::format(double(r), "00#"));
    }

    // The totals: the quotation's surcharge, or else its discount.
    SomaItens = o.somaItens;
    // The amounts are the quotation's own and aren't recalculated here. They last until a line is
    // changed, when totaisDaBaixa replaces them.
    ui_->TotalCompra->setText(moeda(o.total));
    ui_->Acréscimo->setText(moeda(o.acrescimo));
    ui_->Desconto->setText(moeda(o.desconto));
    ui_->PercAcres->setText(o.percAcres != 0 ? percentualGravado(o.percAcres) : percentual(0));
    ui_->PercDesc->setText(o.percDesc != 0 ? percentualGravado(o.percDesc) : percentual(0));
    // vendaDaTela passes this number on to the save, which ties the sale to its quotation.
    // voltaAVendaMostrada sets it back to 0.
    OrcamentoOrigem_ = numero;

    // The editing state of a conversion.
    Habilita_Campos();
    ui_->Documento->setEnabled(true);
    Loja_Click();
    // These are locked after Habilita_Campos and Loja_Click, so that neither call can undo the
    // locks. Customer, store and products are fixed by the quotation.
    for (QWidget* w : {static_cast<QWidget*>(ui_->BotIncProd), static_cast<QWidget*>(ui_->BotAlProduto),
                       static_cast<QWidget*>(ui_->BotExclui), static_cast<QWidget*>(ui_->CodCli),
                       static_cast<QWidget*>(ui_->NomeCli), static_cast<QWidget*>(ui_->Loja),
                       static_cast<QWidget*>(ui_->ListaItens)})
        w->setEnabled(false);
    Fecha_Menu();
    for (int b : {7, 8})
        Toolbar1->setButtonEnabled(b, true);
    for (QAction* a : {ui_->MenLimpa, ui_->MenSalvar, ui_->MenUtil->menuAction(), ui_->menCodLivre, ui_->menAlteraUsu,
                       ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction()})
        a->setEnabled(true);
    // Adding or changing lines and browsing to other sales are closed, since either would disturb
    // the conversion in progress.
    for (QAction* a : {ui_->MenIncLista, ui_->MenAltLista, ui_->MenExcLista, ui_->MenAnt, ui_->MenProcRap,
                       ui_->MenProcSel, ui_->MenProx, ui_->MenComprovante, ui_->MenManut, ui_->MenBackup,
                       ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita})
        a->setEnabled(false);
    ui_->TotalCompra->setEnabled(true);
    ui_->Label1_12->setText(QStringLiteral("Baixa do Orçamento : ") + os::format(double(numero), "0000000#"));
    ui_->Label1_12->show();
    Mostra_Campos(true);
    ui_->CF->hide();
    ui_->PainelBaixa->show();
    ui_->PainelBasico->show();
    ui_->PanFuncionario->show();
    g->setEnabled(true);
    Carrega_CodVenda();
    // Focus ends on the quotation's grid, where ListaItensOrc_Tecla takes the keys that mark
    // lines.
    poeFoco(g);
}

// Step E: a changed line drops the surcharge and the discount.
void FrmVendas::totaisDaBaixa()
{
    // With surcharge and discount at zero the total is simply the sum of the lines. Soma_Orcamento
    // must run before SomaItens is read, or the total would be the one from before the change.
    ui_->Acréscimo->setText(moeda(0));
    ui_->Desconto->setText(moeda(0));
    ui_->PercAcres->setText(percentual(0));
    ui_->PercDesc->setText(percentual(0));
    Soma_Orcamento();
    ui_->TotalCompra->setText(moeda(SomaItens));
}

bool FrmVendas::ListaItensOrc_Tecla(QKeyEvent* e)
{
    ui::Grid* g = ui_->ListaItensOrc;
    if (e->text().isEmpty() || e->key() == Qt::Key_Escape || itensOrc_.empty())
        return false;   // arrows and the like move in the grid; Esc is the window's
    const int n = int(itensOrc_.size());
    const int r = std::clamp(g->cellRow(), 1, n);
    const QChar c = e->text().at(0);
    g->setCell(r, 1);
    // The mark and the whole item are copied before marcaLinha can change them. The first is
    // compared below; the second lets deixaAQuantidade undo the marking.
    const QString antes = itensOrc_[size_t(r - 1)].marca;
    antesDaQuantidade_ = itensOrc_[size_t(r - 1)];
    const Marcacao m = marcaLinha(itensOrc_[size_t(r - 1)], c);
    mostraLinhaOrcamento(r);
    // The line needs a quantity, so the totals wait. QuantABaixar_Confere updates them on
    // acceptance, and deixaAQuantidade leaves them as they were.
    if (m == Marcacao::PedeQuantidade) {
        Fecha_Botoes_2();
        ui_->PainelQuant->show();
        ui_->PainelQuant->raise();
        ui_->QuantABaixar->clear();
        ui_->MenUtil->menuAction()->setEnabled(false);
        ui_->MenPedCompras->menuAction()->setEnabled(false);
        poeFoco(ui_->QuantABaixar);
        return true;
    }
    if (m == Marcacao::Marcou) {
        // B on a line already B leaves the totals as they are.
        if (c.toUpper() != u'B' || antes != u"B")
            totaisDaBaixa();
        g->setCell(r < n ? r + 1 : 1, 1);
    } else {
        g->setCell(1, 1);
    }
    return true;
}

void FrmVendas::QuantABaixar_Confere()
{
    ui::Grid* g = ui_->ListaItensOrc;
    const int n = int(itensOrc_.size());
    const int r = std::clamp(g->cellRow(), 1, n);
    // A reference, not a copy: the accepted quantity has to reach itensOrc_, which is what the
    // redraw, the totals and the save use.
    ItemOrcamento& item = itensOrc_[size_t(r - 1)];
    const QuantidadeDigitada q = sales::QuantABaixar(item, ui_->QuantABaixar->text());
    // On refusal the panel stays open with the text the check returned, and the totals aren't
    // touched.
    if (!q.aceita) {
        aviso(q.aviso);
        ui_->QuantABaixar->setText(q.textoCaixa);
        poeFoco(ui_->QuantABaixar);
        return;
    }
    for (const QString& texto : q.informacoes)
        aviso(texto, 64);
    Abre_Botoes_2();
    ui_->PainelQuant->hide();
    mostraLinhaOrcamento(r);
    ui_->QuantABaixar->setText(q.textoCaixa);
    // Runs after the item is updated, so that the new sum includes the quantity just accepted.
    totaisDaBaixa();
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    g->setEnabled(true);
    g->setCell(r < n ? r + 1 : 1, 1);
    poeFoco(g);
}

void FrmVendas::deixaAQuantidade()
{
    ui::Grid* g = ui_->ListaItensOrc;
    const int n = int(itensOrc_.size());
    const int r = std::clamp(g->cellRow(), 1, n);
    // The whole item is put back, mark included, as it was before the key was pressed. The totals
    // need no repair because ListaItensOrc_Tecla returned before changing them.
    itensOrc_[size_t(r - 1)] = antesDaQuantidade_;
    Abre_Botoes_2();
    ui_->PainelQuant->hide();
    mostraLinhaOrcamento(r);
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    g->setEnabled(true);
    g->setCell(r, 1);
    poeFoco(g);
}

void FrmVendas::Volta_Lista_Itens()
{
    // Swaps the conversion's grid and panels for the normal item grid. It leaves ModoTela_ alone,
    // so callers set the mode themselves.
    ui_->ListaItensOrc->hide();
    ui_->ListaItensOrc->setEnabled(false);
    ui_->PainelBaixa->hide();
    ui_->PainelQuant->hide();
    ui_->ListaItens->setEnabled(true);
    ui_->ListaItens->show();
}

// The endings of a conversion that wrote nothing: the sale shown before it.
void FrmVendas::voltaAVendaMostrada()
{
    ModoTela_ = 1;
    Volta_Lista_Itens();
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    // A value of 0 means no sale was on screen, so there is nothing to seek.
    if (DocumentoAtual_ != 0)
        BcoVendas.seek(u"=", {qint64(DocumentoAtual_)});
    // If the earlier sale can't be found, the first one is shown instead, unless the table is
    // empty.
    if (!BcoVendas.hasCurrent() && !BcoVendas.eof())
        BcoVendas.moveFirst();
    Limpa_Campos();
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
    Carrega_Vendas();
    Habilita_Botoes();
    Abre_Botoes_2();
    Desabilita_Campos();
    // Comes after Habilita_Botoes and Abre_Botoes_2, so that clearing stays off while a saved sale
    // is being shown.
    Toolbar1->setButtonEnabled(7, false);
    ui_->MenLimpa->setEnabled(false);
    for (QAction* a : {ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(), ui_->MenAjuda->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction(), ui_->MenComprovante,
                       ui_->MenManut, ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita,
                       ui_->MenAnt, ui_->MenProx, ui_->MenProcRap, ui_->MenProcSel})
        habilita(a, true);
    // The mode was 1 while the sale was loaded and becomes 0 only now, so that Salvar ignores the
    // sale on display. Clearing the origin keeps the next sale from being tied to this quotation.
    ModoTela_ = 0;
    OrcamentoOrigem_ = 0;
    ui_->Troco->hide();
}

} // namespace sales
