/*
 * Keeps the register of fichas in the table CatFicha: browsing, searching, adding, altering and
 * deleting them in one dialog. BcoFicha is the browsing cursor, and the boxes show its current
 * record through Carrega_Dados. A change goes from browse mode to edit mode, through the field
 * checks to Salvar, which writes with a recordset of its own, and then back to browse mode. The
 * window's order and the ficha to come back to are kept outside the class in lembrado(), filled
 * from the boxes, so the boxes must show the right ficha before it is remembered. Records may
 * vanish or codes be taken by other users at any moment, and these cases are caught by error
 * number and followed by a fresh read.
 */
#include "registers/FrmFicha.h"

#include "db/upgrades.h"
#include "ui_FrmFicha.h"

#include "app/FrmTexto.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/error.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"
#include "registers/campo_opcional.h"
#include "registers/cpf_cnpj.h"
#include "registers/fichas.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

// The order the window browses in and the ficha to come back to; each
// opening of the window sets them afresh.
struct Lembrado {
    // Kept in lower case because porNome() compares with case; the names handed to setIndex are
    // spelled "iCódigo" and "iNome". Storing "iNome" here would make the window believe it is
    // ordered by code.
    QString IndiceFicha = QStringLiteral("icódigo");
    QString NomeFichaAtual;
    QString CodFichaAtual;
};
// One instance for the whole process, not one per window. The constructor overwrites it, so a
// second window opened while the first is alive would share its order and its place.
Lembrado& lembrado()
{
    static Lembrado l;
    return l;
}

bool porNome() { return lembrado().IndiceFicha == QLatin1String("inome"); }

const QString kVazio = QStringLiteral("Cadastro de Fichas está Vazio !");
const QString kApagada = QStringLiteral("Esta Ficha foi Apagada por outro Usuário ! ");
const QString kNadaEncontrado = QStringLiteral("Não existem Fichas que atendam a essa procura.");

void aviso(const QString& texto, ui::MsgIcon icone)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | icone, app::titulo());
}

// Both numbers mean that the record can't be used any more: 3167 is a deleted record, also raised
// by Salvar when its seek fails, and 3021 is no current record. Other errors are rethrown by the
// callers.
bool apagada(const data::Error& e) { return e.number() == 3167 || e.number() == 3021; }

// A stored text as a box shows it: Null as one blank.
QString mostrado(const data::Value& v) { return v.isNull() ? QStringLiteral(" ") : v.toString(); }

// An empty box is saved as one blank.
QString ouBranco(const QString& s) { return s.isEmpty() ? QStringLiteral(" ") : s; }

} // namespace

// The order of the calls matters: base_ must exist before montaMenus gives it the rules for menus
// and buttons, and those rules must be in place before Abre_botao applies browse mode. The first
// ficha is loaded later, by primeiraAtivacao, so the fields start locked.
FrmFicha::FrmFicha(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmFicha>())
{
    ui_->setupUi(this);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);
    ui::setFixedSizeTwips(this, 10530, 6030);
    app::centraNaTela(this);
    db_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    BcoFicha = db_.openTable(QStringLiteral("CatFicha"));
    lembrado() = {};
    base_ = new app::CadastroBase(this);
    montaMenus();
    montaCampos();
    Fecha_Campos();
    Abre_botao();
    base_->aoAbrir([this] { primeiraAtivacao(); });
}

FrmFicha::~FrmFicha() = default;

// Builds menus and toolbar from one command table. Entries with a "Key..." name are also buttons,
// numbered from 1 in table order: back 1, new 2, alter 3, delete 4, cancel 5, save 6, previous 7,
// next 8. A new entry with a button placed among them shifts the numbers used here, in
// Abre_Campos, in Cadastrar and in ProcuraSelecionada.
void FrmFicha::montaMenus()
{
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"menvolta"_s, u"&Volta"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenCadFic"_s, u"Cadastro de &Fichas"_s),
        {u"MenNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyCadastrar"_s, u"Novo Fornecedor"_s, [this] { Cadastrar(); }},
        {u"MenAlt"_s, u"&Alterar Ficha"_s, {}, u"KeyAlterar"_s, u"Alterar Fornecedor"_s, [this] { Alterar(); }},
        {u"MenExc"_s, u"&Excluir Ficha"_s, {}, u"KeyExcluir"_s, u"Excluir Fornecedor"_s, [this] { Excluir(); }},
        {u"Menlimpa"_s, u"Limpar Ficha"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"mensalvar"_s, u"Salvar Ficha"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"Menant"_s, u"Ficha Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Fornecedor Anterior"_s, [this] { Anterior(); },
         QStyle::SP_MediaSeekBackward},
        {u"MenPR"_s, u"Procura Rápida"_s, u"F2"_s, {}, {}, [this] { ProcuraRapida(); }},
        {u"MenPS"_s, u"Procura Selecionada"_s, u"F3"_s, {}, {}, [this] { ProcuraSelecionada(); }},
        {u"menprox"_s, u"Próxima Ficha"_s, u"Ctrl+P"_s, u"KeyProximo"_s, u"Próximo Fornecedor"_s, [this] { Proxima(); },
         QStyle::SP_MediaSeekForward},
        ui::separador(),
        {u"meniCod"_s, u"Ordenada pelo &Código"_s, {}, {}, {}, [this] { OrdenaPorCodigo(); }, {}, 0, true},
        {u"meniNome"_s, u"Ordenada pelo &Nome"_s, {}, {}, {}, [this] { OrdenaPorNome(); }, {}, 0, true},
        ui::abreMenu(u"MenUtil"_s, u"&Utilitários"_s),
        {u"menCodLivre"_s, u"Código Livre"_s, u"Ctrl+O"_s, {}, {}, [this] { Verifica_Cod_Livre(); }}});
    Menus = barras.menus;
    Menus->setGeometry(0, 0, width(), 22);
    Toolbar1 = barras.barras[0];
    Toolbar1->setGeometry(0, 22, 300, 32);
    barras.atribui({{&menvolta, u"menvolta"_s}, {&MenNovo, u"MenNovo"_s}, {&MenAlt, u"MenAlt"_s}, {&MenExc, u"MenExc"_s},
                    {&Menlimpa, u"Menlimpa"_s}, {&mensalvar, u"mensalvar"_s}, {&Menant, u"Menant"_s},
                    {&MenPR, u"MenPR"_s}, {&MenPS, u"MenPS"_s}, {&menprox, u"menprox"_s}, {&meniCod, u"meniCod"_s},
                    {&meniNome, u"meniNome"_s}, {&menCodLivre, u"menCodLivre"_s}});
    barras.atribui({{&MenCadFic, u"MenCadFic"_s}, {&MenProc, u"MenProc"_s}, {&MenUtil, u"MenUtil"_s}});
    // Matches the order set in lembrado() and again in primeiraAtivacao; ordena keeps the two
    // marks in step from then on.
    meniCod->setChecked(true);

    // Browse mode: close, new, alter, delete, the searches, previous, next;
    // edit mode: cancel and save.
    base_->regra({menvolta, MenNovo, MenAlt, MenExc}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenProc, app::Chave::Liga, app::Chave::Desliga);
    // Edit mode leaves these three as they are, so entering it does not switch them on. Cadastrar
    // enables the free code and cancel, and Abre_Campos enables save and cancel once the fields
    // may be filled in.
    base_->regra({Menlimpa, mensalvar, menCodLivre}, app::Chave::Desliga, app::Chave::Mantem);
    base_->regra(Toolbar1, {1, 2, 3, 4, 7, 8}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1, {5, 6}, app::Chave::Desliga, app::Chave::Liga);
    base_->cancelaCom(Menlimpa);
    ui::escVolta(this, {menvolta});   // Esc goes back as "&Volta" does
}

