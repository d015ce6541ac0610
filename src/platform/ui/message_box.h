#pragma once

#include "platform/ui/dialogs.h"

#include <QMessageBox>
#include <vector>

namespace ui {

// The window ui::msgBox shows: a QMessageBox with the buttons of `style` in
// Portuguese, its icon and default button, and Esc bound to Cancel (or to
// OK on a box with OK alone). After it closes, answer() tells which button
// closed it.
class MessageBox : public QMessageBox {
public:
    MessageBox(const QString& text, MsgStyle style, const QString& caption, QWidget* parent = nullptr);

    Answer answer() const;
    QAbstractButton* buttonFor(Answer a) const;   // null when the box has no such button

private:
    std::vector<Answer> answers_;
    std::vector<QAbstractButton*> buttons_;
};

} // namespace ui
