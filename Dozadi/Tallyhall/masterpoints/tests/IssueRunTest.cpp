// The issue run without windows: the bodies with pending awards, the club's
// short name, reading and classifying awards, lowering the method, the
// manual issue and the statuses it writes.
#include "Tallyhall/masterpoints/IssueRun.h"
#include "Tallyhall/masterpoints/IssueReports.h"
#include "Tallyhall/masterpoints/PrintedCertificateRun.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Printer.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/masterpoints/tests/IssueFakeCalculator.h"
#include "Tallyhall/masterpoints/tests/IssueTestData.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/MsgBox.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"
#include "shared/BridgeShares.h"

#include <gtest/gtest.h>

#include <iterator>
#include <map>

namespace {

using dz::forms::vbCancel;
using dz::forms::vbOK;
using issuetest::IssueCalculator;

// Each pair gives a full club name and the short name expected from it.
TEST(ClubShortName, DropsClubAndBridgeAndPunctuation) {
    // "Club" goes in either case and even inside a longer word, so "Clubland" leaves "land". Full
    // stops and apostrophes vanish without leaving a blank ("St. Anne's B.C." becomes "St Annes
    // BC"), while digits stay. Runs of blanks shrink to one, and a name with nothing else in it
    // ends up empty, which callers must be ready for.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Riverside Bridge Club", "Riverside"}, {"The Bridge Club", "The"},   {"St. Anne's B.C.", "St Annes BC"},
        {"Club", ""},                           {"bridge CLUB", ""},          {"...!", ""},
        {"Oak  Dozadi Club  North", "Oak North"}, {"Clubland", "land"}, {"Acol 2000", "Acol 2000"},
    };
    for (const auto& [name, shortName] : cases) EXPECT_EQ(ClubShortName(name), shortName) << name;
}

// The boundary is tested from both sides. 0.9 of a day added to 31 March 2010 is late that evening
// and must still count as before the change. The body's code is compared without regard to case,
// and a body other than the EBU stays outside the rule even years later.
TEST(UniversalMembership, EbuFromTheFirstOfApril2010) {
    EXPECT_FALSE(IsUniversalMembershipCompetition("EBU", dz::rt::DateSerial(2010, 3, 31) + 0.9));
    EXPECT_TRUE(IsUniversalMembershipCompetition("ebu", dz::rt::DateSerial(2010, 4, 1)));
    EXPECT_FALSE(IsUniversalMembershipCompetition("SBU", dz::rt::DateSerial(2015, 1, 1)));
}

// Fixture for the run: a club database with two members, two fake calculators in place of the
// plug-ins, and callbacks that record what the run asked for instead of reporting, printing or
// exporting.
class Issue : public tallyhalltest::ProgramFixture {
protected:
    Issue() {
        useClub("Oak Club");
        createObjects();
        ebu = dz::com::makeObject<IssueCalculator>();
        sbu = dz::com::makeObject<IssueCalculator>();
        sbu->acronym = "SBU";
        // Replaces whatever the program found with the two fakes, so a test decides through ebu
        // and sbu what each body can do. XBU and FBU, used below, have no calculator.
        g_cMPCalculators->All = {dz::com::Object(ebu), dz::com::Object(sbu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
        ann = member("Ann", "Smith", "12345");
        // Bob's empty EBU number is deliberate: without one an award cannot be credited directly,
        // only printed or issued by hand.
        bob = member("Bob", "Jones", "");
        run.NatCode = "EBU";
        // The callbacks capture this and are stored in run, a member of the same fixture, so they
        // live exactly as long as the lists they fill. PrintRun and Reports put real
        // implementations in their place.
        run.ProduceIssueReports = [this](int m) { reports.push_back(m); };
        run.PrintCertificateRun = [this](int m) { printRuns.push_back(m); };
        // sent is an output: the run learns from it how many awards went out, apart from the
        // success flag returned. Tests set exportSent and exportOk to choose the outcome.
        run.BuildDirectCreditExport = [this](std::string_view shortName, int& sent) {
            exportedFor = std::string(shortName);
            sent = exportSent;
            return exportOk;
        };
    }
    std::int32_t member(const std::string& first, const std::string& last, const std::string& ebuNo) {
        return issuetest::addMember(first, last, ebuNo);
    }
    // Adds a competition and answers its ID, read back as the highest one in the table. The body's
    // code and the date decide which awards a run picks up; the type decides the allowed colours.
    std::int32_t competition(const std::string& natCode, double date, int type = 2) {
        g_cDatabase->Execute("Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) "
                             "Values ('Pairs', " +
                             cDatabase::SQLDate(date) + ", " + std::to_string(type) + ", " +
                             cDatabase::SQLString(natCode) + ")");
        return std::stoi(scalar("Select max(ID) from Competitions"));
    }
    // Adds an award of 12 points. A non-member is given as member number -1 with a name.
    // RecordUpdated starts at 1, so an untouched pending award shows as "0/1" in statuses().
    std::int32_t award(std::int32_t comp, std::int32_t memberNo, const std::string& nonMember, int colour = 1,
                       int status = 0) {
        g_cDatabase->Execute("Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                             "Colour, Status, RecordUpdated) Values (" +
                             std::to_string(comp) + ", " + std::to_string(memberNo) + ", " +
                             cDatabase::SQLString(nonMember) + ", 12, " + std::to_string(colour) + ", " +
                             std::to_string(status) + ", 1)");
        return std::stoi(scalar("Select max(ID) from MasterPoints"));
    }
    // Reads the database file itself and not through g_cDatabase, so a test sees what was really
    // stored. A null comes back as the text "NULL", and a query without a row as an empty string.
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(defaultDataFolder() + "\\ClubMembers.mdb"), query);
    }
    std::string statuses() {
        return issuetest::awardStatuses([this](const std::string& q) { return scalar(q); });
    }
    double day(int y, int m, int d) { return dz::rt::DateSerial(y, m, d); }

