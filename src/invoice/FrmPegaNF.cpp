/*
 * Runs the dialog that takes the fiscal data of one sale's invoice, prints it and then captures
 * the number of each sheet printed. AbreFrmPegaNF builds the window, and Ativa must accept the
 * sale before it is shown. entrada() gathers the fields into one EntradaNF; ImprimirNF prints from
 * it and, once sheets came out, opens the Receita_ panel, where Avanca, Retrocede and Ok work on
 * numeros_, one entry for each of impressao_.Folhas, until GravaNumerosNF accepts them. The cancel
 * and query panels cover the same area and lock the menus and toolbar while open. FrmModNF is a
 * small second dialog that picks the invoice model.
 */
#include "invoice/FrmPegaNF.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "invoice/registro_nf.h"
#include "invoice/texto_nf.h"
#include "platform/data/convert.h"
#include "platform/data/recordset.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/lista_larga.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace invoice {

namespace {

// Read once, when the program's statics are initialised: a title that changed later would reach
// the window captions, which call app::titulo() again, but not these messages.
const QString Titulo = app::titulo();

void aviso(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, Titulo);
}

// A static inside a function is built at its first use, so DefineAberturaFatura may be called from
// anywhere, even while other statics are being initialised. It holds an empty function until then,
// which MenFatura tests for.
AberturaFatura& aberturaFatura()
{
    static AberturaFatura abre;
    return abre;
}

QString simNao(const data::Value& v) { return v.toBool() ? u"Sim"_s : u"Não"_s; }

// This text is also a key: Carrega_Naturezas fills the lists with it and MenDados finds a saved
// nature by building the same line again, so both must go on using this one function. The padding
// lengthens short texts but cuts none, so a Natureza over 30 characters pushes the rest of its
// line to the right.
QString linhaNatureza(const data::Recordset& r)
{
    return r[u"CFOP"_s].toString().leftJustified(10) + u" - "_s + r[u"Natureza"_s].toString().leftJustified(30)
           + u"   -   Cálculos de ISS:"_s + simNao(r[u"CalculaISS"_s]) + u"  -  ICMS:"_s
           + simNao(r[u"CalculaICMS"_s]) + u"  -  IPI:"_s + simNao(r[u"CalculaIPI"_s]) + u"  -  Código:"_s
           + r[u"Código"_s].toString();
}

// The object name is how the box is reached later, by campo(), entrada() and MenDados, so it has
// to match the text they look up. A limite of 0 leaves Qt's own maximum length in place.
QLineEdit* caixa(QWidget* pai, const QString& nome, int limite = 0)
{
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    if (limite > 0)
        e->setMaxLength(limite);
    return e;
}

QComboBox* lista(QWidget* pai, const QString& nome, const QStringList& itens = {})
{
    auto* c = new QComboBox(pai);
    c->setObjectName(nome);
    // Sized by its frame's grid, not by its longest item, so the captions
    // beside it keep their room.
    c->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    c->setMinimumContentsLength(8);
    c->addItems(itens);
    return c;
}

// A nature of operation's line is wider than the window: the box shows its
// start, the list open shows every line whole.
QComboBox* listaDeNaturezas(QWidget* pai, const QString& nome)
{
    auto* c = new ui::ListaLarga(pai);
    c->setObjectName(nome);
    return c;
}

// A list of a few short items: never narrower than its longest item.
QComboBox* listaCurta(QWidget* pai, const QString& nome, const QStringList& itens)
{
    QComboBox* c = lista(pai, nome, itens);
    c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Measured last, because the hint depends on both the items and the size policy set before it.
    c->setMinimumWidth(c->sizeHint().width());
    return c;
}

// A button of a frame; Enter in the frame's boxes never presses it.
QPushButton* botao(QWidget* pai, const QString& nome, const QString& texto, std::function<void()> clique)
{
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    // The connection holds its own copy of clique, and having the button as its context ends it
    // together with the button.
    QObject::connect(b, &QPushButton::clicked, b, [clique] { ui::guarda(clique, Titulo); });
    return b;
}

QString ordinal(int n) { return QString::number(n) + u"ª"_s; }

} // namespace

// Sets the one function shared by every invoice window; a later call replaces the earlier one, and
// an empty function turns the invoice window's "Imprimir Fatura" into a command that does nothing.
void DefineAberturaFatura(AberturaFatura abre) { aberturaFatura() = std::move(abre); }

// Builds every widget but puts no data of the sale in them: that is Ativa's part, to be called
// before the window is shown. The window flags ask for a title bar alone, without a close button.
FrmPegaNF::FrmPegaNF(const VendaNF& venda, const QString& NomeCli, const QString& TotalCompra, QWidget* pai)
    : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      venda_(venda), nomeCli_(NomeCli), totalCompra_(TotalCompra),
      banco_(data::Database::open(db::databasePath(app::estado().CaminhoDados)))
{
    setObjectName(u"FrmPegaNF"_s);
    setWindowTitle(app::titulo() + u" -  Impressão da Nota Fiscal"_s);
    setStyleSheet(u"QDialog#FrmPegaNF { background: rgb(192, 192, 192); }"_s);
    auto* base = new QVBoxLayout(this);
    base->setContentsMargins(0, 0, 0, 0);
    montaMenus();
    // montaMenus keeps no pointer to its bar, so the bar is looked up as a child of the window.
    // The call above has to come first, or there would be nothing to find.
    base->setMenuBar(findChild<QMenuBar*>());
    auto* area = new QWidget(this);
    base->addWidget(area);

    toolbar_ = new ui::KeyedToolBar(area);
    toolbar_->setObjectName(u"Toolbar1"_s);
    toolbar_->addButton(u"KeyVoltar"_s, u"Voltar"_s);
    toolbar_->addButton(u"KeyImprimir"_s, u"Imprimir NF"_s);
    toolbar_->addButton(u"KeyFatura"_s, u"Imprimir Fatura"_s);
    toolbar_->setFocusPolicy(Qt::NoFocus);
    ui::setGeometryTwips(toolbar_, 0, 0, 3600, 630);
    connect(toolbar_, &ui::KeyedToolBar::buttonClicked, this, [this](const QString& k) {
        ui::guarda([&] { toolbar(k); }, Titulo);
    });

    Venda_ = new QLabel(area);
    Venda_->setObjectName(u"Venda"_s);
    Venda_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Venda_->setStyleSheet(u"color: red; font-size: 13.5pt;"_s);
    ui::setGeometryTwips(Venda_, 3600, 0, 7095, 375);
    Cliente_ = new QLabel(area);
    Cliente_->setObjectName(u"Cliente"_s);
    Cliente_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Cliente_->setStyleSheet(u"font-size: 12pt;"_s);
    ui::setGeometryTwips(Cliente_, 3600, 375, 7095, 375);

    montaEntrada();
    for (QFrame* f : {Frame3_, Frame2_, Frame1_})
        f->setParent(area);
    // The three frames are stacked by hand: Frame3_ starts at 840 and is 2970 high, so Frame2_
    // starts at 3810; with its 1290, Frame1_ starts at 5100. A change to one height means moving
    // every frame below it.
    ui::setGeometryTwips(Frame3_, 120, 840, 10575, 2970);
    ui::setGeometryTwips(Frame2_, 120, 3810, 10575, 1290);
    ui::setGeometryTwips(Frame1_, 120, 5100, 10575, 2265);
    montaReceita();
    montaCancela();
    montaConsulta();
    for (QFrame* f : {Receita_, CancelaNF_, Consulta_}) {
        f->setParent(area);
        f->setFrameShape(QFrame::Panel);
        // A child widget paints no background by default; without this the entry fields under the
        // panel would show through it.
        f->setAutoFillBackground(true);
        ui::setGeometryTwips(f, 120, 840, 10575, 6450);
        f->hide();
    }

    auto* walk = new ui::FieldWalk(this);
    for (QLineEdit* m : {findChild<QLineEdit*>(u"Frete"_s), findChild<QLineEdit*>(u"Seguro"_s),
                         findChild<QLineEdit*>(u"Despesas"_s)}) {
        // The money fields share one filter and one check, so text that passed confereValor has
        // been rewritten as currency when ImprimirNF collects it.
        ui::setKeyFilter(m, ui::decimalKeys());
        ui::setRefusalMessage(m, [] { aviso(u"Valor inválido"_s); });
        walk->setCheck(m, [this, m] { return confereValor(m); });
    }
    walk->setCheck(Emissao_, [this] { return confereData(); });
    walk->setCheck(NumeroNF_, [this] { return guardaNumero(); });
    // These two boxes only show text, one being disabled and the other read only, so there is
    // nothing to stop at or check in them.
    walk->remove(TxtTransporte_);
    walk->remove(Valor_);
    // eventFilter gives these three boxes their special keys and focus behaviour: printing on
    // Enter in the last observation, and padding or clearing in the two number boxes.
    findChild<QLineEdit*>(u"Obs3"_s)->installEventFilter(this);
    Num_->installEventFilter(this);
    NFCancelar_->installEventFilter(this);

    // What the clerk typed of the invoice goes only on a question; the
    // capture of the printed numbers is left only by writing them.
    guarda_ = ui::guardaAlteracoes(
        this, {.pendentes = [this] { return !capturando() && guarda_->digitado(); },
               .titulo = Titulo,
               .cancela = [this] { Voltar(); },
               .painel = [this] {
                   return ui::executaPrimeiro({CancelaNF_->findChild<QPushButton*>(u"BotV"_s),
                                               Consulta_->findChild<QPushButton*>(u"Command1"_s)});
               }});
    // Esc with nothing typed goes back as "Volta" does (not while the
    // printed numbers are captured).
    ui::escVolta(this, {MenVolta_});

    ui::setFixedSizeTwips(this, 10935, 8160);
    app::centraNaTela(this);
    if (pai) {
        // The Close event goes to the top-level window, not to a widget inside it, so window() is
        // what eventFilter has to watch to keep it open during the capture.
        janelaAbaixo_ = pai->window();
        janelaAbaixo_->installEventFilter(this);
    }
}

