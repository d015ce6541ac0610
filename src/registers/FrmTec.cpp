/*
 * Keeps the employee register (CatTecnico) one record at a time, with a password panel and an
 * access panel over it. BcoTec is the cursor that walking and searching move; Carrega_Dados copies
 * its row into the boxes, and lembraAtual keeps the code and name by which achaLembrado finds that
 * row again after a refresh or a change of order. Cadastrar and Alterar set modo_ and open just
 * one box; the field checks open the others, and Salvar runs the checks again, learning of a
 * refusal through erroCampo_. When the remembered row is gone, apagadoPorOutro starts again from
 * the first record.
 */
#include "registers/FrmTec.h"

#include "ui_FrmTec.h"

#include "app/FrmTexto.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/collation.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "registers/acessos.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"
#include "registers/campo_opcional.h"
#include "registers/cpf_cnpj.h"
#include "registers/funcionarios_regras.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QHeaderView>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

const QString kTabela = QStringLiteral("CatTecnico");
const QString kVazio = QStringLiteral("Cadastro de Técnicos está Vazio");
const QString kApagado = QStringLiteral("Este Funcionário foi Apagado por outro Usuário ! ");
const QString kNenhum = QStringLiteral("Não existem Fichas que atendam a essa procura");
const QString kDataVazia = QStringLiteral("__/__/____");
const QString kSim = QStringLiteral("Sim");
const QString kNao = QStringLiteral("Não");

// A login name another employee took between the check and the save.
struct ApelidoTomado : std::runtime_error {
    ApelidoTomado() : std::runtime_error("apelido em uso") {}
};

// Null reads as one space, the same blank that ouBranco writes.
QString texto(const data::Recordset& rs, const QString& campo)
{
    const data::Value v = rs.value(campo);
    return v.isNull() ? QStringLiteral(" ") : v.toString();
}

// " " for a blank box, as the table's text fields take no empty text.
QString ouBranco(const QString& t) { return t.isEmpty() ? QStringLiteral(" ") : t; }

// The value of the leading digits of a code box ("12___" is 12).
long leCodigo(const QString& t)
{
    long n = 0;
    for (QChar c : t) {
        if (c < u'0' || c > u'9')
            break;
        n = n * 10 + (c.unicode() - u'0');
        // Stops a long run of digits before it can overflow a 32-bit long. The value is then
        // already above 9999999, so it still reads as too large and not as some smaller code.
        if (n > 9999999)
            break;
    }
    return n;
}

void selecionaTexto(QLineEdit* e)
{
    e->setSelection(0, int(e->text().size()));
}

} // namespace

FrmTec::FrmTec(QWidget* parent) : QDialog(parent), ui_(std::make_unique<Ui::FrmTec>())
{
    ui_->setupUi(this);
    setObjectName(QStringLiteral("FrmTec"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMinimizeButtonHint);
    db_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    BcoTec = db_.openTable(kTabela);

    // The menus come first: they create base_, which montaCampos and the opening hook below both
    // use.
    montaMenus();
    montaCampos();
    ui_->PainelSenha->hide();
    ui_->PainelAcesso->hide();
    ui_->ListaProcura->hide();
    ui::setFixedSizeTwips(this, 10350, 6915);
    app::centraNaTela(this);
    // The first record is loaded when the window opens, not here, so the message for an empty
    // register comes with the window already built.
    base_->aoAbrir([this] { primeiraAtivacao(); });
}

FrmTec::~FrmTec() = default;

void FrmTec::montaMenus()
{
    // Entries with a Key name also get a toolbar button, numbered from 1 in this order: Voltar 1,
    // Novo 2, Alterar 3, Limpar 4, Salvar 5, Anterior 6, Próximo 7. The two entries that end in 1
    // go to the second bar. The rules below and the setButtonEnabled calls use these numbers, so a
    // command put in between shifts them all.
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"menvolta"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenCadTec"_s, u"Cadastro de &Funcionário"_s),
        {u"MenNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyCadastrar"_s, u"Nova Ficha"_s, [this] { Cadastrar(); }},
        {u"MenAlt"_s, u"&Alterar Ficha"_s, {}, u"KeyAlterar"_s, u"Alterar Ficha"_s, [this] { Alterar(); }},
        {u"Menlimpa"_s, u"Limpar Ficha"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"mensalvar"_s, u"Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"Menant"_s, u"Funcionário Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Ficha Anterior"_s,
         [this] { Anterior(); }, QStyle::SP_MediaSeekBackward},
        {u"MenPR"_s, u"Procura Rápida"_s, u"F2"_s, {}, {}, [this] { ProcuraRapida(); }},
        {u"MenPS"_s, u"Procura Selecionada"_s, u"F3"_s, {}, {}, [this] { ProcuraSelecionada(); }},
        {u"menprox"_s, u"Próximo Funcionário"_s, u"Ctrl+P"_s, u"KeyProxima"_s, u"Próxima Ficha"_s,
         [this] { Proximo(); }, QStyle::SP_MediaSeekForward},
        ui::separador(),
        {u"meniCod"_s, u"Ordenada pelo &Código"_s, {}, {}, {}, [this] { OrdenaPorCodigo(); }, {}, 0, true},
        {u"meniNome"_s, u"Ordenada pelo &Nome"_s, {}, {}, {}, [this] { OrdenaPorNome(); }, {}, 0, true},
        ui::abreMenu(u"MenUtil"_s, u"&Utilitários"_s),
        {u"MenSenhas"_s, u"Cadastro de Senhas"_s, u"Ctrl+E"_s, u"KeySenha"_s, u"Alterar Senha de Acesso"_s,
         [this] { Senhas(); }, QStyle::SP_DialogApplyButton, 1},
        {u"MenDistribuicao"_s, u"Distribuição de Acesso"_s, u"Ctrl+D"_s, u"KeyDist"_s, u"Distribuição de Acesso"_s,
         [this] { Distribuicao(); }, QStyle::SP_FileDialogListView, 1},
        ui::separador(),
        {u"menCodLivre"_s, u"Código Livre"_s, u"Ctrl+O"_s, {}, {}, [this] { Verifica_Cod_Livre(); }}}, 2);
    Menus = barras.menus;
    Toolbar1 = barras.barras[0];
    Toolbar2 = barras.barras[1];
    // Fills the action members by name. The rules further down take these pointers, so this must
    // run before them.
    barras.atribui({{&menvolta, u"menvolta"_s}, {&MenNovo, u"MenNovo"_s}, {&MenAlt, u"MenAlt"_s},
                    {&Menlimpa, u"Menlimpa"_s}, {&mensalvar, u"mensalvar"_s}, {&Menant, u"Menant"_s},
                    {&MenPR, u"MenPR"_s}, {&MenPS, u"MenPS"_s}, {&menprox, u"menprox"_s}, {&meniCod, u"meniCod"_s},
                    {&meniNome, u"meniNome"_s}, {&MenSenhas, u"MenSenhas"_s},
                    {&MenDistribuicao, u"MenDistribuicao"_s}, {&menCodLivre, u"menCodLivre"_s}});
    barras.atribui({{&MenCadTec, u"MenCadTec"_s}, {&MenProc, u"MenProc"_s}, {&MenUtil, u"MenUtil"_s}});
    // Matches porNome_, which starts as false in primeiraAtivacao.
    meniCod->setChecked(true);
    Menlimpa->setEnabled(false);
    mensalvar->setEnabled(false);
    menCodLivre->setEnabled(false);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->setMenuBar(Menus);
    auto* barrasDeBotoes = new QHBoxLayout;
    barrasDeBotoes->addWidget(Toolbar1);
    barrasDeBotoes->addStretch();
    barrasDeBotoes->addWidget(Toolbar2);
    layout->addLayout(barrasDeBotoes);
    layout->addWidget(ui_->Corpo, 1);

    base_ = new app::CadastroBase(this);
    // The first switch is for consultation, the second for editing.
    base_->regra({menvolta, MenNovo, MenAlt, MenSenhas, MenDistribuicao}, app::Chave::Liga, app::Chave::Desliga);
    // Mantem leaves these as they are when editing starts, since each opens at its own moment:
    // Cadastrar and Alterar turn on Menlimpa, Cadastrar alone turns on menCodLivre, and
    // confereNome turns on mensalvar once the name is accepted. Going back to consultation turns
    // all three off.
    base_->regra({mensalvar, menCodLivre, Menlimpa}, app::Chave::Desliga, app::Chave::Mantem);
    base_->regra(MenProc, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1, {1, 2, 3, 6, 7}, app::Chave::Liga, app::Chave::Desliga);
    // Editing turns on both buttons, so a caller that wants one of them off must do it after
    // Fecha_Botao.
    base_->regra(Toolbar1, {4, 5}, app::Chave::Desliga, app::Chave::Liga);
    base_->regra(Toolbar2, {1, 2}, app::Chave::Liga, app::Chave::Desliga);
    base_->cancelaCom(Menlimpa);
    // Agreed, Esc in the password or access panel leaves it as its own
    // "Voltar" does (the entry's "Limpar" is off while a panel is open).
    ui::guardaDe(this)->defineCancela([this] {
        if (ui_->PainelSenha->isVisible())
            fechaPainelSenha();
        else if (ui_->PainelAcesso->isVisible())
            fechaPainelAcesso();
        else if (Menlimpa->isEnabled())
            Menlimpa->trigger();
    });
    ui::escVolta(this, {menvolta});
}

