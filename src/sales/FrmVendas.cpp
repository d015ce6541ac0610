// The sale window: its frame, menus and toolbar, start-up, the read-only view
// other windows take of the sale shown, the keys and the menu commands.

#include "sales/FrmVendas.h"
#include "sales/FrmVendas_interno.h"

#include "app/FrmConfOutros.h"
#include "app/FrmDica.h"
#include "app/FrmInicio.h"
#include "app/FrmSobre.h"
#include "app/centro_tela.h"
#include "app/ajuda.h"
#include "app/config_cache.h"
#include "app/estado.h"
#include "app/linha_produtos.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/error.h"
#include "platform/os/desktop.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/figuras.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "sales/GeraConta.h"
#include "sales/venda_dados.h"
#include "sales/venda_gravacao.h"
#include "sales/FrmVendas_ui.h"
#include "ui_FrmVendas.h"        // (made from the forms by the build)
#include "ui_FrmVendasPainel.h"
#include "app/titulo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDate>
#include <QEvent>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

namespace sales {

using namespace interno;

// Builds the frame and the start panel, and leaves the working panels to montaPainel, which trata,
// TelaEntrada, IniciaDatas and preparaVenda call before they do anything else with them. Code that
// can run before one of those must not touch the widgets that montaPainel makes.
FrmVendas::FrmVendas(QWidget* parent) : QMainWindow(parent), ui_(new FrmVendasUi())
{
    // Paired with Fecha_Ajuda in the destructor.
    app::Inicia_Ajuda(this);
    ui_->Ui::FrmVendas::setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    montaToolbar();
    montaStatusBar();

    // The employee panel sits beside the toolbar, above the working area. It
    // is placed with the working panels (montaPainel), under the menu bar as
    // the shown window lays it out: measured here, before the login, the menu
    // titles would be laid out once more than the window needs.
    ui_->PanFuncionario->setParent(this);
    ui_->PanFuncionario->hide();

    // A click on one of these leaves the start panel (eventFilter). The text box is watched
    // through its viewport because that is the widget of a scroll area that receives the mouse
    // presses.
    for (QWidget* w : {static_cast<QWidget*>(ui_->CaixaDravik), static_cast<QWidget*>(ui_->PainelPravenco),
                       ui_->TxtCarregando->viewport(), static_cast<QWidget*>(ui_->Label15),
                       static_cast<QWidget*>(ui_->Label16)})
        w->installEventFilter(this);
    ui_->Label17->installEventFilter(this);
    ui_->FraAguardando->installEventFilter(this);

    // Fonts the form's table gives in fractional sizes.
    ui::setFontPoints(ui_->TxtCarregando, 9.75);
    ui_->TxtCarregando->setUndoRedoEnabled(false);   // read-only: nothing to undo

    montaMenus();
    ui::setFixedSizeTwips(this, 11070, 8190);
}

// Makes the working panels once, on first need, and wires them. Later calls return at once, which
// is why trata can afford to call it before every handler.
void FrmVendas::montaPainel()
{
    if (painelMontado_)
        return;
    // Raised before the widgets are made: an event that reaches trata while they are being built
    // would otherwise start a second build on top of the first.
    painelMontado_ = true;
    // Hidden until the start panel gives way: the login does not wait for
    // them, their grids and their fonts.
    ui_->Ui::FrmVendasPainel::setupUi(ui_->centralwidget);
    ui_->PanFuncionario->move(ui::twipsToPixels(6120), menuBar()->sizeHint().height() + 1);   // under the menu bar

    // The instalment panel takes the place the form keeps for it.
    painelParcelas_ = new GeraConta(ui_->GeraConta->parentWidget());
    // The form's GeraConta is only a placeholder: its parent and geometry are read first, then it
    // is deleted. From here on the pointer in ui_ is null and painelParcelas_ is the one to use.
    painelParcelas_->setGeometry(ui_->GeraConta->geometry());
    // A hidden widget's layout is otherwise worked out only when it is shown; this gives the
    // children their places now.
    painelParcelas_->layout()->activate();
    delete ui_->GeraConta;
    ui_->GeraConta = nullptr;
    // The end of a save comes back through trata like an input event, so an error in
    // terminaGravacao is handled by ui::guarda and a focus it asks for waits until it has
    // finished.
    painelParcelas_->aoTerminar = [this](FimSalvar fim) { trata([this, fim] { terminaGravacao(fim); }); };

    // Fonts the form's table gives in fractional sizes.
    for (QWidget* w : {ui_->Label1_0, ui_->Label1_1, ui_->Label1_2, ui_->Label1_3, ui_->Label1_4, ui_->Label1_5,
                       ui_->Label1_7, ui_->Label1_12, ui_->Label1_13})
        ui::setFontPoints(w, 9.75);
    for (QWidget* w : {ui_->Label1_6, ui_->Label1_8, ui_->Label1_10})
        ui::setFontPoints(w, 11.25);
    ui::setFontPoints(ui_->Label1_9, 14.25, true);
    ui::setFontPoints(ui_->TotalCompra, 14.25);
    for (QWidget* w : {static_cast<QWidget*>(ui_->Documento), static_cast<QWidget*>(ui_->CodVenda),
                       static_cast<QWidget*>(ui_->Acréscimo), static_cast<QWidget*>(ui_->Desconto)})
        ui::setFontPoints(w, 8.25);
    ui_->TotalCompra->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    // Must come after the widgets exist and the placeholder is replaced: liga installs the
    // filters, connections, key table and close guard on them.
    liga();
    // The window opens browsing: the header boxes and the item commands wait for a new sale.
    Desabilita_Campos();
}

FrmVendas::~FrmVendas()
{
    app::Fecha_Ajuda();
}

void FrmVendas::montaToolbar()
{
    Toolbar1 = new ui::KeyedToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    Toolbar1->setMovable(false);
    Toolbar1->setIconSize(QSize(24, 24));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    struct Botao {
        const char* chave;
        const char* dica;
        QStyle::StandardPixmap figura;
    };
    // The order of this table is the order on the bar, and the buttons are later addressed by
    // position counted from 1: 3 is KeyConsultas, 5 KeyHistorico, 7 KeyLimpar, 8 KeySalvar.
    // Inserting or moving a line means changing the numbers below and in defineAbridor. Clicks are
    // not affected, since they travel by key.
    const Botao botoes[] = {
        {"KeyVoltar", "Voltar", QStyle::SP_DialogCloseButton},
        {"KeyIniciar", "Iniciar Venda", QStyle::SP_FileIcon},
        {"KeyConsultas", "Consultas e Impressões", QStyle::SP_FileDialogContentsView},
        {"KeyEstornar", "Estornar Venda", QStyle::SP_TrashIcon},
        {"KeyHistorico", "Histórico da Venda", QStyle::SP_FileDialogDetailedView},
        {"KeyBaixar", "Baixar Orçamento", QStyle::SP_ArrowDown},
        {"KeyLimpar", "Limpar Dados", QStyle::SP_DialogResetButton},
        {"KeySalvar", "Salvar Dados", QStyle::SP_DialogSaveButton},
        {"KeyAnterior", "Venda Anterior", QStyle::SP_ArrowLeft},
        {"KeyProxima", "Próxima Venda", QStyle::SP_ArrowRight},
    };
    for (const Botao& b : botoes)
        Toolbar1->addButton(QString::fromUtf8(b.chave), QString::fromUtf8(b.dica), ui::figuraPadrao(b.figura, this),
                            QString::fromUtf8(b.dica));
    Toolbar1->setButtonEnabled(7, false);
    Toolbar1->setButtonEnabled(8, false);
    // The queries and the history wait for their windows (defineAbridor).
    Toolbar1->setButtonEnabled(3, false);
    Toolbar1->setButtonEnabled(5, false);
    connect(Toolbar1, &ui::KeyedToolBar::buttonClicked, this,
            [this](const QString& key) { trata([&] { Toolbar1_ButtonClick(key); }); });
}

void FrmVendas::montaStatusBar()
{
    statusBar_ = new ui::PanelStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(statusBar_);
    // One panel for each width, numbered from 1 in the calls below. Panels 5 and 6 start with bare
    // labels and are rewritten by the function that paineisDoLogin returns.
    const int larguras[] = {1500, 900, 900, 900, 2400, 2400, 0};
    for (int w : larguras)
        statusBar_->addPanel({}, w);
    statusBar_->setPanelText(5, QStringLiteral("Usuário : "));
    statusBar_->setPanelText(6, QStringLiteral("Loja :"));
    statusBar_->setPanelText(7, QStringLiteral("F1 - Ajuda On-Line"));
    // Panels 1 to 4: the date and the keyboard's lock states.
    auto atualiza = [this] {
        statusBar_->setPanelText(1, os::format(QDate::currentDate(), "dd/mm/yyyy"));
        statusBar_->setPanelText(2, QStringLiteral("CAPS"));
        statusBar_->setPanelText(3, QStringLiteral("NUM"));
        statusBar_->setPanelText(4, QStringLiteral("INS"));
    };
    atualiza();
    // A tick each minute keeps the date right in a window left open overnight: past midnight it is
    // stale for a minute at most.
    relogio_ = new QTimer(this);
    relogio_->setInterval(60000);
    connect(relogio_, &QTimer::timeout, this, atualiza);
    relogio_->start();
}

// The common entrance for what the user does: it makes sure the panels exist, runs the handler
// under ui::guarda and applies the focus the handler asked for. The handler has finished when
// trata returns, so callers may capture locals by reference and read a result afterwards, as
// eventFilter does with consumido.
void FrmVendas::trata(const std::function<void()>& handler)
{
    montaPainel();
    // Handlers nest, for instance when a modal window opened by one lets events reach another.
    // Only the outermost one, where the count is back to 0, moves the focus, so an inner handler
    // cannot move it while the outer one is still at work. The count comes down only if ui::guarda
    // returns normally.
    ++profundidade_;
    ui::guarda(handler, kTitulo);
    if (--profundidade_ == 0 && focoPendente_) {
        ui::setFocusLater(focoPendente_);
        focoPendente_ = nullptr;
    }
}

// Within a handler the last request wins. The Enter action of CodVenda relies on it: it runs
// CodVenda_Click first and asks for DtPedido after it, so DtPedido gets the focus whatever the
// click asked for here.
void FrmVendas::poeFoco(QWidget* w)
{
    // The move happens once the handler has ended (and after a pick list
    // closed inside it has put the focus where it does).
    if (profundidade_ > 0)
        focoPendente_ = w;
    else
        ui::setFocusLater(w);
}

void FrmVendas::aviso(const QString& text, int icone)
{
    ui::msgBox(text, ui::MsgStyle(ui::MsgIcon(icone)), kTitulo);
}

// Gives a menu entry the function that opens its window and enables the entry, together with its
// toolbar button where it has one. The entry is found by the action's object name; a name that is
// not found, or is not in the table of montaMenus, is ignored without a message.
void FrmVendas::defineAbridor(const QString& menu, Abridor abridor)
{
    auto* a = findChild<QAction*>(menu);
    if (!a || !entradas_.contains(a))
        return;
    entradas_[a].abridor = std::move(abridor);
    a->setEnabled(true);
    if (a == ui_->MenCons)
        Toolbar1->setButtonEnabled(3, true);
    if (a == ui_->MenHist)
        Toolbar1->setButtonEnabled(5, true);
}

bool FrmVendas::temAbridor(QAction* menu) const
{
    const auto e = entradas_.constFind(menu);
    return e != entradas_.constEnd() && e->abridor;
}

// Enables an action without offering a window that cannot be opened. An entry of the window table
// stays disabled while it has no opener, even when `on` is true; an action outside that table,
// such as a whole menu's own action, simply follows `on`.
void FrmVendas::habilita(QAction* a, bool on)
{
    const auto e = entradas_.constFind(a);
    a->setEnabled(on && (e == entradas_.constEnd() || e->abridor));
}

void FrmVendas::montaMenus()
{
    // Entries that open another subsystem's window, with their rights.
    const std::pair<QAction*, int> janelas[] = {
        {ui_->MenFichas, 2},   {ui_->MenProd, 6},     {ui_->MenOrca, 36},    {ui_->MenCR, 12},
        {ui_->MenFunc, 18},    {ui_->MenLojas, 24},   {ui_->MenCodVenda, 25}, {ui_->MenICMSEst, 30},
        {ui_->MenOp, 32},      {ui_->MenCons, 51},    {ui_->MenHist, 59},    {ui_->MenGraf, 60},
        {ui_->MenNFAvulsa, 66}, {ui_->MenComprovante, 67}, {ui_->MenReceita, 68}, {ui_->MenCat102, 0},
        {ui_->MenManut, 69},   {ui_->MenBackup, 70},  {ui_->MenExcFunc, 21}, {ui_->MenReiniciar, 71},
        {ui_->MenConfSist, 72}, {ui_->MenRelVen, 73}, {ui_->MenRelOrca, 74},
    };
    // All window entries are registered first and start disabled; defineAbridor accepts only
    // registered entries and enables them one by one. The number is the right that abreJanela
    // checks, and 0 asks for none.
    for (const auto& [menu, direito] : janelas) {
        entradas_.insert(menu, {direito, {}});
        menu->setEnabled(false);
    }
    for (const auto& [menu, direito] : janelas) {
        QAction* a = menu;
        // These three have click methods of their own, connected below. Connecting them here as
        // well would run two handlers for one click.
        if (a == ui_->MenHist || a == ui_->MenNFAvulsa || a == ui_->MenComprovante)
            continue;
        // The connection outlives this local table, so the action and the right are captured by
        // value. The inner lambda may capture by reference because trata runs it before returning.
        const int d = direito;
        connect(a, &QAction::triggered, this, [this, a, d] { trata([&] { abreJanela(a, d); }); });
    }
    connect(ui_->MenHist, &QAction::triggered, this, [this] { trata([&] { MenHist_Click(); }); });
    connect(ui_->MenNFAvulsa, &QAction::triggered, this, [this] { trata([&] { MenNFAvulsa_Click(); }); });
    connect(ui_->MenComprovante, &QAction::triggered, this, [this] { trata([&] { MenComprovante_Click(); }); });

    const std::pair<QAction*, void (FrmVendas::*)()> comandos[] = {
        {ui_->MenVolta, &FrmVendas::MenVolta_Click},     {ui_->MenNovo, &FrmVendas::Novo},
        {ui_->MenExc, &FrmVendas::Estornar},             {ui_->MenLimpa, &FrmVendas::Limpar},
        {ui_->MenSalvar, &FrmVendas::Salvar},            {ui_->MenIncLista, &FrmVendas::BotIncProd_Click},
        {ui_->MenAltLista, &FrmVendas::BotAlProduto_Click}, {ui_->MenExcLista, &FrmVendas::BotExclui_Click},
        {ui_->MenBaixa, &FrmVendas::BaixarOr},           {ui_->MenAnt, &FrmVendas::Anterior},
        {ui_->MenProx, &FrmVendas::Proximo},             {ui_->menAlteraUsu, &FrmVendas::menAlteraUsu_Click},
        {ui_->MenCalc, &FrmVendas::MenCalc_Click},
    };
    for (const auto& [menu, comando] : comandos) {
        // Copied for the same reason: the slot runs long after the table of commands is gone.
        auto c = comando;
        connect(menu, &QAction::triggered, this, [this, c] { trata([&] { (this->*c)(); }); });
    }
    connect(ui_->menCodLivre, &QAction::triggered, this, [this] { trata([&] { Verifica_Cod_Livre(); }); });
    connect(ui_->MenProcRap, &QAction::triggered, this, [this] { trata([&] { abreEscolhaProcura(1); }); });
    connect(ui_->MenProcSel, &QAction::triggered, this, [this] { trata([&] { abreEscolhaProcura(2); }); });
    connect(ui_->MenBuscaRápida, &QAction::triggered, this, [this] { trata([&] { app::abreBuscaRapida(this); }); });
    connect(ui_->MenConteúdo, &QAction::triggered, this, [] { app::Mostra_Ajuda(); });
    connect(ui_->MenLembre, &QAction::triggered, this, [this] { trata([&] { app::MostraDica(this); }); });
    connect(ui_->MenLinha, &QAction::triggered, this, [this] { trata([&] { app::AbreLinhaProdutos(this); }); });
    connect(ui_->MenSobre, &QAction::triggered, this, [this] { trata([&] { app::MostraSobre(this); }); });
    connect(ui_->MenOutrosTit, &QAction::triggered, this, [this] {
        trata([&] {
            if (app::TemPermissao(77))
                app::MostraConfOutros(this);
        });
    });
    // Opening these menus leaves the start panel, as a click does.
    for (QMenu* m : {ui_->MenCadastros, ui_->MenPedCompras, ui_->MenUtil, ui_->MenConfig, ui_->MenAjuda})
        connect(m, &QMenu::aboutToShow, this, &FrmVendas::TelaEntrada);
    montaMenusPapel();
}

void FrmVendas::abreJanela(QAction* menu, int direito)
{
    // Taken as a copy, so the function being run stays alive even if the entry is given another
    // opener meanwhile.
    const Entrada e = entradas_.value(menu);
    if (!e.abridor)
        return;
    // The right is asked for at each opening, not when the menus are built, so a change of user in
    // menAlteraUsu_Click takes effect at the next click. The toolbar passes its right itself: the
    // 51 there must match the one in the table of montaMenus.
    if (direito > 0 && !app::TemPermissao(direito))
        return;
    e.abridor(this);
}

void FrmVendas::liga()
{
    // Key filters of the boxes.
    for (QWidget* w : {static_cast<QWidget*>(ui_->Documento), static_cast<QWidget*>(ui_->CodCli)})
        ui::setKeyFilter(w, ui::digitKeys());
    for (QWidget* w : {ui_->Acréscimo, ui_->PercAcres, ui_->Desconto, ui_->PercDesc, ui_->TotalCompra, ui_->Quantidade,
                       ui_->PreçoUnitário, ui_->TxtTotalGeral, ui_->TxtValorPago})
        ui::setKeyFilter(w, ui::decimalKeys());
    // A value pasted that the keys would refuse gets the box's own message.
    const std::pair<QWidget*, QString> recusas[] = {
        {ui_->Quantidade, QStringLiteral("Quantidade inválida")},
        {ui_->PreçoUnitário, QStringLiteral("Preço Inválido !")},
        {ui_->Acréscimo, QStringLiteral("Valor Inválido")},
        {ui_->PercAcres, QStringLiteral("Valor Inválido")},
        {ui_->Desconto, QStringLiteral("Valor Inválido")},
        {ui_->PercDesc, QStringLiteral("Valor Inválido")},
        {ui_->TotalCompra, QStringLiteral("Valor Inválido !")},
        {ui_->TxtTotalGeral, QStringLiteral("Valor Inválido !")},
        {ui_->TxtValorPago, QStringLiteral("Valor Inválido !")},
        {ui_->QuantABaixar, QStringLiteral("Quantidade inválida")},
    };
    for (const auto& [box, texto] : recusas)
        ui::setRefusalMessage(box, [this, texto] { aviso(texto); });
    // What is typed is limited; what the window shows of an amount is whole.
    for (auto [box, limite] : {std::pair{ui_->Acréscimo, 10}, {ui_->Desconto, 10}, {ui_->TotalCompra, 15},
                               {ui_->TxtTotalGeral, 15}, {ui_->TxtValorPago, 15}})
        ui::setTypingLimit(box, limite);
    // ChaveProcura is read at each key, so one filter serves all the search keys: while it is 1 a
    // letter is turned into a backspace and a digit passes; with another value everything passes
    // unchanged.
    ui::setKeyFilter(ui_->Nomproc, [this](QChar c) { return ChaveProcura == 1 && !c.isDigit() ? QChar(u'\b') : c; });
    ui::setKeyFilter(ui_->Nomproc2, [this](QChar c) { return ChaveProcura == 1 && !c.isDigit() ? QChar(u'\b') : c; });

    // The fields whose keys, entry and exit the window handles.
    const QWidget* campos[] = {ui_->Documento, ui_->DtPedido, ui_->CodCli, ui_->NomeCli, ui_->CodVenda,
                               ui_->Acréscimo, ui_->PercAcres, ui_->Desconto, ui_->PercDesc, ui_->TotalCompra,
                               ui_->CodProd, ui_->DescProd, ui_->Quantidade, ui_->PreçoUnitário,
                               ui_->TxtTotalGeral, ui_->TxtValorPago, ui_->Nomproc, ui_->Nomproc2,
                               ui_->BotCancelaInclusao, ui_->ListaProcura, ui_->ListaOrçamento,
                               ui_->ListaItensOrc, ui_->QuantABaixar};
    // A field left out of this list never reaches tecla, entrou or saiu, even if it has an entry
    // in the table of montaTeclas. The three sale options are added further down.
    for (const QWidget* w : campos)
        const_cast<QWidget*>(w)->installEventFilter(this);

    // activated comes only from a choice of the user, so filling the box or setting its item from
    // code does not run the handler.
    connect(ui_->CodVenda, qOverload<int>(&QComboBox::activated), this, [this](int) { trata([&] { CodVenda_Click(); }); });
    connect(ui_->BotOkPreço, &QPushButton::clicked, this, [this] { trata([&] { BotOkPreco_Click(); }); });
    connect(ui_->BotIncProd, &QPushButton::clicked, this, [this] { trata([&] { BotIncProd_Click(); }); });
    connect(ui_->BotAlProduto, &QPushButton::clicked, this, [this] { trata([&] { BotAlProduto_Click(); }); });
    connect(ui_->BotExclui, &QPushButton::clicked, this, [this] { trata([&] { BotExclui_Click(); }); });
    connect(ui_->BotCancelaInclusao, &QPushButton::clicked, this,
            [this] { trata([&] { BotCancelaInclusao_Click(); }); });
    connect(ui_->OpDocumento, &QPushButton::clicked, this, [this] { trata([&] { escolheChave(1); }); });
    connect(ui_->OpFornecedor, &QPushButton::clicked, this, [this] { trata([&] { escolheChave(2); }); });
    connect(ui_->OpLoja, &QPushButton::clicked, this, [this] { trata([&] { escolheChave(3); }); });
    connect(ui_->OpFunc, &QPushButton::clicked, this, [this] { trata([&] { escolheChave(4); }); });
    connect(ui_->BotProcurar, &QPushButton::clicked, this, [this] { trata([&] { BotProcurar_Click(); }); });
    connect(ui_->BotCancelar, &QPushButton::clicked, this, [this] { trata([&] { BotCancelar_Click(); }); });
    connect(ui_->ListaProcura, &QAbstractItemView::doubleClicked, this, [this] { trata([&] { pegaDaLista(); }); });
    connect(ui_->ListaProcura, &ui::DataGrid::headClicked, this, [this](int c) { trata([&] { mostraSelecao(c); }); });
    connect(ui_->ListaOrçamento, &QAbstractItemView::doubleClicked, this, [this] { trata([&] { Carrega_Orcamento(); }); });
    connect(ui_->ListaOrçamento, &ui::DataGrid::headClicked, this, [this](int c) { trata([&] { mostraOrcamentos(c); }); });
    ui::setKeyFilter(ui_->QuantABaixar, ui::decimalKeys());
    // Watched for their keys: Enter on an option confirms the price panel, as the button
    // BotOkPreço does.
    for (QWidget* w : {ui_->OptVenda1, ui_->OptVenda2, ui_->OptVenda3})
        w->installEventFilter(this);
    montaTeclas();
    montaGuarda();
}

// ---------------------------------------------------------------- events

bool FrmVendas::eventFilter(QObject* watched, QEvent* event)
{
    // Sees the events of the watched widgets before the widgets do. Only a key that tecla has used
    // up is stopped here; mouse presses and focus changes are acted on and still passed along, so
    // the boxes keep their own cursor and focus handling.
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        // This label does two things: it opens the site and then, being in the list below as well,
        // leaves the start panel.
        if (watched == ui_->Label17)
            app::AbreSite();
        if (watched == ui_->Label17 || watched == ui_->FraAguardando || watched == ui_->CaixaDravik
            || watched == ui_->PainelPravenco || watched == ui_->TxtCarregando->viewport()
            || watched == ui_->Label15 || watched == ui_->Label16)
            TelaEntrada();
        break;
    case QEvent::KeyPress: {
        bool consumido = false;
        auto* e = static_cast<QKeyEvent*>(event);
        // When tecla has acted, the key must not reach the box too: a Tab that confirmed a field
        // would also move along the tab order, against the focus its action asked for.
        trata([&] { consumido = tecla(w, e); });
        if (consumido)
            return true;
        break;
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // The window losing or regaining the activation (a modal window, a
        // menu) is neither entering nor leaving a field.
        const Qt::FocusReason motivo = static_cast<QFocusEvent*>(event)->reason();
        if (motivo == Qt::PopupFocusReason || motivo == Qt::ActiveWindowFocusReason)
            break;
        // Both run before the box handles the focus event itself, so the text is already in its
        // new form by the time the box reacts.
        if (event->type() == QEvent::FocusIn)
            trata([&] { entrou(w); });
        else
            trata([&] { saiu(w); });
        break;
    }
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmVendas::mousePressEvent(QMouseEvent* event)
{
    // For clicks that land on the window itself. Once the start panel is gone TelaEntrada returns
    // at once, so the call costs nothing during normal work.
    TelaEntrada();
    QMainWindow::mousePressEvent(event);
}

void FrmVendas::changeEvent(QEvent* event)
{
    // Activated while still minimized, the window restores itself instead of staying an active
    // window that cannot be seen.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isMinimized())
        showNormal();
    QMainWindow::changeEvent(event);
}

void FrmVendas::Toolbar1_ButtonClick(const QString& key)
{
    // Leaving the start panel comes first, so that the command finds the working panels built and
    // shown.
    TelaEntrada();
    const std::pair<const char*, std::function<void()>> comandos[] = {
        {"keyvoltar", [this] { MenVolta_Click(); }},   {"keyanterior", [this] { Anterior(); }},
        {"keyproxima", [this] { Proximo(); }},         {"keyiniciar", [this] { Novo(); }},
        {"keylimpar", [this] { Limpar(); }},           {"keysalvar", [this] { Salvar(); }},
        {"keyestornar", [this] { Estornar(); }},       {"keybaixar", [this] { BaixarOr(); }},
        {"keyconsultas", [this] { abreJanela(ui_->MenCons, 51); }},
        {"keyhistorico", [this] { MenHist_Click(); }},
    };
    // The key is compared in lower case, so "KeySalvar" from the bar finds "keysalvar". Entries in
    // the table above must be written in lower case or they will not match. A key without an entry
    // does nothing.
    const QString k = key.toLower();
    for (const auto& [chave, comando] : comandos)
        if (k == QLatin1String(chave)) {
            comando();
            return;
        }
}

// ---------------------------------------------------------------- start-up

void FrmVendas::mostraNoInicio()
{
    // Placed before it is shown, so the window does not appear in one spot and then jump.
    app::centraNaTela(this);
    show();
}

// Puts in the last text, which setTextoCarregando may still be holding back between two paintings.
void FrmVendas::fimDaSequencia() { poeTextoCarregando(); }

// Swaps the start panel for the working area, once. It is called from many places (clicks, the
// toolbar, opening menus), and both conditions must hold: TelaEntradaPendente set and the start
// panel actually visible. Otherwise it does nothing.
void FrmVendas::TelaEntrada()
{
    if (!app::estado().TelaEntradaPendente || !ui_->CaixaDravik->isVisible())
        return;
    // Built before anything is hidden, so there is something to show in the place of the start
    // panel.
    montaPainel();
    ui_->CaixaDravik->hide();
    ui_->PainelPravenco->hide();
    ui_->FraAguardando->hide();
    ui_->PanFuncionario->show();
    ui_->PainelBasico->show();
    app::estado().TelaEntradaPendente = false;
    ui_->PainelBasico->repaint();
}

bool FrmVendas::painelInicialVisivel() const { return ui_->CaixaDravik->isVisible(); }

// Shows the start panel but does not set TelaEntradaPendente. Until that flag is set, TelaEntrada
// returns early and clicks do not take the panel away.
void FrmVendas::mostraPainelInicial()
{
    ui_->PainelPravenco->show();
    ui_->FraAguardando->show();
    ui_->CaixaDravik->show();
    // Painted immediately, without waiting for the event loop, which the start sequence may not
    // let turn for a while.
    ui_->PainelPravenco->repaint();
}

QString FrmVendas::textoCarregando() const { return textoCarregando_; }

void FrmVendas::setTextoCarregando(const QString& text)
{
    textoCarregando_ = text;
    // With one form of line end, poeTextoCarregando can compare the new text with the one last put
    // in the box, character by character.
    textoCarregando_.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // The start sequence changes the text many times a second without
    // letting the event loop turn: the box takes it and is painted there and
    // then at most every kPinturaCarregando ms; in between, the box takes
    // the last text when the loop turns, when the sequence pauses or ends.
    if (!carregandoPintado_.isValid() || carregandoPintado_.elapsed() >= kPinturaCarregando) {
        poeTextoCarregando();
        ui_->TxtCarregando->repaint();
        // Restarted after the painting, so the interval counts from its end and a slow painting
        // does not bring the next one closer.
        carregandoPintado_.start();
    } else if (!carregandoPendente_) {
        // One queued call is enough however many texts arrive meanwhile: it reads textoCarregando_
        // when it runs. If ten texts come within the interval, the box takes the tenth and skips
        // the nine before it.
        carregandoPendente_ = true;
        QTimer::singleShot(0, this, [this] { poeTextoCarregando(); });
    }
}

void FrmVendas::poeTextoCarregando()
{
    // Cleared on direct calls too. A timer still queued then finds the text already in the box and
    // returns below.
    carregandoPendente_ = false;
    if (textoCarregando_ == carregandoNaCaixa_)
        return;
    // The sequence puts each new line on top of what the box holds: only
    // those lines are inserted, so the box lays out the new lines rather
    // than its whole text.
    const QString& novo = textoCarregando_;
    const QString& antes = carregandoNaCaixa_;
    // Example: the box holds "B\nA" and the new text is "C\nB\nA". It is longer and ends with the
    // old one, so only its first 5 - 3 = 2 characters, "C\n", are inserted. A text that is shorter
    // or ends differently replaces everything.
    if (!antes.isEmpty() && novo.size() > antes.size() && novo.endsWith(antes)) {
        // A cursor made from a document stands at its beginning, which is where the new lines
        // belong.
        QTextCursor inicio(ui_->TxtCarregando->document());
        inicio.insertText(novo.left(novo.size() - antes.size()));
        ui_->TxtCarregando->moveCursor(QTextCursor::Start);   // where a new text leaves it
    } else {
        ui_->TxtCarregando->setPlainText(novo);
    }
    carregandoNaCaixa_ = novo;
}

void FrmVendas::setOcupado(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void FrmVendas::pausa(int milliseconds)
{
    // The sleep blocks the event loop, so neither a queued text nor a normal repaint could come
    // through during it. The held text is put in and the panel painted first, and the user reads
    // the current state during the pause.
    poeTextoCarregando();
    ui_->FraAguardando->repaint();
    os::sleepMilliseconds(milliseconds);
}

// Lets the login write to panels 5 and 6 without knowing this window. The function holds a plain
// pointer to the window, so it must not be called after the window is gone.
std::function<void(const QString&, const QString&)> FrmVendas::paineisDoLogin()
{
    return [this](const QString& painel5, const QString& painel6) {
        statusBar_->setPanelText(5, painel5);
        statusBar_->setPanelText(6, painel6);
    };
}

// Reads through BcoConfig, so IniciaDatas has to have bound that table first; the paper menus are
// then ticked from the configuration loaded.
void FrmVendas::Carrega_Config()
{
    app::Carrega_Config(BcoConfig);
    marcaPapeis();
}

// Makes both paper menus show what the configuration in memory says. Each item is set explicitly,
// so the previous tick goes away. setChecked does not emit triggered, so this does not lead back
// into escolhePapel.
void FrmVendas::marcaPapeis()
{
    const auto& config = app::estado().config;
    // A code that has no menu item becomes -1, which equals no position, and the menu is left
    // without a tick.
    const int relatorio = app::itemMenPapel(config.cPapel).value_or(-1);
    const int notaFiscal = app::itemMenPapelNF(config.cPapelNF).value_or(-1);
    for (int i = 0; i < MenPapel.size(); ++i)
        MenPapel[i]->setChecked(i == relatorio);
    for (int i = 0; i < MenPapelNF.size(); ++i)
        MenPapelNF[i]->setChecked(i == notaFiscal);
}

void FrmVendas::montaMenusPapel()
{
    for (const auto& item : app::itensMenPapel()) {
        QAction* a = ui_->MenRelatórios->addAction(item.legenda);
        a->setCheckable(true);
        // The position in the menu equals the position in the list of paper codes. escolhePapel
        // uses it as an index into that list, so nothing may be put into MenPapel or MenPapelNF
        // from elsewhere.
        const int i = int(MenPapel.size());
        connect(a, &QAction::triggered, this, [this, i] { escolhePapel(false, i); });
        MenPapel << a;
    }
    for (const auto& item : app::itensMenPapelNF()) {
        QAction* a = ui_->MenPapelNFP->addAction(item.legenda);
        a->setCheckable(true);
        const int i = int(MenPapelNF.size());
        connect(a, &QAction::triggered, this, [this, i] { escolhePapel(true, i); });
        MenPapelNF << a;
    }
}

void FrmVendas::escolhePapel(bool notaFiscal, int item)
{
    // The menu shows the stored choice until the new one is stored.
    marcaPapeis();
    // The rights differ: 76 for the invoice paper, 75 for the report paper. Without the right, the
    // ticks have already been put back.
    if (!app::TemPermissao(notaFiscal ? 76 : 75))
        return;
    const int codigo = (notaFiscal ? app::itensMenPapelNF() : app::itensMenPapel())[size_t(item)].codigo;
    try {
        data::Recordset rs = banco_.openTable(QStringLiteral("CatConfig"));
        // With no configuration row there is nothing to change; memory and ticks stay as they
        // were.
        if (rs.eof())
            return;
        rs.edit();
        // The row is stored before the code in memory changes. If the database refuses, the catch
        // shows the message while both the configuration in memory and the ticks still hold the
        // old choice.
        rs.setValue(notaFiscal ? QStringLiteral("cPapelNF") : QStringLiteral("cPapel"), codigo);
        rs.update();
        (notaFiscal ? app::estado().config.cPapelNF : app::estado().config.cPapel) = codigo;
        marcaPapeis();
        // The row was written through a recordset of its own, so the one the window keeps open is
        // refreshed to see it.
        BcoConfig.refresh();
    } catch (const data::Error& e) {
        mensagem(e.message(), true);
    }
}

// Ends the program without questions: encerrado_ switches off the change guard, the prompt check
// on closing and the question in closeEvent.
void FrmVendas::encerra()
{
    encerrado_ = true;
    // Queued rather than called here, so the handler now running can finish first. An exit asked
    // for before the event loop runs would have no effect, while a queued one is carried out once
    // it does. It is tied to the application, so it does not depend on this window still existing.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void FrmVendas::mensagem(const QString& text, bool critica)
{
    ui::msgBox(text, critica ? ui::MsgButtons::Ok | ui::MsgIcon::Critical : ui::MsgStyle(ui::MsgButtons::Ok),
               critica ? kTitulo : QString());
}


// Opens the database at the configured path and binds one recordset to each table the window works
// with. It has to come before preparaVenda and Carrega_Config, which use these bindings.
void FrmVendas::IniciaDatas()
{
    montaPainel();
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    // A recordset added here must be added to liberaLigacoes too, or it would keep its hold on the
    // old database after the others let go.
    const std::pair<data::Recordset*, const char*> ligacoes[] = {
        {&BcoLoja, "CatLoja"},         {&BcoProdutos, "CatItem"},      {&BcoFichas, "CatFicha"},
        {&BcoVendas, "CatVenda"},      {&BcoItens, "CatVendaProd"},    {&BcoFuncionarios, "CatTecnico"},
        {&BcoEstoque, "CatEstoque"},   {&BcoOrca, "CatOrca"},          {&BcoOrcaProd, "CatOrcaProd"},
        {&BcoCodVenda, "CatCodVenda"}, {&BcoCC, "CatCC"},              {&BcoCtaPR, "CatContasPR"},
        {&BcoCaixa, "CatCaixa"},       {&BcoConfig, "CatConfig"},
    };
    for (const auto& [binding, table] : ligacoes)
        *binding = banco_.openTable(QString::fromUtf8(table));
}

// Undoes IniciaDatas. The recordsets are released before the database they came from, and
// BcoSelecao, which IniciaDatas does not bind, is released with them. IniciaDatas can bind
// everything again afterwards.
void FrmVendas::liberaLigacoes()
{
    for (data::Recordset* r : {&BcoLoja, &BcoProdutos, &BcoFichas, &BcoVendas, &BcoItens, &BcoFuncionarios,
                               &BcoEstoque, &BcoOrca, &BcoOrcaProd, &BcoCodVenda, &BcoCC, &BcoCtaPR, &BcoCaixa,
                               &BcoConfig, &BcoSelecao})
        *r = data::Recordset();
    banco_ = data::Database();
}

// Brings the window to its first browsing state: an empty item list with its headings, the stores
// and sale codes loaded, and then the last sale.
void FrmVendas::preparaVenda()
{
    montaPainel();
    Limpa_Lista();
    Monta_Cabecalho_Lista();
    BcoVendas.refresh();
    // Set before moveLast, so "last" means the last in the order of this index and not the row
    // stored last.
    BcoVendas.setIndex(QStringLiteral("Documento"));
    Carrega_Lojas();
    Carrega_CodVenda();
    // An empty table has no last row to move to. Carrega_Vendas runs in either case.
    if (!BcoVendas.eof())
        BcoVendas.moveLast();
    Carrega_Vendas();
    // An empty box counts as document 0; otherwise the number shown becomes the current document,
    // so this has to follow Carrega_Vendas.
    DocumentoAtual_ = ui_->Documento->text().isEmpty() ? 0 : ui_->Documento->text().toDouble();
}

// Goes through close, so leaving by the menu or the toolbar meets the same guard and questions as
// closing the window by its frame.
void FrmVendas::MenVolta_Click() { close(); }

namespace {

// Runs before the window's guard (installed after it): a close that
// `primeiro` takes goes no further.
class AntesDoFechamento : public QObject {
public:
    AntesDoFechamento(QWidget* janela, std::function<bool()> primeiro) : QObject(janela), primeiro_(std::move(primeiro))
    {
        // Qt calls the filter installed last first, so the order of construction decides which of
        // the two sees the close. The window is also this object's parent and deletes it.
        janela->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close || watched != parent())
            return false;
        const bool tomado = primeiro_();
        // Stopping the event is not enough: a close event starts out accepted, and the window
        // would close all the same. Ignoring it keeps the window open.
        if (tomado)
            event->ignore();
        return tomado;
    }

private:
    std::function<bool()> primeiro_;
};

} // namespace

void FrmVendas::montaGuarda()
{
    // A sale being typed, or a quotation being taken into one, goes on a
    // close or Esc only by the exit's own question ("Não" pressed by Enter);
    // Esc leaves the change panel and the searches first.
    const auto textoDaSaida = [this] {
        // Built when the question is asked, since the mode can change after the guard was set up:
        // mode 3 is a quotation being taken, and the other guarded mode, 1, a sale being typed.
        const QString sair = QStringLiteral("Deseja realmente sair do sistema ?");
        if (ModoTela_ == 3)
            return QStringLiteral("Há um orçamento sendo baixado, que não será gravado !\r\r") + sair;
        return QStringLiteral("Há uma venda sendo digitada, que não será gravada !\r\r") + sair;
    };
    // The guard holds the window back only in modes 1 and 3, and not at all once encerra has run.
    // Its `painel` function is saiDoPainel, which closes one open panel and tells whether it did.
    guarda_ = ui::guardaAlteracoes(
        this, {.pendentes = [this] { return !encerrado_ && (ModoTela_ == 1 || ModoTela_ == 3); },
               .pergunta =
                   [textoDaSaida] {
                       return ui::msgBox(textoDaSaida(),
                                         ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second,
                                         app::titulo())
                              == ui::Answer::Yes;
                   },
               .titulo = app::titulo(),
               .painel = [this] { return saiDoPainel(); }});
    // A close while a prompt waits for its answer leaves the prompt, as Esc
    // does: the window's own exit is closed meanwhile.
    new AntesDoFechamento(this, [this] {
        // Only a prompt holds back a close; an open search or list does not, unlike with
        // saiDoPainel. After encerra even a prompt lets the close through.
        bool saiu = false;
        trata([&] { saiu = !encerrado_ && saiDoPrompt(); });
        return saiu;
    });
}

// Closes one panel per call, the first visible one in this order, and returns true if it closed
// something. With both the result list and the search panel open, the first call leaves the list
// and the next one the search. A new panel must be placed before those it can lie on top of.
bool FrmVendas::saiDoPainel()
{
    if (ui_->PainelEscProc->isVisible()) {
        ui_->PainelEscProc->hide();
        fimProcura();
        return true;
    }
    if (ui_->ListaProcura->isVisible()) {
        deixaALista();
        return true;
    }
    if (ui_->PainelProcura->isVisible()) {
        BotCancelar_Click();
        return true;
    }
    // The change panel gives the focus back to the total, so the sale goes on from there.
    if (ui_->Troco->isVisible()) {
        ui_->Troco->hide();
        poeFoco(ui_->TotalCompra);
        return true;
    }
    if (ui_->ListaOrçamento->isVisible()) {
        deixaOsOrcamentos();
        return true;
    }
    if (painelParcelas_->isVisible()) {
        deixaAsParcelas();
        return true;
    }
    return saiDoPrompt();
}

// Leaves the quantity prompt or the price prompt, whichever is open, and returns false when
// neither is. Kept apart from saiDoPainel because a close of the window uses this part alone.
bool FrmVendas::saiDoPrompt()
{
    if (ui_->PainelQuant->isVisible()) {
        deixaAQuantidade();
        return true;
    }
    if (ui_->PainelPreço->isVisible()) {
        // The new sale is given up before anything of it was typed.
        ui_->PainelPreço->hide();
        ui_->DtPedido->show();
        ui_->PanFuncionario->show();
        // Whole menus have no entry in the window table, so habilita enables them without looking
        // for an opener.
        for (QAction* a : {ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction()})
            habilita(a, true);
        // Runs last, once the date box, the employee panel and the menus are back, and clears the
        // new sale that was begun.
        Limpar();
        return true;
    }
    return false;
}

// Asks the plain exit question while browsing. It is skipped after encerra and when the guard has
// something pending, so the user is not asked twice for one exit. An answer other than yes ignores
// the event and the window stays.
void FrmVendas::closeEvent(QCloseEvent* event)
{
    // With a sale on the screen the guard has asked already.
    if (!encerrado_ && !guarda_->pendentes()
        && ui::msgBox(QStringLiteral("Deseja realmente sair do sistema ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question,
                      app::titulo())
               != ui::Answer::Yes) {
        event->ignore();
        return;
    }
    QMainWindow::closeEvent(event);
}

// ---------------------------------------------------------------- view

bool FrmVendas::semVenda() const { return !BcoVendas.isOpen() || !BcoVendas.hasCurrent(); }
// These return the texts as the boxes show them now, not stored values. An amount is therefore in
// money form or as a plain number depending on whether its box has the focus (entrou and saiu).
QString FrmVendas::Documento() const { return ui_->Documento->text(); }
// isHidden and not isVisible: the latter is also false while the window or a panel around the mark
// is hidden, and the sale would then wrongly seem to have none.
bool FrmVendas::CF() const { return !ui_->CF->isHidden(); }
QString FrmVendas::DtPedido() const { return ui_->DtPedido->text(); }
QString FrmVendas::CodCli() const { return ui_->CodCli->text(); }
QString FrmVendas::NomeCli() const { return ui_->NomeCli->text(); }
QString FrmVendas::Loja() const { return ui_->Loja->text(); }
QString FrmVendas::Acrescimo() const { return ui_->Acréscimo->text(); }
QString FrmVendas::PercAcres() const { return ui_->PercAcres->text(); }
QString FrmVendas::Desconto() const { return ui_->Desconto->text(); }
QString FrmVendas::PercDesc() const { return ui_->PercDesc->text(); }
QString FrmVendas::TotalCompra() const { return ui_->TotalCompra->text(); }

// Takes the lines from the grid on the screen, in its order and as text, so what a caller gets
// matches what the user sees, including lines not yet saved.
QList<LinhaItem> FrmVendas::itens() const
{
    QList<LinhaItem> linhas;
    const ui::Grid* g = ui_->ListaItens;
    // Starts at row 1, past the heading row. A row whose column 1 is blank is no item and is left
    // out, so a grid with only its heading and an empty row gives an empty list.
    for (int r = 1; r < g->rows(); ++r) {
        if (g->textMatrix(r, 1).trimmed().isEmpty())
            continue;
        linhas.append({g->textMatrix(r, 0), g->textMatrix(r, 1), g->textMatrix(r, 2), g->textMatrix(r, 3),
                       g->textMatrix(r, 4), g->textMatrix(r, 5)});
    }
    return linhas;
}

// ---------------------------------------------------------------- keys

void FrmVendas::montaTeclas()
{
    using W = QWidget*;
    // The state is looked at when Up is pressed, not when the table is built, since boxes are
    // enabled and disabled as the sale goes on. A null answer means there is nowhere to go.
    auto habilitado = [](W w) { return std::function<W()>([w] { return w->isEnabled() ? w : nullptr; }); };
    // Despite the name this is not unconditional: tecla still refuses to move to a target that is
    // not visible.
    auto sempre = [](W w) { return std::function<W()>([w] { return w; }); };
    auto valor = [this](QLineEdit* box) { return [this, box] { valorDigitado(box); }; };
    // field, where Up goes, whether Tab confirms as Enter does, what Enter does
    teclas_ = {
        {ui_->Documento, {{}, true, [this] { Documento_Confere(); }}},
        {ui_->DtPedido, {habilitado(ui_->CodVenda), true, [this] { DtPedido_Confere(); }}},
        {ui_->CodCli, {sempre(ui_->DtPedido), false, [this] { CodCli_Procura(); }}},
        {ui_->NomeCli, {sempre(ui_->CodCli), false, [this] { NomeCli_Procura(); }}},
        {ui_->CodVenda, {{}, true, [this] { CodVenda_Click(); poeFoco(ui_->DtPedido); }}},
        {ui_->Acréscimo, {habilitado(ui_->NomeCli), true, valor(ui_->Acréscimo)}},
        {ui_->PercAcres, {sempre(ui_->Acréscimo), true, valor(ui_->PercAcres)}},
        {ui_->Desconto, {sempre(ui_->PercAcres), true, valor(ui_->Desconto)}},
        {ui_->PercDesc, {sempre(ui_->Desconto), true, valor(ui_->PercDesc)}},
        {ui_->TotalCompra, {{}, true, [this] { TotalCompra_Enter(); }}},
        {ui_->CodProd, {{}, false, [this] { CodProd_Procura(false); poeFoco(ui_->DescProd); }}},
        {ui_->DescProd, {sempre(ui_->CodProd), false, [this] { DescProd_Procura(); }}},
        {ui_->Quantidade, {habilitado(ui_->DescProd), true, [this] { Quantidade_Confere(true); }}},
        {ui_->PreçoUnitário,
         {[this]() -> W { return ui_->Quantidade->isEnabled() ? ui_->Quantidade : ui_->DescProd; }, true,
          [this] { PrecoUnitario_Confere(); }}},
        {ui_->TxtTotalGeral, {{}, true, [this] { TxtTotalGeral_Enter(); }}},
        {ui_->TxtValorPago, {sempre(ui_->TxtTotalGeral), true, [this] { poeFoco(ui_->TxtTroco); }}},
        {ui_->Nomproc, {{}, true, [this] {
             poeFoco(ui_->Nomproc2->isVisible() ? static_cast<W>(ui_->Nomproc2) : ui_->BotProcurar);
         }}},
        {ui_->Nomproc2, {{}, true, [this] { poeFoco(ui_->BotProcurar); }}},
        {ui_->OptVenda1, {{}, false, [this] { BotOkPreco_Click(); }}},
        {ui_->OptVenda2, {{}, false, [this] { BotOkPreco_Click(); }}},
        {ui_->OptVenda3, {{}, false, [this] { BotOkPreco_Click(); }}},
    };
}

// Decides what a key does in a watched widget and returns true when it has used it up; false lets
// the widget have it. Widgets with rules of their own come first, and the rest go by the table of
// montaTeclas.
bool FrmVendas::tecla(QWidget* w, QKeyEvent* e)
{
    // In the item boxes and on the cancel button, Esc gives up the item being entered. In other
    // fields Esc is not taken here.
    if (e->key() == Qt::Key_Escape
        && (w == ui_->CodProd || w == ui_->DescProd || w == ui_->Quantidade || w == ui_->PreçoUnitário
            || w == ui_->BotCancelaInclusao)) {
        BotCancelaInclusao_Click();
        return true;
    }
    if (w == ui_->DescProd) {
        // Any key puts the code box and the close button back into the tab order.
        ui_->CodProd->setFocusPolicy(Qt::StrongFocus);
        ui_->BotCancelaInclusao->setFocusPolicy(Qt::StrongFocus);
    }
    if (w == ui_->CodVenda && e->key() == Qt::Key_Left) {
        poeFoco(ui_->Loja->isEnabled() ? static_cast<QWidget*>(ui_->Loja) : ui_->Documento);
        return true;
    }
    if (w == ui_->ListaProcura) {
        // The first key arms the grid; Enter or a character picks the row even
        // then (through its key press), the arrows only move.
        TeclaLiberada = true;
        // "a" or "7" picks the row as Enter does. An arrow carries no text, and Tab carries a
        // control character that is not printable, so both pass on to the grid.
        if (ehEnter(e) || (!e->text().isEmpty() && e->text().at(0).isPrint())) {
            pegaDaLista();
            return true;
        }
        return false;
    }
    if (w == ui_->ListaOrçamento) {
        // Enter picks the row, the first key included, as in the search's grid.
        TeclaLiberada = true;
        if (ehEnter(e)) {
            Carrega_Orcamento();
            return true;
        }
        return false;
    }
    if (w == ui_->ListaItensOrc)
        return ListaItensOrc_Tecla(e);
    if (w == ui_->QuantABaixar) {
        if (ehEnter(e) || e->key() == Qt::Key_Tab) {
            QuantABaixar_Confere();
            return true;
        }
        return false;
    }
    // A watched widget without an entry gets its key unchanged.
    const auto t = teclas_.constFind(w);
    if (t == teclas_.constEnd())
        return false;
    // Once a field has a place for Up, the key is used up even if that place is disabled or
    // hidden, and the focus simply stays. Fields without one let Up through, so the CodVenda box
    // still receives it.
    if (e->key() == Qt::Key_Up && t->acima) {
        if (QWidget* destino = t->acima(); destino && destino->isVisible())
            poeFoco(destino);
        return true;
    }
    // Where comTab is false, as for CodCli and NomeCli, Tab does not run the search that Enter
    // runs: it follows the tab order, and saiu then calls the silent variant. Shift+Tab arrives as
    // a key of its own, Backtab, so it goes back without confirming anything.
    if (ehEnter(e) || (t->comTab && e->key() == Qt::Key_Tab)) {
        t->enter();
        return true;
    }
    return false;
}

void FrmVendas::entrou(QWidget* w)
{
    if (auto* box = qobject_cast<QLineEdit*>(w))
        box->selectAll();
    // Row 0 holds the headings, so the cell is set only if there is at least one line below them.
    if (w == ui_->ListaItensOrc && ui_->ListaItensOrc->rows() > 1)
        ui_->ListaItensOrc->setCell(1, 1);
    if (w == ui_->Acréscimo || w == ui_->Desconto) {
        auto* box = static_cast<QLineEdit*>(w);
        // An amount is edited as a plain number and shown in money form; saiu turns it back.
        // Setting the text drops the selection made above, so it is made again, and the first key
        // typed replaces the whole value.
        box->setText(numeroSimples(leNumeroOuZero(box->text())));
        box->selectAll();
    } else if (w == ui_->TotalCompra) {
        // Entering the total also puts Acréscimo into money form, whether or not that box has just
        // lost the focus.
        ui_->Acréscimo->setText(moeda(leNumeroOuZero(ui_->Acréscimo->text())));
        ui_->TotalCompra->setText(numeroSimples(leNumeroOuZero(ui_->TotalCompra->text())));
        ui_->TotalCompra->selectAll();
    } else if (w == ui_->CodProd || w == ui_->DescProd) {
        // Runs before the selection, so that whatever it puts in the box is selected too.
        CodProd_Entrou();
        static_cast<QLineEdit*>(w)->selectAll();
    } else if (w == ui_->PreçoUnitário) {
        ui_->PreçoUnitário->setText(numeroSimples(leNumeroOuZero(ui_->PreçoUnitário->text())));
        ui_->PreçoUnitário->selectAll();
    }
}

// The counterpart of entrou: looks up the customer silently or puts an amount back into money
// form. The silent lookups are separate from the searches that Enter starts in montaTeclas.
void FrmVendas::saiu(QWidget* w)
{
    if (w == ui_->CodCli)
        CodCli_Silencio();
    else if (w == ui_->NomeCli)
        NomeCli_Silencio();
    else if (w == ui_->Acréscimo || w == ui_->Desconto) {
        auto* box = static_cast<QLineEdit*>(w);
        // Text that cannot be read as a number stays as typed instead of turning into a zero the
        // user did not enter.
        if (const auto v = leNumero(box->text()))
            box->setText(moeda(*v));
    } else if (w == ui_->TotalCompra)
        TotalCompra_LostFocus();
    else if (w == ui_->PreçoUnitário) {
        if (const auto v = leNumero(ui_->PreçoUnitário->text()))
            ui_->PreçoUnitário->setText(moeda(*v));
    } else if (w == ui_->TxtTotalGeral) {
        if (const auto v = leNumero(ui_->TxtTotalGeral->text()))
            ui_->TxtTotalGeral->setText(moeda(*v));
    } else if (w == ui_->TxtValorPago)
        TxtValorPago_Saiu();
}

// ---------------------------------------------------------------- menu commands

FrmVendas::Abridor FrmVendas::abridorDaVenda(QAction* menu, int direito, const QString& semVendaTexto, int icone)
{
    // The checks shared by commands that act on the sale shown: an opener, the right, then a
    // current sale. The missing sale is reported here, after the right, so a user without the
    // right does not see that message. An empty result tells the caller to stop.
    const Entrada e = entradas_.value(menu);
    if (!e.abridor || !app::TemPermissao(direito))
        return {};
    if (semVenda()) {
        aviso(semVendaTexto, icone);
        return {};
    }
    return e.abridor;
}

void FrmVendas::MenHist_Click()
{
    if (const Abridor abre = abridorDaVenda(ui_->MenHist, 59, QStringLiteral("Cadastro de Vendas está Vazio !"), 64))
        abre(this);
}

void FrmVendas::MenNFAvulsa_Click()
{
    const Abridor abre = abridorDaVenda(ui_->MenNFAvulsa, 66, QStringLiteral("Não foi realizada nenhuma venda !"));
    if (!abre)
        return;
    // Checked only after abridorDaVenda has confirmed there is a sale, since CF speaks about the
    // sale on the screen.
    if (CF()) {
        aviso(QStringLiteral("Venda realizada através de Cupom Fiscal !\n\nNão será possível emitir a N.F. !"));
        return;
    }
    abre(this);
}

void FrmVendas::MenComprovante_Click()
{
    // The reprint checks its right and the sale shown, and asks, itself.
    if (const Abridor abre = entradas_.value(ui_->MenComprovante).abridor)
        abre(this);
}

void FrmVendas::menAlteraUsu_Click()
{
    // The same login as at the start, in its change-of-user mode, writing to the same two status
    // panels.
    app::FrmInicio login(paineisDoLogin(), app::FrmInicio::Modo::TrocaUsuario, this);
    ui::showModal(login);
    // Leaving through the login ends the program by encerra, so the exit questions are not asked
    // on top of that choice.
    if (login.sairEscolhido()) {
        encerra();
        return;
    }
    auto& e = app::estado();
    // The employee of the sale follows the user now logged in, and the label is set from the same
    // value so the two agree.
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    ui_->lblUsuarioCompra->setText(e.NomeFuncVenda);
}

void FrmVendas::MenCalc_Click()
{
    if (!os::startCalculator())
        aviso(QStringLiteral("Não foi possível abrir a calculadora !"));
}

} // namespace sales
