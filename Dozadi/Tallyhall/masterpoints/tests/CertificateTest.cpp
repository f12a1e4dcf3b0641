// The certificate mark-up: runs and lines as parsed, the errors of bad
// codes, and where lines and runs land when measured and printed.
#include "Tallyhall/masterpoints/Certificate.h"

#include "platform/base/Error.h"
#include "platform/forms/Printer.h"
#include "platform/forms/testing/ScriptedResponder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A printer whose text is size x 10 twips per character wide (bold adds one
// twip per character) and size x 20 high; it records what it prints.
class RulerPrinter : public CertificatePrinter {
public:
    // One printed run with the position and font in force when it was printed. Italic and
    // underline are not recorded, so they cannot be checked here.
    struct Printed {
        std::string text, font;
        double x, y, size;
        bool bold;
        std::int32_t colour;
    };
    std::vector<Printed> printed;
    std::string font;
    double size = 12, x = 0, y = 0;
    bool bold = false, italic = false, underline = false;
    std::int32_t colour = 0;

    // Plain 12-point text takes 120 twips a character and bold 20-point text 201. The length is in
    // bytes, so the ruler suits ASCII text only.
    double TextWidth(std::string_view s) override { return s.size() * (size * 10 + (bold ? 1 : 0)); }
    // The text is ignored, so a line break inside it adds no height.
    double TextHeight(std::string_view) override { return size * 20; }
    void setFontName(std::string_view n) override { font = n; }
    void setFontSize(double p) override { size = p; }
    void setFontBold(bool on) override { bold = on; }
    void setFontItalic(bool on) override { italic = on; }
    void setFontUnderline(bool on) override { underline = on; }
    double CurrentX() const override { return x; }
    double CurrentY() const override { return y; }
    void setCurrentX(double v) override { x = v; }
    void setCurrentY(double v) override { y = v; }
    void setForeColor(std::int32_t c) override { colour = c; }
    void Print(std::string_view text) override {
        // The position is recorded before x moves on, so it is the run's left edge.
        printed.push_back({std::string(text), font, x, y, size, bold, colour});
        // This is a virtual call, so a derived ruler's own width decides the advance.
        x += TextWidth(text);
    }
};

// A line's runs as "text|size|flags" with flags B, I, U, R and the colour.
std::vector<std::string> runsOf(const cCertificateLine& line) {
    std::vector<std::string> out;
    for (const auto& r : line.Runs()) {
        std::string flags;
        if (r.m_Bold) flags += "B";
        if (r.m_Italic) flags += "I";
        if (r.m_Underlined) flags += "U";
        if (r.m_RightJustify) flags += "R";
        // Colour 0 and the font Times New Roman are left out as defaults. Nothing separates the
        // two parts, so colour 255 in Arial reads "C255FArial".
        if (r.m_Colour) flags += "C" + std::to_string(r.m_Colour);
        if (r.m_Font != "Times New Roman") flags += "F" + r.m_Font;
        out.push_back(r.m_Text + "|" + std::to_string(r.m_FontSize) + "|" + flags);
    }
    return out;
}

// One line of mark-up with its expected result. Alignment is 0 for left, 1 for right and 2 for
// centred; fit tells whether #M was given.
struct ParseCase {
    const char* markup;
    int alignment;
    bool fit;
    std::vector<std::string> runs;
};

