// Adding members to the club file and reading them back.
//
//   AddMember/OpenedByEachCall/<n>  every AddMember opens and closes the file
//                                   itself, as the manager's dialogs use it
//   AddMember/HeldOpen/<n>          the caller holds the file open around
//                                   them; run at 1,000, 10,000 and 50,000
//                                   members, so that the per-member time shows
//                                   how adding scales with the club
//   ReadBack                        every column of every member through the
//                                   typed readers
//   NameFlags/WholePass             the name-uniqueness pass over every member
//                                   (as the first open of a file runs it), all
//                                   flags to be written again
//   BareSqlInsert                   the same rows as plain INSERT statements
//                                   in one transaction
//
// Both AddMember runs time BareSqlInsert of the same rows on a fresh file in
// the same iteration: "ratio" is AddMember's time over it. AddMember commits
// every member it adds; two more counters of the held-open run, each over a
// bare run of its own, show what those commits weigh:
//   commit_each_ratio         the bare inserts with a commit after each row,
//                             the least that one commit per member costs
//   in_one_transaction_ratio  the same AddMember calls inside one transaction
//                             of the caller's, so that none of them commits
#include "SameRunRatio.h"
#include "data/cDatabase.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kMembers = 10000;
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
benchmark::Counter perMember(int members = kMembers) {
    return benchmark::Counter(members, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void addAll(cDatabase& db, int members = kMembers) {
    for (int i = 0; i < members; ++i)
        db.AddMember("", first(i), "", last(i), 50, "Standard", 40000, 40000, 40365, 12.5, 0, "", 0, -36522, "",
                     "", "1 High Street", "AB1 2CD", "", "", "", "", "", false, "");
}

// The bare inserts, in one transaction or each row committed on its own.
void bareInsertAll(cDatabase& db, int members, bool commitEach = false) {
    auto& conn = db.connection();
    if (!commitEach) conn.BeginTrans();
    for (int i = 0; i < members; ++i) {
        if (commitEach) conn.BeginTrans();
        conn.Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, "
                     "MemberType, DateOfJoining, SubsPaid, SubsDue, AmountOwing, Handicap, Address, PostCode, "
                     "Privacy) Values (" +
                     std::to_string(i + 1) + ", '" + first(i) + "', '', '" + last(i) +
                     "', 'Standard', 40000, 40000, 40365, 12.5, 50, '1 High Street', 'AB1 2CD', 0)");
        if (commitEach) conn.CommitTrans();
    }
    if (!commitEach) conn.CommitTrans();
}

// The bare inserts of the same rows into a fresh file, timed.
double bareSeconds(int members) {
    OpenClubFile club;
    const double t = bench::SameRunRatio::seconds([&] { bareInsertAll(club.db, members); });
    club.db.CloseDB();
    return t;
}

void AddMember_OpenedByEachCall(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    bench::SameRunRatio ratio;
    for (auto _ : state) {
        const double bare = bareSeconds(members);
        OpenClubFile club; // the first open's layout check is not what is measured
        cDatabase& db = club.db;
        db.CloseDB();
        ratio.add(state, bench::SameRunRatio::seconds([&] { addAll(db, members); }), bare);
    }
    state.counters["members"] = members;
    state.counters["per_member_us"] = perMember(members);
    ratio.report(state, "bare");
}

void AddMember_HeldOpen(benchmark::State& state) {
    const int members = static_cast<int>(state.range(0));
    bench::SameRunRatio ratio;
    std::vector<double> commitEach, inOneTransaction;
    for (auto _ : state) {
        const double bare = bareSeconds(members);
        OpenClubFile club;
        cDatabase& db = club.db;
        ratio.add(state, bench::SameRunRatio::seconds([&] {
                      addAll(db, members);
                      db.CloseDB();
                  }),
                  bare);
        {
            const double bareAgain = bareSeconds(members);
            OpenClubFile each;
            commitEach.push_back(bench::SameRunRatio::seconds([&] {
                                     bareInsertAll(each.db, members, true);
                                     each.db.CloseDB();
                                 }) /
                                 bareAgain);
        }
        {
            const double bareAgain = bareSeconds(members);
            OpenClubFile one;
            inOneTransaction.push_back(bench::SameRunRatio::seconds([&] {
                                           one.db.connection().BeginTrans();
                                           addAll(one.db, members);
                                           one.db.connection().CommitTrans();
                                           one.db.CloseDB();
                                       }) /
                                       bareAgain);
        }
    }
    state.counters["members"] = members;
    state.counters["per_member_us"] = perMember(members);
    state.counters["commit_each_ratio"] = bench::median(commitEach);
    state.counters["in_one_transaction_ratio"] = bench::median(inOneTransaction);
    ratio.report(state, "bare");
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

void NameFlags_WholePass(benchmark::State& state) {
    OpenClubFile club;
    cDatabase& db = club.db;
    addAll(db);
    for (auto _ : state) {
        state.PauseTiming();
        db.Execute("Update Members Set UniquenessFlag = 0");
        state.ResumeTiming();
        db.SetNameUniquenessFlags("");
    }
    db.CloseDB();
    state.counters["per_member_us"] = perMember();
}

void BareSqlInsert(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        OpenClubFile club;
        cDatabase& db = club.db;
        state.ResumeTiming();
        bareInsertAll(db, kMembers);
        db.CloseDB();
    }
    state.counters["per_member_us"] = perMember();
}

} // namespace

BENCHMARK(AddMember_OpenedByEachCall)->Arg(10000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(AddMember_HeldOpen)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(ReadBack)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(NameFlags_WholePass)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BareSqlInsert)->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
