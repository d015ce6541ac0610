/*
 * Runs the sales query window: the user picks a question from the menu or toolbar, fills in its
 * criteria, processes it into the grid and may print what the grid holds. Choosing a question
 * stores its kind in TipoConsulta_, and Processar, the heading clicks, Cancelar and printing all
 * branch on it. A product history over every product shows its rows at once, while a zero-interval
 * timer adds up the totals in small steps held in soma_. Whatever replaces or drops the result
 * must cancel that sum first, and printing completes it. Key and focus handling of the criteria
 * boxes goes through eventFilter.
 */
#include "reports/FrmConsVenda.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/ampulheta.h"

#include "ui_FrmConsVenda.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/barras_janela.h"
#include "platform/ui/colunas.h"
#include "reports/cons_venda_impressao.h"
#include "app/titulo.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShortcut>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

const QString kTitulo = app::titulo();
constexpr int kLarguraDadosSel = 10695;   // twips; narrowed to 5160 in the period modes
constexpr int kDireitoBuscaRapida = 78;

QString hoje() { return os::format(QDate::currentDate(), "dd/mm/yyyy"); }
QString comoCaixa(const QDate& d) { return os::format(d, "dd/mm/yyyy"); }


// Opens the database anew on each call, at the data path the application state holds at that
// moment.
data::Database banco() { return data::Database::open(db::databasePath(app::estado().CaminhoDados)); }

} // namespace

FrmConsVenda::FrmConsVenda(print::Printer& impressora, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                          | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmConsVenda>()), impressora_(impressora)
{
    // The widgets have to exist before anything below touches ui_. montaMenus must likewise come
    // before encaixaBarras and escVolta, which take the toolbar and the actions it creates.
    ui_->setupUi(this);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmconsvenda"_s); });
    montaMenus();
    ui::encaixaBarras(this, findChild<QMenuBar*>(), Toolbar1_, 11070, 6630, 600);

    // These are the boxes whose keys or focus changes eventFilter looks at; a box added to its
    // branches needs to be listed here too.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->CodProd, ui_->DescProd, ui_->dataprodini, ui_->dataprodfin,
                                                      ui_->DataI, ui_->DataF, ui_->Tipo, ui_->TipoVenda})
        w->installEventFilter(this);
    connect(ui_->Lista, &ui::DataGrid::headClicked, this, [this](int coluna) { trata([&] { Lista_HeadClick(coluna); }); });
    passoDaSoma_ = new QTimer(this);
    // An interval of 0 fires once the event loop has handled its waiting events, so the summing
    // gives way to typing and painting between steps.
    passoDaSoma_->setInterval(0);
    connect(passoDaSoma_, &QTimer::timeout, this, &FrmConsVenda::somaUmPasso);
    // The empty grid that stands in the place of Lista while there is no result: Processar hides
    // it and Cancelar brings it back.
    ui_->listaaux->setColumnCount(9);
    ui_->listaaux->setRowCount(12);
    // Esc cancels the query being chosen, as "Cancelar" does, and otherwise
    // goes back as "Volta" does.
    ui::escVolta(this, {MenCancel_, MenVolta_});

    // Form_Load: the product period boxes start disabled, the product boxes
    // shown and disabled, the result grid hidden (the .ui form).
    app::centraNaTela(this);
}

// Defined here because destroying ui_ needs the complete type that ui_FrmConsVenda.h provides.
FrmConsVenda::~FrmConsVenda() = default;

