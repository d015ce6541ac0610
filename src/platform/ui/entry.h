#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

class QLineEdit;
class QWidget;

namespace ui {

// --- Focus ---

// The widget Tab (forward) or Shift+Tab (backward) would reach from `from`
// in its window: enabled, visible, taking focus by Tab. Null when none.
QWidget* nextField(QWidget* from, bool forward = true);

// Moves the focus on from `from` as Tab does (Shift+Tab when !forward).
// Answers the widget that received it, or null.
QWidget* focusNext(QWidget* from, bool forward = true);

// Gives `widget` the focus once the running event handler has returned,
// as an event handler that moves the focus expects: the focus events of the
// move do not run in the middle of the handler. Of several requests made
// during one handler the last one wins. Nothing happens when the widget is
// gone by then.
void setFocusLater(QWidget* widget);

// --- Key filters ---

// What a typed character becomes: the character returned is typed in its
// place; Backspace (u'\b') erases as the Backspace key does (the selection,
// or the character before the cursor); a null QChar drops the key.
// Control characters (Backspace, Enter, Tab, Esc) are never filtered.
using KeyMap = std::function<QChar(QChar)>;

// Digits (and the characters in `more`) pass; any other character acts as
// Backspace.
KeyMap digitKeys(const QString& more = {});
// Money, quantity and percentage fields: "." becomes ","; digits, "," (and
// the characters in `more`) pass; any other character acts as Backspace.
KeyMap decimalKeys(const QString& more = {});

// The text of a money box whose keys turn "." into "," as a number reader
// takes it: the commas before the last one were typed as thousands points
// and become points again when each stands before a group of three digits
// ("1,234,56" gives "1.234,56"). Any other text comes back as it is.
QString typedThousands(const QString& text);

// Filters the characters typed into `field` (a line edit, masked edit,
// editable combo or spin box) through `map`. With `beepOnRefusal` a
// character turned into Backspace or dropped also beeps. A later call
// replaces the filter.
//
// Text pasted (Ctrl+V, Shift+Insert, the context menu) or dropped into a
// filtered field must be text its keys would take: a character the filter
// would turn into Backspace or drop refuses the whole text (a beep, or the
// field's refusal message; the field unchanged). A character the filter only changes ("." for ",")
// stays as it was pasted, so "1.234,56" keeps its thousands point.
void setKeyFilter(QWidget* field, KeyMap map, bool beepOnRefusal = false);
void removeKeyFilter(QWidget* field);

// What a refused paste or drop into `field` shows in place of the beep:
// the message the field's own check gives a bad value (`show` shows it).
void setRefusalMessage(QWidget* field, std::function<void()> show);

// Limits what the user enters in `field`, typed or pasted, to `limit`
// characters, as a maximum length would, while text the program sets stays
// whole (a maximum length would cut "R$ 12.345.678,90" short). Text pasted
// into a filtered field that would not fit is refused whole; into another
// field it is cut to what fits. 0 removes the limit.
void setTypingLimit(QLineEdit* field, int limit);

// The rules for text the user brings into any line edit of the program,
// installed once for the running application (setKeyFilter, setTypingLimit,
// FieldWalk and the window rules install them; later calls do nothing):
// - a line edit holds one line: a line break or a tab pasted or dropped
//   into it becomes a blank (CR LF one blank), other control characters
//   drop out;
// - the pasted-text rules of setKeyFilter and setTypingLimit above.
// Masked edits with a picture fit pasted text to it themselves.
void installEntryRules();

// --- Field-to-field entry ---

// Keyboard walk through the entry fields of a window: Enter and Tab move to
// the next field, the Up arrow to the previous one (Left in a drop-down
// list, where Up and Down keep choosing items), and a line edit entered by
// any means selects its whole text, so typing replaces it. "Next" and
// "previous" follow the window's tab order, skipping what is disabled or
// hidden.
//
// Created on a window once its controls exist (after setupUi), it takes
// every line edit, combo box and spin box in it; add() takes more (check
// boxes, controls made later), remove() leaves one alone. The walk is owned
// by the window. Key filters (setKeyFilter) work beside it.
class FieldWalk : public QObject {
    Q_OBJECT

public:
    // What runs when Enter or Tab is pressed in a field: answers whether the
    // focus moves on. A check that refuses may show a message and keep the
    // focus where it is, or move it somewhere of its own.
    using Check = std::function<bool()>;

    explicit FieldWalk(QWidget* window);
    ~FieldWalk() override;

    void add(QWidget* field);
    void remove(QWidget* field);
    bool contains(QWidget* field) const { return fields_.contains(field); }

    // Which keys run a field's check: Enter and Tab, or Enter alone (Tab
    // then moves on without it).
    enum class CheckKeys { EnterAndTab, EnterOnly };

    void setCheck(QWidget* field, Check check, CheckKeys keys = CheckKeys::EnterAndTab);

signals:
    // The focus moved from `from` to `to` by the walk.
    void moved(QWidget* from, QWidget* to);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QList<QWidget*> fields_;
    QHash<QWidget*, Check> checks_;
    QList<QWidget*> enterOnly_;
};

} // namespace ui
