#include "platform/data/engine/staged_result.h"

#include "platform/data/engine/copy_runs.h"
#include "platform/data/error.h"
#include "platform/data/engine/grouped_plan.h"
#include "platform/data/engine/statement_shape.h"

#include <QSet>
#include <algorithm>
#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <sqlite3.h>

namespace data::detail {

void (*stagingSliceHook)() = nullptr;
// Well under the 50 ms another workstation's save may wait: a loaded
// machine adds its own delays to the time a stopped statement held the file.
std::chrono::microseconds stagingDirectLimit = std::chrono::milliseconds(20);

namespace {

using Clock = std::chrono::steady_clock;

// A table of fewer rows than this is read whole: its statement ends within
// a few milliseconds.
constexpr qint64 kStageFromRows = 20'000;
// The time a slice aims at (each slice keeps the file's read lock that
// long), and the row ids of the first one.
constexpr auto kCopySliceTime = std::chrono::microseconds(4000);
constexpr qint64 kFirstWidth = 2048;
// The most row ids (or keys) a slice of a table reads.
constexpr qint64 kMostWidth = 16'384;

// The number of the first "?" of a WHERE's conditions put into the
// statements that copy a table (theirs come before it).
constexpr int kFilterParam = 11;

// Copies made by this process so far (each copy's table has a name of its own).
int copiesMade = 0;

// The virtual machine's steps between two looks at the clock of a
// statement run directly (a thousand take some microseconds).
constexpr int kDirectCheckEvery = 1000;
// A table of this many rows or more is not read within the time limit
// (some tens of nanoseconds a row at the very least): a statement over it
// runs over the copy without a try.
constexpr qint64 kDirectBelowRows = 500'000;

// A statement text stopped at the time limit runs over the copy the next
// time, and once stopped again at its next try, this many times before it
// is tried directly again: a run slowed once (the file's pages not in
// memory yet, a busy machine) costs one copy, a statement that is always
// too long costs one stopped run in so many.
constexpr int kMostCopiesBetweenTries = 16;

struct Stops {
    int copies = 0;   // the runs over the copy after the last stop
    int left = 0;     // of them, those still to come
};

// Per statement text (with its file and schema, and whether of the whole
// result or of its first rows) stopped at the time limit.
QHash<QString, Stops>& stoppedStatements()
{
    thread_local QHash<QString, Stops> stopped;
    if (stopped.size() >= 512)
        stopped.clear();
    return stopped;
}

QString stoppedKey(const QString& costKey, bool whole)
{
    return costKey + QChar(0) + (whole ? QLatin1Char('w') : QLatin1Char('f'));
}

// True when the statement is to be run directly first.
bool runDirectFirst(const QString& costKey, bool whole)
{
    auto& stopped = stoppedStatements();
    const auto it = stopped.find(stoppedKey(costKey, whole));
    if (it == stopped.end() || it->left == 0)
        return true;
    --it->left;
    return false;
}

// The table's first row id less one and its last row id; nothing when empty.
std::optional<std::pair<qint64, qint64>> rowidRange(Connection& conn, const QString& table)
{
    // Both ends in one statement, each by a subquery of its own, which
    // SQLite reads from the table's b-tree at once (min and max side by side
    // would read every row); kept while the file stays unchanged.
    const QString sql = QStringLiteral("SELECT (SELECT rowid FROM main.%1 ORDER BY rowid ASC LIMIT 1), "
                                       "(SELECT rowid FROM main.%1 ORDER BY rowid DESC LIMIT 1)")
                            .arg(table);
    const std::vector<qint64> ends = conn.askFile(sql, [&] {
        Stmt st = conn.prepare(sql, Access::Read);
        st.step();
        if (sqlite3_column_type(st.raw(), 0) == SQLITE_NULL)
            return std::vector<qint64>{};
        return std::vector<qint64>{st.columnInt(0), st.columnInt(1)};
    });
    if (ends.empty())
        return std::nullopt;
    return std::pair{ends[0] - 1, ends[1]};
}

// What SQLite's plan for a statement does with its outermost loop and its
// order. A program runs the same few statements again and again: each
// text's plan is looked at once per thread and schema.
struct PlanLook {
    bool scans = false;        // the outermost loop reads the whole table
    bool sortsAfter = false;   // the order is made by sorting every row the loops give
};

PlanLook lookAtPlan(Connection& conn, const QString& sql)
{
    thread_local QHash<QString, PlanLook> seen;
    const QString key = conn.planKey(sql);
    if (auto it = seen.constFind(key); it != seen.constEnd())
        return *it;
    if (seen.size() >= 512)
        seen.clear();
    PlanLook look;
    bool outermost = true;
    Stmt plan = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, Access::Read);
    while (plan.step()) {
        const QString detail = plan.column(3, FieldType::Text).toString();
        if (outermost && (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH ")))) {
            look.scans = detail.startsWith(QLatin1String("SCAN "));
            outermost = false;
        }
        look.sortsAfter = look.sortsAfter || detail == QLatin1String("USE TEMP B-TREE FOR ORDER BY");
    }
    return *seen.insert(key, look);
}

// True when the outermost loop of the statement's plan reads the whole
// table (not a search through an index that keeps to a few rows).
bool scansWholeTable(Connection& conn, const QString& sql) { return lookAtPlan(conn, sql).scans; }

// The field a document's rows share: the first of the primary index when
// it has several fields, else the first of the first index when there is
// no primary one. Empty when each row is a document of its own.
QString documentField(const TableInfo& info)
{
    const IndexDef* primary = nullptr;
    for (const IndexDef& ix : info.indexes)
        if (ix.primary)
            primary = &ix;
    if (primary)
        return primary->fields.size() > 1 ? primary->fields.front().name : QString();
    if (!info.indexes.empty() && !info.indexes.front().fields.empty())
        return info.indexes.front().fields.front().name;
    return {};
}

// True when no two rows of the table share its document field `key`
// (case-folded): the field is its primary index alone.
bool oneRowPerDocument(const TableInfo& info, const QString& key)
{
    for (const IndexDef& ix : info.indexes)
        if (ix.primary)
            return ix.fields.size() == 1 && ix.fields.front().name.toCaseFolded() == key;
    return false;
}

// The declared type and collation of a field, as the copy declares it
// ("<name> <type> [COLLATE <collation>]"); nothing when they cannot be read.
std::optional<QString> copiedFieldDefinition(Connection& conn, const TableInfo& info, const FieldDef& f)
{
    const QByteArray name = f.name.toUtf8();
    const char* declared = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(conn.handle(), "main", info.name.toUtf8().constData(), name.constData(),
                                      &declared, &collation, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    QString definition = quoteName(f.name) + QLatin1Char(' ') + QString::fromUtf8(declared ? declared : "");
    if (collation && qstrcmp(collation, "BINARY") != 0)
        definition += QStringLiteral(" COLLATE ") + QString::fromUtf8(collation);
    return definition;
}

// The column of a copy kept in the order of its key that holds each row's
// row id in the table.
const QString kCopiedRowid = QStringLiteral("\"rowid$\"");

// Creates the temporary table `copyName` with every field of `info`, as
// declared there (so its columns read as the table's do); `copied` gets the
// fields `wanted` names (quoted), the ones to fill. With `orderedBy` (a
// field, quoted, never Null in the copy) the copy is kept in the order of
// that field and of kCopiedRowid, with no row ids of its own. False when a
// field's declaration cannot be read.
bool createCopyTable(Connection& conn, const TableInfo& info, const QString& copyName,
                     const std::function<bool(const FieldDef&)>& wanted, QStringList& copied,
                     const QString& orderedBy = {})
{
    QStringList definitions;
    for (const FieldDef& f : info.fields) {
        const auto definition = copiedFieldDefinition(conn, info, f);
        if (!definition)
            return false;
        definitions << *definition;
        if (wanted(f))
            copied << quoteName(f.name);
    }
    if (!orderedBy.isEmpty())
        definitions << kCopiedRowid + QStringLiteral(" INTEGER")
                    << QStringLiteral("PRIMARY KEY (%1, %2)").arg(orderedBy, kCopiedRowid);
    conn.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)%3")
                  .arg(copyName, definitions.join(QStringLiteral(", ")),
                       orderedBy.isEmpty() ? QString() : QStringLiteral(" WITHOUT ROWID"))
                  .toUtf8()
                  .constData(),
              Access::Private);
    return true;
}

// The names of a row's row id.
constexpr std::array<const char*, 3> kRowidNames{"rowid", "oid", "_rowid_"};

// An index of the copy `copyName` on its field `field` (quoted).
void indexCopy(Connection& conn, const QString& copyName, const QString& field)
{
    conn.exec(QStringLiteral("CREATE INDEX temp.\"%1$doc\" ON %2 (%3)")
                  .arg(copyName.mid(1, copyName.size() - 2), copyName, field)
                  .toUtf8()
                  .constData(),
              Access::Private);
}

} // namespace