void FrmConsVenda::montaMenus()
{
    // The toolbar calls in this class address buttons by number: 9 goes with MenCancel_ and 10
    // with MenProcess_, the ninth and tenth entries here that carry a Key name. Adding such an
    // entry above them means renumbering those calls.
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVolta"_s, u"&Volta"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { Volta(); }},
        ui::abreMenu(u"MenCons"_s, u"&Consultas"_s),
        {u"MenHist"_s, u"&Histórico do Produto"_s, {}, u"KeyHistorico"_s, u"Histórico do Produto"_s,
         [this] { Historico(); }},
        {u"MenCompFun"_s, u"Vendas por &Funcionário"_s, {}, u"KeyFunc"_s, u"Vendas por Funcionário"_s,
         [this] { Funcionario(); }},
        {u"MenLoja"_s, u"Vendas por &Loja"_s, {}, u"KeyLoja"_s, u"Vendas por Loja"_s, [this] { VLoja(); }},
        {u"MenCodv"_s, u"Vendas por &Códigos de Venda"_s, {}, u"KeyCodVenda"_s, u"Vendas por Códigos de Venda"_s,
         [this] { CodVenda(); }},
        {u"MenAcres"_s, u"&Acréscimos Cedidos"_s, {}, u"KeyAcres"_s, u"Acréscimos Cedidos"_s, [this] { Acrescimo(); }},
        {u"mendesc"_s, u"&Descontos Cedidos"_s, {}, u"KeyDesconto"_s, u"Descontos Cedidos"_s, [this] { Desconto(); }},
        {u"MenAgrupados"_s, u"Produtos A&grupados"_s, {}, u"KeyAgrup"_s, u"Produtos Agrupados"_s,
         [this] { MenAgrupados_Click(); }},
        ui::separador(),
        {u"MenCancel"_s, u"Cancelar"_s, u"Ctrl+L"_s, u"KeyCancelar"_s, u"Cancelar"_s, [this] { Cancelar(); }},
        {u"MenProcess"_s, u"Processar Consulta"_s, u"Ctrl+S"_s, u"KeyProcessar"_s, u"Processar Consulta"_s,
         [this] { Processar(); }},
        ui::separador(),
        {u"MenImprime"_s, u"Imprime Consulta"_s, u"F11"_s, {}, {}, [this] { MenImprime_Click(); }},
        ui::separador(),
        {u"MenBuscaRápida"_s, u"Busca Rápida"_s, u"F12"_s, {}, {}, [this] { app::abreBuscaRapida(this); }}},
        1, kTitulo);
    Toolbar1_ = barras.barras[0];
    // The questions' keys work wherever the focus is in the window.
    addActions(barras.itens);
    // Actions are matched by name, so each text has to equal the one in the list above, including
    // the lower-case "mendesc".
    barras.atribui({{&MenVolta_, u"MenVolta"_s}, {&MenHist_, u"MenHist"_s}, {&MenCompFun_, u"MenCompFun"_s},
                    {&MenLoja_, u"MenLoja"_s}, {&MenCodv_, u"MenCodv"_s}, {&MenAcres_, u"MenAcres"_s},
                    {&mendesc_, u"mendesc"_s}, {&MenAgrupados_, u"MenAgrupados"_s}, {&MenCancel_, u"MenCancel"_s},
                    {&MenProcess_, u"MenProcess"_s}, {&MenImprime_, u"MenImprime"_s},
                    {&MenBuscaRapida_, u"MenBuscaRápida"_s}});
    // Nothing is chosen yet, so there is nothing to cancel, process or print; Historico and
    // modoPeriodo switch on the first two, and Processar the third.
    MenCancel_->setEnabled(false);
    MenProcess_->setEnabled(false);
    MenImprime_->setEnabled(false);
    Toolbar1_->setButtonEnabled(9, false);
    Toolbar1_->setButtonEnabled(10, false);
}

void FrmConsVenda::trata(const std::function<void()>& handler) { ui::guarda(handler, kTitulo); }

// QDialog::reject ends in the virtual done, so leaving this way also cancels a sum under way.
void FrmConsVenda::Volta() { QDialog::reject(); }

void FrmConsVenda::done(int resultado)
{
    // Stops the timer before the dialog closes, so no further step runs for a window that is no
    // longer shown.
    cancelaSoma();
    QDialog::done(resultado);
}

void FrmConsVenda::Habilita_Consultas() { ligaConsultas(true); }
void FrmConsVenda::Desabilita_Consultas() { ligaConsultas(false); }

// Toolbar buttons 1 to 9 and the eight menu entries of the questions and
// of "Volta".
void FrmConsVenda::ligaConsultas(bool ligadas)
{
    // The range takes in button 9, "Cancelar", which is wanted in the opposite state. Callers
    // therefore set button 9 after this call, not before.
    for (int i = 1; i <= 9; ++i)
        Toolbar1_->setButtonEnabled(i, ligadas);
    for (QAction* a : {mendesc_, MenAcres_, MenCodv_, MenLoja_, MenVolta_, MenHist_, MenCompFun_, MenAgrupados_})
        a->setEnabled(ligadas);
}

