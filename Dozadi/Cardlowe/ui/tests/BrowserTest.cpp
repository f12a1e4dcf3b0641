/*
 * Writes a web page of five boards, loads it in headless Chromium and checks the page as the
 * browser understood it. outerTableRows turns the returned DOM text into rows of cell text, and
 * the test compares the grid's shape and then each cell with the board it should hold. Spaces and
 * suit signs are stripped before comparing, so only the cards and their order count.
 */
#include "UiFixture.h"

#include "Cardlowe/ui/WebPage.h"
#include "platform/fs/Files.h"
#include "platform/testing/Chromium.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

using namespace cardlowe;
using namespace cardlowe::testing;

namespace {

// The rows of the outermost table of a page as a browser parsed it: for
// each row, the text of each of its own cells.
std::vector<std::vector<std::string>> outerTableRows(const std::string& html) {
    // These have no end tag, so pushing them would leave them on the stack and throw off every
    // depth below. Any other such element the page comes to use has to be added.
    static const char* const kVoid[] = {"br", "meta", "link", "img", "hr", "input"};
    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> stack; // open elements
    int tableDepth = -1;           // stack size at the outer table
    std::string* cell = nullptr;
    for (std::size_t i = 0; i < html.size();) {
        if (html[i] != '<') {
            const std::size_t end = html.find('<', i);
            if (cell) cell->append(html, i, (end == std::string::npos ? html.size() : end) - i);
            i = end == std::string::npos ? html.size() : end;
            continue;
        }
        const std::size_t close = html.find('>', i);
        if (close == std::string::npos) break;
        std::string tag = html.substr(i + 1, close - i - 1);
        i = close + 1;
        if (tag.empty() || tag[0] == '!') continue;
        const bool ending = tag[0] == '/';
        // Takes the name up to a space or slash: "td class=x" and "/td" both give "td".
        std::string name = tag.substr(ending ? 1 : 0, tag.find_first_of(" \t\r\n/", ending ? 1 : 0) - (ending ? 1 : 0));
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!ending) {
            if (std::find(std::begin(kVoid), std::end(kVoid), name) != std::end(kVoid)) {
                if (cell) *cell += ' ';
                continue;
            }
            stack.push_back(name);
            const int depth = static_cast<int>(stack.size());
            // Only the first table sets the depth. With html, body and table open it is 3, so its
            // rows are at 5 and its cells at 6; a table nested in a cell lies deeper, and its text
            // goes into that outer cell.
            if (name == "table" && tableDepth < 0) tableDepth = depth;
            // tbody sits between the table and its rows
            if (name == "tr" && tableDepth > 0 && depth == tableDepth + 2) rows.emplace_back();
            if (name == "td" && tableDepth > 0 && depth == tableDepth + 3 && !rows.empty()) {
                rows.back().emplace_back();
                // Points into rows, which may move its strings as it grows; it is set anew for
                // each cell and cleared at the cell's end tag.
                cell = &rows.back().back();
            }
        } else {
            // Closes everything down to the matching start tag. The depth is compared before the
            // pop, while the cell itself still counts.
            while (!stack.empty()) {
                const std::string top = stack.back();
                if (top == "td" && static_cast<int>(stack.size()) == tableDepth + 3) cell = nullptr;
                stack.pop_back();
                if (top == name) break;
            }
            if (cell) *cell += ' ';
        }
    }
    return rows;
}

std::string squeeze(const std::string& text) {
    std::string out;
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) out += c;
    return out;
}

} // namespace

TEST(WebPageInBrowser, FiveBoardsInTwoColumns) {
    dz::testing::TempPrefix prefix;
    cHandSet set;
    fillBoards(set, 5);
    dz::fs::makeFolders("C:\\Web");
    WriteWebPageFile(set, WebPageSettings{}, "C:\\Web\\five.htm");
    // DOZADI_BUILD_DIR must be set: getenv returns null otherwise, and no path can be made from
    // that.
    const auto shot = std::filesystem::path(std::getenv("DOZADI_BUILD_DIR")) / "screenshots" / "Cardlowe" /
                      "web-page-five-boards.png";
    // Removes the picture of an earlier run, so that finding one afterwards shows this run made
    // it.
    std::filesystem::remove(shot);
    const auto result = dz::testing::runHeadlessChromium({prefix.host("C:\\Web\\five.htm"), true, shot, 1000, 1800});
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_TRUE(std::filesystem::exists(shot));
    const auto rows = outerTableRows(result.dom);
    // Five boards in two columns fill rows of 2, 2 and 1.
    ASSERT_EQ(rows.size(), 3u) << result.dom;
    EXPECT_EQ(rows[0].size(), 2u);
    EXPECT_EQ(rows[1].size(), 2u);
    EXPECT_EQ(rows[2].size(), 1u);
    // Boards are expected left to right, then down, so the number goes up with each cell.
    int boardNo = 1;
    for (const auto& row : rows) {
        for (const std::string& cell : row) {
            const cHand& b = *set.GetHand(boardNo, 0, 1);
            const std::string text = squeeze(cell);
            EXPECT_NE(text.find("Board" + std::to_string(boardNo) + squeeze(b.Vulnerability())), std::string::npos) << text;
            for (const char* seat : {"N", "S", "E", "W"}) {
                // the four suits in order, signs between them
                std::string found;
                // Keeps letters, digits and '-', which drops the suit signs standing between the
                // holdings.
                for (std::size_t i = 0; i < text.size(); ++i)
                    if (std::isalnum(static_cast<unsigned char>(text[i])) || text[i] == '-') found += text[i];
                std::size_t at = 0;
                bool inOrder = true;
                // Splits the holding at each ';', and the piece after the last one is added once
                // the loop ends. "AK;;Q" gives AK, an empty part and Q.
                for (const std::string& part : [&] {
                         std::vector<std::string> p;
                         std::string h = b.GetHand(seat, false);
                         for (std::size_t k; (k = h.find(';')) != std::string::npos; h = h.substr(k + 1))
                             p.push_back(h.substr(0, k));
                         p.push_back(h);
                         return p;
                     }()) {
                    // Each search starts where the last match ended, which is what enforces the
                    // suit order. An empty part matches on the spot and moves nothing.
                    at = found.find(part, at);
                    if (at == std::string::npos) {
                        inOrder = false;
                        break;
                    }
                    at += part.size();
                }
                EXPECT_TRUE(inOrder) << "board " << boardNo << " seat " << seat << ": " << text;
            }
            ++boardNo;
        }
    }
}
