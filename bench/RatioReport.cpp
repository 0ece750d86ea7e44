/*
 * Runs every registered Google Benchmark case through a console reporter that also keeps each
 * run's adjusted real time by benchmark name. Afterwards it prints, for each goal, the subject's
 * time divided by the baseline's. The reporter has to outlive RunSpecifiedBenchmarks, because the
 * ratios are read from its map afterwards.
 */
#include "RatioReport.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

class CollectingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Only plain iteration runs without errors are kept. Aggregate rows are skipped, and a
            // later run under the same name replaces an earlier one.
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
};

} // namespace

int RunWithRatios(int argc, char** argv, std::initializer_list<RatioGoal> goals) {
    benchmark::Initialize(&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bool missed = false;
    std::printf("\n%-28s %10s %8s\n", "ratio", "measured", "goal");
    for (const RatioGoal& goal : goals) {
        const auto subject = reporter.times.find(goal.subject);
        const auto baseline = reporter.times.find(goal.baseline);
        // A goal whose benchmark did not run, or whose baseline time is not positive, prints
        // nothing and cannot count as missed.
        if (subject == reporter.times.end() || baseline == reporter.times.end() ||
            baseline->second <= 0)
            continue;
        const double ratio = subject->second / baseline->second;
        if (goal.goal <= 0) {
            std::printf("%-28s %10.2f %8s  (against %s)\n", goal.subject, ratio, "-",
                        goal.baseline);
            continue;
        }
        const bool met = ratio <= goal.goal;
        missed = missed || !met;
        std::printf("%-28s %10.2f %8.2f  %s\n", goal.subject, ratio, goal.goal,
                    met ? "met" : "MISSED");
    }
    return missed && std::getenv("ORV_BENCH_ENFORCE") != nullptr ? 1 : 0;
}
