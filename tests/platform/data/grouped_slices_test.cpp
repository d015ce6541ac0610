// A statement that groups or sums a large table (or a join led by one)
// groups each short slice of the table's rows on its own and merges the
// partial groups: it gives what SQLite's own statement gives (sums of
// money to the cent, integers exactly, Null keys, HAVING after the merge,
// the groups in the statement's order), no statement looks at more than a
// share of the rows, and another workstation saves between two slices.

#include "staging_fixture.h"
#include "platform/data/connection.h"
#include "rows_of_one_run.h"
#include "support/layer_clock.h"

#include <cmath>
#include <functional>


using data::Value;

namespace {

constexpr int kSales = 80'000;

using GroupRows = std::vector<std::vector<Value>>;

// Every row of `rs`.
GroupRows groupRows(data::Recordset& rs)
{
    GroupRows rows;
    for (; !rs.eof(); rs.moveNext()) {
        rows.emplace_back();
        for (int i = 0; i < rs.fieldCount(); ++i)
            rows.back().push_back(rs.value(i));
    }
    return rows;
}

// Success when `actual` holds the rows of `expected`, each value of the
// same kind and equal, a real number within a billionth of its size (the
// order in which the terms of a sum are added moves its last digits, never
// its cents).
::testing::AssertionResult sameGroups(const GroupRows& actual, const GroupRows& expected)
{
    auto text = [](const std::vector<Value>& row) {
        QStringList values;
        for (const Value& v : row)
            values << v.debugText();
        return values.join(QLatin1Char('|')).toStdString();
    };
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure() << actual.size() << " rows, not " << expected.size();
    for (size_t r = 0; r < actual.size(); ++r) {
        bool same = actual[r].size() == expected[r].size();
        for (size_t i = 0; same && i < actual[r].size(); ++i) {
            const Value& a = actual[r][i];
            const Value& e = expected[r][i];
            same = a.kind() == e.kind()
                   && (a.kind() == Value::Kind::Double
                           ? std::abs(a.toDouble() - e.toDouble()) <= 1e-9 * std::max(1.0, std::abs(e.toDouble()))
                           : a == e);
        }
        if (!same)
            return ::testing::AssertionFailure() << "row " << r << ": " << text(actual[r]) << " for " << text(expected[r]);
    }
    return ::testing::AssertionSuccess();
}

} // namespace

// A statement and the values of its parameters.
struct GroupedCase {
    const char* sql;
    data::Values params;
};

// Tests of statements read a slice at a time: the layer's clock held for
// the test, and every statement over the copies (StagingTest).
class GroupedTest : public StagingTest {
protected:
    // The rows of `sql` read by SQLite's own statement, all at once.
    GroupRows whole(const QString& sql, const data::Values& params = {})
    {
        auto rs = db_.query(sql + QStringLiteral(" LIMIT -1"), params);
        return groupRows(rs);
    }

    // Expects `c`, read a slice at a time, to give SQLite's own rows;
    // `beforeRead` runs once those are known, before the read.
    void expectTheStatementsOwnRows(const GroupedCase& c, const std::function<void()>& beforeRead = {})
    {
        const QString sql = QString::fromUtf8(c.sql);
        const GroupRows expected = whole(sql, c.params);
        ASSERT_FALSE(expected.empty());
        int slices = 0;
        betweenSlices = [&] { ++slices; };
        if (beforeRead)
            beforeRead();
        auto rs = db_.query(sql, c.params);
        betweenSlices = nullptr;
        EXPECT_TRUE(sameGroups(groupRows(rs), expected));
        EXPECT_GT(slices, 3);   // read a slice at a time
    }

    const testing_support::LayerClockHeld clock_;
};

