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
// that moves while nobody holds its slot's byte is another workstation
// whose locks do not reach this one, and the file is refused. The holder of
// the writers' turn or of exclusive use writes its mark in the content too,
// and reads it back from the share before it commits or replaces the file.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <sys/stat.h>

struct flock;

namespace data::detail {

enum class LockByte { Presence = 0, WriteTurn = 1, TicketCounter = 2 };

// The calls that take, test and drop the locks (fcntl with F_OFD_SETLK,
// F_OFD_SETLKW or F_OFD_GETLK). A test puts another in its place to stand
// for a share whose locks do not reach the other workstations.
using LockCall = int (*)(int fd, int command, struct ::flock* range);
extern LockCall lockCall;

// How long a record whose counter has not moved still counts as an
// opening, on the reader's own clock (one that ended without closing keeps
// the others out that long); an open one moves its counter every sixth of
// it. Tests shorten it.
inline constexpr std::chrono::milliseconds kStaleAfter{30000};
std::chrono::milliseconds staleAfter();
void setStaleAfter(std::chrono::milliseconds after);

// The name other workstations read in this one's record (the machine's
// name unless set; a test sets another to stand for a second machine).
QString machineName();
void setMachineName(const QString& name);

// The clock an opening's confirmations of its place are kept on: the time
// since the machine started, counting the time it stood paused or suspended
// (CLOCK_BOOTTIME). A test puts a clock of its own in its place.
using LeaseClock = std::chrono::nanoseconds (*)();
extern std::atomic<LeaseClock> leaseClock;
std::chrono::nanoseconds bootClock();
// How long a confirmation of an opening's place lets the engine's calls
// reach the file (half the stale time: lease.h says why).
std::chrono::milliseconds leaseBound();

// A name read from the lock file, as it may be shown: letters, digits,
// punctuation, symbols and plain spaces only (no control, format, line or
// paragraph separator, tag or unpaired surrogate), at most 40 of them.
QString shownName(const QString& name);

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
//
// Every opening writes a record in a slot of its own (chosen from its
// random id, past the slots in use), syncs it, and only then reads all the
// records again, from the share itself: through a descriptor kept for
// reading with O_DIRECT (on a local folder through the cache, which is the
// file there), the name looked at in the folder first; where a share's
// client refuses O_DIRECT, through a descriptor opened afresh at the name
// each time, never through the page cache of the descriptor held. Of two
// openings at one instant, each writes before it reads, so at least one sees
// the other. A record whose slot's lock is held is seen through the locks;
// one whose lock is not is judged by its counter, which its opening moves
// every sixth of the stale time: a counter seen moving is an opening whose
// locks do not reach this workstation (the file is refused: the share does
// not lock), one that has stood still for the stale time, measured on this
// workstation's clock, is an opening that ended (its slot is cleared). No
// two machines' clocks are ever compared.
//
// An opening that finds another's id in its own slot was judged ended (it
// stood still, paused, past the stale time) and has lost its place: it
// writes nothing more, and every commit it tries is refused.
class OpeningRecord {
public:
    OpeningRecord();
    ~OpeningRecord();
    OpeningRecord(const OpeningRecord&) = delete;
    OpeningRecord& operator=(const OpeningRecord&) = delete;

    // `fd` is the lock file held (open for writing), `folder` its folder
    // (held too), `name` its name in it and `lockPath` its path for the
    // messages. Records this opening first (3051 naming the lock file when
    // the record cannot be written and synced: nothing is written without
    // one), refuses the file (3050, with the reason) while another opening
    // is there unseen, and moves its counter from a thread of its own until
    // leave().
    void enter(int fd, int folder, const QByteArray& name, const QString& lockPath);
    // Stops the counter and clears the record (before the descriptor
    // closes); a place lost is left to the opening that has it now.
    void leave();
    // Called before enter(): `former` is this workstation's own opening of
    // the lock file held before (one removed or replaced, by a copy
    // perhaps): a record of its id there is cleared, not waited out.
    void succeed(const OpeningRecord& former) { former_ = former.id_; }

    // Raises 3050 when another opening is there whose locks do not reach
    // this workstation, or one that ended is still counted (watching the
    // records for at most `watch` to tell which).
    void refuseUnseen(std::chrono::milliseconds watch = std::chrono::milliseconds(0));
    // How long an opening watches a record before it can tell whether it
    // moves.
    static std::chrono::milliseconds moveWatch();

    // What a look at the share found, before a commit or a replacement of
    // the file.
    enum class Look { Ours, NameLost, PlaceLost, MarkLost, Unreadable };
    // The mark of the holder of the writers' turn or of exclusive use:
    // written when either is taken (one write; 3050 naming the lock file as
    // the cause when it cannot be written), and looked at before a commit or
    // a replacement (one read of the share), with the lock file at the name
    // and this opening's slot.
    void mark();
    Look look(bool marked) const;
    // Raises 3050 with what `why` means for the clerk.
    [[noreturn]] void refuse(Look why) const;
    bool placeLost() const { return placeLost_; }

    // The gate under the engine: Ours while this opening's place was
    // confirmed within leaseBound() on leaseClock (its counter moved by a
    // write the share took, after a look that found its slot and its id
    // in the lock file at its name); an older confirmation is renewed first.
    // Otherwise what the renewal found: NameLost, PlaceLost or Unreadable
    // (the share could not be read or written).
    Look pass();

private:
    struct Watch;
    void claim();
    void clearSlot(int slot, quint64 id, quint64 counter);
    void moving(std::chrono::milliseconds every);
    Look move();
    void losePlace(std::chrono::nanoseconds lastConfirmed) const;

    int fd_ = -1;
    int folder_ = -1;
    QByteArray name_;
    QString lockPath_;
    int reader_ = -1;   // the lock file held, for reading it as the share has it
    struct stat held_ {};   // the lock file held: its device and inode
    int slot_ = -1;
    quint64 id_ = 0;
    quint64 former_ = 0;   // the id of this workstation's opening before
    quint64 counter_ = 0;
    quint64 marks_ = 0;   // marks written by this opening
    mutable std::atomic<bool> placeLost_ = false;
    // The place was lost after this opening's clock showed it had stood
    // still (no confirmation for longer than leaseBound()), not while it
    // went on.
    mutable std::atomic<bool> stoodStill_ = false;
    // The last confirmation of the place, on leaseClock, taken before the
    // look that made it.
    std::atomic<std::chrono::nanoseconds::rep> confirmedAt_ = 0;
    std::unique_ptr<Watch> watch_;   // what was seen of the other slots, and when
    std::mutex mutex_;
    std::condition_variable wake_;
    bool leaving_ = false;
    std::thread mover_;
};

// The text of the refusal: the share of the data folder does not lock
// between workstations, `other` has the file open.
QString unlockedShareMessage(const QString& other);
// The text of the refusal: the lock file at `lockPath` cannot be written
// (or read), and without it nothing is written to the database.
QString unusableLockFileMessage(const QString& lockPath);
// The text of the refusal: `other` ended without closing the file and
// still counts for `wait`.
QString endedOpeningMessage(const QString& other, std::chrono::milliseconds wait);

} // namespace data::detail
