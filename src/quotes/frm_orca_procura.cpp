// The quotation window's searches: the kind panel, the search panel, the
// results grid and the way back to browsing. The statements and the quick
// search itself are in orca_procura.

#include "app/rights.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/twips.h"
#include "quotes/FrmOrca.h"
#include "quotes/orca_procura.h"
#include "ui_FrmOrca.h"
#include "app/titulo.h"

#include <QKeyEvent>

using namespace Qt::StringLiterals;

namespace quotes {

namespace {

const QString kTitulo = app::titulo();

// Hands the key presses of the watched controls to the window.
class FiltroDeTeclas : public QObject {
public:
    FiltroDeTeclas(QObject* pai, std::function<bool(QObject*, QKeyEvent*)> trata)
        : QObject(pai), trata_(std::move(trata))
    {
    }

protected:
    bool eventFilter(QObject* objeto, QEvent* evento) override
    {
        // The handler runs only for a key press, which is what makes the cast valid; its true
        // answer stops the event before the control sees it.
        return evento->type() == QEvent::KeyPress && trata_(objeto, static_cast<QKeyEvent*>(evento));
    }

private:
    std::function<bool(QObject*, QKeyEvent*)> trata_;
};

bool ehEnter(const QKeyEvent* e) { return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter; }

} // namespace

// Wires the search controls and must run once per window, since a second run would add the
// connections and filters again and each click would act twice. The slots go through ui::guarda,
// so an error that BotProcurar_Click rethrows reaches it before Qt's event loop.
void FrmOrca::montaProcura()
{
    // Makes a slot from a method without arguments; Qt lets it take fewer arguments than the
    // signal sends, so the index of doubleClicked is dropped.
    auto guardado = [this](auto f) {
        return [this, f] { ui::guarda([this, f] { (this->*f)(); }, kTitulo); };
    };
    const std::pair<QPushButton*, int> opcoes[] = {
        {ui_->OpDocumento, ProcuraDocumento}, {ui_->OpFornecedor, ProcuraCliente},
        {ui_->OpLoja, ProcuraLoja},           {ui_->OpPendente, ProcuraPendentes},
        {ui_->OpBaixado, ProcuraBaixados},    {ui_->OpFunc, ProcuraFuncionario},
    };
    for (const auto& [botao, opcao] : opcoes)
        connect(botao, &QPushButton::clicked, this,
                [this, opcao] { ui::guarda([this, opcao] { escolheOpcao(opcao); }, kTitulo); });
    connect(ui_->BotProcurar, &QPushButton::clicked, this, guardado(&FrmOrca::BotProcurar_Click));
    connect(ui_->BotCancelar, &QPushButton::clicked, this, guardado(&FrmOrca::BotCancelar_Click));
    connect(ui_->ListaProcura, &QAbstractItemView::doubleClicked, this, guardado(&FrmOrca::pegaDaLista));
    connect(ui_->ListaProcura, &ui::DataGrid::headClicked, this,
            [this](int c) { ui::guarda([this, c] { mostraSelecao(c); }, kTitulo); });

    // A number takes digits only: any other character erases as Backspace does.
    for (QLineEdit* caixa : {ui_->Nomproc, ui_->Nomproc2})
        ui::setKeyFilter(caixa, [this](QChar c) {
            // OpcaoProcura is read at each key press, so one filter serves all the kinds of
            // search.
            return OpcaoProcura == ProcuraDocumento && !c.isDigit() ? QChar(u'\b') : c;
        });
    auto* filtro = new FiltroDeTeclas(this, [this](QObject* o, QKeyEvent* e) { return teclaDaProcura(o, e); });
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->Nomproc, ui_->Nomproc2, ui_->ListaProcura})
        w->installEventFilter(filtro);
}

