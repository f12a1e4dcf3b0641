// The manager's shared procedures, without windows: tables of the cases that
// the windows and reports rely on.
#include "Tallyhall/globals/Globals.h"

#include "platform/com/Creation.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"
#include "shared/Registry.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Rows of equal height that start at 0, so row 2 runs from 480 to 720. A test sets mouseRow
// itself; it is not worked out from a Y.
struct FakeGrid {
    int mouseRow = 0;
    int rows = 0;
    int rowHeight = 240;
    int MouseRow() const { return mouseRow; }
    int Rows() const { return rows; }
    int RowPos(int row) const { return row * rowHeight; }
    int RowHeight(int) const { return rowHeight; }
};

struct FakeList {
    std::vector<std::int32_t> data;
    int index = -1;
    // Counts the calls of setListIndex, so that a test can tell a selection left alone from one
    // set again to the same index.
    int clicks = 0;
    int ListCount() const { return static_cast<int>(data.size()); }
    // at() throws for an index outside the list, so a search that ran past the end would fail the
    // test and not read stray memory.
    std::int32_t ItemData(int i) const { return data.at(static_cast<size_t>(i)); }
    int ListIndex() const { return index; }
    void setListIndex(int i) {
        index = i;
        ++clicks;
    }
};

struct FakeBox {
    std::string text;
    void setText(std::string_view t) { text = std::string(t); }
};

TEST(Globals, GridMouseRowIsMinusOneBelowTheLastRow) {
    struct Case {
        int mouseRow, rows;
        std::int16_t y;
        std::int16_t expected;
    };
    // The bottom edge still belongs to the row: row 3 ends at 3 * 240 + 240 = 960, so a Y of 960
    // gives 3 and 1000 gives -1. In the last two cases the row number alone decides, before any
    // position is asked for.
    const Case cases[] = {
        {2, 4, 600, 2},    // inside row 2 (480..720)
        {2, 4, 720, 2},    // on its bottom edge
        {3, 4, 1000, -1},  // the blank area under the last row (bottom 960)
        {3, 4, 960, 3},
        {0, 4, 10, 0},
        {4, 4, 1000, -1},  // MouseRow not below Rows
        {0, 0, 0, -1},     // an empty grid
    };
    for (const auto& c : cases) {
        // The braces fill mouseRow and rows in the order FakeGrid declares them, and rowHeight
        // keeps its 240; reordering those members would change the cases.
        FakeGrid g{c.mouseRow, c.rows};
        EXPECT_EQ(GridMouseRow(g, c.y), c.expected) << c.mouseRow << " " << c.y;
    }
}

TEST(Globals, SelectItemByDataTakesTheFirstMatchAndLeavesTheSelectionOtherwise) {
    // The value 7 stands at indexes 1 and 2 and the selection starts at 0, so an index of 1
    // afterwards shows that the first match was taken.
    FakeList list{{5, 7, 7, 9}, 0};
    EXPECT_TRUE(SelectItemByData(list, 7));
    EXPECT_EQ(list.index, 1);
    EXPECT_FALSE(SelectItemByData(list, 8));
    EXPECT_EQ(list.index, 1);
    // Two searches but one click: the search for 8 never called setListIndex.
    EXPECT_EQ(list.clicks, 1);
    EXPECT_EQ(SelectedItemData(list, -1), 7);
    list.index = -1;
    EXPECT_EQ(SelectedItemData(list, -1), -1);
    FakeList empty;
    // With no items the loop has nothing to compare, so even 0, a likely default value, is not
    // found.
    EXPECT_FALSE(SelectItemByData(empty, 0));
}

TEST(Globals, PercentageAndNumberTexts) {
    FakeBox box;
    ShowPercentage(box, 48.5);
    EXPECT_EQ(box.text, "48.50%");
    EXPECT_EQ(PercentageText(50), "50.00%");
    EXPECT_EQ(PercentageText(52.666), "52.67%");
    EXPECT_EQ(MemberNoText(0), "Non member");
    // Only 0 means a non member; a negative number is shown as it is.
    EXPECT_EQ(MemberNoText(-1), "-1");
    EXPECT_EQ(MemberNoText(123456), "123456");
    EXPECT_EQ(NumberKey(5), "N5");
}

TEST(Globals, PluralText) {
    struct Case {
        std::int16_t count;
        bool withCount;
        const char* expected;
    };
    // The singular goes with exactly 1, so both 0 and -1 take the plural, with or without the
    // count in front.
    const Case cases[] = {
        {0, true, "0 members"}, {1, true, "1 member"}, {2, true, "2 members"},
        {1, false, "member"},   {-1, true, "-1 members"}, {0, false, "members"},
    };
    for (const auto& c : cases) EXPECT_EQ(PluralText(c.count, "member", "members", c.withCount), c.expected);
}

