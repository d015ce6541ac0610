#pragma once

// Another workstation saving one row every 5 ms while a piece of work runs:
// how long its longest save waited for the file.

#include "raw_sqlite.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <unistd.h>
#include <vector>

namespace bench {

// The longest waits of the other workstation's save: with nobody else
// about (its first 20 saves) and while the work ran.
struct SaveWaits {
    double alone = 0;
    double during = 0;
};

namespace detail {

// The other workstation asks again for a lock held by this one as the
// program's workstations do (within a millisecond), so its wait is how long
// the lock was held; it keeps asking for a minute.
inline int askAgainSoon(void*, int times)
{
    ::usleep(times < 20 ? 100 : times < 40 ? 250 : 1000);
    return times < 60'000 ? 1 : 0;
}

} // namespace detail

// Runs `work` while a connection of its own to `path` runs `save` (a
// one-row statement) every 5 ms, after 20 saves made alone.
inline SaveWaits longestSaveWaits(const QString& path, const QString& save, const std::function<void()>& work)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kAlone = 20;
    std::atomic<bool> stop{false};
    std::atomic<int> saves{0};
    std::vector<double> waits;
    std::thread other([&] {
        RawConnection station(path);
        sqlite3_busy_handler(station.handle(), detail::askAgainSoon, nullptr);
        while (!stop) {
            const auto t0 = Clock::now();
            station.run(save);
            waits.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
            ++saves;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    while (saves < kAlone)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    work();
    stop = true;
    other.join();
    SaveWaits w;
    w.alone = *std::max_element(waits.begin(), waits.begin() + kAlone);
    if (waits.size() > size_t(kAlone))
        w.during = *std::max_element(waits.begin() + kAlone, waits.end());
    return w;
}

} // namespace bench
