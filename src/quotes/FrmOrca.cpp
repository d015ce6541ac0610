/*
 * Shows the stored quotations one at a time and lets the clerk enter, change, delete and print
 * them. The window's state lies in modo_ (0 browsing, 1 new, 2 changing), narrowed by itemAberto_
 * and procurando_; ajustaMenus derives the enabled commands from it, so the state is set first and
 * the menus are refreshed after. orc_ holds the quotation on screen, and documentoAtual_ the
 * number that Limpar returns to. Saving joins the header boxes with the lines and percentages kept
 * in orc_. Writes run inside app::gravaTudoOuNada, and the window changes its state only after it
 * reports success.
 */
#include "quotes/FrmOrca.h"

#include "app/FrmInicio.h"
#include "app/FrmSelFunc.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/gravacao.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/dinheiro.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/colunas.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "quotes/FrmOrca_mensagens.h"
#include "quotes/comprovante_orcamento.h"
#include "documents/numeracao.h"
#include "ui_FrmOrca.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QHash>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QPushButton>
#include <QRadioButton>
#include <QHeaderView>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace quotes {

namespace {

// Aligns the cells of each column of a grid as given, unless a cell has an
// alignment of its own.
class AlinhaColunas : public QStyledItemDelegate {
public:
    // The position in the vector is the column number; columns beyond its end keep the grid's
    // usual alignment.
    AlinhaColunas(std::vector<Qt::Alignment> alinhamentos, QObject* pai)
        : QStyledItemDelegate(pai), alinhamentos_(std::move(alinhamentos))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* opcao, const QModelIndex& indice) const override
    {
        // The base class goes first because it fills in the option, including the alignment that
        // is replaced below.
        QStyledItemDelegate::initStyleOption(opcao, indice);
        const auto c = size_t(indice.column());
        // An empty alignment counts as false and leaves its column alone, which lets the caller
        // skip a column with {}.
        if (c < alinhamentos_.size() && alinhamentos_[c] && !indice.data(Qt::TextAlignmentRole).isValid())
            opcao->displayAlignment = alinhamentos_[c] | Qt::AlignVCenter;
    }

private:
    std::vector<Qt::Alignment> alinhamentos_;
};

} // namespace

// The order of the steps matters: the database is opened before anything queries it, setupUi
// creates the controls, nomeiaControles fills the pointers that the later steps use, and
// mostraUltimo comes last because it fills and locks the finished window.
FrmOrca::FrmOrca(QWidget* pai) : QDialog(pai), ui_(new ::Ui::FrmOrca)
{
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));

    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    // Menu bar and toolbar on top, the form's working area below them.
    montaToolbar();
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    // A QDialog has no menu bar place of its own as a QMainWindow has, so the layout holds the bar
    // above its contents.
    v->setMenuBar(ui_->menubar);
    v->addWidget(Toolbar1);
    v->addWidget(ui_->centralwidget, 1);

    nomeiaControles();
    ligaComandos();
    montaLista();
    ui::setFontPoints(ui_->Label1_9, 14.25, true);
    ui::setFontPoints(TotalCompra, 14.25);
    TotalCompra->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setFixedSizeTwips(this, 11070, 8175);
    app::centraNaTela(this);

    limitaEntradas();
    preparaEntrada();

    montaProcura();
    // A quotation being typed goes on a close or Esc only by its question
    // ("Não" pressed by Enter); Esc leaves the item panel and the search
    // first, as their buttons do.
    ui::guardaAlteracoes(
        this, {.pendentes = [this] { return modo_ != 0; },
               .pergunta =
                   [] {
                       return ui::msgBox(u"Há um orçamento sendo digitado, que não será gravado !\r\rDeseja realmente sair ?"_s,
                                         ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo)
                              == ui::Answer::Yes;
                   },
               .titulo = kTitulo,
               .painel =
                   [this] {
                       if (ui_->BotCancelaInclusao->isVisible() && ui_->BotCancelaInclusao->isEnabled()) {
                           deixaOItem();
                           return true;
                       }
                       return ui::executaPrimeiro({ui_->BotCancelar});
                   }});
    // What the clerk types in the item panel goes only by a question.
    for (QLineEdit* caixa : {CodProd, DescProd, Quantidade, PrecoUnitario})
        connect(caixa, &QLineEdit::textEdited, this, [this] { itemDigitado_ = true; });
    ui::escVolta(this, {MenVolta});   // with nothing typed, Esc goes back as "Voltar" does

    mostraUltimo();
}

// Gives the form's controls plain member names, some of which have accents in the form. The
// pointers are second references to controls that setupUi made, so this must run after it and
// nothing here is to be deleted.
void FrmOrca::nomeiaControles()
{
    Documento = ui_->Documento;
    DtPedido = ui_->DtPedido;
    CodCli = ui_->CodCli;
    NomeCli = ui_->NomeCli;
    CodProd = ui_->CodProd;
    DescProd = ui_->DescProd;
    Quantidade = ui_->Quantidade;
    PrecoUnitario = ui_->PreçoUnitário;
    PercAcres = ui_->PercAcres;
    Acrescimo = ui_->Acréscimo;
    PercDesc = ui_->PercDesc;
    Desconto = ui_->Desconto;
    TotalCompra = ui_->TotalCompra;
    Loja = ui_->Loja;
    lblUsuarioCompra = ui_->lblUsuarioCompra;
    Disp = ui_->Disp;
    PrecoFinal = ui_->PreçoFinal;
    ListaItens = ui_->ListaItens;
    PainelPreco = ui_->PainelPreço;
    // Positions 0, 1 and 2 stand for the price lists "1", "2" and "3"; Novo and BotOkPreco_Click
    // both convert by this order.
    OptVenda[0] = ui_->OptVenda1;
    OptVenda[1] = ui_->OptVenda2;
    OptVenda[2] = ui_->OptVenda3;
    BotOkPreco = ui_->BotOkPreço;
    MenVolta = ui_->MenVolta;
    MenNovo = ui_->MenNovo;
    MenAlt = ui_->MenAlt;
    MenExc = ui_->MenExc;
    MenLimpa = ui_->MenLimpa;
    MenSalvar = ui_->MenSalvar;
    MenIncLista = ui_->MenIncLista;
    MenAltLista = ui_->MenAltLista;
    MenExcLista = ui_->MenExcLista;
    MenCons = ui_->MenCons;
    MenHist = ui_->MenHist;
    MenCompAvulso = ui_->MenCompAvulso;
    MenAnt = ui_->MenAnt;
    MenProcRap = ui_->MenProcRap;
    MenProcSel = ui_->MenProcSel;
    MenProx = ui_->MenProx;
    MenBuscaRapida = ui_->MenBuscaRápida;
    menCodLivre = ui_->menCodLivre;
    menAlteraUsu = ui_->menAlteraUsu;
}

