#pragma once

#include <QDate>
#include <QString>
#include <optional>

namespace app {

// What the start-up sequence needs of the main window. The sale window
// implements it; tests use a recording stand-in.
class JanelaInicial {
public:
    virtual ~JanelaInicial() = default;

    // The start panel and its progress box.
    virtual void mostraPainelInicial() = 0;
    virtual QString textoCarregando() const = 0;
    virtual void setTextoCarregando(const QString& text) = 0;   // shown within a moment
    virtual void setOcupado(bool busy) = 0;                    // the hourglass pointer
    virtual void bipe() = 0;
    virtual void pausa(int milliseconds) = 0;

    // The steps that belong to the window.
    virtual bool TelaLogin() = 0;          // false when the user chose to leave
    virtual void IniciaDatas() = 0;        // binds the window's tables
    virtual void Carrega_Config() = 0;     // the configuration cache and paper menus
    virtual void mostraDica() = 0;         // the tips window
    virtual void AbreLinhaProdutos() = 0;  // the product-line presentation
    virtual void mostraOutrosTitulos() = 0;
    virtual void desligaTimer() = 0;
    virtual bool temPermissaoSistema() = 0;   // right 1 of the logged-in user (shows its refusal)
    virtual void preparaVenda() = 0;       // grid, stores, sale codes, last sale

    // Restores the data folder from the backup in the folder `origem`,
    // with the database held alone; throws what stops it (the data folder
    // then stays as it was). A window that cannot restore refuses (3219).
    virtual void restauraBackup(const QString& origem);

    // Ends the program; the sequence stops when this returns.
    virtual void encerra() = 0;
    // Messages of the sequence itself ("53 - ..." and the like).
    virtual void mensagem(const QString& text, bool critica) = 0;
};

// The start-up sequence of the main window's first timer tick, run once.
// The database file is created (and compacted) when missing, the schema
// checked, the configuration row completed, older files upgraded, the user
// logged in, the window's tables bound, the configuration cached, the tips
// and product-line windows shown when due, right 1 checked and the sale
// window loaded. `hoje` is the date the schedules compare with.
void SequenciaInicial(JanelaInicial& janela, const QDate& hoje = QDate::currentDate());

// Schedule files of the data folder: the tips window's and the product-line
// window's.
inline constexpr const char* kDicaven = "DICAVEN.TXT";
inline constexpr const char* kPravven = "PRAVVEN.TXT";

// The first line of the schedule `nome` of the data folder (a plain file of
// that name, letters of any case; a link of that name is never read): ""
// for an empty file, nothing when there is no such file. Throws
// data::Error when it cannot be read.
std::optional<QString> leAgenda(const char* nome);

// Writes the schedule `nome` anew with one line, through the held data
// folder: a link of that name is replaced as a link, never written
// through. Throws data::Error when it cannot be written.
void gravaAgenda(const char* nome, const QString& linha);

} // namespace app
