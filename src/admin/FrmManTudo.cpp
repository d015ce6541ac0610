/*
 * Purges the sales, quotations and settled receivables of a typed period from the database in the
 * data folder. Key and focus events of the two date boxes pass through eventFilter, and saiDaData
 * is the one rule for a box, run both when the focus leaves it and when the command starts.
 * Command9_Click turns boxes and dates into a request, has it confirmed and hands it to expurga,
 * whose running counts feed the message of an interrupted purge. Except after a busy file, the
 * sale window is then reloaded through devolveAoUsuario.
 */
#include "admin/FrmManTudo.h"

#include "ui_FrmManTudo.h"

#include "admin/expurgo.h"
#include "admin/janela_admin.h"
#include "app/centro_tela.h"
#include "app/estado.h"
#include "db/schema_check.h"
#include "platform/data/database.h"
#include "platform/data/error.h"
#include "platform/os/convert.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/masked_edit.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QShowEvent>
#include <QTimer>

namespace admin {

namespace {

const QString kTitulo = app::titulo();
constexpr int kLarguraTwips = 5280;
constexpr int kAlturaTwips = 4185;

QString hoje()
{
    return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
}

// Accepts only a real calendar date in the pattern hoje() writes: "31/02/2024" has the right shape
// but gives nothing, as February has no 31st.
std::optional<QDate> dataDe(const QString& texto)
{
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    return d.isValid() ? std::optional<QDate>(d) : std::nullopt;
}

void aviso(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Exclamation, kTitulo);
}

} // namespace

FrmManTudo::FrmManTudo(JanelaVendas vendas, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      ui_(std::make_unique<Ui::FrmManTudo>()),
      vendas_(std::move(vendas))
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, kLarguraTwips, kAlturaTwips);
    // Both boxes send their events through eventFilter first, which is where Enter, Up and the
    // date check on leaving are handled.
    for (ui::MaskedEdit* caixa : {ui_->DataI, ui_->DataF})
        caixa->installEventFilter(this);
    connect(ui_->Command9, &QPushButton::clicked, this, [this] { ui::guarda([this] { Command9_Click(); }, kTitulo); });
    connect(ui_->Command10, &QPushButton::clicked, this, &QDialog::reject);
}

// Defined here because the header only forward-declares Ui::FrmManTudo, and unique_ptr needs the
// complete type to delete it.
FrmManTudo::~FrmManTudo() = default;

ui::MaskedEdit* FrmManTudo::DataI() const { return ui_->DataI; }
ui::MaskedEdit* FrmManTudo::DataF() const { return ui_->DataF; }

void FrmManTudo::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising;
    // returning here keeps the dates already typed.
    if (event->spontaneous())
        return;
    ui_->DataI->setText(hoje());
    ui_->DataF->setText(hoje());
    ui::setFocusLater(ui_->DataI);
}

void FrmManTudo::keyPressEvent(QKeyEvent* event)
{
    if (teclaDeJanela(event, QStringLiteral("frmmantudo"), {ui_->Command10}))
        return;
    QDialog::keyPressEvent(event);
}

bool FrmManTudo::eventFilter(QObject* watched, QEvent* event)
{
    auto* caixa = qobject_cast<ui::MaskedEdit*>(watched);
    if (!caixa)
        return QDialog::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter) {
            // Enter walks on to the next control. Answering true stops the key here, so it does
            // not reach the dialog, where Enter would press the default button.
            ui::focusNext(caixa, true);
            return true;
        }
        // Up goes back only from the final date; in the initial one the key keeps its usual
        // handling.
        if (tecla->key() == Qt::Key_Up && caixa == ui_->DataF) {
            ui::focusNext(caixa, false);
            return true;
        }
    } else if (event->type() == QEvent::FocusIn) {
        // Put off to the next turn of the event loop so that the box's own handling of the focus
        // event, which comes after this filter, does not undo the selection. The box is the
        // timer's context, so nothing runs if it is destroyed first.
        QTimer::singleShot(0, caixa, [caixa] { caixa->selectAll(); });
    } else if (event->type() == QEvent::FocusOut) {
        const auto razao = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a popup menu is not leaving the box, so a
        // half-typed date is not refused then.
        if (razao != Qt::ActiveWindowFocusReason && razao != Qt::PopupFocusReason)
            ui::guarda([&] { saiDaData(caixa); }, kTitulo);
    }
    return QDialog::eventFilter(watched, event);
}

