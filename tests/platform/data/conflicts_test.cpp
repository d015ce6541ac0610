// Edit and Update against another workstation's changes of the same record.

#include "fixture.h"
#include "support/peer.h"

#include <memory>

using data::Value;
using testing_support::Peer;
namespace err = data::err;

// Sets the program's own recordsets against a peer that opens the same data file and obeys text
// commands. SetUp leaves customers 1 to 3 in place. The first test keeps a strict order: edit
// here, a change by the peer that must answer "ok", then update here, which has to notice it. The
// second only sets up the counter and compares the peers' reported successes with the stored
// number.
class WriteConflicts : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 3; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }
    QString open(Peer& p) { return p.send(QStringLiteral("open %1 shared").arg(path_)); }
    double saldo(int code)
    {
        // Reads through a query of its own, so the checks see what is stored and not what the
        // recordset under test holds.
        return db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = ?"), {code}).toDouble();
    }
};

TEST_F(WriteConflicts, UpdateRefusesARecordChangedOrDeletedSinceEdit)
{
    Peer peer(QStringLiteral(QUELVO_DATA_PEER));
    ASSERT_EQ(open(peer), "ok");
    auto table = db_.openTable(QStringLiteral("CatFicha"));
    // The seek below looks its key up in the current index, so this must come first.
    table.setIndex(QStringLiteral("iCódigo"));
    auto dynaset = db_.openDynaset(QStringLiteral("CatFicha"), QStringLiteral("Código = ?"), {2});

    // Each kind of recordset works on its own customer, so deleting customer 1 at the end of the
    // first round leaves customer 2 for the dynaset.
    struct Case {
        data::Recordset* rs;
        int code;
    };
    for (const Case& c : {Case{&table, 1}, Case{&dynaset, 2}}) {
        SCOPED_TRACE(c.code);
        // Only the table needs positioning; the dynaset was opened on customer 2 alone.
        if (c.rs->isTable())
            c.rs->seek(u"=", {c.code});
        c.rs->edit();
        c.rs->setValue(QStringLiteral("Saldo"), 10);
        ASSERT_EQ(peer.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 99 WHERE Código = %1").arg(c.code)), "ok");
        try {
            c.rs->update();
            ADD_FAILURE() << "the update should have been refused";
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), err::WriteConflict);
            EXPECT_FALSE(e.description().isEmpty());
        }
        EXPECT_EQ(saldo(c.code), 99.0);   // the other workstation's change stays
        // A refused update must also close whatever transaction it opened.
        EXPECT_EQ(db_.transactionDepth(), 0);

        // Repeated at once, the step reads the new value and passes.
        c.rs->edit();
        EXPECT_EQ(c.rs->value(QStringLiteral("Saldo")), Value(99.0));
        c.rs->setValue(QStringLiteral("Saldo"), 10);
        c.rs->update();
        EXPECT_EQ(saldo(c.code), 10.0);

        c.rs->edit();
        c.rs->setValue(QStringLiteral("Saldo"), 11);
        ASSERT_EQ(peer.send(QStringLiteral("exec DELETE FROM CatFicha WHERE Código = %1").arg(c.code)), "ok");
        // A missing row has its own error number, distinct from that of a changed one.
        EXPECT_DATA_ERROR(err::RecordDeleted, c.rs->update());
    }
}

// Four workstations add 1 to one counter 500 times each, with no pause: the
// counter ends at the number of updates that reported success, and every
// other attempt was refused with a conflict or a lock number.
TEST_F(WriteConflicts, FourWorkstationsCountingOnOneRecordLoseNoUpdate)
{
    constexpr int kPeers = 4, kTimes = 500;
    data::TableDef t;
    t.name = QStringLiteral("Contador");
    t.fields = {data::field(QStringLiteral("N"), data::FieldType::Long)};
    db_.createTable(t);
    db_.execute(QStringLiteral("INSERT INTO Contador (N) VALUES (0)"));

    // The leading space separates the words: the command ends in "500" or "500 tx".
    for (const char* mode : {"", " tx"}) {
        SCOPED_TRACE(*mode ? "inside transactions" : "outside transactions");
        db_.execute(QStringLiteral("UPDATE Contador SET N = 0"));
        std::vector<std::unique_ptr<Peer>> peers;
        for (int i = 0; i < kPeers; ++i) {
            peers.push_back(std::make_unique<Peer>(QStringLiteral(QUELVO_DATA_PEER)));
            ASSERT_EQ(open(*peers.back()), "ok");
            ASSERT_EQ(peers.back()->send(QStringLiteral("timeout 50")), "ok");
        }
        // All four are started before any answer is awaited; with send they would run one after
        // another and never compete.
        for (auto& p : peers)
            p->post(QStringLiteral("bump Contador N %1%2").arg(kTimes).arg(QLatin1String(mode)));
        int stored = 0;
        for (auto& p : peers) {
            const QStringList answer = p->receive().split(QLatin1Char(' '));
            ASSERT_EQ(answer.size(), 4) << answer.join(QLatin1Char(' ')).toStdString();
            ASSERT_EQ(answer[0], "ok");
            // The three counts must cover every attempt: 480, 15 and 5 would do.
            EXPECT_EQ(answer[1].toInt() + answer[2].toInt() + answer[3].toInt(), kTimes);
            stored += answer[1].toInt();
        }
        // Without this, a round where every attempt was refused would pass as 0 equal to 0.
        EXPECT_GT(stored, 0);
        EXPECT_EQ(db_.scalar(QStringLiteral("SELECT N FROM Contador")).toInt(), stored);
    }
}
