#pragma once

// Another workstation, a process of its own, saving one row every 5 ms
// while a piece of work runs: how long its saves waited for the file.

#include "raw_sqlite.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <functional>
#include <poll.h>
#include <sys/wait.h>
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

inline double monotonicMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

} // namespace detail

// Another workstation: a child process with a connection of its own to
// `path`, running `save` (a one-row statement) every 5 ms from its start
// until stop(). Each save is reported (when it began and how long it
// waited, on the machine's monotonic clock) through a pipe.
class OtherWorkstation {
public:
    static constexpr int kAlone = 20;

    OtherWorkstation(const QString& path, const QString& save)
    {
        int report[2], quit[2];
        if (::pipe(report) != 0 || ::pipe(quit) != 0)
            qFatal("pipe");
        const QByteArray file = path.toLocal8Bit();
        const QByteArray statement = save.toUtf8();
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(report[0]);
            ::close(quit[1]);
            sqlite3* db = nullptr;
            if (sqlite3_open_v2(file.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
                ::_exit(1);
            data::detail::registerTextFunctions(db);
            sqlite3_busy_handler(db, detail::askAgainSoon, nullptr);
            sqlite3_stmt* st = nullptr;
            if (sqlite3_prepare_v2(db, statement.constData(), -1, &st, nullptr) != SQLITE_OK)
                ::_exit(1);
            pollfd p{quit[0], POLLIN, 0};
            do {
                double sample[2];
                sample[0] = detail::monotonicMs();
                sqlite3_step(st);
                sqlite3_reset(st);
                sample[1] = detail::monotonicMs() - sample[0];
                if (::write(report[1], sample, sizeof sample) != ssize_t(sizeof sample))
                    break;
            } while (::poll(&p, 1, 5) == 0);
            sqlite3_finalize(st);
            sqlite3_close(db);
            ::_exit(0);
        }
        ::close(report[1]);
        ::close(quit[0]);
        report_ = report[0];
        quit_ = quit[1];
        reader_ = std::thread([this] {
            double sample[2];
            while (::read(report_, sample, sizeof sample) == ssize_t(sizeof sample)) {
                saves_.push_back({sample[0], sample[1]});
                ++count_;
            }
        });
        while (count_ < kAlone)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ~OtherWorkstation() { stop(); }
    OtherWorkstation(const OtherWorkstation&) = delete;
    OtherWorkstation& operator=(const OtherWorkstation&) = delete;

    // Ends the other workstation, once its last save is reported.
    void stop()
    {
        if (pid_ <= 0)
            return;
        ::close(quit_);
        ::waitpid(pid_, nullptr, 0);
        reader_.join();
        ::close(report_);
        pid_ = 0;
    }

    // The longest wait of the first saves, made with nobody else about.
    double alone() const
    {
        double w = 0;
        for (size_t i = 0; i < saves_.size() && i < size_t(kAlone); ++i)
            w = std::max(w, saves_[i].wait);
        return w;
    }
    // The longest wait of a save that waited at some moment between `from`
    // and `to` (monotonic milliseconds), after the first ones. After stop().
    double longestBetween(double from, double to) const
    {
        double w = 0;
        for (size_t i = kAlone; i < saves_.size(); ++i)
            if (saves_[i].start < to && saves_[i].start + saves_[i].wait > from)
                w = std::max(w, saves_[i].wait);
        return w;
    }

private:
    struct Save {
        double start, wait;
    };
    pid_t pid_ = 0;
    int report_ = -1, quit_ = -1;
    std::thread reader_;
    std::vector<Save> saves_;
    std::atomic<int> count_{0};
};

// The longest waits of another workstation's saves while a piece of work
// read a first page, and while it walked the rest, and with nobody about.
struct PhaseWaits {
    double firstPage = 0;
    double walk = 0;
    double alone = 0;
};

// Runs `firstPage` and then `walk`, `times` times, while another workstation
// (a process of its own) runs `save` on `path` every 5 ms.
inline PhaseWaits saveWaitsByPhase(const QString& path, const QString& save, int times,
                                   const std::function<void()>& firstPage, const std::function<void()>& walk)
{
    OtherWorkstation other(path, save);
    std::vector<std::pair<double, double>> pages, walks;
    for (int i = 0; i < times; ++i) {
        const double a = detail::monotonicMs();
        firstPage();
        const double b = detail::monotonicMs();
        walk();
        pages.emplace_back(a, b);
        walks.emplace_back(b, detail::monotonicMs());
    }
    other.stop();
    PhaseWaits w;
    for (const auto& [from, to] : pages)
        w.firstPage = std::max(w.firstPage, other.longestBetween(from, to));
    for (const auto& [from, to] : walks)
        w.walk = std::max(w.walk, other.longestBetween(from, to));
    w.alone = other.alone();
    return w;
}

// Runs `work` while another workstation (a process of its own) runs `save`
// on `path` every 5 ms, after 20 saves made alone.
inline SaveWaits longestSaveWaits(const QString& path, const QString& save, const std::function<void()>& work)
{
    OtherWorkstation other(path, save);
    const double from = detail::monotonicMs();
    work();
    const double to = detail::monotonicMs();
    other.stop();
    return {other.alone(), other.longestBetween(from, to)};
}

} // namespace bench
