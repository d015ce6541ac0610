/*
 * Edits one store row in a dialog. The first show opens the database and fills the boxes from the
 * first row of the table. The OK button checks the name and rate, runs the write as a unit that
 * can be repeated, and then publishes the new name to the application state and the parent's
 * status bar. The box's own check and the save both read the rate through one parser, so they
 * accept the same values. The recordset stays open between load and save, and its position decides
 * whether the save alters a row or inserts one.
 */
#include "registers/FrmLojas.h"

#include "ui_FrmLojas.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/gravacao.h"
#include "db/schema_check.h"
#include "platform/data/convert.h"
#include "registers/campo_opcional.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/status_bar.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QEvent>
#include <QShowEvent>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace registers {

namespace {

const QString kTitulo = app::titulo();

// No close box: "&Ok" and "&Cancela" are the ways out.
constexpr Qt::WindowFlags kMoldura = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// The ISS rate as typed: empty (or the untouched "__._") is 0; otherwise a
// number from 0 up to, not including, 100.
std::optional<double> leISS(const QString& texto)
{
    if (texto.trimmed().isEmpty() || texto == QLatin1String("__._"))
        return 0.0;
    const auto valor = data::parseNumber(texto);
    // 0 and 99.9 pass; 100, -0.5 and text that is no number all come back as nullopt, which
    // callers must tell apart from a valid 0.
    if (!valor || *valor < 0 || *valor >= 100)
        return std::nullopt;
    return valor;
}

} // namespace

FrmLojas::FrmLojas(QWidget* parent) : QDialog(parent, kMoldura), ui_(std::make_unique<Ui::FrmLojas>())
{
    ui_->setupUi(this);
    // F1 opens this window's help page.
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmlojas"_s); });
    ui::setFixedSizeTwips(this, 5745, 6495);
    // Index -1 leaves the list with nothing selected until Carrega finds the stored state.
    ui_->Estado->setCurrentIndex(-1);

    auto* walk = new ui::FieldWalk(this);
    walk->setCheck(ui_->TxtISS, [this] {
        // Starts as false so that an error caught by the guard counts as a refused rate and the
        // focus stays.
        bool segue = false;
        ui::guarda([&] { segue = TxtISS_Verifica(); });
        return segue;
    });
    // Installed after the walk, so it runs first: the rate is rewritten
    // before the walk selects the whole box.
    ui_->TxtISS->installEventFilter(this);
    ui::setKeyFilter(ui_->TxtISS, ui::decimalKeys(), true);

    connect(ui_->Command1, &QPushButton::clicked, this, [this] { ui::guarda([this] { Command1_Click(); }); });
    connect(ui_->Command2, &QPushButton::clicked, this, &QDialog::reject);
    // Once the clerk has typed, Esc and a close by the window manager ask
    // before "&Cancela" drops it.
    ui::guardaAlteracoes(this, {{}, {}, kTitulo, [this] { ui_->Command2->click(); }, {}});
}

FrmLojas::~FrmLojas() = default;

void FrmLojas::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, for instance on restoring a minimised window;
    // loading again then would overwrite what was typed.
    if (JaAtivada || event->spontaneous())
        return;
    app::centraNaTela(this);
    ui::guarda([this] { Carrega(); });
    // Set even when the guard caught an error in Carrega, so a failed load is not repeated on a
    // later show.
    JaAtivada = true;
    ui_->Text1->setFocus();
}

void FrmLojas::Carrega()
{
    banco_ = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    BcoLojas = banco_.openDynaset(QStringLiteral("CatLoja"));
    if (BcoLojas.eof())
        return;
    ui_->Text1->setText(BcoLojas[u"Nome"_s].toString());
    // findText answers -1 for a state that is not in the list, which leaves nothing selected.
    ui_->Estado->setCurrentIndex(ui_->Estado->findText(BcoLojas[u"Estado"_s].toString(), Qt::MatchExactly));
    ui_->TxtISS->setText(BcoLojas[u"ISS"_s].toString());
    // The boxes filled through textoDoCampo are stored through textoParaCampo in grava; change the
    // two sides together.
    ui_->TxtEndereco->setText(textoDoCampo(BcoLojas[u"Endereço"_s]));
    ui_->TxtBairro->setText(textoDoCampo(BcoLojas[u"Bairro"_s]));
    ui_->TxtCidade->setText(textoDoCampo(BcoLojas[u"Cidade"_s]));
    ui_->TxtCEP->setText(BcoLojas[u"Cep"_s].toString());
    ui_->TxtContato->setText(textoDoCampo(BcoLojas[u"Contato"_s]));
    ui_->TxtTelefone->setText(BcoLojas[u"Telefone1"_s].toString());
    ui_->TxtFax->setText(BcoLojas[u"Fax"_s].toString());
    ui_->TxtCNPJ->setText(BcoLojas[u"Cgc"_s].toString());
    ui_->TxtIE->setText(textoDoCampo(BcoLojas[u"Insc"_s]));
}

