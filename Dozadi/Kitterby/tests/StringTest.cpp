/*
 * Pins down the edge cases of the string, buffer and string list classes: empty and null input,
 * out-of-range positions, limits, quoting and sizes that cannot be had. The string tests cover
 * searching, splitting, number parsing, editing and formatting, and rely on a thrown QelString for
 * numbers that do not parse. The buffer tests check the size in use apart from the memory held,
 * and that a refused request changes neither. The list tests run the splitting and joining options
 * over small texts whose results can be worked out by hand.
 */
#include "Kitterby/core/QelString.h"
#include "Kitterby/core/QelStringList.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

using namespace kitterby;

TEST(QelString, FindCompareAndExtract) {
    // A failed search returns the length of the string, not -1: 3 for "abc" and 0 for an empty
    // one. A caller must compare with the length, since 0 is also a valid position.
    EXPECT_EQ(QelString("abc").Find("x", true), 3u);
    EXPECT_EQ(QelString("").Find("x", true), 0u);
    EXPECT_TRUE(QelString("").Equals(nullptr));
    EXPECT_TRUE(QelString().Equals(""));
    QelString a("abc");
    a.CaseSensitive = 0;
    EXPECT_TRUE(a.Equals("ABC"));
    QelString exact("x");
    // Assignment from another QelString copies its case flag too, while Assign replaces only the
    // text. The comparison below therefore distinguishes case again.
    a = exact; // takes the flag of the other string
    a.Assign("abc");
    EXPECT_FALSE(a.Equals("ABC"));
    // A count of -1 takes everything to the end, and a count beyond the end is cut to what is
    // there.
    EXPECT_EQ(QelString("abc").Mid(1, -1).Str(), "bc");
    EXPECT_EQ(QelString("abc").Left(5).Str(), "abc");
    EXPECT_EQ(QelString("abc").Left(0).Str(), "");
    EXPECT_TRUE(QelString("abc").StartsWith("", true));
    EXPECT_FALSE(QelString().StartsWith("a", true));
    EXPECT_TRUE(QelString("Setup.LNK").EndsWith(".lnk", false));
}

TEST(QelString, SplitAtKeepsQuotedDelimiters) {
    QelString s("Windows\\System");
    // With no string for the head and options 0, the delimiter stays at the front of the rest. The
    // call below with 16 drops it.
    EXPECT_TRUE(s.SplitAt('\\', nullptr, 0, nullptr));
    EXPECT_EQ(s.Str(), "\\System");
    QelString t("Windows\\System");
    QelString head;
    EXPECT_TRUE(t.SplitAt('\\', &head, 16, nullptr));
    EXPECT_EQ(t.Str(), "System");
    EXPECT_EQ(head.Str(), "Windows");
    QelString q("\"a,b\" c,d");
    // The comma inside the quotes is passed over, so the split happens at the second one. The
    // quotes themselves remain in the head.
    EXPECT_TRUE(q.SplitAt(',', &head, 16, "\""));
    EXPECT_EQ(head.Str(), "\"a,b\" c");
    EXPECT_EQ(q.Str(), "d");
    QelString none("abc");
    // Without a delimiter in the text the result is false and the string stays as it was.
    EXPECT_FALSE(none.SplitAt(',', &head, 0, nullptr));
    EXPECT_EQ(none.Str(), "abc");
}

TEST(QelString, ParseNumberFlagsAndFailures) {
    int count = 0;
    // The third decimal is read but cut off, not rounded into the value. The count of 8 is two
    // blanks plus the six characters of "12.345"; the x stops the parsing.
    EXPECT_DOUBLE_EQ(QelString("  12.345x").ParseNumber(4, 0, 0, 2, &count), 12.34);
    EXPECT_EQ(count, 8);
    EXPECT_DOUBLE_EQ(QelString("-7").ParseNumber(9, 0, 0, 0, nullptr), -7);
    struct Case { const char* text; int flags; int maxDecimals; const char* failure; };
    const Case failures[] = {
        {"12x", 9, 0, "Illegal characters following decimal value"},
        {"1.2.3", 9, 2, "Illegal character in numeric value"},
        {"1.2.3", 9, -1, "Illegal character in numeric value"},
        {"abc", 0, 0, "No decimal value"},
        {"", 0, 0, "No decimal value"},
        {"500", 2, 0, "Decimal value exceeds maximum"},
    };
    for (const auto& c : failures) {
        try {
            // The range is 0 to 100, but it matters only for "500". The other texts fail on their
            // form.
            QelString(c.text).ParseNumber(c.flags, 0, 100, c.maxDecimals, nullptr);
            ADD_FAILURE() << c.text << " parsed";
        } catch (const QelString& e) {
            EXPECT_EQ(e.Str(), c.failure) << c.text;
        }
    }
    // Under this flag a text without a number gives the second argument, 5, instead of throwing.
    EXPECT_DOUBLE_EQ(QelString("abc").ParseNumber(16, 5, 0, 0, nullptr), 5);
    QelString consume("42 rest");
    // ConsumeNumber removes the characters it has parsed, so the rest begins with the blank.
    EXPECT_DOUBLE_EQ(consume.ConsumeNumber(0, 0, 0, 0), 42);
    EXPECT_EQ(consume.Str(), " rest");
}