QString joinedDocumentField(const TableInfo& info)
{
    for (const IndexDef& ix : info.indexes)
        if (ix.primary && !ix.fields.empty())
            return ix.fields.front().name;
    if (!info.indexes.empty() && !info.indexes.front().fields.empty())
        return info.indexes.front().fields.front().name;
    return {};
}

std::unique_ptr<Staging> Staging::make(const std::shared_ptr<Connection>& conn, const StatementReading& reading,
                                       const Values& params)
{
    // Inside a transaction the file stays locked whatever is read.
    if (conn->depth() != 0)
        return nullptr;
    if (auto grouped = makeGrouped(conn, reading, params))
        return grouped;
    const auto& one = reading.oneTable();
    if (!one)
        return makeJoined(conn, reading, params);
    const QString& sql = reading.sql();
    if (one->paramsBefore + one->paramsInWhere != int(params.size()))
        return nullptr;
    std::unique_ptr<Staging> s(new Staging);
    try {
        const auto info = conn->table(one->table);
        if (!info)
            return nullptr;
        // A table read whole, or the rows an index picks sorted whole by
        // SQLite before the first of them (a city's rows by their value):
        // as many rows as the index picks, too many to sort while holding
        // the file.
        const PlanLook plan = lookAtPlan(*conn, sql);
        if (!plan.scans && !plan.sortsAfter)
            return nullptr;
        const auto range = rowidRange(*conn, quoteName(info->name));
        if (!range || range->second - range->first < kStageFromRows)
            return nullptr;
        s->rows_ = range->second - range->first;
        {
            Stmt st = conn->prepare(sql, Access::Read);
            if (!sqlite3_stmt_readonly(st.raw()))
                return nullptr;
        }
        if (!s->takeOrder(reading.shape(), *info, plan.scans))
            return nullptr;
        s->conn_ = conn;
        if (!s->makeCopy(*one, *info, sql, params))
            return nullptr;
        s->planSlices(one->name);
        // Every statement prepared once here, so that a fault shows now
        // (the statement is then read whole, which reports it).
        for (const QByteArray& slice : s->slices_)
            conn->prepare(slice, Access::Private);
        for (const QByteArray* sql :
             {&s->firstSlice_, &s->firstWithin_, &s->firstNulls_, &s->lastFirst_, &s->pastFirst_})
            if (!sql->isEmpty())
                conn->prepare(*sql, Access::Private);
        // The rows an index picks may be few: such a statement is tried
        // directly first, whatever the table's size.
        s->settle(sql, s->rows_ >= kDirectBelowRows && plan.scans);
    } catch (const Error&) {
        return nullptr;
    }
    return s;
}

bool Staging::takeOrder(const std::optional<StatementShape>& shape, const TableInfo& info, bool scans)
{
    if (shape && shape->orderColumns == 0)
        return false;   // read in the tables' order, or through an index
    if (!shape && !scans)
        return false;   // a search whose order is not a plain sort's
    if (!shape) {
        const QString field = documentField(info);
        if (!field.isEmpty())
            documentKey_ = quoteName(field);
        return true;
    }
    // The statement over the copy sorts its rows as SQLite sorts any: ties
    // in the order it reads them, the copy's order of row ids, whatever the
    // direction of the last column. The first rows of each slice are those
    // same ties: else the first page would show other rows than the
    // statement's first ones, and the rest, read past as many rows, would
    // leave some out.
    QStringList terms;
    for (size_t i = 0; i < shape->keys.size(); ++i) {
        const auto& k = shape->keys[i];
        const bool descending = k.descending && int(i) < shape->orderColumns;
        terms << k.expression + (descending ? QStringLiteral(" DESC") : QString());
    }
    firstOrder_ = QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
    const auto& lead = shape->keys.front();
    leadColumn_ = lead.expression.section(QLatin1Char('.'), -1);
    leadDescending_ = lead.descending;
    return true;
}

bool Staging::makeCopy(const OneTableStatement& one, const TableInfo& info, const QString& sql,
                       const Values& params)
{
    // The copy has every field of the table, as declared there (so its
    // columns read as the table's do); only those the statement names are
    // filled.
    copyName_ = QStringLiteral("\"copy$%1\"").arg(++copiesMade);
    QStringList copied;
    if (!createCopyTable(*conn_, info, copyName_,
                         [&](const FieldDef& f) {
                             return one.star || one.words.contains(f.name.toCaseFolded())
                                    || quoteName(f.name) == documentKey_;
                         },
                         copied))
        return false;
    if (!documentKey_.isEmpty())
        indexCopy(*conn_, copyName_, documentKey_);

    tableRef_ = QStringLiteral("main.") + quoteName(info.name);
    const QString& name = one.name;
    QStringList selected{name + QStringLiteral(".rowid")};
    for (const QString& c : copied)
        selected << name + QLatin1Char('.') + c;
    // A slice of a run of row ids reads that run by the row ids alone,
    // never by an index its conditions could use, which would read every
    // row the index picks for each slice.
    insert_ = QStringLiteral("INSERT OR IGNORE INTO temp.%1 (rowid%2%3) SELECT %4 FROM %5 AS %6%7 WHERE ")
                  .arg(copyName_, copied.isEmpty() ? QString() : QStringLiteral(", "),
                       copied.join(QStringLiteral(", ")), selected.join(QStringLiteral(", ")), tableRef_, name,
                       documentKey_.isEmpty() ? QStringLiteral(" NOT INDEXED") : QString());
    if (!one.where.isEmpty())
        insert_ += QLatin1Char('(') + one.where + QStringLiteral(") AND ");
    whereParams_.assign(params.begin() + one.paramsBefore, params.end());
    statement_ = sql.left(one.nameStart) + QStringLiteral("temp.") + copyName_
                 + (one.aliased ? QString() : QStringLiteral(" AS ") + name) + sql.mid(one.nameEnd);
    return true;
}