class GroupedSlices : public GroupedTest {
protected:
    void SetUp() override
    {
        using data::FieldType;
        data::TableDef t;
        t.name = QStringLiteral("Vendas");
        t.fields = {data::field(QStringLiteral("N"), FieldType::Long), data::textField(QStringLiteral("Cidade"), 20),
                    data::field(QStringLiteral("Data"), FieldType::DateTime),
                    data::field(QStringLiteral("Valor"), FieldType::Double),
                    data::field(QStringLiteral("Dez"), FieldType::Double),
                    data::field(QStringLiteral("Qtd"), FieldType::Long),
                    data::field(QStringLiteral("Cliente"), FieldType::Long),
                    data::field(QStringLiteral("Pago"), FieldType::YesNo)};
        t.indexes = {{QStringLiteral("iN"), {{QStringLiteral("N")}}, true},
                     {QStringLiteral("iCidade"), {{QStringLiteral("Cidade")}}, false}};
        db_.createTable(t);
        t.name = QStringLiteral("Clientes");
        t.fields = {data::field(QStringLiteral("Código"), FieldType::Long), data::textField(QStringLiteral("Nome"), 30)};
        t.indexes = {{QStringLiteral("iCódigo"), {{QStringLiteral("Código")}}, true}};
        db_.createTable(t);
        // Cities whose order is the shop's (accents and case ignored), not
        // their bytes'; every 101st sale has none. Values in cents, some
        // negative; every sale has a Dez of 0,10.
        db_.execute(QStringLiteral(
                        "WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                        "INSERT INTO Vendas SELECT i, CASE WHEN i % 101 = 0 THEN NULL ELSE "
                        "json_extract('[\"Águas Claras\", \"abaeté\", \"Zé Doca\", \"Óbidos\", \"itu\", \"Osasco\"]', "
                        "printf('$[%d]', i % 6)) END, printf('20%02d-%02d-%02d', 20 + i % 5, i % 12 + 1, i % 28 + 1), "
                        "((i * 7919) % 200003 - 50000) / 100.0, 0.10, i % 17 - 3, i % 600 + 1, "
                        "CASE WHEN i % 3 = 0 THEN -1 ELSE 0 END FROM k"),
                    {kSales});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < 500) "
                                   "INSERT INTO Clientes SELECT i, printf('Cliente %02d', (i * 37) % 40) FROM k"));
        StagingTest::SetUp();
    }
};

// Every kind of aggregate that merges, each statement read a slice at a
// time (the slices counted), against SQLite's own result.
TEST_F(GroupedSlices, GroupsMergedFromSlicesAreTheStatementsOwn)
{
    const GroupedCase cases[] = {
        {"SELECT Cidade, count(*), sum(Valor), sum(Qtd), sum(Dez) FROM Vendas GROUP BY Cidade", {}},
        {"SELECT substr(Data, 1, 7) AS Mes, min(Valor), max(Valor), min(Cidade) AS Primeira, max(Cidade), "
         "count(Cidade) FROM Vendas GROUP BY Mes",
         {}},
        {"SELECT Cidade, avg(Valor), avg(Qtd), total(Valor), sum(Valor) / count(*) AS Media FROM Vendas "
         "GROUP BY Cidade",
         {}},
        {"SELECT Cidade, count(*) AS Vendas, sum(Valor) FROM Vendas WHERE Pago = ? GROUP BY Cidade "
         "HAVING count(*) > ? AND sum(Valor) > ?",
         {-1, 4400, 0}},
        {"SELECT Cidade, sum(Qtd) AS Total, max(Data) FROM Vendas WHERE Valor > ? GROUP BY 1 ORDER BY Total DESC", {100}},
        {"SELECT Pago, substr(Data, 1, 4) AS Ano, sum(Dez), count(*) FROM Vendas GROUP BY Ano, Pago "
         "ORDER BY Ano DESC, sum(Valor)",
         {}},
        {"SELECT count(*), sum(Valor), sum(Dez), min(Data), max(Data), avg(Qtd) FROM Vendas WHERE Pago = -1", {}},
        {"SELECT c.Nome, count(*), sum(v.Valor), min(v.Cidade) FROM Vendas v JOIN Clientes c "
         "ON c.Código = v.Cliente GROUP BY c.Nome ORDER BY 3 DESC",
         {}},
        {"SELECT substr(a.Data, 1, 7) AS Mes, count(*), sum(b.Valor) FROM Vendas a JOIN Vendas b "
         "ON b.N = a.N GROUP BY Mes",
         {}},
        {"SELECT v.Cidade, count(c.Nome), sum(v.Dez) FROM Vendas v LEFT JOIN Clientes c ON c.Código = v.Cliente - 100 "
         "GROUP BY v.Cidade",
         {}},
        // Names quoted or given without AS, a comment, parameters in the
        // columns, the condition on the groups and the order.
        {"SELECT \"Cidade\", count(*) Quantos, sum(\"Valor\") AS \"Soma\" FROM Vendas AS v WHERE v.Qtd > ? "
         "GROUP BY v.\"Cidade\" ORDER BY Quantos DESC, \"Soma\"",
         {5}},
        {"SELECT Cidade, sum(Valor) * ? AS Dobro, count(*) FROM Vendas -- por cidade\n"
         "WHERE Data >= ? GROUP BY Cidade HAVING sum(Qtd) > ? ORDER BY abs(sum(Valor) - ?)",
         {2, QStringLiteral("2022-01-01"), 100, 1000}},
        // Read otherwise, and still the statement's own: an aggregate of
        // distinct values, a column of the row of the greatest value, an
        // alias over a key's name that the order reads.
        {"SELECT Cidade, count(DISTINCT Qtd), max(Valor) FROM Vendas GROUP BY Cidade", {}},
        {"SELECT Cidade, max(Valor), Data FROM Vendas GROUP BY Cidade", {}},
        {"SELECT lower(Cidade) AS Cidade, count(*) FROM Vendas GROUP BY Cidade ORDER BY Cidade DESC", {}},
    };
    for (const GroupedCase& c : cases) {
        SCOPED_TRACE(c.sql);
        expectTheStatementsOwnRows(c);
    }
}

