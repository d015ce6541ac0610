/*
 * Builds the settings window and drives its keyboard, focus and tab behaviour. montaTeclas enters
 * each ruled control in teclas_ and installs the event filter; eventFilter then looks the control
 * up there to decide what Enter, the back key and a change of focus do. Leaving a box goes through
 * saiDoCampo, which formats or refuses its text. The constructor creates the controls first, since
 * the key table and Form_Load both work on them, and MenVolta_Click closes the window only after
 * Grava_Config answers true.
 */
#include "admin/FrmConfSist.h"

#include "ui_FrmConfSist.h"

#include "admin/conf_sist_regras.h"
#include "admin/janela_admin.h"
#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/data/recordset.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenuBar>
#include <QShowEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace admin {

namespace {

const QString kTituloAviso = app::titulo();
constexpr int kLarguraTwips = 8580;
constexpr int kAlturaTwips = 5985;

} // namespace

FrmConfSist::FrmConfSist(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmConfSist>())
{
    ui_->setupUi(this);
    const ui::BarrasDeComandos barras = ui::montaComandos(
        this, {{QStringLiteral("MenVolta"), QStringLiteral("&Volta"), {}, {}, {}, [this] { MenVolta_Click(); }}}, 0);
    menVolta_ = barras.acao(QStringLiteral("MenVolta"));
    barras.menus->setGeometry(0, 0, width(), ui_->SSTab1->y() - 4);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    montaTeclas();
    // Esc and a close by the window manager leave as "&Volta" does: the
    // settings are saved first.
    ui::guardaAlteracoes(this, {{}, {}, kTituloAviso, {}, [this] { MenVolta_Click(); }});
    connect(ui_->SSTab1, &QTabWidget::currentChanged, this, [this](int aba) { SSTab1_Click(aba); });
    ui::guarda([this] { Form_Load(); });
}

FrmConfSist::~FrmConfSist() = default;

QRadioButton* FrmConfSist::Option1(int modelo) const
{
    // Null when no button carries that number, which Form_Load tests for before it checks the
    // stored model.
    return findChild<QRadioButton*>(QStringLiteral("Option1_%1").arg(modelo));
}

void FrmConfSist::montaTeclas()
{
    // The entry in teclas_ is what makes a control obey the filter: one without an entry goes
    // through eventFilter untouched.
    const auto poe = [this](QWidget* w, Teclas t) {
        teclas_.insert(w, t);
        w->installEventFilter(this);
    };
    // Lists: Enter moves on; the Left arrow moves back, except in the first
    // list of each of the three tabs that begin with one.
    for (QComboBox* c : {ui_->Ação, ui_->Ação3, ui_->Imprime})
        poe(c, {true, 0, false, Regra::Livre});
    for (QComboBox* c : {ui_->Item, ui_->Qtde, ui_->Repete, ui_->CodVenda, ui_->EstoqueV, ui_->ItemEstV,
                         ui_->VNFComprovante, ui_->VNFColunas, ui_->Item3, ui_->Qtde3, ui_->Repete3, ui_->Estoque,
                         ui_->OrcaComprovante, ui_->OrcaColunas, ui_->Letra})
        poe(c, {true, Qt::Key_Left, false, Regra::Livre});
    for (QLineEdit* e : {ui_->VNFInicial, ui_->VNFEjetarAntes, ui_->OrcaInicial, ui_->OrcaEjetarAntes, ui_->OrcaEjetar})
        poe(e, {true, Qt::Key_Up, true, Regra::Recibo});
    poe(ui_->VNFEjetar, {false, Qt::Key_Up, true, Regra::Recibo});
    poe(ui_->inicial, {true, Qt::Key_Up, true, Regra::Livre});
    poe(ui_->NovaRazão, {true, Qt::Key_Up, true, Regra::Livre});
    poe(ui_->MicroAjuste, {false, 0, true, Regra::Livre});
    // Model names: Up moves back, Enter on (not in the last one).
    for (int i = 1; i <= 11; ++i)
        poe(findChild<QLineEdit*>(QStringLiteral("Text%1").arg(i)), {i != 11, Qt::Key_Up, false, Regra::Modelo});
    // Rates: "." becomes ",", anything but digits acts as Backspace.
    poe(ui_->TxtCOFINS, {true, 0, true, Regra::Aliquota});
    for (QLineEdit* e : {ui_->TxtPIS, ui_->TxtCSLL, ui_->TxtIRRF})
        poe(e, {true, Qt::Key_Up, true, Regra::Aliquota});
    for (QLineEdit* e : {ui_->TxtCOFINS, ui_->TxtPIS, ui_->TxtCSLL, ui_->TxtIRRF})
        ui::setKeyFilter(e, ui::decimalKeys());
    ui_->Text12->setFocusPolicy(Qt::StrongFocus);

    // Of each group of options only the chosen one takes the focus by Tab.
    for (QRadioButton* r : findChildren<QRadioButton*>())
        connect(r, &QRadioButton::toggled, this, [this] { acompanhaOpcoes(); });
}

