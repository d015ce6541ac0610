/*
 * Runs a register window that is either browsing or editing, over a table recordset kept in code
 * order. Starting a new entry or an alteration checks the user's right, remembers the code to come
 * back to and opens the boxes. Limpar leads back to browsing after a cancel, a save or a deletion
 * by seeking that remembered code. Saving checks the boxes first and then writes inside an attempt
 * that can be repeated, where novo_ chooses between inserting and editing. Outcomes that need the
 * user's correction leave the window in edit mode with its values.
 */
#include "registers/FrmOpera.h"

#include "db/upgrades.h"
#include "ui_FrmOpera.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/rights.h"
#include "db/schema_check.h"
#include "platform/data/atomic.h"
#include "platform/data/error.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/barras_janela.h"
#include "app/cadastro_base.h"
#include "app/titulo.h"

#include <QFocusEvent>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

const QString kVazio = u"Cadastro de Natureza da Operação está Vazio"_s;
const QString kJaExiste = u"Código já existente ! Você deverá digitar outro código."_s;

// A field shown from the table: Null (or nothing) shows one blank.
QString mostra(const data::Value& v) { return v.isNull() ? u" "_s : v.toString(); }

// Thrown inside the save's transaction when the code is taken.
struct CodigoRepetido {};

} // namespace

