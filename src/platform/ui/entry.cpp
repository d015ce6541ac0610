#include "platform/ui/entry.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

namespace ui {

// --- Focus ---

QWidget* nextField(QWidget* from, bool forward)
{
    if (!from)
        return nullptr;
    QWidget* window = from->window();
    QWidget* w = from;
    for (;;) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == from)
            return nullptr;
        if (w->window() != window || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        if (w->isEnabled() && w->isVisibleTo(window))
            return w;
    }
}

QWidget* focusNext(QWidget* from, bool forward)
{
    QWidget* to = nextField(from, forward);
    if (to)
        to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return to;
}

void setFocusLater(QWidget* widget)
{
    static QPointer<QWidget> pending;
    static bool scheduled = false;
    if (!widget)
        return;
    pending = widget;
    if (scheduled)
        return;
    scheduled = true;
    QMetaObject::invokeMethod(
        qApp,
        [] {
            scheduled = false;
            if (QWidget* w = pending.data())
                w->setFocus(Qt::OtherFocusReason);
            pending = nullptr;
        },
        Qt::QueuedConnection);
}

// --- Key filters ---

KeyMap digitKeys(const QString& more)
{
    return [more](QChar c) -> QChar {
        if ((c >= u'0' && c <= u'9') || more.contains(c))
            return c;
        return u'\b';
    };
}

KeyMap decimalKeys(const QString& more)
{
    return [more](QChar c) -> QChar {
        if (c == u'.')
            c = u',';
        if ((c >= u'0' && c <= u'9') || c == u',' || more.contains(c))
            return c;
        return u'\b';
    };
}

namespace {

const char* const keyFilterName = "ui_keyFilter";

class KeyFilter : public QObject {
public:
    KeyFilter(QWidget* field, KeyMap map, bool beep)
        : QObject(field), map_(std::move(map)), beep_(beep)
    {
        setObjectName(QLatin1String(keyFilterName));
        field->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (passing_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        if (text.size() != 1 || text[0] < u' ' || text[0] == QChar(0x7f)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        const QChar typed = text[0];
        const QChar result = map_(typed);
        if (result == typed)
            return false;
        if (beep_ && (result.isNull() || result == u'\b'))
            QApplication::beep();
        if (result.isNull())
            return true;
        const bool backspace = result == u'\b';
        const int code = backspace ? int(Qt::Key_Backspace) : int(result.toUpper().unicode());
        QKeyEvent replaced(QEvent::KeyPress, code, Qt::NoModifier, QString(result));
        passing_ = true;
        QCoreApplication::sendEvent(watched, &replaced);
        passing_ = false;
        return true;
    }

private:
    KeyMap map_;
    bool beep_;
    bool passing_ = false;
};

} // namespace

void removeKeyFilter(QWidget* field)
{
    if (!field)
        return;
    const auto filters = field->findChildren<QObject*>(QLatin1String(keyFilterName), Qt::FindDirectChildrenOnly);
    for (QObject* f : filters)
        delete f;
}

void setKeyFilter(QWidget* field, KeyMap map, bool beepOnRefusal)
{
    removeKeyFilter(field);
    if (field && map)
        new KeyFilter(field, std::move(map), beepOnRefusal);
}

// --- Field-to-field entry ---

namespace {

bool isEntryField(QWidget* w)
{
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return true;
    if (qobject_cast<QLineEdit*>(w)) {
        QWidget* parent = w->parentWidget();
        return !qobject_cast<QComboBox*>(parent) && !qobject_cast<QAbstractSpinBox*>(parent);
    }
    return false;
}

bool isDropDownList(QObject* w)
{
    auto* combo = qobject_cast<QComboBox*>(w);
    return combo && !combo->isEditable();
}

void selectWhole(QObject* w)
{
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
    else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->lineEdit())
        combo->lineEdit()->selectAll();
    else if (auto* spin = qobject_cast<QAbstractSpinBox*>(w))
        spin->selectAll();
}

} // namespace

FieldWalk::FieldWalk(QWidget* window) : QObject(window)
{
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (isEntryField(w))
            add(w);
}

FieldWalk::~FieldWalk() = default;

void FieldWalk::add(QWidget* field)
{
    if (!field || fields_.contains(field))
        return;
    fields_ << field;
    field->installEventFilter(this);
    connect(field, &QObject::destroyed, this, [this, field] {
        fields_.removeAll(field);
        checks_.remove(field);
        enterOnly_.removeAll(field);
    });
}

void FieldWalk::remove(QWidget* field)
{
    if (!fields_.removeAll(field))
        return;
    field->removeEventFilter(this);
    checks_.remove(field);
    enterOnly_.removeAll(field);
    disconnect(field, &QObject::destroyed, this, nullptr);
}

void FieldWalk::setCheck(QWidget* field, Check check, CheckKeys keys)
{
    add(field);
    checks_.insert(field, std::move(check));
    enterOnly_.removeAll(field);
    if (keys == CheckKeys::EnterOnly)
        enterOnly_ << field;
}

bool FieldWalk::eventFilter(QObject* watched, QEvent* event)
{
    auto* field = qobject_cast<QWidget*>(watched);
    if (!field || !fields_.contains(field))
        return false;

    if (event->type() == QEvent::FocusIn) {
        selectWhole(field);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;

    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        const auto check = key->key() == Qt::Key_Tab && enterOnly_.contains(field) ? Check() : checks_.value(field);
        if (check && !check())
            return true;
        if (QWidget* to = focusNext(field, true))
            emit moved(field, to);
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Left:
        if ((key->key() == Qt::Key_Left) != isDropDownList(field))
            return false;
        if (QWidget* to = focusNext(field, false))
            emit moved(field, to);
        return true;
    default:
        return false;
    }
}

} // namespace ui
