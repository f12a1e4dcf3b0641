/*
 * Turns the text of the command line into round and board counts and two lists of rounds.
 * ParseCommandLine looks for a slash, takes the letter after it and hands the rest to the number
 * or list reader. The readers share one string and cut off what they have used, so the loop goes
 * on where they stopped.
 */
#include "Clockwend/core/CommandLine.h"

#include "platform/runtime/Text.h"

#include <algorithm>
#include <cctype>

namespace clockwend {

namespace {

void dropLeadingBlanks(std::string& text) {
    const std::size_t at = text.find_first_not_of(' ');
    text.erase(0, at == std::string::npos ? text.size() : at);
}

void readList(std::string& rest, std::vector<int>& list) {
    for (;;) {
        // ParseLeadingNumber returns 0 both for no digit and for a typed 0, and either ends the
        // list. "4 & 8" gives 4 and 8, while "4&" keeps the 4.
        const int n = ParseLeadingNumber(rest);
        if (n < 1) return;
        list.push_back(n);
        dropLeadingBlanks(rest);
        if (rest.empty() || rest.front() != '&') return;
        rest.erase(0, 1);
        dropLeadingBlanks(rest);
    }
}

} // namespace

std::int16_t ParseLeadingNumber(std::string& text) {
    text = dz::rt::Trim(text);
    int value = 0;
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Capping at every digit keeps the int from overflowing, however long the number; the
        // remaining digits are still consumed.
        value = std::min(32767, value * 10 + (text[i] - '0'));
        ++i;
    }
    text.erase(0, i);
    return static_cast<std::int16_t>(value);
}

bool IsRoundInList(const std::vector<int>& list, int n) {
    return std::find(list.begin(), list.end(), n) != list.end();
}

CommandLine ParseCommandLine(std::string_view text) {
    CommandLine result;
    std::string rest = dz::rt::Trim(text);
    for (;;) {
        // pass over everything before the next switch
        while (!rest.empty() && rest.front() != '/') {
            rest.erase(0, 1);
            dropLeadingBlanks(rest);
        }
        if (rest.empty()) break;
        rest.erase(0, 1);
        dropLeadingBlanks(rest);
        if (rest.empty()) break;
        const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(rest.front())));
        rest.erase(0, 1);
        dropLeadingBlanks(rest);
        switch (letter) {
        case 'r': {
            const int n = ParseLeadingNumber(rest);
            // A number out of range leaves an earlier value standing.
            if (n > 1) result.rounds = n;
            break;
        }
        case 'b': {
            const int n = ParseLeadingNumber(rest);
            if (n > 0) result.boards = n;
            break;
        }
        case 's': readList(rest, result.skip); break;
        case 'a': readList(rest, result.arrow); break;
        default: break;
        }
    }
    return result;
}

} // namespace clockwend
