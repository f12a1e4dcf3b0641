// The editor's small utilities, shared by its windows, and the card-entry
// filter of a suit box (no window needed, so it is tested on its own).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dz::forms {
class TextBox;
}

namespace cardlowe {

// True while the single-hand viewer is open.
extern bool SingleHandMode;

// With allowSign and a leading "+" or "-", that sign stays in front; then
// every digit in order, all other characters dropped.
std::string DigitsOnly(std::string_view text, bool allowSign);
// Replaces the box's text by its digits when that differs, caret at the end.
void FilterDigitsBox(dz::forms::TextBox& box, bool allowSign);
// text & CR LF & line (no CR LF when text was empty).
void AppendLine(std::string& text, std::string_view line);
std::string SingularOrPlural(long count, std::string_view singular, std::string_view plural);
// A hand's holding as the deal gives it ("AKQ;J10;-;" : spades first, ";"
// between suits) cut into its suits; every ";" makes one more part, so ""
// gives one empty part and a short holding gives fewer than four.
std::vector<std::string> SplitSuits(std::string_view holding);

// What the card-entry filter makes of one suit box's text.
struct TidiedSuit {
    std::string text;
    int selStart = 0;
    int selLength = 0;
    bool dropped = false;  // a character was thrown away (the box beeps)
};
// Ranks upper-cased; "T" and "1" typed as the ten become "10" (a trailing
// "1" waits for its "0" until commit); anything else is dropped. The caret
// and selection follow the characters added or dropped before or inside
// them. On commit the ranks come once each, in rank order, the ten as "10".
TidiedSuit TidySuitText(std::string_view text, int selStart, int selLength, bool commit);

} // namespace cardlowe
