// Reading the pending awards of an issue run: 5,000 awards of 1,000 members
// at 250 competitions.
//
//   ClassifyPendingAwards   IssueRun::ReadPendingAwards: the select, each
//                           player's names and EBU number from the
//                           membership server, the plug-in's colours and
//                           abilities, the diagnostics line
//   BareRead                the same select read through the data access
//                           layer, every column taken, nothing else
//
// ClassifyPendingAwards times BareRead in the same iteration: "ratio", its
// time over BareRead's, is the cost of classifying beyond the read itself.
#include "QelMembership/MembershipDatabase.h"
#include "SameRunRatio.h"
#include "BenchClub.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/IssueRun.h"
#include "platform/ado/Ado.h"
#include "platform/com/Com.h"
#include "platform/com/Creation.h"
#include "platform/testing/TempPrefix.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kMembers = 1000;
constexpr int kCompetitions = 250;
constexpr int kAwards = 5000;

// The plug-in's side of classifying, answered at once.
class BenchCalculator : public dz::com::Automation<BenchCalculator> {
public:
    std::string Acronym() { return "EBU"; }
    bool CanPrint() { return true; }
    bool CanExport() { return true; }
    std::string GetColoursForType(std::int16_t) { return "0&1&2"; }
    // The table is built once, on the first call, and binds each name and number to a method, so
    // that a holder of the calculator as a plain Object can reach it by name.
    static const dz::com::ClassMembers<BenchCalculator>& members() {
        static const auto m = dz::com::ClassMembers<BenchCalculator>("Calculator", "BenchCalculator")
                                  .getter("Acronym", 1, &BenchCalculator::Acronym)
                                  .getter("CanPrint", 2, &BenchCalculator::CanPrint)
                                  .getter("CanExport", 3, &BenchCalculator::CanExport)
                                  .method("GetColoursForType", 4, &BenchCalculator::GetColoursForType);
        return m;
    }
};

// World gives each of its competitions NatCode 'EBU' and each award Status 0, so the filter passes
// all 5,000 of them. bareRead counts the ten columns by hand, so the two must change together.
const char* const kSelect =
    "Select MasterPoints.ID, MasterPointsType, CompetitionID, CompetitionName, CompetitionDate, NatCode, Colour, "
    "MasterPoints, MembershipNumber, NonMemberName From MasterPoints Inner Join Competitions  On "
    "Competitions.ID = MasterPoints.CompetitionID Where NatCode = 'EBU' And Status = 0 Order by CompetitionDate, "
    "CompetitionID";

// A club database on disk and the globals that lead to it. The rows are inserted through SQLite
// directly, and the globals are set up only after club.finish(). The prefix is a member so that it
// lives as long as the World does.
struct World {
    dz::testing::TempPrefix prefix;
    std::string folder;

