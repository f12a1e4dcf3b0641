// The membership server, reached as its callers reach it: the library
// registered in a fresh prefix and created by class identity.
//
//   Enumerate/<format>     10,000 members through the typed client, in each
//                          of the ten name formats
//   EnumerateLateBound     the same walk late-bound, each call by member name
//   EnumerateBare          the bare query of the same columns, every field read
//                          (the floor for the two above)
//   Recalculate/<max>      RecalculateAllHandicaps over 500 members, 150
//                          regular pairs and 100 handicap competitions of 24
//                          pairs, with MaxResults 0 and 10
//   RecalculateBare/<max>  the same queries and updates run bare on one
//                          connection (the floor for Recalculate)
#include "QelMembership/MembershipDatabase.h"
#include "platform/ado/Ado.h"
#include "platform/com/Com.h"
#include "platform/fs/Paths.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace {

// Times walks over the members and handicap recalculations through the registered library, next to
// plain queries on the same data. One Club holds the prefix and a single database file, and
// membersFile or handicapFile fills that file before a benchmark opens it. Both write to the same
// path, so the later fill replaces the earlier one, and the member walks have to run ahead of the
// recalculations. Filling and opening stay outside the timed loops, and the walks count their
// members so that an incomplete fill is reported as an error.
const char* const kFolder = "C:\\Club";
constexpr int kMembers = 10000;

// One prefix and club file for the whole run, with the library registered.
struct Club {
    dz::testing::TempPrefix prefix;
    // The host path of the database, for std::filesystem and SQLite; the library and the ADO
    // connection reach the same file through the Windows path in kFolder.
    std::filesystem::path file;

    Club() {
        file = prefix.host(std::string(kFolder) + "\\ClubMembers.mdb");
        std::filesystem::create_directories(file.parent_path());
        auto r = dz::com::registerLibrary(dz::fs::windowsPath(QELMEMBERSHIP_LIBRARY), false);
        if (r.exitCode != 0) std::fprintf(stderr, "registration failed: %s\n", r.message.c_str());
    }
    // Puts an empty club file in place. The -wal and -shm files belong to the database just
    // overwritten, and SQLite could apply them to the new one, so they go too; remove does not
    // mind if they are absent. Callers do this before they open a connection.
    void fresh() {
        std::filesystem::copy_file(DOZADI_PROFORMA, file, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(file.string() + "-wal");
        std::filesystem::remove(file.string() + "-shm");
    }
    void exec(const std::string& sql) {
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        char* err = nullptr;
        // sqlite3_exec stops at the first statement that fails. The scripts passed in are wrapped
        // in Begin and Commit, so an error leaves the transaction open and closing the connection
        // rolls all of it back: the tables stay as the proforma had them.
        if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", err ? err : "?");
            sqlite3_free(err);
        }
        sqlite3_close(db);
    }
};

// Built on first use, which falls in the setup of whichever benchmark runs first, so registering
// the library is never timed.
Club& club() {
    static Club c;
    return c;
}

// ---- 10,000 members ----

void membersFile() {
    // The benchmark library may call a function several times while it settles the iteration
    // count; the flag keeps the 10,000 inserts to one run. It is not cleared when handicapFile
    // replaces the file.
    static bool made = false;
    if (made) return;
    made = true;
    Club& c = club();
    c.fresh();
    std::string sql = "Begin;";
    for (int i = 1; i <= kMembers; ++i) {
        // Member 10 becomes First10 J Last1, known as Known, handicap 50, EBU number 100010. Seven
        // neighbours share a last name (7 to 13 are all Last1), and every third member has no
        // initials. All are active, so a full walk must answer kMembers.
        sql += "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, KnownAs, Handicap, "
               "EBUNumber, UniquenessFlag, Active) Values (" +
               std::to_string(i) + ", 'First" + std::to_string(i % 300) + "', '" + (i % 3 ? "J" : "") +
               "', 'Last" + std::to_string(i / 7) + "', '" + (i % 10 == 0 ? "Known" : "") + "', " +
               std::to_string(40 + i % 20) + ", '" + std::to_string(100000 + i) + "', 4, -1);";
    }
    sql += "Commit;";
    c.exec(sql);
}

