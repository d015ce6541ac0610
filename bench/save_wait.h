#pragma once

// Another workstation, a process of its own, saving one row every 5 ms
// while a piece of work runs: how long its saves waited for the file.

#include "raw_sqlite.h"
#include "spawn_self.h"

#include <QString>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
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

// The other workstation's side: opens `file` with a connection of its own
// and runs `statement` every 5 ms until `quitFd` is readable (or closed),
// reporting each save (when it began and how long it waited, on the
// machine's monotonic clock) on `reportFd`. Never returns.
[[noreturn]] inline void saveEvery5ms(const char* file, const char* statement, int reportFd, int quitFd)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(file, &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        ::_exit(1);
    data::detail::registerTextFunctions(db);
    sqlite3_busy_handler(db, askAgainSoon, nullptr);
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, statement, -1, &st, nullptr) != SQLITE_OK)
        ::_exit(1);
    pollfd p{quitFd, POLLIN, 0};
    do {
        double sample[2];
        sample[0] = monotonicMs();
        sqlite3_step(st);
        sqlite3_reset(st);
        sample[1] = monotonicMs() - sample[0];
        if (::write(reportFd, sample, sizeof sample) != ssize_t(sizeof sample))
            break;
    } while (::poll(&p, 1, 5) == 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
    ::_exit(0);
}

// The other workstation is this program started again with these set: the
// file, the statement, and the descriptors it reports on and is stopped by.
inline constexpr char kOtherFile[] = "QUELVO_OTHER_WORKSTATION_FILE";
inline constexpr char kOtherSave[] = "QUELVO_OTHER_WORKSTATION_SAVE";
inline constexpr int kReportFd = 200;
inline constexpr int kQuitFd = 201;

// In a program started as the other workstation, runs it (before main) and
// ends the program; elsewhere does nothing.
inline bool runAsOtherWorkstation()
{
    const char* file = std::getenv(kOtherFile);
    const char* save = std::getenv(kOtherSave);
    if (file && save)
        saveEvery5ms(file, save, kReportFd, kQuitFd);
    return false;
}
inline const bool startedAsOtherWorkstation = runAsOtherWorkstation();

} // namespace detail

// Another workstation: a process of its own (this program started afresh,
// sharing none of this process's memory, as another workstation's program
// shares none) with a connection of its own to `path`, running `save` (a
// one-row statement) every 5 ms from its start until stop(). Each save is
// reported (when it began and how long it waited, on the machine's
// monotonic clock) through a pipe.
class OtherWorkstation {
public:
    static constexpr int kAlone = 20;

    OtherWorkstation(const QString& path, const QString& save)
    {
        int report[2], quit[2];
        if (::pipe2(report, O_CLOEXEC) != 0 || ::pipe2(quit, O_CLOEXEC) != 0)
            qFatal("pipe");
        pid_ = spawnSelf("quelvo-other-workstation",
                         {std::string(detail::kOtherFile) + "=" + path.toLocal8Bit().toStdString(),
                          std::string(detail::kOtherSave) + "=" + save.toUtf8().toStdString()},
                         {{report[1], detail::kReportFd}, {quit[0], detail::kQuitFd}});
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

    struct Save {
        double start, wait;
    };
    // Every save reported, in order. After stop().
    const std::vector<Save>& saves() const { return saves_; }

private:
    pid_t pid_ = 0;
    int report_ = -1, quit_ = -1;
    std::thread reader_;
    std::vector<Save> saves_;
    std::atomic<int> count_{0};
};

// With QUELVO_SQL_TRACE set, keeps each statement a connection ran: when
// it began and ended (monotonic milliseconds) and its text; then lists them
// beside another workstation's saves.
class StatementTrace {
public:
    explicit StatementTrace(sqlite3* db) : db_(db)
    {
        if (!db_ || !qEnvironmentVariableIsSet("QUELVO_SQL_TRACE"))
            return;
        on_ = true;
        sqlite3_trace_v2(db_, SQLITE_TRACE_STMT | SQLITE_TRACE_PROFILE, &StatementTrace::note, this);
    }
    ~StatementTrace()
    {
        if (on_)
            sqlite3_trace_v2(db_, 0, nullptr, nullptr);
    }
    StatementTrace(const StatementTrace&) = delete;
    StatementTrace& operator=(const StatementTrace&) = delete;
    bool on() const { return on_; }

