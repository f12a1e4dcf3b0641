// The EBU membership check on a list of the EBU's size.
//
//   LoadAndCheck   the CSV file of 60,000 rows loaded into EBUMembershipList
//                  (one transaction), then every one of 2,000 members checked
//   ParseOnly      the same file read line by line, split and cleaned, with
//                  no database
//   BareSql        what a program on SQLite alone does for the same work: the
//                  file parsed as ParseOnly parses it, the same rows inserted
//                  by one prepared statement in one transaction, then the
//                  members read and, for each, the same look-ups (by the EBU
//                  number it holds, by surname in the wanted counties) run by
//                  prepared statements
//
// LoadAndCheck times BareSql on a fresh club file in the same iteration:
// "ratio" is its time over BareSql's, "parse_ms" ParseOnly's time.
#include "SameRunRatio.h"
#include "Tallyhall/ebu/EBUCheck.h"
#include "data/cDatabase.h"
#include "platform/fs/FileSystem.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>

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

// Each comma-separated field of line, cleaned as the loader cleans it.
template <class F>
void forEachField(std::string_view line, F&& take) {
    std::size_t start = 0;
    for (;;) {
        std::size_t end = line.find(',', start);
        take(ebucheck::CleanCsvField(line.substr(start, end == std::string::npos ? std::string::npos : end - start), 50));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
}

std::size_t parseOnly() {
    std::size_t fields = 0;
    std::ifstream in(dz::fs::hostPath(ebucheck::kCsvPath), std::ios::binary);
    std::string line;
    while (std::getline(in, line))
        forEachField(line, [&](std::string field) { fields += field.size() > 0; });
    return fields;
}

// The load and the check in SQLite alone; answers the rows the look-ups found.
std::size_t bareSql(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 5000);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; BEGIN IMMEDIATE; "
                     "Delete From EBUMembershipList", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "Insert Into EBUMembershipList (EBUNumber, FirstName, LastName, CountyCode, Location) "
                           "Values (?, ?, ?, ?, ?)", -1, &insert, nullptr);
    std::ifstream in(dz::fs::hostPath(ebucheck::kCsvPath), std::ios::binary);
    std::string line;
    std::vector<std::string> fields;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        fields.clear();
        forEachField(line, [&](std::string field) { fields.push_back(std::move(field)); });
        if (fields.size() < 4) continue;
        const std::int32_t number = ebucheck::EBUNumberOfText(fields[0]);
        if (number < 1) continue;
        sqlite3_bind_int(insert, 1, number);
        for (int f = 1; f < 5; ++f) {
            if (f < static_cast<int>(fields.size()))
                sqlite3_bind_text(insert, f + 1, fields[f].data(), static_cast<int>(fields[f].size()), SQLITE_TRANSIENT);
            else
                sqlite3_bind_null(insert, f + 1);
        }
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);

    std::size_t found = 0;
    sqlite3_stmt *members = nullptr, *byNumber = nullptr, *bySurname = nullptr;
    sqlite3_prepare_v2(db, "Select MembershipNumber, EBUNumber, FirstName, MiddleInitials, LastName From Members "
                           "Order By LastName, FirstName", -1, &members, nullptr);
    sqlite3_prepare_v2(db, "Select EBUNumber, FirstName, LastName, Location From EBUMembershipList Where EBUNumber = ?",
                       -1, &byNumber, nullptr);
    sqlite3_prepare_v2(db, "Select EBUNumber, FirstName, LastName, Location From EBUMembershipList Where LastName = ? "
                           "And CountyCode In (Select CountyCode From WantedCounties)", -1, &bySurname, nullptr);
    auto readAll = [&](sqlite3_stmt* st) {
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < 4; ++c) benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++found;
        }
        sqlite3_reset(st);
    };
    while (sqlite3_step(members) == SQLITE_ROW) {
        const unsigned char* ebu = sqlite3_column_text(members, 1);
        const std::int32_t current = ebu ? ebucheck::EBUNumberOfText(reinterpret_cast<const char*>(ebu)) : 0;
        if (current != 0) {
            sqlite3_bind_int(byNumber, 1, current);
            readAll(byNumber);
        }
        const unsigned char* last = sqlite3_column_text(members, 4);
        sqlite3_bind_text(bySurname, 1, last ? reinterpret_cast<const char*>(last) : "", -1, SQLITE_TRANSIENT);
        readAll(bySurname);
    }
    sqlite3_finalize(members);
    sqlite3_finalize(byNumber);
    sqlite3_finalize(bySurname);
    sqlite3_close(db);
    return found;
}

void LoadAndCheck(benchmark::State& state) {
    std::size_t rows = 0, found = 0;
    bench::SameRunRatio ratio;
    double parse = 0;
    for (auto _ : state) {
        double bare = 0;
        {
            Setup setup;
            bare = bench::SameRunRatio::seconds([&] { found = bareSql(setup.prefix.host(setup.db.DatabaseFilePath())); });
            parse = bench::SameRunRatio::seconds([&] { benchmark::DoNotOptimize(parseOnly()); });
        }
        Setup setup;
        ratio.add(state, bench::SameRunRatio::seconds([&] {
                      ebucheck::LoadMembershipCsv(setup.db, ebucheck::kCsvPath, [] { return true; });
                      rows = ebucheck::CheckAllMembers(setup.db).rows.size();
                  }),
                  bare);
    }
    state.counters["mismatches"] = static_cast<double>(rows);
    state.counters["bare_rows_found"] = static_cast<double>(found);
    state.counters["parse_ms"] = parse * 1e3;
    ratio.report(state, "bare");
}
BENCHMARK(LoadAndCheck)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void ParseOnly(benchmark::State& state) {
    Setup setup;
    for (auto _ : state) benchmark::DoNotOptimize(parseOnly());
}
BENCHMARK(ParseOnly)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