// Wires the moves between fields, the event filters and the check boxes. A check that returns
// false keeps the walk from moving the focus on; the check may have placed the focus itself, as
// confereCodigo does.
void FrmFicha::montaCampos()
{
    auto& u = *ui_;
    walk_ = new ui::FieldWalk(this);
    walk_->setCheck(u.Código, [this] { return confereCodigo(); });
    // The name and CPF/CNPJ checks run on Enter; Tab moves on unchecked.
    walk_->setCheck(u.Nome, [this] { return confereNome(); }, ui::FieldWalk::CheckKeys::EnterOnly);
    walk_->setCheck(u.Cpf_Cgc, [this] { return confereDocumento(); }, ui::FieldWalk::CheckKeys::EnterOnly);
    // Returning false each time makes Enter stay in Contato.
    walk_->setCheck(u.Contato, [] { return false; }, ui::FieldWalk::CheckKeys::EnterOnly);
    base_->voltaSoPara(u.Código, nullptr);
    base_->voltaSoPara(u.Nome, u.Código);
    u.Código->installEventFilter(this);
    u.ListaProcura->installEventFilter(this);
    connect(u.ListaProcura, &QAbstractItemView::doubleClicked, this,
            [this] { ui::guarda([this] { escolheDaLista(); }); });

    // At least one of customer and supplier stays checked; natural person and
    // company are one choice.
    using Par = std::pair<QCheckBox*, QCheckBox*>;
    // Unchecking the last one checked puts its mark back. The signal is clicked, which setChecked
    // does not emit, so neither this correction nor the loading of a ficha runs these handlers
    // again.
    for (auto [caixa, outra] : {Par{u.Cliente, u.Fornecedor}, Par{u.Fornecedor, u.Cliente}})
        connect(caixa, &QCheckBox::clicked, this, [caixa = caixa, outra = outra] {
            if (!caixa->isChecked() && !outra->isChecked())
                caixa->setChecked(true);
        });
    // The other box takes the opposite of the one clicked: checking Física unchecks Jurídica, and
    // unchecking Física checks Jurídica, so after a click exactly one is checked.
    for (auto [caixa, outra] : {Par{u.Física, u.Jurídica}, Par{u.Jurídica, u.Física}})
        connect(caixa, &QCheckBox::clicked, this,
                [caixa = caixa, outra = outra] { outra->setChecked(!caixa->isChecked()); });
}

// --- Opening, modes and fields ---

void FrmFicha::primeiraAtivacao()
{
    BcoFicha.refresh();
    lembrado().IndiceFicha = QStringLiteral("icódigo");
    BcoFicha.setIndex(QStringLiteral("iCódigo"));
    Carrega_Dados();
    lembraAtual();
}

// Reads the boxes, not the cursor, so it must follow Carrega_Dados. Limpar and ordena later seek
// the name and code kept here.
void FrmFicha::lembraAtual()
{
    lembrado().NomeFichaAtual = ui_->Nome->text();
    lembrado().CodFichaAtual = ui_->Código->text();
}

void FrmFicha::Abre_botao()
{
    base_->entraConsulta();
}

void FrmFicha::Fecha_Botao()
{
    base_->entraEdicao();
}

// Opens the boxes for typing and allows saving. Código and Nome are left out on purpose:
// confereCodigo and Alterar open Nome themselves, and Código must stay locked while a ficha is
// altered.
void FrmFicha::Abre_Campos()
{
    auto& u = *ui_;
    if (modo_ == 1)
        Inicia_Campos();
    app::CadastroBase::habilita({u.Física, u.Jurídica, u.Cliente, u.Fornecedor, u.Cpf_Cgc, u.Insc_Rg, u.Endereço, u.Bairro,
                                 u.Cidade, u.Estado, u.CEP, u.Telcont1, u.Telcont2, u.Fax, u.Pager, u.Ramal1, u.Ramal2,
                                 u.Ramal3, u.Codpag, u.Email, u.Contato},
                                true);
    Toolbar1->setButtonEnabled(5, true);
    Toolbar1->setButtonEnabled(6, true);
    mensalvar->setEnabled(true);
    Menlimpa->setEnabled(true);
}

