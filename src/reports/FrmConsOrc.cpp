/*
 * Runs the quotation query window: a mode is chosen, its statement is run into a grid, and the
 * result can be re-sorted or printed. escolheModo records the mode in tipo_ and opens the matching
 * input boxes; Processar reads them and passes a statement to mostra, which fills the grid and
 * keeps the statement in consulta_. Re-sorting builds a new statement from the stored produto_,
 * and printing runs consulta_ again, so both follow the last run and not what the boxes hold now.
 * Limpar closes the mode and returns the window to its starting look. Enter, Up and focus changes
 * in the boxes come in through eventFilter.
 */
#include "reports/FrmConsOrc.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/data_grid.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/ampulheta.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/barras_janela.h"
#include "reports/FrmConsOrc_folha.h"
#include "reports/FrmConsOrc_impressao.h"
#include "platform/ui/colunas.h"
#include "reports/cons_venda_consultas.h"
#include "app/titulo.h"

#include <QApplication>
#include <QDate>
#include <QFocusEvent>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QTableWidget>

using namespace Qt::StringLiterals;

namespace reports {

namespace {

const QString kTitulo = app::titulo();
const QString kTodos = u"[Todos]"_s;

// Called anew for each query or lookup, so the path is taken from the application state at that
// moment.
data::Database abreBanco() { return data::Database::open(db::databasePath(app::estado().CaminhoDados)); }

// Builds a cell formatter that holds its own copy of the pattern, since the grid calls it long
// after this function has returned. Null shows as an empty cell, dates are formatted as dates, and
// every other kind is read as a double.
ui::CellFormat formato(const char* padrao)
{
    const QString p = QString::fromLatin1(padrao);
    return [p](const data::Value& v) -> QString {
        if (v.isNull())
            return {};
        if (v.kind() == data::Value::Kind::Date)
            return os::format(v.toDateTime(), p);
        return os::format(v.toDouble(), p);
    };
}


} // namespace

FrmConsOrc::FrmConsOrc(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint)
{
    setObjectName(u"FrmConsOrc"_s);
    setWindowTitle(app::titulo() + u" - Consultas e Impressões de Orçamentos"_s);
    setModal(true);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmconsorc"_s); });
    // The order matters: montaMenus fills the action pointers, which are still null until then,
    // and the Esc handling below takes them by value.
    montaJanela();
    montaMenus();
    // Esc cancels the query being chosen, as "Cancelar" does, and otherwise
    // goes back as "Volta" does.
    ui::escVolta(this, {MenCancel_, MenVolta_});
    app::centraNaTela(this);
}

FrmConsOrc::~FrmConsOrc() = default;

// Finds an action by the object name given in montaMenus, such as MenHist; an unknown name gives a
// null pointer.
QAction* FrmConsOrc::acao(const QString& nome) const { return findChild<QAction*>(nome); }

void FrmConsOrc::montaJanela()
{
    // Coordinates are in twips and relative to the parent, which is the window itself unless a
    // frame is passed.
    const auto rotulo = [this](const QString& texto, int x, int y, int w, QWidget* pai = nullptr) {
        auto* l = new QLabel(texto, pai ? pai : this);
        ui::setGeometryTwips(l, x, y, w, 255);
        return l;
    };
    LblCodProd_ = rotulo(u"Cód. Produto"_s, 120, 960, 1700);
    CodProd_ = new QLineEdit(this);
    CodProd_->setObjectName(u"CodProd"_s);
    CodProd_->setMaxLength(13);
    ui::setGeometryTwips(CodProd_, 120, 1215, 1700, 315);
    LblDescProd_ = rotulo(u"Descrição do Produto"_s, 1980, 960, 5000);
    DescProd_ = new QLineEdit(this);
    DescProd_->setObjectName(u"DescProd"_s);
    DescProd_->setMaxLength(50);
    ui::setGeometryTwips(DescProd_, 1980, 1215, 5500, 315);
    // Both boxes start disabled and open only in history mode. The event filter gives them their
    // Enter, Up and focus behaviour.
    for (QLineEdit* c : {CodProd_, DescProd_}) {
        c->setEnabled(false);
        c->installEventFilter(this);
    }

    // The period frame covers the same area as the product boxes and their labels, so escolheModo
    // hides those before showing it.
    DadosSel_ = new QFrame(this);
    DadosSel_->setObjectName(u"DadosSel"_s);
    DadosSel_->setFrameShape(QFrame::Panel);
    DadosSel_->setFrameShadow(QFrame::Raised);
    ui::setGeometryTwips(DadosSel_, 120, 900, 5160, 700);
    rotulo(u"Data Inicial :"_s, 120, 90, 1500, DadosSel_);
    rotulo(u"Data Final :"_s, 2640, 90, 1500, DadosSel_);
    DataI_ = new ui::MaskedEdit(u"##/##/####"_s, DadosSel_);
    DataI_->setObjectName(u"DataI"_s);
    ui::setGeometryTwips(DataI_, 120, 330, 1400, 315);
    DataF_ = new ui::MaskedEdit(u"##/##/####"_s, DadosSel_);
    DataF_->setObjectName(u"DataF"_s);
    ui::setGeometryTwips(DataF_, 2640, 330, 1400, 315);
    for (ui::MaskedEdit* c : {DataI_, DataF_})
        c->installEventFilter(this);
    DadosSel_->hide();

    legenda_ = rotulo(QString(), 120, 1620, 10700);
    legenda_->setObjectName(u"legenda"_s);
    Lista_ = new ui::DataGrid(this);
    Lista_->setObjectName(u"Lista"_s);
    ui::setGeometryTwips(Lista_, 120, 1890, 10710, 3855);
    Lista_->hide();
    Lista_->setEnabled(false);
    // The handler runs inside ui::guarda because a re-sort runs a query, which can fail.
    connect(Lista_, &ui::DataGrid::headClicked, this, [this](int col) { ui::guarda([&] { reordena(col); }); });
    // An empty table in the same rectangle as Lista_. It fills the space while there is no result;
    // Processar and Limpar swap the two.
    listaaux_ = new QTableWidget(this);
    listaaux_->setObjectName(u"listaaux"_s);
    listaaux_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ui::setGeometryTwips(listaaux_, 120, 1890, 10710, 3855);
}

void FrmConsOrc::montaMenus()
{
    // The object names given here are what atribui below and acao look up, so a renamed entry must
    // be changed in those places too.
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVolta"_s, u"&Volta"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenCons"_s, u"&Consultas"_s),
        {u"MenHist"_s, u"&Histórico do Produto"_s, {}, u"KeyHistorico"_s, u"Histórico do Produto"_s,
         [this] { Historico(); }},
        {u"MenCompFun"_s, u"Orçamentos por &Funcionário"_s, {}, u"KeyOrcaFun"_s, u"Orçamentos por Funcionário"_s,
         [this] { Funcionario(); }},
        {u"MenLoja"_s, u"Orçamentos por &Loja"_s, {}, u"KeyOrcaLoja"_s, u"Orçamentos por Loja"_s, [this] { Loja2(); }},
        ui::separador(),
        {u"MenCancel"_s, u"Cancelar"_s, u"Ctrl+L"_s, u"KeyCancelar"_s, u"Cancelar"_s, [this] { Limpar(); }},
        {u"MenProcess"_s, u"Processar Consulta"_s, u"Ctrl+S"_s, u"KeyProcessar"_s, u"Processar Consulta"_s,
         [this] { Processar(); }},
        ui::separador(),
        {u"MenImprime"_s, u"Imprime Consulta"_s, u"F11"_s, {}, {}, [this] { MenImprime_Click(); }}});
    Toolbar1_ = barras.barras[0];
    // Has to come before the actions are used below, since the member pointers are null until this
    // call.
    barras.atribui({{&MenVolta_, u"MenVolta"_s}, {&MenHist_, u"MenHist"_s}, {&MenCompFun_, u"MenCompFun"_s},
                    {&MenLoja_, u"MenLoja"_s}, {&MenCancel_, u"MenCancel"_s}, {&MenProcess_, u"MenProcess"_s},
                    {&MenImprime_, u"MenImprime"_s}});
    for (QAction* a : {MenCancel_, MenProcess_, MenImprime_})
        a->setEnabled(false);
    Toolbar1_->setButtonEnabled(5, false);
    Toolbar1_->setButtonEnabled(6, false);
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 11070, 6615, 840);
}

