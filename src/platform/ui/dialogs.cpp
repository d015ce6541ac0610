/*
 * Builds and runs the program's modal boxes. A MsgStyle becomes a list of answers, a QMessageBox
 * button is added for each at the same index, and that shared index turns the clicked button back
 * into an answer. msgBox, inputBox and showModal first ask for an active test script and, when
 * there is one, hand it the call and open no window. An empty caption falls back to the
 * application title held here.
 */
#include "platform/ui/dialogs.h"

#include "platform/ui/message_box.h"
#include "platform/ui/regras_janela.h"
#include "platform/ui/testing.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGridLayout>
#include <QInputDialog>
#include <QPushButton>
#include <QSpacerItem>
#include <vector>

namespace ui {

namespace {

// The order counts: the default button is an index into this list, and MessageBox::answer() falls
// back on its last entry. YesNo gives Yes at 0 and No at 1, so MsgDefault::Second means No.
std::vector<Answer> buttonsOf(MsgButtons b)
{
    switch (b) {
    case MsgButtons::Ok: return {Answer::Ok};
    case MsgButtons::OkCancel: return {Answer::Ok, Answer::Cancel};
    case MsgButtons::AbortRetryIgnore: return {Answer::Abort, Answer::Retry, Answer::Ignore};
    case MsgButtons::YesNoCancel: return {Answer::Yes, Answer::No, Answer::Cancel};
    case MsgButtons::YesNo: return {Answer::Yes, Answer::No};
    case MsgButtons::RetryCancel: return {Answer::Retry, Answer::Cancel};
    }
    // Reached only by a number outside the enumeration. The list is therefore never empty, which
    // the constructor's buttons_[0] and answer()'s back() rely on.
    return {Answer::Ok};
}

// The role guides where the platform's style places a button and how QMessageBox looks for an
// escape button. It does not decide the answer, so two buttons may share one.
QMessageBox::ButtonRole roleOf(Answer a)
{
    switch (a) {
    case Answer::Ok: return QMessageBox::AcceptRole;
    case Answer::Yes: return QMessageBox::YesRole;
    case Answer::No: return QMessageBox::NoRole;
    case Answer::Cancel: return QMessageBox::RejectRole;
    case Answer::Abort: return QMessageBox::RejectRole;
    case Answer::Retry: return QMessageBox::AcceptRole;
    case Answer::Ignore: return QMessageBox::AcceptRole;
    }
    return QMessageBox::AcceptRole;
}

QMessageBox::Icon iconOf(MsgIcon i)
{
    switch (i) {
    case MsgIcon::None: return QMessageBox::NoIcon;
    case MsgIcon::Critical: return QMessageBox::Critical;
    case MsgIcon::Question: return QMessageBox::Question;
    case MsgIcon::Exclamation: return QMessageBox::Warning;
    case MsgIcon::Information: return QMessageBox::Information;
    }
    return QMessageBox::NoIcon;
}

// Lines may be broken by CR alone, CR LF or LF.
QString displayText(QString text)
{
    // The pair goes first: otherwise "a\r\nb" would become two line breaks instead of one.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

QString captionOr(const QString& caption)
{
    return caption.isEmpty() ? applicationTitle() : caption;
}

// A box's title bar: its title and a close button, nothing to minimise or
// maximise.
constexpr Qt::WindowFlags FlagsDeCaixa = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint;

// The width a title bar needs for the whole title in the bold font window
// managers draw titles in, with room for the close button and margins.
int larguraDoTitulo(const QWidget* box)
{
    // Bold is set on a copy, so the box keeps its own font. The title must already be set when
    // this runs.
    QFont fonte = box->font();
    fonte.setBold(true);
    return QFontMetrics(fonte).horizontalAdvance(box->windowTitle()) + 80;
}

} // namespace

namespace {
QString& tituloDoPrograma()
{
    static QString titulo;
    return titulo;
}
} // namespace

QString applicationTitle()
{
    // Setting an empty title brings the application name back.
    return tituloDoPrograma().isEmpty() ? QGuiApplication::applicationName() : tituloDoPrograma();
}

void setApplicationTitle(const QString& title) { tituloDoPrograma() = title; }

QString buttonText(Answer button)
{
    switch (button) {
    case Answer::Ok: return QStringLiteral("OK");
    case Answer::Cancel: return QStringLiteral("Cancelar");
    case Answer::Abort: return QStringLiteral("&Anular");
    case Answer::Retry: return QStringLiteral("&Repetir");
    case Answer::Ignore: return QStringLiteral("&Ignorar");
    case Answer::Yes: return QStringLiteral("&Sim");
    case Answer::No: return QStringLiteral("&Não");
    }
    return {};
}

MessageBox::MessageBox(const QString& text, MsgStyle style, const QString& caption, QWidget* parent)
    : QMessageBox(parent), answers_(buttonsOf(style.buttons))
{
    instalaRegrasDeJanela();
    setWindowTitle(captionOr(caption));
    setTextFormat(Qt::PlainText);
    setText(displayText(text));
    setIcon(iconOf(style.icon));
    for (Answer a : answers_)
        buttons_.push_back(addButton(ui::buttonText(a), roleOf(a)));
    // The enumeration's values are multiples of 256, so Second (256) gives index 1 and Third (512)
    // index 2. An index past the last button falls back to the first: Third on a Yes/No box gives
    // 2, which is not below 2, so Yes is the default.
    const size_t def = size_t(style.defaultButton) / 256;
    setDefaultButton(static_cast<QPushButton*>(buttons_[def < buttons_.size() ? def : 0]));
    // Esc and the close box need a button to stand for. Without a Cancel or a lone button, as with
    // Yes/No, QMessageBox looks for one by role.
    if (QAbstractButton* cancel = buttonFor(Answer::Cancel))
        setEscapeButton(cancel);
    else if (answers_.size() == 1)
        setEscapeButton(buttons_[0]);
    // Changing the flags hides a window already on screen, so this is done before the box is
    // shown.
    setWindowFlags(FlagsDeCaixa);
    // A short message still leaves its title whole.
    if (auto* grade = qobject_cast<QGridLayout*>(layout()))
        grade->addItem(new QSpacerItem(larguraDoTitulo(this), 0, QSizePolicy::Fixed, QSizePolicy::Fixed),
                       grade->rowCount(), 0, 1, grade->columnCount());
}

QAbstractButton* MessageBox::buttonFor(Answer a) const
{
    for (size_t i = 0; i < answers_.size(); ++i)
        if (answers_[i] == a)
            return buttons_[i];
    return nullptr;
}

// Meant for after exec(). With no clicked button, a box without Cancel answers its last button, so
// Yes/No gives No.
Answer MessageBox::answer() const
{
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (clickedButton() == buttons_[i])
            return answers_[i];
    // Closed without a button (Esc, the close box): the box's way out.
    for (Answer a : answers_)
        if (a == Answer::Cancel)
            return a;
    return answers_.back();
}

Answer msgBox(const QString& text, MsgStyle style, const QString& caption)
{
    if (auto* script = testing::Script::active())
        return script->onMessage(text, style, caption);
    MessageBox box(text, style, caption, QApplication::activeWindow());
    box.exec();
    return box.answer();
}

bool confirmaPerda(const QString& text, const QString& caption)
{
    // Anything but Yes, closing the box included, counts as a refusal.
    return msgBox(text, MsgButtons::YesNo | MsgIcon::Question | MsgDefault::Second, caption) == Answer::Yes;
}

QString inputBox(const QString& prompt, const QString& caption, const QString& defaultText)
{
    if (auto* script = testing::Script::active())
        return script->onInput(prompt, caption, defaultText);

    instalaRegrasDeJanela();
    QInputDialog box(QApplication::activeWindow(), FlagsDeCaixa);
    box.setWindowTitle(captionOr(caption));
    // Comes after setWindowTitle, since the width is measured from the title.
    box.setMinimumWidth(larguraDoTitulo(&box));
    box.setLabelText(displayText(prompt));
    box.setTextValue(defaultText);
    box.setOkButtonText(buttonText(Answer::Ok));
    box.setCancelButtonText(buttonText(Answer::Cancel));
    // Cancelling gives a null string, which compares equal to an empty line accepted with OK.
    if (box.exec() != QDialog::Accepted)
        return {};
    return box.textValue();
}

// The caller keeps the dialog, so its fields can still be read after it closes.
int showModal(QDialog& dialog)
{
    if (auto* script = testing::Script::active())
        return script->onModal(dialog);
    instalaRegrasDeJanela();
    return dialog.exec();
}

} // namespace ui
