// Reading and writing hand-record files of 10,000 boards, PBN and native,
// beside a plain line-by-line read of the same PBN file in the same run.
#include "Cardlowe/model/cHandSet.h"
#include "SameRunRatio.h"
#include "platform/fs/Files.h"
#include "platform/fs/Paths.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <numeric>
#include <random>
#include <string>

using namespace cardlowe;

namespace {

constexpr int kBoards = 10000;
const char* const kPbnPath = "C:\\Bench\\Boards.pbn";
const char* const kHandsPath = "C:\\Bench\\Boards.hands";

std::unique_ptr<cHandSet> makeSet() {
    auto set = std::make_unique<cHandSet>();
    // The seed is fixed, so with the same standard library each run deals the same boards and its
    // times are taken on the same file contents.
    std::mt19937 rng(10000);
    std::vector<int> cards(52);
    const char* ranks = "AKQJT98765432";
    for (int n = 1; n <= kBoards; ++n) {
        std::iota(cards.begin(), cards.end(), 0);
        std::shuffle(cards.begin(), cards.end(), rng);
        cHand& b = set->SelectBoard(n, 0, 1);
        // Three seats take positions 0 to 38 of the shuffled pack; the last 13 cards, the fourth
        // hand, are not passed in.
        const char* seats[3] = {"N", "S", "W"};
        for (int s = 0; s < 3; ++s) {
            std::string suits[4];
            std::vector<int> hand(cards.begin() + 13 * s, cards.begin() + 13 * (s + 1));
            // Sorted card numbers bring each suit together, and as ranks runs from ace to two,
            // each suit string comes out high card first.
            std::sort(hand.begin(), hand.end());
            // A card's number divided by 13 gives its suit and the remainder its rank: 27 is suit
            // 2, rank 1, a king in suits[2].
            for (int c : hand) suits[c / 13] += ranks[c % 13];
            bool updated = false;
            b.SetHand(seats[s], suits[0], suits[1], suits[2], suits[3], updated);
        }
    }
    return set;
}

cHandSet& sharedSet() {
    // Built on the first call and kept for the program's life. main makes that call before the
    // benchmarks start, so dealing 10,000 boards falls in no timing.
    static std::unique_ptr<cHandSet> set = makeSet();
    return *set;
}

void BM_PbnWrite(benchmark::State& state) {
    cHandSet& set = sharedSet();
    // Writes the same set to the path main has already written, which is also the file both PBN
    // reads use.
    for (auto _ : state) set.WriteSessionPBN(kPbnPath, 1);
    state.SetItemsProcessed(state.iterations() * kBoards);
}

void BM_PbnRead(benchmark::State& state) {
    for (auto _ : state) {
        cHandSet set;
        int mode = kOverwriteReplace;
        // The file is read inside the timed loop because the plain line read it is compared with
        // also goes to the file each time.
        const std::string bytes = dz::fs::readFile(kPbnPath).value();
        benchmark::DoNotOptimize(set.RestoreFromPBN(bytes, 0, 1, mode));
        // RatioReporter passes over a run marked with an error, so the time of an incomplete read
        // enters no ratio.
        if (set.Count() != kBoards) state.SkipWithError("boards missing");
    }
    state.SetItemsProcessed(state.iterations() * kBoards);
}

void BM_PbnPlainLineRead(benchmark::State& state) {
    const auto host = dz::fs::hostPath(kPbnPath);
    for (auto _ : state) {
        std::ifstream in(host, std::ios::binary);
        std::string line;
        std::size_t lines = 0, chars = 0;
        while (std::getline(in, line)) {
            ++lines;
            chars += line.size();
        }
        // Using both totals keeps the compiler from dropping the loop's work.
        benchmark::DoNotOptimize(lines + chars);
    }
    state.SetItemsProcessed(state.iterations() * kBoards);
}

void BM_HandsWrite(benchmark::State& state) {
    cHandSet& set = sharedSet();
    for (auto _ : state) set.Archive(kHandsPath);
    state.SetItemsProcessed(state.iterations() * kBoards);
}

void BM_HandsRead(benchmark::State& state) {
    for (auto _ : state) {
        cHandSet set;
        int mode = kOverwriteReplace;
        const std::string bytes = dz::fs::readFile(kHandsPath).value();
        set.Restore(bytes, kHandsPath, mode);
        if (set.Count() != kBoards) state.SkipWithError("boards missing");
    }
    state.SetItemsProcessed(state.iterations() * kBoards);
}

// A clipboard text of one hand element with very many attributes: reading it
// must stay linear in its length.
void BM_ClipboardManyAttributes(benchmark::State& state) {
    // The text is built before the loop, so only the parsing is timed. With 8,000 attributes it is
    // about 71 KB, with 128,000 about 1.3 MB; linear reading shows as much the same bytes per
    // second at both sizes.
    std::string text = "<hand";
    for (int i = 0; i < state.range(0); ++i) text += " a" + std::to_string(i) + "=''";
    text += "><spades>AK</spades></hand>";
    for (auto _ : state) {
        cHand board;
        board.SetHoldingFromXML(0, text);
        benchmark::DoNotOptimize(board.EnteredHolding(0));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Damaged files of the given size in MB in which every board fails: the
// readers gather a problem per line, and their error list must stay the
// same small text however many there are (peak memory: run one of these
// alone under /usr/bin/time -v).
std::string damagedFile(const char* path, const std::string& head, const std::string& line, int megabytes) {
    const auto host = dz::fs::hostPath(path);
    std::ofstream out(host, std::ios::binary | std::ios::trunc);
    out << head;
    std::string chunk;
    while (chunk.size() < (1u << 20)) chunk += line;
    // Whole chunks of just over 1 MiB are written until the size is reached, so no line is cut and
    // the file ends slightly above it. The cast comes before the shift so that the byte count is
    // worked out in size_t, not int. The head is not counted.
    for (std::size_t written = 0; written < static_cast<std::size_t>(megabytes) << 20; written += chunk.size()) out << chunk;
    // The stream closes on return, so the file is complete before a caller reads it.
    return path;
}

void readDamaged(benchmark::State& state, const std::string& path, bool dlm) {
    std::size_t textBytes = 0;
    for (auto _ : state) {
        cHandSet set;
        int mode = kOverwriteReplace;
        const std::string bytes = dz::fs::readFile(path).value();
        const std::string errors =
            dlm ? set.RestoreFromDLM(bytes, 0, 1, mode) : set.RestoreFromPBN(bytes, 0, 1, mode);
        textBytes = errors.size();
    }
    state.counters["error_text_bytes"] = static_cast<double>(textBytes);
    // Counts the nominal size, range(0) MiB an iteration, not the file's exact length.
    state.SetBytesProcessed(state.iterations() * (state.range(0) << 20));
}

void BM_DamagedDlmRead(benchmark::State& state) {
    // The static writes the file on the first call only, and further calls, such as repetitions,
    // reuse it. Its size is that of the first call, so a second Arg would need a file of its own.
    static const std::string path = damagedFile("C:\\Bench\\Damaged.dlm", "[DOCUMENT]\r\nFrom Board=1\r\nTo board=9999\r\n",
                                                "Board 17=zzzzzzzzzzzzzzzzzzzzzzzzzz000\r\n", static_cast<int>(state.range(0)));
    readDamaged(state, path, true);
}

void BM_DamagedPbnRead(benchmark::State& state) {
    static const std::string path =
        damagedFile("C:\\Bench\\Damaged.pbn", "", "[Deal \"N:nonsense\"]\r\n", static_cast<int>(state.range(0)));
    readDamaged(state, path, false);
}

BENCHMARK(BM_PbnWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PbnRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PbnPlainLineRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandsWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HandsRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClipboardManyAttributes)->Arg(8000)->Arg(128000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamagedDlmRead)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DamagedPbnRead)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    dz::testing::TempPrefix prefix; // the files live in a prefix of their own
    dz::fs::makeFolders("C:\\Bench");
    // Both files are written here and not left to the write benchmarks, so that a filter can run a
    // read benchmark alone.
    sharedSet().WriteSessionPBN(kPbnPath, 1);
    sharedSet().Archive(kHandsPath);
    // A read of 200 ms against a plain one of 50 ms gives 4.00 and still meets the goal. If a
    // filter leaves out either side, no ratio is printed.
    return bench::runWithRatios(argc, argv, {{"BM_PbnRead", "BM_PbnPlainLineRead", 4.0}});
}
