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

    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(RecordIdentity, EditUpdateAndDeleteOnARecordAnotherWorkstationDeletedAreRefused)
{
    struct Opening {
        const char* name;
        std::function<data::Recordset(data::Database&)> open;
    };
    const Opening openings[] = {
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
    const auto actions = changes(QStringLiteral("Nome"));
    for (const Opening& o : openings) {
        for (const Change& a : actions) {
            SCOPED_TRACE(std::string(o.name) + " " + a.name);
            fill();
            data::Recordset rs = o.open(db_);
            ASSERT_EQ(rs[QStringLiteral("Código")], Value(3));
            if (a.editFirst)
                rs.edit();
            replaceLast();
            EXPECT_DATA_ERROR(err::RecordDeleted, a.run(rs));
            expectNewRecordUntouched();
        }
    }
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