bool FrmOrca::teclaDaProcura(QObject* objeto, QKeyEvent* e)
{
    const bool enterOuTab = ehEnter(e) || e->key() == Qt::Key_Tab;
    if (objeto == ui_->Nomproc && enterOuTab) {
        ui::setFocusLater(ui_->Nomproc2->isVisible() ? static_cast<QWidget*>(ui_->Nomproc2) : ui_->BotProcurar);
        return true;
    }
    if (objeto == ui_->Nomproc2 && enterOuTab) {
        ui::setFocusLater(ui_->BotProcurar);
        return true;
    }
    if (objeto == ui_->ListaProcura) {
        // Enter, or any key that types a character, picks the current row;
        // the moving keys only move.
        ListaProcuraPronta = true;
        // A space counts as printable and picks too, while Escape and Backspace carry control
        // characters and do not.
        if (ehEnter(e) || (!e->text().isEmpty() && e->text().at(0).isPrint())) {
            ui::guarda([this] { pegaDaLista(); }, kTitulo);
            return true;
        }
    }
    return false;
}

void FrmOrca::MenProcRap_Click() { abreEscolhaProcura(1); }

void FrmOrca::MenProcSel_Click() { abreEscolhaProcura(2); }

// Opens the kind panel for the quick search (`modo` 1) or the range search (2), and does nothing
// while modo_ is nonzero. ModoProcura stays set for the steps that follow, and emProcura(true) is
// undone by BotCancelar_Click or Sair_Da_Procura.
void FrmOrca::abreEscolhaProcura(int modo)
{
    if (modo_ != 0)
        return;
    ModoProcura = modo;
    if (modo == 2)
        ListaProcuraPronta = false;
    emProcura(true);
    // The quick search's narrower panel leaves the pending and converted
    // buttons outside it.
    const bool rapida = modo == 1;
    // Both shapes end at 10950 twips (4650 + 6300 and 1550 + 9400), so the right edge stays put
    // and only the left one moves.
    ui_->PainelEscProc->setGeometry(ui::twipsToPixels(rapida ? 4650 : 1550), 0,
                                    ui::twipsToPixels(rapida ? 6300 : 9400), ui_->PainelEscProc->height());
    // Disabled as well, or the keyboard could still reach the buttons.
    ui_->OpPendente->setEnabled(!rapida);
    ui_->OpBaixado->setEnabled(!rapida);
    ui_->PanFuncionario->hide();
    ui_->PainelEscProc->show();
    ui_->PainelEscProc->raise();
    ui::setFocusLater(ui_->OpDocumento);
}

void FrmOrca::escolheOpcao(int opcao)
{
    OpcaoProcura = opcao;
    ui_->PainelEscProc->hide();
    Procura_Compras();
}

// Lays out the search panel for the chosen mode and waits for text, or, for a kind that asks for
// none, goes straight to BotProcurar_Click without showing the panel.
void FrmOrca::Procura_Compras()
{
    const bool rapida = ModoProcura == 1;
    const int topo = ui::twipsToPixels(rapida ? 1600 : 2200);
    ui_->BotProcurar->move(ui_->BotProcurar->x(), topo);
    ui_->BotCancelar->move(ui_->BotCancelar->x(), topo);
    ui_->PainelProcura->setGeometry(ui_->PainelProcura->x(), 0, ui_->PainelProcura->width(),
                                    ui::twipsToPixels(rapida ? 2100 : 2800));
    ui_->PainelProcura->setTitle(rapida ? u"Procura Rápida"_s : u"Procura Selecionada"_s);
    ui_->Nomproc->clear();
    ui_->Nomproc2->clear();
    ui_->Titulo2->setVisible(!rapida);
    ui_->Nomproc2->setVisible(!rapida);
    if (pedeTexto(OpcaoProcura)) {
        const PromptsProcura p = promptsProcura(OpcaoProcura, rapida);
        ui_->Titulo->setText(p.titulo);
        ui_->Titulo2->setText(p.titulo2);
        ui_->Nomproc->setMaxLength(p.tamanho);
        ui_->Nomproc2->setMaxLength(p.tamanho);
        // Both ways out bring the date back: BotCancelar_Click itself, and Mostra_Campos(true)
        // after a pick from the list.
        ui_->DtPedido->hide();
        ui_->PainelProcura->show();
        ui_->PainelProcura->raise();
        ui::setFocusLater(ui_->Nomproc);
        return;
    }
    BotProcurar_Click();   // the pending and converted lists ask for nothing
}

