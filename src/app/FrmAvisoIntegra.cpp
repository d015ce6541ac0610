/*
 * The first two buttons append one line, "S" or "N", to the file at integraPath() and close the
 * dialog with Respondido once ui::guarda returns true; the third closes it with Cancelado and
 * writes nothing. The result thus tells the caller whether an answer was recorded.
 */
#include "app/FrmAvisoIntegra.h"

#include "app/centro_tela.h"
#include "app/data_folder.h"
#include "platform/os/text_file.h"
#include "platform/ui/twips.h"
#include "platform/ui/erros.h"
#include "ui_FrmAvisoIntegra.h"

namespace app {

FrmAvisoIntegra::FrmAvisoIntegra(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), ui_(new Ui::FrmAvisoIntegra)
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 9375, 3810);
    app::centraNaTela(this);
    connect(ui_->Command1, &QPushButton::clicked, this, &FrmAvisoIntegra::Command1_Click);
    connect(ui_->Command2, &QPushButton::clicked, this, &FrmAvisoIntegra::Command2_Click);
    connect(ui_->Command3, &QPushButton::clicked, this, &FrmAvisoIntegra::Command3_Click);
}

FrmAvisoIntegra::~FrmAvisoIntegra() = default;

// A failed write of the answer is shown and the question stays open.
void FrmAvisoIntegra::Command1_Click()
{
    if (ui::guarda([] { os::appendLine(integraPath(), QStringLiteral("S")); }))
        done(Respondido);
}

void FrmAvisoIntegra::Command2_Click()
{
    if (ui::guarda([] { os::appendLine(integraPath(), QStringLiteral("N")); }))
        done(Respondido);
}

// Goes through done because reject is overridden to do nothing here and would leave the window
// open.
void FrmAvisoIntegra::Command3_Click() { done(Cancelado); }

} // namespace app