    dz::com::Ref<IssueCalculator> ebu, sbu;
    std::int32_t ann = 0, bob = 0;
    IssueRun run;
    std::vector<int> reports, printRuns;
    std::string exportedFor;
    // By default the fake export succeeds with one award sent; a test changes these two before it
    // starts the run.
    int exportSent = 1;
    bool exportOk = true;
};

// Four bodies have an award, but FBU's already has status 1 and is not pending, so three are
// listed.
TEST_F(Issue, BodiesWithPendingAwardsAndWhatTheirPluginsCanDo) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    award(competition("SBU", day(2009, 5, 1)), ann, "");
    award(competition("XBU", day(2009, 5, 1)), ann, "");
    award(competition("FBU", day(2009, 5, 1)), ann, "", 1, 1);
    sbu->canExport = false;
    // A plug-in that raises an error on one of these questions is taken as unable to do that
    // thing; the list is still built and the calculator kept.
    sbu->failing = {"CanPrint", "EmailSubmissionAddress"};
    const auto bodies = PendingGoverningBodies();
    ASSERT_EQ(bodies.size(), 3u);
    // Keyed by code, so the comparison does not depend on the order in which the bodies are
    // listed. The letters stand for printable, exportable, emailable and calculator found.
    std::map<std::string, std::string> flags;
    for (const auto& b : bodies)
        flags[b.Code] = std::string(b.Printable ? "P" : "-") + (b.Exportable ? "X" : "-") + (b.Emailable ? "E" : "-") +
                        (b.Calculator.isNothing() ? "0" : "C");
    EXPECT_EQ(flags, (std::map<std::string, std::string>{{"EBU", "PXEC"}, {"SBU", "---C"}, {"XBU", "---0"}}));
    // Each database level opened while listing must be closed again.
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// The later competition is entered first, so reading in ID order would fail here. The SBU award is
// the oldest but belongs to another body than run.NatCode and is left out, hence three awards and
// not four.
TEST_F(Issue, ClassifiesAwardsInDateOrder) {
    ebu->colours = "1-3";
    const auto late = competition("EBU", day(2009, 6, 1), 4);
    const auto early = competition("EBU", day(2009, 2, 1), 4);
    award(late, ann, "", 7);
    award(early, -1, "Carol  Ann Brown", 2);
    award(early, bob, "", 0);
    award(competition("SBU", day(2009, 1, 1)), ann, "");
    EXPECT_FALSE(run.ReadPendingAwards());
    ASSERT_EQ(run.Awards.size(), 3u);
    // The two blanks in the stored name do not produce an empty part: the first word becomes the
    // first name, the last the surname and the middle one the initials.
    EXPECT_EQ(run.Awards[0].Player.Name(5), "Carol Brown");
    EXPECT_EQ(run.Awards[0].Player.Initials(), "Ann");
    EXPECT_EQ(run.Awards[0].Colour, 2);
    EXPECT_FALSE(run.Awards[0].Exportable) << "a non-member has no EBU number";
    EXPECT_EQ(run.Awards[1].Colour, 1) << "0 is not allowed: the first allowed colour";
    EXPECT_FALSE(run.Awards[1].Exportable) << "Bob has no EBU number";
    EXPECT_EQ(run.Awards[2].Player.EBUNumber, "12345");
    EXPECT_TRUE(run.Awards[2].Exportable);
    EXPECT_TRUE(run.Awards[2].Printable);
    // Two of the awards date from 1 February, yet both dates are 1 June: that is the date of Ann's
    // award, the only exportable one here.
    EXPECT_EQ(run.FirstCompetitionDate, day(2009, 6, 1));
    EXPECT_EQ(run.LastCompetitionDate, day(2009, 6, 1));
    // The colour is corrected only in run.Awards. The row keeps its 7, so a later reading with
    // other allowed colours starts again from the stored value.
    EXPECT_EQ(scalar("Select Colour From MasterPoints Where ID = 1"), "7") << "the stored colour is kept";

    // An ampersand lists single colours where a dash gives a range. Ann's stored 7 is not in the
    // list and becomes 0, the first entry.
    ebu->colours = "0&2";
    run.ReadPendingAwards();
    EXPECT_EQ(run.Awards[2].Colour, 0);
}