// Switches the commands available while idle. Volta is among them, so with a mode chosen it is off
// and Esc falls to Cancelar; escolheModo and Limpar set Cancelar and Processar the opposite way.
void FrmConsOrc::Habilita_Botoes(bool ligado)
{
    for (int b = 1; b <= 4; ++b)
        Toolbar1_->setButtonEnabled(b, ligado);
    for (QAction* a : {MenLoja_, MenVolta_, MenHist_, MenCompFun_})
        a->setEnabled(ligado);
}

void FrmConsOrc::escolheModo(int direito, int tipo)
{
    // Without the right nothing has been touched yet, so the window stays as it was, including
    // tipo_.
    if (!app::TemPermissao(direito))
        return;
    tipo_ = tipo;
    Habilita_Botoes(false);
    for (QAction* a : {MenCancel_, MenProcess_})
        a->setEnabled(true);
    Toolbar1_->setButtonEnabled(u"KeyCancelar"_s, true);
    Toolbar1_->setButtonEnabled(u"KeyProcessar"_s, true);
    if (tipo == ConsultaHistorico) {
        CodProd_->setEnabled(true);
        DescProd_->setEnabled(true);
        CodProd_->setFocus();
        return;
    }
    // The labels go as well as the boxes, because the period frame takes their place.
    for (QWidget* w : std::initializer_list<QWidget*>{CodProd_, DescProd_, LblCodProd_, LblDescProd_})
        w->hide();
    // Both ends start as today, so running the query at once covers a single day.
    const QString hoje = os::format(QDate::currentDate(), "dd/mm/yyyy");
    DataI_->setText(hoje);
    DataF_->setText(hoje);
    DadosSel_->setEnabled(true);
    DadosSel_->show();
    DataI_->setFocus();
}

