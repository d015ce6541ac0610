/*
 * Runs a quick search in one of two kinds, fichas or items, and shows a chosen row in full. Ficha
 * and Estoque set the kind for the next search; BotBusca_Click runs the query, fills the list and
 * notes the kind of its rows apart from that choice. Keys typed in the list pass through
 * eventFilter to Lista_KeyUp, which locks the window with trava and opens the panel that fits the
 * rows; FechaZoom undoes both. PrimeiraTeclaLida ties these steps together: it must be false
 * whenever the list is filled or comes back, so that a leftover key release opens nothing.
 */
#include "app/FrmF2.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/procura.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "ui_FrmF2.h"
#include "app/titulo.h"

#include <QHash>
#include <QKeyEvent>
#include <QShowEvent>
#include <QStyle>

namespace app {

namespace {

const QString kTitulo = app::titulo();

// A Null becomes empty text, so its label stays blank.
QString comoGuardado(const data::Value& v) { return v.isNull() ? QString() : v.toString(); }

QString moeda(const data::Value& v)
{
    return v.isNull() ? QString() : os::format(v.toDouble(), "Currency");
}

QString codigoFicha(const data::Value& v)
{
    return v.isNull() ? QString() : os::format(v.toDouble(), "0000#");
}

QString numeroGeral(const data::Value& v)
{
    return v.isNull() ? QString() : os::format(v.toDouble(), "General Number");
}

// How the list shows each column it knows, by field name in lower case.
struct Coluna {
    int largura;
    // Left empty for columns whose values need no conversion of their own.
    ui::CellFormat formato;
    QString titulo;
};

// One table serves both kinds of search, built on the first call and kept afterwards. The keys
// must be in lower case because formataColunas lowers the field name before the lookup; a key with
// a capital would never match. The "expr..." keys have to equal the column names that the search
// statements return, and the detail panels read the same names.
const QHash<QString, Coluna>& colunas()
{
    static const QHash<QString, Coluna> tabela = {
        {QStringLiteral("código"), {600, codigoFicha, QStringLiteral("Código")}},
        {QStringLiteral("nome"), {4760, {}, QStringLiteral("Nome")}},
        {QStringLiteral("contato"), {3900, {}, QStringLiteral("Contato")}},
        {QStringLiteral("endereço"), {3900, {}, QStringLiteral("Endereço")}},
        {QStringLiteral("bairro"), {1950, {}, QStringLiteral("Bairro")}},
        {QStringLiteral("cidade"), {1950, {}, QStringLiteral("Cidade")}},
        {QStringLiteral("cep"), {1000, {}, QStringLiteral("C.E.P.")}},
        {QStringLiteral("estado"), {500, {}, QStringLiteral("U.F.")}},
        {QStringLiteral("telefone1"), {1600, {}, QStringLiteral("Telefone(1)")}},
        {QStringLiteral("ramal1"), {1100, {}, QStringLiteral("Ramal (1)")}},
        {QStringLiteral("fax"), {1600, {}, QStringLiteral("Fax")}},
        {QStringLiteral("ramal3"), {1100, {}, QStringLiteral("Ramal (F)")}},
        {QStringLiteral("email"), {5000, {}, QStringLiteral("Email")}},
        {QStringLiteral("expr1013"), {1470, {}, QStringLiteral("Cliente/Fornecedor")}},
        {QStringLiteral("expr1014"), {1400, {}, QStringLiteral("Bloqueado")}},
        {QStringLiteral("coditem"), {1300, {}, QStringLiteral("Código")}},
        {QStringLiteral("codorigem"), {1300, {}, QStringLiteral("Cód.Original")}},
        {QStringLiteral("descrição"), {4000, {}, QStringLiteral("Descrição")}},
        {QStringLiteral("preçovenda1"), {1550, moeda, QStringLiteral("Preço de Venda")}},
        {QStringLiteral("preçovenda2"), {1550, moeda, QStringLiteral("Preço de Venda (2)")}},
        {QStringLiteral("preçovenda3"), {1550, moeda, QStringLiteral("Preço de Venda (3)")}},
        {QStringLiteral("preçocompra"), {1550, moeda, QStringLiteral("Preço de Compra")}},
        {QStringLiteral("expr1007"), {1470, {}, QStringLiteral("Produto/Serviço")}},
        {QStringLiteral("tamanho"), {800, {}, QStringLiteral("Tamanho")}},
        {QStringLiteral("unidade"), {700, {}, QStringLiteral("Unidade")}},
        {QStringLiteral("atual"), {1300, numeroGeral, QStringLiteral("Qtde. na Loja")}},
        {QStringLiteral("bloq"), {1470, {}, QStringLiteral("Bloqueio")}},
    };
    return tabela;
}

// Qt gives the main Enter key and the one on the numeric keypad different codes, so both are
// tested.
bool ehEnter(int tecla) { return tecla == Qt::Key_Return || tecla == Qt::Key_Enter; }

} // namespace

FrmF2::FrmF2(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmF2>())
{
    ui_->setupUi(this);
    // No close box, no minimise or maximise button; the size never changes.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    ui::setFixedSizeTwips(this, 9480, 4980);

    QStyle* estilo = style();
    ui_->Toolbar1->setMovable(false);
    ui_->Toolbar1->addButton(QStringLiteral("KeyVoltar"), QStringLiteral("Voltar"),
                             estilo->standardIcon(QStyle::SP_ArrowBack));
    ui_->Toolbar1->addButton(QStringLiteral("KeyFicha"), QStringLiteral("Procurar Ficha"),
                             estilo->standardIcon(QStyle::SP_FileDialogInfoView));
    ui_->Toolbar1->addButton(QStringLiteral("KeyEstoque"), QStringLiteral("Procurar Estoque"),
                             estilo->standardIcon(QStyle::SP_FileDialogDetailedView));
    ui_->Toolbar1->setToolButtonStyle(Qt::ToolButtonIconOnly);

    // The toolbar and the menu lead to the same three methods, so a change in one of those holds
    // for both ways in.
    connect(ui_->Toolbar1, &ui::KeyedToolBar::buttonClicked, this, &FrmF2::Toolbar1_ButtonClick);
    connect(ui_->MenVolta, &QAction::triggered, this, &FrmF2::MenVolta_Click);
    connect(ui_->MenConsEstoque, &QAction::triggered, this, &FrmF2::Estoque);
    connect(ui_->MenConsFicha, &QAction::triggered, this, &FrmF2::Ficha);
    connect(ui_->BotBusca, &QPushButton::clicked, this, &FrmF2::BotBusca_Click);
    connect(ui_->Command1, &QPushButton::clicked, this, &FrmF2::FechaZoom);
    connect(ui_->Command2, &QPushButton::clicked, this, &FrmF2::FechaZoom);
    // The search box and the list send their key events through eventFilter first; without this
    // Enter would not move on from the box and no row could be opened.
    ui_->Text1->installEventFilter(this);
    ui_->Lista->installEventFilter(this);
    // Esc closes an open record's zoom, and otherwise leaves as "Voltar"
    // does; so does a close by the window manager.
    ui::guardaAlteracoes(this, {.titulo = kTitulo,
                                .sai = [this] { MenVolta_Click(); },
                                .painel = [this] { return ui::executaPrimeiro({ui_->Command1, ui_->Command2}); }});

    Form_Load();
}

FrmF2::~FrmF2() = default;

void FrmF2::Form_Load() { centraNaTela(this); }

// The set-up runs on the first real showing only. Spontaneous events come from the window system,
// for example when the window is restored, and exibida_ stops later showings of the same object,
// which therefore keep their kind, text and rows.
void FrmF2::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous() || exibida_)
        return;
    exibida_ = true;
    ui_->LblOQue->setText(QStringLiteral("Busca Rápida de Itens"));
    Estoque();
    // The field starts as true, so it is cleared here: a key released in the list counts only
    // after a press that the list itself received.
    PrimeiraTeclaLida = false;
}