// The cases fix these rules: ## is a literal #, and a # before an unknown character stays as text.
// #R before any text aligns the whole line, but after text it justifies only the runs from there
// on. Attributes carry over to later runs. Outer blanks are trimmed, yet a blank after a leading
// code is kept. A code at the end leaves an empty run, as "#Ux#u" does.
TEST(CertificateMarkup, LinesParseIntoRuns) {
    const std::vector<ParseCase> cases = {
        {"##", 0, false, {"#|12|"}},
        {"#^#18##BVisitor ##2", 2, false, {"Visitor #2|18|B"}},
        {"Ann ##Cx Lee", 0, false, {"Ann #Cx Lee|12|"}},
        {"x##14##B##", 0, false, {"x#14#B#|12|"}},
        {"a# b", 0, false, {"a# b|12|"}},
        {"a#.b", 0, false, {"a#.b|12|"}},
        {"end#", 0, false, {"end#|12|"}},
        {"#Ux#u", 0, false, {"x|12|U", "|12|"}},
        {"#rRight", 1, false, {"Right|12|"}},
        {"#RRight", 1, false, {"Right|12|"}},
        {"a#Rb", 0, false, {"a|12|", "b|12|R"}},
        {"   #^Centre  ", 2, false, {"Centre|12|"}},
        {"  lead", 0, false, {"lead|12|"}},
        {"#Bword#b more", 0, false, {"word|12|B", " more|12|"}},
        {"#B#Iboth", 0, false, {"both|12|BI"}},
        {"x#ry#Bz", 0, false, {"x|12|", "y|12|R", "z|12|BR"}},
        {"", 0, false, {"|12|"}},
        {"#^#18##BEBU Master Points", 2, false, {"EBU Master Points|18|B"}},
        {"#14##BMP00001#R1 May", 0, false, {"MP00001|14|B", "1 May|14|BR"}},
        {"#FArial#x#c255#y", 0, false, {"x|12|FArial", "y|12|C255FArial"}},
        {"#Mfit#14", 0, true, {"fit|12|", "|14|"}},
        {"a\nb", 0, false, {"a\nb|12|"}},
        {"#^ x", 2, false, {" x|12|"}},
    };
    for (const auto& c : cases) {
        // A new line for each case, so no attribute of the previous one can carry over.
        cCertificateLine line;
        line.Parse(c.markup, "Times New Roman");
        EXPECT_EQ(line.Alignment, c.alignment) << c.markup;
        EXPECT_EQ(line.MaxPossibleFont, c.fit) << c.markup;
        EXPECT_EQ(runsOf(line), c.runs) << c.markup;
    }
}

// The numbers are those of Visual Basic: 13 type mismatch, 6 overflow, 9 subscript out of range. A
// size of 40000 does not fit 16 bits, and the long colour does not fit 32. Empty text fails for a
// certificate, although a single line parses it into one empty run.
TEST(CertificateMarkup, BadCodesFailWithTheRuntimeErrors) {
    const std::vector<std::pair<const char*, int>> cases = {
        {"#14a#x", 13}, {"#Cred#x", 13}, {"#40000#x", 6}, {"#C99999999999#", 6}, {"", 9}};
    for (const auto& [markup, number] : cases) {
        cCertificate cert;
        try {
            cert.Parse(markup);
            // A non-fatal failure, so the remaining cases are still tried.
            ADD_FAILURE() << "no error for " << markup;
        } catch (const dz::com::Error& e) {
            EXPECT_EQ(e.number(), number) << markup;
        }
    }
}

TEST(CertificateMarkup, CrLfAloneSplitsLines) {
    cCertificate cert;
    // Set before parsing, because the runs carry their font from then on, the empty ones included.
    cert.DefaultFont = "Arial";
    cert.Parse("one\r\n\r\ntwo\rthree\r\n");
    // The line end after "three" opens a fourth, empty line, while the lone carriage return stays
    // inside the third.
    ASSERT_EQ(cert.Lines().size(), 4u);
    EXPECT_EQ(runsOf(cert.Lines()[1]), (std::vector<std::string>{"|12|FArial"}));
    EXPECT_EQ(runsOf(cert.Lines()[2]), (std::vector<std::string>{"two\rthree|12|FArial"}));
    EXPECT_EQ(runsOf(cert.Lines()[3]), (std::vector<std::string>{"|12|FArial"}));
}

TEST(CertificateMarkup, SizeIsTheWidestLineAndTheSumOfHeights) {
    RulerPrinter p;
    cCertificate cert;
    cert.Parse("abc\r\n#20##Bxy\r\n");
    const cSize s = cert.Size(p);
    // "xy" in bold 20 points takes 2 x 201 = 402 twips, more than the 3 x 120 = 360 of "abc".
    EXPECT_EQ(s.Width, 2 * 201);
    // The empty last line still counts, at 240: size 20 ends with its own line and the next starts
    // at 12 points again.
    EXPECT_EQ(s.Height, 240 + 400 + 240);
}

