// A record is never mistaken for another that was given its row id: when
// another workstation deletes the last record and adds one, SQLite gives the
// new one the deleted one's row id.

#include "fixture.h"
#include "support/peer.h"

#include <functional>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

class RecordIdentity : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
    }

    void fill()
    {
        db_.execute(QStringLiteral("DELETE FROM CatFicha"));
        for (int i = 1; i <= 3; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"), i);
    }

    // The other workstation deletes the last record and adds another one,
    // which gets its row id.
    void replaceLast()
    {
        const qint64 rowid = db_.scalar(QStringLiteral("SELECT rowid FROM CatFicha WHERE Código = 3")).toInt();
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = 3")), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO CatFicha (Código, Nome, Cidade, Saldo) "
                                            "VALUES (9, 'Outro', 'Bauru', 90)")),
                  "ok");
        ASSERT_EQ(db_.scalar(QStringLiteral("SELECT rowid FROM CatFicha WHERE Código = 9")).toInt(), rowid);
    }

    // The record the other workstation added is as it made it.
    void expectNewRecordUntouched()
    {
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Nome || '/' || Cidade || '/' || Saldo FROM CatFicha "
                                            "WHERE Código = 9")),
                  Value(QStringLiteral("Outro/Bauru/90.0")));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(3));
    }

    // Edit, Update (after an Edit made before the record was replaced,
    // assigning `field`) and Delete.
    struct Change {
        const char* name;
        bool editFirst;
        std::function<void(data::Recordset&)> run;
    };
    static std::vector<Change> changes(const QString& field)
    {
        return {
            {"Edit", false, [](data::Recordset& rs) { rs.edit(); }},
            {"Update", true,
             [field](data::Recordset& rs) {
                 rs.setValue(field, QStringLiteral("Mudado"));
                 rs.update();
             }},
            {"Delete", false, [](data::Recordset& rs) { rs.deleteCurrent(); }},
        };
    }

    struct Opening {
        const char* name;
        std::function<data::Recordset(data::Database&)> open;
    };
    struct Scene {
        QString field;                  // the field Update assigns
        std::function<void()> fill;     // the records, as the set is opened
        Value current;                  // the value of `field` of the record the set stands on
        std::function<void()> replace;  // the other workstation's delete and add
        QString stored;                 // all the records afterwards, by `field`
        std::function<void()> untouched = [] {};   // more checks of the record added
    };

    // Every change on every opening of the set, standing on the record the
    // other workstation replaces, is refused as on a deleted record, and the
    // record added in its place is left as it was made.
    void expectEveryChangeRefused(const std::vector<Opening>& openings, const QString& table, const Scene& scene)
    {
        for (const Opening& o : openings) {
            for (const Change& a : changes(scene.field)) {
                SCOPED_TRACE(std::string(o.name) + " " + a.name);
                scene.fill();
                data::Recordset rs = o.open(db_);
                ASSERT_EQ(rs[scene.field], scene.current);
                if (a.editFirst)
                    rs.edit();
                scene.replace();
                EXPECT_DATA_ERROR(err::RecordDeleted, a.run(rs));
                EXPECT_EQ(db_.scalar(QStringLiteral("SELECT group_concat(%1, '/') FROM (SELECT %1 FROM %2 ORDER BY rowid)")
                                         .arg(scene.field, table)),
                          Value(scene.stored));
                scene.untouched();
            }
        }
    }

    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(RecordIdentity, EditUpdateAndDeleteOnARecordAnotherWorkstationDeletedAreRefused)
{
    const std::vector<Opening> openings = {
        {"tabela",
         [](data::Database& db) {
             auto rs = db.openTable(QStringLiteral("CatFicha"));
             rs.setIndex(QStringLiteral("iCódigo"));
             rs.seek(u"=", {3});
             return rs;
         }},
        {"dynaset",
         [](data::Database& db) {
             auto rs = db.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Cidade = ?"), {"Santos"},
                                      QStringLiteral("Código"));
             rs.moveLast();
             return rs;
         }},
    };
    const Scene scene{QStringLiteral("Nome"), [this] { fill(); }, Value(QStringLiteral("Cliente 3")),
                      [this] { replaceLast(); }, QStringLiteral("Cliente 1/Cliente 2/Outro"),
                      [this] { expectNewRecordUntouched(); }};
    expectEveryChangeRefused(openings, QStringLiteral("CatFicha"), scene);
}

