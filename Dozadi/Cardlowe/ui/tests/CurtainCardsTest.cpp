#include "UiFixture.h"

#include "Cardlowe/ui/CurtainCards.h"
#include "platform/forms/Printer.h"
#include "platform/fs/Files.h"

#include <QColor>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace cardlowe;
using namespace cardlowe::testing;
using namespace dz::forms;

namespace {

std::string readHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs one of poppler's tools on a file of the test; its output as text.
std::string poppler(const std::string& command, const std::filesystem::path& pdf, const std::string& after = "") {
    // The output goes into a file beside the PDF, error messages included. pdftotext needs "-" in
    // the last argument, as it would otherwise write a file of its own and leave this one without
    // the text.
    const std::filesystem::path out = pdf.string() + ".txt";
    const std::string line = command + " '" + pdf.string() + "' " + after + " > '" + out.string() + "' 2>&1";
    EXPECT_EQ(std::system(line.c_str()), 0) << line;
    return readHost(out);
}

// Blanks collapsed, ends trimmed.
std::string words(const std::string& line) {
    std::string out;
    bool blank = false;
    for (char c : line) {
        if (c == ' ' || c == '\t') {
            // A blank is only noted here and written before the next visible character. Blanks at
            // the start are not noted, as out is still empty, and those at the end are never
            // written: "  Board   1 " gives "Board 1".
            blank = !out.empty();
            continue;
        }
        if (blank) out += ' ';
        blank = false;
        out += c;
    }
    return out;
}

// The lines of each page holding any of the given words, collapsed.
std::vector<std::vector<std::string>> linesWith(const std::string& text, const std::vector<std::string>& keys) {
    std::vector<std::vector<std::string>> pages(1);
    std::stringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // pdftotext ends each page with a form feed, which therefore stands in front of the next
        // page's first line. Each one opens a new page and is cut off, so empty pages in between
        // keep their place in the result.
        for (std::size_t f; (f = line.find('\f')) != std::string::npos;) {
            pages.emplace_back();
            line.erase(0, f + 1);
        }
        const std::string w = words(line);
        for (const std::string& k : keys)
            if (w.find(k) != std::string::npos) {
                pages.back().push_back(w);
                // A line holding several of the keys is still listed once.
                break;
            }
    }
    while (!pages.empty() && pages.back().empty()) pages.pop_back();
    // Empty pages at the end have been removed, among them the one opened by the last form feed.
    // When nothing matches at all the result is empty, and the callers' at(0) throws.
    return pages;
}

class CurtainCards : public MainWindowTest {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        dz::fs::makeFolders("C:\\Out");
    }
    void TearDown() override {
        // The printer settings outlast a test. Without these two calls the small paper or the
        // planned failure of one test would reach the next.
        Printer().setPaperSize(0, 0);
        Printer().failAfter(0);
        MainWindowTest::TearDown();
    }
    // Prints the boards the form holds and checks that the dialog really came up. The returned
    // host path is what poppler() takes.
    std::filesystem::path print(const std::string& pdf) {
        script.expectPrinter(pdf);
        menu("mnuPrintCurtainCards")->click();
        script.verify();
        return prefix.host(pdf);
    }
    void boards(int n) {
        cHandSet& set = form->hands();
        fillBoards(set, n);
        // fillBoards() changes the hands behind the window's back, so the current board has to be
        // shown again.
        form->ShowBoard(&set.CurrentBoard(), false);
    }
};

} // namespace

TEST(CurtainCardLayout, RanksFitsAndSigns) {
    EXPECT_EQ(SpacedRanks("AKT2"), "A K 10 2");
    EXPECT_EQ(SpacedRanks("AK102"), "A K 10 2");
    EXPECT_EQ(SpacedRanks(""), "-");
    EXPECT_EQ(SpacedRanks("-"), "-");
    EXPECT_EQ(SpacedRanks("a k"), "A K");
    // A twip is 1/1440 inch: 0.3 * 1440 = 432.
    EXPECT_EQ(InchesToTwips(0.3), 432);
    EXPECT_EQ(InchesToTwips(0.2), 288);
    cRect page;
    page.SetRect(432, 432, 432 + 12960, 432 + 8640);
    cSize card;
    card.Width = 2880;
    card.Height = 4320;
    // The page is 12960 by 8640 inside its edges. Upright cards would go 4 by 2, making 8; turned
    // ones go 12960 / 4320 = 3 by 8640 / 2880 = 3, making 9, so the turned fit wins.
    const cSize fit = CardsThatFit(page, card);
    EXPECT_EQ(fit.Width, 3);
    EXPECT_EQ(fit.Height, 3);
    // The colour value has blue in its high byte, so 0x800000 is dark blue for hearts and
    // diamonds.
    EXPECT_EQ(SuitColour(1), 0x800000);
    EXPECT_EQ(SuitColour(2), 0x800000);
    EXPECT_EQ(SuitColour(0), 0);
    EXPECT_EQ(SuitColour(3), 0);
    // An index past the four suits gives an empty text.
    EXPECT_EQ(SuitSymbolChar(4), "");
}

