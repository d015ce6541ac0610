#pragma once

// Internal to the database layer: the cursors behind Recordset.

#include "platform/data/connection.h"
#include "platform/data/recordset.h"

#include <algorithm>
#include <chrono>

namespace data::detail {

// Where the log of deletes stood as a row was read (freed_rowids.h), and
// the connection's count of rollbacks then.
struct Mark {
    qint64 entry = 0;
    quint64 rollbacks = 0;
};

struct Row {
    qint64 rowid = 0;
    Values values;
    Mark mark;
};

class Cursor {
public:
    enum class Pos { Current, Bof, Eof, None, Deleted };

    Cursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table);
    virtual ~Cursor() = default;

    bool updatable() const { return table_ != nullptr; }
    // True once the connection's file has been replaced since the cursor
    // was opened (Connection::replacements): the cursor is closed with it.
    bool fileReplaced() const { return replacementsAtOpen_ != conn_->replacements(); }
    virtual bool isTable() const { return false; }
    QString tableName() const { return table_ ? table_->name : QString(); }

    int fieldCount() const { return int(fields_.size()); }
    const FieldDef& fieldDef(int i) const;
    int fieldIndex(const QString& name) const;
    int requireField(const QString& name) const;

    Value value(int i) { return valueRef(i); }
    // The value where the cursor keeps it: good until the cursor moves,
    // reads again or changes.
    const Value& valueRef(int i)
    {
        // A read-only set's row shown where it is kept has nothing to
        // settle or read again.
        if (view_ && !table_ && pos_ == Pos::Current && mode_ == Recordset::EditMode::None
            && size_t(i) < fields_.size())
            return view_->values[size_t(i)];
        return checkedValue(i);
    }
    void setValue(int i, const Value& v);
    void addNew();
    void edit();
    void update();
    void cancelUpdate();
    void deleteCurrent();
    Recordset::EditMode editMode() const { return mode_; }

    virtual void setIndex(const QString& name);
    virtual QString index() const { return {}; }
    virtual void seek(QStringView op, const Values& keys);
    bool noMatch() const { return noMatch_; }

    virtual void moveFirst() = 0;
    virtual void moveLast() = 0;
    virtual void moveNext() = 0;
    virtual void movePrevious() = 0;
    virtual long long recordCount() = 0;
    virtual void refresh() = 0;
    bool bof()
    {
        settle();
        return bof_;
    }
    bool eof()
    {
        settle();
        return eof_;
    }
    bool hasCurrent()
    {
        settle();
        return pos_ == Pos::Current;
    }

protected:
    // The value of field `i` of the current record, every check made.
    const Value& checkedValue(int i);
    // Reads one row by its row id; false when it is gone.
    bool readRow(qint64 rowid, Row& out);
    // Reads the record `known` as stored now; false when it is gone, or when
    // its row id now holds another record.
    bool readSame(const Row& known, Row& out);
    // The lowest floor logged since `mark` (freed_rowids.h): row ids above
    // it may hold other records than the ones read then.
    qint64 floorSince(const Mark& mark);
    // A mark as far as it can be trusted (Connection::markCeiling).
    qint64 trusted(const Mark& mark) const { return std::min(mark.entry, conn_->markCeiling(mark.rollbacks)); }
    // The current row as stored now; marks it deleted when it is gone, or
    // when its row id now holds another record.
    bool rereadCurrent();
    // True when `found`, read by the row id of `known`, is still that record
    // by its unique key: SQLite gives a deleted record's row id to the next
    // one added, so the key read must be the one remembered. (A table
    // without a key is judged by the log of deletes instead: readSame.)
    bool sameRecord(const Row& known, const Row& found) const;
    // True when the current row, as stored now, still meets the condition
    // that listed it (see listedCondition).
    bool stillListed();
    // Makes `row` the current record, as the cursor's own copy.
    void setCurrent(const Row& row);
    void setCurrent(Row&& row);
    // Shows `row`, a row the cursor keeps (a row of its window), as the
    // current record without copying it. The cursor must call
    // detachCurrent() before that row changes or goes.
    void showRow(const Row& row);
    void detachCurrent();
    // The current record as the cursor's own copy (made when it only shows
    // a row of its window), to read or change.
    Row& cur()
    {
        detachCurrent();
        return own_;
    }
    // The current record, to read.
    const Row& shown() const { return view_ ? *view_ : own_; }
    void setEmptyEnds(bool bof, bool eof);
    void leaveEdit() { mode_ = Recordset::EditMode::None; }
    // Edit and Delete need an updatable set and a current record (3027,
    // 3167, 3021); a pending AddNew or Edit is dropped.
    void requireChangeableCurrent();
    Row rowFrom(const Stmt& st) const;   // column 0 is the row id
    // The same row written into `row`, reusing the memory of what it held.
    void readInto(const Stmt& st, Row& row) const;
    // The first column after a row's own in a statement that selects
    // selectList_.
    int afterRow() const { return int(fields_.size()) + (tracked_ ? 2 : 1); }

