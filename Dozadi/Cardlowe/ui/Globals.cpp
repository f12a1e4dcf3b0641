/*
 * Holds small text helpers for the windows, most of them plain string functions that keep no
 * state. FilterDigitsBox applies DigitsOnly to a live text box, while TidySuitText works on text
 * and selection passed as values and returns what the box should show. SingleHandMode is the one
 * piece of shared state.
 */
#include "Cardlowe/ui/Globals.h"

#include "Cardlowe/model/cHand.h"
#include "platform/forms/Controls.h"

#include <algorithm>
#include <cctype>

namespace cardlowe {

bool SingleHandMode = false;

std::string DigitsOnly(std::string_view text, bool allowSign) {
    std::string out;
    std::size_t i = 0;
    // A sign counts only as the very first character: "+1-2" gives "+12", and a lone "-" stays as
    // it is.
    if (allowSign && !text.empty() && (text[0] == '+' || text[0] == '-')) {
        out += text[0];
        i = 1;
    }
    for (; i < text.size(); ++i)
        if (text[i] >= '0' && text[i] <= '9') out += text[i];
    return out;
}

void FilterDigitsBox(dz::forms::TextBox& box, bool allowSign) {
    const std::string text = box.Text();
    const std::string digits = DigitsOnly(text, allowSign);
    // A box that already holds only digits is left alone, so its caret does not jump while the
    // user edits in the middle.
    if (digits != text) {
        box.setText(digits);
        box.setSelStart(static_cast<int>(digits.size()));
    }
}

void AppendLine(std::string& text, std::string_view line) {
    if (!text.empty()) text += "\r\n";
    text += line;
}

std::vector<std::string> SplitSuits(std::string_view holding) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t at = holding.find(';', start);
        // A closing ";" leaves an empty last part: "AKQ;J10;-;" gives "AKQ", "J10", "-" and "".
        parts.emplace_back(holding.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos) break;
        start = at + 1;
    }
    return parts;
}

std::string SingularOrPlural(long count, std::string_view singular, std::string_view plural) {
    return std::string(count == 1 ? singular : plural);
}

TidiedSuit TidySuitText(std::string_view text, int selStart, int selLength, bool commit) {
    TidiedSuit out;
    int start = selStart, length = selLength;
    // A character added or dropped at original position p moves the caret
    // when it lies before it, and resizes the selection when inside it.
    auto shift = [&](int p, int by) {
        // Tests against the original selection, not the moved one, because p counts characters of
        // the original text. With the caret at 2 in "AT", the T at 1 grows to "10" and the caret
        // goes to 3.
        if (p < selStart)
            start += by;
        else if (p < selStart + selLength)
            length += by;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i])));
        const int p = static_cast<int>(i);
        if (c == 'A' || c == 'K' || c == 'Q' || c == 'J' || (c >= '2' && c <= '9')) {
            out.text += c;
        } else if (c == 'T') {
            out.text += "10";
            shift(p, 1);
        } else if (c == '1') {
            if (i + 1 < text.size() && text[i + 1] == '0') {
                out.text += "10";
                // The "0" is consumed with its "1", since a "0" met by itself would be dropped.
                // The length is unchanged, so nothing shifts.
                ++i;
            } else if (i + 1 == text.size() && !commit) {
                out.text += '1';
            } else {
                out.text += "10";
                shift(p, 1);
            }
        } else {
            out.dropped = true;
            shift(p, -1);
        }
    }
    if (commit) {
        std::string ranks = cHand::NormaliseSuit(out.text);
        std::string shown;
        for (char r : ranks) shown += r == 'T' ? std::string("10") : std::string(1, r);
        out.text = shown;
    }
    // Normalising on commit can shorten or reorder the text without moving the caret, so the
    // selection is clamped to what remains.
    const int size = static_cast<int>(out.text.size());
    out.selStart = std::clamp(start, 0, size);
    out.selLength = std::clamp(length, 0, size - out.selStart);
    return out;
}

} // namespace cardlowe
