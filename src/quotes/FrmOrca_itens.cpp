// The quotation window's customer look-ups, item panel, item commands and
// surcharge box.

#include "quotes/FrmOrca.h"

#include "app/estado.h"
#include "app/gravacao.h"
#include "app/procura.h"
#include "app/rights.h"
#include "documents/linhas.h"
#include "platform/data/convert.h"
#include "platform/os/dinheiro.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "quotes/FrmOrca_mensagens.h"
#include "ui_FrmOrca.h"

#include <QAction>
#include <QFocusEvent>
#include <QGroupBox>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace quotes {

namespace {

// Qt reports the main Enter key as Key_Return and the one on the keypad as Key_Enter; both have to
// count as Enter in the boxes.
bool ehEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

// The code of a customer as its box shows it.
QString codigoCliente(double codigo) { return os::format(codigo, "00000"); }

// The quotation's price list (1, 2 or 3) from its stored text.
int listaDe(const QString& qualPreco)
{
    // toInt gives 0 for empty or unreadable text, so "1" gives 1 and "2" gives 2, while "", "abc"
    // and "7" all give 3. The result can therefore be used as a list number without another check.
    const int n = qualPreco.toInt();
    return n == 1 || n == 2 ? n : 3;
}

} // namespace

// ------------------------------------------------------------------ events