// Ties menu entries and buttons to member functions by way of tables. Where a button and a menu
// entry share a function, as BotExclui and MenExcLista do, a change to it reaches both. The calls
// go through ui::guarda with the window's title.
void FrmOrca::ligaComandos()
{
    // The menu commands work wherever the focus is in the window.
    for (QAction* a : findChildren<QAction*>(Qt::FindDirectChildrenOnly)) {
        // The shortcut works through the window only if the action belongs to the window too,
        // hence the addAction that follows.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    auto liga = [this](QAction* a, void (FrmOrca::*f)()) {
        connect(a, &QAction::triggered, this, [this, f] { ui::guarda([this, f] { (this->*f)(); }, kTitulo); });
    };
    const std::pair<QAction*, void (FrmOrca::*)()> comandos[] = {
        {MenVolta, &FrmOrca::MenVolta_Click},
        {MenCons, &FrmOrca::MenCons_Click},
        {MenHist, &FrmOrca::MenHist_Click},
        {MenBuscaRapida, &FrmOrca::MenBuscaRapida_Click},
        {MenNovo, &FrmOrca::Novo},
        {MenAlt, &FrmOrca::Alterar},
        {MenExc, &FrmOrca::Apagar},
        {MenLimpa, &FrmOrca::Limpar},
        {MenSalvar, &FrmOrca::Salvar},
        {MenIncLista, &FrmOrca::MenIncLista_Click},
        {MenAltLista, &FrmOrca::MenAltLista_Click},
        {MenExcLista, &FrmOrca::BotExclui_Click},
        {MenCompAvulso, &FrmOrca::MenCompAvulso_Click},
        {MenAnt, &FrmOrca::Anterior},
        {MenProcRap, &FrmOrca::MenProcRap_Click},
        {MenProcSel, &FrmOrca::MenProcSel_Click},
        {MenProx, &FrmOrca::Proximo},
        {menCodLivre, &FrmOrca::Verifica_Cod_Livre},
        {menAlteraUsu, &FrmOrca::menAlteraUsu_Click},
    };
    for (const auto& [menu, comando] : comandos)
        liga(menu, comando);
    auto botao = [this](QAbstractButton* b, void (FrmOrca::*f)()) {
        connect(b, &QAbstractButton::clicked, this, [this, f] { ui::guarda([this, f] { (this->*f)(); }, kTitulo); });
    };
    botao(ui_->BotIncProd, &FrmOrca::MenIncLista_Click);
    botao(ui_->BotAlProduto, &FrmOrca::MenAltLista_Click);
    botao(ui_->BotExclui, &FrmOrca::BotExclui_Click);
    botao(ui_->BotCancelaInclusao, &FrmOrca::BotCancelaInclusao_Click);
    botao(BotOkPreco, &FrmOrca::BotOkPreco_Click);
    // The button out of sight serves only its access key Alt+I, taken in
    // eventFilter as the key goes down.
    botao(ui_->Engana_Itens_Pedido, &FrmOrca::Engana_Itens_Pedido_Click);
    // The filter sees the shortcut event before the button does, so the key acts at once and not
    // through a click.
    ui_->Engana_Itens_Pedido->installEventFilter(this);
}

void FrmOrca::montaLista()
{
    ListaItens->setColumnCount(9);
    ListaItens->setHorizontalHeaderLabels({u"Item"_s, u" "_s, u"Código"_s, u"Produto"_s, u"Quantidade"_s,
                                           u"Vendido"_s, u"Preço Unitário"_s, u"Sub-Total"_s, u"Data de Baixa"_s});
    // Nine columns side by side in the grid's width, room for the vertical
    // scroll bar of a long quotation kept.
    const int larguras[] = {500, 300, 1200, 2300, 1100, 1000, 1400, 1400, 1400};
    // The widths add up to 10600 twips, against the 11070 of the whole form; widening one column
    // means taking the room from another.
    for (int c = 0; c < 9; ++c)
        ListaItens->setColumnWidth(c, ui::twipsToPixels(larguras[c]));
    // A figure wider than its column widens it, whole on one line; the
    // product's description gives up the room.
    ui::alargaAoConteudo(*ListaItens, 3);
    // The cells are for reading only: Mostra_Itens rebuilds them from orc_.linhas, so text typed
    // into a cell would be lost at the next refresh.
    ListaItens->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListaItens->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListaItens->verticalHeader()->hide();
    ListaItens->setTextElideMode(Qt::ElideNone);   // the narrow status column shows "N*" whole
    // One entry for each of the nine columns, in their order; the empty ones, for the item number
    // and the description, keep the default. The grid is given as parent because setItemDelegate
    // does not take ownership.
    ListaItens->setItemDelegate(new AlinhaColunas({{}, Qt::AlignCenter, Qt::AlignCenter, {}, Qt::AlignCenter,
                                                   Qt::AlignCenter, Qt::AlignRight | Qt::AlignVCenter,
                                                   Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter},
                                                  ListaItens));
}

