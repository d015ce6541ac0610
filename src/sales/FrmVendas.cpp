#include "sales/FrmVendas.h"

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
#include "ui_FrmVendas.h"

#include <QApplication>
#include <QDate>
#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>

namespace sales {

namespace {
const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");
const QString kSemProdutos = QStringLiteral("Não existem produtos vendidos !");
const QString kDataVazia = QStringLiteral("__/__/____");

bool ehEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

} // namespace

FrmVendas::FrmVendas(QWidget* parent) : QMainWindow(parent), ui_(new ::Ui::FrmVendas)
{
    app::Inicia_Ajuda(this);
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    montaToolbar();
    montaStatusBar();

    // The employee panel sits beside the toolbar, above the working area.
    ui_->PanFuncionario->setParent(this);
    ui_->PanFuncionario->move(ui::twipsToPixels(6120), 1);
    ui_->PanFuncionario->hide();

    // The instalment panel takes the place the form keeps for it.
    painelParcelas_ = new GeraConta(ui_->GeraConta->parentWidget());
    painelParcelas_->setGeometry(ui_->GeraConta->geometry());
    painelParcelas_->layout()->activate();
    delete ui_->GeraConta;
    ui_->GeraConta = nullptr;
    painelParcelas_->aoTerminar = [this](FimSalvar fim) { trata([this, fim] { terminaGravacao(fim); }); };

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FrmVendas::Timer1_Timer);

    for (QWidget* w : {static_cast<QWidget*>(ui_->CaixaDravik), static_cast<QWidget*>(ui_->PainelPravenco),
                       ui_->TxtCarregando->viewport(), static_cast<QWidget*>(ui_->Label15),
                       static_cast<QWidget*>(ui_->Label16)})
        w->installEventFilter(this);
    ui_->Label17->installEventFilter(this);
    ui_->FraAguardando->installEventFilter(this);

    // Fonts the form's table gives in fractional sizes.
    ui::setFontPoints(ui_->TxtCarregando, 9.75);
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

    montaMenus();
    liga();
    ui::setFixedSizeTwips(this, 11070, 8190);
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
        Toolbar1->addButton(QString::fromUtf8(b.chave), QString::fromUtf8(b.dica), style()->standardIcon(b.figura),
                            QString::fromUtf8(b.dica));
    Toolbar1->setButtonEnabled(7, false);
    Toolbar1->setButtonEnabled(8, false);
    connect(Toolbar1, &ui::KeyedToolBar::buttonClicked, this,
            [this](const QString& key) { trata([&] { Toolbar1_ButtonClick(key); }); });
}

void FrmVendas::montaStatusBar()
{
    statusBar_ = new ui::PanelStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(statusBar_);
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
    relogio_ = new QTimer(this);
    relogio_->setInterval(60000);
    connect(relogio_, &QTimer::timeout, this, atualiza);
    relogio_->start();
}

void FrmVendas::trata(const std::function<void()>& handler)
{
    ++profundidade_;
    ui::guarda(handler, kTitulo);
    if (--profundidade_ == 0 && focoPendente_) {
        ui::setFocusLater(focoPendente_);
        focoPendente_ = nullptr;
    }
}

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

void FrmVendas::defineAbridor(const QString& menu, Abridor abridor)
{
    auto* a = findChild<QAction*>(menu);
    if (!a || !entradas_.contains(a))
        return;
    entradas_[a].abridor = std::move(abridor);
    a->setEnabled(true);
}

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
    for (const auto& [menu, direito] : janelas) {
        entradas_.insert(menu, {direito, {}});
        menu->setEnabled(false);
    }
    for (const auto& [menu, direito] : janelas) {
        QAction* a = menu;
        if (a == ui_->MenHist || a == ui_->MenNFAvulsa || a == ui_->MenComprovante)
            continue;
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
    const Entrada e = entradas_.value(menu);
    if (!e.abridor)
        return;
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
    ui::setKeyFilter(ui_->Nomproc, [this](QChar c) { return ChaveProcura == 1 && !c.isDigit() ? QChar(u'\b') : c; });
    ui::setKeyFilter(ui_->Nomproc2, [this](QChar c) { return ChaveProcura == 1 && !c.isDigit() ? QChar(u'\b') : c; });

    // The fields whose keys, entry and exit the window handles.
    const QWidget* campos[] = {ui_->Documento, ui_->DtPedido, ui_->CodCli, ui_->NomeCli, ui_->CodVenda,
                               ui_->Acréscimo, ui_->PercAcres, ui_->Desconto, ui_->PercDesc, ui_->TotalCompra,
                               ui_->CodProd, ui_->DescProd, ui_->Quantidade, ui_->PreçoUnitário,
                               ui_->TxtTotalGeral, ui_->TxtValorPago, ui_->Nomproc, ui_->Nomproc2,
                               ui_->BotCancelaInclusao, ui_->ListaProcura, ui_->ListaOrçamento,
                               ui_->ListaItensOrc, ui_->QuantABaixar};
    for (const QWidget* w : campos)
        const_cast<QWidget*>(w)->installEventFilter(this);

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
    for (QWidget* w : {ui_->OptVenda1, ui_->OptVenda2, ui_->OptVenda3})
        w->installEventFilter(this);
    montaTeclas();
}

// ---------------------------------------------------------------- events

bool FrmVendas::eventFilter(QObject* watched, QEvent* event)
{
    auto* w = qobject_cast<QWidget*>(watched);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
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
    TelaEntrada();
    QMainWindow::mousePressEvent(event);
}

void FrmVendas::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && isMinimized())
        showNormal();
    QMainWindow::changeEvent(event);
}

void FrmVendas::Toolbar1_ButtonClick(const QString& key)
{
    TelaEntrada();
    const std::pair<const char*, std::function<void()>> comandos[] = {
        {"keyvoltar", [this] { MenVolta_Click(); }},   {"keyanterior", [this] { Anterior(); }},
        {"keyproxima", [this] { Proximo(); }},         {"keyiniciar", [this] { Novo(); }},
        {"keylimpar", [this] { Limpar(); }},           {"keysalvar", [this] { Salvar(); }},
        {"keyestornar", [this] { Estornar(); }},       {"keybaixar", [this] { BaixarOr(); }},
        {"keyconsultas", [this] { abreJanela(ui_->MenCons, 51); }},
        {"keyhistorico", [this] { MenHist_Click(); }},
    };
    const QString k = key.toLower();
    for (const auto& [chave, comando] : comandos)
        if (k == QLatin1String(chave)) {
            comando();
            return;
        }
}

// ---------------------------------------------------------------- start-up

bool FrmVendas::Form_Load()
{
    switch (app::Carrega_PastaDados()) {
    case app::LoadOutcome::Cancelled:
        encerrado_ = true;
        return false;
    case app::LoadOutcome::Failed:
        return true;   // the window stays on its start panel
    case app::LoadOutcome::Continue:
        break;
    }
    Timer1->start();
    app::estado().TelaEntradaPendente = true;
    return true;
}

void FrmVendas::Timer1_Timer()
{
    if (emSequencia_ || app::estado().CaminhoDados.isEmpty())
        return;
    emSequencia_ = true;
    Timer1->stop();   // runs once, whatever happens inside
    app::SequenciaInicial(*this);
    emSequencia_ = false;
}

void FrmVendas::TelaEntrada()
{
    if (!app::estado().TelaEntradaPendente || !ui_->CaixaDravik->isVisible())
        return;
    ui_->CaixaDravik->hide();
    ui_->PainelPravenco->hide();
    ui_->FraAguardando->hide();
    ui_->PanFuncionario->show();
    ui_->PainelBasico->show();
    app::estado().TelaEntradaPendente = false;
    ui_->PainelBasico->repaint();
}

bool FrmVendas::painelInicialVisivel() const { return ui_->CaixaDravik->isVisible(); }

void FrmVendas::mostraPainelInicial()
{
    ui_->PainelPravenco->show();
    ui_->FraAguardando->show();
    ui_->CaixaDravik->show();
    ui_->PainelPravenco->repaint();
}

QString FrmVendas::textoCarregando() const { return ui_->TxtCarregando->toPlainText(); }

void FrmVendas::setTextoCarregando(const QString& text)
{
    QString shown = text;
    shown.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    ui_->TxtCarregando->setPlainText(shown);
    ui_->TxtCarregando->repaint();
}

void FrmVendas::setOcupado(bool busy)
{
    if (busy)
        setCursor(Qt::WaitCursor);
    else
        unsetCursor();
}

