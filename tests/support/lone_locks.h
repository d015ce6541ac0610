#pragma once

#include "platform/data/file_lock.h"

#include <fcntl.h>
#include <sys/mman.h>

namespace testing_support {

// The lock calls of a workstation on a share that does not carry locks
// between workstations: every lock this process takes from now on is taken
// on a file of its own, which no other process sees (the locks it took
// before stay where they are).
inline int loneLock(int, int command, struct ::flock* range)
{
    static const int own = ::memfd_create("lone-locks", MFD_CLOEXEC);
    return ::fcntl(own, command, range);
}

// For one span of a test: this process's locks stay its own.
class LoneLocks {
public:
    LoneLocks() : before_(data::detail::lockCall) { data::detail::lockCall = loneLock; }
    ~LoneLocks() { data::detail::lockCall = before_; }
    LoneLocks(const LoneLocks&) = delete;
    LoneLocks& operator=(const LoneLocks&) = delete;

private:
    data::detail::LockCall before_;
};

} // namespace testing_support