// Changes only what the next search looks for. Rows already on show stay, and tipoDaLista_ still
// holds their kind, so Enter keeps opening the right panel for them.
void FrmF2::Ficha()
{
    TipoBusca = TipoProcuraFichas;
    ui_->Text1->setEnabled(true);
    ui_->Lista->setEnabled(true);
    ui_->BotBusca->setEnabled(true);
    ui_->LblTexto->setText(QStringLiteral("Nome :"));
    ui_->Text1->setFocus(Qt::OtherFocusReason);
    ui_->LblOQue->setText(QStringLiteral("Busca Rápida de Fichas"));
}

// The counterpart of Ficha for products and services, and the kind that the first showing selects.
void FrmF2::Estoque()
{
    TipoBusca = TipoProcuraProdutos;
    ui_->Text1->setEnabled(true);
    ui_->Lista->setEnabled(true);
    ui_->BotBusca->setEnabled(true);
    ui_->LblTexto->setText(QStringLiteral("Item :"));
    ui_->Text1->setFocus(Qt::OtherFocusReason);
    ui_->LblOQue->setText(QStringLiteral("Busca Rápida de Itens"));
}

void FrmF2::Toolbar1_ButtonClick(const QString& key)
{
    // The key is lowered before the comparison, so "KeyFicha", as the constructor registers it,
    // matches "keyficha". An unknown key does nothing.
    const QString k = key.toLower();
    if (k == QLatin1String("keyvoltar"))
        MenVolta_Click();
    else if (k == QLatin1String("keyficha"))
        Ficha();
    else if (k == QLatin1String("keyestoque"))
        Estoque();
}

