// The name list: order of entries, indexes that follow their entry, the
// host's look-ups, and the mouse and key events the hosts rely on.
#include "platform/outside/NamePicker/NamePicker.h"

#include "platform/forms/testing/ScriptedResponder.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The application exists before the fixture's widget.
struct WithApplication {
    WithApplication() { dz::forms::testing::ensureApplication(); }
};

// Bases are built before members, so the WithApplication base has run by the time the picker is
// constructed; a Qt widget cannot be made without an application. GoogleTest builds a new fixture
// for each test, so no entries or selection carry over.
class NamePickerTest : public ::testing::Test, private WithApplication {
protected:
    void SetUp() override {
        // The height is worked out from the font, so that how many entries fit does not hang on
        // the machine: a font height of 16 gives 10 * (16 + 2) + 4 = 184 pixels. The letter-tab
        // test needs 8 entries to fit and 48 not to.
        picker.resize(200, 10 * (picker.fontMetrics().height() + 2) + 4);
        picker.show();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> out;
        for (int i = 0; i < picker.ListCount(); ++i) out.push_back(picker.ItemText(i));
        return out;
    }
    // The click goes to the viewport, which receives the mouse events of a scroll area. The entry
    // must be in view for its centre to be hit; the tests that call this hold two entries at the
    // time.
    void click(int index, Qt::MouseButton button = Qt::LeftButton) {
        QTest::mouseClick(picker.viewport(), button, {}, picker.itemRect(index).center());
    }
    NamePicker picker;
};

// Each row is added in the order of its first list and must read back as its second. Accents do
// not count either: Émile stands between Eamon and éric, as e-m comes between e-a and e-r. In the
// O names the blank comes before the apostrophe, and that before a letter.
TEST_F(NamePickerTest, EntriesStandInTextOrderWithoutRegardToCase) {
    struct Case {
        std::vector<std::string> added;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {{"Smith, John", "adams, Eve", "Brown, Al"}, {"adams, Eve", "Brown, Al", "Smith, John"}},
        {{"bob", "Bob", "BOB", "alice"}, {"alice", "bob", "Bob", "BOB"}}, // equal texts keep the order added
        {{"Émile", "eve", "Zoe", "éric", "Eamon"}, {"Eamon", "Émile", "éric", "eve", "Zoe"}},
        {{"O'Neill", "Oak", "O Brien"}, {"O Brien", "O'Neill", "Oak"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        picker.Clear();
        for (size_t i = 0; i < c.added.size(); ++i) picker.AddName(c.added[i], static_cast<int>(i) + 1, 50);
        EXPECT_EQ(texts(), c.shown);
    }
}

TEST_F(NamePickerTest, LookUpsAnswerByIndexAndByNumber) {
    picker.AddName("Carol", 30, 48.5);
    picker.AddName("Alan", 10, 52);
    picker.AddPairName("Alan & Carol", 10, "Alan", 30, "Carol", 50.25);
    EXPECT_EQ(texts(), (std::vector<std::string>{"Alan", "Alan & Carol", "Carol"}));
    EXPECT_EQ(picker.ItemData(0), 10);
    EXPECT_EQ(picker.ItemData(2), 30);
    EXPECT_DOUBLE_EQ(picker.ItemHandicap(2), 48.5);
    EXPECT_TRUE(picker.IsPair(1));
    EXPECT_EQ(picker.IndexOfData(30), 2);
    EXPECT_EQ(picker.IndexOfData(10), 0); // the member entry, not the pair's first player
    EXPECT_EQ(picker.IndexOfData(99), -1);
    // Three entries stand at 0 to 2, so 3 is one past the end and -1 lies before the start: an
    // index outside the list is answered with an empty text or the number 0, not with an error.
    EXPECT_EQ(picker.ItemText(3), "");
    EXPECT_EQ(picker.ItemData(-1), 0);
    EXPECT_EQ(picker.ItemRetired(0), 0);
    picker.setItemRetired(2, 1);
    EXPECT_EQ(picker.ItemRetired(2), 1);
    EXPECT_EQ(picker.ItemRetired(0), 0);
}

// Selection and context are given out as indexes but belong to entries. Adam sorts before Mary and
// Zak, so adding him moves the selected Zak from 1 to 2 and the context entry Mary from 0 to 1.
TEST_F(NamePickerTest, SelectionAndContextFollowTheirEntryWhenOthersAreAddedInFront) {
    picker.AddName("Mary", 2, 50);
    picker.AddName("Zak", 3, 50);
    int selectedNumber = 0;
    QObject::connect(&picker, &NamePicker::ItemSelected,
                     [&](const std::string&, std::int32_t n, double) { selectedNumber = n; });
    click(1);
    EXPECT_EQ(picker.SelectedIndex(), 1);
    EXPECT_EQ(selectedNumber, 3);
    click(0, Qt::RightButton);
    EXPECT_EQ(picker.ContextIndex(), 0);
    picker.AddName("Adam", 1, 50);
    EXPECT_EQ(picker.SelectedIndex(), 2);
    EXPECT_EQ(picker.ContextIndex(), 1);
    EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), "Zak");
    picker.Clear();
    EXPECT_EQ(picker.SelectedIndex(), -1);
    EXPECT_EQ(picker.ContextIndex(), -1);
    EXPECT_EQ(picker.ListCount(), 0);
}

