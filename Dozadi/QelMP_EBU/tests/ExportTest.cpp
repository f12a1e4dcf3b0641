// The direct-credit upload file, byte for byte.
#include "QelMP_EBU/Export.h"
#include "platform/fs/Files.h"
#include "platform/registry/Registry.h"
#include "platform/runtime/DateTime.h"
#include "platform/testing/TempPrefix.h"
#include "QelMP_EBU/tests/Helpers.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

using namespace qelmp_ebu;
using namespace qelmp_ebu::testing;

namespace {

// Takes a path of the host system, not a "C:\\" one. Binary mode keeps CRLF and other bytes as
// they are on disk. A file that cannot be opened gives an empty text, so callers must check for
// that themselves.
std::string readHost(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

Variant date(int y, int m, int d) { return Variant(Date(dz::rt::DateSerial(y, m, d))); }

// The arguments go by position, and the five numbers from type to winners are passed as 16-bit
// values. The competition stays current for the awards that follow on the same thread.
void startCompetition(const Object& c, Variant handle, const char* name, Variant when, int type, int level,
                      int colour, int tables, int winners, bool qualiFinal) {
    c.call("StartExportCompetition", {handle, Variant(name), when, i16(type), i16(level), i16(colour), i16(tables),
                                      i16(winners), Variant(qualiFinal)});
}

// The call names no competition: the award takes its date and description from the one last
// started on this thread. Its colour is its own and may differ from the competition's. The club
// number is not passed as a 16-bit value, unlike the colour.
void add(const Object& c, Variant handle, const char* ebuNo, int clubNo, const char* first, const char* last,
         double points, int colour) {
    c.call("AddToExport", {handle, Variant(ebuNo), Variant(clubNo), Variant(first), Variant(last), Variant(points),
                           i16(colour)});
}

// Writes one whole file with a single competition and answers its text.
std::string oneCompetition(const Object& c, int type, int level, bool qualiFinal, int sent, double points = 5,
                           int colour = 0, Variant when = date(2010, 1, 10)) {
    // Each call uses the same path, so opening must replace what an earlier call wrote; otherwise
    // lineStarting would find the old line first.
    std::string path = "C:\\one.csv";
    Variant h = c.call("StartExportFile", {Variant(path), Variant("Club"), Variant("1")});
    startCompetition(c, h, "Event", when, type, level, 0, 5, 1, qualiFinal);
    // The award is added even when sent is 0. The counts in the file come from the numbers passed
    // at the end, not from the number of awards added.
    add(c, h, "1", 1, "A", "B", points, colour);
    c.call("EndExportCompetition", {h, i16(sent), i16(0)});
    c.call("CloseExportFile", {h, Variant(sent), Variant(0)});
    // Read only after the file is closed, when its text is complete. A file that cannot be read
    // gives an empty text, and the comparisons then fail.
    return dz::fs::readFile(path).value_or("");
}

// Answers the first line that begins with start, without its CRLF, or an empty text if there is
// none. Searching for CRLF plus start keeps a match inside a line from counting. In
// "C,x\r\nE,y\r\n" the search for "E," hits at 3, the line begins at 5 and ends at 8, which gives
// "E,y".
std::string lineStarting(const std::string& text, const std::string& start) {
    std::size_t p = text.find("\r\n" + start);
    // The first line has no CRLF before it, so it is tested on its own and wins over a later
    // match.
    if (text.rfind(start, 0) == 0) p = 0;
    else if (p == std::string::npos) return "";
    else p += 2;
    // With no CRLF after the line, the count is still far larger than the text, and substr stops
    // at the end.
    return text.substr(p, text.find("\r\n", p) - p);
}

} // namespace

TEST(Export, FixtureCompetitionsMatchTheGoldenFile) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolder("C:\\Uploads");
    Object c = newCalculator();
    std::string path =
        c.call("GetExportFilename", {Variant("C:\\Uploads"), Variant("123"), Variant(7), Variant("Oakdene")}).toString();
    // The file number is padded to four digits, so 7 becomes 0007. The later calls and the golden
    // file rely on this exact name.
    ASSERT_EQ(path, "C:\\Uploads\\DS123-0007AOakdene.csv");
    Variant h = c.call("StartExportFile", {Variant(path), Variant("Oakdene"), Variant("123")});
    EXPECT_EQ(h.vt(), dz::com::VT_I4);
    EXPECT_GE(h.toInt32(), 1);

