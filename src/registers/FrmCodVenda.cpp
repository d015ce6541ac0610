/*
 * Keeps the register of sale codes, from browsing and editing to deletion and the printed list.
 * One recordset stays open and its position is the record on screen, while CodVendaAtual remembers
 * that record's code so it can be found again after a refresh. The window is either browsing or
 * editing; a new entry opens its fields after the code is accepted, and saving checks them again
 * before it writes. Both a save and a cancel end in Limpar, which returns to browsing and reloads
 * the current record. The plan of instalments is held in four parallel arrays of boxes, and
 * linhasAbertas_ tells how many rows are open.
 */
#include "registers/FrmCodVenda.h"

#include "ui_FrmCodVenda.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/convert.h"
#include "platform/data/error.h"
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
#include "app/cadastro_base.h"
#include "app/titulo.h"
#include "registers/codvenda_lista.h"
#include "registers/parcela_codvenda.h"

#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

const QString kVazio = u"Cadastro de Códigos de Venda está Vazio !"_s;
const QString kApagado = u"Este Código foi Apagado por outro Usuário ! "_s;
// The look of a percentage box with nothing entered. Percentual_Verifica compares with this exact
// text and takes it as 0.
const QString kMascara = u"___,__"_s;

void avisa(const QString& texto)
{
    ui::msgBox(texto, ui::MsgIcon::Exclamation, app::titulo());
}

void informa(const QString& texto)
{
    ui::msgBox(texto, ui::MsgIcon::Information, app::titulo());
}

bool pergunta(const QString& texto)
{
    return ui::msgBox(texto, ui::MsgButtons::YesNo | ui::MsgIcon::Question, app::titulo()) == ui::Answer::Yes;
}

// "S" shows the first entry ("Sim"), anything else the second.
int simNao(const data::Value& v) { return v.toString() == u"S"_s ? 0 : 1; }

// A number as the plan's boxes take it: digits with at most one decimal
// comma ("12,5", "7", ",5"); nothing for any other text.
std::optional<double> numeroDaCaixa(const QString& texto)
{
    // A point, a sign, a blank or the empty mask fails here, so such a text does not reach
    // parseNumber.
    static const QRegularExpression forma(u"^(\\d+(,\\d*)?|,\\d+)$"_s);
    if (!forma.match(texto).hasMatch())
        return std::nullopt;
    return data::parseNumber(texto);
}

// A negative size selects the whole text; otherwise that many characters from the start are
// selected.
void seleciona(QLineEdit* caixa, int tamanho = -1)
{
    caixa->setFocus();
    if (tamanho < 0)
        caixa->selectAll();
    else
        caixa->setSelection(0, tamanho);
}

} // namespace

