// The member dialog in the running program: a new member added from the
// main window, an existing one shown and changed, the arrows by surname,
// the EBU look-up, the strata of the plug-in.
#include "Tallyhall/members/frmMember.h"
#include "Tallyhall/testing/ProgramFixture.h"

#include "Tallyhall/ebu/frmEBUMatches.h"
#include "platform/forms/Controls.h"
#include "platform/forms/testing/Screenshot.h"
#include "platform/outside/NamePicker/NamePicker.h"
#include "platform/runtime/DateTime.h"
#include "platform/runtime/Format.h"

#include <QApplication>
#include <QTest>

#include <algorithm>
#include <functional>
#include <map>
#include <sstream>

namespace {

using namespace dz::forms;

// Opens the member dialog from the main window, acts in it as a user would and compares what the
// club file holds afterwards. Each test queues a callback for frmMember with onShowModal; it runs
// while the dialog is modal, inside the click on AddNew or the call to ShowMember, and closes the
// dialog itself. The checks on the file come after that call has returned. club(), row() and
// columns() read the file from outside the program, so they see what was really stored and not
// what the dialog holds.
class MemberDialog : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Hazel Club");
        // The members are chosen for the arrows: two Ann Browns told apart only by an initial, and
        // a retired Al Cole who falls between Bob Brown and Zed Cole by surname. The highest
        // number is 5, so the next new member becomes 6.
        member(1, "Ann", "Brown", "", 1);
        member(2, "Ann", "Brown", "K", 1);
        member(3, "Bob", "Brown", "", 1);
        member(4, "Al", "Cole", "", 0);
        member(5, "Zed", "Cole", "", 1);
        start();
        ASSERT_TRUE(running());
    }
    void member(int n, const std::string& first, const std::string& last, const std::string& initials, int active) {
        clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Active, "
                        "MemberType, AmountOwing) Values (" +
                            std::to_string(n) + ", '" + first + "', '" + initials + "', '" + last + "', " +
                            std::to_string(active) + ", 'Standard', 0)");
    }
    std::string club(const std::string& query) {
        return tallyhalltest::sqlScalar(prefix.host(folder + "\\ClubMembers.mdb"), query);
    }
    // Every column of a member's row, as SQLite quotes it.
    std::string row(int number) {
        // Builds the select list from the table's own columns, such as quote(A) || '|' ||
        // quote(B), so a column added to the table later is compared without a change here.
        const std::string columns =
            club("Select group_concat('quote(' || name || ')', ' || ''|'' || ') from pragma_table_info('Members')");
        return club("Select " + columns + " from Members Where MembershipNumber = " + std::to_string(number));
    }
    // Each column of a member's row by name, as SQLite quotes it.
    std::map<std::string, std::string> columns(int number) {
        std::map<std::string, std::string> out;
        std::stringstream names(club("Select group_concat(name) from pragma_table_info('Members')"));
        // One query for each column, so that a failed comparison names the column at fault.
        // Quoting keeps Null apart from an empty text and a number apart from the same digits
        // stored as text.
        for (std::string name; std::getline(names, name, ',');)
            out[name] = club("Select quote(" + name + ") from Members Where MembershipNumber = " + std::to_string(number));
        return out;
    }
    // Opens a member, lets change do its part and clicks Update.
    void update(int number, const std::function<void(Form&)>& change) {
        script.onShowModal("frmMember", [change](Form& f) {
            change(f);
            c<CommandButton>(f, "AddOrUpdate")->click();
            // Update hides the dialog once the save has gone through; a refused one would leave it
            // visible.
            EXPECT_FALSE(f.isVisible());
        });
        // Returns after the dialog has closed, so callers can read the file straight away. The
        // pending count on the next line shows that the dialog really came up.
        main().ShowMember(number);
        EXPECT_EQ(script.pending(), 0u);
    }
    NamePicker* list() { return main().memberList(); }
    int indexOf(const std::string& text) {
        for (int i = 0; i < list()->ListCount(); ++i)
            if (list()->ItemText(i) == text) return i;
        return -1;
    }
    // Static, so that the callbacks can use it without capturing the fixture.
    template <class T>
    static T* c(Form& f, const char* name) {
        return f.control<T>(name);
    }
    std::string folder;
};

