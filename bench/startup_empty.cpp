// An empty Qt program, the start-up benchmark's first yardstick: a 320x150
// dialog shown modally, as the program shows its login, that paints no
// text. It reports and ends once the dialog has first been painted
// (startup_regua.h).

#include "startup_regua.h"

#include <QApplication>
#include <QDialog>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QDialog dialog;
    dialog.resize(320, 150);
    regua::FirstPaint watch;
    dialog.installEventFilter(&watch);
    return dialog.exec();
}