FrmPegaNF::~FrmPegaNF() = default;

void FrmPegaNF::montaMenus()
{
    auto* barra = new QMenuBar(this);
    MenVolta_ = barra->addAction(u"&Volta"_s);
    MenVolta_->setObjectName(u"MenVolta"_s);
    connect(MenVolta_, &QAction::triggered, this, [this] { ui::guarda([&] { Voltar(); }, Titulo); });
    MenPara_ = barra->addMenu(u"&Parâmetros"_s);
    MenPara_->setObjectName(u"MenPara"_s);
    // Each entry stores a copy of f, since this helper's parameters are long gone when the entry
    // is chosen. Errors thrown by f are handled in ui::guarda, around the call.
    auto acao = [&](const char* nome, const QString& texto, std::function<void()> f) {
        QAction* a = MenPara_->addAction(texto);
        a->setObjectName(QString::fromUtf8(nome));
        connect(a, &QAction::triggered, this, [f] { ui::guarda(f, Titulo); });
    };
    acao("MenImprimir", u"&Imprimir"_s, [this] { ImprimirNF(); });
    acao("MenDados", u"&Dados da Impressão Anterior"_s, [this] { MenDados(); });
    acao("MenModelo", u"Selecionar Modelo de &N.F."_s, [this] { MenModelo(); });
    MenPara_->addSeparator();
    acao("MenCancela", u"&Cancela Nota Fiscal"_s, [this] { abreCancela(); });
    acao("MenConsulta", u"Con&sulta Nota Fiscal"_s, [this] { abreConsulta(); });
    MenPara_->addSeparator();
    acao("MenFatura", u"Imprimir &Fatura"_s, [this] { MenFatura(); });
}