TEST_F(RecordIdentity, AFilteredDynasetNeverShowsARecordOutsideItsFilter)
{
    fill();
    auto rs = db_.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Cidade = ?"), {"Santos"},
                              QStringLiteral("Código"));
    replaceLast();
    // A change of this workstation's own makes the dynaset read its rows again.
    db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = 10 WHERE Código = 1"));
    std::vector<qint64> forward, backward;
    for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
        EXPECT_EQ(rs[QStringLiteral("Cidade")], Value(QStringLiteral("Santos")));
        forward.push_back(rs[QStringLiteral("Código")].toInt());
    }
    for (rs.moveLast(); !rs.bof(); rs.movePrevious())
        backward.insert(backward.begin(), rs[QStringLiteral("Código")].toInt());
    EXPECT_EQ(forward, (std::vector<qint64>{1, 2}));
    EXPECT_EQ(backward, forward);
    EXPECT_EQ(rs.recordCount(), 2);
}

// Lines of a document have no key of their own: the dynaset's filter tells
// its records from another document's line that was given a row id of its.
TEST_F(RecordIdentity, ADynasetWithoutAKeyKnowsItsRecordsByItsFilter)
{
    data::TableDef t;
    t.name = QStringLiteral("Itens");
    t.fields = {data::field(QStringLiteral("Documento"), data::FieldType::Long),
                data::textField(QStringLiteral("Descrição"), 30)};
    db_.createTable(t);
    const auto actions = changes(QStringLiteral("Descrição"));
    for (const Change& a : actions) {
        SCOPED_TRACE(a.name);
        db_.execute(QStringLiteral("DELETE FROM Itens"));
        for (int i = 1; i <= 3; ++i)
            db_.execute(QStringLiteral("INSERT INTO Itens (Documento, Descrição) VALUES (1, ?)"),
                        {QStringLiteral("Linha %1").arg(i)});
        auto rs = db_.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1});
        rs.moveLast();
        if (a.editFirst)
            rs.edit();
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Descrição = 'Linha 3'")), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Itens (Documento, Descrição) VALUES (2, 'Outra')")), "ok");
        EXPECT_DATA_ERROR(err::RecordDeleted, a.run(rs));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Documento || '/' || Descrição FROM Itens WHERE Documento = 2")),
                  Value(QStringLiteral("2/Outra")));
    }
}

// Lines of documents: a table without a key. The other workstation deletes
// the last line and adds another line of the same document, which gets the
// deleted line's row id and meets every filter the deleted one met.
class KeylessIdentity : public RecordIdentity {
protected:
    void SetUp() override
    {
        RecordIdentity::SetUp();
        data::TableDef t;
        t.name = QStringLiteral("Itens");
        t.fields = {data::field(QStringLiteral("Documento"), data::FieldType::Long),
                    data::textField(QStringLiteral("Descrição"), 30)};
        db_.createTable(t);
    }

    void fillLines(int count)
    {
        db_.execute(QStringLiteral("DELETE FROM Itens"));
        data::Transaction tx(db_);
        for (int i = 1; i <= count; ++i)
            db_.execute(QStringLiteral("INSERT INTO Itens (Documento, Descrição) VALUES (1, ?)"),
                        {QStringLiteral("Linha %1").arg(i)});
        tx.commit();
    }

    QString line(int i) { return QStringLiteral("Linha %1").arg(i); }

    void replaceLastLine(int count)
    {
        const qint64 rowid =
            db_.scalar(QStringLiteral("SELECT rowid FROM Itens WHERE Descrição = ?"), {line(count)}).toInt();
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Descrição = '%1'").arg(line(count))), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Itens (Documento, Descrição) VALUES (1, 'Nova')")), "ok");
        ASSERT_EQ(db_.scalar(QStringLiteral("SELECT rowid FROM Itens WHERE Descrição = 'Nova'")).toInt(), rowid);
    }

    std::vector<QString> walk(data::Recordset& rs)
    {
        std::vector<QString> seen;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext())
            seen.push_back(rs[QStringLiteral("Descrição")].toString());
        return seen;
    }
};

TEST_F(KeylessIdentity, EditUpdateAndDeleteOnALineAnotherWorkstationReplacedAreRefused)
{
    const std::vector<Opening> openings = {
        {"tabela",
         [](data::Database& db) {
             auto rs = db.openTable(QStringLiteral("Itens"));
             rs.moveLast();
             return rs;
         }},
        {"dynaset filtrado",
         [](data::Database& db) {
             auto rs = db.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1});
             rs.moveLast();
             return rs;
         }},
        {"dynaset sem filtro",
         [](data::Database& db) {
             auto rs = db.openDynaset(QStringLiteral("Itens"));
             rs.moveLast();
             return rs;
         }},
    };
    const Scene scene{QStringLiteral("Descrição"), [this] { fillLines(3); }, Value(line(3)),
                      [this] { replaceLastLine(3); }, QStringLiteral("Linha 1/Linha 2/Nova")};
    expectEveryChangeRefused(openings, QStringLiteral("Itens"), scene);
}

