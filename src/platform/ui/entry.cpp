/*
 * Governs how typing, pasting, dropping and focus keys act on entry fields. An application-wide
 * event filter handles pastes, drops, the context menu and typing limits; a filter on a single
 * field maps its typed characters; and FieldWalk watches a window's fields to move the focus and
 * select their text. A field's filter, refusal message and limit are stored on the field itself,
 * as named child objects or a dynamic property, so the rules find them there and they end with the
 * field.
 */
#include "platform/ui/entry.h"

#include "platform/ui/erros.h"
#include "platform/ui/masked_edit.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <optional>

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
        // The focus chain is a ring, so arriving back at the start means that no other widget
        // qualifies.
        if (!w || w == from)
            return nullptr;
        // A widget with a focus proxy hands its focus to another one, so it is no stop of its own.
        if (w->window() != window || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) != Qt::TabFocus)
            continue;
        // isVisibleTo() asks whether the widget would show once the window does, so the search
        // also works before the window is on screen.
        if (w->isEnabled() && w->isVisibleTo(window))
            return w;
    }
}

QWidget* focusNext(QWidget* from, bool forward)
{
    QWidget* to = nextField(from, forward);
    // The Tab reasons make the receiving widget act as for the real key; a line edit, for one,
    // selects its text.
    if (to)
        to->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return to;
}

// All calls share one pending widget and one queued call. A later request only replaces the
// widget, and the QPointer turns null if that widget is destroyed first. There is no lock, so
// calls belong on the GUI thread.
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
        // Only 0 to 9 count as digits here, not the digits of other scripts that isDigit() would
        // accept.
        if ((c >= u'0' && c <= u'9') || more.contains(c))
            return c;
        return u'\b';
    };
}

KeyMap decimalKeys(const QString& more)
{
    return [more](QChar c) -> QChar {
        // The point is changed before the test, so typing "1.5" enters "1,5", and a "." in `more`
        // has no effect.
        if (c == u'.')
            c = u',';
        if ((c >= u'0' && c <= u'9') || c == u',' || more.contains(c))
            return c;
        return u'\b';
    };
}

QString typedThousands(const QString& text)
{
    // Positions are read from `text` while `out` is changed. One character replaces one, so the
    // indexes fit both. In "1,234,56" the last comma is at 5; the one at 1 stands before "234" and
    // becomes a point, giving "1.234,56".
    const qsizetype last = text.lastIndexOf(u',');
    // No comma, a single one, or only a leading one leaves nothing to convert.
    if (last <= 0 || text.indexOf(u',') == last)
        return text;
    QString out = text;
    for (qsizetype i = text.indexOf(u','); i < last; i = text.indexOf(u',', i + 1)) {
        const qsizetype next = text.indexOf(u',', i + 1);
        const QStringView group = QStringView(text).mid(i + 1, next - i - 1);
        // One bad group gives back the original text, dropping points already placed in `out`:
        // "1,234,5,6" comes back unchanged because "5" is not three digits.
        if (i == 0 || !text[i - 1].isDigit() || group.size() != 3
            || !std::all_of(group.begin(), group.end(), [](QChar c) { return c.isDigit(); }))
            return text;
        out[i] = u'.';
    }
    return out;
}

namespace {

// Lookups go by this name and then cast without a check, so no other direct child of a field may
// bear it.
const char* const keyFilterName = "ui_keyFilter";

// Swaps a typed character for another key press sent to the same field. As a child of the field it
// is destroyed with it.
class KeyFilter : public QObject {
public:
    KeyFilter(QWidget* field, KeyMap map, bool beep)
        : QObject(field), map_(std::move(map)), beep_(beep)
    {
        setObjectName(QLatin1String(keyFilterName));
        field->installEventFilter(this);
    }

