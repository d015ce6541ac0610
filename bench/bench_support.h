#pragma once

// What the benchmarks share: their data folder, the creation of their
// shops, and the reporter that prints each pair's time ratio (ours against
// the same work done directly).

#include "db/schema_check.h"
#include "painel_nulo.h"
#include "db/upgrades.h"
#include "platform/data/database.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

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
            times[r.benchmark_name()] = r.GetAdjustedRealTime();
            cpuTimes[r.benchmark_name()] = r.GetAdjustedCPUTime();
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

} // namespace bench