void FrmConsVenda::Historico()
{
    // Checked before anything changes, so a refusal leaves the window as it was.
    if (!app::TemPermissao(direitoDaConsulta(consulta::Historico)))
        return;
    TipoConsulta_ = consulta::Historico;
    Desabilita_Consultas();
    // modoPeriodo hides these boxes and Cancelar brings back just the product ones, so they are
    // shown here as well as enabled.
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->dataprodini, ui_->dataprodfin, ui_->Label6, ui_->Label7,
                                                      ui_->CodProd, ui_->DescProd, ui_->Label1_0, ui_->Label1_1}) {
        w->show();
        w->setEnabled(true);
    }
    ui_->dataprodini->setText(hoje());
    ui_->dataprodfin->setText(hoje());
    MenCancel_->setEnabled(true);
    MenProcess_->setEnabled(true);
    // Has to follow Desabilita_Consultas, which has just switched button 9 off.
    Toolbar1_->setButtonEnabled(9, true);
    Toolbar1_->setButtonEnabled(10, true);
    ui_->Label1_3->setText(tituloDaConsulta(consulta::Historico));
    ui_->Label1_3->show();
    ui_->TipoVenda->setEnabled(true);
    ui_->TipoVenda->setCurrentIndex(0);
    ui::setFocusLater(ui_->CodProd);
}

void FrmConsVenda::Funcionario() { modoPeriodo(consulta::Funcionario); }
void FrmConsVenda::VLoja() { modoPeriodo(consulta::Loja); }
void FrmConsVenda::CodVenda() { modoPeriodo(consulta::CodVenda); }
void FrmConsVenda::Acrescimo() { modoPeriodo(consulta::Acrescimo); }
void FrmConsVenda::Desconto() { modoPeriodo(consulta::Desconto); }
void FrmConsVenda::MenAgrupados_Click() { modoPeriodo(consulta::Agrupados); }

// Common entry of the six questions that ask for a period and no product. They differ in the right
// required, the kind stored and the title shown; what each one queries is settled later, in
// Processar.
void FrmConsVenda::modoPeriodo(int tipo)
{
    if (!app::TemPermissao(direitoDaConsulta(tipo)))
        return;
    TipoConsulta_ = tipo;
    Desabilita_Consultas();
    MenCancel_->setEnabled(true);
    MenProcess_->setEnabled(true);
    Toolbar1_->setButtonEnabled(9, true);
    Toolbar1_->setButtonEnabled(10, true);
    ui_->TipoVenda->setEnabled(true);
    ui_->TipoVenda->setCurrentIndex(0);
    for (QWidget* w : std::initializer_list<QWidget*>{ui_->CodProd, ui_->DescProd, ui_->Label1_0, ui_->Label1_1,
                                                      ui_->dataprodini, ui_->dataprodfin, ui_->Label6, ui_->Label7})
        w->hide();
    ui_->DataI->setText(hoje());
    ui_->DataF->setText(hoje());
    // Store and kind are no criteria of these questions, so they are disabled and the panel is
    // narrowed to the period.
    ui_->Loja->setEnabled(false);
    ui_->Tipo->setEnabled(false);
    ui_->DadosSel->resize(ui::twipsToPixels(5160), ui_->DadosSel->height());
    ui_->DadosSel->setEnabled(true);
    ui_->DadosSel->show();
    ui_->Label1_3->setText(tituloDaConsulta(tipo));
    ui_->Label1_3->show();
    ui::setFocusLater(ui_->DataI);
}

void FrmConsVenda::Cancelar()
{
    // Comes first: a step finishing later would write its totals into the caption cleared below.
    cancelaSoma();
    // Undoes what the chosen question did to the boxes. A history just disables its own; a period
    // question has hidden the product boxes and changed the DadosSel panel, so both are put back.
    if (TipoConsulta_ == consulta::Historico) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui_->CodProd, ui_->DescProd, ui_->dataprodini, ui_->dataprodfin})
            w->setEnabled(false);
    } else if (consultaConhecida(TipoConsulta_)) {
        for (QWidget* w : std::initializer_list<QWidget*>{ui_->CodProd, ui_->DescProd, ui_->Label1_0, ui_->Label1_1})
            w->show();
        ui_->CodProd->setEnabled(false);
        ui_->DescProd->setEnabled(false);
        ui_->Loja->setEnabled(true);
        ui_->Tipo->setEnabled(true);
        ui_->DadosSel->resize(ui::twipsToPixels(kLarguraDadosSel), ui_->DadosSel->height());
        // Processar disables the panel when it runs a period question; without this it would still
        // be disabled the next time it is shown.
        ui_->DadosSel->setEnabled(true);
        ui_->DadosSel->hide();
    }
    // Switches on button 9 along with the questions, which is why the buttons of "Cancelar" and
    // "Processar" are switched off after it.
    Habilita_Consultas();
    MenImprime_->setEnabled(false);
    MenCancel_->setEnabled(false);
    MenProcess_->setEnabled(false);
    Toolbar1_->setButtonEnabled(10, false);
    Toolbar1_->setButtonEnabled(9, false);
    ui_->TipoVenda->setCurrentIndex(0);
    ui_->TipoVenda->setEnabled(false);
    ui_->LegendaLista->clear();
    ui_->CodProd->clear();
    ui_->DescProd->clear();
    ui_->Lista->clear();
    ui_->Lista->setEnabled(false);
    ui_->listaaux->show();
    ui_->Lista->hide();
    ui_->Label1_3->hide();
}

