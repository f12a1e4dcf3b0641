/*
 * Checks the BridgeShares text helpers (ordinals, names, blanks, HTML, small conversions) and the
 * helpers that tidy a text box or set a check box. Most tests walk a table of inputs and expected
 * results, and print the input on failure so that the failing row can be told from the rest. The
 * box helpers run against FakeTextBox and FakeCheckBox, whose text, caret, change count and click
 * count the tests read afterwards. The last test feeds ill-formed UTF-8 through the same helpers.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "platform/base/Error.h"
#include "shared/BridgeShares.h"
#include "shared/tests/FakeControls.h"

using namespace BridgeShares;

// The last two digits are looked at before the last one: 11, 12 and 13 take "th" in any hundred
// (111, 1012, 1113), while 121 goes by its 1 and gives "st". A negative number does not follow its
// last digit: -1 gives "th".
TEST(OrdinalSuffix, Table) {
    struct Case { int n; const char* suffix; };
    const Case cases[] = {
        {0, "th"}, {1, "st"}, {2, "nd"}, {3, "rd"}, {4, "th"}, {10, "th"}, {11, "th"}, {12, "th"},
        {13, "th"}, {14, "th"}, {20, "th"}, {21, "st"}, {22, "nd"}, {23, "rd"}, {24, "th"}, {101, "st"},
        {102, "nd"}, {103, "rd"}, {111, "th"}, {112, "th"}, {113, "th"}, {211, "th"}, {1012, "th"},
        {1113, "th"}, {121, "st"}, {1002, "nd"}, {32767, "th"}, {-1, "th"},
    };
    for (const Case& c : cases) {
        // The table holds int, so the cast narrows to 16 bits; 32767 is the largest value that
        // fits.
        EXPECT_EQ(OrdinalSuffix(static_cast<std::int16_t>(c.n)), c.suffix) << c.n;
    }
}

TEST(OrdinalSuffix, WithNumber) {
    EXPECT_EQ(OrdinalSuffix(2, true), "2nd");
    EXPECT_EQ(OrdinalSuffix(3, true), "3rd");
    EXPECT_EQ(OrdinalSuffix(112, true), "112th");
    EXPECT_EQ(OrdinalSuffix(21, false), "st");
}

TEST(NameUtilities, SplitNameTable) {
    struct Case { const char* full; NameParts parts; };
    // The first word is the first name and the last word the surname; words between are run
    // together without a blank, so "de la" becomes "dela". A lone word counts as a first name.
    // Runs of blanks or tabs separate like a single blank.
    const Case cases[] = {
        {"  Anne   Smith ", {"Anne", "", "Smith"}},
        {"Cher", {"Cher", "", ""}},
        {"", {"", "", ""}},
        {"   ", {"", "", ""}},
        {"John A B Smith", {"John", "AB", "Smith"}},
        {"John\tA\t\tSmith", {"John", "A", "Smith"}},
        {"Zoë  de la Cruz", {"Zoë", "dela", "Cruz"}},
    };
    for (const Case& c : cases) EXPECT_EQ(SplitName(c.full), c.parts) << c.full;
}

TEST(NameUtilities, JoinAndClear) {
    // An empty part brings no blank of its own, so no double or leading blank appears.
    EXPECT_EQ(JoinNameParts("Anne", "", "Smith"), "Anne Smith");
    EXPECT_EQ(JoinNameParts("", "", "Smith"), "Smith");
    EXPECT_EQ(JoinNameParts("John", "AB", "Smith"), "John AB Smith");
    NameParts p{"John", "AB", "Smith"};
    EXPECT_EQ(FullNameOfParts(p), "John AB Smith");
    ClearNameParts(p);
    EXPECT_EQ(p, (NameParts{"", "", ""}));
}

TEST(NameUtilities, CapitaliseTable) {
    struct Case { const char* in; const char* out; };
    // A letter is raised at the start, after a non-letter and after "Mc"; the others are lowered.
    // Accented letters count as non-letters, which is why "élan" becomes "éLan".
    const Case cases[] = {
        {"mcdonald", "McDonald"},
        {"o'brien-smith", "O'Brien-Smith"},
        {"élan", "éLan"},
        {"JOHN SMITH", "John Smith"},
        {"anne-marie", "Anne-Marie"},
        {"mcmc", "McMc"},
        {"", ""},
        {"123abc", "123Abc"},
    };
    for (const Case& c : cases) EXPECT_EQ(CapitaliseName(c.in), c.out) << c.in;
}

TEST(NameUtilities, TidyNameBoxTable) {
    struct Case { const char* typed; int caret; const char* tidy; int caretAfter; };
    // Carets count characters, not bytes: "élan" ends at 4 although é takes two bytes. A caret
    // inside a replaced word moves back to the end of the word before it: 6 in "ann and bob" lies
    // within "and" and becomes 3.
    const Case cases[] = {
        {"  john and mary", 15, "John & Mary", 11},
        {"mcdonald", 8, "McDonald", 8},
        {"o'brien-smith", 13, "O'Brien-Smith", 13},
        {"élan", 4, "éLan", 4},
        {"john + mary", 11, "John & Mary", 11},
        {"john 7 mary", 11, "John & Mary", 11},
        {"bob & ann + 7", 13, "Bob & Ann + 7", 13},
        {"ann AND bob", 3, "Ann & Bob", 3},
        {"ann and bob", 6, "Ann & Bob", 3},
    };
    for (const Case& c : cases) {
        FakeTextBox box;
        box.type(c.typed, c.caret);
        TidyNameBox(box);
        EXPECT_EQ(box.text, c.tidy) << c.typed;
        EXPECT_EQ(box.selStart, c.caretAfter) << c.typed;
    }
}

TEST(NameUtilities, TidyNameBoxLeavesTidyTextAlone) {
    FakeTextBox box;
    box.type("John Smith", 4);
    TidyNameBox(box);
    // Text that is already tidy must not be written back, because a write would raise Change again
    // and disturb the caret.
    EXPECT_EQ(box.changeEvents, 0);
    EXPECT_EQ(box.selStart, 4);
    FakeTextBox empty;
    TidyNameBox(empty);
    EXPECT_EQ(empty.text, "");
}

TEST(TextUtilities, CollapseWhitespace) {
    // Without trimming, the outer runs still shrink to one blank each.
    EXPECT_EQ(CollapseWhitespace("  a \t\t b  ", false), " a b ");
    EXPECT_EQ(CollapseWhitespace("  a \t\t b  ", true), "a b");
    EXPECT_EQ(CollapseWhitespace("\t", true), "");
}

TEST(TextUtilities, SmallHelpers) {
    EXPECT_TRUE(IsLetter("abc"));
    EXPECT_TRUE(IsLetter("Z"));
    EXPECT_FALSE(IsLetter("élan"));
    EXPECT_FALSE(IsLetter(""));
    EXPECT_FALSE(IsLetter("1"));
    EXPECT_TRUE(StartsWithDigit("7a"));
    EXPECT_FALSE(StartsWithDigit(""));
    EXPECT_FALSE(StartsWithDigit("a7"));
    EXPECT_EQ(HtmlEscape("a&b \"c\" <d>"), "a&amp;b &quot;c&quot; &lt;d&gt;");
    // The ampersand of an existing entity is escaped too, so escaping twice changes the text
    // again.
    EXPECT_EQ(HtmlEscape("&lt;"), "&amp;lt;");
    // The third argument gives the hundreds, the first the tens and the second the units: 1*100 +
    // 2*10 + 3 = 123.
    EXPECT_EQ(CombineMatchCodes(2, 3, 1), 123);
    EXPECT_EQ(SectionLetter(1), "A");
    EXPECT_EQ(SectionLetter(3), "C");
    EXPECT_EQ(SectionLetter(26), "Z");
    EXPECT_EQ(SectionLetter(-100), "");
    EXPECT_EQ(IfThenElse(true, 1, 2), 1);
    EXPECT_EQ(IfThenElse<std::string>(false, "a", "b"), "b");
}

TEST(TextUtilities, CombineMatchCodesOverflowRaises) {
    try {
        // 400*100 + 9*10 + 9 = 40099 is more than a 16-bit integer holds, so error 6 (overflow) is
        // raised instead of a wrapped value.
        CombineMatchCodes(9, 9, 400);
        FAIL() << "no overflow";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

TEST(TextUtilities, CollectionItemOrNothing) {
    std::map<std::string, std::shared_ptr<int>> items{{"a", std::make_shared<int>(5)}};
    ASSERT_TRUE(CollectionItemOrNothing(items, "a"));
    EXPECT_EQ(*CollectionItemOrNothing(items, "a"), 5);
    EXPECT_FALSE(CollectionItemOrNothing(items, "b"));
}

TEST(TextUtilities, CheckBoxFromBoolean) {
    FakeCheckBox box;
    CheckBoxFromBoolean(box, true);
    EXPECT_EQ(box.value, 1);
    CheckBoxFromBoolean(box, false);
    EXPECT_EQ(box.value, 0);
    // Setting the value counts as a click both times, so a form's Click handler runs as if the
    // user had clicked.
    EXPECT_EQ(box.clicks, 2);
}

// Bytes that are not well-formed UTF-8 stand for themselves: an over-long
// encoding of a blank or a letter is neither a blank nor a letter, and every
// byte comes back unchanged.
TEST(TextUtilities, MalformedBytesStandForThemselves) {
    // Decoded loosely, C0 A0 would give 0x20, a blank, and C1 81 would give 0x41, the letter A.
    const std::string overlongBlank = "\xC0\xA0";
    const std::string overlongA = "\xC1\x81";
    const std::string text = "ann" + overlongBlank + overlongBlank + "smith";
    EXPECT_EQ(CollapseWhitespace(text, true), text);
    EXPECT_EQ(SplitName(text), (NameParts{text, "", ""}));
    EXPECT_FALSE(IsLetter(overlongA));
    EXPECT_EQ(CapitaliseName("x" + overlongA + "y\xFF" "z"), "X" + overlongA + "Y\xFF" "Z");

    FakeTextBox box;
    box.type("1" + overlongBlank + "2", 4);  // four characters: 1, two stray bytes, 2
    bool busy = false;
    // Dropping the two stray bytes joins 1 and 2 into 12, and the caret moves back by two, from 4
    // to 2.
    EXPECT_EQ(NumericBoxValue(box, busy, 0), 12);
    EXPECT_EQ(box.text, "12");
    EXPECT_EQ(box.selStart, 2);
}