void FrmVendas::bipe() { os::beep(); }

void FrmVendas::pausa(int milliseconds)
{
    ui_->FraAguardando->repaint();
    os::sleepMilliseconds(milliseconds);
}

std::function<void(const QString&, const QString&)> FrmVendas::paineisDoLogin()
{
    return [this](const QString& painel5, const QString& painel6) {
        statusBar_->setPanelText(5, painel5);
        statusBar_->setPanelText(6, painel6);
    };
}

bool FrmVendas::TelaLogin()
{
    app::FrmInicio login(paineisDoLogin(), app::FrmInicio::Modo::Inicio, this);
    ui::showModal(login);
    return !login.sairEscolhido();
}

void FrmVendas::Carrega_Config()
{
    app::Carrega_Config(BcoConfig);
    marcaPapeis();
}

void FrmVendas::marcaPapeis()
{
    const auto& config = app::estado().config;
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
    if (!app::TemPermissao(notaFiscal ? 76 : 75))
        return;
    const int codigo = (notaFiscal ? app::itensMenPapelNF() : app::itensMenPapel())[size_t(item)].codigo;
    try {
        data::Recordset rs = banco_.openTable(QStringLiteral("CatConfig"));
        if (rs.eof())
            return;
        rs.edit();
        rs.setValue(notaFiscal ? QStringLiteral("cPapelNF") : QStringLiteral("cPapel"), codigo);
        rs.update();
        (notaFiscal ? app::estado().config.cPapelNF : app::estado().config.cPapel) = codigo;
        marcaPapeis();
        BcoConfig.refresh();
    } catch (const data::Error& e) {
        mensagem(e.message(), true);
    }
}

void FrmVendas::mostraDica() { app::MostraDica(this); }
void FrmVendas::AbreLinhaProdutos() { app::AbreLinhaProdutos(this); }
void FrmVendas::mostraOutrosTitulos() { app::MostraOutrosTitulos(this); }

void FrmVendas::desligaTimer() { Timer1->stop(); }

bool FrmVendas::temPermissaoSistema() { return app::TemPermissao(1); }

void FrmVendas::encerra()
{
    encerrado_ = true;
    Timer1->stop();
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
}

void FrmVendas::mensagem(const QString& text, bool critica)
{
    ui::msgBox(text, critica ? ui::MsgButtons::Ok | ui::MsgIcon::Critical : ui::MsgStyle(ui::MsgButtons::Ok),
               critica ? kTitulo : QString());
}


void FrmVendas::IniciaDatas()
{
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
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

void FrmVendas::preparaVenda()
{
    Limpa_Lista();
    Monta_Cabecalho_Lista();
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    Carrega_Lojas();
    Carrega_CodVenda();
    if (!BcoVendas.eof())
        BcoVendas.moveLast();
    Carrega_Vendas();
    DocumentoAtual_ = ui_->Documento->text().isEmpty() ? 0 : ui_->Documento->text().toDouble();
}

void FrmVendas::MenVolta_Click()
{
    if (ui::msgBox(QStringLiteral("Deseja realmente sair do sistema ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question,
                   QStringLiteral("Quelvo e Riradirozod"))
        == ui::Answer::Yes)
        close();
}

// ---------------------------------------------------------------- frame

void FrmVendas::Limpa_Lista()
{
    ui::Grid* g = ui_->ListaItens;
    g->setShape(2, 6, 1, 1);
}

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
    const Coluna orcamento[] = {{"Item", 500, centro},           {" ", 300, centro},
                                {"Código", 1400, centro},        {"Produto", 3000, esquerda},
                                {"Pendente", 1100, centro},      {"Vendida", 1000, centro},
                                {"Preço Unitário", 1400, direita}, {"Sub-Total", 1800, direita},
                                {"Data de Baixa", 1500, direita}};
    const bool emBaixa = ModoTela_ == 3;
    ui::Grid* grid = emBaixa ? ui_->ListaItensOrc : ui_->ListaItens;
    const int n = emBaixa ? 9 : 6;
    if (grid->cols() != n)
        grid->setShape(std::max(grid->rows(), 2), n, 1, 1);
    for (int c = 0; c < n; ++c) {
        const Coluna& col = emBaixa ? orcamento[c] : itens[c];
        grid->setTextMatrix(0, c, QString::fromUtf8(col.titulo));
        grid->setColWidthTwips(c, col.largura);
        if (c > 0)
            grid->setColAlignment(c, col.celulas);
        grid->setFixedAlignment(c, emBaixa && c == 3 ? esquerda : centro);
    }
}

void FrmVendas::Carrega_Lojas()
{
    BcoLoja.refresh();
    BcoLoja.setIndex(QStringLiteral("icódigo"));
    BcoLoja.seek(u"=", {1});
    if (BcoLoja.noMatch()) {
        // A data folder without store 1 still opens; the store window mends it.
        ui_->Loja->setText(QStringLiteral("<Loja Excluida>"));
        CodLojaVenda_ = -1;
        return;
    }
    ui_->Loja->setText(BcoLoja[QStringLiteral("Nome")].toString());
    CodLojaVenda_ = long(BcoLoja[QStringLiteral("Código")].toInt());
}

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
        if (ModoTela_ == 3 && BcoCodVenda[QStringLiteral("cvv_d")].toString() != u"V")
            continue;
        const QString codigo = BcoCodVenda[QStringLiteral("CodVenda")].toString();
        ui_->CodVenda->addItem(BcoCodVenda[QStringLiteral("cvdescrição")].toString(), codigo);
        if (codigo == app::estado().config.CodVendaPadrão)
            escolhido = ui_->CodVenda->count() - 1;
    }
    if (ui_->CodVenda->count() == 0)
        return;
    ui_->CodVenda->setCurrentIndex(std::max(escolhido, 0));
    CodVendaAtual_ = ui_->CodVenda->currentData().toString();
    CodVenda_Click();
}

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

void FrmVendas::Desabilita_Campos()
{
    for (QWidget* w : {static_cast<QWidget*>(ui_->Documento), static_cast<QWidget*>(ui_->Loja),
                       static_cast<QWidget*>(ui_->DtPedido), static_cast<QWidget*>(ui_->CodCli),
                       static_cast<QWidget*>(ui_->NomeCli), static_cast<QWidget*>(ui_->Acréscimo),
                       static_cast<QWidget*>(ui_->PercAcres), static_cast<QWidget*>(ui_->Desconto),
                       static_cast<QWidget*>(ui_->PercDesc), static_cast<QWidget*>(ui_->BotIncProd),
                       static_cast<QWidget*>(ui_->BotAlProduto), static_cast<QWidget*>(ui_->BotExclui),
                       static_cast<QWidget*>(ui_->TotalCompra), static_cast<QWidget*>(ui_->CodVenda)})
        w->setEnabled(false);
    Toolbar1->setButtonEnabled(8, false);
    ui_->MenSalvar->setEnabled(false);
}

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

void FrmVendas::Habilita_Botoes()
{
    for (int b : {1, 2, 3, 4, 5, 6, 9, 10})
        Toolbar1->setButtonEnabled(b, true);
    Toolbar1->setButtonEnabled(7, false);
    for (QAction* a : {ui_->MenNovo, ui_->MenCons, ui_->MenExc, ui_->MenGraf, ui_->MenHist, ui_->MenBaixa, ui_->MenAnt,
                       ui_->MenProx, ui_->MenProcRap, ui_->MenProcSel, ui_->MenVolta, ui_->MenProc->menuAction(),
                       ui_->MenNFAvulsa})
        habilita(a, true);
    for (QAction* a : {ui_->menCodLivre, ui_->menAlteraUsu, ui_->MenLimpa})
        a->setEnabled(false);
}

void FrmVendas::Desabilita_Botoes()
{
    for (int b : {1, 2, 3, 4, 5, 6, 9, 10})
        Toolbar1->setButtonEnabled(b, false);
    for (QAction* a : {ui_->MenVolta, ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(),
                       ui_->MenAjuda->menuAction()})
        a->setEnabled(false);
}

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

void FrmVendas::Fecha_Botoes_2()
{
    ui_->MenVolta->setEnabled(false);
    Toolbar1->setButtonEnabled(1, false);
    ui_->MenLimpa->setEnabled(false);
    Toolbar1->setButtonEnabled(7, false);
    ui_->MenSalvar->setEnabled(false);
    Toolbar1->setButtonEnabled(8, false);
}

void FrmVendas::mostraNumero(qint64 numero) { ui_->Documento->setText(os::format(double(numero), "0000000#")); }