    // Lists on the standard error, in time order from `origin`, the
    // statements that began before `to` and the saves that began before it,
    // each with how long it ran or waited.
    void print(const OtherWorkstation& other, double origin, double to) const
    {
        if (!on_)
            return;
        struct Line {
            double at, ran;
            std::string what;
        };
        std::vector<Line> lines;
        for (const Ran& r : ran_)
            if (r.start < to)
                lines.push_back({r.start - origin, r.end - r.start, r.sql});
        const auto& saves = other.saves();
        for (size_t i = 0; i < saves.size(); ++i)
            if (saves[i].start < to && saves[i].start + saves[i].wait > origin - 50)
                lines.push_back({saves[i].start - origin, saves[i].wait, "    (other workstation's save)"});
        std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.at < b.at; });
        std::fprintf(stderr, "%10s %8s\n", "began ms", "ran ms");
        for (const Line& l : lines)
            std::fprintf(stderr, "%10.2f %8.2f  %.150s\n", l.at, l.ran, l.what.c_str());
    }

private:
    struct Ran {
        double start, end;
        std::string sql;
    };
    sqlite3* db_;
    bool on_ = false;
    std::vector<std::pair<sqlite3_stmt*, double>> began_;
    std::vector<Ran> ran_;

    static int note(unsigned type, void* self, void* p, void* x)
    {
        auto* t = static_cast<StatementTrace*>(self);
        auto* st = static_cast<sqlite3_stmt*>(p);
        const double now = detail::monotonicMs();
        if (type == SQLITE_TRACE_STMT) {
            t->began_.emplace_back(st, now);
            return 0;
        }
        double start = now - double(*static_cast<sqlite3_int64*>(x)) / 1e6;
        for (auto it = t->began_.begin(); it != t->began_.end(); ++it)
            if (it->first == st) {
                start = it->second;
                t->began_.erase(it);
                break;
            }
        const char* sql = sqlite3_sql(st);
        t->ran_.push_back({start, now, sql ? sql : ""});
        return 0;
    }
};

// The longest waits of another workstation's saves while a piece of work
// read a first page, and while it walked the rest, and with nobody about.
struct PhaseWaits {
    double firstPage = 0;
    double walk = 0;
    double alone = 0;
};

// Runs `firstPage` and then `walk`, `times` times, while another workstation
// (a process of its own) runs `save` on `path` every 5 ms. With
// QUELVO_SQL_TRACE set, each first page's time and this process's page
// faults meanwhile are listed, and the statements `traced` ran in the first
// round's first 300 ms after its first page began, beside the saves
// (StatementTrace).
inline PhaseWaits saveWaitsByPhase(const QString& path, const QString& save, int times,
                                   const std::function<void()>& firstPage, const std::function<void()>& walk,
                                   sqlite3* traced = nullptr)
{
    StatementTrace trace(traced);
    OtherWorkstation other(path, save);
    std::vector<std::pair<double, double>> pages, walks;
    for (int i = 0; i < times; ++i) {
        rusage r0{}, r1{};
        getrusage(RUSAGE_SELF, &r0);
        const double a = detail::monotonicMs();
        firstPage();
        const double b = detail::monotonicMs();
        getrusage(RUSAGE_SELF, &r1);
        if (trace.on())
            std::fprintf(stderr, "round %d: first page %.2f ms, %ld minor faults\n", i, b - a, r1.ru_minflt - r0.ru_minflt);
        walk();
        pages.emplace_back(a, b);
        walks.emplace_back(b, detail::monotonicMs());
    }
    other.stop();
    if (trace.on() && !pages.empty())
        trace.print(other, pages.front().first, std::min(walks.front().second, pages.front().second + 300));
    PhaseWaits w;
    for (const auto& [from, to] : pages)
        w.firstPage = std::max(w.firstPage, other.longestBetween(from, to));
    for (const auto& [from, to] : walks)
        w.walk = std::max(w.walk, other.longestBetween(from, to));
    w.alone = other.alone();
    return w;
}

// Runs `work` while another workstation (a process of its own) runs `save`
// on `path` every 5 ms, after 20 saves made alone. With QUELVO_SQL_TRACE
// set, the statements `traced` ran in the work's first 300 ms are listed
// beside the saves (StatementTrace).
inline SaveWaits longestSaveWaits(const QString& path, const QString& save, const std::function<void()>& work,
                                  sqlite3* traced = nullptr)
{
    StatementTrace trace(traced);
    OtherWorkstation other(path, save);
    const double from = detail::monotonicMs();
    work();
    const double to = detail::monotonicMs();
    other.stop();
    trace.print(other, from, std::min(to, from + 300));
    return {other.alone(), other.longestBetween(from, to)};
}

} // namespace bench
