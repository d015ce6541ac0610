#include "platform/ui/alteracoes.h"

#include "platform/ui/comandos.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <memory>

namespace ui {

namespace {

// A menu bar keeps the focus once its keyboard use is over (a menu opened
// by Alt+letter and closed by Esc, with no control focused before it) and
// takes every Esc for itself: `filtro` watches the bars of `janela` (made
// by the time the window shows) for those keys.
void vigiaBarrasDeMenus(QWidget* janela, QObject* filtro)
{
    for (QMenuBar* barra : janela->findChildren<QMenuBar*>())
        if (barra->window() == janela)
            barra->installEventFilter(filtro);
}

// An Esc on a menu bar with no title lit (its keyboard use over) goes to
// `janela`, as it would from any control of it. True when it went.
bool repassaEscDaBarra(QWidget* janela, QObject* watched, QEvent* event)
{
    auto* barra = qobject_cast<QMenuBar*>(watched);
    if (!barra || event->type() != QEvent::KeyPress || barra->activeAction())
        return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (!ehEsc(tecla))
        return false;
    const std::unique_ptr<QKeyEvent> copia(tecla->clone());
    QCoreApplication::sendEvent(janela, copia.get());
    return true;
}

} // namespace

QString perguntaAbandonar()
{
    return QStringLiteral("Deseja abandonar as alterações ?");
}

GuardaAlteracoes::GuardaAlteracoes(QWidget* janela, Alteracoes regras)
    : QObject(janela), janela_(janela), regras_(std::move(regras))
{
    if (!regras_.sai)
        acompanhaDigitacao();
    janela->installEventFilter(this);
    vigiaBarrasDeMenus(janela, this);
}

void GuardaAlteracoes::acompanhaDigitacao()
{
    const auto marca = [this] { digitado_ = true; };
    for (auto* e : janela_->findChildren<QLineEdit*>())
        connect(e, &QLineEdit::textEdited, this, marca);
    for (auto* c : janela_->findChildren<QComboBox*>())
        connect(c, &QComboBox::activated, this, marca);
    for (auto* b : janela_->findChildren<QAbstractButton*>())
        if (b->isCheckable())
            connect(b, &QAbstractButton::clicked, this, marca);
    // A text box says nothing of who changed it: what changes while it has
    // the focus is the clerk's.
    for (auto* t : janela_->findChildren<QPlainTextEdit*>())
        connect(t, &QPlainTextEdit::textChanged, this, [this, t] { digitado_ = digitado_ || t->hasFocus(); });
    for (auto* t : janela_->findChildren<QTextEdit*>())
        connect(t, &QTextEdit::textChanged, this, [this, t] { digitado_ = digitado_ || t->hasFocus(); });
}

bool GuardaAlteracoes::pendentes() const
{
    return regras_.pendentes ? regras_.pendentes() : digitado_;
}

void GuardaAlteracoes::defineCancela(std::function<void()> cancela)
{
    regras_.cancela = std::move(cancela);
}

void GuardaAlteracoes::defineVolta(std::vector<QObject*> volta)
{
    regras_.volta = std::move(volta);
}

bool GuardaAlteracoes::podeDescartar()
{
    bool pode = false;
    // A failure to ask keeps what was typed.
    guarda(
        [&] {
            pode = regras_.pergunta
                       ? regras_.pergunta()
                       : msgBox(perguntaAbandonar(), MsgButtons::YesNo | MsgIcon::Question | MsgDefault::Second,
                                regras_.titulo)
                             == Answer::Yes;
        },
        regras_.titulo);
    return pode;
}

void GuardaAlteracoes::liberando(const std::function<void()>& passo)
{
    const QPointer<GuardaAlteracoes> vivo(this);   // the window may go with the step
    const bool antes = liberado_;
    liberado_ = true;
    guarda(passo, regras_.titulo);
    if (vivo)
        liberado_ = antes;
}

bool GuardaAlteracoes::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != janela_)
        return repassaEscDaBarra(janela_, watched, event);
    if (event->type() == QEvent::Show)
        vigiaBarrasDeMenus(janela_, this);
    if (liberado_)
        return false;
    if (event->type() == QEvent::Close) {
        // A window manager may deliver its close once more to a window that
        // its first close (answered) has hidden already: nothing is on the
        // screen to ask about.
        if (!janela_->isVisible())
            return false;
        if (regras_.sai) {
            // The exit closes the window itself when it may.
            event->ignore();
            liberando(regras_.sai);
            return true;
        }
        if (!pendentes())
            return false;
        event->ignore();
        if (event->spontaneous()) {
            // The window manager's close: asked once the close has been
            // delivered, not inside it (the question's own event loop
            // would let the window system deliver the close again); the
            // closes that come meanwhile are that same one.
            if (!perguntaAdiada_) {
                perguntaAdiada_ = true;
                QMetaObject::invokeMethod(
                    this,
                    [this] {
                        perguntaAdiada_ = false;
                        if (janela_->isVisible() && (!pendentes() || podeDescartar()))
                            liberando([this] { janela_->close(); });
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
        if (!podeDescartar())
            return true;
        event->accept();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    if (!ehEsc(tecla))
        return false;
    if (regras_.painel) {
        bool saiu = false;
        guarda([&] { saiu = regras_.painel(); }, regras_.titulo);
        if (saiu)
            return true;
    }
    if (regras_.sai) {
        liberando(regras_.sai);
        return true;
    }
    if (!pendentes())
        return regras_.volta && escVolta(tecla, *regras_.volta);
    if (podeDescartar()) {
        if (regras_.cancela)
            liberando(regras_.cancela);
        else
            liberando([this] { janela_->close(); });
    }
    return true;
}

GuardaAlteracoes* guardaAlteracoes(QWidget* janela, Alteracoes regras)
{
    return new GuardaAlteracoes(janela, std::move(regras));
}

GuardaAlteracoes* guardaDe(const QWidget* janela)
{
    return janela ? janela->findChild<GuardaAlteracoes*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

bool ehEsc(const QKeyEvent* tecla)
{
    return tecla->key() == Qt::Key_Escape && (tecla->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool escVolta(QKeyEvent* tecla, const std::vector<QObject*>& comandos)
{
    if (!ehEsc(tecla))
        return false;
    tecla->accept();
    executaPrimeiro(comandos);
    return true;
}

namespace {

// Esc of a window with no guard: its commands, as the guard would run them.
class EscDaJanela : public QObject {
public:
    EscDaJanela(QWidget* janela, std::vector<QObject*> comandos)
        : QObject(janela), janela_(janela), comandos_(std::move(comandos))
    {
        janela->installEventFilter(this);
        vigiaBarrasDeMenus(janela, this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != janela_)
            return repassaEscDaBarra(janela_, watched, event);
        if (event->type() == QEvent::Show)
            vigiaBarrasDeMenus(janela_, this);
        return event->type() == QEvent::KeyPress && escVolta(static_cast<QKeyEvent*>(event), comandos_);
    }

private:
    QWidget* janela_;
    std::vector<QObject*> comandos_;
};

} // namespace

void escVolta(QWidget* janela, std::initializer_list<QObject*> comandos)
{
    if (GuardaAlteracoes* guarda = guardaDe(janela))
        guarda->defineVolta(comandos);
    else
        new EscDaJanela(janela, comandos);
}

} // namespace ui
