#pragma once

#include <QLineEdit>
#include <QString>

namespace ui {

// An entry picture such as "##/##/####" or "(&&&&&&)&&##-####": "#" takes a
// digit, "&" any printable character, every other character is a literal
// that stays in place. A position not filled yet shows the prompt character.
class MaskPicture {
public:
    explicit MaskPicture(const QString& picture = {}, QChar prompt = u'_');

    const QString& picture() const { return picture_; }
    QChar prompt() const { return prompt_; }
    bool isEmpty() const { return picture_.isEmpty(); }
    int length() const { return int(picture_.size()); }

    bool isSlot(int pos) const;                // a "#" or "&" position
    bool accepts(int pos, QChar c) const;      // c may fill slot pos
    int nextSlot(int pos) const;               // first slot at or after pos; -1 when none
    int previousSlot(int pos) const;           // last slot before pos; -1 when none

    // The text with every slot showing the prompt: "__/__/____".
    QString emptyText() const;
    // True when text has the picture's shape: its literals in place, each
    // slot holding the prompt or a character it accepts.
    bool fits(const QString& text) const;
    // Puts text into the picture. Text that fits stays as it is; "" gives
    // the empty text; otherwise its characters are dealt to the slots in
    // order, a literal of the picture moves on to the slot after it, and
    // refused characters drop out ("12032024" gives "12/03/2024", "5/3"
    // gives "5_/3_/____").
    QString fit(const QString& text) const;

private:
    QString picture_;
    QChar prompt_;
};

// A line edit with an entry picture. Its text() is always the whole
// picture as shown, literals and prompts included ("12/__/____"), and that
// is what is stored. Typing overwrites the slot at or after the cursor and
// skips literals; a refused character beeps; Backspace and Delete put the
// prompt back. Text set by any means (setText(""), a stored value) is put
// into the picture (MaskPicture::fit). With an empty picture it is a plain
// line edit.
class MaskedEdit : public QLineEdit {
    Q_OBJECT
    Q_PROPERTY(QString picture READ picture WRITE setPicture)
    Q_PROPERTY(QChar promptChar READ promptChar WRITE setPromptChar)

public:
    explicit MaskedEdit(QWidget* parent = nullptr);
    explicit MaskedEdit(const QString& picture, QWidget* parent = nullptr);

    QString picture() const { return mask_.picture(); }
    void setPicture(const QString& picture);
    QChar promptChar() const { return mask_.prompt(); }
    void setPromptChar(QChar prompt);
    const MaskPicture& mask() const { return mask_; }

    // The picture with nothing typed ("__/__/____").
    QString emptyText() const { return mask_.emptyText(); }
    bool isBlank() const { return text() == mask_.emptyText(); }
    // Empties every slot.
    void clearEntry() { setText(QString()); }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void conform();
    void typeChar(QChar c);
    void clearSelection();
    void eraseBack();
    void eraseForward();
    void pasteText(const QString& text);
    void putText(const QString& text, int cursor);

    MaskPicture mask_;
    bool conforming_ = false;
};

} // namespace ui
