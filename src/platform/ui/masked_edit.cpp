/*
 * Keeps the text of a line edit in the shape of an entry picture. MaskPicture does the arithmetic
 * on positions and characters and holds no entry itself; MaskedEdit asks it where and what it may
 * write. Keys reach keyPressEvent, which turns them into changes of slots, written through putText
 * and announced with textEdited. Text set from outside comes through textChanged to conform, which
 * fits it afterwards. putText raises conforming_ so that its own text is not fitted again; what it
 * is given must therefore already fit.
 */
#include "platform/ui/masked_edit.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>

namespace ui {

// --- MaskPicture ---

MaskPicture::MaskPicture(const QString& picture, QChar prompt) : picture_(picture), prompt_(prompt) {}

bool MaskPicture::isSlot(int pos) const
{
    if (pos < 0 || pos >= length())
        return false;
    const QChar p = picture_[pos];
    return p == u'#' || p == u'&';
}

bool MaskPicture::accepts(int pos, QChar c) const
{
    if (!isSlot(pos))
        return false;
    // Only ASCII digits count; QChar::isDigit would also let in the digits of other scripts.
    if (picture_[pos] == u'#')
        return c >= u'0' && c <= u'9';
    return c.isPrint();
}

int MaskPicture::nextSlot(int pos) const
{
    for (int i = qMax(pos, 0); i < length(); ++i)
        if (isSlot(i))
            return i;
    return -1;
}

int MaskPicture::previousSlot(int pos) const
{
    for (int i = qMin(pos, length()) - 1; i >= 0; --i)
        if (isSlot(i))
            return i;
    return -1;
}

QString MaskPicture::emptyText() const
{
    QString t = picture_;
    for (int i = 0; i < length(); ++i)
        if (isSlot(i))
            t[i] = prompt_;
    return t;
}

bool MaskPicture::fits(const QString& text) const
{
    if (text.size() != picture_.size())
        return false;
    for (int i = 0; i < length(); ++i) {
        const QChar c = text[i];
        if (isSlot(i) ? !(c == prompt_ || accepts(i, c)) : c != picture_[i])
            return false;
    }
    return true;
}

QString MaskPicture::fit(const QString& text) const
{
    if (isEmpty() || fits(text))
        return text;
    QString out = emptyText();
    int p = 0;
    for (const QChar c : text) {
        // Literals of the picture that the text leaves out are skipped.
        while (p < length() && !isSlot(p) && picture_[p] != c)
            ++p;
        if (p >= length())
            break;
        if (!isSlot(p)) {          // the text has the literal itself
            ++p;
            continue;
        }
        if (c == prompt_ || accepts(p, c)) {
            out[p++] = c;
        } else {
            // A literal the slot refuses closes the section: go past it.
            const int q = int(picture_.indexOf(c, p));
            // c may itself be "#" or "&", which indexOf then finds at a slot; only a real literal
            // moves p on. In "##/##/####", "7/" puts 7 at 0, then finds "/" at 2 and goes on at 3.
            if (q >= 0 && !isSlot(q))
                p = q + 1;
        }
    }
    return out;
}

// --- MaskedEdit ---

MaskedEdit::MaskedEdit(QWidget* parent) : MaskedEdit(QString(), parent) {}

MaskedEdit::MaskedEdit(const QString& picture, QWidget* parent) : QLineEdit(parent)
{
    setDragEnabled(false);
    connect(this, &QLineEdit::textChanged, this, &MaskedEdit::conform);
    setPicture(picture);
}

void MaskedEdit::setPicture(const QString& picture)
{
    // Asked before the mask changes, since isBlank compares with the old picture. Otherwise old
    // literals could pass as typed text: a blank "__/__/____" given the picture "&&&&" would be
    // cut to "__/_" and keep its slash.
    const bool wasBlank = !mask_.isEmpty() && isBlank();
    mask_ = MaskPicture(picture, mask_.prompt());
    // The limit comes before the new text is written, because setText cuts at it: going from 5 to
    // 10 positions would otherwise lose the last 5.
    if (!mask_.isEmpty())
        setMaxLength(mask_.length());
    if (wasBlank)
        setText(QString());
    // A new edit has had no textChanged yet; this call gives it its prompts.
    conform();
}

void MaskedEdit::setPromptChar(QChar prompt)
{
    const QString old = mask_.emptyText();
    mask_ = MaskPicture(mask_.picture(), prompt);
    if (text() == old)
        setText(QString());
    conform();
}

void MaskedEdit::conform()
{
    if (conforming_ || mask_.isEmpty())
        return;
    const QString t = text();
    const QString fitted = mask_.fit(t);
    if (fitted != t)
        putText(fitted, qMin(cursorPosition(), int(fitted.size())));
}

void MaskedEdit::putText(const QString& text, int cursor)
{
    conforming_ = true;
    // setText sends textChanged but not textEdited, so the editing methods emit that themselves.
    // It also moves the cursor to the end, so the cursor is placed after it.
    setText(text);
    setCursorPosition(cursor);
    conforming_ = false;
}

// Puts prompts in the selected slots and leaves the literals: "2/0" selected in "12/03/2024" gives
// "1_/_3/2024" with the cursor at 1. Without a selection the cursor stays where it is.
void MaskedEdit::clearSelection()
{
    if (!hasSelectedText())
        return;
    const int start = selectionStart();
    const int end = start + int(selectedText().size());
    QString t = text();
    for (int i = start; i < end; ++i)
        if (mask_.isSlot(i))
            t[i] = mask_.prompt();
    putText(t, start);
}

void MaskedEdit::typeChar(QChar c)
{
    const int pos = hasSelectedText() ? selectionStart() : cursorPosition();
    const QString& pic = mask_.picture();
    // Typing the literal under the cursor steps over it; typing the literal
    // just stepped over does nothing ("1", "2", "/" in a date).
    if (pos < mask_.length() && !mask_.isSlot(pos) && pic[pos] == c) {
        const int next = mask_.nextSlot(pos + 1);
        setCursorPosition(next < 0 ? pos + 1 : next);
        return;
    }
    if (pos > 0 && !mask_.isSlot(pos - 1) && pic[pos - 1] == c && !hasSelectedText())
        return;
    const int slot = mask_.nextSlot(pos);
    // Checked before the selection is cleared, so a refused character leaves text and selection as
    // they were. A "/" typed after a single day digit is refused here, where fit would move on to
    // the month.
    if (slot < 0 || !mask_.accepts(slot, c)) {
        QApplication::beep();
        return;
    }
    clearSelection();
    QString t = text();
    t[slot] = c;
    const int next = mask_.nextSlot(slot + 1);
    putText(t, next < 0 ? slot + 1 : next);
    emit textEdited(text());
}

void MaskedEdit::eraseBack()
{
    if (hasSelectedText()) {
        clearSelection();
    } else {
        const int slot = mask_.previousSlot(cursorPosition());
        if (slot < 0)
            return;
        QString t = text();
        t[slot] = mask_.prompt();
        putText(t, slot);
    }
    emit textEdited(text());
}

void MaskedEdit::eraseForward()
{
    if (hasSelectedText()) {
        clearSelection();
    } else {
        const int pos = cursorPosition();
        // The slot may lie past a literal, yet the cursor stays at pos, and the characters after
        // it do not move left as in a plain edit.
        const int slot = mask_.nextSlot(pos);
        if (slot < 0)
            return;
        QString t = text();
        t[slot] = mask_.prompt();
        putText(t, pos);
    }
    emit textEdited(text());
}

// Overwrites from the cursor on, drops what a slot refuses and leaves the slots it does not reach
// alone. A literal counts only where it stands: pasted into a blank date, "12/03" gives
// "12/03/____", but "1/2" gives "12/__/____".
void MaskedEdit::pasteText(const QString& pasted)
{
    clearSelection();
    QString t = text();
    int pos = cursorPosition();
    for (const QChar c : pasted) {
        if (pos < mask_.length() && !mask_.isSlot(pos) && mask_.picture()[pos] == c) {
            ++pos;
            continue;
        }
        const int slot = mask_.nextSlot(pos);
        if (slot < 0)
            break;
        if (mask_.accepts(slot, c)) {
            t[slot] = c;
            pos = slot + 1;
        }
    }
    const int next = mask_.nextSlot(pos);
    putText(t, next < 0 ? pos : next);
    emit textEdited(text());
}

void MaskedEdit::keyPressEvent(QKeyEvent* event)
{
    if (mask_.isEmpty() || isReadOnly()) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event == QKeySequence::Paste) {
        pasteText(QGuiApplication::clipboard()->text());
        return;
    }
    if (event == QKeySequence::Cut) {
        copy();
        eraseForward();
        return;
    }
    // Anything else that would change the text in its own way is refused.
    if (event == QKeySequence::Undo || event == QKeySequence::Redo
        || event == QKeySequence::DeleteEndOfLine || event == QKeySequence::DeleteStartOfWord
        || event == QKeySequence::DeleteEndOfWord || event == QKeySequence::DeleteCompleteLine)
        return;
    switch (event->key()) {
    case Qt::Key_Backspace:
        eraseBack();
        return;
    case Qt::Key_Delete:
        eraseForward();
        return;
    default:
        break;
    }
    const QString typed = event->text();
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    if (plain && typed.size() == 1 && typed[0].isPrint()) {
        typeChar(typed[0]);
        return;
    }
    // Cursor moves, selecting and copying are left to the line edit, and so is Enter, whose text
    // is not printable.
    QLineEdit::keyPressEvent(event);
}

} // namespace ui