// Sets what the boxes accept, the message for a refused value, the length of typing, and the order
// of the boxes. It also puts the window's event filter on them, without which Enter would not
// validate a box and move on.
void FrmOrca::limitaEntradas()
{
    ui::setKeyFilter(Documento, ui::digitKeys());
    ui::setKeyFilter(CodCli, ui::digitKeys());
    for (auto* e : {Quantidade, PrecoUnitario, PercAcres, Acrescimo, PercDesc, Desconto, TotalCompra})
        ui::setKeyFilter(e, ui::decimalKeys());
    // A value pasted that the keys would refuse gets the box's own message.
    const std::pair<QWidget*, QString> recusas[] = {
        {Quantidade, u"Quantidade inválida"_s}, {PrecoUnitario, u"Preço Inválido"_s},
        {PercAcres, u"Valor Inválido"_s},       {Desconto, u"Valor Inválido"_s},
        {Acrescimo, u"Valor Inválido !"_s},     {PercDesc, u"Valor Inválido !"_s},
        {TotalCompra, u"Valor Inválido !"_s},
    };
    // The text is captured by value because the table it comes from ends with this function, while
    // the message may be needed as long as the box lives.
    for (const auto& [caixa, texto] : recusas)
        ui::setRefusalMessage(caixa, [texto] { aviso(texto); });
    // What is typed is limited; what the window shows is whole (100 % takes
    // 9 characters, a total of ten million 16).
    for (auto [e, limite] : {std::pair{PercAcres, 8}, {PercDesc, 8}, {Acrescimo, 10}, {Desconto, 10}, {TotalCompra, 15}})
        ui::setTypingLimit(e, limite);
    for (auto* e : {Documento, DtPedido, CodCli, NomeCli, CodProd, DescProd, Quantidade, PrecoUnitario, PercAcres,
                    Acrescimo, PercDesc, Desconto, TotalCompra})
        e->installEventFilter(this);
    const QList<QWidget*> ordem = {Documento, DtPedido,  CodCli,   NomeCli,  CodProd,  DescProd,   Quantidade,
                                   PrecoUnitario, PercAcres, Acrescimo, PercDesc, Desconto, TotalCompra};
    // The chain is built pair by pair from the front, Documento to DtPedido, then DtPedido to
    // CodCli, since setTabOrder only places its second control after its first.
    for (qsizetype i = 1; i < ordem.size(); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
}

// Takes the highest number as the last quotation. An empty table leaves number 0 in orc_, which
// the other commands read as "no quotation shown".
void FrmOrca::mostraUltimo()
{
    Limpa_Lista();
    const data::Value ultimo = banco_.scalar(u"SELECT max(Documento) FROM CatOrca"_s);
    if (ultimo.isNull()) {
        aviso(u"Cadastro de Orçamentos está Vazio"_s, ui::MsgIcon::Information);
    } else {
        Carrega_Orcamento(long(ultimo.toInt()));
    }
    // Taken from orc_ and not from the query: if the quotation vanished between the query and the
    // load, orc_ was emptied and nothing is remembered to come back to.
    documentoAtual_ = orc_.numero;
    // New quotations are credited to the user logged in.
    auto& e = app::estado();
    // The seller is kept in the application's shared state, and Salvar reads it from there rather
    // than from orc_.
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    Habilita_Campos(false);
    ajustaMenus();
}

FrmOrca::~FrmOrca() = default;

// One table for all quotation windows, created at the first call, so openers can be registered
// before a window exists and stay valid for those opened later.
static QHash<QString, FrmOrca::Abridor>& abridores()
{
    static QHash<QString, FrmOrca::Abridor> lista;
    return lista;
}

// Registering a name again replaces its opener, and an empty function removes it. An open window
// shows the difference in its menus only at its next ajustaMenus.
void FrmOrca::defineAbridor(const QString& menu, Abridor abridor)
{
    if (abridor)
        abridores().insert(menu, std::move(abridor));
    else
        abridores().remove(menu);
}

void FrmOrca::montaToolbar()
{
    Toolbar1 = new ui::KeyedToolBar(this);
    Toolbar1->setObjectName(u"Toolbar1"_s);
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(24, 24));
    struct Botao {
        QString chave, texto;
        QStyle::StandardPixmap figura;
    };
    // The order here is part of the contract with ajustaMenus and Fecha_Botoes_2, which address
    // the buttons by position counted from 1: 1 is "Voltar", 4 the queries, 6 the history, 7
    // "Limpar Dados" and 8 "Salvar Dados". A button put in between shifts all those after it.
    const Botao botoes[] = {
        {u"KeyVoltar"_s, u"Voltar"_s, QStyle::SP_DialogCloseButton},
        {u"KeyNovo"_s, u"Cadastrar Novo"_s, QStyle::SP_FileIcon},
        {u"KeyAlterar"_s, u"Alterar Orçamento"_s, QStyle::SP_FileDialogDetailedView},
        {u"KeyConsultas"_s, u"Consultas e Impressões"_s, QStyle::SP_FileDialogContentsView},
        {u"keyExcluir"_s, u"Excluir Orçamento"_s, QStyle::SP_TrashIcon},
        {u"KeyHistorico"_s, u"Histórico do Orçamento"_s, QStyle::SP_FileDialogInfoView},
        {u"KeyLimpar"_s, u"Limpar Dados"_s, QStyle::SP_DialogResetButton},
        {u"KeySalvar"_s, u"Salvar Dados"_s, QStyle::SP_DialogSaveButton},
        {u"KeyAnterior"_s, u"Orçamento Anterior"_s, QStyle::SP_ArrowLeft},
        {u"KeyProximo"_s, u"Próximo Orçamento"_s, QStyle::SP_ArrowRight},
    };
    for (const Botao& b : botoes)
        Toolbar1->addButton(b.chave, b.texto, style()->standardIcon(b.figura));
    connect(Toolbar1, &ui::KeyedToolBar::buttonClicked, this,
            [this](const QString& chave) { ui::guarda([&] { Toolbar1_ButtonClick(chave); }, kTitulo); });
}

void FrmOrca::Toolbar1_ButtonClick(const QString& chave)
{
    const std::pair<const char*, void (FrmOrca::*)()> comandos[] = {
        {"keyvoltar", &FrmOrca::MenVolta_Click}, {"keyanterior", &FrmOrca::Anterior},
        {"keyproximo", &FrmOrca::Proximo},       {"keylimpar", &FrmOrca::Limpar},
        {"keysalvar", &FrmOrca::Salvar},         {"keynovo", &FrmOrca::Novo},
        {"keyalterar", &FrmOrca::Alterar},       {"keyexcluir", &FrmOrca::Apagar},
        {"keyconsultas", &FrmOrca::MenCons_Click}, {"keyhistorico", &FrmOrca::MenHist_Click},
    };
    // Compared in lower case because the keys are not written alike: "keyExcluir" begins with a
    // small letter, the others with a capital. A key that is not in the table does nothing.
    const QString k = chave.toLower();
    for (const auto& [nome, comando] : comandos)
        if (k == QLatin1String(nome)) {
            (this->*comando)();
            return;
        }
}

// The one place that works out which commands are open, from modo_, itemAberto_, procurando_ and
// the price panel. At most one of consulta and entrada holds. With the price panel open or a
// search running neither does, and the commands set here are all off. Call it after any change to
// that state.
void FrmOrca::ajustaMenus()
{
    // isHidden asks about the panel's own setting; isVisible would also be false while the window
    // itself is not yet on screen.
    const bool escolhaPreco = modo_ == 1 && !PainelPreco->isHidden();
    const bool consulta = modo_ == 0 && !procurando_;
    const bool entrada = modo_ != 0 && !escolhaPreco && !procurando_;
    MenVolta->setEnabled(consulta);
    ui_->MenOrca->menuAction()->setEnabled(consulta || entrada);
    ui_->MenProc->menuAction()->setEnabled(consulta || entrada);
    ui_->MenUtil->menuAction()->setEnabled(consulta || (entrada && modo_ == 1));
    for (QAction* a : {MenNovo, MenAlt, MenExc, MenCompAvulso, MenAnt, MenProcRap, MenProcSel, MenProx})
        a->setEnabled(consulta);
    // Browsing is not enough here: without an opener registered under the entry's object name
    // there is no window to open, so the entry stays grey.
    MenCons->setEnabled(consulta && abridores().contains(MenCons->objectName()));
    MenHist->setEnabled(consulta && abridores().contains(MenHist->objectName()));
    MenBuscaRapida->setEnabled(consulta || entrada);
    for (QAction* a : {MenLimpa, MenSalvar, MenIncLista, MenAltLista, MenExcLista})
        a->setEnabled(entrada);
    menCodLivre->setEnabled(entrada && modo_ == 1);
    menAlteraUsu->setEnabled(entrada && modo_ == 1);
    // These positions follow their menu entries in browsing; 4 and 6 are left out because they
    // also depend on a registered opener.
    for (int b : {1, 2, 3, 5, 9, 10})
        Toolbar1->setButtonEnabled(b, consulta);
    Toolbar1->setButtonEnabled(4, MenCons->isEnabled());
    Toolbar1->setButtonEnabled(6, MenHist->isEnabled());
    Toolbar1->setButtonEnabled(7, entrada);
    Toolbar1->setButtonEnabled(8, entrada);
    // Must stay last: with an item open, save and clear are taken away again after the general
    // rule above has enabled them.
    if (entrada && itemAberto_)
        Fecha_Botoes_2();
}

