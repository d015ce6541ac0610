/*
 * Switches a register window's commands between browse and edit mode from a table of rules, and
 * steps through a recordset with messages at either end. The rules gathered by regra() take effect
 * only when entraConsulta() or entraEdicao() runs aplica(), so a window declares them first and
 * enters a mode afterwards. One event filter serves both the window, for its first showing, and
 * the fields given to voltaSoPara(). The free functions at the end keep no state and work on the
 * recordset or database passed in.
 */
#include "app/cadastro_base.h"

#include "app/gravacao.h"
#include "platform/data/recordset.h"
#include "platform/os/desktop.h"
#include "platform/ui/alteracoes.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/erros.h"
#include "platform/ui/toolbar.h"
#include "app/titulo.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QWidget>
#include <algorithm>

namespace app {

CadastroBase::CadastroBase(QWidget* janela) : QObject(janela)
{
    janela->installEventFilter(this);
}

ui::GuardaAlteracoes* CadastroBase::guardaDaEntrada()
{
    // The lambda reads modo_ each time it is called, so a change of mode needs no call to the
    // guard.
    if (!guarda_)
        guarda_ = ui::guardaAlteracoes(janela(), {[this] { return modo_ == Modo::Edicao; }, {}, titulo(), {}, {}});
    return guarda_;
}

void CadastroBase::cancelaCom(QAction* cancelar)
{
    // The QPointer turns null if the action is destroyed first, and a disabled action is not
    // triggered; in both cases the callback does nothing.
    guardaDaEntrada()->defineCancela([cancelar = QPointer<QAction>(cancelar)] {
        if (cancelar && cancelar->isEnabled())
            cancelar->trigger();
    });
}

QWidget* CadastroBase::janela() const
{
    // The cast holds because the constructor takes only a QWidget as parent; the helper must not
    // be given a parent of another kind.
    return static_cast<QWidget*>(parent());
}

void CadastroBase::regra(QAction* comando, Chave naConsulta, Chave naEdicao)
{
    if (!comando)
        return;
    guardaDaEntrada();   // a window with modes holds entries in edit mode
    // Replacing the rule in place keeps one entry per command, so aplica() cannot meet two rules
    // that disagree about the same action.
    auto it = std::find_if(regras_.begin(), regras_.end(),
                           [comando](const Regra& r) { return r.comando == comando; });
    if (it != regras_.end())
        *it = {comando, naConsulta, naEdicao};
    else
        regras_.push_back({comando, naConsulta, naEdicao});
}

void CadastroBase::regra(std::initializer_list<QAction*> comandos, Chave naConsulta, Chave naEdicao)
{
    for (QAction* c : comandos)
        regra(c, naConsulta, naEdicao);
}

void CadastroBase::regra(QMenu* menu, Chave naConsulta, Chave naEdicao)
{
    if (!menu)
        return;
    regra(menu->menuAction(), naConsulta, naEdicao);
    // Only the items in the menu at this moment get a rule; an action added later needs a call of
    // its own.
    for (QAction* item : menu->actions()) {
        if (item->isSeparator())
            continue;
        if (item->menu())
            regra(item->menu(), naConsulta, naEdicao);
        else
            regra(item, naConsulta, naEdicao);
    }
}

void CadastroBase::regra(ui::KeyedToolBar* barra, std::initializer_list<int> botoes, Chave naConsulta,
                         Chave naEdicao)
{
    for (int b : botoes)
        regra(barra->button(b), naConsulta, naEdicao);
}

void CadastroBase::aplica(Modo m)
{
    if (m == Modo::Edicao)
        guardaDaEntrada();
    modo_ = m;
    for (const Regra& r : regras_) {
        const Chave c = m == Modo::Consulta ? r.consulta : r.edicao;
        // With Liga for browse and Mantem for edit, entering edit mode leaves the command as it
        // last was. The rules hold plain pointers, so an action must outlive the last change of
        // mode.
        if (c != Chave::Mantem)
            r.comando->setEnabled(c == Chave::Liga);
    }
}

void CadastroBase::entraConsulta()
{
    aplica(Modo::Consulta);
}

void CadastroBase::entraEdicao()
{
    aplica(Modo::Edicao);
}

void CadastroBase::habilita(std::initializer_list<QWidget*> campos, bool ligado)
{
    for (QWidget* w : campos)
        if (w)
            w->setEnabled(ligado);
}

void CadastroBase::liga(QAction* acao, std::function<void()> comando)
{
    // Passing this as the context ends the connection when the helper is destroyed.
    connect(acao, &QAction::triggered, this, [comando = std::move(comando)] { ui::guarda(comando); });
}

void CadastroBase::aoAbrir(std::function<void()> primeira)
{
    primeira_ = std::move(primeira);
}

void CadastroBase::voltaSoPara(QWidget* campo, QWidget* anterior)
{
    if (!campo)
        return;
    voltas_.emplace_back(campo, anterior);
    // Installed (again) last, so it sees the key before the field walk.
    campo->removeEventFilter(this);
    campo->installEventFilter(this);
}

bool CadastroBase::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parent()) {
        if (event->type() == QEvent::Show || event->type() == QEvent::WindowActivate) {
            auto* w = janela();
            if (w->isMinimized())
                w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
            if (!jaAtivado_ && event->type() == QEvent::Show) {
                // Set before the procedure runs, so that another Show event arriving while it
                // works, for instance during a message box, does not start it again.
                jaAtivado_ = true;
                if (primeira_)
                    ui::guarda(primeira_);
            }
        }
        // The window's own events are only observed; false lets the window go on handling them.
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return false;
    auto* campo = qobject_cast<QWidget*>(watched);
    auto it = std::find_if(voltas_.begin(), voltas_.end(),
                           [campo](const auto& v) { return v.first == campo; });
    if (it == voltas_.end())
        return false;
    auto* tecla = static_cast<QKeyEvent*>(event);
    // Arrows on the numeric keypad carry KeypadModifier and count as plain arrows; with Shift,
    // Ctrl or Alt the key goes on to the field.
    if ((tecla->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    auto* lista = qobject_cast<QComboBox*>(campo);
    // A combo box that is not editable uses Up to change its choice, so there Left is the key that
    // steps back.
    const int volta = lista && !lista->isEditable() ? Qt::Key_Left : Qt::Key_Up;
    if (tecla->key() != volta)
        return false;
    QWidget* anterior = it->second;
    if (anterior && anterior->isEnabled() && anterior->isVisible())
        anterior->setFocus(Qt::BacktabFocusReason);
    return true;
}

namespace {

void informa(const QString& texto)
{
    ui::msgBox(texto, ui::MsgButtons::Ok | ui::MsgIcon::Information, titulo());
}

// Shared by both directions: `volta` steps back into the recordset from the
// end it fell off.
bool passo(data::Recordset& rs, const TextosNavegacao& t, bool paraTras)
{
    // A recordset already off this end is not moved again; it goes straight to the tests below.
    const bool fora = paraTras ? rs.bof() : rs.eof();
    if (!fora) {
        if (paraTras)
            rs.movePrevious();
        else
            rs.moveNext();
    }
    if (!(paraTras ? rs.bof() : rs.eof()))
        return true;
    // Being past both ends at once means there are no rows, so there is nothing to step back to.
    if (paraTras ? rs.eof() : rs.bof()) {
        informa(t.vazio);
        if (t.releNoVazio)
            rs.refresh();
        return false;
    }
    if (t.bipa)
        os::beep();
    if (paraTras) {
        informa(t.inicio);
        rs.moveNext();
    } else {
        // On the last of three rows, moveNext() reaches the end and this step returns to row 3
        // before the message appears; the caller then shows row 3 again.
        rs.movePrevious();
        informa(t.fim);
    }
    return true;
}

} // namespace

bool anterior(data::Recordset& rs, const TextosNavegacao& textos)
{
    return passo(rs, textos, true);
}

bool proximo(data::Recordset& rs, const TextosNavegacao& textos)
{
    return passo(rs, textos, false);
}

QString perguntaDeBloqueio(const QString& aviso)
{
    return aviso + u'\r' + perguntaTentarNovamente();
}

bool gravaComPergunta(data::Database& db, const std::function<void()>& trabalho, const QString& aviso)
{
    // The transaction and the repeated attempts are left to gravaTudoOuNada(); this adds only the
    // wording of the question.
    return gravaTudoOuNada(db, trabalho, perguntaDeBloqueio(aviso));
}

} // namespace app
