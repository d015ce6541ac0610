#include "platform/data/engine/statement_shape.h"

#include <QHash>
#include <algorithm>
#include <utility>

namespace data::detail {

// What a statement's reading keeps of its text.
namespace statement_text {

enum class Kind { Word, Quoted, Text, Number, Param, Symbol };

struct Token {
    Kind kind;
    qsizetype start;
    qsizetype end;
    QString text;   // as written
    bool is(const char* word) const
    {
        return kind == Kind::Word && text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    bool symbol(char c) const { return kind == Kind::Symbol && text.size() == 1 && text[0] == QLatin1Char(c); }
};

// The words that open a clause of a statement at its outer level.
enum class Clause : unsigned char {
    From, Where, Group, Having, Order, Limit, Window, Union, Intersect, Except, Values, Returning
};

} // namespace statement_text

namespace {

using statement_text::Kind;
using statement_text::Token;
using statement_text::Clause;

bool wordChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The statement's tokens, comments left out; nothing when it cannot be read
// (an unterminated quote or comment).
std::optional<std::vector<Token>> tokenize(const QString& s)
{
    std::vector<Token> out;
    qsizetype i = 0;
    const qsizetype n = s.size();
    auto closing = [&](QChar close, qsizetype from) -> qsizetype {
        // Position after the closing quote; doubled quotes stay inside.
        for (qsizetype j = from; j < n; ++j) {
            if (s[j] == close) {
                if (j + 1 < n && s[j + 1] == close && close != QLatin1Char(']')) {
                    ++j;
                    continue;
                }
                return j + 1;
            }
        }
        return -1;
    };
    while (i < n) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-')) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const qsizetype e = s.indexOf(QLatin1String("*/"), i + 2);
            if (e < 0)
                return std::nullopt;
            i = e + 2;
            continue;
        }
        const qsizetype start = i;
        Kind kind;
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            i = closing(close, i + 1);
            if (i < 0)
                return std::nullopt;
            kind = c == QLatin1Char('\'') ? Kind::Text : Kind::Quoted;
        } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
            while (i < n && (wordChar(s[i]) || s[i] == QLatin1Char('.')))
                ++i;
            kind = Kind::Number;
        } else if (wordChar(c)) {
            while (i < n && wordChar(s[i]))
                ++i;
            kind = Kind::Word;
        } else if (c == QLatin1Char('?') || c == QLatin1Char(':') || c == QLatin1Char('@')) {
            ++i;
            while (i < n && wordChar(s[i]))
                ++i;
            kind = Kind::Param;
        } else {
            ++i;
            kind = Kind::Symbol;
        }
        out.push_back({kind, start, i, s.mid(start, i - start)});
    }
    return out;
}

bool oneOf(const Token& t, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (t.is(w))
            return true;
    return false;
}

// Identifier text without its quotes, for comparing names.
QString bareName(const Token& t)
{
    if (t.kind == Kind::Quoted)
        return t.text.mid(1, t.text.size() - 2);
    return t.text;
}

// The depth of parentheses after `k`, `depth` before it.
int depthAfter(const Token& k, int depth)
{
    if (k.symbol('('))
        return depth + 1;
    if (k.symbol(')'))
        return depth - 1;
    return depth;
}

// Words after which a name in FROM is not a table's alias.
bool joinWord(const Token& t)
{
    return oneOf(t, {"LEFT", "INNER", "CROSS", "JOIN", "ON", "USING", "NATURAL", "OUTER", "WHERE", "ORDER",
                     "INDEXED", "NOT", "RIGHT", "FULL"});
}

// Words that, written anywhere after a statement's first word, rule a
// shape out: a subquery, a join, a compound, a window ...
enum Anywhere : unsigned {
    SelectWord = 1u << 0, WithWord = 1u << 1, JoinWord = 1u << 2, UnionWord = 1u << 3, IntersectWord = 1u << 4,
    ExceptWord = 1u << 5, ValuesWord = 1u << 6, ReturningWord = 1u << 7, LimitWord = 1u << 8, OverWord = 1u << 9,
    WindowWord = 1u << 10, FilterWord = 1u << 11, DistinctWord = 1u << 12,
};

} // namespace

struct StatementReading::Text {
    static constexpr size_t none = size_t(-1);

    bool readable = false;          // its quotes and comments all close
    std::vector<Token> t;           // its tokens, without the semicolons at its end
    // Each word that opens a clause at the outer level, in the order written.
    struct Mark {
        Clause clause;
        size_t at;
        bool by;                    // BY follows it
    };
    std::vector<Mark> marks;
    size_t from = none;             // the first FROM at the outer level
    int depth = 0;                  // the parentheses left open at its end
    bool unopened = false;          // a ")" closes none
    unsigned anywhere = 0;          // the words of Anywhere it writes after its first
    std::vector<size_t> params;     // its parameters
    bool plainParams = true;        // each of them written "?"
    std::vector<size_t> stars;      // its "*"
    // A call of an aggregate (a name such a function has, and "("), and
    // whether it lies in a subquery.
    struct Call {
        size_t at;
        bool inSubquery;
    };
    std::vector<Call> calls;
    QStringList words;              // its words and quoted names, unquoted and case-folded

    explicit Text(const QString& sql);

    // A SELECT (or, `orWith`, a WITH ... SELECT) of four tokens or more.
    bool select(bool orWith = false) const
    {
        return readable && t.size() >= 4 && (t[0].is("SELECT") || (orWith && t[0].is("WITH")));
    }
    // Where the first clause opened by one of `clauses` stands after
    // t[after] and before t[before] (with BY after its word, when `by`);
    // none when none does.
    size_t first(std::initializer_list<Clause> clauses, size_t after, size_t before = none, bool by = false) const
    {
        for (const Mark& m : marks)
            if (m.at > after && m.at < before && (m.by || !by)
                && std::find(clauses.begin(), clauses.end(), m.clause) != clauses.end())
                return m.at;
        return none;
    }
    // True when one of `clauses` is opened at the outer level.
    bool opens(std::initializer_list<Clause> clauses) const { return first(clauses, 0) != none; }
    // The text of `sql` from t[first] to t[end - 1], each "?" written
    // "?N" when `numbered` (N its place among the statement's "?").
    QString written(const QString& sql, size_t first, size_t end, bool numbered = false) const;
};

