/*
 * Shows and edits receivables through one recordset, BcoCpr, whose current row is what the panel
 * displays. Carrega copies that row to the panel, and the commands move the row or reread the list
 * before calling it. Cadastrar and Alterar set entrada_ and open the fields; Salvar reads entrada_
 * to choose between adding and altering, and Limpar goes back to browsing without storing. Alterar
 * also keeps the receivable as read in lida_, which goes with the typed data to the write. When a
 * receivable turns out to be deleted elsewhere, aposApagada rereads the list and shows its first
 * row.
 */
#include "finance/FrmCpr.h"

#include "ui_FrmCpr.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/procura.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "finance/cpr_textos.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/barras_janela.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"

#include <QAction>
#include <QApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QShortcut>

using namespace Qt::StringLiterals;
using app::Chave;

namespace finance {

namespace {

// The three text boxes show the single blank that stands for "nothing" in
// their fields as an empty box, so that nothing typed lands beside it; the
// save writes the blank back for an empty box.
QString semBrancoDeVazio(const QString& guardado) { return guardado == u" "_s ? QString() : guardado; }

} // namespace

FrmCpr::FrmCpr(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                          | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmCpr>())
{
    ui_->setupUi(this);
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmcpr"_s); });
    // This creates base_, so it has to run before aoAbrir is called on it below.
    montaMenus();
    ligaCampos();
    app::centraNaTela(this);
    // The database is opened here, but the list is read later, in the aoAbrir step, which needs
    // banco_ open.
    ui::guarda([this] {
        banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    }, app::titulo());
    base_->aoAbrir([this] {
        ui::guarda([this] {
            BcoCpr = banco_.openDynaset(QString::fromUtf16(kTabela), QString::fromUtf16(kSoReceber), {},
                                        QString::fromUtf16(kOrdem));
            Carrega();
            ui_->QualConta->setText(u"Modo de visualização : Contas a Receber"_s);
            Mostra_painel();
        }, app::titulo());
    });
}

FrmCpr::~FrmCpr() = default;

// Builds menus and toolbar from one table, then states for each command whether it is on while
// browsing and while editing. Mode changes go through base_, so a new command needs a rule here to
// follow them.
void FrmCpr::montaMenus()
{
    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVoltar"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu(u"MenContas"_s, u"&Contas a Receber"_s),
        {u"MenCadastrar"_s, u"Cadastrar Nova Conta"_s, u"Ctrl+N"_s, u"KeyCadastrar"_s, u"Cadastrar Conta a Receber"_s,
         [this] { Cadastrar(); }},
        {u"MenAlterar"_s, u"&Alterar Contas"_s, {}, u"KeyAlterar"_s, u"Alterar Conta a Receber"_s, [this] { Alterar(); }},
        {u"MenExcluir"_s, u"&Excluir Contas"_s, {}, u"KeyExcluir"_s, u"Apagar Conta"_s, [this] { Excluir(); }},
        {u"MenQuitar"_s, u"Quitar Contas"_s, u"F7"_s, u"KeyBaixar"_s, u"Baixar Contas a Receber"_s, [this] { Baixar(); }},
        {u"MenLimpar"_s, u"Limpar Dados"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"MenSalvar"_s, u"Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::separador(),
        {u"MenEstornar"_s, u"Estornar Baixa de Contas"_s, u"F6"_s, {}, {}, [this] { Estornar(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"MenAnterior"_s, u"Anterior"_s, u"Ctrl+A"_s, u"keyAnterior"_s, u"Conta Anterior"_s, [this] { Anterior(); }},
        {u"MenRapida"_s, u"Procura &Rápida"_s, u"F2"_s, {}, {}, [this] { ProcuraRapida(); }},
        {u"MenSelecao"_s, u"Procura por &Seleção"_s, u"F3"_s, {}, {}, [this] { ProcuraSelecao(); }},
        {u"MenProximo"_s, u"Próximo"_s, u"Ctrl+P"_s, u"KeyProxima"_s, u"Próxima Conta"_s, [this] { Proximo(); }},
        ui::separador(),
        {u"MenDocumento"_s, u"Busca por &Documento"_s, u"F4"_s, {}, {}, [this] { BuscaDocumento(); }}});
    Toolbar1_ = barras.barras[0];
    barras.atribui({{&MenContas_, u"MenContas"_s}, {&MenProc_, u"MenProc"_s}});
    barras.atribui({{&MenLimpar_, u"MenLimpar"_s}, {&MenSalvar_, u"MenSalvar"_s}});
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 8295, 5460, 840);
    ui_->FrmTotais->raise();
    ui_->Pandtpgto->raise();

    base_ = new app::CadastroBase(this);
    // The first Chave applies while browsing, the second while editing. Leaving, starting another
    // entry, deleting and settling are thus off while a receivable is being typed.
    base_->regra({barras.acao(u"MenVoltar"_s), barras.acao(u"MenCadastrar"_s), barras.acao(u"MenAlterar"_s),
                  barras.acao(u"MenExcluir"_s), barras.acao(u"MenQuitar"_s), barras.acao(u"MenEstornar"_s)},
                 app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenProc_, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(MenLimpar_, app::Chave::Desliga, app::Chave::Liga);
    // Entering edit mode leaves the save command as it is, and Abre turns it on. Going back to
    // browsing turns it off.
    base_->regra(MenSalvar_, app::Chave::Desliga, app::Chave::Mantem);
    // The numbers follow the order of the entries above that have a toolbar key: 6 is KeyLimpar, 7
    // is KeySalvar, and the others are 1 to 5, 8 and 9. Inserting an entry with a key shifts the
    // numbers after it, here and in the next rule.
    base_->regra(Toolbar1_, {1, 2, 3, 4, 5, 8, 9}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1_, {6, 7}, app::Chave::Desliga, app::Chave::Liga);
    base_->cancelaCom(MenLimpar_);
    // Esc goes back as "&Voltar" does, while that can be used (not while a
    // receivable is typed: it would be lost).
    ui::escVolta(this, {barras.acao(u"MenVoltar"_s)});
    base_->entraConsulta();
}

// Answers null when no action has that object name.
QAction* FrmCpr::menu(const QString& nome) const { return findChild<QAction*>(nome); }

// --- The record panel ---

void FrmCpr::Carrega()
{
    // Both ends at once means an empty list. The customer boxes are left to the caller, since
    // Limpa does not touch them.
    if (BcoCpr.bof() && BcoCpr.eof()) {
        ui::msgBox(kVazioAoAbrir, ui::MsgIcon::Information, app::titulo());
        Limpa();
        return;
    }
    if (!BcoCpr.hasCurrent())
        return;   // past the last receivable after a walk: the panel keeps what it shows
    // Two attempts at most. If the row was deleted, the first failure rereads the list and tries
    // its first row; a second failure, or any other data error, ends the load without a message.
    for (int tentativa = 0;; ++tentativa) {
        try {
            const long codPessoa = long(BcoCpr[u"CodPessoa"_s].toInt());
            // Pads the code to five digits, so 42 shows as 00042. The box must be filled before
            // Procura_Ficha, which reads the code from it. Code 0 means no customer and leaves the
            // box empty.
            ui_->CodSac->setText(os::format(double(codPessoa), "0000#"));
            if (codPessoa == 0) {
                ui_->CodSac->clear();
                ui_->NomSac->setText(kNenhum);
            } else {
                Procura_Ficha();
            }
            // Whatever is not exactly "N" shows as settled, an empty field included.
            ui_->ChkStatus->setChecked(BcoCpr[u"Pago"_s].toString() != u"N"_s);
            ui_->Vencimento->setText(os::format(BcoCpr[u"Vencimento"_s].toDate(), "dd/mm/yyyy"));
            ui_->Valor->setText(os::format(BcoCpr[u"Valor"_s].toDouble(), "Currency"));
            ui_->Emissão->setText(os::format(BcoCpr[u"Emissão"_s].toDate(), "dd/mm/yyyy"));
            ui_->Formapgto->setText(semBrancoDeVazio(BcoCpr[u"FormaPgto"_s].toString()));
            ui_->Documento->setText(semBrancoDeVazio(BcoCpr[u"Documento"_s].toString()));
            ui_->Descrição->setText(semBrancoDeVazio(BcoCpr[u"Descrição"_s].toString()));
            const Origem o = origem(BcoCpr[u"Status"_s].toString(), BcoCpr[u"CodOriginal"_s].toDouble());
            ui_->DescStatus->setText(o.descricao);
            ui_->CodOriginal->setText(o.documento);
            ui_->Parcela->setText(BcoCpr[u"Linha"_s].toString());
            ui_->ParcelasTotal->setText(BcoCpr[u"NumParcelas"_s].toString());
            // A receivable with 3 installments is labelled as an installment value, one with 1 as
            // a total. Text that is not a number counts as 0 and also gives the total label.
            ui_->Label1_3->setText(ui_->ParcelasTotal->text().toInt() > 1 ? u"Valor da Parcela"_s
                                                                          : u"Valor Total"_s);
            return;
        } catch (const data::Error& e) {
            // Deleted by another workstation while shown: the first of the list.
            if (e.number() != data::err::RecordDeleted || tentativa > 0)
                return;
            Limpa();
            BcoCpr.refresh();
            BcoCpr.moveFirst();
            if (!BcoCpr.hasCurrent())
                return;
        }
    }
}

// Fills in the customer's name for the code in the box. It can also write: when the customer
// record is gone, the current receivable is stored without customer, so merely displaying a row
// may change it.
void FrmCpr::Procura_Ficha()
{
    const QString codigo = ui_->CodSac->text();
    data::Recordset ficha = banco_.query(u"SELECT Nome FROM CatFicha WHERE Código = ?"_s, {codigo.toLongLong()});
    if (ficha.hasCurrent()) {
        ui_->NomSac->setText(ficha[u"Nome"_s].toString());
        return;
    }
    // The ficha is gone for certain (a read that failed has thrown above):
    // the receivable is left without customer.
    ui::msgBox(u"A ficha de código "_s + codigo + u" foi Excluida por outro Usuário.\r\rEssa Conta ficará sem Sacado(r)"_s,
               ui::MsgIcon::Information, app::titulo());
    // The row changes in the database here, so a copy of the receivable read earlier no longer
    // matches it. mostraDeNovo exists for that case. A data error in this write ends up in the
    // catch of Carrega.
    BcoCpr.edit();
    BcoCpr.setValue(u"CodPessoa"_s, 0);
    BcoCpr.update();
    // The box shows 00000 only until the next load, which empties it for code 0.
    ui_->CodSac->setText(u"00000"_s);
    ui_->NomSac->setText(kNenhum);
}

// Empties the entry boxes and hides the search and settlement panels. CodSac, NomSac and ChkStatus
// keep their contents, so a caller that needs them empty clears them itself, as Cadastrar does.
void FrmCpr::Limpa()
{
    Procura_Desabilita();
    ui_->Vencimento->clearEntry();
    ui_->Emissão->clearEntry();
    ui_->Valor->clear();
    for (QLineEdit* e : {ui_->Formapgto, ui_->Documento, ui_->Descrição})
        e->clear();
    ui_->DescStatus->clear();
    ui_->CodOriginal->clear();
    // One installment out of one is the starting state of a receivable entered by hand.
    ui_->Parcela->setText(u"1"_s);
    ui_->ParcelasTotal->setText(u"1"_s);
}

void FrmCpr::Procura_Desabilita()
{
    ui_->Paineldtproc->hide();
    ui_->Pandtpgto->hide();
}

void FrmCpr::Abre()
{
    app::CadastroBase::habilita({ui_->CodSac, ui_->NomSac, ui_->Vencimento, ui_->Valor, ui_->Emissão,
                                            ui_->Formapgto, ui_->Documento, ui_->Descrição},
                                           true);
    // Needed because the rule for this action leaves it untouched on entering edit mode.
    MenSalvar_->setEnabled(true);
}

void FrmCpr::Fecha()
{
    MenSalvar_->setEnabled(false);   // first: the fields' leaving checks run only while it is on
    app::CadastroBase::habilita({ui_->CodSac, ui_->NomSac, ui_->Vencimento, ui_->Valor, ui_->Emissão,
                                            ui_->Formapgto, ui_->Documento, ui_->Descrição},
                                           false);
}

void FrmCpr::Abre_botao() { base_->entraConsulta(); }

void FrmCpr::Fecha_Botao() { base_->entraEdicao(); }

// Rereads the list and shows its first receivable with the fields locked. On an empty list it says
// so and leaves the panel blank with no customer.
void FrmCpr::Mostra_painel()
{
    Limpa();
    Fecha();
    BcoCpr.refresh();
    BcoCpr.moveFirst();
    if (!BcoCpr.hasCurrent()) {
        ui::msgBox(u"Não existem Contas Cadastradas"_s, ui::MsgIcon::Information, app::titulo());
        ui_->CodSac->clear();
        ui_->NomSac->setText(kNenhum);
        return;
    }
    Carrega();
}

// Leaves an entry without storing it. The final load puts the current row of BcoCpr back over what
// was typed, so a caller that wants another row shown moves there first, as aposApagada does.
void FrmCpr::Limpar()
{
    Limpa();
    Fecha();
    Abre_botao();
    mostraComandosDeConta(true);
    Carrega();
}

void FrmCpr::mostraComandosDeConta(bool ligados)
{
    MenContas_->setEnabled(ligados);
    // The menu and its entry in the menu bar are separate objects in Qt, and both are switched
    // together.
    MenContas_->menuAction()->setEnabled(ligados);
}

void FrmCpr::Anterior()
{
    // The panel is reloaded only when the helper answers true; otherwise it keeps the receivable
    // shown.
    if (app::anterior(BcoCpr, {kVazioNavegando, u"Início do Arquivo"_s, u"Fim de Arquivo"_s, true}))
        Carrega();
}

void FrmCpr::Proximo()
{
    if (app::proximo(BcoCpr, {kVazioNavegando, u"Início do Arquivo"_s, u"Fim de Arquivo"_s, true}))
        Carrega();
}

// Rereads the list and walks it from the start until the code matches, leaving that row current
// for Carrega. When it answers false the walk has passed the last row, so no receivable is current
// until someone moves again.
bool FrmCpr::irPara(double codigo)
{
    BcoCpr.refresh();
    for (BcoCpr.moveFirst(); !BcoCpr.eof(); BcoCpr.moveNext())
        if (BcoCpr[u"Código"_s].toDouble() == codigo)
            return true;
    return false;
}

// Common start of the commands that act on the shown receivable. The right is tested before the
// list, so a refused user gets no message about its contents.
std::optional<Retrato> FrmCpr::contaDoComando(int direito, const QString& apagada)
{
    if (!app::TemPermissao(direito))
        return std::nullopt;
    if (BcoCpr.bof() && BcoCpr.eof()) {
        ui::msgBox(kSemContas, ui::MsgIcon::Exclamation, app::titulo());
        return std::nullopt;
    }
    return contaAtual(true, apagada);
}

// Reads the receivable again by its code instead of trusting the row held in BcoCpr. No current
// row and no stored receivable give the same empty answer; with avisaApagada false that answer
// comes without a message or a reread of the list.
std::optional<Retrato> FrmCpr::contaAtual(bool avisaApagada, const QString& apagada)
{
    std::optional<Retrato> r;
    if (BcoCpr.hasCurrent())
        r = leConta(banco_, BcoCpr[u"Código"_s].toDouble());
    if (!r && avisaApagada)
        aposApagada(apagada);
    return r;
}

std::optional<Retrato> FrmCpr::mostraDeNovo(const Retrato& lida, const QString& apagada)
{
    // The order matters. If a receivable was read with CodPessoa 42 and that customer is gone,
    // this load stores 0, and the read below picks up the 0.
    Carrega();
    std::optional<Retrato> agora = leConta(banco_, lida.codigo());
    if (!agora)
        aposApagada(apagada);
    return agora;
}

// Ends a command whose receivable no longer exists. The list is reread and placed on its first row
// before Limpar, which leaves edit mode and loads that row; if the list is now empty, Carrega says
// so.
void FrmCpr::aposApagada(const QString& aviso)
{
    ui::msgBox(aviso, ui::MsgIcon::Exclamation, app::titulo());
    BcoCpr.refresh();
    BcoCpr.moveFirst();
    Limpar();
}

// --- Entry ---

void FrmCpr::Cadastrar()
{
    if (!app::TemPermissao(13))
        return;
    // Salvar chooses between insert and update by this value, so it is set as the entry begins.
    entrada_ = Entrada::Nova;
    Limpa();
    Fecha_Botao();
    Abre();
    // Limpa leaves these three as they were, and they would still show the receivable viewed
    // before.
    ui_->CodSac->clear();
    ui_->NomSac->clear();
    ui_->ChkStatus->setChecked(false);
    ui_->DescStatus->setText(u"Avulso"_s);
    ui_->CodOriginal->setText(u"00000000"_s);
    const QString hoje = os::format(QDate::currentDate(), "dd/mm/yyyy");
    ui_->Vencimento->setText(hoje);
    ui_->Emissão->setText(hoje);
    ui_->Label1_3->setText(u"Valor Total"_s);
    ui_->CodSac->setFocus();
}

// Reads the receivable twice: the first read decides whether it may be altered, and the second,
// made after the display, is the one kept for the save. A settled receivable is turned away before
// any field opens.
void FrmCpr::Alterar()
{
    const std::optional<Retrato> r = contaDoComando(14, kApagadaNaGravacao);
    if (!r)
        return;
    if (r->pago()) {
        ui::msgBox(kJaBaixada, ui::MsgIcon::Exclamation, app::titulo());
        return;
    }
    const std::optional<Retrato> mostrada = mostraDeNovo(*r, kApagadaNaGravacao);
    if (!mostrada)
        return;
    // The text for "no customer" is taken out so that it does not stay in the box as if it were a
    // name.
    if (ui_->NomSac->text() == u"[Nenhum]"_s || ui_->NomSac->text() == kNenhum)
        ui_->NomSac->clear();
    // Kept until Salvar, which hands it to AlteraConta with the typed data and uses its code to
    // find the row again after a conflict.
    lida_ = *mostrada;
    entrada_ = Entrada::Alteracao;
    Fecha_Botao();
    Abre();
    ui_->CodSac->setFocus();
}

// Runs the checks of due date, value and issue date in that order and stops at the first that
// fails, putting the focus on its field. Salvar calls it before reading the boxes.
bool FrmCpr::confereCampos()
{
    for (auto [campo, confere] : {std::pair<QWidget*, bool (FrmCpr::*)()>{ui_->Vencimento, &FrmCpr::vencimentoEnter},
                                  {ui_->Valor, &FrmCpr::valorEnter},
                                  {ui_->Emissão, &FrmCpr::emissaoEnter}}) {
        if (!(this->*confere)()) {
            campo->setFocus();
            return false;
        }
    }
    return true;
}

// Turns the boxes into the data to store. Unreadable input does not fail here: a number becomes 0
// and a date the default one, so confereCampos has to come first.
DadosConta FrmCpr::dadosDigitados() const
{
    DadosConta d;
    // An empty code is stored as 0, which Carrega shows as no customer.
    d.CodPessoa = ui_->CodSac->text().trimmed().isEmpty() ? 0 : ui_->CodSac->text().toLong();
    d.Vencimento = data::parseDateTime(ui_->Vencimento->text()).value_or(data::DateTime{}).date;
    // The value is rounded to two decimals, so 10.125 is stored as 10.13.
    d.Valor = os::roundHalfAway(data::parseNumber(ui_->Valor->text()).value_or(0), 2);
    d.Emissao = data::parseDateTime(ui_->Emissão->text()).value_or(data::DateTime{}).date;
    d.FormaPgto = ui_->Formapgto->text().isEmpty() ? u" "_s : ui_->Formapgto->text();
    d.Documento = ui_->Documento->text().isEmpty() ? u" "_s : ui_->Documento->text();
    d.Descricao = ui_->Descrição->text().isEmpty() ? u" "_s : ui_->Descrição->text();
    return d;
}

// False means that nothing was saved and no error was raised; the callers then leave the window as
// it is.
bool FrmCpr::grava(const std::function<void()>& trabalho)
{
    return app::gravaComPergunta(banco_, trabalho, u"Cadastro sendo atualizado por outro Usuário !"_s);
}

// Stores the entry and returns to browsing. Failed checks and an unfinished save keep the window
// in edit mode with the typed data. A receivable deleted or changed elsewhere ends the entry, and
// the typed data gives way to what is stored.
void FrmCpr::Salvar()
{
    if (!confereCampos())
        return;
    const DadosConta d = dadosDigitados();
    try {
        const bool gravou = grava([&] {
            if (entrada_ == Entrada::Alteracao)
                AlteraConta(banco_, lida_, d);
            else
                IncluiConta(banco_, d);
        });
        if (!gravou)
            return;   // still editing: the clerk may save again or clear
    } catch (const data::Error& e) {
        if (e.number() == data::err::RecordDeleted || e.number() == data::err::NoCurrentRecord) {
            aposApagada(kApagadaNaGravacao);
            return;
        }
        // The stored receivable differs from the one read. The list is reread to show its present
        // state, and if the code is no longer found it has also been deleted.
        if (e.number() == data::err::WriteConflict) {
            ui::msgBox(kAlteradaPorOutro, ui::MsgIcon::Exclamation, app::titulo());
            if (irPara(lida_.codigo()))
                Limpar();
            else
                aposApagada(kApagadaNaGravacao);
            return;
        }
        throw;   // shown by the guard; the window stays in edit mode as typed
    }
    entrada_ = Entrada::Nenhuma;
    // After the reread the panel goes to the first receivable of the list, not to the one just
    // saved.
    BcoCpr.refresh();
    BcoCpr.moveFirst();
    Limpa();
    Carrega();
    Abre_botao();
    Fecha();
}

void FrmCpr::Excluir()
{
    const QString apagada = u"Conta Apagada por outro Usuário !"_s;
    std::optional<Retrato> r = contaDoComando(15, apagada);
    if (!r)
        return;
    if (r->pago()) {
        ui::msgBox(u"Esta conta já está Baixada ! Faça o estorno desta conta antes de excluir."_s,
                   ui::MsgIcon::Exclamation, app::titulo());
        return;
    }
    // `r` is replaced by the read made after the display, so the confirmation and the delete both
    // refer to what the user now sees.
    r = mostraDeNovo(*r, apagada);
    if (!r)
        return;
    if (!ui::confirmaPerda(u"Confirma a Exclusão desta conta ?"_s, app::titulo()))
        return;
    try {
        if (!grava([&] { ExcluiConta(banco_, *r); }))
            return;
    } catch (const data::Error& e) {
        if (e.number() == data::err::RecordDeleted) {
            aposApagada(u"Este Registro foi excluído por outro usuário !"_s);
            return;
        }
        // Nothing is deleted when the receivable has changed meanwhile. It is shown again as
        // stored, and the user has to give the command anew.
        if (e.number() == data::err::WriteConflict) {
            ui::msgBox(kAlteradaPorOutro, ui::MsgIcon::Exclamation, app::titulo());
            if (irPara(r->codigo()))
                Limpar();
            return;
        }
        throw;
    }
    // The reread takes the deleted row out of the list before Limpar loads the panel from the
    // current row.
    BcoCpr.refresh();
    BcoCpr.moveFirst();
    Limpar();
}

void AbreCpr(QWidget* pai)
{
    // The window lives on the stack and is destroyed on return, so showModal has to last until it
    // is closed.
    FrmCpr janela(pai);
    ui::showModal(janela);
}

} // namespace finance