std::optional<bool> FrmOrca::eventoDaEntrada(QObject* objeto, QEvent* evento)
{
    if (objeto == ListaItens && evento->type() == QEvent::KeyPress) {
        // A character typed in the item grid only highlights its current cell.
        const QString texto = static_cast<QKeyEvent*>(evento)->text();
        // Arrows, function keys and Enter carry no printable text; the empty answer leaves them to
        // whoever else handles the grid's keys.
        if (texto.isEmpty() || !texto.at(0).isPrint())
            return std::nullopt;
        ListaItens->setCurrentCell(ListaItens->currentRow(), ListaItens->currentColumn(),
                                   QItemSelectionModel::ClearAndSelect);
        ListaItens->setFocus();
        // Consuming the character keeps the table from using it to start an edit or a search by
        // typing.
        return true;
    }
    // The cast gives null for an object that is not a line edit, and `minha` is then false before
    // any comparison is made.
    auto* caixa = qobject_cast<QLineEdit*>(objeto);
    const bool minha = caixa && (caixa == CodCli || caixa == NomeCli || caixa == DtPedido || caixa == CodProd ||
                                 caixa == DescProd || caixa == Quantidade || caixa == PrecoUnitario ||
                                 caixa == Acrescimo || caixa == PercAcres || caixa == Desconto ||
                                 caixa == PercDesc);
    if (!minha)
        return std::nullopt;
    // Enter and Tab in the date, the percentages and the discount are the
    // header's and the totals' own.
    const bool emParte = caixa == DtPedido || caixa == PercAcres || caixa == Desconto || caixa == PercDesc;
    switch (evento->type()) {
    case QEvent::KeyPress: {
        const int tecla = static_cast<QKeyEvent*>(evento)->key();
        // Stays empty when teclaDaEntrada does not finish. The boxes handled wholly here then
        // count the key as consumed, while the date, percentage and discount boxes pass it on.
        std::optional<bool> consumida;
        ui::guarda([&] { consumida = teclaDaEntrada(caixa, tecla); }, kTitulo);
        // For these four boxes a key not used here must come back as "not theirs", since a plain
        // false would be a final answer. The other boxes do give false as their final answer, and
        // the line edit then handles the key itself.
        if (emParte && !consumida.value_or(false))
            return std::nullopt;
        return consumida.value_or(true);
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The window losing or regaining the activation (a modal window, a
        // menu) is neither entering nor leaving a box.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(evento)->reason();
        if (motivo != Qt::PopupFocusReason && motivo != Qt::ActiveWindowFocusReason)
            ui::guarda([&] { focoDaEntrada(caixa, evento->type() == QEvent::FocusIn); }, kTitulo);
        // Focus events are observed, not consumed: the line edit still needs them for its cursor
        // and selection.
        return false;
    }
    default:
        return false;
    }
}

// Moves between the boxes and starts their checks, telling by its answer whether the key stops
// here. A consumed key does not reach the line edit, and through it the dialog, where QDialog's
// standard handling would press the default button on Enter or close the window on Esc.
bool FrmOrca::teclaDaEntrada(QLineEdit* caixa, int tecla)
{
    const bool enter = ehEnter(tecla), cima = tecla == Qt::Key_Up, esc = tecla == Qt::Key_Escape;
    const bool painel = caixa == CodProd || caixa == DescProd || caixa == Quantidade || caixa == PrecoUnitario;
    if (painel && esc) {
        deixaOItem();
        return true;
    }
    if (caixa == DtPedido) {
        if (!cima)
            return false;
        // With the number box disabled the Up arrow has nowhere to go, yet it is still consumed.
        if (Documento->isEnabled())
            ui::setFocusLater(Documento);
        return true;
    }
    if (caixa == PercAcres || caixa == Desconto || caixa == PercDesc) {
        // The Up arrow goes back along the row of amounts.
        if (cima)
            ui::setFocusLater(caixa == PercAcres ? Acrescimo : caixa == Desconto ? PercAcres : Desconto);
        return cima;
    }
    if (caixa == CodCli) {
        if (cima)
            ui::setFocusLater(DtPedido);
        else if (enter)
            CodCli_Procura();
        return cima || enter;   // Tab moves on; leaving the box looks the code up quietly
    }
    if (caixa == NomeCli) {
        if (cima)
            ui::setFocusLater(CodCli);
        else if (enter)
            NomeCli_Procura();
        return cima || enter;
    }
    if (caixa == CodProd) {
        if (enter)
            CodProd_Procura();
        // The code is the first box of the panel, so the Up arrow has no step back and is left to
        // the line edit.
        return enter;
    }
    if (caixa == DescProd) {
        if (cima)
            ui::setFocusLater(CodProd);
        else if (enter)
            DescProd_Procura();
        return cima || enter;
    }
    // In the quantity, price and surcharge boxes Tab counts as Enter, so moving forward runs the
    // check too. Shift+Tab arrives from Qt as Key_Backtab and does not count.
    const bool confirma = enter || tecla == Qt::Key_Tab;
    if (caixa == Quantidade) {
        if (cima) {
            if (DescProd->isEnabled())
                ui::setFocusLater(DescProd);
        } else if (confirma) {
            Quantidade_Confere(true);
        }
        return cima || confirma;
    }
    if (caixa == PrecoUnitario) {
        if (cima) {
            // With the quantity closed during an inclusion, Up skips it and goes to the
            // description. During an alteration the description is closed, so Up goes to the
            // quantity if that is open; with both closed the focus stays.
            if (DescProd->isEnabled() && !Quantidade->isEnabled())
                ui::setFocusLater(DescProd);
            else if (DescProd->isEnabled() || Quantidade->isEnabled())
                ui::setFocusLater(Quantidade);
        } else if (confirma) {
            PrecoUnitario_Confere();
        }
        return cima || confirma;
    }
    // Acréscimo
    if (cima)
        ui::setFocusLater(NomeCli);
    else if (confirma)
        Acrescimo_Confere();
    return cima || confirma;
}

void FrmOrca::preparaEntrada()
{
    // The grid branch of eventoDaEntrada depends on this filter; without it the table would handle
    // typed characters itself.
    ListaItens->installEventFilter(this);
}

// Does the work of entering or leaving a box, after eventoDaEntrada has left out changes caused by
// popups and window activation. Leaving a customer box looks it up quietly, entering a product box
// restarts the line, and the amount boxes change their format.
void FrmOrca::focoDaEntrada(QLineEdit* caixa, bool entrou)
{
    if (caixa == CodCli && !entrou) {
        CodCli_Silencio();
    } else if (caixa == NomeCli && !entrou) {
        NomeCli_Silencio();
    } else if ((caixa == CodProd || caixa == DescProd) && entrou) {
        // A new product is taken from here: the boxes after it start again.
        Quantidade->setText(u"0"_s);
        PrecoUnitario->setText(u"0"_s);
        PrecoFinal->setText(u"0"_s);
        Disp->clear();
        // Closed until pegaProduto has a product to price. Going back to the code or description
        // with the Up arrow therefore also drops the quantity and price typed so far.
        Quantidade->setEnabled(false);
        PrecoUnitario->setEnabled(false);
        caixa->selectAll();
    } else if ((caixa == Quantidade || caixa == PercAcres || caixa == PercDesc) && entrou) {
        caixa->selectAll();
    } else if (caixa == PrecoUnitario || caixa == Acrescimo || caixa == Desconto) {
        // A plain number while typed, money once left.
        const double v = data::parseNumber(caixa->text()).value_or(0);
        // The text is rewritten in both directions from the number read, so text that is not a
        // number turns into zero as soon as the box is entered or left.
        caixa->setText(entrou ? os::format(v) : moeda(v));
        if (entrou)
            caixa->selectAll();
    }
}

// ------------------------------------------------------------------ customer

void FrmOrca::CodCli_Procura()
{
    // An empty code is no error: the customer may be given by name instead.
    if (CodCli->text().isEmpty()) {
        ui::setFocusLater(NomeCli);
        return;
    }
    const long codigo = CodCli->text().toLong();
    // The code is padded to five digits, 42 becoming "00042", and the pick list below searches
    // with this padded text. Text that is not a number reads as 0 and shows "00000".
    CodCli->setText(codigoCliente(codigo));
    if (const auto c = clientePorCodigo(banco_, codigo)) {
        // A blocked customer empties both boxes without a message and without offering the pick
        // list.
        if (c->bloqueado) {
            CodCli->clear();
            NomeCli->clear();
        } else {
            NomeCli->setText(c->nome);
        }
    } else {
        setCursor(Qt::WaitCursor);
        app::preparaListaEscolha(app::procuraFichasPorCodigo(CodCli->text(), app::Fichas::Clientes),
                                 app::TipoProcuraFichas, CodCli, NomeCli, this, NomeCli);
        app::mostraListaEscolha();
        unsetCursor();
    }
    ui::setFocusLater(NomeCli);
}

// Enter in the name box looks the customer up and then goes straight on to the items. The item
// panel opens after every outcome: an empty name, a match, a blocked customer or the pick list.
void FrmOrca::NomeCli_Procura()
{
    if (!NomeCli->text().isEmpty()) {
        if (const auto c = clientePorNome(banco_, NomeCli->text())) {
            if (c->bloqueado) {
                CodCli->clear();
                NomeCli->clear();
            } else {
                CodCli->setText(codigoCliente(c->codigo));
            }
        } else {
            setCursor(Qt::WaitCursor);
            app::preparaListaEscolha(app::procuraFichasPorNome(NomeCli->text(), app::Fichas::Clientes),
                                     app::TipoProcuraFichas, CodCli, NomeCli, this, ui_->BotIncProd);
            app::mostraListaEscolha();
            unsetCursor();
        }
    }
    BotIncProd_Click();
}

void FrmOrca::CodCli_Silencio()
{
    // A box that loses the focus because it was disabled is not looked up. An empty code also ends
    // here, which leaves the name as it is.
    if (!CodCli->isEnabled() || CodCli->text().trimmed().isEmpty())
        return;
    const long codigo = CodCli->text().trimmed().toLong();
    CodCli->setText(codigoCliente(codigo));
    const auto c = clientePorCodigo(banco_, codigo);
    // An unknown code and a blocked customer are treated alike: both boxes are emptied, with no
    // message and no pick list, because the user is already on the way to another control.
    if (c && !c->bloqueado) {
        NomeCli->setText(c->nome);
    } else {
        CodCli->clear();
        NomeCli->clear();
    }
}

void FrmOrca::NomeCli_Silencio()
{
    if (!NomeCli->isEnabled() || NomeCli->text().trimmed().isEmpty())
        return;
    // Only the test for an empty box trims the name; the look-up gets the text as typed. A match
    // fills in the code and leaves the name untouched.
    const auto c = clientePorNome(banco_, NomeCli->text());
    if (c && !c->bloqueado) {
        CodCli->setText(codigoCliente(c->codigo));
    } else {
        CodCli->clear();
        NomeCli->clear();
    }
}

// ------------------------------------------------------------------ item commands

void FrmOrca::menusDoPainel(bool aberto)
{
    // While the panel is open the quotation menu, the utilities and the
    // record commands wait; closing it gives back what the entry mode allows.
    ajustaMenus();
    // ajustaMenus works from the state of the window, so itemAberto_ has to be changed before this
    // method is called, as abrePainel and BotCancelaInclusao_Click do.
    if (!aberto)
        return;
    ui_->MenOrca->menuAction()->setEnabled(false);
    ui_->MenUtil->menuAction()->setEnabled(false);
    // Each action is switched off besides its menu, since an action can also be reached by a
    // shortcut or a button. Commands not listed, such as MenAnt and MenProx, stay as ajustaMenus
    // left them.
    for (QAction* a : {MenNovo, MenAlt, MenExc, MenLimpa, MenSalvar, MenIncLista, MenAltLista, MenExcLista, MenCons,
                       MenHist, MenCompAvulso, menCodLivre, menAlteraUsu, MenVolta})
        a->setEnabled(false);
}

void FrmOrca::abrePainel(bool altera)
{
    // Set before menusDoPainel, which reads the state of the window. The texts and the focus are
    // left to the callers, because an inclusion starts empty and an alteration starts from a line.
    itemAberto_ = true;
    itemDigitado_ = false;
    Habilita_Campos(false);   // header, totals and item buttons wait while the panel is open
    menusDoPainel(true);
    DtPedido->hide();         // the panel lies over it
    ui_->PainelProdutos->setTitle(altera ? u"Alterar Item do Orçamento   "_s : u"Incluir Itens no Orçamento   "_s);
    ui_->PainelProdutos->show();
    Disp->clear();
}

void FrmOrca::limpaPainel()
{
    // With nothing counted as typed, deixaOItem closes the panel without asking.
    itemDigitado_ = false;
    for (auto* e : {CodProd, DescProd})
        e->clear();
    Quantidade->setText(u"0"_s);
    PrecoUnitario->setText(u"0"_s);
    PrecoFinal->setText(u"0"_s);
    Disp->clear();
}

void FrmOrca::BotIncProd_Click()
{
    if (modo_ == 0)
        return;
    abrePainel(false);
    // The panel is already open here, so the way out is BotCancelaInclusao_Click, which also gives
    // back the header, the menus and the date box.
    if (!haProdutos(banco_)) {
        aviso(u"Não existem itens no estoque desta loja !"_s);
        BotCancelaInclusao_Click();
        return;
    }
    const int lista = listaDe(orc_.qualPreco);
    ui_->LabInfPreço->setText(u"Utilizando Preço de Venda %1"_s.arg(lista));
    preencherPreco_ = true;
    modoItem_ = 0;
    // No grid row is being altered during an inclusion, so no old row number is kept from an
    // earlier alteration.
    linhaAlterada_ = -1;
    limpaPainel();
    PrecoFinal->setText(moeda(0));
    // The customer stays in sight while the lines are typed.
    ui_->Cliente->setText(NomeCli->text());
    ui_->LblCli->show();
    ui_->Cliente->show();
    for (auto* e : {CodProd, DescProd})
        e->setEnabled(true);
    // ItemOrc decides whether lines start at the code or at the description. Either box resets the
    // quantity, price and stock when the focus enters it.
    ui::setFocusLater(app::estado().config.ItemOrc ? CodProd : DescProd);
}

// The panel disables the header: the box typed in is entered first, or
// the customer code typed would never be looked up.
void FrmOrca::MenIncLista_Click()
{
    if (entraCaixaDoFoco())
        BotIncProd_Click();
}

void FrmOrca::MenAltLista_Click()
{
    if (entraCaixaDoFoco())
        BotAlProduto_Click();
}

int FrmOrca::linhaEscolhida()
{
    // Tested on the list and not on the grid, because an empty quotation still shows one empty row
    // that could be current.
    if (orc_.linhas.empty()) {
        aviso(u"Não existem produtos no Orçamento !"_s, ui::MsgIcon::Information);
        ui::setFocusLater(ListaItens);
        return -1;
    }
    const int r = ListaItens->currentRow();
    // The grid row serves directly as the index into orc_.linhas, so the grid must show the lines
    // in the order of the list. Without a current row currentRow gives -1, and the command ends
    // quietly.
    if (r < 0 || r >= int(orc_.linhas.size()))
        return -1;
    // A line already turned into a sale, wholly or in part, stays as it is.
    const QString status = orc_.linhas[size_t(r)].status;
    // The status counts only while a stored quotation is altered (mode 2); the lines of a new one
    // are not held back by it.
    if (modo_ == 2 && (status == u"P*"_s || status == u"B*"_s)) {
        aviso(u"Produto já baixado ou baixado parcialmente !"_s, ui::MsgIcon::Information);
        ui::setFocusLater(TotalCompra);
        return -1;
    }
    return r;
}

void FrmOrca::BotAlProduto_Click()
{
    if (modo_ == 0)
        return;
    const auto& cfg = app::estado().config;
    const bool direito8 = app::TemPermissaoSemAviso(8);
    // The quantity may change only with QtdeOrc on, and the price only with right 8. With neither,
    // the panel would open with both boxes closed.
    if (!cfg.QtdeOrc && !direito8) {
        aviso(u"Não há nada a alterar nesta configuração !"_s);
        ui::setFocusLater(TotalCompra);
        return;
    }
    const int r = linhaEscolhida();
    if (r < 0)
        return;
    const LinhaOrcamento& l = orc_.linhas[size_t(r)];
    // The stock is read for the line's product by its code: descriptions may repeat.
    const auto p = produtoPorCodigo(banco_, l.codProd);
    if (!p) {
        aviso(mensagemItemExcluido(l.codProd), ui::MsgIcon::Information);
        ui::setFocusLater(TotalCompra);
        return;
    }
    abrePainel(true);
    modoItem_ = 1;
    linhaAlterada_ = r;
    CodProd->setEnabled(false);
    DescProd->setEnabled(false);
    CodProd->setText(l.codProd);
    DescProd->setText(l.descricao);
    Quantidade->setText(os::format(l.quantidade));
    PrecoUnitario->setText(moeda(l.preco));
    PrecoFinal->setText(moeda(l.subTotal()));
    // "Preço Inválido" puts back the line's own price.
    precoOriginal_ = PrecoUnitario->text();
    Disp->setText(disponivel(banco_, *p, orc_.codLoja));
    Quantidade->setEnabled(true);
    PrecoUnitario->setEnabled(direito8);
    // Checks the stored quantity against today's stock and works out the final price without
    // moving on. Quantidade is enabled before this, because a refusal on a closed box would wipe
    // the quantity, price and stock just loaded; it is closed again below when QtdeOrc is off.
    if (direito8)
        Quantidade_Confere(false);
    if (cfg.QtdeOrc) {
        ui::setFocusLater(Quantidade);
    } else {
        Quantidade->setEnabled(false);
        ui::setFocusLater(PrecoUnitario);
    }
}

void FrmOrca::BotExclui_Click()
{
    if (modo_ == 0)
        return;
    const int r = linhaEscolhida();
    if (r < 0)
        return;
    // "Não" is the default button, so a hasty Enter deletes nothing. Column 0 holds the item
    // number shown in the question.
    const bool sim = ui::msgBox(u"Confirma a exclusão do item '"_s + ListaItens->item(r, 0)->text() + u"' do Orçamento ?"_s,
                                ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo)
                     == ui::Answer::Yes;
    Habilita_Campos(true);
    if (sim) {
        orc_.linhas.erase(orc_.linhas.begin() + r);
        Mostra_Itens();   // numbered again from the top down
        // Only the sum of the remaining lines and a surcharge of 0 percent go in, so a surcharge
        // entered earlier is not carried over. With lines of 100 and 50, deleting the second
        // starts the totals again from 100.
        Mostra_Totais(porPercAcres(somaItens(orc_.linhas), 0));
    }
    menusDoPainel(false);
    ui::setFocusLater(TotalCompra);
}

// Closes the panel both when the user gives up and when an alteration is complete, as entraItem
// calls it too. The item state is cleared first because the header and menu calls below follow the
// state of the window.
void FrmOrca::BotCancelaInclusao_Click()
{
    itemAberto_ = false;
    modoItem_ = 0;
    linhaAlterada_ = -1;
    limpaPainel();
    Habilita_Campos(true);    // hides the panel
    menusDoPainel(false);
    ui_->LblCli->hide();
    ui_->Cliente->hide();
    DtPedido->show();
    ui::setFocusLater(TotalCompra);
}

void FrmOrca::deixaOItem()
{
    // The question comes only when something was typed; any answer other than Yes leaves the panel
    // and its contents as they are.
    if (itemDigitado_
        && ui::msgBox(ui::perguntaAbandonar(), ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second,
                      kTitulo)
               != ui::Answer::Yes)
        return;
    BotCancelaInclusao_Click();
}

bool FrmOrca::Procura_Item()
{
    // Compared exactly, case included.
    const QString codigo = CodProd->text();
    // An empty list gives false, so the first line of a quotation is never taken for a repeated
    // one.
    return std::any_of(orc_.linhas.begin(), orc_.linhas.end(),
                       [&](const LinhaOrcamento& l) { return l.codProd == codigo; });
}

// ------------------------------------------------------------------ item panel

void FrmOrca::procuraProduto(bool porCodigo)
{
    QLineEdit* caixa = porCodigo ? CodProd : DescProd;
    if (const auto p = porCodigo ? produtoPorCodigo(banco_, caixa->text()) : produtoPorDescricao(banco_, caixa->text())) {
        if (p->bloqueado) {
            aviso(u"Item Bloqueado !"_s);
            // Emptying the description also tells DescProd_Procura that there is no product to
            // take.
            CodProd->clear();
            DescProd->clear();
        } else {
            // Both boxes take the texts of the register, so the code and the description belong to
            // the same record whichever of them was typed.
            DescProd->setText(p->descricao);
            CodProd->setText(p->codigo);
        }
        return;
    }
    // Nothing matches exactly: the pick list shows what contains the text.
    setCursor(Qt::WaitCursor);
    app::estado().MostraPreçoCompra = false;
    app::preparaListaEscolha(porCodigo ? app::procuraItensPorCodigo(caixa->text(), app::Bloqueados::Fora)
                                       : app::procuraItensPorDescricao(caixa->text(), app::Bloqueados::Fora),
                             app::TipoProcuraProdutos, CodProd, DescProd, this, porCodigo ? DescProd : CodProd);
    app::mostraListaEscolha();
    unsetCursor();
}

void FrmOrca::CodProd_Procura()
{
    if (!CodProd->text().isEmpty())
        procuraProduto(true);
    // Enter in the code box only finds the product. It is taken, with price and stock, when Enter
    // is then pressed in the description.
    ui::setFocusLater(DescProd);
}

void FrmOrca::DescProd_Procura()
{
    if (!DescProd->text().isEmpty())
        procuraProduto(false);
    // True when nothing was typed or when procuraProduto emptied the boxes. Text left without a
    // valid code passes this test, but pegaProduto then finds no product and clears both boxes.
    if (DescProd->text().isEmpty()) {
        ui::setFocusLater(DescProd);
        return;
    }
    pegaProduto();
}

void FrmOrca::pegaProduto()
{
    // The product is read again by the code the look-up or the pick list
    // left: one deleted or blocked meanwhile is not taken, and no other
    // record's price or stock either.
    const auto p = produtoPorCodigo(banco_, CodProd->text());
    if (!p || p->bloqueado) {
        CodProd->clear();
        DescProd->clear();
        ui::setFocusLater(DescProd);
        return;
    }
    Quantidade->setEnabled(true);
    PrecoUnitario->setEnabled(true);
    if (preencherPreco_)
        PrecoUnitario->setText(moeda(p->precoDaLista(listaDe(orc_.qualPreco))));
    PrecoFinal->setText(moeda(0));
    // Kept after the price is filled in, so that a refused price can be replaced by the one the
    // product brought.
    precoOriginal_ = PrecoUnitario->text();
    Disp->setText(disponivel(banco_, *p, orc_.codLoja));
    // Must come before Quantidade_Confere, which looks at whether the price box is open to choose
    // between asking for a price and entering the line.
    if (!app::TemPermissaoSemAviso(8))
        PrecoUnitario->setEnabled(false);
    if (app::estado().config.QtdeOrc) {
        ui::setFocusLater(Quantidade);
    } else {
        // With QtdeOrc off the quantity is fixed at 1 and checked as if Enter had been pressed. If
        // the price is closed as well, the line is written at once: Enter in the description is
        // then the last key needed.
        Quantidade->setText(u"1"_s);
        Quantidade->setEnabled(false);
        Quantidade_Confere(true);
    }
}

// Checks the quantity against its range and the stock, then shows the final price. The outcome
// stays in campoInvalido_, 1 for refused and 0 for passed, which entraItem reads after calling
// with `entra` false.
void FrmOrca::Quantidade_Confere(bool entra)
{
    if (Quantidade->text().isEmpty())
        Quantidade->setText(u"0"_s);
    const auto q = data::parseNumber(Quantidade->text());
    // A quantity the line's field would keep as another number is refused
    // like any other bad quantity.
    if (!q || *q < 0 || !documentos::quantidadeCabe(*q)) {
        aviso(u"Quantidade inválida"_s);
        campoInvalido_ = 1;
        Quantidade->setText(u"0"_s);
        ui::setFocusLater(Quantidade);
        return;
    }
    if (*q == 0) {
        aviso(u"Quantidade não deve ser igual a 0"_s);
        campoInvalido_ = 1;
        ui::setFocusLater(Quantidade);
        return;
    }
    // The stock is taken from the text in Disp, so that box has to be filled before the check
    // runs.
    if (quantidadeRecusada(Disp->text(), *q, app::estado().config.EstoqueNegativo)) {
        aviso(u"Quantidade não disponível no estoque da loja !"_s);
        campoInvalido_ = 1;
        // An open box lets the user correct the quantity. A closed one offers no correction, so
        // the line is reset and the user chooses another product.
        if (Quantidade->isEnabled()) {
            ui::setFocusLater(Quantidade);
        } else {
            Quantidade->setText(u"0"_s);
            PrecoUnitario->setText(u"0"_s);
            PrecoFinal->setText(u"0"_s);
            PrecoUnitario->setEnabled(false);
            Disp->clear();
            ui::setFocusLater(DescProd);
        }
        return;
    }
    campoInvalido_ = 0;
    // The price goes through the money type before it is multiplied, so the final price comes from
    // a money amount: 3 units at 2.50 show 7.50.
    const double preco = os::Dinheiro::de(data::parseNumber(PrecoUnitario->text()).value_or(0)).reais();
    PrecoFinal->setText(os::valorDe(*q, preco).moeda());
    Quantidade->setText(os::format(*q));
    if (!entra)
        return;
    if (PrecoUnitario->isEnabled()) {
        ui::setFocusLater(PrecoUnitario);
        return;
    }
    preencherPreco_ = true;
    PrecoUnitario->setText(moeda(preco));
    // Reached only with the price box closed; with it open, PrecoUnitario_Confere enters the line
    // instead.
    entraItem();
}

void FrmOrca::PrecoUnitario_Confere()
{
    if (PrecoUnitario->text().isEmpty())
        PrecoUnitario->setText(u"0"_s);
    const auto preco = precoValido(PrecoUnitario->text());
    if (!preco) {
        aviso(u"Preço Inválido"_s);
        campoInvalido_ = 1;
        // The refused text gives way to the price kept when the product or the line was loaded,
        // shown as a plain number ready for typing.
        PrecoUnitario->setText(os::format(data::parseNumber(precoOriginal_).value_or(0)));
        PrecoUnitario->selectAll();
        ui::setFocusLater(PrecoUnitario);
        return;
    }
    // The register is read again: the comparison uses the price other
    // workstations left there. Only a user who may alter products writes it.
    const int lista = listaDe(orc_.qualPreco);
    const auto p = produtoPorCodigo(banco_, CodProd->text());
    // A product no longer in the register skips the question here; for an inclusion,
    // Inclui_Item_Lista then refuses the line.
    if (p && p->precoDaLista(lista) != *preco) {
        preencherPreco_ = false;
        // The right is tested first, so a user without it is not asked and the typed price applies
        // to this line only.
        if (app::TemPermissaoSemAviso(8) && pergunta(u"Deseja alterar o Preço de Venda do Cadastro de Produtos ?"_s)) {
            preencherPreco_ = true;
            // When the register could not be written the line is not entered either, and the panel
            // stays open with the typed price.
            if (!app::gravaTudoOuNada(banco_, [&] { gravaPrecoDaLista(banco_, p->codigo, lista, *preco); }))
                return;
        }
    } else {
        preencherPreco_ = true;
    }
    if (Quantidade->text().isEmpty())
        Quantidade->setText(u"0"_s);
    // Worked out again because the amount shown since the quantity check used the earlier price.
    PrecoFinal->setText(os::valorDe(data::parseNumber(Quantidade->text()).value_or(0), *preco).moeda());
    PrecoUnitario->setText(moeda(*preco));
    // A 1 left by an earlier refusal would make entraItem stop after writing an altered line,
    // before it closes the panel.
    campoInvalido_ = 0;
    entraItem();
}

// Writes the line once its checks have passed: a new line while modoItem_ is 0, the chosen one
// while it is 1. Quantidade_Confere calls it when the price is closed, PrecoUnitario_Confere when
// the price was confirmed.
void FrmOrca::entraItem()
{
    if (modoItem_ == 0) {
        // The quantity is checked once more: it may have been changed
        // without Enter before the price was confirmed.
        if (PrecoUnitario->isEnabled()) {
            // Passing false keeps the check from moving the focus or calling back into this
            // method. With the price closed, the call came from Quantidade_Confere itself and
            // needs no second check.
            Quantidade_Confere(false);
            if (campoInvalido_ == 1)
                return;
        }
        // With RepeteOrc on, the same product may stand on several lines. The test applies to new
        // lines only, since an altered line would always find its own code.
        if (!app::estado().config.RepeteOrc && Procura_Item()) {
            aviso(u"Produto já incluso no Orçamento !"_s);
            preencherPreco_ = true;
            ui::setFocusLater(app::estado().config.ItemOrc ? CodProd : DescProd);
            return;
        }
        if (!Inclui_Item_Lista())
            return;
    } else {
        Altera_Item_Lista();
    }
    if (campoInvalido_ == 1)
        return;
    preencherPreco_ = true;
    itemDigitado_ = false;   // the line is written: the next one starts
    CodProd->clear();
    DescProd->clear();
    if (modoItem_ == 1) {
        BotCancelaInclusao_Click();
    } else {
        // An inclusion keeps the panel open for the next product; entering this box resets the
        // quantity, price and stock.
        ui::setFocusLater(app::estado().config.ItemOrc ? CodProd : DescProd);
    }
    if (ListaItens->rowCount() > 0)
        ListaItens->setCurrentCell(ListaItens->rowCount() - 1, 1);
}

bool FrmOrca::Inclui_Item_Lista()
{
    // The product is looked up once more just before the line is written:
    // one deleted or blocked meanwhile gives no line.
    const auto p = produtoPorCodigo(banco_, CodProd->text());
    if (!p || p->bloqueado) {
        if (p)
            aviso(u"Item Bloqueado !"_s);
        campoInvalido_ = 1;
        CodProd->clear();
        DescProd->clear();
        ui::setFocusLater(DescProd);
        return false;
    }
    LinhaOrcamento l;
    // The code and description come from the record just read and not from the boxes, so the line
    // matches the register.
    l.codProd = p->codigo;
    l.descricao = p->descricao;
    l.quantidade = data::parseNumber(Quantidade->text()).value_or(0);
    l.preco = data::parseNumber(PrecoUnitario->text()).value_or(0);
    // The newest line goes to the front: adding C to A, B gives C, A, B. The other indexes move up
    // by one, which is harmless here because linhaAlterada_ is -1 during an inclusion.
    orc_.linhas.insert(orc_.linhas.begin(), l);
    Mostra_Itens();
    Mostra_Totais(porPercAcres(somaItens(orc_.linhas), 0));
    return true;
}

void FrmOrca::Altera_Item_Lista()
{
    if (linhaAlterada_ < 0 || linhaAlterada_ >= int(orc_.linhas.size()))
        return;
    // A reference, so the line changes in place: only the quantity and price are replaced, while
    // its code, description, status and position stay.
    LinhaOrcamento& l = orc_.linhas[size_t(linhaAlterada_)];
    l.quantidade = data::parseNumber(Quantidade->text()).value_or(0);
    l.preco = data::parseNumber(PrecoUnitario->text()).value_or(0);
    Mostra_Itens();
    Mostra_Totais(porPercAcres(somaItens(orc_.linhas), 0));
}

// ------------------------------------------------------------------ surcharge

void FrmOrca::Acrescimo_Confere()
{
    // A surcharge needs lines to apply to. Without them the box goes back to zero and the totals
    // are not touched.
    if (orc_.linhas.empty()) {
        aviso(u"Não existem produtos no Orçamento !"_s, ui::MsgIcon::Information);
        ui::setFocusLater(ListaItens);
        Acrescimo->setText(moeda(0));
        return;
    }
    if (Acrescimo->text().isEmpty())
        Acrescimo->setText(u"0"_s);
    // Nothing to take a percentage of when the lines sum to zero.
    const auto v = data::parseNumber(Acrescimo->text());
    // No result means either that the text is not a number or that porAcrescimo refused the
    // amount; both end in the same message below.
    const auto t = v ? porAcrescimo(somaItens(orc_.linhas), *v) : std::nullopt;
    if (!t) {
        aviso(u"Valor Inválido !"_s);
        campoInvalido_ = 1;
        Acrescimo->clear();
        ui::setFocusLater(Acrescimo);
        return;
    }
    // All the amounts are shown together from one calculation, so the percentage and the total
    // agree with the surcharge just entered.
    Mostra_Totais(*t);
    ui::setFocusLater(TotalCompra);
}

} // namespace quotes