TEST_F(MemberDialog, ANewMemberTypedInIsListed) {
    script.onShowModal("frmMember", [](Form& f) {
        EXPECT_EQ(c<CommandButton>(f, "AddOrUpdate")->Caption(), "Add");
        // Add is disabled while the names are empty and becomes available further down, once they
        // are typed in.
        EXPECT_FALSE(c<CommandButton>(f, "AddOrUpdate")->isEnabled());
        EXPECT_EQ(c<TextBox>(f, "CurrentHandicap")->Text(), "50%");
        EXPECT_EQ(c<Label>(f, "JoinDate")->Caption(), dz::rt::FormatDate(dz::rt::Today(), "d mmm yyyy"));
        EXPECT_EQ(c<ComboBox>(f, "MemberType")->Text(), "Standard");
        EXPECT_TRUE(c<OptionButton>(f, "oUnknownSex")->Value());
        EXPECT_FALSE(c<QWidget>(f, "SequenceFrame")->isVisible());
        // Typed in small letters on purpose; the row checked at the end must read Cara O'Neill,
        // with the letter after the apostrophe raised too.
        c<TextBox>(f, "FirstName")->setText("cara");
        c<TextBox>(f, "Initials")->setText("j");
        c<TextBox>(f, "Surname")->setText("o'neill");
        // The initial is raised as soon as the text changes, not only when the member is saved.
        EXPECT_EQ(c<TextBox>(f, "Initials")->Text(), "J");
        EXPECT_TRUE(c<CommandButton>(f, "AddOrUpdate")->isEnabled());
        // Four parts between commas, one of them blank. The button turns the commas into line
        // breaks, trims the parts and drops the blank one, which leaves three lines.
        c<TextArea>(f, "Address")->setText("1 High St, , Town,Shire");
        c<CommandButton>(f, "CommasToLf")->click();
        EXPECT_EQ(c<TextArea>(f, "Address")->Text(), "1 High St\r\nTown\r\nShire");
        c<CommandButton>(f, "SetDOBUnknown")->click();
        EXPECT_EQ(c<Label>(f, "DateOfBirth")->Caption(), "Unknown");
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmMember-new");
        c<CommandButton>(f, "AddOrUpdate")->click();
    });
    main().control<CommandButton>("AddNew")->click();
    // Number 6 follows the highest number in the file, 5.
    EXPECT_EQ(club("Select MembershipNumber || ' ' || FirstName || ' ' || LastName from Members Where "
                   "MembershipNumber = 6"),
              "6 Cara O'Neill");
    // Line breaks are not stored as such: each CR LF of the address becomes %c%l in the column.
    EXPECT_EQ(club("Select Address from Members Where MembershipNumber = 6"), "1 High St%c%lTown%c%lShire");
    EXPECT_GE(indexOf("Cara J O'Neill"), 0);
    EXPECT_EQ(script.pending(), 0u);
}

// A dialog that stays loaded keeps its focus where the last use left it:
// after Add, the next new member must start in the first field again.
TEST_F(MemberDialog, AfterAddTheNextNewMemberStartsInTheFirstField) {
    script.onShowModal("frmMember", [](Form& f) {
        c<TextBox>(f, "FirstName")->setText("Cara");
        c<TextBox>(f, "Surname")->setText("Lee");
        // click() alone does not move the focus as a mouse click would, so it is put on the button
        // first. That is the state the next use of the dialog has to recover from.
        c<CommandButton>(f, "AddOrUpdate")->setFocus();
        c<CommandButton>(f, "AddOrUpdate")->click();
    });
    QWidget* focused = nullptr;
    // The second callback for the same form serves the second opening; the two are used in the
    // order they were queued.
    script.onShowModal("frmMember", [&focused](Form& f) {
        focused = f.focusWidget();
        c<CommandButton>(f, "Cancel")->click();
    });
    main().control<CommandButton>("AddNew")->click();
    main().control<CommandButton>("AddNew")->click();
    EXPECT_EQ(script.pending(), 0u);
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(focused->objectName().toStdString(), "MemberNumber");
}