// The handlers write to one log that is compared as a whole at the end, so a missing event, an
// extra one or a wrong order fails. Members and pairs raise different events for the same gesture.
TEST_F(NamePickerTest, MouseRaisesTheEventsTheHostsHandle) {
    picker.AddName("Alan", 10, 52);
    picker.AddPairName("Alan & Carol", 10, "Alan", 30, "Carol", 50.25);
    std::vector<std::string> log;
    QObject::connect(&picker, &NamePicker::ItemRightClick,
                     [&](int x, int y, const std::string& name, std::int32_t n, double h) {
                         log.push_back("ItemRightClick " + name + " " + std::to_string(n));
                         EXPECT_EQ(picker.itemRect(0).contains(x, y), true);
                     });
    QObject::connect(&picker, &NamePicker::PairRightClick,
                     [&](int, int, const std::string& name, std::int32_t p1, const std::string& n1, std::int32_t p2,
                         const std::string& n2, double) {
                         log.push_back("PairRightClick " + name + " " + std::to_string(p1) + n1 + std::to_string(p2) + n2);
                     });
    QObject::connect(&picker, &NamePicker::BlankRightClick, [&](int x, int y) {
        log.push_back("BlankRightClick");
        EXPECT_GT(y, picker.itemRect(1).bottom());
    });
    QObject::connect(&picker, &NamePicker::ItemDoubleClick,
                     [&](const std::string& name, std::int32_t n, double) { log.push_back("ItemDoubleClick " + name); });
    QObject::connect(&picker, &NamePicker::PairDoubleClick,
                     [&](const std::string& name, std::int32_t, const std::string&, std::int32_t, const std::string&,
                         double) { log.push_back("PairDoubleClick " + name); });

    click(1); // select the pair
    click(0, Qt::RightButton);
    EXPECT_EQ(picker.SelectedIndex(), 1) << "a right click does not move the selection";
    EXPECT_EQ(picker.ContextIndex(), 0);
    click(1, Qt::RightButton);
    QTest::mouseClick(picker.viewport(), Qt::RightButton, {}, QPoint(10, picker.itemRect(1).bottom() + 20));
    EXPECT_EQ(picker.ContextIndex(), 1) << "a blank right click leaves the context entry";
    QTest::mouseDClick(picker.viewport(), Qt::LeftButton, {}, picker.itemRect(0).center());
    QTest::mouseDClick(picker.viewport(), Qt::LeftButton, {}, picker.itemRect(1).center());
    QTest::mouseDClick(picker.viewport(), Qt::LeftButton, {}, QPoint(10, picker.itemRect(1).bottom() + 20));
    EXPECT_EQ(log, (std::vector<std::string>{"ItemRightClick Alan 10", "PairRightClick Alan & Carol 10Alan30Carol",
                                             "BlankRightClick", "ItemDoubleClick Alan", "PairDoubleClick Alan & Carol"}));
}

// Traced: Down with nothing selected takes entry 0, End goes to entry 3 (Dot), Up to 2 (Cal), and
// Return raises ItemDoubleClick for it. The first character serves as the number, 65 for Ann.
TEST_F(NamePickerTest, KeysMoveTheSelectionAndEnterActsAsADoubleClick) {
    for (const char* n : {"Ann", "Bea", "Cal", "Dot"}) picker.AddName(n, n[0], 50);
    std::string opened;
    QObject::connect(&picker, &NamePicker::ItemDoubleClick,
                     [&](const std::string& name, std::int32_t, double) { opened = name; });
    QTest::keyClick(&picker, Qt::Key_Down);
    EXPECT_EQ(picker.SelectedIndex(), 0);
    QTest::keyClick(&picker, Qt::Key_End);
    EXPECT_EQ(picker.SelectedIndex(), 3);
    QTest::keyClick(&picker, Qt::Key_Up);
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(opened, "Cal");
}

