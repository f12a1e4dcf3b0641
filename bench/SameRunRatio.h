// The benchmarks' ratios: after the run, each command's time per iteration
// over its baseline's, both measured in this same run (so that a busy or a
// quiet machine weighs on both alike), printed beside its goal. With
// repetitions the median of each is taken.
//
//   return bench::runWithRatios(argc, argv, {{"LoadAwardsFillGrid", "BareAwardsRead", 3.0}});
//
// SameRunRatio, for a benchmark whose sides each need fresh inputs (a new
// file) or that runs at several sizes: both sides are timed in every
// iteration, the iteration's time is the measured side's, and the counters
// give the baseline's time and the ratio of the two (medians over the
// iterations). Register such a benchmark with UseManualTime().
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The median of the times (the upper one of an even count); 0 when there are none.
inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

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
            if (median) medians_.insert(name);
            seconds_[name] = run.real_accumulated_time / static_cast<double>(run.iterations);
        }
    }
    const std::map<std::string, double>& seconds() const { return seconds_; }

private:
    std::map<std::string, double> seconds_;
    std::set<std::string> medians_;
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

class SameRunRatio {
public:
    // Seconds taken by f().
    template <class F>
    static double seconds(F&& f) {
        const auto start = std::chrono::steady_clock::now();
        std::forward<F>(f)();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // One iteration: the measured side's time becomes the iteration's.
    void add(benchmark::State& state, double measured, double baseline) {
        state.SetIterationTime(measured);
        measured_.push_back(measured);
        baseline_.push_back(baseline);
        ratios_.push_back(baseline > 0 ? measured / baseline : 0);
    }

    // The counters "<name>_ms" (the baseline's median time) and "ratio", and
    // the per-item times of both sides when items is given.
    void report(benchmark::State& state, const std::string& name, double items = 0) const {
        state.counters[name + "_ms"] = median(baseline_) * 1e3;
        state.counters["ratio"] = median(ratios_);
        if (items > 0) {
            state.counters["per_item_us"] = median(measured_) / items * 1e6;
            state.counters[name + "_per_item_us"] = median(baseline_) / items * 1e6;
        }
    }

private:
    std::vector<double> measured_, baseline_, ratios_;
};

} // namespace bench
