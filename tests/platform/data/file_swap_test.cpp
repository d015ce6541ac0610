// A database file put in place of the open one in the same process (a
// restore, a repair): the handles go on with the new file, the recordsets
// opened before it are closed with the old one, and a repair keeps every
// record's row id.

#include "fixture.h"
#include "platform/data/file/backup.h"
#include "platform/data/file/file_ops.h"
#include "support/engine_reach.h"

#include <QFile>
#include <functional>
#include <sqlite3.h>

using data::Value;
namespace err = data::err;

namespace {

// Writes `sql` into the file at `path` past the layer, with no handle of the
// layer open on it.
void rawExec(const QString& path, const char* sql)
{
    const testing_support::EngineReach reach(path);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &raw), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(raw, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    sqlite3_close(raw);
}

} // namespace

// Lines of documents (a table without a key) "L001" to "L050", at row ids 1
// to 50, and a second table whose index a damaged schema may call unique.
class FileSwap : public DataTest {
protected:
    void SetUp() override { build(); }

    void build()
    {
        data::TableDef t;
        t.name = QStringLiteral("Itens");
        t.fields = {data::field(QStringLiteral("Documento"), data::FieldType::Long),
                    data::textField(QStringLiteral("Descrição"), 30)};
        db_.createTable(t);
        data::TableDef other;
        other.name = QStringLiteral("Outra");
        other.fields = {data::field(QStringLiteral("Valor"), data::FieldType::Long)};
        other.indexes = {{QStringLiteral("iValor"), {{QStringLiteral("Valor")}}, false}};
        db_.createTable(other);
        data::Transaction tx(db_);
        for (int i = 1; i <= 50; ++i)
            db_.execute(QStringLiteral("INSERT INTO Itens (Documento, Descrição) VALUES (1, ?)"), {line(i)});
        db_.execute(QStringLiteral("INSERT INTO Outra (Valor) VALUES (7), (7)"));
        tx.commit();
    }

    // The file made again from nothing.
    void rebuild()
    {
        db_.close();
        ASSERT_TRUE(QFile::remove(path_));
        db_ = data::Database::create(path_);
        build();
    }

    static QString line(int i) { return QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0')); }

    // Every line as "rowid:Descrição", in row id order.
    std::string lines()
    {
        return db_.scalar(QStringLiteral("SELECT group_concat(rowid || ':' || Descrição, '/') FROM "
                                         "(SELECT rowid, Descrição FROM Itens ORDER BY rowid)"))
            .toString()
            .toStdString();
    }

    // The file held alone by this process, as a restore and a repair need it.
    void holdAlone()
    {
        db_.close();
        db_ = data::Database::open(path_, data::OpenMode::Exclusive);
    }

    // A backup of the file as it is now, then the last eleven lines deleted
    // and "NOVO" added, which takes the row id of "L040".
    void prepareRestore()
    {
        data::backupDatabase(path_, restoreFrom());
        db_.execute(QStringLiteral("DELETE FROM Itens WHERE rowid >= 40"));
        db_.execute(QStringLiteral("INSERT INTO Itens (Documento, Descrição) VALUES (1, 'NOVO')"));
        ASSERT_EQ(db_.scalar(QStringLiteral("SELECT rowid FROM Itens WHERE Descrição = 'NOVO'")), Value(40));
        holdAlone();
    }
    QString restoreFrom() const { return folder_.file(QStringLiteral("copia.mdb")); }

    // Three lines deleted before "L020", and a unique index that the rows
    // of the other table break: a damaged file, which a repair copies row
    // by row.
    void prepareRepair()
    {
        db_.execute(QStringLiteral("DELETE FROM Itens WHERE Descrição IN ('L003', 'L005', 'L007')"));
        db_.close();
        rawExec(path_, "PRAGMA writable_schema = ON; "
                       "UPDATE sqlite_master SET sql = replace(sql, 'CREATE INDEX', 'CREATE UNIQUE INDEX') "
                       "WHERE name = 'Outra$iValor'");
        db_ = data::Database::open(path_, data::OpenMode::Exclusive);
        ASSERT_FALSE(db_.checkIntegrity());
    }

    // Moves `rs` to the line `text`.
    static void standOn(data::Recordset& rs, const QString& text)
    {
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            if (rs[QStringLiteral("Descrição")] == Value(text))
                return;
        FAIL() << "linha não encontrada: " << text.toStdString();
    }

    struct Swap {
        const char* name;
        std::function<void()> prepare;
        QString current;   // the line the set stands on
        std::function<void()> replace;
    };
    std::vector<Swap> swaps()
    {
        return {
            {"restauração", [this] { prepareRestore(); }, QStringLiteral("NOVO"),
             [this] { data::replaceDatabase(path_, restoreFrom()); }},
            {"reparo", [this] { prepareRepair(); }, line(20), [this] { data::repairDatabase(path_); }},
        };
    }
};

// Every use of a set opened before the file was replaced is refused: it
// never reads or changes a record of the new file by what it read of the
// old one.
TEST_F(FileSwap, ARecordsetOpenAcrossAReplacementIsClosed)
{
    struct Opening {
        const char* name;
        std::function<data::Recordset(data::Database&)> open;
    };
    const Opening openings[] = {
        {"tabela", [](data::Database& db) { return db.openTable(QStringLiteral("Itens")); }},
        {"dynaset",
         [](data::Database& db) { return db.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1}); }},
    };
    struct Use {
        const char* name;
        bool editFirst;
        std::function<void(data::Recordset&)> run;
    };
    const Use uses[] = {
        {"Edit", false, [](data::Recordset& rs) { rs.edit(); }},
        {"Update", true, [](data::Recordset& rs) { rs.update(); }},
        {"Delete", false, [](data::Recordset& rs) { rs.deleteCurrent(); }},
        {"MoveNext", false, [](data::Recordset& rs) { rs.moveNext(); }},
        {"leitura", false, [](data::Recordset& rs) { (void)rs.value(QStringLiteral("Descrição")); }},
    };
    bool first = true;
    for (const Swap& s : swaps()) {
        for (const Opening& o : openings) {
            for (const Use& u : uses) {
                SCOPED_TRACE(std::string(s.name) + " " + o.name + " " + u.name);
                if (!first)
                    rebuild();
                first = false;
                s.prepare();
                data::Recordset rs = o.open(db_);
                standOn(rs, s.current);
                if (u.editFirst) {
                    rs.edit();
                    rs.setValue(QStringLiteral("Descrição"), QStringLiteral("Mudado"));
                }
                s.replace();
                const std::string stored = lines();
                EXPECT_FALSE(rs.isOpen());
                EXPECT_DATA_ERROR(err::ObjectClosed, u.run(rs));
                EXPECT_EQ(lines(), stored);
                // A set opened on the new file works as ever.
                data::Recordset fresh = o.open(db_);
                standOn(fresh, line(30));
                fresh.edit();
                fresh.setValue(QStringLiteral("Descrição"), QStringLiteral("Trinta"));
                fresh.update();
                EXPECT_EQ(db_.scalar(QStringLiteral("SELECT rowid FROM Itens WHERE Descrição = 'Trinta'")), Value(30));
            }
        }
    }
}

