// The member enumeration and the names of single members.
#include "ServerTestSupport.h"

#include <cstdio>
#include <thread>

using namespace qmtest;

namespace {

class Members : public ServerTest {
protected:
    // Members 3 and 9 are active and 5 is retired. Only Anne has a middle initial and a known-as
    // name, and only Carol has an EBU number, 777, so each rule has one member that shows it and
    // one that does not.
    void SetUp() override {
        member(3, "Anne", "J", "Smith", 48.5, true, "", "Annie");
        member(5, "Bob", "", "Jones", 51, false);
        member(9, "Carol", "", "Brown", 55, true, "777");
    }
    // Every member the enumeration answers: "number name par [R]".
    std::vector<std::string> walk(const Ref<MembershipDatabase>& s, int format) {
        // The same three variables are handed to every call, so a line is built from what the
        // latest call wrote.
        std::vector<std::string> out;
        std::int32_t n = 0;
        std::string name;
        double par = 0;
        // The walk goes on until a call answers false, so it leaves no enumeration running behind
        // it.
        for (bool more = s->GetFirstMember(n, name, par, static_cast<std::int16_t>(format)); more;
             more = s->GetNextMember(n, name, par, static_cast<std::int16_t>(format))) {
            char buf[32];
            // %g drops trailing zeros: 48.5 stays "48.5" and 55.0 becomes "55". Retired() speaks
            // of the member just answered and so is read before the next call.
            std::snprintf(buf, sizeof buf, "%g", par);
            out.push_back(std::to_string(n) + " " + name + " " + buf + (s->Retired() ? " R" : ""));
        }
        return out;
    }
};

} // namespace

// The option is changed on the same object between two walks and takes effect at the next
// GetFirstMember. Bob, number 5, then appears in his place between 3 and 9 with the R mark.
TEST_F(Members, ActiveOnlyUnlessInactiveAreIncluded) {
    auto s = newServer();
    EXPECT_EQ(walk(s, 7), (std::vector<std::string>{"3 Anne J Smith 48.5", "9 Carol Brown 55"}));
    s->IncludeInactiveMembers = true;
    EXPECT_EQ(walk(s, 7),
              (std::vector<std::string>{"3 Anne J Smith 48.5", "5 Bob Jones 51 R", "9 Carol Brown 55"}));
}

// The expected texts are the bare names; the test adds the number in front and the handicap
// behind.
struct FormatCase {
    int format;
    const char* anne;  // Anne J Smith, known as Annie
    const char* carol; // Carol Brown
};

// Deriving from Members lays down the three members afresh for each format.
class Formats : public Members, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(Formats, EveryFormatThroughTheEnumerationAndTheLookUp) {
    const FormatCase& c = GetParam();
    auto s = newServer();
    auto all = walk(s, c.format);
    // An assertion and not an expectation, because the next lines index both entries.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0], std::string("3 ") + c.anne + " 48.5");
    EXPECT_EQ(all[1], std::string("9 ") + c.carol + " 55");
    // The look-up by number must write the name just as the enumeration does. The default is
    // empty, so a name found here cannot have come from it.
    EXPECT_EQ(s->GetMemberName(3, static_cast<std::int16_t>(c.format), ""), c.anne);
}

// Carol shows what a format does when a part is absent: format 2 is empty, format 4 is her first
// name alone, and format 9 falls back to the full name for want of a known-as name. Formats 5, 6
// and 8 give the same text for these two members, so these cases do not tell them apart.
INSTANTIATE_TEST_SUITE_P(Names, Formats,
                         ::testing::Values(FormatCase{1, "Anne", "Carol"}, FormatCase{2, "J", ""},
                                           FormatCase{3, "Smith", "Brown"}, FormatCase{4, "AnneJ", "Carol"},
                                           FormatCase{5, "Anne Smith", "Carol Brown"},
                                           FormatCase{6, "Anne Smith", "Carol Brown"},
                                           FormatCase{7, "Anne J Smith", "Carol Brown"},
                                           FormatCase{8, "Anne Smith", "Carol Brown"},
                                           FormatCase{9, "Annie", "Carol Brown"},
                                           FormatCase{10, "Smith, Anne J", "Brown, Carol"},
                                           // Outside 1 to 10 a name is written in full.
                                           FormatCase{0, "Anne J Smith", "Carol Brown"},
                                           FormatCase{11, "Anne J Smith", "Carol Brown"}));

