// The manager's help pages as the build lays them beside the program: every
// page the program asks for exists, and every link between pages leads to a
// page (and an anchor) that exists.
#include "Tallyhall/testing/ProgramFixture.h"
#include "Tallyhall/testing/TallyhallTesting.h"
#include "Tallyhall/ebu/frmEBUCheck.h"
#include "Tallyhall/ebu/frmEBUMatches.h"
#include "Tallyhall/ebu/frmImportCsv.h"
#include "Tallyhall/globals/HelpTopics.h"
#include "Tallyhall/masterpoints/frmCompetitionDetails.h"
#include "Tallyhall/masterpoints/frmCompetitions.h"
#include "Tallyhall/masterpoints/frmIssueMasterPoints.h"
#include "Tallyhall/masterpoints/frmMPDetails.h"
#include "Tallyhall/masterpoints/frmMasterPoints.h"
#include "Tallyhall/masterpoints/frmRetrieveMP.h"
#include "Tallyhall/masterpoints/frmSerials.h"
#include "Tallyhall/members/frmChangeDatabase.h"
#include "Tallyhall/members/frmClubName.h"
#include "Tallyhall/members/frmMember.h"
#include "Tallyhall/members/frmMemberList.h"
#include "Tallyhall/members/frmOptions.h"
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/reports/frmReport.h"
#include "data/cDatabase.h"
#include "platform/forms/App.h"
#include "platform/forms/Help.h"

#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <regex>
#include <set>