TEST_F(Issue, EachTypeGetsTheColoursItsPluginAllowsForIt) {
    // The allowed colours depend on the competition type, so awards within one run can be
    // corrected differently.
    ebu->coloursByType = {{2, "1-3"}, {4, "0&2"}, {5, ""}};
    struct Case {
        int type, stored, expected;
    };
    // A stored colour that is allowed stays; another becomes the first allowed one. Under "1-3", 3
    // stays 3 while 0 and 7 become 1. Under "0&2", 1 becomes 0, which shows that the list is not
    // read as a range. An empty answer gives 0 whatever is stored. Type 3 has no entry in the map:
    // there 2 stays and 5 becomes 0.
    const Case cases[] = {
        {2, 3, 3}, {2, 0, 1}, {4, 3, 0}, {4, 2, 2}, {5, 2, 0}, {2, 7, 1}, {4, 1, 0}, {5, 0, 0}, {3, 2, 2}, {3, 5, 0},
    };
    int d = 1;
    // Each case gets its own day, 1 to 10 May, because awards are read in date order and the loop
    // below matches them to the cases by position.
    for (const Case& c : cases) award(competition("EBU", day(2009, 5, d++), c.type), ann, "", c.stored);
    run.ReadPendingAwards();
    ASSERT_EQ(run.Awards.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(run.Awards[i].Colour, cases[i].expected)
            << "type " << cases[i].type << ", stored colour " << cases[i].stored;
}

// The plug-in's answer on printing holds for every award, whereas its answer on exporting helps
// only Ann, the one player with an EBU number.
TEST_F(Issue, PrintableAndExportableAsThePluginAnswers) {
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, ann, "");
    award(comp, bob, "");
    award(comp, -1, "Vera Visitor");
    struct Case {
        bool canPrint, canExport;
        const char* expected; // per award in ID order: P printable, X exportable
    };
    const Case cases[] = {
        {true, true, "PX P- P-"}, {true, false, "P- P- P-"}, {false, true, "-X -- --"}, {false, false, "-- -- --"}};
    for (const Case& c : cases) {
        ebu->canPrint = c.canPrint;
        ebu->canExport = c.canExport;
        run.ReadPendingAwards();
        // The map sorts by award ID, so the expected text reads Ann, Bob, Vera in whatever order
        // the awards were read.
        std::map<std::int32_t, std::string> flags;
        for (const auto& a : run.Awards) flags[a.ID] = std::string(a.Printable ? "P" : "-") + (a.Exportable ? "X" : "-");
        std::string got;
        for (const auto& [id, f] : flags) got += (got.empty() ? "" : " ") + f;
        EXPECT_EQ(got, c.expected) << c.canPrint << c.canExport;
    }
}