// Runs the search: the quick one loads a single quotation and closes the panel, found or not,
// while the others fill the grid through mostraSelecao. The wait cursor set here is cleared by the
// path taken or by the handlers below.
void FrmOrca::BotProcurar_Click()
{
    setCursor(Qt::WaitCursor);
    try {
        QString inicio = ui_->Nomproc->text(), fim = ui_->Nomproc2->text();
        // The pending and converted lists go to the grid whatever ModoProcura says.
        const bool rapida = ModoProcura == 1 && pedeTexto(OpcaoProcura);
        preencheVazios(OpcaoProcura, rapida, inicio, fim);
        if (pedeTexto(OpcaoProcura)) {
            // The defaults must be written back, since mostraSelecao reads the boxes and not these
            // variables, both now and at each later re-sort.
            ui_->Nomproc->setText(inicio);
            if (!rapida)
                ui_->Nomproc2->setText(fim);
        }
        if (!rapida) {
            mostraSelecao(-1);
            return;
        }
        // The quotation found, still stored, is shown; else the one shown before stays.
        const std::optional<long> achado = procuraRapida(banco_, OpcaoProcura, inicio);
        if (achado && !banco_.scalar(u"SELECT 1 FROM CatOrca WHERE Documento = ?"_s, {*achado}).isNull()) {
            Carrega_Orcamento(*achado);
            documentoAtual_ = orc_.numero;
        } else {
            ui::msgBox(mensagemProcuraVazia(), ui::MsgStyle(ui::MsgIcon::Information), kTitulo);
        }
        BotCancelar_Click();
    } catch (const data::Error& e) {
        unsetCursor();
        // Another workstation holds the file: the panel stays for another try.
        if (!app::ErroDeBloqueio(e.number()))
            throw;
    } catch (...) {
        unsetCursor();
        throw;
    }
}

// Fills the grid, with `coluna` -1 for a new search and the clicked column's index for a re-sort.
// A new search without rows gives the message and returns to browsing; a re-sort without rows
// keeps the grid open.
void FrmOrca::mostraSelecao(int coluna)
{
    const std::optional<app::Procura> p =
        procuraSelecionada(OpcaoProcura, ui_->Nomproc->text(), ui_->Nomproc2->text(), coluna);
    bool vazia = true;
    if (p) {
        ui_->ListaProcura->setRecordset(banco_.query(p->sql, p->valores));
        vazia = ui_->ListaProcura->recordCount() == 0;
    } else {
        ui_->ListaProcura->clear();
    }
    if (vazia && coluna < 0) {
        ui::msgBox(mensagemProcuraVazia(), ui::MsgStyle(ui::MsgIcon::Information), kTitulo);
        ui_->ListaProcura->hide();
        ui_->LegendaProcura->hide();
        BotCancelar_Click();
        return;
    }
    // These six positions follow the column order of the SELECT, which colunaProcura and
    // textoDaCelula also count on.
    for (int c = 0; c < 6; ++c) {
        const ColunaProcura col = colunaProcura(c);
        // A re-sort keeps the number column as wide as the user left it.
        ui_->ListaProcura->setColumn(c, col.titulo, c == 0 && coluna >= 0 ? 0 : col.largura,
                                     [c](const data::Value& v) { return textoDaCelula(c, v); });
    }
    ui_->ListaProcura->setCurrentRecord(0);
    if (coluna >= 0)
        return;
    ui_->PainelProcura->hide();
    ui_->PanFuncionario->hide();
    ui_->ListaItens->setEnabled(false);
    Mostra_Campos(false);
    ui_->LegendaProcura->show();
    ui_->LegendaProcura->raise();
    ui_->ListaProcura->show();
    ui_->ListaProcura->raise();
    ui::setFocusLater(ui_->ListaProcura);
    unsetCursor();
}

