// What the layer says of its transactions always agrees with SQLite, also
// after errors, and a transaction object cannot be misused.

#include "fixture.h"
#include "support/peer.h"

using data::Value;
using testing_support::Peer;
namespace err = data::err;

class TransactionState : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 5; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"));
    }
    QString openPeer() { return peer_.send(QStringLiteral("open %1 shared").arg(path_)); }
    Peer peer_{QStringLiteral(QUELVO_DATA_PEER)};
};

TEST_F(TransactionState, ADefinitionChangeRefusedAtCommitLeavesNoTransactionOpen)
{
    ASSERT_EQ(openPeer(), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("timeout 100")), "ok");
    // The other workstation reads inside a transaction: it keeps a read lock.
    ASSERT_EQ(peer_.send(QStringLiteral("exec BEGIN")), "ok");
    ASSERT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 5");

    db_.setBusyTimeout(100);
    try {
        db_.addField(QStringLiteral("CatFicha"), data::field(QStringLiteral("Limite"), data::FieldType::Double));
        ADD_FAILURE() << "the definition change should have been refused";
    } catch (const data::Error& e) {
        EXPECT_TRUE(data::isLockError(e.number())) << e.what();
    }
    EXPECT_EQ(db_.transactionDepth(), 0);
    EXPECT_FALSE(db_.fieldExists(QStringLiteral("CatFicha"), QStringLiteral("Limite")));
    ASSERT_EQ(peer_.send(QStringLiteral("exec COMMIT")), "ok");

    // Nothing is held: the other workstation writes, and this one's writes are stored.
    EXPECT_EQ(peer_.send(QStringLiteral("exec UPDATE CatFicha SET Saldo = 7 WHERE Código = 1")), "ok");
    addCustomer(6, QStringLiteral("Novo"), QStringLiteral("Santos"));
    EXPECT_EQ(peer_.send(QStringLiteral("scalar SELECT count(*) FROM CatFicha")), "ok 6");
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT Saldo FROM CatFicha WHERE Código = 1")), Value(7.0));
}
