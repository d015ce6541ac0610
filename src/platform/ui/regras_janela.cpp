#include "platform/ui/regras_janela.h"

#include "platform/ui/entry.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QPalette>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

namespace ui {

namespace {

bool ehEnter(const QKeyEvent* k)
{
    return (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
           && (k->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool pronto(const QWidget* w) { return w->isVisible() && w->isEnabled(); }

// The control of `painel` whose access key is `tecla`: a button, check box
// or option button, or a label's buddy. Null when none.
QWidget* controleDaTecla(QWidget* painel, const QKeySequence& tecla)
{
    for (QAbstractButton* b : painel->findChildren<QAbstractButton*>())
        if (pronto(b) && QKeySequence::mnemonic(b->text()) == tecla)
            return b;
    for (QLabel* l : painel->findChildren<QLabel*>())
        if (QWidget* buddy = l->buddy(); buddy && pronto(l) && pronto(buddy)
                                         && QKeySequence::mnemonic(l->text()) == tecla)
            return buddy;
    return nullptr;
}

// The control an Alt+letter typed in `foco` goes to under the panel rule:
// the first panel around the focus, from the innermost out, that has a
// control with that access key. Panels are frames and group boxes below
// the window (and below a main window's central area).
QWidget* alvoDaTecla(QWidget* foco, const QKeyEvent* k)
{
    if (k->modifiers() != Qt::AltModifier || k->key() < Qt::Key_0 || k->key() > Qt::Key_Z)
        return nullptr;
    QWidget* janela = foco->window();
    QWidget* centro = nullptr;
    if (auto* principal = qobject_cast<QMainWindow*>(janela))
        centro = principal->centralWidget();
    const QKeySequence tecla(Qt::ALT | Qt::Key(k->key()));
    for (QWidget* w = foco; w && w != janela && w != centro; w = w->parentWidget())
        if (qobject_cast<QFrame*>(w) || qobject_cast<QGroupBox*>(w))
            if (QWidget* alvo = controleDaTecla(w, tecla))
                return alvo;
    return nullptr;
}

void aciona(QWidget* alvo)
{
    if (auto* b = qobject_cast<QAbstractButton*>(alvo)) {
        b->setFocus(Qt::ShortcutFocusReason);
        if (qobject_cast<QRadioButton*>(b) && b->isChecked())
            return;
        b->click();
    } else {
        alvo->setFocus(Qt::ShortcutFocusReason);
    }
}

class Regras : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        const auto tipo = event->type();
        if (tipo == QEvent::WindowStateChange) {
            restauraSeModal(obj);
            return false;
        }
        if (tipo != QEvent::KeyPress && tipo != QEvent::ShortcutOverride)
            return false;
        auto* foco = qobject_cast<QWidget*>(obj);
        if (!foco || foco != QApplication::focusWidget())
            return false;
        auto* k = static_cast<QKeyEvent*>(event);
        if (tipo == QEvent::ShortcutOverride) {
            if (!alvoDaTecla(foco, k))
                return false;
            event->accept();   // the key comes as a key press, not a shortcut
            return true;
        }
        if (QWidget* alvo = alvoDaTecla(foco, k)) {
            aciona(alvo);
            return true;
        }
        if (ehEnter(k))
            return pressiona(foco);
        return false;
    }

private:
    // A window that holds the program until it is answered (the login, a
    // message box, any modal window) comes back as soon as it is minimised:
    // a window manager may offer to minimise it whatever the window asked,
    // and with it minimised nothing would be left to work with.
    static void restauraSeModal(QObject* obj)
    {
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || !w->isWindow() || !w->isModal() || !w->isMinimized())
            return;
        QMetaObject::invokeMethod(
            w,
            [w] {
                if (!w->isVisible() || !w->isMinimized())
                    return;
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
                w->show();
                w->raise();
                w->activateWindow();
            },
            Qt::QueuedConnection);
    }

    // Enter on a focused button: a push button that presses itself on Enter
    // (an auto-default one in a dialog) is left to do so.
    static bool pressiona(QWidget* foco)
    {
        auto* b = qobject_cast<QAbstractButton*>(foco);
        if (!b || !b->isEnabled() || !(qobject_cast<QPushButton*>(b) || qobject_cast<QToolButton*>(b)))
            return false;
        if (auto* p = qobject_cast<QPushButton*>(b); p && p->autoDefault())
            return false;
        b->click();
        return true;
    }
};

} // namespace

void instalaRegrasDeJanela()
{
    static QPointer<QObject> instaladas;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || instaladas)
        return;
    installEntryRules();
    instaladas = new Regras(app);
    app->installEventFilter(instaladas);
    QPalette paleta = QApplication::palette();
    const QColor cinza = QColor::fromRgb(CorDesabilitado);
    for (auto papel : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        paleta.setColor(QPalette::Disabled, papel, cinza);
    QApplication::setPalette(paleta);
}

} // namespace ui