// A compaction, and a repair of a damaged file, keep every record's row id.
TEST_F(FileSwap, ARepairKeepsEveryRecordsRowId)
{
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "reparo" : "compactação");
        if (damaged) {
            rebuild();
            prepareRepair();
        } else {
            db_.execute(QStringLiteral("DELETE FROM Itens WHERE Descrição IN ('L003', 'L005', 'L007')"));
            holdAlone();
        }
        const std::string before = lines();
        EXPECT_EQ(data::repairDatabase(path_).notRebuilt, damaged ? QStringList{QStringLiteral("Outra$iValor")} : QStringList{});
        EXPECT_EQ(lines(), before);
        EXPECT_TRUE(db_.checkIntegrity());
    }
}

// Closing the file would end the transaction behind its caller's back, and
// the writes after it would each be committed at once.
TEST_F(FileSwap, AReplacementInsideATransactionIsRefused)
{
    bool first = true;
    for (const Swap& s : swaps()) {
        SCOPED_TRACE(s.name);
        if (!first)
            rebuild();
        first = false;
        s.prepare();
        const std::string before = lines();
        db_.beginTrans();
        db_.execute(QStringLiteral("INSERT INTO Itens (Documento, Descrição) VALUES (2, 'Dentro')"));
        EXPECT_DATA_ERROR(err::InvalidOperation, s.replace());
        db_.rollback();
        EXPECT_EQ(db_.transactionDepth(), 0);
        EXPECT_EQ(lines(), before);
    }
}

// A replacement refused by its check, for each reason it gives: the error
// names the file it was copied from, when the caller gives it, and never
// the copy checked, which the caller removes; without it, the copy.
TEST_F(FileSwap, ARefusedReplacementNamesTheFileItWasCopiedFrom)
{
    prepareRestore();
    const QByteArray good = [this] {
        QFile f(restoreFrom());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    ASSERT_GT(good.size(), 8192);
    QByteArray damaged = good;
    for (qsizetype i = 4096; i < damaged.size(); i += 7)
        damaged[i] = char(0x5A);
    const QString origin = folder_.file(QStringLiteral("backup/DRAVIK.MDB"));
    const std::string before = lines();
    struct Case { const char* name; QByteArray bytes; QStringList tables; int number; };
    for (const Case& c : {Case{"cut short", good.left(good.size() - 1), {}, err::DatabaseDamaged},
                          Case{"damaged", damaged, {}, err::DatabaseDamaged},
                          Case{"not ours", QByteArray("não é um banco").repeated(400), {}, err::UnrecognizedFormat},
                          Case{"without a table", good, {QStringLiteral("CatLoja")}, err::TableNotFound}}) {
        SCOPED_TRACE(c.name);
        QFile f(restoreFrom());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
        f.close();
        for (const bool named : {true, false})
            try {
                data::replaceDatabase(path_, restoreFrom(), c.tables, {}, {}, named ? origin : QString());
                ADD_FAILURE() << "replaced";
            } catch (const data::Error& e) {
                EXPECT_EQ(e.number(), c.number);
                const QString text = e.message();
                EXPECT_FALSE(named && text.contains(restoreFrom())) << text.toStdString();
                if (c.number != err::TableNotFound) {
                    EXPECT_TRUE(text.contains(named ? origin : restoreFrom())) << text.toStdString();
                }
            }
        EXPECT_EQ(lines(), before);
    }
}
