// Help requests: a help file and a command with its topic. The suite's
// help is a folder of HTML pages; a request opens the page it maps to in
// the desktop's browser. Under tests the installed responder records the
// request instead. Free of Qt.
#pragma once

#include <string>
#include <string_view>

namespace dz::forms {

// Help commands, with the values the common dialog's HelpCommand takes.
inline constexpr int cdlHelpContext = 1;      // topic = context number
inline constexpr int cdlHelpQuit = 2;
inline constexpr int cdlHelpIndex = 3;
inline constexpr int cdlHelpContents = 3;
inline constexpr int cdlHelpHelpOnHelp = 4;
inline constexpr int cdlHelpSetContents = 5;
inline constexpr int cdlHelpSetIndex = 5;
inline constexpr int cdlHelpContextPopup = 8;
inline constexpr int cdlHelpForceFile = 9;
inline constexpr int cdlHelpFinder = 11;      // the contents and index window
inline constexpr int cdlHelpKey = 0x101;      // keyword
inline constexpr int cdlHelpCommandHelp = 0x102;
inline constexpr int cdlHelpPartialKey = 0x105;

struct HelpRequest {
    std::string helpFile;  // as given (Windows form)
    int command = cdlHelpContents;
    long topic = 0;        // the context number for cdlHelpContext
    std::string keyword;   // for cdlHelpKey / cdlHelpPartialKey
    std::string page;      // the HTML page it maps to (Windows form, with any #anchor)
};

// The HTML page a request maps to: the pages live in the folder named
// after the help file beside it, with ".help" for its extension
// ("C:\P\Tallyhall.hlp" -> "C:\P\Tallyhall.help\"; the bare name would
// collide with the program "Tallyhall" in the same folder):
// contents (which is also the index command) and finder -> "index.html",
// a context number N -> "topic_N.html", a keyword -> "keywords.html#<keyword>"
// (lower case, runs of other characters as "-").
// A help file given without a path uses the program's help file folder.
std::string helpPageFor(std::string_view helpFile, int command, long topic,
                        std::string_view keyword = "");

// Opens the request's page in the desktop's browser: what a request does
// when no responder takes it. A topic without a page of its own opens the
// contents. When there is no page, or the desktop's opener fails, a box
// says so (with the opener's own message) instead of nothing at all.
void openHelpPage(const HelpRequest& request);

// The box that says the desktop cannot open what (a page, a file or an
// address), followed by the system's own message why when there is one.
void sayCannotOpen(std::string_view what, std::string_view why);

// Asks for help. An empty helpFile stands for the program's help file.
// Quit closes nothing here and is only recorded.
void showHelp(std::string_view helpFile, int command, long topic = 0);
void showHelpKeyword(std::string_view helpFile, std::string_view keyword);

} // namespace dz::forms