// Gives back clear and save, each with its toolbar button. "Voltar", which Fecha_Botoes_2 also
// turns off, is left alone, because it belongs to browsing and ajustaMenus decides on it.
void FrmOrca::Abre_Botoes_2()
{
    MenLimpa->setEnabled(true);
    Toolbar1->setButtonEnabled(7, true);
    MenSalvar->setEnabled(true);
    Toolbar1->setButtonEnabled(8, true);
}

void FrmOrca::Fecha_Botoes_2()
{
    MenVolta->setEnabled(false);
    Toolbar1->setButtonEnabled(1, false);
    MenLimpa->setEnabled(false);
    Toolbar1->setButtonEnabled(7, false);
    MenSalvar->setEnabled(false);
    Toolbar1->setButtonEnabled(8, false);
}

// While the flag is set, ajustaMenus finds neither browsing nor entry and closes the commands;
// clearing it brings back those of the unchanged modo_.
void FrmOrca::emProcura(bool sim)
{
    procurando_ = sim;
    ajustaMenus();
}

// Opens or locks the boxes according to modo_ and itemAberto_, so both must have their new values
// before the call. It ends in ajustaMenus, which keeps the commands in step with the boxes.
void FrmOrca::Habilita_Campos(bool sim)
{
    for (auto* e : {DtPedido, CodCli, NomeCli, PercAcres, Acrescimo, PercDesc, Desconto, TotalCompra})
        e->setEnabled(sim);
    // The number can be typed only for a new quotation. In a change it identifies the stored one,
    // and Salvar reads it from this box.
    Documento->setEnabled(sim && modo_ == 1);
    for (auto* e : {CodProd, DescProd, Quantidade, PrecoUnitario})
        e->setEnabled(sim && itemAberto_);
    // The item panel lies over the header while an item is typed.
    ui_->PainelProdutos->setVisible(sim && itemAberto_);
    // The reverse of the item boxes: a line can be added, changed or removed only while no other
    // is being typed.
    for (QWidget* b : {ui_->BotIncProd, ui_->BotAlProduto, ui_->BotExclui})
        b->setEnabled(sim && !itemAberto_);
    ajustaMenus();
}

// Resets the header except the customer, which semOrcamento clears. Through Mostra_Totais it also
// sets the percentages and total in orc_ to those of an empty Totais.
void FrmOrca::Limpa_Campos()
{
    const auto& e = app::estado();
    Documento->setText(u"0"_s);
    Loja->setText(e.NomeLoja);
    lblUsuarioCompra->setText(e.NomeUsuario);
    DtPedido->setText(QString());   // the empty mask, "__/__/____"
    Mostra_Totais(Totais());
    campoInvalido_ = 0;
}

// Empties the lines in orc_ as well as the boxes, then redraws, so that the grid does not keep
// rows whose lines are gone.
void FrmOrca::Limpa_Lista()
{
    for (auto* e : {CodProd, DescProd, Quantidade, PrecoUnitario, Disp})
        e->clear();
    PrecoFinal->clear();
    orc_.linhas.clear();
    Mostra_Itens();
}

// Leaves screen and orc_ without a quotation. The number in orc_ is lost here, so a caller that
// still needs it must have kept it, as Limpar does with documentoAtual_.
void FrmOrca::semOrcamento()
{
    Limpa_Campos();
    CodCli->clear();
    NomeCli->clear();
    orc_ = Orcamento();
    Limpa_Lista();
}

// Fills screen and orc_ from the database. It does not touch modo_, documentoAtual_ or the locking
// of the boxes; the callers set those as their case requires. For a number that no longer exists
// it shows nothing and raises no message.
void FrmOrca::Carrega_Orcamento(long numero)
{
    const auto o = carregaOrcamento(banco_, numero);
    if (!o) {
        // Nothing of a quotation that is gone stays on the screen.
        semOrcamento();
        return;
    }
    orc_ = *o;
    Documento->setText(documentos::formataNumero(orc_.numero));
    // Code 0 means a quotation without customer and is shown as an empty code box. Salvar reads an
    // empty box back as 0, so the meaning survives a save.
    if (orc_.codCli == 0) {
        CodCli->clear();
        NomeCli->setText(u"[Nenhum]"_s);
    } else {
        CodCli->setText(os::format(double(orc_.codCli), "0000#"));
        const data::Value nome = banco_.scalar(u"SELECT Nome FROM CatFicha WHERE Código = ?"_s, {orc_.codCli});
        NomeCli->setText(nome.isNull() ? u"Apagado"_s : nome.toString());
    }
    // A store or employee missing from its table gives a text in angle brackets instead of
    // stopping the load. Alterar tests the same two codes before it allows a change.
    const data::Value loja = banco_.scalar(u"SELECT Nome FROM CatLoja WHERE Código = ?"_s, {orc_.codLoja});
    Loja->setText(loja.isNull() ? u"<Loja Excluida>"_s : loja.toString());
    const data::Value func =
        banco_.scalar(u"SELECT uApelido FROM CatTecnico WHERE Código = ?"_s, {orc_.codFuncionario});
    lblUsuarioCompra->setText(func.isNull() ? u"<Usuário Excluido>"_s : func.toString());
    DtPedido->setText(orc_.dtPedido.isValid() ? os::format(orc_.dtPedido, "dd/mm/yyyy") : QString());
    // With true, a stored quotation without lines still shows "001" in its first cell; Limpa_Lista
    // leaves that cell blank.
    Mostra_Itens(true);
    // The stored total, as it was saved, and the percentages as stored; the
    // amounts are what lies between the items and that total.
    Mostra_Totais(totaisGravados(somaItens(orc_.linhas), orc_.percAcres, orc_.percDesc, orc_.total));
}

// Rebuilds the grid from orc_.linhas. Row r shows linhas[r], so a row number can serve as an index
// into the lines, except for the single blank row that stands in when there are none.
void FrmOrca::Mostra_Itens(bool numeraVazia)
{
    const int n = int(orc_.linhas.size());
    ListaItens->setRowCount(std::max(n, 1));
    if (n == 0) {
        for (int c = 0; c < 9; ++c)
            ListaItens->setItem(0, c, new QTableWidgetItem(c == 0 && numeraVazia ? u"001"_s : QString()));
        return;
    }
    for (int r = 0; r < n; ++r) {
        const auto& l = orc_.linhas[size_t(r)];
        // Numbers run downwards: with three lines the rows 0, 1 and 2 are numbered 3, 2 and 1, so
        // the first line in the vector has the highest number.
        const QString celulas[] = {os::format(double(n - r), "00#"), l.status, l.codProd, l.descricao,
                                   os::format(l.quantidade), os::format(l.quantBaixada), moeda(l.preco),
                                   moeda(l.subTotal()), l.dataBaixada.isEmpty() ? u" "_s : l.dataBaixada};
        for (int c = 0; c < 9; ++c)
            ListaItens->setItem(r, c, new QTableWidgetItem(celulas[c]));
    }
}

