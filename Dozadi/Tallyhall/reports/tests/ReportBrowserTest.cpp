// Every report page as a browser shows it: Debian's headless Chromium loads
// the page, a PNG of it goes under screenshots/Tallyhall/reports/, and the
// page's text as the browser parsed it is compared with the club database:
// the headings, one table row per record the page reports, and the name with
// mark-up characters shown as text, not taken as mark-up.
#include "Tallyhall/reports/GenerateReport.h"
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/tests/ReportClub.h"
#include "Tallyhall/testing/ProgramFixture.h"

#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/Chromium.h"

namespace {

// Occurrences of a text.
int countOf(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
    return n;
}

class ReportBrowser : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        dz::rt::setClockForTesting(reportstest::reportDay() + 0.6);
        folder = useClub("Oak Club");
        reportstest::fillReportClub([this](const std::string& s) { clubSql(folder, s); });
    }
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }
    std::string folder;
};

TEST_F(ReportBrowser, EveryPageShowsTheDatabasesRecords) {
    createObjects();
    reportstest::addSecondBody();
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Reports"));
    frmReport dialog;
    const auto pages = reportstest::writePages(dialog, script, "C:\\Reports");
    const auto shots = tallyhalltest::buildDir() / "screenshots" / "Tallyhall" / "reports";
    std::filesystem::create_directories(shots);
    for (const auto& page : pages) {
        SCOPED_TRACE(page.name);
        const auto result =
            dz::testing::runHeadlessChromium({prefix.host(page.path), true, shots / (page.name + ".png"), 1100, 900});
        ASSERT_TRUE(result.ok) << result.error;
        const std::string& dom = result.dom;
        EXPECT_NE(dom.find("<body bgcolor=\"#FFDEAD\">"), std::string::npos);
        for (const auto& heading : page.headings) EXPECT_NE(dom.find("<th>" + heading + "</th>"), std::string::npos) << heading;
        const std::string table = dom.substr(0, dom.find("</table>"));
        const int expected = std::stoi(tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), page.countSql));
        EXPECT_EQ(countOf(table, "<tr>") - 1, expected) << "a row per record";
        // The stored footer closes the page as mark-up.
        EXPECT_NE(dom.find("<hr><p>Oak Club © 2024</p>"), std::string::npos);
        // Ann's name is text wherever it is shown.
        EXPECT_EQ(dom.find("<b>Ann</b>"), std::string::npos);
        if (page.name != "IssueByHand") {
            EXPECT_NE(dom.find("&lt;b&gt;Ann&lt;/b&gt;"), std::string::npos);
        }
        EXPECT_TRUE(std::filesystem::exists(shots / (page.name + ".png")));
    }
}

TEST_F(ReportBrowser, AccentedLettersShowAsWritten) {
    createObjects();
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) Values "
                    "(901, 'Emily', '', 'Bront\xc3\xab', 1), (902, 'Zo\xc3\xab', '', 'M\xc3\xbcller', 1)");
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Reports"));
    ASSERT_TRUE(GenerateReport("C:\\Reports\\Accents.htm", "Accents", "Members", "Name", "#name", false,
                               "MembershipNumber", "MembershipNumber > 900", "", false, false, nullptr, false, false));
    const auto shots = tallyhalltest::buildDir() / "screenshots" / "Tallyhall" / "reports";
    std::filesystem::create_directories(shots);
    const auto result = dz::testing::runHeadlessChromium(
        {prefix.host("C:\\Reports\\Accents.htm"), true, shots / "Accents.png", 600, 300});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_NE(result.dom.find("Emily Bront\xc3\xab"), std::string::npos) << result.dom;
    EXPECT_NE(result.dom.find("Zo\xc3\xab M\xc3\xbcller"), std::string::npos) << result.dom;
}

} // namespace