// Tab runs through the fields in the order the dialog's layout reads: the
// name before the nickname, then the numbers and addresses.
TEST_F(MemberDialog, TabRunsThroughTheFieldsAsTheLayoutReads) {
    const std::vector<std::string> expected = {
        "MemberNumber", "Title",     "FirstName", "Initials",     "Surname",     "KnownAs",    "EBUNo",
        "LookUpEBUNo",  "BBOName",   "email",     "HouseID",      "PostCode",    "Address",    "CommasToLf",
        "HomePhone",    "WorkPhone", "MobilePhone", "DOBCalendar", "SetDOBUnknown", "Notes", "JoinCalendar",
        "MemberType",   "PaidCalendar", "DueCalendar", "Amount",   "Paid",        "CurrentHandicap",
        "JoiningHandicap", "SeedDateCalendar", "AddOrUpdate", "Cancel"};
    std::vector<std::string> order;
    script.onShowModal("frmMember", [&](Form& f) {
        QWidget* first = c<QWidget>(f, "MemberNumber");
        QWidget* w = first;
        // Qt's focus chain is a ring, so the walk starts at MemberNumber and ends when it comes
        // round to it. Other widgets are passed over and each name is taken once; a field missing
        // from the chain makes the list shorter and fails the comparison.
        do {
            const std::string name = w->objectName().toStdString();
            if (std::find(expected.begin(), expected.end(), name) != expected.end() &&
                std::find(order.begin(), order.end(), name) == order.end())
                order.push_back(name);
            w = w->nextInFocusChain();
        } while (w && w != first);
        c<CommandButton>(f, "Cancel")->click();
    });
    main().control<CommandButton>("AddNew")->click();
    EXPECT_EQ(order, expected);
}