// CanExport is set to fail, which turns any call to it into an error. Reading Bob and the visitor
// must therefore succeed without asking, and Ann's award brings the failure out.
TEST_F(Issue, ThePluginIsAskedWhetherItExportsOnlyForAPlayerWithAnEBUNumber) {
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, bob, "");
    award(comp, -1, "Vera Visitor");
    ebu->failing = {"CanExport"};
    EXPECT_NO_THROW(run.ReadPendingAwards());
    EXPECT_EQ(run.Awards.size(), 2u);
    award(comp, ann, "");
    EXPECT_THROW(run.ReadPendingAwards(), dz::com::Error);
    // A failing CanPrint also stops the reading. This is stricter than PendingGoverningBodies,
    // where the same failure only counts as a no.
    ebu->failing = {"CanPrint"};
    EXPECT_THROW(run.ReadPendingAwards(), dz::com::Error);
}

TEST_F(Issue, PlayersAreNamedAsTheMembershipServerNamesThem) {
    // An active member (names as stored, escapes undone); a retired one, whom
    // the server names from the member whose EBU number is his number; one
    // of no member at all.
    const auto odd = member("Se%an", "O'Neil_", "E7");
    const auto retired = member("Rita", "Gone", "");
    // Stan's EBU number is Rita's membership number as text, which is how her award comes to carry
    // his name.
    member("Stan", "In", std::to_string(retired));
    g_cDatabase->Execute("Update Members Set Active = 0 Where MembershipNumber = " + std::to_string(retired));
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, odd, "");
    award(comp, retired, "");
    // 999 belongs to no member. The award is still read, with its name parts and EBU number empty.
    award(comp, 999, "");
    // A second award for the same player must be given the same name as the first, even with other
    // players read in between.
    award(comp, odd, "");
    run.ReadPendingAwards();
    ASSERT_EQ(run.Awards.size(), 4u);
    // The bars keep empty parts visible, so missing initials cannot be mistaken for a missing
    // surname.
    auto names = [](const IssueAward& a) {
        return a.Player.FirstName() + "|" + a.Player.Initials() + "|" + a.Player.Surname() + "|" + a.Player.EBUNumber;
    };
    EXPECT_EQ(names(run.Awards[0]), "Se%an||O'Neil_|E7");
    EXPECT_EQ(names(run.Awards[1]), "Stan||In|" + std::to_string(retired));
    EXPECT_EQ(names(run.Awards[2]), "|||");
    EXPECT_EQ(names(run.Awards[3]), names(run.Awards[0]));
}

// The log is optional: without its folder the reading works the same and creates neither folder
// nor file.
TEST_F(Issue, EachAwardReadIsLoggedWhileTheLogFolderExists) {
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, ann, "");
    award(comp, -1, "Carol  Ann Brown");
    award(competition("EBU", day(2011, 5, 1)), bob, "");
    award(competition("EBU", day(2008, 12, 24)), bob, "");
    run.ReadPendingAwards();
    EXPECT_FALSE(dz::fs::exists(BridgeShares::DiagnosticsLog)) << "no folder, no log";

    ASSERT_TRUE(dz::fs::makeFolder("C:\\Diagnostics"));
    // The clock is fixed because each log line starts with the time; it is released right after
    // the reading so that later code sees real time again.
    dz::rt::setClockForTesting(day(2024, 3, 5) + dz::rt::TimeSerial(9, 7, 3));
    run.ReadPendingAwards();
    dz::rt::setClockForTesting(std::nullopt);
    // Three lines for four awards: the one from 2011 falls under Universal Membership and is not
    // logged. The lines follow the competition dates and not the order of entry. The fallback text
    // makes a missing file show up clearly when the test fails.
    EXPECT_EQ(dz::fs::readFile(BridgeShares::DiagnosticsLog).value_or("(none)"),
              "09:07:03: MP record: 24/12/2008(3) Bob Jones 12\r\n"
              "09:07:03: MP record: 01/05/2009(1) Ann Smith 12\r\n"
              "09:07:03: MP record: 01/05/2009(1) Carol Brown 12\r\n");
}