// Writes the totals to the screen and to orc_ together. The two amounts go to the boxes alone,
// which is why refazTotal reads them back from there. Setting the text also clears each box's
// modified mark, so entraCaixaDoFoco does not enter it a second time.
void FrmOrca::Mostra_Totais(const Totais& t)
{
    PercAcres->setText(percentual(t.percAcres));
    Acrescimo->setText(moeda(t.acrescimo));
    PercDesc->setText(percentual(t.percDesc));
    Desconto->setText(moeda(t.desconto));
    TotalCompra->setText(moeda(t.total));
    orc_.percAcres = t.percAcres;
    orc_.percDesc = t.percDesc;
    orc_.total = os::Dinheiro::de(t.total).reais();
}

// --- Record commands ---

void FrmOrca::Novo()
{
    if (!app::TemPermissao(37))
        return;
    // Asked before anything is cleared: when no number is left, the quotation on screen stays as
    // it was.
    const auto proposto = numeroProposto(banco_);
    if (!proposto) {
        aviso(mensagemLimiteOrcamentos(), ui::MsgIcon::Information);
        return;
    }
    auto& e = app::estado();
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    semOrcamento();
    // Set after semOrcamento and before the price panel is shown, because ajustaMenus recognises
    // the choice of prices only in mode 1.
    modo_ = 1;
    orc_.codLoja = 1;
    const data::Value loja = banco_.scalar(u"SELECT Nome FROM CatLoja WHERE Código = 1"_s);
    Loja->setText(loja.toString());
    lblUsuarioCompra->setText(e.NomeFuncVenda);
    Documento->setText(documentos::formataNumero(*proposto));
    DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    const QString lista = e.config.QualPreçoOrc;
    // "1" selects the first option and "2" the second; any other setting, an empty one included,
    // falls to the third.
    OptVenda[lista == u"1"_s ? 0 : lista == u"2"_s ? 1 : 2]->setChecked(true);
    // If the shop does not confirm the price list, the panel is passed over and its OK is carried
    // out directly with the option just set.
    if (e.config.ConfirmaPreOrc) {
        DtPedido->hide();
        PainelPreco->show();
        ajustaMenus();
        ui::setFocusLater(BotOkPreco);
    } else {
        BotOkPreco_Click();
    }
}

// Ends the choice of prices and opens the entry, whether pressed or called by Novo. The panel is
// hidden first, since ajustaMenus keeps the commands closed as long as it is up.
void FrmOrca::BotOkPreco_Click()
{
    PainelPreco->hide();
    DtPedido->show();
    // Has to follow the semOrcamento in Novo, which replaces orc_ and would drop the choice.
    orc_.qualPreco = OptVenda[0]->isChecked() ? u"1"_s : OptVenda[1]->isChecked() ? u"2"_s : u"3"_s;
    Habilita_Campos(true);
    ajustaMenus();
    // The entry starts at the customer, by code or by name as the shop works.
    ui::setFocusLater(app::estado().config.AçãoOrcPorCodigo ? static_cast<QWidget*>(CodCli)
                                                            : static_cast<QWidget*>(NomeCli));
}

void FrmOrca::Alterar()
{
    if (!app::TemPermissao(38))
        return;
    if (orc_.numero == 0) {
        aviso(u"Cadastro de Orçamentos está Vazio !"_s, ui::MsgIcon::Information);
        return;
    }
    // The quotation is looked up and loaded again, so that the change starts from what is stored
    // now and not from an older picture on the screen.
    if (!carregaOrcamento(banco_, orc_.numero)) {
        aviso(u"Orçamento apagado por outro Usuário !"_s, ui::MsgIcon::Information);
        return;
    }
    Carrega_Orcamento(orc_.numero);
    // Either check returning true ends the command here, with modo_ still 0 and the boxes locked.
    if (Verifica_Loja_Apagada() || Verifica_Usuario_Apagado())
        return;
    modo_ = 2;
    docOrcaOriginal_ = orc_.numero;
    if (orc_.codCli == 0)
        CodCli->setText(u"00000"_s);   // a quotation without customer
    // With modo_ at 2 this opens the header but leaves the number box locked.
    Habilita_Campos(true);
    ajustaMenus();
    DtPedido->selectAll();
    ui::setFocusLater(DtPedido);
}

// Answers true whenever the change must not go on: without the right, after a refusal and after
// the deletion alike. Only a store that still exists gives false.
bool FrmOrca::Verifica_Loja_Apagada()
{
    if (!banco_.scalar(u"SELECT 1 FROM CatLoja WHERE Código = ?"_s, {orc_.codLoja}).isNull())
        return false;
    // Deleting every quotation of the store takes the right to delete quotations.
    if (!app::TemPermissao(39))
        return true;
    const long loja = orc_.codLoja;
    if (ui::confirmaPerda(u"A Loja  "_s + os::format(double(loja), "0000#") + u"  foi Excluida por outro usuário\r"_s
                              + u"Todos os Orçamentos vinculados a esta Loja serão Apagados.\rConfirma Exclusão ?"_s,
                          kTitulo))
        app::gravaTudoOuNada(banco_, [&] { excluiOrcamentosDaLoja(banco_, loja); });
    // Runs after a "no" as well, and returns the window to browsing at documentoAtual_.
    Limpar();
    return true;
}

// False means that the employee exists and the change may go on. Even a successful transfer
// answers true, so the clerk sees the reloaded quotation and has to choose the change again.
bool FrmOrca::Verifica_Usuario_Apagado()
{
    if (!banco_.scalar(u"SELECT 1 FROM CatTecnico WHERE Código = ?"_s, {orc_.codFuncionario}).isNull())
        return false;
    if (!app::TemPermissao(39))
        return true;
    const long func = orc_.codFuncionario;
    if (!pergunta(u"O Funcionário  "_s + os::format(double(func), "0000#") + u"  foi Excluido.\r"_s +
                  u"Para Alterar ou Baixar esse Pedido, é necessário\r"_s +
                  u"associar todos os Orçamentos deste Funcionário a um outro.\r\rDeseja fazer isso agora ?"_s))
        return true;
    // The dialog hands over its choice through the shared state. Without clearing it first, a code
    // left from an earlier use would pass for a choice after a cancel.
    app::estado().CodFuncEscolhido.clear();
    app::FrmSelFunc escolha(this);
    ui::showModal(escolha);
    const QString escolhido = app::estado().CodFuncEscolhido;
    if (escolhido.isEmpty())
        return true;
    if (!app::gravaTudoOuNada(banco_, [&] { passaOrcamentosDoFuncionario(banco_, func, escolhido.toLong()); }))
        return true;
    // The transfer went to the database alone; loading again brings the new employee into orc_ and
    // onto the screen.
    Carrega_Orcamento(orc_.numero);
    documentoAtual_ = orc_.numero;
    aviso(u"Troca de usuário finalizada com sucesso !"_s, ui::MsgIcon::Information);
    return true;
}