void Staging::planSlices(const QString& name)
{
    // A slice: the rows of a run of row ids. A document's rows are copied,
    // all of them, by the one statement that meets the first of them in its
    // run and finds the document not copied yet (rows with no document, by
    // their run alone).
    const QString run = name + QStringLiteral(".rowid > ? AND ") + name + QStringLiteral(".rowid <= ?");
    if (documentKey_.isEmpty()) {
        slices_.push_back((insert_ + run).toUtf8());
        if (copiesFirstRows())
            planFirstSlices(name, run);
        return;
    }
    const QString key = name + QLatin1Char('.') + documentKey_;
    slices_.push_back((insert_ + run + QStringLiteral(" AND ") + key + QStringLiteral(" IS NULL")).toUtf8());
    slices_.push_back((insert_ + key + QStringLiteral(" IN (SELECT %1 FROM %2 WHERE rowid > ? AND rowid <= ?)"
                                                      " AND NOT EXISTS (SELECT 1 FROM temp.%3 AS \"copy$\" "
                                                      "WHERE \"copy$\".%1 = %4)")
                                           .arg(documentKey_, tableRef_, copyName_, key))
                          .toUtf8());
}

void Staging::planFirstSlices(const QString& name, const QString& run)
{
    firstSlice_ = (insert_ + run + firstOrder_ + QStringLiteral(" LIMIT ?")).toUtf8();
    // Once the copy holds the first rows of the slices so far, a slice
    // copies only the rows that can come before the last of them: its lead
    // column's value at most that one's (Nulls come first going up, last
    // going down).
    const QString lead = name + QLatin1Char('.') + leadColumn_;
    const QString within = leadDescending_ ? lead + QStringLiteral(" >= ?")
                                           : QLatin1Char('(') + lead + QStringLiteral(" <= ? OR ") + lead
                                                 + QStringLiteral(" IS NULL)");
    firstWithin_ =
        (insert_ + run + QStringLiteral(" AND ") + within + firstOrder_ + QStringLiteral(" LIMIT ?")).toUtf8();
    firstNulls_ = (insert_ + run + QStringLiteral(" AND ") + lead + QStringLiteral(" IS NULL") + firstOrder_
                   + QStringLiteral(" LIMIT ?"))
                      .toUtf8();
    lastFirst_ = QStringLiteral("SELECT %1 FROM temp.%2 ORDER BY %1%3 LIMIT 1 OFFSET ?")
                     .arg(leadColumn_, copyName_, leadDescending_ ? QStringLiteral(" DESC") : QString())
                     .toUtf8();
    // The copy's rows that come after that one's lead value (Nulls last
    // going down): never among the first rows, whatever later slices add,
    // so the next slice's look at the copy sorts only the first rows
    // again, not every row copied.
    pastFirst_ = QStringLiteral("DELETE FROM temp.%1 WHERE %2")
                     .arg(copyName_, leadDescending_
                                         ? QStringLiteral("%1 < ?1 OR (?1 IS NOT NULL AND %1 IS NULL)").arg(leadColumn_)
                                         : QStringLiteral("CASE WHEN ?1 IS NULL THEN %1 IS NOT NULL "
                                                          "ELSE %1 > ?1 END")
                                               .arg(leadColumn_))
                     .toUtf8();
}

std::unique_ptr<Staging> Staging::makeGrouped(const std::shared_ptr<Connection>& conn,
                                              const StatementReading& reading, const Values& params)
{
    const QString& sql = reading.sql();
    try {
        const auto driver = groupedDriver(reading);
        if (!driver)
            return nullptr;
        const auto info = conn->table(*driver);
        if (!info)
            return nullptr;
        // The field a document's rows share, by whose runs the slices go
        // (so that a document's rows are all in one); none when each row
        // is a document of its own, and the slices go by runs of row ids.
        const QString documentKey = documentField(*info);
        const auto range = rowidRange(*conn, quoteName(info->name));
        if (!range || range->second - range->first < kStageFromRows || !scansWholeTable(*conn, sql))
            return nullptr;
        // Every other table of one row a document, or joined by its
        // document field to the leading table's: a document's rows are all
        // read with the one row of the leading table they go with.
        const auto& js = reading.joined();
        const QString leadKey = joinedDocumentField(*info).toCaseFolded();
        const QString& lead = js->refs.front().name;
        for (size_t r = 1; r < js->refs.size(); ++r) {
            const auto other = conn->table(js->refs[r].table);
            if (!other)
                return nullptr;
            const QString key = documentField(*other).toCaseFolded();
            const QString& name = js->refs[r].name;
            if (!key.isEmpty() && std::none_of(js->equals.begin(), js->equals.end(), [&](const JoinedStatement::Equal& e) {
                    return (e.leftName == name && e.leftColumn == key && e.rightName == lead && e.rightColumn == leadKey)
                           || (e.rightName == name && e.rightColumn == key && e.leftName == lead
                               && e.leftColumn == leadKey);
                }))
                return nullptr;
        }
        {
            Stmt st = conn->prepare(sql, Access::Read);
            if (!sqlite3_stmt_readonly(st.raw()))
                return nullptr;
        }
        std::unique_ptr<Staging> s(new Staging);
        s->conn_ = conn;
        s->copyName_ = QStringLiteral("\"groups$%1\"").arg(++copiesMade);
        // A statement found not to merge (a column neither a key nor an
        // aggregate, a collation named) is not looked at again, per thread
        // and schema: each look makes a table.
        thread_local QSet<QString> unmerged;
        const QString planKey = conn->planKey(sql);
        if (unmerged.contains(planKey))
            return nullptr;
        std::optional<GroupedPlan> plan;
        try {
            plan = groupedPlan(*conn, reading, s->copyName_, documentKey, documentKey.isEmpty() ? 1 : kFilterParam);
        } catch (const Error&) {
        }
        if (!plan) {
            if (unmerged.size() >= 512)
                unmerged.clear();
            unmerged.insert(planKey);
            return nullptr;
        }
        s->rows_ = range->second - range->first;
        s->statement_ = plan->merged;
        if (documentKey.isEmpty()) {
            s->tableRef_ = QStringLiteral("main.") + quoteName(info->name);
            // A slice: the partial groups of a run of row ids.
            s->slices_.push_back(plan->slice.toUtf8());
            s->whereParams_ = params;
        } else {
            // A slice: the partial groups of a run of documents, as the
            // documents of a join are copied.
            CopiedTable t;
            t.copyName = s->copyName_;
            t.tableRef = QStringLiteral("main.") + quoteName(info->name);
            t.span = s->rows_;
            t.documents = true;
            t.firstRun = plan->firstSlice.toUtf8();
            t.run = plan->slice.toUtf8();
            t.nulls = plan->nullSlice.toUtf8();
            t.filterParams = params;
            lookByKey(t, quoteName(documentKey));
            for (const QByteArray* q : {&t.nullsEnd, &t.lastKey, &t.firstKeyAt, &t.keyAt})
                conn->prepare(*q, Access::Private);
            s->tables_.push_back(t);
            s->copyName_.clear();   // dropped as the table's copy
        }
        s->settle(sql, s->rows_ >= kDirectBelowRows);
        return s;
    } catch (const Error&) {
        return nullptr;
    }
}

// What makeJoined looks at of a joined statement, a step at a time.
struct Staging::JoinedLook {
    // Each table the statement reads, once however often it names it.
    struct Read {
        std::shared_ptr<const TableInfo> info;
        QString key;                // its document field, case-folded; empty when none
        bool documents = true;      // every reference to it reads whole documents
    };

    JoinedLook(const std::shared_ptr<Connection>& conn, const StatementReading& reading, const Values& params)
        : conn(conn), reading(reading), sql(reading.sql()), params(params), js(reading.joined())
    {
    }

