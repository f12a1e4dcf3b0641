// Name matching: the sound-alike forms of a name and the match codes of two
// name parts (4 equal, 3 sound alike, 2 one an initial of the other or, for
// initials, one set inside the other in order, 1 one side empty, 0 different).
#pragma once

#include "shared/BridgeShares.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace VezivoZEDadizaDezore {

// Writes the sound-alike forms of the first name and of the surname of a
// name through the name-fuzzing component. The initials are not fuzzed.
void GetFuzzedNames(std::string& FuzzedFirstName, std::string& FuzzedSurname, const BridgeShares::NameParts& Name);

std::int16_t NameMatchCode(std::string_view A, std::string_view FuzzedA, std::string_view B,
                           std::string_view FuzzedB);
std::int16_t InitialsMatchCode(std::string_view A, std::string_view B);

} // namespace VezivoZEDadizaDezore
