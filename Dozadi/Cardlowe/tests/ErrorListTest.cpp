// The error lists the PBN and DealMaster readers and the DealMaster writer
// return: the first 100 problems word for word, then one line that counts
// the rest, however many a damaged file gives.
#include "TestDeals.h"

#include "Cardlowe/model/ErrorList.h"

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = text.find("\r\n", start);
        out.push_back(text.substr(start, at == std::string::npos ? std::string::npos : at - start));
        if (at == std::string::npos) return out;
        start = at + 2;
    }
}

std::string repeated(const std::string& line, std::size_t times) {
    std::string out;
    out.reserve(line.size() * times);
    for (std::size_t i = 0; i < times; ++i) out += line;
    return out;
}

struct Case {
    std::size_t problems;
    const char* last; // the list's last line ("" when there is none)
};

// At the limit, one past it, and far past it.
const Case kCases[] = {
    {0, ""},
    {1, "problem 1"},
    {100, "problem 100"},
    {101, "\u2026 and 1 more"},
    {102, "\u2026 and 2 more"},
    {12'445, "\u2026 and 12,345 more"},
    {3'000'100, "\u2026 and 3,000,000 more"},
};

// The lines a list of n problems shows: the first min(n, 100) as added,
// then the count of the rest.
void expectList(const std::string& text, std::size_t n, const std::string& last,
                const std::function<std::string(std::size_t)>& problem) {
    const auto lines = linesOf(text);
    ASSERT_EQ(lines.size(), std::min<std::size_t>(n, 100) + (n > 100 ? 1 : 0));
    for (std::size_t i = 0; i < std::min<std::size_t>(n, 100); ++i) {
        ASSERT_EQ(lines[i], problem(i + 1)) << i;
    }
    if (n) {
        EXPECT_EQ(lines.back(), last);
    }
}

} // namespace

TEST(ErrorList, KeepsTheFirstHundredAndCountsTheRest) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.problems);
        ErrorList list;
        for (std::size_t i = 1; i <= c.problems; ++i) list.Add("problem " + std::to_string(i));
        EXPECT_EQ(list.Count(), c.problems);
        EXPECT_EQ(list.Empty(), c.problems == 0);
        const std::string text = list.Text();
        expectList(text, c.problems, c.last, [](std::size_t i) { return "problem " + std::to_string(i); });
        EXPECT_LT(text.size(), 100u * 12 + 40) << "the text stays the size of the kept problems";
    }
}

TEST(ErrorList, PbnReaderListsAHundredProblemsAndCountsTheRest) {
    for (std::size_t n : {std::size_t{100}, std::size_t{101}, std::size_t{300'000}}) {
        SCOPED_TRACE(n);
        cHandSet set;
        int mode = kOverwriteReplace;
        const std::string errors = set.RestoreFromPBN(repeated("[Deal \"N:nonsense\"]\r\n", n), 0, 1, mode);
        const std::string more = n > 100 ? "\u2026 and " + (n == 101 ? std::string("1") : "299,900") + " more"
                                         : "Deal at line 100: no preceding board number.";
        expectList(errors, n, more,
                   [](std::size_t i) { return "Deal at line " + std::to_string(i) + ": no preceding board number."; });
    }
}

TEST(ErrorList, DlmReaderListsAHundredFailuresAndCountsTheRest) {
    for (std::size_t n : {std::size_t{100}, std::size_t{101}, std::size_t{200'000}}) {
        SCOPED_TRACE(n);
        cHandSet set;
        int mode = kOverwriteReplace;
        const std::string file = "[DOCUMENT]\r\nFrom Board=1\r\nTo board=9999\r\n" + repeated("Board 05=z\r\n", n);
        const std::string errors = set.RestoreFromDLM(file, 0, 1, mode);
        const std::string more = n > 100 ? "\u2026 and " + (n == 101 ? std::string("1") : "199,900") + " more"
                                         : "Illegal card destination code in DLM file";
        expectList(errors, n, more, [](std::size_t) { return "Illegal card destination code in DLM file"; });
        ASSERT_NE(set.GetHand(5, 0, 1), nullptr); // still filed, without cards
    }
}

TEST(ErrorList, DlmWriterListsAHundredFailuresAndCountsTheRest) {
    for (int n : {100, 101, 2'500}) {
        SCOPED_TRACE(n);
        cHandSet set;
        for (int board = 1; board <= n; ++board) setSeat(set.SelectBoard(board, 0, 1), "N", kDeal1.N);
        std::string errors;
        set.SaveAsDLMBytes(errors);
        const std::string more = n > 100 ? "\u2026 and " + (n == 101 ? std::string("1") : "2,400") + " more"
                                         : "Hand 100: cannot convert partially dealt hands to DLM.";
        expectList(errors, static_cast<std::size_t>(n), more, [](std::size_t i) {
            return "Hand " + std::to_string(i) + ": cannot convert partially dealt hands to DLM.";
        });
    }
}

TEST(ErrorList, LinesBeyondAsciiAreReadInTheCodePage) {
    // A damaged line with a pound sign (0xA3 in the code page) among plain
    // ones: each line is converted on its own and the message names the
    // text as the user wrote it.
    const std::string file = "[Board \"1\"]\r\n[Deal \"\xA3:x x x x\"]\r\n[Board \"2\"]\r\n[Deal \"X:a b c d\"]\r\n";
    cHandSet set;
    int mode = kOverwriteReplace;
    EXPECT_EQ(set.RestoreFromPBN(file, 0, 1, mode),
              "Line 2: Unrecognised compass point \u00a3\r\nLine 4: Unrecognised compass point X");
}