TEST_F(Members, NextWithoutAnEnumerationAnswersFalseAndLeavesTheArguments) {
    auto s = newServer();
    Object o = late(s);
    // The three starting values are ones no member here has, so any write to them would show.
    Variant n(std::int32_t{42}), name("keep"), par(1.5);
    EXPECT_FALSE(o.call("GetNextMember", {Variant::byRef(n), Variant::byRef(name), Variant::byRef(par), i16(7)})
                     .toBool());
    EXPECT_EQ(n.toInt32(), 42);
    EXPECT_EQ(name.toString(), "keep");
    EXPECT_EQ(par.toDouble(), 1.5);
}

TEST_F(Members, LateBoundArgumentsAreWrittenBackAndTheEndKeepsThem) {
    auto s = newServer();
    Object o = late(s);
    Variant n(std::int32_t{0}), name(""), par(0.0);
    // The list is built anew for each call, but its references lead to the same three variables,
    // which therefore carry over from one call to the next.
    auto args = [&] { return std::vector<Variant>{Variant::byRef(n), Variant::byRef(name), Variant::byRef(par), i16(5)}; };
    // The name is given in lower case on purpose: late-bound names match without regard to case.
    EXPECT_TRUE(o.call("getfirstmember", args()).toBool());
    EXPECT_EQ(n.valueType(), dz::com::VT_I4);
    EXPECT_EQ(n.toInt32(), 3);
    EXPECT_EQ(name.toString(), "Anne Smith");
    EXPECT_EQ(par.toDouble(), 48.5);
    EXPECT_TRUE(o.call("GetNextMember", args()).toBool());
    // Two active members have been answered, so this third call is past the end. It answers false
    // and leaves Carol's number and name in the variables, as the last lines check.
    EXPECT_FALSE(o.call("GetNextMember", args()).toBool());
    EXPECT_EQ(n.toInt32(), 9);
    EXPECT_EQ(name.toString(), "Carol Brown");
}

TEST_F(Members, TheEndOfAnEnumerationClosesAHeldConnection) {
    auto s = newServer();
    s->OpenDatabase();
    std::int32_t n;
    std::string name;
    double par;
    ASSERT_TRUE(s->GetFirstMember(n, name, par, 7));
    EXPECT_EQ(s->db().openCount(), 1); // the hold ended when the enumeration began
    // Carol is the second and last active member, so the call after this one finds the end and
    // closes the file.
    EXPECT_TRUE(s->GetNextMember(n, name, par, 7));
    EXPECT_FALSE(s->GetNextMember(n, name, par, 7));
    EXPECT_FALSE(s->db().isOpen());

    s->OpenDatabase();
    ASSERT_TRUE(s->GetFirstMember(n, name, par, 7));
    // EndGet in the middle of a walk closes the file just as reaching the end does, and the walk
    // cannot then be continued.
    s->EndGet();
    EXPECT_FALSE(s->db().isOpen());
    EXPECT_FALSE(s->GetNextMember(n, name, par, 7));
}

TEST_F(Members, AnEnumerationOfAReplacedLayerFailsOnceClearly) {
    auto first = newServer();
    std::int32_t n;
    std::string name;
    double par;
    ASSERT_TRUE(first->GetFirstMember(n, name, par, 7));
    // A new server on the same thread replaces the data layer under the first object, whose
    // enumeration was begun on the old one.
    auto second = newServer();
    Error e(0, "", "");
    // The error is raised once and ends the broken enumeration, which is why the same call a few
    // lines below answers false instead of failing again. The error's details are copied into e so
    // that its source can be checked.
    EXPECT_EQ(errorOf([&] { first->GetNextMember(n, name, par, 7); }, &e), dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "QelMembership");
    // The object is usable again, on the new layer.
    EXPECT_FALSE(first->GetNextMember(n, name, par, 7));
    EXPECT_TRUE(first->GetFirstMember(n, name, par, 7));
    EXPECT_EQ(n, 3);
}

