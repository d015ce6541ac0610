// The same statement text opened again and again: what the layer learns
// of a text the first time (its shape, its plans, its columns, the column
// that numbers its documents) is learnt again after a change of the
// schema, whether this workstation or another one made it, and is never
// taken from another file's statement of the same text. Each open gives
// the rows SQLite itself gives for the statement then.

#include "fixture.h"
#include "platform/data/collation.h"
#include "support/peer.h"
#include "support/engine_reach.h"

#include <QFile>
#include <sqlite3.h>

using data::Value;
using testing_support::Peer;

namespace {

constexpr int kItems = 300;   // more than a first read holds

// The rows of `sql` as SQLite gives them on a connection of its own: the
// column names on the first line, then each row's values as text, '|'
// between them (Null as nothing).
QStringList rowsBySqlite(const QString& path, const QString& sql, const data::Values& params)
{
    const testing_support::EngineReach reach(path);
    sqlite3* raw = nullptr;
    QStringList rows;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        ADD_FAILURE() << "cannot open " << path.toStdString();
        return rows;
    }
    data::detail::registerTextFunctions(raw);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(raw, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK) {
        rows << QStringLiteral("error");
        sqlite3_close(raw);
        return rows;
    }
    for (int i = 0; i < int(params.size()); ++i) {
        const data::Value& v = params[size_t(i)];
        if (v.kind() == data::Value::Kind::Int)
            sqlite3_bind_int64(st, i + 1, v.toInt());
        else
            sqlite3_bind_text(st, i + 1, v.toString().toUtf8().constData(), -1, SQLITE_TRANSIENT);
    }
    QStringList names;
    for (int c = 0; c < sqlite3_column_count(st); ++c)
        names << QString::fromUtf8(sqlite3_column_name(st, c));
    rows << names.join(QLatin1Char('|'));
    while (sqlite3_step(st) == SQLITE_ROW) {
        QStringList row;
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        rows << row.join(QLatin1Char('|'));
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return rows;
}

// Rows as one text, a line each, for a readable difference.
std::string lines(const QStringList& rows) { return rows.join(QLatin1Char('\n')).toStdString(); }

// The same through the layer, walked to its end; "error" when the
// statement is refused.
QStringList rowsByLayer(data::Database& db, const QString& sql, const data::Values& params)
{
    QStringList rows;
    try {
        data::Recordset rs = db.query(sql, params);
        QStringList names;
        for (int c = 0; c < rs.fieldCount(); ++c)
            names << rs.fieldName(c);
        rows << names.join(QLatin1Char('|'));
        for (; !rs.eof(); rs.moveNext()) {
            QStringList row;
            for (int c = 0; c < rs.fieldCount(); ++c)
                row << rs.value(c).toString();
            rows << row.join(QLatin1Char('|'));
        }
    } catch (const data::Error&) {
        rows = QStringList{QStringLiteral("error")};
    }
    return rows;
}

// Items numbered 1 to kItems, a name each (ties among them) and a price in
// cents; lines of documents, three to a document, each naming an item.
void fillShop(data::Database& db)
{
    db.execute(QStringLiteral("CREATE TABLE Item (Codigo INTEGER, Nome TEXT, Preco INTEGER)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX iCodigo ON Item (Codigo)"));
    db.execute(QStringLiteral("CREATE INDEX iNome ON Item (Nome)"));
    db.execute(QStringLiteral("CREATE TABLE Pedido (Doc INTEGER, Cliente TEXT)"));
    db.execute(QStringLiteral("CREATE UNIQUE INDEX iDoc ON Pedido (Doc)"));
    db.execute(QStringLiteral("CREATE TABLE Linha (Doc INTEGER, Seq INTEGER, Codigo INTEGER)"));
    db.execute(QStringLiteral("CREATE INDEX iLinhaDoc ON Linha (Doc, Seq)"));
    db.beginTrans();
    for (int i = 1; i <= kItems; ++i) {
        db.execute(QStringLiteral("INSERT INTO Item VALUES (?, ?, ?)"),
                   {i, QStringLiteral("Item %1").arg(i % 37, 2, 10, QLatin1Char('0')), (i * 7919) % 1000});
        if (i % 3 == 0)
            db.execute(QStringLiteral("INSERT INTO Pedido VALUES (?, ?)"), {i / 3, QStringLiteral("Cliente %1").arg(i % 11)});
        db.execute(QStringLiteral("INSERT INTO Linha VALUES (?, ?, ?)"), {(i + 2) / 3, i % 3, kItems + 1 - i});
    }
    db.commitTrans();
}

struct Statement {
    const char* name;
    QString sql;
    data::Values params;
};

const std::vector<Statement>& statements()
{
    static const std::vector<Statement> list = {
        {"every column by name", QStringLiteral("SELECT * FROM Item ORDER BY Nome"), {}},
        {"by name and code, from a price on", QStringLiteral("SELECT * FROM Item WHERE Preco >= ? ORDER BY Nome, Codigo"),
         {200}},
        {"every column as stored", QStringLiteral("SELECT * FROM Item"), {}},
        {"by price", QStringLiteral("SELECT Codigo, Preco FROM Item ORDER BY Preco, Codigo"), {}},
        {"a few by name", QStringLiteral("SELECT * FROM Item ORDER BY Nome, Codigo LIMIT 5"), {}},
        {"documents with their lines",
         QStringLiteral("SELECT p.Doc, p.Cliente, l.Seq, l.Codigo FROM Pedido AS p JOIN Linha AS l ON l.Doc = p.Doc "
                        "ORDER BY p.Doc, l.Seq"),
         {}},
        {"lines with their items",
         QStringLiteral("SELECT l.*, i.Nome FROM Linha AS l LEFT JOIN Item AS i ON i.Codigo = l.Codigo "
                        "ORDER BY i.Nome, l.Doc, l.Seq"),
         {}},
    };
    return list;
}

} // namespace

