#include "platform/data/atomic.h"

#include "platform/data/database.h"
#include "platform/data/error.h"

#include <thread>

namespace data {

namespace {

LockWait& lockWait()
{
    static LockWait wait;
    return wait;
}

void pauseFor(std::chrono::milliseconds pause)
{
    if (lockWait())
        lockWait()(pause);
    else
        std::this_thread::sleep_for(pause);
}

} // namespace

void setLockWait(LockWait wait) { lockWait() = std::move(wait); }

namespace {
std::chrono::milliseconds& patienceSetting()
{
    static std::chrono::milliseconds patience = kLockPatience;
    return patience;
}
} // namespace

std::chrono::milliseconds lockPatience() { return patienceSetting(); }
void setLockPatience(std::chrono::milliseconds patience) { patienceSetting() = patience; }

void runAtomically(Database& db, const std::function<void()>& work) { runAtomically(db, work, lockPatience()); }

void runAtomically(Database& db, const std::function<void()>& work, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const bool outermost = db.transactionDepth() == 0;
    const auto deadline = Clock::now() + patience;
    std::chrono::milliseconds pause{20};
    for (;;) {
        try {
            Transaction t(db);
            work();
            t.commit();
            return;
        } catch (const Error& e) {
            // The transaction has been rolled back by now (its destructor).
            if (!outermost || !isLockError(e.number()) || Clock::now() + pause >= deadline)
                throw;
        }
        pauseFor(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds{250});
    }
}

} // namespace data