// Unlike Abre_Campos, this covers Código and Nome too, so no box of the ficha can be typed in
// afterwards.
void FrmFicha::Fecha_Campos()
{
    auto& u = *ui_;
    app::CadastroBase::habilita({u.Física, u.Jurídica, u.Cliente, u.Fornecedor, u.Código, u.Nome, u.Cpf_Cgc, u.Insc_Rg,
                                 u.Endereço, u.Bairro, u.Cidade, u.Estado, u.CEP, u.Telcont1, u.Telcont2, u.Fax, u.Pager,
                                 u.Ramal1, u.Ramal2, u.Ramal3, u.Codpag, u.Email, u.Contato},
                                false);
}

void FrmFicha::Inicia_Campos()
{
    ui_->Estado->setEnabled(true);
    ui_->Estado->setCurrentIndex(25);   // "SP"
}

// Empties the boxes, restores the starting choices, locks the fields and leaves the new or alter
// mode. Since modo_ becomes 3 here, a caller that wants mode 1 must set it after this call, as
// Cadastrar does.
void FrmFicha::Limpa()
{
    auto& u = *ui_;
    u.Jurídica->setChecked(true);
    u.Física->setChecked(false);
    u.Cliente->setChecked(true);
    u.Fornecedor->setChecked(false);
    // The casts give the list a single element type, since these first boxes are of other widget
    // classes than the plain line edits after them.
    for (QLineEdit* e : {static_cast<QLineEdit*>(u.Código), static_cast<QLineEdit*>(u.CEP),
                         static_cast<QLineEdit*>(u.Telcont1), static_cast<QLineEdit*>(u.Telcont2),
                         static_cast<QLineEdit*>(u.Fax), static_cast<QLineEdit*>(u.Pager), u.Nome, u.Cpf_Cgc,
                         u.Insc_Rg, u.Endereço, u.Bairro, u.Cidade, u.Ramal1, u.Ramal2, u.Ramal3, u.Codpag, u.Email,
                         u.Contato})
        e->clear();
    // The same list position as in Inicia_Campos, so a change to the order of the states has to
    // reach both places.
    u.Estado->setCurrentIndex(25);
    Fecha_Campos();
    modo_ = 3;
}

// --- Showing the current ficha ---

void FrmFicha::Carrega_Dados()
{
    try {
        mostraAtual();
    } catch (const data::Error& e) {
        if (e.number() != 3167)
            throw;
        // Deleted by another workstation while it was being shown.
        aviso(QStringLiteral("Ficha excluída por outro usuário !"), ui::MsgIcon::Information);
        BcoFicha.refresh();
        if (BcoFicha.hasCurrent())
            mostraAtual();
        else
            Limpa();
    }
}

// Copies the current record into the boxes. With no current record it says so, refreshes and
// empties the boxes, which also sets modo_ to 3. Reading a deleted record may raise 3167, which
// Carrega_Dados handles.
void FrmFicha::mostraAtual()
{
    if (!BcoFicha.hasCurrent()) {
        aviso(kVazio, ui::MsgIcon::Information);
        BcoFicha.refresh();
        Limpa();
        return;
    }
    auto& u = *ui_;
    const auto& r = BcoFicha;
    const data::Value codigo = r.value(QStringLiteral("Código"));
    // A Null code is shown as code 0, which confereCodigo would refuse.
    u.Código->setText(formataCodigoFicha(codigo.isNull() ? 0 : long(codigo.toDouble())));
    u.Nome->setText(mostrado(r.value(QStringLiteral("Nome"))));
    u.Cpf_Cgc->setText(mostrado(r.value(QStringLiteral("Cpf_Cgc"))));
    u.Insc_Rg->setText(textoDoCampo(r.value(QStringLiteral("Insc_Rg"))));
    u.Endereço->setText(textoDoCampo(r.value(QStringLiteral("Endereço"))));
    u.Bairro->setText(textoDoCampo(r.value(QStringLiteral("Bairro"))));
    u.Cidade->setText(textoDoCampo(r.value(QStringLiteral("Cidade"))));
    // A state outside the list leaves nothing selected (and is saved blank).
    u.Estado->setCurrentIndex(u.Estado->findText(r.value(QStringLiteral("Estado")).toString()));
    u.CEP->setText(mostrado(r.value(QStringLiteral("Cep"))));
    u.Telcont1->setText(mostrado(r.value(QStringLiteral("Telefone1"))));
    u.Telcont2->setText(mostrado(r.value(QStringLiteral("Telefone2"))));
    u.Fax->setText(mostrado(r.value(QStringLiteral("Fax"))));
    u.Pager->setText(mostrado(r.value(QStringLiteral("Pager"))));
    u.Ramal1->setText(textoDoCampo(r.value(QStringLiteral("Ramal1"))));
    u.Ramal2->setText(textoDoCampo(r.value(QStringLiteral("Ramal2"))));
    u.Ramal3->setText(textoDoCampo(r.value(QStringLiteral("Ramal3"))));
    u.Codpag->setText(textoDoCampo(r.value(QStringLiteral("CodPag"))));
    u.Email->setText(textoDoCampo(r.value(QStringLiteral("Email"))));
    u.Contato->setText(textoDoCampo(r.value(QStringLiteral("Contato"))));
    // Anything but "J", Null included, is shown as a natural person.
    const bool juridica = r.value(QStringLiteral("Pessoa")).toString() == QLatin1String("J");
    u.Jurídica->setChecked(juridica);
    u.Física->setChecked(!juridica);
    // "C" checks customer alone and "F" supplier alone; any other value, such as the "A" written
    // by Salvar, checks both. At least one box is therefore checked, as the click handlers
    // require.
    const QString tipo = r.value(QStringLiteral("ClienFornec")).toString();
    u.Cliente->setChecked(tipo != QLatin1String("F"));
    u.Fornecedor->setChecked(tipo != QLatin1String("C"));
    // Kept as it was read, for confereNome: it tells the ficha's own name from a repeated one and
    // finds the record again by its stored name while the box already holds another.
    nomeCarregado_ = u.Nome->text();
}

