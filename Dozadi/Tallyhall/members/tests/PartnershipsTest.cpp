// The regular partnerships window, the partnership dialog and the member
// chooser in the running program.
#include "Tallyhall/members/frmPartnerships.h"
#include "Tallyhall/testing/ProgramFixture.h"

#include "platform/forms/CommonControls.h"
#include "platform/forms/Controls.h"
#include "platform/forms/Menu.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/outside/NamePicker/NamePicker.h"

#include <QApplication>
#include <QTest>

#include <functional>

namespace {

using namespace dz::forms;

class Partnerships : public tallyhalltest::ProgramFixture {
protected:
    // Members 1, 2 and 4 are active and 3 is retired. Of the three pairs, 1 with 2 is the one to
    // be listed: 1 with 3 is inactive, and 2 with 9 is active but has no member 9. The rows are in
    // place before the program starts.
    void SetUp() override {
        folder = useClub("Hazel Club");
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) Values "
                        "(1, 'Ann', '', 'Smith', 1), (2, 'Bob', '', 'Jones', 1), (3, 'Cy', '', 'Young', 0), "
                        "(4, 'Dee', '', 'Brown', 1)");
        clubSql(folder, "Insert into Partnerships (LowerPlayer, HigherPlayer, Handicap, KnownAs, Active) Values "
                        "(1, 2, 55, 'Smith & Jones', 1), (1, 3, 50, '', 0), (2, 9, 50, 'Ghost', 1)");
        start();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to use
        // windows of a program that did not start.
        ASSERT_TRUE(running());
    }
    // Reads the club's database file by its path, so a check sees what was really stored and not
    // what a window shows.
    std::string club(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    std::vector<std::string> pairs(frmPartnerships& w) {
        std::vector<std::string> out;
        for (int i = 0; i < w.partners()->ListCount(); ++i) out.push_back(w.partners()->ItemText(i));
        return out;
    }
    // The -1 for an absent name is itself used as a check, to show that a retired member is not
    // offered.
    static int indexOf(NamePicker* list, const std::string& text) {
        for (int i = 0; i < list->ListCount(); ++i)
            if (list->ItemText(i) == text) return i;
        return -1;
    }
    std::string folder;
};

TEST_F(Partnerships, ActivePairsAreListedAndDeleteRetiresThePair) {
    // The main list showing retired members does not bring retired pairs in.
    main().control<CheckBox>("IncludeInactive")->setValue(vbChecked);
    menuItem(main(), "mnuViewPartners")->click();
    frmPartnerships& w = main().partnerships();
    ASSERT_EQ(pairs(w).size(), 1u) << "the retired pair and the pair of a missing member are left out";
    EXPECT_NE(pairs(w)[0].find("Smith & Jones"), std::string::npos);
    dz::forms::testing::saveScreenshot(&w, "Tallyhall/frmPartnerships");

    // The popup's answer is queued first because the right click opens the menu and the chosen
    // item runs before the click returns.
    script.expectPopup("mnuFloater", "mnuDeletePair");
    QTest::mouseClick(w.partners()->viewport(), Qt::RightButton, {}, w.partners()->itemRect(0).center());
    EXPECT_TRUE(pairs(w).empty());
    // Deleting a pair keeps its row and sets Active to 0; the list leaves it out for that reason.
    EXPECT_EQ(club("Select Active from Partnerships Where LowerPlayer = 1 And HigherPlayer = 2"), "0");
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Partnerships, TheDeleteItemShowsTheAmpersandOfThePairsName) {
    frmPartnerships& w = main().partnerships();
    // The window is used here without going through the menu item, so the list has to be filled by
    // hand before a row can be clicked.
    w.RefreshList();
    ASSERT_EQ(w.partners()->ListCount(), 1);
    const std::string name = w.partners()->ItemText(0);
    script.expectPopup("mnuFloater", "");
    QTest::mouseClick(w.partners()->viewport(), Qt::RightButton, {}, w.partners()->itemRect(0).center());
    std::string doubled;
    // A single ampersand in a menu caption marks the shortcut key and is not drawn, so "Smith &
    // Jones" has to appear as "Smith && Jones".
    for (char ch : name) doubled += ch == '&' ? std::string("&&") : std::string(1, ch);
    EXPECT_EQ(menuItem(w, "mnuDeletePair")->Caption(), "Delete pair " + doubled);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(Partnerships, TheChooserShowsLetterTabsForALongListAndGoesToTheLetter) {
    // Each dialog blocks its caller until it closes, so its handler must be queued before the
    // click that opens it: the details dialog first, then the chooser from inside it. Both end
    // with Cancel, so a run stores no pair and choose can be called again.
    auto choose = [this](std::function<void(frmChooseMember&)> check) {
        script.onShowModal("frmPartnerDetails", [this, check](Form& f) {
            script.onShowModal("frmChooseMember", [check](Form& c) {
                // Lets waiting events run first, so the check sees the dialog as it has settled.
                QApplication::processEvents();
                check(static_cast<frmChooseMember&>(c));
                c.control<CommandButton>("Cancel")->click();
            });
            f.control<CommandButton>("Choose1")->click();
            f.control<CommandButton>("Cancel")->click();
        });
        main().partnerships().mnuNewPair_Click();
        EXPECT_EQ(script.pending(), 0u);
    };
    choose([](frmChooseMember& c) { EXPECT_TRUE(c.control<TabStrip>("Letter")->isHidden()) << "a short list"; });

    std::string values;
    for (int i = 0; i < 60; ++i)
        values += std::string(values.empty() ? "" : ", ") + "(" + std::to_string(100 + i) + ", '" +
                  static_cast<char>('A' + i % 26) + "name" + std::to_string(i) + "', '', 'Zed', 1)";
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active) Values " +
                        values);
    choose([](frmChooseMember& c) {
        auto* letters = c.control<TabStrip>("Letter");
        ASSERT_FALSE(letters->isHidden());
        EXPECT_EQ(letters->TabCount(), 26);
        dz::forms::testing::saveScreenshot(&c, "Tallyhall/frmChooseMember-letters");
        // Tabs are numbered from 1: A is 1, so M, the thirteenth letter, is 13.
        letters->setSelectedIndex(13); // "M"
        NamePicker* list = c.memberList();
        // Choosing a letter scrolls the list, so the check looks at the first visible row and not
        // at the selection.
        EXPECT_EQ(list->ItemText(list->TopIndex()).substr(0, 1), "M");
    });
}

