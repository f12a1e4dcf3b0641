// A benchmark's cost beside its baseline measured in the same run: both sides
// are timed in every iteration on fresh inputs, the iteration's time is the
// measured side's, and the counters give the baseline's time and the ratio of
// the two (medians over the iterations), so that a slower or busier machine
// moves both sides alike. Register the benchmark with UseManualTime().
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace bench {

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
    static double median(std::vector<double> v) {
        if (v.empty()) return 0;
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
    }
    std::vector<double> measured_, baseline_, ratios_;
};

} // namespace bench