FrmCodVenda::FrmCodVenda(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                          | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmCodVenda>())
{
    ui_->setupUi(this);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmcodvenda"_s); });
    ui_->Codigo->setObjectName(u"Código"_s);
    for (int i = 0; i < 12; ++i) {
        const QString n = QString::number(i);
        // The boxes are found by object name, so renaming one in the form gives a null pointer
        // that the code below would use. Index i means the same instalment in the four arrays and
        // matches field CVParcela i + 1.
        Text4[size_t(i)] = findChild<QLineEdit*>(u"Text4_"_s + n);
        Text2[size_t(i)] = findChild<QLineEdit*>(u"Text2_"_s + n);
        Text3[size_t(i)] = findChild<QLineEdit*>(u"Text3_"_s + n);
        Check1[size_t(i)] = findChild<QCheckBox*>(u"Check1_"_s + n);
    }

    // Menu bar and toolbar above the form's controls.
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVolta"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenCadLoja"_s, u"&Códigos de Venda"_s),
        {u"MenNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyNovo"_s, u"Novo Código de Venda"_s, [this] { Novo(); }},
        {u"MenAlt"_s, u"&Alterar Código de Venda"_s, {}, u"KeyAlterar"_s, u"Alterar Código de Venda"_s,
         [this] { Alterar(); }},
        {u"MenExc"_s, u"&Excluir Código de Venda"_s, {}, u"KeyExcluir"_s, u"Excluir Código de Venda"_s,
         [this] { Excluir(); }},
        {u"MenLimpa"_s, u"Limpar Dados"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"MenSalvar"_s, u"Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::separador(),
        {u"MenImprimir"_s, u"Imprimir Códigos de Venda"_s, u"F11"_s, {}, {}, [this] { MenImprimir_Click(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"MenAnt"_s, u"Código de Venda Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Código de Venda Anterior"_s,
         [this] { Anterior(); }},
        {u"MenProx"_s, u"Próximo Código de Venda"_s, u"Ctrl+P"_s, u"KeyProximo"_s, u"Próximo Código de Venda"_s,
         [this] { Proximo(); }}});
    Toolbar1_ = barras.barras[0];
    barras.atribui({{&MenVolta_, u"MenVolta"_s}, {&MenNovo_, u"MenNovo"_s}, {&MenAlt_, u"MenAlt"_s},
                    {&MenExc_, u"MenExc"_s}, {&MenLimpa_, u"MenLimpa"_s}, {&MenSalvar_, u"MenSalvar"_s},
                    {&MenImprimir_, u"MenImprimir"_s}});
    MenProc_ = barras.menu(u"MenProc"_s);

    ui::encaixaBarras(this, barras.menus, Toolbar1_, 11145, 6645, 840);

    // Modes: browse enables navigation and the register commands, edit only
    // clear and (once the entry may be saved) save.
    base_ = new app::CadastroBase(this);
    base_->regra({MenVolta_, MenNovo_, MenAlt_, MenExc_, MenImprimir_}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenProc_, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenLimpa_, app::Chave::Desliga, app::Chave::Liga);
    // Save is off while browsing and stays off on entering edit. Codigo_Verifica turns it on once
    // a new code is accepted, and Alterar at once; both must do so for the menu entry and for
    // toolbar button 6.
    base_->regra(MenSalvar_, app::Chave::Desliga, app::Chave::Mantem);
    // The numbers follow the order of the commands above that have a toolbar key: 1 Voltar, 2
    // Novo, 3 Alterar, 4 Excluir, 5 Limpar, 6 Salvar, 7 Anterior, 8 Próximo. A command with a key
    // inserted among them shifts the rest.
    base_->regra(Toolbar1_, {1, 2, 3, 4, 7, 8}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1_, {5}, app::Chave::Desliga, app::Chave::Liga);
    base_->regra(Toolbar1_, {6}, app::Chave::Desliga, app::Chave::Desliga);
    base_->cancelaCom(MenLimpa_);
    base_->entraConsulta();

    // The keyboard walk: Enter and Tab run each field's check; Up (Left in
    // the lists) goes back.
    walk_ = new ui::FieldWalk(this);
    // True lets the walk go on to the next field; false leaves the focus where the check put it.
    // An error thrown in a check is shown by the guard and counts as false, so the user stays on
    // the field.
    const auto verifica = [this](QWidget* campo, std::function<bool()> check) {
        walk_->setCheck(campo, [check = std::move(check)] {
            bool segue = false;
            ui::guarda([&] { segue = check(); });
            return segue;
        });
    };
    verifica(ui_->Codigo, [this] { return Codigo_Verifica(); });
    verifica(ui_->Nome, [this] { return Nome_Verifica(); });
    // For a code that is not a sale the walk ends here, because the fields that follow are hidden.
    verifica(ui_->Combo3, [this] { return ehVenda(); });
    verifica(ui_->Combo2, [this] { return Combo2_Enter(); });
    // The cash link lies out of sight: the walk goes from Combo4 (and back
    // from the count) past it.
    const auto paraQuantidade = [this] {
        seleciona(ui_->Text1);
        return false;
    };
    verifica(ui_->Combo4, paraQuantidade);
    verifica(ui_->Combo1, paraQuantidade);
    verifica(ui_->Text1, [this] { return Quantidade_Verifica(true); });
    // Without instalments there is no plan to walk into.
    verifica(ui_->Combo5, [this] { return geraContas(); });
    for (int i = 0; i < 12; ++i) {
        verifica(Text4[size_t(i)], [this, i] { return Dias_Verifica(i); });
        verifica(Text2[size_t(i)], [this, i] { return Percentual_Verifica(Text2[size_t(i)]); });
        verifica(Text3[size_t(i)], [this, i] { return Percentual_Verifica(Text3[size_t(i)]); });
        // Ends the walk at the last open row. With a count of 3, rows 0 and 1 go on (1 < 3, 2 < 3)
        // and row 2 stops (3 < 3).
        verifica(Check1[size_t(i)], [this, i] { return i + 1 < ui_->Text1->text().toInt(); });
        for (QLineEdit* e : {Text4[size_t(i)], Text2[size_t(i)], Text3[size_t(i)]}) {
            ui::setKeyFilter(e, ui::decimalKeys(), true);
            e->installEventFilter(this);   // after the walk: reformats before it selects
        }
    }
    base_->voltaSoPara(ui_->Nome, ui_->Codigo);
    base_->voltaSoPara(Text4[0], ui_->Text1);
    base_->voltaSoPara(ui_->Text1, ui_->Combo4);
    ui_->Codigo->installEventFilter(this);
    ui_->Text1->installEventFilter(this);
    // clicked and activated answer the user's action alone; setChecked and setCurrentIndex do not
    // emit them, so loading a record does not set off Opcao_Click or Combo2_Click.
    connect(ui_->Option1, &QRadioButton::clicked, this, [this] { ui::guarda([this] { Opcao_Click(); }); });
    connect(ui_->Option2, &QRadioButton::clicked, this, [this] { ui::guarda([this] { Opcao_Click(); }); });
    connect(ui_->Combo2, &QComboBox::activated, this, [this] { ui::guarda([this] { Combo2_Click(); }); });

    base_->aoAbrir([this] {
        app::centraNaTela(this);
        banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        BcoCodVenda = banco_.openTable(u"CatCodVenda"_s);
        // The searches by code further down, both "=" and "<", depend on this index being the
        // current one.
        BcoCodVenda.setIndex(u"CodigoVenda"_s);
        BcoCodVenda.moveFirst();
        Carrega_Dados();
    });
}