// LetterTabsWanted is raised when the answer changes, not for each entry added. The first 8
// entries fit and raise nothing, the next 40 raise a single true on the way to 48, and Clear
// raises a single false.
TEST_F(NamePickerTest, LetterTabsAreWantedWhileTheEntriesDoNotFit) {
    std::vector<bool> asked;
    QObject::connect(&picker, &NamePicker::LetterTabsWanted, [&](bool show) { asked.push_back(show); });
    for (int i = 0; i < 8; ++i) picker.AddName(std::string(1, static_cast<char>('A' + i)), i, 50);
    EXPECT_TRUE(asked.empty());
    for (int i = 0; i < 40; ++i) picker.AddName("M" + std::to_string(100 + i), 100 + i, 50);
    EXPECT_EQ(asked, std::vector<bool>{true});
    picker.Clear();
    EXPECT_EQ(asked, (std::vector<bool>{true, false}));
}

TEST_F(NamePickerTest, GoToLetterBringsTheFirstEntryUnderItToTheTop) {
    // Every second letter from A to Y gets three entries, 13 * 3 = 39 in all. The numbers are 10 *
    // letter + i, 650 to 652 for A and then 670 for C, so no two entries share one.
    for (char c = 'A'; c <= 'Z'; c += 2)
        for (int i = 0; i < 3; ++i) picker.AddName(std::string(1, c) + "name" + std::to_string(i), c * 10 + i, 50);
    // The lower-case g finds the G entries. A, C and E stand before them with three each, so
    // Gname0 is entry 9, and enough entries follow for it to be scrolled right to the top.
    picker.GoToLetter("g");
    EXPECT_EQ(picker.ItemText(picker.TopIndex()), "Gname0");
    picker.GoToLetter("H"); // no H: the next entry after it
    EXPECT_EQ(picker.ItemText(picker.TopIndex()).substr(0, 1), "I");
    picker.GoToLetter("A");
    EXPECT_EQ(picker.TopIndex(), 0);
}

// A typed letter scrolls to its first entry and selects it as well. Eight letters stand before Q,
// so Qname0 is entry 24; with 15 entries from there to the end it can still reach the top of the
// view.
TEST_F(NamePickerTest, ALetterKeyBringsItsFirstEntryIntoViewAndSelectsIt) {
    for (char c = 'A'; c <= 'Z'; c += 2)
        for (int i = 0; i < 3; ++i) picker.AddName(std::string(1, c) + "name" + std::to_string(i), c * 10 + i, 50);
    std::vector<std::int32_t> selected;
    QObject::connect(&picker, &NamePicker::ItemSelected,
                     [&](const std::string&, std::int32_t number, double) { selected.push_back(number); });
    std::string opened;
    QObject::connect(&picker, &NamePicker::ItemDoubleClick,
                     [&](const std::string& name, std::int32_t, double) { opened = name; });
    QTest::keyClick(&picker, Qt::Key_Q);
    EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), "Qname0");
    EXPECT_EQ(picker.TopIndex(), picker.SelectedIndex());
    EXPECT_EQ(selected, std::vector<std::int32_t>{'Q' * 10});
    QTest::keyClick(&picker, Qt::Key_Return);
    EXPECT_EQ(opened, "Qname0");
    QTest::keyClick(&picker, Qt::Key_Z, Qt::NoModifier); // no entry under Z: the selection stays
    EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), "Qname0");
    EXPECT_EQ(selected, std::vector<std::int32_t>{'Q' * 10});
}