// The set lists its lines when it is opened: the line added since is not
// one of them, whether the line it replaced had been read or not (a set
// reads its rows a page at a time, so 250 lines leave the last unread).
TEST_F(KeylessIdentity, AFilteredDynasetNeverShowsALineAddedInPlaceOfOneItListed)
{
    for (const int count : {3, 250}) {
        SCOPED_TRACE(count);
        fillLines(count);
        auto rs = db_.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1});
        replaceLastLine(count);
        // A change of this workstation's own makes the set read its rows again.
        db_.execute(QStringLiteral("UPDATE Itens SET Descrição = 'Primeira' WHERE Descrição = 'Linha 1'"));
        std::vector<QString> expected{QStringLiteral("Primeira")};
        for (int i = 2; i < count; ++i)
            expected.push_back(line(i));
        EXPECT_EQ(walk(rs), expected);
        EXPECT_EQ(rs.recordCount(), count - 1);
    }
}

// Telling records apart never takes a change for a deletion: a line that
// another workstation changed, after it replaced another line, is a write
// conflict, and a line added here is still its own after the same.
TEST_F(KeylessIdentity, ALineChangedElsewhereIsAConflictWhateverElseWasDeleted)
{
    fillLines(3);
    auto rs = db_.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1});
    rs.addNew();
    rs.setValue(QStringLiteral("Documento"), 1);
    rs.setValue(QStringLiteral("Descrição"), QStringLiteral("Daqui"));
    rs.update();
    rs.moveFirst();
    rs.edit();
    rs.setValue(QStringLiteral("Descrição"), QStringLiteral("Minha"));
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Descrição = 'Linha 2'")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Descrição = 'Daqui'")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Itens (Documento, Descrição) VALUES (1, 'Daqui')")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("exec UPDATE Itens SET Descrição = 'Dele' WHERE Descrição = 'Linha 1'")), "ok");
    EXPECT_DATA_ERROR(err::WriteConflict, rs.update());
    rs.edit();
    rs.setValue(QStringLiteral("Descrição"), QStringLiteral("Minha"));
    rs.update();
    rs.moveNext();
    EXPECT_EQ(rs[QStringLiteral("Descrição")], Value(line(3)));
    rs.edit();
    rs.setValue(QStringLiteral("Descrição"), QStringLiteral("Terceira"));
    rs.update();
    rs.moveNext();   // the line added here went; the one in its place is another
    EXPECT_TRUE(rs.eof());
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT group_concat(Descrição, '/') FROM Itens")),
              Value(QStringLiteral("Minha/Terceira/Daqui")));
}

// SQL that puts a line under a row id of its choosing (the program sends
// none): a line inserted with the row id of one deleted before it that was
// not the last, a line moved onto such a row id, a line that a REPLACE puts
// in place of another.
TEST_F(KeylessIdentity, ALinePutUnderAChosenRowIdIsToldFromTheOneThatHadIt)
{
    struct Case {
        const char* name;
        int current;              // the line the set stands on
        std::vector<QString> sql; // the other workstation's statements
        QString stored;           // the lines afterwards, in row id order
    };
    const Case cases[] = {
        {"INSERT com row id", 3,
         {QStringLiteral("DELETE FROM Itens WHERE Descrição = 'Linha 3'"),
          QStringLiteral("INSERT INTO Itens (rowid, Documento, Descrição) VALUES (3, 1, 'Nova')")},
         QStringLiteral("Linha 1/Linha 2/Nova/Linha 4/Linha 5")},
        {"UPDATE SET rowid", 3,
         {QStringLiteral("DELETE FROM Itens WHERE Descrição = 'Linha 3'"),
          QStringLiteral("UPDATE Itens SET rowid = 3 WHERE Descrição = 'Linha 5'")},
         QStringLiteral("Linha 1/Linha 2/Linha 5/Linha 4")},
        {"UPDATE SET _ROWID_", 3,
         {QStringLiteral("DELETE FROM Itens WHERE Descrição = 'Linha 3'"),
          QStringLiteral("UPDATE Itens SET _ROWID_ = 3 WHERE Descrição = 'Linha 4'")},
         QStringLiteral("Linha 1/Linha 2/Linha 4/Linha 5")},
        {"INSERT OR REPLACE", 5,
         {QStringLiteral("INSERT OR REPLACE INTO Itens (rowid, Documento, Descrição) VALUES (5, 1, 'Nova')")},
         QStringLiteral("Linha 1/Linha 2/Linha 3/Linha 4/Nova")},
        {"UPDATE OR REPLACE", 5, {QStringLiteral("UPDATE OR REPLACE Itens SET rowid = 5 WHERE Descrição = 'Linha 2'")},
         QStringLiteral("Linha 1/Linha 3/Linha 4/Linha 2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString current = line(c.current);
        auto standOn = [current](data::Recordset rs) {
            for (rs.moveFirst(); !rs.eof(); rs.moveNext())
                if (rs[QStringLiteral("Descrição")] == Value(current))
                    break;
            return rs;
        };
        const std::vector<Opening> openings = {
            {"tabela", [standOn](data::Database& db) { return standOn(db.openTable(QStringLiteral("Itens"))); }},
            {"dynaset filtrado",
             [standOn](data::Database& db) {
                 return standOn(db.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1}));
             }},
        };
        const Scene scene{QStringLiteral("Descrição"), [this] { fillLines(5); }, Value(current),
                          [this, &c] {
                              for (const QString& sql : c.sql)
                                  ASSERT_EQ(peer_.send(QStringLiteral("exec ") + sql), "ok") << sql.toStdString();
                          },
                          c.stored};
        expectEveryChangeRefused(openings, QStringLiteral("Itens"), scene);
    }
}