    startCompetition(c, h, "Club Pairs, Monday", date(2006, 9, 15), 1, 1, 0, 8, 1, false);
    add(c, h, "123456", 12, "Jane", "Smith", 6, 0);
    // The names carry what the file has to cope with: UTF-8 letters, a comma, a double space and,
    // in the second competition, a tab. The points include a half.
    add(c, h, "EBU 789", 15, "Zo\xC3\xAB", "O'Brien,  Jr", 4.5, 0);
    c.call("EndExportCompetition", {h, i16(2), i16(1)});

    startCompetition(c, h, "Swiss  Teams", date(2008, 3, 15), 8, 3, 2, 6, 1, true);
    add(c, h, "555", 20, "Bob", "Jones\tTab", 3, 2);
    // A green award, colour 1, in a competition started with colour 2: the two colours are
    // separate arguments.
    add(c, h, "556", 21, "Al", "Green", 3, 1);
    c.call("EndExportCompetition", {h, i16(2), i16(0)});

    // The totals are given by the caller and match the two competitions: 2 + 2 sent and 1 + 0
    // printed.
    c.call("CloseExportFile", {h, Variant(4), Variant(1)});

    const char* data = std::getenv("DOZADI_TEST_DATA");
    ASSERT_TRUE(data);
    std::string golden = readHost(std::filesystem::path(data) / "DS123-0007AOakdene.csv");
    // readHost gives an empty text for a missing file. Without this check, a missing golden file
    // and an unwritten export would compare as equal.
    ASSERT_FALSE(golden.empty());
    // The export was written under a "C:\\" path, so prefix.host is needed to find the real file
    // for a reading byte for byte.
    std::string written = readHost(prefix.host("C:\\Uploads\\DS123-0007AOakdene.csv"));
    EXPECT_EQ(written, golden);
    // The file is closed: its number is free again.
    EXPECT_EQ(errorOf([&] { c.call("CloseExportFile", {h, Variant(0), Variant(0)}); }), 52);
}

TEST(Export, FileNames) {
    Object c = newCalculator();
    auto name = [&](const char* folder, const char* club, int n, const char* clubName) {
        return c.call("GetExportFilename", {Variant(folder), Variant(club), Variant(n), Variant(clubName)}).toString();
    };
    EXPECT_EQ(name("C:\\Temp", "123", 7, "Oakdene"), "C:\\Temp\\DS123-0007AOakdene.csv");
    // A separator is added only if the folder does not end in one, and "/" counts as well as "\\".
    // A number longer than four digits, such as 12345, is kept whole.
    EXPECT_EQ(name("C:\\Temp\\", "123", 7, "Oakdene"), "C:\\Temp\\DS123-0007AOakdene.csv");
    EXPECT_EQ(name("C:\\Temp/", "9", 12345, "A B"), "C:\\Temp/DS9-12345AA B.csv");
    Variant d = date(2001, 2, 3);
    // The form with two dates gives the same name when both dates are the same.
    EXPECT_EQ(c.call("GetExportFilenames", {Variant("C:\\Temp"), Variant("123"), Variant(7), Variant("Oakdene"), d, d})
                  .toString(),
              name("C:\\Temp", "123", 7, "Oakdene"));
}