    const std::shared_ptr<Connection>& conn;
    const StatementReading& reading;
    const QString& sql;
    const Values& params;
    const std::optional<JoinedStatement>& js;
    std::vector<Read> reads;
    std::vector<int> readOf;                 // each reference's read; -1: a common table expression's name
    std::vector<bool> whole;                 // each reference reads whole documents
    // (a reference, an earlier one) whose keys the join of the first
    // requires equal.
    std::vector<std::pair<int, int>> joinedTo;
    std::vector<qint64> spans;               // each read's span of row ids
    qint64 documentRows = 0;                 // the largest span of a document table
    // The table whose rows that meet the statement's conditions on it
    // alone are all that is copied of it (findFiltered).
    int filtered = -1;                       // that table's read
    QString filter;                          // " AND (condition) ...", its "?" numbered from kFilterParam
    Values filterParams;
    std::vector<bool> joinedToFiltered;      // each read copied only for the documents copied from it
    std::vector<int> named;                  // how often the statement names each read's table
    std::vector<int> documentFroms;          // the FROM clauses reading documents, in order
    // The column of a document table that leads the order (findLead).
    int leadRead = -1;                       // that table's read
    QString leadColumn;                      // the column, as written
    bool leadDescending = false;

    // Each table the statement reads, once however often it names it;
    // false when one is a view or a table of another schema, or there is
    // none.
    bool readTables();
    // Which references read whole documents, and how the joins tie them.
    void findWholeDocuments();
    // The tables' spans of row ids; false when a table joined by other
    // columns is large, the document fields compare differently, or the
    // document tables are small.
    bool measureTables();
    void findFiltered();
    void findLead();
    // Makes the copy of each table and the statements that fill it; false
    // when one cannot be made.
    bool planCopies(Staging& s);
    // The statement over the copies, every statement prepared.
    void readCopies(Staging& s);

    QString keyOf(int r) const { return readOf[size_t(r)] < 0 ? QString() : reads[size_t(readOf[size_t(r)])].key; }
    // How often FROM clause `from` names the table of read `read`.
    int namedIn(int read, int from) const
    {
        int n = 0;
        for (size_t r = 0; r < js->refs.size(); ++r)
            n += readOf[r] == read && js->refs[r].from == from;
        return n;
    }
    // The conditions on reference `r` alone, when every row of its FROM
    // clause's result holds a row of it that meets them; empty when not.
    std::vector<const JoinedStatement::Condition*> keptConditionsOf(size_t r) const
    {
        std::vector<const JoinedStatement::Condition*> on;
        const int from = js->refs[r].from;
        if (readOf[r] < 0 || !reads[size_t(readOf[r])].documents || namedIn(readOf[r], from) != 1)
            return on;
        bool rejectsNull = false;
        for (const auto& c : js->conditions)
            if (c.from == from && c.plain && !c.names.isEmpty() && c.firstParam + c.params <= int(params.size())
                && std::all_of(c.names.begin(), c.names.end(),
                               [&](const QString& n) { return n == js->refs[r].name; })) {
                on.push_back(&c);
                rejectsNull = rejectsNull || c.rejectsNull;
            }
        // The first one is joined by nothing but RIGHT or FULL joins.
        const auto firstRef = std::find_if(js->refs.begin(), js->refs.end(),
                                           [&](const JoinedStatement::Ref& x) { return x.from == from; });
        if (firstRef->nullable || !(&*firstRef == &js->refs[r] || rejectsNull))
            on.clear();
        return on;
    }
    // The same conditions, their parameters bound to equal values.
    bool sameConditions(const std::vector<const JoinedStatement::Condition*>& a,
                        const std::vector<const JoinedStatement::Condition*>& b) const
    {
        return std::ranges::equal(a, b, [&](const JoinedStatement::Condition* x, const JoinedStatement::Condition* y) {
            return x->text == y->text && x->params == y->params
                   && std::equal(params.begin() + x->firstParam, params.begin() + x->firstParam + x->params,
                                 params.begin() + y->firstParam);
        });
    }
    // The rows whose lead column (after `prefix`) can come before a row
    // whose lead column is ?3 (Nulls come first going up, last going
    // down).
    QString withinLead(const QString& prefix) const
    {
        const QString lead = prefix + leadColumn;
        return leadDescending ? QStringLiteral("(?3 IS NULL OR ") + lead + QStringLiteral(" >= ?3)")
                              : QLatin1Char('(') + lead + QStringLiteral(" <= ?3 OR ") + lead
                                    + QStringLiteral(" IS NULL)");
    }
};

bool Staging::JoinedLook::readTables()
{
    readOf.assign(js->refs.size(), -1);
    for (size_t r = 0; r < js->refs.size(); ++r) {
        const auto& ref = js->refs[r];
        if (js->withNames.contains(ref.table.toCaseFolded()))
            continue;
        auto info = conn->table(ref.table);
        if (!info)
            return false;   // a view, or a table of another schema
        auto it = std::find_if(reads.begin(), reads.end(), [&](const Read& x) {
            return x.info->name.compare(info->name, Qt::CaseInsensitive) == 0;
        });
        if (it == reads.end())
            it = reads.insert(reads.end(), Read{info, joinedDocumentField(*info).toCaseFolded()});
        readOf[r] = int(it - reads.begin());
    }
    return !reads.empty();
}

void Staging::JoinedLook::findWholeDocuments()
{
    // A reference reads whole documents when its join requires its
    // document field equal to another table's (ON "a.key = b.key", or
    // USING the key where SQLite takes it from a table whose key it is
    // too), or when it is the only table of its FROM clause.
    whole.assign(js->refs.size(), false);
    for (const auto& e : js->equals) {
        const int a = js->refNamed(e.leftName, e.from);
        const int b = js->refNamed(e.rightName, e.from);
        if (a >= 0 && b >= 0 && a != b && !keyOf(a).isEmpty() && keyOf(a) == e.leftColumn
            && keyOf(b) == e.rightColumn) {
            whole[size_t(a)] = whole[size_t(b)] = true;
            if (std::max(a, b) == e.ref)
                joinedTo.emplace_back(e.ref, std::min(a, b));
        }
    }
    for (const auto& u : js->usings) {
        const QString key = keyOf(u.ref);
        if (key.isEmpty() || !u.columns.contains(key))
            continue;
        for (int b = 0; b < u.ref; ++b) {
            if (js->refs[size_t(b)].from != js->refs[size_t(u.ref)].from)
                continue;
            if (readOf[size_t(b)] < 0)
                break;
            if (reads[size_t(readOf[size_t(b)])].info->fieldIndex(key) < 0)
                continue;
            if (keyOf(b) == key) {
                whole[size_t(u.ref)] = whole[size_t(b)] = true;
                joinedTo.emplace_back(u.ref, b);
            }
            break;
        }
    }
    for (size_t r = 0; r < js->refs.size(); ++r) {
        const int from = js->refs[r].from;
        const bool alone = std::count_if(js->refs.begin(), js->refs.end(),
                                         [&](const JoinedStatement::Ref& x) { return x.from == from; })
                           == 1;
        if (readOf[r] >= 0 && !whole[r] && !alone)
            reads[size_t(readOf[r])].documents = false;
    }
}

bool Staging::JoinedLook::measureTables()
{
    // Tables joined by other columns are copied whole, each by one
    // statement: only small ones.
    std::optional<QString> keyDefinition;
    for (Read& x : reads) {
        x.documents = x.documents && !x.key.isEmpty();
        const auto range = rowidRange(*conn, quoteName(x.info->name));
        spans.push_back(range ? range->second - range->first : 0);
        if (!x.documents) {
            if (spans.back() >= kStageFromRows)
                return false;
            continue;
        }
        documentRows = std::max(documentRows, spans.back());
        // The keys compare alike in every table.
        const auto definition = copiedFieldDefinition(*conn, *x.info,
                                                      x.info->fields[size_t(x.info->fieldIndex(x.key))]);
        if (!definition)
            return false;
        const QString typeAndCollation = definition->section(QLatin1Char(' '), 1).toCaseFolded();
        if (keyDefinition && *keyDefinition != typeAndCollation)
            return false;
        keyDefinition = typeAndCollation;
    }
    if (documentRows < kStageFromRows)
        return false;
    return true;
}

