/*
 * Previews and prints the invoice of one sale's installments. The first time the window is shown,
 * Ativa reads the customer into sacado_ and the installments into parcelas_, and fills the labels.
 * Imprime later works from the labels, the boxes and parcelas_ without reading the database again.
 * The print button is off until Ativa has found a total other than zero.
 */
#include "finance/FrmFatura.h"

#include "ui_FrmFatura.h"

#include "app/ajuda.h"
#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "app/estado.h"
#include "app/extenso.h"
#include "db/schema_check.h"
#include "invoice/impressao_nf.h"
#include "platform/data/convert.h"
#include "platform/data/database.h"
#include "platform/os/format.h"
#include "platform/print/printer.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/entry.h"
#include "platform/ui/erros.h"
#include "platform/ui/impressao.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

#include <QFocusEvent>
#include <cmath>
#include <QKeyEvent>
#include <QShortcut>

using namespace Qt::StringLiterals;

namespace finance {

namespace {

const QString kTitulo = app::titulo();

QString hoje() { return os::format(QDate::currentDate(), "dd/mm/yyyy"); }

void avisa(const QString& texto) { ui::msgBox(texto, ui::MsgIcon::Exclamation, kTitulo); }

} // namespace

FrmFatura::FrmFatura(const QString& codCli, const QString& documento, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint
                          | Qt::MSWindowsFixedSizeDialogHint),
      ui_(std::make_unique<Ui::FrmFatura>()), codCli_(codCli), documento_(documento)
{
    ui_->setupUi(this);
    setFixedSize(size());
    ui::setFontPoints(ui_->Text1, 9.75);
    new QShortcut(QKeySequence(Qt::Key_F1), this, [] { app::Mostra_Ajuda(u"frmfatura"_s); });
    auto* walk = new ui::FieldWalk(this);
    // Puts the place of payment before the postal code: "Santos" and "12345-678" give "Santos -
    // 12345-678", and if either is empty the other stands without a dash. It starts from
    // sacado_.Cep and not from the label, so passing through the field again does not add the
    // place twice. Answering true lets the focus move on.
    walk->setCheck(ui_->TxtPraçadePagto, [this] {
        const QString praca = ui_->TxtPraçadePagto->text();
        ui_->LblCep->setText(praca.isEmpty() || sacado_.Cep.isEmpty() ? praca + sacado_.Cep
                                                                      : praca + u" - "_s + sacado_.Cep);
        return true;
    });
    ui_->TxtDataEmissao->installEventFilter(this);
    connect(ui_->Command1, &QPushButton::clicked, this, [this] { ui::guarda([this] { Imprime(); }, kTitulo); });
    connect(ui_->Command2, &QPushButton::clicked, this, &QDialog::reject);
    // Stays off if Ativa fails, so an invoice without data cannot be started from the button.
    ui_->Command1->setEnabled(false);
    app::centraNaTela(this);
}

FrmFatura::~FrmFatura() = default;

void FrmFatura::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Qt can send a show event again for the same window, and a second Ativa would clear what was
    // typed. The flag is set before the call, so a failed read is not repeated either.
    if (ativada_)
        return;
    ativada_ = true;
    ui::guarda([this] { Ativa(); }, kTitulo);
}

void FrmFatura::Ativa()
{
    data::Database db = data::Database::open(db::databasePath(app::estado().CaminhoDados));
    // Text that is not a number gives code 0 here, and likewise document 0 below.
    sacado_ = leSacado(db, codCli_.trimmed().toLong());
    ui_->LblNome->setText(sacado_.Nome);
    ui_->LblEnde->setText(sacado_.Endereco);
    ui_->LblMunicipio->setText(sacado_.Cidade);
    ui_->LblEst->setText(sacado_.Estado);
    ui_->LblCep->setText(sacado_.Cep);
    ui_->LblCGC->setText(sacado_.CpfCgc);
    ui_->LblIE->setText(sacado_.InscRg);
    parcelas_ = leParcelas(db, documento_.trimmed().toDouble());
    // With nothing to bill the window stays open with the customer's data, but without preview and
    // with printing off.
    if (totalDe(parcelas_) == 0) {
        ui_->Command1->setEnabled(false);   // nothing to bill
        unsetCursor();
        avisa(u"O Código de Venda utilizado pega 0 (zero) % do valor total da venda !\r\n\r\n"
              "Impressão da NF cancelada"_s);
        return;
    }
    ui_->Text1->setPlainText(textoPrevia(parcelas_).replace(u"\r\n"_s, u"\n"_s));
    ui_->TxtDataEmissao->setText(hoje());
    for (QLineEdit* e : {ui_->TxtPraçadePagto, ui_->TxtDesc, ui_->TxtSobreR, ui_->TxtAte, ui_->TxtCondicoes})
        e->clear();
    ui_->Command1->setEnabled(true);
    ui_->TxtDataEmissao->setFocus();
}

