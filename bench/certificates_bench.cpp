// Printed master-point certificates, 500 to a PDF file, in one run:
//
//   CertificatesToPdf   cMasterPointPrinter with the EBU plug-in: a serial
//                       from the club file for each award, the plug-in's
//                       certificate text, the mark-up parsed and measured,
//                       the certificates laid out in ruled cells, the PDF
//                       written
//   TextsDrawnStraight  the same certificates' plain lines, made beforehand,
//                       drawn in one font at the same cell positions onto
//                       the same number of pages: the floor of the printer
//                       object and the PDF writer beneath the page printer
//   SerialsAlone        the 500 serial numbers taken from the club file as
//                       the page printer takes them, and nothing else: the
//                       share of the database in the first
#include "QelMP_EBU/Calculator.h"
#include "SameRunRatio.h"
#include "Tallyhall/globals/Globals.h"
#include "Tallyhall/masterpoints/Certificate.h"
#include "Tallyhall/masterpoints/MasterPointPrinter.h"
#include "data/cDatabase.h"
#include "platform/forms/Printer.h"
#include "platform/testing/TempPrefix.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

constexpr int kCertificates = 500;
const char* const kFirst[] = {"John", "Mary", "Peter", "Susan", "David", "Anne", "Robert", "Jane", "Michael", "Helen"};
const char* const kLast[] = {"Smith", "Jones", "Taylor", "Brown", "Williams", "Wilson", "Johnson", "Davies"};
// Both PDF benchmarks write to this one path, so each must take its pdf_bytes before the other
// runs.
const char* const kPdf = "C:\\Out\\certificates.pdf";

struct World {
    // Declared first, so the prefix is there before the other members are made and goes after
    // them.
    dz::testing::TempPrefix prefix;
    dz::com::Object calculator{dz::com::makeObject<qelmp_ebu::Calculator>()};
    std::vector<std::shared_ptr<cPlayerDetails>> players;

    World() {
        const auto file = prefix.host("C:\\Club\\ClubMembers.mdb");
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_directories(prefix.host("C:\\Out"));
        std::filesystem::copy_file(DOZADI_PROFORMA, file);
        g_cDatabase = std::make_unique<cDatabase>();
        g_cDatabase->setDatabaseFolder("C:\\Club");
        g_cDatabase->OpenDB(); // the layout check of the first open, outside the measurement
        g_cDatabase->setLatestClubName("Oak Club");
        g_cDatabase->CloseDB();
        for (int i = 1; i <= kCertificates; ++i) {
            auto p = std::make_shared<cPlayerDetails>();
            // First names repeat every 10 and surnames every 8, so a pair comes back after 40
            // players; the number appended keeps the names distinct. Player 1 is Mary Jones1,
            // player 41 Mary Jones41.
            p->SetNameComponents(kFirst[i % 10], "", std::string(kLast[i % 8]) + std::to_string(i));
            p->EBUNumber = std::to_string(100000 + i);
            players.push_back(p);
        }
    }
    // file_size throws if the PDF was never written, so call this only after a document has been
    // finished.
    std::uintmax_t pdfSize() { return std::filesystem::file_size(prefix.host(kPdf)); }
};

World& world() {
    // Built on first use. Each benchmark calls world() ahead of its loop, which keeps the set-up
    // out of the times.
    static World w;
    return w;
}

// What a straight drawing needs: each certificate's lines without mark-up,
// and the cells the page printer uses.
struct Straight {
    std::vector<std::vector<std::string>> lines;
    double cellWidth = 0, cellHeight = 0, lineHeight = 0;
    int columns = 1, rows = 1;
};

Straight prepareStraight() {
    World& w = world();
    Straight s;
    auto& printer = dz::forms::Printer();
    // The PDF is selected before anything is measured, since the page size and text height read
    // below are asked of this printer.
    printer.selectPdf(kPdf);
    printer.setFontName("Times New Roman");
    FormsCertificatePrinter cp(printer);
    cSize size;
    // Matches a # with what follows it: F up to the next #, C and digits or digits alone closed by
    // #, one of the listed single characters, or a second #. "#BOak#b" becomes "Oak", and "##"
    // disappears altogether.
    const std::regex code(R"(#(F[^#]*#|C\d+#|\d+#|[BbIiUuRrMm^]|#))");
    for (int i = 0; i < kCertificates; ++i) {
        const std::string text =
            w.calculator
                .call("GetCertificate",
                      {dz::com::Variant("OC" + std::to_string(10000 + i)), dz::com::Variant(dz::com::Date(40000)),
                       dz::com::Variant(12.0), dz::com::Variant(std::int16_t{1}),
                       dz::com::Variant(w.players[i]->EBUNumber), dz::com::Variant(w.players[i]->Name(7)),
                       dz::com::Variant(std::string("Oak Club")), dz::com::Variant(std::string("123"))})
                .toString();
        cCertificate certificate;
        certificate.Parse(text);
        cSize one = certificate.Size(cp);
        size.AsBigAs(one);
        std::vector<std::string> plain;
        std::size_t start = 0;
        for (;;) {
            const std::size_t end = text.find("\r\n", start);
            // For the last line end is npos, and substr then takes all that is left. A text ending
            // in a line break therefore gives an empty last line, and an empty text gives one
            // empty line.
            plain.push_back(std::regex_replace(text.substr(start, end - start), code, ""));
            if (end == std::string::npos) break;
            start = end + 2;
        }
        s.lines.push_back(std::move(plain));
    }
    // Made only to read the page printer's margins and gaps, so the straight drawing follows them
    // if they change.
    const cMasterPointPrinter defaults(printer);
    const double width = printer.ScaleWidth() - defaults.LeftMargin - defaults.RightMargin;
    const double height = printer.ScaleHeight() - defaults.TopMargin - defaults.BottomMargin;
    s.cellWidth = size.Width + 2 * defaults.hGap + cMasterPointPrinter::kRule;
    s.cellHeight = size.Height + 2 * defaults.vGap + cMasterPointPrinter::kRule;
    // The cast drops the part cell: a width of 500 with cells of 180 gives 2 columns. At least 1
    // is kept, here and for the rows, because the drawing loop divides by both.
    s.columns = std::max(1, static_cast<int>(width / s.cellWidth));
    s.rows = std::max(1, static_cast<int>(height / s.cellHeight));
    s.lineHeight = printer.TextHeight("Ag");
    return s;
}