TEST(QelString, EditingOperations) {
    QelString s("AaA");
    // The last argument limits the replacements, counted from the left: -1 sets no limit, 2 stops
    // after two and 0 changes nothing. The result is the number made.
    EXPECT_EQ(s.ReplaceChar('a', 'b', false, -1), 3);
    EXPECT_EQ(s.Str(), "bbb");
    s = "AaA";
    EXPECT_EQ(s.ReplaceChar('a', 'b', false, 2), 2);
    EXPECT_EQ(s.Str(), "bbA");
    EXPECT_EQ(s.ReplaceChar('a', 'b', false, 0), 0);
    QelString r("aXbXc");
    EXPECT_EQ(r.Replace("X", "XX", true, -1), 2); // inserted text is not searched again
    EXPECT_EQ(r.Str(), "aXXbXXc");
    // An empty search text matches nothing; taken as a match at each position, it would find no
    // end.
    EXPECT_EQ(r.Replace("", "y", true, -1), 0);
    QelString e("abc");
    e.RemoveFromEnd(3, false);
    EXPECT_EQ(e.Str(), "");
    QelString f("  ab ");
    f.RemoveFromStart(0, true);
    EXPECT_EQ(f.Str(), "ab");
    QelString g("ab");
    // Writing beyond the end extends the string: positions 2, 3 and 4 are filled with blanks and
    // the x lands on 5.
    g.SetCharAt(5, 'x', true);
    EXPECT_EQ(g.Str(), "ab   x");
    QelString w(" a \t b\r\n");
    w.RemoveWhiteSpace();
    EXPECT_EQ(w.Str(), "ab");
}

TEST(QelString, FormattingAndAppendingNeverOverrun) {
    QelString s;
    std::string big(100000, 'x');
    s.Format("%s|%d|%-20s|%08X", big.c_str(), -5, "ab", 0xBEEFu);
    // The terms are the parts of the format in order: the long text, a bar, "-5", a bar, "ab"
    // padded to 20, a bar and eight hex digits, together 100033.
    EXPECT_EQ(s.Length(), big.size() + 1 + 2 + 1 + 20 + 1 + 8);
    EXPECT_TRUE(s.EndsWith("|0000BEEF", true));
    QelString t("a");
    for (int i = 0; i < 1000; ++i)
        t.Append("bc");
    EXPECT_EQ(t.Length(), 2001u);
    // Source and target share one block here. Growing may move it, so a pointer to the source
    // taken before would no longer be valid.
    t.Append(t); // appending itself
    EXPECT_EQ(t.Length(), 4002u);
    EXPECT_TRUE(t.StartsWith("abcbc", true));
    QelString h;
    unsigned char bytes[] = {0x0A, 0xFF};
    EXPECT_EQ(h.ToHex(bytes, 2, false).Str(), "0AFF");
    // ToHex appends to what the string already holds, and a number is written with its highest
    // byte first.
    EXPECT_EQ(h.ToHex(0x12345678u, true).Str(), "0AFF12345678");
}

TEST(QelBuffer, GrowsInWholeSteps) {
    // Five bytes in steps of four need two steps, hence 8 allocated. Size 0 still keeps one step,
    // although SetSize then returns null.
    QelBuffer b(5, 4);
    EXPECT_EQ(b.Size(), 5u);
    EXPECT_EQ(b.Allocated(), 8u);
    EXPECT_EQ(b.SetSize(0), nullptr);
    EXPECT_EQ(b.Allocated(), 4u);
    // AppendText stores the terminating zero as well, so three letters make a size of 4.
    b.AppendText("abc");
    EXPECT_EQ(b.Size(), 4u);
    // Shrinking by more than there is stops at 0; in unsigned arithmetic 4 - 10 would become a
    // huge size.
    b.Grow(-10);
    EXPECT_EQ(b.Size(), 0u);
}