TEST_F(CurtainCards, NineToAPageGoDownTheColumnsOntoASecondPage) {
    // 7 by 10 inches inside the quarter-inch edges: 3 by 3 upright, 4 by 2 turned.
    Printer().setPaperSize(7.5 * 1440, 10.5 * 1440);
    boards(3);
    const auto pdf = print("C:\\Out\\cards.pdf");
    const std::string info = poppler("pdfinfo", pdf);
    EXPECT_EQ(linesWith(info, {"Pages:"}).at(0), (std::vector<std::string>{"Pages: 2"}));
    // PDF sizes are in points, 72 to the inch: 7.5 * 72 = 540 and 10.5 * 72 = 756.
    EXPECT_EQ(linesWith(info, {"Page size:"}).at(0), (std::vector<std::string>{"Page size: 540 x 756 pts"}));
    const auto pages = linesWith(poppler("pdftotext -layout", pdf, "-"), {"Board", "North", "South", "East", "West"});
    ASSERT_EQ(pages.size(), 2u);
    // The text comes row by row while the cards run down the columns. The first column holds
    // North, South and East of board 1, the second starts with its West, and the ninth card is
    // board 3's North. The other three of the twelve cards go to page two.
    EXPECT_EQ(pages[0], (std::vector<std::string>{"Board 1 Board 1 Board 2", "North West East",
                                                  "Board 1 Board 2 Board 2", "South North West",
                                                  "Board 1 Board 2 Board 3", "East South North"}));
    EXPECT_EQ(pages[1], (std::vector<std::string>{"Board 3", "South", "Board 3", "East", "Board 3", "West"}));
}

TEST_F(CurtainCards, A4TurnsForTenCardsAndPrintsVoidsAndFullSuits) {
    cHandSet& set = form->hands();
    bool changed = false;
    cHand& b = set.SelectBoard(1, 0, 1);
    b.SetHand("N", "AKQJT98765432", "", "", "", changed);
    b.SetHand("S", "", "", "AKQJT98765432", "", changed);
    // West goes in through "L" and East is not set at all: its hearts are what the three full
    // suits leave over.
    b.SetHand("L", "", "", "", "AKQJT98765432", changed);
    const auto pdf = print("C:\\Out\\a4.pdf");
    const std::string info = poppler("pdfinfo", pdf);
    EXPECT_EQ(linesWith(info, {"Page size:"}).at(0), (std::vector<std::string>{"Page size: 842 x 595 pts (A4)"}));
    const std::string text = poppler("pdftotext -layout", pdf, "-");
    EXPECT_NE(text.find("A K Q J 10 9 8 7 6 5 4 3 2"), std::string::npos) << text;
    // North's spades, East's hearts, South's diamonds, West's clubs.
    int full = 0;
    for (std::size_t at = text.find("A K Q J 10 9 8 7 6 5 4 3 2"); at != std::string::npos;
         at = text.find("A K Q J 10 9 8 7 6 5 4 3 2", at + 1))
        ++full;
    EXPECT_EQ(full, 4);
    int dashes = 0;
    // Only the first page is counted, which holds all four cards.
    const auto dashLines = linesWith(text, {"-"});
    for (const auto& line : dashLines.at(0)) dashes += static_cast<int>(std::count(line.begin(), line.end(), '-'));
    EXPECT_EQ(dashes, 12); // three voids on each of the four cards

    // Hearts and diamonds print dark blue, the rest black.
    const std::string png = pdf.string() + "-page";
    // One page at 100 dots per inch. pdftoppm adds "-1.png" to the name it is given.
    poppler("pdftoppm -png -r 100 -f 1 -l 1", pdf, "'" + png + "'");
    QImage image(QString::fromStdString(png + "-1.png"));
    ASSERT_FALSE(image.isNull());
    int blue = 0, black = 0, reddish = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Nearly white points are paper. The rest are sorted with some tolerance, as smoothed
            // letter edges mix ink and paper; a point that fits no group is not counted. Red and
            // blue exchanged would turn 0x800000 into dark red and show up as reddish.
            if (c.red() > 230 && c.green() > 230 && c.blue() > 230) continue;
            if (c.blue() > 90 && c.red() < 60 && c.green() < 60) ++blue;
            else if (std::abs(c.red() - c.green()) < 20 && std::abs(c.green() - c.blue()) < 20) ++black;
            else if (c.red() > c.blue() + 40 && c.red() > c.green() + 40) ++reddish;
        }
    EXPECT_GT(blue, 100);
    EXPECT_GT(black, blue);
    EXPECT_EQ(reddish, 0);
    image.save(QString::fromStdString(std::string(std::getenv("DOZADI_BUILD_DIR")) +
                                      "/screenshots/Cardlowe/curtain-cards-a4.png"));
}

TEST_F(CurtainCards, AnIncompleteBoardPrintsNothing) {
    boards(2);
    // Boards 1 and 2 are complete, but one short hand stops the whole run. It is found before the
    // printer dialog, so none is expected.
    form->hands().SelectBoard(3, 0, 1).UpdateHolding("N", "S", "AK");
    script.expectBox("Cannot print curtain cards", "Board 3: North hand doesn't contain 13 cards", vbOK);
    menu("mnuPrintCurtainCards")->click();
    script.verify();
}

TEST_F(CurtainCards, APrinterFailureLeavesNoDocumentAndTheProgramGoesOn) {
    boards(3);
    // The failure comes in the middle of the drawing, with the document already begun. The
    // half-made file has to go and the document has to be closed, or the next run could not start
    // one.
    Printer().failAfter(20);
    script.expectPrinter("C:\\Out\\failed.pdf")
        .expectBox("Print failed", "Curtain cards not printed.\r\n\r\n", vbOK);
    menu("mnuPrintCurtainCards")->click();
    script.verify();
    EXPECT_FALSE(dz::fs::exists("C:\\Out\\failed.pdf"));
    EXPECT_FALSE(Printer().inDocument());
    // and the next run prints
    print("C:\\Out\\after.pdf");
    EXPECT_TRUE(dz::fs::fileExists("C:\\Out\\after.pdf"));
}

TEST_F(CurtainCards, CancellingThePrinterDialogPrintsNothing) {
    boards(1);
    script.expectCancel(DialogKind::Printer);
    menu("mnuPrintCurtainCards")->click();
    script.verify();
    EXPECT_FALSE(Printer().inDocument());
}
