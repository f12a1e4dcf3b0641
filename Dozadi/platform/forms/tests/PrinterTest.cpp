// The printer object printing into a PDF file, read back with poppler's
// pdftotext -bbox: texts at their places, pages, KillDoc, the printer error.
#include "platform/base/Error.h"
#include "platform/forms/CommonDialog.h"
#include "platform/forms/HostPath.h"
#include "platform/forms/Printer.h"
#include "platform/forms/testing/ScriptedResponder.h"
#include "platform/testing/TempPrefix.h"

#include <QImage>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>

using namespace dz::forms;
using dz::forms::testing::ScriptedResponder;

namespace {

// Prints through the shared Printer() object into a PDF on a temporary drive C and checks the
// result with outside programs: pdftotext for words and their boxes, pdftoppm for pixels.
// Printer() keeps its font, orientation, document and failure countdown between tests, so SetUp
// puts all of these back to a known state. A typical test sets the position in twips, prints or
// draws, calls EndDoc and then reads the finished file. Places are compared in points from the
// paper's corner, so twips are divided by 20 and the margin is added. Two tests make a
// PrinterObject of their own instead, to see how it chooses its file.
struct Word {
    int page;
    double x, y, x2, y2; // points
    std::string text;
};

// A pdftotext that is missing or fails gives empty output and so an empty list, which a caller
// notices as a word not found. The path is put between single quotes for the shell, so it must not
// contain one.
std::vector<Word> readBack(const std::string& hostPdf) {
    std::string cmd = "pdftotext -bbox '" + hostPdf + "' - 2>/dev/null";
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::vector<Word> words;
    int page = 0;
    // One expression matches both page openings and words, so the matches come in document order
    // and a running count gives each word its page. Escapes such as &amp; are not decoded, so the
    // texts looked up should be free of markup characters.
    std::regex token(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), token); it != std::sregex_iterator(); ++it) {
        const auto& m = *it;
        if (m.str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(m.str(1)), std::stod(m.str(2)), std::stod(m.str(3)), std::stod(m.str(4)), m.str(5)});
    }
    return words;
}

// The first match wins, so a text looked up should occur once in the document. The pointer leads
// into the given vector and is valid only as long as that is.
const Word* find(const std::vector<Word>& words, const std::string& text) {
    for (const auto& w : words)
        if (w.text == text) return &w;
    return nullptr;
}

// The printable area starts a quarter inch (18 points) in from the paper's edge.
constexpr double kMargin = 18.0;

class PrinterTest : public ::testing::Test {
protected:
    dz::testing::TempPrefix prefix;
    void SetUp() override {
        dz::forms::testing::ensureApplication();
        std::filesystem::create_directories(prefix.driveC() / "Print");
        auto& p = Printer();
        // An open document or a countdown left over from an earlier test would otherwise reach
        // into this one; 0 switches the countdown off.
        p.KillDoc();
        p.failAfter(0);
        p.setOrientation(vbPRORPortrait);
        p.setFontName("Arial");
        p.setFontSize(10);
        p.setFontBold(false);
        p.setFontItalic(false);
        p.setFontUnderline(false);
        p.setForeColor(0);
        // With the file chosen here, printing does not ask for a name, as the fresh printer
        // objects further down do.
        p.selectPdf("C:\\Print\\out.pdf");
    }
    // A fatal failure returns from the test body at once, possibly with a document open or a
    // countdown armed, so both are cleared here and not at the end of a test.
    void TearDown() override {
        Printer().KillDoc();
        Printer().failAfter(0);
    }
    std::string pdf() const { return hostPathOf("C:\\Print\\out.pdf"); }
};

// The test goes through its table twice, first printing every text and then looking each one up in
// the finished file. Each text is a single word because pdftotext reports words one by one.
struct Placed {
    const char* font;
    double size;
    double x, y; // twips
    const char* text;
};