FrmCodVenda::~FrmCodVenda() = default;

bool FrmCodVenda::ehVenda() const { return ui_->Option1->isChecked(); }
// Reads the list even when it is hidden. A record that is not a sale leaves there whatever was
// chosen before, so saving and altering ask ehVenda() first.
bool FrmCodVenda::geraContas() const { return ui_->Combo2->currentIndex() == 0; }

// ------------------------------------------------------------------ display

void FrmCodVenda::Carrega_Dados()
{
    // With no record to show, the fields are emptied and the user is told. CodVendaAtual keeps its
    // former value on this path.
    if (!BcoCodVenda.hasCurrent()) {
        Limpa();
        ApagaDivisao();
        informa(kVazio);
        return;
    }
    const data::Recordset& rs = BcoCodVenda;
    // Limpar, mostraVizinho and grava search by this code, so it has to follow the record on
    // screen.
    CodVendaAtual = rs[u"CodVenda"_s].toString();
    if (rs[u"CVV_D"_s].toString() == u"V"_s) {
        mostraVenda(true, true);
        ui_->Option1->setChecked(true);
        ui_->Combo2->setCurrentIndex(simNao(rs[u"CVGeraCR"_s]));
        ui_->Combo4->setCurrentIndex(simNao(rs[u"CVConfirma"_s]));
        const QString caixa = rs[u"CVCaixa"_s].toString();
        // Mirrors the letters grava writes by position: V, N, and the third entry for whatever
        // else is stored.
        ui_->Combo1->setCurrentIndex(caixa == u"V"_s ? 0 : caixa == u"N"_s ? 1 : 2);
        ui_->Combo5->setCurrentIndex(rs[u"CVTroco"_s].toBool() ? 0 : 1);
        ui_->Text1->setText(rs[u"CVQtdeParcelas"_s].toString());
        for (int i = 0; i < 12; ++i) {
            // An instalment is one text cut at fixed places: 3 characters of days, two percentages
            // of 6 and a flag. "030050,00050,00S" gives 030, 050,00, 050,00 and a ticked box. A
            // single blank marks an unused instalment.
            const QString p = rs.value(u"CVParcela"_s + QString::number(i + 1)).toString();
            const bool vazia = p == u" "_s;
            Text4[size_t(i)]->setText(vazia ? QString() : p.mid(0, 3));
            Text2[size_t(i)]->setText(vazia ? kMascara : p.mid(3, 6));
            Text3[size_t(i)]->setText(vazia ? kMascara : p.mid(9, 6));
            Check1[size_t(i)]->setChecked(!vazia && p.mid(15, 1) == u"S"_s);
        }
    } else {
        mostraVenda(false, false);
        // The plan boxes may still hold the rows of the sale code shown before.
        ApagaDivisao();
        ui_->Option2->setChecked(true);
    }
    ui_->Codigo->setText(rs[u"CodVenda"_s].toString());
    ui_->Nome->setText(rs[u"CVDescrição"_s].toString());
    ui_->Combo3->setCurrentIndex(simNao(rs[u"CVGeraComissao"_s]));
}

void FrmCodVenda::mostraVenda(bool venda, bool comTroco)
{
    // The casts give the braced list one element type; without them the loop could not deduce it
    // from labels, lists and boxes.
    for (QWidget* w : {static_cast<QWidget*>(ui_->Label1_3), static_cast<QWidget*>(ui_->Label1_4),
                       static_cast<QWidget*>(ui_->Label1_5), static_cast<QWidget*>(ui_->Combo2),
                       static_cast<QWidget*>(ui_->Combo4), static_cast<QWidget*>(ui_->Text1)})
        w->setVisible(venda);
    // The cash link stays where the user never sees it.
    ui_->Label1_6->setVisible(venda);
    ui_->Combo1->setVisible(venda);
    ui_->Label1_7->setVisible(comTroco);
    ui_->Combo5->setVisible(comTroco);
}

void FrmCodVenda::Abre_botao() { base_->entraConsulta(); }

void FrmCodVenda::Fecha_Botao() { base_->entraEdicao(); }

