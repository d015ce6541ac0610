#include "platform/data/file_lock.h"

#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace data::detail {

namespace {

struct flock range(LockByte byte, short type)
{
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(byte);
    fl.l_len = 1;
    return fl;
}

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

bool tryLock(int fd, LockByte byte, short type)
{
    struct flock fl = range(byte, type);
    return fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

bool waitLock(int fd, LockByte byte, short type, std::chrono::milliseconds patience)
{
    if (tryLock(fd, byte, type))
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
        if (fcntl(fd, F_OFD_SETLKW, &fl) == 0)
            return true;
        if (errno != EINTR || Clock::now() >= deadline)
            return false;
        // Another signal: back into the queue.
    }
}

} // namespace data::detail
