/*
 * Scores how well two names agree, from 4 for equal down to 0 for a conflict. GetFuzzedNames makes
 * the fuzzed forms that NameMatchCode compares alongside the names; InitialsMatchCode uses the
 * same scale without them and so never gives 3.
 */
#include "data/VezivoZEDadizaDezore.h"

#include "platform/outside/NameFuzzer.h"
#include "platform/runtime/CaseFold.h"
#include "platform/runtime/Text.h"

namespace VezivoZEDadizaDezore {

void GetFuzzedNames(std::string& FuzzedFirstName, std::string& FuzzedSurname, const BridgeShares::NameParts& Name) {
    dz::outside::NameFuzzer fuzzer;
    fuzzer.setMode(fuzzer.surnameMode());
    fuzzer.setText(Name.LastName);
    FuzzedSurname = fuzzer.result();
    fuzzer.setMode(fuzzer.firstNameMode());
    fuzzer.setText(Name.FirstName);
    FuzzedFirstName = fuzzer.result();
}

// Names compare in the one case folding of names (dz::rt::CaseFold), by
// characters: a first letter beyond ASCII is one letter, not its first byte.
std::int16_t NameMatchCode(std::string_view A, std::string_view FuzzedA, std::string_view B,
                           std::string_view FuzzedB) {
    if (dz::rt::equalFolded(A, B)) return 4;
    if (FuzzedA == FuzzedB) return 3;
    // A lone initial matches a full name: "J" against "John" gives 2 if their fuzzed forms differ.
    if (!A.empty() && !B.empty() && dz::rt::firstFolded(A) == dz::rt::firstFolded(B) &&
        (dz::rt::Len(A) == 1 || dz::rt::Len(B) == 1))
        return 2;
    if (A.empty() || B.empty()) return 1;
    return 0;
}

// Unequal lengths give 2 when the shorter initials occur in the longer in the same order. "JS"
// fits "JPS", but "SJ" gives 0, since no J follows the S.
std::int16_t InitialsMatchCode(std::string_view A, std::string_view B) {
    const std::u32string a = dz::rt::toCodePoints(dz::rt::foldCase(A));
    const std::u32string b = dz::rt::toCodePoints(dz::rt::foldCase(B));
    if (a == b) return 4;
    if (a.empty() || b.empty()) return 1;
    if (a.size() == b.size()) return 0;
    const std::u32string& shorter = a.size() < b.size() ? a : b;
    const std::u32string& longer = a.size() < b.size() ? b : a;
    size_t from = 0;
    for (char32_t c : shorter) {
        size_t at = longer.find(c, from);
        if (at == std::u32string::npos) return 0;
        from = at + 1;
    }
    return 2;
}

} // namespace VezivoZEDadizaDezore