namespace {

// Aggregates whose result over a set of rows does not follow from their
// results over its parts.
bool unmergedAggregate(const Token& t)
{
    return oneOf(t, {"GROUP_CONCAT", "STRING_AGG", "JSON_GROUP_ARRAY", "JSON_GROUP_OBJECT", "JSONB_GROUP_ARRAY",
                     "JSONB_GROUP_OBJECT"});
}

bool mergedAggregate(const Token& t) { return oneOf(t, {"COUNT", "SUM", "TOTAL", "MIN", "MAX", "AVG"}); }

// The clause the word `k` opens; nothing when it opens none.
std::optional<Clause> clauseOpenedBy(const Token& k)
{
    static const std::pair<const char*, Clause> words[] = {
        {"FROM", Clause::From},         {"WHERE", Clause::Where},     {"GROUP", Clause::Group},
        {"HAVING", Clause::Having},     {"ORDER", Clause::Order},     {"LIMIT", Clause::Limit},
        {"WINDOW", Clause::Window},     {"UNION", Clause::Union},     {"INTERSECT", Clause::Intersect},
        {"EXCEPT", Clause::Except},     {"VALUES", Clause::Values},   {"RETURNING", Clause::Returning},
    };
    for (const auto& [word, clause] : words)
        if (k.is(word))
            return clause;
    return std::nullopt;
}

// The bit of Anywhere that stands for the word `k`; 0 when none does.
unsigned anywhereWord(const Token& k)
{
    static const std::pair<const char*, unsigned> words[] = {
        {"SELECT", SelectWord}, {"WITH", WithWord},         {"JOIN", JoinWord},         {"UNION", UnionWord},
        {"INTERSECT", IntersectWord}, {"EXCEPT", ExceptWord}, {"VALUES", ValuesWord}, {"RETURNING", ReturningWord},
        {"LIMIT", LimitWord},   {"OVER", OverWord},         {"WINDOW", WindowWord},     {"FILTER", FilterWord},
        {"DISTINCT", DistinctWord},
    };
    for (const auto& [word, bit] : words)
        if (k.is(word))
            return bit;
    return 0;
}

} // namespace

StatementReading::Text::Text(const QString& sql)
{
    auto parsed = tokenize(sql);
    if (!parsed)
        return;
    readable = true;
    t = std::move(*parsed);
    while (!t.empty() && t.back().symbol(';'))
        t.pop_back();
    // For each parenthesis open: whether it lies in a subquery.
    std::vector<bool> subquery;
    for (size_t i = 0; i < t.size(); ++i) {
        const Token& k = t[i];
        depth = depthAfter(k, depth);
        unopened = unopened || depth < 0;
        if (k.symbol('('))
            subquery.push_back((!subquery.empty() && subquery.back())
                               || (i + 1 < t.size() && (t[i + 1].is("SELECT") || t[i + 1].is("WITH"))));
        else if (k.symbol(')') && !subquery.empty())
            subquery.pop_back();
        if (k.kind == Kind::Param) {
            params.push_back(i);
            plainParams = plainParams && k.text == QLatin1String("?");
        }
        if (k.symbol('*'))
            stars.push_back(i);
        if (k.kind == Kind::Word || k.kind == Kind::Quoted)
            words << bareName(k).toCaseFolded();
        if (k.kind != Kind::Word)
            continue;
        if (i > 0)
            anywhere |= anywhereWord(k);
        if ((mergedAggregate(k) || unmergedAggregate(k)) && i + 1 < t.size() && t[i + 1].symbol('('))
            calls.push_back({i, !subquery.empty() && subquery.back()});
        if (depth != 0)
            continue;
        if (const auto clause = clauseOpenedBy(k)) {
            marks.push_back({*clause, i, i + 1 < t.size() && t[i + 1].is("BY")});
            if (*clause == Clause::From && from == none)
                from = i;
        }
    }
}

QString StatementReading::Text::written(const QString& sql, size_t first, size_t end, bool numbered) const
{
    if (first >= end)
        return {};
    QString out;
    qsizetype copied = t[first].start;
    if (numbered) {
        const auto from = std::lower_bound(params.begin(), params.end(), first);
        for (auto p = from; p != params.end() && *p < end; ++p) {
            out += sql.mid(copied, t[*p].start - copied) + QLatin1Char('?') + QString::number(p - params.begin() + 1);
            copied = t[*p].end;
        }
    }
    return out + sql.mid(copied, t[end - 1].end - copied);
}

namespace {

std::optional<StatementShape> shapeOf(const QString& sql, const StatementReading::Text& r);
std::optional<OneTableStatement> oneTableOf(const QString& sql, const StatementReading::Text& r);
std::optional<JoinedStatement> joinedOf(const QString& sql, const StatementReading::Text& r);
std::optional<GroupedStatement> groupedOf(const QString& sql, const StatementReading::Text& r);

} // namespace

StatementReading::StatementReading(const QString& sql) : sql_(sql), text_(std::make_unique<const Text>(sql)) {}

StatementReading::~StatementReading() = default;

const std::optional<StatementShape>& StatementReading::shape() const
{
    std::call_once(shape_.once, [&] { shape_.value = shapeOf(sql_, *text_); });
    return shape_.value;
}

const std::optional<OneTableStatement>& StatementReading::oneTable() const
{
    std::call_once(oneTable_.once, [&] { oneTable_.value = oneTableOf(sql_, *text_); });
    return oneTable_.value;
}

const std::optional<JoinedStatement>& StatementReading::joined() const
{
    std::call_once(joined_.once, [&] { joined_.value = joinedOf(sql_, *text_); });
    return joined_.value;
}

const std::optional<GroupedStatement>& StatementReading::grouped() const
{
    std::call_once(grouped_.once, [&] { grouped_.value = groupedOf(sql_, *text_); });
    return grouped_.value;
}

std::shared_ptr<const StatementReading> readStatement(const QString& sql)
{
    thread_local QHash<QString, std::shared_ptr<const StatementReading>> read;
    if (auto it = read.constFind(sql); it != read.constEnd())
        return *it;
    if (read.size() >= 512)
        read.clear();
    return *read.insert(sql, std::make_shared<const StatementReading>(sql));
}

std::optional<StatementShape> statementShape(const QString& sql) { return readStatement(sql)->shape(); }

std::optional<OneTableStatement> oneTableStatement(const QString& sql) { return readStatement(sql)->oneTable(); }

std::optional<JoinedStatement> joinedStatement(const QString& sql) { return readStatement(sql)->joined(); }

std::optional<GroupedStatement> groupedStatement(const QString& sql) { return readStatement(sql)->grouped(); }

