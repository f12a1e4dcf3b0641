// libFuzzer target for the movement file reader: every input either reads or
// raises InfoFileError; anything else (a crash, a read past the end, another
// exception) is a finding.
#include "Padwick/core/Movement.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        padwick::InfoFileSummary s = padwick::ReadInfoFileSections(bytes);
        for (std::size_t section = 1; section <= s.TablesPerSection.size() && section <= 4; ++section)
            for (int table = 1; table <= s.TablesPerSection[section - 1] && table <= 4; ++table) {
                try {
                    auto rounds = padwick::ReadInfoFileTable(bytes, static_cast<int>(section), table);
                    for (const auto& r : rounds) padwick::SmallestBoard(r);
                } catch (const padwick::InfoFileError&) {
                }
            }
    } catch (const padwick::InfoFileError&) {
    }
    return 0;
}