bool FrmLojas::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->TxtISS && event->type() == QEvent::FocusIn) {
        // A rate of 5 becomes two integer digits, the separator and one decimal, which is exactly
        // the four characters allowed below.
        ui_->TxtISS->setText(os::format(ui_->TxtISS->text(), "0#.0"));
        ui_->TxtISS->setMaxLength(4);
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmLojas::TxtISS_Verifica()
{
    const auto iss = leISS(ui_->TxtISS->text());
    if (!iss) {
        ui::msgBox(QStringLiteral("Valor inválido"), ui::MsgIcon::Exclamation, kTitulo);
        ui_->TxtISS->clear();
        ui_->TxtISS->setFocus();
        return false;
    }
    ui_->TxtISS->setText(os::format(*iss, "0#.0"));
    return true;
}

void FrmLojas::Command1_Click()
{
    // A blank name or a rate the box would refuse keeps the window open on
    // the field, instead of closing without a word or storing a bad rate.
    if (ui_->Text1->text().trimmed().isEmpty()) {
        ui::msgBox(QStringLiteral("Nome de Loja inválido !"), ui::MsgIcon::Exclamation, kTitulo);
        ui_->Text1->setFocus();
        return;
    }
    // A mouse click can reach the button without the Enter or Tab check having run. Unlike that
    // check, this one leaves the refused text in the box.
    if (!leISS(ui_->TxtISS->text())) {
        ui::msgBox(QStringLiteral("Valor inválido"), ui::MsgIcon::Exclamation, kTitulo);
        ui_->TxtISS->setFocus();
        return;
    }
    if (!app::gravaTudoOuNada(banco_, [this] { grava(); }))
        return;   // the user gave up: nothing written, the window stays

    // Reached only after the write succeeded, so the rest of the program does not see a name that
    // was not stored.
    app::estado().NomeLoja = ui_->Text1->text().trimmed();
    // Without a parent, or without a bar of that name, the panel is skipped and the window closes
    // all the same.
    if (QWidget* pai = parentWidget()) {
        if (auto* barra = pai->window()->findChild<ui::PanelStatusBar*>(QStringLiteral("StatusBar1")))
            barra->setPanelText(6, QStringLiteral("Loja : ") + app::estado().NomeLoja);
    }
    accept();
}

void FrmLojas::grava()
{
    // The write can be tried more than once; an edit left pending by a failed try is dropped so
    // that addNew or edit starts afresh.
    if (BcoLojas.editMode() != data::Recordset::EditMode::None)
        BcoLojas.cancelUpdate();
    // At the end means Carrega found the table empty: a row is added, with blanks in two fields
    // that this window does not show.
    if (BcoLojas.eof()) {
        BcoLojas.addNew();
        BcoLojas.setValue(u"Código"_s, 1);
        BcoLojas.setValue(u"Ramal1"_s, u" "_s);
        BcoLojas.setValue(u"Ramal2"_s, u" "_s);
    } else {
        BcoLojas.edit();
    }
    BcoLojas.setValue(u"Nome"_s, ui_->Text1->text().trimmed());
    BcoLojas.setValue(u"Estado"_s, textoParaCampo(ui_->Estado->currentText()));
    // Command1_Click has already refused an invalid rate, so the fallback to 0 does not hide one
    // here.
    BcoLojas.setValue(u"ISS"_s, leISS(ui_->TxtISS->text()).value_or(0));
    BcoLojas.setValue(u"Endereço"_s, textoParaCampo(ui_->TxtEndereco->text()));
    BcoLojas.setValue(u"Bairro"_s, textoParaCampo(ui_->TxtBairro->text()));
    BcoLojas.setValue(u"Cidade"_s, textoParaCampo(ui_->TxtCidade->text()));
    BcoLojas.setValue(u"Cep"_s, ui_->TxtCEP->text());
    BcoLojas.setValue(u"Contato"_s, textoParaCampo(ui_->TxtContato->text()));
    BcoLojas.setValue(u"Telefone1"_s, ui_->TxtTelefone->text());
    BcoLojas.setValue(u"Fax"_s, ui_->TxtFax->text());
    BcoLojas.setValue(u"Cgc"_s, ui_->TxtCNPJ->text());
    BcoLojas.setValue(u"Insc"_s, textoParaCampo(ui_->TxtIE->text()));
    BcoLojas.update();
}

void AbreLojas(QWidget* pai)
{
    FrmLojas janela(pai);
    ui::showModal(janela);
}

} // namespace registers