    World() {
        bench::BenchClub club(prefix);
        folder = club.folder;
        sqlite3* db = club.db;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                           "EBUNumber) Values (?, ?, '', ?, 1, ?)",
                           -1, &st, nullptr);
        for (int i = 1; i <= kMembers; ++i) {
            // First names repeat after 37 members, while each surname is unique.
            const std::string first = "First" + std::to_string(i % 37), last = "Last" + std::to_string(i);
            // Every tenth member has no EBU number: not exportable.
            const std::string ebu = i % 10 == 0 ? "" : std::to_string(100000 + i);
            sqlite3_bind_int(st, 1, i);
            // SQLITE_TRANSIENT makes SQLite copy the text, because these strings die at the end of
            // the pass.
            sqlite3_bind_text(st, 2, first.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, last.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, ebu.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            // A statement that has been stepped must be reset before new values can be bound for
            // the next row.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) "
                           "Values (?, ?, 2, 'EBU')",
                           -1, &st, nullptr);
        for (int c = 1; c <= kCompetitions; ++c) {
            const std::string name = "Pairs " + std::to_string(c);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, 39000 + c); // 2006 and 2007, before Universal Membership
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                           "Colour, Status, RecordUpdated) Values (?, ?, ?, 12, ?, 0, 0)",
                           -1, &st, nullptr);
        for (int a = 0; a < kAwards; ++a) {
            // The awards go round the competitions: a = 0 and a = 250 both fall to number 1, which
            // makes 20 awards for each.
            sqlite3_bind_int(st, 1, 1 + a % kCompetitions);
            // Every twentieth award goes to a visitor.
            const bool visitor = a % 20 == 19;
            // 7 and 1,000 share no factor, so the formula yields 1,000 different numbers before it
            // repeats. Visitors take 250 awards, which are the turns of the same 50 members each
            // round; the other 950 members hold five each. Members without an EBU number come up
            // when a % 10 is 7 (a = 7 gives 49 + 1 = 50), 500 awards in all.
            sqlite3_bind_int(st, 2, visitor ? -1 : 1 + (a * 7) % kMembers);
            sqlite3_bind_text(st, 3, visitor ? "Vera Visitor" : "", -1, SQLITE_STATIC);
            // A visitor's award has colour 3 each time, since a % 20 == 19 implies a % 4 == 3;
            // 1,000 members' awards have it too.
            sqlite3_bind_int(st, 4, a % 4); // colour 3 is not allowed and gets corrected
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        club.finish();

        // g_Membership comes first because g_cDatabase takes its folder from it.
        g_Membership = std::make_unique<QelMembership::MembershipDatabase>();
        g_cDatabase = std::make_unique<cDatabase>();
        g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        auto calculator = dz::com::Object(dz::com::makeObject<BenchCalculator>());
        // The one calculator is both the whole list and the default; its acronym equals the
        // NatCode of the competitions and of the run.
        g_cMPCalculators->All = {calculator};
        g_cMPCalculators->DefaultCalculator = calculator;
    }
};

// Built on the first call and then shared, so both benchmarks read the same rows and repeated runs
// do not fill the database again.
World& world() {
    static World w;
    return w;
}

// The select read through the data access layer, every column taken.
int bareRead(dz::ado::Connection& conn) {
    int count = 0;
    auto rs = conn.OpenRecordset(kSelect);
    while (!rs->Eof()) {
        // Each value is handed to DoNotOptimize, so the compiler cannot drop the column reads that
        // this baseline is there to measure.
        for (int f = 0; f < 10; ++f) benchmark::DoNotOptimize(rs->value(f));
        ++count;
        rs->MoveNext();
    }
    return count;
}

void ClassifyPendingAwards(benchmark::State& state) {
    world();
    IssueRun run;
    run.NatCode = "EBU";
    dz::ado::Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + world().folder + "\\ClubMembers.mdb", "", "", -1);
    bench::SameRunRatio ratio;
    for (auto _ : state) {
        // Both reads run in the same iteration, so a slow spell of the machine tends to affect
        // both sides of the ratio.
        const double bare = bench::SameRunRatio::seconds([&] { benchmark::DoNotOptimize(bareRead(conn)); });
        ratio.add(state, bench::SameRunRatio::seconds([&] { benchmark::DoNotOptimize(run.ReadPendingAwards()); }), bare);
    }
    // Counted after the loop, outside the timing, from the awards that the last pass left in the
    // run.
    int exportable = 0;
    for (const auto& a : run.Awards) exportable += a.Exportable ? 1 : 0;
    state.counters["awards"] = static_cast<double>(run.Awards.size());
    state.counters["exportable"] = exportable;
    ratio.report(state, "bare");
}
// Manual time is needed because the loop also runs the bare read, which ordinary timing would add
// to the result.
BENCHMARK(ClassifyPendingAwards)->UseManualTime()->Unit(benchmark::kMillisecond);

void BareRead(benchmark::State& state) {
    world();
    dz::ado::Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + world().folder + "\\ClubMembers.mdb", "", "", -1);
    int count = 0;
    // The count is overwritten, not summed, so the counter shows the rows of one read however many
    // iterations run.
    for (auto _ : state) count = bareRead(conn);
    state.counters["awards"] = count;
}
BENCHMARK(BareRead)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
