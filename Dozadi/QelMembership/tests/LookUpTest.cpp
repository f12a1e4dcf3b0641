// Finding members, their names and numbers, adding and retiring them,
// handicaps, regular pairs, e-mail addresses and the club.
#include "ServerTestSupport.h"

#include "platform/com/Collection.h"
#include "platform/ado/Ado.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TimesOfDay.h"

#include <sqlite3.h>

#include <functional>
#include <limits>

using namespace qmtest;

namespace {

// Checks the server's member look-ups and edits against a club file set up beforehand. Rows go in
// through member(), ebuEntry() or plain SQL, or through AddNewMember where the server must derive
// columns itself. Then newServer() makes a server, which is called directly or late-bound by
// method name, and the outcome is read from the return value, the by-reference arguments and the
// tables. A number that finds nobody comes back as -1. Tests that set the clock hand it back with
// nullopt before they end, because the setting outlives the server object.
struct Row {
    int number;
    const char* first;
    const char* initials;
    const char* last;
    bool active;
};

// One club and one query. The rows are stored before the server is made, and expected is the
// membership number found, or -1 both when nobody fits and when more than one member fits.
struct FindCase {
    const char* name;
    std::vector<Row> rows;
    const char* query;
    bool exact;
    int expected;
};

class FindMember : public ServerTest, public ::testing::WithParamInterface<FindCase> {};

} // namespace

TEST_P(FindMember, ByNameAndLooseInitials) {
    const FindCase& c = GetParam();
    // Rows are stored with a handicap of 50 throughout, since the name search is what is under
    // examination; the active flag decides which of them may be found.
    for (const Row& r : c.rows) member(r.number, r.first, r.initials, r.last, 50, r.active);
    auto s = newServer();
    EXPECT_EQ(late(s).call("FindMember", {Variant(c.query), Variant(c.exact)}).toInt32(), c.expected);
    // The second argument is optional and leaving it out must mean False, so the cases that are
    // not exact run once with it and once without.
    if (!c.exact) {
        EXPECT_EQ(late(s).call("FindMember", {Variant(c.query)}).toInt32(), c.expected);
    }
}