void FrmTec::montaCampos()
{
    Ui::FrmTec& u = *ui_;
    QWidget* ordem[] = {u.Código, u.Nome,     u.Est_civil, u.Sexo,     u.Cpf,          u.RG,      u.Endereço,
                        u.Bairro, u.Cidade,   u.Estado,    u.CEP,      u.Telcont1,     u.Ramal1,  u.Telcont2,
                        u.Ramal2, u.Pager,    u.Codpag,    u.Comissão, u.TipoComissão, u.Loja,    u.DataAdm,
                        u.Cargo,  u.Acesso,   u.Email};
    // Links each box to the next, so the order of the array is the Tab order; a new box belongs in
    // the array at its place.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);
    // Loja only shows the store's name: neither Abre_Campos nor the field checks open it, and
    // gravaCampos stores 1 whatever it shows.
    u.Loja->setEnabled(false);
    u.Comissão->setText(QStringLiteral("0"));

    walk_ = new ui::FieldWalk(this);
    // The password boxes have their own Enter handling in eventFilter, and Loja is closed, so the
    // field walk must not stop at them.
    for (QWidget* fora : {static_cast<QWidget*>(u.Text1), static_cast<QWidget*>(u.Text2),
                          static_cast<QWidget*>(u.Text3), static_cast<QWidget*>(u.Loja)})
        walk_->remove(fora);
    // A check that returns false keeps the focus in its box; one that returns true lets the walk
    // go on, often after opening the boxes that come next.
    walk_->setCheck(u.Código, [this] { return confereCodigo(); });
    walk_->setCheck(u.Nome, [this] { return confereNome(); });
    walk_->setCheck(u.Cpf, [this] { return confereCpf(); });
    walk_->setCheck(u.Comissão, [this] { return confereComissao(); });
    walk_->setCheck(u.DataAdm, [this] { return confereData(); });
    walk_->setCheck(u.Acesso, [this] { return confereAcesso(); });
    walk_->setCheck(u.Email, [] { return false; });   // the last field: Enter goes nowhere
    base_->voltaSoPara(u.Código, nullptr);
    base_->voltaSoPara(u.Nome, u.Código);
    ui::setKeyFilter(u.Comissão, [](QChar c) { return filtraComissao(c); });

    // Enter, Tab, F4 and Up mean something special in these widgets; eventFilter sees the keys
    // before the widgets do.
    for (QWidget* w : {static_cast<QWidget*>(u.Text1), static_cast<QWidget*>(u.Text2),
                       static_cast<QWidget*>(u.Text3), static_cast<QWidget*>(u.GridAcesso),
                       static_cast<QWidget*>(u.ListaProcura)})
        w->installEventFilter(this);
    // The slots run inside ui::guarda, which shows an error raised by the database step to the
    // user.
    connect(u.Command1, &QPushButton::clicked, this, [this] { ui::guarda([this] { gravaSenha(); }); });
    connect(u.Command2, &QPushButton::clicked, this, [this] { ui::guarda([this] { fechaPainelSenha(); }); });
    connect(u.BotOkAcesso, &QPushButton::clicked, this,
            [this] { ui::guarda([this] { gravaAcessosDoPainel(); }); });
    connect(u.BotCancelaAcesso, &QPushButton::clicked, this,
            [this] { ui::guarda([this] { fechaPainelAcesso(); }); });
    connect(u.GridAcesso, &QTableWidget::cellClicked, this,
            [this](int, int) { ui::guarda([this] { alternaCelula(); }); });
    connect(u.ListaProcura, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex&) { ui::guarda([this] { escolheDaLista(); }); });
    Fecha_Campos();
}

// --- Opening ---

void FrmTec::primeiraAtivacao()
{
    // With an empty table Carrega_Dados only gives its message, and lembraAtual then remembers a
    // blank code, which reads as 0. Limpar copes with that case by itself.
    porNome_ = false;
    BcoTec.moveFirst();
    Carrega_Dados();
    Abre_botao();
    lembraAtual();
}

