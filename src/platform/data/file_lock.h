#pragma once

// Internal to the database layer: byte-range locks on the lock file beside
// a database. They are open file description locks (F_OFD_*): they belong
// to the descriptor, not to the process, and the kernel releases them when
// the process ends however it ends.
//
// Byte 0 tells who has the file open: every workstation holds it shared,
// exclusive use holds it alone. Byte 1 is the writers' turn: a workstation
// holds it alone from before its write transaction begins until it ends, and
// a writer that finds it taken waits in the kernel's queue of waiters, so
// that writers are served in the order they came.

#include <chrono>

namespace data::detail {

enum class LockByte { Presence = 0, WriteTurn = 1 };

// Takes, changes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) a lock at once;
// false when another descriptor's lock is in the way.
bool tryLock(int fd, LockByte byte, short type);

// Waits in the kernel's queue until the lock is granted, for at most
// `patience`; false when it did not come in time (or the descriptor cannot
// be locked).
bool waitLock(int fd, LockByte byte, short type, std::chrono::milliseconds patience);

} // namespace data::detail