// The code box is left out on purpose of this list: Novo opens it by itself, and in an alteration
// it stays closed because the code identifies the record.
void FrmCodVenda::Abre_Campos()
{
    app::CadastroBase::habilita({ui_->Nome, ui_->Combo3}, true);
    if (ehVenda())
        app::CadastroBase::habilita({ui_->Combo2, ui_->Combo4, ui_->Combo1, ui_->Text1, ui_->Combo5}, true);
}

// Closes SSPanel1 as well, which Novo has to open again for a new entry.
void FrmCodVenda::Fecha_Campos()
{
    app::CadastroBase::habilita({ui_->SSPanel1, ui_->Codigo, ui_->Nome, ui_->Combo3, ui_->Combo2, ui_->Combo4,
                                 ui_->Combo1, ui_->Combo5, ui_->Text1},
                                false);
    for (int i = 0; i < 12; ++i)
        app::CadastroBase::habilita({Text4[size_t(i)], Text2[size_t(i)], Text3[size_t(i)], Check1[size_t(i)]}, false);
}

// Leaves the plan and the choice of type alone. Callers pair it with ApagaDivisao, and Opcao_Click
// relies on the chosen option surviving it.
void FrmCodVenda::Limpa()
{
    ui_->Codigo->clear();
    ui_->Nome->clear();
    for (QComboBox* c : {ui_->Combo3, ui_->Combo2, ui_->Combo4, ui_->Combo1, ui_->Combo5})
        c->setCurrentIndex(0);
    ui_->Text1->setText(u"1"_s);
}

void FrmCodVenda::ApagaDivisao()
{
    for (int i = 0; i < 12; ++i) {
        Text4[size_t(i)]->clear();
        Text2[size_t(i)]->setText(kMascara);
        Text3[size_t(i)]->setText(kMascara);
        Check1[size_t(i)]->setChecked(false);
        app::CadastroBase::habilita({Text4[size_t(i)], Text2[size_t(i)], Text3[size_t(i)], Check1[size_t(i)]}, false);
    }
    // Zero means no row is laid out, so the next valid count differs from it and makes
    // Quantidade_Verifica open the rows afresh.
    linhasAbertas_ = 0;
}

void FrmCodVenda::HabilitaDivisao()
{
    if (data::parseNumber(ui_->Text1->text()).value_or(-1) == 0)
        ui_->Text1->setText(u"1"_s);
    // The limits keep the loop inside the arrays whatever was typed or stored: a text that is no
    // number gives 1, and a count above MaxParcelas is cut to it.
    const int n = std::clamp(int(std::lround(data::parseNumber(ui_->Text1->text()).value_or(1))), 1, MaxParcelas);
    const auto propostos = percentuaisPropostos(n);
    for (int i = 0; i < n; ++i) {
        // Percentages are proposed for a new entry. In an alteration the rows keep what the boxes
        // hold, so opening a stored plan does not overwrite it.
        if (TipoOperacao == 1)
            Text2[size_t(i)]->setText(os::format(propostos[size_t(i)]));
        app::CadastroBase::habilita({Text4[size_t(i)], Text2[size_t(i)], Text3[size_t(i)], Check1[size_t(i)]}, true);
    }
    linhasAbertas_ = n;
}

// A code that vanished: the one before it (or the first), or the empty
// register.
void FrmCodVenda::mostraVizinho(bool aviso)
{
    if (aviso)
        avisa(kApagado);
    BcoCodVenda.refresh();
    // With codes A, B and C and B gone, A is shown; with A gone nothing lies before it, so the
    // first remaining one, B, is shown.
    BcoCodVenda.seek(u"<", {CodVendaAtual});
    if (BcoCodVenda.noMatch())
        BcoCodVenda.moveFirst();
    // An empty register has no code to read; Carrega_Dados then clears the screen and says so.
    if (!BcoCodVenda.eof())
        CodVendaAtual = BcoCodVenda[u"CodVenda"_s].toString();
    Carrega_Dados();
}

// ------------------------------------------------------------------ commands

void FrmCodVenda::Anterior()
{
    app::TextosNavegacao t{kVazio, u"Início do Arquivo !"_s, u"Fim de Arquivo !"_s, true};
    // A false answer ends the command with the record on screen left as it was.
    if (!app::anterior(BcoCodVenda, t))
        return;
    IncluindoCodigo = false;
    Carrega_Dados();
}

void FrmCodVenda::Proximo()
{
    app::TextosNavegacao t{kVazio, u"Início do Arquivo !"_s, u"Fim de Arquivo !"_s, true};
    if (!app::proximo(BcoCodVenda, t))
        return;
    IncluindoCodigo = false;
    Carrega_Dados();
}