PeriodoConsulta FrmConsVenda::preparaPeriodo(ui::MaskedEdit* inicial, ui::MaskedEdit* final_, const QDate& padraoInicial)
{
    // A text that gives no date takes the default: the caller's for the start, fimPadrao() for the
    // end.
    PeriodoConsulta p{dataDaCaixa(inicial->text(), padraoInicial), dataDaCaixa(final_->text(), fimPadrao())};
    // The boxes show the period the query uses.
    inicial->setText(comoCaixa(p.inicial));
    final_->setText(comoCaixa(p.final_));
    return p;
}

// Runs the chosen question with the criteria on the screen. The steps depend on their order: the
// old sum is dropped, the product filter, sort column and period are stored, the rows are opened
// from them, and the columns are set up last.
void FrmConsVenda::Processar()
{
    if (!consultaConhecida(TipoConsulta_))
        return;
    const ui::Ampulheta ampulheta(this);
    // The totals of a previous history are not this query's.
    cancelaSoma();
    ui_->LegendaLista->clear();
    // BotProcessAux: the product of a history, "[Todos]" when none is typed.
    const QString codigo = ui_->CodProd->text();
    // The flag and the code are set together: an empty box gives {true, ""}, meaning every
    // product. The period questions do not use this filter.
    FiltroProduto_ = {codigo.isEmpty(), codigo};
    if (codigo.isEmpty())
        ui_->DescProd->setText(u"[Todos]"_s);
    ui_->listaaux->hide();
    ui_->Lista->show();
    ui_->Lista->clear();
    // No heading has been clicked for this result, so a sort chosen in an earlier run does not
    // carry over.
    ordem_ = -1;

    if (TipoConsulta_ == consulta::Historico) {
        // Stored before mostraHistorico, which reads the period, the filter and the order from the
        // members.
        periodo_ = preparaPeriodo(ui_->dataprodini, ui_->dataprodfin, inicioPadrao());
        // Zeroed so that the totals of an earlier history cannot stand in for this one while its
        // sum is running.
        totais_ = {};
        // Every product's history: the grid reads no more than the rows it
        // shows, and the totals come from short statements of their own,
        // taken after the first page shows (somaUmPasso). One product's
        // comes with its totals.
        if (const auto totais = mostraHistorico()) {
            mostraTotais(*totais);
        } else {
            // The sum gets its own connection and the same period and filter as the rows, so both
            // cover the same sales.
            soma_ = std::make_unique<SomaDoHistorico>(banco(), periodo_, FiltroProduto_);
            passoDaSoma_->start();
        }
    } else {
        ui_->DadosSel->setEnabled(false);
        periodo_ = preparaPeriodo(ui_->DataI, ui_->DataF, inicioPadrao());
        data::Database db = banco();
        // The box's index is converted directly to TipoVenda, so the order of its items has to
        // follow that type's values.
        ui_->Lista->setRecordset(
            abreConsultaDeVendas(db, TipoConsulta_, periodo_, TipoVenda(ui_->TipoVenda->currentIndex())));
        ui_->LegendaLista->setText(legendaDaConsulta(TipoConsulta_));
    }
    // Needs the rows in place, since the widths are fitted to the content.
    aplicaColunas(TipoConsulta_);
    MenImprime_->setEnabled(true);
    ui_->Lista->setEnabled(true);
    ui::setFocusLater(ui_->Lista);
}

