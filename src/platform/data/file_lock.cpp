#include "platform/data/file_lock.h"

#include "platform/data/error.h"

#include <QByteArray>
#include <QFile>
#include <QSysInfo>
#include <array>
#include <cerrno>
#include <cstdlib>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <algorithm>
#include <mutex>
#include <random>
#include <unistd.h>

namespace data::detail {

LockCall lockCall = [](int fd, int command, struct ::flock* range) { return ::fcntl(fd, command, range); };

namespace {

struct flock range(off_t byte, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = byte;
    fl.l_len = 1;
    return fl;
}

// The bytes of the tickets: far from the others, and enough of them that a
// ticket's byte is free again long before its number comes round.
constexpr off_t kFirstPlace = 4096;
constexpr long long kPlaces = 65536;

// The signal that ends a wait for a lock: its handler does nothing, and it is
// installed without SA_RESTART, so the waiting call returns with EINTR.
int wakeSignal()
{
    static const int signal = SIGRTMIN + 3;
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction sa {};
        sa.sa_handler = [](int) {};
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0;
        sigaction(signal, &sa, nullptr);
    });
    return signal;
}

// A timer that sends wakeSignal() to this thread when the patience is over,
// and again every few milliseconds after that (a signal that came just
// before the wait began would otherwise be missed).
class WakeTimer {
public:
    explicit WakeTimer(std::chrono::milliseconds after)
    {
        struct sigevent ev {};
        ev.sigev_notify = SIGEV_THREAD_ID;
        ev.sigev_signo = wakeSignal();
        ev._sigev_un._tid = ::gettid();
        if (timer_create(CLOCK_MONOTONIC, &ev, &timer_) != 0)
            return;
        armed_ = true;
        struct itimerspec when {};
        const auto ms = std::max<long long>(1, after.count());
        when.it_value.tv_sec = time_t(ms / 1000);
        when.it_value.tv_nsec = long(ms % 1000) * 1000000L;
        when.it_interval.tv_nsec = 5 * 1000000L;
        timer_settime(timer_, 0, &when, nullptr);
    }
    ~WakeTimer()
    {
        if (armed_)
            timer_delete(timer_);
    }
    WakeTimer(const WakeTimer&) = delete;
    WakeTimer& operator=(const WakeTimer&) = delete;
    bool armed() const { return armed_; }

private:
    timer_t timer_ {};
    bool armed_ = false;
};

} // namespace

namespace {

bool tryByte(int fd, off_t byte, short type)
{
    struct flock fl = range(byte, type);
    return lockCall(fd, F_OFD_SETLK, &fl) == 0;
}

bool waitByte(int fd, off_t byte, short type, std::chrono::milliseconds patience)
{
    if (tryByte(fd, byte, type))
        return true;
    if (patience.count() <= 0)
        return false;
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience;
    const WakeTimer timer(patience);
    if (!timer.armed())
        return false;
    for (;;) {
        struct flock fl = range(byte, type);
        if (lockCall(fd, F_OFD_SETLKW, &fl) == 0)
            return true;
        if (errno != EINTR || Clock::now() >= deadline)
            return false;
        // Another signal: back into the queue.
    }
}

// Draws the next ticket: the counter is the first eight bytes of the lock
// file, read and written while byte 2 is held. -1 when it cannot be drawn.
long long drawTicket(int fd, std::chrono::milliseconds patience)
{
    const auto counter = static_cast<off_t>(LockByte::TicketCounter);
    if (!waitByte(fd, counter, F_WRLCK, patience))
        return -1;
    unsigned char b[8] = {};
    const ssize_t got = ::pread(fd, b, sizeof b, 0);
    unsigned long long next = 0;
    if (got == ssize_t(sizeof b))
        for (unsigned char c : b)
            next = (next << 8) | c;
    long long ticket = -1;
    for (int i = 7; i >= 0; --i)
        b[i] = static_cast<unsigned char>((next + 1) >> (8 * (7 - i)));
    if (got >= 0 && ::pwrite(fd, b, sizeof b, 0) == ssize_t(sizeof b))
        ticket = static_cast<long long>(next % static_cast<unsigned long long>(kPlaces));
    // The place is held before the counter is let go, so that the writer
    // with the next ticket always finds it taken until this one is done.
    if (ticket >= 0 && !tryByte(fd, kFirstPlace + ticket, F_WRLCK))
        ticket = -1;
    tryByte(fd, counter, F_UNLCK);
    return ticket;
}

} // namespace

bool tryLock(int fd, LockByte byte, short type) { return tryByte(fd, static_cast<off_t>(byte), type); }

bool waitLock(int fd, LockByte byte, short type, std::chrono::milliseconds patience)
{
    return waitByte(fd, static_cast<off_t>(byte), type, patience);
}

