#pragma once

// Internal to the database layer: byte-range locks on the lock file beside
// a database. They are open file description locks (F_OFD_*): they belong
// to the descriptor, not to the process, and the kernel releases them when
// the process ends however it ends.
//
// Byte 0 tells who has the file open: every workstation holds it shared,
// exclusive use holds it alone. Byte 1 is the writers' turn: a workstation
// holds it alone from before its write transaction begins until it ends.
//
// The kernel does not hand a released lock to its oldest waiter: whoever
// asks first after the release gets it, most often the writer that has just
// let it go. So writers line up before they ask for the turn (WriterQueue):
// each draws a ticket, numbered in the lock file's content under byte 2,
// holds the byte of its own ticket from then until its turn ends, and waits
// for the byte of the ticket before it to be let go.

#include <chrono>

namespace data::detail {

enum class LockByte { Presence = 0, WriteTurn = 1, TicketCounter = 2 };

// Takes, changes (F_RDLCK, F_WRLCK) or drops (F_UNLCK) a lock at once;
// false when another descriptor's lock is in the way.
bool tryLock(int fd, LockByte byte, short type);

// Waits in the kernel's queue until the lock is granted, for at most
// `patience`; false when it did not come in time (or the descriptor cannot
// be locked).
bool waitLock(int fd, LockByte byte, short type, std::chrono::milliseconds patience);

// One workstation's place in the writers' line, and then its turn.
class WriterQueue {
public:
    // Lines up behind the writers that asked before, then takes the turn;
    // false when it did not come within `patience` (nothing is held then).
    bool take(int fd, std::chrono::milliseconds patience);
    // Lets the turn go, and then the place in the line.
    void release(int fd);

private:
    long long place_ = -1;   // the lock byte of this writer's ticket, -1 when none
};

} // namespace data::detail