TEST_F(Partnerships, ANewPairIsChosenFromActiveMembersAndStored) {
    frmPartnerships& w = main().partnerships();
    w.RefreshList();
    script.onShowModal("frmPartnerDetails", [this](Form& f) {
        EXPECT_EQ(f.Caption(), "New Regular Partnership");
        EXPECT_EQ(f.control<TextBox>("hcap")->Text(), "50.00%");
        // OK stays disabled until two different members have been chosen.
        EXPECT_FALSE(f.control<CommandButton>("OK")->isEnabled());
        // The chooser: active members only; Cancel gives nothing.
        script.onShowModal("frmChooseMember", [](Form& c) {
            auto& chooser = static_cast<frmChooseMember&>(c);
            EXPECT_EQ(c.Caption(), "Select first partner");
            EXPECT_EQ(indexOf(chooser.memberList(), "Cy Young"), -1);
            // A member is selected before Cancel so that the -1 below proves the selection was
            // dropped, and not merely that none was made.
            chooser.memberList()->setSelectedIndex(indexOf(chooser.memberList(), "Dee Brown"));
            c.control<CommandButton>("Cancel")->click();
            EXPECT_EQ(chooser.SelectedMember, -1);
        });
        f.control<CommandButton>("Choose1")->click();
        EXPECT_EQ(f.control<Label>("PlayerName1")->Caption(), "");
        // Dee is chosen on both sides to provoke the refusal. A handler answers one showing of the
        // chooser, so each click needs its own.
        for (const char* button : {"Choose1", "Choose2"}) {
            script.onShowModal("frmChooseMember", [](Form& c) {
                auto& chooser = static_cast<frmChooseMember&>(c);
                chooser.memberList()->setSelectedIndex(indexOf(chooser.memberList(), "Dee Brown"));
                dz::forms::testing::saveScreenshot(&c, "Tallyhall/frmChooseMember");
                c.control<CommandButton>("OK")->click();
            });
            f.control<CommandButton>(button)->click();
        }
        EXPECT_EQ(f.control<Label>("ErrorPrompt")->Caption(), "You cannot partner a member with himself");
        EXPECT_FALSE(f.control<CommandButton>("OK")->isEnabled());
        // Replacing just the second partner must be enough to make the pair valid and enable OK.
        script.onShowModal("frmChooseMember", [](Form& c) {
            auto& chooser = static_cast<frmChooseMember&>(c);
            chooser.memberList()->setSelectedIndex(indexOf(chooser.memberList(), "Ann Smith"));
            c.control<CommandButton>("OK")->click();
        });
        f.control<CommandButton>("Choose2")->click();
        EXPECT_TRUE(f.control<CommandButton>("OK")->isEnabled());
        f.control<TextBox>("Alias")->setText("Brown's & Co");
        // This figure goes to the seed and not to the handicap: the row checked below has 47.0 in
        // ParwellSeed, while Handicap keeps the 50 the dialog opened with.
        f.control<TextBox>("JoiningHandicap")->setText("47");
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmPartnerDetails");
        f.control<CommandButton>("OK")->click();
    });
    w.mnuNewPair_Click();
    EXPECT_EQ(w.partners()->ListCount(), 2);
    // Dee (4) was chosen first and Ann (1) second, yet the row is found with 1 as LowerPlayer and
    // 4 as HigherPlayer: the pair is stored by number and not in the order of choosing. Active is
    // compared with 0, so any non-zero value counts as active.
    EXPECT_EQ(club("Select KnownAs || '|' || Handicap || '|' || ParwellSeed || '|' || (ParwellSeedDate > 36526) || '|' || "
                   "(Active <> 0) from Partnerships Where LowerPlayer = 1 And HigherPlayer = 4"),
              "Brown's & Co|50.0|47.0|1|1");
    EXPECT_EQ(script.pending(), 0u);
}

} // namespace