TEST_F(PrinterTest, TextsLandAtTheirPlaces) {
    const Placed texts[] = {
        {"Arial", 12, 1440, 1440, "Membership"},
        {"Times New Roman", 10, 2880, 2880, "Certificate"},
        {"Courier New", 9, 720, 5760, "B1:"},
        {"Arial", 14, 5000, 10000, "Total"},
    };
    auto& p = Printer();
    for (const auto& t : texts) {
        p.setFontName(t.font);
        p.setFontSize(t.size);
        p.setCurrentX(t.x);
        p.setCurrentY(t.y);
        p.Print(t.text);
        // A Print that ends its line returns to the left edge and moves down by the height of one
        // line.
        EXPECT_EQ(p.CurrentX(), 0);
        EXPECT_NEAR(p.CurrentY(), t.y + p.TextHeight("X"), 1);
    }
    p.EndDoc();
    auto words = readBack(pdf());
    for (const auto& t : texts) {
        SCOPED_TRACE(t.text);
        const Word* w = find(words, t.text);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->page, 1);
        // For "Membership" at 1440 twips this expects 18 + 1440 / 20 = 90 points.
        EXPECT_NEAR(w->x, kMargin + t.x / 20, 1.5);
        EXPECT_NEAR(w->y, kMargin + t.y / 20, 2.0);
        // The measured width agrees with what was printed.
        p.setFontName(t.font);
        p.setFontSize(t.size);
        // Points times 20 give twips, so the tolerance of 40 is 2 points. The font had to be set
        // again because TextWidth measures in the current one, which the printing loop left at
        // Arial 14.
        EXPECT_NEAR((w->x2 - w->x) * 20, p.TextWidth(t.text), 40);
    }
    EXPECT_EQ(Printer().pdfFile(), "C:\\Print\\out.pdf");
}

TEST_F(PrinterTest, PrintWithoutNewLineContinuesTheLine) {
    auto& p = Printer();
    p.setCurrentX(1000);
    p.setCurrentY(1000);
    p.Print("Board", false);
    double after = p.CurrentX();
    EXPECT_NEAR(after, 1000 + p.TextWidth("Board"), 2);
    EXPECT_EQ(p.CurrentY(), 1000);
    p.Print("Seven");
    p.EndDoc();
    auto words = readBack(pdf());
    // The second text starts exactly where the first ended, so pdftotext sees no gap and reports
    // one word. It begins at 1000 / 20 = 50 points from the margin.
    const Word* w = find(words, "BoardSeven");
    ASSERT_NE(w, nullptr);
    EXPECT_NEAR(w->x, kMargin + 50, 1.5);
}

TEST_F(PrinterTest, NewPageGivesTwoPages) {
    auto& p = Printer();
    p.setCurrentX(0);
    p.setCurrentY(0);
    p.Print("First");
    EXPECT_EQ(p.Page(), 1);
    p.NewPage();
    EXPECT_EQ(p.Page(), 2);
    EXPECT_EQ(p.CurrentY(), 0);
    p.Print("Second");
    p.EndDoc();
    auto words = readBack(pdf());
    ASSERT_NE(find(words, "First"), nullptr);
    ASSERT_NE(find(words, "Second"), nullptr);
    EXPECT_EQ(find(words, "First")->page, 1);
    EXPECT_EQ(find(words, "Second")->page, 2);
    EXPECT_NEAR(find(words, "Second")->y, kMargin, 2);
}

TEST_F(PrinterTest, KillDocLeavesNothing) {
    auto& p = Printer();
    p.Print("Abandoned");
    p.NewPage();
    p.Print("More");
    p.KillDoc();
    EXPECT_FALSE(p.inDocument());
    // Both the final name and the one ending in .part are checked, so that a half-written file
    // would be noticed too.
    EXPECT_FALSE(std::filesystem::exists(pdf()));
    EXPECT_FALSE(std::filesystem::exists(pdf() + ".part"));
    p.EndDoc(); // nothing to end
    EXPECT_FALSE(std::filesystem::exists(pdf()));
}

TEST_F(PrinterTest, TestSwitchRaisesThePrinterErrorAndAbandons) {
    auto& p = Printer();
    // A count of 1 makes the very next operation fail, which is the Print below.
    p.failAfter(1);
    try {
        p.Print("never");
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 482);
        EXPECT_EQ(e.description(), "Printer error");
    }
    EXPECT_FALSE(p.inDocument());
    // A printer that vanishes mid-document: the third operation fails.
    p.failAfter(3);
    p.Print("one");
    p.Box(0, 0, 1000, 1000, 0, true);
    // The Print was the first operation and the Box the second, so the count of 3 runs out in
    // NewPage.
    EXPECT_THROW(p.NewPage(), dz::com::Error);
    EXPECT_FALSE(p.inDocument());
    EXPECT_FALSE(std::filesystem::exists(pdf()));
    // The next document prints again.
    p.Print("again");
    // No failAfter(0) was needed before this document: the countdown is spent once it has fired.
    p.EndDoc();
    // The word list is a temporary that ends with this statement, so the pointer may be compared
    // with null but not kept.
    EXPECT_NE(find(readBack(pdf()), "again"), nullptr);
}