    // Whether typing c would enter a character (c itself or its stand-in).
    bool takes(QChar c) const
    {
        const QChar result = map_(c);
        return !result.isNull() && result != u'\b';
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The replacement sent below comes back through this filter. Without the flag it would be
        // mapped again, and a map that swaps two characters would never end.
        if (passing_ || event->type() != QEvent::KeyPress)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        const QString text = key->text();
        // Arrows and other keys without text, control characters and shortcuts go through
        // unmapped.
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
        // Qt's key codes for these characters equal their upper-case character codes, so "," gives
        // 0x2c, which is Key_Comma.
        const int code = backspace ? int(Qt::Key_Backspace) : int(result.toUpper().unicode());
        QKeyEvent replaced(QEvent::KeyPress, code, Qt::NoModifier, QString(result));
        passing_ = true;
        // sendEvent() returns once the event is handled, so the event can live on the stack and
        // the flag covers just this one delivery.
        QCoreApplication::sendEvent(watched, &replaced);
        passing_ = false;
        return true;
    }

private:
    KeyMap map_;
    bool beep_;
    bool passing_ = false;
};

// Looks at direct children only: a filter set on a combo is not found through its line edit, nor
// the reverse, which is why entering() tries both.
const KeyFilter* keyFilterOf(const QWidget* field)
{
    return field ? static_cast<const KeyFilter*>(
                       field->findChild<QObject*>(QLatin1String(keyFilterName), Qt::FindDirectChildrenOnly))
                 : nullptr;
}

const char* const typingLimitName = "ui_typingLimit";

// A field without the property gives 0, which means no limit.
int typingLimitOf(const QWidget* field) { return field ? field->property(typingLimitName).toInt() : 0; }

// Text brought into a one-line box: line breaks and tabs become blanks,
// other control characters drop out.
QString oneLine(QString text)
{
    // The pair is replaced first so that CR LF leaves one blank, not two.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    QString out;
    out.reserve(text.size());
    for (QChar c : std::as_const(text)) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            out += u' ';
        else if (c >= u' ' && c != QChar(0x7f))
            out += c;
    }
    return out;
}

// The line edit that takes the text of `w`: itself, or an editable combo's.
// Null for anything else, for a read-only box and for a masked edit with a
// picture (it fits pasted text to its picture itself).
QLineEdit* entryEdit(QObject* w)
{
    QLineEdit* edit = qobject_cast<QLineEdit*>(w);
    if (!edit)
        if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->isEditable())
            edit = combo->lineEdit();
    if (!edit || edit->isReadOnly())
        return nullptr;
    if (auto* masked = qobject_cast<MaskedEdit*>(edit); masked && !masked->mask().isEmpty())
        return nullptr;
    return edit;
}

// What `text` becomes when the user brings it into `field` (whose text is
// edited by `edit`) in place of the selection, or of nothing when
// `replacing` is false; nothing when it is refused.
std::optional<QString> entering(const QWidget* field, const QLineEdit* edit, const QString& text, bool replacing = true)
{
    QString t = oneLine(text);
    const KeyFilter* filter = keyFilterOf(field);
    if (!filter && field != edit)
        filter = keyFilterOf(edit);
    if (filter)
        for (QChar c : std::as_const(t))
            if (!filter->takes(c))
                return std::nullopt;
    // Counts the characters that stay. With "12345" in the field, "45" selected and a limit of 6,
    // 3 are kept and there is room for 3 more.
    const int kept = int(edit->text().size() - (replacing ? edit->selectedText().size() : 0));
    int room = edit->maxLength() - kept;
    if (const int limit = typingLimitOf(field) > 0 ? typingLimitOf(field) : typingLimitOf(edit); limit > 0)
        room = std::min(room, limit - kept);
    // Text set by the program may already exceed the limit, which would make the room negative.
    room = std::max(room, 0);
    if (t.size() > room) {
        // A filtered field refuses rather than cuts, since "1234" cut to "12" would be a different
        // number.
        if (filter)
            return std::nullopt;
        t.truncate(room);
    }
    return t;
}

const char* const refusalMessageName = "ui_refusalMessage";

// Holds the callback as a named child of the field; refuse() finds it by that name.
class RefusalMessage : public QObject {
public:
    RefusalMessage(QWidget* field, std::function<void()> show) : QObject(field), show_(std::move(show))
    {
        setObjectName(QLatin1String(refusalMessageName));
    }
    void show() const { guarda(show_); }

private:
    std::function<void()> show_;
};

// A paste or drop into `field` refused: its message, or a beep.
void refuse(const QWidget* field)
{
    if (auto* m = field->findChild<QObject*>(QLatin1String(refusalMessageName), Qt::FindDirectChildrenOnly))
        static_cast<const RefusalMessage*>(m)->show();
    else
        QApplication::beep();
}

// Puts `text` into `field` as the user's paste.
void pasteInto(QWidget* field, QLineEdit* edit, const QString& text)
{
    // insert() replaces the selection, which is why entering() counts the selected characters as
    // free room here.
    if (const auto t = entering(field, edit, text))
        edit->insert(*t);
    else
        refuse(field);
}

