// Whole pages from the real program's objects (the membership server and the
// EBU plug-in, registered as installed) compared byte for byte with the pages
// kept in tests/data/golden, and a report made the way a user makes it: from
// the main window's Report menu to the page opened by the desktop.
//
// DOZADI_UPDATE_GOLDEN=1 writes the kept pages anew (to look at, then commit).
#include "Tallyhall/reports/frmReport.h"
#include "Tallyhall/reports/tests/ReportClub.h"
#include "Tallyhall/testing/ProgramFixture.h"

#include "platform/forms/Menu.h"
#include "platform/fs/Files.h"
#include "platform/runtime/DateTime.h"
#include "shared/Registry.h"

#include <QTest>

#include <cstdlib>
#include <fstream>

namespace {

using namespace dz::forms;

std::filesystem::path goldenFolder() {
    const char* data = std::getenv("DOZADI_TEST_DATA");
    return std::filesystem::path(data ? data : "") / "golden";
}

class ReportPages : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        dz::rt::setClockForTesting(reportstest::reportDay() + 0.6);
        folder = useClub("Oak Club");
        reportstest::fillReportClub([this](const std::string& s) { clubSql(folder, s); });
    }
    void TearDown() override { dz::rt::setClockForTesting(std::nullopt); }
    std::string folder;
};

TEST_F(ReportPages, EveryPageIsAsKept) {
    createObjects();
    reportstest::addSecondBody();
    ASSERT_TRUE(dz::fs::makeFolder("C:\\Reports"));
    frmReport dialog;
    const auto pages = reportstest::writePages(dialog, script, "C:\\Reports");
    const bool update = std::getenv("DOZADI_UPDATE_GOLDEN") != nullptr;
    for (const auto& page : pages) {
        const std::string written = dz::fs::readFile(page.path).value_or("<no page>");
        const auto kept = goldenFolder() / (page.name + ".htm");
        if (update) {
            std::ofstream(kept, std::ios::binary) << written;
            continue;
        }
        EXPECT_EQ(written, tallyhalltest::readHostFile(kept)) << page.name;
    }
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(ReportPages, TheMembersReportFromTheMenuOpensInTheBrowser) {
    start();
    ASSERT_TRUE(running());
    script.onShowModal("frmReport", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Create Membership Report");
        EXPECT_EQ(f.control<TextBox>("Title")->Text(), "Oak Club Members");
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmReport-menu");
        f.control<CommandButton>("OK")->click();
    });
    const std::string path = folder + "\\Membership.htm";
    script.expectBox("Report produced", "Report produced in " + path + "\r\n\r\nWould you like to view it?", vbYes);
    menuItem(main(), "mnuReportMembers")->click();
    script.verify();

    const std::string page = dz::fs::readFile(path).value_or("");
    EXPECT_NE(page.find("<h1>Oak Club Members</h1>"), std::string::npos);
    EXPECT_NE(page.find("&lt;b&gt;Ann&lt;/b&gt; J &amp; &quot;Co&quot;"), std::string::npos);
    EXPECT_EQ(page.find("Private"), std::string::npos);
    EXPECT_EQ(Registry::GetRegString(Registry::HKEY_CURRENT_USER, kTallyhallKey, "Report Folder", ""), folder);

    // The desktop is asked once the dialog has gone, on the timer's tick.
    EXPECT_TRUE(prefix.shellRequests().empty());
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prefix.shellRequests().empty(); }, 10000));
    ASSERT_EQ(prefix.shellRequests().size(), 1u);
    EXPECT_EQ(prefix.shellRequests()[0].verb, "open");
    EXPECT_EQ(prefix.shellRequests()[0].file, path);
}

TEST_F(ReportPages, TheMasterPointsReportTakesItsDatesFromTheCalendar) {
    start();
    ASSERT_TRUE(running());
    script.onShowModal("frmCalendar", [](Form& f) {
        EXPECT_EQ(f.Caption(), "Master Points From...");
        f.control<CommandButton>("OK")->click(); // today, where the calendar starts
    });
    script.onShowModal("frmReport", [](Form& f) {
        f.control<CommandButton>("FromCalendar")->click();
        EXPECT_FALSE(f.control<Label>("FromDate")->Caption().empty());
        f.control<Label>("FromDate")->setCaption("1 February 2024");
        f.control<CommandButton>("OK")->click();
    });
    script.expectTitle("Report produced", vbNo);
    menuItem(main(), "mnuReportPoints")->click();
    const std::string page = dz::fs::readFile(folder + "\\MasterPoints.htm").value_or("");
    EXPECT_NE(page.find("<p>For the period 1<sup><small>st</small></sup>&nbsp;February&nbsp;2024 to "
                        "15<sup><small>th</small></sup>&nbsp;March&nbsp;2024</p>"),
              std::string::npos)
        << page;
    // Totals of the awards since February alone: Bob's January award is left out.
    EXPECT_NE(page.find(">0.5gld<"), std::string::npos) << page;
    EXPECT_NE(page.find(">3grn+1.5SBU<"), std::string::npos) << page;
}

} // namespace