// Loose initials mean that the "J" asked for may be part of the stored "JK": member 3 is found,
// but not when exact is True, and not when members 3 and 4 both fit. A retired member is not
// returned even on a full match. Case is ignored outside ASCII too, so a stored É matches é. É and
// Ø both begin with the byte C3 in UTF-8, so "Évre" must not match "Øvre" through a comparison of
// first bytes. Quotes in a query are ordinary characters of a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, FindMember,
    ::testing::Values(
        FindCase{"Exact", {{1, "Anne", "", "Smith", true}}, "Anne Smith", false, 1},
        FindCase{"CaseBlind", {{1, "Anne", "", "Smith", true}}, "anne SMITH", true, 1},
        FindCase{"RetiredExactOtherInitials", {{1, "Anne", "", "Smith", false}, {2, "Anne", "J", "Smith", true}},
                 "Anne Smith", false, -1},
        FindCase{"InitialsInside", {{3, "Anne", "JK", "Smith", true}}, "Anne J Smith", false, 3},
        FindCase{"TwoCandidates", {{3, "Anne", "JK", "Smith", true}, {4, "Anne", "JK", "Smith", true}},
                 "Anne J Smith", false, -1},
        FindCase{"ExactRequired", {{3, "Anne", "JK", "Smith", true}}, "Anne J Smith", true, -1},
        FindCase{"RetiredCandidateIgnored", {{3, "Anne", "JK", "Smith", false}}, "Anne J Smith", false, -1},
        FindCase{"Quote", {{6, "Mary", "", "O'Neill", true}}, "Mary O'Neill", true, 6},
        FindCase{"CaseBlindBeyondAscii", {{1, "\u00C9mile", "", "\u00D8vre", true}}, "\u00E9MILE \u00F8VRE", true, 1},
        FindCase{"InitialsBeyondAscii", {{3, "Zo\u00EB", "\u00C9J", "\u0141ada", true}},
                 "ZO\u00CB \u00E9 \u0142ada", false, 3},
        FindCase{"OtherLettersOfOneFirstByte", {{1, "\u00C9mile", "", "\u00D8vre", true}},
                 "\u00C9mile \u00C9vre", false, -1},
        FindCase{"NoSuchName", {{1, "Anne", "", "Smith", true}}, "' Or 1=1 --", false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

class LookUp : public ServerTest {};

TEST_F(LookUp, NearestMatchesBestFirstEqualWeightsInTableOrder) {
    auto s = newServer();
    // Added through the server, so that the sound-alike forms are stored.
    std::int32_t ann = s->AddNewMember("Ann", "", "Smith", 50);       // 434: first names sound alike
    std::int32_t anneJ = s->AddNewMember("Anne", "J", "Smith", 50);   // 441: initials on one side only
    std::int32_t anne = s->AddNewMember("Anne", "", "Smith", 50);     // 444
    std::int32_t anneK = s->AddNewMember("Anne", "K", "Smith", 50);   // 441
    // Sharing the last name is not enough to be listed: Bob must be missing from the result below.
    s->AddNewMember("Bob", "", "Smith", 50);                          // another first name
    // This member would fit as well as the ones with J and K, so its absence from the result shows
    // that retired members are left out.
    std::int32_t retired = s->AddNewMember("Anne", "L", "Smith", 50);
    s->DeleteMember(retired);
    Variant found = late(s).call("FindNearestMatches", {Variant("Anne Smith")});
    ASSERT_TRUE(found.isArray());
    const auto& a = found.array();
    // A list with matches counts from 1, and the lower bound is how a caller tells it from the
    // answer for no match, which starts at 0.
    ASSERT_EQ(a.lbound(), 1);
    std::vector<std::int32_t> order;
    for (std::int32_t i = a.lbound(); i <= a.ubound(); ++i) order.push_back(a.at(i).toInt32());
    // Best weight first: 444, then the two of 441 in the order they were added, then 434. Ann was
    // added first and still comes last, so table order settles ties and nothing else.
    EXPECT_EQ(order, (std::vector<std::int32_t>{anne, anneJ, anneK, ann}));

    // Without a match the answer is still an array, with the bounds 0 To 0 and a single 0 in it,
    // so that a caller can read its bounds without a special case. An empty query gets the same
    // answer as an unknown name.
    for (const char* none : {"", "Zebedee Quux"}) {
        Variant empty = late(s).call("FindNearestMatches", {Variant(none)});
        EXPECT_EQ(empty.array().lbound(), 0);
        EXPECT_EQ(empty.array().ubound(), 0);
        EXPECT_EQ(empty.array().at(0).toInt32(), 0);
    }
}

TEST_F(LookUp, AddNewMemberDefaultsAndTheDuplicateError) {
    // A fixed day keeps Today() the same for the server's insert and for the expected text below,
    // even if the run crosses midnight.
    dz::rt::setClockForTesting(dz::rt::DateSerial(2027, 3, 10));
    auto s = newServer();
    Object o = late(s);
    // The 0.5 passed here does not reach the table: the row read back below holds 50.0.
    std::int32_t n = o.call("AddNewMember", {Variant("Anne"), Variant(""), Variant("Smith"), Variant(0.5)}).toInt32();
    EXPECT_EQ(n, 1);
    // The day of joining is also written as the day the subscription was paid, both as whole day
    // numbers, and Active is stored as -1 for True.
    EXPECT_EQ(rows("Select FirstName, MiddleInitials, LastName, Handicap, MemberType, DateOfJoining, SubsPaid, Active, "
                   "Sex, DOB From Members"),
              "Anne||Smith|50.0|Standard|" + std::to_string(static_cast<int>(dz::rt::Today())) + "|" +
                  std::to_string(static_cast<int>(dz::rt::Today())) + "|-1|0|-36522");
    Error e(0, "", "");
    // errorOf returns the error's number and fills e, so that the source and the text can be
    // checked afterwards.
    EXPECT_EQ(errorOf([&] { o.call("AddNewMember", {Variant("Anne"), Variant(""), Variant("Smith")}); }, &e),
              dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
    EXPECT_EQ(e.description(), "There is already a member called Anne Smith");
    // Retiring keeps the row, so the name stays taken. The second attempt differs in case and is
    // still refused, now with the text for a retired member and the name spelled as in the new
    // call.
    s->DeleteMember(n);
    errorOf([&] { o.call("AddNewMember", {Variant("anne"), Variant(""), Variant("smith")}); }, &e);
    EXPECT_EQ(e.description(), "There is already a retired member called anne smith");
    // Neither refused call has left a row behind.
    EXPECT_EQ(q("Select count(*) From Members"), "1");
    // The default handicap, and a text with every escaped character.
    std::int32_t m = o.call("AddNewMember", {Variant("D'Arcy"), Variant("%"), Variant("Line\r\nTwo")}).toInt32();
    EXPECT_EQ(q("Select Handicap From Members Where MembershipNumber = " + std::to_string(m)), "50.0");
    // Format 7 gives first name, initials and last name. The characters that are escaped in the
    // table must come back exactly as they were typed.
    EXPECT_EQ(s->GetMemberName(m, 7, ""), "D'Arcy % Line\r\nTwo");
    dz::rt::setClockForTesting(std::nullopt);
}

TEST_F(LookUp, NoNewMemberIsAddedPastTheLastNumber) {
    constexpr std::int32_t last = std::numeric_limits<std::int32_t>::max();
    // New numbers follow the highest one in use. With 2147483646 taken, exactly one number is left
    // for the server to hand out.
    member(last - 1, "Anne", "", "Smith");
    auto s = newServer();
    Object o = late(s);
    // The last number is still free and is handed out.
    EXPECT_EQ(o.call("AddNewMember", {Variant("Bob"), Variant(""), Variant("Jones")}).toInt32(), last);
    const std::string members = "Select MembershipNumber, FirstName, LastName From Members Order By MembershipNumber";
    // A snapshot of the full table, to show after the failing calls that no row was added under a
    // wrapped or reused number.
    const std::string before = rows(members);
    const struct {
        const char* what;
        std::function<void()> call;
    } calls[] = {
        {"AddNewMember", [&] { o.call("AddNewMember", {Variant("Carol"), Variant(""), Variant("Brown")}); }},
        // A number below 1 asks for the next free one too.
        {"CheckMembershipID", [&] {
             // CheckMembershipID takes its last argument by reference, so it needs a variable to
             // write to even though the call is expected to fail.
             Variant retired(false);
             o.call("CheckMembershipID", {i32(0), Variant("Carol Brown"), Variant(50.0), Variant::byRef(retired)});
         }},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        Error e(0, "", "");
        EXPECT_EQ(errorOf(c.call, &e), dz::com::vbObjectError);
        EXPECT_EQ(e.source(), "cDatabase");
        EXPECT_EQ(e.description(), "No membership number is left after 2147483647.");
        EXPECT_EQ(rows(members), before);
        // The failing call must also close the connection it opened, or the club file would stay
        // held after the error.
        EXPECT_FALSE(s->db().isOpen());
    }
}

TEST_F(LookUp, ANewMemberJoinsOnTheClocksDayAtAnyHour) {
    const double day = dz::rt::DateSerial(2027, 3, 10);
    std::int32_t n = 0;
    for (const auto& t : dz::testing::kTimesOfDay) {
        SCOPED_TRACE(t.text);
        // The clock holds the day number plus a fraction. At 18:00 it reads 46456.75, and the row
        // must still hold 46456, otherwise comparisons with whole days would go wrong.
        dz::rt::setClockForTesting(day + t.fraction);
        auto s = newServer();
        // n is the number given in the round before, so the initials run A, B, C and so on.
        // Without them the second round would fail as a duplicate name.
        n = s->AddNewMember("Anne", std::string(1, static_cast<char>('A' + n)), "Smith", 50);
        // In day numbers the row reads 46456|46456|46822. The subscription falls due on the same
        // date a year later, 366 days on, because 29 February 2028 lies between.
        EXPECT_EQ(rows("Select DateOfJoining, SubsPaid, SubsDue From Members Where MembershipNumber = " +
                       std::to_string(n)),
                  std::to_string(static_cast<int>(day)) + "|" + std::to_string(static_cast<int>(day)) + "|" +
                      std::to_string(static_cast<int>(dz::rt::DateSerial(2028, 3, 10))));
    }
    dz::rt::setClockForTesting(std::nullopt);
}

// The day a member joins, the standard policy in force, and the due date and amount owing that the
// new row must then hold.
struct DueCase {
    const char* name;
    int todayY, todayM, todayD;
    const char* policy; // values of SpecificDate, SubsDueDate ("" for no policy)
    int dueY, dueM, dueD;
    double amount;
};

class SubsDue : public ServerTest, public ::testing::WithParamInterface<DueCase> {};

TEST_P(SubsDue, FromTheStandardPolicy) {
    const DueCase& c = GetParam();
    dz::rt::setClockForTesting(dz::rt::DateSerial(c.todayY, c.todayM, c.todayD));
    // The policy text is pasted in as the last two values of the row, so "1, 45474" sets both
    // columns. An empty text inserts nothing, which leaves the club without a policy.
    if (*c.policy) sql(std::string("Insert into ClubPolicies (MemberType, Subs, SpecificDate, SubsDueDate) Values "
                                   "('Standard', 25, ") + c.policy + ")");
    auto s = newServer();
    s->AddNewMember("Anne", "", "Smith", 50);
    // The member is already stored and the expected date comes from the case, so the clock is no
    // longer needed.
    dz::rt::setClockForTesting(std::nullopt);
    EXPECT_EQ(q("Select SubsDue From Members"),
              std::to_string(static_cast<int>(dz::rt::DateSerial(c.dueY, c.dueM, c.dueD))));
    // Compared as a number, so that the way the column prints its decimals does not matter.
    EXPECT_EQ(std::stod(q("Select AmountOwing From Members")), c.amount);
}

// A fixed date counts by its day and month, not its year. Stored as 1 July 2024, it gives 1 July
// 2027 to a member joining on 10 March 2027 and 1 July 2028 to one joining on 10 August 2027. With
// SpecificDate 0, or with no date stored, the subscription runs a year from today. With no policy
// it does too, but nothing is owed. For the leap day, 1 March 2027 has passed by 10 March, so the
// next one is 29 February 2028.
INSTANTIATE_TEST_SUITE_P(
    Policies, SubsDue,
    ::testing::Values(DueCase{"NoPolicy", 2027, 3, 10, "", 2028, 3, 10, 0},
                      DueCase{"YearFromToday", 2027, 3, 10, "0, 0", 2028, 3, 10, 25},
                      DueCase{"FixedLaterThisYear", 2027, 3, 10, "1, 45474", 2027, 7, 1, 25}, // 1 July 2024
                      DueCase{"FixedPassedGoesToNextYear", 2027, 8, 10, "1, 45474", 2028, 7, 1, 25},
                      // 29 February 2024: 1 March in a year without it, 29 February in one with it.
                      DueCase{"LeapDayInAYearWithout", 2027, 1, 10, "1, 45351", 2027, 3, 1, 25},
                      DueCase{"LeapDayNextYear", 2027, 3, 10, "1, 45351", 2028, 2, 29, 25},
                      DueCase{"FixedWithoutADate", 2027, 3, 10, "1, Null", 2028, 3, 10, 25}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LookUp, NamesAndNumbersOfOneMember) {
    member(3, "Anne", "J", "Smith", 48, true, "1234");
    member(5, "Bob", "", "Jones", 50, true, "9");
    member(9, "Carol", "", "Brown", 50, true, "5");
    // An entry of the EBU table only: this player has an EBU number and a name but is no member of
    // the club.
    ebuEntry(4444, "Dora", "Green");
    auto s = newServer();
    Object o = late(s);
    Variant ebu(""), name("");
    // Format 10 puts the last name first. The member's number is the return value; the EBU number
    // and the name come back through the references.
    EXPECT_EQ(o.call("findMemberByNumber", {i32(3), i16(10), Variant::byRef(ebu), Variant::byRef(name)}).toInt32(), 3);
    EXPECT_EQ(ebu.toString(), "1234");
    EXPECT_EQ(name.toString(), "Smith, Anne J");
    // Late-bound names ignore case. For a player known only from the EBU table the answer is -1,
    // yet both references are filled, so a caller must not take -1 to mean that no name was found.
    EXPECT_EQ(o.call("FINDMEMBERBYNUMBER", {i32(4444), i16(7), Variant::byRef(ebu), Variant::byRef(name)}).toInt32(),
              -1);
    EXPECT_EQ(ebu.toString(), "4444");
    EXPECT_EQ(name.toString(), "Dora Green");
    // The member is found by EBU number here, and format 5 leaves out the initial J.
    EXPECT_EQ(o.call("GetNameAndEBUNumber", {i32(1234), i16(5), Variant::byRef(ebu)}).toString(), "Anne Smith");
    EXPECT_EQ(ebu.toString(), "1234");
    Variant f(""), i(""), l("");
    Variant v = o.call("GetEBUNoAndNames", {i32(3), Variant::byRef(f), Variant::byRef(i), Variant::byRef(l)});
    // The EBU number is text, so the result must be a string even when it holds digits alone.
    EXPECT_EQ(v.valueType(), dz::com::VT_BSTR);
    EXPECT_EQ(v.toString() + "/" + f.toString() + "/" + i.toString() + "/" + l.toString(), "1234/Anne/J/Smith");
    // A membership number wins over an equal EBU number.
    EXPECT_EQ(o.call("EnteredNumberToClubNumber", {i32(5)}).toInt32(), 5);
    EXPECT_EQ(o.call("EnteredNumberToClubNumber", {i32(1234)}).toInt32(), 3);
    // An entry in the EBU table alone has no club number to return.
    EXPECT_EQ(o.call("EnteredNumberToClubNumber", {i32(4444)}).toInt32(), -1);
    EXPECT_TRUE(o.call("IsValidMemberID", {i32(9)}).toBool());
    EXPECT_FALSE(o.call("IsValidMemberID", {i32(0)}).toBool());
    // Outer blanks are trimmed before storing, and the quote inside is kept as part of the value.
    o.call("SetEBUNumber", {i32(9), Variant(" 77'7 ")});
    EXPECT_EQ(q("Select EBUNumber From Members Where MembershipNumber = 9"), "77'7");
    // -1 stands for no member: the call raises no error and changes no row.
    o.call("SetEBUNumber", {i32(-1), Variant("1")});
    EXPECT_EQ(q("Select count(*) From Members Where EBUNumber = '1'"), "0");
}

// The look-up of one member runs the same statements again and again with
// other numbers: each answer is that number's, by membership number, by EBU
// number or from the EBU table, in any order.
TEST_F(LookUp, RepeatedLookUpsAnswerEachNumberItsOwnName) {
    member(3, "Anne", "J", "Smith", 48, true, "1234");
    member(5, "Bob", "", "Jones", 50, true, "9");
    member(7, "Retired", "", "Member", 50, false, "77");
    ebuEntry(4444, "Dora", "Green");
    auto s = newServer();
    // Repeats and changes of route are mixed on purpose, so that a value left over from the
    // look-up before would show up as a wrong name. 9 is Bob's EBU number, as no member has that
    // number. 7 and 77 are the two numbers of a retired member, and both give the fallback text.
    const std::pair<int, const char*> lookUps[] = {{3, "Anne J Smith"}, {5, "Bob Jones"},   {3, "Anne J Smith"},
                                                   {1234, "Anne J Smith"}, {4444, "Dora Green"}, {9, "Bob Jones"},
                                                   {7, "Nobody Here"},   {77, "Nobody Here"}, {5, "Bob Jones"}};
    // The second round runs on the same server, after each statement has already been used.
    for (int round = 0; round < 2; ++round)
        for (const auto& [number, name] : lookUps)
            EXPECT_EQ(s->GetMemberName(number, 7, "Nobody Here"), name) << number << " round " << round;
}

TEST_F(LookUp, HandicapsOfMembersAndPairs) {
    member(3, "Anne", "", "Smith", 48);
    member(5, "Bob", "", "Jones", 51, false);
    member(7, "Carol", "", "Brown", 50);
    sql("Update Members Set Handicap = Null Where MembershipNumber = 7");
    auto s = newServer();
    Object o = late(s);
    // 48 is stored for an active member and returned as it is. The calls after it show the
    // fallback of 50 for a retired member (stored 51), for an empty column and for a number nobody
    // has.
    EXPECT_EQ(o.call("GetHandicap", {i32(3)}).toDouble(), 48);
    EXPECT_EQ(o.call("GetHandicap", {i32(5)}).toDouble(), 50); // retired
    EXPECT_EQ(o.call("GetHandicap", {i32(7)}).toDouble(), 50); // none stored
    EXPECT_EQ(o.call("GetHandicap", {i32(2147483647)}).toDouble(), 50);
    o.call("SetHandicap", {i32(3), Variant(52.25)});
    // Writing to a retired member is silently ignored: the 51 stored at the start must still be
    // there.
    o.call("SetHandicap", {i32(5), Variant(60.0)});
    EXPECT_EQ(q("Select Handicap From Members Where MembershipNumber = 3"), "52.25");
    EXPECT_EQ(q("Select Handicap From Members Where MembershipNumber = 5"), "51.0");
    // Error 6 is Visual Basic's Overflow; an infinite handicap is refused with it.
    EXPECT_EQ(errorOf([&] { o.call("SetHandicap", {i32(3), Variant(std::numeric_limits<double>::infinity())}); }), 6);

    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, KnownAs, Active) Values "
        "(3, 7, 0, 49, 'The Twins', -1), (3, 5, 0, 47, '', 0)");
    // The numbers are given higher first, while the row has 3 as the lower player, so the server
    // must put them in order before it looks for the pair. The next call names an inactive pair,
    // whose 47 must stay.
    o.call("SetPairHandicap", {i32(7), i32(3), Variant(53.0)});
    o.call("SetPairHandicap", {i32(3), i32(5), Variant(53.0)});
    EXPECT_EQ(rows("Select Handicap From Partnerships Order By HigherPlayer"), "47.0;53.0");
    // Starting values that differ from the expected ones, so that a reference left unwritten is
    // noticed.
    Variant alias("x"), par(0.0);
    EXPECT_TRUE(o.call("IsRegularPair", {i32(7), i32(3), Variant::byRef(alias), Variant::byRef(par)}).toBool());
    EXPECT_EQ(alias.toString(), "The Twins");
    EXPECT_EQ(par.toDouble(), 53);
    // A retired pair is no regular pair.
    EXPECT_FALSE(o.call("IsRegularPair", {i32(3), i32(5), Variant::byRef(alias), Variant::byRef(par)}).toBool());
    // For a pair that is not regular both references are reset, to an empty name and 50. The 47 in
    // the retired row is not handed out, and neither are the values of the previous call.
    EXPECT_EQ(alias.toString(), "");
    EXPECT_EQ(par.toDouble(), 50);
    // Deleting a pair, like deleting a member, clears Active and keeps the row. The order of the
    // two numbers does not matter here either.
    o.call("DeletePair", {i32(7), i32(3)});
    EXPECT_EQ(q("Select Active From Partnerships Where HigherPlayer = 7"), "0");
    EXPECT_FALSE(o.call("IsRegularPair", {i32(3), i32(7), Variant::byRef(alias), Variant::byRef(par)}).toBool());
}

TEST_F(LookUp, AddRegularPair) {
    member(3, "Anne", "", "Smith", 48);
    member(7, "Carol", "", "Brown", 52);
    auto s = newServer();
    Object o = late(s);
    EXPECT_FALSE(o.call("AddRegularPair", {i32(7), i32(3)}).toBool());
    // The lower number goes in the first column whatever the order of the call; HigherFirst is 1
    // because 7 was named first.
    EXPECT_EQ(rows("Select LowerPlayer, HigherPlayer, HigherFirst, Handicap, KnownAs, Active From Partnerships"),
              "3|7|1|50.0||-1");
    // Again: no error, no second row.
    EXPECT_FALSE(o.call("AddRegularPair", {i32(3), i32(7)}).toBool());
    EXPECT_EQ(q("Select count(*) From Partnerships"), "1");
    Error e(0, "", "");
    // A member cannot be paired with itself.
    EXPECT_EQ(errorOf([&] { o.call("AddRegularPair", {i32(3), i32(3)}); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "cDatabase");
}

TEST_F(LookUp, PairNames) {
    member(3, "Anne", "", "Smith", 48);
    member(7, "Bob", "", "Smith", 52);
    member(9, "Carol", "", "Brown", 52);
    sql("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, KnownAs) Values "
        "(3, 9, 0, 49, 'The Twins')");
    auto s = newServer();
    Object o = late(s);
    // Two numbers, each with the name to use if that number is -1, then the format. Transfer lets
    // two equal last names be written once, and alt asks for the other order of the players.
    auto pairName = [&](int a, const char* an, int b, const char* bn, int fmt, bool transfer, bool alt) {
        return o.call("GetPairName", {i32(a), Variant(an), i32(b), Variant(bn), i16(fmt), Variant(transfer), Variant(alt)})
            .toString();
    };
    EXPECT_EQ(pairName(3, "", 7, "", 5, true, false), "Anne & Bob Smith");
    EXPECT_EQ(pairName(3, "", 7, "", 10, true, false), "Smith, Anne & Bob");
    EXPECT_EQ(pairName(3, "", 7, "", 5, false, false), "Anne Smith & Bob Smith");
    EXPECT_EQ(pairName(3, "", 7, "", 5, true, true), "Bob & Anne Smith");
    // A pair's own name in every format but 10.
    EXPECT_EQ(pairName(3, "", 9, "", 5, true, false), "The Twins");
    // With alt set, a pair that has a name of its own yields an empty text rather than its players
    // in the other order.
    EXPECT_EQ(pairName(9, "", 3, "", 7, true, true), "");
    EXPECT_EQ(pairName(3, "", 9, "", 10, true, false), "Smith, Anne & Brown, Carol");
    // Non-members by the names passed.
    EXPECT_EQ(pairName(-1, "John A Doe", 3, "", 7, true, false), "John A Doe & Anne Smith");
    // A non-member without a name is dropped together with the "&".
    EXPECT_EQ(pairName(-1, "", 3, "", 7, true, false), "Anne Smith");
    // The last two arguments may be left out; the result is then that of transfer True and alt
    // False.
    EXPECT_EQ(o.call("GetPairName", {i32(3), Variant(""), i32(7), Variant(""), i16(5)}).toString(),
              "Anne & Bob Smith");
}

// Three ways in which number 57 and the name Anne Smith can fail to belong to one active member.
// If the name belongs to active member 12, the answer is 12. If 57 is that person but retired, the
// answer is 57 and the last argument is set. If neither exists, the member is added under 57 and
// the answer is -1.
TEST_F(LookUp, CheckMembershipIDFor57) {
    struct Case {
        const char* name;
        std::function<void()> setup;
        int answer;
        bool retiredWritten;
    } cases[] = {
        {"NameIsAnotherMember", [&] { member(12, "Anne", "", "Smith", 48); }, 12, false},
        {"NumberIsTheRetiredMember", [&] { member(57, "Anne", "", "Smith", 48, false); }, 57, true},
        {"NeitherExists", [] {}, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty table, so the check after the loop sees the row added by
        // the last case alone.
        sql("Delete From Members");
        c.setup();
        auto s = newServer();
        Variant retired(false);
        Variant answer = late(s).call("CheckMembershipID", {i32(57), Variant("Anne Smith"), Variant(48.0),
                                                            Variant::byRef(retired)});
        EXPECT_EQ(answer.toInt32(), c.answer);
        EXPECT_EQ(retired.toBool(), c.retiredWritten);
    }
    // The last case added member 57 with the handicap given.
    EXPECT_EQ(rows("Select MembershipNumber, FirstName, LastName, Handicap, Active From Members"),
              "57|Anne|Smith|48.0|-1");
}

TEST_F(LookUp, EmailAddresses) {
    member(1, "A", "", "One");
    member(2, "B", "", "Two");
    member(3, "C", "", "Three");
    member(4, "D", "", "Four", 50, false);
    member(5, "E", "", "Five");
    // Members 1 to 3 share one address up to outer blanks and case, and member 5's contains a
    // percent sign in its stored form, %p.
    sql("Update Members Set email = ' shared@club.org ' Where MembershipNumber In (1, 2);"
        "Update Members Set email = 'SHARED@club.org' Where MembershipNumber = 3;"
        "Update Members Set email = 'retired@club.org' Where MembershipNumber = 4;"
        "Update Members Set email = 'five%p@club.org' Where MembershipNumber = 5");
    auto s = newServer();
    Object o = late(s);
    Object all = o.get("AllEmailAddresses");
    std::vector<std::string> got;
    dz::com::forEach(all, [&](const Variant& v) { got.push_back(v.toString()); });
    // Equal addresses are listed once, in the first member's spelling and trimmed. The retired
    // member's is missing, and %p has become % again.
    EXPECT_EQ(got, (std::vector<std::string>{"shared@club.org", "five%@club.org"}));
    // The collection is keyed by the address itself, in its readable form.
    EXPECT_EQ(all.call("Item", {Variant("five%@club.org")}).toString(), "five%@club.org");
    // Asked for by number, a retired member's address is still returned, although the list leaves
    // it out. An unknown number gives an empty text, not an error.
    EXPECT_EQ(o.get("MembersEmailAddress", {i32(4)}).toString(), "retired@club.org");
    EXPECT_EQ(o.get("MembersEmailAddress", {i32(99)}).toString(), "");
}

TEST_F(LookUp, StratumClubAndRetiring) {
    member(3, "Anne", "", "Smith", 48);
    // Written by plain SQL, so the percent sign is stored as it stands, and the missing EBU number
    // is read back as an empty text.
    sql("Insert into ClubNames (ClubName, ClubEBUNumber) Values ('O''Neill''s 50% Club', Null)");
    auto s = newServer();
    Object o = late(s);
    o.let("PlayersStratum", i16(2), {i32(3)});
    EXPECT_EQ(o.get("PlayersStratum", {i32(3)}).toInt16(), 2);
    EXPECT_EQ(o.get("ClubID").toString(), "");
    EXPECT_EQ(o.get("ClubName").toString(), "O'Neill's 50% Club");
    EXPECT_FALSE(o.call("WasClubEverCalled", {Variant("O'Neill's 50% Club")}).toBool()); // stored unescaped
    // The same name set through the server is stored in its escaped form, the one
    // WasClubEverCalled looks for, so the search now succeeds.
    o.let("ClubName", Variant("O'Neill's 50% Club"));
    EXPECT_TRUE(o.call("WasClubEverCalled", {Variant("O'Neill's 50% Club")}).toBool());
    EXPECT_FALSE(o.call("WasClubEverCalled", {Variant("Other")}).toBool());
    o.call("DeleteMember", {i32(3)});
    EXPECT_EQ(q("Select Active From Members"), "0");
}

// The cases show what the flag tells: 4 when no other member has the first name, 3 when the last
// names differ in their first letter, 2 when that letter is the same too, 1 when only the initials
// differ. With John Adams, John Adler and John Baker, retiring Adams leaves his 2 and raises Adler
// from 2 to 3. Letters are compared without case in any script.
TEST_F(LookUp, RetiringAMemberSetsTheFlagsOfTheNamesakesLeftBehindAtOnce) {
    struct Name {
        const char* first;
        const char* initials;
        const char* last;
    };
    struct Case {
        std::vector<Name> members;
        int retired;            // counted from 0
        std::vector<int> flags; // of all after, the retired one's kept
    };
    const Case cases[] = {
        {{{"\u00C9mile", "", "Smith"}, {"\u00E9mile", "", "Sand"}, {"\u00C9MILE", "", "Jones"}}, 1, {3, 2, 3}},
        {{{"\u00C9mile", "", "Smith"}, {"\u00E9mile", "", "Sand"}, {"\u00C9MILE", "", "Jones"}}, 0, {2, 3, 3}},
        {{{"Zo\u00EB", "", "\u00C9clair"}, {"ZO\u00CB", "\u00C5", "\u00E9CLAIR"}}, 0, {1, 4}},
        {{{"Zo\u00EB", "", "\u00C9clair"}, {"zo\u00EB", "", "\u00D8vre"}, {"Zo\u00EB", "", "\u00E9t\u00E9"}},
         2, {3, 3, 2}},
        {{{"\u0410\u043D\u043D\u0430", "", "\u0416\u0443\u043A"},
          {"\u0430\u043D\u043D\u0430", "", "\u0436\u0438\u043B"}},
         1, {4, 2}},
        {{{"John", "", "Adams"}, {"John", "", "Adler"}, {"Mary", "", "Smith"}}, 1, {4, 2, 4}},
        {{{"John", "", "Adams"}, {"John", "", "Adler"}, {"John", "", "Baker"}}, 0, {2, 3, 3}},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        SCOPED_TRACE("case " + std::to_string(n));
        sql("Delete From Members");
        auto s = newServer();
        std::vector<std::int32_t> ids;
        // Added through the server, because AddNewMember is what sets the flags; rows put in by
        // SQL would not have them.
        for (const Name& m : cases[n].members) ids.push_back(s->AddNewMember(m.first, m.initials, m.last, 50));
        // Nothing is called between this and the reading of the flags, so DeleteMember itself has
        // to bring those of the remaining members up to date.
        late(s).call("DeleteMember", {i32(ids[static_cast<std::size_t>(cases[n].retired)])});
        for (std::size_t i = 0; i < ids.size(); ++i) {
            const std::string where = " From Members Where MembershipNumber = " + std::to_string(ids[i]);
            EXPECT_EQ(q("Select UniquenessFlag" + where), std::to_string(cases[n].flags[i])) << i;
            // Ignoring case is a matter of comparing; the stored name keeps its spelling.
            EXPECT_EQ(q("Select FirstName" + where), cases[n].members[i].first); // as typed
            EXPECT_EQ(q("Select Active" + where), static_cast<int>(i) == cases[n].retired ? "0" : "-1");
        }
    }
}

TEST_F(LookUp, ANameInAnotherCaseOfAnyScriptIsAlreadyAMember) {
    auto s = newServer();
    s->AddNewMember("\u00C9mile", "", "\u00D8vre", 50);
    s->AddNewMember("\u0410\u043D\u043D\u0430", "", "\u0416\u0443\u043A", 50);
    const char* const names[][2] = {{"\u00E9MILE", "\u00F8VRE"}, {"\u0430\u041D\u041D\u0410", "\u0436\u0443\u043A"}};
    for (const auto& name : names) {
        try {
            // This call has to throw; reaching the line after it means that a duplicate was
            // stored.
            s->AddNewMember(name[0], "", name[1], 50);
            ADD_FAILURE() << name[0] << " " << name[1] << " added twice";
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.description(), std::string("There is already a member called ") + name[0] + " " + name[1]);
        }
    }
    EXPECT_EQ(q("Select count(*) From Members"), "2");
    // Number 3 also shows that the two refused calls used up no number.
    EXPECT_EQ(s->AddNewMember("\u00C9mile", "", "\u00C9vre", 50), 3); // another letter of the same first byte
}

TEST_F(LookUp, ALockedFileFailsTheWriteAndChangesNothing) {
    member(3, "Anne", "", "Smith", 48);
    member(4, "Bob", "", "Jones", 52);
    // A short wait for the other writer, so that the test is quick.
    const int before = dz::ado::defaultBusyTimeout();
    dz::ado::setDefaultBusyTimeout(50);
    auto m = newServer();
    EXPECT_EQ(m->GetMemberName(3, 7, ""), "Anne Smith"); // the file is checked on its first open
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(clubHost().c_str(), &other), SQLITE_OK);
    // In a file in WAL mode this keeps out other writers but not readers, which the read below
    // relies on. With a rollback journal it would block readers as well.
    ASSERT_EQ(sqlite3_exec(other, "Begin Exclusive", nullptr, nullptr, nullptr), SQLITE_OK);
    // Another program is writing: reads go on, a write fails with the
    // provider's error once its wait is over.
    EXPECT_EQ(m->GetMemberName(4, 7, ""), "Bob Jones");
    Error e(0, "", "");
    EXPECT_NE(errorOf([&] { m->AddNewMember("Carol", "", "Brown", -1); }, &e), 0);
    // The error comes through with the provider's own source, unlike the "cDatabase" of errors the
    // server raises itself.
    EXPECT_EQ(e.source(), "SQLite");
    sqlite3_exec(other, "Rollback", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(q("Select count(*) From Members"), "2");
    // The same server can write again once the lock is gone, and the number after 4 is still free
    // because the failed attempt took none.
    EXPECT_EQ(m->AddNewMember("Carol", "", "Brown", -1), 5);
    // The waiting time is a default for the process, so the former value is put back for the tests
    // that follow.
    dz::ado::setDefaultBusyTimeout(before);
}
