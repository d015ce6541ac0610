#pragma once

// Internal to the database layer: a connection's hold on the lock file
// beside its database (file_lock.h says what its bytes, locks and records
// are).
//
// Entering: the lock file is opened at its name through its folder (never
// through a link; a link there is removed, anything else but a plain file
// is refused and named), its presence lock taken shared, waiting behind
// exclusive use as long as an opening waits, and this opening recorded
// (OpeningRecord): its record written and synced in a slot of its own, then
// every record read again from the share, not from this workstation's cache;
// another opening whose record moves while its lock is not seen refuses the
// file, one whose record stood still for the stale time ended.
//
// The writers' turn and exclusive use are counted here; taking either
// writes this opening's mark. Before every commit (the engine's commit hook)
// and before the file is replaced, the share is read again: the name must
// still lead to the lock file whose locks are held (same device and inode),
// this opening's slot must still hold its id and the mark must be its own;
// otherwise nothing is committed or replaced. A lease whose name leads
// elsewhere (the lock file removed, replaced, made a link) enters the file
// at the name again before its next write turn, waiting as an opening
// waits; exclusive use is refused until then. One whose slot another
// opening holds (it stood still past the stale time) writes nothing more.
//
// The lease is also the gate under the engine: the shop's file layer
// (shop_files.h), which alone reaches the database file and its journal,
// passes it before every read, write, truncation, sync and lock taken on
// either file, and before the journal's opening and removal; letting go of
// a lock or stepping down from one always passes. A call goes ahead only
// while this opening's place was confirmed within T = leaseBound() on this
// workstation's own clock that counts the time it stood paused or
// suspended (leaseClock); a confirmation is a look that found this
// opening's slot and id in the lock file at its name, followed by a move of
// its counter that the share took, and it counts from the clock's reading
// before the look. The counter's own thread confirms every bump interval
// B = staleAfter() / 6; an older confirmation (the workstation stood still,
// or the share did not answer) is renewed by the call itself before it goes
// on. A place lost, a look or a move the share refused, shuts the gate: the
// call fails, the connection closes its engine handle and refuses every
// later statement (3050) until the file is opened anew. A name that leads
// to another lock file is entered again at the call, as at a write turn.
//
// The arithmetic: another opening takes a still record's slot only after
// watching its counter stand still for S = staleAfter() on its own clock,
// counted from when it saw the last move, which landed after this opening's
// last confirmation began. So it enters no sooner than S after that
// confirmation, while this opening's calls stop T after it: with
// S = 30 s, T = S / 2 = 15 s, B = 5 s, they leave a margin S - T - B = 10 s
// (for a bump that lands up to B after the look, clocks that run at
// slightly different rates, and the others' reading interval). What is
// left: the instant between the gate's reading of the clock and the system
// call it lets through (a pause there lets that one call reach the file
// late), and a resumption in the instant another opening clears this one's
// record (between its last look at it and its write). Through a share,
// each write and truncation of the file and its journal is followed by a
// sync that passes the gate again, so a write has reached the server when
// its call returns, and each change of the file is preceded by a look at
// the share that finds this opening's place (confirm()), so a share that
// stalls holds the next change at its look, before anything of it is
// handed over: what is left is the one write in flight at the instant the
// share stalls, handed to its client but not yet at the server, which lands
// when the stall ends, however late (a journal's lands in the journal the
// workstation that came in meanwhile replayed and removed). A share that
// carries the workstations' locks (so that none ever waits another out) is
// the sure road.

#include "platform/core/held_folder.h"
#include "platform/data/engine_files.h"
#include "platform/data/error.h"
#include "platform/data/file_lock.h"
#include "platform/data/shop_files.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>
#include <optional>

namespace data::detail {

// Refuses the file at `path`, a second name (a hard link) of a file that
// may be another user's.
[[noreturn]] void raiseSecondName(const QString& path);

class Lease {
public:
    Lease();
    ~Lease();
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;

    // Enters the lock file beside the database `databaseName` of `folder`
    // and puts the gate under the engine's calls on the file: 3356 while
    // another workstation uses the file alone past `patience`, 3050 when
    // another opening is there unseen, 3051 when the lock file cannot be
    // written (naming it: nothing is written without a record).
    void enter(const core::HeldFolder& folder, const QString& databaseName, std::chrono::milliseconds patience);
    // Never: a lock file that cannot be written refuses the opening.
    bool readOnly() const { return false; }

    // The gate (above): true when a call of the engine may reach the file.
    bool pass() noexcept;
    // The gate once the place is confirmed at the share now (one look),
    // whatever the last confirmation's age: before each write through a
    // share.
    bool confirm() noexcept;
    // The gate was shut: the file must be opened anew; refuseShut() raises
    // why (3050).
    bool shut() const { return shut_; }
    [[noreturn]] void refuseShut() const;
    // Raises why the gate last refused a call without shutting (the lock
    // file at the name could not be entered again), once.
    void refuseRefused();

    // Exclusive use of the file (3045 when another opening holds it, 3050
    // when another may be there unseen or the lock file is not the one
    // held). Counted: released with the last holder.
    void takeExclusive();
    void releaseExclusive();
    bool exclusive() const { return exclusiveCount_ > 0; }

    // The writers' turn, waiting behind the writers that came first for at
    // most `patience` (3260 then). True when the lock file was entered again
    // at its name first: the database file may have been replaced meanwhile.
    bool takeTurn(std::chrono::milliseconds patience);
    void releaseTurn();

    // Whether a commit may go ahead now (read from the share); when not,
    // refuseCommit() raises why.
    bool commitAllowed();
    [[noreturn]] void refuseCommit() const;
    // Raises unless exclusive use still holds the lock file at its name,
    // its mark and its slot, before the file is replaced.
    void checkBeforeReplace();
    // Raises 3050 when another opening is there unseen (what a file that
    // reads as damaged may be the doing of).
    void refuseUnseen();

    // The shop's file as the engine's file layer reaches it, behind this
    // lease's gate (shut when the lease goes).
    const std::shared_ptr<ShopPlace>& place() const { return place_; }

private:
    struct Gate : FileGate {
        Lease* lease = nullptr;
        bool pass() noexcept override { return lease->pass(); }
        bool confirm() noexcept override { return lease->confirm(); }
    };
    // What the gate does with a look that did not find this opening's
    // place: false, the gate shut unless the lock file at the name could
    // be entered again.
    bool settle(OpeningRecord::Look look) noexcept;
    int openAtName(int flags) const;
    bool heldAtName() const;
    void reenter(std::chrono::milliseconds patience);

    QString lockPath_;
    core::HeldFolder held_;   // the folder of the lock file
    int folder_ = -1;         // its descriptor
    QByteArray name_;   // the lock file's name in it
    int fd_ = -1;
    std::chrono::milliseconds patience_ {0};
    int exclusiveCount_ = 0;
    int turnCount_ = 0;
    WriterQueue writers_;
    std::unique_ptr<OpeningRecord> opening_;
    OpeningRecord::Look lastLook_ = OpeningRecord::Look::Ours;
    bool shut_ = false;
    OpeningRecord::Look shutBy_ = OpeningRecord::Look::Ours;
    std::optional<Error> refusal_;   // why the gate's own entry at the name failed
    bool reenteredAtGate_ = false;
    Gate gate_;
    std::shared_ptr<ShopPlace> place_;
};

} // namespace data::detail