void FrmConsOrc::Historico() { escolheModo(41, ConsultaHistorico); }
void FrmConsOrc::Funcionario() { escolheModo(42, ConsultaFuncionario); }
void FrmConsOrc::Loja2() { escolheModo(43, ConsultaLoja); }

// Column numbers follow the field order of the history statement; a change to that order must be
// repeated here. It is called after mostra, once the grid has its new recordset.
void FrmConsOrc::colunasDoHistorico()
{
    Lista_->setColumn(0, u"Cód.Produto"_s, 1300);
    Lista_->setColumn(1, u"Descrição do Produto"_s, 4000);
    // A single-precision field, shown as it holds the value ("2,3").
    Lista_->setColumn(2, u"Quantidade Recebida"_s, 1500,
                      [](const data::Value& v) { return v.isNull() ? QString() : textoNumero(v.toDouble(), true); });
    Lista_->setColumn(3, u"Data da Venda"_s, 1800, formato("dd/mm/yyyy"));
    Lista_->setColumn(4, u"Preço Unitário"_s, 1650, formato("Currency"));
    Lista_->setColumn(5, u"Cliente"_s, 4000);
    Lista_->setColumn(6, u"Loja"_s, 4000);
    // Pads the quotation number with zeros to eight digits: 123 shows as 00000123.
    Lista_->setColumn(7, u"Orçamento"_s, 1800, formato("0000000#"));
    ui::alargaAoConteudo(*Lista_);
}

