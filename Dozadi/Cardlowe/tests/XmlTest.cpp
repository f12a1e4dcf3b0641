/*
 * Covers a small XML library and the board format built on it. The first tests drive cXMLStream
 * and cXMLTag directly, from text to a tree of tags and back to text; the later ones save and
 * restore sets, boards and single hands through cHandSet and cHand. Failures are checked by
 * message, and mostly by source, through errorOf. In the board tests East is the computed seat
 * unless SetCalculateWest(true) is called.
 */
#include "TestDeals.h"

#include "Cardlowe/model/XmlLibrary.h"
#include "platform/fs/Files.h"
#include "platform/testing/TempPrefix.h"

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// The lower-case option belongs to the stream and has to be set before Parse reads from it.
cXMLTag parseText(const std::string& text, bool lower = false) {
    cXMLStream s;
    s.OpenText(text);
    s.ForceLcaseWhenParsing = lower;
    cXMLTag tag;
    tag.Parse(s);
    return tag;
}

// Faults inside an attribute are raised with the source cXMLAttr, so those cases pass it in.
std::string parseError(const std::string& text, const char* source = "cXMLTag") {
    return errorOf([&] { parseText(text); }, source);
}

} // namespace

// ---- The element library ----

TEST(XmlLibrary, AttributesNumbersAndCase) {
    // Blanks around the equals sign, a line break between attributes and both kinds of quote are
    // accepted. Look-ups ignore case, and a missing attribute gives the caller's default.
    cXMLTag t = parseText("<board no = \"3\"\n box= '1' />");
    EXPECT_EQ(t.TagName, "board");
    EXPECT_EQ(t.Attributes().size(), 2u);
    EXPECT_EQ(t.ChildCount(), 0u);
    EXPECT_EQ(t.GetNumericAttribute("no", 0), 3);
    EXPECT_EQ(t.GetNumericAttribute("session", 1), 1);
    EXPECT_EQ(t.GetAttribute("NO", ""), "3");
    EXPECT_EQ(t.GetAttribute("missing", "dflt"), "dflt");
}

// No case holds -99 as its value, so that result shows the default was used. Halves go to the even
// neighbour: 2.5 gives 2, but 3.5 gives 4. 40000 is a number yet lies outside the accepted range,
// so it gives the default as well.
TEST(XmlLibrary, NumericAttributeTable) {
    const std::pair<const char*, int> cases[] = {
        {"12", 12}, {" 7 ", 7}, {"2.5", 2}, {"3.5", 4}, {"-4", -4}, {"x", -99}, {"", -99}, {"40000", -99}, {"1e2", 100},
    };
    for (const auto& [value, expected] : cases) {
        cXMLTag t("a");
        t.SetAttribute("v", value);
        EXPECT_EQ(t.GetNumericAttribute("v", -99), expected) << value;
    }
}

TEST(XmlLibrary, TextRunsJoinWithOneBlank) {
    cXMLTag s = parseText("<spades>AKT</spades>");
    EXPECT_EQ(s.GetStringValue(), "AKT");
    // The first run loses its leading blank but keeps the one at its end; with the joining blank
    // that makes two before "second". The child's text stays out of its parent's value.
    cXMLTag two = parseText("<a> first <b>x</b>second  </a>");
    EXPECT_EQ(two.GetStringValue(), "first  second  ");
    EXPECT_EQ(two.ChildTags().size(), 1u);
    EXPECT_EQ(two.GetChild("B")->GetStringValue(), "x");
    EXPECT_EQ(two.GetChild("c"), nullptr);
}

// A mismatch names the element still open, not the end tag found. Stray text is quoted up to ten
// characters, so "hello there, world" gives "hello ther". Attribute names that differ in case
// alone are duplicates, reported in the later spelling.
TEST(XmlLibrary, ParseFailureMessages) {
    EXPECT_EQ(parseError("<a><b></a>"), "End tag mismatch b");
    EXPECT_EQ(parseError("<board"), "Missing > from tag board");
    EXPECT_EQ(parseError("<a/x>"), "Missing > from tag a");
    EXPECT_EQ(parseError("hello there, world"), "Missing tag: hello ther");
    EXPECT_EQ(parseError("<>"), "Missing tag name");
    EXPECT_EQ(parseError("<a></a"), "Missing > on end tag a");
    EXPECT_EQ(parseError("<a x=\"1\" X='2'/>"), "Duplicate attribute X in tag a");
    EXPECT_EQ(parseError("<a>text"), "Missing end tag for a");
    EXPECT_EQ(parseError("<a><b/>"), "Missing end tag for a");
    EXPECT_EQ(parseError("<a x/>", "cXMLAttr"), "Missing = from attribute");
    EXPECT_EQ(parseError("<a x=\"1/>", "cXMLAttr"), "Missing close quote");
}

