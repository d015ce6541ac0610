#pragma once

#include "platform/data/schema.h"
#include "platform/data/value.h"

#include <QString>
#include <memory>

namespace data {

namespace detail { class Cursor; }

// A set of records with a current record.
//
// Table-type recordsets (Database::openTable) move through a table in the
// order of the current index (setIndex), with ties in insertion order, or in
// stored order when no index is chosen. They never load the whole table:
// they page through the index by key, and remember the current record by its
// key, so other workstations' rows appear as the recordset moves on.
//
// Recordsets from SQL (Database::query, read-only) and dynasets
// (Database::openDynaset, updatable) hold the rows the statement returned.
//
// A read-only recordset reads its rows in steps, each one statement that
// ends before the call returns, so another workstation can write between
// two of them and never waits long for this one: a statement ordered by
// what an index gives (or by the tables' ties of it) is read a slice at a
// time after the last row read on its order; any other statement reads
// its first rows first (a list's first page) and the whole result when a
// move goes past them or the count or the last row is asked for. What it
// promises when another workstation writes meanwhile:
// - every row is whole as the file stood when its step read it: a row of a
//   join or a grouping (a sale with its lines, a sum over a sale's lines)
//   never mixes a document before and after a change;
// - a slice continues after the last row read on the order, so rows come
//   in order, each at most once; a row added or changed meanwhile shows
//   when it lies beyond the rows already read, a row deleted meanwhile is
//   gone when it lies beyond them;
// - the rows past a result's first rows are as the file stood when they
//   were read; the first rows are not read again, so a row the change
//   moved across that edge shows twice or not at all there;
// - a walk over it is not one moment of the file: totals that must agree
//   with each other come from one statement (one row), not from adding up
//   rows of a walk while others write.
// A statement that sorts (in an order no index gives), groups, sums or
// drops repeated rows over the whole of one large table runs directly when
// it ends within what another workstation's save may wait (it is stopped
// at that time), and otherwise over a private copy of that table's rows,
// copied a slice of row ids at a time with the file free between two
// slices (staged_result.h). Its rows, read over the copy, promise:
// - each document is counted whole as it stood at one moment: the rows
//   that share a document's number (the first field of the table's first
//   index, or of its primary index when that has several) are copied
//   together by one statement, so a sale's lines are never counted partly
//   before and partly after another workstation's save;
// - rows added after the copy began are left out; a change made while the
//   copy runs shows in the documents copied after it and not in those
//   copied before it: a total over many documents is not the file at one
//   moment;
// - a sort's first rows come from a copy of the first rows of each slice,
//   the rest (when a move goes past them) from a whole copy made then, as
//   above.
// A statement joining documents of large tables (a sale's header with its
// lines, by their sale number) and sorting, grouping or summing the whole
// of them is run the same way over copies of those tables, each slice
// copying the headers and lines of a run of document numbers together, so
// a document is counted whole as it stood at one moment (never a line
// without its header nor a header with part of its lines); a document
// numbered past every one there was when the copy began is left out, one
// saved meanwhile shows as before or as after the save, all of it. A join
// by other columns of a large table runs directly, holding the file
// (staged_result.h says which joins are copied).
//
// AddNew and Edit buffer the record in memory; Update writes it in one
// statement, so no lock is held between calls.
class Recordset {
public:
    enum class EditMode { None, Edit, Add };

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    // False once closed, and once the database file has been replaced in
    // this process (a restore, a compaction, a repair): a recordset opened
    // before that is closed with the old file, and every use of it but
    // close() fails with 3420.
    bool isOpen() const;
    void close();
    bool updatable() const;
    bool isTable() const;
    QString tableName() const;

    // --- Current index and seeks (table-type only) ---
    void setIndex(const QString& name);    // case-insensitive; empty → stored order (3800 unknown)
    QString index() const;
    // Seeks with "=", ">=", ">", "<=" or "<" on the first keys of the
    // current index. "=", ">=" and ">" find the first record in index order
    // that meets the comparison; "<" and "<=" the last one. When none does,
    // noMatch() is true and there is no current record.
    void seek(QStringView comparison, const Values& keys);
    bool noMatch() const;

    // --- Moves ---
    void moveFirst();
    void moveLast();
    void moveNext();       // past the last record: eof()
    void movePrevious();   // before the first record: bof()
    bool bof() const;
    bool eof() const;
    bool hasCurrent() const;
    long long recordCount();
    // Re-reads the records: other workstations' changes become visible.
    void refresh();

    // --- Fields (names match without regard to case; 3265 when unknown) ---
    int fieldCount() const;
    QString fieldName(int i) const;
    int fieldIndex(const QString& name) const;   // -1 when unknown
    FieldDef fieldDef(int i) const;
    Value value(int i) const;
    Value value(const QString& name) const;
    // The value by position without a copy, for reading many: good until
    // the recordset moves, reads again, changes or goes.
    const Value& valueRef(int i) const;
    Value operator[](const QString& name) const { return value(name); }
    // Assigns during AddNew or Edit, converting to the field's type (3421
    // when it cannot be converted, 3163 when text is longer than the field).
    void setValue(const QString& name, const Value& v);
    void setValue(int i, const Value& v);

    // --- Changes ---
    void addNew();
    void edit();           // 3167 when another workstation deleted the record
    void update();         // 3022, 3058, 3315, lock numbers …
    void cancelUpdate();
    void deleteCurrent();  // 3167 when already deleted
    EditMode editMode() const;

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<detail::Cursor> cursor);
    std::unique_ptr<detail::Cursor> cursor_;
};

} // namespace data