FrmOpera::FrmOpera(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      ui_(std::make_unique<Ui::FrmOpera>())
{
    ui_->setupUi(this);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmopera"_s); });
    // The object name differs from the member name, so a lookup by name must use the accented
    // form.
    ui_->Codigo->setObjectName(u"Código"_s);

    const ui::BarrasDeComandos barras = ui::montaComandos(this, {
        {u"MenVoltar"_s, u"&Voltar"_s, {}, u"KeyVoltar"_s, u"Voltar"_s, [this] { close(); }},
        ui::abreMenu({}, u"&Natureza da Operação"_s),
        {u"menNovo"_s, u"Cadastrar Novo"_s, u"Ctrl+N"_s, u"KeyCadastrar"_s, u"Cadastrar Item"_s, [this] { Novo(); }},
        {u"menAltera"_s, u"&Alterar "_s, {}, u"KeyAlterar"_s, u"Alterar Item"_s, [this] { Alterar(); }},
        {u"menExclui"_s, u"&Excluir "_s, {}, {}, {}, [this] { Excluir(); }},
        {u"menLimpa"_s, u"Limpar Dados"_s, u"Ctrl+L"_s, u"KeyLimpar"_s, u"Limpar Dados"_s, [this] { Limpar(); }},
        {u"menSalvar"_s, u"Salvar Dados"_s, u"Ctrl+S"_s, u"KeySalvar"_s, u"Salvar Dados"_s, [this] { Salvar(); }},
        ui::abreMenu(u"MenProc"_s, u"&Procuras"_s),
        {u"MenAnt"_s, u"Código Anterior"_s, u"Ctrl+A"_s, u"KeyAnterior"_s, u"Código Anterior"_s, [this] { Anterior(); }},
        {u"MenProx"_s, u"Próximo Código"_s, u"Ctrl+P"_s, u"KeyProximo"_s, u"Próximo Código"_s, [this] { Proximo(); }}});
    Toolbar1_ = barras.barras[0];
    menExclui_ = barras.acao(u"menExclui"_s);
    ui::encaixaBarras(this, barras.menus, Toolbar1_, 8445, 3690, 840);

    base_ = new app::CadastroBase(this);
    // The first switch holds while browsing and the second while editing, so these commands are
    // off during an edit.
    base_->regra({barras.acao(u"MenVoltar"_s), barras.acao(u"menNovo"_s), barras.acao(u"menAltera"_s), menExclui_},
                 app::Chave::Liga, app::Chave::Desliga);
    base_->regra(barras.menu(u"MenProc"_s), app::Chave::Liga, app::Chave::Desliga);
    base_->regra({barras.acao(u"menLimpa"_s), barras.acao(u"menSalvar"_s)}, app::Chave::Desliga, app::Chave::Liga);
    // Buttons count from 1 over the commands that carry a key: Voltar 1, Cadastrar 2, Alterar 3,
    // Limpar 4, Salvar 5, Anterior 6, Proximo 7. Excluir has no key and takes no number. A button
    // inserted in the middle shifts these numbers.
    base_->regra(Toolbar1_, {1, 2, 3, 6, 7}, app::Chave::Liga, app::Chave::Desliga);
    base_->regra(Toolbar1_, {4, 5}, app::Chave::Desliga, app::Chave::Liga);
    base_->cancelaCom(barras.acao(u"menLimpa"_s));
    base_->entraConsulta();

    auto* walk = new ui::FieldWalk(this);
    walk->setCheck(ui_->IPI, [] { return false; });   // Enter in the last list stays
    base_->voltaSoPara(ui_->Codigo, nullptr);
    ui_->Codigo->installEventFilter(this);

    app::centraNaTela(this);
    ui::guarda([this] {
        banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        BcoOpera = banco_.openTable(u"CatOpera"_s);
        // The index comes before moveFirst because it decides which row is first; the later seeks
        // by code also depend on it.
        BcoOpera.setIndex(u"xCódigo"_s);
        BcoOpera.moveFirst();
    });
    base_->aoAbrir([this] { Carrega_Dados(); });
}

FrmOpera::~FrmOpera() = default;

void FrmOpera::mostraVazio()
{
    ui::msgBox(kVazio, ui::MsgIcon::Information, app::titulo());
}

void FrmOpera::Carrega_Dados()
{
    if (!BcoOpera.hasCurrent()) {
        mostraVazio();
        return;
    }
    ui_->Codigo->setText(mostra(BcoOpera[u"Código"_s]));
    ui_->Natureza->setText(mostra(BcoOpera[u"Natureza"_s]));
    ui_->CFOP->setText(mostra(BcoOpera[u"CFOP"_s]));
    // The first entry of each list stands for true and the second for false; grava turns index 0
    // back into true, so the order of the entries matters.
    ui_->ISS->setCurrentIndex(BcoOpera[u"CalculaISS"_s].toBool() ? 0 : 1);
    ui_->ICMS->setCurrentIndex(BcoOpera[u"CalculaICMS"_s].toBool() ? 0 : 1);
    ui_->IPI->setCurrentIndex(BcoOpera[u"CalculaIPI"_s].toBool() ? 0 : 1);
}

void FrmOpera::limpaCampos()
{
    ui_->Codigo->clear();
    ui_->CFOP->clear();
    ui_->Natureza->clear();
    // Index 0 means the tax is computed, so a new nature starts with all three switched on.
    for (QComboBox* c : {ui_->ISS, ui_->ICMS, ui_->IPI})
        c->setCurrentIndex(0);
}

void FrmOpera::entraEdicao()
{
    editando_ = true;
    base_->entraEdicao();
    app::CadastroBase::habilita({ui_->CFOP, ui_->Natureza, ui_->SSPanel1}, true);
    // An alteration keeps its code locked, because grava finds the row again by the code
    // remembered when the edit began.
    ui_->Codigo->setEnabled(novo_);
}

void FrmOpera::Anterior()
{
    if (app::anterior(BcoOpera, {kVazio, u"Início do Arquivo"_s, u"Fim de Arquivo"_s, true}))
        Carrega_Dados();
}

void FrmOpera::Proximo()
{
    if (app::proximo(BcoOpera, {kVazio, u"Início do Arquivo"_s, u"Fim de Arquivo"_s, true}))
        Carrega_Dados();
}

void FrmOpera::Novo()
{
    if (!app::TemPermissao(33))
        return;
    // Taken before the boxes are emptied, so that a cancel can return to the nature that was on
    // screen.
    codigoDeVolta_ = BcoOpera.hasCurrent() ? BcoOpera[u"Código"_s].toString() : u" "_s;
    // Set before entraEdicao, which reads it to decide whether the code box opens.
    novo_ = true;
    entraEdicao();
    limpaCampos();
    ui_->Codigo->setFocus();
}

void FrmOpera::Alterar()
{
    if (!app::TemPermissao(34))
        return;
    if (!BcoOpera.hasCurrent()) {
        mostraVazio();
        return;
    }
    codigoDeVolta_ = BcoOpera[u"Código"_s].toString();
    novo_ = false;
    entraEdicao();
    ui_->CFOP->setFocus();
}

void FrmOpera::Limpar()
{
    // The single blank means no row was current when the edit began or after a deletion, so there
    // is nothing to seek.
    if (codigoDeVolta_ == u" "_s) {
        limpaCampos();
    } else {
        // Rereads the table before seeking, so that changes made by other workstations count.
        BcoOpera.refresh();
        BcoOpera.seek(u"=", {codigoDeVolta_});
        if (BcoOpera.noMatch())   // deleted meanwhile elsewhere: the first nature, if any
            BcoOpera.moveFirst();
        if (BcoOpera.hasCurrent())
            Carrega_Dados();
        else
            limpaCampos();
    }
    base_->entraConsulta();
    app::CadastroBase::habilita({ui_->Codigo, ui_->CFOP, ui_->Natureza, ui_->SSPanel1}, false);
    editando_ = false;
}

bool FrmOpera::codigoExiste(const QString& codigo)
{
    // Asks through a separate query, which leaves the position of BcoOpera alone.
    return banco_.scalar(u"SELECT COUNT(*) FROM CatOpera WHERE Código = ?"_s, {codigo}).toInt() > 0;
}

void FrmOpera::Codigo_LostFocus()
{
    // In an alteration the code would be found in the nature's own row, so the check applies only
    // to a new one.
    if (!editando_ || !novo_ || !codigoExiste(ui_->Codigo->text()))
        return;
    ui::msgBox(kJaExiste, ui::MsgIcon::Exclamation, app::titulo());
    ui_->Codigo->setFocus();
}

bool FrmOpera::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->Codigo && event->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup does not count as leaving the box;
        // without this the message would come up on every such switch.
        if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason)
            ui::guarda([this] { Codigo_LostFocus(); });
    }
    return QDialog::eventFilter(watched, event);
}

