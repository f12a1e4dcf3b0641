// Adding members to the club file and reading them back.
//
//   AddMember/OpenedByEachCall  every AddMember opens and closes the file
//                               itself, as the manager's dialogs use it
//   AddMember/HeldOpen          the caller holds the file open around them
//   ReadBack                    every column of every member through the
//                               typed readers
//   BareSqlInsert               the same rows as plain INSERT statements in
//                               one transaction (the floor for the ratio)
#include "data/cDatabase.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#ifndef DATA_BENCH_MEMBERS
#define DATA_BENCH_MEMBERS 10000
#endif

namespace {

constexpr int kMembers = DATA_BENCH_MEMBERS;
const char* const kFolder = "C:\\Club";

// 100 first names and 100 surnames: at 10,000 members about 100 share each
// first name, the rows the name-uniqueness pass of one addition reads.
const char* const kFirst[] = {
    "John", "Mary", "Peter", "Susan", "David", "Anne", "Robert", "Jane", "Michael", "Helen", "Paul", "Sarah",
    "James", "Ruth", "Richard", "Margaret", "Alan", "Carol", "Brian", "Janet", "Colin", "Pauline", "Derek",
    "Gillian", "Keith", "Brenda", "Roger", "Sheila", "Graham", "Valerie", "Ian", "Wendy", "Tony", "Judith",
    "Martin", "Hilary", "Geoffrey", "Elizabeth", "Nigel", "Patricia", "Stephen", "Barbara", "Andrew", "Christine",
    "Philip", "Catherine", "Kenneth", "Linda", "Malcolm", "Diana", "Trevor", "Joan", "Clive", "Rosemary", "Dennis",
    "Maureen", "Frank", "Jean", "Harold", "Doreen", "Gordon", "Eileen", "Stuart", "Irene", "Neil", "Sylvia",
    "Barry", "Audrey", "Terence", "Marion", "Raymond", "Lesley", "Douglas", "Gwen", "Norman", "Kathleen", "Leslie",
    "Angela", "Eric", "Frances", "Howard", "Vera", "Donald", "Shirley", "Frederick", "Rita", "Edward", "Anita",
    "Arthur", "Beryl", "Walter", "Jill", "Henry", "Joyce", "Charles", "Heather", "George", "Lorna", "William",
    "Yvonne"};
const char* const kLast[] = {
    "Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson", "Davies", "Robinson", "Wright",
    "Thompson", "Evans", "Walker", "White", "Roberts", "Green", "Hall", "Wood", "Jackson", "Clarke", "Patel",
    "Khan", "Lewis", "James", "Phillips", "Mason", "Mitchell", "Rose", "Davis", "Rodriguez", "Cox", "Alexander",
    "Morgan", "Moore", "Martin", "Price", "King", "Lee", "Baker", "Harris", "Edwards", "Turner", "Hughes", "Cooper",
    "Hill", "Ward", "Morris", "Clark", "Allen", "Young", "Scott", "Adams", "Campbell", "Anderson", "Bell",
    "Parker", "Kelly", "Bennett", "Griffiths", "Murray", "Shaw", "Ellis", "Graham", "Fisher", "Reid", "Gray",
    "Stewart", "Marshall", "Owen", "Palmer", "Holmes", "Lloyd", "Mills", "Knight", "Barnes", "Webb", "Fox",
    "Hunt", "Chapman", "Richards", "Simpson", "Matthews", "Ross", "Butler", "Watson", "Russell", "Dixon", "Harvey",
    "Pearce", "Gibson", "Foster", "Kennedy", "Wells", "Spencer", "Payne", "Grant", "Lawrence", "Ali", "Burton",
    "Dean"};

std::string first(int i) { return kFirst[i % 100]; }
std::string last(int i) { return kLast[(i / 100) % 100]; }

void freshClubFile(dz::testing::TempPrefix& prefix) {
    auto target = prefix.host(std::string(kFolder) + "\\ClubMembers.mdb");
    std::filesystem::create_directories(target.parent_path());
    std::filesystem::copy_file(DOZADI_PROFORMA, target, std::filesystem::copy_options::overwrite_existing);
}

// A new club file from the pro-forma under a prefix of its own, opened.
struct OpenClubFile {
    OpenClubFile() {
        freshClubFile(prefix);
        db.setDatabaseFolder(kFolder);
        db.OpenDB();
    }
    dz::testing::TempPrefix prefix;
    cDatabase db;
};

// The time a member took, the counter of every benchmark here.
benchmark::Counter perMember() {
    return benchmark::Counter(kMembers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void addAll(cDatabase& db) {
    for (int i = 0; i < kMembers; ++i)
        db.AddMember("", first(i), "", last(i), 50, "Standard", 40000, 40000, 40365, 12.5, 0, "", 0, -36522, "",
                     "", "1 High Street", "AB1 2CD", "", "", "", "", "", false, "");
}

void AddMember_OpenedByEachCall(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        OpenClubFile club; // the first open's layout check is not what is measured
        cDatabase& db = club.db;
        db.CloseDB();
        state.ResumeTiming();
        addAll(db);
    }
    state.counters["members"] = kMembers;
    state.counters["per_member_us"] = perMember();
}

void AddMember_HeldOpen(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        OpenClubFile club;
        cDatabase& db = club.db;
        state.ResumeTiming();
        addAll(db);
        db.CloseDB();
    }
    state.counters["per_member_us"] = perMember();
}

void ReadBack(benchmark::State& state) {
    OpenClubFile club;
    cDatabase& db = club.db;
    addAll(db);
    double checksum = 0;
    for (auto _ : state) {
        auto rs = db.OpenRecordset("Select * from Members Order by MembershipNumber");
        int rows = 0;
        while (!rs->Eof()) {
            for (int i = 0; i < rs->fieldCount(); ++i) {
                std::string name = rs->fieldName(i);
                checksum += cDatabase::GetTextField(rs, name, true, "").size();
                checksum += cDatabase::GetNumericField(rs, "MembershipNumber", 0);
            }
            checksum += cDatabase::GetNonIntegerField(rs, "Handicap", 0) +
                        cDatabase::GetDateField(rs, "DateOfJoining", 0) +
                        cDatabase::GetBooleanField(rs, "Active", false);
            rs->MoveNext();
            ++rows;
        }
        rs->Close();
        if (rows != kMembers) state.SkipWithError("wrong number of members");
    }
    db.CloseDB();
    benchmark::DoNotOptimize(checksum);
    state.counters["per_member_us"] = perMember();
}

void BareSqlInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        OpenClubFile club;
        cDatabase& db = club.db;
        state.ResumeTiming();
        auto& conn = db.connection();
        conn.BeginTrans();
        for (int i = 0; i < kMembers; ++i)
            conn.Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, "
                         "MemberType, DateOfJoining, SubsPaid, SubsDue, AmountOwing, Handicap, Address, PostCode, "
                         "Privacy) Values (" +
                         std::to_string(i + 1) + ", '" + first(i) + "', '', '" + last(i) +
                         "', 'Standard', 40000, 40000, 40365, 12.5, 50, '1 High Street', 'AB1 2CD', 0)");
        conn.CommitTrans();
        db.CloseDB();
    }
    state.counters["per_member_us"] = perMember();
}

} // namespace

BENCHMARK(AddMember_OpenedByEachCall)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(AddMember_HeldOpen)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBack)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSqlInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
