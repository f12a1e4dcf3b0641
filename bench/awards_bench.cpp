// The competitions list and the awards browser at 2,000 competitions with
// 40,000 awards (20 each, 1,000 members, one award in twenty to a visitor),
// with the EBU plug-in.
//
//   Populate              frmCompetitions::Populate: every competition's row
//                         (kind, level through the plug-in, award state)
//                         written into the grid
//   BareCompetitionsRead  the list's select read through the data access
//                         layer, every column taken, nothing else
//   LoadAwardsFillGrid    frmMasterPoints::Initialise for every member: the
//                         awards read (the server's names, the plug-in's
//                         levels and colours) and shown in the grid; warm,
//                         a fixed number of times, the cold first fill of the
//                         run (the first open's layout check) timed apart
//                         before any benchmark and given as "cold_ms"
//   LoadAwards            the same read alone, without the grid
//   BareAwardsRead        the browser's select read through the data access
//                         layer, every column taken, nothing else
//
// The ratio of each command to its bare read is its cost beyond the read;
// the run prints it at its end beside the goal.
#include "BenchClub.h"
#include "SameRunRatio.h"
#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/MasterPointAwards.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "platform/ado/Ado.h"
#include "platform/com/Creation.h"
#include "platform/forms/Grid.h"
#include "platform/testing/TempPrefix.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

constexpr int kMembers = 1000;
constexpr int kCompetitions = 2000;
constexpr int kAwards = 40000;

struct World {
    dz::testing::TempPrefix prefix;
    std::string folder;
    std::unique_ptr<frmCompetitions> list;
    std::unique_ptr<frmMasterPoints> browser;
    double coldFillSeconds = 0; // the browser's first fill

    World() {
        dz::com::registerLibrary(DOZADI_EBU_PLUGIN, false);
        bench::BenchClub club(prefix);
        folder = club.folder;
        sqlite3* db = club.db;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) "
                           "Values (?, ?, '', ?, 1)",
                           -1, &st, nullptr);
        for (int i = 1; i <= kMembers; ++i) {
            const std::string first = "First" + std::to_string(i % 37), last = "Last" + std::to_string(i);
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, first.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, last.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, "
                           "MasterPointsColour, NatCode, IsTeams, ScoringMethod) Values (?, ?, ?, ?, 'EBU', ?, ?)",
                           -1, &st, nullptr);
        for (int c = 1; c <= kCompetitions; ++c) {
            const std::string name = "Pairs " + std::to_string(c);
            sqlite3_bind_text(st, 1, name.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, 40000 + c);
            sqlite3_bind_int(st, 3, 1 + c % 3);
            sqlite3_bind_int(st, 4, c % 2);
            sqlite3_bind_int(st, 5, c % 5 == 0 ? 1 : 0);
            sqlite3_bind_int(st, 6, c % 3);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db,
                           "Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                           "Colour, Status) Values (?, ?, ?, ?, 0, ?)",
                           -1, &st, nullptr);
        for (int a = 0; a < kAwards; ++a) {
            sqlite3_bind_int(st, 1, 1 + a % kCompetitions);
            const bool visitor = a % 20 == 19;
            sqlite3_bind_int(st, 2, visitor ? -1 : 1 + (a * 7) % kMembers);
            sqlite3_bind_text(st, 3, visitor ? "Vera Q Visitor" : "", -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 4, 1 + a % 12);
            sqlite3_bind_int(st, 5, a % 3);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        club.finish();

        g_Membership = std::make_unique<QelMembership::MembershipDatabase>();
        g_cDatabase = std::make_unique<cDatabase>();
        g_cDatabase->setDatabaseFolder(g_Membership->DatabaseFolder());
        g_cMPCalculators = std::make_unique<cMPCalculators>();
        list = std::make_unique<frmCompetitions>();
        list->Load();
        browser = std::make_unique<frmMasterPoints>();
        browser->Load();
        coldFillSeconds = bench::SameRunRatio::seconds([&] { browser->Initialise(-1, false); });
    }
};

World& world() {
    static World w;
    return w;
}

// Reads every row and column of a select through the data access layer.
int bareRead(const std::string& sql) {
    dz::ado::Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + world().folder + "\\ClubMembers.mdb", "", "", -1);
    int count = 0;
    auto rs = conn.OpenRecordset(sql);
    const int fields = rs->fieldCount();
    while (!rs->Eof()) {
        for (int f = 0; f < fields; ++f) benchmark::DoNotOptimize(rs->value(f));
        ++count;
        rs->MoveNext();
    }
    return count;
}

void Populate(benchmark::State& state) {
    frmCompetitions& list = *world().list;
    for (auto _ : state) list.Populate();
    state.counters["rows"] = list.grid()->Rows() - 1;
}
BENCHMARK(Populate)->Unit(benchmark::kMillisecond);

void BareCompetitionsRead(benchmark::State& state) {
    world();
    int count = 0;
    for (auto _ : state) count = bareRead("Select * From Competitions  Order By CompetitionDate Desc");
    state.counters["rows"] = count;
}
BENCHMARK(BareCompetitionsRead)->Unit(benchmark::kMillisecond);

// Warm: the browser filled again and again, a fixed number of times, so the
// time is the same kind of call whatever the machine's load. The first fill
// of the run (cold: the club file's first open through the membership
// server, with its layout check) is made when the world is, out of every
// timing, and shown apart as "cold_ms".
void LoadAwardsFillGrid(benchmark::State& state) {
    frmMasterPoints& browser = *world().browser;
    for (auto _ : state) browser.Initialise(-1, false);
    state.counters["rows"] = browser.grid()->Rows() - 1;
    state.counters["cold_ms"] = world().coldFillSeconds * 1e3;
}
BENCHMARK(LoadAwardsFillGrid)->Unit(benchmark::kMillisecond)->Iterations(20);

void LoadAwards(benchmark::State& state) {
    world();
    const std::string query = AwardsQuery(cDateRange(), -1);
    const MemberNamesFn names = [](std::int32_t number, cPlayerDetails& details) {
        std::string first, initials, last;
        g_Membership->GetEBUNoAndNames(number, first, initials, last);
        details.SetNameComponents(first, initials, last);
    };
    std::size_t count = 0;
    for (auto _ : state) {
        MembershipDatabaseOpen server;
        count = LoadAwards(*g_cDatabase, g_cMPCalculators.get(), query, names).size();
    }
    state.counters["rows"] = static_cast<double>(count);
}
BENCHMARK(LoadAwards)->Unit(benchmark::kMillisecond);

void BareAwardsRead(benchmark::State& state) {
    world();
    const std::string query = AwardsQuery(cDateRange(), -1);
    int count = 0;
    for (auto _ : state) count = bareRead(query);
    state.counters["rows"] = count;
}
BENCHMARK(BareAwardsRead)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    const int status = bench::runWithRatios(argc, argv,
                                            {{"LoadAwardsFillGrid", "BareAwardsRead", 3.0},
                                             {"LoadAwards", "BareAwardsRead", 0},
                                             {"Populate", "BareCompetitionsRead", 4.0}});
    if (world().coldFillSeconds > 0)
        std::printf("LoadAwardsFillGrid cold (the run's first fill) = %.0f ms, not in its warm time\n",
                    world().coldFillSeconds * 1e3);
    world().browser.reset();
    world().list.reset();
    return status;
}