void FrmConsOrc::mostra(const ConsultaOrc& consulta)
{
    data::Database banco = abreBanco();
    // The query runs before consulta_ is replaced, so if it throws, consulta_ still holds the last
    // statement that ran.
    data::Recordset rs = banco.query(consulta.sql, consulta.valores);
    consulta_ = consulta;
    Lista_->setRecordset(std::move(rs));
}

void FrmConsOrc::Processar()
{
    if (tipo_ == 0)
        return;
    // Only the code box decides the product; the description does not enter the condition. The
    // result is kept so that reordena can query the same product even if the box has been edited
    // since.
    produto_ = CondicaoProduto::daCaixa(CodProd_->text());
    if (produto_.todos)
        DescProd_->setText(kTodos);
    listaaux_->hide();
    Lista_->show();
    // The old result and its caption go first, so a query that fails does not leave them on screen
    // as if they were the new answer.
    Lista_->clear();
    legenda_->clear();
    // Held as a local so that the wait cursor ends with the function, also when a query throws.
    const ui::Ampulheta ampulheta;
    if (tipo_ == ConsultaHistorico) {
        mostra(historicoDoProduto(produto_));
        data::Database banco = abreBanco();
        // The totals come from a separate query and are kept, because the report prints them as
        // well as the caption.
        totais_ = totaisDoHistorico(banco, produto_);
        legenda_->setText(legendaDoHistorico(totais_));
        colunasDoHistorico();
    } else {
        // The period stays locked until Limpar, so the dates that the report later reads from the
        // boxes are those of the query.
        DadosSel_->setEnabled(false);
        const QDate inicio = dataDaCaixa(DataI_->text()).value_or(QDate(1900, 1, 1));
        const QDate fim = dataDaCaixa(DataF_->text()).value_or(QDate(3000, 12, 31));
        // Writes the dates back as they were used, so a fallback for an empty or invalid box
        // becomes visible: a blank start shows 01/01/1900.
        DataI_->setText(os::format(inicio, "dd/mm/yyyy"));
        DataF_->setText(os::format(fim, "dd/mm/yyyy"));
        mostra(porFuncionarioOuLoja(tipo_, inicio, fim));
        Lista_->setColumn(0, u"Código"_s, 1300);
        Lista_->setColumn(1, tipo_ == ConsultaLoja ? u"Loja"_s : u"Nome"_s, 4000);
        Lista_->setColumn(2, u"Valor Orçado"_s, 1300, formato("Currency"));
        Lista_->setColumn(3, u"Quantidade de Itens"_s, 1600);
        ui::alargaAoConteudo(*Lista_);
        legenda_->setText(tipo_ == ConsultaLoja ? u"Orçamento por Loja"_s : u"Orçamento por Funcionário"_s);
    }
    Lista_->setEnabled(true);
    Lista_->setFocus();
    // Reached only if the queries above succeeded, so the first time printing becomes available
    // consulta_ already holds a statement.
    MenImprime_->setEnabled(true);
}

void FrmConsOrc::reordena(int coluna)
{
    const ui::Ampulheta ampulheta;
    if (tipo_ != ConsultaHistorico)
        return;
    // The new statement also replaces consulta_, so a printout follows the order chosen here. For
    // a column that does not re-sort, only the column setup is applied again.
    if (colunaReordena(coluna))
        mostra(historicoDoProduto(produto_, coluna));
    colunasDoHistorico();
}