namespace {

// The text of tokens [first, end) of `sql`, each "<column> BETWEEN <a> AND
// <b>" of it (a column, two single values, in a place where nothing binds
// closer to them) written "(<column> >= <a> AND <column> <= <b>)", which
// SQLite reads alike. A slice's own bound on that column, written before
// them, is where SQLite then starts its range: of two bounds it rates
// alike it takes the first, but a BETWEEN's before any other.
QString withoutBetween(const QString& sql, const std::vector<Token>& t, qsizetype first, qsizetype end)
{
    if (first >= end)
        return {};
    auto value = [&](qsizetype i) {
        return i < end && (t[size_t(i)].kind == Kind::Param || t[size_t(i)].kind == Kind::Number
                           || t[size_t(i)].kind == Kind::Text);
    };
    auto name = [&](qsizetype i) {
        return i >= first && i < end && (t[size_t(i)].kind == Kind::Quoted || t[size_t(i)].kind == Kind::Word);
    };
    // Where a term may begin: after "(" or a word that joins conditions.
    auto opens = [&](qsizetype i) {
        return i < first || t[size_t(i)].symbol('(') || oneOf(t[size_t(i)], {"AND", "OR", "NOT", "WHERE"});
    };
    auto closes = [&](qsizetype i) { return i >= end || t[size_t(i)].symbol(')') || oneOf(t[size_t(i)], {"AND", "OR"}); };
    QString out;
    qsizetype copied = t[size_t(first)].start;
    for (qsizetype b = first + 1; b + 3 < end; ++b) {
        if (!t[size_t(b)].is("BETWEEN") || !name(b - 1) || joinWord(t[size_t(b - 1)]) || !value(b + 1)
            || !t[size_t(b + 2)].is("AND") || !value(b + 3) || !closes(b + 4))
            continue;
        qsizetype column = b - 1;
        if (column - 2 >= first && t[size_t(column - 1)].symbol('.') && name(column - 2))
            column -= 2;
        if (!opens(column - 1))
            continue;
        const QString c = sql.mid(t[size_t(column)].start, t[size_t(b - 1)].end - t[size_t(column)].start);
        out += sql.mid(copied, t[size_t(column)].start - copied) + QLatin1Char('(') + c + QStringLiteral(" >= ")
               + t[size_t(b + 1)].text + QStringLiteral(" AND ") + c + QStringLiteral(" <= ") + t[size_t(b + 3)].text
               + QLatin1Char(')');
        copied = t[size_t(b + 3)].end;
        b += 3;
    }
    const qsizetype last = end < qsizetype(t.size()) ? t[size_t(end)].start : t.back().end;
    return (out + sql.mid(copied, last - copied)).trimmed();
}

// The tables of FROM t[from + 1..fromEnd), by the name the statement
// gives each (its alias when it has one); nothing when it holds a
// subquery, a table-valued function, or a RIGHT or FULL join.
std::optional<QStringList> fromTablesOf(const std::vector<Token>& t, qsizetype from, qsizetype fromEnd)
{
    QStringList tables;
    int fromDepth = 0;
    std::vector<bool> groups;   // for each parenthesis open: whether it holds tables
    for (qsizetype i = from + 1; i < fromEnd; ++i) {
        const Token& k = t[size_t(i)];
        if (k.is("RIGHT") || k.is("FULL"))
            return std::nullopt;
        const Token& before = t[size_t(i - 1)];
        if (before.symbol('(')) {
            ++fromDepth;
            // A parenthesis right after FROM, a JOIN, a comma between the
            // tables or another such parenthesis holds tables; one after a
            // function's name (in an ON condition) holds its arguments.
            const Token& opener = t[size_t(i - 2)];
            groups.push_back(i - 2 == from || opener.is("JOIN") || (opener.symbol(',') && fromDepth == 1)
                             || (opener.symbol('(') && !groups.empty() && groups.back()));
        } else if (before.symbol(')')) {
            --fromDepth;
            if (!groups.empty())
                groups.pop_back();
        }
        const bool tableHere = i == from + 1 || (before.symbol('(') && groups.back())
                               || (before.symbol(',') && fromDepth == 0) || before.is("JOIN");
        if (k.is("SELECT") || k.is("VALUES"))
            return std::nullopt;   // a subquery
        if (!tableHere || k.symbol('('))
            continue;
        if (k.kind != Kind::Word && k.kind != Kind::Quoted)
            return std::nullopt;
        qsizetype j = i;
        if (j + 2 < fromEnd && t[size_t(j + 1)].symbol('.'))   // schema.table
            j += 2;
        if (j + 1 < fromEnd && t[size_t(j + 1)].symbol('('))   // a table-valued function
            return std::nullopt;
        QString name = t[size_t(j)].text;
        if (j + 2 < fromEnd && t[size_t(j + 1)].is("AS"))
            name = t[size_t(j + 2)].text;
        else if (j + 1 < fromEnd && (t[size_t(j + 1)].kind == Kind::Word || t[size_t(j + 1)].kind == Kind::Quoted)
                 && !joinWord(t[size_t(j + 1)]))
            name = t[size_t(j + 1)].text;
        tables << name;
    }
    return tables;
}

// Names the select list (up to FROM at t[from]) gives its columns, which
// ORDER BY would take before the tables' columns; case-folded.
QStringList selectAliasesOf(const std::vector<Token>& t, qsizetype from)
{
    QStringList aliases;
    int d = 0;
    size_t itemStart = size_t(t[1].is("ALL") ? 2 : 1);
    for (size_t i = itemStart; i <= size_t(from); ++i) {
        if (t[i].symbol('('))
            ++d;
        else if (t[i].symbol(')'))
            --d;
        if (d != 0 || !(t[i].symbol(',') || i == size_t(from)))
            continue;
        const size_t last = i - 1;
        const bool plainColumn = last == itemStart || (last == itemStart + 2 && t[itemStart + 1].symbol('.'));
        if (!plainColumn && last > itemStart && (t[last].kind == Kind::Word || t[last].kind == Kind::Quoted))
            aliases << bareName(t[last]).toCaseFolded();
        itemStart = i + 1;
    }
    return aliases;
}

// The columns of ORDER BY (at t[order]), each as written with its
// direction; nothing when a term is not a column (qualified or not, but
// not one of `aliases`) with at most ASC or DESC after it.
std::optional<std::vector<StatementShape::Key>> orderKeysOf(const QString& sql, const std::vector<Token>& t,
                                                            qsizetype order, const QStringList& aliases)
{
    std::vector<StatementShape::Key> keys;
    qsizetype i = order + 2;
    while (i < qsizetype(t.size())) {
        StatementShape::Key key;
        const qsizetype termStart = i;
        if (t[size_t(i)].kind != Kind::Word && t[size_t(i)].kind != Kind::Quoted)
            return std::nullopt;
        QString qualifier;
        if (i + 2 < qsizetype(t.size()) && t[size_t(i + 1)].symbol('.')) {
            qualifier = t[size_t(i)].text;
            i += 2;
            if (t[size_t(i)].kind != Kind::Word && t[size_t(i)].kind != Kind::Quoted)
                return std::nullopt;
        }
        const Token& column = t[size_t(i)];
        if (qualifier.isEmpty() && aliases.contains(bareName(column).toCaseFolded()))
            return std::nullopt;
        key.expression = sql.mid(t[size_t(termStart)].start, column.end - t[size_t(termStart)].start);
        ++i;
        if (i < qsizetype(t.size()) && (t[size_t(i)].is("ASC") || t[size_t(i)].is("DESC"))) {
            key.descending = t[size_t(i)].is("DESC");
            ++i;
        }
        keys.push_back(key);
        if (i == qsizetype(t.size()))
            break;
        if (!t[size_t(i)].symbol(','))
            return std::nullopt;   // COLLATE, NULLS FIRST, an expression ...
        ++i;
    }
    if (keys.empty())
        return std::nullopt;
    return keys;
}

// A plain SELECT's shape; nothing when it groups, sums its own rows,
// limits them, joins another SELECT to it or is of another kind.
std::optional<StatementShape> shapeOf(const QString& sql, const StatementReading::Text& r)
{
    using Text = StatementReading::Text;
    const std::vector<Token>& t = r.t;
    if (!r.select() || t[1].is("DISTINCT") || (r.anywhere & (OverWord | WindowWord | FilterWord)))
        return std::nullopt;
    for (const Text::Call& c : r.calls)
        if (c.at < r.from && !c.inSubquery
            && oneOf(t[c.at], {"COUNT", "SUM", "AVG", "MIN", "MAX", "TOTAL", "GROUP_CONCAT", "STRING_AGG"}))
            return std::nullopt;   // an aggregate of the statement's own rows in its select list
    if (r.depth != 0 || r.from == Text::none || r.from < 2 || (t[1].is("ALL") && r.from == 2)
        || r.opens({Clause::Group, Clause::Having, Clause::Limit, Clause::Union, Clause::Intersect, Clause::Except,
                    Clause::Values, Clause::Returning}))
        return std::nullopt;
    const size_t orderAt = r.first({Clause::Order}, r.from);
    const size_t whereAt = r.first({Clause::Where}, r.from, orderAt);
    if (orderAt != Text::none && (orderAt + 1 >= t.size() || !t[orderAt + 1].is("BY")))
        return std::nullopt;
    const qsizetype from = qsizetype(r.from);
    const qsizetype where = whereAt == Text::none ? -1 : qsizetype(whereAt);
    const qsizetype order = orderAt == Text::none ? -1 : qsizetype(orderAt);

    StatementShape shape;
    const qsizetype listStart = t[t[1].is("ALL") ? 2 : 1].start;
    shape.selectList = sql.mid(listStart, t[size_t(from)].start - listStart).trimmed();
    const qsizetype fromEnd = where >= 0 ? where : order >= 0 ? order : qsizetype(t.size());
    const qsizetype fromTextEnd = fromEnd < qsizetype(t.size()) ? t[size_t(fromEnd)].start : t.back().end;
    shape.from = sql.mid(t[size_t(from)].end, fromTextEnd - t[size_t(from)].end).trimmed();
    if (where >= 0)
        shape.where = withoutBetween(sql, t, where + 1, order >= 0 ? order : qsizetype(t.size()));

    auto tables = fromTablesOf(t, from, fromEnd);
    if (!tables || tables->isEmpty())
        return std::nullopt;
    shape.tables = std::move(*tables);

    if (order >= 0) {
        auto keys = orderKeysOf(sql, t, order, selectAliasesOf(t, from));
        if (!keys)
            return std::nullopt;
        shape.keys = std::move(*keys);
    }
    shape.orderColumns = int(shape.keys.size());
    // The row ids go the way of the last column, as an index that gives
    // that column's order read backwards gives its ties.
    const bool descending = !shape.keys.empty() && shape.keys.back().descending;
    for (const QString& table : shape.tables)
        shape.keys.push_back({table + QStringLiteral(".rowid"), descending});
    return shape;
}

} // namespace