TEST_F(PrinterTest, SymbolFontSuitCharacters) {
    auto& p = Printer();
    p.setFontName("Symbol");
    p.setFontSize(10);
    // Characters 170, 169, 168 and 167 of the Symbol font (written here as
    // the Windows-1252 characters of those codes).
    p.setCurrentX(720);
    p.setCurrentY(720);
    // The spaces make pdftotext report each suit as a word of its own.
    p.Print("\xC2\xAA \xC2\xA9 \xC2\xA8 \xC2\xA7");
    p.setFontName("Arial");
    // Same document and same character 167, but now in Arial, where it has to come through as the
    // section sign.
    p.Print("\xC2\xA7 stays");
    p.EndDoc();
    auto words = readBack(pdf());
    EXPECT_NE(find(words, "\xE2\x99\xA0"), nullptr); // spades
    EXPECT_NE(find(words, "\xE2\x99\xA5"), nullptr); // hearts
    EXPECT_NE(find(words, "\xE2\x99\xA6"), nullptr); // diamonds
    EXPECT_NE(find(words, "\xE2\x99\xA3"), nullptr); // clubs
    EXPECT_NE(find(words, "\xC2\xA7"), nullptr);     // no mapping outside Symbol
    // Codes 167 to 170 become clubs, diamonds, hearts and spades, and the letter is expected
    // unchanged. It stands in a literal of its own because A is a hex digit and would be read as
    // part of the escape before it.
    EXPECT_EQ(symbolText("\xC2\xA7\xC2\xA8\xC2\xA9\xC2\xAA" "A"), "\xE2\x99\xA3\xE2\x99\xA6\xE2\x99\xA5\xE2\x99\xA0" "A");
}

TEST_F(PrinterTest, FontsMapToLiberationAndUnknownFontsFailClearly) {
    const std::pair<const char*, const char*> map[] = {
        {"Times New Roman", "Liberation Serif"}, {"arial", "Liberation Sans"},
        {"Courier New", "Liberation Mono"},      {"Courier", "Liberation Mono"},
        {"MS Sans Serif", "Liberation Sans"},    {"DejaVu Sans", "DejaVu Sans"},
    };
    // The lower-case "arial" requires a lookup that ignores case, and "DejaVu Sans" is a family
    // that has to map to itself.
    for (auto [designed, family] : map) EXPECT_EQ(mappedFontFamily(designed), family) << designed;
    auto& p = Printer();
    // A known font is set first so that the last check can show that a refused name leaves the old
    // font in place.
    p.setFontName("Times New Roman");
    try {
        p.setFontName("Wingbats Extra");
        FAIL() << "no error";
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 380);
        EXPECT_NE(e.description().find("Wingbats Extra"), std::string::npos);
    }
    EXPECT_EQ(p.FontName(), "Times New Roman");
}

TEST_F(PrinterTest, MeasuresAndPageSize) {
    auto& p = Printer();
    p.setFontName("Arial");
    p.setFontSize(10);
    double h = p.TextHeight("AKQJ1098765432");
    // Ten points are 200 twips, and a line is somewhat higher than its font size.
    EXPECT_GT(h, 200);
    EXPECT_LT(h, 260);
    // The carriage return and line feed count as one line break, so the text has two lines.
    EXPECT_NEAR(p.TextHeight("a\r\nb"), 2 * h, 1);
    EXPECT_NEAR(p.TextWidth("WW"), 2 * p.TextWidth("W"), 1);
    p.setFontSize(20);
    EXPECT_NEAR(p.TextHeight("X"), 2 * h, 2);
    // 210 mm / 25.4 * 1440 gives about 11906 twips; the height of 297 mm gives 16838 in the same
    // way.
    EXPECT_NEAR(p.Width(), 11906, 2); // A4: 210 mm
    EXPECT_NEAR(p.Height(), 16838, 2);
    // The margin of 18 points is 360 twips, taken off on both sides: 720.
    EXPECT_NEAR(p.ScaleWidth(), 11906 - 720, 2);
    p.setOrientation(vbPRORLandscape);
    EXPECT_NEAR(p.ScaleWidth(), 16838 - 720, 2);
    p.setOrientation(vbPRORPortrait);
    EXPECT_THROW(p.setOrientation(3), dz::com::Error);
}

