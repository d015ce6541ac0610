#pragma once

// The raw side of a benchmark runs in a process of its own: this program
// started afresh, where the data layer never opened a file, so SQLite there
// reaches its files through its own system calls only, never through the
// layer's (which, once the layer has opened a file, are the process's).
// Each ratio then holds the whole cost of the layer, its file rules
// included.
//
// A raw work is registered by name in every process (a RawWork at
// namespace scope); the benchmark's own process asks the raw side to run it
// (runRaw), and the raw side answers with the time it took. The raw side
// serves from the point of main where serveRawSide() is called: after what
// the work needs (a QApplication), before anything of the layer.

#include "spawn_self.h"

#include <QtGlobal>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace bench {

namespace detail {

inline double elapsedNowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline double processorNowMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace detail

// One run of a raw work, in the raw side: what it was asked with,
// what it answers (a count to show), and the parts it leaves out of its
// time.
class RawCall {
public:
    explicit RawCall(std::string arg) : arg_(std::move(arg)) {}
    const std::string& arg() const { return arg_; }
    // The argument's `i`th number, the numbers apart by one space.
    long long number(int i) const
    {
        size_t at = 0;
        for (int n = 0; n < i; ++n) {
            at = arg_.find(' ', at);
            if (at == std::string::npos)
                return 0;
            ++at;
        }
        return std::atoll(arg_.c_str() + at);
    }
    // Runs `work` outside the time (a setup between runs).
    void untimed(const std::function<void()>& work)
    {
        const double e = detail::elapsedNowMs(), c = detail::processorNowMs();
        work();
        leftOutElapsed_ += detail::elapsedNowMs() - e;
        leftOutCpu_ += detail::processorNowMs() - c;
    }
    double leftOutElapsed() const { return leftOutElapsed_; }
    double leftOutCpu() const { return leftOutCpu_; }

    std::string answer;

private:
    std::string arg_;
    double leftOutElapsed_ = 0, leftOutCpu_ = 0;
};

// What the raw side reports of one run: elapsed and processor
// milliseconds, and the work's answer.
struct RawTimes {
    double elapsedMs = 0, cpuMs = 0;
    std::string answer;
};

namespace detail {

inline std::map<std::string, std::function<void(RawCall&)>>& rawWorks()
{
    static std::map<std::string, std::function<void(RawCall&)>> works;
    return works;
}

inline constexpr char kRawSideEnv[] = "QUELVO_BENCH_RAW_SIDE";
inline constexpr int kRawAskFd = 202;
inline constexpr int kRawAnswerFd = 203;

inline bool readAll(int fd, void* to, size_t n)
{
    auto* p = static_cast<char*>(to);
    while (n > 0) {
        const ssize_t got = ::read(fd, p, n);
        if (got <= 0)
            return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

inline void writeAll(int fd, const void* from, size_t n)
{
    const auto* p = static_cast<const char*>(from);
    while (n > 0) {
        const ssize_t put = ::write(fd, p, n);
        if (put <= 0)
            qFatal("the raw side's pipe is closed");
        p += put;
        n -= size_t(put);
    }
}

inline void writeText(int fd, const std::string& s)
{
    const uint32_t n = uint32_t(s.size());
    writeAll(fd, &n, sizeof n);
    writeAll(fd, s.data(), s.size());
}

inline bool readText(int fd, std::string& s)
{
    uint32_t n = 0;
    if (!readAll(fd, &n, sizeof n))
        return false;
    s.resize(n);
    return readAll(fd, s.data(), n);
}

// The raw side's process, started at the first work asked of it and ended
// with this program.
class RawSide {
public:
    static RawSide& get()
    {
        static RawSide side;
        return side;
    }
    RawTimes run(const std::string& name, const std::string& arg)
    {
        writeText(ask_, name);
        writeText(ask_, arg);
        RawTimes t;
        if (!readAll(answer_, &t.elapsedMs, sizeof t.elapsedMs) || !readAll(answer_, &t.cpuMs, sizeof t.cpuMs)
            || !readText(answer_, t.answer))
            qFatal("the raw side ended running %s", name.c_str());
        return t;
    }
    ~RawSide()
    {
        ::close(ask_);
        ::close(answer_);
        ::waitpid(pid_, nullptr, 0);
    }

private:
    RawSide()
    {
        int ask[2], answer[2];
        if (::pipe2(ask, O_CLOEXEC) != 0 || ::pipe2(answer, O_CLOEXEC) != 0)
            qFatal("pipe");
        pid_ = spawnSelf("quelvo-bench-raw-side", {std::string(kRawSideEnv) + "=1"},
                         {{ask[0], kRawAskFd}, {answer[1], kRawAnswerFd}});
        ::close(ask[0]);
        ::close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
    }
    pid_t pid_ = 0;
    int ask_ = -1, answer_ = -1;
};

} // namespace detail

// Registers the raw work `name` (at namespace scope, so every process of
// the program has it).
struct RawWork {
    RawWork(const std::string& name, std::function<void(RawCall&)> work)
    {
        detail::rawWorks()[name] = std::move(work);
    }
};

// In the program started as the raw side: runs the works asked of it until
// the benchmark's process ends, and ends this program. Elsewhere returns.
inline void serveRawSide()
{
    if (!std::getenv(detail::kRawSideEnv))
        return;
    std::string name, arg;
    while (detail::readText(detail::kRawAskFd, name) && detail::readText(detail::kRawAskFd, arg)) {
        auto work = detail::rawWorks().find(name);
        if (work == detail::rawWorks().end())
            qFatal("no raw work %s", name.c_str());
        RawCall call(arg);
        const double e = detail::elapsedNowMs(), c = detail::processorNowMs();
        work->second(call);
        const double elapsed = detail::elapsedNowMs() - e - call.leftOutElapsed();
        const double cpu = detail::processorNowMs() - c - call.leftOutCpu();
        detail::writeAll(detail::kRawAnswerFd, &elapsed, sizeof elapsed);
        detail::writeAll(detail::kRawAnswerFd, &cpu, sizeof cpu);
        detail::writeText(detail::kRawAnswerFd, call.answer);
    }
    std::fflush(stdout);
    std::_Exit(0);
}

// Runs the raw work `name` once in the raw side, with `arg`.
inline RawTimes runRaw(const std::string& name, const std::string& arg = {})
{
    return detail::RawSide::get().run(name, arg);
}

// The first `count` numbers of a benchmark's arguments, as
// RawCall::number() reads them.
inline std::string rawArg(const benchmark::State& state, int count)
{
    std::string arg;
    for (int i = 0; i < count; ++i)
        arg += (i ? " " : "") + std::to_string(state.range(i));
    return arg;
}

// The body of a raw benchmark (registered with ->UseManualTime()): each
// iteration is one run of the raw work `name` in the raw side, its time the
// raw side's. Its processor time is kept in the counter "raw_cpu", which
// RatioReporter takes for the run's processor time; the work's last
// answer, when a number, in the counter `answer` when one is named.
inline void iterateRaw(benchmark::State& state, const std::string& name, const std::string& arg = {},
                       const char* answer = nullptr)
{
    double cpu = 0;
    std::string last;
    for (auto _ : state) {
        RawTimes t = runRaw(name, arg);
        state.SetIterationTime(t.elapsedMs / 1e3);
        cpu += t.cpuMs;
        last = std::move(t.answer);
    }
    state.counters["raw_cpu"] = benchmark::Counter(cpu / 1e3, benchmark::Counter::kAvgIterations);
    if (answer)
        state.counters[answer] = std::atof(last.c_str());
}

} // namespace bench