// RecordUpdated marks the awards of the latest run. Ann's award is issued and marked (1/1). Bob's
// keeps status 2 but loses its old mark (2/0). The SBU award stays pending, and its mark is
// cleared too (0/0), although the run was for the EBU.
TEST_F(Issue, ManualRunMarksExactlyThisRunsAwards) {
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, ann, "");
    award(comp, bob, "", 1, 2); // credited earlier, marked by the last run
    award(competition("SBU", day(2009, 5, 1)), ann, "");
    int method = imManual;
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(statuses(), "1/1 2/0 0/0");
    EXPECT_EQ(scalar("Select DateCredited From MasterPoints Where ID = 1"), cDatabase::SQLDate(dz::rt::Today()));
    EXPECT_EQ(reports, std::vector<int>{imManual});
    // The date is stored as a whole day number without a time.
    EXPECT_EQ(scalar("Select LastUploadDate From Settings"), std::to_string(static_cast<long>(dz::rt::Today())));
    EXPECT_EQ(scalar("Select MasterPointMethod From Settings"), "0");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// The method is passed by reference and lowered by the run, so the caller can see which one was
// really used. Only the settings keep the method first chosen: 1, while the awards are issued by
// hand.
TEST_F(Issue, PrintingWithNothingPrintableBecomesManual) {
    ebu->canPrint = false;
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    script.expectBox("Only Manual method allowed", "None of the awards in your database", vbOK);
    int method = imPrinted;
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(method, imManual);
    EXPECT_TRUE(printRuns.empty());
    EXPECT_EQ(statuses(), "1/1");
    EXPECT_EQ(scalar("Select MasterPointMethod From Settings"), "1") << "the chosen method is stored";
}

// With printing switched off, only exportability can make an award issuable. A missing message box
// is part of the test: Ann's award can be credited, so there is nothing to warn about.
TEST_F(Issue, DirectCreditingCountsExportableAwardsAsIssuable) {
    ebu->canPrint = false;
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, ann, "");
    // 0 lets the run go on; the other answers are tried in the next test.
    run.CheckEBUNumbersDue = [] { return 0; };
    int method = imDirect;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(method, imDirect) << "no message: every award can be credited";
    EXPECT_EQ(exportedFor, "Oak");
    // The print step is called in a direct run as well, with imDirect, so that it can deal with
    // the awards that were not sent.
    EXPECT_EQ(printRuns, std::vector<int>{imDirect});
    EXPECT_EQ(reports, std::vector<int>{imDirect});

    // A non-member cannot be credited and the plug-in does not print, so this award has no way
    // out. The user is told, but the method stays direct for the sake of the others.
    award(comp, -1, "Dan Drew");
    script.expectBox("Not all awards will be issued", "neither directly creditable nor printable", vbOK);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(method, imDirect);
}

// Walks through the points where a direct run can stop: the EBU-number question, a failed export
// and the user's answer to that failure.
TEST_F(Issue, DirectCreditingQuestionsAndFailures) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    int answer = 1;
    int asked = 0;
    // The lambda reads answer when it is called, so the test can change it between runs without
    // setting the callback again.
    run.CheckEBUNumbersDue = [&] {
        ++asked;
        return answer;
    };
    int method = imDirect;
    run.IssuePendingAwards(method, "Oak");
    // Answer 1 ends the run and leaves a request for the caller to check the EBU numbers. Answer 2
    // ends it without one.
    EXPECT_TRUE(run.CallerCheckEBUNos);
    EXPECT_TRUE(exportedFor.empty());
    answer = 2;
    // The flag is cleared by hand so that the next check shows what the second run does by itself.
    run.CallerCheckEBUNos = false;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_FALSE(run.CallerCheckEBUNos);
    EXPECT_TRUE(exportedFor.empty());
    EXPECT_EQ(statuses(), "0/1") << "a run that ends before writing changes nothing";

    answer = 0;
    // The export now fails with nothing sent. Cancel ends the run before printing, whereas OK goes
    // on to the print step, still with imDirect.
    exportOk = false;
    exportSent = 0;
    script.expectBox("Direct Crediting Failed", "you may still print certificates", vbCancel);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_TRUE(printRuns.empty());
    script.expectBox("Direct Crediting Failed", "you may still print certificates", vbOK);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(printRuns, std::vector<int>{imDirect});
    EXPECT_TRUE(reports.empty()) << "nothing sent, no report";
    // One question for each of the four runs so far: answers 1 and 2, then 0 twice.
    EXPECT_EQ(asked, 4);

    run.NatCode = "SBU";
    award(competition("SBU", day(2009, 5, 1)), ann, "");
    exportOk = true;
    exportSent = 1;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(asked, 4) << "no EBU-number question for another body";
}

