/*
 * Shows the titles of the product line as clickable pictures in a modal window. The constructor
 * numbers each picture in its "titulo" property and makes the window its event filter; a
 * left-button release then reaches eventFilter, which reads the number back and calls Image_Click.
 */
#include "app/FrmOutrosTitulos.h"

#include "ui_FrmOutrosTitulos.h"

#include "app/centro_tela.h"
#include "app/figuras.h"
#include "app/linha_produtos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/twips.h"

#include <QLabel>
#include <QMouseEvent>

namespace app {

FrmOutrosTitulos::FrmOutrosTitulos(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      ui_(std::make_unique<Ui::FrmOutrosTitulos>())
{
    ui_->setupUi(this);
    ui::setFixedSizeTwips(this, 7650, 3900);
    QLabel* const figuras[] = {ui_->Image1, ui_->Image2, ui_->Image3, ui_->Image4, ui_->Image5, ui_->Image6};
    // Titles count from 1 and the array from 0, so title 1 goes to Image1. NumeroDeTitulos must
    // not exceed the six labels listed above.
    for (int n = 1; n <= NumeroDeTitulos; ++n) {
        QLabel* figura = figuras[n - 1];
        figura->setPixmap(figuraTitulo(n, figura->size()));
        figura->setToolTip(nomeTitulo(n));
        figura->setProperty("titulo", n);
        figura->installEventFilter(this);
    }
    centraNaTela(this);
}

FrmOutrosTitulos::~FrmOutrosTitulos() = default;

void FrmOutrosTitulos::Image_Click(int /*n*/)
{
    // Every title is presented on the same site.
    AbreSite();
}

bool FrmOutrosTitulos::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // An object without the property answers 0, which is why the numbering starts at 1.
        const int n = watched->property("titulo").toInt();
        if (n > 0) {
            Image_Click(n);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void MostraOutrosTitulos(QWidget* pai)
{
    FrmOutrosTitulos janela(pai);
    ui::showModal(janela);
}

} // namespace app
