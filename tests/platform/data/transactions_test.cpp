// What the layer says of its transactions always agrees with SQLite, also
// after errors, and a transaction object cannot be misused.

#include "fixture.h"
#include "support/peer.h"

#include "platform/data/atomic.h"

using data::Value;
using testing_support::Peer;
namespace err = data::err;

// Five customers, numbered 1 to 5, and a second process that can lock the same file. The counts in
// the tests start from these five. The peer opens the file only when a test tells it to, so a test
// without it has the file to itself.
class TransactionState : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 5; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }
    QString openPeer() { return peer_.send(QStringLiteral("open %1 shared").arg(path_)); }
    // The other workstation reads inside a transaction, so it keeps a read
    // lock and this one's commits are refused.
    void peerKeepsReading(int busyTimeout)
    {
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(openPeer(), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("timeout %1").arg(busyTimeout)), "ok");
        ASSERT_EQ(peer_.send(QStringLiteral("exec BEGIN")), "ok");
        // BEGIN alone takes no lock in SQLite; this first read takes it, and it stays until the
        // peer's COMMIT.
        ASSERT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 5");
    }
    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(TransactionState, ADefinitionChangeRefusedAtCommitLeavesNoTransactionOpen)
{
    peerKeepsReading(100);

    db_.setBusyTimeout(100);
    try {
        db_.addField(QStringLiteral("CatFicha"), data::field(QStringLiteral("Limite"), data::FieldType::Double));
        ADD_FAILURE() << "the definition change should have been refused";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    // SQLite keeps a transaction open when its COMMIT is refused as busy, so the layer has to roll
    // it back itself. Otherwise the depth would not be 0 and the field would still be seen here.
    EXPECT_EQ(db_.transactionDepth(), 0);
    EXPECT_FALSE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Limite")));
    ASSERT_EQ(peer_.send(QStringLiteral("exec COMMIT")), "ok");

    // Nothing is held: the other workstation writes, and this one's writes are stored.
    EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 7 WHERE Código = 1")), "ok");
    addCustomer(6, QStringLiteral("Novo"), QStringLiteral("Santos"));
    EXPECT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 6");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(7.0));
}

TEST_F(TransactionState, ARefusedRefreshLeavesNoCurrentRecord)
{
    ASSERT_EQ(openPeer(), "ok");
    auto dyn = db_.openDynaset(QStringLiteral("CatFicha"), {}, {}, QStringLiteral("Código"));
    auto query = db_.query(QStringLiteral("SELECT Código, Nome FROM CatFicha ORDER BY Código"));
    for (auto* rs : {&dyn, &query}) {
        // Away from the first record, so that the check after the last refresh shows a new start:
        // record 5 before, record 1 after.
        rs->moveLast();
        ASSERT_TRUE(rs->hasCurrent());
    }
    // The other workstation holds the file alone: nobody may read it.
    ASSERT_EQ(peer_.send(QStringLiteral("exec BEGIN EXCLUSIVE")), "ok");
    db_.setBusyTimeout(50);
    for (auto* rs : {&dyn, &query}) {
        EXPECT_DATA_ERROR(err::LockedRead, rs->refresh());
        EXPECT_FALSE(rs->hasCurrent());
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs->value(0));
        EXPECT_DATA_ERROR(err::NoCurrentRecord, rs->moveNext());
    }
    // Only the dynaset is tried: with no current record it must neither edit nor delete the one it
    // stood on before.
    EXPECT_DATA_ERROR(err::NoCurrentRecord, dyn.edit());
    EXPECT_DATA_ERROR(err::NoCurrentRecord, dyn.deleteCurrent());
    ASSERT_EQ(peer_.send(QStringLiteral("exec COMMIT")), "ok");
    for (auto* rs : {&dyn, &query}) {
        rs->refresh();
        EXPECT_EQ(rs->recordCount(), 5);
        EXPECT_EQ(rs->value(0), Value(1));
    }
}