TEST(CertificateMarkup, LinesAreAlignedAndRunsCentredVertically) {
    RulerPrinter p;
    cCertificate cert;
    // Five runs on three lines, 400, 240 and 280 twips high, so with the top at 1000 the lines
    // start at 1000, 1400 and 1640.
    cert.Parse("#^ab#20#c\r\n#Rr\r\n#14#N#R2 May");
    cert.PrintAt(p, 100, 1000, 2000, 0);
    ASSERT_EQ(p.printed.size(), 5u);
    // Centred: width 2x120 + 200 = 440, so x = (2000 - 440) / 2 + 100.
    EXPECT_EQ(p.printed[0].x, 880);
    // The 12-point run is centred in the 400-twip line.
    EXPECT_EQ(p.printed[0].y, 1000 + (400 - 240) / 2);
    // "c" follows "ab", which is 240 wide. At 20 points it sets the line's height, so it starts at
    // the very top.
    EXPECT_EQ(p.printed[1].x, 880 + 240);
    EXPECT_EQ(p.printed[1].y, 1000);
    EXPECT_EQ(p.printed[2].text, "r");
    EXPECT_EQ(p.printed[2].x, 100 + 2000 - 120);
    EXPECT_EQ(p.printed[2].y, 1400);
    // The number at the left edge, the date right-justified at the right edge.
    EXPECT_EQ(p.printed[3].x, 100);
    EXPECT_EQ(p.printed[4].text, "2 May");
    // Only this run is moved right: five characters of 140 twips end at 2100, the right edge,
    // while "N" before it stays at the left.
    EXPECT_EQ(p.printed[4].x, 100 + 2000 - 5 * 140);
    EXPECT_EQ(p.printed[4].y, 1640);
}

// A ruler that counts the texts it measures.
class CountingPrinter : public RulerPrinter {
public:
    int widths = 0;
    // Gives a second printer widths of its own, so that measures taken over from the first would
    // show.
    int extra = 0; // twips added to each character
    double TextWidth(std::string_view s) override {
        ++widths;
        return RulerPrinter::TextWidth(s) + extra * static_cast<double>(s.size());
    }
    // Printing advances by the text's width: no measurement of the layout.
    void Print(std::string_view text) override {
        // The base class measures through the virtual TextWidth to advance x, which would be
        // counted here; the old count is put back afterwards.
        const int before = widths;
        RulerPrinter::Print(text);
        widths = before;
    }
};

TEST(CertificateMarkup, EachRunIsMeasuredOnceForSizingAndPrinting) {
    CountingPrinter p;
    cCertificate cert;
    cert.Parse("#^ab#20#c\r\n#Rr\r\n#14#N#R2 May"); // five runs
    const cSize size = cert.Size(p);
    cert.PrintAt(p, 100, 1000, 2000, 0);
    // Size measures the five runs and PrintAt reuses the results. Measuring again would give 10.
    EXPECT_EQ(p.widths, 5);
    EXPECT_EQ(p.printed.size(), 5u);
    // Another printer measures for itself.
    CountingPrinter other;
    other.extra = 1;
    // The widest line is the third, 6 x 140 = 840 twips; with one more twip a character it is 846.
    // Measures kept from the first printer would still give 840.
    EXPECT_EQ(cert.Size(other).Width, size.Width + 6) << "the widest line, 6 characters, a twip wider each";
    EXPECT_EQ(other.widths, 5);
}

TEST(CertificateMarkup, FittingPicksTheLargestSizeThatFitsAndKeepsIt) {
    RulerPrinter p;
    cCertificateLine line;
    // The given size of 12 does not limit the fitting, which may enlarge the text.
    line.Parse("#M#12#abcde", "Times New Roman");
    line.PrintLine(p, 0, 0, 1000); // 5 chars: 18pt is 900 wide, fits
    // At 19 points the text would take 950 and still fit, so it is not the width that stops the
    // search at 18.
    EXPECT_EQ(p.printed.back().size, 18);
    cCertificateLine wide;
    wide.Parse("#Mabcdefghij", "Times New Roman"); // 10 chars fit only at... none below 1000 at 10pt
    wide.PrintLine(p, 0, 0, 1000);
    // Ten characters at 10 points take exactly 1000, so an exact fit is accepted; 11 points would
    // need 1100.
    EXPECT_EQ(p.printed.back().size, 10);
    EXPECT_EQ(wide.Size(p).Width, 1000) << "the fitted size stays in the runs";
}

