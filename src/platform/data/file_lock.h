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
//
// A share may not carry these locks from one workstation to another. So
// every opening also writes a record of its own in the lock file's content
// (OpeningRecord) and holds the lock byte of its record's slot: a record
// still fresh whose slot's byte nobody holds is another workstation whose
// locks do not reach this one, and the file is refused. The holder of the
// writers' turn or of exclusive use writes its mark in the content too, and
// reads it back before it commits or replaces the file.

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

struct flock;

namespace data::detail {

enum class LockByte { Presence = 0, WriteTurn = 1, TicketCounter = 2 };

// The calls that take, test and drop the locks (fcntl with F_OFD_SETLK,
// F_OFD_SETLKW or F_OFD_GETLK). A test puts another in its place to stand
// for a share whose locks do not reach the other workstations.
using LockCall = int (*)(int fd, int command, struct ::flock* range);
extern LockCall lockCall;

// How long a record not refreshed still counts as an opening (one that
// ended without closing the file keeps others out that long); the record of
// an open one is refreshed every sixth of it. Tests shorten it.
inline constexpr std::chrono::milliseconds kStaleAfter{30000};
std::chrono::milliseconds staleAfter();
void setStaleAfter(std::chrono::milliseconds after);

// The name other workstations read in this one's record (the machine's
// name unless set; a test sets another to stand for a second machine).
QString machineName();
void setMachineName(const QString& name);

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

// This opening's record in the lock file, and the look at the others'.
class OpeningRecord {
public:
    OpeningRecord();
    ~OpeningRecord();
    OpeningRecord(const OpeningRecord&) = delete;
    OpeningRecord& operator=(const OpeningRecord&) = delete;

    // Refuses the file (3050, with the reason) when another opening's
    // record is fresh while nobody holds its slot; then, when the lock file
    // can be written, takes a free slot, writes this opening's record in it
    // and keeps it fresh from a thread of its own until leave().
    void enter(int fd, bool writable);
    // Stops refreshing and clears the record (before the descriptor closes).
    void leave();

    // The name of another opening whose record is fresh while nobody holds
    // its slot: its locks do not reach this workstation.
    std::optional<QString> unseenOpening() const;
    // Raises 3050 when there is such an opening.
    void refuseUnseen() const;

    // The mark of the holder of the writers' turn or of exclusive use:
    // written when either is taken (one write), and read back before a
    // commit or a replacement of the file (one read). markHeld() is false
    // when another opening has written its own mark since.
    void mark();
    bool markHeld() const;
    // Raises 3050 naming the opening whose mark is there now.
    [[noreturn]] void refuseOverrun() const;

private:
    struct Found;
    std::optional<Found> findUnseen(quint64 markedBy) const;
    void refresh();
    void refreshing(std::chrono::milliseconds every);

    int fd_ = -1;
    int slot_ = -1;
    quint64 id_ = 0;
    quint64 marks_ = 0;   // marks written by this opening
    std::chrono::steady_clock::time_point refreshedAt_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool leaving_ = false;
    std::thread refresher_;
};

// The text of the refusal: the share of the data folder does not lock
// between workstations, `other` has the file open.
QString unlockedShareMessage(const QString& other);

} // namespace data::detail