// An unquoted value ends at a blank or at the closing slash, so the second value is "x" and the
// element still closes.
TEST(XmlLibrary, UnquotedAttributeValue) {
    cXMLTag t = parseText("<a n=12 m=x/>");
    EXPECT_EQ(t.GetAttribute("n", ""), "12");
    EXPECT_EQ(t.GetAttribute("m", ""), "x");
}

TEST(XmlLibrary, WritingEmptyAndIndentedElements) {
    cXMLTag t("board");
    t.SetAttribute("no", "3");
    t.SetAttribute("box", "1");
    EXPECT_EQ(t.ToString(), "<board no=\"3\" box=\"1\"/>");
    // An indent level is two blanks wide, so 2 gives four.
    t.Indent = 2;
    EXPECT_EQ(t.ToString(), "    <board no=\"3\" box=\"1\"/>");
    // A name that matches in another case replaces both value and spelling in place, so the order
    // of the attributes stays.
    t.SetAttribute("No", "4");
    t.Indent = 0;
    EXPECT_EQ(t.ToString(), "<board No=\"4\" box=\"1\"/>");
    cXMLTag e("x");
    // Empty text does not count as content, so the element keeps its short form.
    e.AppendString("");
    EXPECT_EQ(e.ToString(), "<x/>");
}

// Block format puts a line break after the start tag, before the end tag and after it. The child
// ends with its own break, so no second one appears before the root's end tag; the plain text has
// none and gets one.
TEST(XmlLibrary, BlockFormatLayout) {
    cXMLTag root("r");
    root.BlockFormat = true;
    auto child = std::make_unique<cXMLTag>("c");
    // The child is set up before the move, since the root owns it afterwards and the local pointer
    // is null.
    child->Indent = 1;
    child->NewlineAfter = true;
    child->AppendString("v");
    root.Append(std::move(child));
    EXPECT_EQ(root.ToString(), "<r>\r\n  <c>v</c>\r\n</r>\r\n");
    cXMLTag textOnly("t");
    textOnly.BlockFormat = true;
    textOnly.AppendString("v");
    EXPECT_EQ(textOnly.ToString(), "<t>\r\nv\r\n</t>\r\n");
}

// Entities are not translated in either direction: the attribute comes back as the five characters
// of the source, and written text goes out exactly as it was appended.
TEST(XmlLibrary, TextPassesThroughUnescaped) {
    cXMLTag t = parseText("<a v=\"&amp;\">x &lt; y</a>");
    EXPECT_EQ(t.GetAttribute("v", ""), "&amp;");
    EXPECT_EQ(t.GetStringValue(), "x &lt; y");
    cXMLTag w("a");
    w.AppendString("1 < 2 & \"q\"");
    EXPECT_EQ(w.ToString(), "<a>1 < 2 & \"q\"</a>");
}

// The option reaches attribute names and nested tags, not just the outer tag.
TEST(XmlLibrary, ForcedLowerCaseTokens) {
    cXMLTag t = parseText("<BOARD NO=\"1\"><North/></BOARD>", true);
    EXPECT_EQ(t.TagName, "board");
    EXPECT_EQ(t.Attributes()[0].Name, "no");
    EXPECT_EQ(t.ChildTags()[0]->TagName, "north");
}

// The limit must trip while start tags are still being read: none of the 100000 is closed, yet the
// error is about depth and not about a missing end tag. Exactly kMaxDepth levels are still
// accepted.
TEST(XmlLibrary, DepthLimitStopsHostileNesting) {
    std::string deep;
    for (int i = 0; i < 100000; ++i) deep += "<a>";
    EXPECT_EQ(parseError(deep), "XML elements nested more than 64 deep");
    std::string ok;
    for (int i = 0; i < cXMLTag::kMaxDepth; ++i) ok += "<a>";
    for (int i = 0; i < cXMLTag::kMaxDepth; ++i) ok += "</a>";
    EXPECT_NO_THROW(parseText(ok));
}