// Builds the entry frames as children of the window; the constructor moves them into its area
// afterwards. The fields are created in reading order, which Qt takes as the default tab order, so
// moving a creation line also changes the way the keyboard travels. Obs3 comes last, which is why
// Enter there can start the print.
void FrmPegaNF::montaEntrada()
{
    Frame3_ = new QFrame(this);
    Frame3_->setObjectName(u"Frame3"_s);
    Frame2_ = new QFrame(this);
    Frame2_->setObjectName(u"Frame2"_s);
    Frame1_ = new QFrame(this);
    Frame1_->setObjectName(u"Frame1"_s);
    for (QFrame* f : {Frame3_, Frame2_, Frame1_})
        f->setFrameShape(QFrame::Box);

    // Three captions and three fields side by side: the lists of short items
    // take the width of their items (no less) and the columns sit close, so
    // every caption keeps its whole width in the frame.
    auto* g3 = new QGridLayout(Frame3_);
    g3->setContentsMargins(6, 4, 6, 4);
    g3->setVerticalSpacing(2);
    g3->setHorizontalSpacing(4);
    auto rotulo = [](QWidget* pai, const QString& t) { return new QLabel(t, pai); };
    Label1_0 = rotulo(Frame3_, u"Natureza da Operação :"_s);
    Label1_0->setObjectName(u"Label1_0"_s);
    Natureza_ = listaDeNaturezas(Frame3_, u"Natureza"_s);
    g3->addWidget(Label1_0, 0, 0);
    g3->addWidget(Natureza_, 0, 1, 1, 5);
    Label1_22 = rotulo(Frame3_, u"Natureza p/Serviço :"_s);
    Label1_22->setObjectName(u"Label1_22"_s);
    Natureza2_ = listaDeNaturezas(Frame3_, u"Natureza2"_s);
    g3->addWidget(Label1_22, 1, 0);
    g3->addWidget(Natureza2_, 1, 1, 1, 5);
    // Stay hidden until Ativa finds both products and services in the sale.
    Label1_22->hide();
    Natureza2_->hide();
    g3->addWidget(rotulo(Frame3_, u"I.E. do Subst. Tribut. :"_s), 2, 0);
    g3->addWidget(caixa(Frame3_, u"IEST"_s, 20), 2, 1);
    g3->addWidget(rotulo(Frame3_, u"Data Emissão :"_s), 2, 2);
    Emissao_ = new ui::MaskedEdit(u"##/##/####"_s, Frame3_);
    Emissao_->setObjectName(u"Emissão"_s);
    // Room for one digit more than the ten characters of a date, and 12 pixels on top, so the
    // filled mask is not cut.
    Emissao_->setMinimumWidth(Emissao_->fontMetrics().horizontalAdvance(u"00/00/00000"_s) + 12);
    g3->addWidget(Emissao_, 2, 3);
    g3->addWidget(rotulo(Frame3_, u"Saída/Entrada :"_s), 2, 4);
    // The order of the items matters: entrada() passes on the position, Ativa resets to 0, and
    // MenDados puts a saved "S" at 0 and anything else at 1. RC_ below works the same way with
    // "C".
    ES_ = listaCurta(Frame3_, u"ES"_s, {u"Saída"_s, u"Entrada"_s});
    g3->addWidget(ES_, 2, 5);
    g3->addWidget(rotulo(Frame3_, u"Revenda/Consumidor :"_s), 3, 0);
    RC_ = listaCurta(Frame3_, u"RC"_s, {u"Consumidor"_s, u"Revenda"_s});
    g3->addWidget(RC_, 3, 1);
    g3->addWidget(rotulo(Frame3_, u"Para indústria :"_s), 3, 2);
    Reduzido_ = lista(Frame3_, u"Reduzido"_s, {u"ICMS Normal (Sobre IPI)"_s, u"ICMS Reduzido (Sem IPI)"_s});
    g3->addWidget(Reduzido_, 3, 3, 1, 3);
    g3->addWidget(rotulo(Frame3_, u"Valor do Frete :"_s), 4, 0);
    g3->addWidget(caixa(Frame3_, u"Frete"_s), 4, 1);
    g3->addWidget(rotulo(Frame3_, u"Valor do Seguro :"_s), 4, 2);
    g3->addWidget(caixa(Frame3_, u"Seguro"_s), 4, 3);
    g3->addWidget(rotulo(Frame3_, u"Despesas Acessórias :"_s), 4, 4);
    g3->addWidget(caixa(Frame3_, u"Despesas"_s), 4, 5);
    g3->addWidget(rotulo(Frame3_, u"Transportadora :"_s), 5, 0);
    Transporte_ = lista(Frame3_, u"Transporte"_s);
    g3->addWidget(Transporte_, 5, 1, 1, 5);
    TxtTransporte_ = caixa(Frame3_, u"TxtTransporte"_s);
    TxtTransporte_->setEnabled(false);
    // Fixed colours keep the carrier's address readable, as a disabled box would otherwise be
    // drawn greyed out.
    TxtTransporte_->setStyleSheet(u"background: white; color: darkblue;"_s);
    g3->addWidget(TxtTransporte_, 6, 1, 1, 5);
    // This signal also fires when code changes the index, not only on a choice by the user.
    // Carrega_Transportadoras blocks it for that reason, and it stays silent when the index is set
    // to the value it already has, which MenDados allows for.
    connect(Transporte_, &QComboBox::currentIndexChanged, this,
            [this] { ui::guarda([&] { Transporte_Click(); }, Titulo); });

    auto* g2 = new QGridLayout(Frame2_);
    g2->setContentsMargins(6, 4, 6, 4);
    g2->setVerticalSpacing(2);
    g2->addWidget(rotulo(Frame2_, u"Placa do Veículo :"_s), 0, 0);
    g2->addWidget(caixa(Frame2_, u"Placa"_s, 8), 0, 1);
    g2->addWidget(rotulo(Frame2_, u"U.F. :"_s), 0, 2);
    // "Nenhum" has to stay first: position 0 is what Ativa resets to and what MenDados falls back
    // on when the saved state is not in the list.
    UF_ = lista(Frame2_, u"UF"_s,
                {u"Nenhum"_s, u"AC"_s, u"AL"_s, u"AM"_s, u"AP"_s, u"BA"_s, u"CE"_s, u"DF"_s, u"ES"_s, u"GO"_s,
                 u"MA"_s, u"MG"_s, u"MS"_s, u"MT"_s, u"PA"_s, u"PB"_s, u"PE"_s, u"PI"_s, u"PR"_s, u"RJ"_s,
                 u"RN"_s, u"RO"_s, u"RR"_s, u"RS"_s, u"SC"_s, u"SE"_s, u"SP"_s, u"TO"_s});
    g2->addWidget(UF_, 0, 3);
    g2->addWidget(rotulo(Frame2_, u"Frete :"_s), 0, 4);
    Frete12_ = listaCurta(Frame2_, u"Frete12"_s, {u"1 - Emitente"_s, u"2 - Destinatário"_s});
    g2->addWidget(Frete12_, 0, 5);
    g2->addWidget(rotulo(Frame2_, u"S/Pedido :"_s), 0, 6);
    g2->addWidget(caixa(Frame2_, u"SPedido"_s, 20), 0, 7);
    // Caption, object name, longest text, row and column of the caption; the box goes one column
    // to its right. "Espécie" at row 1, column 2 thus has its box at row 1, column 3.
    const std::tuple<const char*, const char*, int, int, int> volumes[] = {
        {"Quantidade :", "Quantidade", 15, 1, 0}, {"Espécie :", "Espécie", 15, 1, 2},
        {"Marca :", "Marca", 15, 1, 4},           {"N/Pedido :", "NPedido", 20, 1, 6},
        {"Número :", "Número", 15, 2, 0},         {"Peso Bruto :", "Bruto", 25, 2, 2},
        {"Peso Líquido :", "Líquido", 25, 2, 4}};
    for (const auto& [rot, nome, lim, l, c] : volumes) {
        QLabel* r = rotulo(Frame2_, QString::fromUtf8(rot));
        // Wrapped in a QByteArray so that the texts are compared and not the two pointers.
        if (QByteArray(nome) == "NPedido")
            r->setObjectName(u"Label7"_s);
        g2->addWidget(r, l, c);
        g2->addWidget(caixa(Frame2_, QString::fromUtf8(nome), lim), l, c + 1);
    }

    auto* g1 = new QGridLayout(Frame1_);
    g1->setContentsMargins(6, 4, 6, 4);
    g1->setVerticalSpacing(2);
    g1->addWidget(rotulo(Frame1_, u"Local de Entrega :"_s), 0, 0);
    g1->addWidget(caixa(Frame1_, u"Local1"_s, 45), 0, 1, 1, 2);
    g1->addWidget(caixa(Frame1_, u"Local2"_s, 45), 0, 3, 1, 2);
    g1->addWidget(rotulo(Frame1_, u"Informações Complementares :"_s), 1, 0);
    for (int i = 1; i <= 3; ++i)
        g1->addWidget(caixa(Frame1_, u"IC%1"_s.arg(i), 30), 1, i + 0, 1, 1);
    g1->addWidget(rotulo(Frame1_, u"Observação :"_s), 2, 0);
    // Obs1 lands on row 2, beside its caption, and Obs3 on row 4, each across four columns.
    for (int i = 1; i <= 3; ++i)
        g1->addWidget(caixa(Frame1_, u"Obs%1"_s.arg(i), 60), 1 + i, 1, 1, 4);
}

