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

#include "platform/core/held_folder.h"
#include "platform/data/file_lock.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <memory>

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

    // Enters the lock file beside the database `databaseName` of `folder`:
    // 3045 while another workstation uses the file alone past `patience`,
    // 3050 when another opening is there unseen, 3051 when the lock file
    // cannot be used.
    void enter(const core::HeldFolder& folder, const QString& databaseName, std::chrono::milliseconds patience);
    // The lock file could only be opened for reading: shared use only.
    bool readOnly() const { return readOnly_; }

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

private:
    int openAtName(int flags) const;
    bool heldAtName() const;
    void reenter(std::chrono::milliseconds patience);

    QString lockPath_;
    core::HeldFolder held_;   // the folder of the lock file
    int folder_ = -1;         // its descriptor
    QByteArray name_;   // the lock file's name in it
    int fd_ = -1;
    bool readOnly_ = false;
    int exclusiveCount_ = 0;
    int turnCount_ = 0;
    WriterQueue writers_;
    std::unique_ptr<OpeningRecord> opening_;
    OpeningRecord::Look lastLook_ = OpeningRecord::Look::Ours;
};

} // namespace data::detail