bool FrmFatura::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->TxtDataEmissao) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Up)
            return true;   // the first field: Up stays
        if (event->type() == QEvent::FocusOut) {
            const auto motivo = static_cast<QFocusEvent*>(event)->reason();
            // Switching to another window or opening a popup also takes the focus away. The date
            // is not checked then, so the user is not stopped by a message in the middle of it.
            if (motivo != Qt::ActiveWindowFocusReason && motivo != Qt::PopupFocusReason) {
                ui::guarda([this] {
                    const auto d = data::parseDateTime(ui_->TxtDataEmissao->text());
                    if (d && d->date.isValid()) {
                        ui_->TxtDataEmissao->setText(os::format(d->date, "dd/mm/yyyy"));
                        return;
                    }
                    avisa(u"Não foi digitada uma data válida !"_s);
                    // An invalid date is replaced by today's, so the box holds a usable date even
                    // before it is corrected. The focus is sent back later because it is still
                    // moving while this event is handled.
                    ui_->TxtDataEmissao->setText(hoje());
                    ui::setFocusLater(ui_->TxtDataEmissao);
                }, kTitulo);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

// The values are matched to CamposFatura by position, so their order must follow its members. The
// place of payment has no entry of its own; it arrives inside LblCep.
CamposFatura FrmFatura::campos() const
{
    return {ui_->TxtDataEmissao->text(), ui_->TxtDesc->text(), ui_->TxtSobreR->text(), ui_->TxtAte->text(),
            ui_->TxtCondicoes->text(),   ui_->LblNome->text(), ui_->LblEnde->text(),   ui_->LblMunicipio->text(),
            ui_->LblEst->text(),         ui_->LblCep->text(),  ui_->LblCGC->text(),    ui_->LblIE->text()};
}

void FrmFatura::Imprime()
{
    if (parcelas_.empty() || totalDe(parcelas_) == 0)
        return;
    if (ui::msgBox(u"Confirma impressão da Fatura ?"_s, ui::MsgButtons::YesNo | ui::MsgIcon::Question, kTitulo)
        != ui::Answer::Yes)
        return;
    // Each installment is tested before the printer is chosen. One value that cannot be written
    // out in words stops the whole invoice, instead of leaving it half printed.
    for (const Parcela& p : parcelas_) {
        if (!app::CabePorExtenso(p.Valor)) {
            avisa(u"Parcela de "_s + os::format(p.Vencimento, "dd/mm/yyyy") + u" : "_s + app::mensagemSemExtenso(p.Valor)
                  + u"\r\rNada foi impresso !"_s);
            return;
        }
    }
    const print::ChosenPrinter impressora(impressora_, app::pastaPdf());
    ui::imprime(*impressora, [&] { imprimeFatura(*impressora, campos(), parcelas_); }, {kTitulo, this});
}

void AbreFatura(QWidget* pai, const QString& codCli, const QString& documento, print::Printer* impressora)
{
    FrmFatura janela(codCli, documento, pai);
    // Set before the window is shown, because printing happens while showModal is running.
    janela.setImpressora(impressora);
    ui::showModal(janela);
}

// Takes only the customer code and the document number from the sale; Ativa reads the installments
// from the database.
void AbreFaturaDaVenda(QWidget* pai, const invoice::VendaNF& venda, print::Printer* impressora)
{
    AbreFatura(pai, venda.CodCli, venda.Documento, impressora);
}

} // namespace finance