// Builds the panel that asks for the number of each printed sheet. It holds a single pair of boxes
// for all sheets: mostraFolha swaps their contents as FolhaAtual moves, and the numbers themselves
// are kept in numeros_.
void FrmPegaNF::montaReceita()
{
    Receita_ = new QFrame(this);
    Receita_->setObjectName(u"Receita"_s);
    auto* g = new QGridLayout(Receita_);
    Titulo_ = new QLabel(u"Título"_s, Receita_);
    Titulo_->setObjectName(u"Título"_s);
    Titulo_->setStyleSheet(u"font-size: 13.5pt; font-weight: bold;"_s);
    g->addWidget(Titulo_, 0, 0, 1, 2);
    g->addWidget(botao(Receita_, u"Retrocede"_s, u"< &Retrocede"_s, [this] { Retrocede(); }), 0, 2);
    g->addWidget(botao(Receita_, u"Avança"_s, u"&Avança >"_s, [this] { Avanca(); }), 0, 3);
    auto* rot = new QLabel(u"Digite o número da N.F. cujo valor resulta em :"_s, Receita_);
    rot->setStyleSheet(u"font-weight: bold; font-size: 12pt;"_s);
    g->addWidget(rot, 1, 0, 1, 2);
    Valor_ = caixa(Receita_, u"Valor"_s);
    // Shows the text of the sheet in impressao_.Folhas, by which the user tells which paper the
    // number belongs to, so it takes neither typing nor focus.
    Valor_->setReadOnly(true);
    Valor_->setFocusPolicy(Qt::NoFocus);
    g->addWidget(Valor_, 1, 2, 1, 2);
    NumeroNF_ = caixa(Receita_, u"NúmeroNF"_s, 6);
    NumeroNF_->setStyleSheet(u"font-size: 13.5pt;"_s);
    g->addWidget(NumeroNF_, 2, 0, 1, 4);
    g->addWidget(new QLabel(u"Este número será utilizado para geração do arquivo para Receita Federal"_s, Receita_),
                 3, 1, 1, 3);
    g->addWidget(botao(Receita_, u"Ok"_s, u"&Grava Números das Notas Fiscais"_s, [this] { Ok(); }), 4, 0, 1, 4);
}

void FrmPegaNF::montaCancela()
{
    CancelaNF_ = new QFrame(this);
    CancelaNF_->setObjectName(u"CancelaNF"_s);
    auto* g = new QGridLayout(CancelaNF_);
    // Inside this method the label hides the function aviso(), so a message cannot be shown from
    // here by that name.
    auto* aviso = new QLabel(
        u"Através desta opção você estará informando ao sistema os números das Notas Fiscais canceladas. Estas "
        "informações serão utilizadas  no arquivo a ser enviado à Receita Federal, caso você seja obrigado a "
        "fornecer este arquivo."_s,
        CancelaNF_);
    aviso->setWordWrap(true);
    g->addWidget(aviso, 0, 0, 1, 2);
    g->addWidget(new QLabel(u"Digite o Número da N.F. a ser cancelada :"_s, CancelaNF_), 1, 0);
    NFCancelar_ = caixa(CancelaNF_, u"NFCancelar"_s, 6);
    NFCancelar_->setStyleSheet(u"font-size: 12pt;"_s);
    g->addWidget(NFCancelar_, 1, 1);
    g->addWidget(botao(CancelaNF_, u"BotCancela"_s, u"&Cancelar Nota Fiscal"_s, [this] { BotCancela(); }), 2, 0);
    g->addWidget(botao(CancelaNF_, u"BotV"_s, u"&Voltar"_s, [this] { fechaCancela(); }), 2, 1);
}

void FrmPegaNF::montaConsulta()
{
    Consulta_ = new QFrame(this);
    Consulta_->setObjectName(u"Consulta"_s);
    auto* g = new QGridLayout(Consulta_);
    g->addWidget(new QLabel(u"Buscar a partir :"_s, Consulta_), 0, 0);
    Option1_ = new QRadioButton(u"Do número da V&enda"_s, Consulta_);
    Option1_->setObjectName(u"Option1"_s);
    // Radio buttons with the same parent exclude each other, so checking this one is enough to
    // leave exactly one chosen.
    Option1_->setChecked(true);
    Option2_ = new QRadioButton(u"Do número da &Nota Fiscal"_s, Consulta_);
    Option2_->setObjectName(u"Option2"_s);
    g->addWidget(Option1_, 0, 1);
    g->addWidget(Option2_, 0, 2);
    Tit_ = new QLabel(u"Digite o Número da Venda :"_s, Consulta_);
    Tit_->setObjectName(u"Tit"_s);
    Tit_->setStyleSheet(u"font-size: 13.5pt;"_s);
    g->addWidget(Tit_, 1, 0);
    Num_ = caixa(Consulta_, u"Num"_s, 8);
    Num_->setStyleSheet(u"font-size: 12pt;"_s);
    g->addWidget(Num_, 1, 1);
    g->addWidget(botao(Consulta_, u"BotProc"_s, u"&Processar"_s, [this] { BotProc(); }), 1, 2);
    g->addWidget(botao(Consulta_, u"Command1"_s, u"&Voltar"_s, [this] { fechaConsulta(); }), 1, 3);
    g->addWidget(new QLabel(u"Ocorrências :"_s, Consulta_), 2, 0);
    Resultado_ = new QPlainTextEdit(Consulta_);
    Resultado_->setObjectName(u"Resultado"_s);
    Resultado_->setReadOnly(true);
    Resultado_->setEnabled(false);
    Resultado_->setStyleSheet(u"font-size: 13.5pt;"_s);
    g->addWidget(Resultado_, 3, 0, 1, 4);
    // Switches the search between the two kinds of number. The box is emptied because digits typed
    // as a sale number mean something else as an invoice number, and the two have different
    // lengths, 8 and 6.
    auto escolhe = [this](const QString& titulo, int limite) {
        Tit_->setText(titulo);
        Num_->setMaxLength(limite);
        Num_->clear();
        Num_->setFocus();
    };
    // clicked is emitted for the user's action and not for setChecked, so abreConsulta has to set
    // the caption and the limit itself.
    connect(Option1_, &QRadioButton::clicked, this, [escolhe] { escolhe(u"Digite o Número da Venda:"_s, 8); });
    connect(Option2_, &QRadioButton::clicked, this, [escolhe] { escolhe(u"Digite o Número da N.F.:"_s, 6); });
}

// Gives null when no widget has the name, so a caller that takes the name from elsewhere has to
// test the result, as ImprimirNF does.
QWidget* FrmPegaNF::campo(const QString& nome) const { return findChild<QWidget*>(nome); }

