#pragma once

// What a close of a window and Esc do to what the clerk typed in it: the
// one rule of every window that holds typed changes before they are saved.
//
// While the window holds changes not saved (`pendentes`), a close by the
// window manager (Alt+F4, the title bar's button; QWidget::close() stands
// for it) and a plain Esc that no control of the window took for itself
// ask first: the window's own Cancelar question, or "Deseja abandonar as
// alterações ?" (Sim/Não, Não pressed by Enter). "Não" leaves the window
// as it was, everything typed in place (the window manager's own close is
// asked just after it was delivered, once however often the window system
// delivers it); "Sim" lets the close go on, and
// makes Esc run the window's Cancelar (`cancela`, or the close when it has
// none). With nothing pending, the close and Esc go on as the window has
// them.
//
// A window that saves on its exit (`sai`) has its close and its Esc run that
// exit instead: it saves, and closes the window itself when it could.
//
// Before any of this, Esc leaves a panel or a search open in the window
// (`painel`), as the panel's own button would.
//
// Esc is the window's wherever the focus is in it: the window's menu bar,
// which keeps the focus once its keyboard use is over (a menu opened by
// Alt+letter and closed), hands the key on to the window.
//
// With nothing pending, Esc runs the first of the window's `volta` commands
// that can be used now (an enabled menu item, or an enabled button shown in
// its window), as a click on it would, questions included; while none can
// be used the key does nothing. A window lists its cancels first (of a
// panel, of a query) and its return last, so Esc leaves what is being done
// before it leaves the window; commands that would lose typed text without
// asking are not listed. A window without `volta` lets Esc go on as it has
// it. A window that holds nothing to guard gets the same from escVolta().
//
// The register windows get their guard from their base
// (app::CadastroBase); any other window makes its own with
// guardaAlteracoes().

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

class QKeyEvent;
class QWidget;

namespace ui {

// The question of a window that has none of its own.
QString perguntaAbandonar();   // "Deseja abandonar as alterações ?"

struct Alteracoes {
    // Whether the window holds changes not saved. None: whether the clerk
    // has typed in a field, chosen from a list or clicked a check box or an
    // option of the window since it was made (the text the window itself
    // puts in its fields does not count).
    std::function<bool()> pendentes;
    // The window's own question; answers whether the changes may go.
    // None: perguntaAbandonar() with the caption `titulo`.
    std::function<bool()> pergunta;
    QString titulo;
    // What Esc does once the changes may go: the window's Cancelar.
    // None: the window closes.
    std::function<void()> cancela;
    // For a window that saves on its exit: that exit (it closes the window
    // itself, or keeps it open with the reason shown). When set, the close
    // and Esc run it and ask nothing.
    std::function<void()> sai;
    // What Esc leaves first, before the window: a panel or a search open in
    // it, closed as its own button would, asking nothing. Answers whether
    // there was one. None: there is none.
    std::function<bool()> painel;
    // What Esc runs with nothing pending: the first of these that can be
    // used now (an empty list: Esc does nothing). None: Esc goes on as the
    // window has it.
    std::optional<std::vector<QObject*>> volta;
};

class GuardaAlteracoes : public QObject {
    Q_OBJECT

public:
    // `janela` owns the guard.
    GuardaAlteracoes(QWidget* janela, Alteracoes regras);

    // Whether the window holds changes not saved now.
    bool pendentes() const;

    // Whether the clerk has typed in a field, chosen from a list or clicked
    // a check box or an option of the window since it was made or since
    // esquece(); the default `pendentes`.
    bool digitado() const { return digitado_; }
    // What was typed so far is saved (or used): digitado() starts again.
    void esquece() { digitado_ = false; }

    // Whether the window saves on its exit (its close and Esc save).
    bool salvaAoSair() const { return bool(regras_.sai); }

    // Replaces the window's Cancelar.
    void defineCancela(std::function<void()> cancela);
    // Replaces what Esc runs with nothing pending (Alteracoes::volta).
    void defineVolta(std::vector<QObject*> volta);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void acompanhaDigitacao();
    // Whether the changes may go (the question, answered).
    bool podeDescartar();
    // Runs `passo` letting the closes it makes through.
    void liberando(const std::function<void()>& passo);

    QWidget* janela_;
    Alteracoes regras_;
    bool digitado_ = false;
    bool liberado_ = false;
    bool perguntaAdiada_ = false;   // a close by the window manager waits for its answer
};

// Gives `janela` its guard.
GuardaAlteracoes* guardaAlteracoes(QWidget* janela, Alteracoes regras);

// The guard of `janela`, null when it has none.
GuardaAlteracoes* guardaDe(const QWidget* janela);

// Whether `tecla` is a plain Esc (the keypad's too): the key that leaves
// what is being done in any window.
bool ehEsc(const QKeyEvent* tecla);

// A plain Esc runs the first of `comandos` that can be used now (an enabled
// menu item, or an enabled button shown in its window), as a click on it
// would, questions included. True when the key was a plain Esc (consumed
// either way, also while none can be used).
bool escVolta(QKeyEvent* tecla, const std::vector<QObject*>& comandos);

// Esc in `janela` runs the first of `comandos` that can be used now, as
// escVolta() says: through the window's guard when it has one (its
// Alteracoes::volta, once nothing is pending), by itself otherwise. Null
// entries are skipped.
void escVolta(QWidget* janela, std::initializer_list<QObject*> comandos);

} // namespace ui