TEST_F(TransactionState, ATransactionCommitsOrRollsBackOnce)
{
    auto count = [&] { return db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")).toInt(); };
    {
        data::Transaction outer(db_);
        addCustomer(10, QStringLiteral("Dez"), QStringLiteral("Santos"));
        {
            data::Transaction inner(db_);
            addCustomer(11, QStringLiteral("Onze"), QStringLiteral("Santos"));
            inner.commit();
            // Misuse of the finished inner object must not reach the outer transaction, which is
            // still open; the depth of 1 below shows that it did not.
            EXPECT_DATA_ERROR(err::NoTransaction, inner.commit());
            EXPECT_DATA_ERROR(err::NoTransaction, inner.rollback());
        }
        EXPECT_EQ(db_.transactionDepth(), 1);
        {
            data::Transaction undone(db_);
            addCustomer(12, QStringLiteral("Doze"), QStringLiteral("Santos"));
            undone.rollback();
            EXPECT_DATA_ERROR(err::NoTransaction, undone.commit());
        }
        EXPECT_EQ(db_.transactionDepth(), 1);
        // Five at the start, plus 10 and 11; 12 was rolled back.
        EXPECT_EQ(count(), 7);
        // This also undoes 11, although its inner transaction was committed: an inner commit is
        // final only with the outer one. The count goes from 7 back to 5.
        outer.rollback();
    }
    EXPECT_EQ(db_.transactionDepth(), 0);
    EXPECT_EQ(count(), 5);
    EXPECT_DATA_ERROR(err::NoTransaction, db_.commitTrans());
}

TEST_F(TransactionState, AnErrorKeepsTheEngineCode)
{
    try {
        addCustomer(1, QStringLiteral("Repetido"), QStringLiteral("Santos"));
        ADD_FAILURE() << "the duplicate should have been refused";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), err::DuplicateKey);
        // The extended code, 19 + 8 * 256, and not the plain SQLITE_CONSTRAINT, 19.
        EXPECT_EQ(e.engineCode(), 2067);   // SQLITE_CONSTRAINT_UNIQUE
    }
    try {
        db_.execute(QStringLiteral("SELECT Nada FROM CatFicha"));
        ADD_FAILURE() << "the unknown column should have been refused";
    } catch (const data::Error& e) {
        EXPECT_EQ(e.number(), err::UnknownColumn);
        EXPECT_EQ(e.engineCode(), 1);   // SQLITE_ERROR
    }
}

TEST_F(TransactionState, AUnitRefusedByALockIsRetriedAndThenGivenUpWithNothingHeld)
{
    // With no timeout the peer's writes fail at once if this side holds a lock, so the check
    // during the pauses cannot pass by waiting.
    peerKeepsReading(0);
    db_.setBusyTimeout(10);
    int tries = 0;
    std::vector<int> pauses;
    // The hook only records the pause and returns; it does not sleep.
    data::setLockWait([&](std::chrono::milliseconds pause) {
        pauses.push_back(int(pause.count()));
        // While this one waits it holds nothing: the other may even write.
        EXPECT_EQ(db_.transactionDepth(), 0);
        EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = Saldo + 1 WHERE Código = 1")), "ok");
    });
    try {
        data::runAtomically(db_, [&] {
            ++tries;
            // Another number for each try: 11, then 12. A row left behind by a refused try would
            // not stop the next as a duplicate, but it would show in the count below.
            addCustomer(10 + tries, QStringLiteral("Novo"), QStringLiteral("Santos"));
        }, std::chrono::milliseconds(300));
        ADD_FAILURE() << "the unit should have been given up";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    // The hook refers to locals of this test, so it must be gone before they are.
    data::setLockWait({});
    EXPECT_GE(tries, 1);
    EXPECT_FALSE(pauses.empty());   // tried again after pauses before giving up
    EXPECT_EQ(db_.transactionDepth(), 0);
    ASSERT_EQ(peer_.send(QStringLiteral("exec COMMIT")), "ok");
    EXPECT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 5");

    // Once the other is done, the same unit passes.
    data::runAtomically(db_, [&] { addCustomer(99, QStringLiteral("Enfim"), QStringLiteral("Santos")); });
    EXPECT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 6");
}