// Gives up the entry and goes back to the quotation in documentoAtual_. Salvar also uses it to
// show the stored state again after a save that found the quotation deleted or altered.
void FrmOrca::Limpar()
{
    modo_ = 0;
    itemAberto_ = false;
    semOrcamento();
    Habilita_Campos(false);
    ajustaMenus();
    if (documentoAtual_ == 0) {
        Documento->clear();   // no quotation to come back to: blank, as the window opens
        return;
    }
    // Tested here because Carrega_Orcamento would only blank the window. orc_.numero is 0 by now,
    // so Anterior finds nothing lower and ends on the first quotation, or reports an empty table.
    if (!carregaOrcamento(banco_, documentoAtual_)) {
        aviso(u"Este Orçamento foi Apagado por outro Usuário ! "_s);
        Anterior();
        return;
    }
    Carrega_Orcamento(documentoAtual_);
}

void FrmOrca::Salvar()
{
    if (modo_ == 0)
        return;
    if (orc_.linhas.empty()) {
        aviso(u"Não existem produtos no Orçamento !"_s);
        Limpar();
        return;
    }
    // Comes before the header is read: a total or percentage typed but not yet entered would
    // otherwise leave the other totals at their former values. A refused value stops the save.
    if (!entraCaixaDoFoco())
        return;
    // Asked for a change only, not for a new quotation. A "no" drops what was typed and shows the
    // stored quotation again.
    if (modo_ == 2 && !pergunta(u"Confirma a Alteração ?"_s)) {
        Limpar();
        return;
    }
    // A number taken meanwhile by another workstation is no refusal here:
    // the save reserves the next free one.
    if (!Documento_Enter(false) || !DtPedido_Enter())
        return;
    auto& e = app::estado();
    // A copy is filled and saved, so that a refused save leaves orc_ and the entry as they are and
    // the clerk can correct and try again. Number, customer, date and total come from the boxes,
    // the seller from the shared state, and the rest from orc_.
    Orcamento o = orc_;
    o.numero = Documento->text().toLong();
    o.codCli = CodCli->text().trimmed().toLong();
    o.codFuncionario = e.CodFuncVenda;
    o.dtPedido = data::parseDateTime(DtPedido->text()).value_or(data::DateTime()).date;
    o.total = data::parseNumber(TotalCompra->text()).value_or(0);
    QStringList avisos;
    try {
        if (!app::gravaTudoOuNada(banco_, [&] { gravaOrcamento(banco_, o, modo_ == 1, avisos); }))
            return;
    } catch (const OrcamentoApagado&) {
        // Makes Limpar look for the number that has gone, so that it tells the clerk and moves to
        // another quotation.
        documentoAtual_ = o.numero;
        Limpar();
        return;
    } catch (const OrcamentoAlterado&) {
        // Sold from meanwhile by another workstation: nothing was written;
        // the quotation is shown again as it is stored now.
        aviso(mensagemOrcamentoAlterado());
        documentoAtual_ = o.numero;
        Limpar();
        return;
    } catch (const documentos::Recusa& r) {
        // modo_ is left alone, so the entry stays open with what was typed.
        aviso(r.texto, ui::MsgIcon::Information);
        return;
    }
    // The notices were collected during the write and are shown after it, so no message box waits
    // for an answer while the write is under way.
    for (const auto& a : avisos)
        aviso(a, ui::MsgIcon::Information);
    // "I" prints at once, "O" asks first, and any other setting prints nothing. Standing after the
    // write, it never prints a quotation that was not saved.
    const QString comp = e.config.OrcaComp;
    if (comp == u"I"_s || (comp == u"O"_s && pergunta(u"Confirma impressão do Orçamento ?"_s)))
        Imprime_Comprovante(dadosDoOrcamento(banco_, o, Loja->text(), e.CodFuncVenda, false));
    // From the write on, the number is taken from o and not from the box, since the save may have
    // reserved another than the one proposed.
    documentoAtual_ = o.numero;
    modo_ = 0;
    itemAberto_ = false;
    Carrega_Orcamento(o.numero);
    Habilita_Campos(false);
    ajustaMenus();
}

bool FrmOrca::entraCaixaDoFoco()
{
    // A command key leaves the focus where it was: a box typed in and not
    // yet left is entered first, as Enter or leaving it would enter it.
    auto* caixa = qobject_cast<QLineEdit*>(focusWidget());
    // The modified mark is set by the user's typing and cleared by setText, so a box filled by the
    // program passes without being entered.
    if (!caixa || !caixa->isModified())
        return true;
    if (caixa == CodCli) {
        CodCli_Silencio();
    } else if (caixa == NomeCli) {
        NomeCli_Silencio();
    } else if (caixa == PercAcres || caixa == PercDesc || caixa == Desconto || caixa == TotalCompra) {
        return Totais_Enter(caixa);
    } else if (caixa == Acrescimo) {
        // The field carries the outcome of the check, so it is reset first; an error left from
        // before would otherwise stop this save.
        campoInvalido_ = 0;
        Acrescimo_Confere();
        return campoInvalido_ == 0;
    }
    return true;
}

void FrmOrca::Apagar()
{
    if (!app::TemPermissao(39))
        return;
    if (orc_.numero == 0) {
        aviso(u"Cadastro de Orçamentos está vazio !"_s, ui::MsgIcon::Information);
        return;
    }
    if (!ui::confirmaPerda(u"Confirma Exclusão deste Orçamento ?"_s, kTitulo))
        return;
    // Tells two outcomes apart: a write that failed ends the command, while a quotation already
    // gone only gives a notice and the window moves on.
    bool existia = true;
    if (!app::gravaTudoOuNada(banco_, [&] { existia = apagaOrcamento(banco_, orc_.numero); }))
        return;
    if (!existia)
        aviso(u"Orçamento Excluido por Outro Usuário !"_s, ui::MsgIcon::Information);
    // After a deletion the window shows the lowest number left, or nothing if the table is now
    // empty.
    const data::Value primeiro = banco_.scalar(u"SELECT min(Documento) FROM CatOrca"_s);
    semOrcamento();
    if (!primeiro.isNull())
        Carrega_Orcamento(long(primeiro.toInt()));
    // The quotation shown is the one to come back to: the deleted number
    // would make a later "Limpar Dados" report it deleted by another user.
    documentoAtual_ = orc_.numero;
}

void FrmOrca::Anterior() { anda(true); }

void FrmOrca::Proximo() { anda(false); }

