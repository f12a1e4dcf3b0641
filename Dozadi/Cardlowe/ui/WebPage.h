// The web page of a hand record: every board holding a card as a table of
// boards, several across, each in compass layout. Built whole in memory and
// written through a temporary file renamed over the target, so an incomplete
// board or a failed write leaves an earlier page of that name as it was.
#pragma once

#include "Cardlowe/model/cHandSet.h"

#include <string>
#include <string_view>

namespace cardlowe {

struct WebPageSettings {
    int ColumnsPerPage = 2;
    int RowsPerPage = 2;
    std::string Title = "Bridge Hands";
    std::string StyleSheet;
    std::string BackgroundColour = "#ffdead";
    std::string Heading = "Bridge Hands";
    std::string Prologue;
    std::string Epilogue;
    // The footer's contact address; no mail line while empty.
    std::string ContactEmail;
};

// The page's text (CR LF line ends); raises "Board 12: ..." for an active
// board whose computed hand cannot be had.
std::string WebPageText(const cHandSet& hands, const WebPageSettings& settings);
// Writes the page; raises "Failed to open file " & name (source "frmMain")
// when it cannot be written, or the board's failure.
void WriteWebPageFile(const cHandSet& hands, const WebPageSettings& settings, std::string_view fileName);

} // namespace cardlowe
