#include "platform/data/engine/grouped_plan.h"

#include "platform/data/engine/statement_shape.h"

#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <sqlite3.h>

namespace data::detail {

namespace {

// The merged statement's names of the i-th key and of the j-th partial
// aggregate of the partial groups' table.
QString groupKeyColumn(int i) { return QStringLiteral("\"k$%1\"").arg(i + 1); }
QString partialColumn(int j) { return QStringLiteral("\"a$%1\"").arg(j + 1); }

// A name without its quotes.
QString unquotedName(const QString& name)
{
    if (name.size() >= 2 && QStringLiteral("\"`[").contains(name.front()))
        return name.mid(1, name.size() - 2);
    return name;
}

struct GroupedParts {
    GroupedStatement grouped;
    JoinedStatement joined;
};

std::optional<GroupedParts> groupedParts(const QString& sql)
{
    auto grouped = groupedStatement(sql);
    auto joined = joinedStatement(sql);
    if (!grouped || !joined || joined->refs.empty() || !joined->plainParams || !joined->withNames.isEmpty()
        || joined->grouped || joined->refs.front().nullable || joined->words.contains(QLatin1String("indexed")))
        return std::nullopt;
    for (const auto& ref : joined->refs)
        if (ref.from != 0)
            return std::nullopt;
    return GroupedParts{std::move(*grouped), std::move(*joined)};
}

// What a partial group holds of an aggregate: an aggregate of the slice's
// rows, and whether it compares them (min, max), by its argument's collation.
struct PartialAggregate {
    QString expression;
    QString argument;
    bool compares = false;
};

// The declared type and collation of the columns of `expressions` read
// from `from` (" <type> COLLATE <name>", or less; with `typed` false, the
// collation alone), as a table of partial results declares them to keep
// them as they are and compare them alike. Nothing when one names a
// collation or takes one from a column it converts ("COLLATE", "CAST",
// "+x"), which a column of the table would not keep.
std::optional<QStringList> definitionsOf(Connection& conn, const QStringList& expressions, const QString& from,
                                         const std::vector<bool>& typed)
{
    QStringList definitions;
    if (expressions.isEmpty())
        return definitions;
    Stmt probe = conn.prepare(QStringLiteral("SELECT ") + expressions.join(QStringLiteral(", "))
                                  + QStringLiteral(" FROM ") + from,
                              Access::Read);
    static const QRegularExpression passesCollation(QStringLiteral("\\b(COLLATE|CAST)\\b"),
                                                    QRegularExpression::CaseInsensitiveOption);
    for (int i = 0; i < expressions.size(); ++i) {
        if (passesCollation.match(expressions[i]).hasMatch() || expressions[i].trimmed().startsWith(u'+'))
            return std::nullopt;
        QString definition;
        if (const char* origin = sqlite3_column_origin_name(probe.raw(), i)) {
            const char* declared = nullptr;
            const char* collation = nullptr;
            if (sqlite3_table_column_metadata(conn.handle(), sqlite3_column_database_name(probe.raw(), i),
                                              sqlite3_column_table_name(probe.raw(), i), origin, &declared,
                                              &collation, nullptr, nullptr, nullptr)
                != SQLITE_OK)
                return std::nullopt;
            if (typed[size_t(i)] && declared && *declared)
                definition += QLatin1Char(' ') + QString::fromUtf8(declared);
            if (collation && qstrcmp(collation, "BINARY") != 0)
                definition += QStringLiteral(" COLLATE ") + quoteName(QString::fromUtf8(collation));
        }
        definitions << definition;
    }
    return definitions;
}

// True when the plan of `select` reads a table first as `first` begins,
// by the range `range`, and every other table through an index.
bool readsSlicesBy(Connection& conn, const QString& select, const QString& first, const QString& range)
{
    Stmt plan = conn.prepare(QStringLiteral("EXPLAIN QUERY PLAN ") + select, Access::Read);
    bool outer = true;
    while (plan.step()) {
        const QString detail = plan.column(3, FieldType::Text).toString();
        if (!detail.startsWith(QLatin1String("SCAN ")) && !detail.startsWith(QLatin1String("SEARCH ")))
            continue;
        const bool looked = outer ? detail.startsWith(first, Qt::CaseInsensitive)
                                        && detail.contains(range, Qt::CaseInsensitive)
                                  : detail.startsWith(QLatin1String("SEARCH "))
                                        && !detail.contains(QLatin1String("AUTOMATIC"));
        if (!looked)
            return false;
        outer = false;
    }
    return !outer;
}

// The names and declared types of the columns of `st`.
QStringList columnsOf(const Stmt& st)
{
    QStringList columns;
    for (int i = 0; i < st.columnCount(); ++i)
        columns << st.columnName(i) + QChar(0) + QString::fromUtf8(st.declType(i));
    return columns;
}

} // namespace

std::optional<QString> groupedDriver(const QString& sql)
{
    // Asked of every read opened: each text is parsed once per thread.
    thread_local QHash<QString, std::optional<QString>> drivers;
    auto it = drivers.constFind(sql);
    if (it == drivers.constEnd()) {
        if (drivers.size() >= 512)
            drivers.clear();
        const auto parts = groupedParts(sql);
        it = drivers.insert(sql, parts ? std::optional<QString>(parts->joined.refs.front().table) : std::nullopt);
    }
    return *it;
}

namespace {

// The statement with its leading table read by its row ids alone (its
// rows that share documents, by the index of their field), whatever other
// index the statement's conditions could use: a slice reads its run and no
// more. Nothing when it cannot be written so.
std::optional<GroupedStatement> leadReadByRowids(const QString& sql, const JoinedStatement::Ref& lead,
                                                 const QString& documentKey)
{
    qsizetype at = lead.nameEnd;
    if (lead.aliased) {
        static const QRegularExpression between(QStringLiteral("^\\s+(AS\\s+)?$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const qsizetype alias = sql.indexOf(lead.alias, lead.nameEnd);
        if (alias < 0 || !between.match(sql.mid(lead.nameEnd, alias - lead.nameEnd)).hasMatch())
            return std::nullopt;
        at = alias + lead.alias.size();
    }
    return groupedStatement(documentKey.isEmpty() ? sql.left(at) + QStringLiteral(" NOT INDEXED") + sql.mid(at) : sql);
}

// The keys of `g`: each GROUP BY term, a select list's column when it
// names one by its number, or by its alias where no table has a column of
// that name. Nothing when one is not such a term or sums rows.
std::optional<QStringList> groupKeysOf(Connection& conn, const JoinedStatement& js, const GroupedStatement& g)
{
    auto tableColumn = [&](const QString& name) {
        for (const auto& ref : js.refs) {
            const auto info = conn.table(ref.table);
            if (!info || info->fieldIndex(name) >= 0)
                return true;
        }
        return false;
    };
    QStringList keys;
    for (const QString& term : g.groupBy) {
        QString key = term;
        bool number = false;
        const int n = term.toInt(&number);
        if (number) {
            if (n < 1 || n > int(g.items.size()))
                return std::nullopt;
            key = g.items[size_t(n - 1)].expression;
        } else if (plainColumn(term) && !term.contains(QLatin1Char('.')) && !tableColumn(unquotedName(term))) {
            for (const auto& item : g.items)
                if (item.alias.compare(unquotedName(term), Qt::CaseInsensitive) == 0)
                    key = item.expression;
        }
        const auto calls = aggregateCalls(key);
        if (!calls || !calls->empty())
            return std::nullopt;
        keys << key;
    }
    return keys;
}

// Each key as it may be written: of one table, a column with or without
// the table's name before it.
std::vector<QStringList> keyFormsOf(const QStringList& keys, bool oneTable, const QString& leadName)
{
    std::vector<QStringList> keyForms;
    for (const QString& key : keys) {
        QStringList forms{key};
        if (oneTable && plainColumn(key)) {
            const QString column = key.section(QLatin1Char('.'), -1).trimmed();
            forms << column << leadName + QLatin1Char('.') + column;
        }
        keyForms.push_back(forms);
    }
    return keyForms;
}

} // namespace

std::optional<GroupedPlan> groupedPlan(Connection& conn, const QString& sql, const QString& partials,
                                       const QString& documentKey, int firstParam)
{
    const auto parts = groupedParts(sql);
    if (!parts)
        return std::nullopt;
    const JoinedStatement& js = parts->joined;
    const auto& lead = js.refs.front();
    const bool oneTable = js.refs.size() == 1;
    const auto grouped = leadReadByRowids(sql, lead, documentKey);
    if (!grouped)
        return std::nullopt;
    const GroupedStatement& g = *grouped;
    const QString leadName = lead.aliased ? lead.alias : lead.written;

    const auto groupKeys = groupKeysOf(conn, js, g);
    if (!groupKeys)
        return std::nullopt;
    const QStringList& keys = *groupKeys;
    const std::vector<QStringList> keyForms = keyFormsOf(keys, oneTable, leadName);
    std::vector<int> longestFirst(keys.size());
    for (int i = 0; i < int(keys.size()); ++i)
        longestFirst[size_t(i)] = i;
    std::ranges::stable_sort(longestFirst, [&](int a, int b) { return keys[a].size() > keys[b].size(); });

    // The aggregates, each merged from what the partial groups hold of it.
    std::vector<PartialAggregate> aggregates;
    auto partial = [&](const QString& expression, const QString& argument = {}, bool compares = false) {
        const QString simplified = expression.simplified();
        for (size_t j = 0; j < aggregates.size(); ++j)
            if (aggregates[j].expression.simplified() == simplified)
                return partialColumn(int(j));
        aggregates.push_back({expression, argument, compares});
        return partialColumn(int(aggregates.size()) - 1);
    };
    auto merged = [&](const AggregateCall& c) {
        const QString& f = c.function;
        const QString of = QLatin1Char('(') + c.argument + QLatin1Char(')');
        if (f == QLatin1String("count"))
            return QStringLiteral("coalesce(sum(%1), 0)")
                .arg(partial(c.argument.isEmpty() ? QStringLiteral("count(*)") : QStringLiteral("count") + of));
        if (f == QLatin1String("avg"))
            return QStringLiteral("(total(%1) / sum(%2))")
                .arg(partial(QStringLiteral("total") + of), partial(QStringLiteral("count") + of));
        if (f == QLatin1String("min") || f == QLatin1String("max"))
            return QStringLiteral("%1(%2)").arg(f, partial(f + of, c.argument, true));
        return QStringLiteral("%1(%2)").arg(f, partial(f + of));   // sum, total
    };
    // A text of the statement read over the partial groups: each aggregate
    // merged, each key its column.
    auto overPartials = [&](const QString& text) -> std::optional<QString> {
        const auto calls = aggregateCalls(text);
        if (!calls)
            return std::nullopt;
        auto keyed = [&](QString piece) {
            for (int i : longestFirst)
                for (const QString& form : keyForms[size_t(i)]) {
                    const auto found = occurrencesOf(piece, form);
                    for (auto it = found.rbegin(); it != found.rend(); ++it)
                        piece.replace(it->first, it->second - it->first, groupKeyColumn(i));
                }
            return piece;
        };
        QString out;
        qsizetype from = 0;
        for (const AggregateCall& c : *calls) {
            out += keyed(text.mid(from, c.start - from)) + merged(c);
            from = c.end;
        }
        return out + keyed(text.mid(from));
    };

    Stmt original = conn.prepare(sql, Access::Read);
    if (original.columnCount() != int(g.items.size()))
        return std::nullopt;
    QStringList items;
    for (size_t j = 0; j < g.items.size(); ++j) {
        const auto item = overPartials(g.items[j].expression);
        if (!item)
            return std::nullopt;
        // An alias that names a key stands for that key, or the statement's
        // order and conditions would read it otherwise.
        for (int i = 0; i < int(keys.size()); ++i)
            if (!g.items[j].alias.isEmpty() && keyForms[size_t(i)].size() > 1
                && g.items[j].alias.compare(unquotedName(keyForms[size_t(i)][1]), Qt::CaseInsensitive) == 0
                && *item != groupKeyColumn(i))
                return std::nullopt;
        items << *item + QStringLiteral(" AS ") + quoteName(original.columnName(int(j)));
    }
    std::optional<QString> having;
    if (!g.having.isEmpty() && !(having = overPartials(g.having)))
        return std::nullopt;
    QStringList order;
    for (const QString& term : g.orderBy) {
        const auto t = overPartials(term);
        if (!t)
            return std::nullopt;
        order << *t;
    }
    QStringList keyColumns;
    for (int i = 0; i < int(keys.size()); ++i)
        keyColumns << groupKeyColumn(i);
    order += keyColumns;   // ties in the order of the groups

    // The table of partial groups: each key and each comparing aggregate
    // declared as the column it reads is (so that they compare, group and
    // read alike), the other aggregates as they come.
    QStringList probed = keys;
    std::vector<bool> typed(size_t(keys.size()), true);
    for (const PartialAggregate& a : aggregates)
        if (a.compares) {
            probed << a.argument;
            typed.push_back(false);
        }
    const auto definitions = definitionsOf(conn, probed, g.from, typed);
    if (!definitions)
        return std::nullopt;
    QStringList columns, selected;
    for (int i = 0; i < int(keys.size()); ++i) {
        columns << groupKeyColumn(i) + (*definitions)[i];
        selected << keys[i];
    }
    int compared = int(keys.size());
    for (size_t j = 0; j < aggregates.size(); ++j) {
        columns << partialColumn(int(j)) + (aggregates[j].compares ? (*definitions)[compared++] : QString());
        selected << aggregates[j].expression;
    }

    // The statement's rows that meet `run`, grouped, its own parameters
    // numbered `shift` more.
    auto sliceOf = [&](const QString& run, int shift = 0) {
        const QString where = shiftedParams(g.where, shift);
        QString select = QStringLiteral("SELECT ") + shiftedParams(selected.join(QStringLiteral(", ")), shift)
                         + QStringLiteral(" FROM ") + shiftedParams(g.from, shift) + QStringLiteral(" WHERE ")
                         + (where.isEmpty() ? run : QStringLiteral("(%1) AND %2").arg(where, run));
        if (!keys.isEmpty()) {
            QStringList numbers;
            for (int i = 1; i <= int(keys.size()); ++i)
                numbers << QString::number(i);
            select += QStringLiteral(" GROUP BY ") + numbers.join(QStringLiteral(", "));
        }
        return select;
    };
    const QString leadTable = lead.aliased ? unquotedName(lead.alias) : lead.table;
    QString select;
    GroupedPlan plan;
    if (documentKey.isEmpty()) {
        select = sliceOf(QStringLiteral("%1.rowid > ?%2 AND %1.rowid <= ?%3")
                             .arg(leadName)
                             .arg(g.params + 1)
                             .arg(g.params + 2));
        if (!readsSlicesBy(conn, select, QStringLiteral("SEARCH %1 USING INTEGER PRIMARY KEY ").arg(leadTable),
                           QStringLiteral("(rowid>? AND rowid<?)")))
            return std::nullopt;
    } else {
        const QString key = leadName + QLatin1Char('.') + quoteName(documentKey);
        auto shifted = [&](const QString& run) {
            return QStringLiteral("INSERT INTO temp.%1 ").arg(partials) + sliceOf(run, firstParam - 1);
        };
        select = shifted(QStringLiteral("%1 > ?1 AND %1 <= ?2").arg(key));
        plan.firstSlice = shifted(QStringLiteral("%1 IS NOT NULL AND %1 <= ?1").arg(key));
        plan.nullSlice = shifted(QStringLiteral("%1 IS NULL AND %2.rowid > ?1 AND %2.rowid <= ?2").arg(key, leadName));
        if (!readsSlicesBy(conn, select.mid(select.indexOf(QStringLiteral("SELECT "))),
                           QStringLiteral("SEARCH %1 USING ").arg(leadTable),
                           QStringLiteral("(%1>? AND %1<?)").arg(documentKey)))
            return std::nullopt;
    }

    conn.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)")
                  .arg(partials, columns.join(QStringLiteral(", ")))
                  .toUtf8()
                  .constData(),
              Access::Private);
    plan.slice = documentKey.isEmpty() ? QStringLiteral("INSERT INTO temp.%1 ").arg(partials) + select : select;
    QString tail;
    if (!keys.isEmpty())
        tail += QStringLiteral(" GROUP BY ") + keyColumns.join(QStringLiteral(", "));
    if (having)
        tail += QStringLiteral(" HAVING ") + *having;
    if (!order.isEmpty())
        tail += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    plan.merged = QStringLiteral("SELECT %1 FROM temp.%2").arg(items.join(QStringLiteral(", ")), partials);
    // Every parameter of the statement, so that they bind as its own do
    // (those of its WHERE were met by the slices).
    if (sqlite3_bind_parameter_count(conn.prepare(plan.merged + tail, Access::Read).raw()) < g.params)
        plan.merged += QStringLiteral(" WHERE ?%1 IS NULL OR 1").arg(g.params);
    plan.merged += tail;

    for (const QString* q : {&plan.firstSlice, &plan.nullSlice})
        if (!q->isEmpty())
            conn.prepare(*q, Access::Private);
    Stmt slice = conn.prepare(plan.slice, Access::Private);
    Stmt read = conn.prepare(plan.merged, Access::Read);
    const int sliceParams = documentKey.isEmpty() ? g.params + 2 : g.params == 0 ? 2 : g.params + firstParam - 1;
    if (sqlite3_bind_parameter_count(slice.raw()) != sliceParams
        || sqlite3_bind_parameter_count(read.raw()) != g.params || columnsOf(read) != columnsOf(original))
        return std::nullopt;
    return plan;
}

} // namespace data::detail
