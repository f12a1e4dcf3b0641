// The installer at folder scale.
//
//   Install              a package of 2,000 files (200 bytes to 60 KB, one
//                        folder) built with the package builder, installed by
//                        the interpreter into a fresh folder; each iteration
//                        also extracts the same files from a zip archive
//                        (stored, not compressed) with libzip into a fresh
//                        host folder: "extract_s" is that time and
//                        "ratio" install / extraction, measured in one run
//                        (medians over the rounds, which alternate which
//                        side goes first, so that a busy machine's spikes
//                        weigh on neither)
//   HostPathOfANewName   the host path of a name not yet in a folder of N
//                        entries (the look-up every new file goes through)
#include "Kitterby/core/AppendixReader.h"
#include "Kitterby/core/InstallOptions.h"
#include "Kitterby/core/Interpreter.h"
#include "Kitterby/core/Paths.h"
#include "Kitterby/tests/TinyElf.h"
#include "Kitterby/tools/PackageBuilder.h"
#include "SameRunRatio.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>
#include <zip.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 2000;

struct Package {
    dz::testing::TempPrefix prefix;
    std::uint64_t bytes = 0;
    fsys::path zipFile;
    std::string packageWin = "C:\\bench-setup.exe";

    Package() {
        const fsys::path src = prefix.path() / "src";
        fsys::create_directories(src);
        std::mt19937 rng(2024);
        std::uniform_int_distribution<int> size(200, 60000);
        std::string list = "PROVIDER \"Hobbleton\"\nTITLE \"Bench vn 1.0\"\nTEMP \"C:\\Program Files\\Bench\"\n"
                           "LOGNAME \"\"\n";
        std::string block;
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "File" + std::to_string(i) + ".dat";
            block.resize(static_cast<std::size_t>(size(rng)));
            for (char& c : block) c = static_cast<char>('a' + rng() % 26);
            std::ofstream(src / name, std::ios::binary) << block;
            bytes += block.size();
            list += "FILE \"" + name + "\" from=" + (src / name).string() + " time=2024-01-01T00:00:00Z\n";
        }
        list += "END\n";
        const fsys::path stub = prefix.path() / "stub";
        std::ofstream(stub, std::ios::binary) << kitterby::testing::tinyElf();
        kitterby::pack::parseDirectiveList(list, src).write(stub, prefix.host(packageWin));

        zipFile = prefix.path() / "files.zip";
        int err = 0;
        zip_t* z = zip_open(zipFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        for (int i = 0; i < kFiles; ++i) {
            const std::string name = "File" + std::to_string(i) + ".dat";
            zip_source_t* s = zip_source_file(z, (src / name).c_str(), 0, -1);
            const zip_int64_t at = zip_file_add(z, name.c_str(), s, ZIP_FL_OVERWRITE);
            zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_STORE, 0);
        }
        zip_close(z);
    }
};

Package& package() {
    static Package p;
    return p;
}

// Plain extraction: every entry streamed to a new file of its name.
void extractAll(const fsys::path& zipFile, const fsys::path& to) {
    fsys::create_directories(to);
    int err = 0;
    zip_t* z = zip_open(zipFile.c_str(), ZIP_RDONLY, &err);
    std::vector<char> buffer(1 << 16);
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        std::FILE* out = std::fopen((to / zip_get_name(z, static_cast<zip_uint64_t>(i), 0)).c_str(), "wb");
        zip_int64_t got;
        while ((got = zip_fread(f, buffer.data(), buffer.size())) > 0)
            std::fwrite(buffer.data(), 1, static_cast<std::size_t>(got), out);
        std::fclose(out);
        zip_fclose(f);
    }
    zip_close(z);
}

void Install(benchmark::State& state) {
    Package& p = package();
    std::vector<double> installs, extracts, ratios;
    int round = 0;
    for (auto _ : state) {
        // The earlier round's files are moved aside, not deleted: a file
        // system that has just freed thousands of inodes makes new ones more
        // slowly for a while, which would weigh on whichever side came next.
        if (round > 0)
            dz::fs::moveFile("C:\\Program Files\\Bench", "C:\\Program Files\\Bench" + std::to_string(round));
        kitterby::ResetShared();
        kitterby::ResetSpecialFolderCache();
        kitterby::Options() = kitterby::InstallOptions();
        const fsys::path to = p.prefix.path() / ("extract" + std::to_string(round));
        auto extractNow = [&] {
            const auto start = Clock::now();
            extractAll(p.zipFile, to);
            return std::chrono::duration<double>(Clock::now() - start).count();
        };
        const bool extractFirst = round % 2 == 1;
        ++round;
        const double extractBefore = extractFirst ? extractNow() : 0;
        auto start = Clock::now();
        kitterby::AppendixReader reader(false);
        if (!kitterby::PreReadPackage(reader, kitterby::QelString(p.packageWin.c_str())).IsEmpty()) {
            state.SkipWithError("the package cannot be read");
            return;
        }
        kitterby::InstallWorker(reader);
        const double install = std::chrono::duration<double>(Clock::now() - start).count();
        if (kitterby::Shared().State.load() != kitterby::StateFinished ||
            !dz::fs::fileExists("C:\\Program Files\\Bench\\File1999.dat")) {
            state.SkipWithError("the install did not finish");
            return;
        }
        const double extract = extractFirst ? extractBefore : extractNow();
        state.SetIterationTime(install);
        installs.push_back(install);
        extracts.push_back(extract);
        ratios.push_back(install / extract);
    }
    for (int r = 0; r < round; ++r) {
        fsys::remove_all(p.prefix.path() / ("extract" + std::to_string(r)));
        dz::fs::removeFolderTree("C:\\Program Files\\Bench" + std::to_string(r + 1));
    }
    dz::fs::removeFolderTree("C:\\Program Files\\Bench");
    state.counters["files"] = kFiles;
    state.counters["MB"] = static_cast<double>(p.bytes) / 1e6;
    state.counters["install_s"] = bench::median(installs);
    state.counters["extract_s"] = bench::median(extracts);
    state.counters["ratio"] = bench::median(ratios);
}
BENCHMARK(Install)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(7);

void HostPathOfANewName(benchmark::State& state) {
    dz::testing::TempPrefix prefix;
    const fsys::path folder = prefix.driveC() / "Folder";
    fsys::create_directories(folder);
    for (int i = 0; i < state.range(0); ++i) std::ofstream(folder / ("Entry" + std::to_string(i) + ".txt"));
    int i = 0;
    for (auto _ : state) {
        // A new name each time, in the case the caller gave.
        benchmark::DoNotOptimize(dz::fs::hostPath("C:\\folder\\New" + std::to_string(i++ % 1000) + ".TXT"));
    }
}
BENCHMARK(HostPathOfANewName)->Arg(10)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