namespace {

std::optional<OneTableStatement> oneTableOf(const QString& sql, const StatementReading::Text& r)
{
    using Text = StatementReading::Text;
    const std::vector<Token>& t = r.t;
    if (!r.select() || !r.plainParams
        || (r.anywhere & (SelectWord | UnionWord | IntersectWord | ExceptWord | ValuesWord | ReturningWord | LimitWord
                          | JoinWord)))
        return std::nullopt;
    const size_t from = r.from;
    if (r.depth != 0 || from == Text::none || from < 2 || from + 1 >= t.size())
        return std::nullopt;
    const size_t where = r.first({Clause::Where}, from);
    const size_t whereEnd = where == Text::none
                                ? Text::none
                                : r.first({Clause::Group, Clause::Having, Clause::Order, Clause::Window}, where);
    OneTableStatement one;
    for (size_t p : r.params) {
        if (where == Text::none || p < where)
            ++one.paramsBefore;
        else if (p < whereEnd)
            ++one.paramsInWhere;
        else
            return std::nullopt;
    }
    one.star = std::any_of(r.stars.begin(), r.stars.end(), [&](size_t i) {
        return i > 0 && i < from
               && (t[i - 1].symbol(',') || t[i - 1].symbol('.') || oneOf(t[i - 1], {"SELECT", "DISTINCT", "ALL"}));
    });
    one.words = r.words;
    // FROM [schema.]table [[AS] alias], then a clause or the end.
    size_t i = from + 1;
    auto isName = [&](size_t j) { return j < t.size() && (t[j].kind == Kind::Word || t[j].kind == Kind::Quoted); };
    if (!isName(i))
        return std::nullopt;
    one.nameStart = t[i].start;
    if (i + 2 < t.size() && t[i + 1].symbol('.')) {
        if (bareName(t[i]).compare(QLatin1String("main"), Qt::CaseInsensitive) != 0 || !isName(i + 2))
            return std::nullopt;
        i += 2;
    }
    one.table = bareName(t[i]);
    one.name = t[i].text;
    one.nameEnd = t[i].end;
    ++i;
    if (i < t.size() && t[i].is("AS"))
        ++i;
    if (isName(i) && !oneOf(t[i], {"WHERE", "GROUP", "HAVING", "ORDER", "WINDOW"})) {
        one.aliased = true;
        one.name = t[i].text;
        ++i;
    }
    if (i < t.size() && !oneOf(t[i], {"WHERE", "GROUP", "HAVING", "ORDER", "WINDOW"}))
        return std::nullopt;
    if (where != Text::none) {
        const qsizetype end = whereEnd != Text::none ? t[whereEnd].start : t.back().end;
        one.where = sql.mid(t[where].end, end - t[where].end).trimmed();
    }
    return one;
}

} // namespace