void FrmCodVenda::Novo()
{
    if (!app::TemPermissao(26))
        return;
    // The value 1 means inclusion and 2 alteration. Salvar words its question by it, grava chooses
    // between adding and editing, and HabilitaDivisao decides whether to propose percentages.
    TipoOperacao = 1;
    Limpa();
    ApagaDivisao();
    Fecha_Botao();
    // Lets Opcao_Click react; outside a new entry a click on the type is ignored.
    IncluindoCodigo = true;
    ui_->SSPanel1->setEnabled(true);
    // The type starts as the option already marked, which may come from the record last shown.
    mostraVenda(ehVenda(), ehVenda());
    // The code alone is opened among the entry fields; the others wait until Codigo_Verifica has
    // accepted it.
    ui_->Codigo->setEnabled(true);
    ui_->Codigo->setFocus();
}

// Serves as cancel and as the last step of a save. It leaves edit mode, empties the boxes and then
// shows the record of CodVendaAtual again, or its neighbour when that one has vanished.
void FrmCodVenda::Limpar()
{
    Abre_botao();
    Fecha_Campos();
    ApagaDivisao();
    Limpa();
    for (QWidget* w : {static_cast<QWidget*>(ui_->Combo4), static_cast<QWidget*>(ui_->Text1),
                       static_cast<QWidget*>(ui_->Combo2), static_cast<QWidget*>(ui_->Label1_3),
                       static_cast<QWidget*>(ui_->Label1_4), static_cast<QWidget*>(ui_->Label1_5)})
        w->show();
    // While the type is being switched the reload must not happen: Carrega_Dados would mark the
    // option of the stored record and undo the user's choice.
    if (TrocandoTipo)
        return;
    IncluindoCodigo = false;
    BcoCodVenda.refresh();
    // No record has been shown yet, so there is no code to search for and the first record is
    // taken.
    if (CodVendaAtual.isEmpty()) {
        BcoCodVenda.moveFirst();
        Carrega_Dados();
        return;
    }
    BcoCodVenda.seek(u"=", {CodVendaAtual});
    if (BcoCodVenda.noMatch())
        mostraVizinho(true);
    else
        Carrega_Dados();
}

void FrmCodVenda::Alterar()
{
    if (!app::TemPermissao(27))
        return;
    if (BcoCodVenda.eof() || !BcoCodVenda.hasCurrent()) {
        informa(kVazio);
        return;
    }
    // The row on screen must still be there.
    const QString codigo = BcoCodVenda[u"CodVenda"_s].toString();
    // Another user may have deleted the row since it was shown. The code was read beforehand,
    // because the search after the refresh needs it.
    BcoCodVenda.refresh();
    BcoCodVenda.seek(u"=", {codigo});
    if (BcoCodVenda.noMatch()) {
        CodVendaAtual = codigo;
        mostraVizinho(true);
        return;
    }
    TipoOperacao = 2;
    Fecha_Botao();
    Abre_Campos();
    // Has to come after Fecha_Botao, whose rule for edit mode turns this button off.
    Toolbar1_->setButtonEnabled(6, true);
    MenSalvar_->setEnabled(true);
    if (ehVenda() && geraContas()) {
        // Opens the stored rows without clearing them and sets linhasAbertas_ to their count, so
        // confirming the same count later keeps the plan.
        HabilitaDivisao();
        Text4[0]->setFocus();
    } else {
        // Abre_Campos has just opened these for a sale. Combo2 stays open, so instalments can
        // still be switched on.
        app::CadastroBase::habilita({ui_->Combo4, ui_->Combo1, ui_->Text1}, false);
        ui_->Nome->setFocus();
    }
}

void FrmCodVenda::Excluir()
{
    if (!app::TemPermissao(28))
        return;
    if (BcoCodVenda.eof() || !BcoCodVenda.hasCurrent()) {
        informa(kVazio);
        return;
    }
    if (!ui::confirmaPerda(u"Confirma Exclusão deste Código de Venda ?"_s, app::titulo()))
        return;
    CodVendaAtual = BcoCodVenda[u"CodVenda"_s].toString();
    try {
        // The row is searched again inside the transaction. If it has gone meanwhile nothing is
        // deleted, and the user sees the same result.
        data::runAtomically(banco_, [this] {
            BcoCodVenda.refresh();
            BcoCodVenda.seek(u"=", {CodVendaAtual});
            if (!BcoCodVenda.noMatch())
                BcoCodVenda.deleteCurrent();
        });
    } catch (const data::Error& e) {
        // Both errors mean the row is already gone, which is what was asked for; other errors go
        // on to the caller.
        if (e.number() != data::err::RecordDeleted && e.number() != data::err::NoCurrentRecord)
            throw;
    }
    // No warning here, since the user asked for the deletion himself.
    mostraVizinho(false);
}

// ------------------------------------------------------------------ save