// --- Navigation and cancel ---

namespace {
app::TextosNavegacao navegacao()
{
    app::TextosNavegacao t{kVazio};
    t.bipa = true;
    t.releNoVazio = true;
    return t;
}
} // namespace

// When no move was made the boxes stay untouched. Otherwise the new ficha is remembered, so that a
// later cancel comes back to it and not to the one before.
void FrmFicha::Anterior()
{
    if (!app::anterior(BcoFicha, navegacao()))
        return;
    Carrega_Dados();
    lembraAtual();
}

void FrmFicha::Proxima()
{
    if (!app::proximo(BcoFicha, navegacao()))
        return;
    Carrega_Dados();
    lembraAtual();
}

// Common way out when a ficha is gone: after the refresh it shows whatever is current and
// remembers that, so the next seek does not look for the deleted one again.
void FrmFicha::apagadaPorOutro()
{
    aviso(kApagada, ui::MsgIcon::Exclamation);
    BcoFicha.refresh();
    Carrega_Dados();
    lembraAtual();
}

// The cancel of edit mode: drops what was typed and goes back to the remembered ficha in the
// window's order. Salvar and Verifica_Cod_Livre also use it to leave edit mode.
void FrmFicha::Limpar()
{
    BcoFicha.setIndex(porNome() ? QStringLiteral("iNome") : QStringLiteral("iCódigo"));
    Limpa();
    Abre_botao();
    const long codigo = leCodigoFicha(lembrado().CodFichaAtual);
    // The key must fit the index chosen above: iNome takes name and code, since names alone may
    // repeat, while iCódigo takes the code alone.
    if (porNome())
        BcoFicha.seek(u"=", {lembrado().NomeFichaAtual, codigo});
    else
        BcoFicha.seek(u"=", {codigo});
    // The remembered ficha was not found although there are others, so it was deleted meanwhile.
    // With an empty table this is skipped, and Carrega_Dados tells that the register is empty.
    if (!BcoFicha.hasCurrent() && codigo > 0 && BcoFicha.recordCount() > 0) {
        apagadaPorOutro();
        return;
    }
    Carrega_Dados();
}

// --- New, alter, save ---

void FrmFicha::Cadastrar()
{
    if (!app::TemPermissao(3))
        return;
    Fecha_Botao();
    Limpa();
    // Must come after Limpa, which sets modo_ to 3.
    modo_ = 1;
    menCodLivre->setEnabled(true);
    Toolbar1->setButtonEnabled(5, true);
    Menlimpa->setEnabled(true);
    // Edit mode has just switched the save button on; it stays off until Abre_Campos runs after a
    // valid code.
    Toolbar1->setButtonEnabled(6, false);

    BcoFicha.refresh();
    BcoFicha.setIndex(QStringLiteral("iCódigo"));
    if (!BcoFicha.hasCurrent()) {
        Verifica_Cod_Livre();
    } else {
        // In code order the last record has the highest code. If it is 120 and ultimoCodigoFicha
        // gives 125, 126 is proposed. Once the limit is reached, a free code lower down is looked
        // for instead.
        BcoFicha.moveLast();
        // Codes that invoice data still names are passed over too.
        const long ultimo =
            std::max(long(BcoFicha.value(QStringLiteral("Código")).toDouble()), ultimoCodigoFicha(db_));
        if (ultimo >= LimiteFichas)
            Verifica_Cod_Livre();
        else
            ui_->Código->setText(formataCodigoFicha(ultimo + 1));
    }
    // Verifica_Cod_Livre found no free code and cancelled through Limpar, which set modo_ to 3;
    // opening Código now would leave an open box in browse mode.
    if (modo_ != 1)   // the register is full
        return;
    ui_->Código->setEnabled(true);
    ui_->Código->selectAll();
    ui::setFocusLater(ui_->Código);
}

// Puts a free code in the box, both on the user's command and for Cadastrar. A result of 0 means
// there is none: the new ficha is then cancelled, which callers can tell from modo_.
void FrmFicha::Verifica_Cod_Livre()
{
    BcoFicha.refresh();
    BcoFicha.setIndex(QStringLiteral("iCódigo"));
    const long livre = codigoLivreFicha(db_);
    if (livre == 0) {
        aviso(QStringLiteral("O Cadastro alcançou o Limite de 99999 Fichas"), ui::MsgIcon::Information);
        Fecha_Campos();
        Abre_botao();
        Limpar();
        return;
    }
    ui_->Código->setText(formataCodigoFicha(livre));
}

// True means there is nothing to work on and the user has been told, so the caller just returns.
bool FrmFicha::semFichaAtual()
{
    if (BcoFicha.hasCurrent())
        return false;
    aviso(kVazio, ui::MsgIcon::Information);
    BcoFicha.refresh();
    return true;
}

