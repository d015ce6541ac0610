#include "app/FrmConfOutros.h"

#include "ui_FrmConfOutros.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/startup.h"
#include "platform/data/error.h"
#include "platform/os/format.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"
#include "app/titulo.h"

namespace app {

FrmConfOutros::FrmConfOutros(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmConfOutros>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 8700, 2700);
    connect(ui_->BotOk, &QPushButton::clicked, this, &FrmConfOutros::BotOk_Click);
    // A choice changed goes on the close or Esc only by a question.
    ui::guardaAlteracoes(this, {.titulo = titulo()});
    Form_Load();
}

FrmConfOutros::~FrmConfOutros() = default;

QRadioButton* FrmConfOutros::Option1() const { return ui_->Option1; }
QRadioButton* FrmConfOutros::Option2() const { return ui_->Option2; }
QPushButton* FrmConfOutros::BotOk() const { return ui_->BotOk; }

void FrmConfOutros::Form_Load()
{
    centraNaTela(this);
    QString linha;
    try {
        linha = leAgenda(kPravven).value_or(QString());
    } catch (const data::Error&) {
        // The start-up writes the file before this window can open; without
        // it the flag is unknown and "&Ok" leaves things as they are.
    }
    linha = linha.trimmed();
    data_ = linha.left(8);
    marca_ = linha.mid(8);
    (marca_ == QLatin1String("S") ? ui_->Option1 : ui_->Option2)->setChecked(true);
}

void FrmConfOutros::BotOk_Click()
{
    QString nova;
    if (marca_ == QLatin1String("S") && ui_->Option2->isChecked())
        nova = QStringLiteral("N");
    else if (marca_ == QLatin1String("N") && ui_->Option1->isChecked())
        nova = QStringLiteral("S");
    if (!nova.isEmpty()) {
        try {
            gravaAgenda(kPravven, os::format(data_, "dd/mm/yy") + nova);
        } catch (const data::Error& e) {
            // The choice was not kept: say so and stay, so the user can retry.
            ui::msgBox(e.message(),
                       ui::MsgButtons::Ok | ui::MsgIcon::Critical, app::titulo());
            return;
        }
    }
    accept();
}

void MostraConfOutros(QWidget* pai)
{
    FrmConfOutros janela(pai);
    ui::showModal(janela);
}

} // namespace app