TEST(Globals, HexDigitsOfTheLowByte) {
    // Higher bits are dropped, so 0x1F0 gives F0, and -1, with all its bits set, gives FF. 0x0A
    // and 0 show that the leading zero is kept.
    const std::pair<std::int32_t, const char*> bytes[] = {
        {0x18, "18"}, {0xFF, "FF"}, {0x1F0, "F0"}, {0, "00"}, {-1, "FF"}, {0x0A, "0A"}};
    for (const auto& [v, text] : bytes) EXPECT_EQ(HexByte(v), text) << v;
    EXPECT_EQ(HexDigit(9), "9");
    EXPECT_EQ(HexDigit(10), "A");
    EXPECT_EQ(HexDigit(0x1F), "F");
}

TEST(Globals, JoinWithBlankIsBlankEmptyAndEbuTexts) {
    EXPECT_EQ(JoinWithBlank("Club", "Pairs"), "Club Pairs");
    EXPECT_EQ(JoinWithBlank("", "Pairs"), "Pairs");
    EXPECT_EQ(JoinWithBlank("Club", ""), "Club");
    EXPECT_TRUE(IsBlank("   "));
    EXPECT_TRUE(IsBlank(""));
    EXPECT_FALSE(IsBlank(" x "));
    EXPECT_TRUE(IsEBU("ebu"));
    EXPECT_TRUE(IsEBU("EBU"));
    // Case is ignored but blanks are not, so an acronym has to be trimmed before it is passed in.
    EXPECT_FALSE(IsEBU("EBU "));
    EXPECT_TRUE(StartsWithWhitespace(""));
    EXPECT_TRUE(StartsWithWhitespace("\tx"));
    EXPECT_TRUE(StartsWithWhitespace("\r\nx"));
    // Only the first character counts; the blank at the end makes no difference.
    EXPECT_FALSE(StartsWithWhitespace("x "));
}

TEST(Globals, OrdinalDateHtml) {
    EXPECT_EQ(OrdinalDateHtml(dz::rt::DateSerial(2024, 3, 3)), "3<sup><small>rd</small></sup> Mar 2024");
    // 11 takes "th" although it ends in 1, while 22 below follows its last digit and takes "nd".
    EXPECT_EQ(OrdinalDateHtml(dz::rt::DateSerial(2023, 12, 11)), "11<sup><small>th</small></sup> Dec 2023");
    EXPECT_EQ(OrdinalDateHtml(dz::rt::DateSerial(2023, 1, 22)), "22<sup><small>nd</small></sup> Jan 2023");
}

TEST(Globals, ComparePlayersBySurnameThenFirstNameThenInitials) {
    auto player = [](const char* first, const char* initials, const char* last) {
        cPlayerDetails p;
        p.SetNameComponents(first, initials, last);
        return p;
    };
    EXPECT_EQ(ComparePlayers(player("Zed", "", "Adams"), player("Al", "", "Brown")), -1);
    // The surnames tie because case is ignored, so the first names decide: Bob comes after Al,
    // which gives 1. The next check ties on both names and falls through to the initials.
    EXPECT_EQ(ComparePlayers(player("Bob", "", "smith"), player("Al", "", "Smith")), 1);
    EXPECT_EQ(ComparePlayers(player("Al", "B", "Smith"), player("al", "C", "SMITH")), -1);
    EXPECT_EQ(ComparePlayers(player("Al", "b", "Smith"), player("AL", "B", "smith")), 0);
}

