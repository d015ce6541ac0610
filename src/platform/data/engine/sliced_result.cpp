#include "platform/data/engine/sliced_result.h"

#include "platform/data/collation.h"
#include "platform/data/engine/copy_runs.h"
#include "platform/data/error.h"
#include "platform/data/keyset.h"
#include "platform/data/engine/sliced_cursor.h"
#include "platform/data/engine/sliced_plan.h"
#include "platform/data/engine/sorted_copy.h"
#include "platform/data/spare_rows.h"
#include "platform/data/engine/staged_result.h"
#include "platform/data/engine/statement_shape.h"
#include "platform/data/engine/statement_shape.h"
#include "platform/data/value.h"

#include <QHash>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <sqlite3.h>
#include <utility>
#include <vector>

namespace data::detail {

std::chrono::microseconds slicedSortLimit = std::chrono::milliseconds(10);
qint64 slicedQuickSortSteps = 250'000;

namespace slicing {

// What planCopy works out of the statement, a step at a time.
struct SlicedCursor::CopyPlan {
    explicit CopyPlan(SlicedCursor& c) : c(c), keys(int(c.given_.keys.size())) {}

    // The statement's columns and keys as the copy declares and reads
    // them; false when a key names a collation of its own.
    bool readColumns();
    // The table whose run of row ids SQLite reads first, looking the others
    // up; false when there is none.
    bool findLead();
    // The columns of tables looked up by the leading table's values alone
    // are left out of the copy (SQLite then leaves those tables out of the
    // statements that make it), which holds those values instead; each
    // slice of the copy looks them up. False when the declaration of such
    // a value cannot be read.
    bool planLookUps();
    // A column that is one of the keys as well ("t.column", the heading a
    // list is sorted by) is copied once, as that key, declared with the
    // column's type: the copy, and each row its index sorts, are the
    // narrower.
    void shareKeys();
    // The copy's columns, index and statements.
    void write();