// Calls done directly because reject is overridden to do nothing; the toolbar, the menu and the
// close guard all leave through here.
void FrmF2::MenVolta_Click() { QDialog::done(QDialog::Accepted); }

// Replaces the rows on show with those of a new search. The old rows are dropped before the query
// runs, so after a failure the list is empty and not left with the results of an earlier text.
void FrmF2::BotBusca_Click()
{
    if (TipoBusca != TipoProcuraFichas && TipoBusca != TipoProcuraProdutos)
        return;
    ui::DataGrid* lista = ui_->Lista;
    lista->clear();
    // Zero makes Lista_KeyUp ignore the list until a query has succeeded.
    tipoDaLista_ = 0;
    const QString texto = ui_->Text1->text();
    const Procura procura = TipoBusca == TipoProcuraFichas ? buscaRapidaFichas(texto) : buscaRapidaItens(texto);
    try {
        data::Database db = data::Database::open(db::databasePath(estado().CaminhoDados));
        lista->setRecordset(db.query(procura.sql, procura.valores));
        // Reached only when both the opening and the query went through without an error.
        tipoDaLista_ = TipoBusca;
    } catch (const data::Error& erro) {
        lista->clear();
        ui::msgBox(erro.message(),
                   ui::MsgButtons::Ok | ui::MsgIcon::Critical, kTitulo);
        PrimeiraTeclaLida = false;
        return;
    }
    // Must follow setRecordset, since the columns are found by the field names of the new result.
    formataColunas();
    lista->viewport()->update();
    if (lista->recordCount() > 0) {
        lista->setFocus(Qt::OtherFocusReason);
        // Makes the first row current, so that Enter has a record to open without any further
        // movement.
        lista->setCurrentRecord(0);
    } else {
        ui::msgBox(QStringLiteral("Não foi encontrado nenhum registro que atenda a esta condição !"),
                   ui::MsgButtons::Ok | ui::MsgIcon::Information, kTitulo);
    }
    PrimeiraTeclaLida = false;
}

// Gives each known column its heading, width and format by field name, not by position, so the
// order of the columns in a statement is free. For example, "PreçoVenda1" is looked up as
// "preçovenda1" and gets the heading "Preço de Venda", width 1550 and the moeda format. Names not
// in the table are passed over.
void FrmF2::formataColunas()
{
    ui::DataGrid* lista = ui_->Lista;
    const auto* model = lista->recordsetModel();
    for (int c = 0; c < model->columnCount(); ++c) {
        const auto it = colunas().constFind(model->fieldName(c).toLower());
        if (it == colunas().constEnd())
            continue;
        lista->setColumn(c, it->titulo, it->largura, it->formato);
    }
}

bool FrmF2::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int tecla = static_cast<QKeyEvent*>(event)->key();
        // Any key counts here, not only Enter: pressing an arrow key also makes the next release
        // of Enter valid.
        if (watched == ui_->Lista)
            PrimeiraTeclaLida = true;
        if (watched == ui_->Text1 && ehEnter(tecla)) {
            // Enter only moves on to "&Busca"; the search waits for its click.
            ui_->BotBusca->setFocus(Qt::TabFocusReason);
            return true;
        }
        // Enter in the list acts when it is released (below); here it must
        // not reach the window's default button.
        if (watched == ui_->Lista && ehEnter(tecla))
            return true;
    } else if (event->type() == QEvent::KeyRelease && watched == ui_->Lista) {
        // The release is handled and then still passed on to the base class, unlike the Enter
        // presses above.
        Lista_KeyUp(static_cast<QKeyEvent*>(event)->key());
    }
    return QDialog::eventFilter(watched, event);
}

// A key acts when it is released, once its press reached the list since
// it was filled or shown again: the release of the Enter that pressed
// "&Busca" or "&Voltar" picks nothing, the first Enter typed in the list
// picks.
void FrmF2::Lista_KeyUp(int keyCode)
{
    if (!PrimeiraTeclaLida)
        return;
    // The panels read the current row, so there must be rows of a known kind and one of them
    // selected.
    if (tipoDaLista_ == 0 || ui_->Lista->recordCount() == 0 || ui_->Lista->currentRecord() < 0)
        return;
    if (!ehEnter(keyCode))
        return;

    // Locks the window before the panel appears. This also hides the list, but its rows and
    // current record remain and are read just below.
    trava(true);
    // The panel follows the kind of the rows on show, which differs from
    // the kind chosen when it was switched after the search.
    QFrame* painel = nullptr;
    QPushButton* voltar = nullptr;
    if (tipoDaLista_ == TipoProcuraFichas) {
        mostraFicha();
        painel = ui_->ZoomFicha;
        voltar = ui_->Command1;
    } else {
        mostraEstoque();
        painel = ui_->ZoomEstoque;
        voltar = ui_->Command2;
    }
    // The panel takes over the vertical place of the hidden list and keeps its own horizontal one:
    // with the panel at x 120 and the list at y 900, it moves to 120, 900.
    const QRect lugar = ui::geometryTwips(ui_->Lista);
    ui::moveTwips(painel, ui::geometryTwips(painel).x(), lugar.y());
    painel->show();
    painel->raise();
    // The panel's own button takes the focus, as the list and the search box are disabled by now.
    voltar->setFocus(Qt::OtherFocusReason);
}

