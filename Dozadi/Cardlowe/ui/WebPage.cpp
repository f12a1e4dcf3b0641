/*
 * Builds a hand record as one HTML string and writes it to a file. WebPageText does the layout in
 * a single pass over the active boards, with two counters deciding where table rows and printed
 * pages begin. WriteWebPageFile calls it first and touches the file only once the text is
 * complete.
 */
#include "Cardlowe/ui/WebPage.h"

#include "platform/base/Error.h"
#include "platform/fs/Files.h"
#include "platform/runtime/Win1252.h"

namespace cardlowe {

namespace {
constexpr const char* kCrLf = "\r\n";
void line(std::string& out, std::string_view text) {
    out += text;
    out += kCrLf;
}
} // namespace

std::string WebPageText(const cHandSet& hands, const WebPageSettings& s) {
    // Zero or negative counts fall back to 2, which also keeps the remainders below from dividing
    // by zero.
    const int columns = s.ColumnsPerPage > 0 ? s.ColumnsPerPage : 2;
    const int rowsPerPage = s.RowsPerPage > 0 ? s.RowsPerPage : 2;
    std::string out;
    line(out, "<html>");
    line(out, "<head>");
    line(out, "<title>" + s.Title + "</title>");
    line(out, "<META NAME=\"GENERATOR\" Content=\"Hobbleton's Dozadi Scoring Software\">");
    // Written in Windows-1252: said so, or a browser may guess another code page.
    line(out, "<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=windows-1252\">");
    line(out, "<META http-equiv=\"pragma\" content=\"nocache\">");
    if (!s.StyleSheet.empty()) line(out, "<link rel=\"stylesheet\" href=\"" + s.StyleSheet + "\" type=\"text/css\">");
    line(out, "</head>");
    line(out, "<body bgcolor=" + s.BackgroundColour + ">");
    line(out, "<h1>" + s.Heading + "</h1>");
    if (!s.Prologue.empty()) line(out, s.Prologue);
    line(out, "<table border=1>");
    int cells = 0, rows = 0;
    for (const cHand* board : hands.ActiveBoards()) {
        ++cells;
        // cells already includes this board, so the test is true for the first board of each row.
        // rows still counts only the rows opened before: with 2 columns and 2 rows a page, the
        // fifth board finds rows at 2 and opens the first row with a page break.
        if ((cells - 1) % columns == 0) {
            if (rows >= 1 && rows % rowsPerPage == 0)
                line(out, "<tr style=\"page-break-before:always\">");
            else
                out += "<tr>";
            ++rows;
        }
        out += "<td>";
        board->WriteAsHTML(out, true);
        line(out, "</td>");
        if (cells % columns == 0) line(out, "</tr>");
    }
    // Closes a last row that is not full; no filler cells are added, so five boards in two columns
    // end in a row of one cell.
    if (cells % columns != 0) line(out, "</tr>");
    line(out, "</table>");
    if (!s.Epilogue.empty()) line(out, s.Epilogue);
    line(out, "<p><small>Results produced by Hobbleton's pairs scoring application. ");
    if (!s.ContactEmail.empty())
        line(out, "<a href=\"mailto:" + s.ContactEmail + "\">Email for details.</a></small>");
    else
        line(out, "</small>");
    line(out, "</body>");
    line(out, "</html>");
    return out;
}

void WriteWebPageFile(const cHandSet& hands, const WebPageSettings& settings, std::string_view fileName) {
    const std::string text = WebPageText(hands, settings);
    std::error_code ec;
    // The conversion to Windows-1252 must match the charset named in the page's head.
    if (!dz::fs::writeFile(fileName, dz::rt::toWin1252(text), &ec))
        dz::com::raise("frmMain", "Failed to open file " + std::string(fileName));
}

} // namespace cardlowe
