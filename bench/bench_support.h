#pragma once

// What the benchmarks share: their data folder, the creation of their
// shops, and the reporter that prints each pair's time ratio (ours against
// the same work done directly).

#include "../tests/support/engine_reach.h"
#include "db/schema_check.h"
#include "painel_nulo.h"
#include "raw_side.h"
#include "db/upgrades.h"
#include "platform/data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace bench {

// $QUELVO_BENCH_DIR, default /tmp/quelvo-bench, made when missing.
inline QString benchDir()
{
    const QString dir = qEnvironmentVariableIsSet("QUELVO_BENCH_DIR") ? qEnvironmentVariable("QUELVO_BENCH_DIR")
                                                                      : QStringLiteral("/tmp/quelvo-bench");
    QDir().mkpath(dir);
    return dir;
}

// A shop's database in `dir` as a start leaves it (schema and upgrades),
// opened.
inline data::Database createShop(const QString& dir)
{
    QDir().mkpath(dir);
    data::Database::create(db::databasePath(dir));
    NullPanel panel;
    db::Verifica_Base(dir, panel);
    db::runStartupUpgrades(dir);
    return data::Database::open(db::databasePath(dir));
}

// A connection of a shop's making past the layer (sqlite3_open_v2) in a
// process where the layer has opened a file reaches it only while one of
// these holds its folder for the engine.
using EngineReach = testing_support::EngineReach;

// Makes a benchmark's shop once: when `dir` holds no "pronto" mark, it is
// emptied, made a shop (createShop), filled by `fill` and marked.
template <class Fill>
void prepareShopOnce(const QString& dir, Fill fill)
{
    const QString mark = QDir(dir).filePath(QStringLiteral("pronto"));
    if (QFileInfo::exists(mark))
        return;
    QDir(dir).removeRecursively();
    data::Database db = createShop(dir);
    fill(db);
    QFile f(mark);
    f.open(QIODevice::WriteOnly);
}

// Keeps each run's elapsed and processor time so the ratios can be printed
// at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const auto& r : runs) {
            // A raw side's run is timed by the raw side (raw_side.h): its
            // name bears "/manual_time", its processor time is its counter.
            // The ratios pair the names without how each side is timed.
            std::string name = r.benchmark_name();
            for (const std::string_view timing : {"/manual_time", "/real_time"})
                if (name.size() > timing.size() && std::string_view(name).substr(name.size() - timing.size()) == timing)
                    name.erase(name.size() - timing.size());
            times[name] = r.GetAdjustedRealTime();
            auto rawCpu = r.counters.find("raw_cpu");
            cpuTimes[name] = rawCpu != r.counters.end()
                                 ? rawCpu->second.value * benchmark::GetTimeUnitMultiplier(r.time_unit)
                                 : r.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }
    // Each "<ours>_X" beside its "<theirs>_X": both times and their ratio.
    void printRatios(const std::string& ours, const std::string& theirs) const
    {
        print("work", times, ours, theirs);
    }
    // The same with processor time.
    void printCpuRatios(const std::string& ours, const std::string& theirs) const
    {
        print("work (CPU)", cpuTimes, ours, theirs);
    }
    std::map<std::string, double> times, cpuTimes;

private:
    static void print(const char* title, const std::map<std::string, double>& of, const std::string& ours,
                      const std::string& theirs)
    {
        std::printf("\n%-22s %10s %10s %8s\n", title, (ours + " ms").c_str(), (theirs + " ms").c_str(), "ratio");
        for (const auto& [name, time] : of) {
            if (name.rfind(ours + "_", 0) != 0)
                continue;
            const std::string work = name.substr(ours.size() + 1);
            auto other = of.find(theirs + "_" + work);
            if (other != of.end())
                std::printf("%-22s %10.3f %10.3f %8.2f\n", work.c_str(), time, other->second, time / other->second);
        }
    }
};

// A field of this process's status ("VmHWM", "VmRSS"), in KiB; -1 when unread.
inline long statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith(QByteArray(field) + ':'))
                return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The peak memory of this process in KiB, as the system keeps it for the
// process's own memory. (getrusage's figure for a child also counts the
// memory of the process it was started from, up to the moment it started.)
inline long peakMemoryKiB() { return statusKiB("VmHWM"); }

