// Fuzz target of the clock-face control: any bytes loaded as a clock's saved
// stream. A failure is fine, a crash or a read past the end is not.
#include "Dialwick/Clock.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto clock = dz::com::makeObject<dialwick::Clock>();
    std::vector<std::uint8_t> bytes(data, data + size);
    clock->Load(bytes);
    std::vector<std::uint8_t> saved;
    clock->Save(saved);
    return 0;
}