// Being on the application, it sees an event before the filters on the field itself, KeyFilter and
// FieldWalk included. Returning true ends the event; objects for which entryEdit() gives null are
// left alone.
class EntryRules : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* obj, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            return keyPress(obj, static_cast<QKeyEvent*>(event));
        case QEvent::Drop:
            return drop(obj, static_cast<QDropEvent*>(event));
        case QEvent::ContextMenu:
            return contextMenu(obj, static_cast<QContextMenuEvent*>(event));
        default:
            return false;
        }
    }

private:
    static bool keyPress(QObject* obj, QKeyEvent* key)
    {
        QLineEdit* edit = entryEdit(obj);
        if (!edit)
            return false;
        auto* field = static_cast<QWidget*>(obj);
        // Handled whole here: returning true keeps the widget from pasting a second time by
        // itself.
        if (key->matches(QKeySequence::Paste)) {
            pasteInto(field, edit, QGuiApplication::clipboard()->text());
            return true;
        }
        // A typed character beyond the typing limit is dropped, unless the
        // field's filter turns it into an erasure.
        const int limit = typingLimitOf(field);
        const QString text = key->text();
        if (limit <= 0 || text.size() != 1 || text[0] < u' ' || text[0] == QChar(0x7f)
            || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
            return false;
        if (const KeyFilter* filter = keyFilterOf(field); filter && !filter->takes(text[0]))
            return false;
        // With a limit of 5 and five characters, none selected, the key is dropped; with two of
        // them selected 3 remain and it passes.
        return edit->text().size() - edit->selectedText().size() >= limit;
    }

    bool drop(QObject* obj, QDropEvent* event)
    {
        QLineEdit* edit = entryEdit(obj);
        // The flag lets the corrected drop sent below reach the widget instead of being examined
        // again.
        if (!edit || redropping_ || !event->mimeData() || !event->mimeData()->hasText())
            return false;
        // Dropped text lands at the drop point, replacing nothing.
        const QString dropped = event->mimeData()->text();
        const auto t = entering(static_cast<QWidget*>(obj), edit, dropped, false);
        // A result shorter than the cleaned text was cut to fit. A drop is then refused, whereas a
        // paste into an unfiltered field goes in cut.
        if (!t || t->size() < oneLine(dropped).size()) {
            event->ignore();
            refuse(static_cast<QWidget*>(obj));
            return true;
        }
        // Nothing was changed, so the widget can take the original event itself.
        if (*t == dropped)
            return false;
        QMimeData mime;
        mime.setText(*t);
        // The text needed cleaning, so the widget gets a second drop at the same point with the
        // new text. Its acceptance is copied back to the original event, which the drag source is
        // answered from.
        QDropEvent again(event->position(), event->possibleActions(), &mime, event->buttons(), event->modifiers());
        redropping_ = true;
        QCoreApplication::sendEvent(obj, &again);
        redropping_ = false;
        event->setAccepted(again.isAccepted());
        return true;
    }

    static bool contextMenu(QObject* obj, QContextMenuEvent* event)
    {
        auto* edit = qobject_cast<QLineEdit*>(obj);
        // Read-only edits and masked edits with a picture keep the widget's own menu.
        if (!edit || edit != entryEdit(obj))
            return false;
        // The menu's Paste follows the rules of Ctrl+V.
        std::unique_ptr<QMenu> menu(edit->createStandardContextMenu());
        const QString pasteKey = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
        // Paste is known by its object name or by the shortcut after the tab in its label: with
        // "Paste\tCtrl+V" the part compared is "Ctrl+V".
        for (QAction* a : menu->actions())
            if (a->objectName() == QLatin1String("edit-paste") || a->text().section(u'\t', 1) == pasteKey) {
                // Cuts the action's link to the edit's own paste; with both connected the text
                // would go in twice.
                a->disconnect(edit);
                QObject::connect(a, &QAction::triggered, edit, [edit] {
                    QWidget* field = edit;
                    // For an editable combo the filter, limit and message may be set on the combo,
                    // so the paste is made in its name.
                    if (auto* combo = qobject_cast<QComboBox*>(edit->parentWidget()); combo && combo->lineEdit() == edit)
                        field = combo;
                    pasteInto(field, edit, QGuiApplication::clipboard()->text());
                });
            }
        menu->exec(event->globalPos());
        return true;
    }

    bool redropping_ = false;
};

} // namespace