// Switches all the controls outside the panels together, so each call with true needs a later one
// with false; FechaZoom makes it. A new button or menu entry that must not work over an open panel
// has to be added here.
void FrmF2::trava(bool travada)
{
    for (const char* key : {"KeyVoltar", "KeyFicha", "KeyEstoque"})
        ui_->Toolbar1->setButtonEnabled(QString::fromLatin1(key), !travada);
    ui_->Text1->setEnabled(!travada);
    ui_->BotBusca->setEnabled(!travada);
    ui_->MenVolta->setEnabled(!travada);
    ui_->MenConsEstoque->setEnabled(!travada);
    ui_->MenConsFicha->setEnabled(!travada);
    ui_->Lista->setEnabled(!travada);
    ui_->Lista->setVisible(!travada);
}

namespace {

// Reads a field of the current row by name, without regard to case. A column that the statement
// lacks gives an empty value, which leaves its label blank and raises no error; if two columns
// share a name, the first one counts.
data::Value campo(const ui::DataGrid* lista, const QString& nome)
{
    const auto* model = lista->recordsetModel();
    for (int c = 0; c < model->columnCount(); ++c)
        if (model->fieldName(c).compare(nome, Qt::CaseInsensitive) == 0)
            return lista->value(c);
    return {};
}

} // namespace

// Copies the current row into the ficha panel. The values appear as stored, so the code lacks the
// pattern that codigoFicha gives it in the list. The names go through fromUtf8 because some, such
// as "Endereço", hold accented letters.
void FrmF2::mostraFicha()
{
    const ui::DataGrid* l = ui_->Lista;
    auto mostra = [l](QLabel* rotulo, const char* nome) {
        rotulo->setText(comoGuardado(campo(l, QString::fromUtf8(nome))));
    };
    mostra(ui_->FCodigo, "Código");
    mostra(ui_->FTipo, "expr1013");
    mostra(ui_->FBloqueio, "expr1014");
    mostra(ui_->FNome, "Nome");
    mostra(ui_->FContato, "Contato");
    mostra(ui_->FEndereco, "Endereço");
    mostra(ui_->FBairro, "Bairro");
    mostra(ui_->FCidade, "Cidade");
    mostra(ui_->FEstado, "Estado");
    mostra(ui_->FCep, "Cep");
    mostra(ui_->FEmail, "Email");
    mostra(ui_->FTelefone1, "Telefone1");
    mostra(ui_->FRamal1, "Ramal1");
    mostra(ui_->FFax, "Fax");
    mostra(ui_->FRamal3, "Ramal3");
}

// Fills the item panel in the same way, except that the four prices pass through moeda, as they do
// in the list. The quantity is shown as stored, without the list's number format.
void FrmF2::mostraEstoque()
{
    const ui::DataGrid* l = ui_->Lista;
    auto mostra = [l](QLabel* rotulo, const char* nome, bool dinheiro = false) {
        const data::Value v = campo(l, QString::fromUtf8(nome));
        rotulo->setText(dinheiro ? moeda(v) : comoGuardado(v));
    };
    mostra(ui_->ECodigo, "Coditem");
    mostra(ui_->ETipo, "expr1007");
    mostra(ui_->EBloqueio, "Bloq");
    mostra(ui_->ECodOrigem, "CodOrigem");
    mostra(ui_->EDescricao, "Descrição");
    mostra(ui_->ETamanho, "Tamanho");
    mostra(ui_->EUnidade, "Unidade");
    mostra(ui_->EPreco1, "PreçoVenda1", true);
    mostra(ui_->EPreco2, "PreçoVenda2", true);
    mostra(ui_->EPreco3, "PreçoVenda3", true);
    mostra(ui_->EPrecoCompra, "PreçoCompra", true);
    mostra(ui_->EQuantidade, "Atual");
}

// Serves the buttons of both panels, so it hides both without asking which one was open.
void FrmF2::FechaZoom()
{
    // Comes before setFocus below, because a hidden or disabled list cannot take the focus.
    trava(false);
    ui_->ZoomFicha->hide();
    ui_->ZoomEstoque->hide();
    ui_->Lista->setFocus(Qt::OtherFocusReason);
    // The Enter that pressed the panel's button may be released over the list; with the flag
    // cleared, that release does not open the panel again.
    PrimeiraTeclaLida = false;
}

} // namespace app