// Starts this process's peak memory (peakMemoryKiB) again from what it
// holds now: a piece of work's own peak is then read after it.
inline void restartPeakMemory()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

// The memory this process holds now, in KiB.
inline long residentMemoryKiB() { return statusKiB("VmRSS"); }

// Both ratio tables of `reporter` and the peak memory of this process.
inline void printRatiosAndMemory(const RatioReporter& reporter, const std::string& ours, const std::string& theirs)
{
    reporter.printRatios(ours, theirs);
    reporter.printCpuRatios(ours, theirs);
    std::printf("\npeak memory of this process: %.1f MiB\n", peakMemoryKiB() / 1024.0);
}

// The median of `v` (0 when empty).
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

// The medians of paired rounds: each side's elapsed milliseconds and the
// rounds' ratios (ours / theirs).
struct PairedTimes {
    double ours = 0, theirs = 0, ratio = 0;
};

// A raw work of the raw side (raw_side.h) and what to ask it with: the
// other side of paired rounds, timed there.
struct RawSideWork {
    RawSideWork(std::string name, std::string arg = {}) : name(std::move(name)), arg(std::move(arg)) {}
    std::string name, arg;
};

// `rounds` rounds of `ours` and then `theirs`, after one not counted when
// there are more than 3 (the slow ones need no warming).
inline PairedTimes pairedTimes(const std::function<void()>& ours, const RawSideWork& theirs, int rounds)
{
    auto ms = [](const std::function<void()>& work) {
        const auto start = std::chrono::steady_clock::now();
        work();
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    auto raw = [&] { return runRaw(theirs.name, theirs.arg).elapsedMs; };
    if (rounds > 3) {
        ms(ours);
        raw();
    }
    std::vector<double> ourTimes, theirTimes, ratios;
    for (int round = 0; round < rounds; ++round) {
        ourTimes.push_back(ms(ours));
        theirTimes.push_back(raw());
        ratios.push_back(ourTimes.back() / std::max(0.001, theirTimes.back()));
    }
    return {median(ourTimes), median(theirTimes), median(ratios)};
}

// Paired rounds: `ours` and then `theirs`, `rounds` times (after one round
// not counted), each round giving the ratio of their elapsed times and of
// their processor times; prints the median of each, under `title`. A
// machine whose speed drifts moves both sides of a round alike, where it
// can move two benchmarks run seconds apart differently. `theirs` runs in
// the raw side, which times it.
inline void printPairedRatios(const char* title, int rounds, const std::function<void()>& ours,
                              const RawSideWork& theirs)
{
    using Clock = std::chrono::steady_clock;
    auto cpu = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    auto time = [&](const std::function<void()>& work, double& elapsed, double& processor) {
        const auto start = Clock::now();
        const double cpuStart = cpu();
        work();
        processor = cpu() - cpuStart;
        elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    };
    std::vector<double> ourTimes, theirTimes, ratios, ourCpu, theirCpu, cpuRatios;
    for (int round = 0; round <= rounds; ++round) {
        double oe = 0, oc = 0, te = 0, tc = 0;
        time(ours, oe, oc);
        const RawTimes t = runRaw(theirs.name, theirs.arg);
        te = t.elapsedMs;
        tc = t.cpuMs;
        if (round == 0)
            continue;
        ourTimes.push_back(oe);
        theirTimes.push_back(te);
        ratios.push_back(oe / te);
        ourCpu.push_back(oc);
        theirCpu.push_back(tc);
        cpuRatios.push_back(oc / tc);
    }
    std::printf("%-22s %10.3f %10.3f %8.2f %10.3f %10.3f %8.2f\n", title, median(ourTimes), median(theirTimes),
                median(ratios), median(ourCpu), median(theirCpu), median(cpuRatios));
}

// The heading of printPairedRatios' lines.
inline void printPairedHeading(const std::string& ours, const std::string& theirs, int rounds)
{
    std::printf("\npaired rounds, median of %d: elapsed, then processor time\n%-22s %10s %10s %8s %10s %10s %8s\n",
                rounds, "work", (ours + " ms").c_str(), (theirs + " ms").c_str(), "ratio", (ours + " ms").c_str(),
                (theirs + " ms").c_str(), "ratio");
}

} // namespace bench
