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
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/error.h"
#include "platform/os/desktop.h"
#include "platform/os/format.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/toolbar.h"
#include "ui_FrmVendas.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>

namespace sales {

namespace {
const QString kTitulo = QStringLiteral("Quelvo & Riradirozod");
}

FrmVendas::FrmVendas(QWidget* parent) : QMainWindow(parent), ui_(new ::Ui::FrmVendas)
{
    app::Inicia_Ajuda(this);
    ui_->setupUi(this);

    Toolbar1 = new ui::KeyedToolBar(this);
    Toolbar1->setObjectName(QStringLiteral("Toolbar1"));
    addToolBar(Qt::TopToolBarArea, Toolbar1);
    connect(Toolbar1, &ui::KeyedToolBar::buttonClicked, this, [this](const QString&) { TelaEntrada(); });

    statusBar_ = new ui::PanelStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    setStatusBar(statusBar_);
    const int larguras[] = {1500, 1500, 1200, 1200, 2400, 2400, 0};
    for (int w : larguras)
        statusBar_->addPanel({}, w);
    statusBar_->setPanelText(5, QStringLiteral("Usuário : "));
    statusBar_->setPanelText(6, QStringLiteral("Loja :"));
    statusBar_->setPanelText(7, QStringLiteral("F1 - Ajuda On-Line"));

    Timer1 = new QTimer(this);
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &FrmVendas::Timer1_Timer);

    connect(ui_->MenVolta, &QAction::triggered, this, &FrmVendas::MenVolta_Click);
    connect(ui_->MenConteudo, &QAction::triggered, this, [] { app::Mostra_Ajuda(); });
    connect(ui_->MenLembre, &QAction::triggered, this, [this] { app::MostraDica(this); });
    connect(ui_->MenLinha, &QAction::triggered, this, [this] { app::AbreLinhaProdutos(this); });
    connect(ui_->MenSobre, &QAction::triggered, this, [this] { app::MostraSobre(this); });
    connect(ui_->MenOutrosTit, &QAction::triggered, this, [this] {
        if (app::TemPermissao(77))
            app::MostraConfOutros(this);
    });
    // Opening these menus leaves the start panel, as a click does.
    for (QMenu* m : {ui_->MenCadastros, ui_->MenPedCompras, ui_->MenUtil, ui_->MenConfig, ui_->MenAjuda})
        connect(m, &QMenu::aboutToShow, this, &FrmVendas::TelaEntrada);
    for (QWidget* w : {static_cast<QWidget*>(ui_->CaixaDravik), static_cast<QWidget*>(ui_->PainelPravenco),
                       ui_->TxtCarregando->viewport(), static_cast<QWidget*>(ui_->Label15),
                       static_cast<QWidget*>(ui_->Label16)})
        w->installEventFilter(this);
    ui_->Label17->installEventFilter(this);
    ui_->FraAguardando->installEventFilter(this);
    montaMenusPapel();
}

FrmVendas::~FrmVendas()
{
    app::Fecha_Ajuda();
}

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

bool FrmVendas::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == ui_->Label17)
            app::AbreSite();
        TelaEntrada();
    }
    return QMainWindow::eventFilter(watched, event);
}

void FrmVendas::mousePressEvent(QMouseEvent* event)
{
    TelaEntrada();
    QMainWindow::mousePressEvent(event);
}