TEST(Export, ColumnsYearsScalesAndEvents) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    struct Case { int type, level; bool qf; const char* scale; const char* event; };
    // For types 1 to 4 the level picks the scale letter: 1 to 4 give A to D, 5 and 6 both give E,
    // and 0 falls back to A. Types 5 and 6 give F whatever level they have here. A qualifying
    // final adds "Q", so type 6 with true gives "FQ". The event code depends on the type alone.
    const Case cases[] = {
        {1, 1, false, "A", "P"}, {1, 2, false, "B", "P"}, {3, 3, true, "CQ", "P"}, {2, 4, false, "D", "P"},
        {4, 5, false, "E", "P"}, {1, 6, false, "E", "P"}, {1, 0, false, "A", "P"}, {5, 3, false, "F", "I"},
        {6, 1, true, "FQ", "I"}, {7, 1, false, "A", "SP"}, {11, 1, false, "A", "SP"}, {8, 1, false, "A", "ST"},
        {9, 1, false, "A", "T"}, {10, 1, false, "A", "T"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.type) + "/" + std::to_string(k.level));
        std::string e = lineStarting(oneCompetition(c, k.type, k.level, k.qf, 1), "E,");
        // After the name come all awards 1, sent 1, printed 0, then the 5 tables and 1 winner that
        // oneCompetition sets.
        EXPECT_EQ(e, std::string("E,10-Jan-10,Event,1,1,0,5,1,") + k.scale + "," + k.event + ",,");
    }
    // No award sent: no headings, no scale letter or event code; "Q" still added.
    std::string none = oneCompetition(c, 3, 3, true, 0);
    EXPECT_EQ(lineStarting(none, "E,"), "E,10-Jan-10,Event,0,0,0,5,1,Q,,,");
    EXPECT_EQ(none.find("C,Date,Description,All Awards"), std::string::npos);

    struct Year { int y, m; int mpYear; };
    // June 2006 stays in 2006 and July 2006 goes to 2007, but September 2007 is still 2007, so
    // moving on from July does not hold for each year.
    for (Year k : {Year{2006, 9, 2007}, Year{2007, 9, 2007}, Year{2006, 3, 2006}, Year{2006, 7, 2007},
                   Year{2006, 6, 2006}}) {
        std::string a = lineStarting(oneCompetition(c, 1, 1, false, 1, 5, 0, date(k.y, k.m, 15)), "A,");
        // The year is the last field. If no award line was found, rfind gives npos, the addition
        // wraps to 0 and the empty text fails the comparison without throwing.
        EXPECT_EQ(a.substr(a.rfind(',') + 1), std::to_string(k.mpYear)) << k.y << "-" << k.m;
    }
    // The four fields before the year are Local, Green, Gold and Net. Green is written with two
    // decimals even for a whole number, "3.00", while Gold and Local write "3". An unknown colour
    // such as 5 counts as Local.
    EXPECT_EQ(lineStarting(oneCompetition(c, 1, 1, false, 1, 3, 1), "A,"), "A,10-Jan-10,Event,1,1,A,B,0,3.00,0,0,2010");
    EXPECT_EQ(lineStarting(oneCompetition(c, 1, 1, false, 1, 3, 2), "A,"), "A,10-Jan-10,Event,1,1,A,B,0,0,3,0,2010");
    EXPECT_EQ(lineStarting(oneCompetition(c, 1, 1, false, 1, 3, 0), "A,"), "A,10-Jan-10,Event,1,1,A,B,3,0,0,0,2010");
    EXPECT_EQ(lineStarting(oneCompetition(c, 1, 1, false, 1, 2.25, 1), "A,"), "A,10-Jan-10,Event,1,1,A,B,0,2.25,0,0,2010");
    EXPECT_EQ(lineStarting(oneCompetition(c, 1, 1, false, 1, 2.25, 5), "A,"), "A,10-Jan-10,Event,1,1,A,B,2.25,0,0,0,2010");
}

TEST(Export, AnAwardBeforeAnyCompetition) {
    dz::testing::TempPrefix prefix;
    std::string text;
    // A fresh thread has no competition started.
    std::thread t([&] {
        // The current competition belongs to the thread, so earlier tests on the main thread would
        // otherwise leave theirs behind.
        Object c = newCalculator();
        Variant h = c.call("StartExportFile", {Variant("C:\\early.csv"), Variant(""), Variant("")});
        add(c, h, "9", 1, "A", "B", 1, 0);
        c.call("CloseExportFile", {h, Variant(0), Variant(0)});
        text = dz::fs::readFile("C:\\early.csv").value_or("");
    });
    t.join();
    // With nothing started, the description is empty and the date is the zero date, 30 December
    // 1899, which falls in the year 1900. The club number 1 comes before the EBU number 9, the
    // reverse of the order in add.
    EXPECT_EQ(lineStarting(text, "A,"), "A,30-Dec-99,,1,9,A,B,1,0,0,0,1900");
}