// A file made before deletes were logged, or before lines put under a
// chosen row id were, is brought under the whole log when it is opened,
// and its log stays out of the list of tables.
TEST_F(KeylessIdentity, AFileFromBeforeTheLogIsBroughtUnderItWhenOpened)
{
    struct Vintage {
        const char* name;
        std::vector<const char*> dropped;
    };
    const Vintage vintages[] = {
        {"sem registro", {"DROP TRIGGER \"Itens$freed\"", "DROP TRIGGER \"Itens$placed\"",
                          "DROP TRIGGER \"Itens$moved\"", "DROP TABLE \"$freed\""}},
        {"só exclusões", {"DROP TRIGGER \"Itens$placed\"", "DROP TRIGGER \"Itens$moved\""}},
    };
    for (const Vintage& v : vintages) {
        SCOPED_TRACE(v.name);
        for (const char* sql : v.dropped)
            db_.execute(QString::fromUtf8(sql));
        ASSERT_EQ(peer_.send(QStringLiteral("close")), "ok");
        db_.close();
        db_ = data::Database::open(path_);
        ASSERT_EQ(peer_.send(QStringLiteral("open %1 shared").arg(path_)), "ok");
        EXPECT_EQ(db_.tables(), (QStringList{QStringLiteral("CatFicha"), QStringLiteral("Itens")}));
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' "
                                            "AND tbl_name = 'Itens'")),
                  Value(3));

        fillLines(3);
        auto rs = db_.openTable(QStringLiteral("Itens"));
        rs.moveLast();
        replaceLastLine(3);
        EXPECT_DATA_ERROR(err::RecordDeleted, rs.deleteCurrent());
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM Itens WHERE Descrição = 'Nova'")), Value(1));
    }
}

// A line read inside a transaction that is then rolled back is still told
// from a line added later in its place, though the rollback took back the
// entry its delete had logged.
TEST_F(KeylessIdentity, ALineReadInsideATransactionRolledBackIsStillToldFromItsReplacement)
{
    struct Opening {
        const char* name;
        std::function<data::Recordset(data::Database&)> open;
        int current;   // the line the set stands on, read inside the transaction
        std::function<void(data::Recordset&)> check;
    };
    const Opening openings[] = {
        {"tabela",
         [](data::Database& db) {
             auto rs = db.openTable(QStringLiteral("Itens"));
             rs.moveLast();
             return rs;
         },
         2, [](data::Recordset& rs) { EXPECT_DATA_ERROR(err::RecordDeleted, rs.edit()); }},
        {"dynaset",
         [](data::Database& db) { return db.openDynaset(QStringLiteral("Itens"), QStringLiteral("Documento = ?"), {1}); },
         1,
         [this](data::Recordset& rs) {
             db_.execute(QStringLiteral("UPDATE Itens SET Documento = 1 WHERE Descrição = 'Linha 1'"));
             EXPECT_EQ(walk(rs), std::vector<QString>{line(1)});
         }},
    };
    for (const Opening& o : openings) {
        SCOPED_TRACE(o.name);
        fillLines(3);
        db_.beginTrans();
        db_.execute(QStringLiteral("DELETE FROM Itens WHERE Descrição = 'Linha 3'"));
        data::Recordset rs = o.open(db_);
        ASSERT_EQ(rs[QStringLiteral("Descrição")], Value(line(o.current)));
        db_.rollback();
        // One delete takes the last two lines; the line added gets the
        // first one's row id.
        ASSERT_EQ(peer_.send(QStringLiteral("exec DELETE FROM Itens WHERE Descrição IN ('Linha 2', 'Linha 3')")), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec INSERT INTO Itens (Documento, Descrição) VALUES (1, 'Nova')")), "ok");
        ASSERT_EQ(db_.scalar(QStringLiteral("SELECT rowid FROM Itens WHERE Descrição = 'Nova'")).toInt(), 2);
        o.check(rs);
    }
}
