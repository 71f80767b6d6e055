#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace QLM::Bench
{
/** Prints as the console reporter does and keeps each case's CPU time per iteration
    (and its "realtime" counter, where it has one) for a summary. With
    --benchmark_repetitions the median stands for the case. */
class MedianCollector : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        for (const auto& run : runs)
        {
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && ! median)
                continue;

            const auto name = run.run_name.str();
            if (! median && medians.count (name) != 0)
                continue;
            if (median)
                medians[name] = true;

            cpuPerIteration[name] = run.GetAdjustedCPUTime();
            realtime[name] = run.counters.count ("realtime") != 0 ? (double) run.counters.at ("realtime") : 0.0;
        }
        ConsoleReporter::ReportRuns (runs);
    }

    std::map<std::string, bool> medians;
    std::map<std::string, double> cpuPerIteration, realtime;
};
} // namespace QLM::Bench
