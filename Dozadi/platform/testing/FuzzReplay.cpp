// The main of a fuzz target in the ordinary build: it feeds the target's
// LLVMFuzzerTestOneInput every file of its seed corpus, then a fixed number
// of inputs made from them by deterministic mutations (a fixed seed, so a
// failure comes back on every run). A crash, an abort or an escaped exception
// ends the program with the input that caused it written beside the run, to
// be replayed alone:
//
//   <target> [-runs=N] [-seed=S] [-max_len=L] [-artifact=FILE] PATH...
//
// PATH is a corpus folder (every regular file in it, in name order) or one
// input file. The flags are spelled as libFuzzer spells its own, so that the
// same command line reads the same way for both builds.
#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

struct Seed {
    std::string name;
    Bytes bytes;
};

// What the crash handler needs, kept where a signal handler may reach it.
const Bytes* g_current = nullptr;
char g_label[512] = "";
char g_artifact[4096] = "fuzz-crash";

void writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n <= 0) return;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Only async-signal-safe calls from here on.
void onCrash(int signal) {
    writeText(2, "\n== fuzz replay: the target crashed on input ");
    writeText(2, g_label);
    writeText(2, "; it is written to ");
    writeText(2, g_artifact);
    writeText(2, "\n");
    if (g_current) {
        int fd = ::open(g_artifact, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd >= 0) {
            if (!g_current->empty()) writeAll(fd, g_current->data(), g_current->size());
            ::close(fd);
        }
    }
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

void runOne(const Bytes& input, const std::string& label) {
    g_current = &input;
    std::snprintf(g_label, sizeof g_label, "%s", label.c_str());
    // An empty vector may hold no storage: hand the target a valid pointer
    // all the same, as libFuzzer does.
    static const std::uint8_t none = 0;
    LLVMFuzzerTestOneInput(input.empty() ? &none : input.data(), input.size());
    g_current = nullptr;
}

Bytes readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bytes that often sit at the edges of what a reader checks.
constexpr std::array<std::uint8_t, 16> kInteresting = {0x00, 0x01, 0x7f, 0x80, 0xff, 0xfe, 0x0a, 0x0d,
                                                       ',',  '"',  '<',  '>',  '\\', '%',  '9',  ' '};

class Mutator {
public:
    Mutator(std::uint32_t seed, std::size_t maxLen) : rng_(seed), maxLen_(maxLen) {}

    // One input: a seed changed by one to eight mutations.
    Bytes make(const std::vector<Seed>& seeds) {
        Bytes out = seeds[below(seeds.size())].bytes;
        const std::size_t steps = 1 + below(8);
        for (std::size_t i = 0; i < steps; ++i) mutate(out, seeds);
        if (out.size() > maxLen_) out.resize(maxLen_);
        return out;
    }

private:
    // The engine's raw output is the same on every library; the standard
    // distributions are not, so none is used.
    std::size_t below(std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(rng_() % n); }
    std::uint8_t byte() { return static_cast<std::uint8_t>(rng_() & 0xff); }

    void mutate(Bytes& b, const std::vector<Seed>& seeds) {
        switch (below(9)) {
        case 0: // flip a bit
            if (!b.empty()) b[below(b.size())] ^= static_cast<std::uint8_t>(1u << below(8));
            break;
        case 1: // a random byte
            if (!b.empty()) b[below(b.size())] = byte();
            break;
        case 2: // a byte from the edges
            if (!b.empty()) b[below(b.size())] = kInteresting[below(kInteresting.size())];
            break;
        case 3: // insert bytes
        {
            const std::size_t at = below(b.size() + 1), n = 1 + below(4);
            Bytes add(n);
            for (auto& c : add) c = below(2) ? byte() : kInteresting[below(kInteresting.size())];
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), add.begin(), add.end());
            break;
        }
        case 4: // erase a run
            if (!b.empty()) {
                const std::size_t at = below(b.size());
                const std::size_t n = 1 + below(std::min<std::size_t>(b.size() - at, 16));
                b.erase(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + n));
            }
            break;
        case 5: // repeat a run
            if (!b.empty()) {
                const std::size_t at = below(b.size());
                const std::size_t n = 1 + below(std::min<std::size_t>(b.size() - at, 64));
                const Bytes run(b.begin() + static_cast<std::ptrdiff_t>(at),
                                b.begin() + static_cast<std::ptrdiff_t>(at + n));
                const std::size_t times = 1 + below(4);
                for (std::size_t t = 0; t < times; ++t)
                    b.insert(b.begin() + static_cast<std::ptrdiff_t>(below(b.size() + 1)), run.begin(), run.end());
            }
            break;
        case 6: // cut short
            if (!b.empty()) b.resize(below(b.size()));
            break;
        case 7: // splice in a piece of another seed
        {
            const Bytes& other = seeds[below(seeds.size())].bytes;
            if (other.empty()) break;
            const std::size_t from = below(other.size());
            const std::size_t n = 1 + below(other.size() - from);
            const std::size_t at = below(b.size() + 1);
            b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), other.begin() + static_cast<std::ptrdiff_t>(from),
                     other.begin() + static_cast<std::ptrdiff_t>(from + n));
            break;
        }
        default: // a digit string made larger or smaller
            if (!b.empty()) {
                const std::size_t at = below(b.size());
                const char* numbers[] = {"0", "-1", "65535", "65536", "2147483647", "2147483648", "99999999999"};
                const char* n = numbers[below(std::size(numbers))];
                b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), n, n + std::strlen(n));
            }
            break;
        }
    }

    std::mt19937 rng_;
    std::size_t maxLen_;
};

