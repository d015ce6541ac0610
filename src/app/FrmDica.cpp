#include "app/FrmDica.h"

#include "ui_FrmDica.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/linha_produtos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>

namespace app {

FrmDica::FrmDica(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(std::make_unique<Ui::FrmDica>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 6300, 3900);
    ui_->LblLink->installEventFilter(this);
    connect(ui_->BotFechar, &QPushButton::clicked, this, &QDialog::accept);
    Form_Load();
}

FrmDica::~FrmDica() = default;

void FrmDica::Form_Load()
{
    centraNaTela(this);
    ui_->LblVersao->setText(QStringLiteral("* Você está utilizando a versão ") + estado().config.VersaoVendas
                            + QStringLiteral(".1 do Quelvo e Riradirozod"));
}

QString FrmDica::linhaVersao() const { return ui_->LblVersao->text(); }

void FrmDica::LblLink_Click() { AbreAtualizacoes(); }

void FrmDica::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {   // only "&Fechar" closes the window
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void FrmDica::closeEvent(QCloseEvent* event)
{
    // A close asked by the desktop (Alt+F4) is refused; "&Fechar" closes.
    if (event->spontaneous()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

bool FrmDica::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == ui_->LblLink && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        LblLink_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MostraDica(QWidget* pai)
{
    FrmDica janela(pai);
    ui::showModal(janela);
}

} // namespace app
