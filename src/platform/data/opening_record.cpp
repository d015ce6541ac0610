#include "platform/data/file_lock.h"

#include "platform/data/atomic.h"
#include "platform/data/error.h"
#include "platform/core/file_error.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>
#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <ctime>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>
#include <vector>

namespace data::detail {

namespace {

using Clock = std::chrono::steady_clock;

// The lock file's content: the ticket counter (bytes 0-7), the mark of the
// holder of the turn or of exclusive use (its opening's id and the number of
// its mark, bytes 64-79), and the openings' records, one slot of kRecordSize
// bytes each from kFirstRecord. The lock byte of slot i is kFirstSlotLock + i.
constexpr off_t kMarkAt = 64;
constexpr off_t kFirstRecord = 1024;
constexpr int kSlots = 64;
constexpr off_t kRecordSize = 128;
constexpr off_t kFirstSlotLock = off_t(1) << 20;
// What is read from the share: the mark and every record, in whole blocks
// (as O_DIRECT reads them).
constexpr size_t kBlock = 4096;
constexpr size_t kShareSpan = (size_t(kFirstRecord + kSlots * kRecordSize) + kBlock - 1) / kBlock * kBlock;

// A record: kRecordTag, the opening's id, its counter, its process, the key
// of its machine's running system, and the machine's name (UTF-8, up to the
// end of the slot).
constexpr char kRecordTag[8] = {'A', 'B', 'E', 'R', 'T', 'U', 'R', 'A'};
constexpr off_t kIdAt = 8, kCounterAt = 16, kProcessAt = 24, kSystemAt = 32, kNameAt = 40;

std::chrono::milliseconds& staleSetting()
{
    static std::chrono::milliseconds after = kStaleAfter;
    return after;
}

QString& machineSetting()
{
    static QString name = QSysInfo::machineHostName();
    return name;
}

quint64 readNumber(const unsigned char* at)
{
    quint64 n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | at[i];
    return n;
}

void writeNumber(unsigned char* at, quint64 n)
{
    for (int i = 7; i >= 0; --i, n >>= 8)
        at[i] = static_cast<unsigned char>(n);
}

// This running system: its boot, its process namespace and the machine's
// name. A record with the same key names a process this one can look for.
quint64 systemKey()
{
    static const QByteArray system = [] {
        QByteArray what;
        QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        if (boot.open(QIODevice::ReadOnly))
            what += boot.readAll();
        char ns[64] = {};
        if (::readlink("/proc/self/ns/pid", ns, sizeof ns - 1) > 0)
            what += ns;
        return what;
    }();
    quint64 h = 1469598103934665603ULL;   // FNV-1a
    for (char c : system + machineName().toUtf8())
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    return h;
}

// A process of this system that has ended: gone, or a zombie its parent
// has not reaped yet (which still answers kill()).
bool endedHere(qint64 process)
{
    if (process <= 0)
        return false;
    if (::kill(pid_t(process), 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(process));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && line[close + 2] == 'Z';
}

struct Record {
    quint64 id = 0;
    quint64 counter = 0;
    qint64 process = 0;
    quint64 system = 0;
    QString name;
    bool endedHere() const { return system == systemKey() && data::detail::endedHere(process); }
};

using Records = std::array<Record, kSlots>;

Record readRecord(const unsigned char* r)
{
    Record out;
    if (std::memcmp(r, kRecordTag, sizeof kRecordTag) != 0)
        return out;
    out.id = readNumber(r + kIdAt);
    out.counter = readNumber(r + kCounterAt);
    out.process = qint64(readNumber(r + kProcessAt));
    out.system = readNumber(r + kSystemAt);
    const auto* name = reinterpret_cast<const char*>(r + kNameAt);
    out.name = QString::fromUtf8(name, qsizetype(strnlen(name, size_t(kRecordSize - kNameAt))));
    return out;
}

// The lock file's bytes as the share holds them.
struct alignas(kBlock) ShareBytes {
    std::array<unsigned char, kShareSpan> bytes {};
    ssize_t got = 0;
    bool has(off_t at, off_t size) const { return got >= at + size; }
    Record record(int slot) const
    {
        const off_t at = kFirstRecord + slot * kRecordSize;
        return has(at, kRecordSize) ? readRecord(bytes.data() + at) : Record{};
    }
    Records records() const
    {
        Records out;
        for (int i = 0; i < kSlots; ++i)
            out[i] = record(i);
        return out;
    }
};

enum class AtName { Same, Gone, Unreadable };

// Reads the lock file at its name in `folder` through a descriptor of its
// own, with O_DIRECT where the file system takes it, so that no cache of
// this workstation answers. Gone when the name leads elsewhere than to the
// file (device, inode) held: removed, replaced, a link, not a plain file.
AtName readShareAfresh(int folder, const QByteArray& name, const struct stat& held, ShareBytes& out, size_t span)
{
    constexpr int kFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    int fd = ::openat(folder, name.constData(), kFlags | O_DIRECT);
    if (fd < 0 && errno == EINVAL)
        fd = ::openat(folder, name.constData(), kFlags);
    if (fd < 0)
        return errno == ENOENT || errno == ELOOP ? AtName::Gone : AtName::Unreadable;
    AtName result = AtName::Same;
    struct stat there {};
    if (::fstat(fd, &there) != 0) {
        result = AtName::Unreadable;
    } else if (!S_ISREG(there.st_mode) || there.st_dev != held.st_dev || there.st_ino != held.st_ino) {
        result = AtName::Gone;
    } else {
        out.got = ::pread(fd, out.bytes.data(), span, 0);
        // Refused only at the read: the same read through the cache.
        if (out.got < 0 && errno == EINVAL && ::fcntl(fd, F_SETFL, O_NONBLOCK) == 0)
            out.got = ::pread(fd, out.bytes.data(), span, 0);
        if (out.got < 0)
            result = AtName::Unreadable;
    }
    ::close(fd);
    return result;
}

// The lock file is reached through a share's client (FUSE, NFS, SMB/CIFS).
bool onShare(int fd)
{
    struct statfs fs {};
    return ::fstatfs(fd, &fs) != 0 || fs.f_type == 0x65735546 || fs.f_type == 0x6969 || fs.f_type == 0x517B
        || fs.f_type == long(0xFF534D42) || fs.f_type == long(0xFE534D42);
}

// A descriptor of the lock file held (`held`, at `name` of `folder`) kept
// for reading it as the share has it: with O_DIRECT through a share's
// client, through the cache on a local folder (where the cache is the
// file). -1 when a share's client refuses O_DIRECT: each read then opens
// the file afresh, which drops what the client kept of it.
int openReader(int folder, const QByteArray& name, const struct stat& held, int heldFd)
{
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (onShare(heldFd) ? O_DIRECT : 0);
    const int fd = ::openat(folder, name.constData(), flags);
    struct stat st {};
    if (fd >= 0 && (::fstat(fd, &st) != 0 || st.st_dev != held.st_dev || st.st_ino != held.st_ino)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// The lock file's bytes as the share has them, and whether its name still
// leads to the file held: one look at the folder (fstatat) and one read
// through `reader` (openReader()), or through a descriptor opened afresh
// where there is none.
AtName readShare(int folder, const QByteArray& name, const struct stat& held, int reader, ShareBytes& out,
                 size_t span = kShareSpan)
{
    if (reader < 0)
        return readShareAfresh(folder, name, held, out, span);
    struct stat there {};
    if (::fstatat(folder, name.constData(), &there, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? AtName::Gone : AtName::Unreadable;
    if (!S_ISREG(there.st_mode) || there.st_dev != held.st_dev || there.st_ino != held.st_ino)
        return AtName::Gone;
    out.got = ::pread(reader, out.bytes.data(), span, 0);
    // Refused only at the read: read as a fresh opening reads it.
    if (out.got < 0 && errno == EINVAL)
        return readShareAfresh(folder, name, held, out, span);
    return out.got < 0 ? AtName::Unreadable : AtName::Same;
}

// Nobody holds the lock byte of `slot` (as seen from this workstation).
bool slotFree(int fd, int slot)
{
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = kFirstSlotLock + slot;
    fl.l_len = 1;
    return lockCall(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
}

bool lockSlot(int fd, int slot, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = kFirstSlotLock + slot;
    fl.l_len = 1;
    return lockCall(fd, F_OFD_SETLK, &fl) == 0;
}

std::mutex& openingWaitGuard()
{
    static std::mutex guard;
    return guard;
}

OpeningWait& openingWaitSetting()
{
    static OpeningWait wait;
    return wait;
}

// Tells the one who waits; false when it gives up.
bool tellOpeningWait(const QString& station, std::chrono::milliseconds most)
{
    OpeningWait wait;
    {
        const std::lock_guard<std::mutex> lock(openingWaitGuard());
        wait = openingWaitSetting();
    }
    return !wait || wait(station, most);
}

std::chrono::milliseconds moveEvery() { return std::max(std::chrono::milliseconds(10), staleAfter() / 6); }

// "1 segundo", "15 segundos": a wait in whole seconds, rounded up.
QString secondsOf(std::chrono::milliseconds wait)
{
    const long long n = std::max<long long>(1, (wait.count() + 999) / 1000);
    return n == 1 ? QStringLiteral("1 segundo") : QStringLiteral("%1 segundos").arg(n);
}

} // namespace

std::chrono::nanoseconds bootClock()
{
    timespec t {};
    ::clock_gettime(CLOCK_BOOTTIME, &t);
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
}

std::atomic<LeaseClock> leaseClock = bootClock;

std::chrono::milliseconds leaseBound() { return staleAfter() / 2; }

std::chrono::milliseconds staleAfter() { return staleSetting(); }
void setStaleAfter(std::chrono::milliseconds after) { staleSetting() = after; }
QString machineName() { return machineSetting(); }
void setMachineName(const QString& name) { machineSetting() = name; }

QString shownName(const QString& name)
{
    constexpr int kLongest = 40;
    QString out;
    int shown = 0;
    for (const char32_t c : name.toUcs4()) {
        if (shown >= kLongest)
            break;
        // Letters, digits, punctuation and symbols of any script, and the
        // plain space: no control or format character (direction marks,
        // embeddings, overrides, isolates, tags), no line or paragraph
        // separator, nothing unassigned, private or a lone surrogate (which
        // toUcs4() hands on as U+FFFD, a symbol, but only where it stood in
        // the text: it is dropped as such).
        // The Hangul fillers are letters that show nothing.
        bool keep = c == U' ';
        if (c == 0x115F || c == 0x1160 || c == 0x3164 || c == 0xFFA0)
            continue;
        switch (QChar::category(c)) {
        case QChar::Letter_Uppercase:
        case QChar::Letter_Lowercase:
        case QChar::Letter_Titlecase:
        case QChar::Letter_Modifier:
        case QChar::Letter_Other:
        case QChar::Number_DecimalDigit:
        case QChar::Number_Letter:
        case QChar::Number_Other:
        case QChar::Punctuation_Connector:
        case QChar::Punctuation_Dash:
        case QChar::Punctuation_Open:
        case QChar::Punctuation_Close:
        case QChar::Punctuation_InitialQuote:
        case QChar::Punctuation_FinalQuote:
        case QChar::Punctuation_Other:
        case QChar::Symbol_Math:
        case QChar::Symbol_Currency:
        case QChar::Symbol_Modifier:
        case QChar::Symbol_Other:
            keep = keep || c != 0xFFFD;
            break;
        default:
            break;
        }
        if (keep) {
            out += QString::fromUcs4(&c, 1);
            ++shown;
        }
    }
    return out.trimmed();
}

namespace {

// "a estação "X"", or "outra estação" when its name is not known.
QString stationCalled(const QString& other)
{
    const QString shown = shownName(other);
    return shown.isEmpty() ? QStringLiteral("outra estação") : QStringLiteral("a estação \"%1\"").arg(shown);
}

} // namespace

QString unlockedShareMessage(const QString& other)
{
    const QString station = stationCalled(other);
    return QStringLiteral("A pasta de dados está num compartilhamento que não trava o banco de dados entre as "
                          "estações: %1 está com ele aberto e os bloqueios dela não chegam a esta. "
                          "Monte o compartilhamento de modo que trave entre as estações (CIFS sem a opção nobrl, "
                          "NFS com o serviço de bloqueios) ou use a pasta de dados em uma só estação. Se %1 "
                          "terminou sem fechar o sistema, tente de novo em %2.")
        .arg(station)
        .arg(secondsOf(staleAfter() + OpeningRecord::moveWatch()));
}

QString unusableLockFileMessage(const QString& lockPath)
{
    return QStringLiteral("Não foi possível gravar ou ler o arquivo de bloqueio %1: sem ele nada é gravado no banco "
                          "de dados. Verifique as permissões da pasta de dados (cada estação precisa ler e gravar "
                          "nela e nesse arquivo) e tente de novo.")
        .arg(lockPath);
}

QString endedOpeningMessage(const QString& other, std::chrono::milliseconds wait)
{
    return QStringLiteral("O banco de dados ainda está reservado: %1 terminou sem fechar; aguarde %2 "
                          "e tente de novo.")
        .arg(stationCalled(other))
        .arg(secondsOf(wait));
}

// What this opening has seen of the other slots: each record's id and
// counter, since when (on this workstation's clock) they have stood as
// they are, and whether the counter was seen to move.
struct OpeningRecord::Watch {
    struct Seen {
        quint64 id = 0;
        quint64 counter = 0;
        Clock::time_point since {};
        bool moved = false;
    };
    std::array<Seen, kSlots> seen {};

    void observe(const Records& records, Clock::time_point now)
    {
        for (int i = 0; i < kSlots; ++i) {
            Seen& s = seen[i];
            const Record& r = records[i];
            if (r.id == 0)
                s = Seen{};
            else if (s.id != r.id)
                s = Seen{r.id, r.counter, now, false};
            else if (s.counter != r.counter)
                s = Seen{r.id, r.counter, now, true};
        }
    }
};

OpeningRecord::OpeningRecord() : watch_(std::make_unique<Watch>()) {}

OpeningRecord::~OpeningRecord() { leave(); }

std::chrono::milliseconds OpeningRecord::moveWatch() { return moveEvery() * 2 + std::chrono::milliseconds(50); }

void OpeningRecord::enter(int fd, int folder, const QByteArray& name, const QString& lockPath)
{
    fd_ = fd;
    folder_ = folder;
    name_ = name;
    lockPath_ = lockPath;
    ::fstat(fd, &held_);
    reader_ = openReader(folder_, name_, held_, fd_);
    std::random_device random;
    while (id_ == 0)
        id_ = (quint64(random()) << 32) ^ random();
    try {
        claim();
        // Written (and synced) before the look: of two openings at one
        // instant, at least one sees the other.
        refuseUnseen(staleAfter() + moveWatch());
        if (slot_ >= 0) {
            ShareBytes share;
            if (readShare(folder_, name_, held_, reader_, share) == AtName::Same && share.record(slot_).id != id_) {
                // Another opening wrote over this one's record: its locks
                // do not reach this workstation either.
                placeLost_ = true;
                throw Error(err::CannotLock, unlockedShareMessage(share.record(slot_).name));
            }
        }
    } catch (...) {
        leave();
        throw;
    }
}

// Takes a slot of its own: the one its id names, or the next one not in
// use, and writes the record there.
void OpeningRecord::claim()
{
    const auto before = leaseClock.load()();
    ShareBytes share;
    if (readShare(folder_, name_, held_, reader_, share) != AtName::Same)
        share.got = ::pread(fd_, share.bytes.data(), share.bytes.size(), 0);
    const Records records = share.records();
    for (int k = 0; k < kSlots && slot_ < 0; ++k) {
        const int i = int((id_ + quint64(k)) % kSlots);
        if ((records[i].id != 0 && !records[i].endedHere()) || !lockSlot(fd_, i, F_WRLCK))
            continue;
        slot_ = i;
    }
    if (slot_ < 0)
        raise(err::CannotOpen, QStringLiteral("estações demais estão com o banco de dados aberto"));
    std::array<unsigned char, kRecordSize> r {};
    std::memcpy(r.data(), kRecordTag, sizeof kRecordTag);
    writeNumber(r.data() + kIdAt, id_);
    writeNumber(r.data() + kCounterAt, ++counter_);
    writeNumber(r.data() + kProcessAt, quint64(::getpid()));
    writeNumber(r.data() + kSystemAt, systemKey());
    const QByteArray name = machineName().toUtf8().left(int(kRecordSize - kNameAt - 1));
    std::memcpy(r.data() + kNameAt, name.constData(), size_t(name.size()));
    if (::pwrite(fd_, r.data(), r.size(), kFirstRecord + slot_ * kRecordSize) != ssize_t(r.size())
        || ::fdatasync(fd_) != 0) {
        // Nothing recorded: the others could not know this one is there.
        lockSlot(fd_, slot_, F_UNLCK);
        slot_ = -1;
        raise(err::CannotOpen, unusableLockFileMessage(lockPath_));
    }
    confirmedAt_ = before.count();
    const auto every = moveEvery();
    leaving_ = false;
    mover_ = std::thread([this, every] { moving(every); });
}

void OpeningRecord::moving(std::chrono::milliseconds every)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, every, [this] { return leaving_; }) && !placeLost_)
        (void)move();
}

// Moves the counter, once the slot is seen to be still this opening's; and
// notes what the other slots hold meanwhile. A look that found the slot
// and a move the share took confirm the place, as of the clock's reading
// before the look. Called with mutex_ held.
OpeningRecord::Look OpeningRecord::move()
{
    const auto before = leaseClock.load()();
    ShareBytes share;
    const AtName at = readShare(folder_, name_, held_, reader_, share);
    if (at == AtName::Same) {
        const Records records = share.records();
        if (records[slot_].id != id_) {
            losePlace(before);
            return Look::PlaceLost;
        }
        watch_->observe(records, Clock::now());
    }
    // Moved even when the share could not be read: the others must not
    // take this opening for ended while it is there.
    unsigned char c[8];
    writeNumber(c, ++counter_);
    const bool moved = ::pwrite(fd_, c, sizeof c, kFirstRecord + slot_ * kRecordSize + kCounterAt) == ssize_t(sizeof c);
    if (at == AtName::Gone)
        return Look::NameLost;
    if (at != AtName::Same || !moved)
        return Look::Unreadable;
    confirmedAt_ = before.count();
    return Look::Ours;
}

// The slot holds another's id: whether this opening stood still before is
// told by its own clock, the time since its last confirmation.
void OpeningRecord::losePlace(std::chrono::nanoseconds now) const
{
    stoodStill_ = now - std::chrono::nanoseconds(confirmedAt_.load()) > leaseBound();
    placeLost_ = true;
}

OpeningRecord::Look OpeningRecord::pass()
{
    if (placeLost_)
        return Look::PlaceLost;
    if (leaseClock.load()() - std::chrono::nanoseconds(confirmedAt_.load()) < leaseBound())
        return Look::Ours;
    if (slot_ < 0)
        return Look::Unreadable;
    const std::lock_guard<std::mutex> lock(mutex_);
    if (placeLost_)
        return Look::PlaceLost;
    // Renewed by the counter's own thread meanwhile.
    if (leaseClock.load()() - std::chrono::nanoseconds(confirmedAt_.load()) < leaseBound())
        return Look::Ours;
    return move();
}

void OpeningRecord::leave()
{
    if (mover_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            leaving_ = true;
        }
        wake_.notify_all();
        mover_.join();
    }
    if (slot_ >= 0 && !placeLost_) {
        ShareBytes share;
        if (readShare(folder_, name_, held_, reader_, share) != AtName::Same)
            share.got = ::pread(fd_, share.bytes.data(), share.bytes.size(), 0);
        if (share.record(slot_).id == id_) {
            const std::array<unsigned char, kRecordSize> blank {};
            (void)!::pwrite(fd_, blank.data(), blank.size(), kFirstRecord + slot_ * kRecordSize);
        }
    }
    if (slot_ >= 0)
        lockSlot(fd_, slot_, F_UNLCK);
    slot_ = -1;
    fd_ = -1;
    if (reader_ >= 0)
        ::close(reader_);
    reader_ = -1;
}

// Clears the record of an opening that ended, unless it has moved since.
void OpeningRecord::clearSlot(int slot, quint64 id, quint64 counter)
{
    ShareBytes share;
    if (readShare(folder_, name_, held_, reader_, share) != AtName::Same)
        return;
    const Record r = share.record(slot);
    if (r.id != id || r.counter != counter)
        return;
    const std::array<unsigned char, kRecordSize> blank {};
    if (::pwrite(fd_, blank.data(), blank.size(), kFirstRecord + slot * kRecordSize) == ssize_t(blank.size()))
        (void)!::fdatasync(fd_);
}

void OpeningRecord::refuseUnseen(std::chrono::milliseconds watch)
{
    if (fd_ < 0)
        return;
    const auto deadline = Clock::now() + watch;
    // The records as the look began: one whose counter moves from there
    // is an opening still there.
    std::optional<Records> first;
    for (;;) {
        ShareBytes share;
        if (readShare(folder_, name_, held_, reader_, share) != AtName::Same)
            share.got = ::pread(fd_, share.bytes.data(), share.bytes.size(), 0);
        const Records records = share.records();
        if (!first)
            first = records;
        const auto now = Clock::now();
        std::vector<std::pair<int, Record>> ended;
        std::optional<QString> moving;
        std::optional<std::pair<QString, std::chrono::milliseconds>> counted;
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            watch_->observe(records, now);
            for (int i = 0; i < kSlots; ++i) {
                const Record& r = records[i];
                if (i == slot_ || r.id == 0 || r.id == id_)
                    continue;
                if (former_ != 0 && r.id == former_) {
                    ended.emplace_back(i, r);
                    continue;
                }
                if (!slotFree(fd_, i))
                    continue;
                if ((*first)[i].id != r.id)
                    (*first)[i] = r;   // come meanwhile
                const auto still = std::chrono::duration_cast<std::chrono::milliseconds>(now - watch_->seen[i].since);
                // Moved during this look: there, unseen. Still for the
                // stale time (or its process gone): ended. Otherwise it
                // counts until it has stood still for the stale time.
                if ((*first)[i].id == r.id && (*first)[i].counter != r.counter)
                    moving = r.name;
                else if (r.endedHere() || still >= staleAfter())
                    ended.emplace_back(i, r);
                else if (!counted || staleAfter() - still > counted->second)
                    counted.emplace(r.name, staleAfter() - still);
            }
        }
        if (moving)
            throw Error(err::CannotLock, unlockedShareMessage(*moving));
        for (const auto& [slot, r] : ended)
            clearSlot(slot, r.id, r.counter);
        if (!counted)
            return;
        if (now >= deadline || !tellOpeningWait(shownName(counted->first), counted->second))
            throw Error(err::CannotLock, endedOpeningMessage(counted->first, counted->second));
        const auto nap = std::min({std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now),
                                   std::max(std::chrono::milliseconds(5), moveEvery() / 4),
                                   std::chrono::milliseconds(250)});
        std::this_thread::sleep_for(nap);
    }
}

void OpeningRecord::mark()
{
    if (slot_ < 0)
        return;
    unsigned char m[16];
    writeNumber(m, id_);
    writeNumber(m + 8, ++marks_);
    // A mark that could not be written leaves nothing for a commit to
    // stand on: the lock file is told as the cause, never another opening.
    if (::pwrite(fd_, m, sizeof m, kMarkAt) != ssize_t(sizeof m)) {
        const int cause = errno ? errno : EIO;
        throw Error(err::CannotLock, unusableLockFileMessage(lockPath_) + QStringLiteral(" (o arquivo %1)").arg(core::systemCause(cause)));
    }
}

OpeningRecord::Look OpeningRecord::look(bool marked) const
{
    if (placeLost_)
        return Look::PlaceLost;
    if (fd_ < 0)
        return Look::Unreadable;
    // The mark and this opening's slot: the whole blocks up to its end.
    const size_t span = slot_ < 0 ? kBlock : (size_t(kFirstRecord + (slot_ + 1) * kRecordSize) + kBlock - 1) / kBlock * kBlock;
    ShareBytes share;
    switch (readShare(folder_, name_, held_, reader_, share, span)) {
    case AtName::Gone:
        return Look::NameLost;
    case AtName::Unreadable:
        return Look::Unreadable;
    case AtName::Same:
        break;
    }
    if (slot_ < 0)
        return Look::Unreadable;
    if (share.record(slot_).id != id_) {
        losePlace(leaseClock.load()());
        return Look::PlaceLost;
    }
    if (marked && share.has(kMarkAt, 16)
        && (readNumber(share.bytes.data() + kMarkAt) != id_ || readNumber(share.bytes.data() + kMarkAt + 8) != marks_))
        return Look::MarkLost;
    return Look::Ours;
}

void OpeningRecord::refuse(Look why) const
{
    switch (why) {
    case Look::NameLost:
        throw Error(err::CannotLock,
                    QStringLiteral("O arquivo de bloqueio %1 foi removido ou trocado enquanto o banco de dados estava "
                                   "aberto: nada foi gravado. Tente de novo.")
                        .arg(shownName(QFile::decodeName(name_))));
    case Look::PlaceLost:
        if (stoodStill_)
            throw Error(err::CannotLock,
                        QStringLiteral("Esta estação ficou parada por mais de %1 e outra estação entrou no "
                                       "banco de dados: nada mais é gravado daqui. Feche o sistema e abra de novo.")
                            .arg(secondsOf(leaseBound())));
        throw Error(err::CannotLock,
                    QStringLiteral("Outra abertura do banco de dados tomou o lugar desta estação no arquivo de "
                                   "bloqueio %1: nada mais é gravado daqui. Feche o sistema e abra de novo.")
                        .arg(lockPath_));
    case Look::Unreadable:
        throw Error(err::CannotLock, unusableLockFileMessage(lockPath_));
    case Look::MarkLost:
    case Look::Ours:
        break;
    }
    // The opening whose mark is there now did not see this one's locks; a
    // mark of this opening's own that is not its last is a lock file that
    // did not take its last write.
    ShareBytes share;
    QString other;
    if (readShare(folder_, name_, held_, reader_, share) == AtName::Same && share.has(kMarkAt, 16)) {
        const quint64 by = readNumber(share.bytes.data() + kMarkAt);
        if (by == id_)
            throw Error(err::CannotLock, unusableLockFileMessage(lockPath_));
        for (const Record& r : share.records())
            if (by != 0 && r.id == by)
                other = r.name;
    }
    throw Error(err::CannotLock, unlockedShareMessage(other));
}

} // namespace data::detail

namespace data {

void setOpeningWait(OpeningWait wait)
{
    const std::lock_guard<std::mutex> lock(detail::openingWaitGuard());
    detail::openingWaitSetting() = std::move(wait);
}

} // namespace data