void FrmCodVenda::Salvar()
{
    // Nothing is written that a field's own check would refuse: a blank code
    // or description, a count outside 1 to 12, a plan row out of form.
    if (ui_->Codigo->text().trimmed().isEmpty()) {
        avisa(u"O Código não pode estar em Branco !"_s);
        seleciona(ui_->Codigo, 2);
        return;
    }
    if (ui_->Nome->text().trimmed().isEmpty()) {
        avisa(u"Descrição não pode estar em Branco !"_s);
        seleciona(ui_->Nome);
        return;
    }
    // The plan is checked when it will be written: a code without instalments stores blanks in its
    // place.
    if (ehVenda() && geraContas() && !Verifica_Campos())
        return;
    // Answering No drops the entry and reloads the record, just as a cancel does.
    if (!pergunta(TipoOperacao == 1 ? u"Confirma Inclusão ?"_s : u"Confirma a Alteração ?"_s)) {
        Limpar();
        return;
    }
    try {
        // A false answer means the write was given up, so the entry is discarded. Errors come out
        // as exceptions and are sorted below.
        if (!app::gravaComPergunta(banco_, [this] { grava(); }, u"Cadastro sendo atualizado por outro Usuário !"_s)) {
            Limpar();
            return;
        }
    } catch (const data::Error& e) {
        // The pending addNew or edit is dropped before the recordset is moved or used for another
        // attempt.
        if (BcoCodVenda.editMode() != data::Recordset::EditMode::None)
            BcoCodVenda.cancelUpdate();
        // The entry stays on screen and in edit mode, so the user can change just the code and
        // save again.
        if (e.number() == data::err::DuplicateKey) {
            avisa(u"Código repetido. Troque o código e refaça a operação !"_s);
            ui_->Codigo->setEnabled(true);
            ui_->Codigo->setFocus();
            return;
        }
        if (e.number() == data::err::RecordDeleted || e.number() == data::err::NoCurrentRecord) {
            // Goes before Limpar because it moves CodVendaAtual to a remaining record, if there is
            // one; in the opposite order Limpar would search for the vanished code and give the
            // warning itself.
            mostraVizinho(true);
            Limpar();
            return;
        }
        throw;   // shown by the guard; the window stays in edit mode
    }
    // Makes Limpar reload the record just saved, not the one shown before the entry began.
    CodVendaAtual = ui_->Codigo->text();
    Limpar();
}

// Writes the boxes into a new row or into the existing one. It relies on Salvar having run the
// checks and reports a vanished row by raising an error, which Salvar turns into a warning and a
// neighbouring record.
void FrmCodVenda::grava()
{
    data::Recordset& rs = BcoCodVenda;
    // An addNew or edit left open by an earlier attempt must not mix with this one.
    if (rs.editMode() != data::Recordset::EditMode::None)
        rs.cancelUpdate();
    if (TipoOperacao == 1) {
        rs.addNew();
    } else {
        rs.refresh();
        rs.seek(u"=", {CodVendaAtual});
        if (rs.noMatch())
            data::raise(data::err::RecordDeleted);
        rs.edit();
    }
    rs.setValue(u"CodVenda"_s, ui_->Codigo->text());
    rs.setValue(u"CVDescrição"_s, ui_->Nome->text());
    rs.setValue(u"CVV_D"_s, ehVenda() ? u"V"_s : u"D"_s);
    rs.setValue(u"CVGeraComissao"_s, ui_->Combo3->currentIndex() == 0 ? u"S"_s : u"N"_s);
    // For a code that is not a sale, the fields in this block are left untouched.
    if (ehVenda()) {
        const bool contas = geraContas();
        const int n = contas ? ui_->Text1->text().toInt() : 0;
        rs.setValue(u"CVGeraCR"_s, contas ? u"S"_s : u"N"_s);
        rs.setValue(u"CVQtdeParcelas"_s, n);
        // Positions past the count are written too. Cutting a plan from 5 instalments to 3 must
        // blank the fourth and fifth, or the old rows would remain in the record.
        for (int k = 1; k <= MaxParcelas; ++k) {
            QString texto = parcelaVazia();
            if (k <= n) {
                const size_t i = size_t(k - 1);
                texto = empacotaParcela({Text4[i]->text().toInt(), data::parseNumber(Text2[i]->text()).value_or(0),
                                         data::parseNumber(Text3[i]->text()).value_or(0), Check1[i]->isChecked()});
            }
            rs.setValue(u"CVParcela"_s + QString::number(k), texto);
        }
        // The condition is the whole conjunction: "S" needs the first entry chosen and instalments
        // generated.
        rs.setValue(u"CVConfirma"_s, ui_->Combo4->currentIndex() == 0 && contas ? u"S"_s : u"N"_s);
        // Entries 0, 1 and 2 give V, N and O, the letters Carrega_Dados reads back. The limits
        // turn an index of -1, a list with no choice, into the first letter.
        rs.setValue(u"CVCaixa"_s, QString(u"VNO"_s[std::clamp(ui_->Combo1->currentIndex(), 0, 2)]));
        rs.setValue(u"CVTroco"_s, ui_->Combo5->currentIndex() == 0);
    }
    rs.update();
}