// Each press of the same letter goes on to the next entry under it, and
// after the last of them back to the first; the selection never leaves the
// letter's entries, and a letter that no entry starts with moves nothing.
TEST_F(NamePickerTest, TheSameLetterAgainMovesToTheNextEntryUnderIt) {
    for (const char* n : {"Abel", "Bell", "Brown", "Burns", "Émile", "Evans", "Ford", "Young"})
        picker.AddName(n, static_cast<std::int32_t>(picker.ListCount() + 1), 50);
    std::vector<std::string> seen;
    QObject::connect(&picker, &NamePicker::ItemSelected,
                     [&](const std::string& name, std::int32_t, double) { seen.push_back(name); });
    struct Step {
        char letter;
        Qt::KeyboardModifiers modifiers;
        const char* selected;
    };
    const Step steps[] = {
        {'B', Qt::NoModifier, "Bell"},   {'B', Qt::NoModifier, "Brown"}, {'B', Qt::ShiftModifier, "Burns"},
        {'B', Qt::NoModifier, "Bell"},   // after the last under B: the first again
        {'Z', Qt::NoModifier, "Bell"},   // past every entry: nothing moves
        {'C', Qt::NoModifier, "Bell"},   // between B and E, no entry: nothing moves
        {'E', Qt::NoModifier, "Émile"},  {'E', Qt::NoModifier, "Evans"}, {'E', Qt::NoModifier, "Émile"},
        {'F', Qt::NoModifier, "Ford"},   {'F', Qt::NoModifier, "Ford"}, // the only one under F
        {'Y', Qt::NoModifier, "Young"},  {'A', Qt::NoModifier, "Abel"},
    };
    for (const Step& step : steps) {
        QTest::keyClick(&picker, step.letter, step.modifiers);
        ASSERT_GE(picker.SelectedIndex(), 0) << step.letter;
        EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), step.selected) << "after " << step.letter;
    }
    // Thirteen keys give ten events: Z and C find no entry, and the second F comes back to Ford,
    // which is already selected, so these three raise none.
    EXPECT_EQ(seen, (std::vector<std::string>{"Bell", "Brown", "Burns", "Bell", "Émile", "Evans", "Émile", "Ford",
                                               "Young", "Abel"}));
}

// A held letter key repeats: each repeat is one more step through the
// entries under it, and a letter with none under it leaves an empty
// selection empty.
TEST_F(NamePickerTest, AHeldLetterKeyStepsThroughItsEntries) {
    for (const char* n : {"Dale", "Dean", "Dunn", "Kerr"})
        picker.AddName(n, static_cast<std::int32_t>(picker.ListCount() + 1), 50);
    QTest::keyClick(&picker, Qt::Key_M);
    EXPECT_EQ(picker.SelectedIndex(), -1);
    QTest::keyPress(&picker, Qt::Key_D);
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the press as an auto-repeat. From Dale, selected by the first
        // press, the three repeats go to Dean, to Dunn and back to Dale.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_D, Qt::NoModifier, "d", true);
        QApplication::sendEvent(&picker, &repeat);
    }
    QTest::keyRelease(&picker, Qt::Key_D);
    EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), "Dale"); // four steps through three entries
}

TEST_F(NamePickerTest, RetiredEntriesAreDrawnInTheRetiredColour) {
    picker.AddName("Active Member", 1, 50);
    picker.AddName("Retired Member", 2, 50);
    picker.setItemRetired(1, 1);
    picker.setRetiredColour(0x0000C0); // red, in the Windows colour order
    // The viewport is grabbed rather than the whole picker, so that the pixels of the image have
    // the same coordinates as itemRect.
    const QImage shot = picker.viewport()->grab().toImage();
    // One pixel of exactly this colour is enough. Blended pixels at the edges of letters do not
    // match, so some must be drawn in the full colour. QRect counts bottom() and right() as
    // inside.
    auto hasColour = [&](const QRect& r, QColor colour) {
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                if (shot.pixelColor(x, y) == colour) return true;
        return false;
    };
    EXPECT_TRUE(hasColour(picker.itemRect(1), QColor(0xC0, 0, 0)));
    EXPECT_FALSE(hasColour(picker.itemRect(0), QColor(0xC0, 0, 0)));
    dz::forms::testing::saveScreenshot(&picker, "platform/NamePicker");
}

} // namespace