TEST_F(PrinterTest, WithoutADeviceTheUserNamesThePdfFile) {
    ScriptedResponder script;
    // The answer has no extension; the checks below expect the printer to add .pdf.
    script.expectSave("C:\\Print\\named", "Print to PDF File");
    auto& p = Printer();
    // A fresh printer object chooses its device at the first page.
    PrinterObject fresh;
    fresh.Print("Hello");
    fresh.EndDoc();
    EXPECT_EQ(fresh.pdfFile(), "C:\\Print\\named.pdf");
    EXPECT_NE(find(readBack(hostPathOf("C:\\Print\\named.pdf")), "Hello"), nullptr);
    (void)p;
}

TEST_F(PrinterTest, CancelledPdfNameIsThePrinterError) {
    ScriptedResponder script;
    // A cancelled dialog leaves the printer without a file, which is reported under the same
    // number as a failing printer.
    script.expectCancel(DialogKind::Save);
    PrinterObject fresh;
    try {
        fresh.Print("Hello");
        FAIL();
    } catch (const dz::com::Error& e) {
        EXPECT_EQ(e.number(), 482);
    }
    EXPECT_FALSE(fresh.inDocument());
}

// The page rendered at 72 dots to the inch (one dot a point).
QImage render(const std::string& hostPdf, int page = 1) {
    // With -singlefile pdftoppm adds no page number to the name, so the picture is known to be
    // base plus ".png".
    std::string base = hostPdf + ".render";
    std::string cmd = "pdftoppm -r 72 -png -f " + std::to_string(page) + " -l " + std::to_string(page) +
                      " -singlefile '" + hostPdf + "' '" + base + "' 2>/dev/null";
    // A failed run gives a null image, so callers test isNull before they read pixels.
    if (std::system(cmd.c_str()) != 0) return {};
    QImage img(QString::fromStdString(base + ".png"));
    std::filesystem::remove(base + ".png");
    return img;
}

// The point must lie inside the picture. Fractions are cut off, so 217.5 points read pixel 217,
// and a grey below 100 out of 255 counts as dark.
bool dark(const QImage& img, double xPt, double yPt) {
    return qGray(img.pixel(static_cast<int>(xPt), static_cast<int>(yPt))) < 100;
}

TEST_F(PrinterTest, LinesAndFilledBoxesAtTheirPlaces) {
    auto& p = Printer();
    // A filled box of one inch from (1", 1") and a rule across below it.
    p.Box(1440, 1440, 2880, 2880, 0, true);
    EXPECT_EQ(p.CurrentX(), 2880);
    // From 4320 to 4380 twips is 216 to 219 points below the margin, so the check at 217.5 hits
    // its middle and the one at 222 is clear of it.
    p.Box(1440, 4320, 5760, 4320 + 60, 0, true); // a rule 3 points thick
    p.setDrawWidth(3);
    p.Line(1440, 5760, 5760, 5760);
    p.Box(7200, 1440, 8640, 2880); // an outline only
    p.EndDoc();
    QImage img = render(pdf());
    ASSERT_FALSE(img.isNull());
    const double m = kMargin;
    // The box spans 72 to 144 points from the margin both ways: 108 is its centre, and 150 lies 6
    // points outside.
    EXPECT_TRUE(dark(img, m + 108, m + 108));  // inside the filled box
    EXPECT_FALSE(dark(img, m + 150, m + 108)); // right of it
    EXPECT_FALSE(dark(img, m + 108, m + 150)); // below it
    EXPECT_TRUE(dark(img, m + 200, m + 217.5)); // on the rule
    EXPECT_FALSE(dark(img, m + 200, m + 222));
    EXPECT_TRUE(dark(img, m + 200, m + 288));   // on the line
    // The outline runs from 7200 to 8640 twips, 360 to 432 points, so 396 is halfway across and
    // 360 is on the left edge.
    EXPECT_FALSE(dark(img, m + 396, m + 108));  // the outline box is empty inside
    EXPECT_TRUE(dark(img, m + 360, m + 108));   // but has its left edge
}

TEST_F(PrinterTest, LandscapePagesAreWide) {
    auto& p = Printer();
    p.setOrientation(vbPRORLandscape);
    p.Print("Wide");
    p.EndDoc();
    p.setOrientation(vbPRORPortrait);
    QImage img = render(pdf());
    ASSERT_FALSE(img.isNull());
    EXPECT_GT(img.width(), img.height());
    // The long side of A4, 297 mm, is 842 points and so 842 pixels at this resolution.
    EXPECT_NEAR(img.width(), 842, 2);
}

} // namespace
