#include "platform/data/lease.h"

#include "platform/core/file_error.h"
#include "platform/data/error.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace data::detail {

namespace {

// What is at a name, for a message.
QString whatIs(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("uma pasta");
    if (S_ISFIFO(mode))
        return QStringLiteral("um FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("um soquete");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("um dispositivo");
    return QStringLiteral("algo que não é um arquivo comum");
}

[[noreturn]] void refuseOddEntry(const QString& lockPath, mode_t mode)
{
    raise(err::CannotOpen, QStringLiteral("no lugar do arquivo de bloqueio %1 há %2: o sistema não o usa; remova-o e "
                                          "tente de novo")
                               .arg(lockPath, whatIs(mode)));
}

} // namespace

void raiseSecondName(const QString& path)
{
    raise(err::CannotOpen, QStringLiteral("%1 tem outro nome além deste (um link fixo, que pode levar ao arquivo de "
                                          "outro usuário): por segurança, o sistema não o abre")
                               .arg(path));
}

Lease::Lease() { gate_.lease = this; }

Lease::~Lease()
{
    if (place_)
        place_->shut();
    opening_.reset();
    if (fd_ >= 0)
        ::close(fd_);
}

// Opens the lock file at its name (made when missing) through the held
// folder's rule for the program's own files: a link or a second name there
// is removed as it is (the lock file is never one, and another user's file
// behind it is never written) and the file made new; anything else but a
// plain file is refused. -1 with errno when it cannot be opened.
int Lease::openAtName(int flags) const
{
    const int fd = held_.openSoleOrAnew(QFile::decodeName(name_), flags);
    if (fd < 0 && errno == EINVAL) {
        struct stat st {};
        ::fstatat(folder_, name_.constData(), &st, AT_SYMLINK_NOFOLLOW);
        refuseOddEntry(lockPath_, st.st_mode);
    }
    return fd;
}

void Lease::enter(const core::HeldFolder& folder, const QString& databaseName, std::chrono::milliseconds patience)
{
    const QString lockName = databaseName + QStringLiteral(".lock");
    held_ = folder;
    lockPath_ = folder.filePath(lockName);
    name_ = QFile::encodeName(lockName);
    folder_ = folder.isOpen() ? folder.descriptor() : -1;
    patience_ = patience;
    if (folder_ >= 0)
        fd_ = openAtName(O_RDWR | O_CREAT);
    // A workstation that cannot write the lock file could leave no record
    // there: the others would not know it reads, and write beside it.
    if (fd_ < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        raise(err::CannotOpen, unusableLockFileMessage(lockPath_));
    if (fd_ < 0)
        raise(err::CannotOpen, QStringLiteral("não foi possível abrir o arquivo de bloqueio %1: o arquivo %2")
                                   .arg(lockPath_, core::systemCause(errno)));
    if (!waitLock(fd_, LockByte::Presence, F_RDLCK, patience))
        raise(err::HeldExclusively);
    // Whether the locks reach the other workstations is known from their
    // records, before anything of the file is read.
    opening_ = std::make_unique<OpeningRecord>();
    opening_->enter(fd_, folder_, name_, lockPath_);
    place_ = std::make_shared<ShopPlace>(folder, databaseName, &gate_);
}

bool Lease::pass() noexcept
{
    if (shut_)
        return false;
    if (!opening_)
        return true;   // not entered yet: nothing of the file is open
    const OpeningRecord::Look look = opening_->pass();
    return look == OpeningRecord::Look::Ours || settle(look);
}

bool Lease::confirm() noexcept
{
    if (shut_ || !opening_)
        return pass();
    OpeningRecord::Look look = OpeningRecord::Look::Unreadable;
    try {
        look = opening_->look(false);
    } catch (...) {
    }
    return look == OpeningRecord::Look::Ours ? pass() : settle(look);
}

bool Lease::settle(OpeningRecord::Look look) noexcept
{
    if (look == OpeningRecord::Look::NameLost && turnCount_ == 0 && exclusiveCount_ == 0) {
        // The lock file at the name is another: entered as an opening
        // enters, and the file looked at again before the next write.
        try {
            reenter(patience_);
            reenteredAtGate_ = true;
            refusal_.reset();
            return true;
        } catch (const Error& e) {
            refusal_ = e;
        } catch (...) {
            refusal_ = Error(err::CannotLock, unusableLockFileMessage(lockPath_));
        }
        return false;
    }
    if (look == OpeningRecord::Look::NameLost) {
        // Under a write turn or exclusive use: refused, as its commit would be.
        try {
            opening_->refuse(look);
        } catch (const Error& e) {
            refusal_ = e;
        }
        return false;
    }
    shut_ = true;
    shutBy_ = look;
    return false;
}

void Lease::refuseRefused()
{
    if (refusal_ && !shut_) {
        const Error e = *refusal_;
        refusal_.reset();
        throw e;
    }
}

void Lease::refuseShut() const
{
    if (refusal_ && !shut_)
        throw *refusal_;
    opening_->refuse(shutBy_);
}

// The name still leads to the lock file held, and to no other name.
bool Lease::heldAtName() const { return held_.isAt(fd_, QFile::decodeName(name_)); }

// Enters the lock file now at the name, as an opening does, and lets the
// one held before go.
void Lease::reenter(std::chrono::milliseconds patience)
{
    const int fd = openAtName(O_RDWR | O_CREAT);
    if (fd < 0)
        raise(err::CannotOpen, QStringLiteral("não foi possível abrir o arquivo de bloqueio %1: o arquivo %2")
                                   .arg(lockPath_, core::systemCause(errno)));
    auto opening = std::make_unique<OpeningRecord>();
    if (opening_)
        opening->succeed(*opening_);
    try {
        if (!waitLock(fd, LockByte::Presence, F_RDLCK, patience))
            raise(err::HeldExclusively);
        opening->enter(fd, folder_, name_, lockPath_);
    } catch (...) {
        opening.reset();
        ::close(fd);
        throw;
    }
    opening_ = std::move(opening);
    ::close(fd_);
    fd_ = fd;
    lastLook_ = OpeningRecord::Look::Ours;
}

void Lease::takeExclusive()
{
    if (exclusiveCount_ == 0) {
        if (opening_->placeLost())
            opening_->refuse(OpeningRecord::Look::PlaceLost);
        if (!tryLock(fd_, LockByte::Presence, F_WRLCK))
            raise(err::FileInUse, lockPath_.chopped(5));
        // Alone as far as the locks say: but the lock file may no longer be
        // the one at the name, and another opening whose locks do not reach
        // this workstation may still be there.
        try {
            if (const auto look = opening_->look(false); look != OpeningRecord::Look::Ours)
                opening_->refuse(look);
            opening_->refuseUnseen(OpeningRecord::moveWatch());
            opening_->mark();
        } catch (...) {
            tryLock(fd_, LockByte::Presence, F_RDLCK);
            throw;
        }
    }
    ++exclusiveCount_;
}

void Lease::releaseExclusive()
{
    if (exclusiveCount_ > 0 && --exclusiveCount_ == 0)
        tryLock(fd_, LockByte::Presence, F_RDLCK);
}

bool Lease::takeTurn(std::chrono::milliseconds patience)
{
    bool reentered = std::exchange(reenteredAtGate_, false);
    if (turnCount_ == 0) {
        if (opening_->placeLost())
            opening_->refuse(OpeningRecord::Look::PlaceLost);
        if (exclusiveCount_ == 0 && !heldAtName()) {
            reenter(patience);
            reentered = true;
        }
        if (!writers_.take(fd_, patience))
            raise(err::LockedWrite);
        try {
            opening_->mark();
        } catch (...) {
            writers_.release(fd_);
            throw;
        }
    }
    ++turnCount_;
    return reentered;
}

void Lease::releaseTurn()
{
    if (turnCount_ > 0 && --turnCount_ == 0)
        writers_.release(fd_);
}

bool Lease::commitAllowed()
{
    // A commit under the writers' turn or exclusive use goes ahead only
    // while the lock file at the name is the one held, this opening's slot
    // is its own and its mark is still the one there: another opening that
    // took the turn meanwhile did not see this one's locks.
    if (turnCount_ == 0 && exclusiveCount_ == 0)
        return true;
    lastLook_ = opening_->look(true);
    return lastLook_ == OpeningRecord::Look::Ours;
}

void Lease::refuseCommit() const { opening_->refuse(lastLook_); }

void Lease::checkBeforeReplace()
{
    if (exclusiveCount_ == 0)
        return;
    if (const auto look = opening_->look(true); look != OpeningRecord::Look::Ours)
        opening_->refuse(look);
}

void Lease::refuseUnseen()
{
    if (opening_)
        opening_->refuseUnseen(OpeningRecord::moveWatch());
}

} // namespace data::detail