TEST(XmlLibrary, StreamBasics) {
    cXMLStream s;
    s.OpenText("  ab\tc");
    EXPECT_FALSE(s.AtEOF());
    // Passing true skips the two leading blanks. The character read is remembered, and putting it
    // back lets GetToken return the full "ab".
    EXPECT_EQ(s.ReadStream(true), "a");
    EXPECT_EQ(s.LastRead(), "a");
    s.PushBackRead();
    EXPECT_EQ(s.GetToken(), "ab");
    EXPECT_EQ(s.ReadStream(false), " "); // the tab became a blank
    EXPECT_EQ(s.ReadStream(false), "c");
    EXPECT_EQ(s.ReadStream(false), "");
    EXPECT_TRUE(s.AtEOF());
    // Text pushed back counts as unread input, so the stream is no longer at its end.
    s.PushBack("x");
    EXPECT_FALSE(s.AtEOF());
    // The first character alone decides, and an empty string counts as whitespace.
    EXPECT_TRUE(cXMLStream::IsWhitespace(""));
    EXPECT_TRUE(cXMLStream::IsWhitespace("\tx"));
    EXPECT_FALSE(cXMLStream::IsWhitespace("x "));
}

// ---- Boards as XML ----

TEST(XmlBoardSet, OneValidBoardIsWrittenAsDescribed) {
    // The ten is T in the model but 10 in the file, so clubs T42 come out as 1042. The entered
    // seats North, South and West are written first and the computed East last.
    cHandSet set;
    enter(set.CurrentBoard(), kDeal1);
    const std::string expected =
        "<boardset>\r\n"
        "<board no=\"1\" box=\"0\" session=\"1\">\r\n"
        "  <north>\r\n"
        "    <spades>Q953</spades>\r\n"
        "    <hearts>85</hearts>\r\n"
        "    <diamonds>J532</diamonds>\r\n"
        "    <clubs>1042</clubs>\r\n"
        "  </north>\r\n"
        "  <south>\r\n"
        "    <spades>AKJ4</spades>\r\n"
        "    <hearts>K109</hearts>\r\n"
        "    <diamonds>K76</diamonds>\r\n"
        "    <clubs>J98</clubs>\r\n"
        "  </south>\r\n"
        "  <west>\r\n"
        "    <spades>10876</spades>\r\n"
        "    <hearts>AJ3</hearts>\r\n"
        "    <diamonds>Q1094</diamonds>\r\n"
        "    <clubs>Q5</clubs>\r\n"
        "  </west>\r\n"
        "  <east>\r\n"
        "    <spades>2</spades>\r\n"
        "    <hearts>Q7642</hearts>\r\n"
        "    <diamonds>A8</diamonds>\r\n"
        "    <clubs>AK763</clubs>\r\n"
        "  </east>\r\n"
        "</board>\r\n"
        "</boardset>\r\n";
    EXPECT_EQ(set.SaveAsXMLBytes(), expected);
}

// The dash states a void outright, while a suit left out of an entered seat may be void or just
// not filled in yet.
TEST(XmlBoardSet, VoidsInEnteredSeatsAreLeftOutAndInTheComputedSeatWrittenAsDash) {
    cHand b;
    b.BoardNo = 2;
    enter(b, kSuits);
    const std::string xml = b.AsXML();
    EXPECT_NE(xml.find("  <north>\r\n    <spades>AKQJ1098765432</spades>\r\n  </north>\r\n"), std::string::npos) << xml;
    EXPECT_NE(xml.find("  <east>\r\n    <spades>-</spades>\r\n    <hearts>AKQJ1098765432</hearts>\r\n"
                       "    <diamonds>-</diamonds>\r\n    <clubs>-</clubs>\r\n  </east>\r\n"),
              std::string::npos)
        << xml;
    // With one card in North there is nothing to compute East from, so it is written as an empty
    // element like the seats not entered.
    cHand partial;
    setSeat(partial, "N", "A;;;");
    EXPECT_NE(partial.AsXML().find("  <south/>\r\n  <west/>\r\n  <east/>\r\n"), std::string::npos) << partial.AsXML();
}