TEST(Export, FailuresAndBadHandles) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { c.call("StartExportFile", {Variant("C:\\No Such Folder\\x.csv"), Variant(""), Variant("")}); }, &e),
              dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "QelMP_EBU");
    const std::string head = "Failed to create export file C:\\No Such Folder\\x.csv\r\n\r\n";
    // Only the start is compared in full here; the next check just demands that some reason
    // follows it.
    EXPECT_EQ(e.description().substr(0, head.size()), head);
    EXPECT_GT(e.description().size(), head.size());
    EXPECT_EQ(errorOf([&] { add(c, Variant(99), "1", 1, "A", "B", 1, 0); }), 52);
    EXPECT_EQ(errorOf([&] { c.call("EndExportCompetition", {Variant(99), i16(1), i16(0)}); }), 52);
    // No file is open under number 1, yet the error is 6 and not 52: the counts overflow 16 bits,
    // 60000 against 32767, before the number is looked at.
    EXPECT_EQ(errorOf([&] { c.call("EndExportCompetition", {Variant(1), i16(30000), i16(30000)}); }), 6);
    // File numbers: the first free one.
    Variant h1 = c.call("StartExportFile", {Variant("C:\\a.csv"), Variant(""), Variant("")});
    Variant h2 = c.call("StartExportFile", {Variant("C:\\b.csv"), Variant(""), Variant("")});
    EXPECT_NE(h1.toInt32(), h2.toInt32());
    c.call("CloseExportFile", {h1, Variant(0), Variant(0)});
    Variant h3 = c.call("StartExportFile", {Variant("C:\\c.csv"), Variant(""), Variant("")});
    // The second file is still open, so reusing the first number shows that a gap is filled
    // instead of counting on.
    EXPECT_EQ(h3.toInt32(), h1.toInt32());
    c.call("CloseExportFile", {h2, Variant(0), Variant(0)});
    c.call("CloseExportFile", {h3, Variant(0), Variant(0)});
    // A file without competitions holds just the totals heading and the totals.
    EXPECT_EQ(dz::fs::readFile("C:\\c.csv").value_or(""), "C,Total Awards,Total Sent,Total Printed,,,,,,,,\r\nT,0,0,0\r\n");
}

// The club name goes into the file name unchanged: one Windows cannot hold
// makes the file fail to open, and nothing is written under it.
TEST(Export, AClubNameAFileCannotHoldFailsToOpen) {
    dz::testing::TempPrefix prefix;
    dz::fs::makeFolder("C:\\Uploads");
    Object c = newCalculator();
    const std::string path =
        c.call("GetExportFilename", {Variant("C:\\Uploads"), Variant("123"), Variant(7), Variant("Oak?dene")}).toString();
    // The name is built without complaint; the failure comes when the file is opened.
    ASSERT_EQ(path, "C:\\Uploads\\DS123-0007AOak?dene.csv");
    Error e(0, "", "");
    EXPECT_EQ(errorOf([&] { c.call("StartExportFile", {Variant(path), Variant("Oak?dene"), Variant("123")}); }, &e),
              dz::com::vbObjectError);
    EXPECT_EQ(e.source(), "QelMP_EBU");
    EXPECT_EQ(e.description(),
              "Failed to create export file C:\\Uploads\\DS123-0007AOak?dene.csv\r\n\r\nBad file name or number");
    // Looks at the host folder itself, so a file left behind under some altered name would be
    // noticed too.
    EXPECT_TRUE(std::filesystem::is_empty(prefix.host("C:\\Uploads")));

    // A folder missing on the way is a missing path, not a missing file.
    EXPECT_EQ(errorOf([&] { c.call("StartExportFile", {Variant("C:\\Gone\\x.csv"), Variant(""), Variant("")}); }, &e),
              dz::com::vbObjectError);
    EXPECT_EQ(e.description(), "Failed to create export file C:\\Gone\\x.csv\r\n\r\nPath not found");

    // The same club without the "?" writes its file.
    Variant h = c.call("StartExportFile", {Variant("C:\\Uploads\\DS123-0007AOakdene.csv"), Variant(""), Variant("")});
    // The file has to be closed before the test ends, as an open one would keep its number in use.
    c.call("CloseExportFile", {h, Variant(0), Variant(0)});
    EXPECT_TRUE(dz::fs::fileExists("C:\\Uploads\\DS123-0007AOakdene.csv"));
}