void FrmVendas::Novo()
{
    if (!app::TemPermissao(48))
        return;
    auto& e = app::estado();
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
        aviso(QStringLiteral("O cadastro de vendas atingiu o limite de 99.999.999 vendas !"), 64);
        return;
    }
    ui_->DtPedido->hide();
    Desabilita_Botoes();
    Limpa_Campos();
    ModoTela_ = 1;
    OrcamentoOrigem_ = 0;
    ui_->menCodLivre->setEnabled(true);
    ui_->menAlteraUsu->setEnabled(true);
    Limpa_Lista();
    Carrega_Lojas();
    Carrega_CodVenda();
    ui_->DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    ui_->Label1_12->hide();
    mostraNumero(*numero);
    mostraMarcaCF(false);
    ui_->OptVenda1->setChecked(true);
    const QString padrao = e.config.QualPreçoPadrão.trimmed();
    (padrao == u"1" ? ui_->OptVenda1 : padrao == u"2" ? ui_->OptVenda2 : ui_->OptVenda3)->setChecked(true);
    ui_->CodCli->clear();
    ui_->NomeCli->clear();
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

bool FrmVendas::Verifica_Cod_Livre()
{
    const std::optional<qint64> numero = numeroLivreVenda(banco_);
    if (!numero) {
        aviso(QStringLiteral("O cadastro de vendas atingiu o limite de 99.999.999 vendas !"), 64);
        Desabilita_Campos();
        Habilita_Botoes();
        return false;
    }
    mostraNumero(*numero);
    return true;
}

void FrmVendas::BotOkPreco_Click()
{
    Fecha_Menu();
    Toolbar1->setButtonEnabled(7, true);
    for (QAction* a : {ui_->MenLimpa, ui_->MenUtil->menuAction(), ui_->menCodLivre, ui_->menAlteraUsu,
                       ui_->MenPedCompras->menuAction(), ui_->MenIncLista, ui_->MenAltLista, ui_->MenExcLista,
                       ui_->MenProc->menuAction()})
        a->setEnabled(true);
    ui_->TotalCompra->setEnabled(true);
    for (QAction* a : {ui_->MenAnt, ui_->MenProcRap, ui_->MenProcSel, ui_->MenProx, ui_->MenComprovante, ui_->MenManut,
                       ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita})
        a->setEnabled(false);
    ui_->PainelPreço->hide();
    ui_->DtPedido->show();
    QualPrecoVenda_ = ui_->OptVenda1->isChecked() ? 1 : ui_->OptVenda2->isChecked() ? 2 : 3;
    Habilita_Campos();
    ui_->Documento->setEnabled(true);
    ui_->MenSalvar->setEnabled(true);
    Toolbar1->setButtonEnabled(8, true);
    Loja_Click();
    ui_->PanFuncionario->show();
    const QString ordem = app::estado().config.CVO_Cod_Nome;
    if (ordem == u"C")
        poeFoco(ui_->CodCli);
    else if (ordem == u"N")
        poeFoco(ui_->NomeCli);
    else
        BotIncProd_Click();
}

void FrmVendas::Limpar()
{
    if (ModoTela_ == 3) {
        ModoTela_ = 1;
        Volta_Lista_Itens();
        ui_->ListaOrçamento->hide();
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
        if (DocumentoAtual_ != 0) {
            BcoVendas.seek(u"=", {qint64(DocumentoAtual_)});
            if (BcoVendas.noMatch())
                data::raise(3021);
        } else if (!BcoVendas.eof()) {
            BcoVendas.moveFirst();
        }
        Carrega_Vendas();
    } catch (const data::Error& e) {
        if (e.number() != 3167 && e.number() != 3021)
            throw;
        aviso(QStringLiteral("Esta Venda foi Apagada por outro Usuário ! "));
        // The previous sale, or the first when none is before it.
        BcoVendas.seek(u"<", {qint64(DocumentoAtual_)});
        if (BcoVendas.noMatch()) {
            BcoVendas.refresh();
            BcoVendas.moveFirst();
        }
        Carrega_Vendas();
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
    g.setWidth(ui::twipsToPixels(cf ? 975 : 1270));
    ui_->Documento->setGeometry(g);
}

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
    ui_->Documento->setText(documento.isNull() ? QStringLiteral("00000000") : os::format(documento.toDouble(), "0000000#"));

    const qint64 cliente = campo("CodCli").toInt();
    if (cliente == 0) {
        ui_->CodCli->clear();
        ui_->NomeCli->setText(QStringLiteral("[Nenhum]"));
    } else {
        ui_->CodCli->setText(os::format(double(cliente), "0000#"));
        BcoFichas.refresh();
        BcoFichas.setIndex(QStringLiteral("iCódigo"));
        BcoFichas.seek(u"=", {cliente});
        ui_->NomeCli->setText(BcoFichas.noMatch() ? QStringLiteral("Apagado") : BcoFichas[QStringLiteral("Nome")].toString());
    }
    Chama_Qual_Loja(1);
    // A number reserved by a save still running elsewhere has no employee or
    // sale code yet: it shows both as gone.
    Chama_Qual_Usuario(long(campo("CodFuncionario").toInt()));
    const int qual = int(campo("QualPreço").toInt());
    QualPrecoVenda_ = qual >= 1 && qual <= 3 ? qual : 1;
    Chama_Qual_CodVenda(campo("CodiVenda").toString());
    const data::Value data = campo("DtPedido");
    ui_->DtPedido->setText(data.isNull() ? kDataVazia : os::format(data.toDate(), "dd/mm/yyyy"));
    Carrega_Itens();
    const data::Value acres = campo("PercAcres"), desc = campo("PercDesc"), total = campo("Total");
    ui_->PercAcres->setText(acres.isNull() ? QStringLiteral("0") : percentualGravado(acres.toDouble()));
    ui_->PercDesc->setText(desc.isNull() ? QStringLiteral("0") : percentualGravado(desc.toDouble()));
    ui_->TotalCompra->setText(total.isNull() ? QStringLiteral("0") : moeda(total.toDouble()));
    Soma_Lista();
    ui_->Acréscimo->setText(moeda(leNumeroOuZero(ui_->PercAcres->text()) * SomaItens / 100));
    ui_->Desconto->setText(moeda(leNumeroOuZero(ui_->PercDesc->text()) * SomaItens / 100));
    const qint64 origem = campo("PedOrcaOrigem").toInt();
    ui_->Label1_12->setText(QStringLiteral("Venda originária do Orçamento : ") + os::format(double(origem), "0000000#"));
    ui_->Label1_12->setVisible(origem != 0);
}

void FrmVendas::Carrega_Itens()
{
    const app::Procura linhas = itensDaVenda(ui_->Documento->text().toLongLong());
    data::Recordset rs = banco_.query(linhas.sql, linhas.valores);
    Limpa_Lista();
    ui::Grid* grid = ui_->ListaItens;
    // The rows at once: the grid lays itself out again at each change.
    if (const long long linhasLidas = rs.recordCount(); linhasLidas > 1)
        grid->setRows(int(linhasLidas) + 1);
    int k = 0;
    for (; !rs.eof(); rs.moveNext(), ++k) {
        const double quantidade = rs.value(3).toDouble();
        const double preco = rs.value(4).toDouble();
        const QString descricao = rs.value(2).toString();
        grid->setTextMatrix(k + 1, 1, rs.value(1).toString());
        grid->setTextMatrix(k + 1, 2, descricao.isEmpty() ? QStringLiteral(" ") : descricao);
        grid->setTextMatrix(k + 1, 3, rs.value(3).toString());
        grid->setTextMatrix(k + 1, 4, moeda(preco));
        grid->setTextMatrix(k + 1, 5, moeda(quantidade * preco));
    }
    const int linhasGrade = grid->rows() - 1;
    for (int r = 1; r <= linhasGrade; ++r)
        grid->setTextMatrix(r, 0, numeroLinha(r, linhasGrade));
}

void FrmVendas::Soma_Lista()
{
    QStringList subTotais;
    for (int r = 1; r < ui_->ListaItens->rows(); ++r)
        subTotais << ui_->ListaItens->textMatrix(r, 5);
    SomaItens = somaSubTotais(subTotais);
}

void FrmVendas::Soma_Orcamento()
{
    QStringList subTotais;
    for (int r = 1; r < ui_->ListaItensOrc->rows(); ++r)
        subTotais << ui_->ListaItensOrc->textMatrix(r, 7);
    SomaItens = somaSubTotais(subTotais);
}