bool WriterQueue::take(int fd, std::chrono::milliseconds patience)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + patience;
    auto left = [&] {
        return std::max(std::chrono::milliseconds(0),
                        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()));
    };
    const long long ticket = drawTicket(fd, patience);
    if (ticket >= 0) {
        place_ = kFirstPlace + ticket;
        // The writer before this one lets its place go when its turn is over
        // (or when it gives up waiting, or ends): until then, wait.
        const off_t before = kFirstPlace + (ticket + kPlaces - 1) % kPlaces;
        if (!waitByte(fd, before, F_RDLCK, left())) {
            release(fd);
            return false;
        }
        tryByte(fd, before, F_UNLCK);
    }
    // Without a ticket (a lock file that cannot be written) writers still
    // take turns, in no particular order.
    if (!waitLock(fd, LockByte::WriteTurn, F_WRLCK, ticket >= 0 ? left() : patience)) {
        release(fd);
        return false;
    }
    return true;
}

void WriterQueue::release(int fd)
{
    tryLock(fd, LockByte::WriteTurn, F_UNLCK);
    if (place_ >= 0)
        tryByte(fd, off_t(place_), F_UNLCK);
    place_ = -1;
}

} // namespace data::detail

// ---------------------------------------------------------------- openings

namespace data::detail {

namespace {

// The lock file's content: the ticket counter (bytes 0-7), the mark of the
// holder of the turn or of exclusive use (its opening's id and the number of
// its mark, bytes 64-79), and the openings' records, one slot of kRecordSize
// bytes each from kFirstRecord. The lock byte of slot i is kFirstSlotLock + i.
constexpr off_t kMarkAt = 64;
constexpr off_t kFirstRecord = 1024;
constexpr int kSlots = 64;
constexpr off_t kRecordSize = 128;
constexpr off_t kFirstSlotLock = off_t(1) << 20;

// A record: kRecordTag, the opening's id, the time it was last refreshed
// (milliseconds since 1970), its process, the key of its machine's running
// system, and the machine's name (UTF-8, up to the end of the slot).
constexpr char kRecordTag[8] = {'A', 'B', 'E', 'R', 'T', 'U', 'R', 'A'};
constexpr off_t kIdAt = 8, kTimeAt = 16, kProcessAt = 24, kSystemAt = 32, kNameAt = 40;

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

qint64 nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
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

struct Record {
    quint64 id = 0;
    qint64 time = 0;
    qint64 process = 0;
    quint64 system = 0;
    QString name;

    // Counts as an opening: refreshed within the stale time of this clock
    // (either way: a machine whose clock runs ahead must not keep the others
    // out longer when it ends without closing), and not a process of this
    // system that has ended.
    bool alive() const
    {
        if (id == 0 || std::llabs(nowMs() - time) >= staleAfter().count())
            return false;
        return !(system == systemKey() && process > 0 && ::kill(pid_t(process), 0) != 0 && errno == ESRCH);
    }
};

using Records = std::array<Record, kSlots>;

Records readRecords(int fd)
{
    Records out;
    std::array<unsigned char, kSlots * kRecordSize> bytes {};
    const ssize_t got = ::pread(fd, bytes.data(), bytes.size(), kFirstRecord);
    for (int i = 0; i < kSlots && got > 0 && (i + 1) * kRecordSize <= got; ++i) {
        const unsigned char* r = bytes.data() + i * kRecordSize;
        if (std::memcmp(r, kRecordTag, sizeof kRecordTag) != 0)
            continue;
        out[i].id = readNumber(r + kIdAt);
        out[i].time = qint64(readNumber(r + kTimeAt));
        out[i].process = qint64(readNumber(r + kProcessAt));
        out[i].system = readNumber(r + kSystemAt);
        const auto* name = reinterpret_cast<const char*>(r + kNameAt);
        out[i].name = QString::fromUtf8(name, qsizetype(strnlen(name, size_t(kRecordSize - kNameAt))));
    }
    return out;
}

// Nobody holds the lock byte of `slot` (as seen from this workstation).
bool slotFree(int fd, int slot)
{
    struct flock fl = range(kFirstSlotLock + slot, F_RDLCK);
    return lockCall(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
}

} // namespace

std::chrono::milliseconds staleAfter() { return staleSetting(); }
void setStaleAfter(std::chrono::milliseconds after) { staleSetting() = after; }
QString machineName() { return machineSetting(); }
void setMachineName(const QString& name) { machineSetting() = name; }

QString unlockedShareMessage(const QString& other)
{
    const auto seconds = std::max<long long>(1, (staleAfter().count() + 999) / 1000);
    return QStringLiteral("A pasta de dados está num compartilhamento que não trava o banco de dados entre as "
                          "estações: a estação \"%1\" está com ele aberto e os bloqueios dela não chegam a esta. "
                          "Monte o compartilhamento de modo que trave entre as estações (CIFS sem a opção nobrl, "
                          "NFS com o serviço de bloqueios) ou use a pasta de dados em uma só estação. Se \"%1\" "
                          "terminou sem fechar o sistema, tente de novo em %2 segundos.")
        .arg(other.isEmpty() ? QStringLiteral("sem nome") : other)
        .arg(seconds);
}

struct OpeningRecord::Found {
    QString name;
};

OpeningRecord::OpeningRecord() = default;

OpeningRecord::~OpeningRecord() { leave(); }

void OpeningRecord::enter(int fd, bool writable)
{
    fd_ = fd;
    std::random_device random;
    while (id_ == 0)
        id_ = (quint64(random()) << 32) ^ random();
    refuseUnseen();
    if (!writable)
        return;
    const Records records = readRecords(fd);
    for (int i = 0; i < kSlots && slot_ < 0; ++i) {
        if (records[i].alive() || !tryByte(fd, kFirstSlotLock + i, F_WRLCK))
            continue;
        slot_ = i;
    }
    if (slot_ < 0)
        raise(err::CannotOpen, QStringLiteral("estações demais estão com o banco de dados aberto"));
    std::array<unsigned char, kRecordSize> r {};
    std::memcpy(r.data(), kRecordTag, sizeof kRecordTag);
    writeNumber(r.data() + kIdAt, id_);
    writeNumber(r.data() + kTimeAt, quint64(nowMs()));
    writeNumber(r.data() + kProcessAt, quint64(::getpid()));
    writeNumber(r.data() + kSystemAt, systemKey());
    const QByteArray name = machineName().toUtf8().left(int(kRecordSize - kNameAt - 1));
    std::memcpy(r.data() + kNameAt, name.constData(), size_t(name.size()));
    refreshedAt_ = std::chrono::steady_clock::now();
    if (::pwrite(fd, r.data(), r.size(), kFirstRecord + slot_ * kRecordSize) != ssize_t(r.size())) {
        tryByte(fd, kFirstSlotLock + slot_, F_UNLCK);
        slot_ = -1;
        return;   // nothing recorded: the look above is all that can be done
    }
    // Two workstations that open at once: the later record's look sees the
    // earlier one.
    try {
        refuseUnseen();
    } catch (...) {
        leave();
        throw;
    }
    const auto every = std::max(std::chrono::milliseconds(10), staleAfter() / 6);
    refresher_ = std::thread([this, every] { refreshing(every); });
}

void OpeningRecord::refreshing(std::chrono::milliseconds every)
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, every, [this] { return leaving_; }))
        refresh();
}

