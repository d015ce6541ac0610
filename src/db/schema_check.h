#pragma once

#include "platform/data/file/file_ops.h"

#include <QString>
#include <functional>
#include <vector>

namespace data { class Database; }

namespace db {

// What the schema check needs of the window that shows its progress (the
// start panel at start-up; a recorder in tests).
class CheckPanel {
public:
    virtual ~CheckPanel() = default;
    virtual QString progressText() const = 0;
    // Replaces the progress box's text and shows it at once.
    virtual void setProgressText(const QString& text) = 0;
    virtual void beep() = 0;
    virtual void setBusy(bool busy) = 0;                 // the hourglass pointer
    // A message box with the critical icon, one OK button and the product's caption.
    virtual void critical(const QString& message) = 0;
    // Ends the program; in production it does not return.
    virtual void endProgram() = 0;
};

// One step of the schema check: its texts and its work on the open database.
// The work returns normally when the table (or column) is in place.
struct CheckStep {
    QString opening;
    QString table;
    std::function<void(data::Database&)> work;
};

// The 33 steps in their order: the creator of each table and the four
// add-field upgrades.
const std::vector<CheckStep>& checkSteps();

// Creates a table of the catalogue when it is missing; when it exists,
// creates the catalogued indexes it lacks (those whose fields it has) and
// changes nothing else. A unique index its rows break is refused (3022)
// with indiceNaoRefeito()'s text.
void criaTabela(data::Database& db, const QString& table);
// What the clerk is told of the index stored as `nomeGuardado`
// ("<tabela>$<índice>") that could not be made over the table's rows: the
// keys its rows repeat, and what was done.
QString indiceNaoRefeito(data::Database& db, const QString& nomeGuardado);
// Adds one column when the table lacks it.
void adicionaCampo(data::Database& db, const QString& table, const QString& field);

// Whether the file's columns are known current, by one read: the start-up
// upgrades of this program completed on it and none of its definitions
// changed since (a table or column made, changed or dropped by any program
// clears it). The column checks of the schema check and of the upgrades
// are left out on such a file; the tables and indexes are still looked at.
bool colunasEmDia(data::Database& db);
// Marks the file's columns current as its definitions stand now; the
// upgrades call it once they have found every column in place.
void marcaColunasEmDia(data::Database& db);

enum class CheckOutcome {
    Done,         // every step ran
    Repaired,     // the file was damaged and has been repaired; the steps stop there
    Stopped,      // the database could not be opened; the panel was told why
    Ended,        // another workstation holds the file alone; the program was told to end
};

// The schema check of every start: opens the database in `caminhoDados`,
// looks it over for damage and runs every step, showing each one's opening
// text, beeping after it and showing its closing text ("Tabela X OK !", or
// the failure's number and description), newest on top. `semDanos`: the
// file was looked over in this start and found sound, through a handle kept
// open since; the look is not made again.
CheckOutcome Verifica_Base(const QString& caminhoDados, CheckPanel& panel, bool semDanos = false);

// The database file and its compaction copy in a data folder.
QString databasePath(const QString& caminhoDados);
QString compactionCopyPath(const QString& caminhoDados);

// Repairs and compacts the database in place: works into "DRAVIKBACK.MDB",
// checks it and puts it in place of "DRAVIK.MDB" in one rename. Answers
// what the repair could not keep. Where the file's list of tables cannot
// be read, the tables are those of the catalogue and their rows are looked
// for on every page of the file.
data::RepairReport Repara_Compacta(const QString& caminhoDados);
// True when the file at the data folder's name, which the engine does not
// take for one of ours, is the shop's with its first page damaged (judged
// by its rows against the catalogue's tables): the repair takes it.
bool ehBaseComPrimeiraPaginaDanificada(const QString& caminhoDados);
// Compacts the database in place the same way (a file made in this start).
void Compacta(const QString& caminhoDados);

} // namespace db