class ReopenedStatements : public DataTest {
protected:
    void SetUp() override
    {
        fillShop(db_);
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    }

    // Every statement opened through the layer gives SQLite's rows.
    void expectEveryStatementRight(const char* when)
    {
        for (const Statement& s : statements()) {
            SCOPED_TRACE(std::string(when) + ": " + s.name);
            const QStringList expected = rowsBySqlite(path_, s.sql, s.params);
            ASSERT_GT(expected.size(), 1);
            EXPECT_EQ(lines(rowsByLayer(db_, s.sql, s.params)), lines(expected));
        }
    }

    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(ReopenedStatements, ASchemaChangedBetweenTwoOpensOfTheSameTextGivesTheRowsAsTheyStandThen)
{
    struct Change {
        const char* name;
        QStringList sql;
    };
    const std::vector<Change> changes = {
        {"an index dropped", {QStringLiteral("DROP INDEX iNome")}},
        {"an index created", {QStringLiteral("CREATE INDEX iPreco ON Item (Preco DESC)")}},
        {"the unique index of the documents dropped", {QStringLiteral("DROP INDEX iDoc")}},
        {"a field added", {QStringLiteral("ALTER TABLE Item ADD COLUMN Extra TEXT DEFAULT 'novo'")}},
        {"a table made again with its fields in another order and other rows",
         {QStringLiteral("CREATE TABLE Item2 (Preco INTEGER, Codigo INTEGER, Nome TEXT, Outro INTEGER)"),
          QStringLiteral("INSERT INTO Item2 SELECT Preco + 1, Codigo, 'Novo ' || Nome, Codigo % 5 FROM Item "
                         "WHERE Codigo % 4 <> 0"),
          QStringLiteral("DROP TABLE Item"), QStringLiteral("ALTER TABLE Item2 RENAME TO Item"),
          QStringLiteral("CREATE INDEX iNome ON Item (Nome)")}},
    };
    for (const bool elsewhere : {false, true}) {
        for (const Change& change : changes) {
            SCOPED_TRACE(std::string(change.name) + (elsewhere ? ", by another workstation" : ", here"));
            // A fresh file for each change, each statement opened once
            // before it, so that what the layer keeps of them is there.
            db_.close();
            peer_.send(QStringLiteral("close"));
            QFile::remove(path_);
            db_ = data::Database::create(path_);
            fillShop(db_);
            ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
            expectEveryStatementRight("before");
            for (const QString& sql : change.sql) {
                if (elsewhere)
                    ASSERT_EQ(peer_.send(QStringLiteral("exec ") + sql), "ok") << sql.toStdString();
                else
                    db_.execute(sql);
            }
            expectEveryStatementRight("after");
            expectEveryStatementRight("again");
        }
    }
}

TEST_F(ReopenedStatements, TheSameTextOnTwoFilesGivesEachFilesOwnRows)
{
    // Another shop whose Item table has other fields, in another order.
    const QString otherPath = folder_.file(QStringLiteral("OUTRA.MDB"));
    data::Database other = data::Database::create(otherPath);
    other.execute(QStringLiteral("CREATE TABLE Item (Nome TEXT, Codigo INTEGER, Grupo TEXT, Preco INTEGER)"));
    other.execute(QStringLiteral("CREATE TABLE Pedido (Doc INTEGER, Cliente TEXT)"));
    other.execute(QStringLiteral("CREATE TABLE Linha (Doc INTEGER, Seq INTEGER, Codigo INTEGER)"));
    for (int i = 1; i <= 40; ++i) {
        other.execute(QStringLiteral("INSERT INTO Item VALUES (?, ?, ?, ?)"),
                      {QStringLiteral("Outro %1").arg(i % 7), i, QStringLiteral("G%1").arg(i % 3), i * 3});
        other.execute(QStringLiteral("INSERT INTO Pedido VALUES (?, ?)"), {i, QStringLiteral("Outro cliente")});
        other.execute(QStringLiteral("INSERT INTO Linha VALUES (?, ?, ?)"), {i, 1, 41 - i});
    }
    for (int round = 0; round < 2; ++round)
        for (const Statement& s : statements()) {
            SCOPED_TRACE(std::to_string(round) + ": " + s.name);
            EXPECT_EQ(lines(rowsByLayer(db_, s.sql, s.params)), lines(rowsBySqlite(path_, s.sql, s.params)));
            EXPECT_EQ(lines(rowsByLayer(other, s.sql, s.params)), lines(rowsBySqlite(otherPath, s.sql, s.params)));
        }
}

TEST_F(ReopenedStatements, AStatementWithTheWrongNumberOfValuesIsRefusedEveryTime)
{
    const Statement& s = statements()[1];
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_THROW(db_.query(s.sql, {}), data::Error);
        EXPECT_THROW(db_.query(s.sql, {1, 2}), data::Error);
        EXPECT_EQ(lines(rowsByLayer(db_, s.sql, s.params)), lines(rowsBySqlite(path_, s.sql, s.params)));
    }
}

TEST_F(ReopenedStatements, AColumnIsFoundByItsNameInAnyCase)
{
    createCustomers();
    addCustomer(1, QStringLiteral("Ana"), QStringLiteral("Santos"));
    data::Recordset rs = db_.query(QStringLiteral("SELECT Código, Nome AS NomeDoCliente, Cidade FROM CatFicha"));
    const struct {
        const char* asked;
        Value expected;
    } cases[] = {
        {"Código", Value(1)},
        {"CÓDIGO", Value(1)},
        {"código", Value(1)},
        {"nomedocliente", Value(QStringLiteral("Ana"))},
        {"NOMEDOCLIENTE", Value(QStringLiteral("Ana"))},
        {"cIdAdE", Value(QStringLiteral("Santos"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        EXPECT_EQ(rs[QString::fromUtf8(c.asked)], c.expected);
    }
    EXPECT_THROW(rs[QStringLiteral("Codigo")], data::Error);
}