// ------------------------------------------------------------------ entry

bool FrmCodVenda::Codigo_Verifica()
{
    if (ui_->Codigo->text().trimmed().isEmpty()) {
        avisa(u"O Código não pode estar em Branco !"_s);
        seleciona(ui_->Codigo, 2);
        return false;
    }
    // Upper case is set before the search, so "ab" is looked up and later stored as "AB".
    ui_->Codigo->setText(ui_->Codigo->text().toUpper());
    const auto achados = banco_.scalar(u"SELECT COUNT(*) FROM CatCodVenda WHERE CodVenda = ?"_s,
                                       {ui_->Codigo->text()});
    if (achados.toInt() > 0) {
        avisa(u"Código Cadastrado !"_s);
        seleciona(ui_->Codigo);
        return false;
    }
    // From here on a new entry may be saved, even before the remaining fields have been visited;
    // Salvar checks them itself.
    Toolbar1_->setButtonEnabled(6, true);
    MenSalvar_->setEnabled(true);
    Abre_Campos();
    ui_->Nome->setFocus();
    // False although the code was accepted, because the focus has already been placed and the walk
    // must not move it further.
    return false;
}

bool FrmCodVenda::Nome_Verifica()
{
    if (ui_->Nome->text().trimmed().isEmpty()) {
        avisa(u"Descrição não pode estar em Branco !"_s);
        seleciona(ui_->Nome);
        return false;
    }
    ui_->Combo3->setFocus();
    return false;
}

void FrmCodVenda::Combo2_Click()
{
    // A disabled list means the window is not editing, so the fields must not be opened or the
    // plan wiped.
    if (!ui_->Combo2->isEnabled())
        return;
    if (geraContas()) {
        app::CadastroBase::habilita({ui_->Combo4, ui_->Combo1, ui_->Text1}, true);
    } else {
        // Without instalments the plan has no meaning: the rows are emptied and closed, and the
        // count goes back to 1 and is locked.
        ApagaDivisao();
        app::CadastroBase::habilita({ui_->Combo4, ui_->Combo1}, false);
        ui_->Text1->setText(u"1"_s);
        ui_->Text1->setEnabled(false);
    }
}

bool FrmCodVenda::Combo2_Enter()
{
    // Run again here because accepting the entry already shown emits no activated signal, yet the
    // fields must still be opened or closed to match it.
    Combo2_Click();
    return true;   // the walk reaches Combo4 ("Sim") or Combo5 ("Não")
}

// Brings the count to a whole number from 1 to MaxParcelas and lays out that many rows. True means
// the count holds; on refusal the box goes back to 1 and takes the focus.
bool FrmCodVenda::Quantidade_Verifica(bool enter)
{
    const auto n = data::parseNumber(ui_->Text1->text());
    const auto recomeca = [this] {
        ui_->Text1->setText(u"1"_s);
        seleciona(ui_->Text1);
    };
    // A text that is no number is reset without a message, unlike a number out of range or with a
    // fraction, such as 2,5.
    if (!n) {
        recomeca();
        return false;
    }
    if (*n < 1 || *n > MaxParcelas || *n != std::floor(*n)) {
        avisa(u"Quantidade de parcelas inválida !"_s);
        recomeca();
        return false;
    }
    ui_->Text1->setText(QString::number(int(*n)));
    // Only a changed count restarts the plan: the rows typed stay.
    if (int(*n) != linhasAbertas_) {
        // Clearing comes first because HabilitaDivisao just opens rows: going from 5 to 3, rows 4
        // and 5 would otherwise stay open.
        ApagaDivisao();
        HabilitaDivisao();
    }
    // Tells the loss of focus that follows Enter that the count has been checked, so eventFilter
    // does not check it twice.
    if (enter)
        ParcelasConfirmadas = true;
    return true;
}

bool FrmCodVenda::Dias_Verifica(int i)
{
    QLineEdit* caixa = Text4[size_t(i)];
    if (caixa->text().isEmpty())
        caixa->setText(u"0"_s);
    const auto n = numeroDaCaixa(caixa->text());
    const QString texto = n ? os::format(*n, "000") : QString();
    // The width is the real limit, since the packed instalment has 3 places for the days: 30
    // becomes "030", while 1000 keeps 4 digits and is refused.
    if (!n || *n < 0 || texto.size() != 3) {
        avisa(u"Número de dias inválido !"_s);
        caixa->clear();
        seleciona(caixa);
        return false;
    }
    caixa->setText(texto);
    return true;
}