// Runs for each toggled signal, so a change of option calls it twice, for the button going off and
// the one coming on. It recomputes all the buttons from their present state, so the last call
// leaves the right policies.
void FrmConfSist::acompanhaOpcoes()
{
    for (QRadioButton* r : findChildren<QRadioButton*>())
        r->setFocusPolicy(r->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
}

void FrmConfSist::vaiPara(QWidget* campo)
{
    ui::setFocusLater(campo);
}

void FrmConfSist::SSTab1_Click(int aba)
{
    // eventFilter is bringing a tab forward for a control that just got the focus; moving to the
    // tab's first control would take the focus away from it.
    if (seguindoFoco_)
        return;
    QWidget* const primeiro[] = {ui_->Ação, ui_->Ação3, ui_->Imprime, ui_->TxtCOFINS};
    if (aba >= 0 && aba < 4)
        vaiPara(primeiro[aba]);
}

void FrmConfSist::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must leave the focus where the user had it.
    if (!event->spontaneous())
        vaiPara(ui_->Ação);
}

bool FrmConfSist::event(QEvent* event)
{
    if (event->type() == QEvent::WindowActivate && isMinimized())
        showNormal();
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() == Qt::Key_F1) {
            app::Mostra_Ajuda(QStringLiteral("frmconfsist"));
            return true;
        }
    }
    return QDialog::event(event);
}

// True means the key was used up here and the box must not see it. Digits, the comma and keys that
// produce no text go on to the box; typing x over 12 gives 00.
bool FrmConfSist::teclaDeRecibo(QLineEdit* campo, QKeyEvent* tecla)
{
    const QString texto = tecla->text();
    // Esc leaves the window as its exit does, keeping what was typed.
    if (texto.isEmpty() || ui::ehEsc(tecla) || tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter
        || tecla->key() == Qt::Key_Tab || tecla->key() == Qt::Key_Backtab)
        return false;
    const QChar c = texto.at(0);
    if (c.isDigit() || c == QLatin1Char(','))
        return false;
    // Any other character, Backspace included, resets the box.
    campo->setText(QStringLiteral("00"));
    return true;
}

bool FrmConfSist::eventFilter(QObject* watched, QEvent* event)
{
    auto* campo = qobject_cast<QWidget*>(watched);
    const auto it = teclas_.constFind(campo);
    if (it == teclas_.constEnd())
        return QDialog::eventFilter(watched, event);
    const Teclas& t = *it;
    switch (event->type()) {
    case QEvent::KeyPress: {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            break;
        // A plain Enter is used up whether or not it moves the focus, so it does not reach QDialog
        // as a press of the default button.
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            // Rates and model names are put through saiDoCampo before the move, so a refused rate
            // keeps the focus. Free and receipt boxes move at once, and a receipt box is formatted
            // by the FocusOut that follows.
            if (t.enterAvanca && (t.regra == Regra::Livre || t.regra == Regra::Recibo || saiDoCampo(campo)))
                ui::focusNext(campo, true);
            return true;
        }
        if (t.teclaVolta != 0 && tecla->key() == t.teclaVolta) {
            ui::focusNext(campo, false);
            return true;
        }
        if (t.regra == Regra::Recibo && teclaDeRecibo(static_cast<QLineEdit*>(campo), tecla))
            return true;
        break;
    }
    case QEvent::FocusIn: {
        // The tab that holds the control comes to the front.
        for (int aba = 0; aba < ui_->SSTab1->count(); ++aba) {
            if (ui_->SSTab1->widget(aba)->isAncestorOf(campo) && ui_->SSTab1->currentIndex() != aba) {
                // setCurrentIndex emits currentChanged before it returns, so the flag needs to
                // stand only around this call.
                seguindoFoco_ = true;
                ui_->SSTab1->setCurrentIndex(aba);
                seguindoFoco_ = false;
            }
        }
        // The selection waits for the event loop because a mouse press that gives the focus would
        // place the cursor afterwards and undo it. With the box as context, the timer does nothing
        // if the box is gone.
        if (t.selecionaTudo)
            if (auto* e = qobject_cast<QLineEdit*>(campo))
                QTimer::singleShot(0, e, [e] { e->selectAll(); });
        break;
    }
    case QEvent::FocusOut: {
        // Switching to another window or opening a popup does not count as leaving the box, so the
        // message shown by saiDoCampo does not set off the same check again.
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            ui::guarda([&] { saiDoCampo(campo); });
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmConfSist::saiDoCampo(QWidget* campo)
{
    const auto it = teclas_.constFind(campo);
    auto* e = qobject_cast<QLineEdit*>(campo);
    if (it == teclas_.constEnd() || !e)
        return true;
    switch (it->regra) {
    case Regra::Recibo:
        e->setText(formata00(e->text()));
        return true;
    case Regra::Modelo:
        // Text3 gives 3 after its four letters are cut, so the default name asked for is number 2:
        // the boxes count from 1, nomeModeloPadrao from 0.
        if (e->text().isEmpty())
            e->setText(nomeModeloPadrao(e->objectName().mid(4).toInt() - 1));
        return true;
    case Regra::Aliquota:
        if (const auto t = formataAliquota(e->text())) {
            e->setText(*t);
            return true;
        }
        ui::msgBox(QStringLiteral("Alíquota incorreta !"), ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTituloAviso);
        // The refused rate is replaced by zero and the focus is asked for later, as this may run
        // inside FocusOut while the focus is still moving to another control.
        e->setText(formataAliquota(0.0));
        vaiPara(e);
        return false;
    case Regra::Livre:
        break;
    }
    return true;
}

void FrmConfSist::MenVolta_Click()
{
    if (Grava_Config())
        accept();
}

void AbreConfSist(QWidget* pai)
{
    abreJanela<FrmConfSist>(pai);
}

} // namespace admin