// Besides the Cancel button, this closes the panels after a quick search and after an empty
// result, so it loads no quotation and leaves the one shown.
void FrmOrca::BotCancelar_Click()
{
    ui_->PainelProcura->hide();
    ui_->PainelEscProc->hide();
    ui_->DtPedido->show();
    emProcura(false);
    ui_->PanFuncionario->show();
    unsetCursor();
}

void FrmOrca::pegaDaLista()
{
    setCursor(Qt::WaitCursor);
    const data::Value numero = ui_->ListaProcura->value(0);
    // The list may be older than the table, so the row's number is looked up again before it is
    // loaded.
    const bool achou =
        !numero.isNull()
        && !banco_.scalar(u"SELECT 1 FROM CatOrca WHERE Documento = ?"_s, {numero.toInt()}).isNull();
    if (!achou)
        ui::msgBox(u"Orçamento excluído por outro usuário !"_s, ui::MsgStyle(ui::MsgIcon::Exclamation), kTitulo);
    Sair_Da_Procura(achou);
    Mostra_Campos(true);
    update();
}

// Leaves the grid for browsing with the picked quotation, or, when it is gone, with the lowest
// numbered one. The number is read from the grid's current row, so the grid must still hold it.
void FrmOrca::Sair_Da_Procura(bool achou)
{
    if (achou) {
        Limpa_Campos();
        Carrega_Orcamento(long(ui_->ListaProcura->value(0).toInt()));
    } else {
        // min() over an empty table gives NULL, so one query both finds the fallback and tells
        // that there is none.
        const data::Value primeiro = banco_.scalar(u"SELECT min(Documento) FROM CatOrca"_s);
        if (primeiro.isNull()) {
            semOrcamento();
            ui::msgBox(u"Cadastro de Orçamentos está Vazio"_s, ui::MsgStyle(ui::MsgIcon::Information), kTitulo);
        } else {
            Carrega_Orcamento(long(primeiro.toInt()));
        }
    }
    documentoAtual_ = orc_.numero;
    emProcura(false);
    ui_->ListaProcura->hide();
    ui_->LegendaProcura->hide();
    ui_->PanFuncionario->show();
    // Enabled before the focus call below, as Qt ignores setFocus on a disabled widget.
    ui_->ListaItens->setEnabled(true);
    // The hidden grid keeps the focus otherwise, and Enter or a letter
    // would pick its row again over whatever the window shows next.
    ui_->ListaItens->setFocus();
    unsetCursor();
}

// Not symmetrical: hiding takes PanFuncionario along, but showing does not bring it back, so
// Sair_Da_Procura shows it itself.
void FrmOrca::Mostra_Campos(bool sim)
{
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui_->Label1_0,   ui_->Documento,   ui_->Label1_2,  ui_->Loja,      ui_->Label1_1,    ui_->DtPedido,
             ui_->Label1_4,   ui_->CodCli,      ui_->Label1_3,  ui_->NomeCli,   ui_->Label1_10,   ui_->BotIncProd,
             ui_->BotAlProduto, ui_->BotExclui, ui_->ListaItens, ui_->Label1_5, ui_->Acréscimo,   ui_->PercAcres,
             ui_->Label1_6,   ui_->Label1_7,    ui_->Desconto,  ui_->PercDesc,  ui_->Label1_8,    ui_->Label1_9,
             ui_->TotalCompra})
        w->setVisible(sim);
    if (!sim)
        ui_->PanFuncionario->hide();
}

} // namespace quotes