TEST(Globals, FullAddress) {
    struct Case {
        const char* house;
        const char* address;
        const char* postcode;
        const char* expected;
    };
    // A house id that is a number is followed by a blank, a name by a line break. Each part is
    // trimmed first, so " 7 " joins as "7" and a postcode of one blank adds no line.
    const Case cases[] = {
        {"12", "High Street", "AB1 2CD", "12 High Street\r\nAB1 2CD"},
        {"Rose Cottage", "High Street", "AB1 2CD", "Rose Cottage\r\nHigh Street\r\nAB1 2CD"},
        {"12", "12 High Street AB1 2CD", "AB1 2CD", "12 High Street AB1 2CD"},  // both already there
        {" 7 ", "  Mill Lane  ", "", "7 Mill Lane"},
        {"", "Mill Lane", " ", "Mill Lane"},
        {"", "", "", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FullAddress(c.house, c.address, c.postcode), c.expected) << c.address;
}

TEST(Globals, SplitHouseAndPostcode) {
    struct Case {
        const char* input;
        bool answer;
        const char* house;
        const char* address;
        const char* postcode;
    };
    // Three is the longest group a postcode may have, so XAB1 2CD is taken out and ABCD1 2CD
    // stays. A tab separates words as a blank does. The address may end up empty: "The Mill" is
    // all house id and still answers true, whereas the single word "Cottage" answers false.
    const Case cases[] = {
        {"12 High Street Newtown AB1 2CD", true, "12", "High Street Newtown", "AB1 2CD"},
        {"The Old Mill Lane", true, "The Old", "Mill Lane", ""},
        {"the Old Mill Lane", true, "the Old", "Mill Lane", ""},
        {"1 Palace Road SW1A 1AA", true, "1", "Palace Road SW1A 1AA", ""}, // outward code ends in a letter
        {"Cottage", false, "Cottage", "", ""},
        {"  Cottage  ", false, "Cottage", "", ""},
        {"4\tStation Road\tM14 5RQ", true, "4", "Station Road", "M14 5RQ"},
        {"9 Bank St AB12CD", true, "9", "Bank St AB12CD", ""},             // no blank before the inward code
        {"9 Bank St ABCD1 2CD", true, "9", "Bank St ABCD1 2CD", ""},       // four outward letters
        {"9 Bank St XAB1 2CD", true, "9", "Bank St", "XAB1 2CD"},
        {"9 AB1 2CD", true, "9", "", "AB1 2CD"},
        {"The Mill", true, "The Mill", "", ""},
    };
    for (const auto& c : cases) {
        // Both outputs start as "old", so the cases that expect an empty postcode prove that it is
        // cleared and not merely left alone.
        std::string address = c.input, house = "old", postcode = "old";
        EXPECT_EQ(SplitHouseAndPostcode(address, house, postcode), c.answer) << c.input;
        EXPECT_EQ(house, c.house) << c.input;
        EXPECT_EQ(address, c.address) << c.input;
        EXPECT_EQ(postcode, c.postcode) << c.input;
    }
}

TEST(Globals, TakeTrailingLettersAndDigits) {
    // Each call shortens t for the next, so the order matters: "Road 12ab" becomes "Road 12" and
    // then "Road ". The blank at the end then stops both procedures, and the text stays as it is.
    std::string t = "Road 12ab";
    EXPECT_EQ(TakeTrailingLetters(t), "ab");
    EXPECT_EQ(t, "Road 12");
    EXPECT_EQ(TakeTrailingDigits(t), "12");
    EXPECT_EQ(t, "Road ");
    EXPECT_EQ(TakeTrailingDigits(t), "");
    EXPECT_EQ(TakeTrailingLetters(t), "");
    EXPECT_EQ(t, "Road ");
    std::string accented = "Café";
    EXPECT_EQ(TakeTrailingLetters(accented), ""); // only A to Z count
}

// GoogleTest builds a new fixture object for each test, so each one has its own TempPrefix, made
// before the test body runs and destroyed after it.
class GlobalsWithPrefix : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
};

TEST_F(GlobalsWithPrefix, UserValueWinsOverTheMachineValueOverTheDefault) {
    // The sources are filled from the weakest to the strongest. The machine's value has to be
    // checked before the user's is written, since the user's value would hide it.
    EXPECT_EQ(GetUserOrMachineString("Software\\Hobbleton\\Test", "Printer", "none"), "none");
    ASSERT_TRUE(Registry::SetRegString(Registry::HKEY_LOCAL_MACHINE, "Software\\Hobbleton\\Test", "Printer", "M"));
    EXPECT_EQ(GetUserOrMachineString("Software\\Hobbleton\\Test", "Printer", "none"), "M");
    ASSERT_TRUE(Registry::SetRegString(Registry::HKEY_CURRENT_USER, "Software\\Hobbleton\\Test", "Printer", "U"));
    EXPECT_EQ(GetUserOrMachineString("Software\\Hobbleton\\Test", "Printer", "none"), "U");
}

TEST_F(GlobalsWithPrefix, GoverningBodyCalculatorFallsBackToTheDefault) {
    // The plug-in is registered before the cMPCalculators object is made, and the count of 1
    // confirms that the object found it.
    ASSERT_EQ(dz::com::registerLibrary(DOZADI_EBU_PLUGIN, false).exitCode, 0);
    g_cMPCalculators = std::make_unique<cMPCalculators>();
    ASSERT_EQ(g_cMPCalculators->count(), 1);
    EXPECT_EQ(GoverningBodyCalculator().get("Acronym").toString(), "EBU");
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "ebu");
    EXPECT_EQ(GoverningBodyCalculator().get("Acronym").toString(), "EBU");
    // The one plug-in here does not answer "WBF", so this reaches the fallback, which must be a
    // real object and not Nothing.
    Registry::SetRegString(Registry::HKEY_CURRENT_USER, kRosteryKey, "Governing Body", "WBF");
    dz::com::Object fallback = GoverningBodyCalculator();
    ASSERT_FALSE(fallback.isNothing());
    EXPECT_EQ(fallback.get("Acronym").toString(), "EBU");
    // The pointer is global and would outlive the test; resetting it here releases the calculators
    // while prefix still exists.
    g_cMPCalculators.reset();
}

} // namespace