// Opens the history from the stored period, filter and order and hands its rows to the grid. An
// empty return means that the totals are still to be summed: Processar then starts a sum, while
// Lista_HeadClick leaves the current one or its result alone.
std::optional<TotaisHistorico> FrmConsVenda::mostraHistorico()
{
    data::Database db = banco();
    HistoricoAberto historico = abreHistorico(db, periodo_, FiltroProduto_, ordem_);
    ui_->Lista->setRecordset(std::move(historico.linhas));
    return historico.totais;
}

void FrmConsVenda::somaUmPasso()
{
    // The timer waits while a step runs: an error's message box (an event
    // loop of its own) takes no further step, and the sum stays where it
    // stood for printing to finish.
    passoDaSoma_->stop();
    // There is nothing to do when the sum was finished or cancelled before this step came.
    if (!soma_)
        return;
    bool completa = false;
    // After an error the timer stays stopped and soma_ is kept, so the steps do not repeat the
    // same message and terminaSoma can still go on from there.
    if (!ui::guarda([&] { completa = soma_->passo(); }, kTitulo))
        return;
    if (completa)
        mostraTotais();
    else
        passoDaSoma_->start();
}

// Completes a pending sum in one go, for printing. Without one, totais_ already holds what there
// is to show and is left as it is.
void FrmConsVenda::terminaSoma()
{
    if (!soma_)
        return;
    passoDaSoma_->stop();
    soma_->termina();
    mostraTotais();
}

// May be called at any time: with no sum under way, stopping the timer and resetting the empty
// pointer do nothing.
void FrmConsVenda::cancelaSoma()
{
    passoDaSoma_->stop();
    soma_.reset();
}

void FrmConsVenda::mostraTotais()
{
    // Copied before the reset destroys the object that holds them. The caller must make sure that
    // soma_ is set; the reset then marks the sum as finished.
    const TotaisHistorico totais = soma_->totais();
    soma_.reset();
    mostraTotais(totais);
}

void FrmConsVenda::mostraTotais(const TotaisHistorico& totais)
{
    // Stored and shown together, so the printed totals agree with the caption.
    totais_ = totais;
    ui_->LegendaLista->setText(legendaDoHistorico(totais_));
}

void FrmConsVenda::aplicaColunas(int tipo)
{
    const auto colunas = colunasDaConsulta(tipo);
    for (int i = 0; i < int(colunas.size()); ++i) {
        const ColunaConsulta& c = colunas[size_t(i)];
        // The lambda keeps its own copies of the format and the flag, because the grid calls it
        // long after `colunas` has gone out of scope.
        ui_->Lista->setColumn(i, c.legenda, c.largura,
                              [f = c.formato, s = c.simples](const data::Value& v) { return textoDaCelula(v, f, s); });
    }
    // A figure widened to show whole takes its room from the list's widest
    // text column (the name or the description), as long as that column
    // keeps its heading whole. The surcharge and discount lists are wider
    // than the window whatever they give up (customer, store and employee
    // side by side): each of their columns shows whole and the list
    // scrolls sideways.
    const int cede = tipo == consulta::Acrescimo || tipo == consulta::Desconto ? -1 : 1;
    ui::alargaAoConteudo(*ui_->Lista, cede);
}

void FrmConsVenda::Lista_HeadClick(int coluna)
{
    const ui::Ampulheta ampulheta(this);
    // The other questions keep the order their statement gave them.
    if (TipoConsulta_ != consulta::Historico)
        return;
    if (colunaOrdenaHistorico(coluna)) {
        ordem_ = coluna;
        // One product's rows come with their own totals; every product's
        // keep the totals of the run (or take them when their sum, which
        // no order changes, completes).
        if (const auto totais = mostraHistorico())
            mostraTotais(*totais);
    }
    // Runs for a column that does not sort as well, which sets the headings and widths again.
    aplicaColunas(TipoConsulta_);
}

