// The rows of a damaged file's tables copied into a new file (salvage.cpp).
#pragma once

#include <QByteArray>
#include <sqlite3.h>
#include <vector>

namespace data::detail {

// What the copy of one table kept and what it could not.
struct SalvagedTable {
    qint64 saved = 0;        // rows copied
    qint64 lost = 0;         // rows known to be in the table and not copied
    bool uncounted = false;  // a stretch of the table could not be read, nor its rows counted
    // Rows found on pages no tree reaches that the table's index, read
    // whole, does not hold: deleted before the damage, left out.
    qint64 notCurrent = 0;
};

// Rows whose pages could not tell which of several tables of alike columns
// they are of: kept in a table of their own (`table`, made by the copy),
// never dropped.
struct RowsSetApart {
    QByteArray table;
    std::vector<QByteArray> couldBe;   // the tables they fit
    qint64 rows = 0;
};

// A table to copy: its name and the root page of its tree in the damaged
// file (0 when not known).
struct TableToSalvage {
    QByteArray name;
    quint32 root = 0;
};

// Copies the rows of `tables` from the file at `enginePath` into the
// tables of those names already made in `target`, each under its own row
// id, reading the file's pages itself. First it settles which pages each
// tree and each overflow chain own: a pointer into a page another owns (a
// leaf two trees reach goes to the one whose columns its rows fit), one
// two chains run through, or one the freelist holds is damage, and the row
// that needs it is lost and counted. Each table's tree is then walked from
// its root (a root not known is taken from the rows of the list of the
// file's objects found on their own pages); the last page of a file cut
// inside it is read as far as it goes. A row is kept only where its cell
// lies whole on its page, its
// record decodes whole into no more fields than its table has, each field
// keeps its column's rules, and its row id lies inside the bounds the
// pages above it set and in order with the row ids beside it: a row id out
// of order or repeated is damage, dropped, and the walk goes on. Then every
// page of the file that no tree reached and the freelist does not hold,
// a table's leaf cut off from its tree, gives its rows to the table the
// file's own structure names (the tree above it, a row of the list of the
// file's objects that survives on its own page), else to the one whose
// columns they fit; rows that fit several alike are kept in a table of
// their own (`apart`); where the freelist could not be read whole, rows
// there that the table's index, read whole, does not hold were deleted and
// are left out, counted. What each table held and could not be
// copied is counted from its damaged pages and from its indexes, which
// `source` (the engine's handle on the damaged file) reads without the
// table. A failure to write the target throws.
std::vector<SalvagedTable> salvageTables(sqlite3* source, sqlite3* target, const std::vector<TableToSalvage>& tables,
                                         const QByteArray& enginePath, std::vector<RowsSetApart>* apart = nullptr);

// True when the pages after the first of the file open at `fd` hold rows
// of the tables named `tables` of `model` (read for their columns and
// their rules only): at least one table leaf, and most of those looked
// at, whose rows fit one of them whole.
bool holdsRowsOf(int fd, sqlite3* model, const std::vector<QByteArray>& tables);

// Keeps the memory the engine frees while rows are copied, instead of
// giving it back to the system after each row, while it stands.
class HeapKept {
public:
    HeapKept();
    ~HeapKept();
    HeapKept(const HeapKept&) = delete;
    HeapKept& operator=(const HeapKept&) = delete;
};

} // namespace data::detail