// A sum of 0,10 over every sale is the statement's to the cent, and each
// slice's sum of whole numbers adds up exactly.
TEST_F(GroupedSlices, MoneySummedOverManySlicesKeepsItsCents)
{
    auto rs = db_.query(QStringLiteral("SELECT sum(Dez), sum(Qtd), count(*) FROM Vendas"));
    ASSERT_TRUE(rs.hasCurrent());
    EXPECT_EQ(QString::number(rs.value(0).toDouble(), 'f', 2), QStringLiteral("8000.00"));
    EXPECT_EQ(rs.value(1).kind(), Value::Kind::Int);
    const GroupRows expected = whole(QStringLiteral("SELECT sum(Dez), sum(Qtd), count(*) FROM Vendas"));
    rs.moveFirst();
    EXPECT_TRUE(sameGroups(groupRows(rs), expected));
}

// No statement looks at more than a quarter of the rows, nor steps through
// a whole table, and the other workstation's save between two slices goes
// through while the grouping runs.
TEST_F(GroupedSlices, EachStatementReadsAShareOfTheRowsAndSavesGoThrough)
{
    auto conn = data::detail::Connection::acquire(path_);
    RowsOfOneRun counted(conn);
    const char* const statements[] = {
        "SELECT substr(visto(Data), 1, 7) AS Mes, count(*), sum(Valor) FROM Vendas GROUP BY Mes",
        "SELECT Cidade, count(*), sum(visto(Valor)) FROM Vendas WHERE Pago = -1 GROUP BY Cidade",
        "SELECT substr(visto(a.Data), 1, 7) AS Mes, count(*), sum(b.Valor) FROM Vendas a JOIN Vendas b "
        "ON b.N = a.N GROUP BY Mes",
    };
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        const QString sql = QString::fromUtf8(s);
        const GroupRows expected = whole(sql);
        QStringList events;
        betweenSlices = [&] {
            if (events.isEmpty())
                events << peer_.send(QStringLiteral("exec UPDATE Vendas SET Qtd = Qtd WHERE N = 1"));
        };
        counted.most = counted.mostScanned = 0;
        auto rs = db_.query(sql);
        events << QStringLiteral("read");
        betweenSlices = nullptr;
        EXPECT_EQ(events, (QStringList{QStringLiteral("ok"), QStringLiteral("read")}));
        EXPECT_TRUE(sameGroups(groupRows(rs), expected));
        EXPECT_GT(counted.most, 0);
        EXPECT_LE(counted.most, kSales / 4);
        EXPECT_LE(counted.mostScanned, kSales / 4);
    }
}

// Sales lines (each sale's lines share its number, the field of the
// table's first index; some lines have none), reached from the products or
// from the sales: a sale whose lines belong to products read in different
// slices.
class GroupedDocuments : public GroupedTest {
protected:
    static constexpr int kProducts = 25'000;
    static constexpr int kLines = 70'000;
    static constexpr int kDocuments = 2'500;   // 28 lines each, or 27

