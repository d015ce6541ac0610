// The start-up benchmark's second yardstick: a Qt program whose dialog is
// the login's form (its labels, fields and buttons, from the same Designer
// form) with the texts the login shows on the benchmark's shop (the title,
// the store, the list of users), shown modally, and no database. Unlike
// the empty dialog it starts the fonts and lays out text, as the login
// must. It reports and ends once the dialog has first been painted
// (startup_regua.h).

#include "startup_regua.h"
#include "ui_FrmInicio.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    Ui::FrmInicio form;
    form.setupUi(&dialog);
    form.TxtLoja->setText(QStringLiteral("Loja Central"));
    form.TxtLoja->setReadOnly(true);
    form.CmbUsuario->addItem(QStringLiteral("caixa"));
    form.CmbUsuario->setCurrentIndex(0);
    form.CmbUsuario->setFocus();
    regua::FirstPaint watch;
    dialog.installEventFilter(&watch);
    return dialog.exec();
}
