// Generated tables, read by every path the layer has for a large result,
// with nobody writing: for each seed a header table and its lines (with or
// without a primary index, with or without an index on the sorted columns,
// fields of few values, Nulls, names that tie without regard to case,
// sparse row ids) and the read shapes the windows open over them. Read
// with the limits that send it down each path (slices of a count of rows
// or of the least time, copies, a whole read), walked forward to the end,
// walked back from the last row and counted, each gives every row of the
// plain statement run straight through on the same connection once, in its
// order, and ties in one same order whatever the path.

#include "fixture.h"
#include "platform/data/collation.h"
#include "platform/data/connection.h"
#include "platform/data/cursor.h"
#include "platform/data/engine/result_cursor.h"
#include "platform/data/engine/sliced_result.h"
#include "platform/data/engine/staged_result.h"
#include "support/layer_clock.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using data::Value;

namespace {

// The tables one seed generates.
struct Tables {
    std::uint32_t seed;
    int headers;          // rows of Cab
    int mostLines;        // lines in Lin of each (1 to this many; none when 0)
    bool primary;         // Cab.Doc a primary index, Lin (Doc, Linha) another
    bool sortIndexes;     // indexes on the columns the reads sort by
    int rowidStep;        // row ids this far apart (a copy reads runs of them)
    int shapes;           // how many of the read shapes it reads (picked by the seed), 0 all
};

// The limits of one way of reading: each set reaches other paths.
struct Limits {
    const char* name;
    std::chrono::microseconds readTime;     // a slice's longest hold
    std::chrono::microseconds sortLimit;    // a slice's longest sort of ties
    std::chrono::microseconds directLimit;  // a direct run's longest hold
    qint64 quickSortSteps;                  // a whole sort sorted again each slice below this
    std::chrono::microseconds wholeRead;    // a result read whole from its second run
    int mostRows;                           // read so only results of no more rows (0 any)
    bool copies;                            // one of the ways over copies (a shape reads one)
};

using std::chrono::hours;
using std::chrono::microseconds;
const qint64 kQuickSortSteps = data::detail::slicedQuickSortSteps;

const Limits kLimits[] = {
    {"slices of a count of rows", hours(1), hours(1), hours(1), kQuickSortSteps, hours(1), 0, false},
    // A slice a row or so: each sorts its ties again.
    {"slices of the least time", microseconds(0), hours(1), hours(1), kQuickSortSteps, hours(1), 250, false},
    {"over copies", microseconds(0), microseconds(0), microseconds(0), kQuickSortSteps, hours(1), 0, true},
    {"over copies, every sort whole", microseconds(0), microseconds(0), microseconds(0), 0, hours(1), 0, true},
    // A result no larger than a read keeps in memory.
    {"read whole", hours(1), hours(1), hours(1), kQuickSortSteps, microseconds(0), 1000, false},
};

// Names that tie without regard to case, with and without accents.
const char* const kNames[] = {"José", "JOSÉ", "jose", "Ângela", "ângela", "ANGELA", "Érica", "érica",
                              "Çedro", "cedro", "Óscar", "Zé", "zé", "Ana", "ana"};

// One row of a result: its values, and its text (each value's debugText
// joined by '|').
struct Row {
    explicit Row(std::vector<Value> v) : values(std::move(v))
    {
        QStringList row;
        for (const Value& value : values)
            row << value.debugText();
        text = row.join(QLatin1Char('|'));
    }
    std::vector<Value> values;
    QString text;
};
using Rows = std::vector<Row>;

std::string describe(const QString& sql, const data::Values& params)
{
    std::ostringstream s;
    s << sql.toStdString();
    if (!params.empty()) {
        s << " with";
        for (const Value& v : params)
            s << ' ' << v.debugText().toStdString();
    }
    return s.str();
}

// Whether two rows tie on the columns `keys` (texts compared as the
// layer's collation compares them).
bool tie(const Row& a, const Row& b, const std::vector<int>& keys)
{
    for (int k : keys) {
        const Value& x = a.values[size_t(k)];
        const Value& y = b.values[size_t(k)];
        if (x.kind() == Value::Kind::Text && y.kind() == Value::Kind::Text) {
            if (data::compareText(x.toString(), y.toString()) != 0)
                return false;
        } else if (x.debugText() != y.debugText()) {
            return false;
        }
    }
    return true;
}

// What is wrong with `got` against the plain statement's `expected` rows
// (sorted on the columns `keys`), or nothing: a row missing or given
// twice, a row out of the statement's order, or ties in another order
// than `ties` gives them.
std::optional<std::string> firstDifference(const Rows& got, const Rows& expected, const std::vector<int>& keys,
                                           const Rows& ties)
{
    auto sorted = [](const Rows& rows) {
        QStringList texts;
        for (const Row& r : rows)
            texts << r.text;
        texts.sort();
        return texts;
    };
    const QStringList gotTexts = sorted(got), expectedTexts = sorted(expected);
    if (gotTexts != expectedTexts) {
        // The first text where the two sorted lists part.
        const auto apart = std::mismatch(gotTexts.begin(), gotTexts.end(), expectedTexts.begin(), expectedTexts.end());
        const bool missing = apart.second != expectedTexts.end()
                             && (apart.first == gotTexts.end() || *apart.second < *apart.first);
        return (missing ? apart.second->toStdString() + " missing"
                        : apart.first->toStdString() + " given more often than the statement gives it")
               + " (" + std::to_string(got.size()) + " rows where the statement gives " + std::to_string(expected.size())
               + ")";
    }
    for (size_t i = 0; i < got.size(); ++i)
        if (!tie(got[i], expected[i], keys))
            return "out of order at row " + std::to_string(i) + ": " + got[i].text.toStdString()
                   + " where the statement gives " + expected[i].text.toStdString();
    for (size_t i = 0; i < got.size() && i < ties.size(); ++i)
        if (got[i].text != ties[i].text)
            return "ties in another order at row " + std::to_string(i) + ": " + got[i].text.toStdString()
                   + " in place of " + ties[i].text.toStdString();
    return std::nullopt;
}

} // namespace