void FrmConsOrc::Limpar()
{
    // Undoes what escolheModo did for the mode in force: history only disabled boxes need closing,
    // while the period modes must bring back the product boxes and hide the frame.
    if (tipo_ == ConsultaHistorico) {
        CodProd_->setEnabled(false);
        DescProd_->setEnabled(false);
    } else if (tipo_ != 0) {
        for (QWidget* w : std::initializer_list<QWidget*>{CodProd_, DescProd_, LblCodProd_, LblDescProd_})
            w->show();
        // Processar disabled the frame; it is enabled again here for the next period query.
        DadosSel_->setEnabled(true);
        DadosSel_->hide();
    }
    Habilita_Botoes(true);
    for (QAction* a : {MenImprime_, MenCancel_, MenProcess_})
        a->setEnabled(false);
    Toolbar1_->setButtonEnabled(u"KeyProcessar"_s, false);
    Toolbar1_->setButtonEnabled(u"KeyCancelar"_s, false);
    legenda_->clear();
    CodProd_->clear();
    DescProd_->clear();
    Lista_->setEnabled(false);
    Lista_->hide();
    Lista_->clear();
    listaaux_->show();
}

// ---------------------------------------------------------------- the report

void FrmConsOrc::MenImprime_Click()
{
    // The method is public and can be called without the menu, so it checks for itself that there
    // is a result to print.
    if (!MenImprime_->isEnabled())
        return;
    data::Database banco = abreBanco();
    // Runs the statement again into its own recordset, so the report reads from the first row
    // whatever row the grid is on.
    data::Recordset linhas = banco.query(consulta_.sql, consulta_.valores);
    if (linhas.eof()) {
        ui::msgBox(u"Não existem informações a serem impressas !"_s, ui::MsgIcon::Exclamation, kTitulo);
        return;
    }
    if (ui::msgBox(u"Confirma Impressão da Consulta ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        != ui::Answer::Yes)
        return;
    app::Estado& estado = app::estado();
    RelatorioOrcamentos r;
    r.tipo = tipo_;
    r.dataI = DataI_->text();
    r.dataF = DataF_->text();
    r.qtdeTotal = totais_.quantidade;
    r.valorTotal = totais_.valor;
    r.papel = papelDoRelatorio();
    r.nomeLoja = estado.NomeLoja;
    r.hoje = QDate::currentDate();
    // The title is built from the fields of r, so they must be filled in before this line.
    estado.TextoDigitado = tituloDoRelatorio(r);
    const print::ChosenPrinter impressora(impressora_, app::pastaPdf());
    ui::imprime(*impressora, [&] { imprimeConsultaOrcamentos(*impressora, r, linhas); }, {kTitulo});
    // The grid ends on its last row, as the printout leaves the result.
    Lista_->recordsetModel()->fetchAll();
    Lista_->setCurrentRecord(Lista_->recordCount() - 1);
}

// ---------------------------------------------------------------- the boxes

bool FrmConsOrc::procuraProduto(QLineEdit* caixa)
{
    data::Database banco = abreBanco();
    data::Recordset itens = banco.openTable(u"CatItem"_s);
    // The index must be set before seek, which searches by it: the code box searches by code, the
    // description box by name.
    itens.setIndex(caixa == CodProd_ ? u"iCódigo"_s : u"iSóNome"_s);
    itens.seek(u"=", {caixa->text()});
    if (itens.noMatch())
        return false;
    // Both boxes are filled from the record found, so code and description belong to the same
    // product and take their stored spelling.
    DescProd_->setText(itens[u"Descrição"_s].toString());
    CodProd_->setText(itens[u"Coditem"_s].toString());
    return true;
}

bool FrmConsOrc::produtoEnter(QLineEdit* caixa)
{
    // The return value says whether Enter was consumed. An empty description lets the key pass on,
    // while an empty code just moves to the description box.
    const bool codigo = caixa == CodProd_;
    if (!codigo && caixa->text().isEmpty())
        return false;
    if (caixa->text().isEmpty() || procuraProduto(caixa)) {
        if (codigo)
            DescProd_->setFocus();
        return true;
    }
    // No exact match, so the typed text becomes the search for a pick list, which is given both
    // boxes to work with.
    const app::Procura p = codigo ? app::procuraItensPorCodigo(caixa->text(), app::Bloqueados::Dentro)
                                  : app::procuraItensPorDescricao(caixa->text(), app::Bloqueados::Dentro);
    QWidget* foco = codigo ? static_cast<QWidget*>(DescProd_) : CodProd_;
    setCursor(Qt::WaitCursor);
    app::preparaListaEscolha(p, app::TipoProcuraProdutos, CodProd_, DescProd_, this, foco);
    app::mostraListaEscolha();
    unsetCursor();
    if (codigo)
        DescProd_->setFocus();
    return true;
}

void FrmConsOrc::produtoSai(QLineEdit* caixa)
{
    if (caixa->text().trimmed().isEmpty() || caixa->text() == kTodos)
        return;
    // Text that matches no product empties both boxes, so a code is not left beside the
    // description of another product.
    if (!procuraProduto(caixa)) {
        CodProd_->clear();
        DescProd_->clear();
    }
}

// Handles Enter in a period box. A blank box first takes the text in vazio, so Enter on an empty
// start gives 01/01/1900 and moves on to the end date; an invalid date keeps the focus with its
// text selected. The key counts as consumed in each case.
bool FrmConsOrc::dataEnter(ui::MaskedEdit* caixa, const QString& vazio, bool segue)
{
    if (caixa->isBlank())
        caixa->setText(vazio);
    if (!dataDaCaixa(caixa->text())) {
        ui::msgBox(u"Data Inválida !"_s, ui::MsgIcon::Exclamation, kTitulo);
        caixa->selectAll();
        caixa->setFocus();
        return true;
    }
    caixa->setCursorPosition(0);
    if (segue)
        DataF_->setFocus();
    return true;
}

bool FrmConsOrc::eventFilter(QObject* watched, QEvent* event)
{
    auto* caixa = qobject_cast<QLineEdit*>(watched);
    if (!caixa)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::FocusIn) {
        // The mark is removed on entry so that typing starts from an empty box instead of adding
        // to it.
        if (caixa == DescProd_ && caixa->text() == kTodos)
            caixa->clear();
        // Queued so that the selection is made after the focus event is finished; a mouse click
        // would otherwise place the cursor and drop it.
        QMetaObject::invokeMethod(caixa, &QLineEdit::selectAll, Qt::QueuedConnection);
        return false;
    }
    if (event->type() == QEvent::FocusOut && (caixa == CodProd_ || caixa == DescProd_)) {
        // Only a move inside this window counts as leaving the box; a
        // window opening over it (the pick list, a message) does not.
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        // The isEnabled test leaves out a box that loses the focus because it was disabled, as
        // happens in Limpar.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason && caixa->isEnabled())
            ui::guarda([&] { produtoSai(caixa); });
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    // Up goes back to the first box of the pair: from description to code, from end date to start
    // date.
    if (tecla->key() == Qt::Key_Up && (caixa == DescProd_ || caixa == DataF_)) {
        QLineEdit* volta = caixa == DescProd_ ? CodProd_ : static_cast<QLineEdit*>(DataI_);
        volta->setCursorPosition(0);
        volta->setFocus();
        return true;
    }
    if (!enter)
        return false;
    // Starts as true so that if a handler fails inside ui::guarda, Enter still counts as consumed
    // and does not go on to the dialog.
    bool consumida = true;
    ui::guarda([&] {
        if (caixa == CodProd_ || caixa == DescProd_)
            consumida = produtoEnter(caixa);
        else if (caixa == DataI_)
            consumida = dataEnter(DataI_, u"01/01/1900"_s, true);
        else if (caixa == DataF_)
            consumida = dataEnter(DataF_, u"31/12/3000"_s, false);
    });
    return consumida;
}

void AbreConsOrc(QWidget* pai)
{
    FrmConsOrc janela(pai);
    ui::showModal(janela);
}

} // namespace reports
