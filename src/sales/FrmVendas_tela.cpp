// The sale window: clearing and showing a sale, the modes, browsing, a new sale.

#include "sales/FrmVendas.h"
#include "sales/FrmVendas_interno.h"
#include "documents/numeracao.h"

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
#include "platform/data/row_reader.h"
#include "platform/os/desktop.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/colunas.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "sales/GeraConta.h"
#include "sales/venda_dados.h"
#include "sales/venda_gravacao.h"
#include "sales/FrmVendas_ui.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <vector>

namespace sales {

using namespace interno;

// ---------------------------------------------------------------- frame

// Keeps the heading row: the rows below it go, and one empty row comes back.
void FrmVendas::Limpa_Lista() { esvaziaLista(1); }

// Leaves the heading and `linhas` blank rows below it. The step down to the single heading row
// comes first so that the texts of the old rows go with them; growing straight to the new count
// would leave rows of the last sale standing. Limpa_Lista asks for one row, Carrega_Itens for as
// many as the sale has lines.
void FrmVendas::esvaziaLista(int linhas)
{
    ui::Grid* g = ui_->ListaItens;
    g->setRows(1);
    g->setRows(linhas + 1);
    g->setFixedRows(1);
}

// Lays out whichever grid the mode uses: nine columns of ListaItensOrc in mode 3, six of
// ListaItens in the others. ModoTela_ must therefore hold the new mode before this is called.
void FrmVendas::Monta_Cabecalho_Lista()
{
    struct Coluna {
        const char* titulo;
        int largura;
        Qt::Alignment celulas;
    };
    const Qt::Alignment centro = Qt::AlignCenter, esquerda = Qt::AlignLeft | Qt::AlignVCenter,
                        direita = Qt::AlignRight | Qt::AlignVCenter;
    const Coluna itens[] = {{"Item", 500, centro},        {"Código", 1600, centro},        {"Produto", 4000, esquerda},
                            {"Quantidade", 1200, centro}, {"Preço Unitário", 1400, direita}, {"Sub-Total", 1800, direita}};
    // The nine columns of a quotation's lines side by side in the grid's
    // width, room for its vertical scroll bar kept.
    const Coluna orcamento[] = {{"Item", 500, centro},           {" ", 300, centro},
                                {"Código", 1200, centro},        {"Produto", 2300, esquerda},
                                {"Pendente", 1100, centro},      {"Vendida", 1000, centro},
                                {"Preço Unitário", 1400, direita}, {"Sub-Total", 1400, direita},
                                {"Data de Baixa", 1400, direita}};
    const bool emBaixa = ModoTela_ == 3;
    ui::Grid* grid = emBaixa ? ui_->ListaItensOrc : ui_->ListaItens;
    const int n = emBaixa ? 9 : 6;
    // The grid is reshaped only when its column count differs, so a repeated call leaves its shape
    // alone. At least two rows are asked for, the heading and one below it.
    if (grid->cols() != n)
        grid->setShape(std::max(grid->rows(), 2), n, 1, 1);
    for (int c = 0; c < n; ++c) {
        const Coluna& col = emBaixa ? orcamento[c] : itens[c];
        grid->setTextMatrix(0, c, QString::fromUtf8(col.titulo));
        grid->setColWidthTwips(c, col.largura);
        // Column 0 is the fixed one and takes its alignment from setFixedAlignment alone.
        if (c > 0)
            grid->setColAlignment(c, col.celulas);
        // Headings are centred whatever their cells do, except the product heading of the
        // quotation grid, column 3, which follows its left-aligned texts.
        grid->setFixedAlignment(c, emBaixa && c == 3 ? esquerda : centro);
    }
    // A figure wider than its column widens it, whole on one line; the
    // product's description gives up the room.
    ui::alargaAoConteudo(*grid, emBaixa ? 3 : 2);
}

// The sale is bound to store 1 and no other, the same code Carrega_Vendas passes to mostraLoja.
// CodLojaVenda_ and the name on screen are set together.
void FrmVendas::Carrega_Lojas()
{
    BcoLoja.refresh();
    BcoLoja.setIndex(QStringLiteral("icódigo"));
    BcoLoja.seek(u"=", {1});
    if (BcoLoja.noMatch()) {
        // A data folder without store 1 still opens; the store window mends it.
        ui_->Loja->setText(QStringLiteral("<Loja Excluida>"));
        // The code sought, negated: the same mark mostraLoja leaves for a store that is gone.
        CodLojaVenda_ = -1;
        return;
    }
    ui_->Loja->setText(BcoLoja[QStringLiteral("Nome")].toString());
    CodLojaVenda_ = long(BcoLoja[QStringLiteral("Código")].toInt());
}

// Refills the sale code box and chooses an entry. It depends on ModoTela_, which filters the codes
// here and rules out the change panel in CodVenda_Click, so the mode is set beforehand. With no
// codes on record it returns before the box is cleared, and the former entries stay.
void FrmVendas::Carrega_CodVenda()
{
    BcoCodVenda.refresh();
    BcoCodVenda.setIndex({});
    if (BcoCodVenda.eof()) {
        aviso(QStringLiteral("Não Há Códigos de Vendas Cadastrados !"), 64);
        return;
    }
    ui_->CodVenda->clear();
    int escolhido = -1;
    for (BcoCodVenda.moveFirst(); !BcoCodVenda.eof(); BcoCodVenda.moveNext()) {
        // A quotation being settled takes only the codes marked V; the other modes list them all.
        if (ModoTela_ == 3 && BcoCodVenda[QStringLiteral("cvv_d")].toString() != u"V")
            continue;
        const QString codigo = BcoCodVenda[QStringLiteral("CodVenda")].toString();
        // The description is the entry's text and the code its data. Both are needed:
        // CodVendaAtual_ is read from the data, while CodVenda_Click seeks by the text.
        ui_->CodVenda->addItem(BcoCodVenda[QStringLiteral("cvdescrição")].toString(), codigo);
        if (codigo == app::estado().config.CodVendaPadrão)
            escolhido = ui_->CodVenda->count() - 1;
    }
    // The filter of mode 3 can leave the box empty although the table has records; CodVendaAtual_
    // then keeps its value.
    if (ui_->CodVenda->count() == 0)
        return;
    // When the configured default is not among the entries, escolhido is still -1 and max(-1, 0)
    // picks the first one.
    ui_->CodVenda->setCurrentIndex(std::max(escolhido, 0));
    CodVendaAtual_ = ui_->CodVenda->currentData().toString();
    // Called for what the choice brings with it: VDCodVenda_ and MostraTroco_ are set there from
    // the record.
    CodVenda_Click();
}

// Not an exact mirror of Desabilita_Campos: Loja is absent here but is disabled there, and
// ListaItens is enabled here while Limpar disables it on its own.
void FrmVendas::Habilita_Campos()
{
    for (QWidget* w : {static_cast<QWidget*>(ui_->Documento), static_cast<QWidget*>(ui_->DtPedido),
                       static_cast<QWidget*>(ui_->CodCli), static_cast<QWidget*>(ui_->NomeCli),
                       static_cast<QWidget*>(ui_->BotIncProd), static_cast<QWidget*>(ui_->BotAlProduto),
                       static_cast<QWidget*>(ui_->BotExclui), static_cast<QWidget*>(ui_->Acréscimo),
                       static_cast<QWidget*>(ui_->PercAcres), static_cast<QWidget*>(ui_->Desconto),
                       static_cast<QWidget*>(ui_->PercDesc), static_cast<QWidget*>(ui_->ListaItens),
                       static_cast<QWidget*>(ui_->TotalCompra), static_cast<QWidget*>(ui_->CodVenda)})
        w->setEnabled(true);
}

std::vector<QWidget*> FrmVendas::camposDaVenda() const
{
    return {ui_->Documento, ui_->Loja,       ui_->DtPedido,     ui_->CodCli,    ui_->NomeCli,
            ui_->Acréscimo, ui_->PercAcres,  ui_->Desconto,     ui_->PercDesc,  ui_->BotIncProd,
            ui_->BotAlProduto, ui_->BotExclui, ui_->TotalCompra, ui_->CodVenda};
}

// Saving goes off with the fields, on the toolbar (button 8) and in the menu, since nothing can be
// entered any more. Habilita_Botoes leaves both alone, so Limpar may call the two methods one
// after the other.
void FrmVendas::Desabilita_Campos()
{
    for (QWidget* w : camposDaVenda())
        w->setEnabled(false);
    Toolbar1->setButtonEnabled(8, false);
    ui_->MenSalvar->setEnabled(false);
}

// CF is shown along with the rest whatever the document type. mostraMarcaCF has to run afterwards
// to give it its proper state, as Carrega_Vendas does for the sale it loads.
void FrmVendas::Mostra_Campos(bool mostra)
{
    for (QWidget* w : {static_cast<QWidget*>(ui_->Documento), static_cast<QWidget*>(ui_->Loja),
                       static_cast<QWidget*>(ui_->CodVenda), static_cast<QWidget*>(ui_->CodCli),
                       static_cast<QWidget*>(ui_->NomeCli), static_cast<QWidget*>(ui_->DtPedido),
                       static_cast<QWidget*>(ui_->Acréscimo), static_cast<QWidget*>(ui_->PercAcres),
                       static_cast<QWidget*>(ui_->Desconto), static_cast<QWidget*>(ui_->PercDesc),
                       static_cast<QWidget*>(ui_->TotalCompra), static_cast<QWidget*>(ui_->PanFuncionario),
                       static_cast<QWidget*>(ui_->BotExclui), static_cast<QWidget*>(ui_->CF)})
        w->setVisible(mostra);
}

// Resets the header and the amounts but neither the customer boxes nor the item list, which Novo
// and Limpar clear themselves. It writes 0 as the number and an empty date, so real values must be
// put in after it. ErroEntrada, raised by valorDigitado, is taken back here.
void FrmVendas::Limpa_Campos()
{
    const auto& e = app::estado();
    ui_->Documento->setText(QStringLiteral("0"));
    ui_->Loja->setText(e.NomeLoja);
    ui_->lblUsuarioCompra->setText(e.NomeUsuario);
    ui_->DtPedido->setText(kDataVazia);
    ui_->Acréscimo->setText(moeda(0));
    ui_->Desconto->setText(moeda(0));
    ui_->TotalCompra->setText(moeda(0));
    ui_->PercAcres->setText(percentual(0));
    ui_->PercDesc->setText(percentual(0));
    ErroEntrada = 0;
}

// Sets the toolbar and menus for browsing. Button 2 doubles as a sign of that state:
// CodVenda_Click opens the change panel by itself only while it is off.
void FrmVendas::Habilita_Botoes()
{
    for (int b : {1, 2, 4, 6, 9, 10})
        Toolbar1->setButtonEnabled(b, true);
    // Buttons 3 and 5 are not simply switched on: each follows what temAbridor answers for its
    // menu entry.
    Toolbar1->setButtonEnabled(3, temAbridor(ui_->MenCons));
    Toolbar1->setButtonEnabled(5, temAbridor(ui_->MenHist));
    Toolbar1->setButtonEnabled(7, false);
    for (QAction* a : {ui_->MenNovo, ui_->MenCons, ui_->MenExc, ui_->MenGraf, ui_->MenHist, ui_->MenBaixa, ui_->MenAnt,
                       ui_->MenProx, ui_->MenProcRap, ui_->MenProcSel, ui_->MenVolta, ui_->MenProc->menuAction(),
                       ui_->MenNFAvulsa})
        habilita(a, true);
    for (QAction* a : {ui_->menCodLivre, ui_->menAlteraUsu, ui_->MenLimpa})
        a->setEnabled(false);
}

// Closes the browsing buttons and whole menus before a sale is entered. BotOkPreco_Click reopens
// MenUtil, MenPedCompras and MenProc; MenCadastros, MenConfig and MenAjuda wait for Limpar.
void FrmVendas::Desabilita_Botoes()
{
    for (int b : {1, 2, 3, 4, 5, 6, 9, 10})
        Toolbar1->setButtonEnabled(b, false);
    for (QAction* a : {ui_->MenVolta, ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(),
                       ui_->MenAjuda->menuAction()})
        a->setEnabled(false);
}

// Habilita_Botoes is the way back: its list holds each of these entries.
void FrmVendas::Fecha_Menu()
{
    for (QAction* a : {ui_->MenNovo, ui_->MenCons, ui_->MenExc, ui_->MenGraf, ui_->MenHist, ui_->MenBaixa, ui_->MenVolta,
                       ui_->MenNFAvulsa})
        a->setEnabled(false);
}

void FrmVendas::Abre_Botoes_2()
{
    Toolbar1->setButtonEnabled(7, true);
    Toolbar1->setButtonEnabled(8, true);
    ui_->MenLimpa->setEnabled(true);
    ui_->MenSalvar->setEnabled(true);
}

// Closes more than Abre_Botoes_2 opens: MenVolta and button 1 go off too, and it takes
// Habilita_Botoes to bring those back.
void FrmVendas::Fecha_Botoes_2()
{
    ui_->MenVolta->setEnabled(false);
    Toolbar1->setButtonEnabled(1, false);
    ui_->MenLimpa->setEnabled(false);
    Toolbar1->setButtonEnabled(7, false);
    ui_->MenSalvar->setEnabled(false);
    Toolbar1->setButtonEnabled(8, false);
}

// Pads to eight digits, so 123 shows as 00000123. Carrega_Itens later reads the number back from
// this box.
void FrmVendas::mostraNumero(qint64 numero) { ui_->Documento->setText(comZeros(numero, 8)); }

// Starts a new sale. The right, the sale codes and the number are checked first, so a refusal
// returns while the fields, buttons and list still show the former sale. After that the window is
// cleared and filled in mode 1, and BotOkPreco_Click opens it for typing, at once or when the
// price panel is confirmed.
void FrmVendas::Novo()
{
    if (!app::TemPermissao(48))
        return;
    auto& e = app::estado();
    // The sale begins under the name and code of the current user.
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    BcoCodVenda.refresh();
    if (BcoCodVenda.eof()) {
        aviso(QStringLiteral("Não existem Códigos de Venda cadastrados !"));
        return;
    }
    // A sale is never entered without a free number.
    const std::optional<qint64> numero = numeroPropostoVenda(banco_);
    if (!numero) {
        aviso(documentos::mensagemLimiteVendas(), 64);
        return;
    }
    // Hidden only until BotOkPreco_Click shows it again.
    ui_->DtPedido->hide();
    Desabilita_Botoes();
    Limpa_Campos();
    // Set before Carrega_CodVenda, which would otherwise filter the codes and judge the change
    // panel by the mode of the former screen.
    ModoTela_ = 1;
    OrcamentoOrigem_ = 0;
    ui_->menCodLivre->setEnabled(true);
    ui_->menAlteraUsu->setEnabled(true);
    Limpa_Lista();
    Carrega_Lojas();
    Carrega_CodVenda();
    ui_->DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    ui_->Label1_12->hide();
    // Must come after Limpa_Campos, which writes 0 into the same box.
    mostraNumero(*numero);
    mostraMarcaCF(false);
    ui_->OptVenda1->setChecked(true);
    // Only "1" and "2" are recognised, with surrounding spaces ignored; any other setting, an
    // empty one included, ends on the third option.
    const QString padrao = e.config.QualPreçoPadrão.trimmed();
    (padrao == u"1" ? ui_->OptVenda1 : padrao == u"2" ? ui_->OptVenda2 : ui_->OptVenda3)->setChecked(true);
    ui_->CodCli->clear();
    ui_->NomeCli->clear();
    // With confirmation on, the method stops at the panel and the fields stay as they are until
    // its button is pressed. Without it the same handler runs directly, so both ways open the
    // entry through one piece of code.
    if (e.config.ConfirmaPreço) {
        ui_->PanFuncionario->hide();
        ui_->PainelPreço->move(ui_->PainelPreço->x(), 0);
        ui_->PainelPreço->show();
        ui_->PainelPreço->raise();
        poeFoco(ui_->BotOkPreço);
    } else {
        BotOkPreco_Click();
    }
}

// Looks for a free number again and shows it. When there is none the user is told, the fields are
// closed, the browsing buttons return, and false tells the caller not to go on.
bool FrmVendas::Verifica_Cod_Livre()
{
    const std::optional<qint64> numero = numeroLivreVenda(banco_);
    if (!numero) {
        aviso(documentos::mensagemLimiteVendas(), 64);
        Desabilita_Campos();
        Habilita_Botoes();
        return false;
    }
    mostraNumero(*numero);
    return true;
}

// Opens the sale for typing once the price is settled. It expects the window as Novo left it, with
// menus and buttons closed, and reopens only what belongs to entry.
void FrmVendas::BotOkPreco_Click()
{
    Fecha_Menu();
    Toolbar1->setButtonEnabled(7, true);
    for (QAction* a : {ui_->MenLimpa, ui_->MenUtil->menuAction(), ui_->menCodLivre, ui_->menAlteraUsu,
                       ui_->MenPedCompras->menuAction(), ui_->MenIncLista, ui_->MenAltLista, ui_->MenExcLista,
                       ui_->MenProc->menuAction()})
        a->setEnabled(true);
    ui_->TotalCompra->setEnabled(true);
    // Browsing and these other entries stay closed while a sale is being typed, even though some
    // menus were opened just above. Limpar turns the same ones on again.
    for (QAction* a : {ui_->MenAnt, ui_->MenProcRap, ui_->MenProcSel, ui_->MenProx, ui_->MenComprovante, ui_->MenManut,
                       ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita})
        a->setEnabled(false);
    ui_->PainelPreço->hide();
    ui_->DtPedido->show();
    // The choice is copied out of the option buttons here, so a change made in the panel counts
    // only once it is confirmed.
    QualPrecoVenda_ = ui_->OptVenda1->isChecked() ? 1 : ui_->OptVenda2->isChecked() ? 2 : 3;
    Habilita_Campos();
    ui_->Documento->setEnabled(true);
    ui_->MenSalvar->setEnabled(true);
    Toolbar1->setButtonEnabled(8, true);
    Loja_Click();
    ui_->PanFuncionario->show();
    // The setting decides where typing starts: C at the customer's code, N at the customer's name,
    // and anything else goes straight to adding a product.
    const QString ordem = app::estado().config.CVO_Cod_Nome;
    if (ordem == u"C")
        poeFoco(ui_->CodCli);
    else if (ordem == u"N")
        poeFoco(ui_->NomeCli);
    else
        BotIncProd_Click();
}

// Drops what is being entered and returns to browsing on the sale DocumentoAtual_ names. The
// controls are reset first, then the sale is loaded, and only at the end does the mode become 0.
// navega also uses it to recover when a record has vanished.
void FrmVendas::Limpar()
{
    if (ModoTela_ == 3) {
        // The mode leaves 3 before anything else, so that code choosing a grid by mode, such as
        // Monta_Cabecalho_Lista, takes ListaItens from here on.
        ModoTela_ = 1;
        Volta_Lista_Itens();
        ui_->ListaOrçamento->hide();
        ui_->LegendaOrçamento->hide();
        ui_->ListaOrçamento->setEnabled(false);
        Mostra_Campos(true);
        ui_->PainelBasico->show();
    }
    ui_->ListaItens->setEnabled(false);
    for (QAction* a : {ui_->MenIncLista, ui_->MenAltLista, ui_->MenExcLista})
        a->setEnabled(false);
    for (QAction* a : {ui_->MenAnt, ui_->MenProcRap, ui_->MenProcSel, ui_->MenProx, ui_->MenComprovante,
                       ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(), ui_->MenAjuda->menuAction(),
                       ui_->MenManut, ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita})
        habilita(a, true);
    ui_->CodCli->clear();
    ui_->NomeCli->clear();
    Limpa_Campos();
    Habilita_Botoes();
    Desabilita_Campos();
    OrcamentoOrigem_ = 0;
    try {
        BcoVendas.refresh();
        BcoVendas.setIndex(QStringLiteral("documento"));
        // Zero means there is no sale to go back to; the first on file is then shown, if there is
        // one.
        if (DocumentoAtual_ != 0) {
            BcoVendas.seek(u"=", {qint64(DocumentoAtual_)});
            // A failed seek throws nothing by itself. Raising 3021 sends it to the handler below,
            // together with a record found missing while it is being read.
            if (BcoVendas.noMatch())
                data::raise(3021);
        } else if (!BcoVendas.eof()) {
            BcoVendas.moveFirst();
        }
        Carrega_Vendas();
    } catch (const data::Error& e) {
        // Only these two numbers are taken as an erased sale; any other data error goes on to the
        // caller.
        if (e.number() != 3167 && e.number() != 3021)
            throw;
        aviso(QStringLiteral("Esta Venda foi Apagada por outro Usuário ! "));
        // The previous sale, or the first when none is before it.
        BcoVendas.seek(u"<", {qint64(DocumentoAtual_)});
        // With sales 3, 5 and 8 on file and 5 erased, the seek lands on 3. Were 3 the erased one,
        // nothing lies before it and 5, now the first, is shown.
        if (BcoVendas.noMatch()) {
            BcoVendas.refresh();
            BcoVendas.moveFirst();
        }
        Carrega_Vendas();
        // The remembered number must follow the sale now shown, or the next Limpar would seek the
        // erased one again and repeat the warning.
        if (!BcoVendas.eof())
            DocumentoAtual_ = ui_->Documento->text().toDouble();
    }
    ModoTela_ = 0;
    ui_->Troco->hide();
    ui_->PainelBaixa->hide();
}

// ---------------------------------------------------------------- display

void FrmVendas::mostraMarcaCF(bool cf)
{
    ui_->CF->setVisible(cf);
    QRect g = ui_->Documento->geometry();
    // The number box gives up 295 twips, from 1270 down to 975, while the mark is visible.
    g.setWidth(ui::twipsToPixels(cf ? 975 : 1270));
    ui_->Documento->setGeometry(g);
}

// Shows the record BcoVendas stands on. The caller positions it beforehand and updates
// DocumentoAtual_ afterwards; neither is done here. The order inside matters: the number goes into
// its box before Carrega_Itens reads it there, and Carrega_Itens sets SomaItens before the
// surcharge and discount are derived.
void FrmVendas::Carrega_Vendas()
{
    if (!BcoVendas.hasCurrent()) {
        ui_->Documento->clear();
        ui_->DtPedido->setText(kDataVazia);
        ui_->CodCli->clear();
        ui_->NomeCli->setText(QStringLiteral("[Nenhum]"));
        aviso(QStringLiteral("Cadastro de Vendas está Vazio !"), 64);
        Limpa_Lista();
        return;
    }
    const auto campo = [this](const char* nome) { return BcoVendas[QString::fromUtf8(nome)]; };
    mostraMarcaCF(campo("TipoDoc").toString() == u"CF");
    const data::Value documento = campo("Documento");
    ui_->Documento->setText(documento.isNull() ? QStringLiteral("00000000") : comZeros(documento.toInt(), 8));

    // The customer, store, employee and sale code, read by one statement.
    const qint64 cliente = campo("CodCli").toInt();
    const long funcionario = long(campo("CodFuncionario").toInt());
    const QString codVenda = campo("CodiVenda").toString();
    data::Values achados;
    {
        // The row comes back as four pairs: customer in columns 0 and 1, store in 2 and 3,
        // employee in 4 and 5, sale code in 6 and 7. The first of a pair is null when that record
        // is gone, the second is the text to show. The inner block ends the reader before
        // Carrega_Itens opens its own.
        const app::Procura cadastros = cadastrosDaVenda(cliente, 1, funcionario, codVenda);
        data::RowReader rs = banco_.read(cadastros.sql, cadastros.valores);
        rs.next();
        for (int c = 0; c < 8; ++c)
            achados.push_back(rs.value(c));
    }
    // Code 0 is a sale without a customer. A code whose customer is no longer on file keeps its
    // number on screen, beside the word Apagado.
    if (cliente == 0) {
        ui_->CodCli->clear();
        ui_->NomeCli->setText(QStringLiteral("[Nenhum]"));
    } else {
        ui_->CodCli->setText(comZeros(cliente, 5));
        ui_->NomeCli->setText(achados[0].isNull() ? QStringLiteral("Apagado") : achados[1].toString());
    }
    mostraLoja(1, achados[2], achados[3].toString());
    // A number reserved by a save still running elsewhere has no employee or
    // sale code yet: it shows both as gone.
    mostraUsuario(funcionario, achados[4], achados[5].toString());
    mostraCodVenda(codVenda, achados[6], achados[7].toString());
    // A stored price choice outside 1 to 3 is read as 1, so QualPrecoVenda_ stays within the three
    // options.
    const int qual = int(campo("QualPreço").toInt());
    QualPrecoVenda_ = qual >= 1 && qual <= 3 ? qual : 1;
    const data::Value data = campo("DtPedido");
    ui_->DtPedido->setText(data.isNull() ? kDataVazia : os::format(data.toDate(), "dd/mm/yyyy"));
    Carrega_Itens();
    const data::Value acres = campo("PercAcres"), desc = campo("PercDesc"), total = campo("Total");
    ui_->PercAcres->setText(acres.isNull() ? QStringLiteral("0") : percentualGravado(acres.toDouble()));
    ui_->PercDesc->setText(desc.isNull() ? QStringLiteral("0") : percentualGravado(desc.toDouble()));
    // The stored total, rounded once to the cent, shown and compared with the items.
    const os::Dinheiro totalGravado = os::Dinheiro::de(total.isNull() ? 0.0 : total.toDouble());
    ui_->TotalCompra->setText(total.isNull() ? QStringLiteral("0") : totalGravado.moeda());
    // SomaItens: Carrega_Itens summed the sub-totals it wrote, the figures
    // Soma_Lista would read back from the grid.
    // The amounts are what lies between the items and the stored total: the
    // percentages, kept to five places, would give them again only nearly.
    const AcrescimoDesconto valores = acrescimoEDesconto(os::Dinheiro::de(SomaItens), totalGravado);
    // With items adding up to 100,00 and a stored total of 90,00, the 10,00 between them is the
    // discount; a total of 110,00 makes it a surcharge.
    ui_->Acréscimo->setText(valores.acrescimo.moeda());
    ui_->Desconto->setText(valores.desconto.moeda());
    // Origin 0 means the sale did not come from a quotation, and the label is hidden.
    const qint64 origem = campo("PedOrcaOrigem").toInt();
    ui_->Label1_12->setText(QStringLiteral("Venda originária do Orçamento : ") + comZeros(origem, 8));
    ui_->Label1_12->setVisible(origem != 0);
}

void FrmVendas::Carrega_Itens()
{
    // Fills the grid, and sets SomaItens to the sum of the sub-totals shown.
    // The lines are read to their end first, so the file is free again
    // before the grid is filled.
    struct Linha {
        // The quantity is kept twice: as text for the grid, in the form it was read, and as a
        // number for the sub-total.
        QString codigo, descricao, quantidadeTexto;
        double quantidade, preco;
    };
    std::vector<Linha> lidas;
    {
        const app::Procura linhas = itensDaVenda(ui_->Documento->text().toLongLong());
        for (data::RowReader rs = banco_.read(linhas.sql, linhas.valores); rs.next();)
            lidas.push_back({rs.value(1).toString(), rs.value(2).toString(), rs.value(3).toString(),
                             rs.value(3).toDouble(), rs.value(4).toDouble()});
    }
    // Emptied with the rows at once: the grid lays itself out again at
    // each change.
    esvaziaLista(std::max(int(lidas.size()), 1));
    ui::Grid* grid = ui_->ListaItens;
    os::Dinheiro soma;
    if (!lidas.empty()) {
        QAbstractItemModel* modelo = grid->model();
        {
            // The cells are written with the grid's model quiet and the grid
            // is told of them all at once below: the columns, widened to
            // their texts, then measure each text once, not every text of
            // its row again at each cell written.
            const QSignalBlocker quieto(modelo);
            for (int k = 0; k < int(lidas.size()); ++k) {
                const Linha& l = lidas[size_t(k)];
                grid->setTextMatrix(k + 1, 1, l.codigo);
                grid->setTextMatrix(k + 1, 2, l.descricao.isEmpty() ? QStringLiteral(" ") : l.descricao);
                grid->setTextMatrix(k + 1, 3, l.quantidadeTexto);
                grid->setTextMatrix(k + 1, 4, os::Dinheiro::de(l.preco).moeda());
                // Worked out here rather than read from the file: 3 at 2,50 gives 7,50. The sum
                // adds these same amounts, so SomaItens agrees with the column on screen.
                const os::Dinheiro subTotal = os::valorDe(l.quantidade, l.preco);
                grid->setTextMatrix(k + 1, 5, subTotal.moeda());
                soma += subTotal;
            }
        }
        // Sent after the inner block because the blocker would swallow it. The model does not
        // count the heading: grid row k + 1 is model row k, hence the range from 0 to size - 1.
        emit modelo->dataChanged(modelo->index(0, 0), modelo->index(int(lidas.size()) - 1, modelo->columnCount() - 1));
    }
    // Numbering runs outside the condition, so the one blank row of a sale without lines passes
    // through it too.
    const int linhasGrade = grid->rows() - 1;
    for (int r = 1; r <= linhasGrade; ++r)
        grid->setTextMatrix(r, 0, numeroLinha(r, linhasGrade));
    SomaItens = soma.reais();
}

// Adds up the sub-totals from the texts in column 5, so it reflects the list as it stands on
// screen, including lines not yet saved.
void FrmVendas::Soma_Lista()
{
    QStringList subTotais;
    for (int r = 1; r < ui_->ListaItens->rows(); ++r)
        subTotais << ui_->ListaItens->textMatrix(r, 5);
    SomaItens = somaSubTotais(subTotais);
}

// The same for the quotation grid, where the sub-total sits in column 7.
void FrmVendas::Soma_Orcamento()
{
    QStringList subTotais;
    for (int r = 1; r < ui_->ListaItensOrc->rows(); ++r)
        subTotais << ui_->ListaItensOrc->textMatrix(r, 7);
    SomaItens = somaSubTotais(subTotais);
}

// Re-reads a binding and seeks one key on `indice`: whether it was found.
bool interno::achaNaTabela(data::Recordset& rs, const QString& indice, const data::Value& chave)
{
    // On success the binding stays on the record found, and the callers read its fields from
    // there. After a false answer they must not, which is why they pass a null value instead.
    rs.refresh();
    rs.setIndex(indice);
    rs.seek(u"=", {chave});
    return !rs.noMatch();
}

void FrmVendas::Chama_Qual_Loja(long codigo)
{
    const bool achou = achaNaTabela(BcoLoja, QStringLiteral("iCódigo"), qint64(codigo));
    mostraLoja(codigo, achou ? BcoLoja[QStringLiteral("Código")] : data::Value(),
               achou ? BcoLoja[QStringLiteral("Nome")].toString() : QString());
}

// A missing store is kept as its negated code, so store 1 becomes -1: still traceable, yet not
// mistaken for a valid one.
void FrmVendas::mostraLoja(long codigo, const data::Value& achado, const QString& nome)
{
    ui_->Loja->setText(achado.isNull() ? QStringLiteral("<Loja Excluida>") : nome);
    CodLojaVenda_ = achado.isNull() ? -codigo : long(achado.toInt());
}

void FrmVendas::Chama_Qual_Usuario(long codigo)
{
    const bool achou = achaNaTabela(BcoFuncionarios, QStringLiteral("iCódigo"), qint64(codigo));
    mostraUsuario(codigo, achou ? BcoFuncionarios[QStringLiteral("Código")] : data::Value(),
                  achou ? BcoFuncionarios[QStringLiteral("uApelido")].toString() : QString());
}

// Follows the same rule as mostraLoja: employee 12, once gone, is held as -12.
void FrmVendas::mostraUsuario(long codigo, const data::Value& achado, const QString& apelido)
{
    ui_->lblUsuarioCompra->setText(achado.isNull() ? QStringLiteral("<Usuário Excluido>") : apelido);
    CodFuncionarioVenda_ = achado.isNull() ? -codigo : codigo;
}

void FrmVendas::Chama_Qual_CodVenda(const QString& codigo)
{
    const bool achou = achaNaTabela(BcoCodVenda, QStringLiteral("CodigoVenda"), codigo);
    mostraCodVenda(codigo, achou ? BcoCodVenda[QStringLiteral("CodVenda")] : data::Value(),
                   achou ? BcoCodVenda[QStringLiteral("CVDescrição")].toString() : QString());
}

// Codes are text, so a missing one is marked by an asterisk in front instead of a sign: 05 becomes
// *05. The text is set directly because the description need not be among the entries of the box.
void FrmVendas::mostraCodVenda(const QString& codigo, const data::Value& achado, const QString& descricao)
{
    ui_->CodVenda->setEditText(achado.isNull() ? QStringLiteral("<Código de Venda Excluido>") : descricao);
    CodVendaAtual_ = achado.isNull() ? QStringLiteral("*") + codigo : achado.toString();
}

void FrmVendas::Anterior() { navega(true); }

void FrmVendas::Proximo() { navega(false); }

// Steps one sale in either direction. Stepping past an end is undone, so the binding rests on a
// record again and the first or last sale is simply reloaded after the message.
void FrmVendas::navega(bool paraTras)
{
    data::Recordset& v = BcoVendas;
    try {
        // No step is tried from beyond the end in the direction of travel.
        if (paraTras ? !v.bof() : !v.eof())
            paraTras ? v.movePrevious() : v.moveNext();
        if (paraTras ? v.bof() : v.eof()) {
            // Both ends at once means there are no records, so there is nothing to step back to.
            if (v.bof() && v.eof()) {
                aviso(QStringLiteral("Cadastro de Vendas está vazio !"), 64);
                return;
            }
            if (paraTras) {
                aviso(QStringLiteral("Início do Arquivo !"), 64);
                v.moveNext();
            } else {
                v.movePrevious();
                aviso(QStringLiteral("Fim de Arquivo !"), 64);
            }
        }
        Carrega_Vendas();
        // Limpar returns to this number when an entry is abandoned.
        DocumentoAtual_ = ui_->Documento->text().toDouble();
    } catch (const data::Error& e) {
        // A sale gone meanwhile: the nearest one before it, as Limpar does.
        if (e.number() != 3167 && e.number() != 3021)
            throw;
        // An error skips the assignment above, so DocumentoAtual_ still names the sale shown
        // before the step, and that is the one Limpar seeks first.
        Limpar();
    }
}

} // namespace sales
