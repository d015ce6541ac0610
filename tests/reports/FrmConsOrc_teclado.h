#pragma once

// Keys as the clerk presses them: on the widget that has the focus (the
// window itself when none has), the events of the press handled before the
// test looks.

#include <QApplication>
#include <QTest>
#include <QWidget>

inline void teclaNoFoco(QWidget& janela, QKeyCombination k)
{
    // A window that had another open over it is active again, as when that one closes.
    if (janela.isVisible() && !janela.isActiveWindow())
        QApplication::setActiveWindow(&janela);
    QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : &janela;
    QTest::keyClick(alvo, k.key(), k.keyboardModifiers());
    QApplication::processEvents();
}