void FrmVendas::MenVolta_Click()
{
    if (ui::msgBox(QStringLiteral("Deseja realmente sair do sistema ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question,
                   kTitulo)
        == ui::Answer::Yes)
        close();
}

// ---------------------------------------------------------------- start-up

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

bool FrmVendas::TelaLogin()
{
    app::FrmInicio login(
        [this](const QString& painel5, const QString& painel6) {
            statusBar_->setPanelText(5, painel5);
            statusBar_->setPanelText(6, painel6);
        },
        app::FrmInicio::Modo::Inicio, this);
    ui::showModal(login);
    return !login.sairEscolhido();
}

void FrmVendas::IniciaDatas()
{
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    const std::pair<data::Recordset*, const char*> ligacoes[] = {
        {&BcoLoja, "CatLoja"},         {&BcoProdutos, "CatItem"},      {&BcoFichas, "CatFicha"},
        {&BcoVendas, "CatVenda"},      {&BcoItens, "CatVendaProd"},    {&BcoFuncionarios, "CatTecnico"},
        {&BcoEstoque, "CatEstoque"},   {&bcoOrca, "CatOrca"},          {&BcoOrcaProd, "CatOrcaProd"},
        {&BcoCodVenda, "CatCodVenda"}, {&BcoCC, "CatCC"},              {&BcoCtaPR, "CatContasPR"},
        {&BcoCaixa, "CatCaixa"},       {&BcoConfig, "CatConfig"},
    };
    for (const auto& [binding, table] : ligacoes)
        *binding = banco_.openTable(QString::fromUtf8(table));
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
        QAction* a = ui_->MenRelatorios->addAction(item.legenda);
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
    vendaMostrada_ = ui_->Documento->text().isEmpty() ? 0 : ui_->Documento->text().toDouble();
}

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

// ---------------------------------------------------------------- services

void FrmVendas::Limpa_Lista()
{
    ui_->ListaItens->setShape(2, 6, 1, 0);
}

void FrmVendas::Monta_Cabecalho_Lista()
{
    struct Coluna {
        const char* titulo;
        int largura;
    };
    const Coluna colunas[] = {{"Item", 500},           {"Código", 1600},         {"Produto", 4000},
                              {"Quantidade", 1200},    {"Preço Unitário", 1400}, {"Sub-Total", 1800}};
    ui::Grid* grid = ui_->ListaItens;
    if (grid->cols() != 6)
        grid->setCols(6);
    for (int c = 0; c < 6; ++c) {
        grid->setTextMatrix(0, c, QString::fromUtf8(colunas[c].titulo));
        grid->setColWidthTwips(c, colunas[c].largura);
        grid->setFixedAlignment(c, Qt::AlignCenter);
    }
}

void FrmVendas::Carrega_Lojas()
{
    BcoLoja.refresh();
    BcoLoja.setIndex(QStringLiteral("icódigo"));
    BcoLoja.seek(u"=", {1});
    if (BcoLoja.noMatch()) {
        // A data folder without store 1 still opens; the store window mends it.
        ui_->Loja->clear();
        codLojaVenda_ = 0;
        ui::msgBox(QStringLiteral("Não existe a Loja 1 no cadastro de Lojas !"), ui::MsgIcon::Exclamation, kTitulo);
        return;
    }
    ui_->Loja->setText(BcoLoja[QStringLiteral("Nome")].toString());
    codLojaVenda_ = long(BcoLoja[QStringLiteral("Código")].toInt());
}

void FrmVendas::Carrega_CodVenda()
{
    BcoCodVenda.refresh();
    ui_->CodVenda->clear();
    if (BcoCodVenda.eof()) {
        ui::msgBox(QStringLiteral("Não Há Códigos de Vendas Cadastrados !"), ui::MsgIcon::Information, kTitulo);
        return;
    }
    int escolhido = 0;
    for (; !BcoCodVenda.eof(); BcoCodVenda.moveNext()) {
        const QString codigo = BcoCodVenda[QStringLiteral("CodVenda")].toString();
        ui_->CodVenda->addItem(BcoCodVenda[QStringLiteral("CVDescrição")].toString(), codigo);
        if (codigo == app::estado().config.CodVendaPadrão)
            escolhido = ui_->CodVenda->count() - 1;
    }
    ui_->CodVenda->setCurrentIndex(escolhido);
    codVendaVenda_ = ui_->CodVenda->currentData().toString();
}

void FrmVendas::Carrega_Vendas()
{
    auto vazio = [this] {
        ui_->Documento->clear();
        ui_->Data->setText(QStringLiteral("__/__/____"));
        ui_->CodCli->clear();
        ui_->NomeCli->setText(QStringLiteral("[Nenhum]"));
        ui_->LblOrigem->clear();
        ui_->TxtTotalGeral->clear();
        Limpa_Lista();
        Monta_Cabecalho_Lista();
    };
    if (BcoVendas.bof() && BcoVendas.eof()) {
        vazio();
        ui::msgBox(QStringLiteral("Cadastro de Vendas está Vazio !"), ui::MsgIcon::Information, kTitulo);
        return;
    }
    if (!BcoVendas.hasCurrent()) {
        vazio();
        return;
    }
    const auto valor = [this](const char* campo) { return BcoVendas[QString::fromUtf8(campo)]; };
    const qint64 documento = valor("Documento").toInt();
    ui_->Documento->setText(os::format(double(documento), "0000000#"));
    const data::Value data = valor("DtPedido");
    ui_->Data->setText(data.isNull() ? QStringLiteral("__/__/____") : os::format(data.toDate(), "dd/mm/yyyy"));

    const qint64 cliente = valor("CodCli").toInt();
    if (valor("CodCli").isNull() || cliente == 0) {
        ui_->CodCli->clear();
        ui_->NomeCli->setText(QStringLiteral("[Nenhum]"));
    } else {
        ui_->CodCli->setText(os::format(double(cliente), "0000#"));
        BcoFichas.setIndex(QStringLiteral("iCódigo"));
        BcoFichas.seek(u"=", {cliente});
        ui_->NomeCli->setText(BcoFichas.noMatch() ? QStringLiteral("Apagado") : BcoFichas[QStringLiteral("Nome")].toString());
    }
    ui_->QualPreco->setText(valor("QualPreço").toString());
    ui_->PercAcres->setText(os::format(valor("PercAcres").toDouble(), "00.00000"));
    ui_->PercDesc->setText(os::format(valor("PercDesc").toDouble(), "00.00000"));
    ui_->TxtTotalGeral->setText(os::format(valor("Total").toDouble(), "Currency"));
    const qint64 origem = valor("PedOrcaOrigem").toInt();
    ui_->LblOrigem->setText(origem > 0 ? QStringLiteral("Venda originária do Orçamento : ") + os::format(double(origem), "0000000#")
                                       : QString());
    const int codVenda = ui_->CodVenda->findData(valor("CodiVenda").toString());
    if (codVenda >= 0)
        ui_->CodVenda->setCurrentIndex(codVenda);

    // The sale's lines in line order, with the products' descriptions.
    Limpa_Lista();
    Monta_Cabecalho_Lista();
    data::Recordset linhas = banco_.query(
        QStringLiteral("SELECT v.CodProd, i.Descrição, v.Quantidade, v.PreçoUnitário FROM CatVendaProd v "
                       "LEFT JOIN CatItem i ON i.Coditem = v.CodProd WHERE v.Documento = ? ORDER BY v.Linha"),
        {documento});
    ui::Grid* grid = ui_->ListaItens;
    int linha = 0;
    for (; !linhas.eof(); linhas.moveNext()) {
        ++linha;
        if (grid->rows() <= linha)
            grid->setRows(linha + 1);
        const double quantidade = linhas.value(2).toDouble();
        const double preco = linhas.value(3).toDouble();
        grid->setTextMatrix(linha, 0, QString::number(linha));
        grid->setTextMatrix(linha, 1, linhas.value(0).toString());
        grid->setTextMatrix(linha, 2, linhas.value(1).toString());
        grid->setTextMatrix(linha, 3, os::format(quantidade, "General Number"));
        grid->setTextMatrix(linha, 4, os::format(preco, "Currency"));
        grid->setTextMatrix(linha, 5, os::format(quantidade * preco, "Currency"));
    }
}

} // namespace sales
