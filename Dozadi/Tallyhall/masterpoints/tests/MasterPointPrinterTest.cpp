// The certificate page printer into a real PDF, read back with pdftotext
// -bbox: name order and serials, cells to a page, the empty run, failures
// and which certificates were kept.
#include "Tallyhall/masterpoints/MasterPointPrinter.h"

#include "Tallyhall/masterpoints/tests/IssueFakeCalculator.h"
#include "Tallyhall/testing/ProgramFixture.h"
#include "platform/base/Error.h"
#include "platform/forms/Printer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <regex>
#include <set>

namespace {

using issuetest::IssueCalculator;

// One word of the PDF: its page, counted from 1, and its upper left corner in points from the top
// left of that page.
struct Word {
    int page;
    double x, y;
    std::string text;
};

// Runs pdftotext on the file and turns its output into words in the order they come. If the tool
// can't be started or the file isn't there, the answer is an empty list, not an error.
std::vector<Word> readBack(const std::string& hostPdf) {
    std::string out;
    if (FILE* p = popen(("pdftotext -bbox '" + hostPdf + "' - 2>/dev/null").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
        pclose(p);
    }
    std::vector<Word> words;
    int page = 0;
    // One expression matches either the start of a page or a word with its place. Both come out in
    // document order, so counting pages along the way tells each word its page.
    std::regex token(R"re(<page |<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="[\d.]+" yMax="[\d.]+">([^<]*)</word>)re");
    for (auto it = std::sregex_iterator(out.begin(), out.end(), token); it != std::sregex_iterator(); ++it) {
        if (it->str(0) == "<page ") {
            ++page;
            continue;
        }
        words.push_back({page, std::stod(it->str(1)), std::stod(it->str(2)), it->str(3)});
    }
    return words;
}

// Prints through the shared printer into a PDF in the test's own file tree. add() queues
// certificates on a cMasterPointPrinter, PrintCertificates takes serials from the club's counter
// and draws the pages, and words() reads the finished file back. The counter starts at 40, so a
// test's first serial is OC00041 unless it resets the counter itself.
class PagePrinter : public tallyhalltest::ProgramFixture {
protected:
    void SetUp() override {
        folder = useClub("Oak Club");
        createObjects();
        plugin = dz::com::makeObject<IssueCalculator>();
        g_cDatabase->ResetLastMPCertificateNo(40);
        pdf = "C:\\Out\\certs.pdf";
        std::filesystem::create_directories(prefix.host("C:\\Out"));
        dz::forms::Printer().selectPdf(pdf);
    }
    // The printer outlives the test, so a failure still set there would strike the next one; 0
    // switches it off.
    void TearDown() override { dz::forms::Printer().failAfter(0); }
    std::shared_ptr<cPlayerDetails> player(const std::string& first, const std::string& last) {
        auto p = std::make_shared<cPlayerDetails>();
        p->SetNameComponents(first, "", last);
        return p;
    }
    // The id is the award's, the key that WasPrinted() is asked with later. Serials are given out
    // at printing and not here.
    void add(cMasterPointPrinter& mp, int id, const std::string& first, const std::string& last) {
        mp.AddAward(dz::com::Object(plugin), id, player(first, last), 10 + id, 1, 40000);
    }
    std::vector<Word> words() { return readBack(prefix.host(pdf).string()); }
    std::vector<std::string> serialsOnPage(int page) {
        std::vector<std::string> out;
        for (const auto& w : words())
            if (w.page == page && w.text.rfind("OC", 0) == 0) out.push_back(w.text);
        return out;
    }

    std::string folder, pdf;
    dz::com::Ref<IssueCalculator> plugin;
};

// Certificates are sorted by surname without regard to case, then by first name: Brown Anne, smith
// Adam and the two John Smiths, who each keep a certificate and a serial of their own. Serials 41
// to 44 follow that order, not the order of adding.
TEST_F(PagePrinter, NameOrderGivesConsecutiveSerials) {
    cMasterPointPrinter mp(dz::forms::Printer());
    add(mp, 1, "John", "Smith");
    add(mp, 2, "Anne", "Brown");
    add(mp, 3, "Adam", "smith");
    add(mp, 4, "John", "Smith");
    mp.PrintCertificates("Oak Club", "123");
    EXPECT_EQ(mp.CertificateNumbers(), (std::vector<std::string>{"OC00041", "OC00042", "OC00043", "OC00044"}));
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 44);
    const auto w = words();
    std::vector<std::string> texts;
    for (const auto& x : w) texts.push_back(x.text);
    for (const char* t : {"OC00041", "Anne", "Brown", "Adam", "smith", "OC00044"})
        EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;
    auto at = [&](const std::string& t) {
        for (const auto& x : w)
            if (x.text == t) return x;
        // A word that isn't found is placed far off the page, so the distance checks below fail
        // instead of passing by chance.
        return Word{0, -1000, -1000, t};
    };
    // The first cell holds Brown with the first serial, the second smith Adam.
    EXPECT_LT(std::abs(at("OC00041").y - at("Brown").y), 40);
    EXPECT_LT(std::abs(at("OC00041").x - at("Brown").x), 120);
    EXPECT_LT(std::abs(at("OC00042").x - at("Adam").x), 120);
    // The second serial lies more than 100 points to the right of the first, so cells fill across
    // before they fill down.
    EXPECT_GT(at("OC00042").x, at("OC00041").x + 100);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

TEST_F(PagePrinter, SevenCertificatesAtThreeByTwoTakeTwoPages) {
    plugin->certificateText = "#^#14##BCertificate\r\n#^of master points\r\n#^awarded";
    cMasterPointPrinter mp(dz::forms::Printer());
    // Margins that leave room for three and a half cells across, two and a
    // half down.
    auto& printer = dz::forms::Printer();
    FormsCertificatePrinter cp(printer);
    cCertificate sample;
    sample.Parse(plugin->certificateText);
    const cSize s = sample.Size(cp);
    // A cell is the certificate's size with a gap on both sides and one rule. This has to match
    // the printer's own reckoning, or the margins set below would leave room for another number of
    // cells.
    const int cellW = s.Width + 2 * mp.hGap + cMasterPointPrinter::kRule;
    const int cellH = s.Height + 2 * mp.vGap + cMasterPointPrinter::kRule;
    // Multiplying before dividing keeps the half cell: 7 / 2 alone would be 3 in whole numbers.
    // Half cells aren't used, so a page holds 3 by 2, and the seventh certificate goes to page 2.
    mp.RightMargin = static_cast<int>(printer.ScaleWidth()) - mp.LeftMargin - cellW * 7 / 2;
    mp.BottomMargin = static_cast<int>(printer.ScaleHeight()) - mp.TopMargin - cellH * 5 / 2;
    for (int i = 1; i <= 7; ++i) add(mp, i, "P" + std::to_string(i), "Player");
    mp.PrintCertificates("Oak Club", "123");
    std::map<int, int> perPage;
    std::set<int> columns;
    for (const auto& w : words())
        if (w.text == "Certificate") {
            ++perPage[w.page];
            // Steps of 50 points put words of one column into the same group, so the number of
            // groups is the number of columns.
            if (w.page == 1) columns.insert(static_cast<int>(w.x / 50));
        }
    EXPECT_EQ(perPage, (std::map<int, int>{{1, 6}, {2, 1}}));
    EXPECT_EQ(columns.size(), 3u);
}

// With nothing to print, the run must end before it opens the document or touches the counter,
// which stays at 40.
TEST_F(PagePrinter, AnEmptyListStartsNoDocumentAndTakesNoSerial) {
    cMasterPointPrinter mp(dz::forms::Printer());
    mp.PrintCertificates("Oak Club", "123");
    EXPECT_FALSE(dz::forms::Printer().inDocument());
    EXPECT_FALSE(std::filesystem::exists(prefix.host(pdf)));
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 40);
}

TEST_F(PagePrinter, AFailedRunKeepsItsSerialsAndKillsItsDocument) {
    cMasterPointPrinter mp(dz::forms::Printer());
    for (int i = 1; i <= 4; ++i) add(mp, i, "P" + std::to_string(i), "Player");
    dz::forms::Printer().failAfter(12);
    EXPECT_THROW(mp.PrintCertificates("Oak Club", "123"), dz::com::Error);
    EXPECT_FALSE(dz::forms::Printer().inDocument());
    EXPECT_FALSE(std::filesystem::exists(prefix.host(pdf)));
    // All four serials are taken although the run broke off: the counter stands at 44 and isn't
    // set back, so these numbers won't be given out again.
    EXPECT_EQ(g_cDatabase->GetLastMPCertificateNo(), 44);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
    // The user says which serial came out last. 42 covers serials 41 and 42, so awards 1 and 2
    // count as printed and 3 doesn't; an ID that was never added answers false.
    mp.LastSuccessfullyPrinted(42);
    EXPECT_TRUE(mp.WasPrinted(1));
    EXPECT_TRUE(mp.WasPrinted(2));
    EXPECT_FALSE(mp.WasPrinted(3));
    EXPECT_FALSE(mp.WasPrinted(99));

    plugin->certificateText = "#12x#bad";
    EXPECT_THROW(mp.PrintCertificates("Oak Club", "123"), dz::com::Error);
    EXPECT_EQ(g_cDatabase->openCount(), 0);
}

// Serials are padded to five digits and simply grow longer after 99999, so text order breaks there
// and the comparison has to be by number.
TEST_F(PagePrinter, KeptCertificatesAreToldByNumberPastFiveDigits) {
    g_cDatabase->ResetLastMPCertificateNo(99998);
    cMasterPointPrinter mp(dz::forms::Printer());
    for (int i = 1; i <= 3; ++i) add(mp, i, "P" + std::to_string(i), "Player");
    mp.PrintCertificates("Oak Club", "123");
    EXPECT_EQ(mp.CertificateNumbers(), (std::vector<std::string>{"OC99999", "OC100000", "OC100001"}));
    mp.LastSuccessfullyPrinted(100000);
    EXPECT_TRUE(mp.WasPrinted(1));
    EXPECT_TRUE(mp.WasPrinted(2)) << "OC100000 sorts before OC99999 as text, but was kept";
    EXPECT_FALSE(mp.WasPrinted(3));
    // A second answer replaces the first and can take certificates back: with 99999 as the last
    // one kept, award 2 no longer counts as printed.
    mp.LastSuccessfullyPrinted(99999);
    EXPECT_FALSE(mp.WasPrinted(2));
}

} // namespace