void CertificatesToPdf(benchmark::State& state) {
    World& w = world();
    auto& printer = dz::forms::Printer();
    for (auto _ : state) {
        state.PauseTiming();
        // The serials start again from 0, so every iteration issues the same numbers. This reset
        // and the adding of the awards are paused out of the time, leaving PrintCertificates alone
        // in it.
        g_cDatabase->ResetLastMPCertificateNo(0);
        printer.selectPdf(kPdf);
        // A new page printer for each iteration, so that awards do not pile up from one to the
        // next.
        cMasterPointPrinter mp(printer);
        for (int i = 0; i < kCertificates; ++i)
            mp.AddAward(w.calculator, i + 1, w.players[i], 12 + i % 40, 1, 40000 + i % 300);
        state.ResumeTiming();
        mp.PrintCertificates("Oak Club", "123");
    }
    state.counters["pdf_bytes"] = static_cast<double>(w.pdfSize());
    state.SetItemsProcessed(state.iterations() * kCertificates);
}
BENCHMARK(CertificatesToPdf)->Unit(benchmark::kMillisecond);

void TextsDrawnStraight(benchmark::State& state) {
    World& w = world();
    // Making, parsing and measuring the texts happens here, before the loop, and so stays out of
    // the floor's time.
    const Straight s = prepareStraight();
    auto& printer = dz::forms::Printer();
    const cMasterPointPrinter defaults(printer);
    for (auto _ : state) {
        printer.selectPdf(kPdf);
        printer.setFontName("Times New Roman");
        printer.setFontSize(10);
        for (int i = 0; i < kCertificates; ++i) {
            // The place on the page, filled row by row. With 2 columns and 5 rows, certificate 13
            // has place 3, which is column 1 of row 1, and certificate 10 has place 0 and starts a
            // page. The test for i > 0 keeps the first certificate from asking for a new page.
            const int onPage = i % (s.columns * s.rows);
            if (i > 0 && onPage == 0) printer.NewPage();
            const double x = defaults.LeftMargin + (onPage % s.columns) * s.cellWidth + defaults.hGap;
            double y = defaults.TopMargin + (onPage / s.columns) * s.cellHeight + defaults.vGap;
            for (const std::string& line : s.lines[i]) {
                printer.setCurrentX(x);
                printer.setCurrentY(y);
                printer.Print(line, false);
                y += s.lineHeight;
            }
        }
        // Ending the document is part of the time, and must come before pdfSize reads the file.
        printer.EndDoc();
    }
    state.counters["pdf_bytes"] = static_cast<double>(w.pdfSize());
    state.SetItemsProcessed(state.iterations() * kCertificates);
}
BENCHMARK(TextsDrawnStraight)->Unit(benchmark::kMillisecond);

void SerialsAlone(benchmark::State& state) {
    world();
    for (auto _ : state) {
        state.PauseTiming();
        g_cDatabase->ResetLastMPCertificateNo(0);
        state.ResumeTiming();
        // Made after the timing resumes and destroyed at the end of the iteration, so what it does
        // at both ends is counted with the serials.
        DatabaseLevel level(*g_cDatabase);
        for (int i = 0; i < kCertificates; ++i) {
            benchmark::DoNotOptimize(g_cDatabase->NextMPCertificateNumber());
            benchmark::DoNotOptimize(g_cDatabase->GetLastMPCertificateNo());
        }
    }
    state.SetItemsProcessed(state.iterations() * kCertificates);
}
BENCHMARK(SerialsAlone)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is made, as Qt chooses its platform there. A value already in the
    // environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication has already taken its own options out of argc and argv, so the benchmark
    // library sees only the rest. A missed goal is printed but does not change the status; only
    // unrecognized arguments make it 1.
    const int status = bench::runWithRatios(argc, argv, {{"CertificatesToPdf", "TextsDrawnStraight", 2.5}});
    // The database works on a file under World's prefix. World is a static destroyed after main
    // returns, so the database is let go here while that folder still exists.
    g_cDatabase.reset();
    return status;
}