void FrmConsVenda::MenImprime_Click()
{
    if (!consultaConhecida(TipoConsulta_))
        return;
    // The result on the screen is printed, not the query run again: the
    // rows the grid has not read yet come from the same result.
    ui::RecordsetModel* linhas = ui_->Lista->recordsetModel();
    // Must come before rowCount is used: the grid reads its rows as they are needed, and the
    // report walks the whole result.
    linhas->fetchAll();
    if (linhas->rowCount() == 0) {
        ui::msgBox(u"Não existem informações a serem impressas !"_s, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation,
                   kTitulo);
        return;
    }
    if (ui::msgBox(u"Confirma Impressão da Consulta ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        != ui::Answer::Yes)
        return;
    // A paper code 0 prints on Letter, and stays 1 until the program ends.
    std::optional<int>& papel = app::estado().config.cPapel;
    if (papel.value_or(0) == 0)
        papel = 1;
    // The printed totals are those of the rows printed: a sum under way is
    // finished first.
    terminaSoma();
    // Built after terminaSoma, since it takes the value of totais_ at this point.
    const CabecalhoConsultaVenda c{TipoConsulta_, ui_->DataI->text(), ui_->DataF->text(), totais_,
                                   app::estado().NomeLoja, *papel, QDate::currentDate()};
    const auto imprime = [&] { imprimeConsultaVenda(impressora_, *linhas, c); };
    // Stays false when printing throws, so an error and a cancelled printout both leave the grid's
    // current row where it was.
    bool impressa = false;
    ui::guarda([&] { impressa = ui::imprime(impressora_, imprime, {kTitulo, this}); }, kTitulo);
    if (!impressa)
        return;
    // The grid's current row becomes the last one.
    ui_->Lista->setCurrentRecord(ui_->Lista->recordCount() - 1);
}

// --- Criteria boxes ---

bool FrmConsVenda::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true swallows the event, and false lets the box handle it. The handlers run inside
    // trata, so when one of them fails the key counts as not swallowed.
    const auto tipo = event->type();
    if (tipo == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        bool engolida = false;
        trata([&] {
            if (auto* caixa = qobject_cast<ui::MaskedEdit*>(watched))
                engolida = teclaNaCaixaDeData(caixa, tecla);
            else if (watched == ui_->CodProd || watched == ui_->DescProd)
                engolida = teclaNoProduto(static_cast<QLineEdit*>(watched), tecla);
            else if (watched == ui_->Tipo && tecla == Qt::Key_Left) {
                ui_->Loja->setFocus();
                engolida = true;
            } else if (watched == ui_->TipoVenda && (tecla == Qt::Key_Return || tecla == Qt::Key_Enter)) {
                ui::focusNext(ui_->TipoVenda);
                engolida = true;
            }
        });
        return engolida;
    }
    if (tipo == QEvent::FocusIn && (qobject_cast<ui::MaskedEdit*>(watched) || watched == ui_->CodProd
                                    || watched == ui_->DescProd)) {
        // The box takes the focus first, then its whole text is selected,
        // so the first key typed replaces it.
        auto* caixa = static_cast<QLineEdit*>(watched);
        if (caixa == ui_->DescProd && caixa->text() == u"[Todos]")
            caixa->clear();
        // Calling event directly delivers the focus without passing through this filter again.
        // Returning true afterwards keeps the box from receiving it a second time, which could
        // undo the selection.
        caixa->event(event);
        if (qobject_cast<ui::MaskedEdit*>(caixa))
            entraNaCaixaDeData(static_cast<ui::MaskedEdit*>(caixa));
        else
            caixa->selectAll();
        return true;
    } else if (tipo == QEvent::FocusOut && (watched == ui_->CodProd || watched == ui_->DescProd)) {
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        // A modal window or a menu taking the focus is no leaving of the box.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            trata([&] { saiDoProduto(static_cast<QLineEdit*>(watched)); });
    }
    return QDialog::eventFilter(watched, event);
}

void FrmConsVenda::entraNaCaixaDeData(ui::MaskedEdit* caixa)
{
    caixa->setCursorPosition(0);
    caixa->selectAll();
}

// Answers whether the key was used. Up goes back to the previous box; Enter fills a blank box with
// its default, checks the date, and then moves from a start box to its end box or, from an end
// box, runs the query.
bool FrmConsVenda::teclaNaCaixaDeData(ui::MaskedEdit* caixa, int tecla)
{
    if (tecla == Qt::Key_Up) {
        QWidget* alvo = caixa == ui_->DataF         ? static_cast<QWidget*>(ui_->DataI)
                        : caixa == ui_->dataprodini ? static_cast<QWidget*>(ui_->DescProd)
                        : caixa == ui_->dataprodfin ? static_cast<QWidget*>(ui_->dataprodini)
                                                    : nullptr;
        // DataI has no box before it, so its Up key goes on to the box itself.
        if (!alvo)
            return false;
        if (auto* linha = qobject_cast<QLineEdit*>(alvo))
            linha->setCursorPosition(0);
        alvo->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    if (caixa->isBlank()) {
        const QDate padrao = caixa == ui_->DataI         ? inicioPadrao()
                             : caixa == ui_->DataF       ? fimPadrao()
                             : caixa == ui_->dataprodini ? inicioPadraoProduto()
                                                         : QDate::currentDate();
        caixa->setText(comoCaixa(padrao));
    }
    // With an invalid date as the default, a text that cannot be read comes back invalid instead
    // of being replaced silently.
    if (!dataDaCaixa(caixa->text(), QDate()).isValid()) {
        ui::msgBox(u"Data Inválida !"_s, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTitulo);
        caixa->setText(hoje());
        caixa->selectAll();
        caixa->setFocus(Qt::OtherFocusReason);
        return true;
    }
    caixa->setCursorPosition(0);
    if (caixa == ui_->DataI)
        ui::setFocusLater(ui_->DataF);
    else if (caixa == ui_->dataprodini)
        ui::setFocusLater(ui_->dataprodfin);
    else
        Processar();
    return true;
}

// Handles Up and Enter in the two product boxes; other keys go on to the box. Up is swallowed in
// the code box too, although there is nowhere to go from there.
bool FrmConsVenda::teclaNoProduto(QLineEdit* caixa, int tecla)
{
    if (tecla == Qt::Key_Up) {
        if (caixa == ui_->DescProd)
            ui_->CodProd->setFocus(Qt::OtherFocusReason);
        return true;
    }
    if (tecla != Qt::Key_Return && tecla != Qt::Key_Enter)
        return false;
    const QString texto = caixa->text();
    // The pick list opens only when a typed text has no exact match; an empty box moves on without
    // a search, since no product means every product.
    if (!texto.isEmpty() && !procuraProduto(caixa, texto))
        abreListaDeProdutos(caixa, texto);
    if (caixa == ui_->CodProd) {
        ui_->dataprodini->setEnabled(true);
        ui_->dataprodfin->setEnabled(true);
        ui::setFocusLater(ui_->DescProd);
    } else {
        ui::setFocusLater(ui_->dataprodini);
    }
    return true;
}

// Runs when the focus leaves a product box. A known text fills in both boxes; an unknown one
// clears both, so code and description cannot name different products. With the code empty,
// Processar then takes every product.
void FrmConsVenda::saiDoProduto(QLineEdit* caixa)
{
    const QString texto = caixa->text();
    if (texto.trimmed().isEmpty() || procuraProduto(caixa, texto))
        return;
    ui_->CodProd->clear();
    ui_->DescProd->clear();
}

// Looks for an exact match through the index of the box's own field and, if found, writes the
// record's code and description to both boxes. When there is none, the boxes are left untouched
// and the caller decides what to do.
bool FrmConsVenda::procuraProduto(QLineEdit* caixa, const QString& texto)
{
    data::Recordset produtos = banco().openTable(u"CatItem"_s);
    // The index has to be chosen before seek, which searches by its key.
    produtos.setIndex(caixa == ui_->CodProd ? u"iCódigo"_s : u"iSóNome"_s);
    produtos.seek(u"=", {texto});
    if (produtos.noMatch())
        return false;
    ui_->CodProd->setText(produtos[u"Coditem"_s].toString());
    ui_->DescProd->setText(produtos[u"Descrição"_s].toString());
    return true;
}

void FrmConsVenda::abreListaDeProdutos(QLineEdit* caixa, const QString& texto)
{
    setCursor(Qt::WaitCursor);   // the pick list puts the pointer back
    // The box the user typed in decides whether the text is searched as a code or as a
    // description; the choice goes to the two product boxes either way.
    const bool porCodigo = caixa == ui_->CodProd;
    app::preparaListaEscolha(porCodigo ? app::procuraItensPorCodigo(texto, app::Bloqueados::Dentro)
                                       : app::procuraItensPorDescricao(texto, app::Bloqueados::Dentro),
                             app::TipoProcuraProdutos, ui_->CodProd, ui_->DescProd, this,
                             porCodigo ? static_cast<QWidget*>(ui_->DescProd) : ui_->CodProd);
    app::mostraListaEscolha();
}

void AbreConsVenda(QWidget* pai, print::Printer& impressora)
{
    // The window lives on the stack and is destroyed when this function returns, so it has to be
    // shown modally. It keeps a reference to the printer, which must outlive it.
    FrmConsVenda janela(impressora, pai);
    ui::showModal(janela);
}

} // namespace reports