void OpeningRecord::refresh()
{
    unsigned char t[8];
    writeNumber(t, quint64(nowMs()));
    (void)!::pwrite(fd_, t, sizeof t, kFirstRecord + slot_ * kRecordSize + kTimeAt);
}

void OpeningRecord::leave()
{
    if (refresher_.joinable()) {
        {
            const std::lock_guard<std::mutex> lock(mutex_);
            leaving_ = true;
        }
        wake_.notify_all();
        refresher_.join();
    }
    if (slot_ >= 0) {
        const std::array<unsigned char, kRecordSize> blank {};
        (void)!::pwrite(fd_, blank.data(), blank.size(), kFirstRecord + slot_ * kRecordSize);
        tryByte(fd_, kFirstSlotLock + slot_, F_UNLCK);
    }
    slot_ = -1;
    fd_ = -1;
}

std::optional<OpeningRecord::Found> OpeningRecord::findUnseen(quint64 markedBy) const
{
    if (fd_ < 0)
        return std::nullopt;
    const Records records = readRecords(fd_);
    for (int i = 0; i < kSlots; ++i) {
        const Record& r = records[i];
        if (i == slot_ || r.id == 0 || r.id == id_)
            continue;
        if (markedBy != 0 ? r.id == markedBy : r.alive() && slotFree(fd_, i))
            return Found{r.name};
    }
    return std::nullopt;
}

std::optional<QString> OpeningRecord::unseenOpening() const
{
    if (auto found = findUnseen(0))
        return found->name;
    return std::nullopt;
}

void OpeningRecord::refuseUnseen() const
{
    if (auto name = unseenOpening())
        throw Error(err::CannotLock, unlockedShareMessage(*name));
}

void OpeningRecord::mark()
{
    if (slot_ < 0)
        return;
    unsigned char m[16];
    writeNumber(m, id_);
    writeNumber(m + 8, ++marks_);
    (void)!::pwrite(fd_, m, sizeof m, kMarkAt);
    const auto now = std::chrono::steady_clock::now();
    if (now - refreshedAt_ >= std::chrono::seconds(1)) {
        refreshedAt_ = now;
        refresh();
    }
}

bool OpeningRecord::markHeld() const
{
    if (slot_ < 0)
        return true;
    unsigned char m[16];
    if (::pread(fd_, m, sizeof m, kMarkAt) != ssize_t(sizeof m))
        return true;   // unreadable: the locks alone decide
    return readNumber(m) == id_ && readNumber(m + 8) == marks_;
}

void OpeningRecord::refuseOverrun() const
{
    unsigned char m[16] = {};
    (void)!::pread(fd_, m, sizeof m, kMarkAt);
    const auto found = findUnseen(readNumber(m));
    throw Error(err::CannotLock, unlockedShareMessage(found ? found->name : QString()));
}

} // namespace data::detail