namespace {

// Words that end a FROM clause, or an ON condition in it.
bool endsFrom(const Token& t)
{
    return oneOf(t, {"WHERE", "GROUP", "HAVING", "ORDER", "LIMIT", "WINDOW", "UNION", "INTERSECT", "EXCEPT",
                     "RETURNING", "SELECT", "VALUES"});
}

// Words that begin the next join of a FROM clause.
bool beginsJoin(const Token& t)
{
    return oneOf(t, {"LEFT", "INNER", "CROSS", "JOIN", "NATURAL", "OUTER", "RIGHT", "FULL"});
}

// The equalities "a.x = b.y" of the condition t[first..end) that stand
// alone or are joined to the rest by AND at its own level of parentheses;
// the number of those conditions, equalities or not.
int equalitiesOf(const std::vector<Token>& t, size_t first, size_t end, int from, int ref,
                 std::vector<JoinedStatement::Equal>& out)
{
    auto name = [&](size_t j) { return t[j].kind == Kind::Word || t[j].kind == Kind::Quoted; };
    int depth = 0;
    int terms = 0;
    bool between = false;   // a BETWEEN waits for its AND
    size_t start = first;
    for (size_t i = first; i <= end; ++i) {
        if (i < end) {
            depth = depthAfter(t[i], depth);
            if (depth == 0 && t[i].is("BETWEEN"))
                between = true;
            if (depth != 0 || !t[i].is("AND") || std::exchange(between, false))
                continue;
        }
        if (i - start == 7 && name(start) && t[start + 1].symbol('.') && name(start + 2) && t[start + 3].symbol('=')
            && name(start + 4) && t[start + 5].symbol('.') && name(start + 6))
            out.push_back({from, ref, bareName(t[start]).toCaseFolded(), bareName(t[start + 2]).toCaseFolded(),
                           bareName(t[start + 4]).toCaseFolded(), bareName(t[start + 6]).toCaseFolded()});
        terms += i > start ? 1 : 0;
        start = i + 1;
    }
    return terms;
}

// The conditions of the WHERE t[first..end) that stand alone or are joined
// to the rest by AND at its own level of parentheses; `paramsBefore` is the
// number of "?" before t[first].
void conditionsOf(const QString& sql, const std::vector<Token>& t, size_t first, size_t end, int from,
                  int paramsBefore, std::vector<JoinedStatement::Condition>& out)
{
    int depth = 0;
    bool between = false;   // a BETWEEN waits for its AND
    size_t start = first;
    JoinedStatement::Condition c{from, {}, {}, true, false, paramsBefore, 0, {}};
    for (size_t i = first; i <= end; ++i) {
        bool cut = i == end;
        if (!cut) {
            const Token& k = t[i];
            depth = depthAfter(k, depth);
            if (depth == 0 && k.is("BETWEEN"))
                between = true;
            else if (depth == 0 && k.is("AND"))
                cut = !std::exchange(between, false);
        }
        if (cut) {
            if (i > start) {
                c.text = sql.mid(t[start].start, t[i - 1].end - t[start].start);
                const bool column = i - start >= 5 && t[start + 1].symbol('.');
                const Token& op = t[std::min(start + 3, i - 1)];
                c.rejectsNull = column
                                && (op.symbol('=') || op.symbol('<') || op.symbol('>') || op.symbol('!')
                                    || oneOf(op, {"LIKE", "GLOB", "BETWEEN", "IN"}))
                                && std::none_of(t.begin() + qsizetype(start), t.begin() + qsizetype(i), [](const Token& x) {
                                       return oneOf(x, {"OR", "IS", "NOT", "NULL", "CASE", "COALESCE", "IFNULL",
                                                        "NULLIF", "IIF"});
                                   });
                out.push_back(c);
            }
            c = {from, {}, {}, true, false, c.firstParam + c.params, 0, {}};
            start = i + 1;
            continue;
        }
        const Token& k = t[i];
        if (k.kind == Kind::Param) {
            ++c.params;
            c.paramAt.push_back(k.start - t[start].start);
        }
        if (k.is("SELECT"))
            c.plain = false;
        if (k.kind != Kind::Word && k.kind != Kind::Quoted)
            continue;
        const bool qualifier = i + 1 < end && t[i + 1].symbol('.');
        const bool column = i > first && t[i - 1].symbol('.');
        const bool function = i + 1 < end && t[i + 1].symbol('(') && k.kind == Kind::Word;
        if (qualifier)
            c.names << bareName(k).toCaseFolded();
        else if (!column && !function
                 && !oneOf(k, {"AND", "OR", "NOT", "IS", "NULL", "IN", "LIKE", "GLOB", "BETWEEN", "CASE", "WHEN",
                               "THEN", "ELSE", "END", "ESCAPE", "TRUE", "FALSE"}))
            c.plain = false;   // a column not qualified, a name of another kind
    }
}

// Reads a SELECT (or WITH ... SELECT) a token at a time into a
// JoinedStatement.
class JoinedReader {
public:
    JoinedReader(const QString& sql, const std::vector<Token>& t) : sql_(sql), t_(t) {}
    // Nothing when the statement is not of that kind.
    std::optional<JoinedStatement> read();

private:
    // What is being read at each level of parentheses.
    struct Level {
        int from = -1;             // the FROM clause read at this level; -1 when none
        bool table = false;        // a table's name comes next
        qsizetype on = -1;         // where the ON condition being read begins
        bool withName = false;     // a common table expression's name comes next
        bool inWith = false;
        bool left = false;         // the table that comes next is joined by LEFT
        qsizetype where = -1;      // where the WHERE being read begins
        int whereFrom = -1;        // the FROM clause it belongs to
        int whereParams = 0;       // the "?" before it
        int groups = 0;            // the parentheses grouping joins open at this level
        bool natural = false;      // the table that comes next is joined by NATURAL
    };