void Enumerate(benchmark::State& state) {
    membersFile();
    const auto format = static_cast<std::int16_t>(state.range(0));
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder(kFolder);
    m.GetMemberName(1, 7); // the file's first open checks its layout
    for (auto _ : state) {
        std::int32_t number = 0;
        std::string name;
        double par = 0;
        int n = 0;
        // GetFirstMember starts the walk and GetNextMember carries it on, both filling the same
        // three variables; a false result ends it.
        for (bool more = m.GetFirstMember(number, name, par, format); more;
             more = m.GetNextMember(number, name, par, format))
            ++n;
        if (n != kMembers) state.SkipWithError("not every member was answered");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void EnumerateLateBound(benchmark::State& state) {
    membersFile();
    dz::com::Object m = dz::com::CreateObject("QelMembership.MembershipDatabase");
    m.let("DatabaseFolder", dz::com::Variant(kFolder));
    for (auto _ : state) {
        dz::com::Variant number(std::int32_t{0}), name(""), par(0.0);
        // The first three arguments go by reference so that the answers come back in number, name
        // and par. The vector is built anew for each call, and that cost is part of the late-bound
        // time.
        auto args = [&] {
            return std::vector<dz::com::Variant>{dz::com::Variant::byRef(number), dz::com::Variant::byRef(name),
                                                 dz::com::Variant::byRef(par), dz::com::Variant(std::int16_t{7})};
        };
        int n = 0;
        for (bool more = m.call("GetFirstMember", args()).toBool(); more;
             more = m.call("GetNextMember", args()).toBool())
            ++n;
        if (n != kMembers) state.SkipWithError("not every member was answered");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

void EnumerateBare(benchmark::State& state) {
    membersFile();
    dz::ado::Connection conn;
    // The connection is opened once, outside the timing; the query itself is opened again in each
    // iteration.
    conn.Open("Data Source=" + dz::ado::quoteConnectionValue(std::string(kFolder) + "\\ClubMembers.mdb"));
    for (auto _ : state) {
        auto rs = conn.OpenRecordset("Select MembershipNumber, FirstName, MiddleInitials, LastName, KnownAs, "
                                     "Handicap, EBUNumber, UniquenessFlag From Members Where Active <> 0");
        int n = 0;
        for (; !rs->Eof(); rs->MoveNext()) {
            // Eight is the number of columns in the Select above, so the two must change together.
            for (int f = 0; f < 8; ++f) benchmark::DoNotOptimize(rs->value(f));
            ++n;
        }
        if (n != kMembers) state.SkipWithError("not every member was read");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}

// ---- the handicap club: 500 members, 150 pairs, 100 competitions ----

struct HandicapClub {
    std::vector<std::pair<int, int>> pairs; // regular pairs
    std::set<int> inPairs;
};

// Rebuilds the file only when maxResults differs from the last call, since the limit is stored in
// the file itself. The starting value -1 matches neither registered argument, so the first call
// builds it.
HandicapClub& handicapFile(int maxResults) {
    static HandicapClub h;
    static int madeFor = -1;
    if (madeFor == maxResults) return h;
    madeFor = maxResults;
    Club& c = club();
    c.fresh();
    // The fixed seed is set anew for each build, so the files for both limits, and for the library
    // and bare runs, hold the same results.
    std::mt19937 rng(17);
    std::string sql = "Begin;";
    for (int i = 1; i <= 500; ++i)
        sql += "Insert into Members (MembershipNumber, FirstName, LastName, Handicap, Active, ParwellSeed, "
               "ParwellSeedDate) Values (" + std::to_string(i) + ", 'F" + std::to_string(i) + "', 'L" +
               std::to_string(i) + "', 50, -1, " + (i % 5 == 0 ? "48, 45000" : "0, Null") + ");";
    // The club object outlives a rebuild; without clearing, its pairs would be listed twice and
    // the bare run would do double work.
    h.pairs.clear();
    h.inPairs.clear();
    for (int k = 0; k < 150; ++k) {
        // k = 0 gives 1 and 2, k = 149 gives 299 and 300. The lower number comes first, as the
        // LowerPlayer and HigherPlayer columns need, and nobody is in two pairs.
        int a = 2 * k + 1, b = 2 * k + 2; // members 1-300 in regular pairs
        h.pairs.emplace_back(a, b);
        h.inPairs.insert(a);
        h.inPairs.insert(b);
        sql += "Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, Active, ParwellSeed, "
               "ParwellSeedDate) Values (" + std::to_string(a) + ", " + std::to_string(b) + ", 0, 50, -1, " +
               (k % 4 == 0 ? "52, 45000" : "0, Null") + ");";
    }
    std::uniform_real_distribution<double> pct(30, 70);
    for (int comp = 1; comp <= 100; ++comp) {
        // Dates run from 45003 to 45300 without a repeat, so sorting by date has no ties. Each
        // competition is included and has scoring method 0, so all of them pass the filter in
        // RecalculateBare.
        sql += "Insert into Competitions (ID, CompetitionName, CompetitionDate, IncludeInHandicapCalculations, "
               "ScoringMethod, Individual) Values (" + std::to_string(comp) + ", 'Club Pairs', " +
               std::to_string(45000 + 3 * comp) + ", 1, 0, 0);";
        // 24 pairs: 16 regular pairs and 8 chance pairs of the other members.
        std::vector<int> order(150);
        for (int k = 0; k < 150; ++k) order[k] = k;
        // Taking the first 16 of a shuffled list keeps a pair from entering one competition twice.
        // Over 100 competitions a regular pair plays about 11 times (1,600 / 150).
        std::shuffle(order.begin(), order.end(), rng);
        for (int k = 0; k < 16; ++k) {
            auto [a, b] = h.pairs[order[k]];
            sql += "Insert into Results Values (" + std::to_string(comp) + ", " + std::to_string(a) + ", " +
                   std::to_string(b) + ", " + std::to_string(pct(rng)) + ", 50);";
        }
        std::vector<int> others;
        for (int i = 301; i <= 500; ++i) others.push_back(i);
        std::shuffle(others.begin(), others.end(), rng);
        // Uses the first 16 of the 200 shuffled members, two by two, so no one plays twice. Player
        // may be the higher number here, unlike in the regular pairs.
        for (int k = 0; k < 8; ++k)
            sql += "Insert into Results Values (" + std::to_string(comp) + ", " + std::to_string(others[2 * k]) +
                   ", " + std::to_string(others[2 * k + 1]) + ", " + std::to_string(pct(rng)) + ", 50);";
    }
    sql += "Insert into ParwellSettings Values (0, " + std::to_string(maxResults) + ", 75, 1, 1, 50, 0);";
    sql += "Commit;";
    c.exec(sql);
    return h;
}

void Recalculate(benchmark::State& state) {
    handicapFile(static_cast<int>(state.range(0)));
    QelMembership::MembershipDatabase m;
    m.setDatabaseFolder(kFolder);
    // Makes the file's first open happen before the timing, as in Enumerate.
    m.GetMemberName(1, 7);
    for (auto _ : state) m.RecalculateAllHandicaps();
}

// The queries and updates of one recalculation, run bare: per pair the pair
// seed, the players' results, the joint results (with a limit), the regular
// pair and the update; per member not in a pair its seed and results; then
// every member's update.
void RecalculateBare(benchmark::State& state) {
    const int maxResults = static_cast<int>(state.range(0));
    HandicapClub& h = handicapFile(maxResults);
    dz::ado::Connection conn;
    conn.Open("Data Source=" + dz::ado::quoteConnectionValue(std::string(kFolder) + "\\ClubMembers.mdb"));
    auto readAll = [&](const std::string& sql) {
        auto rs = conn.OpenRecordset(sql);
        for (; !rs->Eof(); rs->MoveNext())
            for (int f = 0; f < rs->fieldCount(); ++f) benchmark::DoNotOptimize(rs->value(f));
    };
    // The filter closes the bracket that select opens. And binds tighter than Or, so without the
    // brackets a row matching on R.Player alone would skip the competition conditions.
    const std::string filter = ") And C.IncludeInHandicapCalculations <> 0 And C.ScoringMethod = 0 "
                               "Order By C.CompetitionDate Desc";
    const std::string select = "Select R.ActualPercentage, R.Player, R.Partner, C.ID, C.CompetitionDate From "
                               "Results R Inner Join Competitions C On R.Competition = C.ID Where (";
    auto results = [&](int n) {
        readAll(select + "R.Player = " + std::to_string(n) + " Or R.Partner = " + std::to_string(n) + filter);
    };
    for (auto _ : state) {
        // Each pair costs five statements, or six with a limit, and the members add 500 updates
        // and 400 reads: 1,650 statements an iteration for MaxResults 0 and 1,800 for 10.
        for (auto [a, b] : h.pairs) {
            const std::string pair = "LowerPlayer = " + std::to_string(a) + " And HigherPlayer = " + std::to_string(b);
            readAll("Select ParwellSeed, ParwellSeedDate From Partnerships Where " + pair);
            results(a);
            results(b);
            if (maxResults != 0) {
                const std::string x = std::to_string(a), y = std::to_string(b);
                readAll(select + "(R.Player = " + x + " And R.Partner = " + y + ") Or (R.Player = " + y +
                        " And R.Partner = " + x + ")" + filter);
            }
            readAll("Select * From Partnerships Where " + pair);
            conn.Execute("Update Partnerships Set Handicap = 50.5 Where " + pair);
        }
        for (int n = 1; n <= 500; ++n) {
            // Members 1 to 300 had their results read with their pairs, so only 301 to 500 are
            // read here; the update below is for all 500.
            if (!h.inPairs.count(n)) {
                readAll("Select ParwellSeed, ParwellSeedDate From Members Where MembershipNumber = " +
                        std::to_string(n));
                results(n);
            }
            conn.Execute("Update Members Set Handicap = 50.5 Where MembershipNumber = " + std::to_string(n));
        }
    }
}

} // namespace

// Benchmarks run in the order registered, which keeps the three member walks ahead of the handicap
// file. Further down, the limit changes with each argument (0, 10, 0, 10), so every one starts
// from a rebuilt file.
BENCHMARK(Enumerate)->DenseRange(1, 10)->Unit(benchmark::kMillisecond);
BENCHMARK(EnumerateLateBound)->Unit(benchmark::kMillisecond);
BENCHMARK(EnumerateBare)->Unit(benchmark::kMillisecond);
BENCHMARK(Recalculate)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);
BENCHMARK(RecalculateBare)->Arg(0)->Arg(10)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
