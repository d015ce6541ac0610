/*
 * Asks the user for one text (FrmTexto) or for a pair of texts (FrmTexto2) and passes the answer
 * through estado(). Both windows clear their boxes and the stored answer when built and again at
 * each showing, and only "&Ok"'s handler, Command1_Click, fills the answer in, so a cancelled
 * window leaves it empty. The functions at the end build a window, set its captions, show it
 * modally and hand the answer back.
 */
#include "app/FrmTexto.h"

#include "ui_FrmTexto.h"
#include "ui_FrmTexto2.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/twips.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace app {

namespace {

// Fixed dialog border with the close box only; not in the task bar (a
// dialog with a parent never is).
constexpr Qt::WindowFlags kMoldura =
    Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint;

} // namespace

// --- FrmTexto ---------------------------------------------------------------

FrmTexto::FrmTexto(QWidget* parent) : QDialog(parent, kMoldura), ui_(std::make_unique<Ui::FrmTexto>())
{
    ui_->setupUi(this);
    ui::setFontPoints(ui_->Label1, 9.75, true);
    ui::setFontPoints(ui_->Text1, 8.25);
    // At 96 dpi, 6705 x 1800 twips make 447 x 120 pixels.
    ui::setFixedSizeTwips(this, 6705, 1800);
    // Enter in the box moves to the button; Enter on the button presses it.
    new ui::FieldWalk(this);
    connect(ui_->Command1, &QPushButton::clicked, this, &FrmTexto::Command1_Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &QDialog::reject);
    ui::escVolta(this, {ui_->Command2});   // cancels, as "&Cancelar" does
    Form_Load();
}

FrmTexto::~FrmTexto() = default;

QLabel* FrmTexto::Label1() const { return ui_->Label1; }
QLineEdit* FrmTexto::Text1() const { return ui_->Text1; }
QPushButton* FrmTexto::Command1() const { return ui_->Command1; }
QPushButton* FrmTexto::Command2() const { return ui_->Command2; }

void FrmTexto::Form_Load()
{
    centraNaTela(this);
    ui_->Text1->clear();
    // Clearing the answer here keeps a text from an earlier use from passing for this one after a
    // cancel.
    estado().TextoDigitado.clear();
}

// The captions and the length limit that a caller sets between building and showing survive,
// because Form_Load touches only the box, the answer and the window's place.
void FrmTexto::showEvent(QShowEvent* event)
{
    // A window shown again starts a new use, as a fresh one does.
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui_->Text1->setFocus();
}

void FrmTexto::Command1_Click()
{
    // Stored exactly as typed, blanks included, and before accept() lets the caller go on.
    estado().TextoDigitado = ui_->Text1->text();
    accept();
}

// --- FrmTexto2 --------------------------------------------------------------

FrmTexto2::FrmTexto2(QWidget* parent) : QDialog(parent, kMoldura), ui_(std::make_unique<Ui::FrmTexto2>())
{
    ui_->setupUi(this);
    for (QWidget* w : {static_cast<QWidget*>(ui_->Label1), static_cast<QWidget*>(ui_->Label2)})
        ui::setFontPoints(w, 9.75, true);
    for (QWidget* w : {ui_->Text1, ui_->Text2})
        ui::setFontPoints(w, 8.25);
    ui::setFixedSizeTwips(this, 6705, 2010);
    // Enter walks Text1 → Text2 → Command1; arriving in Text2 selects its
    // whole text, so typing replaces it.
    auto* walk = new ui::FieldWalk(this);
    connect(walk, &ui::FieldWalk::moved, this, [this](QWidget*, QWidget* to) {
        // The signal reports each move of the walk; only an arrival in the second box matters
        // here.
        if (to == ui_->Text2)
            ui_->Text2->selectAll();
    });
    connect(ui_->Command1, &QPushButton::clicked, this, &FrmTexto2::Command1_Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &QDialog::reject);
    ui::escVolta(this, {ui_->Command2});
    Form_Load();
}

FrmTexto2::~FrmTexto2() = default;

QLabel* FrmTexto2::Label1() const { return ui_->Label1; }
QLabel* FrmTexto2::Label2() const { return ui_->Label2; }
QLineEdit* FrmTexto2::Text1() const { return ui_->Text1; }
QLineEdit* FrmTexto2::Text2() const { return ui_->Text2; }
QPushButton* FrmTexto2::Command1() const { return ui_->Command1; }
QPushButton* FrmTexto2::Command2() const { return ui_->Command2; }

void FrmTexto2::Form_Load()
{
    centraNaTela(this);
    ui_->Text1->clear();
    ui_->Text2->clear();
    estado().TextoInicial.clear();
    estado().TextoFinal.clear();
}

// Both boxes start empty at each showing, so a text put into them before the window is shown does
// not last.
void FrmTexto2::showEvent(QShowEvent* event)
{
    if (!event->spontaneous())
        Form_Load();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        ui_->Text1->setFocus();
}

void FrmTexto2::Command1_Click()
{
    // The two texts are stored as typed; their order is not compared, nor is either required to be
    // filled.
    estado().TextoInicial = ui_->Text1->text();
    estado().TextoFinal = ui_->Text2->text();
    accept();
}

// --- Callers' shortcuts -----------------------------------------------------

QString PedeTexto(const QString& pergunta, const QString& botao, int limite, QWidget* pai)
{
    // Cancelling and confirming an empty box both give an empty string here; callers that must
    // tell them apart use PedeTextoOuCancela.
    return PedeTextoOuCancela(pergunta, botao, limite, pai).value_or(QString());
}

std::optional<QString> PedeTextoOuCancela(const QString& pergunta, const QString& botao, int limite, QWidget* pai)
{
    FrmTexto janela(pai);
    janela.Label1()->setText(pergunta);
    janela.Command1()->setText(botao);
    janela.Text1()->setMaxLength(limite);
    ui::showModal(janela);
    // The result decides, not the text: an empty box confirmed with the button returns an empty
    // string, while a cancel returns nullopt.
    if (janela.result() != QDialog::Accepted)
        return std::nullopt;
    return estado().TextoDigitado;
}

std::pair<QString, QString> PedeFaixa(const QString& pergunta1, const QString& pergunta2, const QString& botao,
                                      QWidget* pai)
{
    FrmTexto2 janela(pai);
    janela.Label1()->setText(pergunta1);
    janela.Label2()->setText(pergunta2);
    janela.Command1()->setText(botao);
    ui::showModal(janela);
    // A cancel is not reported separately: it gives two empty strings, the same as confirming with
    // both boxes empty.
    return {estado().TextoInicial, estado().TextoFinal};
}

} // namespace app