TEST_F(Members, TwoThreadsHaveTwoLayers) {
    auto mine = newServer();
    std::int32_t n;
    std::string name;
    double par;
    ASSERT_TRUE(mine->GetFirstMember(n, name, par, 7));
    std::string otherFolder;
    bool otherSaw = false;
    // The thread only fills locals, which are checked after the join. Its object is made, used and
    // released on that one thread.
    std::thread t([&] {
        auto other = dz::com::makeObject<MembershipDatabase>();
        // Read before the folder is set, so this is the folder a new object starts with on its own
        // thread. It must not be the test folder this thread has chosen.
        otherFolder = other->DatabaseFolder();
        other->setDatabaseFolder(folder);
        std::int32_t on;
        std::string oname;
        double opar;
        otherSaw = other->GetFirstMember(on, oname, opar, 7) && on == 3;
        other->EndGet();
    });
    // The join has to come before the locals are read, and before t is destroyed, since destroying
    // a thread that is still joinable ends the program.
    t.join();
    EXPECT_TRUE(otherSaw);
    EXPECT_NE(otherFolder, folder);
    // This thread's enumeration and folder are untouched.
    EXPECT_EQ(mine->DatabaseFolder(), folder);
    // The walk begun before the other thread ran goes on from member 3 to member 9.
    EXPECT_TRUE(mine->GetNextMember(n, name, par, 7));
    EXPECT_EQ(n, 9);
}

// The first field becomes part of the test's name, where GoogleTest accepts letters, digits and
// underscores, so it must hold no spaces. The others are the arguments of the look-up and its
// answer.
struct NameCase {
    const char* name;
    int number;
    int format;
    const char* defaultName;
    const char* expected;
};

class MemberName : public Members, public ::testing::WithParamInterface<NameCase> {};

TEST_P(MemberName, ByNumberThenEBUNumberThenEBUListThenDefault) {
    // No member has 4444 as a number or as an EBU number, so only the EBU list can supply Dora's
    // name.
    ebuEntry(4444, "Dora", "Green", "KEN");
    auto s = newServer();
    const NameCase& c = GetParam();
    EXPECT_EQ(late(s).call("GetMemberName", {i32(c.number), i16(c.format), Variant(c.defaultName)}).toString(),
              c.expected);
}