// Prepares the window for its sale and returns false when the sale has no customer or no nature of
// operation is registered. It runs before the first showing and again, through reativa, after each
// window opened from here, so it has to start from a clean state: the entry fields are emptied
// every time and the lists are read again.
bool FrmPegaNF::Ativa()
{
    TemServico = TemProduto = false;
    for (const VendaNF::Item& item : venda_.itens) {
        const data::Value tipo =
            banco_.scalar(u"SELECT Tipo FROM CatItem WHERE Coditem = ? ORDER BY rowid LIMIT 1"_s, {item.codigo});
        // An item whose code is not in CatItem, or has no type, counts neither way. Of the others,
        // "P" marks a product and every other type a service.
        if (tipo.isNull())
            continue;
        (tipo.toString() == u"P"_s ? TemProduto : TemServico) = true;
    }
    // A sale with both kinds needs a nature of operation for each, so the second list appears and
    // the first one's caption is narrowed to products.
    if (TemProduto && TemServico) {
        Label1_0->setText(u"Natureza p/Produto : "_s);
        Label1_22->show();
        Natureza2_->show();
    }
    // A code made only of spaces counts as no customer. The test comes before the customer query,
    // which turns the code into a number.
    if (venda_.CodCli.trimmed().isEmpty()) {
        aviso(u"A Venda não foi atribuída a um cliente !"_s);
        return false;
    }
    auto cliente = banco_.query(u"SELECT Endereço2, Cidade2, Estado2, Cep2 FROM CatFicha WHERE Código = ?"_s,
                                {venda_.CodCli.toLongLong()});
    // A part of the second address; a masked one where nothing was typed
    // (the CEP's "_____-___") counts as empty.
    auto parte = [&](const char* nome) {
        // With no customer row, every part comes back empty instead of reading from a query
        // without a current record.
        const QString v = cliente.hasCurrent() ? cliente[QString::fromUtf8(nome)].toString().trimmed() : QString();
        return MascaraVazia(v) ? QString() : v;
    };
    for (QComboBox* c : {ES_, RC_, Reduzido_, Frete12_})
        c->setCurrentIndex(0);
    for (QLineEdit* e : findChildren<QLineEdit*>()) {
        // Only boxes placed directly in the three entry frames are emptied; those of the capture,
        // cancel and query panels have another parent and keep their text.
        if (e->parent() == Frame1_ || e->parent() == Frame2_ || e->parent() == Frame3_)
            e->clear();
    }
    // Has to follow the loop above, which would wipe it. The money fields therefore start with a
    // zero written as currency and not blank.
    for (const char* m : {"Frete", "Seguro", "Despesas"})
        findChild<QLineEdit*>(QString::fromUtf8(m))->setText(os::format(0.0, "Currency"));
    findChild<QLineEdit*>(u"Local1"_s)->setText(parte("Endereço2"));
    // A second address without city and CEP names no place: nothing to
    // deliver to, so no state between two dashes either.
    const bool semLocal = parte("Cidade2").isEmpty() && parte("Cep2").isEmpty();
    // City "Santos", state "SP" and CEP "11000-000" give "Santos-SP-11000-000". The box cuts what
    // goes beyond its 45 characters.
    findChild<QLineEdit*>(u"Local2"_s)
        ->setText(semLocal ? QString() : parte("Cidade2") + u"-"_s + parte("Estado2") + u"-"_s + parte("Cep2"));
    Emissao_->setText(os::format(QDate::currentDate(), "dd/mm/yyyy"));
    Venda_->setText(u"Venda "_s + venda_.Documento + u" - Valor da Venda "_s + totalCompra_);
    Cliente_->setText(nomeCli_);
    TxtTransporte_->clear();
    // Asked before the lists are filled, since without a nature of operation there would be no
    // line for entrada() to hand to the print.
    if (banco_.scalar(u"SELECT COUNT(*) FROM CatOpera"_s).toInt() == 0) {
        aviso(u"Não existe Natureza de Operação cadastrada !\n\nPara cadastrar, acesse a opção Cadastros/Notas "
              "Fiscais/Tabela de Operações Fiscais no Menu Principal."_s);
        return false;
    }
    UF_->setCurrentIndex(0);
    Carrega_Naturezas();
    Carrega_Transportadoras();
    // Read from the database only the first time. FrmModNF puts the user's choice in this same
    // setting and Ativa runs again right after it, so a second reading would overwrite the model
    // just chosen.
    if (!ModeloPadraoLido) {
        app::estado().config.mNFPadrao =
            static_cast<qint16>(banco_.scalar(u"SELECT mNFPadrao FROM CatConfig ORDER BY rowid LIMIT 1"_s).toInt());
        ModeloPadraoLido = true;
    }
    Natureza_->setFocus();
    return true;
}

// Both lists receive the same lines in the same order. They are cleared first because Ativa calls
// this again on every return to the window, and would otherwise double them.
void FrmPegaNF::Carrega_Naturezas()
{
    Natureza_->clear();
    Natureza2_->clear();
    for (auto r = banco_.query(u"SELECT * FROM CatOpera ORDER BY rowid"_s); !r.eof(); r.moveNext()) {
        const QString linha = linhaNatureza(r);
        Natureza_->addItem(linha);
        Natureza2_->addItem(linha);
    }
    Natureza_->setCurrentIndex(0);
    Natureza2_->setCurrentIndex(0);
}

void FrmPegaNF::Carrega_Transportadoras()
{
    // Clearing and refilling changes the current index, and each change would run Transporte_Click
    // with its query. With the signals held back, the address box has to be cleared by hand at the
    // end.
    const QSignalBlocker bloqueio(Transporte_);
    Transporte_->clear();
    Transporte_->addItem(u"Nenhuma"_s);
    // Each carrier is its ficha: its code stands behind its name, and of
    // fichas of one name the lowest code comes first.
    for (auto r = banco_.query(u"SELECT Nome, Código FROM CatFicha ORDER BY Nome, Código, rowid"_s); !r.eof();
         r.moveNext())
        Transporte_->addItem(r[u"Nome"_s].toString(), r[u"Código"_s].toInt());
    Transporte_->setCurrentIndex(0);
    TxtTransporte_->clear();
}

void FrmPegaNF::Transporte_Click()
{
    // Position 0 is "Nenhuma" and -1 means no item at all; neither has a ficha to look up.
    if (Transporte_->currentIndex() <= 0) {
        TxtTransporte_->setText(u" "_s);
        return;
    }
    // The code comes from the item's data and not from the name shown, since two fichas may share
    // a name. If the ficha is not found, the box keeps the text it had.
    const FichaNF f = FichaDeCodigo(banco_, Transporte_->currentData().toLongLong());
    if (!f.achada)
        return;
    TxtTransporte_->setText(f.Endereço + u" - "_s + f.Cidade + u" - "_s + f.Estado + u"   CGC/CPF:"_s + f.Cpf_Cgc
                            + u"  -  IE/RG:"_s + f.Insc_Rg);
}

// Copies every field as it stands now, so that the check, the print and the later capture work on
// the same data whatever happens to the boxes meanwhile. The names are looked up without a test
// for null: each one must match a box created in montaEntrada, so rename both together.
EntradaNF FrmPegaNF::entrada() const
{
    auto texto = [this](const char* nome) { return findChild<QLineEdit*>(QString::fromUtf8(nome))->text(); };
    EntradaNF e;
    e.RC = RC_->currentIndex();
    // 0 stands for no carrier, matching what MenDados reads back as "Nenhuma".
    e.Transportadora = Transporte_->currentIndex() <= 0 ? 0 : Transporte_->currentData().toLongLong();
    e.TransporteTexto = Transporte_->currentText();
    e.Natureza = Natureza_->currentText();
    e.Natureza2 = Natureza2_->currentText();
    e.Reduzido = Reduzido_->currentIndex();
    e.ES = ES_->currentIndex();
    e.IEST = texto("IEST");
    e.Emissão = Emissao_->text();
    e.Frete = texto("Frete");
    e.Seguro = texto("Seguro");
    e.Despesas = texto("Despesas");
    e.Frete12 = Frete12_->currentIndex();
    e.Placa = texto("Placa");
    e.UF = UF_->currentIndex();
    e.UFTexto = UF_->currentText();
    e.Quantidade = texto("Quantidade");
    e.Espécie = texto("Espécie");
    e.Marca = texto("Marca");
    e.Número = texto("Número");
    e.Bruto = texto("Bruto");
    e.Líquido = texto("Líquido");
    e.Local1 = texto("Local1");
    e.Local2 = texto("Local2");
    e.SPedido = texto("SPedido");
    e.NPedido = texto("NPedido");
    e.Obs1 = texto("Obs1");
    e.Obs2 = texto("Obs2");
    e.Obs3 = texto("Obs3");
    e.IC1 = texto("IC1");
    e.IC2 = texto("IC2");
    e.IC3 = texto("IC3");
    return e;
}