TEST(Export, SubmissionMailbox) {
    dz::testing::TempPrefix prefix;
    Object c = newCalculator();
    // The four states of the setting in turn, on one object: missing gives the default, a text
    // gives itself, an empty text stays empty, and a number gives the default again. The address
    // is therefore read at each call.
    EXPECT_EQ(c.call("EmailSubmissionAddress").toString(), Export::kDefaultUploadMailAddress);
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Email", "mp@example.org");
    EXPECT_EQ(c.call("EmailSubmissionAddress").toString(), "mp@example.org");
    dz::reg::setString(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Email", "");
    EXPECT_EQ(c.call("EmailSubmissionAddress").toString(), "");
    dz::reg::setDword(dz::reg::HKEY_LOCAL_MACHINE, Export::kSettingsKey, "EBU Email", 5);
    EXPECT_EQ(c.call("EmailSubmissionAddress").toString(), Export::kDefaultUploadMailAddress);
}

TEST(Export, CsvText) {
    EXPECT_EQ(Export::CsvText("a,b"), "a b");
    // Commas and tabs become spaces, runs of them shrink to one, and the ends are trimmed. Here
    // the comma, tab and space after "O'Brien" leave a single space, and a text of nothing but
    // commas ends up empty.
    EXPECT_EQ(Export::CsvText("  O'Brien,\t Jr  "), "O'Brien Jr");
    EXPECT_EQ(Export::CsvText(",,,"), "");
}

TEST(Export, TwoThreadsWriteTwoUploadFilesAtOnce) {
    // Each thread remembers its own competition: neither file gets the
    // other's name, date or counts.
    dz::testing::TempPrefix prefix;
    // Both workers must reach each of the two waits, or the other one blocks for good.
    std::barrier sync(2);
    std::string texts[2];
    auto worker = [&](int i) {
        Object c = newCalculator();
        const std::string path = "C:\\thread" + std::to_string(i) + ".csv";
        Variant h = c.call("StartExportFile", {Variant(path), Variant(""), Variant("")});
        // The workers differ in name, month and type, so a value taken from the other thread would
        // show in the text: type 1 ends in event code P, type 9 in T.
        startCompetition(c, h, i == 0 ? "Monday Pairs" : "Friday Teams", date(2010, 1 + i, 10), i == 0 ? 1 : 9, 1, 0,
                         5, 1, false);
        sync.arrive_and_wait(); // both competitions started before any award
        add(c, h, "1", 1, "A", "B", 6 + i, 0);
        // Holds both back until each first award is written, so the second awards again follow
        // work done by the other thread.
        sync.arrive_and_wait();
        add(c, h, "2", 2, "C", "D", 4, 0);
        c.call("EndExportCompetition", {h, i16(2), i16(0)});
        c.call("CloseExportFile", {h, Variant(2), Variant(0)});
        // Each worker writes its own element, so no lock is needed, and the main thread reads them
        // only after both joins.
        texts[i] = dz::fs::readFile(path).value_or("");
    };
    std::thread a(worker, 0), b(worker, 1);
    a.join();
    b.join();
    // The award headings appear once, before the first award, and the competition's own line
    // follows its awards with the counts given at the end.
    EXPECT_EQ(texts[0],
              "C,Date,Description,Club No.,EBU No.,Forename,Surname,Local,Green,Gold,Net,MPYear\r\n"
              "A,10-Jan-10,Monday Pairs,1,1,A,B,6,0,0,0,2010\r\n"
              "A,10-Jan-10,Monday Pairs,2,2,C,D,4,0,0,0,2010\r\n"
              "C,Date,Description,All Awards,Awards Sent,Awards Printed,Tables,Winners,Scale,Event Type,,\r\n"
              "E,10-Jan-10,Monday Pairs,2,2,0,5,1,A,P,,\r\n"
              "C,Total Awards,Total Sent,Total Printed,,,,,,,,\r\n"
              "T,2,2,0\r\n");
    EXPECT_EQ(texts[1],
              "C,Date,Description,Club No.,EBU No.,Forename,Surname,Local,Green,Gold,Net,MPYear\r\n"
              "A,10-Feb-10,Friday Teams,1,1,A,B,7,0,0,0,2010\r\n"
              "A,10-Feb-10,Friday Teams,2,2,C,D,4,0,0,0,2010\r\n"
              "C,Date,Description,All Awards,Awards Sent,Awards Printed,Tables,Winners,Scale,Event Type,,\r\n"
              "E,10-Feb-10,Friday Teams,2,2,0,5,1,A,T,,\r\n"
              "C,Total Awards,Total Sent,Total Printed,,,,,,,,\r\n"
              "T,2,2,0\r\n");
}