// Three runs, each with one more award than the last: none at all, one that Universal Membership
// rules out, and then one that can still be issued beside it.
TEST_F(Issue, UniversalMembershipAndEmptyRuns) {
    script.expectBox("No Master Points pending", "There are no Master Points waiting to be issued", vbOK);
    int method = imManual;
    run.IssuePendingAwards(method, "");

    award(competition("EBU", day(2010, 4, 1)), ann, "");
    script.expectBox("Universal Membership", "Under Universal Membership, Master Points are no longer issued", vbOK);
    run.IssuePendingAwards(method, "");
    // The run stopped before writing, so even the mark is untouched. In the last run below the
    // same award shows 0/0, because that run did write and cleared the old marks.
    EXPECT_EQ(statuses(), "0/1");

    // 31 March 2010 is the last day on which an EBU award can be issued. The message announces the
    // mix, and only Bob's award changes.
    award(competition("EBU", day(2010, 3, 31)), bob, "");
    script.expectBox("Universal Membership", "will be issued now.", vbOK);
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(statuses(), "0/0 1/1");
}

TEST_F(Issue, AManualRunWhoseStatusesCannotBeWrittenKeepsTheLastUploadDate) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    // The trigger makes the database refuse every change to an award, which is a failure at the
    // moment of writing, after reading has succeeded.
    g_cDatabase->Execute("Create Trigger RefuseStatuses Before Update On MasterPoints "
                         "Begin Select Raise(Abort, 'statuses refused'); End");
    int method = imManual;
    // Starts empty: if nothing is raised, the description stays blank and the check for the
    // trigger's text fails.
    dz::com::Error e(0, "", "");
    try {
        run.IssuePendingAwards(method, "");
    } catch (const dz::com::Error& raised) {
        e = raised;
    }
    // A failure while writing reaches the caller as an error, unlike one while reading, which the
    // run reports in a message box.
    EXPECT_NE(e.description().find("statuses refused"), std::string::npos) << e.description();
    EXPECT_EQ(statuses(), "0/1");
    EXPECT_EQ(scalar("Select LastUploadDate From Settings"), "NULL") << "written with the statuses or not at all";
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// The plug-in fails when asked for the colours, before anything is written. The run shows the
// error itself, returns normally and leaves no half-read awards behind.
TEST_F(Issue, AFailureWhileReadingChangesNoStatus) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    ebu->failing = {"GetColoursForType"};
    script.expectBox("Issue Master Points Failed", "GetColoursForType failed", vbOK);
    int method = imManual;
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(statuses(), "0/1");
    EXPECT_TRUE(run.Awards.empty());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// Joins the issue run to the real certificate printing, with a scripted printer and four
// non-members' awards.
class PrintRun : public Issue {
protected:
    PrintRun() {
        // The last number used is 40, so the four certificates take 41 to 44, shown as RB00041 to
        // RB00044.
        g_cDatabase->ResetLastMPCertificateNo(40);
        g_cDatabase->Execute("Update Settings Set MPCertificatePrefix = 'RB'");
        const auto comp = competition("EBU", day(2009, 5, 1));
        // The names are entered out of alphabetical order, so printing by name (Adams, Bell, Cole,
        // Drew) differs from ID order and the tests can tell the two apart.
        for (const char* who : {"Dan Drew", "Amy Adams", "Cal Cole", "Bea Bell"}) award(comp, -1, who);
        // Takes the place of the recorder set by the base constructor, which has already run. A
        // new printing object is made for each call and works on the same run and form.
        run.PrintCertificateRun = [this](int m) {
            PrintedCertificateRun printing(run, getNo);
            printing.ClubName = "Oak Club";
            printing.ClubNo = "123";
            printing.Run(m);
        };
        std::filesystem::create_directories(prefix.host("C:\\Out"));
    }
    // The printer outlives the test, so a failure planned here must not carry over to the next
    // one.
    ~PrintRun() override { dz::forms::Printer().failAfter(0); }
    void issue() {
        int method = imPrinted;
        run.IssuePendingAwards(method, "");
    }
    // Statuses in name order: Adams, Bell, Cole, Drew (IDs 2, 4, 3, 1).
    std::string byName() {
        std::string out;
        for (int id : {2, 4, 3, 1})
            out += scalar("Select Status From MasterPoints Where ID = " + std::to_string(id));
        return out;
    }
    frmGetCertificateNo getNo;
    const std::string pdf = "C:\\Out\\certs.pdf";
};

