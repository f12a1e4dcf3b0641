// The issue run without windows: the bodies with pending awards, the club's
// short name, reading and classifying awards, lowering the method, the
// manual issue and the statuses it writes.
#include "Tallyhall/masterpoints/IssueRun.h"

#include "QelMembership/MembershipDatabase.h"
#include "Tallyhall/masterpoints/tests/IssueFakeCalculator.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/forms/MsgBox.h"
#include "platform/runtime/DateTime.h"

#include <gtest/gtest.h>

namespace {

using dz::forms::vbCancel;
using dz::forms::vbOK;
using issuetest::IssueCalculator;

TEST(ClubShortName, DropsClubAndBridgeAndPunctuation) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Riverside Bridge Club", "Riverside"}, {"The Bridge Club", "The"},   {"St. Anne's B.C.", "St Annes BC"},
        {"Club", ""},                           {"bridge CLUB", ""},          {"...!", ""},
        {"Oak  Dozadi Club  North", "Oak North"}, {"Clubland", "land"}, {"Acol 2000", "Acol 2000"},
    };
    for (const auto& [name, shortName] : cases) EXPECT_EQ(ClubShortName(name), shortName) << name;
}

TEST(UniversalMembership, EbuFromTheFirstOfApril2010) {
    EXPECT_FALSE(IsUniversalMembershipCompetition("EBU", dz::rt::DateSerial(2010, 3, 31) + 0.9));
    EXPECT_TRUE(IsUniversalMembershipCompetition("ebu", dz::rt::DateSerial(2010, 4, 1)));
    EXPECT_FALSE(IsUniversalMembershipCompetition("SBU", dz::rt::DateSerial(2015, 1, 1)));
}

class Issue : public tallyhalltest::ProgramFixture {
protected:
    Issue() {
        useClub("Oak Club");
        createObjects();
        ebu = dz::com::makeObject<IssueCalculator>();
        sbu = dz::com::makeObject<IssueCalculator>();
        sbu->acronym = "SBU";
        g_cMPCalculators->All = {dz::com::Object(ebu), dz::com::Object(sbu)};
        g_cMPCalculators->DefaultCalculator = dz::com::Object(ebu);
        ann = member("Ann", "Smith", "12345");
        bob = member("Bob", "Jones", "");
        run.NatCode = "EBU";
        run.ProduceIssueReports = [this](int m) { reports.push_back(m); };
        run.PrintCertificateRun = [this](int m) { printRuns.push_back(m); };
        run.BuildDirectCreditExport = [this](std::string_view shortName, int& sent) {
            exportedFor = std::string(shortName);
            sent = exportSent;
            return exportOk;
        };
    }
    std::int32_t member(const std::string& first, const std::string& last, const std::string& ebuNo) {
        DatabaseLevel level(*g_cDatabase);
        const std::int32_t n = g_cDatabase->NextAvailableMemberNo();
        g_cDatabase->Execute("Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                             "EBUNumber) Values (" +
                             std::to_string(n) + ", '" + first + "', '', '" + last + "', 1, '" + ebuNo + "')");
        return n;
    }
    std::int32_t competition(const std::string& natCode, double date, int type = 2) {
        g_cDatabase->Execute("Insert into Competitions (CompetitionName, CompetitionDate, MasterPointsType, NatCode) "
                             "Values ('Pairs', " +
                             cDatabase::SQLDate(date) + ", " + std::to_string(type) + ", " +
                             cDatabase::SQLString(natCode) + ")");
        return std::stoi(scalar("Select max(ID) from Competitions"));
    }
    std::int32_t award(std::int32_t comp, std::int32_t memberNo, const std::string& nonMember, int colour = 1,
                       int status = 0) {
        g_cDatabase->Execute("Insert into MasterPoints (CompetitionID, MembershipNumber, NonMemberName, MasterPoints, "
                             "Colour, Status, RecordUpdated) Values (" +
                             std::to_string(comp) + ", " + std::to_string(memberNo) + ", " +
                             cDatabase::SQLString(nonMember) + ", 12, " + std::to_string(colour) + ", " +
                             std::to_string(status) + ", 1)");
        return std::stoi(scalar("Select max(ID) from MasterPoints"));
    }
    std::string scalar(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(defaultDataFolder() + "\\ClubMembers.mdb"), query);
    }
    std::string statuses() {
        std::string out;
        for (int id = 1;; ++id) {
            const std::string s = scalar("Select Status || '/' || RecordUpdated From MasterPoints Where ID = " +
                                         std::to_string(id));
            if (s.empty()) return out;
            out += (out.empty() ? "" : " ") + s;
        }
    }
    double day(int y, int m, int d) { return dz::rt::DateSerial(y, m, d); }

    dz::com::Ref<IssueCalculator> ebu, sbu;
    std::int32_t ann = 0, bob = 0;
    IssueRun run;
    std::vector<int> reports, printRuns;
    std::string exportedFor;
    int exportSent = 1;
    bool exportOk = true;
};