// The file holds the computed seat too, so a reader that computes West can take East from it and
// derive West itself. Boards 5 and 6 show that incomplete and empty boards are kept, unlike in
// PBN.
TEST(XmlBoardSet, SetRoundTripsEqualWhicheverSeatTheReaderComputes) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    enter(set.SelectBoard(1, 0, 1), kDeal1);
    enter(set.SelectBoard(2, 0, 1), kDeal2);
    enter(set.SelectBoard(3, 2, 1), kDeal3); // box B
    enter(set.SelectBoard(4, 0, 2), kDeal4);
    setSeat(set.SelectBoard(5, 0, 1), "N", "AK;;;"); // incomplete: no third seat
    set.SelectBoard(6, 0, 1);                          // empty, written too
    set.SaveAsXML("C:\\set.xml");
    const std::string bytes = dz::fs::readFile("C:\\set.xml").value_or("");
    EXPECT_EQ(bytes, set.SaveAsXMLBytes());

    cHandSet same;
    int mode = kOverwriteReplace;
    same.RestoreFromXML(bytes, mode);
    // The summary lists the three entered holdings in set order, so this also compares the order
    // of the boards and the empty board 6.
    EXPECT_EQ(summary(same), summary(set));

    cHandSet west;
    west.SetCalculateWest(true);
    mode = kOverwriteReplace;
    west.RestoreFromXML(bytes, mode);
    // Board 5 is checked by its entered North alone, because a full deal can be compared only for
    // complete boards.
    for (auto [board, box, session] : {std::tuple{1, 0, 1}, {2, 0, 1}, {3, 2, 1}, {4, 0, 2}})
        EXPECT_EQ(dealOf(*west.GetHand(board, box, session)), dealOf(*set.GetHand(board, box, session)));
    EXPECT_EQ(west.GetHand(5, 0, 1)->EnteredHolding(0), "AK;;;");
}

// The root is accepted under several names and without regard to case, but its children must be
// spelt exactly "board": "Board" is refused.
TEST(XmlBoardSet, ReaderChecksRootAndBoardAttributes) {
    cHandSet set;
    int mode = kOverwriteReplace;
    set.RestoreFromXML("<BoardSet><board no=\"4\" box=\"2\"/></BoardSet>", mode);
    EXPECT_NE(set.GetHand(4, 2, 1), nullptr); // no session attribute: session 1
    set.RestoreFromXML("<hands/>", mode);
    set.RestoreFromXML("<Boards></Boards>", mode);
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<deals/>", mode); }, "cHandSet"),
              "Wrong top level XML tag for hands information");
    // Zero is refused as a board number, whereas box 0 is in normal use and the bad value tried
    // there is -1.
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<boardset><board no=\"0\"/></boardset>", mode); }, "cHand"),
              "Invalid board number: 0");
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<boardset><board box=\"-1\"/></boardset>", mode); }),
              "Invalid box number: -1");
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<boardset><board session=\"-2\"/></boardset>", mode); }),
              "Invalid session number: -2");
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<boardset><Board/></boardset>", mode); }), "Missing <board> tag");
    // Boards filed before a failure stay.
    EXPECT_EQ(errorOf([&] { set.RestoreFromXML("<boardset><board no=\"9\"/><deal/></boardset>", mode); }),
              "Missing <board> tag");
    EXPECT_NE(set.GetHand(9, 0, 1), nullptr);
}

// Seats are indexed 0 North, 1 South, 2 the third seat (West here) and 3 the computed seat (East
// here). A hand element names the seat it came from, but the index passed in decides where the
// cards go.
TEST(XmlBoardSet, ClipboardBoardAndHandRoundTrip) {
    cHand source;
    source.BoardNo = 7;
    source.BoxNo = 1;
    source.SessionNo = 2;
    enter(source, kDeal2);

    cHand target;
    target.BoardNo = 3;
    target.SetAsXML(source.AsXML());
    EXPECT_EQ(dealOf(target), kDeal2);
    EXPECT_EQ(target.BoardNo, 3); // its numbers stay
    EXPECT_EQ(target.BoxNo, 0);
    EXPECT_EQ(target.SessionNo, 1);

    const std::string south = source.HoldingAsXML(1);
    EXPECT_EQ(south, "<hand seat=\"S\" no=\"7\" box=\"1\" session=\"2\">\r\n"
                     "  <spades>AK3</spades>\r\n"
                     "  <hearts>102</hearts>\r\n"
                     "  <diamonds>KQ875</diamonds>\r\n"
                     "  <clubs>A65</clubs>\r\n"
                     "</hand>\r\n");
    cHand other;
    other.SetHoldingFromXML(0, south); // South's cards pasted into North
    EXPECT_EQ(other.EnteredHolding(0), kDeal2.S);
    other.SetHoldingFromXML(2, source.AsXML()); // a board element gives the target seat's child
    EXPECT_EQ(other.EnteredHolding(2), kDeal2.W);
    // The computed seat of a valid board, with a void written "-"; empty suits as empty elements.
    cHand suits;
    enter(suits, kSuits);
    // The attributes also show how a new board starts: number 0, box 0, session 1.
    EXPECT_EQ(suits.HoldingAsXML(3), "<hand seat=\"E\" no=\"0\" box=\"0\" session=\"1\">\r\n"
                                     "  <spades>-</spades>\r\n"
                                     "  <hearts>AKQJ1098765432</hearts>\r\n"
                                     "  <diamonds>-</diamonds>\r\n"
                                     "  <clubs>-</clubs>\r\n"
                                     "</hand>\r\n");
    // A hand element keeps an entered void as an empty element, where the board form leaves it
    // out.
    EXPECT_NE(suits.HoldingAsXML(0).find("  <hearts/>\r\n"), std::string::npos);
    cHand fromEast;
    // Reading turns 10 back into T and the dash back into a void, so East's text pasted into South
    // gives the normalised holding.
    fromEast.SetHoldingFromXML(1, suits.HoldingAsXML(3));
    EXPECT_EQ(fromEast.EnteredHolding(1), kSuits.E);
}