// The Tab key itself runs through every field in that order and out again:
// the address, many lines long, is left by Tab as every other box is, and
// Shift+Tab comes back into it; Ctrl+Tab types a tab in it.
TEST_F(MemberDialog, TheTabKeyLeavesTheAddressAndReachesEveryField) {
    std::vector<std::string> order;
    std::string address;
    script.onShowModal("frmMember", [&](Form& f) {
        // Without an active window QApplication::focusWidget() is null and the keys would have
        // nowhere to go.
        QApplication::setActiveWindow(&f);
        c<QWidget>(f, "MemberNumber")->setFocus();
        // Sends the key to whichever widget has the focus at that moment, as a keyboard does.
        auto key = [](Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) {
            QTest::keyClick(QApplication::focusWidget(), k, m);
        };
        ASSERT_EQ(QApplication::focusWidget(), c<QWidget>(f, "MemberNumber"));
        order.push_back("MemberNumber");
        // The limit of 80 steps ends the loop if Tab gets stuck in a field or goes round without
        // finding new names.
        for (int step = 0; step < 80 && order.size() < 31; ++step) {
            // Text is typed before Tab is pressed, so a Tab that the address kept for itself would
            // show up in the text read at the end.
            if (QApplication::focusWidget() == c<QWidget>(f, "Address")) QTest::keyClicks(c<TextArea>(f, "Address"), "1 High St");
            key(Qt::Key_Tab);
            QWidget* w = QApplication::focusWidget();
            ASSERT_NE(w, nullptr);
            // The focus can sit on an inner part of a control, so the walk goes up through the
            // parents to the first name not yet listed. The two frames are left out because they
            // only hold other fields.
            for (QWidget* p = w; p && p != &f; p = p->parentWidget()) {
                const std::string name = p->objectName().toStdString();
                if (!name.empty() && std::find(order.begin(), order.end(), name) == order.end() &&
                    name != "PhoneFrame" && name != "SequenceFrame") {
                    order.push_back(name);
                    break;
                }
            }
        }
        c<QWidget>(f, "PostCode")->setFocus();
        key(Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(f, "Address"));
        // On to CommasToLf, so that Shift+Tab has a field after the address to come back from.
        key(Qt::Key_Tab);
        key(Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(f, "Address"));
        // The one way to type a tab here: the focus stays and the character is added, which gives
        // "1 High St\t".
        key(Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), c<QWidget>(f, "Address"));
        address = c<TextArea>(f, "Address")->Text();
        c<CommandButton>(f, "Cancel")->click();
    });
    main().control<CommandButton>("AddNew")->click();
    const std::vector<std::string> expected = {
        "MemberNumber", "Title",     "FirstName", "Initials",     "Surname",     "KnownAs",    "EBUNo",
        "LookUpEBUNo",  "BBOName",   "email",     "HouseID",      "PostCode",    "Address",    "CommasToLf",
        "HomePhone",    "WorkPhone", "MobilePhone", "DOBCalendar"};
    // Only the first 18 fields are compared. A shorter list has to stop the test here, or the
    // range built below would run past its end.
    ASSERT_GE(order.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(order.begin(), order.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_EQ(address, "1 High St\t");
}

TEST_F(MemberDialog, TheArrowsBySurnameStepPastAnnBrownAndSkipRetiredMembers) {
    script.onShowModal("frmMember", [](Form& raw) {
        // The cast is needed for membershipId(), which tells the two Ann Browns apart where the
        // names alone would not.
        auto& f = static_cast<frmMember&>(raw);
        // The main list sorts by first name when the program starts.
        EXPECT_TRUE(c<OptionButton>(f, "SeqFirst")->Value());
        c<OptionButton>(f, "SeqLast")->setValue(true);
        // Changing the sequence must not change the member shown.
        EXPECT_EQ(c<TextBox>(f, "FirstName")->Text(), "Ann");
        c<CommandButton>(f, "NextID")->click();
        EXPECT_EQ(f.membershipId(), 2) << "Brown, Ann K comes after Brown, Ann";
        c<CommandButton>(f, "NextID")->click();
        EXPECT_EQ(f.membershipId(), 3);
        c<CommandButton>(f, "NextID")->click();
        EXPECT_EQ(f.membershipId(), 5) << "the retired Al Cole is skipped";
        // Zed Cole is the last by surname, so there is nothing left to step to. Stepping back goes
        // from 5 to 3, past the retired 4 in this direction as well.
        EXPECT_FALSE(c<CommandButton>(f, "NextID")->isEnabled());
        c<CommandButton>(f, "PreviousID")->click();
        EXPECT_EQ(f.membershipId(), 3);
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmMember-existing");
        c<CommandButton>(f, "Cancel")->click();
    });
    main().ShowMember(1);
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberDialog, TheEBULookUpAsksForOneMatchAndListsSeveral) {
    // One entry fits Bob Brown and two fit Zed Cole, which gives the two ways the look-up can go
    // on: a question, or a list to choose from.
    clubSql(folder, "Insert into EBUMembershipList (EBUNumber, FirstName, LastName, CountyCode, Location) Values "
                    "(111, 'Bob', 'Brown', 'KE', 'Deal'), (222, 'Zed', 'Cole', 'SU', 'Hove'), "
                    "(333, 'Zed', 'Cole', 'LO', 'Bow')");
    script.onShowModal("frmMember", [this](Form& f) {
        script.expectBox("Select this match?", "Bob Brown Deal, KE: 111", vbOK);
        c<CommandButton>(f, "LookUpEBUNo")->click();
        EXPECT_EQ(c<TextBox>(f, "EBUNo")->Text(), "111");
        // The look-up goes by the names in the boxes, not by the stored ones. Nothing typed here
        // is saved, since the dialog ends with Cancel.
        c<TextBox>(f, "FirstName")->setText("Nobody");
        script.expectBox("Member not found",
                         "Nobody Brown not found in last downloaded EBU membership list.\r\n\r\nIf you think this "
                         "person should be in the EBU list, try refreshing the membership list.",
                         vbOK);
        c<CommandButton>(f, "LookUpEBUNo")->click();
        c<CommandButton>(f, "Cancel")->click();
    });
    main().ShowMember(3);
    // Queued before frmMember although it opens from inside it: callbacks are found by the form's
    // name.
    script.onShowModal("frmEBUMatches", [](Form& f) {
        // Sets the choice directly and hides the form, in place of picking a row; the member
        // dialog reads the number from there.
        static_cast<frmEBUMatches&>(f).ChosenEBUNumber = "333";
        f.Hide();
    });
    script.onShowModal("frmMember", [](Form& f) {
        c<CommandButton>(f, "LookUpEBUNo")->click();
        EXPECT_EQ(c<TextBox>(f, "EBUNo")->Text(), "333");
        c<CommandButton>(f, "AddOrUpdate")->click();
    });
    main().ShowMember(5);
    EXPECT_EQ(club("Select EBUNumber from Members Where MembershipNumber = 5"), "333");
    // The 111 accepted for Bob was only in the dialog, and Cancel threw it away.
    EXPECT_EQ(club("Select EBUNumber from Members Where MembershipNumber = 3"), "NULL");
    EXPECT_EQ(script.pending(), 0u);
}

TEST_F(MemberDialog, StrataOfThePlugInAreOffered) {
    script.onShowModal("frmMember", [](Form& f) {
        auto* strata = c<ComboBox>(f, "cbStrata");
        EXPECT_TRUE(strata->isVisible());
        ASSERT_EQ(strata->ListCount(), 5);
        EXPECT_EQ(strata->List(0), "Unknown");
        EXPECT_EQ(strata->List(1), "A");
        EXPECT_EQ(strata->List(4), "D");
        // The position in the list is what gets stored, not the letter: entry 2 is saved as 2.
        strata->setListIndex(2);
        c<CommandButton>(f, "AddOrUpdate")->click();
    });
    main().ShowMember(1);
    EXPECT_EQ(club("Select Stratum from Members Where MembershipNumber = 1"), "2");
}

TEST_F(MemberDialog, AMemberSavedUnchangedKeepsEveryColumn) {
    struct Case {
        const char* what;
        const char* dates; // DateOfJoining, SubsPaid, SubsDue
    };
    const Case cases[] = {
        {"no dates stored", "Null, Null, Null"},
        {"only the date paid stored", "Null, 45000, Null"},
        {"all three dates stored", "44000, 45000, 45365"},
    };
    // Hides the fixture's update() within this test: it always opens member 3 and changes nothing.
    auto update = [this] {
        script.onShowModal("frmMember", [](Form& f) { c<CommandButton>(f, "AddOrUpdate")->click(); });
        main().ShowMember(3);
        EXPECT_EQ(script.pending(), 0u);
    };
    // Gives many columns a value other than the usual one, so that a column the dialog resets on
    // saving would be noticed.
    clubSql(folder, "Update Members Set Title = 'Mr', Sex = 1, Handicap = 52.5, AmountOwing = 12.5, Privacy = 1, "
                    "EBUNumber = '77', KnownAs = 'Bobby' Where MembershipNumber = 3");
    update(); // the row as the dialog writes it
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // "Junior" is no policy's type.
        clubSql(folder, std::string("Update Members Set (DateOfJoining, SubsPaid, SubsDue) = (") + k.dates +
                            "), MemberType = 'Junior' Where MembershipNumber = 3");
        // Taken after the SQL above and before the save, so any difference comes from the dialog
        // alone.
        const std::string before = row(3);
        update();
        EXPECT_EQ(row(3), before);
    }
}