// Opens the current ficha for changes after reading it afresh, so that the user does not edit
// values another workstation has already replaced.
void FrmFicha::Alterar()
{
    if (!app::TemPermissao(4))
        return;
    if (semFichaAtual())
        return;
    // Read again what is stored now, found by its code.
    const long codigo = long(BcoFicha.value(QStringLiteral("Código")).toDouble());
    // The order in use is kept because the seek by code needs iCódigo.
    const QString indice = BcoFicha.index();
    BcoFicha.setIndex(QStringLiteral("iCódigo"));
    BcoFicha.seek(u"=", {codigo});
    if (BcoFicha.noMatch()) {
        apagadaPorOutro();
        return;
    }
    Fecha_Botao();
    // Set before the fields are opened: with a leftover mode 1, Abre_Campos would replace the
    // ficha's state with the default one.
    modo_ = 2;
    Carrega_Dados();
    lembraAtual();
    // Puts the former order back and seeks the same ficha in it, so the cursor does not stay on
    // some other record. Under iCódigo it already stands there.
    if (!indice.isEmpty() && indice.compare(QStringLiteral("iCódigo"), Qt::CaseInsensitive) != 0) {
        BcoFicha.setIndex(indice);
        BcoFicha.seek(u"=", {ui_->Nome->text(), codigo});
    }
    Abre_Campos();
    // Salvar finds the record by the code in this box, so changing it would write to another ficha
    // or to none.
    ui_->Código->setEnabled(false);
    ui_->Nome->setEnabled(true);
    ui_->Nome->selectAll();
    ui::setFocusLater(ui_->Nome);
}

// The last check before saving. Its result is left in erroCampo_, not returned; the name is
// checked again because Tab leaves that box unchecked. Empty boxes in the list become one blank.
void FrmFicha::Verifica_Campos()
{
    confereNome();
    if (erroCampo_ == 1)
        return;
    auto& u = *ui_;
    for (QLineEdit* e : {u.Insc_Rg, u.Endereço, u.Bairro, u.Cidade, u.Ramal1, u.Ramal2, u.Ramal3, u.Codpag, u.Email,
                         u.Contato, u.Cpf_Cgc})
        if (e->text().isEmpty())
            e->setText(QStringLiteral(" "));
}