// Moves by comparison and not by adding 1, so gaps in the numbering are passed over: with 3, 7 and
// 9 stored, 7 leads back to 3 and on to 9. This also works when the quotation on screen has
// meanwhile been deleted.
void FrmOrca::anda(bool paraTras)
{
    const data::Value n = banco_.scalar(paraTras ? u"SELECT max(Documento) FROM CatOrca WHERE Documento < ?"_s
                                                 : u"SELECT min(Documento) FROM CatOrca WHERE Documento > ?"_s,
                                        {orc_.numero});
    if (!n.isNull()) {
        Carrega_Orcamento(long(n.toInt()));
    } else if (banco_.scalar(u"SELECT 1 FROM CatOrca LIMIT 1"_s).isNull()) {
        aviso(u"Cadastro de Orçamentos está vazio"_s, ui::MsgIcon::Information);
        return;
    } else {
        // Past an end: the first or last quotation stays shown.
        const QString ponta = paraTras ? u"SELECT min(Documento) FROM CatOrca"_s : u"SELECT max(Documento) FROM CatOrca"_s;
        if (paraTras)
            aviso(u"Início do Arquivo"_s, ui::MsgIcon::Information);
        // The quotation at the end is read again from the database, so even a step that goes
        // nowhere refreshes what is shown.
        Carrega_Orcamento(long(banco_.scalar(ponta).toInt()));
        if (!paraTras)
            aviso(u"Fim de Arquivo"_s, ui::MsgIcon::Information);
    }
    documentoAtual_ = orc_.numero;
}

void FrmOrca::MenCompAvulso_Click()
{
    if (!app::TemPermissao(47))
        return;
    if (orc_.numero == 0) {
        aviso(u"Não foi realizado nenhum orçamento !"_s);
        return;
    }
    if (!pergunta(u"Confirma impressão do Orçamento ?"_s))
        return;
    // A deleted employee prints with a minus sign, as the window marks him.
    const bool existe =
        !banco_.scalar(u"SELECT 1 FROM CatTecnico WHERE Código = ?"_s, {orc_.codFuncionario}).isNull();
    Imprime_Comprovante(
        dadosDoOrcamento(banco_, orc_, Loja->text(), existe ? orc_.codFuncionario : -orc_.codFuncionario, true));
}

void FrmOrca::menAlteraUsu_Click()
{
    // The login checks right 1 of the new user; one refused does not take over.
    app::FrmInicio login({}, app::FrmInicio::Modo::TrocaUsuario, this);
    ui::showModal(login);
    // Choosing to leave at the login ends the whole program: the quotation window closes first,
    // then the event loop is told to quit.
    if (login.sairEscolhido()) {
        reject();
        QCoreApplication::quit();
        return;
    }
    if (!login.loginFeito())
        return;
    // Only the seller changes; the quotation being typed stays as it is. Salvar will record this
    // code as its employee.
    auto& e = app::estado();
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    lblUsuarioCompra->setText(e.NomeFuncVenda);
}

void FrmOrca::MenVolta_Click() { reject(); }

void FrmOrca::MenCons_Click()
{
    // An unregistered name yields an empty function, tested before the right is checked, so no
    // question of rights arises for an entry that leads nowhere.
    const Abridor abre = abridores().value(MenCons->objectName());
    if (!abre || !app::TemPermissao(40))
        return;
    abre(this, orc_.numero, [this] { recarrega(); });
}

void FrmOrca::MenHist_Click()
{
    const Abridor abre = abridores().value(MenHist->objectName());
    if (!abre || !app::TemPermissao(44))
        return;
    if (orc_.numero == 0) {
        aviso(u"Cadastro de Orçamentos está Vazio !"_s, ui::MsgIcon::Information);
        return;
    }
    abre(this, Documento->text().toLong(), [this] { recarrega(); });
}

// Handed to the windows opened from here, which may have changed the quotation. If it has been
// deleted, the load leaves number 0, and a later Limpar then shows a blank window instead of
// reporting a deletion.
void FrmOrca::recarrega()
{
    Carrega_Orcamento(orc_.numero);
    documentoAtual_ = orc_.numero;
}

void FrmOrca::MenBuscaRapida_Click() { app::abreBuscaRapida(this); }

void FrmOrca::Engana_Itens_Pedido_Click()
{
    if (!ListaItens->isEnabled())
        return;
    ListaItens->setFocus(Qt::ShortcutFocusReason);
    // currentRow is -1 while no row is current, and max turns that into the first row, which
    // Mostra_Itens provides even for an empty list.
    ListaItens->setCurrentCell(std::max(ListaItens->currentRow(), 0), 1);
}

void FrmOrca::Verifica_Cod_Livre()
{
    // The namespace has to be written out: inside this method the bare name would mean the method
    // itself.
    const auto livre = quotes::Verifica_Cod_Livre(banco_);
    if (!livre) {
        // Every number is taken: the entry is locked and the commands are
        // those of browsing; the number box keeps what it shows.
        aviso(mensagemLimiteOrcamentos(), ui::MsgIcon::Information);
        modo_ = 0;
        itemAberto_ = false;
        Habilita_Campos(false);
        return;
    }
    Documento->setText(documentos::formataNumero(*livre));
}


// Takes the value typed in one of the totals boxes and works out the others from it and the sum of
// the items. True means it was accepted and all the boxes were redrawn. On a refusal Mostra_Totais
// is not reached, so the percentages in orc_ keep their last accepted values.
bool FrmOrca::Totais_Enter(QLineEdit* caixa)
{
    const double soma = somaItens(orc_.linhas);
    if (orc_.linhas.empty()) {
        aviso(caixa == TotalCompra ? u"Não existem produtos Orçados !"_s : u"Não existem produtos no Orçamento !"_s);
        caixa->setText(caixa == TotalCompra || caixa == Desconto || caixa == Acrescimo ? moeda(0) : percentual(0));
        ListaItens->setFocus();
        return false;
    }
    if (caixa == TotalCompra && !data::parseNumber(caixa->text().trimmed())) {
        // An empty or unreadable total is never taken as 0: the box gets back
        // the total of the items with the surcharge and discount shown.
        aviso(u"Valor Inválido !"_s);
        refazTotal();
        TotalCompra->selectAll();
        return false;
    }
    // An empty surcharge or discount box counts as 0, which removes it; the total was dealt with
    // above and cannot arrive here empty.
    const auto v = data::parseNumber(caixa->text().trimmed().isEmpty() ? u"0"_s : caixa->text().trimmed());
    std::optional<Totais> t;
    if (v) {
        if (caixa == PercAcres)
            t = porPercAcres(soma, *v);
        else if (caixa == Acrescimo)
            t = porAcrescimo(soma, *v);
        else if (caixa == PercDesc)
            t = porPercDesc(soma, *v);
        else if (caixa == Desconto)
            t = porDesconto(soma, *v);
        else
            t = porTotal(soma, *v);
    }
    // Reached both by text that is no number and by a number for which the calculation gives no
    // result.
    if (!t) {
        aviso(caixa == PercAcres || caixa == Desconto ? u"Valor Inválido"_s : u"Valor Inválido !"_s);
        caixa->clear();
        return false;
    }
    Mostra_Totais(*t);
    return true;
}

