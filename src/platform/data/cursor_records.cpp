// The part of every cursor that is the same for all kinds: fields, the
// current record, and AddNew, Edit, Update and Delete.

#include "platform/data/cursor.h"

#include "platform/data/error.h"
#include "platform/data/freed_rowids.h"

#include <sqlite3.h>

namespace data::detail {

// Sets up what the record operations below share: the select list, the field names and the key
// that tells one record from another. conn_ is declared before replacementsAtOpen_, so the count
// is read through the member already filled and not through the parameter, which has been moved
// from. Without a table the list stays empty, updatable() is false, and the fields come from
// describeColumns().
Cursor::Cursor(std::shared_ptr<Connection> conn, std::shared_ptr<const TableInfo> table)
    : conn_(std::move(conn)), replacementsAtOpen_(conn_->replacements()), table_(std::move(table))
{
    if (table_) {
        fields_ = table_->fields;
        byName_ = table_->fieldByName;
        tableNames_ = true;
        // readInto() relies on this column order. With three fields the row id is column 0, the
        // fields are 1 to 3 and the mark, on a tracked table, is 4; afterRow() then gives 5, or 4
        // without a mark.
        selectList_ = QStringLiteral("rowid, ") + table_->columnList;
        tracked_ = table_->tracksFreed;
        if (tracked_)
            selectList_ += QStringLiteral(", ") + freedMarkColumn();
        // Without a primary index identity_ stays empty, and sameRecord() then has only the row id
        // to compare.
        for (const auto& ix : table_->indexes) {
            if (!ix.primary)
                continue;
            for (const auto& f : ix.fields)
                if (const int c = table_->fieldIndex(f.name); c >= 0)
                    identity_.push_back(c);
            break;
        }
    }
    namesIndexed_ = false;
}

// The two rows must agree on the row id and on every field in identity_; a difference in other
// fields is a change to the same record, not another record.
bool Cursor::sameRecord(const Row& known, const Row& found) const
{
    if (known.rowid != found.rowid)
        return false;
    for (int i : identity_)
        if (!(known.values[size_t(i)] == found.values[size_t(i)]))
            return false;
    return true;
}

const FieldDef& Cursor::fieldDef(int i) const
{
    if (i < 0 || i >= int(fields_.size()))
        raise(err::ItemNotFound, QString::number(i));
    return fields_[size_t(i)];
}

// Gives -1 for an unknown name; requireField() turns that into an error.
int Cursor::fieldIndex(const QString& name) const
{
    if (!namesIndexed_)
        indexNames();
    // Most callers spell the name as stored: try that before folding case.
    const auto exact = exactName_.constFind(name);
    if (exact != exactName_.constEnd())
        return *exact;
    return byName_.value(nameKey(name), -1);
}

// With columns "Id" and "ID", the exact map keeps both, so "ID" gives 1, while a spelling that is
// in neither, "id", goes through the folded map and gives 0.
void Cursor::indexNames() const
{
    exactName_.clear();
    // The first of repeated names wins.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (!exactName_.contains(fields_[i].name))
            exactName_.insert(fields_[i].name, int(i));
    // A table's folded names were copied in the constructor; only a statement's columns need them
    // built here.
    if (!tableNames_) {
        byName_.clear();
        for (size_t i = 0; i < fields_.size(); ++i) {
            const QString key = nameKey(fields_[i].name);
            if (!byName_.contains(key))
                byName_.insert(key, int(i));
        }
    }
    namesIndexed_ = true;
}

void Cursor::describeColumns(const Stmt& st, int count, std::vector<std::optional<FieldType>>& types)
{
    fields_.resize(size_t(count));
    types.clear();
    for (int i = 0; i < count; ++i) {
        FieldDef& f = fields_[size_t(i)];
        f = FieldDef();
        f.name = st.columnName(i);
        // The declared type as SQLite keeps it, read in place.
        const char* declared = sqlite3_column_decltype(st.raw(), i);
        // SQLite gives no declared type for an expression. Such a column is read as Memo, while
        // its entry in `types` stays empty so that the caller can tell it from a real Memo. The
        // raw bytes are not copied, so they must not be kept beyond this call.
        auto type = typeFromDeclared(declared ? QByteArray::fromRawData(declared, qsizetype(qstrlen(declared)))
                                              : QByteArray());
        f.type = type.value_or(FieldType::Memo);
        types.push_back(type);
    }
    // Its names are looked up by the first call that asks for one.
    byName_.clear();
    tableNames_ = false;
    namesIndexed_ = false;
}

int Cursor::requireField(const QString& name) const
{
    const int i = fieldIndex(name);
    if (i < 0)
        raise(err::ItemNotFound, name);
    return i;
}

Row Cursor::rowFrom(const Stmt& st) const
{
    Row row;
    readInto(st, row);
    return row;
}

void Cursor::readInto(const Stmt& st, Row& row) const
{
    row.rowid = st.columnInt(0);
    // resize() keeps the values already there, which lets a recycled row reuse their memory.
    row.values.resize(fields_.size());
    for (size_t i = 0; i < fields_.size(); ++i)
        readColumn(row.values[i], st.raw(), int(i) + 1, fields_[i].type);
    // The rollback count is stored beside the log entry because trusted() later uses it to cap the
    // entry.
    row.mark = tracked_ ? Mark{st.columnInt(int(fields_.size()) + 1), conn_->rollbacks()} : Mark{};
}

bool Cursor::stillListed()
{
    // The row id goes in first since its placeholder comes first; listedCondition() appends its
    // own values after it.
    Values params{Value(cur().rowid)};
    const QString condition = listedCondition(params);
    if (condition.isEmpty())
        return true;
    Stmt st = conn_->prepare(QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?%2").arg(quoteName(table_->name), condition),
                             Access::Read);
    st.bindAll(params);
    return st.step();
}

// `out` is written only when the row is found.
bool Cursor::readRow(qint64 rowid, Row& out)
{
    Stmt st = conn_->prepare(QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?")
                                 .arg(selectList_, quoteName(table_->name)),
                             Access::Read);
    st.bind(1, Value(rowid));
    if (!st.step())
        return false;
    out = rowFrom(st);
    return true;
}

// A row can exist under the known id and still be refused: if the lowest floor since the mark is
// 40, row id 41 may have been given to another record, while 40 is still accepted. In that case
// `out` has already been overwritten, so it must be used only when the result is true.
bool Cursor::readSame(const Row& known, Row& out)
{
    if (!tracked_)
        return readRow(known.rowid, out) && sameRecord(known, out);
    // With the lowest floor logged since the row was read, in one statement.
    Stmt st = conn_->prepare(QStringLiteral("SELECT %1, %2 FROM %3 WHERE rowid = ?")
                                 .arg(selectList_, freedFloorSince(table_->name), quoteName(table_->name)),
                             Access::Read);
    // The floor expression stands in the select list, before WHERE, so its placeholder is number 1
    // and the row id is number 2.
    st.bind(1, Value(trusted(known.mark)));
    st.bind(2, Value(known.rowid));
    if (!st.step())
        return false;
    out = rowFrom(st);
    return known.rowid <= st.columnInt(afterRow()) && sameRecord(known, out);
}

qint64 Cursor::floorSince(const Mark& mark)
{
    Stmt st = conn_->prepare(QStringLiteral("SELECT ") + freedFloorSince(table_->name), Access::Read);
    st.bind(1, Value(trusted(mark)));
    // A SELECT without FROM gives one row, so there is no empty result to handle.
    st.step();
    return st.columnInt(0);
}

bool Cursor::rereadCurrent()
{
    // Read into a separate row, so that the last known values survive when the record turns out to
    // be gone.
    Row fresh;
    if (!readSame(cur(), fresh) || !stillListed()) {
        pos_ = Pos::Deleted;
        return false;
    }
    cur() = std::move(fresh);
    // Marks the copy as current for this generation; checkedValue() reads again only when the
    // connection's number differs.
    curGeneration_ = conn_->generation();
    return true;
}

// Leaves curGeneration_ alone: the caller must set it to match when the row was read.
void Cursor::setCurrent(const Row& row)
{
    view_ = nullptr;
    own_ = row;
    pos_ = Pos::Current;
    bof_ = eof_ = false;
}

void Cursor::setCurrent(Row&& row)
{
    view_ = nullptr;
    own_ = std::move(row);
    pos_ = Pos::Current;
    bof_ = eof_ = false;
}

void Cursor::showRow(const Row& row)
{
    view_ = &row;
    pos_ = Pos::Current;
    bof_ = eof_ = false;
}

// Position and flags do not change, only where the record is kept. When own_ already holds the
// record this does nothing, so cur() can call it each time.
void Cursor::detachCurrent()
{
    if (view_) {
        own_ = *view_;
        view_ = nullptr;
    }
}

void Cursor::setEmptyEnds(bool bof, bool eof)
{
    bof_ = bof;
    eof_ = eof;
}

const Value& Cursor::checkedValue(int i)
{
    // Called for its range check, which must come before `i` indexes the buffer or the row.
    const FieldDef& f = fieldDef(i);
    (void)f;
    // During AddNew or Edit the pending values are shown and the position is not looked at, so
    // AddNew works on an empty set.
    if (mode_ != Recordset::EditMode::None)
        return buffer_[size_t(i)];
    settle();
    switch (pos_) {
    case Pos::Current:
        // Someone wrote through this connection since the row was read:
        // read it again so every handle sees the same record.
        if (table_ && curGeneration_ != conn_->generation() && !rereadCurrent())
            raise(err::RecordDeleted);
        return shown().values[size_t(i)];
    case Pos::Deleted:
        raise(err::RecordDeleted);
    default:
        raise(err::NoCurrentRecord);
    }
}

void Cursor::setValue(int i, const Value& v)
{
    const FieldDef& f = fieldDef(i);
    if (mode_ == Recordset::EditMode::None)
        raise(err::UpdateWithoutEdit);
    // If coerce() throws, neither the buffer nor the dirty flag has changed and the edit goes on.
    buffer_[size_t(i)] = coerce(v, f);
    dirty_[size_t(i)] = true;
}

void Cursor::addNew()
{
    if (!updatable())
        raise(err::ReadOnly);
    buffer_.assign(fields_.size(), Value());
    // The False is only what the caller reads back. The field is not marked dirty, so unless it is
    // assigned it is left out of the INSERT and the table's own default applies.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (fields_[i].type == FieldType::YesNo)
            buffer_[i] = Value(false);
    dirty_.assign(fields_.size(), false);
    mode_ = Recordset::EditMode::Add;
}

void Cursor::requireChangeableCurrent()
{
    if (!updatable())
        raise(err::ReadOnly);
    leaveEdit();
    // A pending position must be taken up before pos_ is tested, or a cursor just opened would
    // seem to have no record.
    settle();
    if (pos_ == Pos::Deleted)
        raise(err::RecordDeleted);
    if (pos_ != Pos::Current)
        raise(err::NoCurrentRecord);
}

void Cursor::edit()
{
    requireChangeableCurrent();
    // Reads again whatever the generation says, since that number does not tell of writes made
    // through other connections.
    if (!rereadCurrent())
        raise(err::RecordDeleted);
    buffer_ = cur().values;
    // Kept apart from buffer_, which setValue() changes, so that update() can compare the stored
    // record with what Edit saw.
    editBase_ = cur().values;
    dirty_.assign(fields_.size(), false);
    mode_ = Recordset::EditMode::Edit;
}

void Cursor::cancelUpdate()
{
    if (mode_ == Recordset::EditMode::None)
        raise(err::UpdateWithoutEdit);
    leaveEdit();
}

void Cursor::update()
{
    if (mode_ == Recordset::EditMode::None)
        raise(err::UpdateWithoutEdit);
    const QString table = quoteName(table_->name);
    Values params;
    // Values and assignedNames() both follow field order, which pairs each placeholder with its
    // column: with B and C assigned out of A, B, C, the names are B, C and so are the values.
    for (size_t i = 0; i < fields_.size(); ++i)
        if (dirty_[i])
            params.push_back(buffer_[i]);
    auto assignedNames = [&] {
        QStringList names;
        for (size_t i = 0; i < fields_.size(); ++i)
            if (dirty_[i])
                names << quoteName(fields_[i].name);
        return names;
    };

    if (mode_ == Recordset::EditMode::Add) {
        // The record current before AddNew stays current: one still to be
        // read is read before the new record can come first.
        settle();
        // The statement depends only on which fields were assigned: keep
        // the last one, as a form adds row after row the same way.
        if (insertSql_.isEmpty() || insertMask_ != dirty_) {
            const QStringList names = assignedNames();
            if (names.isEmpty()) {
                insertSql_ = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table).toUtf8();
            } else {
                QStringList marks;
                for (int k = 0; k < names.size(); ++k)
                    marks << QStringLiteral("?");
                insertSql_ = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")))
                                 .toUtf8();
            }
            insertMask_ = dirty_;
        }
        // If the insert fails the mode is still Add, so the buffer stays for another update() or a
        // cancelUpdate().
        Stmt st = conn_->prepare(insertSql_, Access::Write);
        st.bindAll(params);
        st.run();
        // Must be read before anything else inserts through this connection.
        const qint64 rowid = conn_->lastInsertRowid();
        conn_->touch();
        leaveEdit();
        Row added;
        if (keepsInsertedRows() && readRow(rowid, added))
            afterInsert(added);
        return;
    }

