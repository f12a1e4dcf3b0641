// The report writer at 10,000 members, in one run:
//
//   MembersReport   GenerateReport with every member column (names, address,
//                   dates, amounts, handicap), the page written and renamed
//   BareQuery       the same columns selected and stepped through SQLite,
//                   each value read as text: the floor beneath the writer
#include "SameRunRatio.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/reports/GenerateReport.h"
#include "data/cDatabase.h"
#include "platform/testing/TempPrefix.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Compares the time of a full member report with that of reading the same columns straight from
// SQLite. World fills one club file on first use and sets the global database object to its
// folder, and both benchmarks then work on that file. They use the same sort order, so the
// difference between them is not one of sorting. The main function runs them together and names
// them as a pair for the ratio.
constexpr int kMembers = 10000;

// The fill picks from these with i % 10 and i % 8, so the divisors must follow the lengths of the
// lists.
const char* const kFirst[] = {"John", "Mary", "Peter", "Susan", "David", "Anne", "Robert", "Jane", "Michael", "Helen"};
const char* const kLast[] = {"Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson", "Davies"};

// Headings and fields pair up by position, 20 of each; adding a column means adding to both lists
// and to the bare query.
const char* const kHeadings = "Club No.,Title,Name,Name,BBO Handle,DOB,Gender,EBU no.,email,Home,Handicap,Work,"
                              "Mobile,House no.,Address,Post Code,Notes,Subs Due,Subs Paid,Owes";
// The three # fields each stand for three columns in the bare query (#name for first name,
// initials and last name), so 20 fields become 26 columns there.
const char* const kFields = ">Members.MembershipNumber,Title,#name,#Formal,bboname,DOB,Sex,>EBUNumber,email,HomePhone,"
                            "Handicap,WorkPhone,MobilePhone,HouseID,#address,Postcode,Notes,>SubsDue,SubsPaid,"
                            ">AmountOwing";
// The columns the writer's query selects for those fields.
const char* const kBareQuery =
    "Select Members.MembershipNumber,Title,FirstName, MiddleInitials, LastName,FirstName, MiddleInitials, "
    "LastName,bboname,DOB,Sex,EBUNumber,email,HomePhone,Handicap,WorkPhone,MobilePhone,HouseID,HouseID, Address, "
    "PostCode,Postcode,Notes,SubsDue,SubsPaid,AmountOwing From Members Where Active <> 0";

struct World {
    dz::testing::TempPrefix prefix;
    std::filesystem::path file;

    World() {
        file = prefix.host("C:\\Club\\ClubMembers.mdb");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::copy_file(DOZADI_PROFORMA, file);
        sqlite3* db = nullptr;
        sqlite3_open(file.c_str(), &db);
        // One transaction for all the inserts; otherwise SQLite would commit each of the 10,000
        // rows separately.
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "Insert into Members (MembershipNumber, Title, FirstName, MiddleInitials, LastName, Active, "
                           "bboname, DOB, Sex, EBUNumber, email, HomePhone, Handicap, WorkPhone, MobilePhone, HouseID, "
                           "Address, PostCode, Notes, SubsDue, SubsPaid, AmountOwing) Values (?, 'Mr', ?, 'J', ?, 1, "
                           "?, ?, 1, ?, ?, '01234 567890', 48.5, '01234 000000', '07700 900000', ?, "
                           "'High Street%c%lOakley%c%lShire', 'OK1 2AB', 'Plays on Tuesdays', ?, ?, 12.5)",
                           -1, &st, nullptr);
        for (int i = 1; i <= kMembers; ++i) {
            // Member 1234 is David Taylor12 (1234 % 10 = 4, 1234 % 8 = 2, 1234 / 100 = 12), handle
            // bbo1234, EBU number 101234, house 35.
            const std::string last = std::string(kLast[i % 8]) + std::to_string(i / 100);
            const std::string bbo = "bbo" + std::to_string(i);
            const std::string ebu = std::to_string(100000 + i);
            const std::string email = "member" + std::to_string(i) + "@example.org";
            const std::string house = std::to_string(i % 200 + 1);
            sqlite3_bind_int(st, 1, i);
            // The first names are literals that last for the whole run, so SQLite may keep the
            // pointer. The strings below end with each pass while the bindings stay on the
            // statement, so SQLite has to copy them.
            sqlite3_bind_text(st, 2, kFirst[i % 10], -1, SQLITE_STATIC);
            sqlite3_bind_text(st, 3, last.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 4, bbo.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 5, 20000 + i % 5000);
            sqlite3_bind_text(st, 6, ebu.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 7, email.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 8, house.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_int(st, 9, 45000 + i % 365);
            sqlite3_bind_int(st, 10, 44600 + i % 365);
            sqlite3_step(st);
            // Reset makes the statement ready to run again but keeps its bindings; each pass binds
            // all ten afresh.
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        // Set only after the rows are committed and the SQLite handle is closed, so this object
        // opens a finished file.
        g_cDatabase = std::make_unique<cDatabase>();
        g_cDatabase->setDatabaseFolder("C:\\Club");
        g_cDatabase->OpenDB(); // the layout check of the first open, outside the measurement
        g_cDatabase->CloseDB();
    }
};

World& world() {
    static World w;
    return w;
}

void MembersReport(benchmark::State& state) {
    // Called before the loop so that filling the file is not timed.
    world();
    for (auto _ : state) {
        const bool written = GenerateReport("C:\\Club\\Members.htm", "Members", "Members", kHeadings, kFields, true,
                                            "LastName, FirstName, MiddleInitials", "", "", false, false, nullptr,
                                            false, false);
        if (!written) state.SkipWithError("the report was not written");
    }
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(MembersReport)->Unit(benchmark::kMillisecond);

void BareQuery(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(world().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::size_t bytes = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        // Prepared inside the loop, so parsing and planning the query count in each iteration,
        // while opening the file does not.
        sqlite3_prepare_v2(db, (std::string(kBareQuery) + " Order By LastName, FirstName, MiddleInitials").c_str(), -1,
                           &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                // The text is asked for before its length: the call turns numbers into text, and
                // sqlite3_column_bytes then gives the length of that text. A null pointer means an
                // SQL Null, which adds nothing.
                const unsigned char* text = sqlite3_column_text(st, c);
                if (text) bytes += static_cast<std::size_t>(sqlite3_column_bytes(st, c));
            }
        }
        sqlite3_finalize(st);
    }
    // Using the total keeps the compiler from dropping the additions in the loop.
    benchmark::DoNotOptimize(bytes);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * kMembers);
}
BENCHMARK(BareQuery)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The two names must match the registered functions exactly for the ratio to find them.
    return bench::runWithRatios(argc, argv, {{"MembersReport", "BareQuery", 3.0}});
}
