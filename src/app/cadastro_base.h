#pragma once

// What every register window (products, fichas, employees, sale codes,
// natures) shares: browse and edit modes with the commands each mode
// enables, previous/next with their messages, the Up-arrow stops of the
// field walk and the save's lock-retry question.
// Each window keeps its own controls and procedures; it declares once which
// command belongs to which mode and then calls entraConsulta()/entraEdicao()
// where its procedures switch mode. In edit mode the window holds an entry
// not saved: a close by the window manager and Esc ask before dropping it
// (ui::GuardaAlteracoes); agreed, the close goes on and Esc runs the
// window's Cancelar (cancelaCom).

#include <QObject>
#include <QString>
#include <functional>
#include <initializer_list>
#include <utility>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace ui { class GuardaAlteracoes; }

namespace data { class Database; class Recordset; }
namespace ui { class KeyedToolBar; }

namespace app {

enum class Modo { Consulta, Edicao };

// What a mode does with one command: switch it on, off, or leave it as it is.
enum class Chave { Liga, Desliga, Mantem };

class CadastroBase : public QObject {
    Q_OBJECT

public:
    // `janela` owns the helper.
    explicit CadastroBase(QWidget* janela);

    QWidget* janela() const;

    // --- Commands by mode ---
    // How a command (menu item, toolbar button) is switched in browse mode
    // and in edit mode. A later rule for the same command replaces the
    // earlier one.
    void regra(QAction* comando, Chave naConsulta, Chave naEdicao);
    void regra(std::initializer_list<QAction*> comandos, Chave naConsulta, Chave naEdicao);
    // A whole menu: its title and every item in it (shortcut keys included,
    // which a disabled menu title alone would leave working).
    void regra(QMenu* menu, Chave naConsulta, Chave naEdicao);
    // Toolbar buttons by position (1 = the first).
    void regra(ui::KeyedToolBar* barra, std::initializer_list<int> botoes, Chave naConsulta,
               Chave naEdicao);

    // Switches the commands to browse mode / edit mode as the rules say.
    void entraConsulta();
    void entraEdicao();
    Modo modo() const { return modo_; }

    // --- Leaving an entry ---
    // The window's Cancelar (its "Limpar" command): what Esc runs in edit
    // mode once the clerk has agreed to drop what was typed. Without one,
    // Esc so agreed closes the window.
    void cancelaCom(QAction* cancelar);

    // --- Fields ---
    // Enables or disables each of `campos` (null entries are skipped).
    static void habilita(std::initializer_list<QWidget*> campos, bool ligado);

    // --- Command wiring (every handler runs through ui::guarda) ---
    // Runs `comando` when the action is triggered.
    void liga(QAction* acao, std::function<void()> comando);

    // --- Opening ---
    // Runs `primeira` once, when the window is first shown; every later
    // showing or activation only restores a minimized window.
    void aoAbrir(std::function<void()> primeira);
    bool jaAtivado() const { return jaAtivado_; }

    // --- Field walk ---
    // The Up arrow in `campo` goes to `anterior` only while it is enabled;
    // otherwise (or when `anterior` is null) the key is swallowed and the
    // focus stays. Enter and the rest of the walk stay with ui::FieldWalk.
    void voltaSoPara(QWidget* campo, QWidget* anterior);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Regra {
        QAction* comando;
        Chave consulta;
        Chave edicao;
    };
    void aplica(Modo m);
    // The guard of the window's entries, made with the first rule, Cancelar
    // or edit mode (a window with no modes has none).
    ui::GuardaAlteracoes* guardaDaEntrada();

    std::vector<Regra> regras_;
    std::vector<std::pair<QWidget*, QWidget*>> voltas_;
    std::function<void()> primeira_;
    Modo modo_ = Modo::Consulta;
    bool jaAtivado_ = false;
    ui::GuardaAlteracoes* guarda_ = nullptr;
};

// --- Previous and next ---

// The messages of a register's previous/next commands (information icon,
// caption titulo()).
struct TextosNavegacao {
    QString vazio;                                     // e.g. "Cadastro de Fichas está Vazio !"
    QString inicio = QStringLiteral("Início do Arquivo");
    QString fim = QStringLiteral("Fim de Arquivo");
    bool bipa = false;          // beep before the start/end message
    bool releNoVazio = false;   // re-read the recordset when it is empty
};

// One row back in the recordset's current order. Before the first row:
// an empty recordset shows `vazio` and answers false (nothing to show);
// otherwise (beep,) `inicio` and back to the first row. Answers true when
// the current row is to be shown.
bool anterior(data::Recordset& rs, const TextosNavegacao& textos);
// The mirror: past the last row, `fim` and back to the last row.
bool proximo(data::Recordset& rs, const TextosNavegacao& textos);

// --- Saving ---

// The lock question of a register's save: `aviso`, a line break and
// "Tentar gravação novamente ?".
QString perguntaDeBloqueio(const QString& aviso);

// Writes `trabalho` all or nothing, waiting a bounded time for other
// workstations; while they still hold the file it asks
// perguntaDeBloqueio(aviso) (Yes tries again). Answers false when the user
// answered No (nothing was written). Other errors are thrown after the
// rollback, with their number (3022, 3167, ...) for the caller to test.
bool gravaComPergunta(data::Database& db, const std::function<void()>& trabalho,
                      const QString& aviso);

} // namespace app
