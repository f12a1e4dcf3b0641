// The manager's help pages as the build lays them beside the program: every
// page the program asks for exists, and every link between pages leads to a
// page (and an anchor) that exists.
#include "Tallyhall/testing/TallyhallTesting.h"
#include "platform/forms/Help.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>

namespace {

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
        const std::string name = page.substr(page.find_last_of('\\') + 1);
        EXPECT_EQ(page.substr(0, page.size() - name.size()), "C:\\P\\Tallyhall.help\\");
        EXPECT_TRUE(std::filesystem::exists(helpFolder() / name)) << name;
    }
}

TEST(HelpPages, EveryLinkLeadsToAnExistingPageAndAnchor) {
    const std::regex link("href=\"([^\"#]*)(#([^\"]*))?\"");
    const std::regex id("id=\"([^\"]+)\"");
    int links = 0;
    for (const auto& entry : std::filesystem::directory_iterator(helpFolder())) {
        if (entry.path().extension() != ".html") continue;
        const std::string text = tallyhalltest::readHostFile(entry.path());
        EXPECT_NE(text.find("<title>"), std::string::npos) << entry.path();
        for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
            ++links;
            const std::string file = (*it)[1].str().empty() ? entry.path().filename().string() : (*it)[1].str();
            const auto target = helpFolder() / file;
            ASSERT_TRUE(std::filesystem::exists(target)) << entry.path().filename() << " -> " << file;
            if ((*it)[3].matched) {
                const std::string targetText = tallyhalltest::readHostFile(target);
                std::set<std::string> ids;
                for (std::sregex_iterator i(targetText.begin(), targetText.end(), id), e; i != e; ++i)
                    ids.insert((*i)[1].str());
                EXPECT_TRUE(ids.count((*it)[3].str())) << file << "#" << (*it)[3].str();
            }
        }
    }
    EXPECT_GT(links, 20);
}

} // namespace