// Accepts a blank as zero, refuses text that is no number or is negative, and rewrites an accepted
// value as currency. As the box is checked again each time, data::parseNumber has to be able to
// read that currency text back.
bool FrmPegaNF::confereValor(QLineEdit* campo)
{
    const auto v = campo->text().trimmed().isEmpty() ? std::optional<double>(0) : data::parseNumber(campo->text());
    if (!v || *v < 0) {
        aviso(u"Valor inválido"_s);
        campo->clear();
        return false;
    }
    campo->setText(os::format(*v, "Currency"));
    return true;
}

bool FrmPegaNF::confereData()
{
    // An underscore is a place of the mask left untyped; a date with one in it is refused even if
    // the rest could be parsed.
    if (!data::parseDateTime(Emissao_->text()) || Emissao_->text().contains(u'_')) {
        aviso(u"Data Inválida !"_s);
        return false;
    }
    return true;
}

void FrmPegaNF::toolbar(const QString& key)
{
    // Keys are compared in lower case, so "KeyVoltar" from the constructor matches "keyvoltar"
    // here. A new button needs its key written in small letters, and an unknown key does nothing.
    const QString k = key.toLower();
    if (k == u"keyvoltar"_s)
        Voltar();
    else if (k == u"keyimprimir"_s)
        ImprimirNF();
    else if (k == u"keyfatura"_s)
        MenFatura();
}

// Drops what the last print left behind before closing. The pending numbers go with it, which is
// why comandos(false) shuts the menu and the toolbar that lead here while they are being captured.
void FrmPegaNF::Voltar()
{
    impressao_.LinhasModelo = {};
    impressao_.ProdutosNF.clear();
    impressao_.ServicosNF.clear();
    impressao_.ParcelasNF.clear();
    impressao_.Folhas.clear();
    numeros_.clear();
    accept();
}

// Prints from a single copy of the fields. A refused entry stops before any printer is opened,
// with the focus on the field at fault; a run that produced sheets leads on to the capture of
// their numbers, and one that produced none leaves the window as it was.
void FrmPegaNF::ImprimirNF()
{
    const EntradaNF e = entrada();
    const CampoInvalido invalido = ConfereEntrada(e);
    if (!invalido.campo.isEmpty()) {
        aviso(invalido.mensagem);
        // ConfereEntrada names the field by its object name, so those names are shared between
        // this window and that check.
        if (QWidget* c = campo(invalido.campo))
            c->setFocus();
        return;
    }
    const print::ChosenPrinter impressora(impressora_, app::pastaPdf());
    const FimImpressao fim = impressao_.ImprimirNF(banco_, *impressora, venda_, e);
    // Kept for Ok, which must register what went onto the paper and not what the boxes hold by
    // then.
    impressa_ = e;
    // Every sheet printed, even of a run that failed after it, has its
    // number and goes to the capture with its invoice data.
    if (fim == FimImpressao::Impressa || (fim == FimImpressao::Falhou && !impressao_.Folhas.empty())) {
        // A failure to save the data for the next time is shown but goes no further: the sheets
        // are already on paper, and their numbers still have to be captured.
        try {
            GravaDadosNF(banco_, {venda_, e, impressao_.Partes, TemProduto && TemServico});
        } catch (...) {
            ui::mostraErro(Titulo);
        }
        abreReceita();
    }
}

// Fills the fields again from the data saved when this sale's invoice was last printed. Whatever
// has been deleted from the tables since then falls back to the first item of its list, with a
// message for the nature of operation and the carrier.
void FrmPegaNF::MenDados()
{
    auto r = banco_.query(u"SELECT * FROM CatDadosNF WHERE NVenda = ? ORDER BY rowid LIMIT 1"_s,
                          {venda_.Documento.toLongLong()});
    if (!r.hasCurrent()) {
        aviso(u"Dados Inexistentes pois nunca foi feita a impressão de N.F. para esta Venda !"_s);
        return;
    }
    auto op = banco_.query(u"SELECT * FROM CatOpera WHERE Código = ? ORDER BY rowid LIMIT 1"_s,
                           {r[u"Natureza"_s]});
    if (!op.hasCurrent()) {
        aviso(u"A Natureza da Operação foi apagada. Será utilizada a primeira natureza da lista."_s);
        Natureza_->setCurrentIndex(0);
    } else {
        // The line is rebuilt from the table and searched for as text. findText gives -1 when the
        // list, read earlier, has no such line, and max turns that into the first item.
        Natureza_->setCurrentIndex(std::max(0, Natureza_->findText(linhaNatureza(op))));
    }
    auto poe = [&](const char* nome, const data::Value& v) {
        findChild<QLineEdit*>(QString::fromUtf8(nome))->setText(v.toString());
    };
    poe("IEST", r[u"IEST"_s]);
    Emissao_->setText(os::format(r[u"Emissão"_s].toDateTime(), "dd/mm/yyyy"));
    ES_->setCurrentIndex(r[u"SaídaEntrada"_s].toString() == u"S"_s ? 0 : 1);
    RC_->setCurrentIndex(r[u"RevCons"_s].toString() == u"C"_s ? 0 : 1);
    const QString reducao = r[u"Reducao"_s].toString();
    // Only an empty value or "N" means normal ICMS; any other saved text selects the reduced one.
    Reduzido_->setCurrentIndex(reducao.isEmpty() || reducao == u"N"_s ? 0 : 1);
    findChild<QLineEdit*>(u"Frete"_s)->setText(os::format(r[u"VrFrete"_s].toDouble(), "Currency"));
    findChild<QLineEdit*>(u"Seguro"_s)->setText(os::format(r[u"VrSeguro"_s].toDouble(), "Currency"));
    findChild<QLineEdit*>(u"Despesas"_s)->setText(os::format(r[u"VrDespesas"_s].toDouble(), "Currency"));
    const qint64 transp = r[u"Transportadora"_s].toInt();
    // Both of these codes are taken as no carrier, so no ficha is searched for. The blank is
    // written by hand because setting index 0 sends no signal when it is already 0.
    if (transp == 0 || transp == 999999) {
        Transporte_->setCurrentIndex(0);
        TxtTransporte_->setText(u" "_s);
    } else {
        const data::Value nome = banco_.scalar(u"SELECT Nome FROM CatFicha WHERE Código = ?"_s, {transp});
        if (nome.isNull()) {
            aviso(u"A Transportadora foi apagada. Será utilizada 'Nenhuma'."_s);
            Transporte_->setCurrentIndex(0);
            TxtTransporte_->setText(u" "_s);
        } else {
            Transporte_->setCurrentIndex(std::max(0, Transporte_->findData(transp)));
            // Called directly as well, for the case where the carrier was already the current item
            // and the change of index sent no signal.
            Transporte_Click();
        }
    }
    poe("Placa", r[u"Placa"_s]);
    UF_->setCurrentIndex(std::max(0, UF_->findText(r[u"UFVeiculo"_s].toString())));
    // The column named Frete tells who bears the freight, "E" for the first item; the amount was
    // read from VrFrete above.
    Frete12_->setCurrentIndex(r[u"Frete"_s].toString() == u"E"_s ? 0 : 1);
    // For these fields the box and the column have the same name, so one list serves both.
    for (const char* nome : {"SPedido", "NPedido", "Quantidade", "Espécie", "Marca", "Número", "Bruto", "Líquido",
                             "Local1", "Local2", "IC1", "IC2", "IC3", "Obs1", "Obs2", "Obs3"})
        poe(nome, r[QString::fromUtf8(nome)]);
}

// The dialog writes the chosen model into the program's settings itself, so there is no result to
// read here. The return runs Ativa, which empties the entry fields.
void FrmPegaNF::MenModelo()
{
    FrmModNF modelo(this);
    ui::showModal(modelo);
    reativa();
}

