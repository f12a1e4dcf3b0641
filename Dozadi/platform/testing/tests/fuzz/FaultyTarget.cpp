// A fuzz target with planted faults, to show that the replay main fails its
// test when a target fails: an input holding "boom" aborts, one holding
// "throw" lets an exception escape; every other input is read harmlessly.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (input.find("boom") != std::string_view::npos) std::abort();
    if (input.find("throw") != std::string_view::npos) throw std::runtime_error("planted");
    return 0;
}
