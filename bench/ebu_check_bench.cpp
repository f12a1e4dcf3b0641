// The EBU membership check on a list of the EBU's size.
//
//   LoadAndCheck   the CSV file of 60,000 rows loaded into EBUMembershipList
//                  (one transaction), then every one of 2,000 members checked
//   ParseOnly      the same file read line by line, split and cleaned, with
//                  no database (the floor for the ratio)
#include "Tallyhall/ebu/EBUCheck.h"
#include "data/cDatabase.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kRows = 60000;
constexpr int kMembers = 2000;
const char* const kFolder = "C:\\Club";

const char* const kFirst[] = {"John", "Mary", "Peter", "Susan", "David", "Anne", "Robert", "Jane", "Michael",
                              "Helen", "Paul", "Sarah", "James", "Ruth", "Richard", "Margaret", "Alan", "Carol",
                              "Brian", "Janet", "J", "M", "P", "S", "Jon", "Jonathan", "Pete", "Sue", "Dave", "Ann"};
constexpr int kFirstCount = sizeof kFirst / sizeof kFirst[0];

// 600 surnames: about 100 list rows share each.
std::string surname(int i) {
    static const char* const stems[] = {"Smith", "Jones", "Taylor", "Brown", "Wilson", "Evans", "Walker", "Wright",
                                        "Green", "Hall", "Wood", "Clarke", "Lewis", "James", "Mason", "Moore",
                                        "Price", "King", "Baker", "Hill", "Ward", "Cox", "Bell", "Shaw"};
    return std::string(stems[i % 24]) + (i / 24 == 0 ? "" : std::string(1, static_cast<char>('a' + (i / 24) % 25)));
}

std::string county(int i) { return "C" + std::to_string(i % 40); }

std::string csvText() {
    std::string csv = "EBU No,First,Last,County,Location\r\n";
    for (int i = 1; i <= kRows; ++i)
        csv += std::to_string(100000 + i) + ",\"" + kFirst[i % kFirstCount] + "\",\"" + surname(i % 600) + "\"," +
               county(i) + ",Town " + std::to_string(i % 300) + "\r\n";
    return csv;
}

struct Setup {
    Setup() {
        auto target = prefix.host(std::string(kFolder) + "\\ClubMembers.mdb");
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(DOZADI_PROFORMA, target, std::filesystem::copy_options::overwrite_existing);
        db.setDatabaseFolder(kFolder);
        dz::fs::makeFolders("C:\\Temp");
        dz::fs::writeFile(ebucheck::kCsvPath, csvText());
        // A third with the right number, a third with none, a third with a
        // number of someone else.
        DatabaseLevel level(db);
        auto& conn = db.connection();
        conn.BeginTrans();
        for (int m = 1; m <= kMembers; ++m) {
            int row = (m * 29) % kRows + 1;
            std::string number = m % 3 == 0 ? std::to_string(100000 + row) : m % 3 == 1 ? "" : std::to_string(100000 + row + 7);
            conn.Execute("Insert Into Members (MembershipNumber, EBUNumber, FirstName, MiddleInitials, LastName) "
                         "Values (" + std::to_string(m) + ", '" + number + "', '" + kFirst[row % kFirstCount] +
                         "', '', '" + surname(row % 600) + "')");
        }
        conn.CommitTrans();
        level.release();
        ebucheck::RebuildWantedCounties(db, {"C1", "C2", "C3"});
    }
    dz::testing::TempPrefix prefix;
    cDatabase db;
};

void LoadAndCheck(benchmark::State& state) {
    Setup setup;
    std::size_t rows = 0;
    for (auto _ : state) {
        ebucheck::LoadMembershipCsv(setup.db, ebucheck::kCsvPath, [] { return true; });
        rows = ebucheck::CheckAllMembers(setup.db).rows.size();
    }
    state.counters["mismatches"] = static_cast<double>(rows);
}
BENCHMARK(LoadAndCheck)->Iterations(1)->Unit(benchmark::kMillisecond);

void ParseOnly(benchmark::State& state) {
    Setup setup;
    std::size_t fields = 0;
    for (auto _ : state) {
        std::ifstream in(dz::fs::hostPath(ebucheck::kCsvPath), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            std::size_t start = 0;
            for (;;) {
                std::size_t end = line.find(',', start);
                std::string field = ebucheck::CleanCsvField(
                    std::string_view(line).substr(start, end == std::string::npos ? std::string::npos : end - start), 50);
                fields += field.size() > 0;
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
        }
        benchmark::DoNotOptimize(fields);
    }
}
BENCHMARK(ParseOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