void Staging::JoinedLook::findFiltered()
{
    // When every row of the result of each FROM clause that reads
    // documents holds a row of one of their tables (the first, not
    // joined by LEFT, RIGHT or FULL; or one joined by LEFT that a
    // condition of the WHERE on it alone requires not Null), the same
    // table in each, named once in each, and its conditions alone are
    // the same text in each, their parameters bound to equal values:
    // only its rows that meet those conditions are copied, and of the
    // other tables whose keys the joins tie to its key (each named once
    // in a FROM clause, and only where tied), only the rows of the
    // documents copied from it.
    joinedToFiltered.assign(reads.size(), false);
    named.assign(reads.size(), 0);
    for (size_t r = 0; r < js->refs.size(); ++r) {
        if (readOf[r] < 0)
            continue;
        ++named[size_t(readOf[r])];
        if (reads[size_t(readOf[r])].documents && !std::ranges::count(documentFroms, js->refs[r].from))
            documentFroms.push_back(js->refs[r].from);
    }
    std::ranges::sort(documentFroms);
    std::vector<int> keptRefs;   // in each FROM clause reading documents, the reference whose rows it holds
    std::vector<const JoinedStatement::Condition*> keptConditions;
    for (size_t r = 0; js->plainParams && !documentFroms.empty() && r < js->refs.size() && keptRefs.empty(); ++r) {
        if (js->refs[r].from != documentFroms.front())
            continue;
        auto on = keptConditionsOf(r);
        if (on.empty())
            continue;
        keptRefs.push_back(int(r));
        keptConditions = std::move(on);
    }
    for (size_t f = 1; !keptRefs.empty() && f < documentFroms.size(); ++f) {
        const auto ref = std::find_if(js->refs.begin(), js->refs.end(), [&](const JoinedStatement::Ref& x) {
            return x.from == documentFroms[f] && readOf[size_t(&x - js->refs.data())] == readOf[size_t(keptRefs[0])];
        });
        const auto r = size_t(ref - js->refs.begin());
        if (ref == js->refs.end() || !sameConditions(keptConditionsOf(r), keptConditions))
            keptRefs.clear();
        else
            keptRefs.push_back(int(r));
    }
    if (!keptRefs.empty() && named[size_t(readOf[size_t(keptRefs[0])])] == int(keptRefs.size())) {
        const int kept = keptRefs.front();
        for (const auto* c : keptConditions) {
            QString text = c->text;
            for (int j = c->params; j-- > 0;)
                text.replace(c->paramAt[size_t(j)], 1,
                             QStringLiteral("?%1").arg(kFilterParam + int(filterParams.size()) + j));
            filterParams.insert(filterParams.end(), params.begin() + c->firstParam,
                                params.begin() + c->firstParam + c->params);
            filter += QStringLiteral(" AND (") + text + QLatin1Char(')');
        }
        filtered = readOf[size_t(kept)];
        // Tied: a reference whose row, in every row of the result, is
        // Null or has the kept one's key. The kept one's own join ties
        // the earlier one it names; a later one is tied by its join to
        // a tied one.
        std::vector<bool> tied(js->refs.size(), false);
        for (const int k : keptRefs) {
            tied[size_t(k)] = true;
            for (const auto& [later, earlier] : joinedTo)
                if (later == k)
                    tied[size_t(earlier)] = true;
        }
        for (size_t r = 0; r < js->refs.size(); ++r)
            for (const auto& [later, earlier] : joinedTo)
                if (later == int(r) && tied[size_t(earlier)])
                    tied[r] = true;
        // A table is copied only for those documents when every
        // reference to it is tied, each alone of its table in its FROM.
        for (size_t i = 0; i < reads.size(); ++i)
            joinedToFiltered[i] = int(i) != filtered && named[i] > 0 && reads[i].documents;
        for (size_t r = 0; r < js->refs.size(); ++r)
            if (readOf[r] >= 0 && (!tied[r] || namedIn(readOf[r], js->refs[r].from) != 1))
                joinedToFiltered[size_t(readOf[r])] = false;
    }
}

void Staging::JoinedLook::findLead()
{
    // A sort (with no grouping) led by a column of one document table's
    // reference whose row is in every row of the result, every other
    // document table's reference tied to it by the joins' document
    // fields: a row of the result can come before another only when
    // its document's row of that table does, so the first rows come
    // from the documents whose row of it can come before them.
    const auto& order = reading.shape();
    if (order && order->orderColumns > 0 && js->withNames.isEmpty() && !order->selectList.contains(QLatin1Char('?'))
        && std::all_of(readOf.begin(), readOf.end(), [](int x) { return x >= 0; })
        && std::all_of(js->refs.begin(), js->refs.end(),
                       [&](const JoinedStatement::Ref& x) { return x.from == js->refs.front().from; })) {
        const QString& expression = order->keys.front().expression;
        const qsizetype dot = expression.lastIndexOf(QLatin1Char('.'));
        const QString qualifier = expression.left(std::max<qsizetype>(dot, 0)).trimmed();
        const QString column = expression.mid(dot + 1).trimmed();
        auto unquoted = [](const QString& n) {
            return n.size() > 1 && (n.front() == QLatin1Char('"') || n.front() == QLatin1Char('[')
                                    || n.front() == QLatin1Char('`'))
                       ? n.mid(1, n.size() - 2).toCaseFolded()
                       : n.toCaseFolded();
        };
        int lead = -1;
        int sameName = 0;
        for (size_t r = 0; dot > 0 && r < js->refs.size(); ++r)
            if (js->refs[r].name == unquoted(qualifier)) {
                lead = int(r);
                ++sameName;
            }
        if (sameName == 1 && !js->refs[size_t(lead)].nullable && reads[size_t(readOf[size_t(lead)])].documents
            && reads[size_t(readOf[size_t(lead)])].info->fieldIndex(unquoted(column)) >= 0) {
            std::vector<bool> reached(js->refs.size(), false);
            reached[size_t(lead)] = true;
            for (bool more = true; more;) {
                more = false;
                for (const auto& [a, b] : joinedTo)
                    if (reached[size_t(a)] != reached[size_t(b)]) {
                        reached[size_t(a)] = reached[size_t(b)] = true;
                        more = true;
                    }
            }
            bool tiedToLead = true;
            for (size_t r = 0; r < js->refs.size(); ++r)
                tiedToLead = tiedToLead && (reached[r] || !reads[size_t(readOf[r])].documents);
            if (tiedToLead) {
                leadRead = readOf[size_t(lead)];
                leadColumn = column;
                leadDescending = order->keys.front().descending;
            }
        }
    }
}

