// A unit of work whose commit fails is told as the file has it: saved only
// when it stands there, not saved only when nothing of it does, and
// otherwise that it cannot be told; never "not saved" for a unit on file.

#include "faulty_vfs.h"
#include "fixture.h"
#include "platform/data/atomic.h"

#include <climits>
#include <functional>
#include <iterator>
#include <string>

namespace {

enum class Told { Saved, NotSaved, Unknown };

class UnitOutcomes : public DataTest {
protected:
    void SetUp() override { closedWithCustomers(5); }

    // Saves customer `code` as one unit; what the clerk would be told.
    Told save(data::Database& db, int code)
    {
        try {
            data::runAtomically(db, [&] {
                db.execute(QStringLiteral("INSERT INTO CatFicha (Código, Nome) VALUES (?, 'novo')"), {code});
                db.execute(QStringLiteral("UPDATE CatFicha SET Saldo = Saldo + 1 WHERE Código <= 5"));
            });
            return Told::Saved;
        } catch (const data::UnitOutcomeUnknown&) {
            return Told::Unknown;
        } catch (const data::Error&) {
            return Told::NotSaved;
        }
    }
    // Whether customer `code` is on file, read by a handle opened anew.
    bool onFile(int code)
    {
        data::Database db = data::Database::open(path_);
        EXPECT_TRUE(db.checkIntegrity());
        return db.scalar(QStringLiteral("SELECT count(*) FROM CatFicha WHERE Código = ?"), {code}).toInt() == 1;
    }
};

// Each write, sync and truncation of a save's commit (of the file and of its
// journal) failing in turn, the journal's removal failing or its answer
// lost, the lock's release answered with a failure: every unit told saved is
// on file, every unit told not saved is not, and the file is sound.
TEST_F(UnitOutcomes, EveryFailureOfACommitIsToldAsTheFileHasIt)
{
    testing_support::FaultyDisk disk;
    int steps = 0;
    {
        data::Database db = data::Database::open(path_);
        disk.failFrom(INT_MAX);
        ASSERT_EQ(save(db, 100), Told::Saved);
        steps = disk.steps();
        disk.heal();
    }
    ASSERT_GT(steps, 3);
    // Besides each step: the journal's removal failing, done but its answer
    // lost, and the lock let go of but its answer lost.
    const std::function<void()> seams[] = {
        [&] { disk.failRemovals(); },
        [&] { disk.loseRemovalAnswers(); },
        [&] { disk.loseUnlockAnswers(); },
    };
    const int kSeams = int(std::size(seams));
    int told[3] = {};
    for (int n = -kSeams; n <= steps; ++n) {
        if (n == 0)
            continue;
        SCOPED_TRACE(n < 0 ? "seam " + std::to_string(n + kSeams) : "step " + std::to_string(n));
        const int code = 200 + n + kSeams;
        Told outcome;
        {
            data::Database db = data::Database::open(path_);
            if (n < 0)
                seams[n + kSeams]();
            else
                disk.failOnce(n);
            outcome = save(db, code);
            disk.heal();
        }
        ++told[int(outcome)];
        if (outcome == Told::Saved)
            EXPECT_TRUE(onFile(code));
        if (outcome == Told::NotSaved)
            EXPECT_FALSE(onFile(code));
    }
    // Most failures leave a clear answer.
    EXPECT_GT(told[int(Told::Saved)] + told[int(Told::NotSaved)], steps / 2);
}

} // namespace