// Rebuilds the total from the items and the two amounts on screen, leaving the percentages alone:
// items of 100, a surcharge of 10 and a discount of 5 give 105. The sum is done in os::Dinheiro
// and not in double.
void FrmOrca::refazTotal()
{
    using os::Dinheiro;
    const Dinheiro soma = Dinheiro::de(somaItens(orc_.linhas));
    const Dinheiro acrescimo = Dinheiro::de(data::parseNumber(Acrescimo->text()).value_or(0));
    const Dinheiro desconto = Dinheiro::de(data::parseNumber(Desconto->text()).value_or(0));
    orc_.total = (soma + acrescimo - desconto).reais();
    TotalCompra->setText(moeda(orc_.total));
    TotalCompra->setModified(false);
}

void FrmOrca::TotalCompra_GotFocus()
{
    // The total is typed as a plain number.
    Acrescimo->setText(moeda(data::parseNumber(Acrescimo->text()).value_or(0)));
    // Setting the text also clears the modified mark, which is how TotalCompra_LostFocus knows
    // whether anything was typed during this visit.
    TotalCompra->setText(os::format(data::parseNumber(TotalCompra->text()).value_or(0)));
    TotalCompra->selectAll();
}

void FrmOrca::TotalCompra_LostFocus()
{
    // Leaving the box takes the typed total as Enter would, without a
    // message for one that cannot be read; the box shows money again.
    if (TotalCompra->isModified() && !orc_.linhas.empty()) {
        if (data::parseNumber(TotalCompra->text().trimmed()))
            Totais_Enter(TotalCompra);
        else
            refazTotal();
    }
    // Also catches a total just refused: Totais_Enter has emptied the box, so the number cannot be
    // read and refazTotal puts the calculated one back.
    if (const auto v = data::parseNumber(TotalCompra->text().trimmed()))
        TotalCompra->setText(moeda(*v));
    else
        refazTotal();
    TotalCompra->setModified(false);
}

// Zero stands for an empty box and for text that is no number, as toLong returns 0 for both.
// Salvar passes false to skip the search for a number already in use; Enter in the box makes it.
bool FrmOrca::Documento_Enter(bool confereLivre)
{
    const long n = Documento->text().toLong();
    if (n == 0) {
        aviso(u"Código do Orçamento não deve estar em Branco ou ser igual a Zero"_s);
        return false;
    }
    if (confereLivre && modo_ == 1 && !banco_.scalar(u"SELECT 1 FROM CatOrca WHERE Documento = ?"_s, {n}).isNull()) {
        aviso(u"Código do Documento Já Cadastrado"_s);
        return false;
    }
    Documento->setText(documentos::formataNumero(n));
    return true;
}

bool FrmOrca::DtPedido_Enter()
{
    // An empty masked box reads as its separators alone, "//". It is no error: today's date is
    // filled in.
    if (DtPedido->text() == u"//"_s || DtPedido->text().trimmed().isEmpty()) {
        DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
        return true;
    }
    // The date must exist in the calendar, so 31/02 is refused in any year; the box is then
    // emptied and the focus does not move on.
    const QDate d = QDate::fromString(DtPedido->text(), u"dd/MM/yyyy"_s);
    if (!d.isValid()) {
        aviso(u"Data Inválida"_s);
        DtPedido->clear();
        return false;
    }
    return true;
}

// Serves the hidden button and the entry boxes, and the order counts: the shortcut first, then the
// boxes with handlers of their own, then the focus of the total, and last the keys Enter and Tab.
// Focus events are passed on after their handling, so the box itself still receives them.
bool FrmOrca::eventFilter(QObject* objeto, QEvent* evento)
{
    if (objeto == ui_->Engana_Itens_Pedido && evento->type() == QEvent::Shortcut) {
        ui::guarda([this] { Engana_Itens_Pedido_Click(); }, kTitulo);
        return true;
    }
    // The customer boxes, the item panel and the surcharge box have handlers
    // of their own (focus and keys).
    if (const auto r = eventoDaEntrada(objeto, evento))
        return *r;
    if (objeto == TotalCompra && (evento->type() == QEvent::FocusIn || evento->type() == QEvent::FocusOut)) {
        // Another window or a message taking the keyboard is not leaving the box.
        const Qt::FocusReason r = static_cast<QFocusEvent*>(evento)->reason();
        if (r != Qt::ActiveWindowFocusReason && r != Qt::PopupFocusReason) {
            if (evento->type() == QEvent::FocusIn)
                ui::guarda([this] { TotalCompra_GotFocus(); }, kTitulo);
            else
                ui::guarda([this] { TotalCompra_LostFocus(); }, kTitulo);
        }
    }
    if (evento->type() != QEvent::KeyPress)
        return QDialog::eventFilter(objeto, evento);
    const int tecla = static_cast<QKeyEvent*>(evento)->key();
    auto* caixa = qobject_cast<QLineEdit*>(objeto);
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter && tecla != Qt::Key_Tab)
        return QDialog::eventFilter(objeto, evento);
    ui::guarda(
        [&] {
            // Stays null when the value is refused, and the focus then remains in the box for a
            // correction. An accepted total has no next box either.
            QWidget* proximo = nullptr;
            if (caixa == Documento) {
                if (Documento_Enter())
                    proximo = DtPedido;
            } else if (caixa == DtPedido) {
                if (DtPedido_Enter())
                    proximo = CodCli;
            } else if (caixa == PercAcres || caixa == PercDesc || caixa == Desconto || caixa == TotalCompra) {
                if (Totais_Enter(caixa) && caixa != TotalCompra)
                    proximo = TotalCompra;
            }
            if (proximo)
                ui::setFocusLater(proximo);
        },
        kTitulo);
    // The key ends here even if nothing moved. Otherwise Enter could press a default button of the
    // dialog, and Tab would leave a box whose value was refused.
    return true;
}

void FrmOrca::changeEvent(QEvent* evento)
{
    // A minimised window comes back to its normal size when activated.
    if (evento->type() == QEvent::ActivationChange && isActiveWindow() && isMinimized())
        showNormal();
    QDialog::changeEvent(evento);
}

void FrmOrca::keyPressEvent(QKeyEvent* evento)
{
    // F1 opens the help page.
    if (evento->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(u"frmorca"_s);
        return;
    }
    QDialog::keyPressEvent(evento);
}

// The window lives on the stack for the length of the modal run, so each opening starts afresh at
// the last quotation. Its constructor runs inside ui::guarda as well, since it already opens and
// reads the database.
void AbreOrcamento(QWidget* pai)
{
    ui::guarda(
        [pai] {
            FrmOrca f(pai);
            ui::showModal(f);
        },
        kTitulo);
}

} // namespace quotes