// Checks, asks, writes and returns to browse mode on the saved ficha. A refused name leaves the
// window in edit mode with everything typed; answering no to the question discards the changes.
void FrmFicha::Salvar()
{
    Verifica_Campos();
    if (erroCampo_ == 1) {
        erroCampo_ = 0;
        return;
    }
    if (modo_ != 1) {
        if (ui::msgBox(QStringLiteral("Confirma a Alteração ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question,
                       app::titulo()) != ui::Answer::Yes) {
            Limpar();
            // The argument is "by code", so !porNome() keeps the order in use and just places and
            // shows the ficha again.
            ordena(!porNome());
            return;
        }
    }
    auto& u = *ui_;
    const bool novo = modo_ == 1;
    // Goes round again only when a new ficha finds its code taken; each round reads the code from
    // the box, which the handler below has raised by one.
    for (;;) {
        const long codigo = leCodigoFicha(u.Código->text());
        // Writes through a recordset of its own, so the position and order of BcoFicha are not
        // disturbed. It reports failure by error number: 3022 for a taken code, 3167 for a ficha
        // that is gone.
        auto grava = [&] {
            db::GuardaNotasAntesDeGravar(db_);
            auto rs = db_.openTable(QStringLiteral("CatFicha"));
            if (novo) {
                if (FichaEmNotaFiscal(db_, codigo))
                    data::raise(3022);   // taken, as by a ficha: the next code
                rs.addNew();
            } else {
                // Sought by code and not by name, because the name in the box may be the very
                // thing that changed.
                rs.setIndex(QStringLiteral("iCódigo"));
                rs.seek(u"=", {codigo});
                if (rs.noMatch())
                    data::raise(3167);
                rs.edit();
            }
            const bool juridica = u.Jurídica->isChecked();
            const auto poe = [&rs](const char16_t* campo, const data::Value& v) {
                rs.setValue(QString::fromUtf16(campo), v);
            };
            poe(u"Código", codigo);
            poe(u"Nome", u.Nome->text());
            poe(u"Pessoa", juridica ? u"J" : u"F");
            // Both boxes give "A", customer alone "C", and the rest "F"; mostraAtual reads the
            // letters back the same way.
            poe(u"ClienFornec", u.Cliente->isChecked() && u.Fornecedor->isChecked() ? u"A"
                                : u.Cliente->isChecked()                          ? u"C"
                                                                                   : u"F");
            poe(u"Cpf_Cgc", ouBranco(u.Cpf_Cgc->text()));
            poe(u"Insc_Rg", textoParaCampo(u.Insc_Rg->text()));
            poe(u"Endereço", textoParaCampo(u.Endereço->text()));
            poe(u"Bairro", textoParaCampo(u.Bairro->text()));
            poe(u"Cidade", textoParaCampo(u.Cidade->text()));
            poe(u"Estado", ouBranco(u.Estado->currentText()));
            poe(u"Cep", u.CEP->text());
            poe(u"Telefone1", u.Telcont1->text());
            poe(u"Ramal1", textoParaCampo(u.Ramal1->text()));
            poe(u"Telefone2", u.Telcont2->text());
            poe(u"Ramal2", textoParaCampo(u.Ramal2->text()));
            poe(u"Fax", u.Fax->text());
            poe(u"Ramal3", textoParaCampo(u.Ramal3->text()));
            poe(u"Pager", u.Pager->text());
            poe(u"CodPag", textoParaCampo(u.Codpag->text()));
            poe(u"Email", textoParaCampo(u.Email->text()));
            poe(u"Contato", textoParaCampo(u.Contato->text()));
            // Starting values for fields this window has no box for. They are set on new fichas
            // alone; on an alteration they would wipe what is stored there.
            if (novo) {
                poe(u"Sexo", juridica ? u" " : u"M");
                poe(u"Est_Civil", juridica ? u" " : u"Solteiro(a)");
                poe(u"Profissão", u" ");
                for (const char16_t* t : {u"Tipo1", u"Tipo2", u"Tipo3", u"Tipo4", u"Tipo5", u"Tipo6"})
                    poe(t, 0);
                poe(u"Valor1", 0.0);
                poe(u"Valor2", 0.0);
                for (const char16_t* t : {u"Obs1", u"Obs2", u"Endereço2", u"Bairro2", u"Cidade2", u"Histórico"})
                    poe(t, u" ");
                poe(u"Estado2", u"SP");
                poe(u"Cep2", u"_____-___");
                poe(u"Bloqueio", false);
            }
            rs.update();
        };
        try {
            // False means the write was given up, so the typed data is dropped and the remembered
            // ficha is shown again.
            if (!app::gravaComPergunta(db_, grava, QStringLiteral("Ficha sendo atualizada por outro Usuário !"))) {
                Limpar();
                return;
            }
            break;
        } catch (const data::Error& e) {
            // If 120 is taken, 121 is tried, and so on up to the limit. At the limit the method
            // returns without cancelling, so what was typed stays in the boxes. In an alteration
            // 3022 is not handled here and is rethrown.
            if (e.number() == 3022 && novo) {
                // Another ficha took the code meanwhile: the next one, silently.
                if (codigo >= LimiteFichas) {
                    aviso(QStringLiteral("O Cadastro alcançou o Limite de 99999 Fichas"), ui::MsgIcon::Information);
                    return;
                }
                u.Código->setText(formataCodigoFicha(codigo + 1));
                continue;
            }
            // The ficha being altered no longer exists. apagadaPorOutro remembers another one
            // first, and Limpar then goes back to that one and ends edit mode.
            if (apagada(e)) {
                apagadaPorOutro();
                Limpar();
                return;
            }
            throw;   // shown by the guard; the window stays in edit mode
        }
    }
    BcoFicha.refresh();
    // Taken from the boxes, since the code may have moved on in the loop above.
    lembrado().CodFichaAtual = u.Código->text();
    lembrado().NomeFichaAtual = u.Nome->text();
    // Must run before Limpa: ordena remembers the ficha from the boxes, and these still hold the
    // saved code and name. Limpa then locks the fields and ends the mode, and Carrega_Dados fills
    // them again from the cursor.
    ordena(meniCod->isChecked());
    Limpa();
    Carrega_Dados();
    Abre_botao();
}

// --- Deletion ---

void FrmFicha::Excluir()
{
    if (!app::TemPermissao(5))
        return;
    if (semFichaAtual())
        return;
    // Used when the ficha disappears during the deletion: shows and remembers what is current
    // after a new read.
    const auto recomeca = [this] {
        BcoFicha.refresh();
        Carrega_Dados();
        Abre_botao();
        lembraAtual();
    };
    try {
        const long codigo = leCodigoFicha(ui_->Código->text());
        if (FichaEmNotaFiscal(db_, codigo)) {
            aviso(mensagemFichaEmNotaFiscal(), ui::MsgIcon::Exclamation);
            return;
        }
        const QString relacionadas = textoRelacionadas(Fichas_Relacionadas(db_, codigo));
        if (!ui::confirmaPerda(relacionadas + QStringLiteral("\r\nConfirma Exclusão desta Ficha ?"), app::titulo()))
            return;
        // The deletion can still answer EmNotaFiscal although this was tested before the question,
        // so the same message is given here. Any result but Apagada ends without a refresh.
        const ExclusaoFicha r = Fichas_Relacionadas_Del(db_, codigo);
        if (r == ExclusaoFicha::EmNotaFiscal)
            aviso(mensagemFichaEmNotaFiscal(), ui::MsgIcon::Exclamation);
        if (r != ExclusaoFicha::Apagada)
            return;
    } catch (const data::Error& e) {
        if (!apagada(e))
            throw;
        recomeca();
        return;
    }
    BcoFicha.refresh();
    Carrega_Dados();
    lembraAtual();
    // Seeks the ficha now shown in the window's own order, so that previous and next go on from
    // it; if it can't be found the cursor goes to the first record.
    if (BcoFicha.hasCurrent()) {
        const long codigo = leCodigoFicha(lembrado().CodFichaAtual);
        if (porNome()) {
            BcoFicha.setIndex(QStringLiteral("iNome"));
            BcoFicha.seek(u"=", {lembrado().NomeFichaAtual, codigo});
        } else {
            BcoFicha.setIndex(QStringLiteral("iCódigo"));
            BcoFicha.seek(u"=", {codigo});
        }
        if (BcoFicha.noMatch())
            BcoFicha.moveFirst();
    }
}

// --- Orders and searches ---

void FrmFicha::ordena(bool porCodigo)
{
    // Both ends at once means an empty table: there is nothing to seek, and marks and order stay
    // as they were.
    if (BcoFicha.bof() && BcoFicha.eof())
        return;
    meniCod->setChecked(porCodigo);
    meniNome->setChecked(!porCodigo);
    lembraAtual();
    const long codigo = leCodigoFicha(lembrado().CodFichaAtual);
    if (porCodigo) {
        lembrado().IndiceFicha = QStringLiteral("icódigo");
        BcoFicha.setIndex(QStringLiteral("iCódigo"));
        BcoFicha.seek(u"=", {codigo});
    } else {
        lembrado().IndiceFicha = QStringLiteral("inome");
        BcoFicha.setIndex(QStringLiteral("iNome"));
        BcoFicha.seek(u"=", {lembrado().NomeFichaAtual, codigo});
    }
    Carrega_Dados();
}

void FrmFicha::OrdenaPorCodigo()
{
    ordena(true);
}

void FrmFicha::OrdenaPorNome()
{
    ordena(false);
}

// Goes to the first ficha whose name is equal to or after the text typed, then returns to the
// window's order on that ficha.
void FrmFicha::ProcuraRapida()
{
    const QString texto = app::PedeTexto(QStringLiteral("Digite o nome  para procura :"),
                                         QStringLiteral("&Procura Ficha"), 40, this);
    BcoFicha.setIndex(QStringLiteral("iNome"));
    // Name and code form the key; 1 is the lowest code accepted, so among equal names the search
    // starts with the first. With "MAR" typed and no such name, it stops at the next one, say
    // "MARIA".
    BcoFicha.seek(u">=", {texto, 1});
    if (!BcoFicha.noMatch()) {
        Carrega_Dados();
    } else {
        // The boxes have not changed here, so the ordena below returns to the ficha shown before
        // the search.
        aviso(kNadaEncontrado, ui::MsgIcon::Information);
        if (BcoFicha.recordCount() > 0)
            BcoFicha.moveLast();
    }
    ordena(!porNome());
}

// Lists the fichas within a range of names in place of the basic panel. When some are found the
// window stays in edit mode, with its other commands off, until escolheDaLista puts everything
// back; with none found it is put back here.
void FrmFicha::ProcuraSelecionada()
{
    auto& u = *ui_;
    Fecha_Botao();
    MenCadFic->menuAction()->setEnabled(false);
    MenUtil->menuAction()->setEnabled(false);
    // Fecha_Botao switched cancel and save on, but during a search there is nothing to cancel or
    // save.
    Toolbar1->setButtonEnabled(5, false);
    Toolbar1->setButtonEnabled(6, false);
    const auto volta = [&] {
        Abre_botao();
        MenCadFic->menuAction()->setEnabled(true);
        MenUtil->menuAction()->setEnabled(true);
    };
    try {
        const auto [inicial, fim] = app::PedeFaixa(QStringLiteral("Digite o nome inicial da procura :"),
                                                     QStringLiteral("Digite o nome final da procura :"),
                                                     QStringLiteral("&Procura Ficha"), this);
        const app::Procura p = faixaDeFichas(inicial, fim, !porNome());
        auto BcoSelecao = db_.query(p.sql, p.valores);
        // Must be read before the recordset is moved into the grid on the next line.
        const bool temFichas = BcoSelecao.hasCurrent();
        u.ListaProcura->setRecordset(std::move(BcoSelecao));
        u.ListaProcura->setGeometry(ui::rectFromTwips(50, 840, 10320, 4400));
        u.LegendaProcura->setText(QStringLiteral("Duplo clique ou [ENTER] para selecionar a Ficha"));
        if (temFichas) {
            // The nine entries follow the column order of the query, and the loop count has to
            // match them. escolheDaLista depends on the code being column 0 and the name column 1.
            const std::pair<const char*, int> colunas[] = {{"Código", 800},   {"Nome", 4760},       {"Endereço", 4760},
                                                           {"Bairro", 2200},  {"Cidade", 2500},     {"U.F.", 600},
                                                           {"Telefone(1)", 1900}, {"Ramal", 1000}, {"Contato", 4100}};
            for (int c = 0; c < 9; ++c)
                u.ListaProcura->setColumn(c, QString::fromUtf8(colunas[c].first), colunas[c].second);
            u.ListaProcura->setColumnFormat(0, [](const data::Value& v) {
                return formataCodigoFicha(v.isNull() ? 0 : long(v.toDouble()));
            });
            u.ListaProcura->setCurrentRecord(0);
            u.ListaProcura->show();
            u.LegendaProcura->show();
            u.PainelBasico->hide();
            u.ListaProcura->setFocus();
        } else {
            u.ListaProcura->hide();
            u.ListaProcura->clear();
            aviso(kNadaEncontrado, ui::MsgIcon::Information);
            u.PainelBasico->show();
            volta();
        }
    } catch (...) {
        u.ListaProcura->hide();
        u.LegendaProcura->hide();
        u.PainelBasico->show();
        volta();
        throw;
    }
}

// Shows the ficha of the current row and closes the list. If it was deleted after the list was
// read, the user is told and the first ficha, if there is one, is shown instead.
void FrmFicha::escolheDaLista()
{
    auto& u = *ui_;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on each way out, an exception included.
    struct Seta {
        ~Seta() { QApplication::restoreOverrideCursor(); }
    } seta;
    const data::Value nome = u.ListaProcura->value(1);
    const data::Value codigo = u.ListaProcura->value(0);
    BcoFicha.refresh();
    BcoFicha.setIndex(QStringLiteral("iNome"));
    BcoFicha.seek(u"=", {nome, codigo});
    if (BcoFicha.noMatch()) {
        if (BcoFicha.recordCount() > 0)
            BcoFicha.moveFirst();
        aviso(kApagada, ui::MsgIcon::Exclamation);
    }
    // Clears the boxes first and then fills in code and name, because ordena takes from them the
    // ficha to seek; the remaining boxes are filled when ordena loads the record.
    Limpa();
    if (BcoFicha.hasCurrent()) {
        const data::Value c = BcoFicha.value(QStringLiteral("Código"));
        u.Código->setText(formataCodigoFicha(c.isNull() ? 0 : long(c.toDouble())));
        u.Nome->setText(mostrado(BcoFicha.value(QStringLiteral("Nome"))));
    }
    ordena(!porNome());
    Abre_botao();
    MenCadFic->menuAction()->setEnabled(true);
    MenUtil->menuAction()->setEnabled(true);
    u.ListaProcura->hide();
    u.LegendaProcura->hide();
    u.ListaProcura->clear();
    u.PainelBasico->show();
    u.PainelBasico->setEnabled(true);
}

// --- Field checks ---

bool FrmFicha::confereCodigo()
{
    auto& u = *ui_;
    const long codigo = leCodigoFicha(u.Código->text());
    u.Código->setText(formataCodigoFicha(codigo));
    u.Código->setCursorPosition(u.Código->text().size());
    if (codigo <= 0) {
        aviso(QStringLiteral("O Código não deve ser menor que Zero ou igual a Branco"), ui::MsgIcon::Exclamation);
        u.Código->setFocus();
        return false;
    }
    BcoFicha.refresh();
    BcoFicha.setIndex(QStringLiteral("iCódigo"));
    BcoFicha.seek(u"=", {codigo});
    if (!BcoFicha.noMatch() || FichaEmNotaFiscal(db_, codigo)) {
        // The seek result tells the two reasons apart: with no such ficha, it must be an invoice
        // that names the code.
        aviso(BcoFicha.noMatch() ? mensagemCodigoEmNotaFiscal() : QStringLiteral("Código Cadastrado"),
              ui::MsgIcon::Exclamation);
        u.Código->selectAll();
        u.Código->setFocus();
        return false;
    }
    // Enabled before it gets the focus, as a disabled widget can't take it. The open Nome is also
    // what eventFilter looks at.
    u.Nome->setEnabled(true);
    u.Nome->setFocus();
    Abre_Campos();
    return false;   // the focus has moved already
}

// Refuses a blank name or one another ficha has. The result goes both to the walk, as the return
// value, and to Salvar, through erroCampo_. It moves BcoFicha to look up the name, so it restores
// the order before any message.
bool FrmFicha::confereNome()
{
    auto& u = *ui_;
    BcoFicha.setIndex(QStringLiteral("iSóNome"));
    BcoFicha.seek(u"=", {u.Nome->text()});
    bool repetido = !BcoFicha.noMatch();
    // Trailing blanks and case don't count: "Maria " and "MARIA" are the same name. This lets an
    // alteration keep the ficha's own name, which the seek above naturally finds.
    const auto normal = [](QString s) {
        while (s.endsWith(u' '))
            s.chop(1);
        return s.toUpper();
    };
    if (repetido && modo_ == 2 && normal(u.Nome->text()) == normal(nomeCarregado_))
        repetido = false;
    // Back to the window's order, on the ficha being altered (by its code).
    BcoFicha.setIndex(porNome() ? QStringLiteral("iNome") : QStringLiteral("iCódigo"));
    // Uses the name as loaded, since the record is still stored under that one and not under the
    // text just typed.
    if (modo_ == 2) {
        const long codigo = leCodigoFicha(u.Código->text());
        if (porNome())
            BcoFicha.seek(u"=", {nomeCarregado_, codigo});
        else
            BcoFicha.seek(u"=", {codigo});
    }
    if (repetido) {
        aviso(QStringLiteral("Nome já cadastrado"), ui::MsgIcon::Exclamation);
        erroCampo_ = 1;
        u.Nome->setFocus();
        return false;
    }
    if (u.Nome->text().trimmed().isEmpty()) {
        aviso(QStringLiteral("Nome não pode estar em branco"), ui::MsgIcon::Exclamation);
        erroCampo_ = 1;
        u.Nome->setFocus();
        return false;
    }
    erroCampo_ = 0;
    return true;
}

// Warns but does not hold the user, as each path returns true. An invalid character blanks the
// box, while a wrong check digit keeps what was typed.
bool FrmFicha::confereDocumento()
{
    auto& u = *ui_;
    const TipoPessoa pessoa = u.Física->isChecked()     ? TipoPessoa::Fisica
                              : u.Jurídica->isChecked() ? TipoPessoa::Juridica
                                                        : TipoPessoa::Nenhuma;
    // The namespace must be written out: inside the class the plain name means this method, not
    // the free function.
    const Documento d = registers::confereDocumento(u.Cpf_Cgc->text(), pessoa);
    if (d == Documento::CaracterInvalido) {
        aviso(u.Jurídica->isChecked() ? QStringLiteral("CNPJ incorreto") : QStringLiteral("C.P.F. incorreto"),
              ui::MsgIcon::Exclamation);
        u.Cpf_Cgc->setText(QStringLiteral(" "));
        return true;
    }
    u.Cpf_Cgc->setCursorPosition(u.Cpf_Cgc->text().size());
    if (d == Documento::DigitoErrado)
        aviso(pessoa == TipoPessoa::Fisica ? QStringLiteral("C.P.F. incorreto") : QStringLiteral("CNPJ incorreto"),
              ui::MsgIcon::Exclamation);
    if (u.Cpf_Cgc->text().isEmpty())
        u.Cpf_Cgc->setText(QStringLiteral(" "));
    return true;
}

// --- Events ---

bool FrmFicha::eventFilter(QObject* watched, QEvent* event)
{
    auto& u = *ui_;
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    const int k = tecla->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    if (watched == u.Código) {
        // Any key but Enter and Tab opens the fields again once the name is open.
        if (!enter && k != Qt::Key_Tab && u.Nome->isEnabled())
            ui::guarda([this] { Abre_Campos(); });
        return false;
    }
    if (watched == u.ListaProcura) {
        // Enter and Tab pick the current row; other keys move as usual.
        if (enter || k == Qt::Key_Tab) {
            ui::guarda([this] { escolheDaLista(); });
            // Marks the key as handled, so that the grid, by now hidden and cleared, does not act
            // on it too.
            return true;
        }
        return false;
    }
    return QDialog::eventFilter(watched, event);
}

void FrmFicha::keyPressEvent(QKeyEvent* event)
{
    // F1 opens its help page.
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(QStringLiteral("frmficha"));
        return;
    }
    QDialog::keyPressEvent(event);
}

// The guard also covers the constructor, which opens the database and the table, so a failure
// there is handled here as well. The window lives on the stack and is destroyed when the modal
// call returns.
void AbreFichas(QWidget* pai)
{
    ui::guarda([pai] {
        FrmFicha janela(pai);
        ui::showModal(janela);
    });
}

} // namespace registers
