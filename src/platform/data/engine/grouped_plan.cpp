#include "platform/data/engine/grouped_plan.h"

#include "platform/data/engine/statement_shape.h"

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

// True when the statement read groups or sums the rows of one FROM
// clause, led by a table every row of its result holds, with no index
// named: what its grouped() and joined() say is all a plan needs.
bool groupsOneFrom(const StatementReading& reading)
{
    const auto& grouped = reading.grouped();
    const auto& joined = reading.joined();
    if (!grouped || !joined || joined->refs.empty() || !joined->plainParams || !joined->withNames.isEmpty()
        || joined->grouped || joined->refs.front().nullable || joined->words.contains(QLatin1String("indexed")))
        return false;
    return std::all_of(joined->refs.begin(), joined->refs.end(), [](const auto& ref) { return ref.from == 0; });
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

std::optional<QString> groupedDriver(const StatementReading& reading)
{
    if (!groupsOneFrom(reading))
        return std::nullopt;
    return reading.joined()->refs.front().table;
}

namespace {

// The statement with its leading table read by its row ids alone (its
// rows that share documents, by the index of their field), whatever other
// index the statement's conditions could use: a slice reads its run and no
// more. Nothing when it cannot be written so.
std::optional<GroupedStatement> leadReadByRowids(const StatementReading& reading, const JoinedStatement::Ref& lead,
                                                 const QString& documentKey)
{
    const QString& sql = reading.sql();
    qsizetype at = lead.nameEnd;
    if (lead.aliased) {
        static const QRegularExpression between(QStringLiteral("^\\s+(AS\\s+)?$"),
                                                QRegularExpression::CaseInsensitiveOption);
        const qsizetype alias = sql.indexOf(lead.alias, lead.nameEnd);
        if (alias < 0 || !between.match(sql.mid(lead.nameEnd, alias - lead.nameEnd)).hasMatch())
            return std::nullopt;
        at = alias + lead.alias.size();
    }
    if (!documentKey.isEmpty())
        return reading.grouped();
    return groupedStatement(sql.left(at) + QStringLiteral(" NOT INDEXED") + sql.mid(at));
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

// The statement written over its partial groups, a step at a time.
class PartialsWriter {
public:
    PartialsWriter(Connection& conn, const GroupedStatement& g, const QStringList& keys,
                   const std::vector<QStringList>& keyForms);
    // The statement's select list (named as `original` names its columns),
    // HAVING and order read over the partial groups; false when a text of
    // them is not its keys and aggregates that merge.
    bool readTerms(const Stmt& original);
    // The partial groups' columns and what fills them; false when one
    // would not keep what it reads as it is.
    bool declareColumns();
    // The slices that fill `partials`, into `plan`: each a run of the
    // leading table `lead`'s row ids, or with `documentKey` of its
    // documents (the statement's parameters then ?`firstParam` on). False
    // when a slice would not read that table's rows by the run and every
    // other table's through an index.
    bool planSlices(GroupedPlan& plan, const JoinedStatement::Ref& lead, const QString& partials,
                    const QString& documentKey, int firstParam);
    // Makes `partials` and writes into `plan` the statement's result read
    // from it; false when a slice or that result would not take the
    // parameters they are to take, or the result would not give the
    // columns of the statement (`original`).
    bool planMerged(GroupedPlan& plan, const QString& partials, const Stmt& original) const;

private:
    // The column of the partial groups that holds `expression` (of
    // `argument`, comparing rows by it when `compares`), added when new.
    QString partial(const QString& expression, const QString& argument = {}, bool compares = false);
    // The aggregate `c` merged from what the partial groups hold of it.
    QString merged(const AggregateCall& c);
    // `piece` with each key its column.
    QString keyed(QString piece) const;
    // A text of the statement read over the partial groups: each aggregate
    // merged, each key its column.
    std::optional<QString> overPartials(const QString& text);
    // The statement's rows that meet `run`, grouped, its own parameters
    // numbered `shift` more.
    QString sliceOf(const QString& run, int shift = 0) const;
    QStringList keyColumns() const;

    Connection& conn_;
    const GroupedStatement& g_;
    const QStringList& keys_;
    const std::vector<QStringList>& keyForms_;
    std::vector<int> longestFirst_;              // the keys, the longest first
    std::vector<PartialAggregate> aggregates_;   // each merged from what the partial groups hold of it
    QStringList items_;                          // the select list over the partial groups
    std::optional<QString> having_;
    QStringList order_;
    QStringList columns_, selected_;             // the partial groups' columns, and what fills them
    int sliceParams_ = 0;                        // the parameters a slice takes
};

PartialsWriter::PartialsWriter(Connection& conn, const GroupedStatement& g, const QStringList& keys,
                               const std::vector<QStringList>& keyForms)
    : conn_(conn), g_(g), keys_(keys), keyForms_(keyForms), longestFirst_(keys.size())
{
    for (int i = 0; i < int(keys.size()); ++i)
        longestFirst_[size_t(i)] = i;
    std::ranges::stable_sort(longestFirst_, [&](int a, int b) { return keys[a].size() > keys[b].size(); });
}

QString PartialsWriter::partial(const QString& expression, const QString& argument, bool compares)
{
    const QString simplified = expression.simplified();
    for (size_t j = 0; j < aggregates_.size(); ++j)
        if (aggregates_[j].expression.simplified() == simplified)
            return partialColumn(int(j));
    aggregates_.push_back({expression, argument, compares});
    return partialColumn(int(aggregates_.size()) - 1);
}

QString PartialsWriter::merged(const AggregateCall& c)
{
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
}

QString PartialsWriter::keyed(QString piece) const
{
    for (int i : longestFirst_)
        for (const QString& form : keyForms_[size_t(i)]) {
            const auto found = occurrencesOf(piece, form);
            for (auto it = found.rbegin(); it != found.rend(); ++it)
                piece.replace(it->first, it->second - it->first, groupKeyColumn(i));
        }
    return piece;
}

std::optional<QString> PartialsWriter::overPartials(const QString& text)
{
    const auto calls = aggregateCalls(text);
    if (!calls)
        return std::nullopt;
    QString out;
    qsizetype from = 0;
    for (const AggregateCall& c : *calls) {
        out += keyed(text.mid(from, c.start - from)) + merged(c);
        from = c.end;
    }
    return out + keyed(text.mid(from));
}

QStringList PartialsWriter::keyColumns() const
{
    QStringList columns;
    for (int i = 0; i < int(keys_.size()); ++i)
        columns << groupKeyColumn(i);
    return columns;
}

bool PartialsWriter::readTerms(const Stmt& original)
{
    if (original.columnCount() != int(g_.items.size()))
        return false;
    for (size_t j = 0; j < g_.items.size(); ++j) {
        const auto item = overPartials(g_.items[j].expression);
        if (!item)
            return false;
        // An alias that names a key stands for that key, or the statement's
        // order and conditions would read it otherwise.
        for (int i = 0; i < int(keys_.size()); ++i)
            if (!g_.items[j].alias.isEmpty() && keyForms_[size_t(i)].size() > 1
                && g_.items[j].alias.compare(unquotedName(keyForms_[size_t(i)][1]), Qt::CaseInsensitive) == 0
                && *item != groupKeyColumn(i))
                return false;
        items_ << *item + QStringLiteral(" AS ") + quoteName(original.columnName(int(j)));
    }
    if (!g_.having.isEmpty() && !(having_ = overPartials(g_.having)))
        return false;
    for (const QString& term : g_.orderBy) {
        const auto t = overPartials(term);
        if (!t)
            return false;
        order_ << *t;
    }
    order_ += keyColumns();   // ties in the order of the groups
    return true;
}

bool PartialsWriter::declareColumns()
{
    // Each key and each comparing aggregate declared as the column it
    // reads is (so that they compare, group and read alike), the other
    // aggregates as they come.
    QStringList probed = keys_;
    std::vector<bool> typed(size_t(keys_.size()), true);
    for (const PartialAggregate& a : aggregates_)
        if (a.compares) {
            probed << a.argument;
            typed.push_back(false);
        }
    const auto definitions = definitionsOf(conn_, probed, g_.from, typed);
    if (!definitions)
        return false;
    for (int i = 0; i < int(keys_.size()); ++i) {
        columns_ << groupKeyColumn(i) + (*definitions)[i];
        selected_ << keys_[i];
    }
    int compared = int(keys_.size());
    for (size_t j = 0; j < aggregates_.size(); ++j) {
        columns_ << partialColumn(int(j)) + (aggregates_[j].compares ? (*definitions)[compared++] : QString());
        selected_ << aggregates_[j].expression;
    }
    return true;
}

QString PartialsWriter::sliceOf(const QString& run, int shift) const
{
    const QString where = shiftedParams(g_.where, shift);
    QString select = QStringLiteral("SELECT ") + shiftedParams(selected_.join(QStringLiteral(", ")), shift)
                     + QStringLiteral(" FROM ") + shiftedParams(g_.from, shift) + QStringLiteral(" WHERE ")
                     + (where.isEmpty() ? run : QStringLiteral("(%1) AND %2").arg(where, run));
    if (!keys_.isEmpty()) {
        QStringList numbers;
        for (int i = 1; i <= int(keys_.size()); ++i)
            numbers << QString::number(i);
        select += QStringLiteral(" GROUP BY ") + numbers.join(QStringLiteral(", "));
    }
    return select;
}

bool PartialsWriter::planSlices(GroupedPlan& plan, const JoinedStatement::Ref& lead, const QString& partials,
                                const QString& documentKey, int firstParam)
{
    sliceParams_ = documentKey.isEmpty() ? g_.params + 2 : g_.params == 0 ? 2 : g_.params + firstParam - 1;
    const QString leadName = lead.aliased ? lead.alias : lead.written;
    const QString leadTable = lead.aliased ? unquotedName(lead.alias) : lead.table;
    if (documentKey.isEmpty()) {
        const QString select = sliceOf(QStringLiteral("%1.rowid > ?%2 AND %1.rowid <= ?%3")
                                           .arg(leadName)
                                           .arg(g_.params + 1)
                                           .arg(g_.params + 2));
        if (!readsSlicesBy(conn_, select, QStringLiteral("SEARCH %1 USING INTEGER PRIMARY KEY ").arg(leadTable),
                           QStringLiteral("(rowid>? AND rowid<?)")))
            return false;
        plan.slice = QStringLiteral("INSERT INTO temp.%1 ").arg(partials) + select;
        return true;
    }
    const QString key = leadName + QLatin1Char('.') + quoteName(documentKey);
    auto shifted = [&](const QString& run) {
        return QStringLiteral("INSERT INTO temp.%1 ").arg(partials) + sliceOf(run, firstParam - 1);
    };
    const QString select = shifted(QStringLiteral("%1 > ?1 AND %1 <= ?2").arg(key));
    plan.firstSlice = shifted(QStringLiteral("%1 IS NOT NULL AND %1 <= ?1").arg(key));
    plan.nullSlice = shifted(QStringLiteral("%1 IS NULL AND %2.rowid > ?1 AND %2.rowid <= ?2").arg(key, leadName));
    if (!readsSlicesBy(conn_, select.mid(select.indexOf(QStringLiteral("SELECT "))),
                       QStringLiteral("SEARCH %1 USING ").arg(leadTable),
                       QStringLiteral("(%1>? AND %1<?)").arg(documentKey)))
        return false;
    plan.slice = select;
    return true;
}

bool PartialsWriter::planMerged(GroupedPlan& plan, const QString& partials, const Stmt& original) const
{
    conn_.exec(QStringLiteral("CREATE TEMP TABLE %1 (%2)")
                   .arg(partials, columns_.join(QStringLiteral(", ")))
                   .toUtf8()
                   .constData(),
               Access::Private);
    QString tail;
    if (!keys_.isEmpty())
        tail += QStringLiteral(" GROUP BY ") + keyColumns().join(QStringLiteral(", "));
    if (having_)
        tail += QStringLiteral(" HAVING ") + *having_;
    if (!order_.isEmpty())
        tail += QStringLiteral(" ORDER BY ") + order_.join(QStringLiteral(", "));
    plan.merged = QStringLiteral("SELECT %1 FROM temp.%2").arg(items_.join(QStringLiteral(", ")), partials);
    // Every parameter of the statement, so that they bind as its own do
    // (those of its WHERE were met by the slices).
    if (sqlite3_bind_parameter_count(conn_.prepare(plan.merged + tail, Access::Read).raw()) < g_.params)
        plan.merged += QStringLiteral(" WHERE ?%1 IS NULL OR 1").arg(g_.params);
    plan.merged += tail;

    for (const QString* q : {&plan.firstSlice, &plan.nullSlice})
        if (!q->isEmpty())
            conn_.prepare(*q, Access::Private);
    Stmt slice = conn_.prepare(plan.slice, Access::Private);
    Stmt read = conn_.prepare(plan.merged, Access::Read);
    return sqlite3_bind_parameter_count(slice.raw()) == sliceParams_
           && sqlite3_bind_parameter_count(read.raw()) == g_.params && columnsOf(read) == columnsOf(original);
}

} // namespace

std::optional<GroupedPlan> groupedPlan(Connection& conn, const StatementReading& reading, const QString& partials,
                                       const QString& documentKey, int firstParam)
{
    if (!groupsOneFrom(reading))
        return std::nullopt;
    const JoinedStatement& js = *reading.joined();
    const auto& lead = js.refs.front();
    const bool oneTable = js.refs.size() == 1;
    const auto grouped = leadReadByRowids(reading, lead, documentKey);
    if (!grouped)
        return std::nullopt;
    const GroupedStatement& g = *grouped;
    const QString leadName = lead.aliased ? lead.alias : lead.written;

    const auto groupKeys = groupKeysOf(conn, js, g);
    if (!groupKeys)
        return std::nullopt;
    const QStringList& keys = *groupKeys;
    const std::vector<QStringList> keyForms = keyFormsOf(keys, oneTable, leadName);

    PartialsWriter writer(conn, g, keys, keyForms);
    Stmt original = conn.prepare(reading.sql(), Access::Read);
    GroupedPlan plan;
    if (!writer.readTerms(original) || !writer.declareColumns()
        || !writer.planSlices(plan, lead, partials, documentKey, firstParam)
        || !writer.planMerged(plan, partials, original))
        return std::nullopt;
    return plan;
}

} // namespace data::detail