    bool isName(size_t j) const { return j < t_.size() && (t_[j].kind == Kind::Word || t_[j].kind == Kind::Quoted); }
    // Takes t[i] (and, of a USING or a table's name, the tokens that go
    // with it, `i` left at the last of them); false when the statement is
    // not of the kind read.
    bool readToken(size_t& i);
    // The parameters, words and "*" of the select lists.
    void noteToken(size_t i);
    bool openParenthesis(Level& l, size_t i);
    bool closeParenthesis(Level& l, size_t i);
    // The ON condition or WHERE being read at level `l` ends at t[at].
    void endOn(Level& l, size_t at);
    // "USING (columns)".
    bool readUsing(size_t& i);
    // [schema.]table [[AS] alias]
    bool readRef(Level& l, size_t& i);
    // A table joined with no condition of its own (by a comma, CROSS JOIN
    // or JOIN without ON) and required equal to an earlier one by its
    // FROM's WHERE is joined by that equality as by ON: with no outer join
    // between the two, a row of the one stands only beside the rows of the
    // other it equals.
    void joinByWhereEquals();

    const QString& sql_;
    const std::vector<Token>& t_;
    JoinedStatement js_;
    std::vector<Level> levels_ = std::vector<Level>(1);
    int froms_ = 0;
    int params_ = 0;                // the "?" so far
    QList<int> outerJoined_;        // FROM clauses with RIGHT or FULL joins
    std::vector<JoinedStatement::Equal> whereEquals_;   // "a.x = b.y" of a WHERE, ref not yet told
    QList<int> naturalRefs_;        // the references joined by NATURAL
};

std::optional<JoinedStatement> JoinedReader::read()
{
    for (size_t i = 0; i < t_.size(); ++i)
        if (!readToken(i))
            return std::nullopt;
    if (levels_.size() != 1)
        return std::nullopt;
    endOn(levels_.back(), t_.size());
    for (JoinedStatement::Ref& ref : js_.refs)
        ref.nullable = ref.nullable || outerJoined_.contains(ref.from);
    joinByWhereEquals();
    return std::move(js_);
}

bool JoinedReader::readToken(size_t& i)
{
    const Token& k = t_[i];
    noteToken(i);
    Level& l = levels_.back();
    if (k.symbol('('))
        return openParenthesis(l, i);
    if (k.symbol(')'))
        return closeParenthesis(l, i);
    if (l.withName && isName(i) && !k.is("RECURSIVE")) {
        js_.withNames << bareName(k).toCaseFolded();
        l.withName = false;
        return true;
    }
    if (k.is("WITH")) {
        l.inWith = l.withName = true;
        return true;
    }
    if (k.symbol(',')) {
        if (l.from >= 0) {
            endOn(l, i);
            l.table = true;
        } else if (l.inWith) {
            l.withName = true;
        }
        return true;
    }
    if (k.is("FROM")) {
        l.inWith = false;
        l.from = froms_++;
        l.table = true;
        return true;
    }
    if (endsFrom(k)) {
        endOn(l, i);
        if (k.is("WHERE") && l.from >= 0) {
            l.where = qsizetype(i + 1);
            l.whereFrom = l.from;
            l.whereParams = params_;
        }
        l.inWith = l.table = false;
        l.from = -1;
        return true;
    }
    if (l.from < 0)
        return true;
    if (beginsJoin(k)) {
        endOn(l, i);
        l.table = l.table || k.is("JOIN");
        l.left = l.left || k.is("LEFT");
        l.natural = l.natural || k.is("NATURAL");
        if ((k.is("RIGHT") || k.is("FULL")) && !outerJoined_.contains(l.from))
            outerJoined_ << l.from;
        return true;
    }
    if (k.is("ON")) {
        endOn(l, i);
        l.on = qsizetype(i + 1);
        return true;
    }
    if (k.is("USING"))
        return readUsing(i);
    if (!l.table || !isName(i))
        return true;
    return readRef(l, i);
}

void JoinedReader::noteToken(size_t i)
{
    const Token& k = t_[i];
    if (k.kind == Kind::Param) {
        js_.plainParams = js_.plainParams && k.text == QLatin1String("?");
        ++params_;
    }
    if (k.kind == Kind::Word || k.kind == Kind::Quoted)
        js_.words << bareName(k).toCaseFolded();
    if (k.symbol('*') && i > 1 && t_[i - 1].symbol('.')
        && (t_[i - 2].kind == Kind::Word || t_[i - 2].kind == Kind::Quoted))
        js_.starNames << bareName(t_[i - 2]).toCaseFolded();
    else if (k.symbol('*') && i > 0
             && (t_[i - 1].symbol(',') || t_[i - 1].symbol('.') || oneOf(t_[i - 1], {"SELECT", "DISTINCT", "ALL"})))
        js_.star = true;
}

bool JoinedReader::openParenthesis(Level& l, size_t i)
{
    // A table's place holding a parenthesis: a subquery, or joins in
    // parentheses. Those that open the FROM clause group the joins as
    // SQLite reads them anyway, each joined to all before it ("FROM ((a
    // JOIN b ON ...) JOIN c ON ...)"); others are not read.
    const bool subquery = i + 1 < t_.size() && (t_[i + 1].is("SELECT") || t_[i + 1].is("WITH"));
    if (l.table && !subquery) {
        if (!(t_[i - 1].is("FROM") || (t_[i - 1].symbol('(') && l.groups > 0)))
            return false;
        ++l.groups;
        js_.grouped = true;
        return true;
    }
    l.table = false;
    levels_.emplace_back();   // `l` is no more to be used
    return true;
}

bool JoinedReader::closeParenthesis(Level& l, size_t i)
{
    endOn(l, i);
    if (l.groups > 0) {
        // The end of a group of joins: its last ON condition ends.
        --l.groups;
        return true;
    }
    levels_.pop_back();
    return !levels_.empty();
}

void JoinedReader::endOn(Level& l, size_t at)
{
    if (l.on >= 0 && !js_.refs.empty())
        js_.refs.back().onTerms = equalitiesOf(t_, size_t(l.on), at, l.from, int(js_.refs.size()) - 1, js_.equals);
    l.on = -1;
    if (l.where >= 0) {
        conditionsOf(sql_, t_, size_t(l.where), at, l.whereFrom, l.whereParams, js_.conditions);
        equalitiesOf(t_, size_t(l.where), at, l.whereFrom, -1, whereEquals_);
    }
    l.where = -1;
}

bool JoinedReader::readUsing(size_t& i)
{
    if (js_.refs.empty() || i + 1 >= t_.size() || !t_[i + 1].symbol('('))
        return false;
    JoinedStatement::Using u{int(js_.refs.size()) - 1, {}};
    size_t j = i + 2;
    for (; j < t_.size() && !t_[j].symbol(')'); ++j)
        if (isName(j))
            u.columns << bareName(t_[j]).toCaseFolded();
    if (j >= t_.size())
        return false;
    js_.usings.push_back(u);
    i = j;
    return true;
}

bool JoinedReader::readRef(Level& l, size_t& i)
{
    JoinedStatement::Ref ref;
    ref.from = l.from;
    ref.nullable = l.left;
    l.left = false;
    if (std::exchange(l.natural, false))
        naturalRefs_ << int(js_.refs.size());
    ref.nameStart = t_[i].start;
    size_t j = i;
    if (j + 2 < t_.size() && t_[j + 1].symbol('.')) {
        if (bareName(t_[j]).compare(QLatin1String("main"), Qt::CaseInsensitive) != 0 || !isName(j + 2))
            return false;
        j += 2;
    }
    if (j + 1 < t_.size() && t_[j + 1].symbol('('))
        return false;   // a table-valued function
    ref.table = bareName(t_[j]);
    ref.written = t_[j].text;
    ref.name = ref.table.toCaseFolded();
    ref.nameEnd = t_[j].end;
    if (j + 2 < t_.size() && t_[j + 1].is("AS") && isName(j + 2)) {
        j += 2;
        ref.aliased = true;
    } else if (isName(j + 1) && !joinWord(t_[j + 1]) && !endsFrom(t_[j + 1]) && !beginsJoin(t_[j + 1])
               && !t_[j + 1].is("USING")) {
        j += 1;
        ref.aliased = true;
    }
    if (ref.aliased) {
        ref.alias = t_[j].text;
        ref.name = bareName(t_[j]).toCaseFolded();
        js_.words << ref.name;
    }
    js_.refs.push_back(ref);
    l.table = false;
    i = j;
    return true;
}

void JoinedReader::joinByWhereEquals()
{
    for (JoinedStatement::Equal& e : whereEquals_) {
        const int a = js_.refNamed(e.leftName, e.from);
        const int b = js_.refNamed(e.rightName, e.from);
        if (a < 0 || b < 0 || a == b)
            continue;
        const int joined = std::max(a, b);
        const auto& ref = js_.refs[size_t(joined)];
        const bool byUsing = std::any_of(js_.usings.begin(), js_.usings.end(),
                                         [&](const JoinedStatement::Using& u) { return u.ref == joined; });
        if (ref.nullable || js_.refs[size_t(std::min(a, b))].nullable || ref.onTerms != 0 || byUsing
            || naturalRefs_.contains(joined))
            continue;
        e.ref = joined;
        js_.equals.push_back(e);
    }
}

std::optional<JoinedStatement> joinedOf(const QString& sql, const StatementReading::Text& r)
{
    if (!r.select(true))
        return std::nullopt;
    return JoinedReader(sql, r.t).read();
}

} // namespace

} // namespace data::detail