bool Staging::JoinedLook::planCopies(Staging& s)
{
    // The document table of one row a document that every other one
    // follows (copied only for the documents its copy holds): copied
    // by runs of row ids, each slice with the others' rows of the
    // documents of its run.
    int byRowIds = -1;
    for (size_t i = 0; i < reads.size(); ++i)
        if (reads[i].documents && oneRowPerDocument(*reads[i].info, reads[i].key))
            if (std::all_of(reads.begin(), reads.end(), [&](const Read& other) {
                    const size_t j = size_t(&other - reads.data());
                    return j == i || !other.documents || (int(i) == filtered && joinedToFiltered[j]);
                }))
                byRowIds = int(i);
    std::vector<QString> copyNames;
    for (size_t i = 0; i < reads.size(); ++i)
        copyNames.push_back(QStringLiteral("\"copy$%1\"").arg(++copiesMade));
    for (size_t i = 0; i < reads.size(); ++i) {
        const Read& x = reads[i];
        CopiedTable c;
        c.copyName = copyNames[i];
        c.tableRef = QStringLiteral("main.") + quoteName(x.info->name);
        c.span = spans[i];
        c.documents = x.documents;
        // Every field when a select list takes all of a name it is
        // read by ("*", "<name>.*"); else those the statement names.
        bool all = js->star;
        for (size_t r = 0; r < js->refs.size(); ++r)
            all = all || (readOf[r] == int(i) && js->starNames.contains(js->refs[r].name));
        // A table copied only for the documents another one's copy
        // holds (its key never Null there), whose row ids the statement
        // never reads, is kept in the order of its key: read by it
        // with no index beside it.
        const QString key = x.documents ? quoteName(x.info->fields[size_t(x.info->fieldIndex(x.key))].name)
                                        : QString();
        const bool ordered = joinedToFiltered[i] && !all
                             && std::none_of(kRowidNames.begin(), kRowidNames.end(),
                                             [&](const char* n) { return js->words.contains(QLatin1String(n)); });
        QStringList copied;
        if (!createCopyTable(*conn, *x.info, c.copyName,
                             [&](const FieldDef& f) {
                                 const QString name = f.name.toCaseFolded();
                                 return all || js->words.contains(name) || (x.documents && name == x.key);
                             },
                             copied, ordered ? key : QString()))
            return false;
        s.tables_.push_back(c);
        CopiedTable& t = s.tables_.back();
        const QString columns = copied.isEmpty() ? QString() : QStringLiteral(", ") + copied.join(QStringLiteral(", "));
        const QString insert = QStringLiteral("INSERT INTO temp.%1 (%4%2) SELECT rowid%2 FROM %3")
                                   .arg(t.copyName, columns, t.tableRef,
                                        ordered ? kCopiedRowid : QStringLiteral("rowid"));
        t.whole = insert.toUtf8();
        if (!t.documents)
            continue;
        if (!ordered)
            indexCopy(*conn, t.copyName, key);
        QString firstRun = insert + QStringLiteral(" WHERE %1 IS NOT NULL AND %1 <= ?1").arg(key);
        QString run = insert + QStringLiteral(" WHERE %1 > ?1 AND %1 <= ?2").arg(key);
        QString nulls = insert + QStringLiteral(" WHERE %1 IS NULL AND rowid > ?1 AND rowid <= ?2").arg(key);
        QString rows = int(i) == byRowIds ? insert + QStringLiteral(" WHERE rowid > ?1 AND rowid <= ?2") : QString();
        if (int(i) == filtered) {
            // Its name as the statement's conditions call it.
            const auto ref = std::find(readOf.begin(), readOf.end(), filtered) - readOf.begin();
            const auto& r = js->refs[size_t(ref)];
            const QString as = QStringLiteral(" AS ") + (r.aliased ? r.alias : r.written);
            for (QString* q : {&firstRun, &run, &nulls, &rows})
                if (!q->isEmpty()) {
                    q->insert(q->indexOf(QStringLiteral(" WHERE ")), as);
                    *q += filter;
                }
            t.filterParams = filterParams;
        } else if (joinedToFiltered[i]) {
            const QString hKey = quoteName(reads[size_t(filtered)]
                                               .info->fields[size_t(reads[size_t(filtered)].info->fieldIndex(
                                                   reads[size_t(filtered)].key))]
                                               .name);
            firstRun += QStringLiteral(" AND %1 IN (SELECT %2 FROM temp.%3 WHERE %2 <= ?1)")
                            .arg(key, hKey, copyNames[size_t(filtered)]);
            run += QStringLiteral(" AND %1 IN (SELECT %2 FROM temp.%3 WHERE %2 > ?1 AND %2 <= ?2)")
                       .arg(key, hKey, copyNames[size_t(filtered)]);
            if (byRowIds == filtered)
                rows = insert + QStringLiteral(" WHERE %1 IN (SELECT %2 FROM temp.%3 WHERE rowid > ?1 AND rowid <= ?2)")
                                    .arg(key, hKey, copyNames[size_t(filtered)]);
            nulls.clear();   // a row with no key joins no row of that table
            t.later = true;
        }
        t.firstRun = firstRun.toUtf8();
        t.run = run.toUtf8();
        t.nulls = nulls.toUtf8();
        t.rows = rows.toUtf8();
        if (leadRead >= 0 && !t.later) {
            // Whole documents: those of the run with a row of the
            // leading table within the bound.
            const Read& d = reads[size_t(leadRead)];
            const QString dKey = QStringLiteral("\"first$\".")
                                 + quoteName(d.info->fields[size_t(d.info->fieldIndex(d.key))].name);
            const QString docs = QStringLiteral(" AND ") + key + QStringLiteral(" IN (SELECT ") + dKey
                                 + QStringLiteral(" FROM main.") + quoteName(d.info->name)
                                 + QStringLiteral(" AS \"first$\" WHERE ") + dKey;
            const QString lead = QStringLiteral(" AND ") + withinLead(QStringLiteral("\"first$\".")) + QLatin1Char(')');
            t.firstRunWithin = (firstRun + docs + QStringLiteral(" <= ?1") + lead).toUtf8();
            t.runWithin = (run + docs + QStringLiteral(" > ?1 AND ") + dKey + QStringLiteral(" <= ?2") + lead).toUtf8();
            if (int(i) == leadRead && !nulls.isEmpty())
                t.nullsWithin = (nulls + QStringLiteral(" AND ") + withinLead(QString())).toUtf8();
        }
        lookByKey(t, key);
    }
    return true;
}

void Staging::JoinedLook::readCopies(Staging& s)
{
    // The statement, each table's name replaced by its copy's (from the
    // end, so that the positions before stay where they are).
    QString statement = sql;
    for (size_t r = js->refs.size(); r-- > 0;) {
        if (readOf[r] < 0)
            continue;
        const auto& ref = js->refs[r];
        statement.replace(ref.nameStart, ref.nameEnd - ref.nameStart,
                          QStringLiteral("temp.") + s.tables_[size_t(readOf[r])].copyName
                              + (ref.aliased ? QString() : QStringLiteral(" AS ") + ref.written));
    }
    s.statement_ = statement;
    // Every statement prepared once here, so that a fault shows now
    // (the statement is then read as it is, which reports it).
    for (const CopiedTable& t : s.tables_)
        for (const QByteArray* q : {&t.whole, &t.firstRun, &t.run, &t.nulls, &t.nullsEnd, &t.lastKey,
                                    &t.firstKeyAt, &t.keyAt, &t.firstRunWithin, &t.runWithin, &t.nullsWithin})
            if (!q->isEmpty())
                conn->prepare(*q, Access::Private);
    // The lead column of the copies' result row at position ?N, in the
    // lead column's order (the statement's, ties aside).
    if (const auto copied = leadRead >= 0 ? statementShape(statement) : std::nullopt;
        copied && copied->orderColumns > 0) {
        const QString& lead = copied->keys.front().expression;
        const QString text = QStringLiteral("SELECT ") + lead + QStringLiteral(" FROM ") + copied->from
                             + (copied->where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + copied->where)
                             + QStringLiteral(" ORDER BY ") + lead
                             + (leadDescending ? QStringLiteral(" DESC") : QString())
                             + QStringLiteral(" LIMIT 1 OFFSET ?");
        try {
            Stmt st = conn->prepare(text, Access::Private);
            if (sqlite3_bind_parameter_count(st.raw()) == int(params.size()) + 1) {
                s.firstDocumentsLead_ = text.toUtf8();
                s.params_ = params;
            }
        } catch (const Error&) {
            // Copied whole for its first rows too.
        }
    }
}