// Goes on only with the permission and with an opener set through DefineAberturaFatura. The bill's
// window receives the same sale and printer as this one.
void FrmPegaNF::MenFatura()
{
    if (!app::TemPermissao(79))
        return;
    if (aberturaFatura()) {
        aberturaFatura()(this, venda_, impressora_);
        reativa();
    }
}

void FrmPegaNF::reativa()
{
    // Back from a window opened here: the activation runs again, and the
    // window closes when it refuses (the customer or every nature of
    // operation gone meanwhile), as it does on opening.
    if (!Ativa())
        reject();
}

// Switches the menus and the toolbar together. Each panel turns them off when it opens and must
// turn them on when it closes, or the window would stay locked; this also keeps two panels from
// being open at once.
void FrmPegaNF::comandos(bool habilita)
{
    MenVolta_->setEnabled(habilita);
    MenPara_->setEnabled(habilita);
    MenPara_->menuAction()->setEnabled(habilita);
    // The buttons are counted from 1 and three were added in the constructor; a fourth needs a
    // higher limit here.
    for (int i = 1; i <= 3; ++i)
        toolbar_->setButtonEnabled(i, habilita);
}

void FrmPegaNF::abreReceita()
{
    numeros_.assign(impressao_.Folhas.size(), QString());
    comandos(false);
    FolhaAtual = 1;
    Receita_->show();
    Receita_->raise();
    Label1_0->setText(u"Natureza da Operação :"_s);
    mostraFolha();
}

// Shows the sheet FolhaAtual points to. FolhaAtual counts from 1 and the lists from 0: sheet 2
// reads index 1 and is titled "2ª". An index past either list shows an empty box instead of
// reading outside it.
void FrmPegaNF::mostraFolha()
{
    const std::size_t i = std::size_t(FolhaAtual - 1);
    Valor_->setText(i < impressao_.Folhas.size() ? impressao_.Folhas[i] : QString());
    Titulo_->setText(ordinal(FolhaAtual) + u" Nota Fiscal Impressa"_s);
    NumeroNF_->setText(i < numeros_.size() ? numeros_[i] : QString());
    NumeroNF_->setFocus();
    NumeroNF_->selectAll();
}

// Stores the typed number for the current sheet and returns false when it is not acceptable. It
// serves both as the box's own check and as the first step of Avanca, Retrocede and Ok. With no
// sheets to number it accepts whatever is there, so the box holds nobody back outside a capture.
bool FrmPegaNF::guardaNumero()
{
    if (numeros_.empty())
        return true;
    const QString n = NumeroNF(NumeroNF_->text());
    if (n.isEmpty()) {
        aviso(u"Número inválido"_s);
        NumeroNF_->clear();
        NumeroNF_->setFocus();
        return false;
    }
    // The box shows the number in the form that is stored, which may differ from what was typed.
    NumeroNF_->setText(n);
    numeros_[std::size_t(FolhaAtual - 1)] = n;
    return true;
}

void FrmPegaNF::Avanca()
{
    // Saved before moving, because mostraFolha replaces the text of the box and an unsaved number
    // would be lost.
    if (!guardaNumero())
        return;
    // With 3 sheets and FolhaAtual at 3, 4 > 3 shows the message and the same sheet stays; from
    // sheet 2, 3 > 3 is false and it moves on.
    if (FolhaAtual + 1 > int(numeros_.size()))
        aviso(u"Última Nota Fiscal Impressa !"_s);
    else
        ++FolhaAtual;
    mostraFolha();
}

// The mirror of Avanca, stopping at sheet 1. The current number must be valid even to go back.
void FrmPegaNF::Retrocede()
{
    if (!guardaNumero())
        return;
    if (FolhaAtual - 1 < 1)
        aviso(u"Primeira Nota Fiscal Impressa !"_s);
    else
        --FolhaAtual;
    mostraFolha();
}

// Hands all the numbers to GravaNumerosNF in one call and acts on its answer. The panel closes
// only when they were written; in every other case it stays open, since printed sheets may not be
// left without a number.
void FrmPegaNF::Ok()
{
    // An empty box is let through here: a sheet still without a number comes back as SemNumero,
    // with a message that says which one.
    if (!numeros_.empty() && !NumeroNF_->text().isEmpty() && !guardaNumero())
        return;
    double frSeDe = 0;
    for (const QString* t : {&impressa_.Frete, &impressa_.Seguro, &impressa_.Despesas})
        frSeDe += data::parseNumber(*t).value_or(0);
    const DadosNF dados{venda_, impressa_, impressao_.Partes, TemProduto && TemServico};
    const Captura c = GravaNumerosNF(banco_, numeros_, impressao_.AliquotasNF, impressao_.ItensNF,
                                     venda_.Documento.toLongLong(), frSeDe, &dados);
    switch (c.fim) {
    case Captura::SemNumero:
        aviso(u"Atenção, não foi atribuído um número de Nota Fiscal para a "_s + ordinal(c.folha)
              + u" nota impressa."_s);
        break;
    case Captura::Repetido:
        aviso(u"Atenção ! Já existe uma NF de número "_s + c.numero + u" impressa.\r\rDigite o número correto."_s);
        break;
    case Captura::Desistiu:
        return;
    case Captura::Gravada:
        // The data is on record now, so closing the window has no typed changes left to ask about.
        guarda_->esquece();
        NumeroNF_->clear();
        comandos(true);
        Receita_->hide();
        Natureza_->setFocus();
        return;
    }
    // Reached only for a missing or repeated number. The sheet at fault, counted from 1, becomes
    // the current one with its number erased, so that the user types it again.
    FolhaAtual = c.folha;
    numeros_[std::size_t(c.folha - 1)].clear();
    mostraFolha();
}

void FrmPegaNF::abreCancela()
{
    // Typing in the panel also counts as typing in the window, so the state before it is noted
    // here; the closing method uses it to tell the two apart.
    digitadoAntesDoPainel_ = guarda_->digitado();
    Cliente_->hide();
    Venda_->hide();
    comandos(false);
    CancelaNF_->show();
    CancelaNF_->raise();
    NFCancelar_->clear();
    NFCancelar_->setFocus();
}

// Cancels one invoice number after the permission and a question whose default answer is no.
// Whatever the outcome, refusal included, the panel closes at the end, so another cancellation
// starts from the menu again.
void FrmPegaNF::BotCancela()
{
    const QString numero = NumeroNF(NFCancelar_->text());
    // An unacceptable text stays in the box as it was typed, and the message about it comes only
    // after the permission check.
    if (!numero.isEmpty())
        NFCancelar_->setText(numero);
    if (app::TemPermissao(66)) {
        if (numero.isEmpty()) {
            aviso(u"Número de Nota Fiscal não encontrado !"_s);
        } else if (ui::msgBox(u"Confirma o cancelamento da Nota Fiscal número "_s + numero + u" ?"_s,
                              ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, Titulo)
                   == ui::Answer::Yes) {
            switch (CancelaNF(banco_, numero)) {
            case Cancelamento::NaoEncontrado:
                aviso(u"Número de Nota Fiscal não encontrado !"_s);
                break;
            case Cancelamento::JaCancelado:
                aviso(u"Este Número de Nota Fiscal já está cancelado !"_s);
                break;
            case Cancelamento::Cancelado:
                aviso(u"Número de Nota Fiscal cancelado !"_s);
                break;
            // Giving up was the user's own decision, so it needs no message.
            case Cancelamento::Desistiu:
                break;
            }
        }
    }
    fechaCancela();
}

