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
