// The comma-separated member import on a large club.
//
//   CsvImport   10,000 lines of new members, every column mapped, each line
//               stored as the import dialog stores it (one transaction each)
//   BareInsert  the same rows as plain SQL inserts in one run (the floor for
//               the ratio)
#include "Tallyhall/ebu/MemberExchange.h"
#include "data/cDatabase.h"
#include "data/cPolicies.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 10000;
const char* const kFolder = "C:\\Club";

std::string csvText() {
    std::string csv;
    for (int i = 1; i <= kRows; ++i) {
        const std::string n = std::to_string(i);
        csv += "Mr," + n + ",E" + n + ",First" + n + ",K,Last" + n + ",,m,1/2/1970,12,\"High St, Town\",AB1 2CD," +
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

void CsvImport(benchmark::State& state) {
    const std::string text = csvText();
    for (auto _ : state) {
        state.PauseTiming();
        Club club;
        exchange::CsvMapping mapping;
        for (int f = 0; f < exchange::kCsvFieldCount; ++f) mapping.column[static_cast<std::size_t>(f)] = f;
        mapping.column[exchange::csvFullName] = -1;
        state.ResumeTiming();
        DatabaseLevel level(club.db);
        exchange::CsvMemberImport import(club.db, club.policies, mapping);
        exchange::CsvFile file(text);
        std::vector<std::string> fields;
        std::string error;
        while (file.Next(fields, error) == exchange::CsvFile::Result::Record) import.Store(fields);
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

void BareInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Club club;
        state.ResumeTiming();
        DatabaseLevel level(club.db);
        auto& conn = club.db.connection();
        conn.BeginTrans();
        for (int i = 1; i <= kRows; ++i) {
            const std::string n = std::to_string(i);
            conn.Execute("Insert Into Members (MembershipNumber, Title, EBUNumber, FirstName, MiddleInitials, "
                         "LastName, Sex, DOB, HouseID, Address, PostCode, HomePhone, WorkPhone, MobilePhone, email, "
                         "MemberType) Values (" + n + ", 'Mr', 'E" + n + "', 'First" + n + "', 'K', 'Last" + n +
                         "', 1, 25600, '12', 'High St%c%l Town', 'AB1 2CD', '0123" + n + "', '0456" + n + "', '0789" +
                         n + "', 'm" + n + "@x.org', 'Standard')");
        }
        conn.CommitTrans();
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}

} // namespace

BENCHMARK(CsvImport)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