std::unique_ptr<Staging> Staging::makeJoined(const std::shared_ptr<Connection>& conn,
                                             const StatementReading& reading, const Values& params)
{
    const QString& sql = reading.sql();
    const auto& js = reading.joined();
    if (!js || js->refs.empty() || js->grouped)
        return nullptr;
    std::unique_ptr<Staging> s(new Staging);
    try {
        JoinedLook look(conn, reading, params);
        if (!look.readTables())
            return nullptr;
        look.findWholeDocuments();
        if (!look.measureTables())
            return nullptr;
        s->rows_ = look.documentRows;
        {
            Stmt st = conn->prepare(sql, Access::Read);
            if (!sqlite3_stmt_readonly(st.raw()))
                return nullptr;
        }
        if (const auto& shape = reading.shape(); shape && shape->orderColumns == 0)
            return nullptr;   // read in the tables' order, or through an index
        look.findFiltered();
        look.findLead();
        s->conn_ = conn;
        if (!look.planCopies(*s))
            return nullptr;
        look.readCopies(*s);
        // Only a statement that reads a very large table through (not one
        // that searches it by an index) is sure to outlast the time limit.
        s->settle(sql, s->rows_ >= kDirectBelowRows && scansWholeTable(*conn, sql));
    } catch (const Error&) {
        return nullptr;
    }
    return s;
}

void Staging::lookByKey(CopiedTable& t, const QString& key)
{
    // A look at the table itself (%1) by its key (%2).
    auto look = [&](const char* text) { return QString::fromLatin1(text).arg(t.tableRef, key).toUtf8(); };
    t.nullsEnd = look("SELECT rowid FROM %1 WHERE %2 IS NULL AND rowid > ?1 ORDER BY rowid LIMIT 1 OFFSET ?2");
    t.lastKey = look("SELECT %2 FROM %1 WHERE %2 IS NOT NULL ORDER BY %2 DESC LIMIT 1");
    t.firstKeyAt = look("SELECT %2 FROM %1 WHERE %2 IS NOT NULL AND %2 <= ?1 ORDER BY %2 LIMIT 1 OFFSET ?2");
    t.keyAt = look("SELECT %2 FROM %1 WHERE %2 > ?1 AND %2 <= ?2 ORDER BY %2 LIMIT 1 OFFSET ?3");
}

void Staging::settle(const QString& sql, bool large)
{
    conn_->prepare(statement_, Access::Read);
    costKey_ = conn_->planKey(sql);
    firstDirect_ = !large && runDirectFirst(costKey_, false);
    wholeDirect_ = !large && runDirectFirst(costKey_, true);
}

bool Staging::readWithin(bool whole, const std::function<void()>& read)
{
    struct Limit {
        Clock::time_point until;
        bool reached = false;
    } limit{Clock::now() + stagingDirectLimit};
    sqlite3* db = conn_->handle();
    sqlite3_progress_handler(
        db, kDirectCheckEvery,
        [](void* arg) {
            auto* l = static_cast<Limit*>(arg);
            l->reached = l->reached || Clock::now() >= l->until;
            return l->reached ? 1 : 0;
        },
        &limit);
    struct Off {
        sqlite3* db;
        ~Off() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } off{db};
    const QString key = stoppedKey(costKey_, whole);
    try {
        read();
    } catch (const Error&) {
        if (!limit.reached)
            throw;
        // Stopped again at its first try after a stop: not a slow run once
        // but a statement past the limit.
        Stops& stops = stoppedStatements()[key];
        stops.copies = stops.copies == 0 ? 1 : kMostCopiesBetweenTries;
        stops.left = stops.copies;
        (whole ? wholeDirect_ : firstDirect_) = false;
        return false;
    }
    stoppedStatements().remove(key);
    return true;
}

Staging::~Staging()
{
    if (!conn_)
        return;
    QStringList copies;
    if (!copyName_.isEmpty())
        copies << copyName_;
    for (const CopiedTable& t : tables_)
        copies << t.copyName;
    for (const QString& c : copies)
        sqlite3_exec(conn_->handle(), QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(c).toUtf8().constData(),
                     nullptr, nullptr, nullptr);
}

// How copyDocuments copies the tables of a join, a step at a time.
struct Staging::DocumentCopy {
    DocumentCopy(Staging& s, int first)
        : s(s), first(first), firstOnly(first > 0 && !s.firstDocumentsLead_.isEmpty())
    {
    }

    // Tables joined by other columns, each whole by one statement.
    void copyWholeTables();
    // A table of one row a document that every other document table
    // follows (a copy of the whole result), by runs of row ids, each slice
    // with the others' rows of the documents of its run; rows added after
    // the copy began (past its last row id then) are left out.
    void copyByRowIds();
    // The documents: every table's rows of a run of keys by one slice, the
    // runs taken from the largest table's keys, then from the next one's
    // past them, and so on (not from a table whose rows are copied only
    // for the documents another table's copy holds: those lie among that
    // table's keys). A key past each table's highest when the copy began
    // is left out.
    void copyByKeys();
    // Rows with no key, each a document of its own, by runs of row ids;
    // rows added after the copy began are left out.
    void copyKeylessRows();

private:
    // Runs `sql`, which copies rows of `t`, with `values` and the values of
    // the statement's conditions put into it.
    void run(const CopiedTable& t, const QByteArray& sql, std::initializer_list<Value> values) const;
    // The first column of the first row of `sql` with `values`; nothing
    // when it has none.
    std::optional<Value> valueOf(const QByteArray& sql, std::initializer_list<Value> values) const;
    // The lead column of the copies' `first`-th row, when they give that
    // many rows, into `bound`.
    void findBound();
    // A slice: statements that read the file as it stands at one moment
    // (one read transaction, ended before the next slice), aiming at
    // kCopySliceTime; `width` follows what the last one took.
    void slice(const std::function<void()>& work);
    bool byRows(const CopiedTable& t) const { return !firstOnly && !t.rows.isEmpty(); }
    // Slices over runs of row ids of the table of `t`, up to its last row
    // id when the copy began: `copyRun(from, last)` copies the rows of the
    // run after `from` and gives the run's last row id.
    void rowRuns(const CopiedTable& t, const std::function<qint64(qint64, qint64)>& copyRun);
    // Of copyByKeys: the run of `driver`'s keys after `done` (the highest
    // key copied so far, nothing before the first run), up to `end`, of
    // every document table, `done` then its last key. False when it was
    // the last run.
    bool copyKeyRun(const CopiedTable& driver, const Value& end, std::optional<Value>& done);

    Staging& s;
    const int first;
    // Of only the documents whose rows can come first: the lead column of
    // the copies' `first`-th row once they give that many rows (its
    // documents and those before it are all copied).
    const bool firstOnly;
    std::optional<Value> bound;
    qint64 width = kFirstWidth;
    bool sliced = false;
};

void Staging::DocumentCopy::run(const CopiedTable& t, const QByteArray& sql, std::initializer_list<Value> values) const
{
    Stmt st = s.conn_->prepare(sql, Access::Private);
    int i = 1;
    for (const Value& v : values)
        st.bind(i++, v);
    i = kFilterParam;
    for (const Value& v : t.filterParams)
        st.bind(i++, v);
    st.run();
}

