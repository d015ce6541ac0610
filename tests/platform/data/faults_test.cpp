// Writes that fail on the disk at any step: an all-or-nothing unit leaves
// the file exactly as it was, and the layer's state agrees with SQLite's.

#include "faulty_vfs.h"
#include "fixture.h"

#include "platform/data/atomic.h"

#include <cstdio>

using data::Value;
using testing_support::FaultyDisk;
namespace err = data::err;

class FaultyWrites : public DataTest {
protected:
    void SetUp() override
    {
        createCustomers();
        for (int i = 1; i <= 20; ++i)
            addCustomer(i, QStringLiteral("Cliente %1").arg(i), QStringLiteral("Santos"), i);
        // From here on the file goes through the faulty disk.
        db_.close();
        disk_ = std::make_unique<FaultyDisk>();
        db_ = data::Database::open(path_);
    }
    void TearDown() override
    {
        db_.close();
        disk_.reset();
    }

    QString contents()
    {
        return db_.scalar(QStringLiteral("SELECT group_concat(r, ';') FROM (SELECT Código || ':' || Nome || ':' || "
                                         "Saldo AS r FROM CatFicha ORDER BY Código)"))
            .toString();
    }

    // A unit of several steps: new rows, changed rows, a deleted row.
    void work()
    {
        for (int i = 100; i < 130; ++i)
            addCustomer(i, QStringLiteral("Novo %1").arg(i), QStringLiteral("Bauru"), 1);
        db_.execute(QStringLiteral("UPDATE CatFicha SET Saldo = Saldo * 2 WHERE Código <= 10"));
        auto rs = db_.openTable(QStringLiteral("CatFicha"));
        rs.setIndex(QStringLiteral("iCódigo"));
        rs.seek(u"=", {15});
        rs.deleteCurrent();
    }

    std::unique_ptr<FaultyDisk> disk_;
};

TEST_F(FaultyWrites, AUnitThatFailsAtAnyStepLeavesTheFileAsItWas)
{
    const QString before = contents();
    bool passed = false;
    int failedSteps = 0;
    for (int step = 1; step < 200 && !passed; ++step) {
        SCOPED_TRACE(step);
        disk_->failFrom(step, step % 2 ? FaultyDisk::Fault::IoError : FaultyDisk::Fault::DiskFull);
        try {
            data::runAtomically(db_, [&] { work(); }, std::chrono::milliseconds(0));
            passed = true;
        } catch (const data::Error& e) {
            EXPECT_TRUE(e.number() == err::DiskError || e.number() == err::NoTransaction) << e.what();
        }
        disk_->heal();
        // No transaction is left open, in the layer or in SQLite.
        EXPECT_EQ(db_.transactionDepth(), 0);
        db_.beginTrans();
        db_.rollback();
        if (!passed) {
            ASSERT_EQ(contents(), before);
            ++failedSteps;
        }
    }
    ASSERT_TRUE(passed);
    EXPECT_GT(failedSteps, 5);   // the unit wrote in several steps, and each one failed once
    EXPECT_NE(contents(), before);
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha")), Value(49));
    EXPECT_TRUE(db_.checkIntegrity());
}

TEST_F(FaultyWrites, AfterSQLiteRolledBackByItselfNothingIsWrittenOutsideTheTransaction)
{
    const QString before = contents();
    int refusedSteps = 0;
    for (int step = 1; step < 200; ++step) {
        SCOPED_TRACE(step);
        data::Transaction outer(db_);
        addCustomer(200, QStringLiteral("Fora"), QStringLiteral("Santos"));
        disk_->failFrom(step, FaultyDisk::Fault::DiskFull);
        bool failed = false;
        try {
            data::Transaction inner(db_);
            work();
            inner.commit();
            outer.commit();
        } catch (const data::Error&) {
            failed = true;
        }
        disk_->heal();
        if (!failed)
            break;
        // Whatever SQLite did, the caller is still inside its transaction:
        // either it still holds, or every statement is refused until the
        // caller rolls back.
        EXPECT_EQ(db_.transactionDepth(), 1);
        try {
            addCustomer(201, QStringLiteral("Depois"), QStringLiteral("Santos"));
        } catch (const data::Error& e) {
            EXPECT_EQ(e.number(), err::NoTransaction);
            ++refusedSteps;
        }
        outer.rollback();
        EXPECT_EQ(db_.transactionDepth(), 0);
        ASSERT_EQ(contents(), before);
    }
    EXPECT_EQ(db_.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código IN (200, 201)")), Value(1));
    std::printf("steps refused after SQLite rolled back by itself: %d\n", refusedSteps);
}