// The program's printer as a certificate printer keeps each extent it has
// measured: asked again, in any order and after other fonts, it answers
// what the printer itself measures in the font as it stands.
TEST(CertificateMarkup, TheFormsPrinterMeasuresAsThePrinterDoes) {
    struct Case {
        const char* font;
        double size;
        bool bold, italic, underline;
        std::string text;
    };
    // The rows differ in font, size, style or text, some in just one of these, so a stored extent
    // looked up without that part would give a wrong answer. The last text has an explicit length
    // of 10 to keep the null character inside it.
    const Case cases[] = {
        {"Times New Roman", 10, false, false, false, "This is to certify that"},
        {"Times New Roman", 10, true, false, false, "This is to certify that"},
        {"Times New Roman", 10, false, true, false, "This is to certify that"},
        {"Times New Roman", 10, false, false, true, "This is to certify that"},
        {"Times New Roman", 18, true, false, false, "This is to certify that"},
        {"Times New Roman", 17, true, false, false, "This is to certify that"},
        {"Arial", 10, false, false, false, "This is to certify that"},
        {"Courier New", 10, false, false, false, "This is to certify that"},
        {"Times New Roman", 10, false, false, false, "This is to certify tha"},
        {"Times New Roman", 10, false, false, false, "WWWW"},
        {"Times New Roman", 10, false, false, false, "iiii"},
        {"Times New Roman", 10, false, false, false, ""},
        {"Times New Roman", 10, false, false, false, "Caf\xC3\xA9 \xE2\x82\xAC"},
        {"Times New Roman", 10, false, false, false, "two\r\nlines"},
        {"Times New Roman", 10, false, false, false, "three\nshort\nlines"},
        {"Times New Roman", 10, false, false, false, std::string("nul\0inside", 10)},
    };
    // Qt needs its application object before fonts can be measured.
    dz::forms::testing::ensureApplication();
    auto& printer = dz::forms::Printer();
    // Wraps the same printer that the checks ask directly, so a font set through the wrapper holds
    // for both sides of each comparison.
    FormsCertificatePrinter cp(printer);
    // The first pass fills the store of extents; the second asks again after all the other fonts
    // and texts have been used.
    for (int pass = 0; pass < 2; ++pass) {
        for (const Case& c : cases) {
            cp.setFontName(c.font);
            cp.setFontSize(c.size);
            cp.setFontBold(c.bold);
            cp.setFontItalic(c.italic);
            cp.setFontUnderline(c.underline);
            const std::string what = std::string(c.font) + " " + std::to_string(c.size) + (c.bold ? " bold" : "") +
                                     (c.italic ? " italic" : "") + (c.underline ? " underlined" : "") + " \"" +
                                     c.text + "\" pass " + std::to_string(pass);
            EXPECT_EQ(cp.TextWidth(c.text), printer.TextWidth(c.text)) << what;
            EXPECT_EQ(cp.TextHeight(c.text), printer.TextHeight(c.text)) << what;
        }
    }
    // The measures really differ between the fonts and texts of the table.
    cp.setFontName("Times New Roman");
    cp.setFontSize(10);
    cp.setFontBold(false);
    cp.setFontItalic(false);
    cp.setFontUnderline(false);
    // The style was reset first because the loop leaves the printer in the font of its last case.
    const double plain = cp.TextWidth("This is to certify that");
    cp.setFontBold(true);
    EXPECT_NE(cp.TextWidth("This is to certify that"), plain);
    cp.setFontBold(false);
    EXPECT_NE(cp.TextHeight("two\r\nlines"), cp.TextHeight("three\nshort\nlines"));
    EXPECT_NE(cp.TextWidth("WWWW"), cp.TextWidth("iiii"));
}

// The run would start at 32000 + 32000 - 4 x 120 = 63520, above the 16-bit limit of 32767. Each
// argument fits by itself, so it is the computed position that must raise error 6.
TEST(CertificateMarkup, PositionsOutsideSixteenBitsOverflow) {
    RulerPrinter p;
    cCertificate cert;
    cert.Parse("#Rwide");
    try {
        cert.PrintAt(p, 32000, 0, 32000, 0);
        ADD_FAILURE() << "no overflow";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 6);
    }
}

} // namespace
