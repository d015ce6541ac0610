#pragma once

#include "platform/data/error.h"

#include <QString>
#include <chrono>
#include <functional>

namespace data {

class Database;

// How long anything waits while another workstation holds the file before
// its caller is told: every statement, reading or writing, a unit of work,
// and opening the file while another workstation uses it alone.
inline constexpr std::chrono::milliseconds kLockPatience{10000};

// The patience of this process: kLockPatience unless set. A connection takes
// it when it is made (its busy timeout), opening waits for it, and
// runAtomically keeps trying for it unless told otherwise.
std::chrono::milliseconds lockPatience();
void setLockPatience(std::chrono::milliseconds patience);

// What runs between two tries of a unit of work refused by a lock: it must
// wait about `pause` and may keep a window alive meanwhile (the
// application installs one that handles paint events). The default sleeps.
using LockWait = std::function<void(std::chrono::milliseconds pause)>;
void setLockWait(LockWait wait);

// What an opening tells while it waits for another workstation's record in
// the lock file to stand still for the stale time (a workstation that ended
// without closing): that workstation's name, as it may be shown, and the
// most it may still wait. Called on the opening's own thread a few times a
// second; false gives up: the opening fails at once (3050). Not set, or set
// empty: it waits.
using OpeningWait = std::function<bool(const QString& station, std::chrono::milliseconds most)>;
void setOpeningWait(OpeningWait wait);

namespace detail {
// The table of the units' marks (runAtomically()), the layer's own.
inline constexpr char kUnitMarks[] = "$units";
} // namespace detail

// What became of a unit of work whose commit failed.
enum class UnitOutcome {
    Saved,      // it stands in the file
    NotSaved,   // nothing of it is in the file
    Unknown,    // the file could not be read to tell
};

// Thrown by runAtomically() when a unit's commit failed and the file could
// not be read afterwards to tell whether the unit stands: the clerk is told
// so (never that it was not saved), and to look before doing it again.
class UnitOutcomeUnknown : public Error {
public:
    explicit UnitOutcomeUnknown(const Error& cause);
    UnitOutcome outcome() const { return UnitOutcome::Unknown; }
};

// Runs `work` as one all-or-nothing unit: inside a transaction that is
// committed when `work` returns and rolled back when it throws.
//
// The outermost unit knows its outcome: it writes a mark of its own inside
// itself, and when its commit fails (a disk or a share that fails at or
// after the commit point, the workstation's place lost meanwhile), the mark
// is read back from the file, opened anew where this handle can no longer
// read it: a unit that stands returns as saved, one that does not throws
// the commit's error, and one whose file cannot be read throws
// UnitOutcomeUnknown.
//
// When `work` or the commit is refused because another workstation holds
// the file (isLockError()), the transaction is rolled back, so nothing is
// held, and `work` runs again after a short pause, until `patience` has
// passed; then the last lock error is thrown, still with nothing held. Any
// other error is thrown at once, after the rollback. `work` must therefore
// be safe to run again from the start: it reads what it needs inside.
//
// Inside a transaction that is already open (a unit within a larger one)
// `work` runs in a savepoint of its own and is not retried: the outermost
// unit retries the whole.
void runAtomically(Database& db, const std::function<void()>& work);
void runAtomically(Database& db, const std::function<void()>& work, std::chrono::milliseconds patience);

} // namespace data