TEST_F(Issue, BodiesWithPendingAwardsAndWhatTheirPluginsCanDo) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    award(competition("SBU", day(2009, 5, 1)), ann, "");
    award(competition("XBU", day(2009, 5, 1)), ann, "");
    award(competition("FBU", day(2009, 5, 1)), ann, "", 1, 1);
    sbu->canExport = false;
    sbu->failing = {"CanPrint", "EmailSubmissionAddress"};
    const auto bodies = PendingGoverningBodies();
    ASSERT_EQ(bodies.size(), 3u);
    std::map<std::string, std::string> flags;
    for (const auto& b : bodies)
        flags[b.Code] = std::string(b.Printable ? "P" : "-") + (b.Exportable ? "X" : "-") + (b.Emailable ? "E" : "-") +
                        (b.Calculator.isNothing() ? "0" : "C");
    EXPECT_EQ(flags, (std::map<std::string, std::string>{{"EBU", "PXEC"}, {"SBU", "---C"}, {"XBU", "---0"}}));
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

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
    EXPECT_EQ(run.Awards[0].Player.Name(5), "Carol Brown");
    EXPECT_EQ(run.Awards[0].Player.Initials(), "Ann");
    EXPECT_EQ(run.Awards[0].Colour, 2);
    EXPECT_FALSE(run.Awards[0].Exportable) << "a non-member has no EBU number";
    EXPECT_EQ(run.Awards[1].Colour, 1) << "0 is not allowed: the first allowed colour";
    EXPECT_FALSE(run.Awards[1].Exportable) << "Bob has no EBU number";
    EXPECT_EQ(run.Awards[2].Player.EBUNumber, "12345");
    EXPECT_TRUE(run.Awards[2].Exportable);
    EXPECT_TRUE(run.Awards[2].Printable);
    EXPECT_EQ(run.FirstCompetitionDate, day(2009, 6, 1));
    EXPECT_EQ(run.LastCompetitionDate, day(2009, 6, 1));
    EXPECT_EQ(scalar("Select Colour From MasterPoints Where ID = 1"), "7") << "the stored colour is kept";

    ebu->colours = "0&2";
    run.ReadPendingAwards();
    EXPECT_EQ(run.Awards[2].Colour, 0);
}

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
    EXPECT_EQ(scalar("Select MasterPointMethod From Settings"), "0");
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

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

TEST_F(Issue, DirectCreditingCountsExportableAwardsAsIssuable) {
    ebu->canPrint = false;
    const auto comp = competition("EBU", day(2009, 5, 1));
    award(comp, ann, "");
    run.CheckEBUNumbersDue = [] { return 0; };
    int method = imDirect;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(method, imDirect) << "no message: every award can be credited";
    EXPECT_EQ(exportedFor, "Oak");
    EXPECT_EQ(printRuns, std::vector<int>{imDirect});
    EXPECT_EQ(reports, std::vector<int>{imDirect});

    award(comp, -1, "Dan Drew");
    script.expectBox("Not all awards will be issued", "neither directly creditable nor printable", vbOK);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(method, imDirect);
}

TEST_F(Issue, DirectCreditingQuestionsAndFailures) {
    award(competition("EBU", day(2009, 5, 1)), ann, "");
    int answer = 1;
    int asked = 0;
    run.CheckEBUNumbersDue = [&] {
        ++asked;
        return answer;
    };
    int method = imDirect;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_TRUE(run.CallerCheckEBUNos);
    EXPECT_TRUE(exportedFor.empty());
    answer = 2;
    run.CallerCheckEBUNos = false;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_FALSE(run.CallerCheckEBUNos);
    EXPECT_TRUE(exportedFor.empty());
    EXPECT_EQ(statuses(), "0/1") << "a run that ends before writing changes nothing";

    answer = 0;
    exportOk = false;
    exportSent = 0;
    script.expectBox("Direct Crediting Failed", "you may still print certificates", vbCancel);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_TRUE(printRuns.empty());
    script.expectBox("Direct Crediting Failed", "you may still print certificates", vbOK);
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(printRuns, std::vector<int>{imDirect});
    EXPECT_TRUE(reports.empty()) << "nothing sent, no report";
    EXPECT_EQ(asked, 4);

    run.NatCode = "SBU";
    award(competition("SBU", day(2009, 5, 1)), ann, "");
    exportOk = true;
    exportSent = 1;
    run.IssuePendingAwards(method, "Oak");
    EXPECT_EQ(asked, 4) << "no EBU-number question for another body";
}

TEST_F(Issue, UniversalMembershipAndEmptyRuns) {
    script.expectBox("No Master Points pending", "There are no Master Points waiting to be issued", vbOK);
    int method = imManual;
    run.IssuePendingAwards(method, "");

    award(competition("EBU", day(2010, 4, 1)), ann, "");
    script.expectBox("Universal Membership", "Under Universal Membership, Master Points are no longer issued", vbOK);
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(statuses(), "0/1");

    award(competition("EBU", day(2010, 3, 31)), bob, "");
    script.expectBox("Universal Membership", "will be issued now.", vbOK);
    run.IssuePendingAwards(method, "");
    EXPECT_EQ(statuses(), "0/0 1/1");
}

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

} // namespace
