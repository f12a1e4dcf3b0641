/*
 * Lays a board out as an HTML table, with North and South above and below and West and East at the
 * sides of a centre panel for the board number, vulnerability and dealer. WriteAsHTML takes the
 * four hands from CompassHoldings and has HoldingAsHTMLTable turn each into an inner table. Text
 * reaches the caller's string only once the whole board has been built.
 */
#include "Cardlowe/model/BoardLabels.h"
#include "Cardlowe/model/cHand.h"
#include "Cardlowe/model/Internal.h"
#include "platform/base/Error.h"
#include "shared/BridgeShares.h"

namespace cardlowe {

namespace {
constexpr const char* kCrLf = "\r\n";
void line(std::string& out, std::string_view text) {
    out += text;
    out += kCrLf;
}
} // namespace

std::string cHand::HoldingAsHTMLTable(std::string_view holding) {
    const std::vector<std::string> suits = detail::split(holding, ';');
    std::string out = std::string("<table>") + kCrLf;
    for (int i = 0; i < 4; ++i) {
        // An empty holding splits into fewer than four parts. The missing suits count as voids, so
        // the table still has four rows.
        std::string ranks = i < static_cast<int>(suits.size()) ? suits[static_cast<std::size_t>(i)] : "";
        std::string shown;
        for (char c : ranks) shown += c == 'T' ? std::string("10") : std::string(1, c);
        if (shown.empty()) shown = "-";
        out += "<tr><td align=center>" + SuitSymbol(i) + "</td><td>" + shown + "</td></tr>" + kCrLf;
    }
    out += std::string("</table>") + kCrLf;
    return out;
}

void cHand::WriteAsHTML(std::string& out, bool includeSessionNo) const {
    std::array<std::string, 4> nesw;
    try {
        nesw = CompassHoldings();
    } catch (const dz::com::Error& e) {
        // The error keeps its number and source and gains the board's label, so that a caller
        // writing many boards can tell which one failed.
        throw dz::com::Error(e.number(), e.source(),
                             "Board " + BoardLabel(BoardNo, BoxNo) + ": " + e.description());
    }
    const std::string& north = nesw[0];
    const std::string& east = nesw[1];
    const std::string& south = nesw[2];
    const std::string& west = nesw[3];
    // Built apart from out, so the caller's text never receives half a table.
    std::string t;
    line(t, "");
    line(t, "<table>");
    line(t, "<tr><td align=right>");
    line(t, "\t<table>");
    line(t, "\t<tr><td></td><th align=right>North</th></tr>");
    line(t, "\t<tr><td>&nbsp;</td></tr>");
    line(t, "\t<tr><td>&nbsp;</td></tr>");
    line(t, "\t<tr><th valign=bottom>West</th><td></td></tr>");
    line(t, "\t</table></td>");
    line(t, "\t<td>" + HoldingAsHTMLTable(north) + "</td>");
    line(t, "\t<th align=left valign=bottom>East</th>");
    line(t, "</tr>");
    line(t, "<tr>");
    line(t, "<td valign=top>" + HoldingAsHTMLTable(west) + "</td>");
    line(t, "<td align=center><table border=1><tr>");
    line(t, "<td bgcolor=\"Green\" height=80 align=center>");
    // Added without a line end: the optional session text and the board text share one line.
    t += "<b><font color=yellow>";
    if (includeSessionNo) t += std::to_string(SessionNo) + BridgeShares::OrdinalSuffix(SessionNo) + " Session<br>";
    line(t, "Board " + BoardLabel(BoardNo, BoxNo) + "<br>" + Vulnerability() + "<br>Dealer " + Dealer() +
                "</font></b>");
    line(t, "</td></tr></table>");
    line(t, "</td>");
    line(t, "<td valign=top>" + HoldingAsHTMLTable(east) + "</td>");
    line(t, "</tr>");
    line(t, "<tr>");
    line(t, "<th align=right valign=top>South</th>");
    line(t, "<td valign=top>" + HoldingAsHTMLTable(south) + "</td>");
    line(t, "<td></td>");
    line(t, "</tr>");
    line(t, "</table>");
    out += t;
}

} // namespace cardlowe