void FrmOpera::grava()
{
    if (novo_) {
        // Checked again where no other workstation can add it meanwhile.
        if (codigoExiste(ui_->Codigo->text()))
            throw CodigoRepetido{};
        BcoOpera.addNew();
    } else {
        // The row is sought again inside the attempt rather than trusted to be current. If another
        // workstation deleted it, the error raised here passes through Salvar and the typed values
        // stay in the boxes.
        BcoOpera.refresh();
        BcoOpera.seek(u"=", {codigoDeVolta_});
        if (BcoOpera.noMatch())
            data::raise(data::err::RecordDeleted);
        BcoOpera.edit();
    }
    BcoOpera.setValue(u"Código"_s, ui_->Codigo->text());
    BcoOpera.setValue(u"Natureza"_s, ui_->Natureza->text());
    BcoOpera.setValue(u"CFOP"_s, ui_->CFOP->text());
    BcoOpera.setValue(u"CalculaISS"_s, ui_->ISS->currentIndex() == 0);
    BcoOpera.setValue(u"CalculaICMS"_s, ui_->ICMS->currentIndex() == 0);
    BcoOpera.setValue(u"CalculaIPI"_s, ui_->IPI->currentIndex() == 0);
    BcoOpera.update();
}

bool FrmOpera::camposPreenchidos()
{
    const std::pair<QLineEdit*, QString> campos[] = {
        {ui_->Codigo, u"Código não pode estar em Branco !"_s},
        {ui_->Natureza, u"Natureza da Operação não pode estar em Branco !"_s},
        {ui_->CFOP, u"CFOP não pode estar em Branco !"_s},
    };
    // Stops at the first blank one in the order listed; a text made only of spaces counts as
    // blank.
    for (const auto& [campo, aviso] : campos)
        if (campo->text().trimmed().isEmpty()) {
            ui::msgBox(aviso, ui::MsgIcon::Exclamation, app::titulo());
            // During an alteration the code box is disabled and could not take the focus.
            if (campo->isEnabled())
                campo->setFocus();
            return false;
        }
    return true;
}

void FrmOpera::Salvar()
{
    if (!camposPreenchidos())
        return;   // still editing, with what was typed
    if (!novo_) {
        if (ui::msgBox(u"Confirma a Alteração ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, app::titulo())
            != ui::Answer::Yes) {
            // Answering no drops the typed changes: Limpar shows the stored row again.
            Limpar();
            return;
        }
    }
    try {
        const bool gravou = app::gravaComPergunta(
            banco_,
            [this] {
                // An earlier try that met a lock may have left its edit open, and the next try
                // must begin without one.
                if (BcoOpera.editMode() != data::Recordset::EditMode::None)
                    BcoOpera.cancelUpdate();
                db::GuardaNotasAntesDeGravar(banco_);
                grava();
            },
            u"Cadastro sendo atualizado por outro Usuário !"_s);
        if (!gravou)
            return;   // still editing: the user may save again or clear
    } catch (const CodigoRepetido&) {
        ui::msgBox(kJaExiste, ui::MsgIcon::Exclamation, app::titulo());
        ui_->Codigo->setFocus();
        return;
    } catch (...) {
        // The pending edit is dropped before the error goes on, so it does not outlive the failed
        // save.
        if (BcoOpera.editMode() != data::Recordset::EditMode::None)
            BcoOpera.cancelUpdate();
        throw;   // shown by the guard; the window keeps its mode and values
    }
    // Makes Limpar land on the nature just saved instead of the one shown before the edit began.
    codigoDeVolta_ = ui_->Codigo->text();
    Limpar();
}

void FrmOpera::Excluir()
{
    if (!app::TemPermissao(35))
        return;
    if (!BcoOpera.hasCurrent()) {
        ui::msgBox(kVazio, ui::MsgIcon::Exclamation, app::titulo());
        return;
    }
    if (!ui::confirmaPerda(u"Confirma a Exclusão ?"_s, app::titulo()))
        return;
    // Copied before the refresh inside the transaction, which rereads the table.
    const QString codigo = BcoOpera[u"Código"_s].toString();
    try {
        data::runAtomically(banco_, [&] {
            db::GuardaNotasAntesDeGravar(banco_);
            BcoOpera.refresh();
            BcoOpera.seek(u"=", {codigo});
            if (!BcoOpera.noMatch())
                BcoOpera.deleteCurrent();
        });
    } catch (const data::Error& e) {
        // Both errors mean the row is already gone, which is the result wanted; anything else goes
        // up to the caller.
        if (e.number() != data::err::RecordDeleted && e.number() != data::err::NoCurrentRecord)
            throw;
    }
    // After a deletion the first row is shown, not a neighbour. With the table empty the
    // remembered code becomes the blank and Limpar just empties the boxes.
    BcoOpera.refresh();
    BcoOpera.moveFirst();
    codigoDeVolta_ = BcoOpera.hasCurrent() ? BcoOpera[u"Código"_s].toString() : u" "_s;
    Limpar();
}

void AbreOpera(QWidget* pai)
{
    FrmOpera janela(pai);
    ui::showModal(janela);
}

} // namespace registers