    // Edit: only the fields that were assigned are written, and only onto
    // the record as Edit read it. The check and the write are one
    // transaction level, so nobody can change the record in between.
    if (!params.empty()) {
        QStringList sets;
        for (const QString& n : assignedNames())
            sets << n + QStringLiteral(" = ?");
        // The row id comes last, as its placeholder follows those of SET.
        params.push_back(Value(cur().rowid));
        Row now;
        // Outside the try, so that a begin() that fails is not followed by a rollback of a level
        // it never opened.
        conn_->begin();
        try {
            if (!readSame(cur(), now) || !stillListed()) {
                leaveEdit();
                pos_ = Pos::Deleted;
                raise(err::RecordDeleted);
            }
            // The whole record is compared, not just the assigned fields: an edit of B conflicts
            // when someone else has changed A.
            if (now.values != editBase_) {
                // Another workstation changed it: the edit is dropped and the
                // record shows what is stored now, for the next Edit.
                leaveEdit();
                cur() = std::move(now);
                curGeneration_ = conn_->generation();
                afterUpdate();
                raise(err::WriteConflict);
            }
            Stmt st = conn_->prepare(QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?")
                                         .arg(table, sets.join(QStringLiteral(", "))),
                                     Access::Write);
            st.bindAll(params);
            st.run();
            // Read back before the commit: once it is stored, nothing may
            // report it as failed.
            readRow(cur().rowid, now);
            conn_->commit();
        } catch (...) {
            // A failing rollback is swallowed so that the caller gets the error that caused it.
            // The raises above also pass through here, which closes the transaction level for
            // them.
            try {
                conn_->rollback();
            } catch (...) {
            }
            throw;
        }
        conn_->touch();
        leaveEdit();
        cur() = std::move(now);
        // Taken after touch(), so that the row just read back counts as current.
        curGeneration_ = conn_->generation();
        afterUpdate();
        return;
    }
    // Nothing was assigned, so nothing is written, but the record is still read again and a
    // deleted one reported.
    leaveEdit();
    if (!rereadCurrent())
        raise(err::RecordDeleted);
    afterUpdate();
}