TEST_F(PrintRun, PrintsAndMarksTheAwardsPrinted) {
    script.expectPrinter(pdf);
    issue();
    EXPECT_EQ(byName(), "1111");
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 44);
    EXPECT_TRUE(std::filesystem::exists(prefix.host(pdf)));
    EXPECT_TRUE(reports.empty()) << "no report for printed certificates";
}

// Cancelling the dialog must leave no trace: no serial is used up, and statuses and marks stay as
// they were.
TEST_F(PrintRun, ACancelledPrinterDialogChangesNothing) {
    script.expectCancel(dz::forms::DialogKind::Printer);
    issue();
    EXPECT_EQ(byName(), "0000");
    EXPECT_EQ(statuses(), "0/1 0/1 0/1 0/1");
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 40);
}

// The failure comes part-way through. The counter must end at 44, as it would without the failure;
// new serials for the second attempt would push it further.
TEST_F(PrintRun, RetryAfterPrinterNotReadyReusesTheSerials) {
    script.expectPrinter(pdf);
    dz::forms::Printer().failAfter(3);
    script.expectBox("Printer not ready", "Unable to access printer", dz::forms::vbRetry);
    issue();
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 44);
    EXPECT_EQ(byName(), "1111");
}

TEST_F(PrintRun, AfterAFailureTheKeptCertificatesAreIssued) {
    script.expectPrinter(pdf);
    dz::forms::Printer().failAfter(3);
    script.expectBox("Printer not ready", "Unable to access printer", vbCancel);
    // Yes means that part of the batch is usable, so the user is asked for the last good number.
    script.expectBox("Print Failed", "Were any certificates successfully printed", dz::forms::vbYes);
    script.onShowModal("frmGetCertificateNo", [](dz::forms::Form& form) {
        // Certificates 41 and 42 are kept, which by name are Adams and Bell. 43 and 44 are
        // cancelled and the counter goes back to 42, so the next run starts at 43. Only the two
        // kept awards are marked as issued.
        form.control<dz::forms::TextBox>("LastCertNo")->setText("42");
        form.control<dz::forms::CommandButton>("OK")->click();
    });
    script.expectBox("Printed Certificate Cancellation", "in the range RB00043 to RB00044 have been cancelled", vbOK);
    issue();
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 42);
    EXPECT_EQ(byName(), "1100");
    EXPECT_EQ(scalar("Select DateCredited From MasterPoints Where ID = 2"), cDatabase::SQLDate(dz::rt::Today()));
}

// With no usable certificate, all four serials are cancelled and the counter returns to 40. The
// marks of the previous run also stay, since no statuses are written.
TEST_F(PrintRun, AfterAFailureAnsweredNoEverySerialIsGivenBack) {
    script.expectPrinter(pdf);
    dz::forms::Printer().failAfter(3);
    script.expectBox("Printer not ready", "Unable to access printer", vbCancel);
    script.expectBox("Print Failed", "Were any certificates successfully printed", dz::forms::vbNo);
    script.expectBox("Printed Certificate Cancellation", "in the range RB00041 to RB00044 have been cancelled", vbOK);
    issue();
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 40);
    EXPECT_EQ(statuses(), "0/1 0/1 0/1 0/1") << "nothing written";
}

TEST_F(PrintRun, ABadCertificateTextTakesTheRecovery) {
    // The text cannot be turned into a certificate, so the failure is not the printer's and no
    // retry is offered. It strikes when only one serial has been taken, hence the single number in
    // the message.
    ebu->certificateText = "#12x#oops";
    script.expectPrinter(pdf);
    script.expectBox("Print Failed", "Were any certificates successfully printed", dz::forms::vbNo);
    script.expectBox("Printed Certificate Cancellation", "number RB00041 has been cancelled", vbOK);
    issue();
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 40);
    EXPECT_EQ(byName(), "0000");
}

TEST_F(PrintRun, DirectCreditPrintsOnlyTheAwardsNotSent) {
    run.Awards.clear();
    ebu->canExport = true;
    for (auto& a : run.Awards) a.Exportable = true;
    // With no awards in the run there is nothing to print.
    EXPECT_FALSE(AnyAwardsToPrint(run, imDirect));
    run.ReadPendingAwards();
    EXPECT_TRUE(AnyAwardsToPrint(run, imDirect)) << "non-members are never sent";
    // Once all are forced to exportable, a direct run has nothing left to print, but a printed run
    // ignores that flag and still prints them.
    for (auto& a : run.Awards) a.Exportable = true;
    EXPECT_FALSE(AnyAwardsToPrint(run, imDirect));
    EXPECT_TRUE(AnyAwardsToPrint(run, imPrinted));
}