    SlicedCursor& c;
    const int keys;
    QStringList columns, declared, select, index, keyColumns, collations;
    QString rowid;                    // the leading table's row id, as the statement writes it
    QByteArray table, schema;         // the leading table, and the database it is in
    QStringList items;                // the statement's select list
    QList<int> lookedUpAt;            // for each column: the table it is looked up from, or -1
    QStringList joinColumns, joinValues;   // the copied values the lookups read: declared, and as the statement reads them
    QList<int> keyOf;                 // for each column: the key it is read from, or -1
    bool sharesKeys = false;
};

bool SlicedCursor::CopyPlan::readColumns()
{
    QStringList allKeys;
    for (const auto& k : c.given_.keys)
        allKeys << k.expression;
    const QString head = QStringLiteral("SELECT ") + c.given_.selectList + QStringLiteral(", ")
                         + allKeys.join(QStringLiteral(", "));
    Stmt st = c.conn_->prepare(head + QStringLiteral(" FROM ") + c.given_.from, Access::Read);
    if (st.columnCount() != c.columns_ + keys)
        return false;
    sqlite3_stmt* raw = st.raw();
    for (int i = 0; i < c.columns_; ++i) {
        declared << QString::fromUtf8(st.declType(i)).remove(QLatin1Char('"'));
        columns << QStringLiteral("c%1 %2").arg(i).arg(declared.back());
        select << QStringLiteral("c%1 AS %2").arg(i).arg(quoteName(st.columnName(i)));
    }
    // Each key compares in the copy as in the statement: by its column's
    // collation (an expression's, by none but one it names).
    for (int i = 0; i < keys; ++i) {
        const char* table = sqlite3_column_table_name(raw, c.columns_ + i);
        const char* column = sqlite3_column_origin_name(raw, c.columns_ + i);
        const char* schema = sqlite3_column_database_name(raw, c.columns_ + i);
        QString collation = QStringLiteral("BINARY");
        if (table && column) {
            const char* coll = nullptr;
            if (sqlite3_table_column_metadata(c.conn_->handle(), schema, table, column, nullptr, &coll, nullptr,
                                              nullptr, nullptr)
                    == SQLITE_OK
                && coll)
                collation = QString::fromUtf8(coll);
        } else if (c.given_.keys[size_t(i)].expression.contains(QLatin1String("collate"), Qt::CaseInsensitive)) {
            return false;
        }
        collations << collation;
        keyColumns << QStringLiteral("k%1 COLLATE %2").arg(i).arg(collation);
        index << QStringLiteral("k%1").arg(i)
                     + (c.given_.keys[size_t(i)].descending ? QStringLiteral(" DESC") : QString());
    }
    return true;
}

bool SlicedCursor::CopyPlan::findLead()
{
    rowid = leadingRowid(*c.conn_, c.given_);
    if (rowid.isEmpty())
        return false;
    Stmt st = c.conn_->prepare(QStringLiteral("SELECT ") + rowid + QStringLiteral(" FROM ") + c.given_.from,
                               Access::Read);
    const char* leadTable = sqlite3_column_table_name(st.raw(), 0);
    const char* leadSchema = sqlite3_column_database_name(st.raw(), 0);
    if (!leadTable || !leadSchema)
        return false;
    table = leadTable;
    schema = leadSchema;
    c.leadTable_ = quoteName(QString::fromUtf8(schema)) + QLatin1Char('.') + quoteName(QString::fromUtf8(table));
    c.copy_ = QStringLiteral("\"sliced$%1\"").arg(++slicedCopies);
    return true;
}

bool SlicedCursor::CopyPlan::planLookUps()
{
    items = selectItems(c.given_.selectList);
    lookedUpAt = QList<int>(c.columns_, -1);
    QStringList lookUps;
    const std::vector<LookedUp> tables
        = items.size() == c.columns_
              ? lookedUpTables(*c.conn_, c.given_, bareTableName(rowid.section(QLatin1Char('.'), 0, -2)))
              : std::vector<LookedUp>{};
    if (!tables.empty()) {
        bool plain = true;
        for (int i = 0; i < c.columns_ && plain; ++i) {
            // "t.column", with an alias or without.
            const QStringList words = items[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            plain = !words.isEmpty() && words.size() <= 3 && plainColumn(words[0]) && words[0].contains(QLatin1Char('.'))
                    && (words.size() != 3 || words[1].compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0);
            if (!plain)
                break;
            const QString name = bareTableName(words[0].section(QLatin1Char('.'), 0, -2));
            for (int t = 0; t < int(tables.size()); ++t)
                if (tables[size_t(t)].name == name)
                    lookedUpAt[i] = t;
        }
        if (!plain)
            lookedUpAt.fill(-1);
        for (int t = 0; t < int(tables.size()); ++t) {
            if (!lookedUpAt.contains(t))
                continue;
            const LookedUp& l = tables[size_t(t)];
            QStringList on;
            for (const LookedUp::Equal& e : l.equal) {
                // The copied value compares as the leading table's column
                // did: its declared type and collation, on the same side.
                const char* type = nullptr;
                const char* collation = nullptr;
                if (sqlite3_table_column_metadata(c.conn_->handle(), schema.constData(), table.constData(),
                                                  e.leadColumn.toUtf8().constData(), &type, &collation, nullptr,
                                                  nullptr, nullptr)
                    != SQLITE_OK)
                    return false;
                const QString column = QStringLiteral("j%1").arg(joinColumns.size());
                joinColumns << column + QLatin1Char(' ') + QString::fromUtf8(type ? type : "").remove(QLatin1Char('"'))
                                   + QStringLiteral(" COLLATE ") + QString::fromUtf8(collation ? collation : "BINARY");
                index << column;
                joinValues << rowid.section(QLatin1Char('.'), 0, -2) + QLatin1Char('.') + quoteName(e.leadColumn);
                const QString copied = kCopyName + QLatin1Char('.') + column;
                const QString mine = quoteName(l.name) + QLatin1Char('.') + quoteName(e.column);
                on << (e.leadFirst ? copied + QStringLiteral(" = ") + mine : mine + QStringLiteral(" = ") + copied);
            }
            lookUps << QStringLiteral(" LEFT JOIN main.") + quoteName(l.table) + QStringLiteral(" AS ") + quoteName(l.name)
                           + QStringLiteral(" ON ") + on.join(QStringLiteral(" AND "));
        }
    }
    c.copyLookUps_ = lookUps.join(QString());
    return true;
}

void SlicedCursor::CopyPlan::shareKeys()
{
    keyOf = QList<int>(c.columns_, -1);
    if (items.size() != c.columns_)
        return;
    for (int i = 0; i < c.columns_; ++i) {
        const QStringList words = items[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (lookedUpAt[i] >= 0 || words.isEmpty() || words.size() > 3 || !plainColumn(words[0])
            || (words.size() == 3 && words[1].compare(QLatin1String("AS"), Qt::CaseInsensitive) != 0)
            || (words.size() == 2))
            continue;
        for (int k = 0; k < keys && keyOf[i] < 0; ++k)
            if (!keyOf.contains(k)
                && c.given_.keys[size_t(k)].expression.trimmed().compare(words[0], Qt::CaseInsensitive) == 0) {
                keyOf[i] = k;
                keyColumns[k] = QStringLiteral("k%1 %2 COLLATE %3").arg(k).arg(declared[i], collations[k]);
                sharesKeys = true;
            }
    }
}

void SlicedCursor::CopyPlan::write()
{
    QStringList copied;   // what the statements that make the copy read
    for (int i = 0; i < c.columns_; ++i) {
        if (keyOf[i] >= 0) {
            copied << QStringLiteral("NULL");
            select[i] = kCopyName + QStringLiteral(".k%1 AS ").arg(keyOf[i]) + select[i].section(QStringLiteral(" AS "), 1);
        } else if (lookedUpAt[i] >= 0) {
            copied << QStringLiteral("NULL");
            select[i] = items[i].split(QLatin1Char(' '), Qt::SkipEmptyParts).front() + QStringLiteral(" AS ")
                        + select[i].section(QStringLiteral(" AS "), 1);
        } else {
            copied << items.value(i);
            select[i] = kCopyName + QLatin1Char('.') + select[i];
        }
    }
    c.copyColumns_ = (columns + joinColumns + keyColumns).join(QStringLiteral(", "));
    // The index holds the columns too, so that a walk reads it alone, in
    // its order, and never the copy's rows by their row ids.
    QStringList lookedUpBy = index.mid(keys);   // the copied values the lookups read
    index = index.mid(0, keys);
    for (int i = 0; i < c.columns_; ++i)
        if (lookedUpAt[i] < 0 && keyOf[i] < 0)
            index << QStringLiteral("c%1").arg(i);
    index << lookedUpBy;
    c.copyIndex_ = index.join(QStringLiteral(", "));
    c.copySelect_ = select.join(QStringLiteral(", "));
    StatementShape made = c.given_;
    if (!joinColumns.isEmpty() || sharesKeys)
        made.selectList = (copied + joinValues).join(QStringLiteral(", "));
    c.copyInsert_ = (QStringLiteral("INSERT INTO temp.") + c.copy_ + QLatin1Char(' ') + runStatement(made, rowid)).toUtf8();
    made.keys.push_back({QStringLiteral("1"), false});
    c.copyPageInsert_
        = (QStringLiteral("INSERT INTO temp.") + c.copy_ + QLatin1Char(' ') + runStatement(made, rowid)).toUtf8();
    c.runRows_ = RunRows::plan(*c.conn_, c.given_, rowid, c.givenParams_);
}

void SlicedCursor::planCopy()
{
    copyPlanned_ = true;
    CopyPlan plan(*this);
    if (!plan.readColumns() || !plan.findLead() || !plan.planLookUps())
        return;
    plan.shareKeys();
    plan.write();
}

StatementShape SlicedCursor::copyShape(const QString& table) const
{
    StatementShape shape;
    shape.selectList = copySelect_;
    shape.from = copySchema_ + QLatin1Char('.') + table + QStringLiteral(" AS ") + kCopyName + copyLookUps_;
    if (pageKey_)
        shape.keys.push_back({kCopyName + QStringLiteral(".p"), false});
    for (size_t i = 0; i < given_.keys.size(); ++i)
        shape.keys.push_back({kCopyName + QStringLiteral(".k%1").arg(i), given_.keys[i].descending});
    shape.orderColumns = int(shape.keys.size());
    shape.tables = QStringList{kCopyName};
    return shape;
}

void SlicedCursor::copyAll(bool firstPage)
{
    if (!copyPlanned_) {
        try {
            planCopy();
        } catch (const Error&) {
            copy_.clear();
        }
    }
    if (copy_.isEmpty() || copyInsert_.isEmpty()) {
        noCopy_ = true;
        return;
    }
    detachCurrent();
    if (overCopy_)
        readFile();   // read the statement's own shape again to copy it
    // Only where the documents' rows lie apart in the order: there a
    // document on the first page drags in all its rows, and the few
    // documents that can come first are worth a second read for the walk.
    copiedRows_ = copyByRuns(copyInsert_, {}, kWidestCopy, false, firstPage && scattered_).copied;
    copyVersion_ = conn_->dataVersion();
    readCopy();
    // The rows read so far are read into again with the copy's keys.
    for (std::vector<Row>* rows : {&win_, &spare_})
        for (Row& r : *rows)
            r.values.resize(size_t(columns_ + keyCount()));
}

void SlicedCursor::copyRest()
{
    // Each document the first copy left out, as one statement reads it
    // (the documents added since that copy began, past its last row id
    // then, are left out as they are from any copy).
    copiedRows_ += copyRowidRuns(
        copyFrom_, copyTo_, kFirstCopyWidth, kWidestCopy,
        [&](qint64 from, qint64 to) {
            return insertRun(*conn_, page_->restInsert(intoCopy(copyPageInsert_)), givenParams_, from, to);
        },
        [&](qint64 done, qint64 copied) {
            if (ownDatabase_
                && (copiedRows_ + copied > kOwnDatabaseRows
                    || copied * (copyTo_ - copyFrom_) / (done - copyFrom_) > 2 * kOwnDatabaseRows))
                moveCopyToTemp();
            if (done < copyTo_ && stagingSliceHook)
                stagingSliceHook();
        },
        *conn_, [&] { return &*runRows_; });
    page_->drop(*conn_);
    page_.reset();
}

bool SlicedCursor::copyFirstRun()
{
    // Runs copied at different moments keep a join's documents whole only
    // when each run holds whole documents.
    if (givenSortedAfter_ <= 0 || overCopy_ || noCopy_ || scattered_
        || (documentKeys_ > 0 && givenSortedAfter_ > documentKeys_))
        return false;
    if (!copyPlanned_) {
        try {
            planCopy();
        } catch (const Error&) {
            copy_.clear();
        }
    }
    if (copy_.isEmpty() || copyInsert_.isEmpty())
        return false;
    // The first run's keys that the index gives: the first row's, which
    // the index finds at once.
    StatementShape lead = given_;
    lead.keys.resize(size_t(givenSortedAfter_));
    Values prefix;
    {
        Stmt st = conn_->prepare(keyedStatement(lead) + QStringLiteral(" LIMIT 1"), Access::Read);
        for (size_t i = 0; i < givenParams_.size(); ++i)
            st.bind(int(i) + 1, givenParams_[i]);
        if (!st.step())
            return false;
        for (int i = 0; i < givenSortedAfter_; ++i)
            prefix.push_back(columnValue(st.raw(), columns_ + i, std::nullopt));
    }
    runCopies_ = 0;
    runRowsRead_ = runRowsCopied_ = 0;
    copyRun(prefix);
    runIsFirst_ = true;
    return true;
}

void SlicedCursor::copyRun(const Values& prefix)
{
    // Each run of row ids is read straight through ("+" keeps an index of
    // the run's keys out, which would read the whole run for every run of
    // row ids).
    QStringList same;
    Values values;
    keyEquals(given_.keys, prefix, 0, givenSortedAfter_, same, values);
    for (QString& condition : same)
        condition = QStringLiteral("+(") + condition.replace(QStringLiteral(" IS NULL"), QStringLiteral(") IS NULL"))
                                                   .replace(QStringLiteral(" = ?"), QStringLiteral(") = ?"));
    detachCurrent();
    const CopyCounts counts =
        copyByRuns(copyInsert_ + " AND " + same.join(QStringLiteral(" AND ")).toUtf8(), values, kWidestRunCopy);
    readCopy();
    overRun_ = true;
    runPrefix_ = prefix;
    runIsFirst_ = runIsLast_ = false;
    ++runCopies_;
    runRowsRead_ += counts.read;
    runRowsCopied_ += counts.copied;
}

void SlicedCursor::copyNextRun(bool forward)
{
    // A copy of one run reads every row of the table: worth it while runs
    // hold a good part of them, or the copies of many short runs would
    // read the table many times over.
    if (runCopies_ >= kRunsCopiedAnyway && runRowsCopied_ * kRunsWorthACopyEach < runRowsRead_) {
        copyAll();
        return;
    }
    const std::optional<Values> next = adjacentRun(forward);
    if (next)
        copyRun(*next);
    else
        (forward ? runIsLast_ : runIsFirst_) = true;
}

std::optional<Values> SlicedCursor::adjacentRun(bool forward)
{
    // The slices read, for a moment, the statement's keys that an index
    // gives alone, from the file: the first row beyond the run's keys is
    // found at once by that index.
    StatementShape lead = given_;
    lead.keys.resize(size_t(givenSortedAfter_));
    lead.orderColumns = std::min(lead.orderColumns, givenSortedAfter_);
    Values params = givenParams_;
    std::swap(shape_, lead);
    std::swap(params_, params);
    const int sortedAfter = std::exchange(sortedAfter_, 0);
    const bool sortsTies = std::exchange(sortsTies_, false);
    const int paramsBeforeWhere = std::exchange(paramsBeforeWhere_, givenParamsBeforeWhere_);
    const int documentKeys = std::exchange(documentKeys_, 0);
    listKeys();
    struct Restore {
        SlicedCursor* self;
        StatementShape& shape;
        Values& params;
        int sortedAfter, paramsBeforeWhere, documentKeys;
        bool sortsTies;
        ~Restore()
        {
            std::swap(self->shape_, shape);
            std::swap(self->params_, params);
            self->sortedAfter_ = sortedAfter;
            self->sortsTies_ = sortsTies;
            self->paramsBeforeWhere_ = paramsBeforeWhere;
            self->documentKeys_ = documentKeys;
            self->listKeys();
        }
    } restore{this, lead, params, sortedAfter, paramsBeforeWhere, documentKeys, sortsTies};
    // (Its columns too: the parameters of the statement's select list
    // are bound as they come.)
    std::optional<Values> found;
    readSlice(&runPrefix_, forward, false, 1, [&](const Stmt& st) {
        Values keys;
        for (int i = 0; i < givenSortedAfter_; ++i)
            keys.push_back(columnValue(st.raw(), columns_ + i, std::nullopt));
        found = std::move(keys);
        return true;
    });
    return found;
}

SlicedCursor::CopyCounts SlicedCursor::copyByRuns(const QByteArray& insert, const Values& extra, qint64 widest,
                                                  bool indexed, bool forPage)
{
    auto exec = [&](const QString& sql) { conn_->exec(sql.toUtf8().constData(), Access::Private); };
    dropCopy();
    qint64 done = 0, last = 0;
    {
        // Each end of the span is read from its end of the table, by a
        // query of its own: min() and max() side by side in one query read
        // every row of the table.
        Stmt range = conn_->prepare(
            QStringLiteral("SELECT (SELECT min(rowid) FROM %1), (SELECT max(rowid) FROM %1)").arg(leadTable_),
            Access::Read);
        if (range.step() && sqlite3_column_type(range.raw(), 0) != SQLITE_NULL) {
            done = range.columnInt(0) - 1;
            last = range.columnInt(1);
        }
    }
    placeCopy();
    if (forPage && runRows_)
        page_ = PageDocuments::plan(given_, *runRows_, givenParams_, kFirstSlice, copySchema_, copy_);
    pageKey_ = page_.has_value();
    exec(QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(copySchema_, copy_, copyDeclared()));
    copyFrom_ = done;
    copyTo_ = last;
    if (page_)
        page_->begin(*conn_);
    const qint64 first = done;
    CopyCounts counts{last - done, 0};
    counts.copied = copyRowidRuns(
        done, last, kFirstCopyWidth, widest,
        [&](qint64 from, qint64 to) {
            return page_ ? page_->copyRun(*conn_, intoCopy(copyPageInsert_), from, to)
                         : insertRun(*conn_, intoCopy(insert), givenParams_, from, to, extra);
        },
        [&](qint64 at, qint64 copied) {
            // (A copy for the first page stays small.)
            if (ownDatabase_ && !page_
                && (copied > kOwnDatabaseRows || copied * (last - first) / (at - first) > 2 * kOwnDatabaseRows))
                moveCopyToTemp();
            if (at < last && stagingSliceHook)
                stagingSliceHook();
        },
        *conn_, [&] { return page_ && page_->copiesAll() ? &*runRows_ : nullptr; });
    if (page_ && !page_->end(*conn_))
        page_.reset();
    copyIndexed_ = false;
    if (indexed)
        indexCopy();
    return counts;
}

void SlicedCursor::copyEnds(bool forward, int count)
{
    const QString ends = copyEndsName();
    dropTemp(ends);
    auto exec = [&](const QString& sql) { conn_->exec(sql.toUtf8().constData(), Access::Private); };
    exec(QStringLiteral("CREATE TABLE %1.%2 (%3)").arg(copySchema_, ends, copyDeclared()));
    // The slices' own order, over the copy under the name they give it:
    // the rows' ids are sorted out first (the sort keeps the few best of
    // every row read, each the smaller the faster), then those rows copied.
    // The first page of a copy for it leads its order from then on.
    if (page_ && forward)
        exec(QStringLiteral("UPDATE %3.%1 SET p = 0 WHERE rowid IN (SELECT %2.rowid FROM %3.%1 AS %2%4 LIMIT %5)")
                 .arg(copy_, kCopyName, copySchema_, order(forward))
                 .arg(count));
    exec(QStringLiteral("INSERT INTO %6.%1 SELECT * FROM %6.%2 WHERE rowid IN (SELECT %3.rowid FROM %6.%2 AS %3%4 LIMIT %5)")
             .arg(ends, copy_, kCopyName, order(forward))
             .arg(count)
             .arg(copySchema_));
    shape_ = copyShape(ends);
    if (documentKeys_ <= 0 || copiedRows_ <= count)
        return;
    // They end with the whole of the last document they hold.
    Values last;
    {
        Stmt st = conn_->prepare(
            QStringLiteral("SELECT %1 FROM %5.%2 AS %3%4 LIMIT 1").arg(keyList_, ends, kCopyName, order(!forward), copySchema_),
            Access::Private);
        if (!st.step())
            return;
        for (int i = 0; i < documentKeys_; ++i)
            last.push_back(columnValue(st.raw(), i, std::nullopt));
    }
    QStringList same;
    Values values;
    keyEquals(shape_.keys, last, 0, documentKeys_, same, values);
    const QString where = QStringLiteral(" WHERE ") + same.join(QStringLiteral(" AND "));
    for (const QString& sql : {QStringLiteral("DELETE FROM %3.%1 AS %2").arg(ends, kCopyName, copySchema_) + where,
                               QStringLiteral("INSERT INTO %4.%1 SELECT * FROM %4.%2 AS %3").arg(ends, copy_, kCopyName, copySchema_)
                                   + where}) {
        Stmt st = conn_->prepare(sql, Access::Private);
        for (int i = 0; i < int(values.size()); ++i)
            st.bind(i + 1, values[size_t(i)]);
        st.run();
    }
}

void SlicedCursor::placeCopy()
{
    sqlite3* db = conn_->handle();
    detachLeftAttached(db);
    if (ownDatabase_)
        return;   // still attached, its tables dropped
    copySchema_ = QStringLiteral("temp");
    if (!sqlite3_get_autocommit(db))
        return;
    const QByteArray attach = "ATTACH ':memory:' AS " + ownDatabaseName().toUtf8();
    if (sqlite3_exec(db, attach.constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return;   // as many databases attached as may be
    ownDatabase_ = true;
    copySchema_ = ownDatabaseName();
}

void SlicedCursor::moveCopyToTemp()
{
    const QString own = copySchema_;
    auto exec = [&](const QString& sql) { conn_->exec(sql.toUtf8().constData(), Access::Private); };
    exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(copy_, copyDeclared()));
    exec(QStringLiteral("INSERT INTO temp.%1 SELECT * FROM %2.%1").arg(copy_, own));
    copySchema_ = QStringLiteral("temp");
    ownDatabase_ = false;
    if (sqlite3_exec(conn_->handle(), ("DETACH " + own.toUtf8()).constData(), nullptr, nullptr, nullptr) != SQLITE_OK)
        leaveAttached(conn_->handle(), own.toUtf8());
}

void SlicedCursor::dropCopy()
{
    sortedCopy_.reset();
    if (page_)
        page_->drop(*conn_);
    page_.reset();
    pageKey_ = false;
    if (copy_.isEmpty())
        return;
    if (ownDatabase_) {
        const QByteArray detach = "DETACH " + ownDatabaseName().toUtf8();
        if (sqlite3_exec(conn_->handle(), detach.constData(), nullptr, nullptr, nullptr) == SQLITE_OK) {
            ownDatabase_ = false;
            copySchema_ = QStringLiteral("temp");
            return;
        }
    }
    for (const QString& table : {copyEndsName(), copy_})
        dropTemp(table);
}

void SlicedCursor::indexCopy()
{
    dropTemp(copyEndsName());
    const QString index = (pageKey_ ? QStringLiteral("p, ") : QString()) + copyIndex_;
    conn_->exec(QStringLiteral("CREATE INDEX %4.%1 ON %2 (%3)").arg(copyIndexName(), copy_, index, copySchema_).toUtf8().constData(),
                Access::Private);
    copyIndexed_ = true;
    shape_ = copyShape(copy_);
}

void SlicedCursor::readCopy()
{
    // The slices read the copy: its keys hold the same values as the
    // statement's, so a walk goes on after the row it is at.
    sortedAfter_ = 0;
    sortsTies_ = false;
    shape_ = copyShape(copy_);
    paramsBeforeWhere_ = -1;
    params_.clear();
    listKeys();
    sortedRefused_ = false;
    overCopy_ = true;
    overRun_ = false;
}

} // namespace slicing

std::unique_ptr<Cursor> makeSlicedCursor(const std::shared_ptr<Connection>& conn, const StatementReading& reading,
                                         const Values& params)
{
    const QString& sql = reading.sql();
    // A program opens the same few statements again and again: what each
    // text is (its shape, whether it only reads, its parameters and
    // columns) and its plans are looked at once per thread, file, schema
    // and statistics.
    struct Seen {
        std::optional<SlicedPlan> plan;
        int params = 0;
        int columns = 0;
    };
    thread_local PlanFacts<Seen> seen;
    try {
        Connection::PlanStamp stamp = conn->planStamp();
        const Seen* known = seen.find(sql, stamp);
        if (!known) {
            Seen s;
            // A plain sort that only reads.
            bool sliceable = reading.shape().has_value();
            if (sliceable) {
                Stmt st = conn->prepare(sql, Access::Read);
                sliceable = sqlite3_stmt_readonly(st.raw());
                s.params = sqlite3_bind_parameter_count(st.raw());
                s.columns = st.columnCount();
            }
            if (sliceable && s.params != int(params.size()))
                return nullptr;   // run whole, which reports what is wrong
            if (sliceable)
                s.plan = slicedPlan(conn, reading, params);
            known = &seen.keep(sql, std::move(stamp), std::move(s));
        }
        if (!known->plan || known->params != int(params.size()))
            return nullptr;
        const SlicedPlan& plan = *known->plan;
        return std::make_unique<slicing::SlicedCursor>(conn, plan.shape, plan.sortedAfter, plan.sortsTies, plan.copyWalk,
                                              plan.paramsBeforeWhere, plan.documentKeys, plan.scattered, params,
                                              known->columns);
    } catch (const Error&) {
        return nullptr;   // run whole, which reports what is wrong
    }
}

} // namespace data::detail