class RandomWalks : public ::testing::Test {
protected:
    ~RandomWalks() override
    {
        data::detail::slicedQuickSortSteps = kQuickSortSteps;
        data::detail::slowWholeRead = wholeReadBefore_;
    }

    // A fresh file holding the tables of `t`.
    void generate(const Tables& t)
    {
        using data::FieldType;
        using data::field;
        using data::textField;
        path_ = folder_.file(QStringLiteral("GERADO%1-%2.MDB").arg(t.seed).arg(++files_));
        db_ = data::Database::create(path_);
        auto index = [](const char* name, std::initializer_list<const char*> fields, bool primary = false) {
            data::IndexDef ix{QString::fromUtf8(name), {}, primary};
            for (const char* f : fields)
                ix.fields.push_back({QString::fromUtf8(f)});
            return ix;
        };
        std::vector<data::IndexDef> cabIndexes, linIndexes;
        if (t.primary) {
            cabIndexes.push_back(index("Documento", {"Doc"}, true));
            linIndexes.push_back(index("Linhas", {"Doc", "Linha"}, true));
        } else {
            linIndexes.push_back(index("Documento", {"Doc"}));
        }
        if (t.sortIndexes) {
            cabIndexes.push_back(index("iGrupo", {"Grupo"}));
            cabIndexes.push_back(index("iCliente", {"Cliente"}));
            cabIndexes.push_back(index("iGrupoValor", {"Grupo", "Valor"}));
            linIndexes.push_back(index("iPreço", {"Preço"}));
        }
        db_.createTable({QStringLiteral("Cab"),
                         {field(QStringLiteral("Doc"), FieldType::Long), field(QStringLiteral("Grupo"), FieldType::Long),
                          textField(QStringLiteral("Cliente"), 30), field(QStringLiteral("Valor"), FieldType::Double),
                          field(QStringLiteral("Dia"), FieldType::DateTime), field(QStringLiteral("CodCli"), FieldType::Long)},
                         cabIndexes});
        db_.createTable({QStringLiteral("Cli"),
                         {field(QStringLiteral("Cod"), FieldType::Long), textField(QStringLiteral("Nome"), 40)},
                         {index("iCod", {"Cod"}, true)}});
        if (t.sortIndexes)
            db_.execute(QStringLiteral("CREATE INDEX \"Cli$iNome\" ON Cli (Nome)"));
        db_.createTable({QStringLiteral("Lin"),
                         {field(QStringLiteral("Doc"), FieldType::Long), field(QStringLiteral("Linha"), FieldType::Long),
                          field(QStringLiteral("Preço"), FieldType::Double), textField(QStringLiteral("Produto"), 20)},
                         linIndexes});

        std::mt19937 rng(t.seed);
        auto below = [&](std::uint32_t n) { return qint64(rng() % n); };
        auto orNull = [&](Value v) { return below(20) == 0 ? Value() : v; };
        auto day = [&] {
            const qint64 month = below(12) + 1;
            return Value(QStringLiteral("2024-%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(below(28) + 1, 2, 10, QLatin1Char('0')));
        };
        // Document numbers in no order of the rows.
        std::vector<int> docs(size_t(t.headers));
        std::iota(docs.begin(), docs.end(), 1);
        for (size_t i = docs.size(); i > 1; --i)
            std::swap(docs[i - 1], docs[size_t(below(std::uint32_t(i)))]);
        // A customer for every eight sales; codes past the last find none.
        std::mt19937 ofCustomers(t.seed + 1);
        const int customers = t.headers / 8 + 3;
        qint64 lineRowid = 0;
        db_.beginTrans();
        for (int code = 1; code <= customers; ++code)
            db_.execute(QStringLiteral("INSERT INTO Cli (Cod, Nome) VALUES (?, ?)"),
                        {Value(code), Value(QString::fromUtf8(kNames[ofCustomers() % std::size(kNames)])
                                            + QStringLiteral(" cliente %1").arg(ofCustomers() % 4))});
        for (int i = 0; i < t.headers; ++i) {
            const int doc = docs[size_t(i)];
            QString name = QString::fromUtf8(kNames[below(std::size(kNames))]);
            if (below(2))
                name += QStringLiteral(" %1").arg(below(3));
            data::Values header{Value(qint64(i + 1) * t.rowidStep), Value(doc), orNull(Value(below(5))), orNull(Value(name))};
            header.push_back(orNull(Value(double(below(400)) / 4)));
            header.push_back(day());
            header.push_back(Value(qint64(ofCustomers() % std::uint32_t(customers + 2)) + 1));
            db_.execute(QStringLiteral("INSERT INTO Cab (rowid, Doc, Grupo, Cliente, Valor, Dia, CodCli) "
                                       "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                        header);
            // Its lines; now and then one of no document (where no
            // primary index refuses it).
            const qint64 lines = t.mostLines > 0 ? below(std::uint32_t(t.mostLines)) + 1 : 0;
            for (qint64 line = 1; line <= lines; ++line) {
                lineRowid += t.rowidStep;
                data::Values values{Value(lineRowid), !t.primary && below(50) == 0 ? Value() : Value(doc), Value(line)};
                values.push_back(orNull(Value(double(below(60)) / 2)));
                values.push_back(Value(QStringLiteral("P%1").arg(below(50), 3, 10, QLatin1Char('0'))));
                db_.execute(QStringLiteral("INSERT INTO Lin (rowid, Doc, Linha, Preço, Produto) VALUES (?, ?, ?, ?, ?)"),
                            values);
            }
        }
        db_.commitTrans();
        conn_ = data::detail::Connection::acquire(path_);
    }

    // The rows of the plain statement, stepped straight through on the
    // layer's connection, each value read as the layer's result of the
    // statement declares its column.
    Rows plainRows(const QString& sql, const data::Values& params)
    {
        std::vector<std::optional<data::FieldType>> types;
        {
            auto rs = db_.query(sql, params);
            for (int i = 0; i < rs.fieldCount(); ++i)
                types.push_back(rs.fieldDef(i).type);
        }
        Rows rows;
        data::detail::Stmt st = conn_->prepare(sql, data::detail::Access::Read);
        st.bindAll(params);
        std::vector<Value> values(types.size());
        while (st.step()) {
            for (size_t i = 0; i < types.size(); ++i)
                values[i] = st.column(int(i), types[i]);
            rows.emplace_back(values);
        }
        return rows;
    }

    static Row current(const data::Recordset& rs)
    {
        std::vector<Value> values;
        for (int i = 0; i < rs.fieldCount(); ++i)
            values.push_back(rs.value(i));
        return Row(std::move(values));
    }

    // Reads `sql` under `limits`: forward to its end, then, run again, its
    // count and back from its last row. Expects each to give the plain
    // statement's rows `expected` (sorted on the columns `keys`) once each,
    // in its order, and ties in the order of `ties` (when it is empty, of
    // the layer's first read, whatever its path, which this sets).
    void expectRows(const std::string& where, const Limits& limits, const QString& sql, const data::Values& params,
                    const Rows& expected, const std::vector<int>& keys, Rows& ties)
    {
        testing_support::LayerClockHeld clock;
        data::detail::slicedReadTime = limits.readTime;
        data::detail::slicedSortLimit = limits.sortLimit;
        data::detail::stagingDirectLimit = limits.directLimit;
        data::detail::slicedQuickSortSteps = limits.quickSortSteps;
        data::detail::slowWholeRead = limits.wholeRead;
        SCOPED_TRACE(where + ", " + limits.name);

        Rows forward;
        for (auto rs = db_.query(sql, params); !rs.eof(); rs.moveNext())
            forward.push_back(current(rs));
        if (ties.empty())
            ties = forward;
        if (const auto apart = firstDifference(forward, expected, keys, ties))
            ADD_FAILURE() << "walked forward: " << *apart;
        // A second run of the same text (read whole, or straight over a copy).
        auto rs = db_.query(sql, params);
        if (const long long count = rs.recordCount(); count != qint64(expected.size()))
            ADD_FAILURE() << "counted " << count << " rows where the statement gives " << expected.size();
        Rows back;
        for (rs.moveLast(); !rs.bof(); rs.movePrevious())
            back.push_back(current(rs));
        std::reverse(back.begin(), back.end());
        if (const auto apart = firstDifference(back, expected, keys, ties))
            ADD_FAILURE() << "walked back from the last row: " << *apart;
        // Back at the first row from before it, and on past the first slice.
        rs.moveFirst();
        for (size_t i = 0; i < std::min(ties.size(), size_t(600)); ++i, rs.moveNext()) {
            if (!rs.hasCurrent() || current(rs).text != ties[i].text) {
                ADD_FAILURE() << "moved to the first row and on: row " << i << " is "
                              << (rs.hasCurrent() ? current(rs).text.toStdString() : std::string("none"))
                              << " in place of " << ties[i].text.toStdString();
                break;
            }
        }
    }

    testing_support::TempFolder folder_;
    QString path_;
    data::Database db_;
    std::shared_ptr<data::detail::Connection> conn_;
    const std::chrono::microseconds wholeReadBefore_ = data::detail::slowWholeRead;
    int files_ = 0;
};

TEST_F(RandomWalks, EveryPathGivesThePlainStatementsRowsOnceInItsOrder)
{
    const Tables seeds[] = {
        {11, 250, 4, true, true, 1, 9},
        {12, 300, 4, false, false, 97, 9},
        {13, 700, 4, true, false, 31, 5},
        {14, 800, 4, false, true, 29, 5},
        {15, 900, 4, false, false, 1, 5},
        {67, 10'500, 0, false, false, 2, 1},
    };
    // The read shapes, each with its parameters; "%1" and "%2" take a
    // direction each.
    struct Shape {
        const char* sql;
        data::Values params;
        std::vector<int> keys;   // the columns it is sorted on
    };
    const Shape shapes[] = {
        {"SELECT Doc, Grupo, Cliente, Valor FROM Cab ORDER BY Grupo %1", {}, {1}},
        {"SELECT Doc, Grupo, Cliente, Valor FROM Cab ORDER BY Cliente %1, Valor %2", {}, {2, 3}},
        {"SELECT Doc, Grupo, Cliente, Dia FROM Cab ORDER BY Grupo %1, Cliente %2", {}, {1, 2}},
        {"SELECT * FROM Cab WHERE Grupo = ? ORDER BY Valor %1", {Value(2)}, {3}},
        {"SELECT Doc, Cliente, Valor FROM Cab WHERE Valor BETWEEN ? AND ? ORDER BY Cliente %1", {Value(10), Value(70)},
         {1}},
        {"SELECT Doc, Cliente, Valor FROM Cab WHERE Doc BETWEEN ? AND ? ORDER BY Doc %1", {Value(1), Value(1'000'000)},
         {0}},
        {"SELECT Doc, Grupo, Dia FROM Cab ORDER BY Dia %1, Grupo %2", {}, {2, 1}},
        {"SELECT c.Doc, c.Cliente, c.Grupo, l.Linha, l.Preço FROM Cab c JOIN Lin l ON l.Doc = c.Doc "
         "ORDER BY c.Doc %1, l.Linha %2",
         {},
         {0, 3}},
        {"SELECT c.Doc, c.Cliente, c.Grupo, l.Linha, l.Preço FROM Cab c JOIN Lin l ON l.Doc = c.Doc ORDER BY c.Grupo %1",
         {},
         {2}},
        {"SELECT c.Doc, c.Cliente, l.Linha, l.Preço FROM Cab c JOIN Lin l ON l.Doc = c.Doc "
         "ORDER BY c.Cliente %1, l.Preço %2",
         {},
         {1, 3}},
        {"SELECT c.Doc, c.Valor, l.Linha, l.Preço, l.Produto FROM Cab c JOIN Lin l ON l.Doc = c.Doc "
         "ORDER BY l.Preço %1",
         {},
         {3}},
        {"SELECT c.Doc, c.Grupo, l.Linha, l.Produto FROM Cab c LEFT JOIN Lin l ON l.Doc = c.Doc WHERE c.Grupo = ? "
         "ORDER BY l.Produto %1",
         {Value(1)},
         {3}},
        {"SELECT Doc, Linha, Preço FROM Lin ORDER BY Preço %1", {}, {2}},
        // A customer's name looked up in a small table, sorted by it or searched by its range.
        {"SELECT c.Doc, f.Nome, c.Valor FROM Cab c LEFT JOIN Cli f ON c.CodCli = f.Cod ORDER BY f.Nome %1, c.Doc %2",
         {},
         {1, 0}},
        {"SELECT c.Doc, f.Nome, c.Valor FROM Cab c LEFT JOIN Cli f ON c.CodCli = f.Cod WHERE f.Nome >= ? AND "
         "(f.Nome <= ? OR f.Nome LIKE ? ESCAPE '\\') ORDER BY c.Valor %1",
         {Value(QStringLiteral("B")), Value(QStringLiteral("Z")), Value(QStringLiteral("Z%"))},
         {2}},
        {"SELECT l.Doc, l.Linha, f.Nome, l.Preço FROM Lin l JOIN Cab c ON l.Doc = c.Doc LEFT JOIN Cli f "
         "ON c.CodCli = f.Cod ORDER BY f.Nome %1",
         {},
         {2}},
        // No order: the order SQLite reads the table in.
        {"SELECT Doc, Linha, Produto FROM Lin", {}, {}},
    };
    const char* const directions[] = {"ASC", "DESC"};
    for (const Tables& t : seeds) {
        generate(t);
        std::mt19937 pick(t.seed * 7919u);
        std::vector<const Shape*> read;
        for (const Shape& shape : shapes)
            read.push_back(&shape);
        for (size_t i = read.size(); i > 1; --i)
            std::swap(read[i - 1], read[pick() % i]);
        if (t.shapes > 0)
            read.resize(size_t(t.shapes));
        for (const Shape* shape : read) {
            const QString first = QString::fromUtf8(directions[pick() % 2]);
            const QString second = QString::fromUtf8(directions[pick() % 2]);
            const QString sql = QString::fromUtf8(shape->sql)
                                    .replace(QStringLiteral("%1"), first)
                                    .replace(QStringLiteral("%2"), second);
            const std::string where = "seed " + std::to_string(t.seed) + ": " + describe(sql, shape->params);
            const Rows expected = plainRows(sql, shape->params);
            Rows ties;
            const bool wholeSortsCopied = pick() % 2;
            for (const Limits& limits : kLimits) {
                if (limits.copies && (limits.quickSortSteps == 0) != wholeSortsCopied)
                    continue;
                if (limits.mostRows == 0 || expected.size() <= size_t(limits.mostRows))
                    expectRows(where, limits, sql, shape->params, expected, shape->keys, ties);
            }
        }
        db_ = data::Database();
        conn_.reset();
    }
}

// A statement SQLite sorts gives its ties in the order it reads them:
// sorted whole (a join no index gives in order), its tables in the order
// of its loops, each one's row ids going up whatever the way of its last
// column; sorted by its last column after an index gives its first, the
// way that index is read. Every path gives them so.
TEST_F(RandomWalks, ASortedStatementGivesItsTiesInThePlainStatementsOrder)
{
    struct Case {
        Tables tables;
        const char* sql;
        std::vector<int> keys;
    };
    const Tables indexed{11, 250, 4, true, true, 1, 0}, plain{12, 300, 4, false, false, 97, 0};
    const Case cases[] = {
        {plain,
         "SELECT c.Doc, c.Cliente, c.Grupo, l.Linha, l.Preço FROM Cab c JOIN Lin l ON l.Doc = c.Doc ORDER BY c.Grupo DESC",
         {2}},
        {plain,
         "SELECT c.Doc, c.Cliente, l.Linha, l.Preço FROM Cab c JOIN Lin l ON l.Doc = c.Doc "
         "ORDER BY c.Cliente, l.Preço DESC",
         {1, 3}},
        {indexed, "SELECT Doc, Grupo, Cliente, Valor FROM Cab ORDER BY Cliente DESC, Valor", {2, 3}},
        // Names that tie, of several customers: read in the order of the sales.
        {plain,
         "SELECT l.Doc, l.Linha, f.Nome, l.Preço FROM Lin l JOIN Cab c ON l.Doc = c.Doc LEFT JOIN Cli f "
         "ON c.CodCli = f.Cod ORDER BY f.Nome DESC",
         {2}},
    };
    for (const Case& c : cases) {
        generate(c.tables);
        const QString sql = QString::fromUtf8(c.sql);
        const Rows expected = plainRows(sql, {});
        Rows ties = expected;
        for (const Limits& limits : kLimits)
            expectRows("seed " + std::to_string(c.tables.seed) + ": " + describe(sql, {}), limits, sql, {}, expected,
                       c.keys, ties);
        db_ = data::Database();
        conn_.reset();
    }
}