namespace {
// Re-reads a binding and seeks one key on `indice`: whether it was found.
bool achaNaTabela(data::Recordset& rs, const QString& indice, const data::Value& chave)
{
    rs.refresh();
    rs.setIndex(indice);
    rs.seek(u"=", {chave});
    return !rs.noMatch();
}
} // namespace

void FrmVendas::Chama_Qual_Loja(long codigo)
{
    const bool achou = achaNaTabela(BcoLoja, QStringLiteral("iCódigo"), qint64(codigo));
    ui_->Loja->setText(achou ? BcoLoja[QStringLiteral("Nome")].toString() : QStringLiteral("<Loja Excluida>"));
    CodLojaVenda_ = achou ? long(BcoLoja[QStringLiteral("Código")].toInt()) : -codigo;
}

void FrmVendas::Chama_Qual_Usuario(long codigo)
{
    const bool achou = achaNaTabela(BcoFuncionarios, QStringLiteral("iCódigo"), qint64(codigo));
    ui_->lblUsuarioCompra->setText(achou ? BcoFuncionarios[QStringLiteral("uApelido")].toString()
                                         : QStringLiteral("<Usuário Excluido>"));
    CodFuncionarioVenda_ = achou ? codigo : -codigo;
}

void FrmVendas::Chama_Qual_CodVenda(const QString& codigo)
{
    const bool achou = achaNaTabela(BcoCodVenda, QStringLiteral("CodigoVenda"), codigo);
    ui_->CodVenda->setEditText(achou ? BcoCodVenda[QStringLiteral("CVDescrição")].toString()
                                     : QStringLiteral("<Código de Venda Excluido>"));
    CodVendaAtual_ = achou ? BcoCodVenda[QStringLiteral("CodVenda")].toString() : QStringLiteral("*") + codigo;
}

void FrmVendas::Anterior() { navega(true); }

void FrmVendas::Proximo() { navega(false); }