// Rows as other programs and older versions leave them: empty columns, a
// date that does not read, more decimals than the dialog shows, a stratum
// and a type no list offers, a seed dated at or before 2000 (which the
// dialog shows as none) and one dated later without a value.
TEST_F(MemberDialog, ASaveWritesOnlyWhatTheUserChanged) {
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, LastName, Active, Privacy) "
                    "Values (6, 'Nell', 'Nulls', Null, Null)");
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, MiddleInitials, LastName, Title, Sex, DOB, "
                    "Handicap, ParwellSeed, ParwellSeedDate, AmountOwing, DateOfJoining, SubsPaid, SubsDue, "
                    "MemberType, Stratum, UniquenessFlag, Privacy, Notes) Values (7, 'Olga', '', 'Old', 'Rev', 9, "
                    "-36522, 47.125, 44, 35796, 12.345, 30000, 'not a date', 0, 'STANDARD', 7, 5, 0, "
                    "'50% off')");
    // Day 36526 is 1 January 2000 and 36527 the day after, so members 9 and 10 stand on either
    // side of the limit. Member 8 has a later date but no seed.
    clubSql(folder, "Insert into Members (MembershipNumber, FirstName, LastName, Handicap, ParwellSeed, "
                    "ParwellSeedDate, Privacy) Values (8, 'Pat', 'Plain', Null, Null, 40000, 0), "
                    "(9, 'Quin', 'Limit', 52, 44, 36526, 0), (10, 'Rita', 'After', 52, 44.125, 36527, 0)");
    for (int n : {6, 7, 8, 9, 10}) {
        SCOPED_TRACE(n);
        std::map<std::string, std::string> expected = columns(n);
        // First a save without any change. The expected values were read before it and are used
        // again for the second save, where only Privacy may differ.
        update(n, [](Form&) {});
        EXPECT_EQ(columns(n), expected) << "saved unchanged";
        update(n, [](Form& f) { c<CheckBox>(f, "cbPrivacy")->setValue(vbChecked); });
        // Whether the column held Null, as for member 6, or 0, as for the others, a ticked box is
        // stored as 1.
        expected["Privacy"] = "1";
        EXPECT_EQ(columns(n), expected) << "saved with privacy ticked";
    }

    // A seed typed in is dated as the member joined and stored with its
    // date; a changed handicap is stored on its own.
    std::map<std::string, std::string> expected = columns(7);
    update(7, [](Form& f) {
        c<TextBox>(f, "JoiningHandicap")->setText("45");
        // Day 30000, the member's joining date, is 18 February 1982. It takes the place of the
        // 35796 stored before.
        EXPECT_EQ(c<Label>(f, "SeedDate")->Caption(), "18 Feb 1982");
    });
    // The seed is read back as 45.0, a real number, and its date as the whole number 30000. All
    // other columns, the unreadable date included, must be as they were.
    expected["ParwellSeed"] = "45.0";
    expected["ParwellSeedDate"] = "30000";
    EXPECT_EQ(columns(7), expected);
    expected = columns(6);
    // Member 6 has almost nothing but Nulls; storing a handicap must not fill in the rest.
    update(6, [](Form& f) { c<TextBox>(f, "CurrentHandicap")->setText("48.5"); });
    expected["Handicap"] = "48.5";
    EXPECT_EQ(columns(6), expected);
}

