// A write transaction runs no statement a hand-written one would not need:
// the schema's version is read once in it, and a read of one row runs only
// its own statement. What the transaction itself changes of the schema is
// seen by every statement after the change.

#include "fixture.h"

#include "platform/data/connection.h"

#include <sqlite3.h>

using data::Value;

namespace {

// The texts of the statements the connection runs while it lives.
class StatementsRun {
public:
    explicit StatementsRun(const QString& path) : conn_(data::detail::Connection::acquire(path))
    {
        sqlite3_trace_v2(conn_->handle(), SQLITE_TRACE_STMT, &StatementsRun::noted, this);
    }
    ~StatementsRun() { sqlite3_trace_v2(conn_->handle(), 0, nullptr, nullptr); }
    StatementsRun(const StatementsRun&) = delete;
    StatementsRun& operator=(const StatementsRun&) = delete;

    int count(const QString& text) const { return int(texts.count(text)); }
    QStringList texts;

private:
    static int noted(unsigned, void* self, void* stmt, void*)
    {
        static_cast<StatementsRun*>(self)->texts << QString::fromUtf8(sqlite3_sql(static_cast<sqlite3_stmt*>(stmt)));
        return 0;
    }
    std::shared_ptr<data::detail::Connection> conn_;
};

} // namespace

class WriteTurn : public DataTest {
protected:
    void SetUp() override { createFiveCustomers(); }
};

TEST_F(WriteTurn, ReadsTheSchemaVersionOnceForEveryStatementOfTheTransaction)
{
    StatementsRun run(path_);
    data::Transaction t(db_);
    for (int i = 1; i <= 5; ++i) {
        auto one = db_.query(QStringLiteral("SELECT rowid, Saldo FROM CatFicha WHERE Cidade = ? ORDER BY rowid LIMIT 1"),
                             {QStringLiteral("Santos")});
        ASSERT_TRUE(one.hasCurrent());
        db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = ? WHERE rowid = ?"), {i, one.value(0)});
        auto table = db_.openTable(QStringLiteral("CatFicha"));
        table.setIndex(QStringLiteral("iCódigo"));
        table.seek(QStringLiteral("="), {i});
        ASSERT_FALSE(table.noMatch());
        table.edit();
        table.setValue(QStringLiteral("Nome"), QStringLiteral("Cliente %1 alterado").arg(i));
        table.update();
    }
    t.commit();
    EXPECT_LE(run.count(QStringLiteral("PRAGMA schema_version")), 1) << run.texts.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(5.0));
}

TEST_F(WriteTurn, ReadsOneRowWithItsOwnStatementOnly)
{
    const QString sql = QStringLiteral("SELECT rowid, Saldo FROM CatFicha WHERE Cidade = ? ORDER BY rowid LIMIT 1");
    data::Transaction t(db_);
    (void)db_.query(sql, {QStringLiteral("Santos")});   // the plans the layer keeps are made
    StatementsRun run(path_);
    auto one = db_.query(sql, {QStringLiteral("Santos")});
    ASSERT_TRUE(one.hasCurrent());
    EXPECT_EQ(one.value(0), Value(1));
    EXPECT_EQ(run.texts, QStringList{sql});
}

// A definition changed inside the transaction, by the layer's own calls or
// by a statement of the caller's, whatever its text begins with.
TEST_F(WriteTurn, SeesTheSchemaAsTheTransactionChangesIt)
{
    struct Case {
        const char* name;
        std::function<void(data::Database&)> change;
        bool extraField;
    };
    const std::vector<Case> cases = {
        {"a field added", [](data::Database& db) { db.addField(QStringLiteral("CatFicha"), data::textField(QStringLiteral("Extra"), 10)); }, true},
        {"a field added by a statement behind a comment",
         [](data::Database& db) { db.execute(QStringLiteral("/* novo */ ALTER TABLE CatFicha ADD COLUMN Extra TEXT")); }, true},
        {"a field added, then its savepoint rolled back",
         [](data::Database& db) {
             db.beginTrans();
             db.execute(QStringLiteral("/* novo */ ALTER TABLE CatFicha ADD COLUMN Extra TEXT"));
             EXPECT_TRUE(db.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")));
             EXPECT_EQ(db.query(QStringLiteral("SELECT * FROM CatFicha")).fieldCount(), 7);
             db.rollback();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        data::Transaction t(db_);
        EXPECT_EQ(db_.query(QStringLiteral("SELECT * FROM CatFicha")).fieldCount(), 6);
        EXPECT_FALSE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")));
        c.change(db_);
        EXPECT_EQ(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")), c.extraField);
        EXPECT_EQ(db_.query(QStringLiteral("SELECT * FROM CatFicha")).fieldCount(), c.extraField ? 7 : 6);
        auto table = db_.openTable(QStringLiteral("CatFicha"));
        EXPECT_EQ(table.fieldCount(), c.extraField ? 7 : 6);
        t.rollback();
        EXPECT_FALSE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Extra")));
    }
}