namespace data::detail {

namespace {

// The token after the parenthesis that `open` opens closes; t.size() when none does.
size_t afterClosing(const std::vector<Token>& t, size_t open)
{
    int depth = 0;
    for (size_t i = open; i < t.size(); ++i) {
        depth = depthAfter(t[i], depth);
        if (depth == 0)
            return i + 1;
    }
    return t.size();
}

// The texts of t[first..end) split at the commas of its own level of
// parentheses, each as `piece` gives the text of tokens [begin, end).
template <typename Piece>
QStringList splitAtCommas(const std::vector<Token>& t, size_t first, size_t end, Piece piece)
{
    QStringList parts;
    int depth = 0;
    size_t begin = first;
    for (size_t i = first; i <= end; ++i) {
        if (i == end || (depth == 0 && t[i].symbol(','))) {
            if (begin < i)
                parts << piece(begin, i);
            else
                parts << QString();
            begin = i + 1;
            continue;
        }
        depth = depthAfter(t[i], depth);
    }
    return parts;
}

// The text of tokens [begin, end) of `s`, as written.
auto asWritten(const QString& s, const std::vector<Token>& t)
{
    return [&s, &t](size_t begin, size_t end) { return s.mid(t[begin].start, t[end - 1].end - t[begin].start); };
}

// Words after which a name ending an item of a select list is not its alias.
bool beforeNoAlias(const Token& t)
{
    return t.symbol('.') || (t.kind == Kind::Symbol && !t.symbol(')'))
           || oneOf(t, {"COLLATE", "AND", "OR", "NOT", "IS", "IN", "LIKE", "GLOB", "MATCH", "REGEXP", "BETWEEN", "ELSE",
                        "THEN", "WHEN", "CASE", "ESCAPE", "CAST", "AS"});
}

std::optional<GroupedStatement> groupedOf(const QString& sql, const StatementReading::Text& r)
{
    using Text = StatementReading::Text;
    const std::vector<Token>& t = r.t;
    if (!r.select() || t[1].is("DISTINCT") || t[1].is("ALL") || !r.plainParams || r.unopened || r.depth != 0
        || (r.anywhere & (SelectWord | WithWord | OverWord | FilterWord | DistinctWord))
        || r.opens({Clause::Limit, Clause::Window, Clause::Union, Clause::Intersect, Clause::Except, Clause::Values,
                    Clause::Returning})
        || r.from == Text::none || r.from < 2)
        return std::nullopt;
    const size_t from = r.from;
    if (std::any_of(r.stars.begin(), r.stars.end(), [&](size_t i) {
            return i < from && (t[i - 1].symbol(',') || t[i - 1].symbol('.') || t[i - 1].is("SELECT"));
        }))
        return std::nullopt;
    const bool aggregate = std::any_of(r.calls.begin(), r.calls.end(), [&](const Text::Call& c) { return c.at < from; });
    // Where the clauses begin, at the outer level (0: nowhere).
    auto at = [](size_t i) { return i == Text::none ? size_t(0) : i; };
    const size_t groupAt = r.first({Clause::Group}, from, Text::none, true);
    const size_t where = at(r.first({Clause::Where}, from, groupAt));
    const size_t group = at(groupAt);
    const size_t having = groupAt == Text::none ? 0 : at(r.first({Clause::Having}, groupAt));
    const size_t order = at(r.first({Clause::Order}, from, Text::none, true));
    if (group == 0 && !aggregate)
        return std::nullopt;
    // Each "?" numbered, so that each part of the statement keeps its own.
    GroupedStatement g;
    g.params = int(r.params.size());
    const size_t ends[] = {where, group, having, order, t.size()};
    auto endOf = [&](size_t clause) {
        for (size_t e : ends)
            if (e > clause)
                return e;
        return t.size();
    };
    auto text = [&](size_t first, size_t end) { return r.written(sql, first, end, true); };

    // The select list: its items, each with its alias.
    int level = 0;
    size_t begin = 1;
    for (size_t i = 1; i <= from; ++i) {
        if (i < from && !(level == 0 && t[i].symbol(','))) {
            level = depthAfter(t[i], level);
            continue;
        }
        if (begin >= i)
            return std::nullopt;
        size_t last = i;   // the expression ends before it
        GroupedStatement::Item item;
        if (i - begin >= 2 && (t[i - 1].kind == Kind::Word || t[i - 1].kind == Kind::Quoted)) {
            if (t[i - 2].is("AS")) {
                last = i - 2;
                item.alias = bareName(t[i - 1]);
            } else if (!beforeNoAlias(t[i - 2]) && (t[i - 1].kind == Kind::Quoted
                                                    || !oneOf(t[i - 1], {"END", "NULL", "TRUE", "FALSE", "CURRENT_DATE",
                                                                         "CURRENT_TIME", "CURRENT_TIMESTAMP"}))) {
                last = i - 1;
                item.alias = bareName(t[i - 1]);
            }
        }
        if (begin >= last)
            return std::nullopt;
        item.expression = text(begin, last);
        g.items.push_back(item);
        begin = i + 1;
    }
    g.from = text(from + 1, endOf(from));
    if (where > 0)
        g.where = text(where + 1, endOf(where));
    if (group > 0)
        g.groupBy = splitAtCommas(t, group + 2, endOf(group), text);
    if (having > 0)
        g.having = text(having + 1, endOf(having));
    if (order > 0)
        g.orderBy = splitAtCommas(t, order + 2, endOf(order), text);
    if (g.from.isEmpty() || g.groupBy.contains(QString()) || g.orderBy.contains(QString())
        || (having > 0 && g.having.isEmpty()) || (where > 0 && g.where.isEmpty()))
        return std::nullopt;
    return g;
}

} // namespace

std::optional<std::vector<AggregateCall>> aggregateCalls(const QString& expression)
{
    const auto parsed = tokenize(expression);
    if (!parsed)
        return std::nullopt;
    const std::vector<Token>& t = *parsed;
    std::vector<AggregateCall> calls;
    for (size_t i = 0; i < t.size(); ++i) {
        if (oneOf(t[i], {"OVER", "FILTER", "DISTINCT"}))
            return std::nullopt;
        const bool call = i + 1 < t.size() && t[i + 1].symbol('(') && (i == 0 || !t[i - 1].symbol('.'));
        if (!call)
            continue;
        if (unmergedAggregate(t[i]))
            return std::nullopt;
        if (!mergedAggregate(t[i]))
            continue;
        const size_t after = afterClosing(t, i + 1);
        if (after > t.size() || !t[after - 1].symbol(')'))
            return std::nullopt;
        const QStringList args = splitAtCommas(t, i + 2, after - 1, asWritten(expression, t));
        AggregateCall c{t[i].start, t[after - 1].end, t[i].text.toCaseFolded(), QString()};
        const bool star = args.size() == 1 && args.front().trimmed() == QLatin1String("*");
        const bool none = args.size() == 1 && args.front().isEmpty();
        if (c.function == QLatin1String("count")) {
            if (args.size() != 1)
                return std::nullopt;
            if (!star && !none)
                c.argument = args.front();
        } else if ((c.function == QLatin1String("min") || c.function == QLatin1String("max")) && args.size() > 1) {
            continue;   // the scalar function: its arguments are looked at in turn
        } else if (args.size() != 1 || star || none) {
            return std::nullopt;
        } else {
            c.argument = args.front();
        }
        // Nothing that would be merged twice.
        const auto inner = aggregateCalls(c.argument);
        if (!inner || !inner->empty())
            return std::nullopt;
        if (after < t.size() && oneOf(t[after], {"OVER", "FILTER"}))
            return std::nullopt;
        calls.push_back(c);
        i = after - 1;
    }
    return calls;
}

std::vector<std::pair<qsizetype, qsizetype>> occurrencesOf(const QString& expression, const QString& part)
{
    std::vector<std::pair<qsizetype, qsizetype>> found;
    const auto e = tokenize(expression);
    const auto p = tokenize(part);
    if (!e || !p || p->empty())
        return found;
    auto same = [](const Token& a, const Token& b) {
        const bool nameA = a.kind == Kind::Word || a.kind == Kind::Quoted;
        const bool nameB = b.kind == Kind::Word || b.kind == Kind::Quoted;
        if (nameA || nameB)
            return nameA && nameB && bareName(a).compare(bareName(b), Qt::CaseInsensitive) == 0;
        return a.kind == b.kind && a.text.compare(b.text, Qt::CaseInsensitive) == 0;
    };
    for (size_t i = 0; i + p->size() <= e->size();) {
        size_t n = 0;
        while (n < p->size() && same((*e)[i + n], (*p)[n]))
            ++n;
        // Not a part of a longer name ("x" of "a.x", or "a.x" of "a.x.y").
        const bool whole = n == p->size() && (i == 0 || !(*e)[i - 1].symbol('.'))
                           && (i + n == e->size() || !(*e)[i + n].symbol('.'));
        if (whole) {
            found.emplace_back((*e)[i].start, (*e)[i + n - 1].end);
            i += n;
        } else {
            ++i;
        }
    }
    return found;
}

QString shiftedParams(const QString& text, int by)
{
    const auto t = by == 0 ? std::nullopt : tokenize(text);
    if (!t)
        return text;
    QString out = text;
    for (auto k = t->rbegin(); k != t->rend(); ++k)
        if (k->kind == Kind::Param && k->text.size() > 1 && k->text[0] == QLatin1Char('?'))
            out.replace(k->start, k->end - k->start, QStringLiteral("?%1").arg(k->text.mid(1).toInt() + by));
    return out;
}

QStringList selectItems(const QString& selectList)
{
    const auto t = tokenize(selectList);
    if (!t || t->empty())
        return {};
    return splitAtCommas(*t, 0, t->size(), asWritten(selectList, *t));
}

bool plainColumn(const QString& expression)
{
    const auto t = tokenize(expression);
    auto name = [&](size_t i) { return (*t)[i].kind == Kind::Word || (*t)[i].kind == Kind::Quoted; };
    return t && ((t->size() == 1 && name(0)) || (t->size() == 3 && name(0) && (*t)[1].symbol('.') && name(2)));
}

} // namespace data::detail