TEST(XmlBoardSet, ClipboardNamesInAnyCaseAndFailures) {
    cHand b;
    // Lower-case cards with blanks between them are normalised, and suits that are not named
    // become empty.
    b.SetAsXML("<BOARD><NORTH><Spades>a k</Spades></NORTH></BOARD>");
    EXPECT_EQ(b.EnteredHolding(0), "AK;;;");
    b.SetHoldingFromXML(1, "<Hand Seat='N'><HEARTS>q</HEARTS></Hand>");
    EXPECT_EQ(b.EnteredHolding(1), ";Q;;");
    EXPECT_EQ(errorOf([&] { b.SetHoldingFromXML(1, "<deal/>"); }, "cHand"),
              "Incorrect top level tag (<board> or <hand> expected)");
    // A hand element will do for a single seat, but a full board can be set from a board element
    // alone.
    EXPECT_EQ(errorOf([&] { b.SetAsXML("<hand/>"); }, "cHand"), "Missing <board> tag");
    // Index 3 is the computed seat, which follows from the other three and cannot be entered.
    EXPECT_EQ(errorOf([&] { b.SetHoldingFromXML(3, "<hand/>"); }), "Attempting to set calculated hand.");
    EXPECT_EQ(errorOf([&] { b.SetAsXML("not xml"); }, "cXMLTag"), "Missing tag: not xml");
    EXPECT_EQ(b.EnteredHolding(0), "AK;;;"); // unchanged by the failures
}

// The names are stored in upper case and looked up in lower case among 5000, while the list keeps
// the order of reading.
TEST(XmlLibrary, ManyAttributesKeepOrderAndAreFoundInAnyCase) {
    std::string text = "<hand";
    for (int i = 0; i < 5000; ++i) text += " A" + std::to_string(i) + "='v" + std::to_string(i) + "'";
    text += "/>";
    cXMLTag t = parseText(text);
    ASSERT_EQ(t.Attributes().size(), 5000u);
    EXPECT_EQ(t.Attributes()[4321].Name, "A4321");
    EXPECT_EQ(t.GetAttribute("a4999", ""), "v4999");
    EXPECT_EQ(t.GetNumericAttribute("A17", 0), 0); // "v17" is no number
    // Setting a0 takes over the place of A0 together with its spelling, so the count stays at
    // 5000.
    t.SetAttribute("a0", "new");
    EXPECT_EQ(t.Attributes()[0].Name, "a0");
    EXPECT_EQ(t.GetAttribute("A0", ""), "new");
    EXPECT_EQ(t.Attributes().size(), 5000u);
    // Cuts off the two closing characters to add one more attribute, which clashes with A2500
    // despite the different case.
    EXPECT_EQ(parseError(text.substr(0, text.size() - 2) + " a2500='x'/>"), "Duplicate attribute a2500 in tag hand");
    // A parse starts afresh: the earlier attributes are gone.
    cXMLStream s;
    s.OpenText("<hand a0='1'/>");
    t.Parse(s);
    ASSERT_EQ(t.Attributes().size(), 1u);
    EXPECT_EQ(t.GetAttribute("A0", ""), "1");
    EXPECT_EQ(t.GetAttribute("a1", "none"), "none");
}