void FrmPegaNF::fechaCancela()
{
    CancelaNF_->hide();
    // Forgets the typing only if there was none before the panel opened; otherwise the invoice
    // data typed earlier would be lost without a question on leaving.
    if (!digitadoAntesDoPainel_)
        guarda_->esquece();
    comandos(true);
    Cliente_->show();
    Venda_->show();
}

void FrmPegaNF::abreConsulta()
{
    digitadoAntesDoPainel_ = guarda_->digitado();
    comandos(false);
    Consulta_->show();
    Consulta_->raise();
    Cliente_->hide();
    Venda_->hide();
    // Puts the panel back to searching by sale, with the same caption and limit that a click on
    // the first option sets, since the last use may have left it on invoice numbers.
    Option1_->setChecked(true);
    Tit_->setText(u"Digite o Número da Venda :"_s);
    Num_->setMaxLength(8);
    Num_->clear();
    Resultado_->clear();
    Num_->setFocus();
}

void FrmPegaNF::BotProc()
{
    Resultado_->clear();
    if (Option1_->isChecked()) {
        // Takes the digits at the start and ignores the rest, because toLongLong gives 0 for a
        // text with anything else in it: "123a" searches for sale 123. With no leading digit the
        // search is for 0.
        qsizetype digitos = 0;
        while (digitos < Num_->text().size() && Num_->text()[digitos].isDigit())
            ++digitos;
        Resultado_->setPlainText(ConsultaPorVenda(banco_, Num_->text().left(digitos).toLongLong()));
    } else {
        Resultado_->setPlainText(ConsultaPorNumero(banco_, Num_->text()));
    }
}

// Closes the query as fechaCancela closes the cancellation. The two share digitadoAntesDoPainel_,
// which works because the locked menus let only one of them be open.
void FrmPegaNF::fechaConsulta()
{
    comandos(true);
    Consulta_->hide();
    if (!digitadoAntesDoPainel_)
        guarda_->esquece();
    Cliente_->show();
    Venda_->show();
}

// The panel's visibility is itself the state, with no separate flag to keep in step: showing it in
// abreReceita starts the capture and hiding it in Ok ends it.
bool FrmPegaNF::capturando() const { return Receita_->isVisible(); }

void FrmPegaNF::closeEvent(QCloseEvent* event)
{
    // The capture of the printed numbers is left only by writing them.
    if (capturando()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void FrmPegaNF::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(u"frmpeganf"_s);
        return;
    }
    QDialog::keyPressEvent(event);
}

// Handles the events of the watched boxes and of the window below. Returning true swallows the
// event; those that only need something done on the side run on to the base class, so the boxes
// still get their focus events.
bool FrmPegaNF::eventFilter(QObject* watched, QEvent* event)
{
    // Nor does the window under it close meanwhile, which would end the
    // program with printed invoices out of the register.
    if (event->type() == QEvent::Close && watched == janelaAbaixo_ && capturando()) {
        event->ignore();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
        if (enter && watched == findChild<QLineEdit*>(u"Obs3"_s)) {
            // Enter in the last field prints, and is swallowed so that neither the box nor the
            // dialog acts on it too.
            ui::guarda([&] { ImprimirNF(); }, Titulo);
            return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == Num_)
        Resultado_->clear();
    if (event->type() == QEvent::FocusOut && (watched == Num_ || watched == NFCancelar_)) {
        auto* e = static_cast<QLineEdit*>(watched);
        const bool venda = watched == Num_ && Option1_->isChecked();
        static const QRegularExpression numero(u"^[0-9]+$"_s);
        // Pads with zeros on the left: "123" becomes "00000123" as a sale and "000123" as an
        // invoice. Text with anything but digits is left as typed.
        if (numero.match(e->text().trimmed()).hasMatch())
            e->setText(e->text().trimmed().rightJustified(venda ? 8 : 6, u'0'));
    }
    return QDialog::eventFilter(watched, event);
}

// Opens the window and returns when it is closed. The printer is set before anything can print,
// and when Ativa refuses the sale, having shown its message, the window is never shown.
void AbreFrmPegaNF(QWidget* pai, const VendaNF& venda, const QString& NomeCli, const QString& TotalCompra,
                   print::Printer* impressora)
{
    FrmPegaNF janela(venda, NomeCli, TotalCompra, pai);
    janela.setImpressora(impressora);
    if (!janela.Ativa())
        return;
    ui::showModal(janela);
}

FrmModNF::FrmModNF(QWidget* pai) : QDialog(pai, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(u"FrmModNF"_s);
    setWindowTitle(app::titulo() + u" -  Modelo NF"_s);
    ui::escVolta(this, {});   // left by "Prosseguir" only
    auto* v = new QVBoxLayout(this);
    auto* pergunta = new QLabel(u"Selecione o modelo de NF a ser utilizado para esta impressão :"_s, this);
    pergunta->setWordWrap(true);
    v->addWidget(pergunta);
    auto* frame = new QFrame(this);
    frame->setFrameShape(QFrame::Box);
    auto* opcoes = new QVBoxLayout(frame);
    v->addWidget(frame);
    data::Database banco = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    auto config = banco.query(u"SELECT * FROM CatConfig ORDER BY rowid LIMIT 1"_s);
    for (int i = 0; i <= 11; ++i) {
        QString texto = u"Modelo 11"_s;
        // Positions 0 to 10 take their names from the columns mNF1 to mNF11; the last position has
        // no column and gets the fixed text. Without a configuration row the names are empty, but
        // the options are still there.
        if (i < 11)
            texto = config.hasCurrent() ? config[u"mNF%1"_s.arg(i + 1)].toString() : QString();
        auto* o = new QRadioButton(texto, frame);
        o->setObjectName(u"Option1_%1"_s.arg(i));
        opcoes->addWidget(o);
        // Stored in the order of creation, because the position in this list is the model number
        // that escolhido returns.
        Option1_.push_back(o);
    }
    const int padrao = config.hasCurrent() ? int(config[u"mNFPadrao"_s].toInt()) : 0;
    // The saved value may be anything, so it is held between 0 and 11; a 15 would select the last
    // option instead of reading past the list.
    Option1_[std::size_t(std::clamp(padrao, 0, 11))]->setChecked(true);
    auto* prossegue = new QPushButton(u"&Prosseguir"_s, this);
    prossegue->setObjectName(u"BotProsseguir"_s);
    v->addWidget(prossegue);
    connect(prossegue, &QPushButton::clicked, this, [this] { ui::guarda([&] { Prosseguir(); }); });
    // Wide enough for the title beside a window manager's buttons.
    ui::setFixedSizeTwips(this, 4800, 5850);
    app::centraNaTela(this);
    prossegue->setFocus();
}

int FrmModNF::escolhido() const
{
    for (std::size_t i = 0; i < Option1_.size(); ++i)
        if (Option1_[i]->isChecked())
            return int(i);
    // One option is checked from the start and the buttons exclude each other, so this is just the
    // fallback.
    return 0;
}

void FrmModNF::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(u"frmmodnf"_s);
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmModNF::Prosseguir()
{
    // Changes only the settings in memory; CatConfig is not written here, so the saved default
    // stays as it was.
    app::estado().config.mNFPadrao = static_cast<qint16>(escolhido());
    accept();
}

} // namespace invoice