    // Hooks for the kinds of cursor.
    // Takes up a position left pending (a table cursor goes to its first
    // record only when something looks at it).
    virtual void settle() {}
    virtual bool keepsInsertedRows() const { return false; }
    virtual void afterInsert(const Row&) {}
    virtual void afterUpdate() {}
    virtual void afterDelete() {}
    // A condition (" AND ...", its values appended to `params`) that the
    // current row must still meet to be the record this set listed: a
    // dynaset's filter. Empty when there is none.
    virtual QString listedCondition(Values& params) const
    {
        (void)params;
        return {};
    }

    std::shared_ptr<Connection> conn_;
    quint64 replacementsAtOpen_;
    std::shared_ptr<const TableInfo> table_;
    std::vector<FieldDef> fields_;
    // The fields' positions by name, made when a name is first looked up:
    // case-folded (a table's own when the fields are a table's), and as
    // stored.
    mutable QHash<QString, int> byName_;
    mutable QHash<QString, int> exactName_;
    mutable bool namesIndexed_ = false;
    bool tableNames_ = false;   // byName_ is the table's own
    void indexNames() const;
    // Fields named and typed after the first `count` columns of a statement
    // (by their declared types; `types` gets the known ones).
    void describeColumns(const Stmt& st, int count, std::vector<std::optional<FieldType>>& types);
    QString selectList_;   // "rowid, <columns>[, <mark>]" for table rows
    bool tracked_ = false;   // the table's deletes are logged: rows carry their mark
    std::vector<int> identity_;   // the fields of the table's unique key (none without one)

    Pos pos_ = Pos::None;
    bool bof_ = true;
    bool eof_ = true;
    Row own_;
    const Row* view_ = nullptr;   // the row shown in place of own_, when not null
    quint64 curGeneration_ = 0;
    bool noMatch_ = false;

    Recordset::EditMode mode_ = Recordset::EditMode::None;
    Values buffer_;
    Values editBase_;   // the record as Edit read it
    std::vector<bool> dirty_;
    QByteArray insertSql_;
    std::vector<bool> insertMask_;
};

std::unique_ptr<Cursor> makeTableCursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table);

// How read-only statements and dynasets are read. The read engine (engine/)
// stands on this layer and implements it; the records API opens its
// results through this alone. The engine's one instance installs itself as
// the program starts (engine/open_query.cpp; the build keeps it linked into
// every program of the layer).
class ReadEngine {
public:
    // A read-only result of `sql`.
    virtual std::unique_ptr<Cursor> openQuery(std::shared_ptr<Connection> conn, const QString& sql,
                                              const Values& params) const = 0;
    // A dynaset of `table`'s rows that meet `where`, in `orderBy`'s order.
    virtual std::unique_ptr<Cursor> openDynaset(std::shared_ptr<Connection> conn,
                                                std::shared_ptr<const TableInfo> table, const QString& where,
                                                const Values& params, const QString& orderBy) const = 0;
    // The engine installed; throws when the program has none.
    static const ReadEngine& installed();

protected:
    ReadEngine();   // installs this engine
    ~ReadEngine();
    ReadEngine(const ReadEngine&) = delete;
    ReadEngine& operator=(const ReadEngine&) = delete;
};

} // namespace data::detail