TEST_F(MemberDialog, AMembershipNumberPast32BitsIsRefusedAndNothingStored) {
    const std::string members = club("Select group_concat(MembershipNumber) from Members");
    const std::string bob = row(3);
    // -1 stands for a new member, 3 for an existing one, so both ways of saving are covered.
    for (int opened : {-1, 3}) {
        SCOPED_TRACE(opened);
        // The largest signed 32-bit number is 2147483647, so this one does not fit.
        script.expectBox("Membership number too large", "99999999999", vbOK);
        script.onShowModal("frmMember", [](Form& f) {
            // A new member has no name yet, and without one the Add button could not be clicked.
            // Bob already has his.
            if (c<TextBox>(f, "FirstName")->Text().empty()) c<TextBox>(f, "FirstName")->setText("Dee");
            c<TextBox>(f, "MemberNumber")->setText("99999999999");
            c<CommandButton>(f, "AddOrUpdate")->click();
            EXPECT_TRUE(f.isVisible()) << "the dialog stays open";
            c<CommandButton>(f, "Cancel")->click();
        });
        if (opened == -1) main().control<CommandButton>("AddNew")->click();
        else main().ShowMember(opened);
        EXPECT_EQ(script.pending(), 0u);
        EXPECT_EQ(club("Select group_concat(MembershipNumber) from Members"), members);
        EXPECT_EQ(row(3), bob);
    }
}

TEST_F(MemberDialog, AMemberWithoutDatesShowsThemEmpty) {
    clubSql(folder, "Update Members Set DateOfJoining = Null, SubsPaid = 'not a date', SubsDue = Null, "
                    "MemberType = 'Junior' Where MembershipNumber = 3");
    script.onShowModal("frmMember", [](Form& f) {
        // A date that cannot be read is shown just as a missing one is, with no error and no date
        // of today put in its place.
        for (const char* label : {"JoinDate", "PaidDate", "DueDate"}) EXPECT_EQ(c<Label>(f, label)->Caption(), "");
        // The type has no policy, but it is shown all the same; otherwise the save below would
        // replace it.
        EXPECT_EQ(c<ComboBox>(f, "MemberType")->Text(), "Junior");
        dz::forms::testing::saveScreenshot(&f, "Tallyhall/frmMember-no-dates");
        c<CommandButton>(f, "NextID")->click(); // saves, then shows Zed Cole
        EXPECT_EQ(c<ComboBox>(f, "MemberType")->Text(), "Standard");
        for (int i = 0; i < c<ComboBox>(f, "MemberType")->ListCount(); ++i)
            EXPECT_NE(c<ComboBox>(f, "MemberType")->List(i), "Junior") << "another member's type is not offered";
        c<CommandButton>(f, "Cancel")->click();
    });
    main().ShowMember(3);
    // The unreadable text is still there after the save made by the arrow, and neither Null has
    // turned into a date or an empty text.
    EXPECT_EQ(club("Select quote(DateOfJoining) || quote(SubsPaid) || quote(SubsDue) || MemberType from Members "
                   "Where MembershipNumber = 3"),
              "NULL'not a date'NULLJunior");
    EXPECT_EQ(script.pending(), 0u);
}

} // namespace