bool FrmManTudo::saiDaData(ui::MaskedEdit* caixa)
{
    // A box left blank takes today's date, so only a text that was typed and is no date gets the
    // warning below.
    if (caixa->isBlank() || caixa->text().isEmpty())
        caixa->setText(hoje());
    if (dataDe(caixa->text()))
        return true;
    aviso(QStringLiteral("Data Inválida !"));
    caixa->setText(caixa->emptyText());
    // The focus may still be on its way to another control, as this runs from FocusOut too; the
    // return is therefore queued rather than made at once.
    ui::setFocusLater(caixa);
    return false;
}

void FrmManTudo::Command9_Click()
{
    Expurgo pedido;
    pedido.vendas = ui_->CheckVendas->isChecked();
    pedido.orcamentos = ui_->CheckOrçamentos->isChecked();
    pedido.recebidas = ui_->CheckRecebidas->isChecked();
    if (!pedido.vendas && !pedido.orcamentos && !pedido.recebidas) {
        aviso(QStringLiteral("Não existem dados selecionados para exclusão ! Reinício cancelado."));
        reject();
        return;
    }
    // The boxes are checked again: the command may come without the focus
    // leaving them.
    for (ui::MaskedEdit* caixa : {ui_->DataI, ui_->DataF})
        if (!saiDaData(caixa))
            return;
    // Dereferencing relies on the loop above: saiDaData answers true only when the text of the box
    // parses.
    pedido.inicio = *dataDe(ui_->DataI->text());
    pedido.fim = *dataDe(ui_->DataF->text());
    // Equal dates pass and purge a single day.
    if (pedido.fim < pedido.inicio) {
        aviso(QStringLiteral("Data Final menor que data Inicial !"));
        ui::setFocusLater(ui_->DataI);
        return;
    }
    // The question names just what was ticked: sales and receivables give "as vendas, as contas
    // recebidas".
    QStringList oque;
    if (pedido.vendas)
        oque << QStringLiteral("as vendas");
    if (pedido.orcamentos)
        oque << QStringLiteral("os orçamentos");
    if (pedido.recebidas)
        oque << QStringLiteral("as contas recebidas");
    const QString pergunta = QStringLiteral("Serão apagados definitivamente %1 de %2 a %3 ! Confirma o Reinício ?")
                                 .arg(oque.join(QStringLiteral(", ")), ui_->DataI->text(), ui_->DataF->text());
    // The second button, No, is the default, so a stray Enter does not purge.
    if (ui::msgBox(pergunta, ui::MsgButtons::YesNo | ui::MsgIcon::Question | ui::MsgDefault::Second, kTitulo)
        != ui::Answer::Yes)
        return;

    // Declared outside the try because the catch reads the counts expurga had reached when it
    // failed.
    ResultadoExpurgo feito;
    bool terminou = false;
    bool ocupado = false;
    setCursor(Qt::WaitCursor);
    try {
        data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
        // Between two documents nothing is held: the window is repainted
        // there, with no user input and no timer taken, so a long purge does
        // not leave it blank.
        expurga(db, pedido, feito, [] { QCoreApplication::sendPostedEvents(); });
        terminou = true;
    } catch (const data::Error& e) {
        // The normal cursor comes back before the message boxes, which wait for the user.
        unsetCursor();
        ocupado = e.number() == data::err::HeldExclusively || e.number() == kErroPermissao;
        if (ocupado)
            aviso(avisoOcupado(QStringLiteral("o reinício seja efetuado.")));
        else
            aviso(QStringLiteral("O reinício foi interrompido. Foram apagados: %1 venda(s), %2 orçamento(s) e %3 "
                                 "conta(s) recebida(s).\r\r%4")
                      .arg(feito.vendas)
                      .arg(feito.orcamentos)
                      .arg(feito.recebidas)
                      .arg(ui::textoDoErro()));
    }
    unsetCursor();
    // A busy file leaves before devolveAoUsuario: the sale window is not reloaded and the seller
    // of the next sale stays as it was.
    if (ocupado) {
        reject();
        return;
    }
    if (terminou)
        ui::msgBox(QStringLiteral("Operação finalizada com sucesso !"), ui::MsgButtons::Ok | ui::MsgIcon::Information,
                   kTitulo);
    // Also run after an interrupted purge, since the documents counted in it are already gone.
    // False asks for a reload without rebinding, as this window released no bindings.
    devolveAoUsuario(vendas_, false);
    if (terminou)
        accept();
}

void AbreManTudo(QWidget* pai, const JanelaVendas& vendas)
{
    abreJanela<FrmManTudo>(pai, vendas);
}

} // namespace admin
