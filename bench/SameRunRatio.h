// The benchmarks' ratios: after the run, each command's time per iteration
// over its baseline's, both measured in this same run (so that a busy or a
// quiet machine weighs on both alike), printed beside its goal. With
// repetitions the median of each is taken.
//
//   return bench::runWithRatios(argc, argv, {{"LoadAwardsFillGrid", "BareAwardsRead", 3.0}});
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

struct Ratio {
    std::string command;  // the benchmark's function name
    std::string baseline; // the function name of its baseline
    double goal = 0;      // the ratio it should stay within (0: none)
};

namespace detail {

// Console output as usual, and the seconds per iteration of each function
// kept by name (a median aggregate wins over single runs).
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        benchmark::ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred || run.iterations <= 0) continue;
            const std::string& name = run.run_name.function_name;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median) continue;
            if (!median && medians_.count(name)) continue;
            if (median) medians_[name] = true;
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
    std::map<std::string, bool> medians_;
};

} // namespace detail

inline int runWithRatios(int argc, char** argv, const std::vector<Ratio>& ratios) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    detail::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto& seconds = reporter.seconds();
    for (const Ratio& r : ratios) {
        const auto command = seconds.find(r.command), baseline = seconds.find(r.baseline);
        if (command == seconds.end() || baseline == seconds.end() || baseline->second <= 0) continue;
        const double ratio = command->second / baseline->second;
        if (r.goal > 0)
            std::printf("ratio %s / %s = %.2f (goal <= %.1f: %s)\n", r.command.c_str(), r.baseline.c_str(), ratio,
                        r.goal, ratio <= r.goal ? "met" : "NOT met");
        else
            std::printf("ratio %s / %s = %.2f\n", r.command.c_str(), r.baseline.c_str(), ratio);
    }
    std::fflush(stdout);
    benchmark::Shutdown();
    return 0;
}

} // namespace bench