    void SetUp() override
    {
        // Whole numbers, every field but the value of a line.
        auto numbers = [](std::initializer_list<const char*> names) {
            std::vector<data::FieldDef> fields;
            for (const char* n : names)
                fields.push_back(data::field(QString::fromUtf8(n), data::FieldType::Long));
            return fields;
        };
        auto index = [](const char* name, std::initializer_list<const char*> fields, bool primary) {
            data::IndexDef ix{QString::fromUtf8(name), {}, primary};
            for (const char* f : fields)
                ix.fields.push_back({QString::fromUtf8(f)});
            return ix;
        };
        data::TableDef t{QStringLiteral("Produtos"), numbers({"Código", "Grupo"}), {index("iCódigo", {"Código"}, true)}};
        db_.createTable(t);
        t = {QStringLiteral("Cabecas"), numbers({"Doc", "Loja"}), {index("iDoc", {"Doc"}, true)}};
        db_.createTable(t);
        t = {QStringLiteral("Itens"), numbers({"Doc", "Linha", "Produto"}),
             {index("iDoc", {"Doc"}, false), index("iProduto", {"Produto"}, false)}};
        t.fields.push_back(data::field(QStringLiteral("Valor"), data::FieldType::Double));
        db_.createTable(t);
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Produtos SELECT i, i % 7 FROM k"),
                    {kProducts});
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Cabecas SELECT i, i % 3 FROM k"),
                    {kDocuments});
        // Line i of sale i % 2500 + 1 (none for every 997th) sells product
        // i % 25000 + 1.
        db_.execute(QStringLiteral("WITH RECURSIVE k(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM k WHERE i < ?) "
                                   "INSERT INTO Itens SELECT CASE WHEN i % 997 = 0 THEN NULL ELSE i % ? + 1 END, i, "
                                   "i % ? + 1, ((i * 7919) % 10007) / 100.0 FROM k"),
                    {kLines, kDocuments, kProducts});
        StagingTest::SetUp();
    }
};

// Lines grouped a run of sales at a time give SQLite's own rows, lines
// with no sale among them, and no statement looks at more than a quarter
// of the lines.
TEST_F(GroupedDocuments, LinesGroupedARunOfSalesAtATimeAreTheStatementsOwn)
{
    auto conn = data::detail::Connection::acquire(path_);
    RowsOfOneRun counted(conn);
    const GroupedCase cases[] = {
        {"SELECT Produto % 10 AS Final, count(*), sum(visto(Valor)), max(Linha), count(Doc) FROM Itens GROUP BY Final",
         {}},
        {"SELECT Doc % 7, count(*), sum(visto(Valor)) FROM Itens WHERE Linha > ? GROUP BY 1 ORDER BY 3 DESC", {100}},
        {"SELECT count(*), sum(visto(Valor)), avg(Valor) FROM Itens WHERE Doc IS NULL OR Valor < ?", {3}},
        {"SELECT h.Loja, count(*), sum(visto(l.Valor)), min(l.Produto) FROM Itens l LEFT JOIN Cabecas h "
         "ON h.Doc = l.Doc GROUP BY h.Loja",
         {}},
    };
    for (const GroupedCase& c : cases) {
        SCOPED_TRACE(c.sql);
        expectTheStatementsOwnRows(c, [&] { counted.most = counted.mostScanned = 0; });
        EXPECT_GT(counted.most, 0);
        EXPECT_LE(counted.most, kLines / 4);
        EXPECT_LE(counted.mostScanned, kLines / 4);
    }
}

// Between the first two slices the other workstation adds one to every
// line of sale 2, whose lines go with products far apart: the sale is
// summed whole, as it stood before the save or after it.
TEST_F(GroupedDocuments, ASaleReachedThroughSeveralSlicesIsSummedWhole)
{
    const char* const statements[] = {
        "SELECT p.Grupo, count(*), sum(CASE WHEN l.Doc = 2 THEN l.Valor END) FROM Produtos p "
        "JOIN Itens l ON l.Produto = p.Código GROUP BY p.Grupo",
        "SELECT h.Loja, count(*), sum(CASE WHEN l.Doc = 2 THEN l.Valor END) FROM Cabecas h "
        "JOIN Itens l ON l.Doc = h.Doc GROUP BY h.Loja",
        "SELECT Produto % 3, count(*), sum(CASE WHEN Doc = 2 THEN Valor END) FROM Itens GROUP BY 1",
    };
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE Itens SET Valor = 1")), "ok");
    const qint64 ofTwo = db_.scalar(QStringLiteral("SELECT count(*) FROM Itens WHERE Doc = 2")).toInt();
    const qint64 withSale = db_.scalar(QStringLiteral("SELECT count(*) FROM Itens WHERE Doc IS NOT NULL")).toInt();
    for (const char* s : statements) {
        SCOPED_TRACE(s);
        ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE Itens SET Valor = 1")), "ok");
        int slices = 0;
        betweenSlices = [&] {
            if (slices++ == 0)
                EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE Itens SET Valor = Valor + 1 WHERE Doc = 2")), "ok");
        };
        auto rs = db_.query(QString::fromUtf8(s));
        betweenSlices = nullptr;
        qint64 lines = 0;
        double two = 0;
        for (; !rs.eof(); rs.moveNext()) {
            lines += rs.value(1).toInt();
            two += rs.value(2).toDouble();
        }
        EXPECT_TRUE(lines == kLines || lines == withSale) << lines;
        EXPECT_TRUE(two == double(ofTwo) || two == 2.0 * double(ofTwo)) << two;
    }
}