void Cursor::deleteCurrent()
{
    requireChangeableCurrent();
    // Only the record read: not another one given its row id since.
    QString where = QStringLiteral("rowid = ?");
    Values params{Value(cur().rowid)};
    // IS matches a Null key field with a Null, which = would not.
    for (int i : identity_) {
        where += QStringLiteral(" AND %1 IS ?").arg(quoteName(fields_[size_t(i)].name));
        params.push_back(cur().values[size_t(i)]);
    }
    if (tracked_) {
        where += QStringLiteral(" AND rowid <= ") + freedFloorSince(table_->name);
        // Values are appended in the order of their placeholders: row id, key fields, mark, then
        // those of listedCondition(). The floor test is part of the DELETE itself, so no other
        // write can come between check and delete.
        params.push_back(Value(trusted(cur().mark)));
    }
    where += listedCondition(params);
    Stmt st = conn_->prepare(QStringLiteral("DELETE FROM %1 WHERE %2").arg(quoteName(table_->name), where),
                             Access::Write);
    st.bindAll(params);
    st.run();
    // No row deleted means the record was already gone or no longer met the conditions.
    const bool gone = conn_->changes() == 0;
    conn_->touch();
    // Set in both cases, and afterDelete() runs before the error is raised, so the cursor's state
    // is the same either way. own_ still holds the old values, from which a table cursor's next
    // move finds the neighbouring record.
    pos_ = Pos::Deleted;
    afterDelete();
    if (gone)
        raise(err::RecordDeleted);
}

// The default for cursors without indexes; the table cursor overrides this and seek().
void Cursor::setIndex(const QString&)
{
    raise(err::NotSupported, QStringLiteral("índices só existem em tabelas"));
}

void Cursor::seek(QStringView, const Values&)
{
    raise(err::NotSupported, QStringLiteral("Seek só existe em tabelas"));
}

} // namespace data::detail
