// The name list's fill as the manager's windows do it: every member's name
// added in the order the club file gives them (no order of text), then the
// list read. Each iteration fills 10,000 names and then 80,000; the counters
// give the time per name at each size and "ratio", the time per name at
// 80,000 over that at 10,000 (medians over the iterations): near 1 when the
// fill grows with the count of names, eight when it grows with its square.
#include "SameRunRatio.h"
#include "platform/outside/NamePicker/NamePicker.h"

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Names as a club holds them: surnames and first names of mixed case, some
// with accents, blanks or apostrophes, many alike.
std::vector<std::string> names(int count) {
    const char* firsts[] = {"Ann", "bob", "Émile", "Eve", "O'Neill", "Zoë", "Al", "Ñuño", "Mary", "JOHN", "Peter"};
    std::vector<std::string> out;
    out.reserve(static_cast<std::size_t>(count));
    unsigned state = 2024;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        const unsigned r = state >> 8;
        out.push_back("Surname" + std::to_string(r % 50000) + ", " + firsts[(r / 7) % std::size(firsts)]);
    }
    return out;
}

// The fill alone: the list emptied first, out of the timing.
double fill(NamePicker& picker, const std::vector<std::string>& list) {
    picker.Clear();
    return bench::SameRunRatio::seconds([&] {
        std::int32_t number = 0;
        for (const auto& name : list) picker.AddName(name, ++number, 50);
        benchmark::DoNotOptimize(picker.ItemText(0));
    });
}

void NamePickerFill(benchmark::State& state) {
    const std::vector<std::string> small = names(10000), large = names(80000);
    NamePicker picker;
    std::vector<double> perNameSmall, perNameLarge, ratios;
    for (auto _ : state) {
        const double s = fill(picker, small) / static_cast<double>(small.size());
        const double l = fill(picker, large) / static_cast<double>(large.size());
        state.SetIterationTime(s * static_cast<double>(small.size()) + l * static_cast<double>(large.size()));
        perNameSmall.push_back(s);
        perNameLarge.push_back(l);
        ratios.push_back(l / s);
    }
    state.counters["per_name_us_10000"] = bench::median(perNameSmall) * 1e6;
    state.counters["per_name_us_80000"] = bench::median(perNameLarge) * 1e6;
    state.counters["ratio"] = bench::median(ratios);
}
BENCHMARK(NamePickerFill)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(9);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