bool FrmCodVenda::Percentual_Verifica(QLineEdit* caixa)
{
    if (caixa->text().isEmpty() || caixa->text() == kMascara)
        caixa->setText(u"0"_s);
    const auto n = numeroDaCaixa(caixa->text());
    const QString texto = n ? os::format(*n, "000.00") : QString();
    // Six characters is the room a percentage has in the packed text. 12,5 fills out to 012,50,
    // while 1000 would need seven and is refused.
    if (!n || *n < 0 || texto.size() != 6) {
        avisa(u"Valor inválido !"_s);
        caixa->setText(kMascara);
        seleciona(caixa);
        return false;
    }
    caixa->setText(texto);
    return true;
}

bool FrmCodVenda::Verifica_Campos()
{
    // An empty count of rows never laid out starts at 1; the count is then
    // confirmed as Enter would (laying the rows out when it changed), and
    // every open row is checked, stopping at the first refusal.
    if (linhasAbertas_ == 0 && data::parseNumber(ui_->Text1->text()).value_or(-1) == 0)
        ui_->Text1->setText(u"1"_s);
    if (!Quantidade_Verifica(false))
        return false;
    // linhasAbertas_ equals the confirmed count here. The failing check has already shown its
    // message and put the focus on its box.
    for (int i = 0; i < linhasAbertas_; ++i) {
        if (!Dias_Verifica(i) || !Percentual_Verifica(Text2[size_t(i)]) || !Percentual_Verifica(Text3[size_t(i)]))
            return false;
    }
    return true;
}

void FrmCodVenda::Opcao_Click()
{
    if (!IncluindoCodigo)
        return;
    // Makes the Limpar below stop before it reloads a record. The flag falls again when the code
    // box receives the focus.
    TrocandoTipo = true;
    Limpar();
    // Starts the entry over with the newly marked type; what was typed under the other type is
    // lost.
    Novo();
    const bool venda = ehVenda();
    for (QWidget* w : {static_cast<QWidget*>(ui_->Combo2), static_cast<QWidget*>(ui_->Combo4),
                       static_cast<QWidget*>(ui_->Combo1), static_cast<QWidget*>(ui_->Text1),
                       static_cast<QWidget*>(ui_->Label1_3), static_cast<QWidget*>(ui_->Label1_4),
                       static_cast<QWidget*>(ui_->Label1_5), static_cast<QWidget*>(ui_->Label1_6)})
        w->setVisible(venda);
    ui_->Codigo->setFocus();
}

bool FrmCodVenda::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn) {
        if (watched == ui_->Codigo) {
            TrocandoTipo = false;
        } else if (auto* caixa = qobject_cast<QLineEdit*>(watched); caixa && caixa != ui_->Text1) {
            const bool dias = caixa->objectName().startsWith(u"Text4"_s);
            // Formatted before the length is limited, so a proposed percentage gets its full six
            // places first; setMaxLength cuts a text that is longer.
            caixa->setText(os::format(caixa->text(), dias ? "000" : "000.00"));
            caixa->setMaxLength(dias ? 3 : 6);
        }
    } else if (event->type() == QEvent::FocusOut && watched == ui_->Text1) {
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        // The flag is good for one loss of focus, the one caused by a confirmed Enter; a later
        // departure by mouse is checked again.
        if (ParcelasConfirmadas)
            ParcelasConfirmadas = false;
        else if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason && ui_->Text1->isEnabled())
            ui::guarda([this] { Quantidade_Verifica(false); });
    }
    // The event goes on to the box in either case; this filter adds work and swallows nothing.
    return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ printing

void FrmCodVenda::MenImprimir_Click()
{
    if (!app::TemPermissao(29))
        return;
    if (banco_.scalar(u"SELECT COUNT(*) FROM CatCodVenda"_s).toInt() == 0) {
        avisa(u"Não existe Código de Venda cadastrado !"_s);
        return;
    }
    if (!pergunta(u"Confirma impressão do cadastro de Códigos de Vendas ?"_s))
        return;
    auto& estado = app::estado();
    // An unset or zero paper code becomes 1 in the shared cache, which also guarantees that the
    // dereference below finds a value.
    if (estado.config.cPapel.value_or(0) == 0)
        estado.config.cPapel = 1;
    estado.TextoDigitado = u"Relatório de Códigos de Venda"_s;
    ListaCodVenda lista{*estado.config.cPapel, estado.NomeLoja, estado.TextoDigitado, QDate::currentDate()};

    const print::ChosenPrinter impressora(impressora_, app::pastaPdf());
    ui::imprime(*impressora, [&] { imprimeCodigosVenda(banco_, *impressora, lista); }, {app::titulo(), this});
}

void AbreCodVenda(QWidget* pai)
{
    // Lives on the stack, so its database and recordset are closed when the modal call returns.
    FrmCodVenda janela(pai);
    ui::showModal(janela);
}

} // namespace registers