bool flag(const std::string& arg, const char* name, unsigned long long& value) {
    const std::string prefix = std::string("-") + name + "=";
    if (arg.rfind(prefix, 0) != 0) return false;
    value = std::stoull(arg.substr(prefix.size()));
    return true;
}

} // namespace

int main(int argc, char** argv) {
    unsigned long long runs = 0, seed = 1, maxLen = 4096;
    std::vector<fs::path> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (flag(arg, "runs", runs) || flag(arg, "seed", seed) || flag(arg, "max_len", maxLen)) continue;
        if (arg.rfind("-artifact=", 0) == 0) {
            std::snprintf(g_artifact, sizeof g_artifact, "%s", arg.substr(10).c_str());
            continue;
        }
        if (arg.size() > 1 && arg[0] == '-') {
            std::cerr << "fuzz replay: unknown flag " << arg << "\n";
            return 2;
        }
        paths.emplace_back(arg);
    }

    std::vector<Seed> seeds;
    for (const auto& path : paths) {
        if (fs::is_directory(path)) {
            std::vector<fs::path> files;
            for (const auto& entry : fs::directory_iterator(path))
                if (entry.is_regular_file()) files.push_back(entry.path());
            std::sort(files.begin(), files.end());
            for (const auto& file : files) seeds.push_back({file.string(), readFile(file)});
        } else if (fs::is_regular_file(path)) {
            seeds.push_back({path.string(), readFile(path)});
        } else {
            std::cerr << "fuzz replay: no such corpus or input: " << path << "\n";
            return 2;
        }
    }
    if (seeds.empty()) {
        std::cerr << "fuzz replay: the corpus holds no input\n";
        return 2;
    }

    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL}) std::signal(s, onCrash);
    std::set_terminate([] {
        writeText(2, "\n== fuzz replay: an exception escaped the target\n");
        std::abort();
    });

    for (const auto& s : seeds) runOne(s.bytes, s.name);

    Mutator mutator(static_cast<std::uint32_t>(seed), static_cast<std::size_t>(maxLen));
    for (unsigned long long n = 0; n < runs; ++n)
        runOne(mutator.make(seeds), "generated #" + std::to_string(n + 1) + " (seed " + std::to_string(seed) + ")");

    std::cout << "fuzz replay: " << seeds.size() << " corpus inputs and " << runs
              << " generated inputs ran without a fault\n";
    return 0;
}