std::optional<Value> Staging::DocumentCopy::valueOf(const QByteArray& sql, std::initializer_list<Value> values) const
{
    Stmt st = s.conn_->prepare(sql, Access::Private);
    int i = 1;
    for (const Value& v : values)
        st.bind(i++, v);
    if (!st.step())
        return std::nullopt;
    return st.column(0, std::nullopt);
}

void Staging::DocumentCopy::findBound()
{
    Stmt st = s.conn_->prepare(s.firstDocumentsLead_, Access::Private);
    int i = 1;
    for (const Value& v : s.params_)
        st.bind(i++, v);
    st.bind(i, Value(qint64(first - 1)));
    if (st.step())
        bound = st.column(0, std::nullopt);
}

void Staging::DocumentCopy::slice(const std::function<void()>& work)
{
    if (sliced && stagingSliceHook)
        stagingSliceHook();
    sliced = true;
    const auto started = Clock::now();
    inOneRead(*s.conn_, work);
    const auto took =
        std::max<qint64>(1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
    width = std::clamp<qint64>(width * kCopySliceTime.count() / took, std::max<qint64>(64, width / 4),
                               std::min(width * 2, kMostWidth));
    if (firstOnly)
        findBound();
}

void Staging::DocumentCopy::rowRuns(const CopiedTable& t, const std::function<qint64(qint64, qint64)>& copyRun)
{
    const auto range = rowidRange(*s.conn_, t.tableRef.mid(5));
    if (!range)
        return;
    for (qint64 from = range->first; from < range->second;)
        slice([&] { from = copyRun(from, range->second); });
}

void Staging::DocumentCopy::copyWholeTables()
{
    for (const CopiedTable& t : s.tables_)
        if (!t.documents)
            slice([&] { run(t, t.whole, {}); });
}

void Staging::DocumentCopy::copyByRowIds()
{
    for (const CopiedTable& t : s.tables_)
        if (t.documents && !t.later && byRows(t))
            rowRuns(t, [&](qint64 from, qint64 last) {
                const qint64 to = std::min(last, from + width);
                run(t, t.rows, {Value(from), Value(to)});
                for (const CopiedTable& u : s.tables_)
                    if (u.later && byRows(u))
                        run(u, u.rows, {Value(from), Value(to)});
                return to;
            });
}

void Staging::DocumentCopy::copyByKeys()
{
    std::vector<size_t> order;
    std::vector<std::optional<Value>> ends(s.tables_.size());
    for (size_t i = 0; i < s.tables_.size(); ++i)
        if (s.tables_[i].documents && !byRows(s.tables_[i]) && !s.tables_[i].later) {
            ends[i] = valueOf(s.tables_[i].lastKey, {});
            if (ends[i])
                order.push_back(i);
        }
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return s.tables_[a].span > s.tables_[b].span; });
    std::optional<Value> done;   // the highest key copied so far
    for (size_t d : order) {
        bool last = false;
        while (!last)
            slice([&] { last = !copyKeyRun(s.tables_[d], *ends[d], done); });
    }
}

bool Staging::DocumentCopy::copyKeyRun(const CopiedTable& driver, const Value& end, std::optional<Value>& done)
{
    bool more = true;
    std::optional<Value> upTo = done ? valueOf(driver.keyAt, {*done, end, Value(width - 1)})
                                     : valueOf(driver.firstKeyAt, {end, Value(width - 1)});
    if (!upTo) {
        more = false;
        // Fewer keys than that left: all of them, when any.
        if (done && !valueOf(driver.keyAt, {*done, end, Value(qint64(0))}))
            return more;
        upTo = end;
    }
    // The tables whose rows follow another's copied rows after it.
    for (const bool later : {false, true})
        for (const CopiedTable& t : s.tables_) {
            if (!t.documents || t.later != later)
                continue;
            if (bound && !t.runWithin.isEmpty()) {
                if (done)
                    run(t, t.runWithin, {*done, *upTo, *bound});
                else
                    run(t, t.firstRunWithin, {*upTo, Value(), *bound});
            } else if (done) {
                run(t, t.run, {*done, *upTo});
            } else {
                run(t, t.firstRun, {*upTo});
            }
        }
    done = upTo;
    return more;
}

void Staging::DocumentCopy::copyKeylessRows()
{
    for (const CopiedTable& t : s.tables_) {
        if (!t.documents || t.nulls.isEmpty() || byRows(t))
            continue;
        // A row with no key joins no row of the leading table: only its
        // own are among the first rows.
        if (firstOnly && t.nullsWithin.isEmpty())
            continue;
        rowRuns(t, [&](qint64 from, qint64 last) {
            const auto next = valueOf(t.nullsEnd, {Value(from), Value(width - 1)});
            const qint64 to = next ? std::min(next->toInt(), last) : last;
            if (firstOnly && bound)
                run(t, t.nullsWithin, {Value(from), Value(to), *bound});
            else
                run(t, t.nulls, {Value(from), Value(to)});
            return to;
        });
    }
}

void Staging::copyDocuments(int first)
{
    for (const CopiedTable& t : tables_)
        conn_->exec(QStringLiteral("DELETE FROM temp.%1").arg(t.copyName).toUtf8().constData(), Access::Private);
    DocumentCopy copy(*this, first);
    copy.copyWholeTables();
    copy.copyByRowIds();
    copy.copyByKeys();
    copy.copyKeylessRows();
}

void Staging::copy(int first)
{
    if (!tables_.empty()) {
        copyDocuments(first);
        return;
    }
    conn_->exec(QStringLiteral("DELETE FROM temp.%1").arg(copyName_).toUtf8().constData(), Access::Private);
    const auto range = rowidRange(*conn_, tableRef_.mid(5));
    if (!range)
        return;
    const bool firstOnly = first > 0 && !firstSlice_.isEmpty();
    // The lead column's value of the last of the first rows copied so far,
    // once there are that many.
    std::optional<Value> within;
    qint64 done = range->first;
    qint64 width = kFirstWidth;
    // Rows added after the copy began lie past `last` and are left out.
    const qint64 last = range->second;
    while (done < last) {
        const qint64 end = std::min(last, done + width);
        const auto started = Clock::now();
        auto runSlice = [&](const QByteArray& sql, const Value* bound = nullptr) {
            Stmt st = conn_->prepare(sql, Access::Private);
            int i = 1;
            for (const Value& p : whereParams_)
                st.bind(i++, p);
            st.bind(i++, Value(done));
            st.bind(i++, Value(end));
            if (bound)
                st.bind(i++, *bound);
            if (firstOnly)
                st.bind(i, Value(qint64(first)));
            st.run();
        };
        if (firstOnly) {
            if (!within)
                runSlice(firstSlice_);
            else if (!within->isNull())
                runSlice(firstWithin_, &*within);
            else if (!leadDescending_)
                runSlice(firstNulls_);
            else
                runSlice(firstSlice_);
            {
                Stmt last = conn_->prepare(lastFirst_, Access::Private);
                last.bind(1, Value(qint64(first - 1)));
                if (last.step())
                    within = last.column(0, std::nullopt);
            }
            if (within) {
                Stmt past = conn_->prepare(pastFirst_, Access::Private);
                past.bind(1, *within);
                past.run();
            }
        } else {
            for (const QByteArray& sql : slices_)
                runSlice(sql);
        }
        // The next run of row ids as long as this one took its time to (and
        // never so long that it reads a large share of a table of some ten
        // thousand rows at once).
        const auto took = std::max<qint64>(
            1, std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - started).count());
        width = std::clamp<qint64>(width * kCopySliceTime.count() / took, std::max<qint64>(64, width / 4),
                                   std::min(width * 2, kMostWidth));
        done = end;
        if (done < last && stagingSliceHook)
            stagingSliceHook();
    }
}

} // namespace data::detail
