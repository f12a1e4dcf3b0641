// The clock's command line: "/r12 /b3 /s4&8 /a5" sets 12 rounds of 3 boards,
// rounds 4 and 8 as skip rounds and round 5 as an arrow-switch round. Switch
// letters are read in any case; text outside switches is passed over.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace clockwend {

struct CommandLine {
    std::optional<int> rounds;  // only numbers above 1
    std::optional<int> boards;  // only numbers above 0
    std::vector<int> skip;
    std::vector<int> arrow;
};

CommandLine ParseCommandLine(std::string_view text);

// Takes the leading decimal number off the text (blanks around it dropped
// first); 0 when there is no digit. A number past 32767 stays at 32767, too
// large for any count the clock takes.
std::int16_t ParseLeadingNumber(std::string& text);

// True when n is one of the list's numbers.
bool IsRoundInList(const std::vector<int>& list, int n);

} // namespace clockwend
