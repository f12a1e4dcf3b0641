// The comma-separated member import on a large club.
//
//   CsvImport/<shared>  10,000 lines of new members, every column mapped,
//                       each line stored as the import dialog stores it (one
//                       transaction each); with <shared> 1 every first name
//                       is shared by 100 members
//   BareInsert          the same rows as plain SQL inserts in one run
//   OneLongLine         a file of one 200 MB line (names, then an address of
//                       200 MB) read from disk and imported: the record is
//                       refused; bytes per second, and the process's peak
//                       memory is to stay under 100 MB (run it alone under
//                       /usr/bin/time -v)
//
// CsvImport times BareInsert of the same rows on a fresh file in the same
// iteration: "ratio" is the import's time over it. Its counter
// "commit_each_ratio" is the same bare inserts with a commit after each row,
// over a bare run of its own: the least that one transaction per line costs.
#include "SameRunRatio.h"
#include "Tallyhall/ebu/MemberExchange.h"
#include "data/cDatabase.h"
#include "data/cPolicies.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 10000;
const char* const kFolder = "C:\\Club";

// The first name of line i: its own, or one of 100 shared by the lines.
std::string firstName(int i, bool shared) { return "First" + std::to_string(shared ? i % 100 : i); }

std::string csvText(bool shared) {
    std::string csv;
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        csv += "Mr," + n + ",E" + n + "," + firstName(i, shared) + ",K,Last" + n + ",,m,1/2/1970,12,\"High St, Town\",AB1 2CD," +
               "0123" + n + ",0456" + n + ",0789" + n + ",m" + n + "@x.org\r\n";
    }
    return csv;
}

struct Club {
    Club() {
        auto target = prefix.host(std::string(kFolder) + "\\ClubMembers.mdb");
        std::filesystem::create_directories(target.parent_path());
        std::filesystem::copy_file(DOZADI_PROFORMA, target, std::filesystem::copy_options::overwrite_existing);
        db.setDatabaseFolder(kFolder);
        policies.setDatabase(&db);
        policies.Read();
    }
    dz::testing::TempPrefix prefix;
    cDatabase db;
    cPolicies policies;
};

// The bare inserts, in one transaction or each row in its own.
void bareInsertAll(Club& club, bool shared, bool commitEach = false) {
    DatabaseLevel level(club.db);
    auto& conn = club.db.connection();
    if (!commitEach) conn.BeginTrans();
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        if (commitEach) conn.BeginTrans();
        conn.Execute("Insert Into Members (MembershipNumber, Title, EBUNumber, FirstName, MiddleInitials, "
                     "LastName, Sex, DOB, HouseID, Address, PostCode, HomePhone, WorkPhone, MobilePhone, email, "
                     "MemberType) Values (" + n + ", 'Mr', 'E" + n + "', '" + firstName(i, shared) + "', 'K', 'Last" + n +
                     "', 1, 25600, '12', 'High St%c%l Town', 'AB1 2CD', '0123" + n + "', '0456" + n + "', '0789" +
                     n + "', 'm" + n + "@x.org', 'Standard')");
        if (commitEach) conn.CommitTrans();
    }
    if (!commitEach) conn.CommitTrans();
}

// The bare inserts of the same rows into a fresh file, timed.
double bareSeconds(bool shared) {
    Club club;
    return bench::SameRunRatio::seconds([&] { bareInsertAll(club, shared); });
}

void CsvImport(benchmark::State& state) {
    const bool shared = state.range(0) != 0;
    const std::string text = csvText(shared);
    bench::SameRunRatio ratio;
    std::vector<double> commitEach;
    for (auto _ : state) {
        const double bare = bareSeconds(shared);
        Club club;
        exchange::CsvMapping mapping;
        for (int f = 0; f < exchange::kCsvFieldCount; ++f) mapping.column[static_cast<std::size_t>(f)] = f;
        mapping.column[exchange::csvFullName] = -1;
        ratio.add(state, bench::SameRunRatio::seconds([&] {
                      DatabaseLevel level(club.db);
                      exchange::CsvMemberImport import(club.db, club.policies, mapping);
                      exchange::CsvFile file(text);
                      exchange::CsvRecord record;
                      std::string error;
                      while (file.Next(record, error) == exchange::CsvFile::Result::Record) import.Store(record);
                  }),
                  bare);
        const double bareAgain = bareSeconds(shared);
        Club each;
        commitEach.push_back(bench::SameRunRatio::seconds([&] { bareInsertAll(each, shared, true); }) / bareAgain);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    state.counters["commit_each_ratio"] = bench::median(commitEach);
    ratio.report(state, "bare", kRows);
}

void BareInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Club club;
        state.ResumeTiming();
        bareInsertAll(club, false);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void OneLongLine(benchmark::State& state) {
    constexpr std::size_t kLineBytes = 200u << 20;
    Club club;
    const std::string path = std::string(kFolder) + "\\long.csv";
    {
        std::ofstream out(club.prefix.host(path), std::ios::binary);
        out << "Ann,Lee,";
        const std::string block(1u << 20, 'x');
        for (std::size_t written = 8; written < kLineBytes; written += block.size()) out << block;
        out << "\r\n";
    }
    exchange::CsvMapping mapping;
    mapping.column[exchange::csvFirstName] = 0;
    mapping.column[exchange::csvLastName] = 1;
    mapping.column[exchange::csvAddress] = 2;
    for (auto _ : state) {
        DatabaseLevel level(club.db);
        exchange::CsvMemberImport import(club.db, club.policies, mapping);
        auto file = exchange::CsvFile::Open(path);
        if (!file) {
            state.SkipWithError("the file cannot be opened");
            break;
        }
        exchange::CsvRecord record;
        std::string error;
        while (file->Next(record, error) == exchange::CsvFile::Result::Record)
            if (import.Store(record) != exchange::CsvMemberImport::Outcome::Refused)
                state.SkipWithError("the long line was not refused");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kLineBytes));
}

} // namespace

BENCHMARK(CsvImport)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BareInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(OneLongLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