TEST(QelBuffer, ASizeThatCannotBeHadLeavesTheBufferAsItWas) {
    QelBuffer b(0, 4);
    ASSERT_NE(b.AppendBytes("abc", 3), nullptr);
    // Rounding SIZE_MAX up to the growth step would wrap to a tiny block.
    EXPECT_EQ(b.SetSize(SIZE_MAX), nullptr);
    EXPECT_EQ(b.Size(), 3u);
    EXPECT_EQ(b.Allocated(), 4u);
    // A size the allocator refuses.
    EXPECT_EQ(b.SetSize(SIZE_MAX / 2), nullptr);
    EXPECT_EQ(b.Size(), 3u);
    // 3 + (SIZE_MAX - 1) wraps around to 1, which would look like a small request. The sum has to
    // be refused before anything is copied from the one-letter source.
    EXPECT_EQ(b.AppendBytes("x", SIZE_MAX - 1), nullptr);
    EXPECT_EQ(b.Size(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.Data()), 3), "abc");
}

TEST(QelStringList, SplitCases) {
    struct Case { const char* text; const char* delim; int options; const char* quotes; std::vector<std::string> items; };
    // With options 0 a single empty item at the end is dropped, but a leading or inner one is
    // kept. 1 drops the empty items at both ends, 2 also the inner ones, and 18 trims the items
    // before leaving out empty ones. An empty delimiter gives the whole text as one item.
    const Case cases[] = {
        {"a;b;", ";", 0, "", {"a", "b"}},
        {"a;;b", ";", 0, "", {"a", "", "b"}},
        {";a", ";", 0, "", {"", "a"}},
        {";;a;;b;;", ";", 1, "", {"a", "", "b"}},
        {";;a;;b;;", ";", 2, "", {"a", "b"}},
        {" a ;  ;b", ";", 18, "", {"a", "b"}},
        {"", ";", 0, "", {}},
        {"", "", 1, "", {}},
        {"abc", "", 0, "", {"abc"}},
        {"x;'a;b';y", ";", 0, "'", {"x", "'a;b'", "y"}},
    };
    for (const auto& c : cases) {
        QelStringList l;
        EXPECT_EQ(l.Split(c.text, c.delim, c.options, c.quotes), static_cast<int>(c.items.size())) << c.text;
        for (std::size_t i = 0; i < c.items.size(); ++i)
            EXPECT_EQ(l.Get(static_cast<int>(i)).Str(), c.items[i]) << c.text;
    }
    QelStringList lines;
    // A lone '\r' and the pair "\r\n" both end a line here, just as '\n' does, and the empty lines
    // at either end do not become items.
    EXPECT_EQ(lines.Split("\r\na\r\nb\rc\n\n", '\n', -1, nullptr), 3);
    EXPECT_EQ(lines.Join("|", 0).Str(), "a|b|c");
}

TEST(QelStringList, SplitAnyJoinAndLookups) {
    QelStringList delims;
    delims.Add(",");
    delims.Add(";");
    QelStringList l;
    EXPECT_EQ(l.SplitAny("a;b,c", delims, 0, nullptr), 3);
    EXPECT_EQ(l.Get(2).Str(), "c");
    QelStringList empty;
    // An empty delimiter is ignored, so the text stays in one piece.
    empty.Add("");
    EXPECT_EQ(l.SplitAny("a;b", empty, 0, nullptr), 1);
    EXPECT_EQ(l.SplitAny("'C:\\a,b';D:\\x", delims, 18, "\"'"), 2);
    EXPECT_EQ(l.Get(0).Str(), "'C:\\a,b'");
    QelStringList j;
    j.Add("a");
    j.Add("");
    j.Add("b");
    // Joining with 0 keeps empty items, 2 leaves them out, and 1 also puts a delimiter behind the
    // last item.
    EXPECT_EQ(j.Join(",", 0).Str(), "a,,b");
    EXPECT_EQ(j.Join(",", 2).Str(), "a,b");
    EXPECT_EQ(j.Join(",", 1).Str(), "a,,b,");
    // An index outside the list gives an empty string, so a caller cannot tell it from an item
    // that is empty.
    EXPECT_EQ(j.Get(-1).Str(), "");
    EXPECT_EQ(j.Get(3).Str(), "");
    EXPECT_EQ(QelStringList().IndexOf("a", true), -1);
    EXPECT_EQ(j.IndexOf("B", false), 2);
    EXPECT_EQ(j.IndexOf("B", true), -1);
    // The result is the number of items removed, not the number left.
    EXPECT_EQ(j.RemoveEmpty(), 1);
    EXPECT_EQ(j.Count(), 2);
}
