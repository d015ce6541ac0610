/*
 * Builds a small modal window whose version line is put together once, while the window is
 * constructed, from the shared state and the program title. Clicks on the link reach LblLink_Click
 * through an event filter on the label, not through a signal, so the filter must stay installed.
 */
#include "app/FrmDica.h"

#include "ui_FrmDica.h"

#include "app/centro_tela.h"
#include "app/estado.h"
#include "app/linha_produtos.h"
#include "app/titulo.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"

#include <QMouseEvent>

namespace app {

FrmDica::FrmDica(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(std::make_unique<Ui::FrmDica>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 6300, 3900);
    ui_->LblLink->installEventFilter(this);
    connect(ui_->BotFechar, &QPushButton::clicked, this, &QDialog::accept);
    // Esc and a close by the window manager leave as "&Fechar" does.
    ui::guardaAlteracoes(this, {.titulo = titulo(), .sai = [this] { accept(); }});
    Form_Load();
}

FrmDica::~FrmDica() = default;

void FrmDica::Form_Load()
{
    centraNaTela(this);
    // The ".1" is fixed text added to the configured version: "1.03" is shown as "1.03.1 do "
    // followed by the title.
    ui_->LblVersao->setText(QStringLiteral("* Você está utilizando a versão ") + estado().config.VersaoVendas
                            + QStringLiteral(".1 do ") + titulo());
}

QString FrmDica::linhaVersao() const { return ui_->LblVersao->text(); }

void FrmDica::LblLink_Click() { AbreAtualizacoes(); }

bool FrmDica::eventFilter(QObject* watched, QEvent* event)
{
    // Only the release of the left button counts; returning true keeps that release from the label
    // itself.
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