void installEntryRules()
{
    // The QPointer clears when the application object is destroyed, so a later application gets
    // its own filter. A call made before any application exists does nothing, and a later one can
    // still install it.
    static QPointer<QObject> installed;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!app || installed)
        return;
    installed = new EntryRules(app);
    app->installEventFilter(installed);
}

void setTypingLimit(QLineEdit* field, int limit)
{
    if (!field)
        return;
    installEntryRules();
    // Puts back Qt's default maximum, so that text set by the program is not cut; the limit itself
    // lives in the property, and an invalid QVariant removes it.
    field->setMaxLength(32767);
    field->setProperty(typingLimitName, limit > 0 ? QVariant(limit) : QVariant());
}

void setRefusalMessage(QWidget* field, std::function<void()> show)
{
    if (!field)
        return;
    // The old message goes first, so a field has at most one and the lookup by name is
    // unambiguous. An empty `show` brings the beep back.
    delete field->findChild<QObject*>(QLatin1String(refusalMessageName), Qt::FindDirectChildrenOnly);
    if (show)
        new RefusalMessage(field, std::move(show));
}

void removeKeyFilter(QWidget* field)
{
    if (!field)
        return;
    const auto filters = field->findChildren<QObject*>(QLatin1String(keyFilterName), Qt::FindDirectChildrenOnly);
    // Destroying a QObject also takes it off as an event filter.
    for (QObject* f : filters)
        delete f;
}

void setKeyFilter(QWidget* field, KeyMap map, bool beepOnRefusal)
{
    // The old filter goes first so that two never map the same key. An empty map just leaves the
    // field unfiltered.
    removeKeyFilter(field);
    installEntryRules();
    if (field && map)
        new KeyFilter(field, std::move(map), beepOnRefusal);
}

// --- Field-to-field entry ---

namespace {

bool isEntryField(QWidget* w)
{
    if (qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w))
        return true;
    // The line edit inside a combo or spin box is not a stop of its own; the box around it is.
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

// The order in which the children are found does not matter, since nextField() follows the focus
// chain.
FieldWalk::FieldWalk(QWidget* window) : QObject(window)
{
    installEntryRules();
    const auto children = window->findChildren<QWidget*>();
    for (QWidget* w : children)
        if (isEntryField(w))
            add(w);
}

FieldWalk::~FieldWalk() = default;

void FieldWalk::add(QWidget* field)
{
    // Skipping known fields keeps to one filter and one `destroyed` connection for each.
    if (!field || fields_.contains(field))
        return;
    fields_ << field;
    field->installEventFilter(this);
    // By the time this runs the widget part is already gone, so the pointer serves only as a key
    // to clear the lists. Left in them, it could match a new widget at the same address.
    connect(field, &QObject::destroyed, this, [this, field] {
        fields_.removeAll(field);
        checks_.remove(field);
        enterOnly_.removeAll(field);
    });
}

void FieldWalk::remove(QWidget* field)
{
    // An unknown or null field is not in the list, so it returns here before the pointer is used.
    if (!fields_.removeAll(field))
        return;
    field->removeEventFilter(this);
    checks_.remove(field);
    enterOnly_.removeAll(field);
    disconnect(field, &QObject::destroyed, this, nullptr);
}

// Takes the field into the walk if needed, and replaces both its earlier check and its choice of
// keys.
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
        // Returning false afterwards lets the field handle the focus event as usual.
        selectWhole(field);
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;

    auto* key = static_cast<QKeyEvent*>(event);
    // Enter on the numeric keypad carries this modifier and must count as plain Enter. Shift+Tab
    // and other combinations are left to Qt.
    const auto mods = key->modifiers() & ~Qt::KeypadModifier;
    if (mods != Qt::NoModifier)
        return false;

    switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab: {
        // An empty Check means the focus moves on freely. The check is copied out of the table, so
        // one that replaces or removes itself does not destroy the function being run.
        const auto check = key->key() == Qt::Key_Tab && enterOnly_.contains(field) ? Check() : checks_.value(field);
        if (check && !check())
            return true;
        if (QWidget* to = focusNext(field, true))
            emit moved(field, to);
        // The key is consumed even when there is no next field; otherwise Enter could go on to
        // press the dialog's default button.
        return true;
    }
    case Qt::Key_Up:
    case Qt::Key_Left:
        // Lets through just one key for each kind of field: Up in text fields, where Left must
        // move the cursor, and Left in drop-down lists, where Up must choose an item. No check
        // runs when going back.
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