namespace {

// The real folder of the pages in the build tree. The tests give the program a made-up Windows
// path such as C:\P, check the page path it builds from that as text, and look for the file of the
// same name in here.
std::filesystem::path helpFolder() { return tallyhalltest::buildDir() / "bin" / "Tallyhall.help"; }

TEST(HelpPages, EveryPageTheProgramAsksForExists) {
    // Contents and index, the choose-database dialog, the data-access error
    // and the relocation form.
    const std::pair<int, long> requests[] = {{dz::forms::cdlHelpContents, 0},
                                             {dz::forms::cdlHelpFinder, 0},
                                             {dz::forms::cdlHelpContext, 20},
                                             {dz::forms::cdlHelpContext, 100},
                                             {dz::forms::cdlHelpContext, 30}};
    for (const auto& [command, topic] : requests) {
        const std::string page = dz::forms::helpPageFor("C:\\P\\Tallyhall.hlp", command, topic);
        // The part after the last backslash is the file name and the rest must be the help folder.
        // A page without any backslash becomes all name, and the comparison of the folder then
        // fails.
        const std::string name = page.substr(page.find_last_of('\\') + 1);
        EXPECT_EQ(page.substr(0, page.size() - name.size()), "C:\\P\\Tallyhall.help\\");
        EXPECT_TRUE(std::filesystem::exists(helpFolder() / name)) << name;
    }
}

// Every window of the manager that has a page of its own opens it with F1:
// the page exists and the contents page links it.
// In a prefix with the suite's controls registered (the retrieval dialog
// hosts the date selector).
class HelpKeys : public tallyhalltest::ProgramFixture {};

TEST_F(HelpKeys, F1InEachWindowOpensItsOwnPageWhichTheContentsLink) {
    dz::forms::setAppHelpFile("C:\\P\\Tallyhall.hlp");
    // Declared before the table because the EBU check form is built on a reference to it, so it
    // has to outlive every window made in the loop.
    cDatabase db;
    using Make = std::function<std::unique_ptr<dz::forms::Form>()>;
    // The table holds functions instead of windows, so each window is built only when its turn
    // comes and is gone before the next. Windows may share a topic, as the three for competitions
    // do.
    const std::vector<std::tuple<const char*, long, Make>> windows = {
        {"competitions", HelpTopics::Competitions, [] { return std::make_unique<frmCompetitions>(); }},
        {"competition details", HelpTopics::Competitions, [] { return std::make_unique<frmCompetitionDetails>(); }},
        {"award", HelpTopics::Competitions, [] { return std::make_unique<frmMPDetails>(); }},
        {"awards browser", HelpTopics::Awards, [] { return std::make_unique<frmMasterPoints>(); }},
        {"issuing", HelpTopics::Issuing, [] { return std::make_unique<frmIssueMasterPoints>(); }},
        {"retrieval", HelpTopics::Retrieval, [] { return std::make_unique<frmRetrieveMP>(); }},
        {"last certificate", HelpTopics::Serials, [] { return std::make_unique<frmGetCertificateNo>(); }},
        {"reset serial", HelpTopics::Serials, [] { return std::make_unique<frmResetMpNo>(); }},
        {"reports", HelpTopics::Reports, [] { return std::make_unique<frmReport>(); }},
        {"EBU check", HelpTopics::EBUCheck, [&db] { return std::make_unique<frmEBUCheck>(db); }},
        {"EBU matches", HelpTopics::EBUCheck, [] { return std::make_unique<frmEBUMatches>(); }},
        {"import", HelpTopics::Import, [] { return std::make_unique<frmImportCsv>(); }},
        {"choose database", HelpTopics::ChooseDatabase, [] { return std::make_unique<frmChangeDatabase>(); }},
    };
    const std::string contents = tallyhalltest::readHostFile(helpFolder() / "index.html");
    std::set<long> topics;
    for (const auto& [what, topic, make] : windows) {
        auto window = make();
        // The count is compared before the last request is read; without that, a window that
        // ignores F1 would be judged by the request of the window before it.
        const std::size_t before = script.helpRequests().size();
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_EQ(script.helpRequests().size(), before + 1) << what;
        const dz::forms::HelpRequest& r = script.helpRequests().back();
        EXPECT_EQ(r.command, dz::forms::cdlHelpContext) << what;
        EXPECT_EQ(r.topic, topic) << what;
        const std::string name = "topic_" + std::to_string(topic) + ".html";
        EXPECT_EQ(r.page, "C:\\P\\Tallyhall.help\\" + name) << what;
        EXPECT_TRUE(std::filesystem::exists(helpFolder() / name)) << what << ": " << name;
        // The closing quote is part of the search text, so the link must name exactly this page,
        // with nothing after it.
        EXPECT_NE(contents.find("href=\"" + name + "\""), std::string::npos) << what << ": contents lacks " << name;
        topics.insert(topic);
    }
    // The thirteen windows share nine topics. Two topics with the same number would pass every
    // check in the loop and show only here.
    EXPECT_EQ(topics.size(), 9u) << "competitions, awards, issuing, retrieval, serials, reports, EBU check, import, "
                                    "database";
    dz::forms::setAppHelpFile("");
}

// A window without a page of its own opens the help's contents with F1,
// from the window and from every control that can take the focus.
TEST_F(HelpKeys, F1InAWindowWithoutATopicOpensTheContents) {
    useClub("Hazel Club");
    start();
    ASSERT_TRUE(running());
    using Make = std::function<std::unique_ptr<dz::forms::Form>()>;
    const std::vector<std::pair<const char*, Make>> dialogs = {
        {"member details", [] { return std::make_unique<frmMember>(); }},
        {"club details", [] { return std::make_unique<frmClubName>(); }},
        {"partnerships", [] { return std::make_unique<frmPartnerships>(); }},
        {"options", [] { return std::make_unique<frmOptions>(); }},
    };
    // A failed ASSERT leaves only this lambda, so the remaining windows are still checked. It also
    // means that the lambda has to return nothing.
    auto expectContentsFrom = [&](const std::string& what, QWidget* window) {
        std::vector<QWidget*> targets{window};
        for (QWidget* w : window->findChildren<QWidget*>())
            if (w->focusPolicy() != Qt::NoFocus && w->isEnabled() && w->window() == window) targets.push_back(w);
        for (QWidget* target : targets) {
            const std::string where = what + " / " + target->objectName().toStdString();
            const std::size_t before = script.helpRequests().size();
            QTest::keyClick(target, Qt::Key_F1);
            ASSERT_EQ(script.helpRequests().size(), before + 1) << where;
            const dz::forms::HelpRequest& r = script.helpRequests().back();
            EXPECT_EQ(r.command, dz::forms::cdlHelpContents) << where;
            // Four characters, the ".hlp" ending, give way to the folder ending:
            // C:\P\Tallyhall.hlp leads to C:\P\Tallyhall.help\index.html.
            EXPECT_EQ(r.page, r.helpFile.substr(0, r.helpFile.size() - 4) + ".help\\index.html") << where;
        }
    };
    // A help context of 0 is what makes F1 open the contents, so it is checked first; a window
    // given a topic of its own belongs in the test above.
    EXPECT_EQ(main().HelpContextID(), 0);
    expectContentsFrom("main window", &main());
    for (const auto& [what, make] : dialogs) {
        auto window = make();
        EXPECT_EQ(window->HelpContextID(), 0) << what;
        expectContentsFrom(what, window.get());
    }
    EXPECT_TRUE(std::filesystem::exists(helpFolder() / "index.html"));
}

TEST(HelpPages, EveryLinkLeadsToAnExistingPageAndAnchor) {
    // Group 1 is the page and may be empty, group 3 the anchor without its "#". In
    // "topic_20.html#top" they are "topic_20.html" and "top"; in "#top" the page is empty.
    const std::regex link("href=\"([^\"#]*)(#([^\"]*))?\"");
    const std::regex id("id=\"([^\"]+)\"");
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(helpFolder())) {
        if (entry.path().extension() != ".html") continue;
        const std::string text = tallyhalltest::readHostFile(entry.path());
        EXPECT_NE(text.find("<title>"), std::string::npos) << entry.path();
        // The matches point into the page's text, so the text has to stay in a variable for as
        // long as the loop runs.
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            ++links;
            // A link that is only an anchor leads to the page it stands on.
            const std::string file = (*it)[1].str().empty() ? entry.path().filename().string() : (*it)[1].str();
            // Every target is looked up as a file in the help folder, so a page with a link to a
            // web address would fail here.
            const auto target = helpFolder() / file;
            // Checked with ASSERT because the file may be read next to collect its anchors.
            ASSERT_TRUE(std::filesystem::exists(target)) << entry.path().filename() << " -> " << file;
            // True also for a link ending in a bare "#", whose anchor is empty. Since an id needs
            // at least one character, such a link fails.
            if ((*it)[3].matched) {
                const std::string targetText = tallyhalltest::readHostFile(target);
                std::set<std::string> ids;
                for (std::sregex_iterator i(targetText.begin(), targetText.end(), id), e; i != e; ++i)
                    ids.insert((*i)[1].str());
                EXPECT_TRUE(ids.count((*it)[3].str())) << file << "#" << (*it)[3].str();
            }
        }
    }
    // Guards against an empty folder or a pattern that no longer fits the pages, with which the
    // loop would check nothing and still pass.
    EXPECT_GT(links, 20);
}

} // namespace
