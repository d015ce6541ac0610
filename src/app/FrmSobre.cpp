/*
 * Shows the about window and closes it on "&Ok", Enter or Esc. Keys reach keyPressEvent, which
 * clicks the hidden button BotEngana, so they end in the same accept() as "&Ok"; clicks on the
 * product line's picture arrive through eventFilter.
 */
#include "app/FrmSobre.h"

#include "ui_FrmSobre.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/figuras.h"
#include "app/linha_produtos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace app {

FrmSobre::FrmSobre(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmSobre>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 7560, 5040);
    ui_->Image1->setPixmap(figuraProduto(ui_->Image1->size()));
    ui_->Image2->setPixmap(figuraLinha(ui_->Image2->size()));
    ui_->Image2->installEventFilter(this);
    // The invisible "Botão" stands for Enter and Esc: both close the window.
    connect(ui_->BotOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(ui_->BotEngana, &QPushButton::clicked, this, &QDialog::accept);
    Form_Load();
}

FrmSobre::~FrmSobre() = default;

void FrmSobre::Form_Load()
{
    centraNaTela(this);
    // The suffix is fixed text: a VersaoVendas of "1.03" shows as "1.03.1".
    ui_->lversão->setText(estado().config.VersaoVendas + QStringLiteral(".1"));
}

QString FrmSobre::versaoMostrada() const { return ui_->lversão->text(); }

void FrmSobre::Image2_Click() { AbreLinhaProdutos(this); }

void FrmSobre::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        // Handled here because QDialog's own treatment of Esc is reject(); this way the three keys
        // give the result Accepted.
        ui_->BotEngana->click();
        event->accept();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool FrmSobre::eventFilter(QObject* watched, QEvent* event)
{
    // A label has no clicked signal, so the release of the left button over the picture stands for
    // the click.
    if (watched == ui_->Image2 && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Image2_Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MostraSobre(QWidget* pai)
{
    FrmSobre janela(pai);
    ui::showModal(janela);
}

} // namespace app