// A mixed list: case, accents, blanks and apostrophes, equal texts and
// equal keys (texts that differ only in case or accents), members and
// pairs, in no order; every entry with a number of its own.
std::vector<std::string> mixedNames(int count) {
    const char* firsts[] = {"Émile", "emile", "EMILE", "Eve", "eve", "Éric", "O'Neill", "O Brien", "Oak", "Zoë",
                            "zoe", "Zoe", "al", "Al", "Ål", "Ann-Marie", "ann marie", "Ñuño", "nuno", "SSen"};
    const char* lasts[] = {"Smith", "smith", "SMITH", "Lee", "Lée", "lee", "d'Arcy", "D Arcy", "Darcy", ""};
    std::vector<std::string> names;
    // A fixed seed makes the list the same in every run, so a failure can be repeated. The
    // arithmetic is unsigned, where wrapping round is well defined.
    unsigned state = 12345;
    for (int i = 0; i < count; ++i) {
        state = state * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after short cycles, so the lowest eight
        // are dropped.
        const unsigned r = state >> 8;
        // Ten last and twenty first names give at most 200 texts without a second name, so a list
        // of 3000 holds many equal ones and puts the order of ties to the test. The empty last
        // name gives texts that start with a comma.
        std::string name = lasts[r % std::size(lasts)];
        name += ", ";
        name += firsts[(r / 16) % std::size(firsts)];
        // Only the text gets the second name here; the caller decides from the position whether an
        // entry is added as a pair, so the two vary apart.
        if (r % 7 == 0) name += " & " + std::string(firsts[(r / 512) % std::size(firsts)]);
        names.push_back(name);
    }
    return names;
}

// Two lists take the same entries, one read after each entry and one only after the fill, and must
// agree place by place. Numbers are compared rather than texts, because equal texts in the wrong
// order would show only there.
TEST_F(NamePickerTest, AWholeFillStandsInTheOrderOfEntriesPlacedOneByOne) {
    const std::vector<std::string> names = mixedNames(3000);
    // Placed one by one: the list read after each entry is added.
    NamePicker oneByOne;
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Every seventh entry is a pair. The second number, 90000, is shared by the pairs but lies
        // clear of the entries' own numbers, 1 to 3000.
        if (i % 7 == 0) oneByOne.AddPairName(names[i], static_cast<int>(i) + 1, "a", 90000, "b", 40);
        else oneByOne.AddName(names[i], static_cast<int>(i) + 1, 40);
        ASSERT_EQ(oneByOne.ListCount(), static_cast<int>(i) + 1);
        (void)oneByOne.ItemText(0);
    }
    // The same entries filled in one go and read at the end.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i % 7 == 0) picker.AddPairName(names[i], static_cast<int>(i) + 1, "a", 90000, "b", 40);
        else picker.AddName(names[i], static_cast<int>(i) + 1, 40);
    }
    ASSERT_EQ(picker.ListCount(), oneByOne.ListCount());
    int differences = 0;
    for (int i = 0; i < picker.ListCount(); ++i) {
        // The second condition is reached only on a mismatch, so differences counts them all while
        // only the first five are reported; the total is checked after the loop.
        if (picker.ItemData(i) != oneByOne.ItemData(i) && differences++ < 5) {
            ADD_FAILURE() << "at " << i << ": " << picker.ItemText(i) << " #" << picker.ItemData(i) << " against "
                          << oneByOne.ItemText(i) << " #" << oneByOne.ItemData(i);
        }
        if (!picker.IsPair(i)) EXPECT_EQ(picker.IndexOfData(picker.ItemData(i)), i);
    }
    EXPECT_EQ(differences, 0);

    // More entries after a read go to their places too, and the selection
    // follows its entry.
    picker.setSelectedIndex(picker.IndexOfData(2));
    const std::string selected = picker.ItemText(picker.SelectedIndex());
    // The additions aim at the awkward places: a leading comma, the very end (zzz), and texts that
    // differ from others only in case. The numbers 5000 to 5005 are still free.
    const std::vector<std::string> more = {"A", "zzz", "Lee, Eve", "lee, eve", ", Al", "Émile"};
    for (std::size_t i = 0; i < more.size(); ++i) {
        picker.AddName(more[i], 5000 + static_cast<int>(i), 40);
        oneByOne.AddName(more[i], 5000 + static_cast<int>(i), 40);
        (void)oneByOne.ItemText(0);
    }
    ASSERT_EQ(picker.ListCount(), oneByOne.ListCount());
    for (int i = 0; i < picker.ListCount(); ++i) ASSERT_EQ(picker.ItemData(i), oneByOne.ItemData(i)) << "at " << i;
    EXPECT_EQ(picker.ItemText(picker.ListCount() - 1), "zzz");
    EXPECT_EQ(picker.ItemData(picker.SelectedIndex()), 2);
    EXPECT_EQ(picker.ItemText(picker.SelectedIndex()), selected);
}