void FrmVendas::navega(bool paraTras)
{
    data::Recordset& v = BcoVendas;
    try {
        if (paraTras ? !v.bof() : !v.eof())
            paraTras ? v.movePrevious() : v.moveNext();
        if (paraTras ? v.bof() : v.eof()) {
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
        DocumentoAtual_ = ui_->Documento->text().toDouble();
    } catch (const data::Error& e) {
        // A sale gone meanwhile: the nearest one before it, as Limpar does.
        if (e.number() != 3167 && e.number() != 3021)
            throw;
        Limpar();
    }
}

// ---------------------------------------------------------------- view

bool FrmVendas::semVenda() const { return !BcoVendas.isOpen() || !BcoVendas.hasCurrent(); }
QString FrmVendas::Documento() const { return ui_->Documento->text(); }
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

QList<LinhaItem> FrmVendas::itens() const
{
    QList<LinhaItem> linhas;
    const ui::Grid* g = ui_->ListaItens;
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
    auto habilitado = [](W w) { return std::function<W()>([w] { return w->isEnabled() ? w : nullptr; }); };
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

bool FrmVendas::tecla(QWidget* w, QKeyEvent* e)
{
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
        // The first key only arms the grid; any character picks the row.
        if (!TeclaLiberada) {
            TeclaLiberada = true;
            if (!ehEnter(e))
                return false;
        }
        if (ehEnter(e) || (!e->text().isEmpty() && e->text().at(0).isPrint())) {
            pegaDaLista();
            return true;
        }
        return false;
    }
    if (w == ui_->ListaOrçamento) {
        // The first key only arms the list; then Enter picks the row.
        if (!TeclaLiberada) {
            TeclaLiberada = true;
            return false;
        }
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
    const auto t = teclas_.constFind(w);
    if (t == teclas_.constEnd())
        return false;
    if (e->key() == Qt::Key_Up && t->acima) {
        if (QWidget* destino = t->acima(); destino && destino->isVisible())
            poeFoco(destino);
        return true;
    }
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
    if (w == ui_->ListaItensOrc && ui_->ListaItensOrc->rows() > 1)
        ui_->ListaItensOrc->setCell(1, 1);
    if (w == ui_->Acréscimo || w == ui_->Desconto) {
        auto* box = static_cast<QLineEdit*>(w);
        box->setMaxLength(10);
        box->setText(numeroSimples(leNumeroOuZero(box->text())));
        box->selectAll();
    } else if (w == ui_->TotalCompra) {
        ui_->Acréscimo->setText(moeda(leNumeroOuZero(ui_->Acréscimo->text())));
        ui_->TotalCompra->setMaxLength(15);
        ui_->TotalCompra->setText(numeroSimples(leNumeroOuZero(ui_->TotalCompra->text())));
        ui_->TotalCompra->selectAll();
    } else if (w == ui_->CodProd || w == ui_->DescProd) {
        CodProd_Entrou();
        static_cast<QLineEdit*>(w)->selectAll();
    } else if (w == ui_->PreçoUnitário) {
        ui_->PreçoUnitário->setText(numeroSimples(leNumeroOuZero(ui_->PreçoUnitário->text())));
        ui_->PreçoUnitário->selectAll();
    }
}

void FrmVendas::saiu(QWidget* w)
{
    if (w == ui_->CodCli)
        CodCli_Silencio();
    else if (w == ui_->NomeCli)
        NomeCli_Silencio();
    else if (w == ui_->Acréscimo || w == ui_->Desconto) {
        auto* box = static_cast<QLineEdit*>(w);
        box->setMaxLength(18);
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

// ---------------------------------------------------------------- header

void FrmVendas::Documento_Confere()
{
    const QString texto = ui_->Documento->text();
    const std::optional<qint64> numero = numeroDeVenda(texto);
    if (!numero || *numero == 0) {
        aviso(QStringLiteral("Código da Venda não deve estar em Branco ou ser igual a Zero"));
        ErroEntrada = 1;
        poeFoco(ui_->Documento);
        return;
    }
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

void FrmVendas::DtPedido_Confere()
{
    if (ui_->DtPedido->text() == kDataVazia)
        ui_->DtPedido->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    const QString texto = ui_->DtPedido->text();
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
    const qint64 codigo = ui_->CodCli->text().toLongLong();
    ui_->CodCli->setText(os::format(double(codigo), "00000"));
    if (buscaCliente(QStringLiteral("iCódigoFornec"), codigo)) {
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
    app::preparaListaEscolha(app::procuraFichasPorCodigo(ui_->CodCli->text(), app::Fichas::Clientes),
                             app::TipoProcuraFichas, ui_->CodCli, ui_->NomeCli, this, ui_->NomeCli);
    app::mostraListaEscolha();
    unsetCursor();
    poeFoco(ui_->NomeCli);
}

void FrmVendas::NomeCli_Procura()
{
    if (ui_->NomeCli->text().isEmpty()) {
        BotIncProd_Click();
        return;
    }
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

void FrmVendas::CodCli_Silencio()
{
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
    if (BcoLoja.noMatch()) {
        BcoLoja.setIndex(QStringLiteral("iCódigo"));
        BcoLoja.seek(u"=", {1});
    }
    if (BcoLoja.noMatch())
        return;
    ui_->Loja->setText(BcoLoja[QStringLiteral("Nome")].toString());
    CodLojaVenda_ = long(BcoLoja[QStringLiteral("Código")].toInt());
}

// ---------------------------------------------------------------- items

void FrmVendas::BotIncProd_Click()
{
    if (MostraTroco_)
        ui_->Troco->hide();
    ui_->DtPedido->hide();
    ui_->MenUtil->menuAction()->setEnabled(false);
    ui_->MenPedCompras->menuAction()->setEnabled(false);
    Desabilita_Campos();
    BcoProdutos.refresh();
    if (BcoProdutos.eof() && BcoProdutos.bof()) {
        aviso(QStringLiteral("Não existem itens no estoque desta loja !"));
        ui_->MenUtil->menuAction()->setEnabled(true);
        ui_->MenPedCompras->menuAction()->setEnabled(true);
        ui_->DtPedido->show();
        Limpar();
        return;
    }
    ui_->LabInfPreço->setText(QStringLiteral("Utilizando Preço de Venda %1").arg(QualPrecoVenda_ == 1 ? 1 : QualPrecoVenda_ == 2 ? 2 : 3));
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
    const auto& config = app::estado().config;
    const bool bloqueado = BcoProdutos[QStringLiteral("Bloqueio")].toBool();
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
        ui_->CodProd->clear();
        ui_->DescProd->clear();
        return;
    }
    if (!porCodigo) {
        ui_->CodProd->setFocusPolicy(Qt::NoFocus);
        ui_->BotCancelaInclusao->setFocusPolicy(Qt::NoFocus);
    }
    setCursor(Qt::WaitCursor);
    app::estado().MostraPreçoCompra = false;
    const QString t = box->text();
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
    return QStringLiteral("PreçoVenda%1").arg(QualPrecoVenda_ == 1 ? 1 : QualPrecoVenda_ == 2 ? 2 : 3);
}

void FrmVendas::identificaProduto()
{
    ui_->Quantidade->setEnabled(true);
    ui_->PreçoUnitário->setEnabled(true);
    BcoProdutos.refresh();
    BcoProdutos.setIndex(QStringLiteral("iSóNome"));
    BcoProdutos.seek(u"=", {ui_->DescProd->text()});
    if (BcoProdutos.noMatch())
        return;
    ui_->PreçoUnitário->setText(moeda(BcoProdutos[precoDaLista()].toDouble()));
    ui_->PreçoFinal->setText(moeda(0));
    PrecoTabela = ui_->PreçoUnitário->text();
    mostraEstoque();
    if (!app::TemPermissaoSemAviso(8))
        ui_->PreçoUnitário->setEnabled(false);
    if (app::estado().config.ConfQtde) {
        poeFoco(ui_->Quantidade);
    } else {
        ui_->Quantidade->setText(QStringLiteral("1"));
        ui_->Quantidade->setEnabled(false);
        Quantidade_Confere(true);
    }
}

void FrmVendas::mostraEstoque()
{
    if (BcoProdutos[QStringLiteral("Tipo")].toString() != u"P") {
        ui_->Disp->setText(QStringLiteral("Serviço"));
        return;
    }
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
    if (ui_->Quantidade->text().isEmpty())
        ui_->Quantidade->setText(QStringLiteral("0"));
    const std::optional<double> q = leNumero(ui_->Quantidade->text());
    if (!q) {
        aviso(QStringLiteral("Quantidade inválida"));
        ErroEntrada = 1;
        ui_->Quantidade->setText(QStringLiteral("0"));
        poeFoco(ui_->Quantidade);
        return;
    }
    if (*q == 0) {
        aviso(QStringLiteral("Quantidade não deve ser igual a 0"));
        ErroEntrada = 1;
        poeFoco(ui_->Quantidade);
        return;
    }
    if (quantidadeRecusada(VDCodVenda_, ui_->Disp->text(), *q, app::estado().config.EstoqueNegativoV)) {
        aviso(QStringLiteral("Quantidade não disponível no estoque da loja !"));
        ErroEntrada = 1;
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
    ui_->PreçoFinal->setText(moeda(*q * leNumeroOuZero(ui_->PreçoUnitário->text())));
    ui_->Quantidade->setText(numeroSimples(*q));
    if (!gravaNoFim)
        return;
    if (ui_->PreçoUnitário->isEnabled()) {
        poeFoco(ui_->PreçoUnitário);
        return;
    }
    ui_->PreçoUnitário->setText(moeda(leNumeroOuZero(ui_->PreçoUnitário->text())));
    gravaItem();
}

void FrmVendas::PrecoUnitario_Confere()
{
    if (ui_->PreçoUnitário->text().isEmpty())
        ui_->PreçoUnitário->setText(QStringLiteral("0"));
    const std::optional<double> preco = leNumero(ui_->PreçoUnitário->text());
    if (!preco)
        return;
    if (!precoValido(*preco)) {
        aviso(QStringLiteral("Preço Inválido !"));
        ErroEntrada = 1;
        ui_->PreçoUnitário->setText(numeroSimples(leNumeroOuZero(PrecoTabela)));
        ui_->PreçoUnitário->selectAll();
        poeFoco(ui_->PreçoUnitário);
        return;
    }
    BcoProdutos.refresh();
    BcoProdutos.setIndex(QStringLiteral("iCódigo"));
    BcoProdutos.seek(u"=", {ui_->CodProd->text()});
    if (BcoProdutos.noMatch())
        return;   // the product is gone: nothing is written
    if (precoDiferente(BcoProdutos[precoDaLista()].toDouble(), ui_->PreçoUnitário->text())
        && ui::msgBox(QStringLiteral("Deseja alterar o Preço de Venda do Cadastro de Produtos ?"),
                      ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
               == ui::Answer::Yes) {
        try {
            BcoProdutos.edit();
            BcoProdutos.setValue(precoDaLista(), *preco);
            if (QualPrecoVenda_ == 1)
                BcoProdutos.setValue(QStringLiteral("LucroBruto"),
                                     lucroBruto(*preco, BcoProdutos[QStringLiteral("PreçoCompra")].toDouble()));
            BcoProdutos.update();
            BcoProdutos.refresh();
        } catch (const data::Error& e) {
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
    ui_->PreçoFinal->setText(moeda(leNumeroOuZero(ui_->Quantidade->text()) * *preco));
    ui_->PreçoUnitário->setText(moeda(*preco));
    ErroEntrada = 0;
    gravaItem();
}

bool FrmVendas::Procura_Item()
{
    for (int r = 1; r < ui_->ListaItens->rows(); ++r)
        if (ui_->ListaItens->textMatrix(r, 1) == ui_->CodProd->text()) {
            aviso(QStringLiteral("Produto já incluso na Venda !"));
            return true;
        }
    return false;
}

void FrmVendas::gravaItem()
{
    const bool codigoPrimeiro = app::estado().config.ItemCodDesc;
    if (ModoItem == 0) {
        if (!app::estado().config.cProdutoRepetido && Procura_Item()) {
            poeFoco(codigoPrimeiro ? ui_->CodProd : ui_->DescProd);
            return;
        }
        Inclui_Item();
    } else {
        Altera_Item();
    }
    if (ErroEntrada == 1)
        return;
    ui_->CodProd->clear();
    ui_->DescProd->clear();
    if (ModoItem == 0)
        poeFoco(codigoPrimeiro ? ui_->CodProd : ui_->DescProd);
    ui_->ListaItens->setCell(ui_->ListaItens->rows() - 1, 1);
}

void FrmVendas::Inclui_Item()
{
    // The product is looked up again: a product blocked, out of the store or
    // gone meanwhile writes no line.
    const QString codigo = ui_->CodProd->text();
    CodProd_Procura(true);
    if (ui_->CodProd->text().isEmpty() || ui_->CodProd->text() != codigo) {
        ErroEntrada = 1;
        poeFoco(app::estado().config.ItemCodDesc ? ui_->CodProd : ui_->DescProd);
        return;
    }
    if (ui_->PreçoUnitário->isEnabled()) {
        Quantidade_Confere(false);
        if (ErroEntrada == 1)
            return;
    }
    ui::Grid* g = ui_->ListaItens;
    if (!g->textMatrix(1, 1).isEmpty()) {
        g->setRows(g->rows() + 1);
        for (int r = g->rows() - 2; r >= 1; --r)
            for (int c = 0; c <= 5; ++c)
                g->setTextMatrix(r + 1, c, g->textMatrix(r, c));
    }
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
    if (!config.ConfQtde && !app::TemPermissaoSemAviso(8)) {
        aviso(QStringLiteral("Não há nada a alterar nesta configuração !"));
        poeFoco(ui_->TotalCompra);
        return;
    }
    ui::Grid* g = ui_->ListaItens;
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
    if (config.ConfQtde) {
        if (!app::TemPermissaoSemAviso(8))
            ui_->PreçoUnitário->setEnabled(false);
        else
            Quantidade_Confere(false);
        poeFoco(ui_->Quantidade);
    } else {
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
    const ui::Answer resposta =
        ui::msgBox(QStringLiteral("Confirma a exclusão do item '") + g->textMatrix(g->cellRow(), 0)
                       + QStringLiteral("' da Venda ?"),
                   ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo);
    Habilita_Campos();
    if (resposta == ui::Answer::Yes) {
        if (g->rows() == 2)
            g->setRows(3);
        g->removeItem(g->cellRow());
        const int n = g->rows() - 1;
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
    if (ui_->TotalCompra->text() == moeda(0))
        poeFoco(ui_->BotIncProd);
    else if (!abreTrocoSeUsado())
        poeFoco(ui_->TotalCompra);
}

// ---------------------------------------------------------------- totals

double FrmVendas::somaDosItens()
{
    if (ModoTela_ == 3)
        Soma_Orcamento();
    else
        Soma_Lista();
    return SomaItens;
}

bool FrmVendas::semItens(QLineEdit* box)
{
    const ui::Grid* g = ui_->ListaItens;
    if (ModoTela_ == 3 || g->rows() != 2)
        return false;
    const QString primeira = g->textMatrix(g->cellRow(), 0).trimmed();
    if (!primeira.isEmpty() && primeira != u"Item")
        return false;
    aviso(kSemProdutos);
    box->setText(box == ui_->Acréscimo || box == ui_->Desconto ? moeda(0) : percentual(0));
    poeFoco(ui_->BotIncProd);
    return true;
}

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

void FrmVendas::valorDigitado(QLineEdit* box)
{
    if (semItens(box))
        return;
    if (box->text().isEmpty())
        box->setText(QStringLiteral("0"));
    const std::optional<double> valor = leNumero(box->text());
    if (!valor) {
        aviso(QStringLiteral("Valor Inválido"));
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

std::optional<double> FrmVendas::totalDigitado(QLineEdit* box, double soma)
{
    const std::optional<double> total = leNumero(box->text());
    if (!total) {
        aviso(QStringLiteral("Valor Inválido !"));
        SomaItens = soma + leNumeroOuZero(ui_->Acréscimo->text()) - leNumeroOuZero(ui_->Desconto->text());
        box->setText(moeda(SomaItens));
        box->selectAll();
        poeFoco(box);
    }
    return total;
}

bool FrmVendas::abreTrocoSeUsado()
{
    if (!MostraTroco_ || ModoTela_ == 3)
        return false;
    ui_->Troco->show();
    ui_->Troco->raise();
    Abre_Troco();
    return true;
}

void FrmVendas::TotalCompra_LostFocus()
{
    if (!leNumero(ui_->TotalCompra->text())) {
        SomaItens = somaDosItens() + leNumeroOuZero(ui_->Acréscimo->text()) - leNumeroOuZero(ui_->Desconto->text());
        ui_->TotalCompra->setText(moeda(SomaItens));
    }
    ui_->TotalCompra->setMaxLength(15);
    const double total = leNumeroOuZero(ui_->TotalCompra->text());
    ui_->TotalCompra->setText(moeda(total));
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
        BcoCodVenda.moveFirst();
        if (BcoCodVenda.eof())
            return;   // no sale code on record: nothing to choose
    }
    const QString descricao = BcoCodVenda[QStringLiteral("CVDescrição")].toString();
    const int i = ui_->CodVenda->findText(descricao);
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

void FrmVendas::Abre_Troco()
{
    ui_->TxtTotalGeral->setText(moeda(leNumeroOuZero(ui_->TotalCompra->text())));
    ui_->TxtTroco->setText(moeda(0));
    ui_->TxtValorPago->setText(ui_->TxtTotalGeral->text());
    poeFoco(ui_->TxtValorPago);
}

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
    const double pago = leNumero(ui_->TxtValorPago->text()).value_or(0.0);
    ui_->TxtValorPago->setText(moeda(pago));
    ui_->TxtTroco->setText(moeda(troco(pago, leNumeroOuZero(ui_->TxtTotalGeral->text()))));
}

// ---------------------------------------------------------------- search

void FrmVendas::abreEscolhaProcura(int modo)
{
    if (modo == 2)
        TeclaLiberada = false;
    ModoProcura = modo;
    Desabilita_Botoes();
    ui_->PanFuncionario->hide();
    ui_->PainelEscProc->move(ui_->PainelEscProc->x(), 0);
    ui_->PainelEscProc->show();
    ui_->PainelEscProc->raise();
    poeFoco(ui_->OpDocumento);
}

void FrmVendas::escolheChave(int chave)
{
    ChaveProcura = chave;
    ui_->PainelEscProc->hide();
    Procura_Vendas();
}

void FrmVendas::Procura_Vendas()
{
    const bool rapida = ModoProcura == 1;
    const int topo = ui::twipsToPixels(rapida ? 1600 : 2200);
    ui_->BotProcurar->move(ui_->BotProcurar->x(), topo);
    ui_->BotCancelar->move(ui_->BotCancelar->x(), topo);
    ui_->PainelProcura->resize(ui_->PainelProcura->width(), ui::twipsToPixels(rapida ? 2100 : 2800));
    ui_->Nomproc->clear();
    ui_->Titulo2->setVisible(!rapida);
    ui_->Nomproc2->setVisible(!rapida);
    ui_->Nomproc2->clear();
    ui_->PainelProcura->setTitle(rapida ? QStringLiteral("Procura Rápida") : QStringLiteral("Procura Selecionada"));
    struct Textos {
        const char* rapida;
        const char* inicial;
        const char* final;
        int tamanho;
    };
    const Textos textos[] = {
        {"Digite o Número do Documento para procura :", "Digite o Número do Documento Inicial  para procura :",
         "Digite o Número do Documento Final para procura :", 8},
        {"Digite o Nome do Cliente para procura :", "Digite o Nome do Cliente Inicial para procura :",
         "Digite o Nome do Cliente Final para procura :", 45},
        {"Digite o Nome da Loja para procura :", "Digite o Nome da Loja Inicial para procura :",
         "Digite o Nome da Loja Final para procura :", 45},
        {"Digite o Nome do Funcionário para procura :", "Digite o Nome do Funcionário Inicial para procura :",
         "Digite o Nome do Funcionário Final para procura :", 45},
    };
    const Textos& t = textos[std::clamp(ChaveProcura, 1, 4) - 1];
    ui_->Titulo->setText(QString::fromUtf8(rapida ? t.rapida : t.inicial));
    ui_->Titulo2->setText(QString::fromUtf8(t.final));
    ui_->Nomproc->setMaxLength(t.tamanho);
    ui_->Nomproc2->setMaxLength(t.tamanho);
    ui_->PainelProcura->move(ui_->PainelProcura->x(), 0);
    ui_->DtPedido->hide();
    ui_->PainelProcura->show();
    ui_->PainelProcura->raise();
    poeFoco(ui_->Nomproc);
}

void FrmVendas::BotProcurar_Click()
{
    procuraRecusada_ = false;
    setCursor(Qt::WaitCursor);
    const QString naoAchou = QStringLiteral("Não existem vendas que atendam a essa procura !");
    try {
        if (ModoProcura == 1) {
            BcoVendas.refresh();
            BcoVendas.setIndex(QStringLiteral("Documento"));
            std::optional<qint64> achado;
            if (ChaveProcura == PorDocumento) {
                // An empty or unreadable number finds nothing.
                if (const auto n = numeroDeVenda(ui_->Nomproc->text())) {
                    BcoVendas.seek(u">=", {*n});
                    if (!BcoVendas.noMatch())
                        achado = BcoVendas[QStringLiteral("Documento")].toInt();
                }
            } else {
                if (ui_->Nomproc->text().trimmed().isEmpty())
                    ui_->Nomproc->setText(QStringLiteral("a"));
                const app::Procura p = procuraRapidaPorNome(ChaveProcura, ui_->Nomproc->text());
                BcoSelecao = banco_.query(p.sql, p.valores);
                if (!BcoSelecao.eof()) {
                    BcoVendas.seek(u"=", {BcoSelecao.value(0)});
                    if (!BcoVendas.noMatch())
                        achado = BcoSelecao.value(0).toInt();
                }
            }
            if (achado) {
                Carrega_Vendas();
                DocumentoAtual_ = double(*achado);
            } else {
                aviso(naoAchou, 64);
                voltaAoMostrado();
            }
            fimProcura();
            return;
        }
        // "Procura Selecionada": empty bounds take the whole range.
        const bool numero = ChaveProcura == PorDocumento;
        if (ui_->Nomproc->text().trimmed().isEmpty())
            ui_->Nomproc->setText(numero ? QStringLiteral("0") : QStringLiteral("a"));
        if (ui_->Nomproc2->text().trimmed().isEmpty())
            ui_->Nomproc2->setText(numero ? QStringLiteral("99999999") : QString(10, QLatin1Char('z')));
        mostraSelecao(-1);
    } catch (const data::Error& e) {
        // Another workstation holds the file: the panel stays for another try.
        if (!app::ErroDeBloqueio(e.number())) {
            unsetCursor();
            throw;
        }
        procuraRecusada_ = true;
    }
}

void FrmVendas::mostraSelecao(int coluna)
{
    const std::optional<app::Procura> p =
        procuraSelecionada(ChaveProcura, ui_->Nomproc->text(), ui_->Nomproc2->text(), coluna);
    bool vazia = true;
    if (p) {
        ui_->ListaProcura->setRecordset(banco_.query(p->sql, p->valores));
        vazia = ui_->ListaProcura->recordCount() == 0;
    }
    if (vazia && coluna < 0) {
        aviso(QStringLiteral("Não existem vendas que atendam a essa procura"), 64);
        for (QAction* a : {ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(), ui_->MenUtil->menuAction()})
            a->setEnabled(true);
        ui_->ListaProcura->hide();
        ui_->PainelProcura->hide();
        ui_->DtPedido->show();
        ui_->PanFuncionario->show();
        unsetCursor();
        Limpar();
        return;
    }
    ui_->ListaProcura->setColumn(0, QStringLiteral("Documento"), 1200,
                                 [](const data::Value& v) { return os::format(v.toDouble(), "0000000#"); });
    ui_->ListaProcura->setColumn(1, QStringLiteral("Loja"), 4000);
    ui_->ListaProcura->setColumn(2, QStringLiteral("Cliente"), 4000);
    ui_->ListaProcura->setColumn(3, QStringLiteral("Data da Venda"), 1600, [](const data::Value& v) {
        return v.isNull() ? QString() : os::format(v.toDate(), "dd/mm/yyyy");
    });
    ui_->ListaProcura->setColumn(4, QStringLiteral("Total da Venda"), 1650,
                                 [](const data::Value& v) { return v.isNull() ? QString() : moeda(v.toDouble()); });
    ui_->ListaProcura->setColumn(5, QStringLiteral("Nome do Funcionário"), 4000);
    if (coluna >= 0)
        return;
    ui_->PainelProcura->hide();
    ui_->PanFuncionario->hide();
    ui_->ListaItens->setEnabled(false);
    ui_->ListaItens->hide();
    Mostra_Campos(false);
    ui_->PainelBasico->hide();
    ui_->ListaProcura->move(ui_->ListaProcura->x(), 0);
    ui_->ListaProcura->show();
    ui_->ListaProcura->raise();
    ui_->ListaProcura->setCurrentRecord(0);
    poeFoco(ui_->ListaProcura);
    unsetCursor();
}

void FrmVendas::fimProcura()
{
    unsetCursor();
    ui_->PainelProcura->hide();
    Habilita_Botoes();
    for (QAction* a : {ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(), ui_->MenUtil->menuAction(),
                       ui_->MenCadastros->menuAction(), ui_->MenAjuda->menuAction(), ui_->MenConfig->menuAction()})
        a->setEnabled(true);
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
}

// Puts BcoVendas back on the sale shown.
void FrmVendas::voltaAoMostrado()
{
    BcoVendas.setIndex(QStringLiteral("Documento"));
    if (const auto n = numeroDeVenda(ui_->Documento->text()))
        BcoVendas.seek(u"=", {*n});
}

void FrmVendas::BotCancelar_Click()
{
    fimProcura();
    // A search refused by a lock may have left BcoVendas elsewhere.
    if (procuraRecusada_) {
        procuraRecusada_ = false;
        voltaAoMostrado();
    }
}

void FrmVendas::pegaDaLista()
{
    setCursor(Qt::WaitCursor);
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("documento"));
    BcoVendas.seek(u"=", {ui_->ListaProcura->value(0)});
    const bool achou = !BcoVendas.noMatch();
    if (!achou)
        aviso(QStringLiteral("Venda excluída por outro usuário !"));
    Sair_Da_Procura(achou);
    ui_->ListaItens->show();
    Mostra_Campos(true);
    ui_->PainelBasico->show();
    mostraMarcaCF(!semVenda() && BcoVendas[QStringLiteral("TipoDoc")].toString() == u"CF");
}

void FrmVendas::Sair_Da_Procura(bool achou)
{
    if (achou) {
        Limpa_Campos();
    } else {
        BcoVendas.refresh();
        BcoVendas.moveFirst();
    }
    Carrega_Vendas();
    if (!semVenda())
        DocumentoAtual_ = ui_->Documento->text().toDouble();
    Habilita_Botoes();
    for (QAction* a : {ui_->MenVolta, ui_->MenPedCompras->menuAction(), ui_->MenProc->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(),
                       ui_->MenAjuda->menuAction()})
        a->setEnabled(true);
    ui_->ListaProcura->hide();
    ui_->PanFuncionario->show();
    ui_->ListaItens->setEnabled(true);
    unsetCursor();
}

// ---------------------------------------------------------------- menu commands

FrmVendas::Abridor FrmVendas::abridorDaVenda(QAction* menu, int direito, const QString& semVendaTexto, int icone)
{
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
    if (CF()) {
        aviso(QStringLiteral("Venda realizada através de Cupom Fiscal !\n\nNão será possível emitir a N.F. !"));
        return;
    }
    abre(this);
}

void FrmVendas::MenComprovante_Click()
{
    const Abridor abre = abridorDaVenda(ui_->MenComprovante, 67, QStringLiteral("Não foi realizada nenhuma venda !"));
    if (abre
        && ui::msgBox(QStringLiteral("Confirma impressão do Relatório de Venda ?"),
                      ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
               == ui::Answer::Yes)
        abre(this);
}

void FrmVendas::menAlteraUsu_Click()
{
    app::FrmInicio login(paineisDoLogin(), app::FrmInicio::Modo::TrocaUsuario, this);
    ui::showModal(login);
    if (login.sairEscolhido()) {
        encerra();
        return;
    }
    auto& e = app::estado();
    e.NomeFuncVenda = e.NomeUsuario;
    e.CodFuncVenda = e.CodUsuario;
    ui_->lblUsuarioCompra->setText(e.NomeFuncVenda);
}

void FrmVendas::MenCalc_Click()
{
    if (!os::startCalculator())
        aviso(QStringLiteral("Não foi possível abrir a calculadora !"));
}

// ---------------------------------------------------------------- save, reversal, write-off

VendaTela FrmVendas::vendaDaTela() const
{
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
    if (ModoTela_ == 3)
        v.itensOrc = itensOrc_;
    const ui::Grid* g = ui_->ListaItens;
    for (int r = 1; r < g->rows(); ++r)
        if (!g->textMatrix(r, 1).trimmed().isEmpty())
            v.itens.push_back({g->textMatrix(r, 1), g->textMatrix(r, 2), numero(g->textMatrix(r, 3)),
                               numero(g->textMatrix(r, 4))});
    return v;
}

void FrmVendas::Salvar()
{
    TotalCompra_LostFocus();
    const ui::Grid* g = ui_->ListaItens;
    const QString primeira = g->textMatrix(g->cellRow(), 0).trimmed();
    if (ModoTela_ != 3 && g->rows() == 2 && (primeira.isEmpty() || primeira == u"Item")) {
        aviso(kSemProdutos);
        ui_->Troco->hide();
        Limpar();
        return;
    }
    if (ModoTela_ != 1 && ModoTela_ != 3)
        return;
    // A conversion already written keeps its save: saving again only shows it.
    if (!(ModoTela_ == 3 && gravacao_ && gravacao_->HouveBaixa == 1))
        gravacao_ = std::make_unique<GravacaoVenda>(banco_);
    gravacao_->venda = vendaDaTela();
    terminaGravacao(gravacao_->Salvar());
}

void FrmVendas::terminaGravacao(FimSalvar fim)
{
    switch (fim) {
    case FimSalvar::Painel:
        // Nothing is written until the panel's "&Confirma".
        Desabilita_Campos();
        Toolbar1->setButtonEnabled(7, false);
        for (QAction* a : {ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction(), ui_->MenIncLista,
                           ui_->MenExcLista, ui_->MenAltLista})
            a->setEnabled(false);
        ui_->Troco->hide();
        ui_->DtPedido->hide();
        ui_->PanFuncionario->hide();
        painelParcelas_->move(painelParcelas_->x(), 0);
        painelParcelas_->abre(*gravacao_, banco_);
        return;
    case FimSalvar::ItensRemovidos: {
        ui::Grid* g = ui_->ListaItens;
        for (auto it = gravacao_->removidos.rbegin(); it != gravacao_->removidos.rend(); ++it) {
            if (g->rows() == 2)
                g->setRows(3);
            g->removeItem(*it + 1);
        }
        const int n = g->rows() - 1;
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
            ui_->DtPedido->show();
            ui_->PanFuncionario->show();
        }
        return;
    }
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
    if (ModoTela_ == 3)
        Volta_Lista_Itens();
    Habilita_Campos();
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    Mostra_Venda_Salva(gravacao_->numeroGravado);
    for (QAction* a : {ui_->MenIncLista, ui_->MenExcLista, ui_->MenAltLista})
        a->setEnabled(false);
    ui_->Troco->hide();
    if (fim != FimSalvar::Devolucao)
        Oferece_NF_Comprovante(NotaFiscalAposVenda, ComprovanteAposVenda);
    for (QAction* a : {ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(), ui_->MenAjuda->menuAction(),
                       ui_->MenComprovante, ui_->MenManut, ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar,
                       ui_->MenReceita})
        habilita(a, true);
}

void FrmVendas::Mostra_Venda_Salva(long numero)
{
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    DocumentoAtual_ = numero;
    BcoVendas.seek(u"=", {qint64(numero)});
    Carrega_Vendas();
    Habilita_Botoes();
    Desabilita_Campos();
    ModoTela_ = 0;
}

void FrmVendas::Estornar()
{
    if (sales::Estornar(banco_, ui_->Documento->text(), semVenda(), CF()) == FimEstorno::NaoFeito)
        return;
    BcoVendas.refresh();
    BcoVendas.setIndex(QStringLiteral("Documento"));
    if (!BcoVendas.eof())
        BcoVendas.moveFirst();
    Limpa_Campos();
    Carrega_Vendas();
}

void FrmVendas::BaixarOr()
{
    TeclaLiberada = false;
    ui_->Label1_12->hide();
    gravacao_.reset();   // nothing of this conversion is written yet
    const FimBaixarOr fim = sales::BaixarOr(banco_);
    if (fim == FimBaixarOr::NaoIniciada)
        return;
    ModoTela_ = 3;
    ui_->MenLimpa->setEnabled(false);
    Desabilita_Botoes();
    ui_->Troco->hide();
    if (fim == FimBaixarOr::SemOrcamentos) {
        for (QAction* a : {ui_->MenLimpa, ui_->MenPedCompras->menuAction(), ui_->MenUtil->menuAction()})
            a->setEnabled(true);
        Limpar();
        return;
    }
    mostraOrcamentos(-1);
    ui_->ListaItens->hide();
    ui_->ListaItens->setEnabled(false);
    Mostra_Campos(false);
    if (CF())
        mostraMarcaCF(false);
    ui_->CF->hide();
    ui_->PainelBasico->hide();
    ui_->ListaOrçamento->setEnabled(true);
    ui_->ListaOrçamento->move(ui_->ListaOrçamento->x(), ui::twipsToPixels(600));
    ui_->ListaOrçamento->show();
    ui_->ListaOrçamento->raise();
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
    const ItemOrcamento& i = itensOrc_[size_t(linha - 1)];
    ui::Grid* g = ui_->ListaItensOrc;
    g->setTextMatrix(linha, 1, i.marca);
    g->setTextMatrix(linha, 2, i.codigo);
    g->setTextMatrix(linha, 3, i.descricao.isEmpty() ? QStringLiteral(" ") : i.descricao);
    g->setTextMatrix(linha, 4, numeroSimples(i.pendente));
    g->setTextMatrix(linha, 5, numeroSimples(i.vendida));
    g->setTextMatrix(linha, 6, moeda(i.precoUnitario));
    g->setTextMatrix(linha, 7, moeda(i.subTotal()));
    g->setTextMatrix(linha, 8, i.dataBaixada);
}

void FrmVendas::Carrega_Orcamento()
{
    ui_->Label1_12->hide();
    const long numero = long(ui_->ListaOrçamento->value(0).toInt());
    OrcamentoCarregado o = sales::Carrega_Orcamento(banco_, numero, QDate::currentDate());
    if (!o.encontrado) {
        aviso(mensagemOrcamentoExcluido());
        Toolbar1->setButtonEnabled(7, true);
        for (QAction* a : {ui_->MenLimpa, ui_->MenPedCompras->menuAction(), ui_->MenUtil->menuAction()})
            a->setEnabled(true);
        Mostra_Campos(true);
        ui_->ListaOrçamento->hide();
        ui_->ListaOrçamento->setEnabled(false);
        ui_->ListaItens->show();
        ui_->ListaItens->setEnabled(true);
        ui_->PainelBasico->show();
        Limpar();
        return;
    }
    // The header, from the quotation.
    if (!Verifica_Cod_Livre())
        return;
    ui_->CodCli->setText(o.codCli);
    ui_->NomeCli->setText(o.codCli.isEmpty() ? QString() : o.nomeCli);
    Chama_Qual_Loja(o.codLoja);
    CodFuncionarioVenda_ = o.codFuncionario;
    Chama_Qual_Usuario(o.codFuncionario);
    const int qual = o.qualPreco.toInt();
    QualPrecoVenda_ = qual >= 1 && qual <= 3 ? qual : 1;
    ui_->DtPedido->setText(os::format(o.dtPedido, "dd/mm/yyyy"));

    // The lines.
    ModoTela_ = 3;
    itensOrc_ = std::move(o.itens);
    ui::Grid* g = ui_->ListaItensOrc;
    g->setEnabled(true);
    g->show();
    g->setShape(std::max<int>(2, int(itensOrc_.size()) + 1), 9, 1, 1);
    Monta_Cabecalho_Lista();
    ui_->ListaOrçamento->hide();
    ui_->ListaOrçamento->setEnabled(false);
    const int n = int(itensOrc_.size());
    for (int r = 1; r <= n; ++r) {
        mostraLinhaOrcamento(r);
        g->setTextMatrix(r, 0, os::format(double(r), "00#"));
    }

    // The totals: the quotation's surcharge, or else its discount.
    SomaItens = o.somaItens;
    ui_->TotalCompra->setText(moeda(o.total));
    ui_->Acréscimo->setText(moeda(o.acrescimo));
    ui_->Desconto->setText(moeda(o.desconto));
    ui_->PercAcres->setText(o.percAcres != 0 ? percentualGravado(o.percAcres) : percentual(0));
    ui_->PercDesc->setText(o.percDesc != 0 ? percentualGravado(o.percDesc) : percentual(0));
    OrcamentoOrigem_ = numero;

    // The editing state of a conversion.
    Habilita_Campos();
    ui_->Documento->setEnabled(true);
    Loja_Click();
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
    poeFoco(g);
}

// Step E: a changed line drops the surcharge and the discount.
void FrmVendas::totaisDaBaixa()
{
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
    if (e->text().isEmpty() || itensOrc_.empty())
        return false;   // arrows and the like move in the grid
    const int n = int(itensOrc_.size());
    const int r = std::clamp(g->cellRow(), 1, n);
    const QChar c = e->text().at(0);
    g->setCell(r, 1);
    const QString antes = itensOrc_[size_t(r - 1)].marca;
    const Marcacao m = marcaLinha(itensOrc_[size_t(r - 1)], c);
    mostraLinhaOrcamento(r);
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
    ItemOrcamento& item = itensOrc_[size_t(r - 1)];
    const QuantidadeDigitada q = sales::QuantABaixar(item, ui_->QuantABaixar->text());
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
    totaisDaBaixa();
    ui_->MenUtil->menuAction()->setEnabled(true);
    ui_->MenPedCompras->menuAction()->setEnabled(true);
    g->setEnabled(true);
    g->setCell(r < n ? r + 1 : 1, 1);
    poeFoco(g);
}

void FrmVendas::Volta_Lista_Itens()
{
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
    if (DocumentoAtual_ != 0)
        BcoVendas.seek(u"=", {qint64(DocumentoAtual_)});
    if (!BcoVendas.hasCurrent() && !BcoVendas.eof())
        BcoVendas.moveFirst();
    Limpa_Campos();
    ui_->DtPedido->show();
    ui_->PanFuncionario->show();
    Carrega_Vendas();
    Habilita_Botoes();
    Abre_Botoes_2();
    Desabilita_Campos();
    Toolbar1->setButtonEnabled(7, false);
    ui_->MenLimpa->setEnabled(false);
    for (QAction* a : {ui_->MenCadastros->menuAction(), ui_->MenConfig->menuAction(), ui_->MenAjuda->menuAction(),
                       ui_->MenUtil->menuAction(), ui_->MenPedCompras->menuAction(), ui_->MenComprovante,
                       ui_->MenManut, ui_->MenBackup, ui_->MenExcFunc, ui_->MenReiniciar, ui_->MenReceita,
                       ui_->MenAnt, ui_->MenProx, ui_->MenProcRap, ui_->MenProcSel})
        habilita(a, true);
    ModoTela_ = 0;
    OrcamentoOrigem_ = 0;
    ui_->Troco->hide();
}

} // namespace sales
