#include "platform/data/engine/sliced_plan.h"

#include "platform/data/error.h"
#include "platform/data/engine/staged_result.h"

#include <algorithm>
#include <sqlite3.h>

namespace data::detail {

namespace {

// What SQLite's plan for a statement must sort itself: nothing (indexes
// give the order), only the ties of the order's first columns (each run of
// equal values sorted as it comes, which a slice that steps no further
// stops early), or the whole.
enum class Sort { None, Ties, Whole };

struct Plan {
    Sort sort = Sort::None;
    bool plainScan = false;   // one table read straight through
    QStringList loops;        // the tables, as the statement names them, outermost loop first
};

Plan planOf(Connection& conn, const QString& sql)
{
    Stmt plan = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, Access::Read);
    Plan p;
    int steps = 0;
    bool scan = false;
    while (plan.step()) {
        const QString detail = plan.column(3, FieldType::Text).toString();
        if (detail.contains(QLatin1String("TEMP B-TREE"))) {
            const bool ties = detail.contains(QLatin1String("RIGHT PART OF ORDER BY"))
                              || detail.contains(QLatin1String("LAST TERM OF ORDER BY"));
            p.sort = std::max(p.sort, ties ? Sort::Ties : Sort::Whole);
        }
        scan = detail.startsWith(QLatin1String("SCAN ")) && !detail.contains(QLatin1String(" USING "));
        if (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH ")))
            p.loops << detail.section(QLatin1Char(' '), 1, 1);
        ++steps;
    }
    p.plainScan = steps == 1 && scan;
    return p;
}

} // namespace

QString bareTableName(QString name)
{
    if (name.size() >= 2 && (name.front() == QLatin1Char('"') || name.front() == QLatin1Char('[')
                             || name.front() == QLatin1Char('`')))
        name = name.mid(1, name.size() - 2);
    return name.toCaseFolded();
}

QString keyedStatement(const StatementShape& shape)
{
    QStringList keys;
    QStringList terms;
    for (const auto& k : shape.keys) {
        keys << k.expression;
        terms << k.expression + (k.descending ? QStringLiteral(" DESC") : QString());
    }
    QString sql = QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(", ") + keys.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM ") + shape.from;
    if (!shape.where.isEmpty())
        sql += QStringLiteral(" WHERE (") + shape.where + QLatin1Char(')');
    return sql + QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

namespace {

QString keyTable(const StatementShape::Key& k) { return bareTableName(k.expression.section(QLatin1Char('.'), 0, -2)); }

// Puts `shape`'s row id keys in the order of `tables` (the others after, as
// they were); true when that changes their order.
bool rowidsInOrder(StatementShape& shape, const QStringList& tables)
{
    auto rank = [&](const StatementShape::Key& k) {
        const QString table = keyTable(k);
        for (qsizetype i = 0; i < tables.size(); ++i)
            if (bareTableName(tables[i]) == table)
                return i;
        return tables.size();
    };
    const auto first = shape.keys.begin() + shape.orderColumns;
    const auto before = shape.keys;
    std::stable_sort(first, shape.keys.end(), [&](const auto& a, const auto& b) { return rank(a) < rank(b); });
    return !std::equal(before.begin(), before.end(), shape.keys.begin(),
                       [](const auto& a, const auto& b) { return a.expression == b.expression; });
}

// Whether an index gives the first `count` keys of `shape` in order.
bool keysInIndexOrder(Connection& conn, StatementShape shape, int count)
{
    shape.keys.resize(size_t(count));
    return planOf(conn, keyedStatement(shape)).sort == Sort::None;
}

// How many of `sql`'s parameters stand before its WHERE (in its select
// list or FROM), when every one of them is a plain "?" (numbered as they
// come, so that more may go between them); -1 otherwise.
int paramsBeforeWhere(Connection& conn, const QString& sql, const StatementShape& shape)
{
    Stmt whole = conn.prepare(sql, Access::Read);
    const int count = sqlite3_bind_parameter_count(whole.raw());
    for (int i = 1; i <= count; ++i)
        if (sqlite3_bind_parameter_name(whole.raw(), i))
            return -1;
    Stmt head = conn.prepare(QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(" FROM ") + shape.from,
                             Access::Read);
    const int before = sqlite3_bind_parameter_count(head.raw());
    return before <= count ? before : -1;
}

// SQLite's affinity of a column of the declared type `type`.
enum class Affinity { Integer, Text, Blob, Real, Numeric };

Affinity affinityOf(const QString& type)
{
    const QString t = type.toUpper();
    if (t.contains(QLatin1String("INT")))
        return Affinity::Integer;
    if (t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB")) || t.contains(QLatin1String("TEXT")))
        return Affinity::Text;
    if (t.isEmpty() || t.contains(QLatin1String("BLOB")))
        return Affinity::Blob;
    if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB")))
        return Affinity::Real;
    return Affinity::Numeric;
}

struct ColumnFacts {
    Affinity affinity = Affinity::Blob;
    QString collation;   // case-folded
};

std::optional<ColumnFacts> columnFacts(Connection& conn, const QString& table, const QString& column)
{
    const char* type = nullptr;
    const char* collation = nullptr;
    if (sqlite3_table_column_metadata(conn.handle(), "main", table.toUtf8().constData(), column.toUtf8().constData(),
                                      &type, &collation, nullptr, nullptr, nullptr)
        != SQLITE_OK)
        return std::nullopt;
    return ColumnFacts{affinityOf(QString::fromUtf8(type ? type : "")),
                       QString::fromUtf8(collation ? collation : "BINARY").toCaseFolded()};
}

// The columns (case-folded) and collations of each unique index of
// `table` that covers every row (not partial) and whose columns are all
// the table's own (no expression).
std::vector<std::vector<std::pair<QString, QString>>> uniqueIndexes(Connection& conn, const QString& table)
{
    QStringList names;
    {
        Stmt list = conn.prepare(QStringLiteral("SELECT name FROM pragma_index_list(?) WHERE \"unique\" AND NOT partial"),
                                 Access::Read);
        list.bind(1, Value(table));
        while (list.step())
            names << list.column(0, FieldType::Text).toString();
    }
    std::vector<std::vector<std::pair<QString, QString>>> indexes;
    for (const QString& name : names) {
        Stmt info = conn.prepare(QStringLiteral("SELECT name, coll FROM pragma_index_xinfo(?) WHERE key"), Access::Read);
        info.bind(1, Value(name));
        std::vector<std::pair<QString, QString>> columns;
        bool plain = true;
        while (info.step()) {
            const Value column = info.column(0, FieldType::Text);
            plain = plain && !column.isNull();
            columns.emplace_back(column.toString().toCaseFolded(), info.column(1, FieldType::Text).toString().toCaseFolded());
        }
        if (plain && !columns.empty())
            indexes.push_back(std::move(columns));
    }
    return indexes;
}

// Whether the row of `js.refs[r]` is the one row (or none) its join's ON
// equalities find from the rows of the references in `fixed`: they set
// every column of a unique index of its table to a column of those, each
// compared as that index compares it (the index's collation, and no
// affinity that could make two of the table's values equal).
bool fixedBy(Connection& conn, const JoinedStatement& js, int r, const QList<int>& fixed)
{
    const JoinedStatement::Ref& ref = js.refs[size_t(r)];
    // This table's columns that an equality sets, with the collation the
    // comparison uses.
    QList<std::pair<QString, QString>> set;
    for (const JoinedStatement::Equal& e : js.equals) {
        if (e.ref != r || e.from != ref.from)
            continue;
        const bool mineLeft = e.leftName == ref.name;
        const QString& otherName = mineLeft ? e.rightName : e.leftName;
        if (!mineLeft && e.rightName != ref.name)
            continue;
        const int other = js.refNamed(otherName);
        if (other < 0 || other == r || !fixed.contains(other))
            continue;
        const QString& mine = mineLeft ? e.leftColumn : e.rightColumn;
        const auto a = columnFacts(conn, ref.table, mine);
        const auto b = columnFacts(conn, js.refs[size_t(other)].table, mineLeft ? e.rightColumn : e.leftColumn);
        if (!a || !b)
            continue;
        const bool numeric = a->affinity == Affinity::Integer || a->affinity == Affinity::Real
                             || a->affinity == Affinity::Numeric;
        const bool unchanged = numeric
                               || (a->affinity == Affinity::Text
                                   && (b->affinity == Affinity::Text || b->affinity == Affinity::Blob))
                               || (a->affinity == Affinity::Blob && b->affinity == Affinity::Blob);
        if (unchanged)
            set << std::pair{mine, mineLeft ? a->collation : b->collation};
    }
    if (set.isEmpty())
        return false;
    for (const auto& index : uniqueIndexes(conn, ref.table))
        if (std::all_of(index.begin(), index.end(), [&](const auto& column) { return set.contains(column); }))
            return true;
    return false;
}

// Leaves out of `shape`'s keys each row id that the keys before it fix (a
// table joined to the rows those keys tell by the whole of a unique
// index); true when it leaves one out.
bool leaveOutFixedRowids(Connection& conn, const std::optional<JoinedStatement>& js, StatementShape& shape)
{
    // One FROM clause (no subquery), joined by no RIGHT or FULL join, under
    // which a table's row may stand without the rows before it.
    if (!js || !js->withNames.isEmpty() || js->words.contains(QLatin1String("right"))
        || js->words.contains(QLatin1String("full")))
        return false;
    for (const auto& ref : js->refs)
        if (ref.from != 0)
            return false;
    QList<int> fixed;
    std::vector<StatementShape::Key> kept(shape.keys.begin(), shape.keys.begin() + shape.orderColumns);
    for (size_t i = size_t(shape.orderColumns); i < shape.keys.size(); ++i) {
        const QString table = keyTable(shape.keys[i]);
        int r = -1;
        for (int j = 0; j < int(js->refs.size()); ++j)
            if (js->refs[size_t(j)].name == table)
                r = j;
        if (r < 0)
            return false;
        if (!fixedBy(conn, *js, r, fixed))
            kept.push_back(shape.keys[i]);
        fixed << r;
    }
    if (kept.size() == shape.keys.size())
        return false;
    shape.keys = std::move(kept);
    return true;
}

// The keys of `shape` (from the first) that are columns or row ids of the
// first table the statement `js` names or of the tables its joins fix by it; nothing
// when the statement reads one table, when no other table's rows join that
// one by their document field (a product's sale lines are not its
// document), or when its joins cannot be told.
std::optional<int> documentKeys(Connection& conn, const std::optional<JoinedStatement>& js,
                                const StatementShape& shape)
{
    if (shape.tables.size() < 2 || !js)
        return std::nullopt;
    const QString lead = bareTableName(shape.tables.front());
    int leadRef = -1;
    for (int r = 0; r < int(js->refs.size()); ++r)
        if (js->refs[size_t(r)].from == 0 && js->refs[size_t(r)].name == lead && leadRef < 0)
            leadRef = r;
    if (leadRef < 0 || js->refs[size_t(leadRef)].nullable)
        return std::nullopt;
    QStringList group{lead};
    bool documents = false;   // another table's rows join it by their document field (a sale's lines)
    for (int r = 0; r < int(js->refs.size()); ++r) {
        const auto& ref = js->refs[size_t(r)];
        if (r == leadRef || ref.from != 0)
            continue;
        if (fixedBy(conn, *js, r, QList<int>{leadRef})) {
            group << ref.name;
            continue;
        }
        const auto info = conn.table(ref.table);
        const QString field = info ? joinedDocumentField(*info).toCaseFolded() : QString();
        if (field.isEmpty())
            continue;
        for (const JoinedStatement::Equal& e : js->equals)
            documents = documents || (e.from == 0 && ((e.leftName == ref.name && e.leftColumn == field && e.rightName == lead)
                                                      || (e.rightName == ref.name && e.rightColumn == field && e.leftName == lead)));
        for (const JoinedStatement::Using& u : js->usings)
            documents = documents || (u.ref == r && u.columns.contains(field));
    }
    if (!documents)
        return std::nullopt;
    // The name of the table a key reads; an unqualified column's is the
    // one table of the statement that has it.
    auto tableOf = [&](const StatementShape::Key& k) -> QString {
        if (k.expression.contains(QLatin1Char('.')))
            return keyTable(k);
        try {
            Stmt st = conn.prepare(QStringLiteral("SELECT ") + k.expression + QStringLiteral(" FROM ") + shape.from,
                                   Access::Read);
            const char* table = sqlite3_column_table_name(st.raw(), 0);
            QString found;
            for (const auto& ref : js->refs) {
                if (!table || ref.from != 0 || ref.table.compare(QString::fromUtf8(table), Qt::CaseInsensitive) != 0)
                    continue;
                if (!found.isEmpty())
                    return {};
                found = ref.name;
            }
            return found;
        } catch (const Error&) {
            return {};
        }
    };
    int n = 0;
    while (n < int(shape.keys.size()) && group.contains(tableOf(shape.keys[size_t(n)])))
        ++n;
    return n;
}

void setDocuments(SlicedPlan& plan, std::optional<int> keys)
{
    plan.documentKeys = keys.value_or(0);
    plan.scattered = keys == 0;
}

} // namespace

std::vector<LookedUp> lookedUpTables(Connection& conn, const StatementShape& shape, const QString& leadName)
{
    QString sql = QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(" FROM ") + shape.from;
    if (!shape.where.isEmpty())
        sql += QStringLiteral(" WHERE ") + shape.where;
    const auto js = joinedStatement(sql);
    if (!js || !js->withNames.isEmpty() || js->words.contains(QLatin1String("right"))
        || js->words.contains(QLatin1String("full")) || js->star || !js->starNames.isEmpty() || !js->usings.empty())
        return {};
    int lead = -1;
    for (int i = 0; i < int(js->refs.size()); ++i) {
        if (js->refs[size_t(i)].from != 0)
            return {};
        if (js->refs[size_t(i)].name == leadName)
            lead = i;
    }
    if (lead < 0 || js->refs[size_t(lead)].nullable)
        return {};
    // A condition of the WHERE that names a column by itself may name one of them.
    for (const auto& c : js->conditions)
        if (!c.plain)
            return {};
    std::vector<LookedUp> found;
    for (int r = 0; r < int(js->refs.size()); ++r) {
        const JoinedStatement::Ref& ref = js->refs[size_t(r)];
        if (r == lead || !ref.nullable || ref.onTerms == 0)
            continue;
        LookedUp l{ref.table, ref.name, {}};
        bool alone = true;
        for (const JoinedStatement::Equal& e : js->equals) {
            const bool mine = e.leftName == ref.name || e.rightName == ref.name;
            if (e.ref != r) {
                alone = alone && !mine;   // another table's join reads its columns
                continue;
            }
            const QString& leadSide = e.leftName == ref.name ? e.rightName : e.leftName;
            if (!mine || leadSide != js->refs[size_t(lead)].name) {
                alone = false;
                continue;
            }
            const bool mineFirst = e.leftName == ref.name;
            l.equal.push_back({mineFirst ? e.leftColumn : e.rightColumn, mineFirst ? e.rightColumn : e.leftColumn,
                               !mineFirst});
        }
        if (!alone || int(l.equal.size()) != ref.onTerms || !fixedBy(conn, *js, r, QList<int>{lead}))
            continue;
        // Neither its WHERE nor its order reads it: the copy holds those as they were.
        const bool filtered = std::any_of(js->conditions.begin(), js->conditions.end(),
                                          [&](const auto& c) { return c.names.contains(ref.name); });
        const bool ordered = std::any_of(shape.keys.begin(), shape.keys.end(),
                                         [&](const auto& k) { return keyTable(k) == ref.name; });
        int sameTable = 0;
        for (const auto& other : js->refs)
            sameTable += other.table.compare(ref.table, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (!filtered && !ordered && sameTable == 1)
            found.push_back(std::move(l));
    }
    return found;
}

std::optional<SlicedPlan> slicedPlan(const std::shared_ptr<Connection>& shared, const StatementReading& reading,
                                     const Values& params)
{
    Connection& conn = *shared;
    const QString& sql = reading.sql();
    const auto& js = reading.joined();
    std::optional<StatementShape> shape = reading.shape();
    const Plan plain = planOf(conn, sql);
    // Without ORDER BY, rows come in the order SQLite reads them: the row
    // ids' order when it reads one table straight through.
    if (shape->orderColumns == 0 && (shape->tables.size() != 1 || !plain.plainScan))
        return std::nullopt;
    // A statement SQLite sorts whole gives its ties in the order it reads
    // them: its tables in the order of its loops, each one's row ids going
    // up whatever the way of the last column; one that sorts the ties of
    // its first columns reads an index of those the way of the first, and
    // gives its ties that way: the row ids that make the order unique go
    // so too.
    const bool sortedWhole = plain.sort == Sort::Whole && shape->orderColumns > 0;
    if (plain.sort != Sort::None && shape->orderColumns > 0)
        for (size_t i = size_t(shape->orderColumns); i < shape->keys.size(); ++i)
            shape->keys[i].descending = plain.sort == Sort::Ties && shape->keys.front().descending;
    if (sortedWhole)
        rowidsInOrder(*shape, plain.loops);
    // A slice may sort the ties of the order's columns (a run of equal
    // values at a time), never the whole result. The row ids that make
    // the order unique can go in any order: first in the order of the
    // tables in FROM, then with the ordering columns' tables first (an
    // index on a joined table's column then gives the order, and the
    // lookups into the other tables their ties), then in the order in
    // which that plan visits the tables.
    Plan plan = planOf(conn, keyedStatement(*shape));
    QStringList orderTables;
    for (int i = 0; i < shape->orderColumns; ++i)
        if (shape->keys[size_t(i)].expression.contains(QLatin1Char('.')))
            orderTables << keyTable(shape->keys[size_t(i)]);
    for (int attempt = 0; attempt < 2 && plan.sort != Sort::None; ++attempt) {
        StatementShape reordered = *shape;
        if (!rowidsInOrder(reordered, attempt == 0 ? orderTables : plan.loops))
            continue;
        const Plan other = planOf(conn, keyedStatement(reordered));
        if (other.sort < plan.sort || (attempt == 0 && other.sort == plan.sort && !sortedWhole)) {
            *shape = std::move(reordered);
            plan = other;
        }
    }
    // Row ids that the keys before them fix order and tell apart no rows:
    // each one left out is a column fewer for SQLite to carry through its
    // sort and for a slice to read, and a condition that a slice's
    // statement can test before it looks into that table. A
    // row id of a table looked up by a unique index can make SQLite sort
    // a whole join that an index gives in order without it.
    StatementShape fewer = *shape;
    if (leaveOutFixedRowids(conn, js, fewer)) {
        const Plan other = planOf(conn, keyedStatement(fewer));
        if (other.sort <= plan.sort) {
            *shape = std::move(fewer);
            plan = other;
        }
    }
    if (plan.sort == Sort::Whole) {
        // A join that SQLite sorts whole, and that no copy of its tables'
        // documents serves (a large table joined by a column not its
        // document's): its first rows are read directly, with the time
        // looked at as it sorts, and its walk goes over a copy made a run
        // of one table's row ids at a time.
        if (shape->tables.size() < 2 || leadingRowid(conn, *shape).isEmpty() || Staging::make(shared, reading, params))
            return std::nullopt;
        SlicedPlan sliced{std::move(*shape)};
        sliced.copyWalk = true;
        sliced.paramsBeforeWhere = paramsBeforeWhere(conn, sql, sliced.shape);
        setDocuments(sliced, documentKeys(conn, js, sliced.shape));
        return sliced;
    }
    SlicedPlan sliced{std::move(*shape)};
    setDocuments(sliced, documentKeys(conn, js, sliced.shape));
    sliced.sortsTies = plan.sort == Sort::Ties;
    if (plan.sort == Sort::Ties) {
        const int keys = int(sliced.shape.keys.size());
        while (sliced.sortedAfter + 1 < keys && keysInIndexOrder(conn, sliced.shape, sliced.sortedAfter + 1))
            ++sliced.sortedAfter;
    }
    sliced.paramsBeforeWhere = paramsBeforeWhere(conn, sql, sliced.shape);
    return sliced;
}

QString runStatement(const StatementShape& shape, const QString& rowid)
{
    QStringList keys;
    for (const auto& k : shape.keys)
        keys << k.expression;
    QString sql = QStringLiteral("SELECT ") + shape.selectList + QStringLiteral(", ") + keys.join(QStringLiteral(", "))
                  + QStringLiteral(" FROM ") + shape.from + QStringLiteral(" WHERE ");
    if (!shape.where.isEmpty())
        sql += QLatin1Char('(') + shape.where + QStringLiteral(") AND ");
    return sql + rowid + QStringLiteral(" > ? AND ") + rowid + QStringLiteral(" <= ?");
}

QString leadingRowid(Connection& conn, const StatementShape& shape)
{
    // The tables in the order the statement names them: a sale's header
    // before its lines, so that a run copies whole sales.
    for (const QString& table : shape.tables) {
        const QString rowid = table + QStringLiteral(".rowid");
        Stmt plan = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + runStatement(shape, rowid), Access::Read);
        while (plan.step()) {
            const QString detail = plan.column(3, FieldType::Text).toString();
            if (detail.startsWith(QLatin1String("SCAN ")) || detail.startsWith(QLatin1String("SEARCH "))) {
                if (detail.startsWith(QLatin1String("SEARCH ")) && detail.contains(QLatin1String("(rowid>? AND rowid<?)")))
                    return rowid;
                break;
            }
        }
    }
    return {};
}

} // namespace data::detail