void FrmTec::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_F1) {
        app::Mostra_Ajuda(QStringLiteral("frmtec"));
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- Modes and fields ---

void FrmTec::Abre_botao() { base_->entraConsulta(); }

// Switches commands only. The boxes are opened and closed separately, so whoever changes mode has
// to take care of both.
void FrmTec::Fecha_Botao() { base_->entraEdicao(); }

// Closes the entry boxes, including Código, Nome, Est_civil and Sexo, which Abre_Campos leaves out
// because confereCodigo, confereNome and the two commands open them one step at a time.
void FrmTec::Fecha_Campos()
{
    Ui::FrmTec& u = *ui_;
    app::CadastroBase::habilita({u.Código, u.Nome, u.Est_civil, u.Cpf, u.RG, u.Endereço, u.Bairro, u.Cidade, u.Estado,
                                 u.CEP, u.Telcont1, u.Telcont2, u.Pager, u.Ramal1, u.Ramal2, u.Codpag, u.Comissão,
                                 u.DataAdm, u.Cargo, u.Email, u.Sexo, u.Acesso, u.TipoComissão},
                                false);
}

// Called once confereNome has accepted the name, so no other data can be typed for an employee
// without a valid one.
void FrmTec::Abre_Campos()
{
    Ui::FrmTec& u = *ui_;
    app::CadastroBase::habilita({u.Cpf, u.RG, u.Endereço, u.Bairro, u.Cidade, u.Estado, u.CEP, u.Telcont1, u.Telcont2,
                                 u.Pager, u.Ramal1, u.Ramal2, u.Codpag, u.Cargo, u.DataAdm, u.Comissão, u.Email,
                                 u.Acesso, u.TipoComissão},
                                true);
}

void FrmTec::Limpa()
{
    Ui::FrmTec& u = *ui_;
    u.Código->clearEntry();
    u.Nome->clear();
    u.Est_civil->setCurrentIndex(1);
    u.Sexo->setCurrentIndex(1);
    for (QLineEdit* e : {u.Cpf, u.RG, u.Endereço, u.Bairro, u.Cidade, u.Cargo, u.Ramal1, u.Ramal2, u.Codpag,
                         u.Email, u.Acesso})
        e->clear();
    for (ui::MaskedEdit* e : {u.CEP, u.Telcont1, u.Telcont2, u.Pager, u.DataAdm})
        e->clearEntry();
    u.Comissão->setText(QStringLiteral("0"));
    u.TipoComissão->setCurrentIndex(0);
    Fecha_Campos();
    // Back to neither new (1) nor alteration (2). Cadastrar therefore sets modo_ after calling
    // Limpa; set before, the mode would be lost and confereCodigo would skip its test for a code
    // already in use.
    modo_ = 3;
}

void FrmTec::Carrega_Lojas()
{
    // Rebuilt on each load with a single entry, the name of the current store.
    ui_->Loja->clear();
    ui_->Loja->addItem(app::estado().NomeLoja);
    ui_->Loja->setCurrentIndex(0);
}

// Guards the commands that need a row on screen; it gives the message itself, so callers just
// return.
bool FrmTec::haFuncionario()
{
    if (BcoTec.hasCurrent())
        return true;
    ui::msgBox(kVazio, ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
    return false;
}

void FrmTec::Carrega_Dados()
{
    // With no current row the boxes keep what they had. Callers that want them blank run Limpa
    // first.
    if (!haFuncionario())
        return;
    Ui::FrmTec& u = *ui_;
    // A status that is no entry of the list (Null included) shows none, so
    // that a save stores " " and never the previous employee's status.
    u.Est_civil->setCurrentIndex(u.Est_civil->findText(BcoTec.value(QStringLiteral("Est_Civil")).toString(),
                                                       Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Only "F" selects entry 0; anything else, Null included, selects entry 1, which gravaCampos
    // stores as "M".
    u.Sexo->setCurrentIndex(BcoTec.value(QStringLiteral("Sexo")).toString() == u"F" ? 0 : 1);
    const data::Value codigo = BcoTec.value(QStringLiteral("Código"));
    u.Código->setText(codigo.isNull() ? QStringLiteral(" ") : formataCodigoFuncionario(long(codigo.toDouble())));
    u.Nome->setText(texto(BcoTec, QStringLiteral("Nome")));
    u.Cpf->setText(texto(BcoTec, QStringLiteral("Cpf")));
    u.RG->setText(textoDoCampo(BcoTec.value(QStringLiteral("Rg"))));
    u.Endereço->setText(textoDoCampo(BcoTec.value(QStringLiteral("Endereço"))));
    u.Bairro->setText(textoDoCampo(BcoTec.value(QStringLiteral("Bairro"))));
    u.Cidade->setText(textoDoCampo(BcoTec.value(QStringLiteral("Cidade"))));
    // Trimmed and matched without regard to case, so a stored "sp " still finds SP. A text not in
    // the list selects nothing and is saved as a space.
    u.Estado->setCurrentIndex(u.Estado->findText(BcoTec.value(QStringLiteral("Estado")).toString().trimmed(),
                                                 Qt::MatchFixedString));
    u.CEP->setText(texto(BcoTec, QStringLiteral("Cep")));
    u.Telcont1->setText(texto(BcoTec, QStringLiteral("Telefone1")));
    u.Telcont2->setText(texto(BcoTec, QStringLiteral("Telefone2")));
    u.Pager->setText(texto(BcoTec, QStringLiteral("Pager")));
    u.Ramal1->setText(textoDoCampo(BcoTec.value(QStringLiteral("Ramal1"))));
    u.Ramal2->setText(textoDoCampo(BcoTec.value(QStringLiteral("Ramal2"))));
    u.Codpag->setText(textoDoCampo(BcoTec.value(QStringLiteral("CodPag"))));
    u.Cargo->setText(textoDoCampo(BcoTec.value(QStringLiteral("Cargo"))));
    const data::Value admissao = BcoTec.value(QStringLiteral("DataAdm"));
    // A Null date leaves the mask blank, and gravaCampos in turn does not write a blank date.
    if (admissao.isNull())
        u.DataAdm->clearEntry();
    else
        u.DataAdm->setText(os::format(admissao.toDateTime(), "dd/mm/yyyy"));
    u.Comissão->setText(os::format(BcoTec.value(QStringLiteral("Comissão")).toDouble(), "0.00"));
    // Only "I" selects entry 0; any other content selects entry 1, saved as "T".
    u.TipoComissão->setCurrentIndex(BcoTec.value(QStringLiteral("TipoComissão")).toString() == u"I" ? 0 : 1);
    Carrega_Lojas();
    u.Email->setText(textoDoCampo(BcoTec.value(QStringLiteral("Email"))));
    u.Acesso->setText(texto(BcoTec, QStringLiteral("uApelido")));
    // Lets confereNome tell the employee's own unchanged name from a duplicate.
    nomeCarregado_ = u.Nome->text();
}

// Reads the box and not the cursor, so for a new employee it gives the code being entered while
// BcoTec still stands on another row.
long FrmTec::codigoNaTela() const { return leCodigo(ui_->Código->text()); }

// --- Finding the employee again ---

void FrmTec::lembraAtual()
{
    // Taken from the boxes, so it has to run after Carrega_Dados has filled them, and before Limpa
    // blanks them.
    codTecAtual_ = ui_->Código->text();
    nomeTecAtual_ = ui_->Nome->text();
}

bool FrmTec::achaLembrado()
{
    // Found by its code, whatever its name became on another workstation
    // meanwhile; in name order the seek then uses the name as stored.
    const long codigo = leCodigo(codTecAtual_);
    // The index chosen here stays set on BcoTec, so this call also decides the order in which
    // Anterior and Proximo walk.
    if (porNome_) {
        // The name index is sought by name and code together, so the name must be the stored one.
        // If the code no longer exists the query gives Null, the old name is used and the seek
        // fails, as it should for a deleted row.
        const data::Value nome =
            db_.scalar(QStringLiteral("SELECT Nome FROM CatTecnico WHERE Código = ?"), {data::Value(codigo)});
        BcoTec.setIndex(QStringLiteral("inome"));
        BcoTec.seek(u"=", {nome.isNull() ? data::Value(nomeTecAtual_) : nome, data::Value(codigo)});
    } else {
        BcoTec.setIndex(QStringLiteral("iCódigo"));
        BcoTec.seek(u"=", {data::Value(codigo)});
    }
    return !BcoTec.noMatch();
}

void FrmTec::ordena(bool porCodigo)
{
    // Refreshed first, so that the count and the seek see rows added or deleted on other
    // workstations.
    BcoTec.refresh();
    if (BcoTec.recordCount() == 0)
        return;   // no employee at all: not even the check marks change
    meniCod->setChecked(porCodigo);
    meniNome->setChecked(!porCodigo);
    lembraAtual();
    // Set before achaLembrado, which picks the index from it.
    porNome_ = !porCodigo;
    if (!achaLembrado()) {
        apagadoPorOutro();
        return;
    }
    Carrega_Dados();
}

// Applies the order in force once more: porNome_ true calls ordena(false), which is name order.
// The searches need this because they move BcoTec by an index of their own choosing.
void FrmTec::reordena() { ordena(!porNome_); }

void FrmTec::OrdenaPorCodigo() { ordena(true); }

void FrmTec::OrdenaPorNome() { ordena(false); }

void FrmTec::apagadoPorOutro()
{
    // The common way out when a seek shows that the row is gone: leaves any edit and shows the
    // first record instead.
    ui::msgBox(kApagado, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, app::titulo());
    BcoTec.refresh();
    BcoTec.moveFirst();
    // Cleared before loading, so an emptied table leaves blank boxes and not the deleted
    // employee's data.
    Limpa();
    Abre_botao();
    // Tested here and not left to Carrega_Dados, which would add a second message about the empty
    // register.
    if (BcoTec.hasCurrent()) {
        Carrega_Dados();
        lembraAtual();
    }
}

// --- Navigation and the cancel ---

void FrmTec::Anterior()
{
    if (!app::anterior(BcoTec, app::TextosNavegacao{kVazio}))
        return;
    Carrega_Dados();
    // Remembered after each step; otherwise a later refresh would bring back the employee shown
    // before the move.
    lembraAtual();
}

void FrmTec::Proximo()
{
    if (!app::proximo(BcoTec, app::TextosNavegacao{kVazio}))
        return;
    Carrega_Dados();
    lembraAtual();
}

void FrmTec::Limpar()
{
    // Cancels an entry or an alteration. What was typed is wiped, the commands go back to
    // consultation, and the remembered row is read again as stored, so nothing of the edit
    // survives.
    Limpa();
    Abre_botao();
    BcoTec.refresh();
    if (!achaLembrado()) {
        BcoTec.moveFirst();
        if (!BcoTec.hasCurrent())
            return;   // nothing was shown before (empty table)
        apagadoPorOutro();
        return;
    }
    Carrega_Dados();
}

// --- New employee, alteration ---

void FrmTec::Verifica_Cod_Livre()
{
    // Only proposes a code; confereCodigo still tests it when the box is left and again at saving.
    // When no code is free the entry is closed and the commands go back to consultation.
    const std::optional<long> livre = codigoLivreFuncionario(db_);
    if (!livre) {
        ui::msgBox(mensagemLimiteFuncionarios(), ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        Fecha_Campos();
        Abre_botao();
        return;
    }
    ui_->Código->setText(formataCodigoFuncionario(*livre));
}

void FrmTec::Cadastrar()
{
    if (!app::TemPermissao(19))
        return;
    // Asked for before anything on screen changes, so a full register leaves the current employee
    // in view.
    const std::optional<long> codigo = proximoCodigoFuncionario(db_);
    if (!codigo) {
        ui::msgBox(mensagemLimiteFuncionarios(), ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        return;
    }
    Fecha_Botao();
    // Fecha_Botao has just turned button 5 on; saving stays off until confereNome accepts a name.
    Toolbar1->setButtonEnabled(5, false);
    Limpa();
    Carrega_Lojas();
    // After Limpa, which sets modo_ to 3 and closes the boxes; for the same reason Código is
    // opened further down.
    modo_ = 1;
    menCodLivre->setEnabled(true);
    Menlimpa->setEnabled(true);
    Toolbar1->setButtonEnabled(4, true);
    // The next code is a suggestion: the box is open and its text selected, so typing replaces it.
    ui_->Código->setText(formataCodigoFuncionario(*codigo));
    ui_->Código->setEnabled(true);
    selecionaTexto(ui_->Código);
    ui::setFocusLater(ui_->Código);
}

void FrmTec::Alterar()
{
    if (!app::TemPermissao(20))
        return;
    if (!haFuncionario())
        return;
    // Another workstation may have changed or deleted the row since it was shown, so it is sought
    // again before any box opens.
    BcoTec.refresh();
    if (!achaLembrado()) {
        apagadoPorOutro();
        return;
    }
    // The alteration starts from the row as stored now.
    Carrega_Dados();
    Fecha_Botao();
    // Keeps the code under which the row is stored; Salvar seeks that code when it writes.
    lembraAtual();
    modo_ = 2;
    Menlimpa->setEnabled(true);
    Toolbar1->setButtonEnabled(4, true);
    // Only the name opens, and the rest follows when confereNome passes. Código stays closed, so
    // an alteration keeps its code.
    ui_->Nome->setEnabled(true);
    selecionaTexto(ui_->Nome);
    ui::setFocusLater(ui_->Nome);
}

// --- Field checks ---

void FrmTec::avisa(const QString& t) { ui::msgBox(t, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, app::titulo()); }

// Refuses a box's content: message, focus back in the box and erroCampo_ set to 1, which is how
// Salvar learns of it. Returns false so that a check can return the call directly.
bool FrmTec::recusa(QLineEdit* caixa, const QString& mensagem, bool seleciona)
{
    avisa(mensagem);
    if (seleciona)
        selecionaTexto(caixa);
    caixa->setFocus();
    erroCampo_ = 1;
    return false;
}

// An empty optional means the text was refused: the box gets seRecusado and the refusal goes
// through recusa. Success writes the normalised text back but leaves erroCampo_ alone;
// confereCodigo clears it at the start of each save.
bool FrmTec::formata(QLineEdit* caixa, const std::optional<QString>& formatado, const QString& mensagem,
                     const QString& seRecusado)
{
    if (!formatado) {
        caixa->setText(seRecusado);
        return recusa(caixa, mensagem);
    }
    caixa->setText(*formatado);
    return true;
}

bool FrmTec::confereCodigo()
{
    QLineEdit* caixa = ui_->Código;
    const long codigo = leCodigo(caixa->text());
    // A code above the limit is written back as the limit, and the box always ends up in the
    // standard code format.
    caixa->setText(formataCodigoFuncionario(std::min(codigo, LimiteDeFuncionarios)));
    // A blank box, or one that does not start with a digit, reads as 0 and stops here.
    if (codigo <= 0)
        return recusa(caixa, QStringLiteral("O Código não deve ser menor que Zero ou igual a Branco"));
    // In an alteration the box holds the employee's own code, which is of course in the table, so
    // the tests for a reserved or taken code are for new employees only.
    if (modo_ == 1) {
        if (codigo == CodigoSupervisor)
            return recusa(caixa, mensagemCodigoReservado(), true);
        // A count by query, so BcoTec stays on its row and Limpar can still go back to it.
        const data::Value existe =
            db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTecnico WHERE Código = ?"), {data::Value(codigo)});
        if (existe.toInt() > 0)
            return recusa(caixa, QStringLiteral("Código Cadastrado"), true);   // the save stops here too
    }
    // Clears a refusal left by any other box. Verifica_Campos starts with this check, so an old
    // flag cannot block a save whose fields are now right.
    erroCampo_ = 0;
    ui_->Nome->setEnabled(true);
    return true;
}

bool FrmTec::confereNome()
{
    QLineEdit* caixa = ui_->Nome;
    const QString nome = caixa->text();
    // A name made only of spaces counts as blank.
    if (nome.trimmed().isEmpty())
        return recusa(caixa, QStringLiteral("Nome não pode estar em branco"));
    // Drops trailing spaces and ignores case, so "Ana " and "ANA" are the same name; spaces in
    // front still make a difference.
    auto semFim = [](const QString& t) {
        qsizetype n = t.size();
        while (n > 0 && t.at(n - 1) == u' ')
            --n;
        return t.left(n).toUpper();
    };
    // An alteration that keeps the name would always find at least its own row, so the count does
    // not matter then.
    const bool proprio = modo_ == 2 && semFim(nome) == semFim(nomeCarregado_);
    const data::Value iguais =
        db_.scalar(QStringLiteral("SELECT COUNT(*) FROM CatTecnico WHERE Nome = ?"), {data::Value(nome)});
    if (!proprio && iguais.toInt() > 0)
        return recusa(caixa, QStringLiteral("Funcionário já cadastrado"));
    erroCampo_ = 0;
    // The gate to the rest of the record: the other boxes, the Salvar button and its menu item
    // open once the name is accepted, and not before.
    app::CadastroBase::habilita({ui_->Est_civil, ui_->Sexo}, true);
    Abre_Campos();
    Toolbar1->setButtonEnabled(5, true);
    mensalvar->setEnabled(true);
    return true;
}

bool FrmTec::confereCpf()
{
    QLineEdit* caixa = ui_->Cpf;
    caixa->end(false);
    // A wrong C.P.F. only warns. The check still passes, so the employee can be saved with it.
    if (!cpfCorreto(caixa->text()))
        avisa(QStringLiteral("C.P.F. incorreto"));
    erroCampo_ = 0;
    // The table's text fields take no empty text, so a blank C.P.F. becomes one space.
    if (caixa->text().isEmpty())
        caixa->setText(QStringLiteral(" "));
    return true;
}

bool FrmTec::confereComissao()
{
    QLineEdit* caixa = ui_->Comissão;
    // A refused commission goes back to 0, the value Limpa also gives it.
    return formata(caixa, formataComissao(caixa->text()), QStringLiteral("Valor incorreto"), QStringLiteral("0"));
}

bool FrmTec::confereData()
{
    ui::MaskedEdit* caixa = ui_->DataAdm;
    // The admission date is optional: a blank mask passes without a message, while a refused date
    // empties the box.
    if (caixa->isBlank())
        return true;
    return formata(caixa, formataDataAdmissao(caixa->text()), QStringLiteral("Data Inválida"), QString());
}

bool FrmTec::confereAcesso()
{
    QLineEdit* caixa = ui_->Acesso;
    // The login name is required, unlike most of the other boxes opened together with it.
    if (caixa->text().trimmed().isEmpty())
        return recusa(caixa, QStringLiteral("Apelido não pode estar em branco !"), true);
    // The code goes with the name so that the employee's own row can be told from someone else's.
    if (apelidoEmUso(db_, caixa->text(), codigoNaTela()))
        return recusa(caixa, mensagemApelidoEmUso(), true);
    erroCampo_ = 0;
    return true;
}

// --- Saving ---

void FrmTec::Verifica_Campos()
{
    Ui::FrmTec& u = *ui_;
    // The checks run in screen order and stop at the first refusal, which leaves its message
    // shown, its box focused and erroCampo_ at 1. Nothing is returned: Salvar looks at the flag.
    if (!confereCodigo() && erroCampo_ == 1)
        return;
    if (!confereNome())
        return;
    // The result is not needed, as this check warns but never refuses.
    confereCpf();
    // Optional boxes have nothing to refuse; they are just put into the form in which gravaCampos
    // stores them.
    for (QLineEdit* e : {u.RG, u.Endereço, u.Bairro, u.Cidade, u.Ramal1, u.Ramal2, u.Codpag, u.Cargo})
        e->setText(textoParaCampo(e->text()));
    if (!confereData())
        return;
    if (!confereComissao())
        return;
    u.Email->setText(textoParaCampo(u.Email->text()));
    // Last, so its outcome stays in erroCampo_ for Salvar.
    confereAcesso();
}

// Copies the boxes into a row that the caller has already opened with addNew or edit; the caller
// also runs update.
void FrmTec::gravaCampos(data::Recordset& t, bool novo)
{
    Ui::FrmTec& u = *ui_;
    t.setValue(QStringLiteral("Código"), data::Value(codigoNaTela()));
    t.setValue(QStringLiteral("Nome"), u.Nome->text());
    t.setValue(QStringLiteral("Sexo"), u.Sexo->currentIndex() == 0 ? QStringLiteral("F") : QStringLiteral("M"));
    // With no status selected a space is stored and not an empty text.
    t.setValue(QStringLiteral("Est_Civil"), ouBranco(u.Est_civil->currentIndex() < 0 ? QString() : u.Est_civil->currentText()));
    t.setValue(QStringLiteral("Cpf"), ouBranco(u.Cpf->text()));
    t.setValue(QStringLiteral("Rg"), textoParaCampo(u.RG->text()));
    t.setValue(QStringLiteral("Endereço"), textoParaCampo(u.Endereço->text()));
    t.setValue(QStringLiteral("Bairro"), textoParaCampo(u.Bairro->text()));
    t.setValue(QStringLiteral("Cidade"), textoParaCampo(u.Cidade->text()));
    t.setValue(QStringLiteral("Estado"), ouBranco(u.Estado->currentIndex() < 0 ? QString() : u.Estado->currentText()));
    t.setValue(QStringLiteral("Cep"), u.CEP->text());
    t.setValue(QStringLiteral("Telefone1"), u.Telcont1->text());
    t.setValue(QStringLiteral("Ramal1"), textoParaCampo(u.Ramal1->text()));
    t.setValue(QStringLiteral("Telefone2"), u.Telcont2->text());
    t.setValue(QStringLiteral("Ramal2"), textoParaCampo(u.Ramal2->text()));
    t.setValue(QStringLiteral("Pager"), u.Pager->text());
    t.setValue(QStringLiteral("CodPag"), textoParaCampo(u.Codpag->text()));
    t.setValue(QStringLiteral("Cargo"), textoParaCampo(u.Cargo->text()));
    t.setValue(QStringLiteral("TipoComissão"), u.TipoComissão->currentIndex() == 0 ? QStringLiteral("I")
                                                                                   : QStringLiteral("T"));
    t.setValue(QStringLiteral("uLoja"), data::Value(1));
    // A blank date is not written, so the column is left as it is.
    if (!u.DataAdm->isBlank())
        t.setValue(QStringLiteral("DataAdm"), u.DataAdm->text());
    // Text that is no number counts as 0, and halves round away from zero: 0.125 is stored as
    // 0.13.
    t.setValue(QStringLiteral("Comissão"),
               data::Value(os::roundHalfAway(data::parseNumber(u.Comissão->text()).value_or(0), 2)));
    t.setValue(QStringLiteral("Email"), textoParaCampo(u.Email->text()));
    // Trimmed, so spaces typed around a login name do not become part of it.
    t.setValue(QStringLiteral("uApelido"), u.Acesso->text().trimmed());
    // Password and rights get starting values for a new row only. An alteration does not touch
    // them: they are changed through the password and access panels.
    if (novo) {
        t.setValue(QStringLiteral("uSenha"), QStringLiteral(" "));
        t.setValue(QStringLiteral("Histórico"), QStringLiteral(" "));
        t.setValue(QStringLiteral("Marca"), QStringLiteral(" "));
        t.setValue(QStringLiteral("uPermissao"), permissaoDeNovoFuncionario());
        t.setValue(QStringLiteral("uPermissaoVendas"), mapaDeNovoFuncionario());
    }
}

void FrmTec::Salvar()
{
    // Normally runs once. It repeats only when a new employee's code was taken by another
    // workstation, and then all the checks run again with the next code.
    for (;;) {
        Verifica_Campos();
        // The flag is reset for the next attempt and the window stays in edit mode, with the
        // refused box in focus.
        if (erroCampo_ == 1) {
            erroCampo_ = 0;
            return;
        }
        const bool novo = modo_ == 1;
        // Only an alteration asks for confirmation. Any answer but Yes drops the edit and shows
        // the stored row again.
        if (!novo
            && ui::msgBox(QStringLiteral("Confirma a Alteração ?"), ui::MsgButtons::YesNo | ui::MsgIcon::Question,
                          app::titulo())
                   != ui::Answer::Yes) {
            Limpar();
            return;
        }
        // Two codes are kept apart: the one on screen, which is written, and the remembered one,
        // under which the stored row is sought.
        const long codigo = codigoNaTela();
        const long alterado = leCodigo(codTecAtual_);
        try {
            const bool gravou = app::gravaComPergunta(
                db_,
                [&] {
                    // The login name is checked again where it is written.
                    if (apelidoEmUso(db_, ui_->Acesso->text(), codigo))
                        throw ApelidoTomado();
                    data::Recordset t = db_.openTable(kTabela);
                    if (novo) {
                        t.addNew();
                    } else {
                        t.setIndex(QStringLiteral("iCódigo"));
                        t.seek(u"=", {data::Value(alterado)});
                        // The row vanished while it was being edited. Raising the error takes it
                        // to the handler below; adding a row instead would bring back a deleted
                        // employee.
                        if (t.noMatch())
                            data::raise(data::err::RecordDeleted, kTabela);
                        t.edit();
                    }
                    gravaCampos(t, novo);
                    t.update();
                },
                avisoFuncionarioBloqueado());
            // The user gave up while the record was held elsewhere, so the edit is cancelled just
            // as Limpar does.
            if (!gravou) {
                Limpar();
                return;
            }
        } catch (const ApelidoTomado&) {
            // Nothing was written. The rest of the entry stays as typed, and only the login name
            // has to be changed.
            avisa(mensagemApelidoEmUso());
            ui::setFocusLater(ui_->Acesso);
            return;
        } catch (const data::Error& e) {
            // The duplicate counts as a taken code only for a new employee; in an alteration the
            // same error goes on to the rethrow.
            if (e.number() == data::err::DuplicateKey && novo) {
                // Another workstation took the code meanwhile: the next one.
                if (codigo >= LimiteDeFuncionarios) {
                    // After the last code there is no next one to try. The entry stays open, so
                    // another code can still be typed.
                    ui::msgBox(mensagemLimiteFuncionarios(), ui::MsgButtons::Ok | ui::MsgIcon::Information,
                               app::titulo());
                    return;
                }
                // If code 12 was taken, the box becomes 13 and the loop starts over; should 13 be
                // in use as well, confereCodigo refuses it and the save stops there.
                ui_->Código->setText(formataCodigoFuncionario(codigo + 1));
                continue;
            }
            if (e.number() == data::err::RecordDeleted || e.number() == data::err::NoCurrentRecord) {
                apagadoPorOutro();
                return;
            }
            throw;   // shown by the guard; the window stays in edit mode
        }
        // Remembered before Limpa empties the boxes, so that achaLembrado goes to the employee
        // just saved and not to the one shown before.
        codTecAtual_ = formataCodigoFuncionario(codigo);
        nomeTecAtual_ = ui_->Nome->text();
        // Without the refresh the cursor might not see the row, which was written through a
        // separate recordset.
        BcoTec.refresh();
        Limpa();
        Abre_botao();
        if (!achaLembrado()) {
            apagadoPorOutro();
            return;
        }
        Carrega_Dados();
        return;
    }
}

// --- Searches ---

void FrmTec::ProcuraRapida()
{
    if (!haFuncionario())
        return;
    // Remembers where to return when nothing is found.
    lembraAtual();
    const QString procurado =
        app::PedeTexto(QStringLiteral("Digite o nome do funcionário para procura :"), QStringLiteral("&Procura"), 40, this);
    BcoTec.setIndex(QStringLiteral("inome"));
    // Finds the first name at or after the typed text, with 1 as the lowest code among equal
    // names: "MAR" lands on "MARCOS" when no name lies between them.
    BcoTec.seek(u">=", {data::Value(procurado), data::Value(1)});
    if (BcoTec.noMatch()) {
        ui::msgBox(kNenhum, ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        // The failed seek left BcoTec without a usable row, so the employee shown before is sought
        // again.
        if (!achaLembrado()) {
            apagadoPorOutro();
            return;
        }
    }
    Carrega_Dados();
    // The seek switched BcoTec to name order; this puts back the order the user chose, staying on
    // the same employee.
    reordena();
}

// Works on the direct children only; widgets nested deeper appear and vanish with their parent.
// The panels are left out because they have their own opening and closing.
void FrmTec::mostraCampos(bool visiveis)
{
    // The captions and the fields; not the panels and the list over them.
    for (QWidget* w : ui_->Corpo->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != ui_->ListaProcura && w != ui_->LegendaProcura && w != ui_->PainelSenha && w != ui_->PainelAcesso)
            w->setVisible(visiveis);
    ui_->LegendaProcura->setVisible(!visiveis);   // the list's caption, shown with the list
}

void FrmTec::ProcuraSelecionada()
{
    if (!haFuncionario())
        return;
    primeiraTeclaLista_ = false;
    Fecha_Botao();
    // Example of the bounds: from "ANA" to "CAR", "CARLOS" sorts after "CAR" and is listed only
    // thanks to the LIKE part of the query.
    const auto [inicial, final] = app::PedeFaixa(QStringLiteral("Digite o nome do funcionário inicial da procura :"),
                                                 QStringLiteral("Digite o nome do funcionário final da procura :"),
                                                 QStringLiteral("&Procura"), this);
    // The typed texts are bound values; every name that begins with the
    // upper bound is listed (an empty upper bound lists no name).
    data::Recordset selecao = db_.query(
        QStringLiteral("SELECT Código, Nome, Endereço, Bairro, Cidade, Estado, Telefone1, Ramal1, Cargo "
                       "FROM CatTecnico WHERE Nome >= ? AND (Nome <= ? OR Nome LIKE ? ESCAPE '\\') ORDER BY ")
            + (porNome_ ? QStringLiteral("Nome, Código") : QStringLiteral("Código")),
        {data::Value(inicial), data::Value(final),
         final.isEmpty() ? data::Value() : data::Value(data::likeStartingWith(final))});
    // Tested before the recordset is handed to the grid, because afterwards this variable no
    // longer holds it. With no rows the boxes were never hidden, so only the commands need to go
    // back.
    if (selecao.eof()) {
        ui::msgBox(kNenhum, ui::MsgButtons::Ok | ui::MsgIcon::Information, app::titulo());
        Abre_botao();
        return;
    }
    ui::DataGrid* lista = ui_->ListaProcura;
    lista->setRecordset(std::move(selecao));
    const struct {
        const char16_t* titulo;
        int largura;
    } colunas[] = {{u"Código", 800},   {u"Nome", 4760},        {u"Endereço", 4760},
                   {u"Bairro", 2200},  {u"Cidade", 2500},      {u"U.F.", 600},
                   {u"Telefone(1)", 1900}, {u"Ramal", 1000},   {u"Cargo", 4100}};
    // The columns follow the order of the SELECT, and escolheDaLista reads the code from column 0;
    // a change to one must be made in the other.
    for (int c = 0; c < 9; ++c)
        lista->setColumn(c, QString::fromUtf16(colunas[c].titulo), colunas[c].largura);
    lista->setCurrentRecord(0);
    mostraCampos(false);
    lista->show();
    lista->raise();
    lista->setFocus();
    // MenCadTec and MenUtil are in no rule of base_, so they are closed by hand here and opened
    // again in escolheDaLista.
    MenCadTec->setEnabled(false);
    MenUtil->setEnabled(false);
    // Fecha_Botao turned both buttons on for editing, but there is nothing to clear or save while
    // the list is open.
    Toolbar1->setButtonEnabled(4, false);
    Toolbar1->setButtonEnabled(5, false);
}

void FrmTec::escolheDaLista()
{
    ui::DataGrid* lista = ui_->ListaProcura;
    // A click or key with no row selected, or after the list has closed, does nothing.
    if (!lista->isVisible() || lista->currentRecord() < 0)
        return;
    // Read before clear, which empties the list.
    const long codigo = long(lista->value(0).toDouble());
    lista->hide();
    lista->clear();
    mostraCampos(true);
    MenCadTec->setEnabled(true);
    MenUtil->setEnabled(true);
    Limpa();
    Abre_botao();
    BcoTec.refresh();
    codTecAtual_ = formataCodigoFuncionario(codigo);
    const bool porNome = porNome_;
    // Only the code of the chosen row is known, so this one seek goes by code. porNome_ is put
    // back before either way out, and reordena then applies the user's order.
    porNome_ = false;
    const bool achou = achaLembrado();
    porNome_ = porNome;
    if (!achou) {
        apagadoPorOutro();   // deleted by another workstation since the list was made
        return;
    }
    Carrega_Dados();
    reordena();
}

// --- Password panel ---

void FrmTec::abrePainel(QWidget* painel)
{
    // While a panel is open no menu and no toolbar button can be used.
    Fecha_Botao();
    // After Fecha_Botao, which would turn the two buttons on again.
    Toolbar1->setButtonEnabled(4, false);
    Toolbar1->setButtonEnabled(5, false);
    MenCadTec->setEnabled(false);
    MenUtil->setEnabled(false);
    painel->show();
    painel->raise();
}

void FrmTec::fechaPainel(QWidget* painel)
{
    // Undoes abrePainel. The two menus need their own lines because Abre_botao does not cover
    // them.
    MenCadTec->setEnabled(true);
    MenUtil->setEnabled(true);
    Abre_botao();
    painel->hide();
}

void FrmTec::Senhas()
{
    // The right is tested first, so a user without it gets no message about an empty register.
    if (!app::TemPermissao(22) || !haFuncionario())
        return;
    Ui::FrmTec& u = *ui_;
    abrePainel(u.PainelSenha);
    u.LblNome->setText(u.Acesso->text());
    for (QLineEdit* e : {u.Text1, u.Text2, u.Text3})
        e->clear();
    // Only the current password can be typed at first; confereSenhaAtual opens the new one, its
    // confirmation and the button.
    u.Text1->setEnabled(true);
    app::CadastroBase::habilita({u.Text2, u.Text3, u.Command1}, false);
    ui::setFocusLater(u.Text1);
}

void FrmTec::confereSenhaAtual()
{
    Ui::FrmTec& u = *ui_;
    const std::optional<bool> confere =
        noPainel([&] { return senhaAtualConfere(db_, codigoNaTela(), u.Text1->text()); }, u.PainelSenha);
    // No value means that noPainel found the row deleted and has already closed the panel and
    // shown another employee, so nothing here may touch the boxes any more.
    if (!confere)
        return;
    if (!*confere) {
        avisa(mensagemSenhaInvalida());
        u.Text1->clear();
        u.Text1->setFocus();
        return;
    }
    // Closed once accepted, so the password that was checked cannot be changed afterwards.
    u.Text1->setEnabled(false);
    // Opened before the focus moves, as a disabled box cannot take it.
    app::CadastroBase::habilita({u.Command1, u.Text2, u.Text3}, true);
    u.Text2->setFocus();
}

bool FrmTec::confereConfirmacao()
{
    // Runs on Enter in the confirmation box and again in gravaSenha, because the button can be
    // clicked without that Enter or after the text has changed.
    Ui::FrmTec& u = *ui_;
    if (confirmacaoConfere(u.Text2->text(), u.Text3->text()))
        return true;
    avisa(mensagemSenhaNaoConfere());
    u.Text3->clear();
    u.Text3->setFocus();
    return false;
}

// Runs a panel's database step and returns its result. If the row was deleted meanwhile it closes
// the panel, shows another employee and returns no value, which callers must tell apart from
// false; other errors pass through to the guard.
std::optional<bool> FrmTec::noPainel(const std::function<bool()>& passo, QWidget* painel)
{
    try {
        return passo();
    } catch (const data::Error& e) {
        if (e.number() != data::err::RecordDeleted)
            throw;
    }
    // The panel closes first, since apagadoPorOutro loads another record, to which the open panel
    // would then seem to belong.
    painel == ui_->PainelSenha ? fechaPainelSenha() : fechaPainelAcesso();
    apagadoPorOutro();
    return std::nullopt;
}

void FrmTec::gravaSenha()
{
    if (!confereConfirmacao())
        return;
    // Written: the panel closes; the user gave up on a held file: it stays.
    if (noPainel([this] { return gravaNovaSenha(db_, codigoNaTela(), ui_->Text2->text()); }, ui_->PainelSenha)
            .value_or(false))
        fechaPainelSenha();
}

void FrmTec::fechaPainelSenha()
{
    Ui::FrmTec& u = *ui_;
    fechaPainel(u.PainelSenha);
    // Typed passwords do not stay behind in the hidden boxes.
    for (QLineEdit* e : {u.Text1, u.Text2, u.Text3})
        e->clear();
}

// --- Access panel ---

void FrmTec::Distribuicao()
{
    if (!app::TemPermissao(23) || !haFuncionario())
        return;
    Ui::FrmTec& u = *ui_;
    // The supervisor's rights are not distributed here; the test comes before the panel opens, so
    // the window stays in consultation.
    if (u.Código->text() == formataCodigoFuncionario(CodigoSupervisor)) {
        avisa(mensagemSupervisor());
        return;
    }
    abrePainel(u.PainelAcesso);
    ui::Grid* g = u.GridAcesso;
    // Two rows are only a start: Carrega_Acessos sets the real number.
    g->setShape(2, 3, 1, 0);
    g->setTextMatrix(0, 0, QStringLiteral("Ordem"));
    g->setTextMatrix(0, 1, QStringLiteral("Rotina"));
    g->setTextMatrix(0, 2, QStringLiteral("Permite Acesso"));
    // The order column as narrow as its numbers, so the three columns
    // show side by side without scrolling.
    g->setColWidthTwips(0, 700);
    g->setColWidthTwips(1, 7000);
    g->setColWidthTwips(2, 1500);
    g->verticalHeader()->setDefaultSectionSize(ui::twipsToPixels(255));
    u.NomeFun->setText(u.Acesso->text());
    Carrega_Acessos();
    // After the fill, so F4 and Enter work in the grid at once.
    g->setFocus();
}

void FrmTec::Carrega_Acessos()
{
    // The rights as stored now, not as the row was read when shown.
    const Marcas marcas = leMapaDeAcessos(db_.scalar(
        QStringLiteral("SELECT uPermissaoVendas FROM CatTecnico WHERE Código = ?"), {data::Value(codigoNaTela())}));
    ui::Grid* g = ui_->GridAcesso;
    // One more than the routines, for the heading: routine n is in row n.
    g->setRows(NumeroDeRotinas + 1);
    for (int n = 1; n <= NumeroDeRotinas; ++n) {
        g->setTextMatrix(n, 0, ordemDaRotina(n));
        g->setTextMatrix(n, 1, rotuloDaRotina(n));
    }
    mostraMarcas(marcas);
}

Marcas FrmTec::marcasDaGrade() const
{
    // Until the panel is saved the grid itself holds the marks being edited. Row n belongs to
    // marcas[n - 1], as row 0 is the heading, and any text other than "Sim" counts as no access.
    Marcas marcas{};
    for (int n = 1; n <= NumeroDeRotinas; ++n)
        marcas[size_t(n - 1)] = ui_->GridAcesso->textMatrix(n, 2) == kSim;
    return marcas;
}

void FrmTec::mostraMarcas(const Marcas& marcas)
{
    ui::Grid* g = ui_->GridAcesso;
    for (int n = 1; n <= NumeroDeRotinas; ++n)
        g->setTextMatrix(n, 2, marcas[size_t(n - 1)] ? kSim : kNao);
    g->setCell(NumeroDeRotinas, 2);   // where the fill and [F4] leave the current cell
}

void FrmTec::alternaCelula()
{
    ui::Grid* g = ui_->GridAcesso;
    const int linha = g->cellRow();
    // Only the "Permite Acesso" column toggles; a click on the number or the name of a routine, or
    // on the heading, changes nothing.
    if (linha < 1 || linha > NumeroDeRotinas || g->cellCol() != 2)
        return;
    g->setText(g->text() == kSim ? kNao : kSim);
}

void FrmTec::alternaTodosAcessos()
{
    // Works on what the grid shows, unsaved changes included, and rewrites the whole column; the
    // table is not touched.
    Marcas marcas = marcasDaGrade();
    alternaTodas(marcas);
    mostraMarcas(marcas);
}

void FrmTec::gravaAcessosDoPainel()
{
    // The map is built from the grid before the database step. When the write does not happen the
    // panel stays open with its marks, so the user can try again.
    const QString mapa = montaMapaDeAcessos(marcasDaGrade());
    if (noPainel([&] { return gravaAcessos(db_, codigoNaTela(), mapa); }, ui_->PainelAcesso).value_or(false))
        fechaPainelAcesso();
}

void FrmTec::fechaPainelAcesso() { fechaPainel(ui_->PainelAcesso); }

// --- Keys of the panels and the list ---

bool FrmTec::eventFilter(QObject* watched, QEvent* event)
{
    // Handles the keys of the password boxes, the access grid and the search list. Returning true
    // ends the key there; otherwise Enter could go on to the dialog and press its default button.
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto* tecla = static_cast<QKeyEvent*>(event);
    const bool enter = tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter;
    Ui::FrmTec& u = *ui_;
    if (watched == u.Text1 && enter) {
        ui::guarda([this] { confereSenhaAtual(); });
        return true;
    }
    // No check on this box: the two passwords are compared when the confirmation is entered.
    if (watched == u.Text2 && enter) {
        u.Text3->setFocus();
        return true;
    }
    if (watched == u.Text3 && enter) {
        ui::guarda([this] {
            // The focus moves to the button only when both texts agree; confereConfirmacao
            // otherwise empties the box and keeps the focus there.
            if (confereConfirmacao())
                ui_->Command1->setFocus();
        });
        return true;
    }
    if (watched == u.Text3 && tecla->key() == Qt::Key_Up) {
        ui::focusNext(u.Text3, false);
        return true;
    }
    // Enter toggles the current cell, F4 all the routines at once.
    if (watched == u.GridAcesso && (enter || tecla->key() == Qt::Key_F4)) {
        ui::guarda([this, enter] { enter ? alternaCelula() : alternaTodosAcessos(); });
        return true;
    }
    if (watched == u.ListaProcura) {
        // Enter and Tab pick the row at any time (as typed characters they
        // reach the list whatever its first key was); other keys move in it.
        primeiraTeclaLista_ = true;
        // Tab is taken as well, or it would move the focus out of the list without choosing a row.
        if (enter || tecla->key() == Qt::Key_Tab) {
            ui::guarda([this] { escolheDaLista(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

// --- Opening from the main window ---

void AbreFuncionarios(QWidget* pai)
{
    // Tested before the window is built, as its constructor already opens the database.
    if (!app::TemPermissao(18))
        return;
    // A local object: the window, with its database connection, is gone when the modal run ends.
    FrmTec janela(pai);
    ui::showModal(janela);
}

} // namespace registers
