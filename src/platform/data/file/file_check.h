// The check of a whole database file before it is trusted as a copy of
// one (file_check.cpp): what a backup keeps and a restore installs.
#pragma once

#include <QString>
#include <QStringList>

namespace data {

// What a look at a whole database file found: `number` is 0 for a sound
// file, else the error a caller raises for it (3343 not one of our
// databases, 3224 damaged or cut short, 3078 a required table missing),
// with `detail` naming the table or the fault.
struct FileCheck {
    int number = 0;
    QString detail;
    bool sound() const { return number == 0; }
};

// Checks a database file before it is trusted as a copy of one: its size is
// at least the page size times the page count that its header records (the
// engine never reads what follows), or,
// where the engine counts the pages from the file's length (a count not
// written by the header's last change, or 0), whole pages (a file cut
// short by even a byte fails, though the engine would read it), it
// carries this layer's application id, and it passes wherever the engine's
// own full consistency check (PRAGMA integrity_check) passes it as a
// connection that may write makes it, with this layer's collations and
// functions: every CREATE of its schema parses, every row keeps the NOT
// NULL and CHECK constraints and the column-type rule, every tree and page
// is whole. Its pages are read and checked here, and the rows of the
// tables this layer made held to their columns' rules on them; the other
// tables, and a value whose rules are the engine's to settle, get the
// engine's own check of the table; all spread over as many threads as
// there are processors. A file in WAL mode gets the engine's check alone.
// The tests WholeFileCheck.NoFileTheEngineRefusesIsPassed and
// ValueRules.EachFileOfRandomValuesIsCheckedAsTheEngineChecksIt compare it
// with the engine's check on files damaged at random and on files of
// random values; WholeFileCheck.ARealThatIsNotANumberInAnIndexIsChecked-
// AsTheEngineChecksIt, .AFieldOfAReservedTypeIsReadAsTheEngineReadsIt and
// .AHeaderWhosePageCountIsNotValidIsReadAsTheEngineReadsIt on values the
// engine reads otherwise than it stores them, and on headers. It holds every table named in
// `requiredTables` (letters of any case). The file is opened for writing
// (3051 when it cannot be), as the checked copy of a backup or a restore
// is private to it, but nothing is written, but for the WAL of a file in
// WAL mode, which the engine folds into the file. The file is reached as
// the engine reaches it (engine_files.h). Its `detail` names the file
// `shownAs` when given (the file the caller copied it from).
FileCheck checkDatabaseFile(const QString& path, const QStringList& requiredTables = {}, const QString& shownAs = {});

// Throws the error of a file that fails checkDatabaseFile().
void requireSoundDatabase(const QString& path, const QStringList& requiredTables = {});

// True when checkDatabaseFile() finds nothing wrong.
bool isSoundDatabase(const QString& path, const QStringList& requiredTables = {});

} // namespace data
