// The manager's member list at 10,000 members, 2,000 of them retired.
//
//   RefreshMemberList/0 and /1   the main window's refill, retired members
//                                left out (0) and shown (1)
//   MemberLoop/0 and /1          the bare GetFirstMember/GetNextMember loop
//                                the refill makes (the goal: the refill at
//                                most twice this)
//   BareSelect/0 and /1          the select beneath the loop, read through
//                                the data access layer
//   NamePickerFill               the name list filled with 10,000 names alone
#include "QelMembership/MembershipDatabase.h"
#include "BenchClub.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/members/frmMemberList.h"
#include "platform/ado/Ado.h"
#include "platform/com/Creation.h"
#include "platform/forms/Controls.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/testing/TempPrefix.h"
#include "shared/Registry.h"
#include "shared/ShellInterfaces.h"

#include <QApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

constexpr int kMembers = 10000;
constexpr int kRetired = 2000;

// Exactly 20 first names and 25 last names: the `% 20` and `% 25` below depend on those lengths,
// so a change to either list must change the index arithmetic with it.
const char* const kFirst[] = {"John", "Mary", "Peter", "Susan", "David", "Anne", "Robert", "Jane", "Michael",
                              "Helen", "Paul", "Sarah", "James", "Ruth", "Richard", "Margaret", "Alan", "Carol",
                              "Brian", "Janet"};
const char* const kLast[] = {"Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson", "Davies",
                             "Robinson", "Wright", "Thompson", "Evans", "Walker", "White", "Roberts", "Green",
                             "Hall", "Wood", "Jackson", "Clarke", "Patel", "Khan", "Lewis", "James", "Phillips"};

// One database and one loaded form, shared by the benchmarks, so the costly set-up happens once
// and outside the timed loops. Members are destroyed in reverse order, so `prefix` outlives the
// form that was loaded under it.
struct World {
    dz::testing::TempPrefix prefix;
    std::string folder;
    std::unique_ptr<frmMemberList> main;

    World() {
        bench::BenchClub club(prefix);
        folder = club.folder;
        sqlite3* db = club.db;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                           "Handicap) Values (?, ?, ?, ?, ?, 50)",
                           -1, &st, nullptr);
        // The first name changes with each member, the last name every 20, and the pair would
        // repeat after 500, so the last name also carries `i / 500`. Member 1234 becomes Richard M
        // Evans2, active. As 5 divides 20, the retired members all draw on the same four first
        // names: John, Anne, Paul and Margaret.
        for (int i = 1; i <= kMembers; ++i) {
            sqlite3_bind_int(st, 1, i);
            sqlite3_bind_text(st, 2, kFirst[i % 20], -1, SQLITE_STATIC);
            const std::string initials(1, static_cast<char>('A' + i % 26));
            // SQLite must copy this text: bindings survive `sqlite3_reset`, while the string dies
            // at the end of the pass. The first names are literals and need no copy.
            sqlite3_bind_text(st, 3, initials.c_str(), -1, SQLITE_TRANSIENT);
            const std::string last = std::string(kLast[(i / 20) % 25]) + std::to_string(i / 500);
            sqlite3_bind_text(st, 4, last.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 5, i % 5 == 0 ? 0 : 1); // every fifth member retired: 2,000
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        // The statement is finalized while the club's handle is still in use here, before
        // `finish()`, and the form is loaded only once all rows are in.
        sqlite3_finalize(st);
        club.finish();
        main = std::make_unique<frmMemberList>();
        main->Load();
    }
};

// Built on the first call, so that call must come after the QApplication exists, since it creates
// a form.
World& world() {
    static World w;
    return w;
}

// The box keeps its state from one benchmark to the next, so it is written only when it differs.
// Callers do this before their timed loop, which keeps whatever the change sets off out of the
// figures.
void setRetiredShown(bool shown) {
    auto* box = world().main->control<dz::forms::CheckBox>("IncludeInactive");
    if ((box->Value() == dz::forms::vbChecked) != shown)
        box->setValue(shown ? dz::forms::vbChecked : dz::forms::vbUnchecked);
}

void RefreshMemberList(benchmark::State& state) {
    setRetiredShown(state.range(0) != 0);
    for (auto _ : state) world().main->RefreshMemberList();
    state.counters["entries"] = world().main->memberList()->ListCount();
}
BENCHMARK(RefreshMemberList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void MemberLoop(benchmark::State& state) {
    // Called for its side effect: the shared set-up must have run before `g_Membership` is used.
    world();
    g_Membership->setIncludeInactiveMembers(state.range(0) != 0);
    int count = 0;
    for (auto _ : state) {
        // Reset on each pass, so the counter reports the entries of one pass and not a total that
        // grows with the iterations.
        count = 0;
        std::int32_t number = 0;
        std::string name;
        double handicap = 0;
        for (bool more = g_Membership->GetFirstMember(number, name, handicap, 7); more;
             more = g_Membership->GetNextMember(number, name, handicap, 7)) {
            benchmark::DoNotOptimize(g_Membership->Retired());
            ++count;
        }
    }
    state.counters["entries"] = count;
}
BENCHMARK(MemberLoop)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BareSelect(benchmark::State& state) {
    world();
    // The connection is opened once, untimed; each iteration pays for opening the recordset and
    // walking it to the end. The two variants read 8,000 and 10,000 rows.
    dz::ado::Connection conn;
    conn.Open("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + world().folder + "\\ClubMembers.mdb", "", "", -1);
    const std::string sql = std::string("Select MembershipNumber, FirstName, MiddleInitials, LastName, Handicap, ") +
                            "Active From Members" + (state.range(0) ? "" : " Where Active <> 0");
    int count = 0;
    for (auto _ : state) {
        count = 0;
        auto rs = conn.OpenRecordset(sql);
        while (!rs->Eof()) {
            // Turning one field into text makes each row deliver a value, and `DoNotOptimize`
            // keeps the compiler from dropping the unused result.
            benchmark::DoNotOptimize(rs->value(3).toString());
            ++count;
            rs->MoveNext();
        }
    }
    state.counters["entries"] = count;
}
BENCHMARK(BareSelect)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void NamePickerFill(benchmark::State& state) {
    world();
    NamePicker picker;
    for (auto _ : state) {
        // Without this the list would grow by 10,000 names per iteration. From the second pass on,
        // the time therefore includes emptying a full list.
        picker.Clear();
        for (int i = 1; i <= kMembers; ++i)
            picker.AddName(std::string(kFirst[i % 20]) + " " + kLast[(i / 20) % 25] + std::to_string(i), i, 50);
    }
}
BENCHMARK(NamePickerFill)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Qt picks its platform when the QApplication is constructed, so the default has to be set
    // first. A value already in the environment wins, which allows a run on a real display.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    // The form has to go while `app` is alive; left to the static's own destruction, it would
    // outlast the QApplication. If no benchmark matched the filter, this call is the first and
    // builds the whole world just to unload it.
    world().main->Unload();
    world().main.reset();
    benchmark::Shutdown();
    return 0;
}