// The order shows in the cases. Member 5 is retired and not included, so the default is answered
// although his row exists. No member has number 777, so it is found as Carol's EBU number. Number
// 99 is found nowhere, and its default is still put into the format asked for: "John A Smith"
// becomes "Smith, John A". The largest 32-bit number is looked up like any other.
INSTANTIATE_TEST_SUITE_P(
    LookUp, MemberName,
    ::testing::Values(NameCase{"Member", 3, 7, "", "Anne J Smith"},
                      NameCase{"RetiredIsDefault", 5, 7, "Robert Jones", "Robert Jones"},
                      NameCase{"ByEBUNumber", 777, 10, "", "Brown, Carol"},
                      NameCase{"EBUList", 4444, 7, "", "Dora Green"},
                      NameCase{"DefaultInFormat10", 99, 10, "John A Smith", "Smith, John A"},
                      NameCase{"NoMemberNoDefault", -1, 7, "", ""},
                      NameCase{"Zero", 0, 7, "", ""},
                      NameCase{"Largest", 2147483647, 7, "O'Brien", "O'Brien"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Members, GetMemberNameDefaultsAndBadArguments) {
    auto s = newServer();
    Object o = late(s);
    // The default name may be left out, or passed as a missing argument as on the next line; both
    // mean an empty default.
    EXPECT_EQ(o.call("GetMemberName", {i32(3), i16(1)}).toString(), "Anne");
    EXPECT_EQ(o.call("GetMemberName", {i32(99), i16(7), Variant::missing()}).toString(), "");
    // The format is required, so one argument raises 449 and a fourth raises 450. Text that is no
    // number raises 13, and 70000 raises 6 because the format is a 16-bit value that ends at
    // 32767.
    EXPECT_EQ(errorOf([&] { o.call("GetMemberName", {i32(3)}); }), 449);
    EXPECT_EQ(errorOf([&] { o.call("GetMemberName", {i32(3), i16(7), Variant(""), Variant("")}); }), 450);
    EXPECT_EQ(errorOf([&] { o.call("GetMemberName", {Variant("three"), i16(7)}); }), 13);
    EXPECT_EQ(errorOf([&] { o.call("GetMemberName", {i32(3), i32(70000)}); }), 6);
    // A quote or an escape character in a default name is only a name.
    EXPECT_EQ(o.call("GetMemberName", {i32(99), i16(7), Variant("Jo' %p")}).toString(), "Jo' %p");
}

namespace {

class Pairs : public ServerTest {
protected:
    void SetUp() override {
        member(3, "Anne", "", "Smith", 48);
        member(9, "Bob", "", "Smith", 52);
        member(12, "Carol", "", "Brown", 50);
        member(15, "Dan", "", "Retired", 50, false);
        // Each row shows one rule: 3 and 9 have the higher number written first, 3 and 12 have a
        // name of their own, 12 and 15 include a retired member, 9 and 12 are a retired pair of
        // active members, and 40000 belongs to no member.
        sql("Insert into Partnerships (LowerPlayer, HigherPlayer, HigherFirst, Handicap, KnownAs, Active) Values "
            "(3, 9, 1, 49.5, '', -1), (3, 12, 0, 51, 'The Odd Couple', -1), (12, 15, 0, 50, '', -1), "
            "(9, 12, 0, 50, '', 0), (3, 40000, 0, 50, '', -1)");
    }
    std::vector<std::string> walk(const Ref<MembershipDatabase>& s, int format) {
        Object o = late(s);
        // The variables start with the types the members write, and all seven are passed by
        // reference on every call.
        Variant n1(std::int32_t{0}), name1(""), n2(std::int32_t{0}), name2(""), pname(""), alt(""), par(0.0);
        std::vector<std::string> out;
        auto args = [&] {
            return std::vector<Variant>{Variant::byRef(n1), Variant::byRef(name1), Variant::byRef(n2),
                                        Variant::byRef(name2), Variant::byRef(pname), Variant::byRef(alt),
                                        Variant::byRef(par), i16(format)};
        };
        for (bool more = o.call("GetFirstPartnership", args()).toBool(); more;
             more = o.call("GetNextPartnership", args()).toBool()) {
            // Sixteen characters are enough: %g with its six digits takes at most 13, as in
            // -1.23457e+308, and the closing null.
            char buf[16];
            std::snprintf(buf, sizeof buf, "%g", par.toDouble());
            out.push_back(std::to_string(n1.toInt32()) + " " + name1.toString() + " / " +
                          std::to_string(n2.toInt32()) + " " + name2.toString() + " = " + pname.toString() + " | " +
                          alt.toString() + " | " + buf);
        }
        return out;
    }
};

} // namespace

TEST_F(Pairs, ActivePairsOfMembersInTheirOrder) {
    auto s = newServer();
    // Partners with one surname share it: "Bob & Anne Smith", and the alternative name has them
    // the other way round. In this format a pair with a stored name is answered under it and has
    // no alternative.
    EXPECT_EQ(walk(s, 5), (std::vector<std::string>{
                              "9 Bob Smith / 3 Anne Smith = Bob & Anne Smith | Anne & Bob Smith | 49.5",
                              "3 Anne Smith / 12 Carol Brown = The Odd Couple |  | 51",
                          }));
    // In format 10 the stored name is not used: the pair is written from its players, and the
    // alternative is filled in again.
    EXPECT_EQ(walk(s, 10)[1], "3 Smith, Anne / 12 Brown, Carol = Smith, Anne & Brown, Carol | "
                              "Brown, Carol & Smith, Anne | 51");
    s->IncludeInactiveMembers = true;
    // A retired pair of members is answered too; pairs of non-members never.
    EXPECT_EQ(walk(s, 1).size(), 3u);
}

TEST_F(Pairs, PairsOfNonMembersAreRetiredOnceWhenTheWalkEnds) {
    auto s = newServer();
    // The result is of no interest here. The walk is run to its end because that is when the pairs
    // are retired: 12 with 15 and 3 with 40000 change from -1 to 0, while 9 with 12 was 0 before.
    walk(s, 7);
    EXPECT_EQ(rows("Select LowerPlayer, HigherPlayer, Active From Partnerships Order By LowerPlayer, HigherPlayer"),
              "3|9|-1;3|12|-1;3|40000|0;9|12|0;12|15|0");
    // A number met once is not held against a pair made later.
    member(40000, "Eve", "", "Large", 50);
    // Number 40000 is now a member and the pair is active again. Ending an enumeration must not
    // retire it a second time from what the earlier walk noted.
    sql("Update Partnerships Set Active = -1 Where HigherPlayer = 40000");
    s->EndGet();
    EXPECT_EQ(q("Select Active From Partnerships Where HigherPlayer = 40000"), "-1");
}

TEST_F(Pairs, AnEnumerationEndsTheOneRunning) {
    auto s = newServer();
    std::int32_t n;
    std::string name;
    double par;
    ASSERT_TRUE(s->GetFirstMember(n, name, par, 7));
    MembershipDatabase::PairRow row;
    // Starting on the pairs ends the walk through the members, so GetNextMember answers false
    // although Carol was still to come.
    ASSERT_TRUE(s->GetFirstPartnership(row, 7));
    EXPECT_FALSE(s->GetNextMember(n, name, par, 7));
    std::string ebu;
    // Even a start that finds nothing ends the enumeration before it, so no further pair is
    // answered and the file is closed.
    EXPECT_FALSE(s->GetFirstEBURecord(ebu, name, 7)); // the list is empty
    EXPECT_FALSE(s->GetNextPartnership(row, 7));
    EXPECT_FALSE(s->db().isOpen());
}

TEST_F(Members, TheEBUList) {
    ebuEntry(10, "Anne", "Smith", "KEN", "Canterbury");
    ebuEntry(11, "Bob", "Smith", "SUR");
    ebuEntry(12, "Anne", "O'Hara", "KEN");
    auto s = newServer();
    Object o = late(s);
    Variant ebu(""), name("");
    EXPECT_TRUE(o.call("GetFirstEBURecord", {Variant::byRef(ebu), Variant::byRef(name), i16(10)}).toBool());
    EXPECT_EQ(ebu.toString() + " " + name.toString(), "10 Smith, Anne");
    // The format may change from record to record, and may be given as text that holds a number.
    EXPECT_TRUE(o.call("GetNextEBURecord", {Variant::byRef(ebu), Variant::byRef(name), Variant("7")}).toBool());
    EXPECT_EQ(ebu.toString() + " " + name.toString(), "11 Bob Smith");
    // The format is refused before the list moves on: the next good call still answers number 12
    // and skips nobody.
    EXPECT_EQ(errorOf([&] { o.call("GetNextEBURecord", {Variant::byRef(ebu), Variant::byRef(name), Variant("ten")}); }),
              13);
    EXPECT_TRUE(o.call("GetNextEBURecord", {Variant::byRef(ebu), Variant::byRef(name), Variant("10")}).toBool());
    EXPECT_EQ(name.toString(), "O'Hara, Anne");
    EXPECT_FALSE(o.call("GetNextEBURecord", {Variant::byRef(ebu), Variant::byRef(name), Variant("10")}).toBool());
    EXPECT_EQ(name.toString(), "O'Hara, Anne");

    auto search = [&](const char* given, const char* surname) {
        std::vector<std::string> out;
        // The collection is walked as a late-bound caller would do it, and each entry's fields are
        // read by name. An empty location leaves the line with a space at its end, as in "11 Bob
        // Smith SUR ".
        dz::com::forEach(o.call("SearchEBUList", {Variant(given), Variant(surname)}), [&](const Variant& v) {
            Object d(v);
            out.push_back(d.get("EBUNumber").toString() + " " + d.get("FirstName").toString() + " " +
                          d.get("LastName").toString() + " " + d.get("CountyCode").toString() + " " +
                          d.get("Location").toString());
        });
        return out;
    };
    // An empty first name matches everyone with the surname. The next search gives both names, the
    // surname in lower case.
    EXPECT_EQ(search("", "Smith"), (std::vector<std::string>{"10 Anne Smith KEN Canterbury", "11 Bob Smith SUR "}));
    EXPECT_EQ(search("Bob", "smith"), (std::vector<std::string>{"11 Bob Smith SUR "}));
    EXPECT_EQ(search("", "Jones"), (std::vector<std::string>{}));
    EXPECT_EQ(search("", "O'Hara"), (std::vector<std::string>{"12 Anne O'Hara KEN "}));
    // Names compare without regard to case in every script, as stored.
    ebuEntry(13, "Émile", "Øvre", "SUR");
    ebuEntry(14, "Zoë", "Иванов", "SUR");
    EXPECT_EQ(search("ÉMILE", "øvre"), (std::vector<std::string>{"13 Émile Øvre SUR "}));
    EXPECT_EQ(search("", "ИВАНОВ"), (std::vector<std::string>{"14 Zoë Иванов SUR "}));
    EXPECT_EQ(search("ZOË", "иванов"), (std::vector<std::string>{"14 Zoë Иванов SUR "}));
    // Case is ignored but accents are not: Emile is a different name from Émile.
    EXPECT_EQ(search("Emile", "Ovre"), (std::vector<std::string>{}));
    // A search never fails: a missing file answers an empty collection.
    s->setDatabaseFolder("C:\\Nowhere");
    EXPECT_EQ(search("", "Smith").size(), 0u);
}
