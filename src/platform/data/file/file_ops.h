#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace data {

// --- Operations on a whole database file (each takes the file alone for its
// whole run) ---
// Both are refused (3219) inside a transaction. Database handles of this
// process go on with the new file; its recordsets opened before are closed
// with the old one (Recordset::isOpen).

// Rewrites the file compactly: copies it into `copyPath`, checks the copy,
// then atomically puts it in place of the original. The original stays
// untouched until that last step.
void compactDatabase(const QString& path, const QString& copyPath = {});
// What a repair could not keep.
struct RepairReport {
    // The indexes and triggers that could not be made again over the rows
    // saved (a unique index that they break), by their stored names.
    QStringList notRebuilt;
    // A table whose rows could not all be read: how many it held that are
    // not in the new file, and whether a stretch of it was lost whose rows
    // could not even be counted.
    struct Loss {
        QString table;
        qint64 rows = 0;
        bool uncounted = false;
        qint64 kept = 0;   // the rows of the table the new file holds
    };
    std::vector<Loss> losses;   // in the file's order of tables
    // Rows read whole whose pages could not tell which of several tables
    // of alike columns they are of: kept in the new file, in a table of
    // their own (`table`), the tables they may be of in `couldBe`.
    struct SetApart {
        QString table;
        QStringList couldBe;
        qint64 rows = 0;
    };
    std::vector<SetApart> setApart;
    // Rows found on pages no table's tree reaches that the table's index
    // says were deleted before the damage: left out, by table.
    struct NotCurrent {
        QString table;
        qint64 rows = 0;
    };
    std::vector<NotCurrent> notCurrent;
    // Where the damaged file was kept as it was before the repair (in the
    // data folder's backup folder); empty when the file was sound.
    QString keptDamaged;
    // True when something is to be told: rows lost, or rows set apart.
    bool lostRows() const { return !losses.empty() || !setApart.empty(); }
};

// Like compactDatabase, but when the file is damaged it copies every row the
// engine can still read, under the same row ids, into the new file, and
// answers what it could not keep. The damaged file is first kept as it is in
// the data folder's backup folder, dated (RepairReport::keptDamaged); when
// it cannot be, nothing is repaired (a disk error). A file cut short, or whose header counts
// more pages than it holds, is read as far as it goes; one whose list of
// tables cannot be read at all is left as it is (3224).
//
// `modelPath`, when given, names a sound file of ours that holds, empty,
// every table the file should hold: where the file's own list of tables
// cannot be read (its first page damaged), the copy takes its tables from
// it and finds their rows on every page; a file whose header is damaged
// is taken when ourDamagedFile() judges it ours. Where no row at all can
// be found so, nothing is repaired (3224).
RepairReport repairDatabase(const QString& path, const QString& copyPath = {}, const QString& modelPath = {});
// True when the file at `path`, whose header is not one of ours, is one of
// ours with its first page damaged, judged conservatively: a plain file of
// one name, its size a whole number of our pages, no database header of
// any kind left at its start, and the pages after the first holding rows
// of the tables of the model file `modelPath` (see repairDatabase). A file
// it does not judge so is another program's, never written.
bool ourDamagedFile(const QString& path, const QString& modelPath);
// The tables a repair lost rows of, one line each ("CatVendaProd: 96
// linhas"), for the clerk.
QString lostRowsText(const RepairReport& report);
// Keeps the damaged file at `path` as it is, in the backup folder of the
// data folder it lies in, under a dated name ("DRAVIK-danificado-<time>.MDB"),
// before anything is put over it; answers the copy's path. No handle of
// this process may hold the file. Throws (a disk error) when it cannot.
QString keepDamagedFile(const QString& path);
// The sentence that names the damaged file a repair kept; empty when it
// kept none.
QString keptDamagedText(const RepairReport& report);
// The compaction copy beside a database: "DRAVIK.MDB" → "DRAVIKBACK.MDB".
QString defaultCopyPath(const QString& path);
// True when `path` is an SQLite file made by this layer.
bool isOurDatabase(const QString& path);
// Makes the database file at `path`, which has another name besides this
// one (a hard link, perhaps another user's), whole again under this name
// alone: a copy made beside it byte for byte, synced and compared, takes
// its place in one step under exclusive use; the other name keeps the file
// as it was. Throws 3045 while another workstation has the file open, a
// disk error naming the file when it cannot, with the file as it was.
void makeSoleName(const QString& path);

} // namespace data
