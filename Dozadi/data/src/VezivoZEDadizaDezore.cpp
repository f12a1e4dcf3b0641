#include "data/VezivoZEDadizaDezore.h"

#include "data/src/DataInternal.h"
#include "platform/outside/NameFuzzer.h"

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

std::int16_t NameMatchCode(std::string_view A, std::string_view FuzzedA, std::string_view B,
                           std::string_view FuzzedB) {
    if (dataimpl::iequals(A, B)) return 4;
    if (FuzzedA == FuzzedB) return 3;
    if (!A.empty() && !B.empty() && dataimpl::upper(A.substr(0, 1)) == dataimpl::upper(B.substr(0, 1)) &&
        (A.size() == 1 || B.size() == 1))
        return 2;
    if (A.empty() || B.empty()) return 1;
    return 0;
}

std::int16_t InitialsMatchCode(std::string_view A, std::string_view B) {
    std::string a = dataimpl::upper(A), b = dataimpl::upper(B);
    if (a == b) return 4;
    if (a.empty() || b.empty()) return 1;
    if (a.size() == b.size()) return 0;
    const std::string& shorter = a.size() < b.size() ? a : b;
    const std::string& longer = a.size() < b.size() ? b : a;
    size_t from = 0;
    for (char c : shorter) {
        size_t at = longer.find(c, from);
        if (at == std::string::npos) return 0;
        from = at + 1;
    }
    return 2;
}

} // namespace VezivoZEDadizaDezore