// Joins the issue run to the real reports, written to a folder inside the test's own prefix and
// read back from there.
class Reports : public Issue {
protected:
    Reports() {
        run.ProduceIssueReports = [this](int m) { ProduceIssueReports(run, m, "C:\\MP\\Out", uploads); };
    }
    std::string page(const std::string& name) { return tallyhalltest::readHostFile(prefix.host("C:\\MP\\Out\\" + name)); }
    std::vector<std::string> uploads;
};

// Bob's award was issued earlier and is not pending, so the page must leave it out although it
// belongs to the same body.
TEST_F(Reports, ManualRunListsOnlyThisRunsAwards) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    award(competition("EBU", day(2009, 5, 2)), bob, "", 1, 1);
    int method = imManual;
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(run.ReportPath, "C:\\MP\\Out\\MasterPointAwards.htm");
    const std::string html = page("MasterPointAwards.htm");
    EXPECT_NE(html.find("Master Point Certificates Required"), std::string::npos);
    EXPECT_NE(html.find("marked as \"Certificate Issued\" on " + dz::rt::FormatDate(dz::rt::Today(), "d mmm yyyy")),
              std::string::npos);
    EXPECT_NE(html.find("Smith"), std::string::npos);
    EXPECT_EQ(html.find("Jones"), std::string::npos) << "issued by an earlier run";
}

TEST_F(Reports, DirectReportStatesThePeriodAndTheUploadFiles) {
    // The dates lie in 2011, where EBU awards would be ruled out by Universal Membership, so the
    // SBU is used.
    run.NatCode = "SBU";
    award(competition("SBU", day(2011, 2, 3)), ann, "");
    award(competition("SBU", day(2011, 3, 3)), bob, "");
    run.ReadPendingAwards();
    // No issue takes place here, so the new status is set by hand to make the awards count as
    // credited.
    for (auto& a : run.Awards) a.NewStatus = asDirectlyCredited;
    ProduceIssueReports(run, imDirect, "C:\\MP\\Out", {"C:\\MP\\Out\\a.xml", "C:\\MP\\Out\\b.xml"});
    std::string html = page("MasterPointCredits.htm");
    EXPECT_NE(html.find("for the period from 3<sup><small>rd</small></sup> Feb 2011 to "), std::string::npos);
    EXPECT_NE(html.find("<p>The upload files are in folder C:\\MP\\Out and are: C:\\MP\\Out\\a.xml &amp; "
                        "C:\\MP\\Out\\b.xml</p>"),
              std::string::npos);
    EXPECT_EQ(html.find(">Date<"), std::string::npos) << "no Date column";

    // With an award as old as 1999 in the list, the heading gives no starting date and only says
    // up to when. The single upload file also changes the wording from "files" to "file".
    award(competition("SBU", day(1999, 3, 3)), bob, "");
    run.ReadPendingAwards();
    for (auto& a : run.Awards) a.NewStatus = asDirectlyCredited;
    ProduceIssueReports(run, imDirect, "C:\\MP\\Out", {"C:\\MP\\Out\\c.xml"});
    html = page("MasterPointCredits.htm");
    EXPECT_NE(html.find("for the period up to "), std::string::npos);
    EXPECT_NE(html.find("<p>The upload file is C:\\MP\\Out\\c.xml</p>"), std::string::npos);
}

// The path names no drive, so its folder cannot be created. The user is told, and the empty
// ReportPath leaves the caller no page to open.
TEST_F(Reports, AFolderThatCannotBeMadeOpensNothing) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    run.ReadPendingAwards();
    script.expectBox("Report Error", "could not be made", vbOK);
    ProduceIssueReports(run, imManual, "NoDrive\\Out");
    EXPECT_TRUE(run.ReportPath.empty());
}

// The text is changed in place: everything up to and including the first comma goes. Without a
// comma it stays whole.
TEST(DropFirstColumn, RemovesTheFirstItem) {
    std::string a = "Date,Club No.,MPs", b = "Alone";
    DropFirstColumn(a);
    DropFirstColumn(b);
    EXPECT_EQ(a, "Club No.,MPs");
    EXPECT_EQ(b, "Alone");
}

} // namespace
